// The DDL cache against SQLite itself: a file made by Debian's sqlite3 shell, read by
// the shell (its schema table and "pragma table_list") and by the cache through the
// bundled library and through SQLite 3.34, which has no table_list.
#include "QtPrinters.h"

#include "DatabaseTestSupport.h"

#include "Data/QuoteTools.h"
#include "Data/RecordSet.h"
#include "Data/SQLite3/DDLCache.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;
using Jorv::Data::DequoteIdentifier;

namespace {

// Two tables with an index and a trigger, a view, an FTS5 and an R*Tree table with
// their shadow tables, tables that only look like shadow tables, a table really called
// [t] beside t, and a name with a blank.
const char *const DDLCacheFixtureSQL
    = "create table t1(id integer primary key, a);"
      "create table t2(id integer primary key, b unique);"
      "create view v as select id, a from t1;"
      "create index t1_a on t1(a);"
      "create trigger t2_ins after insert on t2 begin select 1; end;"
      "create virtual table docs using fts5(body);"
      "create virtual table box using rtree(id, x0, x1);"
      "create table notes_data(x);"
      "create table docs_segdir(x);"
      "create table \"[t]\"(x);"
      "create table t(x);"
      "create table \"my table\"(x);";

const char *const DDLCacheAuxSQL = "create table x(a);";

QString DDLCacheMadeByShell(const QString &Name, const char *SQL)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(Name);
    if (!QFile::exists(path)) {
        const auto run = Cli(path, QString::fromLatin1(SQL));
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    }
    return path;
}

// The rows of a query, each column as text, as Debian's shell answers them.
QList<QStringList> DDLCacheShellRows(const QString &File, const QString &SQL)
{
    const auto run = DriverTestSupport::RunShell({QStringLiteral("-json"), File, SQL});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    QList<QStringList> rows;
    for (const QJsonValue row : QJsonDocument::fromJson(run.Output.toUtf8()).array()) {
        QStringList fields;
        const QJsonObject object = row.toObject();
        for (const QString &column : object.keys())
            fields << object.value(column).toString();
        rows << fields;
    }
    return rows;
}

const QString DDLCacheSchemaQuery
    = QStringLiteral("select name, sql, tbl_name, type from %1 order by rowid");

QString DDLCacheRowText(const QStringList &Fields)
{
    return Fields.join(u'|');
}

// The rows of one schema of the snapshot without its own schema table, in the shell's
// column order (name, sql, tbl_name, type: the JSON keys sorted), names as stored.
QStringList DDLCacheSnapshotRows(const TDDLCache &Cache, const QString &Schema)
{
    QStringList rows;
    const TDatabaseDDL *schema = Cache.Current().Schema(Schema);
    if (!schema)
        return rows;
    for (size_t i = 1; i < schema->Items().size(); ++i) {
        const TDDLItem &item = *schema->Items()[i];
        rows << DDLCacheRowText({DequoteIdentifier(item.Name()), item.SQL(),
                                 DequoteIdentifier(item.TableName()), item.ItemType()});
    }
    return rows;
}

QStringList DDLCacheShellSchemaRows(const QString &File)
{
    QStringList rows;
    for (const QStringList &fields :
         DDLCacheShellRows(File, DDLCacheSchemaQuery.arg(QStringLiteral("sqlite_master"))))
        rows << DDLCacheRowText(fields);
    return rows;
}

QSet<QString> DDLCacheKeys(const TDDLItemMap &Map)
{
    QSet<QString> keys;
    for (const TDDLItem *item : Map.Items())
        keys.insert(item->ShortName());
    return keys;
}

QStringList DDLCacheNames(const QList<TDDLItem *> &Items)
{
    QStringList names;
    for (const TDDLItem *item : Items)
        names << item->Name();
    return names;
}

