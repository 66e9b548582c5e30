/*
 * Turns the contents of a test database into parsed schema objects: tables, views and virtual
 * tables, with the indexes and triggers of tables and the triggers of views. LoadSchema drives the
 * work: it reads sqlite_master of main and temp into flat lists, attaches each index and trigger
 * to its owner, and passes each remaining object to one of three loaders. A loader fills the
 * object it is given between BeginUpdate and EndUpdate, partly from the stored SQL and, for views
 * and virtual tables, from a column query on the live database. A std::exception that stops a
 * loader is rethrown with the object's kind and name, and it ends the whole load.
 */
#include "SQLGenCorpusLoader.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/MetadataModel.h"
#include "Data/SQLite3/ParserTools.h"
#include "Data/SQLite3/SQLClassesSchemaObjects.h"
#include "Data/SQLite3/SQLClassesTable.h"
#include "System/Platform/Exception.h"
#include "System/UnicodeTools.h"

namespace SQLGenCorpus {

using namespace Jorv::SQLite3;
using Jorv::Data::DequoteIdentifier;
using SQLClassesTest::Value;

namespace {

template <class T>
std::unique_ptr<T> ParseAs(const QString &SQL, const char *What)
{
    std::unique_ptr<TSQLStmt> statement = ParseStatementOrRaise(SQL);
    if (!dynamic_cast<T *>(statement.get()))
        throw Jorv::System::Exception(QStringLiteral("Not a %1 statement: %2").arg(QString::fromUtf8(What), SQL));
    // Ownership is released only after the type check, so a statement of the wrong kind is still
    // freed when the throw above unwinds.
    return std::unique_ptr<T>(static_cast<T *>(statement.release()));
}

void LoadIndexes(TSQLiteTableInfo &Table, const TObjectItem &Item)
{
    Table.Indexes()->Clear();
    for (const TDDLItem &indexItem : Item.Indexes) {
        // SQLite stores no SQL for the indexes it creates itself for UNIQUE and PRIMARY KEY
        // constraints. They reach this loop with an empty SQL, and there is nothing to parse.
        if (indexItem.SQL.isEmpty())
            continue;
        auto *index = new TSQLiteIndexInfo;
        LoadIndexInfo(*index, indexItem.Name, indexItem.SQL);
        Table.Indexes()->Add(index);
    }
}

TSQLiteTriggerInfo *NewTrigger(const TDDLItem &Item)
{
    auto *trigger = new TSQLiteTriggerInfo;
    // Triggers and indexes carry their raw name; a trigger lives in temp when it was
    // created TEMP, whatever its table's schema.
    LoadTriggerInfo(*trigger, Item.Name, Jorv::Data::SameIdentifier(Item.Schema, QStringLiteral("temp")), Item.SQL);
    return trigger;
}

QString ErrorFor(const char *Kind, const QString &Name, const std::exception &Error)
{
    // The pointer form of dynamic_cast gives null for a foreign exception, which then falls back
    // to what().
    const auto *own = dynamic_cast<const Jorv::System::Exception *>(&Error);
    return QStringLiteral("Error refreshing schema for %1 \"%2\": %3")
        .arg(QString::fromUtf8(Kind), Name, own ? own->Message() : QString::fromUtf8(Error.what()));
}

void ReadColumns(const SQLClassesTest::TTestDatabase &Db, const TDDLItem &Item, Jorv::DbCommon::TBaseFieldInfoList &List)
{
    List.Clear();
    const QString pragma = QStringLiteral("SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info('%1', '%2')")
                               .arg(QString(Item.Name).replace(u'\'', QStringLiteral("''")), Item.Schema);
    for (const auto &row : Db.Rows(pragma)) {
        auto *field = new Jorv::DbCommon::TBaseFieldInfo;
        field->SetFieldName(Value(row[0]));
        field->SetSQLType(Value(row[1]));
        field->SetNotNull(Value(row[2]) == QStringLiteral("1"));
        field->SetDefaultValue(Value(row[3]));
        List.Add(field);
    }
}

} // namespace

void LoadTableInfo(TSQLiteTableInfo &Table, const TObjectItem &Item)
{
    Table.BeginUpdate();
    try {
        Table.SetTableName(Item.ShortName);
        Table.SetOriginalName(Item.ShortName);
        Table.SetSQL(Item.SQL);
        Table.SetIsShadow(Item.IsShadow);
        Table.SetIsTemporary(Jorv::Data::SameIdentifier(Item.Schema, QStringLiteral("temp")));
        // The parser receives only the table, so SetSQL must come first. Indexes and triggers
        // follow, and RefreshDDL runs last, once all of them are in place.
        ParseTableDDL(Table);
        LoadIndexes(Table, Item);
        Table.Triggers()->Clear();
        for (const TDDLItem &triggerItem : Item.Triggers)
            Table.Triggers()->Add(NewTrigger(triggerItem));
        Table.RefreshDDL();
    } catch (const std::exception &error) {
        // The update must be closed on this path too, or BeginUpdate would stay unmatched.
        Table.EndUpdate();
        throw Jorv::System::Exception(ErrorFor("table", Table.TableName(), error));
    }
    Table.EndUpdate();
}

void LoadViewInfo(const SQLClassesTest::TTestDatabase &Db, TSQLiteViewInfo &View, const TObjectItem &Item)
{
    View.BeginUpdate();
    try {
        View.SetViewName(Item.ShortName);
        View.SetSQL(Item.SQL);
        View.SetIsTemporary(Jorv::Data::SameIdentifier(Item.Schema, QStringLiteral("temp")));
        try {
            // SQLite has to resolve the view's SELECT to list its columns, which can fail when a
            // table it reads is gone. Such a failure is dropped here and the view still loads,
            // while in LoadVirtualTableInfo the same failure ends the load.
            ReadColumns(Db, Item, *View.Fields());
        } catch (const std::exception &) {
        }
        View.Triggers()->Clear();
        for (const TDDLItem &triggerItem : Item.Triggers)
            View.Triggers()->Add(NewTrigger(triggerItem));
        // Unlike in LoadTableInfo, parsing comes after the fields and triggers, so the parser is
        // handed a view that already has them.
        ParseViewDDL(View);
        View.RefreshDDL();
    } catch (const std::exception &error) {
        View.EndUpdate();
        throw Jorv::System::Exception(ErrorFor("view", View.ViewName(), error));
    }
    View.EndUpdate();
}

void LoadVirtualTableInfo(const SQLClassesTest::TTestDatabase &Db, TSQLiteVirtualTableInfo &Table, const TDDLItem &Item)
{
    Table.BeginUpdate();
    try {
        Table.SetTableName(Item.ShortName);
        Table.SetSQL(Item.SQL);
        Table.RefreshDDL();
        const auto statement = ParseAs<TCreateVirtualTableStmt>(Item.SQL, "CREATE VIRTUAL TABLE");
        Table.SetModuleName(DequoteIdentifier(statement->ModuleName()));
        // One argument per line: fts5(a, b) gives "a", a line break, then "b".
        Table.SetModuleArguments(statement->Arguments().join(u'\n'));
        ReadColumns(Db, Item, *Table.Fields());
    } catch (const std::exception &error) {
        Table.EndUpdate();
        throw Jorv::System::Exception(ErrorFor("table", Table.TableName(), error));
    }
    Table.EndUpdate();
}

TSchema LoadSchema(const SQLClassesTest::TTestDatabase &Db)
{
    // The schema tables in the cache's terms: objects by schema, with the indexes and
    // triggers of each table or view. A temporary trigger on a main object names it in
    // tbl_name without a schema; it belongs to temp's object of that name when there
    // is one.
    std::vector<TObjectItem> objects;
    std::vector<TDDLItem> indexes;
    std::vector<std::pair<QString, TDDLItem>> triggers;
    QSet<QString> shadows;
    // Keys are schema, dot and lower-case name, such as main.docs_data, because SQLite compares
    // table names without case. The lookup below must build its key the same way.
    for (const auto &row : Db.Rows(QStringLiteral("SELECT schema, name FROM pragma_table_list WHERE type = 'shadow'")))
        shadows.insert(Value(row[0]) + u'.' + Value(row[1]).toLower());
    for (const QString &schema : {QStringLiteral("main"), QStringLiteral("temp")}) {
        const auto rows = Db.Rows(QStringLiteral("SELECT type, name, tbl_name, sql FROM %1.sqlite_master ORDER BY rowid")
                                      .arg(schema));
        for (const auto &row : rows) {
            TDDLItem item;
            item.Schema = schema;
            item.Name = Value(row[1]);
            // A main object keeps its bare name, quoted if needed; a temp one is qualified, as in
            // temp.t1.
            item.ShortName = schema == QStringLiteral("main")
                                 ? Jorv::Data::QuoteIdentifierIfNeeded(item.Name)
                                 : Jorv::Data::QuoteQualifiedNameIfNeeded(schema, item.Name);
            item.SQL = row[3].startsWith(QStringLiteral("5:")) ? QString() : Value(row[3]);
            item.IsShadow = shadows.contains(schema + u'.' + item.Name.toLower());
            const QString type = Value(row[0]);
            item.Type = type;
            // Indexes and triggers are sorted out before the sqlite_ test, so that test drops only
            // tables and views, such as sqlite_sequence.
            if (type == QStringLiteral("index"))
                indexes.push_back(item);
            else if (type == QStringLiteral("trigger"))
                triggers.emplace_back(Value(row[2]), item);
            else if (!item.Name.startsWith(QStringLiteral("sqlite_")))
                objects.push_back({item, {}, {}});
        }
    }
    // The result points into the objects vector, so nothing may be added to that vector from here
    // on.
    auto find = [&objects](const QString &Schema, const QString &Name) -> TObjectItem * {
        for (TObjectItem &object : objects)
            if (object.Schema == Schema && Jorv::System::SameTextFast(object.Name, Name))
                return &object;
        return nullptr;
    };
    // An index lives in its table's schema.
    for (const TDDLItem &index : indexes) {
        // TDDLItem is filled without the table's name, so it is queried again. An index whose
        // table was left out above finds no owner and is dropped.
        const auto rows = Db.Rows(QStringLiteral("SELECT tbl_name FROM %1.sqlite_master WHERE name = '%2'")
                                      .arg(index.Schema, QString(index.Name).replace(u'\'', QStringLiteral("''"))));
        if (TObjectItem *table = find(index.Schema, Value(rows.at(0).at(0))))
            table->Indexes.push_back(index);
    }
    for (const auto &[tableName, trigger] : triggers) {
        TObjectItem *object = find(trigger.Schema, tableName);
        // A temp trigger on t goes to temp.t if that exists, otherwise to main.t. For a main
        // trigger this repeats the same failed search.
        if (!object)
            object = find(QStringLiteral("main"), tableName);
        if (object)
            object->Triggers.push_back(trigger);
    }

    TSchema schema;
    for (const TObjectItem &object : objects) {
        if (object.IsShadow)
            continue;
        // SQLite lists virtual tables with type "table", so only the start of their SQL tells them
        // apart.
        if (object.Type == QStringLiteral("view")) {
            schema.Views.push_back(std::make_unique<TSQLiteViewInfo>());
            LoadViewInfo(Db, *schema.Views.back(), object);
        } else if (object.SQL.startsWith(QStringLiteral("CREATE VIRTUAL TABLE"), Qt::CaseInsensitive)) {
            schema.VirtualTables.push_back(std::make_unique<TSQLiteVirtualTableInfo>());
            LoadVirtualTableInfo(Db, *schema.VirtualTables.back(), object);
        } else {
            schema.Tables.push_back(std::make_unique<TSQLiteTableInfo>());
            LoadTableInfo(*schema.Tables.back(), object);
        }
    }
    return schema;
}

} // namespace SQLGenCorpus
