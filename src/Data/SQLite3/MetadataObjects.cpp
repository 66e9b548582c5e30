/*
 * Holds the state of SQLite indexes, triggers, views and virtual tables and keeps the generated
 * CREATE script of the last two in step with it. A setter stores its value and announces the
 * property by name; for a view or virtual table that announcement passes through
 * NotifyPropertyChanged, which also rebuilds GeneratedSQL. Their child lists join the same path
 * through an observer that turns a list change into a property change. Between BeginUpdate and
 * EndUpdate the rebuild is held back. BuildDDL stands apart from this: it returns the SQL text an
 * item already carries, not the generated script.
 */
#include "Data/SQLite3/MetadataObjects.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/SQLGen.h"

namespace Jorv::SQLite3 {

using System::TJorvCollectionNotification;
using System::TJorvCollectionNotifyEvent;
using System::TJorvObjectListBase;

namespace {

const QString MetadataObjectsCRLF = QStringLiteral("\r\n");


} // namespace

// --- Indexes ------------------------------------------------------------------------

TSQLiteIndexInfo::TSQLiteIndexInfo()
{
    // The list and CreateIndexFieldInfo must name the same class: GetIndexFieldsDisplay reaches an
    // expression only through a cast to TSQLiteIndexFieldInfo.
    IndexFields()->SetItemClass(&TSQLiteIndexFieldInfo::staticMetaObject);
}

bool TSQLiteIndexInfo::Unique() const
{
    return Options().testFlag(System::ixUnique);
}

void TSQLiteIndexInfo::SetUnique(bool Value)
{
    // Changes one flag in a copy and writes the whole set back, so the other index options
    // survive.
    System::TIndexOptions options = Options();
    options.setFlag(System::ixUnique, Value);
    SetOptions(options);
}

void TSQLiteIndexInfo::SetWhere(const QString &Value)
{
    SetAndNotify(FWhere, Value, QStringLiteral("Where"));
}

DbCommon::TBaseIndexFieldInfo *TSQLiteIndexInfo::CreateIndexFieldInfo() const
{
    return new TSQLiteIndexFieldInfo;
}

QString TSQLiteIndexInfo::GetIndexFieldsDisplay() const
{
    QStringList parts;
    for (qsizetype i = 0; i < IndexFields()->Count(); ++i) {
        const auto *field = IndexFields()->Items(i);
        const auto *sqliteField = qobject_cast<const TSQLiteIndexFieldInfo *>(field);
        // An empty field name marks an expression entry. Its text is SQL already and goes in
        // unquoted, so a column a followed by the expression lower(b) shows as "a, lower(b)".
        if (field->FieldName().isEmpty() && sqliteField)
            parts.append(sqliteField->Expression());
        else
            parts.append(Data::QuoteIdentifierIfNeeded(field->FieldName()));
    }
    return parts.join(QStringLiteral(", "));
}

// --- Triggers -----------------------------------------------------------------------

void TSQLiteTriggerInfo::SetColumns(const QStringList &Value)
{
    if (FColumns == Value)
        return;
    FColumns = Value;
    NotifyPropertyChanged(QStringLiteral("Columns"));
    // ColumnsDisplay is derived from FColumns and has no setter, so a binding to it learns of the
    // change only here.
    NotifyPropertyChanged(QStringLiteral("ColumnsDisplay"));
}

QString TSQLiteTriggerInfo::ColumnsDisplay() const
{
    return Data::JoinIdentifierList(FColumns, false, QLatin1Char(','));
}

void TSQLiteTriggerInfo::SetTriggerBody(const QString &Value)
{
    SetAndNotify(FTriggerBody, Value, QStringLiteral("TriggerBody"));
}

void TSQLiteTriggerInfo::SetWhenClause(const QString &Value)
{
    SetAndNotify(FWhenClause, Value, QStringLiteral("WhenClause"));
}

void TSQLiteTriggerInfo::SetDatabaseEvent(const QString &Value)
{
    if (FDatabaseEvent == Value)
        return;
    FDatabaseEvent = Value;
    NotifyPropertyChanged(QStringLiteral("DatabaseEvent"));
    // A column list has meaning only for UPDATE OF, compared without regard to case. Going from
    // "UPDATE OF" to "UPDATE" therefore drops the columns, so when both are set, the event has to
    // come before the columns. Setting the event it already has returns above and leaves the
    // columns alone.
    if (Value.compare(QLatin1String("UPDATE OF"), Qt::CaseInsensitive) != 0)
        SetColumns({});
}

void TSQLiteTriggerInfo::SetTriggerAction(const QString &Value)
{
    SetAndNotify(FTriggerAction, Value, QStringLiteral("TriggerAction"));
}

void TSQLiteTriggerInfo::SetWhenExpression(const QString &Value)
{
    SetAndNotify(FWhenExpression, Value, QStringLiteral("WhenExpression"));
}

// --- Views --------------------------------------------------------------------------

TSQLiteViewInfo::TSQLiteViewInfo()
{
    FTriggers.AddObserver(TJorvCollectionNotifyEvent(this, &TSQLiteViewInfo::TriggersChanged));
}

TSQLiteViewInfo::~TSQLiteViewInfo()
{
    // The list is a member and is destroyed after this body. Detaching first keeps its teardown
    // from calling a handler on a view that is already partly gone; the event must name the same
    // object and method as in the constructor.
    FTriggers.RemoveObserver(TJorvCollectionNotifyEvent(this, &TSQLiteViewInfo::TriggersChanged));
}

void TSQLiteViewInfo::SetColumns(const QStringList &Value)
{
    if (FColumns == Value)
        return;
    FColumns = Value;
    NotifyPropertyChanged(QStringLiteral("Columns"));
    NotifyPropertyChanged(QStringLiteral("ColumnsDisplay"));
}

QString TSQLiteViewInfo::ColumnsDisplay() const
{
    return Data::JoinIdentifierList(FColumns, false, QLatin1Char(','));
}

void TSQLiteViewInfo::SetAsClause(const QString &Value)
{
    SetAndNotify(FAsClause, Value, QStringLiteral("AsClause"));
}

TSQLiteTriggerInfoList *TSQLiteViewInfo::Triggers() const
{
    // Hands out the live list even from a const view. Edits made through it still reach the view,
    // because TriggersChanged observes the list.
    return const_cast<TSQLiteTriggerInfoList *>(&FTriggers);
}

void TSQLiteViewInfo::SetTriggers(const TSQLiteTriggerInfoList *Value)
{
    // Fills the existing list instead of replacing it, so the observer and pointers handed out by
    // Triggers() stay good. Null empties it.
    if (Value)
        FTriggers.CopyFrom(*Value);
    else
        FTriggers.Clear();
}

void TSQLiteViewInfo::SetChangeScript(const QString &Value)
{
    SetAndNotify(FChangeScript, Value, QStringLiteral("ChangeScript"));
}

void TSQLiteViewInfo::SetLastChangeScript(const QString &Value)
{
    SetAndNotify(FLastChangeScript, Value, QStringLiteral("LastChangeScript"));
}

void TSQLiteViewInfo::BeginUpdate()
{
    // A view does not bracket its lists: its triggers report their changes at once.
    FBracket.Begin([] {});
}

void TSQLiteViewInfo::EndUpdate()
{
    // Changes made inside the bracket only counted themselves, so the script is brought up to date
    // here, once, when the bracket reports that it is due.
    if (FBracket.End([] {}))
        RecomputeGeneratedSQL();
}

void TSQLiteViewInfo::NotifyPropertyChanged(const QString &PropertyName)
{
    // Listeners hear of the property before the script follows it, and they hear of it inside a
    // bracket too: only the rebuild is deferred.
    DbCommon::TBaseViewInfo::NotifyPropertyChanged(PropertyName);
    if (FBracket.IsLocked()) {
        FBracket.Count();
        return;
    }
    // RecomputeGeneratedSQL comes back here with its own notification. Without this test each
    // change of the script would build it a second time before the comparison there ended the
    // round.
    if (PropertyName != QLatin1String("GeneratedSQL"))
        RecomputeGeneratedSQL();
}

void TSQLiteViewInfo::RecomputeGeneratedSQL()
{
    const QString script = GetViewScript(*this);
    if (script == FGeneratedSQL)
        return;
    // Stored before the announcement, so a listener that reads GeneratedSQL gets the new text. An
    // unchanged script is not announced, which keeps properties that do not affect it quiet.
    FGeneratedSQL = script;
    NotifyPropertyChanged(QStringLiteral("GeneratedSQL"));
}

void TSQLiteViewInfo::Clear()
{
    DbCommon::TBaseViewInfo::Clear();
    SetAsClause(QString());
    FTriggers.Clear();
}

QString TSQLiteViewInfo::BuildDDL() const
{
    // Ends each text with a semicolon and sets a blank line before each trigger: view text V with
    // one trigger T gives "V;", an empty line, then "T;", each closed by CRLF.
    QString ddl = SQL() + QLatin1Char(';') + MetadataObjectsCRLF;
    for (qsizetype i = 0; i < FTriggers.Count(); ++i)
        ddl += MetadataObjectsCRLF + FTriggers.Items(i)->SQL() + QLatin1Char(';') + MetadataObjectsCRLF;
    return ddl;
}

void TSQLiteViewInfo::TriggersChanged(TJorvObjectListBase *, QObject *Item,
                                      TJorvCollectionNotification Action)
{
    // FollowOwnedItem decides whether the list event counts as a change; if so, it is reported as
    // a change of the view itself and so reaches the script.
    if (FollowOwnedItem(this, Item, Action))
        NotifyPropertyChanged(QStringLiteral("Triggers"));
}

// --- Virtual tables -----------------------------------------------------------------

TSQLiteVirtualTableInfo::TSQLiteVirtualTableInfo()
{
    FFields.AddObserver(TJorvCollectionNotifyEvent(this, &TSQLiteVirtualTableInfo::FieldsChanged));
}

TSQLiteVirtualTableInfo::~TSQLiteVirtualTableInfo()
{
    // Detached before the member list is destroyed, for the same reason as in the view's
    // destructor.
    FFields.RemoveObserver(TJorvCollectionNotifyEvent(this, &TSQLiteVirtualTableInfo::FieldsChanged));
}

void TSQLiteVirtualTableInfo::SetTableName(const Data::TIdentString &Value)
{
    SetAndNotify(FTableName, Value, QStringLiteral("TableName"));
}

void TSQLiteVirtualTableInfo::SetModuleName(const Data::TIdentString &Value)
{
    SetAndNotify(FModuleName, Value, QStringLiteral("ModuleName"));
}

void TSQLiteVirtualTableInfo::SetModuleArguments(const QString &Value)
{
    SetAndNotify(FModuleArguments, Value, QStringLiteral("ModuleArguments"));
}

void TSQLiteVirtualTableInfo::SetChangeScript(const QString &Value)
{
    SetAndNotify(FChangeScript, Value, QStringLiteral("ChangeScript"));
}

void TSQLiteVirtualTableInfo::SetLastChangeScript(const QString &Value)
{
    SetAndNotify(FLastChangeScript, Value, QStringLiteral("LastChangeScript"));
}

void TSQLiteVirtualTableInfo::SetChangeScript1(const QString &Value)
{
    SetAndNotify(FChangeScript1, Value, QStringLiteral("ChangeScript1"));
}

void TSQLiteVirtualTableInfo::SetChangeScript2(const QString &Value)
{
    SetAndNotify(FChangeScript2, Value, QStringLiteral("ChangeScript2"));
}

void TSQLiteVirtualTableInfo::SetOldTableName(const QString &Value)
{
    SetAndNotify(FOldTableName, Value, QStringLiteral("OldTableName"));
}

DbCommon::TBaseFieldInfoList *TSQLiteVirtualTableInfo::Fields() const
{
    return const_cast<DbCommon::TBaseFieldInfoList *>(&FFields);
}

void TSQLiteVirtualTableInfo::BeginUpdate()
{
    // Unlike a view, a virtual table brackets its child list along with its script, so EndUpdate
    // has to release both.
    FBracket.Begin([this] { FFields.BeginUpdate(); });
}

void TSQLiteVirtualTableInfo::EndUpdate()
{
    if (FBracket.End([this] { FFields.EndUpdate(); }))
        RecomputeGeneratedSQL();
}

void TSQLiteVirtualTableInfo::NotifyPropertyChanged(const QString &PropertyName)
{
    DbCommon::TMetadataBaseItem::NotifyPropertyChanged(PropertyName);
    if (FBracket.IsLocked()) {
        FBracket.Count();
        return;
    }
    if (PropertyName != QLatin1String("GeneratedSQL"))
        RecomputeGeneratedSQL();
}

void TSQLiteVirtualTableInfo::RecomputeGeneratedSQL()
{
    const QString script = GetCreateVirtualTableSQL(*this);
    if (script == FGeneratedSQL)
        return;
    FGeneratedSQL = script;
    NotifyPropertyChanged(QStringLiteral("GeneratedSQL"));
}

void TSQLiteVirtualTableInfo::Clear()
{
    References()->Clear();
    // Cleared directly because SQL has no change notification. The setters around it do notify, so
    // outside a bracket the script may be rebuilt at several of these steps.
    FSQL.clear();
    SetTableName(Data::TIdentString());
    FFields.Clear();
    SetModuleArguments(QString());
    SetModuleName(Data::TIdentString());
}

QString TSQLiteVirtualTableInfo::BuildDDL() const
{
    // With no stored text, as after Clear, the result is a lone semicolon and line break, not an
    // empty string.
    return FSQL + QLatin1Char(';') + MetadataObjectsCRLF;
}

void TSQLiteVirtualTableInfo::FieldsChanged(TJorvObjectListBase *, QObject *Item,
                                            TJorvCollectionNotification Action)
{
    if (FollowOwnedItem(this, Item, Action))
        NotifyPropertyChanged(QStringLiteral("Fields"));
}

void ValidateVirtualTableInfo(const TSQLiteVirtualTableInfo *Item, QStringList &Errors)
{
    if (!Item)
        return;
    // Both checks run, so a name of blanks with an empty module gives two messages. Trimming
    // serves the test only; the item keeps its text.
    if (Item->TableName().trimmed().isEmpty())
        Errors.append(QStringLiteral("A virtual table name is required."));
    if (Item->ModuleName().trimmed().isEmpty())
        Errors.append(QStringLiteral("A module name is required."));
}

} // namespace Jorv::SQLite3
