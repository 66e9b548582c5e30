/*
 * Turns the stored CREATE texts of a SQLite connection into linked objects for tables, views,
 * virtual tables, indexes and triggers. Refresh notes the schema version, lets the DDL cache work
 * out what was added, modified or deleted, and passes those differences through RunModelReload,
 * whose callbacks create and load one object at a time with the help of the statement parser.
 * Later passes need the finished objects: they fill in implied parent keys, the lists of each
 * attached schema, the references and the joined DDL text. FSchemaSnapshot records the version the
 * model was read at, and change signals compare against it to decide whether to read again.
 */
#include "Data/SQLite3/MetadataModel.h"

#include "Binding/Action.h"
#include "Binding/UI/Progress.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/ParserTools.h"
#include "Data/SQLite3/SQLClassesSchemaObjects.h"
#include "Data/SQLite3/SQLClassesTable.h"
#include "System/AppException.h"
#include "System/Logging.h"
#include "System/Platform/ClassRegistry.h"
#include "System/Platform/Exception.h"
#include "System/Platform/TextRoutines.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <QCoreApplication>

// The model keeps the objects it loaded for as long as the DDL cache says they are
// unchanged: a refresh deletes, reloads or adds only what the cache lists, so that the
// schema tree, the design pages and the bindings that hold an object keep holding the
// same one.
//
// An object whose text does not load is kept with what could be read and its error is
// collected; the rest of the model, its references and its DDL are still built before
// the collected errors are raised together, so that one odd object never leaves the
// whole model without them.

