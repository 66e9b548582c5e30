/*
 * Declares a table as a tree of QObjects: the table owns its lists, and the lists hold columns,
 * key columns and constraints, some of which own lists of their own. Most of the state is exposed
 * as Qt properties, with setters that announce a change, so an edit deep in the tree can travel up
 * to the table and its script. OnTable, PrimaryKeyOnTable and OriginalName are plain members
 * outside the property system and are carried over by the CopyProperties overrides.
 */
#pragma once

// SQLite tables with their columns and constraints, described completely enough to
// write the CREATE TABLE statement again.

#include "Data/SQLite3/Metadata.h"

#include <QStringList>

namespace Jorv::SQLite3 {

// A primary key column is an index column with one more setting; its field name and collation come
// from the base class.
class TSQLitePrimaryKeyFieldInfo : public TSQLiteIndexFieldInfo
{
    Q_OBJECT
    Q_PROPERTY(bool Autoincrement READ Autoincrement WRITE SetAutoincrement)

public:
    Q_INVOKABLE TSQLitePrimaryKeyFieldInfo() = default;

    bool Autoincrement() const { return FAutoincrement; }
    // SQLite accepts AUTOINCREMENT only on a single INTEGER PRIMARY KEY column. The flag is stored
    // for this one column, without a look at the rest of the key.
    void SetAutoincrement(bool Value);

private:
    bool FAutoincrement = false;
};

// Qt's moc does not handle class templates, so each list gets a small named class around the
// template. That gives it a meta-object of its own and a type name that Q_PROPERTY can use.
class TSQLitePrimaryKeyFieldInfoList : public System::TJorvObjectList<TSQLitePrimaryKeyFieldInfo>
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLitePrimaryKeyFieldInfoList() = default;
};

// Serves both places where a CHECK can stand: a column holds a list of these, and so does the
// table.
class TSQLiteCheckConstraintInfo : public DbCommon::TBaseConstraintInfo
{
    Q_OBJECT
    Q_PROPERTY(QString Expression READ Expression WRITE SetExpression)
    Q_PROPERTY(QString ConflictClause READ ConflictClause WRITE SetConflictClause)

public:
    Q_INVOKABLE TSQLiteCheckConstraintInfo() = default;

    // The CHECK expression, without its parentheses.
    const QString &Expression() const { return FExpression; }
    // Since the parentheses are not part of the value, CHECK (a > 0) is stored as a > 0.
    void SetExpression(const QString &Value);
    const QString &ConflictClause() const { return FConflictClause; }
    void SetConflictClause(const QString &Value);

private:
    QString FExpression;
    QString FConflictClause;
};

class TSQLiteCheckConstraintInfoList : public System::TJorvObjectList<TSQLiteCheckConstraintInfo>
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLiteCheckConstraintInfoList() = default;
};

// A table-level UNIQUE constraint.
class TSQLiteUniqueConstraintInfo : public DbCommon::TBaseConstraintInfo
{
    Q_OBJECT
    Q_PROPERTY(Jorv::SQLite3::TSQLiteIndexFieldInfoList *Fields READ Fields WRITE SetFields)
    Q_PROPERTY(QString FieldsDisplay READ FieldsDisplay)
    Q_PROPERTY(QString ConflictClause READ ConflictClause WRITE SetConflictClause)

public:
    Q_INVOKABLE TSQLiteUniqueConstraintInfo();
    ~TSQLiteUniqueConstraintInfo() override;

    TSQLiteIndexFieldInfoList *Fields() const;
    void SetFields(const TSQLiteIndexFieldInfoList *Value);
    QString FieldsDisplay() const;
    const QString &ConflictClause() const { return FConflictClause; }
    void SetConflictClause(const QString &Value);

private:
    // Called through the observer that the constructor attaches; it turns an event of the list
    // into announcements of this constraint.
    void FieldsChanged(System::TJorvObjectListBase *List, QObject *Item,
                       System::TJorvCollectionNotification Action);

    // Held by value, so the list lives and dies with the constraint, and a pointer from Fields is
    // good for that time only.
    TSQLiteIndexFieldInfoList FFields;
    QString FConflictClause;
};

