#pragma once

// The SQLite objects that hang on a table or stand beside it: indexes, triggers, views
// and virtual tables.

#include "Data/SQLite3/Metadata.h"

#include <QStringList>

namespace Jorv::SQLite3 {

class TSQLiteIndexInfo : public DbCommon::TBaseIndexInfo
{
    Q_OBJECT
    Q_PROPERTY(bool Unique READ Unique WRITE SetUnique)
    Q_PROPERTY(QString Where READ Where WRITE SetWhere)

public:
    Q_INVOKABLE TSQLiteIndexInfo();

    // CREATE UNIQUE INDEX: kept in Options, and announced as "Options".
    bool Unique() const;
    void SetUnique(bool Value);
    // The condition of a partial index; empty for a full one.
    const QString &Where() const { return FWhere; }
    void SetWhere(const QString &Value);

    DbCommon::TBaseIndexFieldInfo *CreateIndexFieldInfo() const override;
    // A column shows its name, quoted where needed, or else its expression.
    QString GetIndexFieldsDisplay() const override;

private:
    QString FWhere;
};

class TSQLiteTriggerInfo : public DbCommon::TBaseTriggerInfo
{
    Q_OBJECT
    Q_PROPERTY(QStringList Columns READ Columns WRITE SetColumns)
    Q_PROPERTY(QString ColumnsDisplay READ ColumnsDisplay)
    Q_PROPERTY(QString TriggerBody READ TriggerBody WRITE SetTriggerBody)
    Q_PROPERTY(QString WhenClause READ WhenClause WRITE SetWhenClause)
    Q_PROPERTY(QString DatabaseEvent READ DatabaseEvent WRITE SetDatabaseEvent)
    Q_PROPERTY(QString TriggerAction READ TriggerAction WRITE SetTriggerAction)
    Q_PROPERTY(QString WhenExpression READ WhenExpression WRITE SetWhenExpression)

public:
    Q_INVOKABLE TSQLiteTriggerInfo() = default;

    // The columns of UPDATE OF, one per entry.
    const QStringList &Columns() const { return FColumns; }
    void SetColumns(const QStringList &Value);
    QString ColumnsDisplay() const;
    // The statements between BEGIN and END, each ended by ";" and a line break.
    const QString &TriggerBody() const { return FTriggerBody; }
    void SetTriggerBody(const QString &Value);
    // "BEFORE", "AFTER", "INSTEAD OF" or empty.
    const QString &WhenClause() const { return FWhenClause; }
    void SetWhenClause(const QString &Value);
    // "DELETE", "INSERT", "UPDATE" or "UPDATE OF"; any other event empties Columns.
    const QString &DatabaseEvent() const { return FDatabaseEvent; }
    void SetDatabaseEvent(const QString &Value);
    // "FOR EACH ROW" or empty.
    const QString &TriggerAction() const { return FTriggerAction; }
    void SetTriggerAction(const QString &Value);
    // The condition after WHEN; empty for none.
    const QString &WhenExpression() const { return FWhenExpression; }
    void SetWhenExpression(const QString &Value);

private:
    QStringList FColumns;
    QString FTriggerBody;
    QString FWhenClause;
    QString FDatabaseEvent;
    QString FTriggerAction;
    QString FWhenExpression;
};

class TSQLiteTriggerInfoList : public System::TJorvObjectList<TSQLiteTriggerInfo>
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLiteTriggerInfoList() = default;
};

class TSQLiteViewInfo : public DbCommon::TBaseViewInfo
{
    Q_OBJECT
    Q_PROPERTY(Jorv::DbCommon::TBaseFieldInfoList *Fields READ Fields WRITE SetFields)
    Q_PROPERTY(QStringList Columns READ Columns WRITE SetColumns)
    Q_PROPERTY(QString ColumnsDisplay READ ColumnsDisplay)
    Q_PROPERTY(QString AsClause READ AsClause WRITE SetAsClause)
    Q_PROPERTY(Jorv::SQLite3::TSQLiteTriggerInfoList *Triggers READ Triggers WRITE SetTriggers)
    Q_PROPERTY(QString GeneratedSQL READ GeneratedSQL)
    Q_PROPERTY(QString ChangeScript READ ChangeScript WRITE SetChangeScript)
    Q_PROPERTY(QString LastChangeScript READ LastChangeScript WRITE SetLastChangeScript)

public:
    Q_INVOKABLE TSQLiteViewInfo();
    ~TSQLiteViewInfo() override;

    // The column names declared after the view's name.
    const QStringList &Columns() const { return FColumns; }
    void SetColumns(const QStringList &Value);
    QString ColumnsDisplay() const;
    // The SELECT text after AS.
    const QString &AsClause() const { return FAsClause; }
    void SetAsClause(const QString &Value);
    TSQLiteTriggerInfoList *Triggers() const;
    void SetTriggers(const TSQLiteTriggerInfoList *Value);
    // The CREATE VIEW text and the CREATE text of each trigger, as generated.
    const QString &GeneratedSQL() const { return FGeneratedSQL; }
    const QString &ChangeScript() const { return FChangeScript; }
    void SetChangeScript(const QString &Value);
    const QString &LastChangeScript() const { return FLastChangeScript; }
    void SetLastChangeScript(const QString &Value);