namespace Jorv::SQLite3 {

using DbCommon::TBaseFieldInfoList;
using DbCommon::TBaseTableInfo;
using DbCommon::TBaseViewInfo;
using DbCommon::TMetadataBaseItem;
using System::TJorvCollectionNotification;
using System::TJorvObjectListBase;

namespace {

// SQLite's name for the schema of temporary objects; tables and triggers found there are marked
// temporary.
const QString MetadataModelTemp = QStringLiteral("temp");

void ReportModelProgress(const QString &Message, int Position = 0, int Total = 0)
{
    UI::GetProgressService()->DoProgress(Message, Position, Total);
}

// The message of the exception being handled.
QString CurrentModelErrorMessage()
{
    // The bare throw raises the active exception again so that its type picks the handler below.
    // This may only be called while a catch block is running: with no exception being handled, a
    // bare throw ends the program through std::terminate.
    try {
        throw;
    } catch (const System::Exception &E) {
        return E.Message();
    } catch (const std::exception &E) {
        return QString::fromLocal8Bit(E.what());
    } catch (...) {
        return QCoreApplication::translate("Stelvane", "Unknown error");
    }
}

// A stored statement SQLite accepted but the parser refuses: one line with the first
// reason, where the caller names the object. A listing of the whole statement would
// bury the reason under thousands of lines.
std::unique_ptr<TSQLStmt> ParseModelStatementOrRaise(const QString &SQL)
{
    TSQLiteParser parser;
    parser.SetSQL(SQL);
    // Extract hands the statement over, so it outlives the local parser. A text that parses as two
    // statements fails the count test, and with no parser error to report it keeps the first
    // reason set below.
    if (parser.Successful() && parser.SQLList().Count() == 1)
        return parser.SQLList().Extract(0);
    QString reason = QCoreApplication::translate("Stelvane", "the text holds more than one statement");
    if (!parser.ErrorList().isEmpty()) {
        const TCocoError &first = parser.ErrorList().first();
        reason = QCoreApplication::translate("Stelvane", "%1 at line %2, column %3")
                     .arg(TSQLiteBaseParser::ErrorStr(first.ErrorCode, first.Data))
                     .arg(first.Line)
                     .arg(first.Col);
    }
    throw System::Exception(
        QCoreApplication::translate("Stelvane", "the stored statement cannot be read here (%1)").arg(reason));
}

template <class T>
std::unique_ptr<T> ParseModelStatement(const QString &SQL, const char *What)
{
    std::unique_ptr<TSQLStmt> statement = ParseModelStatementOrRaise(SQL);
    // The type is checked before the pointer is released, so a statement of another kind, such as
    // a CREATE VIEW where a table is wanted, is still owned by the unique_ptr and is freed when
    // this throws. After the check the static_cast below cannot meet a wrong type.
    if (!dynamic_cast<T *>(statement.get()))
        throw System::Exception(
            QCoreApplication::translate("Stelvane", "The stored text is not a %1 statement: %2").arg(QString::fromUtf8(What), SQL));
    return std::unique_ptr<T>(static_cast<T *>(statement.release()));
}

QStringList ModelDequotedEach(const QStringList &Names)
{
    QStringList names;
    names.reserve(Names.size());
    for (const QString &name : Names)
        names << Data::DequoteIdentifier(name);
    return names;
}

QString ModelExprText(const TExpr *Expr)
{
    return TextOf(Expr).trimmed();
}

// The caller gets a bare pointer and has to put it into a list at once. The text is rebuilt from
// the parsed expression where there is one; otherwise the text the parser kept stands in.
TSQLiteCheckConstraintInfo *NewModelCheck(const TCheckConstraint &Check)
{
    auto *check = new TSQLiteCheckConstraintInfo;
    check->SetConstraintName(Data::DequoteIdentifier(Check.ConstraintName()));
    check->SetExpression(Check.Expr() ? ModelExprText(Check.Expr()) : Check.ExprText().trimmed());
    check->SetConflictClause(Check.ConflictClause());
    return check;
}

// The order of the first two setters matters, because a non-empty name empties the expression and
// the other way round. Set last, the name wins where the parser filled both texts. For lower(a)
// the column name is empty, and an empty name clears nothing, so the expression stays.
void FillModelIndexField(TSQLiteIndexFieldInfo &Field, const TIndexColumn &Column)
{
    Field.SetExpression(Column.ExprText());
    Field.SetFieldName(Data::DequoteIdentifier(Column.ColumnName()));
    Field.SetCollate(Data::DequoteIdentifier(Column.Collation()));
    Field.SetSortOrder(Column.OrderDir());
}

// Constraint must carry its REFERENCES clause, which is dereferenced at once. ChildKey is a
// parameter because a constraint on a column has that column as its key, while one on the table
// lists its own columns; OnTable records which of the two it was. Names are passed in as written
// and dequoted here.
void AddModelForeignKey(TSQLiteTableInfo &Table, const TForeignKeyConstraint &Constraint,
                        const QStringList &ChildKey, bool OnTable)
{
    const TForeignKeyClause &clause = *Constraint.ForeignKeyClause();
    auto *key = new TSQLiteForeignKeyInfo;
    key->SetConstraintName(Data::DequoteIdentifier(Constraint.ConstraintName()));
    key->SetChildKey(ModelDequotedEach(ChildKey));
    key->SetParentTableName(Data::DequoteIdentifier(clause.ParentTable()));
    // A plain "REFERENCES parent" names no columns and leaves this list empty until
    // ResolveImplicitParentKeys fills in the parent's primary key.
    key->SetParentKey(ModelDequotedEach(clause.ParentColumns()));
    key->SetOnDeleteAction(clause.OnDeleteAction());
    key->SetOnUpdateAction(clause.OnUpdateAction());
    key->SetMatchIdentifier(clause.MatchIdentifier());
    key->SetDeferrable(clause.Deferrable());
    key->SetInitially(clause.Initially());
    key->SetOnTable(OnTable);
    Table.ForeignKeys()->Add(key);
}

// An invalid variant means the column has no DEFAULT and gives an empty text. Booleans are spelled
// out here because QVariant would write them in lower case, as "true" and "false".
QString ModelDefaultText(const QVariant &Default)
{
    if (!Default.isValid())
        return {};
    if (Default.typeId() == QMetaType::Bool)
        return Default.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    return Default.toString();
}

// A size of 0 is no size: "INTEGER(0)" would be no type SQLite was given.
QString ModelNumberText(qint32 Value)
{
    return Value == 0 ? QString() : QString::number(Value);
}

void LoadModelIndexes(TSQLiteTableInfo &Table, const TDDLItem &Item)
{
    // A reload fills the same table object again, so the indexes of the previous text have to go
    // first.
    Table.Indexes()->Clear();
    for (const TDDLItem *indexItem : Item.Indexes()) {
        // Automatic indexes have no text; their constraints stand in the table's.
        if (indexItem->SQL().isEmpty())
            continue;
        // Held by a unique_ptr until it is complete: when LoadIndexInfo throws on a text it cannot
        // parse, the half-filled index is freed and never reaches the table.
        auto index = std::make_unique<TSQLiteIndexInfo>();
        // Index and trigger names are raw, as every name the SQL writers quote.
        LoadIndexInfo(*index, indexItem->RawName(), indexItem->SQL());
        Table.Indexes()->Add(index.release());
    }
}

// A trigger lives in the schema it was created in: a TEMP trigger on a table or view
// of main is temporary, and a redesign must not write it into the user's file.
template <class TList>
void LoadModelTriggers(TList &Triggers, const TDDLItem &Item)
{
    Triggers.Clear();
    for (const TDDLItem *triggerItem : Item.Triggers()) {
        auto trigger = std::make_unique<TSQLiteTriggerInfo>();
        LoadTriggerInfo(*trigger, triggerItem->RawName(),
                        Data::SameIdentifier(triggerItem->DatabaseName(), MetadataModelTemp),
                        triggerItem->SQL());
        Triggers.Add(trigger.release());
    }
}

// The schema part of an object's name, dequoted, main where it has none.
QString ModelSchemaOf(const QString &ObjectName)
{
    QString schema;
    QString name;
    Data::SplitQualifiedName(Data::QualifyWithMainSchema(ObjectName), schema, name);
    return Data::DequoteIdentifier(schema);
}

// Gives one key for all spellings of a schema, so that Main, "main" and main meet in the same map
// entry, as SQLite compares schema names without regard to case.
QString ModelSchemaKey(const QString &Schema)
{
    return System::LowerCase(Data::DequoteIdentifier(Schema));
}

// Sorted by CompareMetadataItems, stable; a list that is in order already, as after a
// refresh that only reloaded objects, is left alone.
template <class T>
void SortModelList(System::TJorvObjectList<T> &List)
{
    QList<QObject *> items;
    items.reserve(List.Count());
    for (qsizetype i = 0; i < List.Count(); ++i)
        items.append(List.At(i));
    const auto before = [](const QObject *A, const QObject *B) {
        return DbCommon::CompareMetadataItems(A, B) < 0;
    };
    if (std::is_sorted(items.cbegin(), items.cend(), before))
        return;
    std::stable_sort(items.begin(), items.end(), before);
    // Maps each object to its present place, so that the loop finds the wanted object without a
    // search. For the list c, a, b the first step swaps c with a and gives a, c, b; c is then
    // noted at place 1, the second step swaps it with b, and the third finds c in place.
    QHash<const QObject *, qsizetype> positions;
    positions.reserve(items.size());
    for (qsizetype i = 0; i < List.Count(); ++i)
        positions.insert(List.At(i), i);
    List.BeginUpdate();
    for (qsizetype i = 0; i < items.size(); ++i) {
        QObject *current = List.At(i);
        if (current == items.at(i))
            continue;
        const qsizetype from = positions.value(items.at(i));
        // The objects change places instead of being removed and added again, since a removal
        // makes ModelListChanged drop a table from the shadow list. Both map entries must be
        // updated after each swap, or a later step would fetch an object from where it no longer
        // is.
        List.Exchange(i, from);
        positions.insert(current, from);
        positions.insert(items.at(i), i);
    }
    List.EndUpdate();
}

// The one shape of the three reloads: delete or reload, from the last object to the
// first, what the cache lists as deleted or modified, then add what it lists as added.
template <class T>
struct TModelReload
{
    // List and Cache are references, so a reload description must not outlive the call it is made
    // for.
    System::TJorvObjectList<T> &List;
    const TDDLCache &Cache;
    // Needed because the cache keeps tables, views and virtual tables in the same maps, while each
    // reload may touch only its own kind.
    bool (*IsKind)(const TDDLItem &Item);
    QString ModifiedText;
    QString AddedText;
};

// Create gives the new object with its update begun, so that naming it, adding it and
// loading it make its generated text once; Finish ends that update.
template <class T, class TCreate, class TLoad, class TFinish, class TCollect>
void RunModelReload(const TModelReload<T> &Reload, TCreate Create, TLoad Load, TFinish Finish,
                    TCollect Collect)
{
    const TDDLItemMap &deleted = Reload.Cache.Deleted();
    const TDDLItemMap &modified = Reload.Cache.Modified();
    try {
        if (!deleted.IsEmpty() || !modified.IsEmpty()) {
            const qsizetype count = Reload.List.Count();
            int position = 0;
            // Going from the end keeps the indexes still to be visited valid, because Delete(i)
            // only moves the objects behind i, which have been handled already.
            for (qsizetype i = count - 1; i >= 0; --i) {
                ReportModelProgress(Reload.ModifiedText, ++position, int(count));
                T *object = Reload.List.Items(i);
                const QString key = object->Name();
                const TDDLItem *gone = deleted.IsEmpty() ? nullptr : deleted.Value(key);
                // The kind is tested as well as the name, so an entry that describes a view never
                // deletes an object from the table list.
                if (gone && Reload.IsKind(*gone)) {
                    Reload.List.Delete(i);
                    continue;
                }
                const TDDLItem *item = modified.IsEmpty() ? nullptr : modified.Value(key);
                if (item && Reload.IsKind(*item)) {
                    // An error of one object is collected here and the loop goes on with the next.
                    // The outer catch is for errors outside a load, which end the rest of the
                    // pass.
                    try {
                        Load(*object, *item);
                    } catch (...) {
                        Collect();
                    }
                }
            }
        }
        const TDDLItemMap &added = Reload.Cache.Added();
        int position = 0;
        for (const TDDLItem *item : added.Items()) {
            if (!Reload.IsKind(*item))
                continue;
            ReportModelProgress(Reload.AddedText, ++position, int(added.Count()));
            T *object = Create(*item);
            // Added before it is loaded, so that an object whose load fails is still in the model
            // with its name and whatever could be read.
            Reload.List.Add(object);
            try {
                Load(*object, *item);
            } catch (...) {
                Collect();
            }
            // Runs after a failed load as well, since Create began an update that would otherwise
            // stay open for good.
            Finish(*object);
        }
    } catch (...) {
        Collect();
    }
    // Reached after errors too, because the handler above collects them and does not throw again.
    SortModelList(Reload.List);
}

// A virtual table counts as a table in the cache, so the virtual flag is what keeps it out of this
// pass and in the one for virtual tables.
bool IsModelTableItem(const TDDLItem &Item)
{
    return Item.IsTable() && !Item.IsVirtual();
}

bool IsModelViewItem(const TDDLItem &Item)
{
    return Item.IsView();
}

bool IsModelVirtualTableItem(const TDDLItem &Item)
{
    return Item.IsTable() && Item.IsVirtual();
}

// The text ends with a line comment: the ";" must not become part of it.
bool EndsWithLineComment(const QString &SQL)
{
    const qsizetype lineStart = std::max(SQL.lastIndexOf(u'\n'), SQL.lastIndexOf(u'\r')) + 1;
    return QStringView(SQL).mid(lineStart).trimmed().startsWith(u"--");
}

void AppendModelStatement(QString &Text, const QString &SQL)
{
    Text += SQL;
    if (EndsWithLineComment(SQL))
        Text += QStringLiteral("\r\n");
    Text += QStringLiteral(";\r\n\r\n");
}

// References are set only when they differ, so that a refresh announces no change of
// the objects it did not touch.
void SetModelReferences(TMetadataBaseItem &Item, const QList<QObject *> &References)
{
    const DbCommon::TCloneableItemList &current = *Item.References();
    // Compared place by place, so the same objects in another order count as a change.
    // RefreshReferences sorts the names before it looks them up, which keeps the order steady from
    // one refresh to the next.
    bool same = current.Count() == References.size();
    for (qsizetype i = 0; same && i < References.size(); ++i)
        same = current.At(i) == References.at(i);
    if (same)
        return;
    DbCommon::TCloneableItemList list(false);
    for (QObject *reference : References)
        list.TJorvObjectListBase::Add(reference);
    Item.SetReferences(&list);
}

// The lambda is called right in the initialiser, so setting up this constant registers the class
// as a side effect. The value itself carries no meaning; the constructor of TDLSQLiteMetadata
// mentions it only so that it counts as used.
const bool MetadataModelClassesRegistered = [] {
    System::RegisterClass(&TSQLiteIndexFieldInfo::staticMetaObject);
    return true;
}();

} // namespace

// --- Items from stored CREATE texts --------------------------------------------------------

void ParseTableDDL(TSQLiteTableInfo &Table)
{
    // A reload parses into the object that held the previous text, so everything a new text may
    // lack is reset first. The columns are cleared only after the parse has succeeded; when it
    // throws, LoadTableInfo replaces them through ReadColumns.
    Table.SetPrimaryKeyOnTable(false);
    Table.SetPrimaryKeyConflictClause(QString());
    Table.SetPrimaryKeyConstraintName(QString());
    Table.PrimaryKeyColumns()->Clear();
    Table.CheckConstraints()->Clear();
    Table.UniqueConstraints()->Clear();
    Table.ForeignKeys()->Clear();

    const auto statement = ParseModelStatement<TCreateTableStmt>(Table.SQL(), "CREATE TABLE");
    Table.SetWithoutRowID(statement->WithoutRowid());
    Table.SetStrict(statement->Strict());
    // CREATE TABLE ... AS SELECT defines no columns in its text. Throwing here sends LoadTableInfo
    // to its fallback, which asks the connection for them; the two flags set above are kept in
    // that case.
    if (statement->AsSelectStmt())
        throw System::Exception(QCoreApplication::translate("Stelvane", "Could not extract column information"));

    Table.Fields()->Clear();
    for (const auto &definition : statement->ColumnDefs()) {
        auto *field = new TSQLiteFieldInfo;
        const QString name = Data::DequoteIdentifier(definition->ColumnName());
        field->SetFieldName(name);
        field->SetSQLType(definition->TypeName().Name());
        field->SetSize(definition->TypeName().Size());
        field->SetPrecision(definition->TypeName().Precision());
        field->SetScale(definition->TypeName().Scale());
        field->SetPKDisplay(definition->PrimaryKey());
        field->SetFKDisplay(QString());
        // SQLite accepts PRIMARY KEY on one column definition at most, so the constraint's name
        // and conflict clause can be stored on the table without one column overwriting another's.
        // PrimaryKeyOnTable stays false and so tells this form from a key in the table's own
        // constraint list.
        if (definition->PrimaryKey()) {
            auto *key = new TSQLitePrimaryKeyFieldInfo;
            key->SetFieldName(name);
            key->SetSortOrder(definition->PrimaryKeyOrderDir());
            key->SetAutoincrement(definition->PrimaryKeyAutoincrement());
            Table.PrimaryKeyColumns()->Add(key);
            Table.SetPrimaryKeyConflictClause(definition->PrimaryKeyConflictClause());
            Table.SetPrimaryKeyConstraintName(Data::DequoteIdentifier(definition->PrimaryKeyConstraintName()));
        }
        field->SetNotNull(definition->NotNull());
        field->SetNotNullConstraintName(Data::DequoteIdentifier(definition->NotNullConstraintName()));
        field->SetNotNullConflictClause(definition->NotNullConflictClause());
        field->SetUnique(definition->Unique());
        field->SetUniqueConstraintName(Data::DequoteIdentifier(definition->UniqueConstraintName()));
        field->SetUniqueConflictClause(definition->UniqueConflictClause());
        field->SetCollateConstraintName(Data::DequoteIdentifier(definition->CollateConstraintName()));
        field->SetCollateValue(definition->CollateValue());
        field->SetDefaultConstraintName(Data::DequoteIdentifier(definition->DefaultConstraintName()));
        field->SetDefaultValue(ModelDefaultText(definition->DefaultValue()));
        field->SetGeneratedConstraintName(Data::DequoteIdentifier(definition->GeneratedConstraintName()));
        field->SetGeneratedExpr(definition->GeneratedExpr());
        field->SetGeneratedStorage(definition->GeneratedStorage());
        // A column's own REFERENCES has exactly that column as its child key: "b INTEGER
        // REFERENCES p(id)" gives the child key b with OnTable false. The name goes in undequoted
        // because AddModelForeignKey dequotes it.
        for (const auto &key : definition->ForeignKeys())
            AddModelForeignKey(Table, *key, QStringList{definition->ColumnName()}, false);
        for (const auto &check : definition->CheckConstraints())
            field->CheckConstraints()->Add(NewModelCheck(*check));
        Table.Fields()->Add(field);
    }

    // With an empty list there is no key at table level, and what a column definition set above
    // stays in force.
    if (!statement->PrimaryKeyColumns().IsEmpty()) {
        Table.SetPrimaryKeyOnTable(true);
        Table.SetPrimaryKeyConstraintName(Data::DequoteIdentifier(statement->PrimaryKeyConstraintName()));
        Table.SetPrimaryKeyConflictClause(statement->PrimaryKeyConflictClause());
        for (const auto &column : statement->PrimaryKeyColumns()) {
            auto *key = new TSQLitePrimaryKeyFieldInfo;
            FillModelIndexField(*key, *column);
            key->SetAutoincrement(statement->PrimaryKeyAutoincrement());
            Table.PrimaryKeyColumns()->Add(key);
            // A key entry without a name stands for an expression and matches no column, so there
            // is nothing to mark.
            if (!key->FieldName().isEmpty()) {
                if (DbCommon::TBaseFieldInfo *field = Table.FieldByName(key->FieldName()))
                    field->SetPKDisplay(true);
            }
        }
    }
    for (const auto &key : statement->ForeignKeys())
        AddModelForeignKey(Table, *key, key->Columns(), true);
    for (const auto &check : statement->CheckConstraints())
        Table.CheckConstraints()->Add(NewModelCheck(*check));
    for (const auto &unique : statement->UniqueConstraints()) {
        auto *constraint = new TSQLiteUniqueConstraintInfo;
        constraint->SetConstraintName(Data::DequoteIdentifier(unique->ConstraintName()));
        constraint->SetConflictClause(unique->ConflictClause());
        for (const auto &column : unique->Columns()) {
            auto *field = new TSQLiteIndexFieldInfo;
            FillModelIndexField(*field, *column);
            constraint->Fields()->Add(field);
        }
        Table.UniqueConstraints()->Add(constraint);
    }

    // Runs after both the column and the table constraints were added, so that a column in several
    // keys shows all its targets. With keys (a) to p(x) and (a, b) to q(y, z), column a shows the
    // targets p.x and q.y joined by a comma, and b shows q.z.
    const TSQLiteForeignKeyInfoList &keys = *Table.ForeignKeys();
    for (qsizetype i = 0; i < keys.Count(); ++i) {
        const TSQLiteForeignKeyInfo &key = *keys[i];
        // The loop below reads both lists with one index, so lists of different length would run
        // past the end of the shorter one. This also passes over keys whose parent columns are not
        // named in the text, as their list is still empty here.
        if (key.ChildKey().size() != key.ParentKey().size())
            continue;
        for (qsizetype j = 0; j < key.ChildKey().size(); ++j) {
            auto *field = qobject_cast<TSQLiteFieldInfo *>(Table.FieldByName(key.ChildKey()[j]));
            if (!field)
                continue;
            QString display = field->FKDisplay();
            if (!display.isEmpty())
                display += QStringLiteral(", ");
            field->SetFKDisplay(display
                                + Data::QuoteQualifiedNameIfNeeded(key.ParentTableName(), key.ParentKey()[j]));
        }
    }
}

// The name is the caller's and is not taken from the text. Name and text are set before the parse,
// so the object has them even when the parse throws.
void LoadIndexInfo(TSQLiteIndexInfo &Index, const QString &IndexName, const QString &SQL)
{
    Index.SetIndexName(IndexName);
    Index.SetSQL(SQL);
    const auto statement = ParseModelStatement<TCreateIndexStmt>(SQL, "CREATE INDEX");
    Index.SetOptions(statement->Unique() ? System::TIndexOptions(System::ixUnique) : System::TIndexOptions());
    Index.SetWhere(ModelExprText(statement->Where()));
    // Emptied only after the text was parsed, so a failed parse leaves the earlier fields as they
    // were.
    Index.IndexFields()->Clear();
    for (const auto &column : statement->Columns()) {
        auto *field = new TSQLiteIndexFieldInfo;
        FillModelIndexField(*field, *column);
        Index.IndexFields()->Add(field);
    }
}

void LoadTriggerInfo(TSQLiteTriggerInfo &Trigger, const QString &TriggerName, bool IsTemporary,
                     const QString &SQL)
{
    Trigger.SetTriggerName(TriggerName);
    Trigger.SetIsTemporary(IsTemporary);
    Trigger.SetSQL(SQL);
    // Without a text there is nothing to parse, and that is no error: the trigger keeps its name
    // and temporary flag and the caller can still list it.
    if (SQL.isEmpty())
        return;
    const auto statement = ParseModelStatement<TCreateTriggerStmt>(SQL, "CREATE TRIGGER");
    // The event after the columns: any event but UPDATE OF empties them.
    Trigger.SetColumns(ModelDequotedEach(statement->Columns()));
    Trigger.SetTriggerBody(statement->TriggerBody());
    Trigger.SetWhenClause(statement->WhenClause());
    Trigger.SetDatabaseEvent(statement->DatabaseEvent());
    Trigger.SetTriggerAction(statement->TriggerAction());
    Trigger.SetWhenExpression(ModelExprText(statement->WhenExpression()));
}

void ParseViewDDL(TSQLiteViewInfo &View)
{
    const auto statement = ParseModelStatement<TCreateViewStmt>(View.SQL(), "CREATE VIEW");
    // The text of the parsed SELECT comes first, and the text the parser kept stands in when it
    // built no SELECT. RefreshReferences reads the table names from this clause, so a view whose
    // clause is empty ends up without references.
    View.SetAsClause(statement->SelectStmt() ? statement->SelectStmt()->GetText() : statement->SelectSQL());
    View.SetColumns(ModelDequotedEach(statement->Columns()));
}

// --- TAttachedDatabase ---------------------------------------------------------------------

void TAttachedDatabase::SetDatabaseName(const QString &Value)
{
    SetAndNotify(FDatabaseName, Value, QStringLiteral("DatabaseName"));
}

// --- TDLSQLiteMetadata: life and binding ---------------------------------------------------

TDLSQLiteMetadata::TDLSQLiteMetadata(QObject *AOwner)
    : DbCommon::TBaseMetadata(AOwner)
{
    (void)MetadataModelClassesRegistered;
    // Both lists report to the same handler, which tells them apart by the list pointer it is
    // given.
    FVirtualTables.AddObserver({this, &TDLSQLiteMetadata::ModelListChanged});
    Tables()->AddObserver({this, &TDLSQLiteMetadata::ModelListChanged});
}

TDLSQLiteMetadata::~TDLSQLiteMetadata()
{
    // Unbinds the events and clears the model while the observers are still in place. When no
    // connection is set it returns at once and clears nothing, which is why the lists are cleared
    // once more below.
    SetDatabase(nullptr);
    // Tables() comes from the base class and lives on after this part of the object is gone. An
    // observer left in it would be called on a destroyed object when the base empties the list.
    Tables()->RemoveObserver({this, &TDLSQLiteMetadata::ModelListChanged});
    FVirtualTables.RemoveObserver({this, &TDLSQLiteMetadata::ModelListChanged});
    // The lists that only refer to objects go before the objects.
    FAttachedDatabases.Clear();
    FShadowTables.Clear();
    FVirtualTables.Clear();
}

// Owner links of the virtual tables, and no shadow table left behind by a table that
// leaves the model.
void TDLSQLiteMetadata::ModelListChanged(TJorvObjectListBase *List, QObject *Item,
                                             TJorvCollectionNotification Action)
{
    if (Action != System::vnAdded && Action != System::vnRemoved && Action != System::vnExtracted)
        return;
    // An added table needs nothing here, as UpdateTableLists sorts it into the shadow list later.
    // A table that leaves is taken out at once, since that list would otherwise keep a pointer to
    // a deleted object.
    if (List == Tables()) {
        if (Action != System::vnAdded)
            FShadowTables.TJorvObjectListBase::Remove(Item);
        return;
    }
    if (auto *item = qobject_cast<DbCommon::TCloneableItem *>(Item))
        item->SetOwner(Action == System::vnAdded ? this : nullptr);
}

void TDLSQLiteMetadata::SetDatabase(TDLSQLiteDatabase *Value)
{
    if (Value == FDatabase)
        return;
    if (FDatabase) {
        BindDatabase(false);
        // Without this, destroying the old connection later would run DatabaseDestroyed, which
        // would detach the model from its new connection and empty it.
        QObject::disconnect(FDatabaseDestroyed);
    }
    // Done while FDatabase still names the old connection, so that the line Clear writes to the
    // log carries the old alias.
    Clear();
    FDatabase = Value;
    // Binding alone reads no schema. The model fills when the connection reports that it has
    // connected or changed, or when someone calls Refresh.
    if (FDatabase) {
        BindDatabase(true);
        FDatabaseDestroyed = QObject::connect(FDatabase, &QObject::destroyed, this,
                                              [this] { DatabaseDestroyed(); });
    }
}

void TDLSQLiteMetadata::BindDatabase(bool Bind)
{
    // Events and handlers are matched by name, so renaming a handler without its entry here is not
    // caught by the compiler. Adding and removing walk the same table, which keeps the two in
    // step.
    static const std::pair<const char *, const char *> events[] = {
        {"AfterConnect", "DatabaseAfterConnect"},
        {"BeforeDisconnect", "DatabaseBeforeDisconnect"},
        {"OnChange", "DatabaseChange"},
        {"OnRenameAlias", "DatabaseRenameAlias"},
    };
    Binding::TActionBinding &binding = Binding::ActionBinding();
    for (const auto &[event, handler] : events) {
        if (Bind)
            binding.Add(FDatabase, QString::fromLatin1(event), this, QString::fromLatin1(handler));
        else
            binding.Remove(FDatabase, QString::fromLatin1(event), this, QString::fromLatin1(handler));
    }
}

// The connection is past its own destructor: nothing of it may be asked any more. The
// registry drops its bindings by itself.
void TDLSQLiteMetadata::DatabaseDestroyed()
{
    // Has to come before Clear, which asks for AliasName and would otherwise call into the
    // destroyed connection.
    FDatabase = nullptr;
    Clear();
}

QString TDLSQLiteMetadata::AliasName() const
{
    return FDatabase ? FDatabase->AliasName() : QString();
}

TDatabaseStatus TDLSQLiteMetadata::Status() const
{
    return FDatabase ? FDatabase->GetStatus() : dsUnavailable;
}

// The connection's own change check has usually read the schema while it connected;
// a second refresh would read it all again and announce it twice.
void TDLSQLiteMetadata::DatabaseAfterConnect(QObject *)
{
    // An empty snapshot means that the model was never read or has been cleared, so it is loaded
    // whatever the version says.
    if (FSchemaSnapshot.isEmpty() || SchemaVersionMoved())
        Refresh();
}

void TDLSQLiteMetadata::DatabaseBeforeDisconnect(QObject *)
{
    Clear();
}

void TDLSQLiteMetadata::DatabaseRenameAlias(QObject *)
{
    DoRenameAlias();
}

// --- Change signals --------------------------------------------------------------------------

// A change signal that does not move the schema version still raises OnChange, without
// a look at the data version: SQLite's data_version does not move for the connection's
// own commits, and the data views must follow the user's own edits too.
void TDLSQLiteMetadata::DatabaseChange(QObject *)
{
    // A signal while updates are held is not remembered: the release looks afresh.
    if (FLockCount > 0)
        return;
    CatchUpOnChanges();
}

void TDLSQLiteMetadata::BeginUpdate()
{
    // Calls nest. While the count is above zero DatabaseChange returns early, but only that signal
    // is held back: a connect or a direct call of Refresh still reads the schema.
    ++FLockCount;
}

void TDLSQLiteMetadata::EndUpdate()
{
    // A surplus EndUpdate is ignored, so the count cannot fall below zero and later swallow a
    // BeginUpdate.
    if (FLockCount <= 0)
        return;
    // Signals that came in meanwhile were dropped, so the outermost end raises OnChange every time
    // a connection is set, even if nothing has changed.
    if (--FLockCount == 0)
        CatchUpOnChanges();
}

bool TDLSQLiteMetadata::SchemaVersionMoved() const
{
    // Any difference counts, also a version that went back, as it may when the file was replaced
    // by an older copy. Without a connection nothing has moved.
    return FDatabase && FDatabase->SchemaVersion() != FSchemaSnapshot;
}

void TDLSQLiteMetadata::CatchUpOnChanges()
{
    if (!FDatabase)
        return;
    // The refresh comes before the announcement, so that whoever answers OnChange finds the model
    // already up to date.
    if (SchemaVersionMoved())
        Refresh();
    DoChange();
}

void TDLSQLiteMetadata::DoChange()
{
    FOnChange(this);
}

void TDLSQLiteMetadata::DoAfterRefresh()
{
    FAfterRefresh(this);
}

void TDLSQLiteMetadata::DoBeforeRefresh()
{
    FBeforeRefresh(this);
}

void TDLSQLiteMetadata::DoRenameAlias()
{
    FOnRenameAlias(this);
}

// --- Refresh ---------------------------------------------------------------------------------

void TDLSQLiteMetadata::Refresh()
{
    Binding::BeginBusyCursor();
    // A local object, so that its destructor gives the cursor back on every way out, including the
    // exceptions thrown further down.
    struct TCursorBack
    {
        ~TCursorBack() { Binding::EndBusyCursor(); }
    } cursorBack;
    ReportModelProgress(QCoreApplication::translate("Stelvane", "Refreshing metadata..."));
    DoBeforeRefresh();
    try {
        ReportModelProgress(QCoreApplication::translate("Stelvane", "Reading metadata..."));
        // Taken before the cache reads the schema. If the schema changes between the two calls,
        // the older version stays noted and the next check reads again; in the opposite order such
        // a change would be taken as read and missed.
        FSchemaSnapshot = FDatabase ? FDatabase->SchemaVersion() : QString();
        FDDLCache.Refresh(FDatabase);
        const qsizetype added = FDDLCache.Added().Count();
        const qsizetype modified = FDDLCache.Modified().Count();
        const qsizetype deleted = FDDLCache.Deleted().Count();
        FModified = added + modified + deleted > 0;
        System::TLogging::Log(QStringLiteral("metadata refresh %1: %2 added, %3 modified, %4 deleted")
                                  .arg(AliasName())
                                  .arg(added)
                                  .arg(modified)
                                  .arg(deleted));
        // With no differences the objects, their references and the DDL text are left exactly as
        // they are, and only the events before and after the refresh are raised.
        if (FModified) {
            ReportModelProgress(QCoreApplication::translate("Stelvane", "Refreshing schema..."));
            QStringList errors;
            DoRefresh(errors);
            ReportModelProgress(QCoreApplication::translate("Stelvane", "Refreshing references..."));
            RefreshReferences();
            ReportModelProgress(QStringLiteral("Refreshing DDL..."));
            FDDL = BuildSchemaDDL();
            // The snapshot already holds the new version at this point, so a change signal does
            // not load the same unreadable object again and repeat the error until the schema
            // moves once more.
            if (!errors.isEmpty())
                throw System::Exception(
                    QCoreApplication::translate("Stelvane", "The following errors were encountered while refreshing schema: ")
                    + QStringLiteral("\r\n\r\n") + errors.join(QStringLiteral("\r\n"))
                    + QStringLiteral("\r\n"));
        }
    } catch (...) {
        // Whoever prepared for the refresh in the event before it gets the closing event on
        // failure too, and only then does the error travel on.
        DoAfterRefresh();
        throw;
    }
    DoAfterRefresh();
}

void TDLSQLiteMetadata::DoRefresh(QStringList &Errors)
{
    // The per-schema lists are made again at the end; until then they would point at
    // objects the reload deletes.
    FAttachedDatabases.Clear();
    DbCommon::TBaseMetadata::DoRefresh(Errors);
    RefreshVirtualTables(Errors);
    // Comes last because it shares out the objects of all the other lists, the virtual tables
    // included.
    RefreshAttachedDatabases();
}

void TDLSQLiteMetadata::CollectRefreshError(QStringList &Errors)
{
    // Has to be called from a catch block, since the message is read from the exception being
    // handled. The message is collected in both cases; IgnoreRefreshErrors only decides whether
    // the error is also handled on the spot.
    Errors.append(CurrentModelErrorMessage());
    if (!IgnoreRefreshErrors())
        System::HandleAppException();
}

void TDLSQLiteMetadata::RefreshTables(QStringList &Errors)
{
    const TModelReload<TBaseTableInfo> reload{*Tables(), FDDLCache, &IsModelTableItem,
                                              QCoreApplication::translate("Stelvane", "Updating modified tables"),
                                              QCoreApplication::translate("Stelvane", "Adding new tables")};
    // The static_casts in these callbacks need each object in Tables() to be a TSQLiteTableInfo.
    // That holds for the objects made here and for those CreateTableInfo makes, and a new source
    // of tables must keep to it.
    RunModelReload(
        reload,
        [](const TDDLItem &Item) {
            auto *table = new TSQLiteTableInfo;
            table->BeginUpdate();
            table->SetTableName(Item.ShortName());
            return static_cast<TBaseTableInfo *>(table);
        },
        [this](TBaseTableInfo &Table, const TDDLItem &Item) {
            LoadTableInfo(static_cast<TSQLiteTableInfo &>(Table), Item);
        },
        [](TBaseTableInfo &Table) { static_cast<TSQLiteTableInfo &>(Table).EndUpdate(); },
        [&] { CollectRefreshError(Errors); });
    // Waits until the pass is over, because a child table can be loaded before the parent whose
    // primary key it needs.
    ResolveImplicitParentKeys();
}

void TDLSQLiteMetadata::RefreshViews(QStringList &Errors)
{
    const TModelReload<TBaseViewInfo> reload{*Views(), FDDLCache, &IsModelViewItem,
                                             QCoreApplication::translate("Stelvane", "Updating modified views"),
                                             QCoreApplication::translate("Stelvane", "Adding new views")};
    RunModelReload(
        reload,
        [](const TDDLItem &Item) {
            auto *view = new TSQLiteViewInfo;
            view->BeginUpdate();
            view->SetViewName(Item.ShortName());
            return static_cast<TBaseViewInfo *>(view);
        },
        [this](TBaseViewInfo &View, const TDDLItem &Item) {
            LoadViewInfo(static_cast<TSQLiteViewInfo &>(View), Item);
        },
        [](TBaseViewInfo &View) { static_cast<TSQLiteViewInfo &>(View).EndUpdate(); },
        [&] { CollectRefreshError(Errors); });
}

void TDLSQLiteMetadata::RefreshVirtualTables(QStringList &Errors)
{
    const TModelReload<TSQLiteVirtualTableInfo> reload{
        FVirtualTables, FDDLCache, &IsModelVirtualTableItem,
        QCoreApplication::translate("Stelvane", "Updating modified virtual tables"), QCoreApplication::translate("Stelvane", "Adding new virtual tables")};
    RunModelReload(
        reload,
        [](const TDDLItem &Item) {
            auto *table = new TSQLiteVirtualTableInfo;
            table->BeginUpdate();
            table->SetTableName(Item.ShortName());
            return table;
        },
        [this](TSQLiteVirtualTableInfo &Table, const TDDLItem &Item) { LoadVirtualTableInfo(Table, Item); },
        [](TSQLiteVirtualTableInfo &Table) { Table.EndUpdate(); },
        [&] { CollectRefreshError(Errors); });
}

// --- Loading one object ----------------------------------------------------------------------

void TDLSQLiteMetadata::LoadTableInfo(TSQLiteTableInfo &Table, const TDDLItem &Item)
{
    // For a new object this is a second level inside the update its creation began, so the end of
    // the outer level is left to the reload. For an object that is only reloaded it is the
    // outermost level, and its script is brought up to date when it ends here.
    Table.BeginUpdate();
    try {
        Table.SetTableName(Item.ShortName());
        Table.SetOriginalName(Item.ShortName());
        Table.SetSQL(Item.SQL());
        Table.SetIsShadow(Item.IsShadow());
        Table.SetIsTemporary(Data::SameIdentifier(Item.DatabaseName(), MetadataModelTemp));
        Table.SetIsSystemTable(Item.IsSystem());
        try {
            ParseTableDDL(Table);
            LoadModelIndexes(Table, Item);
            LoadModelTriggers(*Table.Triggers(), Item);
        } catch (...) {
            // What SQLite itself says of the columns, and the indexes and triggers,
            // which have texts of their own.
            ReadColumns(Table.TableName(), *Table.Fields());
            LoadModelIndexes(Table, Item);
            LoadModelTriggers(*Table.Triggers(), Item);
            throw;
        }
        Table.RefreshDDL();
    } catch (...) {
        const QString message = CurrentModelErrorMessage();
        // The update has to end on this way out as well, or the table would stay locked and its
        // generated script would no longer follow later changes.
        Table.EndUpdate();
        throw System::Exception(QCoreApplication::translate("Stelvane", "Error refreshing schema for table \"%1\": %2")
                                    .arg(Table.TableName(), message));
    }
    Table.EndUpdate();
}

void TDLSQLiteMetadata::LoadViewInfo(TSQLiteViewInfo &View, const TDDLItem &Item)
{
    View.BeginUpdate();
    try {
        View.SetViewName(Item.ShortName());
        View.SetSQL(Item.SQL());
        View.SetIsTemporary(IsTemporaryView(View.ViewName()));
        try {
            ReadColumns(View.ViewName(), *View.Fields());
        } catch (...) {
            // A view whose columns SQLite cannot tell (a table it reads is gone) keeps
            // what was read.
        }
        LoadModelTriggers(*View.Triggers(), Item);
        // Parsed after the columns and triggers were read, so a view whose text the parser refuses
        // still has both of them.
        ParseViewDDL(View);
        View.RefreshDDL();
    } catch (...) {
        const QString message = CurrentModelErrorMessage();
        View.EndUpdate();
        throw System::Exception(QCoreApplication::translate("Stelvane", "Error refreshing schema for view \"%1\": %2")
                                    .arg(View.ViewName(), message));
    }
    View.EndUpdate();
}

void TDLSQLiteMetadata::LoadVirtualTableInfo(TSQLiteVirtualTableInfo &Table, const TDDLItem &Item)
{
    Table.BeginUpdate();
    try {
        Table.SetTableName(Item.ShortName());
        Table.SetSQL(Item.SQL());
        Table.RefreshDDL();
        Table.SetModuleName(Item.ModuleName());
        Table.SetModuleArguments(Item.ModuleArguments());
        // Comes last because it asks the connection, which may fail, for example when the table's
        // module is not loaded. The name, the text, the module and its arguments are in the object
        // by then.
        ReadColumns(Table.TableName(), *Table.Fields());
    } catch (...) {
        const QString message = CurrentModelErrorMessage();
        Table.EndUpdate();
        throw System::Exception(QCoreApplication::translate("Stelvane", "Error refreshing schema for table \"%1\": %2")
                                    .arg(Table.TableName(), message));
    }
    Table.EndUpdate();
}

void TDLSQLiteMetadata::ReadColumns(const QString &Name, TBaseFieldInfoList &List)
{
    // Cleared before the connection is looked at, so without one the list ends up empty instead of
    // keeping outdated columns.
    List.Clear();
    if (!FDatabase)
        return;
    TFieldRecordArray records;
    FDatabase->GetFields(Name, records);
    for (const TFieldRecord &record : std::as_const(records)) {
        DbCommon::TBaseFieldInfo *field = CreateFieldInfo();
        field->SetFieldName(record.FieldName);
        field->SetSQLType(record.SQLType);
        field->SetSize(ModelNumberText(record.Size));
        field->SetPrecision(ModelNumberText(record.Precision));
        field->SetScale(ModelNumberText(record.Scale));
        field->SetNotNull(record.Required);
        field->SetDefaultValue(record.DefaultValue);
        List.Add(field);
    }
}

// --- After the objects -----------------------------------------------------------------------

namespace {

// The tables and views by name for the passes over every foreign key and view: FindTable compares names one by
// one, which made those passes quadratic in the number of tables. The key is what
// SameObjectName compares: the requoted qualified name with A to Z folded. A name the
// index does not hold is still looked up the slow way, so a match is never missed.
template <class TInfo>
class TModelNameIndex
{
public:
    template <class TList, class TNameOf>
    TModelNameIndex(const TList &List, TNameOf NameOf)
    {
        // Walked backwards, so that of equal names the first one stays, as FindTable finds it.
        FItems.reserve(List.Count());
        for (qsizetype i = List.Count() - 1; i >= 0; --i)
            if (TInfo *item = List.Items(i))
                FItems[KeyOf(NameOf(*item))] = item;
    }