class TSQLiteUniqueConstraintInfoList : public System::TJorvObjectList<TSQLiteUniqueConstraintInfo>
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLiteUniqueConstraintInfoList() = default;
};

// One foreign key, written at the column or on the table.
class TSQLiteForeignKeyInfo : public DbCommon::TBaseConstraintInfo
{
    Q_OBJECT
    Q_PROPERTY(Jorv::Data::TIdentString ParentTableName READ ParentTableName WRITE SetParentTableName)
    Q_PROPERTY(QStringList ChildKey READ ChildKey WRITE SetChildKey)
    Q_PROPERTY(QStringList ParentKey READ ParentKey WRITE SetParentKey)
    Q_PROPERTY(QString ChildKeyDisplay READ ChildKeyDisplay)
    Q_PROPERTY(QString ParentKeyDisplay READ ParentKeyDisplay)
    Q_PROPERTY(QString OnDeleteAction READ OnDeleteAction WRITE SetOnDeleteAction)
    Q_PROPERTY(QString OnUpdateAction READ OnUpdateAction WRITE SetOnUpdateAction)
    Q_PROPERTY(QString MatchIdentifier READ MatchIdentifier WRITE SetMatchIdentifier)
    Q_PROPERTY(QString Deferrable READ Deferrable WRITE SetDeferrable)
    Q_PROPERTY(QString Initially READ Initially WRITE SetInitially)

public:
    Q_INVOKABLE TSQLiteForeignKeyInfo() = default;

    // Another parent table empties ParentKey.
    const Data::TIdentString &ParentTableName() const { return FParentTableName; }
    void SetParentTableName(const Data::TIdentString &Value);
    // The referencing columns of this table.
    const QStringList &ChildKey() const { return FChildKey; }
    void SetChildKey(const QStringList &Value);
    // The referenced columns; empty when the key refers to the parent's primary key.
    const QStringList &ParentKey() const { return FParentKey; }
    // Parent and child columns pair up by position: with child key (a, b) and parent key (x, y), a
    // refers to x and b to y.
    void SetParentKey(const QStringList &Value);
    QString ChildKeyDisplay() const;
    QString ParentKeyDisplay() const;
    const QString &OnDeleteAction() const { return FOnDeleteAction; }
    void SetOnDeleteAction(const QString &Value);
    const QString &OnUpdateAction() const { return FOnUpdateAction; }
    void SetOnUpdateAction(const QString &Value);
    const QString &MatchIdentifier() const { return FMatchIdentifier; }
    void SetMatchIdentifier(const QString &Value);
    const QString &Deferrable() const { return FDeferrable; }
    void SetDeferrable(const QString &Value);
    const QString &Initially() const { return FInitially; }
    void SetInitially(const QString &Value);

    // The key was written as a table constraint.
    bool OnTable() const { return FOnTable; }
    // Announces nothing, so a table that already holds the key does not rebuild its script for
    // this alone. The new value shows at the next rebuild.
    void SetOnTable(bool Value) { FOnTable = Value; }
    // Only a single-column key that was not written on the table stands at its column.
    bool IsTableConstraint() const;

    void CopyProperties(const QObject *Source) override;

private:
    Data::TIdentString FParentTableName;
    QStringList FChildKey;
    QStringList FParentKey;
    QString FOnDeleteAction;
    QString FOnUpdateAction;
    QString FMatchIdentifier;
    QString FDeferrable;
    QString FInitially;
    // False for a new key, so one with a single child column stands at its column unless
    // SetOnTable says otherwise.
    bool FOnTable = false;
};

class TSQLiteForeignKeyInfoList : public System::TJorvObjectList<TSQLiteForeignKeyInfo>
{
    Q_OBJECT

public:
    Q_INVOKABLE TSQLiteForeignKeyInfoList() = default;
};

