/*
 * Gives the object editor its descriptions, pick lists and checks for a table design.
 * CreateViewModel chooses a description by class and hooks list providers to its properties; a
 * provider later receives the edited object, finds the table or schema model it belongs to, mostly
 * by climbing the owner chain with FindOwner, and refills the list from there. Validate and
 * IsValid both run Check, which hands a table to CheckTable. The current metadata is the shared
 * state: it must be set before a table without an owner can reach a database.
 */
#include "Common/ContextSQLiteTable.h"

#include "Common/BaseSettingsIntf.h"
#include "Common/ViewModels.h"
#include "Data/DbCommon/TypeMapping.h"
#include "Data/DbCommon/TypeMappingExt.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/DesignValidation.h"
#include "Data/SQLite3/MetadataModel.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "Data/SQLite3/MetadataTables.h"
#include "Data/SQLite3/ValueInfo.h"

#include <QRegularExpression>

namespace Stelvane {

using namespace Jorv::SQLite3;
using Jorv::DbCommon::TBaseFieldInfoList;
using Jorv::DbCommon::TBaseTableInfo;
using Jorv::DbCommon::TCloneableItem;
using Jorv::ObjectEditor::TListItems;
using Jorv::ObjectEditor::TObjectViewModel;
using Jorv::ObjectEditor::TProperty;

namespace {

// Used both for the pick list and for the wording of the STRICT errors, so the two name the same
// types. Whether a declared type is accepted is decided by DeclaredTypeToStrictType, not by this
// list.
const QStringList &tableContextStrictTypes()
{
    static const QStringList types{QStringLiteral("ANY"),     QStringLiteral("BLOB"), QStringLiteral("INT"),
                                   QStringLiteral("INTEGER"), QStringLiteral("REAL"), QStringLiteral("TEXT")};
    return types;
}

QStringList tableContextFieldNames(const TBaseFieldInfoList &Fields)
{
    QStringList names;
    for (qsizetype i = 0; i < Fields.Count(); ++i)
        names.append(Fields.Items(i)->FieldName());
    return names;
}

// Appends without clearing, so a provider clears the list itself and can put items of its own
// first, as GetCollations does.
void tableContextFill(TListItems &Items, const QStringList &Texts)
{
    for (const QString &text : Texts)
        Items.Add(text);
}

// Where the description has the property, its choices come from the provider.
template <class Method>
void tableContextAttach(TObjectViewModel *ViewModel, const char *Name, TSQLiteTableEditorContext *Context,
                        Method Provider)
{
    // A name that the description lacks is passed over without a message, so renaming a property
    // there silently costs it its list.
    if (TProperty *property = ViewModel->GetPropertyByName(QString::fromLatin1(Name)))
        property->OnGetItems = Jorv::ObjectEditor::TGetItemsEvent(Context, Provider);
}

} // namespace

QStringList TriggerOwnerColumnNames(const TSQLiteTriggerInfo &Trigger)
{
    // qobject_cast also yields null for a null owner, so a trigger without an owner ends at the
    // empty list.
    if (const auto *table = qobject_cast<const TSQLiteTableInfo *>(Trigger.Owner()))
        return tableContextFieldNames(*table->Fields());
    if (const auto *view = qobject_cast<const TSQLiteViewInfo *>(Trigger.Owner()))
        return tableContextFieldNames(*view->Fields());
    return {};
}

TSQLiteTableEditorContext::TSQLiteTableEditorContext() = default;
TSQLiteTableEditorContext::~TSQLiteTableEditorContext() = default;

TObjectViewModel *TSQLiteTableEditorContext::CreateViewModel(const QMetaObject *SourceClass)
{
    TObjectViewModel *viewModel = nullptr;
    // Addresses of meta-objects are compared, so a subclass does not get its base's description.
    // For a class without a branch the result stays null.
    if (SourceClass == &TSQLiteForeignKeyInfo::staticMetaObject) {
        viewModel = new TSQLiteForeignKeyInfoViewModel;
        tableContextAttach(viewModel, "ParentTableName", this, &TSQLiteTableEditorContext::GetParentTables);
        tableContextAttach(viewModel, "ParentKey", this, &TSQLiteTableEditorContext::GetParentKey);
        tableContextAttach(viewModel, "ChildKey", this, &TSQLiteTableEditorContext::GetChildKey);
    } else if (SourceClass == &TSQLiteTriggerInfo::staticMetaObject) {
        viewModel = new TSQLiteTriggerInfoViewModel;
        tableContextAttach(viewModel, "Columns", this, &TSQLiteTableEditorContext::GetTriggerColumns);
    } else if (SourceClass == &TSQLiteIndexFieldInfo::staticMetaObject
               || SourceClass == &TSQLitePrimaryKeyFieldInfo::staticMetaObject) {
        viewModel = SourceClass == &TSQLiteIndexFieldInfo::staticMetaObject
                        ? new TSQLiteIndexFieldInfoViewModel
                        : new TSQLitePrimaryKeyFieldInfoViewModel;
        tableContextAttach(viewModel, "FieldName", this, &TSQLiteTableEditorContext::GetTableColumns);
        tableContextAttach(viewModel, "Collate", this, &TSQLiteTableEditorContext::GetCollations);
    } else if (SourceClass == &TSQLiteFieldInfo::staticMetaObject) {
        viewModel = new TSQLiteFieldInfoViewModel;
        tableContextAttach(viewModel, "SQLType", this, &TSQLiteTableEditorContext::GetDeclaredTypes);
        tableContextAttach(viewModel, "CollateValue", this, &TSQLiteTableEditorContext::GetCollations);
    }
    return viewModel;
}

QObject *TSQLiteTableEditorContext::FindOwner(QObject *Item, const QMetaObject *Class) const
{
    // The item itself counts as a match. From an index column the walk goes to the index, then the
    // table; a search for the metadata goes on from a table without an owner to FCurrentMetadata.
    // That test must come before the general owner step, or the walk would end at such a table.
    // Null comes back when the current metadata is unset or an object has no known kind of owner.
    QObject *current = Item;
    while (current && !Class->cast(current)) {
        auto *table = qobject_cast<TSQLiteTableInfo *>(current);
        if (table && !table->Owner())
            current = FCurrentMetadata.data();
        else if (auto *item = qobject_cast<TCloneableItem *>(current))
            current = item->Owner();
        else
            return nullptr;
    }
    return current;
}

TDLSQLiteDatabase *TSQLiteTableEditorContext::FindDatabase(QObject *Item) const
{
    // FindOwner returns null or an object that inherits the class asked for, which is what makes
    // this static_cast valid; the providers rely on the same rule.
    auto *metadata = static_cast<TDLSQLiteMetadata *>(FindOwner(Item, &TDLSQLiteMetadata::staticMetaObject));
    return metadata ? metadata->Database() : nullptr;
}

void TSQLiteTableEditorContext::GetParentTables(QObject *, QObject *Source, TListItems &Items)
{
    Items.Clear();
    auto *table = static_cast<TSQLiteTableInfo *>(FindOwner(Source, &TSQLiteTableInfo::staticMetaObject));
    auto *metadata = static_cast<TDLSQLiteMetadata *>(FindOwner(Source, &TDLSQLiteMetadata::staticMetaObject));
    if (!table || !metadata)
        return;
    // A foreign key in SQLite cannot reach into another schema, so just the tables of the table's
    // own schema are offered, without the schema: for main.orders, main.customers appears as
    // customers. The table itself is not filtered out, as a key may refer to its own table.
    QString ownSchema, ownName;
    Jorv::Data::SplitQualifiedName(table->TableName(), ownSchema, ownName);
    const auto &tables = *metadata->Tables();
    for (qsizetype i = 0; i < tables.Count(); ++i) {
        QString schema, name;
        Jorv::Data::SplitQualifiedName(tables.Items(i)->TableName(), schema, name);
        if (Jorv::Data::SameQualifiedName(schema, ownSchema, false))
            Items.Add(name);
    }
}

void TSQLiteTableEditorContext::GetParentKey(QObject *, QObject *Source, TListItems &Items)
{
    Items.Clear();
    auto *foreignKey = qobject_cast<TSQLiteForeignKeyInfo *>(Source);
    auto *metadata = static_cast<TDLSQLiteMetadata *>(FindOwner(Source, &TDLSQLiteMetadata::staticMetaObject));
    TBaseTableInfo *parent = nullptr;
    // The parent is looked up by its name each time the list is asked for, so the columns follow a
    // changed parent table. An unknown name leaves the list empty.
    if (foreignKey && metadata && metadata->FindTable(foreignKey->ParentTableName(), parent) && parent)
        tableContextFill(Items, tableContextFieldNames(*parent->Fields()));
}

void TSQLiteTableEditorContext::GetChildKey(QObject *, QObject *Source, TListItems &Items)
{
    Items.Clear();
    auto *foreignKey = qobject_cast<TSQLiteForeignKeyInfo *>(Source);
    if (!foreignKey)
        return;
    // Takes the direct owner instead of climbing the chain, so it needs no metadata and works for
    // a new table too.
    if (const auto *table = qobject_cast<const TSQLiteTableInfo *>(foreignKey->Owner()))
        tableContextFill(Items, tableContextFieldNames(*table->Fields()));
}

void TSQLiteTableEditorContext::GetTriggerColumns(QObject *, QObject *Source, TListItems &Items)
{
    Items.Clear();
    auto *trigger = qobject_cast<TSQLiteTriggerInfo *>(Source);
    // UPDATE OF is the trigger event that takes a column list; for INSERT, DELETE or a plain
    // UPDATE the list stays empty.
    if (trigger && trigger->DatabaseEvent().compare(QLatin1StringView("UPDATE OF"), Qt::CaseInsensitive) == 0)
        tableContextFill(Items, TriggerOwnerColumnNames(*trigger));
}

void TSQLiteTableEditorContext::GetTableColumns(QObject *, QObject *Source, TListItems &Items)
{
    Items.Clear();
    if (auto *table = static_cast<TSQLiteTableInfo *>(FindOwner(Source, &TSQLiteTableInfo::staticMetaObject)))
        tableContextFill(Items, tableContextFieldNames(*table->Fields()));
}

void TSQLiteTableEditorContext::GetDeclaredTypes(QObject *, QObject *Source, TListItems &Items)
{
    Items.Clear();
    auto *table = static_cast<TSQLiteTableInfo *>(FindOwner(Source, &TSQLiteTableInfo::staticMetaObject));
    // A STRICT table is settled first, because the type mappings below may hold names that it
    // would reject.
    if (table && table->Strict()) {
        tableContextFill(Items, tableContextStrictTypes());
        return;
    }
    QStringList types;
    // The mappings are read from the database object without asking whether it is connected. With
    // no database, a temporary set is filled from the base settings, if there are any.
    if (TDLSQLiteDatabase *database = FindDatabase(Source)) {
        database->TypeMappings().GetDeclaredTypes(types);
    } else {
        Jorv::DbCommon::TDLTypeMappings mappings;
        if (auto settings = StelvaneBaseSettings())
            settings->TypeMappings().AssignTo(mappings);
        mappings.GetDeclaredTypes(types);
    }
    types.sort();
    tableContextFill(Items, types);
}

void TSQLiteTableEditorContext::GetCollations(QObject *, QObject *Source, TListItems &Items)
{
    Items.Clear();
    // The empty item lets the user choose no collation at all.
    Items.Add(QString());
    TDLSQLiteDatabase *database = FindDatabase(Source);
    // FindDatabase may return null, so the database is used only after this test. Without a
    // connection two of SQLite's built-in collations are offered.
    if (IsDatabaseConnected(database)) {
        QStringList names;
        database->GetCollationNames(names);
        tableContextFill(Items, names);
    } else {
        Items.Add(QStringLiteral("BINARY"));
        Items.Add(QStringLiteral("NOCASE"));
    }
}

void TSQLiteTableEditorContext::Check(QObject *Source, QStringList &Errors, QStringList &Warnings)
{
    // Errors are gathered in a list of their own, so AddUnique in CheckTable sees just the
    // findings of this run, not what the caller's list already held. Warnings go straight into the
    // caller's list. A source that fits no branch adds nothing and therefore passes IsValid.
    QStringList errors;
    if (qobject_cast<TSQLiteTableInfo *>(Source)) {
        CheckTable(Source, errors, Warnings);
    } else if (qobject_cast<TSQLitePrimaryKeyFieldInfo *>(Source)) {
        // A key column has nothing of its own to check.
    } else if (auto *trigger = qobject_cast<TSQLiteTriggerInfo *>(Source)) {
        ValidateTrigger(FindDatabase(trigger), trigger->Owner(), *trigger, errors, Warnings);
    } else if (auto *index = qobject_cast<TSQLiteIndexInfo *>(Source)) {
        auto *table = static_cast<TSQLiteTableInfo *>(FindOwner(index, &TSQLiteTableInfo::staticMetaObject));
        ValidateIndex(FindDatabase(index), table, *index, errors, Warnings);
    }
    Errors.append(errors);
}

void TSQLiteTableEditorContext::CheckTable(QObject *Source, QStringList &Errors, QStringList &Warnings)
{
    auto &table = *static_cast<TSQLiteTableInfo *>(Source);
    TDLSQLiteDatabase *database = FindDatabase(&table);
    const TBaseFieldInfoList &fields = *table.Fields();
    if (fields.Count() == 0)
        Errors.append(QStringLiteral("No declared columns."));
    // Each column is compared with the later ones, so a pair is met once. SQLite ignores case in
    // column names: Id followed by ID is reported as a duplicate, in the spelling of the earlier
    // column, Id.
    for (qsizetype i = 0; i < fields.Count(); ++i)
        for (qsizetype j = i + 1; j < fields.Count(); ++j)
            if (fields.Items(i)->FieldName().compare(fields.Items(j)->FieldName(), Qt::CaseInsensitive) == 0)
                AddUnique(Errors, QStringLiteral("Duplicate column names: ") + fields.Items(i)->FieldName());
    ValidateObjectNames(database, table, Errors);
    if (table.Strict()) {
        const QString typeList = tableContextStrictTypes().join(QStringLiteral(", "));
        for (qsizetype i = 0; i < fields.Count(); ++i) {
            const auto *field = fields.Items(i);
            // stNone means that the declared type matches none of the strict types. An empty type
            // gets its own text, as there is no type to quote. The texts are filled by one arg
            // call with several values, so a column name that contains %2 is not taken for a
            // placeholder.
            if (DeclaredTypeToStrictType(field->SQLType()) != stNone)
                continue;
            if (field->SQLType().trimmed().isEmpty())
                AddUnique(Errors, QStringLiteral("Column %1 has no type. A STRICT table accepts only %2.")
                                      .arg(field->FieldName(), typeList));
            else
                AddUnique(Errors, QStringLiteral("Column %1 is declared %2. A STRICT table accepts only %3.")
                                      .arg(field->FieldName(), field->SQLType(), typeList));
        }
    }
    // SQLite treats INTEGER PRIMARY KEY DESC as a rowid alias when it is written as a table
    // constraint, but not as a column constraint, so only the latter is examined. The type must be
    // exactly INTEGER, in any case: "id INTEGER PRIMARY KEY DESC" gives the warning, the same with
    // AUTOINCREMENT gives the error, and "id INT PRIMARY KEY DESC" gives neither.
    const TSQLitePrimaryKeyFieldInfoList &key = *table.PrimaryKeyColumns();
    if (key.Count() == 1 && !table.PrimaryKeyIsTableConstraint()
        && key.Items(0)->SortOrder().compare(QLatin1StringView("DESC"), Qt::CaseInsensitive) == 0) {
        const TSQLitePrimaryKeyFieldInfo &keyColumn = *key.Items(0);
        // The key column holds a name but its declared type is read from the table's column, hence
        // the search by name.
        for (qsizetype i = 0; i < fields.Count(); ++i) {
            const auto *field = fields.Items(i);
            if (field->FieldName().compare(keyColumn.FieldName(), Qt::CaseInsensitive) != 0
                || field->SQLType().compare(QLatin1StringView("INTEGER"), Qt::CaseInsensitive) != 0)
                continue;
            if (keyColumn.Autoincrement())
                AddUnique(Errors, QStringLiteral("Column %1: SQLite does not allow AUTOINCREMENT with PRIMARY KEY "
                                                 "DESC. Remove DESC: a rowid table keeps its rows in key order "
                                                 "either way.")
                                      .arg(field->FieldName()));
            else
                AddUnique(Warnings, QStringLiteral("Column %1: an INTEGER PRIMARY KEY declared DESC is not an alias "
                                                   "for the rowid (an SQLite quirk); without DESC it would be.")
                                        .arg(field->FieldName()));
        }
    }
    ValidateTableIndexesAndTriggers(database, table, Errors, Warnings);
    // One text of several lines becomes one warning per line, with empty lines dropped. As
    // warnings they do not affect IsValid.
    if (!table.ChangeWarnings().isEmpty())
        Warnings.append(table.ChangeWarnings().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")),
                                                     Qt::SkipEmptyParts));
}

// The joined list no longer tells errors from warnings, so a list that is not empty does not mean
// an invalid design; IsValid decides that.
void TSQLiteTableEditorContext::Validate(QObject *Source, QStringList &Errors)
{
    Errors.clear();
    QStringList warnings;
    Check(Source, Errors, warnings);
    Errors.append(warnings);
}

// Runs the whole check again on the object's present state and disregards the warnings.
bool TSQLiteTableEditorContext::IsValid(QObject *Source)
{
    QStringList errors, warnings;
    Check(Source, errors, warnings);
    return errors.isEmpty();
}

} // namespace Stelvane