    // Gives null for a name that is not held; callers then fall back to the slower search of the
    // model.
    TInfo *Find(const QString &Name) const { return FItems.value(KeyOf(Name), nullptr); }

private:
    static QString KeyOf(const QString &Name)
    {
        QString key = Data::RequoteObjectName(Data::QualifyWithMainSchema(Name));
        // Folds A to Z and nothing else, as SQLite does for identifiers: Orders and main.orders
        // get the same key, while names that differ in the case of an accented letter stay apart.
        for (QChar &c : key)
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + (u'a' - u'A'));
        return key;
    }

    // Plain pointers to objects the list holds. They go stale as soon as an object is deleted, so
    // each pass builds an index of its own and drops it at the end.
    QHash<QString, TInfo *> FItems;
};

} // namespace

void TDLSQLiteMetadata::ResolveImplicitParentKeys()
{
    const TModelNameIndex<TBaseTableInfo> tablesByName(
        *Tables(), [](const TBaseTableInfo &Table) { return Table.TableName(); });
    for (qsizetype i = 0; i < Tables()->Count(); ++i) {
        auto *table = qobject_cast<TSQLiteTableInfo *>(Tables()->Items(i));
        if (!table)
            continue;
        const TSQLiteForeignKeyInfoList &keys = *table->ForeignKeys();
        for (qsizetype k = 0; k < keys.Count(); ++k) {
            TSQLiteForeignKeyInfo *key = keys[k];
            // Parent columns that were written out, or filled in by an earlier refresh, are left
            // alone.
            if (!key->ParentKey().isEmpty())
                continue;
            TBaseTableInfo *found = tablesByName.Find(key->ParentTableName());
            if (!found && !FindTable(key->ParentTableName(), found))
                continue;
            auto *parent = qobject_cast<TSQLiteTableInfo *>(found);
            // A parent without a primary key offers nothing to fill in, so the key keeps its empty
            // parent list.
            if (!parent || parent->PrimaryKeyColumns()->IsEmpty())
                continue;
            // SQLite takes a REFERENCES without columns to mean the parent's primary key. If p has
            // PRIMARY KEY (a, b), then "REFERENCES p" gets the parent key a, b in that order,
            // which pairs with the child columns by position.
            QStringList parentKey;
            for (qsizetype c = 0; c < parent->PrimaryKeyColumns()->Count(); ++c)
                parentKey << Data::DequoteIdentifier(parent->PrimaryKeyColumns()->Items(c)->FieldName());
            key->SetParentKey(parentKey);
        }
    }
}