// One column of an SQLite table with every column constraint. Its primary-key and
// foreign-key membership live in the table.
class TSQLiteFieldInfo : public DbCommon::TBaseFieldInfo
{
    Q_OBJECT
    Q_PROPERTY(Jorv::Data::TIdentString NotNullConstraintName READ NotNullConstraintName WRITE SetNotNullConstraintName)
    Q_PROPERTY(QString NotNullConflictClause READ NotNullConflictClause WRITE SetNotNullConflictClause)
    Q_PROPERTY(bool Unique READ Unique WRITE SetUnique)
    Q_PROPERTY(Jorv::Data::TIdentString UniqueConstraintName READ UniqueConstraintName WRITE SetUniqueConstraintName)
    Q_PROPERTY(QString UniqueConflictClause READ UniqueConflictClause WRITE SetUniqueConflictClause)
    Q_PROPERTY(Jorv::Data::TIdentString CollateConstraintName READ CollateConstraintName WRITE SetCollateConstraintName)
    Q_PROPERTY(QString CollateValue READ CollateValue WRITE SetCollateValue)
    Q_PROPERTY(Jorv::Data::TIdentString DefaultConstraintName READ DefaultConstraintName WRITE SetDefaultConstraintName)
    Q_PROPERTY(QString GeneratedConstraintName READ GeneratedConstraintName WRITE SetGeneratedConstraintName)
    Q_PROPERTY(QString GeneratedExpr READ GeneratedExpr WRITE SetGeneratedExpr)
    Q_PROPERTY(QString GeneratedStorage READ GeneratedStorage WRITE SetGeneratedStorage)
    Q_PROPERTY(Jorv::SQLite3::TSQLiteCheckConstraintInfoList *CheckConstraints READ CheckConstraints WRITE SetCheckConstraints)
    Q_PROPERTY(QString FKDisplay READ FKDisplay WRITE SetFKDisplay)

public:
    Q_INVOKABLE TSQLiteFieldInfo();
    ~TSQLiteFieldInfo() override;

    const Data::TIdentString &NotNullConstraintName() const { return FNotNullConstraintName; }
    void SetNotNullConstraintName(const Data::TIdentString &Value);
    const QString &NotNullConflictClause() const { return FNotNullConflictClause; }
    void SetNotNullConflictClause(const QString &Value);
    bool Unique() const { return FUnique; }
    // Covers a UNIQUE written at this column; one written on the table is a
    // TSQLiteUniqueConstraintInfo in the table's list.
    void SetUnique(bool Value);
    const Data::TIdentString &UniqueConstraintName() const { return FUniqueConstraintName; }
    void SetUniqueConstraintName(const Data::TIdentString &Value);
    const QString &UniqueConflictClause() const { return FUniqueConflictClause; }
    void SetUniqueConflictClause(const QString &Value);
    const Data::TIdentString &CollateConstraintName() const { return FCollateConstraintName; }
    void SetCollateConstraintName(const Data::TIdentString &Value);
    const QString &CollateValue() const { return FCollateValue; }
    void SetCollateValue(const QString &Value);
    const Data::TIdentString &DefaultConstraintName() const { return FDefaultConstraintName; }
    void SetDefaultConstraintName(const Data::TIdentString &Value);
    const QString &GeneratedConstraintName() const { return FGeneratedConstraintName; }
    void SetGeneratedConstraintName(const QString &Value);
    // The expression of GENERATED ALWAYS AS; empty for an ordinary column.
    const QString &GeneratedExpr() const { return FGeneratedExpr; }
    void SetGeneratedExpr(const QString &Value);
    const QString &GeneratedStorage() const { return FGeneratedStorage; }
    // Belongs to a generated column and has no place in the SQL of a column whose GeneratedExpr is
    // empty.
    void SetGeneratedStorage(const QString &Value);
    TSQLiteCheckConstraintInfoList *CheckConstraints() const;
    // These constraints belong to the column; the table keeps a separate list of its own under the
    // same property name.
    void SetCheckConstraints(const TSQLiteCheckConstraintInfoList *Value);
    // The parent columns this column references, as the schema model writes them;
    // stored without notification.
    const QString &FKDisplay() const { return FFKDisplay; }
    // A new value does not make the table rebuild its script, and a view that shows it has to be
    // refreshed by other means.
    void SetFKDisplay(const QString &Value) { FFKDisplay = Value; }

private:
    void CheckConstraintsChanged(System::TJorvObjectListBase *List, QObject *Item,
                                 System::TJorvCollectionNotification Action);