// A connection on a fresh copy of the fixture, with a temporary table, a temporary
// trigger on the main view and the attached schema aux.
class DDLCacheConnection
{
public:
    explicit DDLCacheConnection(TLibrary Library = TLibrary::Bundled)
    {
        File = folder.filePath(QStringLiteral("main.db"));
        AuxFile = folder.filePath(QStringLiteral("aux.db"));
        QFile::copy(DDLCacheMadeByShell(QStringLiteral("ddlcache.db"), DDLCacheFixtureSQL), File);
        QFile::copy(DDLCacheMadeByShell(QStringLiteral("ddlcache-aux.db"), DDLCacheAuxSQL), AuxFile);
        Db = NewConnection(File, Library);
        Db->Open();
        Db->Execute(QStringLiteral("create temp table tmp(x)"));
        Db->Execute(QStringLiteral(
            "create temp trigger v_ins instead of insert on main.v begin select 1; end"));
        Db->Execute(QStringLiteral("attach database '%1' as aux").arg(AuxFile));
    }

    QTemporaryDir folder;
    QString File;
    QString AuxFile;
    std::unique_ptr<TDLSQLiteDatabase> Db;
};

} // namespace

TEST(DDLCache, SnapshotHoldsEverySchemaTableRowClassified)
{
    DDLCacheConnection connection;
    TDDLCache cache;
    cache.Refresh(connection.Db.get());

    // Every schema in the connection's order, each row as SQLite stores it, in its order.
    QStringList schemas;
    for (const auto &schema : cache.Current().Schemas())
        schemas << schema->DatabaseName();
    EXPECT_EQ(schemas, QStringList({"main", "temp", "aux"}));
    EXPECT_EQ(DDLCacheSnapshotRows(cache, "main"), DDLCacheShellSchemaRows(connection.File));
    EXPECT_EQ(DDLCacheSnapshotRows(cache, "aux"), DDLCacheShellSchemaRows(connection.AuxFile));
    QStringList tempRows;
    const auto temp = connection.Db->GetRecordSet(DDLCacheSchemaQuery.arg("temp.sqlite_master"));
    for (int row = 0; row < temp->RecordCount(); ++row)
        tempRows << DDLCacheRowText({temp->GetValue(row, 0), temp->GetValue(row, 1),
                                     temp->GetValue(row, 2), temp->GetValue(row, 3)});
    EXPECT_EQ(DDLCacheSnapshotRows(cache, "temp"), tempRows);

    // Each schema's own schema table comes first, as a system table.
    for (const auto &schema : cache.Current().Schemas()) {
        const TDDLItem &first = *schema->Items().front();
        EXPECT_TRUE(first.IsSystem()) << first.Name().toStdString();
        EXPECT_TRUE(first.SQL().contains("rootpage INTEGER")) << first.SQL().toStdString();
    }
    EXPECT_EQ(cache.Current().TotalObjectCount(),
              int(cache.Current().Schema("main")->Items().size()
                  + cache.Current().Schema("temp")->Items().size()
                  + cache.Current().Schema("aux")->Items().size()));

    // The first refresh adds every table and view, by its schema-qualified name outside main.
    EXPECT_TRUE(cache.Added().Contains("sqlite_master"));
    EXPECT_TRUE(cache.Added().Contains("temp.tmp"));
    EXPECT_TRUE(cache.Added().Contains("aux.x"));
    EXPECT_TRUE(cache.Added().Contains("AUX.SQLITE_MASTER"));
    EXPECT_TRUE(cache.Modified().IsEmpty());
    EXPECT_TRUE(cache.Deleted().IsEmpty());

    // [t] and t are two tables, each found by its own name.
    const TDDLItem *bracketed = cache.GetTableDDL("main.\"[t]\"");
    const TDDLItem *plain = cache.GetTableDDL("t");
    ASSERT_TRUE(bracketed && plain);
    EXPECT_NE(bracketed, plain);
    EXPECT_EQ(bracketed, cache.GetTableDDL("main", bracketed->Name()));
    EXPECT_TRUE(bracketed->SQL().contains("\"[t]\""));
    const TDDLItem *blank = cache.GetTableDDL("main.[my table]");
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank, cache.GetTableDDL("main", "[my table]"));
    EXPECT_EQ(cache.GetViewDDL("v"), cache.GetViewDDL("main", "v"));
    EXPECT_EQ(cache.GetTableDDL("v"), nullptr);

    // Indexes and triggers with their table or view; the temporary trigger on the main view.
    EXPECT_EQ(DDLCacheNames(cache.GetTableDDL("t1")->Indexes()), QStringList({"t1_a"}));
    EXPECT_EQ(DDLCacheNames(cache.GetTableDDL("t2")->Indexes()),
              QStringList({"sqlite_autoindex_t2_1"}));
    EXPECT_TRUE(cache.GetTableDDL("t2")->Indexes().front()->SQL().isEmpty());
    EXPECT_EQ(DDLCacheNames(cache.GetTableDDL("t2")->Triggers()), QStringList({"t2_ins"}));
    const QList<TDDLItem *> &viewTriggers = cache.GetViewDDL("v")->Triggers();
    ASSERT_EQ(viewTriggers.size(), 1);
    EXPECT_EQ(viewTriggers.front()->DatabaseName(), "temp");

    // Virtual tables with their modules; shadow tables as SQLite's table_list says.
    const TDDLItem *docs = cache.GetTableDDL("docs");
    ASSERT_TRUE(docs);
    EXPECT_TRUE(docs->IsVirtual());
    EXPECT_EQ(docs->ModuleName(), "fts5");
    EXPECT_EQ(docs->ModuleArguments(), "body");
    EXPECT_EQ(cache.GetTableDDL("box")->ModuleArguments(), "id\r\nx0\r\nx1");

    TDDLNameList virtualTables;
    cache.GetVirtualTableNames(virtualTables);
    QStringList virtualNames;
    for (const TDDLName &name : virtualTables)
        virtualNames << name.Name;
    EXPECT_EQ(virtualNames, QStringList({"docs", "box"}));

    TDDLNameList userTables{{"kept", nullptr}};
    cache.GetTableNames("main", userTables, false, false);
    QStringList userNames;
    for (const TDDLName &name : userTables)
        userNames << name.Name;
    EXPECT_EQ(userNames, QStringList({"kept", "t1", "t2", "notes_data", "docs_segdir", "\"[t]\"",
                                      "t", "[my table]"}));
    TDDLNameList none;
    cache.GetTableNames("nowhere", none, true, true);
    EXPECT_TRUE(none.isEmpty());
}