void TDLSQLiteMetadata::UpdateTableLists()
{
    DbCommon::TBaseTableInfoList &userTables = *UserTables();
    DbCommon::TSystemTableInfoList &systemTables = *SystemTables();
    // The three lists are emptied and filled inside an update, so that their users need not follow
    // each single step of the rebuild.
    userTables.BeginUpdate();
    systemTables.BeginUpdate();
    FShadowTables.BeginUpdate();
    userTables.Clear();
    systemTables.Clear();
    FShadowTables.Clear();
    for (qsizetype i = 0; i < Tables()->Count(); ++i) {
        TBaseTableInfo *table = Tables()->Items(i);
        auto *sqliteTable = qobject_cast<TSQLiteTableInfo *>(table);
        // Each table goes into exactly one list. The system test comes first, so a system table
        // that is also marked as shadow is listed with the system tables.
        if (table->IsSystemTable())
            systemTables.Add(table);
        else if (sqliteTable && sqliteTable->IsShadow())
            FShadowTables.Add(sqliteTable);
        else
            userTables.Add(table);
    }
    FShadowTables.EndUpdate();
    systemTables.EndUpdate();
    userTables.EndUpdate();
}

void TDLSQLiteMetadata::RefreshAttachedDatabases()
{
    FAttachedDatabases.Clear();
    if (!FDatabase)
        return;
    QStringList names;
    FDatabase->GetDatabaseNames(names);
    QHash<QString, TAttachedDatabase *> bySchema;
    for (const QString &name : std::as_const(names)) {
        auto *database = new TAttachedDatabase;
        database->SetDatabaseName(name);
        database->SetOwner(this);
        FAttachedDatabases.Add(database);
        bySchema.insert(ModelSchemaKey(name), database);
    }
    // Each object's schema is worked out once a list, not once a schema; a name without
    // a dot names an object of main without being split.
    TAttachedDatabase *const main = bySchema.value(QStringLiteral("main"));
    // Target is a pointer to the getter of the list to fill, which lets one loop serve all six
    // kinds of list. The entries only point at objects that the model's own lists hold.
    const auto distribute = [&](const auto &List, auto Target) {
        for (qsizetype i = 0; i < List.Count(); ++i) {
            TMetadataBaseItem *item = List.Items(i);
            if (!item)
                continue;
            const QString name = item->Name();
            TAttachedDatabase *database = name.contains(u'.')
                                              ? bySchema.value(ModelSchemaKey(ModelSchemaOf(name)))
                                              : main;
            // An object whose schema is not among the names the connection reported is left out of
            // these lists, but it stays in the model.
            if (database)
                (database->*Target)()->TJorvObjectListBase::Add(item);
        }
    };
    // The user, system and shadow lists are read as they stand, so UpdateTableLists has to have
    // run for the current tables before this.
    distribute(*Tables(), &TAttachedDatabase::GetTables);
    distribute(*UserTables(), &TAttachedDatabase::GetUserTables);
    distribute(*SystemTables(), &TAttachedDatabase::GetSystemTables);
    distribute(*Views(), &TAttachedDatabase::GetViews);
    distribute(FVirtualTables, &TAttachedDatabase::GetVirtualTables);
    distribute(FShadowTables, &TAttachedDatabase::GetShadowTables);
}