    Data::TIdentString FNotNullConstraintName;
    QString FNotNullConflictClause;
    bool FUnique = false;
    Data::TIdentString FUniqueConstraintName;
    QString FUniqueConflictClause;
    Data::TIdentString FCollateConstraintName;
    QString FCollateValue;
    Data::TIdentString FDefaultConstraintName;
    QString FGeneratedConstraintName;
    QString FGeneratedExpr;
    QString FGeneratedStorage;
    TSQLiteCheckConstraintInfoList FCheckConstraints;
    QString FFKDisplay;
};

// Adds the key, the table-level constraints and the generated script to the base table, which
// supplies the fields, indexes and triggers. The four lists declared here report to one private
// method. Announced edits bring GeneratedSQL up to date; values stored without notification wait
// for the next rebuild.
class TSQLiteTableInfo : public DbCommon::TBaseTableInfo
{
    Q_OBJECT
    Q_PROPERTY(Jorv::SQLite3::TSQLiteForeignKeyInfoList *ForeignKeys READ ForeignKeys WRITE SetForeignKeys)
    Q_PROPERTY(Jorv::SQLite3::TSQLiteUniqueConstraintInfoList *UniqueConstraints READ UniqueConstraints WRITE SetUniqueConstraints)
    Q_PROPERTY(Jorv::SQLite3::TSQLiteCheckConstraintInfoList *CheckConstraints READ CheckConstraints WRITE SetCheckConstraints)
    Q_PROPERTY(Jorv::Data::TIdentString PrimaryKeyConstraintName READ PrimaryKeyConstraintName WRITE SetPrimaryKeyConstraintName)
    Q_PROPERTY(QString PrimaryKeyConflictClause READ PrimaryKeyConflictClause WRITE SetPrimaryKeyConflictClause)
    Q_PROPERTY(Jorv::SQLite3::TSQLitePrimaryKeyFieldInfoList *PrimaryKeyColumns READ PrimaryKeyColumns WRITE SetPrimaryKeyColumns)
    Q_PROPERTY(QString GeneratedSQL READ GeneratedSQL)
    Q_PROPERTY(QString ChangeScript READ ChangeScript WRITE SetChangeScript)
    Q_PROPERTY(QString LastChangeScript READ LastChangeScript WRITE SetLastChangeScript)
    Q_PROPERTY(bool WithoutRowID READ WithoutRowID WRITE SetWithoutRowID)
    Q_PROPERTY(bool Strict READ Strict WRITE SetStrict)

public:
    Q_INVOKABLE TSQLiteTableInfo();
    ~TSQLiteTableInfo() override;

    TSQLiteForeignKeyInfoList *ForeignKeys() const;
    void SetForeignKeys(const TSQLiteForeignKeyInfoList *Value);
    // Table-level UNIQUE constraints.
    TSQLiteUniqueConstraintInfoList *UniqueConstraints() const;
    void SetUniqueConstraints(const TSQLiteUniqueConstraintInfoList *Value);
    // Table-level CHECK constraints.
    TSQLiteCheckConstraintInfoList *CheckConstraints() const;
    void SetCheckConstraints(const TSQLiteCheckConstraintInfoList *Value);
    const Data::TIdentString &PrimaryKeyConstraintName() const { return FPrimaryKeyConstraintName; }
    void SetPrimaryKeyConstraintName(const Data::TIdentString &Value);
    const QString &PrimaryKeyConflictClause() const { return FPrimaryKeyConflictClause; }
    void SetPrimaryKeyConflictClause(const QString &Value);
    // The key columns in key order; empty when the table declares no key.
    TSQLitePrimaryKeyFieldInfoList *PrimaryKeyColumns() const;
    // The order of the items is the order of the key, so (a, b) and (b, a) are different keys.
    void SetPrimaryKeyColumns(const TSQLitePrimaryKeyFieldInfoList *Value);
    // The CREATE script of the table with its indexes and triggers, kept current.
    const QString &GeneratedSQL() const { return FGeneratedSQL; }
    // Written by the redesign planner: what turns the source table into this copy.
    const QString &ChangeScript() const { return FChangeScript; }
    void SetChangeScript(const QString &Value);
    const QString &LastChangeScript() const { return FLastChangeScript; }
    void SetLastChangeScript(const QString &Value);
    bool WithoutRowID() const { return FWithoutRowID; }
    // SQLite requires a primary key on a WITHOUT ROWID table, so a caller that sets this has to
    // see that PrimaryKeyColumns is not empty.
    void SetWithoutRowID(bool Value);
    bool Strict() const { return FStrict; }
    // In a STRICT table SQLite accepts only a fixed set of column types, so turning this on can
    // make the types of existing columns unacceptable.
    void SetStrict(bool Value);