    // Hold the regeneration of GeneratedSQL back; calls nest.
    void BeginUpdate();
    void EndUpdate();

    using System::TNotifyPropertyChanged::NotifyPropertyChanged;
    void NotifyPropertyChanged(const QString &PropertyName) override;
    void Clear() override;
    QString BuildDDL() const override;

private:
    void TriggersChanged(System::TJorvObjectListBase *List, QObject *Item,
                         System::TJorvCollectionNotification Action);
    void RecomputeGeneratedSQL();

    QStringList FColumns;
    QString FAsClause;
    TSQLiteTriggerInfoList FTriggers;
    QString FGeneratedSQL;
    QString FChangeScript;
    QString FLastChangeScript;
    TScriptBracket FBracket;
};

// A virtual table: a module and its arguments. Not a table of the base classes: it has
// no declared columns, indexes or triggers of its own.
class TSQLiteVirtualTableInfo : public DbCommon::TMetadataBaseItem
{
    Q_OBJECT
    Q_PROPERTY(Jorv::Data::TIdentString TableName READ TableName WRITE SetTableName)
    Q_PROPERTY(Jorv::Data::TIdentString ModuleName READ ModuleName WRITE SetModuleName)
    Q_PROPERTY(QString ModuleArguments READ ModuleArguments WRITE SetModuleArguments)
    Q_PROPERTY(QString GeneratedSQL READ GeneratedSQL)
    Q_PROPERTY(QString ChangeScript READ ChangeScript WRITE SetChangeScript)
    Q_PROPERTY(QString LastChangeScript READ LastChangeScript WRITE SetLastChangeScript)
    Q_PROPERTY(QString ChangeScript1 READ ChangeScript1 WRITE SetChangeScript1)
    Q_PROPERTY(QString ChangeScript2 READ ChangeScript2 WRITE SetChangeScript2)
    Q_PROPERTY(QString OldTableName READ OldTableName WRITE SetOldTableName)

public:
    Q_INVOKABLE TSQLiteVirtualTableInfo();
    ~TSQLiteVirtualTableInfo() override;

    const Data::TIdentString &TableName() const { return FTableName; }
    void SetTableName(const Data::TIdentString &Value);
    // The module after USING.
    const Data::TIdentString &ModuleName() const { return FModuleName; }
    void SetModuleName(const Data::TIdentString &Value);
    // The arguments between the parentheses, one per line.
    const QString &ModuleArguments() const { return FModuleArguments; }
    void SetModuleArguments(const QString &Value);
    const QString &GeneratedSQL() const { return FGeneratedSQL; }
    const QString &ChangeScript() const { return FChangeScript; }
    void SetChangeScript(const QString &Value);
    const QString &LastChangeScript() const { return FLastChangeScript; }
    void SetLastChangeScript(const QString &Value);
    // A change split in two, and the name of the table the split change works on.
    const QString &ChangeScript1() const { return FChangeScript1; }
    void SetChangeScript1(const QString &Value);
    const QString &ChangeScript2() const { return FChangeScript2; }
    void SetChangeScript2(const QString &Value);
    const QString &OldTableName() const { return FOldTableName; }
    void SetOldTableName(const QString &Value);

    QString FullTableName() const { return FTableName; }
    QString NativeFullTableName() const { return FTableName; }
    // The stored CREATE VIRTUAL TABLE text.
    const QString &SQL() const { return FSQL; }
    void SetSQL(const QString &Value) { FSQL = Value; }
    // The columns that the module declares, as the connection reports them.
    DbCommon::TBaseFieldInfoList *Fields() const;

    // Hold the regeneration of GeneratedSQL back; calls nest.
    void BeginUpdate();
    void EndUpdate();

    using System::TNotifyPropertyChanged::NotifyPropertyChanged;
    void NotifyPropertyChanged(const QString &PropertyName) override;
    void Clear() override;
    QString BuildDDL() const override;
    QString GetName() const override { return FTableName; }

private:
    void FieldsChanged(System::TJorvObjectListBase *List, QObject *Item,
                       System::TJorvCollectionNotification Action);
    void RecomputeGeneratedSQL();

    Data::TIdentString FTableName;
    Data::TIdentString FModuleName;
    QString FModuleArguments;
    QString FGeneratedSQL;
    QString FChangeScript;
    QString FLastChangeScript;
    QString FChangeScript1;
    QString FChangeScript2;
    QString FOldTableName;
    QString FSQL;
    DbCommon::TBaseFieldInfoList FFields;
    TScriptBracket FBracket;
};

// The problems that keep a virtual table's design from being applied, appended to
// Errors; nothing without an item.
void ValidateVirtualTableInfo(const TSQLiteVirtualTableInfo *Item, QStringList &Errors);

} // namespace Jorv::SQLite3