void TDLSQLiteMetadata::RefreshReferences()
{
    const TModelNameIndex<TBaseTableInfo> tablesByName(
        *Tables(), [](const TBaseTableInfo &Table) { return Table.TableName(); });
    const TModelNameIndex<TBaseViewInfo> viewsByName(*Views(),
                                                     [](const TBaseViewInfo &View) { return View.ViewName(); });
    // Found is set by either way of searching, so the callers may use it only when the answer is
    // true.
    const auto findTable = [&](const QString &Name, TBaseTableInfo *&Found) {
        Found = tablesByName.Find(Name);
        return Found || FindTable(Name, Found);
    };
    const auto findView = [&](const QString &Name, TBaseViewInfo *&Found) {
        Found = viewsByName.Find(Name);
        return Found || FindView(Name, Found);
    };
    for (qsizetype i = 0; i < Tables()->Count(); ++i) {
        auto *table = qobject_cast<TSQLiteTableInfo *>(Tables()->Items(i));
        if (!table)
            continue;
        QStringList parents;
        QSet<QString> seen;
        const TSQLiteForeignKeyInfoList &keys = *table->ForeignKeys();
        for (qsizetype k = 0; k < keys.Count(); ++k) {
            const QString parent = keys[k]->ParentTableName();
            // Several keys to one parent count once, however the name is capitalised; the first
            // spelling met is the one that is kept.
            if (!seen.contains(System::LowerCase(parent))) {
                seen.insert(System::LowerCase(parent));
                parents << parent;
            }
        }
        parents.sort(Qt::CaseInsensitive);
        QList<QObject *> references;
        for (const QString &parent : std::as_const(parents)) {
            TBaseTableInfo *found = nullptr;
            // SQLite lets a foreign key name a table that does not exist. Such a parent is left
            // out without an error.
            if (findTable(Data::QualifyWithMainSchema(parent), found))
                references << found;
        }
        SetModelReferences(*table, references);
    }
    for (qsizetype i = 0; i < Views()->Count(); ++i) {
        auto *view = qobject_cast<TSQLiteViewInfo *>(Views()->Items(i));
        if (!view)
            continue;
        // The parser lists the tables of SELECT statements only, so it is given the
        // view's SELECT part rather than its CREATE VIEW text.
        QStringList names;
        if (!view->AsClause().isEmpty())
            TSQLiteParser::GetParser(view->AsClause())->GetTableNames(names);
        names.removeDuplicates();
        // Sorting keeps the order the same between refreshes, so that SetModelReferences can see
        // that nothing has changed.
        names.sort();
        QList<QObject *> references;
        for (const QString &name : std::as_const(names)) {
            TBaseTableInfo *table = nullptr;
            // Different names can lead to the same table, such as t and main.t, so the names being
            // unique is not enough and the found object is checked too.
            if (findTable(name, table) && !references.contains(table))
                references << table;
            TBaseViewInfo *other = nullptr;
            if (findView(name, other) && !references.contains(other))
                references << other;
        }
        SetModelReferences(*view, references);
    }
}