    // Stored without notification.
    bool IsShadow() const { return FIsShadow; }
    void SetIsShadow(bool Value) { FIsShadow = Value; }
    // The name the schema model loaded the table under; kept through edits and clones.
    const QString &OriginalName() const { return FOriginalName; }
    // After a rename this still gives the old name. CopyProperties passes it on to the copy, and
    // Clear does not touch it.
    void SetOriginalName(const QString &Value) { FOriginalName = Value; }
    bool PrimaryKeyOnTable() const { return FPrimaryKeyOnTable; }
    // Stored without an announcement although PrimaryKeyIsTableConstraint reads it, so the script
    // follows at the next announcement or when a bracket ends.
    void SetPrimaryKeyOnTable(bool Value) { FPrimaryKeyOnTable = Value; }
    const QString &ChangeWarnings() const { return FChangeWarnings; }
    void SetChangeWarnings(const QString &Value) { FChangeWarnings = Value; }

    // A key written on the table, of several columns, or of one with a collation is
    // written as a table constraint; any other at its column.
    bool PrimaryKeyIsTableConstraint() const;

    // Hold the regeneration of GeneratedSQL back, and the lists' modified reports with
    // it; calls nest.
    void BeginUpdate();
    // Must be called once for every BeginUpdate, on early exits too. The lists are released
    // through the bracket before the script is made.
    void EndUpdate();

    using System::TNotifyPropertyChanged::NotifyPropertyChanged;
    // An override hides the other overloads of the same name in its bases; the using line above
    // keeps those visible to callers of this class.
    void NotifyPropertyChanged(const QString &PropertyName) override;
    void CopyProperties(const QObject *Source) override;
    // Reads SQL() of the table and its items and not GeneratedSQL, so the two texts need not
    // agree.
    QString BuildDDL() const override;
    void Clear() override;
    DbCommon::TBaseIndexInfo *CreateIndexInfo() const override;
    DbCommon::TBaseFieldInfo *CreateFieldInfo() const override;
    // After the indexes: UNIQUE columns, child keys, key columns and UPDATE OF lists.
    void FieldRenamed(QObject *Sender, const QString &OldName, const QString &NewName) override;
    // After the indexes: UNIQUE columns, child keys, key columns and UPDATE OF lists;
    // a constraint or key left without columns goes.
    void FieldDeleted(const QString &FieldName) override;

private:
    // True opens the lists' own brackets and false closes them. Both go through this one method so
    // that the same lists are opened and closed.
    void ListsUpdate(bool Starting);
    void ConstraintsChanged(System::TJorvObjectListBase *List, QObject *Item,
                            System::TJorvCollectionNotification Action);
    // The one place that writes FGeneratedSQL. It compares before storing, so a rebuild with the
    // same result announces nothing.
    void RecomputeGeneratedSQL();

    TSQLiteForeignKeyInfoList FForeignKeys;
    TSQLiteUniqueConstraintInfoList FUniqueConstraints;
    TSQLiteCheckConstraintInfoList FCheckConstraints;
    Data::TIdentString FPrimaryKeyConstraintName;
    QString FPrimaryKeyConflictClause;
    TSQLitePrimaryKeyFieldInfoList FPrimaryKeyColumns;
    QString FGeneratedSQL;
    QString FChangeScript;
    QString FLastChangeScript;
    bool FWithoutRowID = false;
    bool FStrict = false;
    bool FIsShadow = false;
    QString FOriginalName;
    // Lets a one-column key return to the place where it was written: PRIMARY KEY (id) on the
    // table, as against id INTEGER PRIMARY KEY at the column.
    bool FPrimaryKeyOnTable = false;
    QString FChangeWarnings;
    // Asked by NotifyPropertyChanged on each announcement: while it is locked the announcement is
    // counted here and no script is made.
    TScriptBracket FBracket;
};

} // namespace Jorv::SQLite3