// The shadow tables by table_list, and by the names their modules give them where the
// library has no table_list (the bundled one told to do without, and SQLite 3.34).
struct TDDLCacheShadowCase
{
    const char *Name;
    TLibrary Library;
    bool TableList;
};

class DDLCacheShadow : public ::testing::TestWithParam<TDDLCacheShadowCase>
{};

TEST_P(DDLCacheShadow, ShadowTablesAreThoseOfSQLitesTableList)
{
    DDLCacheConnection connection(GetParam().Library);
    if (!GetParam().TableList)
        connection.Db->SetSupportsTableList(false);
    ASSERT_EQ(connection.Db->SupportsTableList(), GetParam().TableList);
    TDDLCache cache;
    cache.Refresh(connection.Db.get());

    QSet<QString> expected;
    for (const QStringList &fields : DDLCacheShellRows(
             connection.File, "select name from pragma_table_list where type = 'shadow'"))
        expected.insert(fields.front());
    ASSERT_EQ(expected.size(), 8); // five of docs, three of box

    QSet<QString> shadows;
    for (const auto &item : cache.Current().Schema("main")->Items()) {
        if (!item->IsShadow())
            continue;
        shadows.insert(item->Name());
        // Only the names tell the module.
        const bool rtree = item->Name().startsWith("box_");
        EXPECT_EQ(item->IsFtsShadow(), !GetParam().TableList && !rtree) << item->Name().toStdString();
        EXPECT_EQ(item->IsRtreeShadow(), !GetParam().TableList && rtree) << item->Name().toStdString();
    }
    EXPECT_EQ(shadows, expected);
    for (const auto &schema : {"temp", "aux"}) {
        for (const auto &item : cache.Current().Schema(schema)->Items())
            EXPECT_FALSE(item->IsShadow()) << item->FullName().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(DDLCache, DDLCacheShadow,
                         ::testing::Values(TDDLCacheShadowCase{"TableList", TLibrary::Bundled, true},
                                           TDDLCacheShadowCase{"NamesOnBundled", TLibrary::Bundled, false},
                                           TDDLCacheShadowCase{"NamesOnOldLibrary", TLibrary::Old, false}),
                         [](const auto &info) { return std::string(info.param.Name); });

// What one statement on the connection changes between two refreshes.
struct TDDLCacheChangeCase
{
    const char *Name;
    const char *SQL;
    QSet<QString> Added;
    QSet<QString> Modified;
    QSet<QString> Deleted;
};

class DDLCacheChange : public ::testing::TestWithParam<TDDLCacheChangeCase>
{};

TEST_P(DDLCacheChange, ReportsTheObjectsTheStatementChanged)
{
    DDLCacheConnection connection;
    TDDLCache cache;
    cache.Refresh(connection.Db.get());
    const TDDLItem *unchanged = cache.GetTableDDL("t");
    if (*GetParam().SQL)
        connection.Db->Execute(QString::fromUtf8(GetParam().SQL));
    cache.Refresh(connection.Db.get());
    EXPECT_EQ(DDLCacheKeys(cache.Added()), GetParam().Added);
    EXPECT_EQ(DDLCacheKeys(cache.Modified()), GetParam().Modified);
    EXPECT_EQ(DDLCacheKeys(cache.Deleted()), GetParam().Deleted);
    for (const TDDLItem *item : cache.Deleted().Items())
        EXPECT_EQ(cache.Current().FindItemLike(*item), nullptr) << item->FullName().toStdString();
    // The unchanged table's text is the same as before.
    ASSERT_TRUE(cache.GetTableDDL("t"));
    EXPECT_TRUE(cache.GetTableDDL("t")->Equals(*unchanged));
}

INSTANTIATE_TEST_SUITE_P(
    DDLCache, DDLCacheChange,
    ::testing::Values(
        TDDLCacheChangeCase{"Nothing", "", {}, {}, {}},
        TDDLCacheChangeCase{"IndexOnOneTable", "create index t2_b on t2(b)", {}, {"t2"}, {}},
        TDDLCacheChangeCase{"TriggerOnTheView",
                            "create trigger v_del instead of delete on v begin select 1; end",
                            {},
                            {"v"},
                            {}},
        TDDLCacheChangeCase{"TemporaryTriggerOnAMainTable",
                            "create temp trigger t1_upd after update on main.t1 begin select 1; end",
                            {},
                            {"t1"},
                            {}},
        // SQLite rewrites the view that reads the table too.
        TDDLCacheChangeCase{"Rename", "alter table t1 rename to t1_new", {"t1_new"}, {"v"}, {"t1"}},
        TDDLCacheChangeCase{"DropTheBracketedTable", "drop table \"[t]\"", {}, {}, {"\"[t]\""}},
        TDDLCacheChangeCase{"Detach",
                            "detach aux",
                            {},
                            {},
                            {"aux.sqlite_master", "aux.x"}}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(DDLCache, PlainTableReplacedByVirtualOneIsDeletedAndAdded)
{
    DDLCacheConnection connection;
    TDDLCache cache;
    cache.Refresh(connection.Db.get());
    const TDDLItem *old = cache.GetTableDDL("t");
    connection.Db->Execute("drop table t");
    connection.Db->Execute("create virtual table t using rtree(id, a, b)");
    cache.Refresh(connection.Db.get());
    EXPECT_EQ(cache.Deleted().Value("t"), old);
    EXPECT_EQ(cache.Added().Value("t"), cache.GetTableDDL("t"));
    EXPECT_TRUE(cache.Added().Value("t")->IsVirtual());
    EXPECT_TRUE(cache.Modified().IsEmpty());
}

TEST(DDLCache, TemporaryTriggerOfADetachedTableStaysUnattached)
{
    DDLCacheConnection connection;
    connection.Db->Execute("create temp trigger x_ins after insert on aux.x begin select 1; end");
    connection.Db->Execute("detach aux");
    TDDLCache cache;
    ASSERT_NO_THROW(cache.Refresh(connection.Db.get()));
    const TDDLItem *trigger = cache.Current().FindItem("trigger", "temp", "x_ins");
    ASSERT_TRUE(trigger);
    EXPECT_EQ(trigger->TableName(), "x");
    EXPECT_EQ(DDLCacheSnapshotRows(cache, "main"), DDLCacheShellSchemaRows(connection.File));
    EXPECT_EQ(cache.Current().Schema("aux"), nullptr);
}

// A schema table that lists an object twice (written through writable_schema, which
// SQLite reads only when it loads the schema again) makes the refresh fail; the
// snapshot before stays, so the next refresh reports the change since then alone.
TEST(DDLCache, FailedRefreshKeepsTheSnapshotBefore)
{
    DDLCacheConnection connection;
    TDDLCache cache;
    cache.Refresh(connection.Db.get());
    const TDDLItem *t1 = cache.GetTableDDL("t1");

    connection.Db->Execute("pragma writable_schema = on");
    connection.Db->Execute("insert into sqlite_master select * from sqlite_master where name = 't2'");
    connection.Db->Execute("pragma writable_schema = off");
    EXPECT_THROW(cache.Refresh(connection.Db.get()), Jorv::System::Exception);
    EXPECT_TRUE(cache.Added().IsEmpty());
    EXPECT_TRUE(cache.Modified().IsEmpty());
    EXPECT_TRUE(cache.Deleted().IsEmpty());
    EXPECT_EQ(cache.GetTableDDL("t1"), t1);

    connection.Db->Execute("pragma writable_schema = on");
    connection.Db->Execute("delete from sqlite_master where rowid = "
                           "(select max(rowid) from sqlite_master where name = 't2')");
    connection.Db->Execute("pragma writable_schema = off");
    connection.Db->Execute("create table t3(x)");
    cache.Refresh(connection.Db.get());
    EXPECT_EQ(DDLCacheKeys(cache.Added()), QSet<QString>({"t3"}));
    EXPECT_TRUE(cache.Modified().IsEmpty());
    EXPECT_TRUE(cache.Deleted().IsEmpty());
}

TEST(DDLCache, ClosedConnectionDeletesEverythingAndClearForgets)
{
    DDLCacheConnection connection;
    TDDLCache cache;
    cache.Refresh(connection.Db.get());
    const qsizetype objects = cache.Added().Count();
    connection.Db->Close();
    cache.Refresh(connection.Db.get());
    EXPECT_EQ(cache.Deleted().Count(), objects);
    EXPECT_TRUE(cache.Current().Schemas().empty());

    // After Clear the next refresh adds everything again.
    connection.Db->Open();
    cache.Refresh(connection.Db.get());
    cache.Clear();
    EXPECT_TRUE(cache.Added().IsEmpty());
    EXPECT_TRUE(cache.Current().Schemas().empty());
    cache.Refresh(connection.Db.get());
    EXPECT_TRUE(cache.Added().Contains("t1"));
    EXPECT_TRUE(cache.Added().Contains("sqlite_master"));
    EXPECT_FALSE(cache.Added().Contains("aux.x")); // attached no longer
}

namespace {

// Every row of the current main schema belongs to it, and each table lists as its
// indexes and triggers exactly the rows the shell gives for it, in the shell's order.
void ExpectDDLCacheOwnersAsTheShellSays(const TDDLCache &Cache, const QString &File)
{
    const TDatabaseDDL *schema = Cache.Current().Schema("main");
    ASSERT_TRUE(schema);
    EXPECT_EQ(DDLCacheSnapshotRows(Cache, "main"), DDLCacheShellSchemaRows(File));
    const QList<QStringList> rows
        = DDLCacheShellRows(File, "select name, tbl_name, type from sqlite_master order by rowid");
    for (const auto &item : schema->Items()) {
        EXPECT_EQ(item->Schema(), schema) << item->FullName().toStdString();
        EXPECT_EQ(Cache.Current().FindItem(item->ItemType(), "main", item->Name()), item.get());
        if (!item->IsTable())
            continue;
        const auto listed = [&](const QString &Type) {
            QStringList names;
            for (const QStringList &fields : rows) { // name, tbl_name, type
                if (fields[2] == Type && fields[1] == DequoteIdentifier(item->Name()))
                    names << Jorv::Data::QuoteRawIdentifierIfNeeded(fields[0]);
            }
            return names;
        };
        EXPECT_EQ(DDLCacheNames(item->Indexes()), listed("index")) << item->Name().toStdString();
        QStringList triggers;
        for (const TDDLItem *trigger : item->Triggers()) {
            EXPECT_EQ(trigger->Schema()->Cache(), &Cache.Current());
            if (trigger->DatabaseName() == "main")
                triggers << trigger->Name();
        }
        EXPECT_EQ(triggers, listed("trigger")) << item->Name().toStdString();
    }
}

} // namespace

// Rows that did not change are taken over from the snapshot before; a row whose text
// changed, rows that moved because a row before them went, and a name that the quote
// characters spell otherwise are read afresh.
TEST(DDLCache, RowsTakenOverFromTheSnapshotBeforeAreTheirOwnSnapshots)
{
    DDLCacheConnection connection;
    TDDLCache cache;
    cache.Refresh(connection.Db.get());
    const struct
    {
        const char *SQL;
        QSet<QString> Added;
        QSet<QString> Modified;
        QSet<QString> Deleted;
    } steps[] = {
        {"drop index t1_a", {}, {"t1"}, {}},
        {"alter table t2 add column c", {}, {"t2"}, {}},
        {"create index t1_a on t1(a desc)", {}, {"t1"}, {}},
        {"create trigger t1_ins after insert on t1 begin select 2; end", {}, {"t1"}, {}},
        {"drop table t", {}, {}, {"t"}},
        {"create table t(x, y)", {"t"}, {}, {}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.SQL);
        connection.Db->Execute(QString::fromUtf8(step.SQL));
        cache.Refresh(connection.Db.get());
        EXPECT_EQ(DDLCacheKeys(cache.Added()), step.Added);
        EXPECT_EQ(DDLCacheKeys(cache.Modified()), step.Modified);
        EXPECT_EQ(DDLCacheKeys(cache.Deleted()), step.Deleted);
        ExpectDDLCacheOwnersAsTheShellSays(cache, connection.File);
    }
    EXPECT_EQ(cache.GetTableDDL("t2")->SQL(), "CREATE TABLE t2(id integer primary key, b unique, c)");
    EXPECT_EQ(cache.GetTableDDL("t")->SQL(), "CREATE TABLE t(x, y)");
    EXPECT_EQ(DDLCacheNames(cache.GetTableDDL("t1")->Triggers()), QStringList({"t1_ins"}));

    // The same rows with other quote characters are other names.
    Jorv::Data::SetIdentifierQuoteChars(Jorv::Data::qcDoubleQuotes);
    cache.Refresh(connection.Db.get());
    Jorv::Data::SetIdentifierQuoteChars(Jorv::Data::qcBrackets);
    EXPECT_EQ(DDLCacheKeys(cache.Added()), QSet<QString>({"\"my table\""}));
    EXPECT_EQ(DDLCacheKeys(cache.Deleted()), QSet<QString>({"[my table]"}));
    EXPECT_TRUE(cache.Modified().IsEmpty());
    ASSERT_TRUE(cache.Added().Value("\"my table\""));
    EXPECT_EQ(cache.Added().Value("\"my table\"")->FullName(), "main.\"my table\"");
}