// The dependency order of the objects is not needed for the text, which lists every
// object after its table in the model's own order, so no sort of the whole schema is
// made for it.
QString TDLSQLiteMetadata::BuildSchemaDDL() const
{
    // One allocation for the whole text: with thousands of objects the growing string
    // would otherwise be copied again and again.
    qsizetype size = 0;
    // The 8 covers what AppendModelStatement adds to a statement: the semicolon and two line ends
    // make 5 characters, and the extra line end after a comment makes 7 at most. System tables are
    // measured too although they are not written, which only makes the reserve a little larger.
    const auto measure = [&size](const QString &SQL) { size += SQL.size() + 8; };
    for (qsizetype i = 0; i < Tables()->Count(); ++i) {
        const TBaseTableInfo *table = Tables()->Items(i);
        measure(table->SQL());
        for (qsizetype j = 0; j < table->Indexes()->Count(); ++j)
            measure(table->Indexes()->Items(j)->SQL());
        for (qsizetype j = 0; j < table->Triggers()->Count(); ++j)
            measure(table->Triggers()->Items(j)->SQL());
    }
    for (qsizetype i = 0; i < FVirtualTables.Count(); ++i)
        measure(FVirtualTables.Items(i)->SQL());
    for (qsizetype i = 0; i < Views()->Count(); ++i) {
        measure(Views()->Items(i)->SQL());
        if (const auto *view = qobject_cast<const TSQLiteViewInfo *>(Views()->Items(i))) {
            for (qsizetype j = 0; j < view->Triggers()->Count(); ++j)
                measure(view->Triggers()->Items(j)->SQL());
        }
    }
    QString text;
    text.reserve(size);
    const int tableCount = int(Tables()->Count());
    for (qsizetype i = 0; i < Tables()->Count(); ++i) {
        const TBaseTableInfo *table = Tables()->Items(i);
        ReportModelProgress(QCoreApplication::translate("Stelvane", "Refreshing table DDL"), int(i + 1), tableCount);
        // Leaves out the table together with its indexes and triggers. SQLite makes its own tables
        // itself and refuses a CREATE TABLE for a name that starts with sqlite_.
        if (table->IsSystemTable())
            continue;
        AppendModelStatement(text, table->SQL());
        for (qsizetype j = 0; j < table->Indexes()->Count(); ++j)
            AppendModelStatement(text, table->Indexes()->Items(j)->SQL());
        for (qsizetype j = 0; j < table->Triggers()->Count(); ++j)
            AppendModelStatement(text, table->Triggers()->Items(j)->SQL());
    }
    for (qsizetype i = 0; i < FVirtualTables.Count(); ++i) {
        ReportModelProgress(QCoreApplication::translate("Stelvane", "Refreshing virtual table DDL"), int(i + 1),
                            int(FVirtualTables.Count()));
        AppendModelStatement(text, FVirtualTables.Items(i)->SQL());
    }
    // Views come after all tables, each followed by its triggers. SQLite does not look up what a
    // view reads when the view is created, so one view may stand before another that it reads
    // from.
    for (qsizetype i = 0; i < Views()->Count(); ++i) {
        ReportModelProgress(QCoreApplication::translate("Stelvane", "Refreshing view DDL"), int(i + 1), int(Views()->Count()));
        const auto *view = qobject_cast<const TSQLiteViewInfo *>(Views()->Items(i));
        // Written before the type test, so a view of another class still has its text in the
        // result and only its triggers are passed over.
        AppendModelStatement(text, Views()->Items(i)->SQL());
        if (!view)
            continue;
        for (qsizetype j = 0; j < view->Triggers()->Count(); ++j)
            AppendModelStatement(text, view->Triggers()->Items(j)->SQL());
    }
    ReportModelProgress(QCoreApplication::translate("Stelvane", "Finished refreshing DDL"));
    return text;
}

void TDLSQLiteMetadata::Clear()
{
    // Clear also runs on an empty model without a connection, for example when a first connection
    // is set, and there is nothing worth logging then.
    if (!AliasName().isEmpty() || !Tables()->IsEmpty() || !Views()->IsEmpty())
        System::TLogging::Log(QStringLiteral("metadata cleared %1: %2 tables, %3 views")
                                  .arg(AliasName())
                                  .arg(Tables()->Count())
                                  .arg(Views()->Count()));
    ReportModelProgress(QCoreApplication::translate("Stelvane", "Deleting metadata objects"));
    // These two lists point at tables and views that the calls below delete, so they are emptied
    // while the pointers are still good.
    FShadowTables.Clear();
    FAttachedDatabases.Clear();
    DbCommon::TBaseMetadata::Clear();
    FVirtualTables.Clear();
    // Has to be emptied along with the objects. A cache that kept its items would find no
    // difference at the next refresh, and the model would stay empty.
    FDDLCache.Clear();
    // An empty model is not current whatever the file's schema version says.
    FSchemaSnapshot.clear();
}

// --- Lookups and names -----------------------------------------------------------------------

void TDLSQLiteMetadata::GetTableNames(const QString &DatabaseName, TDDLNameList &TableNames,
                                      bool IncludeSystemTables, bool IncludeShadowTables) const
{
    // This and the next two lookups answer from the DDL cache and not from the object lists, so
    // they reflect what the last refresh read.
    FDDLCache.GetTableNames(DatabaseName, TableNames, IncludeSystemTables, IncludeShadowTables);
}

void TDLSQLiteMetadata::GetViewNames(const QString &DatabaseName, TDDLNameList &ViewNames) const
{
    FDDLCache.GetViewNames(DatabaseName, ViewNames);
}

void TDLSQLiteMetadata::GetVirtualTableNames(const QString &DatabaseName, TDDLNameList &ViewNames) const
{
    FDDLCache.GetVirtualTableNames(DatabaseName, ViewNames);
}

void TDLSQLiteMetadata::GetReferences(const QString &TableName, const QString &FieldName,
                                      QList<TReference> &List) const
{
    // A name that is not found adds nothing to List and raises no error.
    TBaseTableInfo *table = nullptr;
    if (FindTable(TableName, table))
        GetReferences(table, FieldName, List);
}

void TDLSQLiteMetadata::GetReferences(const TBaseTableInfo *TableInfo, const QString &FieldName,
                                      QList<TReference> &List) const
{
    if (!TableInfo)
        return;
    // Collects the foreign keys of other tables that point at this one. Matches are appended, so a
    // caller that wants only these has to pass an empty list.
    const QString target = Data::QualifyWithMainSchema(TableInfo->TableName());
    for (qsizetype i = 0; i < Tables()->Count(); ++i) {
        auto *table = qobject_cast<TSQLiteTableInfo *>(Tables()->Items(i));
        // A table that refers to itself is not counted among those that depend on it.
        if (!table || table == TableInfo)
            continue;
        QString schema;
        QString name;
        Data::SplitQualifiedName(table->TableName(), schema, name);
        // SQLite looks for the parent of a foreign key in the child's own schema. The parent name
        // is therefore qualified with that schema: a key in aux.orders to customers is compared as
        // aux.customers and does not match main.customers.
        schema = Data::SchemaOrMain(schema);
        const TSQLiteForeignKeyInfoList &keys = *table->ForeignKeys();
        for (qsizetype k = 0; k < keys.Count(); ++k) {
            TSQLiteForeignKeyInfo *key = keys[k];
            if (!Data::SameQualifiedName(Data::QuoteQualifiedName(schema, key->ParentTableName()), target, false))
                continue;
            // An empty field name accepts every key to the table. Otherwise the field has to be
            // among the parent columns, and in a key over several columns one match is enough.
            if (!FieldName.isEmpty() && !key->ParentKey().contains(FieldName, Qt::CaseInsensitive))
                continue;
            // The entry refers to the key object inside its table, so it must not be kept past a
            // refresh that reloads or deletes that table.
            List.append({table->TableName(), key});
        }
    }
}

int TDLSQLiteMetadata::GetReferenceCount(const QString &TableName, const QString &FieldName) const
{
    QList<TReference> list;
    GetReferences(TableName, FieldName, list);
    return int(list.size());
}

TSQLiteVirtualTableInfo *TDLSQLiteMetadata::FindVirtualTable(const QString &Name) const
{
    // Both sides are qualified before they are compared, so t also finds a table stored as main.t.
    const QString wanted = Data::QualifyWithMainSchema(Name);
    for (qsizetype i = 0; i < FVirtualTables.Count(); ++i) {
        TSQLiteVirtualTableInfo *table = FVirtualTables.Items(i);
        if (Data::SameQualifiedName(Data::QualifyWithMainSchema(table->TableName()), wanted, false))
            return table;
    }
    return nullptr;
}

bool TDLSQLiteMetadata::FindObject(const QString &ObjectName, TMetadataBaseItem *&Object) const
{
    // Tables and views are tried before virtual tables. When nothing matches, Object is null and
    // the answer is false.
    if (DbCommon::TBaseMetadata::FindObject(ObjectName, Object))
        return true;
    Object = FindVirtualTable(ObjectName);
    return Object != nullptr;
}

void TDLSQLiteMetadata::ReadTableNames(QStringList &, bool)
{
    // Always raises, so nothing may ask this model for table names in this way; GetTableNames
    // gives them from the cache.
    throw System::EAssertionFailed(QStringLiteral("Assertion failure"));
}

void TDLSQLiteMetadata::ReadViewNames(QStringList &List)
{
    // List is left as it came when there is no connection or its database does not exist.
    if (FDatabase && FDatabase->Exists())
        FDatabase->GetViewNames(List);
}

TBaseTableInfo *TDLSQLiteMetadata::CreateTableInfo()
{
    // This and the next two methods give the base class the SQLite kinds of object. Returning
    // another kind would break the static_casts in RefreshTables and RefreshViews.
    return new TSQLiteTableInfo;
}

TBaseViewInfo *TDLSQLiteMetadata::CreateViewInfo()
{
    return new TSQLiteViewInfo;
}

DbCommon::TBaseFieldInfo *TDLSQLiteMetadata::CreateFieldInfo()
{
    return new TSQLiteFieldInfo;
}

QString TDLSQLiteMetadata::GetTableDDL(const QString &FullName)
{
    // Read from the cache as of the last refresh, and empty for an unknown name. GetObjectDDL and
    // GetTriggerDDL below ask the connection instead, so they can already know of a change the
    // model has not read yet.
    const TDDLItem *item = FDDLCache.GetTableDDL(FullName);
    return item ? item->SQL() : QString();
}

QString TDLSQLiteMetadata::GetViewDDL(const QString &FullName)
{
    const TDDLItem *item = FDDLCache.GetViewDDL(FullName);
    return item ? item->SQL() : QString();
}

QString TDLSQLiteMetadata::GetObjectDDL(const QString &OwnerName, const QString &ObjectName)
{
    return FDatabase ? FDatabase->GetObjectDDL(OwnerName, ObjectName) : QString();
}

QString TDLSQLiteMetadata::GetTriggerDDL(const QString &OwnerName, const QString &ObjectName,
                                         bool IsTemporary)
{
    return FDatabase ? FDatabase->GetTriggerDDL(OwnerName, ObjectName, IsTemporary) : QString();
}

void TDLSQLiteMetadata::GetTriggerNames(const QString &TableName, QStringList &TriggerNames)
{
    // Without a connection the list is emptied, so that the caller does not take names left from
    // an earlier call for the triggers of this table.
    if (FDatabase)
        FDatabase->GetTriggerNames(TableName, TriggerNames);
    else
        TriggerNames.clear();
}

void TDLSQLiteMetadata::GetTemporaryTriggerNames(const QString &TableName, QStringList &TriggerNames)
{
    if (FDatabase)
        FDatabase->GetTemporaryTriggerNames(TableName, TriggerNames);
    else
        TriggerNames.clear();
}

bool TDLSQLiteMetadata::IsSystemTable(const QString &TableName)
{
    // Like the two tests for temporary objects below, this calls a static function with nothing
    // but the name, so it answers without a connection.
    return TDLSQLiteDatabase::IsSystemTable(TableName);
}

bool TDLSQLiteMetadata::IsTemporaryTable(const QString &TableName)
{
    return TDLSQLiteDatabase::IsTemporaryTable(TableName);
}

bool TDLSQLiteMetadata::IsTemporaryView(const QString &ViewName)
{
    return TDLSQLiteDatabase::IsTemporaryView(ViewName);
}

} // namespace Jorv::SQLite3
