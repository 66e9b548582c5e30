// The connection's schema lists and lookups on files made by Debian's sqlite3 shell:
// the table list with its marks and order on the bundled library, with table_list
// switched off and on SQLite 3.34; a second schema and names that need quotes; the
// temp fallback of the lookups; the stored SQL's cache across schema changes.
#include "DatabaseTestSupport.h"

#include <QSet>

using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;

namespace {

using TSchemaMarked = TDLSQLiteDatabase::TMarkedName;
using TSchemaMarkedList = TDLSQLiteDatabase::TMarkedNames;

// Checks what the connection reports about the tables, views, indexes and triggers of its schemas
// against files made by the shell. The first fixture runs one set of expectations three times,
// each with another way for the connection to tell shadow tables from plain ones. The second
// attaches a file next to main and temp, and its tests go from listing names to looking them up,
// and then to the answers the connection keeps. Those kept answers are the delicate part: a
// statement that may change the schema has to drop them, and another process's change counts only
// after CheckForChanges.
TSchemaMarked SchemaPlain(const char *Name)
{
    return {QString::fromUtf8(Name), false};
}

// In the lists below the mark goes to virtual tables and to the shadow tables that store their
// content.
TSchemaMarked SchemaMarkedName(const char *Name)
{
    return {QString::fromUtf8(Name), true};
}

// Turns a list into text such as "alpha, Beta, box*", so that a failure shows names, marks and
// order at a glance.
QString SchemaListText(const TSchemaMarkedList &List)
{
    QStringList items;
    for (const TSchemaMarked &item : List)
        items.append(item.Marked ? item.Name + u'*' : item.Name);
    return items.join(QStringLiteral(", "));
}

// Takes the expected entries as separate arguments because they are separated by commas, which a
// macro with one parameter could not accept.
#define EXPECT_SCHEMA_LIST(actual, ...) \
    EXPECT_EQ(SchemaListText(actual), SchemaListText(TSchemaMarkedList{__VA_ARGS__}))

QStringList SchemaCliLines(const QString &File, const QString &SQL)
{
    const auto run = Cli(File, SQL);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    return run.Output.split(u'\n', Qt::SkipEmptyParts);
}

// TableList and NameRules use the same bundled library, the latter with table_list switched off;
// OldLibrary loads the older one. The results must not differ between the three.
enum class TSchemaListMode { TableList, NameRules, OldLibrary };

struct TSchemaListCase
{
    const char *Name;
    TSchemaListMode Mode;
};

class DatabaseSchemaTableList : public ::testing::TestWithParam<TSchemaListCase>
{
protected:
    void SetUp() override
    {
        file = folder.filePath(QStringLiteral("docs.db"));
        // AUTOINCREMENT and ANALYZE make sqlite_sequence and sqlite_stat1.
        ASSERT_EQ(Cli(file, QStringLiteral(
                                "create table Beta(a integer primary key autoincrement);"
                                "insert into Beta values(null);"
                                "create table alpha(a); create index alpha_a on alpha(a);"
                                "insert into alpha values(1);"
                                "create virtual table docs using fts5(body);"
                                "create virtual table box using rtree_i32(id, x0, x1);"
                                "analyze;"))
                      .ExitCode,
                  0);
        const TSchemaListMode mode = GetParam().Mode;
        db = NewConnection(file, mode == TSchemaListMode::OldLibrary ? TLibrary::Old : TLibrary::Bundled);
        db->Open();
        if (mode == TSchemaListMode::NameRules)
            db->SetSupportsTableList(false);
    }

    // The connection is declared last and so destroyed first, which closes the file before the
    // folder is removed.
    QTemporaryDir folder;
    QString file;
    std::unique_ptr<TDLSQLiteDatabase> db;
};

} // namespace

TEST_P(DatabaseSchemaTableList, ShadowTablesHiddenOrMarkedAfterThePlainOnes)
{
    TSchemaMarkedList list;
    // The virtual tables themselves are listed, after the plain ones and marked, while the tables
    // that store their content stay out. Names sort without regard to case, so alpha comes before
    // Beta.
    db->GetTableNames(QString(), list, false, false, false);
    EXPECT_SCHEMA_LIST(list, SchemaPlain("alpha"), SchemaPlain("Beta"), SchemaMarkedName("box"), SchemaMarkedName("docs"));

    list.clear();
    db->GetTableNames(QStringLiteral("main"), list, false, true, true);
    EXPECT_SCHEMA_LIST(list, SchemaPlain("alpha"), SchemaPlain("Beta"), SchemaMarkedName("box"), SchemaMarkedName("box_node"),
                       SchemaMarkedName("box_parent"), SchemaMarkedName("box_rowid"), SchemaMarkedName("docs"),
                       SchemaMarkedName("docs_config"), SchemaMarkedName("docs_content"), SchemaMarkedName("docs_data"),
                       SchemaMarkedName("docs_docsize"), SchemaMarkedName("docs_idx"));

    list.clear();
    // Now the system tables are wanted as well: the two schema tables come in front, followed by
    // the rest.
    db->GetTableNames(QString(), list, true, true, false);
    ASSERT_GE(list.size(), 2);
    EXPECT_SCHEMA_LIST(list.mid(0, 4), SchemaPlain("sqlite_master"), SchemaPlain("sqlite_temp_master"),
                       SchemaPlain("alpha"), SchemaPlain("Beta"));
    // Everything SQLite lists as a table, nothing more.
    QSet<QString> listed;
    // Skips sqlite_master and sqlite_temp_master, which have no row in sqlite_master and so would
    // never be in the shell's answer. The comparison uses sets because the shell's query asks for
    // no order.
    for (const TSchemaMarked &item : list.mid(2))
        listed.insert(item.Name);
    const QStringList tables
        = SchemaCliLines(file, QStringLiteral("select name from sqlite_master where type = 'table';"));
    EXPECT_EQ(listed, QSet<QString>(tables.begin(), tables.end()));
    EXPECT_TRUE(listed.contains(QStringLiteral("sqlite_stat1")));

    QStringList indexes;
    db->GetIndexNames(QString(), indexes, false, false);
    EXPECT_EQ(indexes, QStringList{QStringLiteral("alpha_a")});
}

INSTANTIATE_TEST_SUITE_P(Libraries, DatabaseSchemaTableList,
                         ::testing::Values(TSchemaListCase{"TableList", TSchemaListMode::TableList},
                                           TSchemaListCase{"NameRules", TSchemaListMode::NameRules},
                                           TSchemaListCase{"OldLibrary", TSchemaListMode::OldLibrary}),
                         [](const auto &info) { return std::string(info.param.Name); });

namespace {

// main and an attached aux, each with a table "shared" (FTS5 in main, plain in aux),
// names that need quotes, views and triggers, and a temporary table and trigger.
class DatabaseSchemaLookups : public ::testing::Test
{
protected:
    // The shell makes the two files, but the temporary table and triggers have to be made on the
    // connection under test, since SQLite shows them to no other. The attach comes last, which
    // puts aux behind main and temp in the lists.
    void SetUp() override
    {
        file = folder.filePath(QStringLiteral("main.db"));
        aux = folder.filePath(QStringLiteral("aux.db"));
        ASSERT_EQ(Cli(file, QStringLiteral("create virtual table shared using fts5(body);"
                                           "create table t(a, b);"
                                           "create table \"my table\"(a);"
                                           "create index t_b on t(b);"
                                           "create view \"My View\" as select 1;"
                                           "create view b_view as select 2;"
                                           "create trigger t_ins after insert on t "
                                           "begin select 1; end;"
                                           "create table p1(a); create table p2(a);"
                                           "create view p3 as select 1;"))
                      .ExitCode,
                  0);
        // No table of main may carry the name of aux's FTS5 table: SQLite looks for the
        // owner of a shadow table in every schema, main first.
        ASSERT_EQ(Cli(aux, QStringLiteral("create table shared(a);"
                                          "create virtual table auxdocs using fts5(body);"
                                          "create table \"odd name\"(a); create view v as select 1;"))
                      .ExitCode,
                  0);
        db = NewConnection(file);
        db->Open();
        db->Execute(QStringLiteral("create temp table scratch(a)"));
        db->Execute(QStringLiteral("create temp trigger watch_main after insert on main.t "
                                   "begin select 1; end"));
        db->Execute(QStringLiteral("create temp trigger Watch_Temp after insert on scratch "
                                   "begin select 1; end"));
        db->Execute(QStringLiteral("attach '%1' as aux").arg(aux));
    }

    QTemporaryDir folder;
    QString file;
    QString aux;
    std::unique_ptr<TDLSQLiteDatabase> db;
};

} // namespace

TEST_F(DatabaseSchemaLookups, EachSchemaListedInSQLitesOrderWithItsOwnMarks)
{
    QStringList names;
    db->GetDatabaseNames(names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("main"), QStringLiteral("temp"), QStringLiteral("aux")}));
    QStringList lines;
    db->GetDatabases(lines);
    EXPECT_EQ(lines.last(), QStringLiteral("aux=") + aux);

    TSchemaMarkedList all;
    // Names of main stand alone, while those of temp and aux carry their schema in front. Sorting
    // starts anew in each schema, with marked names last, so the plain aux.shared follows main's
    // marked shared.
    db->GetTableNames(all, false);
    EXPECT_SCHEMA_LIST(all, SchemaPlain("[my table]"), SchemaPlain("p1"), SchemaPlain("p2"), SchemaPlain("t"),
                       SchemaMarkedName("shared"), SchemaPlain("temp.scratch"), SchemaPlain("aux.[odd name]"),
                       SchemaPlain("aux.shared"), SchemaMarkedName("aux.auxdocs"));

    // Unqualified, aux's names still get aux's marks, not those of main's "shared".
    TSchemaMarkedList auxOnly;
    db->GetTableNames(QStringLiteral("aux"), auxOnly, false, false, false);
    EXPECT_SCHEMA_LIST(auxOnly, SchemaPlain("[odd name]"), SchemaPlain("shared"), SchemaMarkedName("auxdocs"));

    QStringList views;
    // The three calls add to one list. For aux the last argument decides between "v" and "aux.v";
    // for main it changes nothing. The order goes by the bare name without regard to case or
    // brackets: b_view, My View, p3.
    db->GetViewNames(QString(), views, true);
    db->GetViewNames(QStringLiteral("aux"), views, false);
    db->GetViewNames(QStringLiteral("aux"), views, true);
    EXPECT_EQ(views, (QStringList{QStringLiteral("b_view"), QStringLiteral("[My View]"),
                                  QStringLiteral("p3"), QStringLiteral("v"), QStringLiteral("aux.v")}));

    QStringList triggers;
    db->GetTriggerNames(triggers);
    EXPECT_EQ(triggers, (QStringList{QStringLiteral("t_ins"), QStringLiteral("temp.watch_main"),
                                     QStringLiteral("temp.Watch_Temp")}));
}

// Schema and file names may both hold "=", so the "name=file" lines cannot give the
// names back; every statement reads the schema versions of all names.
TEST_F(DatabaseSchemaLookups, SchemaNamedWithEqualsSignKeepsStatementsRunning)
{
    const QString odd = folder.filePath(QStringLiteral("x=y.db"));
    ASSERT_EQ(Cli(odd, QStringLiteral("create table e(a);")).ExitCode, 0);
    db->Execute(QStringLiteral("attach '%1' as \"a=b\"").arg(odd));
    db->Execute(QStringLiteral("insert into \"a=b\".e values(1)"));
    QStringList names;
    db->GetDatabaseNames(names);
    EXPECT_EQ(names.last(), QStringLiteral("a=b"));
    // The versions come as one text separated by commas. With main, temp, aux and a=b there are
    // four, hence three commas; a name cut at its "=" would make the reading fail or come out
    // short.
    EXPECT_EQ(db->ReadSchemaVersions().count(u','), names.size() - 1);
    TSchemaMarkedList tables;
    db->GetTableNames(QStringLiteral("a=b"), tables, false, false, false);
    EXPECT_SCHEMA_LIST(tables, SchemaPlain("e"));
}

TEST_F(DatabaseSchemaLookups, UnqualifiedNamesFallBackToTemp)
{
    struct TLookupCase
    {
        const char *Name;
        bool Table;
        bool View;
        // Whether a stored statement exists under the name. This covers indexes too, so t_b is an
        // object but neither a table nor a view, and it is false for sqlite_master, which is a
        // table without one.
        bool Object;
    };
    // A name without a schema is looked for in main and then in temp, which is how scratch is
    // found. A schema given in the name is binding, so main.scratch is not found. Case, brackets
    // and double quotes make no difference.
    const TLookupCase cases[] = {
        {"t", true, false, true},
        {"T", true, false, true},
        {"shared_data", true, false, true},
        {"[my table]", true, false, true},
        {"main.\"my table\"", true, false, true},
        {"scratch", true, false, true}, // only in temp
        {"main.scratch", false, false, false},
        {"temp.scratch", true, false, true},
        {"aux.[odd name]", true, false, true},
        {"aux.v", false, true, true},
        {"[My View]", false, true, true},
        {"t_b", false, false, true},
        {"sqlite_master", true, false, false},
        {"main.sqlite_master", false, false, false},
        {"nosuch", false, false, false},
        {"", false, false, false},
    };
    for (const TLookupCase &c : cases) {
        const QString name = QString::fromUtf8(c.Name);
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(db->TableExists(name), c.Table);
        EXPECT_EQ(db->ViewExists(name), c.View);
        if (!name.isEmpty()) {
            EXPECT_EQ(db->ObjectExists(name), c.Object);
        }
        EXPECT_EQ(db->GetObjectDDL(QString(), name).isEmpty(), !c.Object);
    }
    // A schema that is not attached: no table, no error.
    EXPECT_FALSE(db->TableExists(QStringLiteral("nosuch.t")));
    EXPECT_FALSE(db->ViewExists(QStringLiteral("nosuch.v")));
    // ObjectExists differs from the two lookups above: for an unknown schema it lets SQLite's
    // error through.
    EXPECT_TRUE(DriverTestSupport::RaisedBy([&] { db->ObjectExists(QStringLiteral("nosuch.t")); })
                    .Message()
                    .contains(QStringLiteral("no such table")));

    QStringList indexes;
    // The calls add to one list. The second and third must add nothing: aux has no table t, and
    // the lookup must not turn to main's t instead.
    db->GetIndexNames(QStringLiteral("t"), indexes);
    db->GetIndexNames(QStringLiteral("aux.t"), indexes);
    db->GetIndexNames(QStringLiteral("nosuch.t"), indexes);
    EXPECT_EQ(indexes, QStringList{QStringLiteral("t_b")});

    const QString stored = db->GetStringValue(
        QStringLiteral("select sql from sqlite_temp_master where name = 'Watch_Temp'"));
    EXPECT_FALSE(stored.isEmpty());
    // Found although the table is given without its schema and the trigger's name in another case.
    EXPECT_EQ(db->GetTriggerDDL(QStringLiteral("scratch"), QStringLiteral("watch_temp"), false), stored);
    // watch_main is stored in temp while its table is in main. It is found only when the last
    // argument allows temporary triggers.
    EXPECT_TRUE(db->GetTriggerDDL(QStringLiteral("main.t"), QStringLiteral("watch_main"), false)
                    .isEmpty());
    EXPECT_FALSE(db->GetTriggerDDL(QStringLiteral("main.t"), QStringLiteral("watch_main"), true)
                     .isEmpty());
}

TEST_F(DatabaseSchemaLookups, TriggersOfOneTable)
{
    // The trigger watch_main also fires on main.t, but it is temporary and so belongs to the other
    // method. The second call adds nothing for the same reason.
    QStringList main;
    db->GetTriggerNames(QStringLiteral("t"), main);
    db->GetTriggerNames(QStringLiteral("temp.scratch"), main);
    EXPECT_EQ(main, QStringList{QStringLiteral("t_ins")});

    // A temporary trigger counts for the schema its statement names.
    QStringList temporary;
    db->GetTemporaryTriggerNames(QStringLiteral("main.t"), temporary);
    EXPECT_EQ(temporary, QStringList{QStringLiteral("watch_main")});
    temporary.clear();
    db->GetTemporaryTriggerNames(QStringLiteral("temp.scratch"), temporary);
    EXPECT_EQ(temporary, QStringList{QStringLiteral("Watch_Temp")});

    EXPECT_TRUE(db->IsTempTrigger(QStringLiteral("Watch_Temp")));
    // The comparison is exact here, unlike in GetTriggerDDL, which finds the same trigger in lower
    // case.
    EXPECT_FALSE(db->IsTempTrigger(QStringLiteral("watch_temp")));
    EXPECT_FALSE(db->IsTempTrigger(QStringLiteral("t_ins")));
}

// The answers are kept between questions; each way the schema can move must reach them:
// a statement of this connection, inside a transaction too, and a change by another
// process once the change check has seen it.
TEST_F(DatabaseSchemaLookups, KeptAnswersFollowEveryChangeOfTheSchema)
{
    // Starts from an empty list each time, because GetIndexNames adds to the one it is given.
    const auto indexes = [this] {
        QStringList names;
        db->GetIndexNames(QStringLiteral("t"), names);
        return names;
    };
    // Asks before the change on purpose: "not there" is an answer that can be kept as well, and it
    // must not outlive the create statement.
    ASSERT_FALSE(db->TableExists(QStringLiteral("later")));
    ASSERT_EQ(indexes(), QStringList{QStringLiteral("t_b")});
    db->Execute(QStringLiteral("create table later(a)"));
    db->Execute(QStringLiteral("create index t_a on t(a)"));
    EXPECT_TRUE(db->TableExists(QStringLiteral("later")));
    EXPECT_EQ(indexes().size(), 2);

    // The drop must show inside the open transaction, and the rollback must bring the table back.
    // An answer kept from within the transaction would be wrong after it.
    db->Execute(QStringLiteral("begin"));
    db->Execute(QStringLiteral("drop table later"));
    EXPECT_FALSE(db->TableExists(QStringLiteral("later"))) << "inside the transaction";
    db->Execute(QStringLiteral("rollback"));
    EXPECT_TRUE(db->TableExists(QStringLiteral("later"))) << "after the rollback";

    EXPECT_FALSE(db->ViewExists(QStringLiteral("made_elsewhere")));
    ASSERT_EQ(Cli(file, QStringLiteral("create view made_elsewhere as select 1;")).ExitCode, 0);
    // The change was made by the shell, so no statement of this connection could have dropped the
    // kept answer. The check has to notice it.
    db->CheckForChanges();
    EXPECT_TRUE(db->ViewExists(QStringLiteral("made_elsewhere"))) << "another process's change";

    EXPECT_TRUE(db->ObjectExists(QStringLiteral("later")));
    db->Execute(QStringLiteral("alter table later rename to renamed"));
    EXPECT_FALSE(db->ObjectExists(QStringLiteral("later")));
}

// The schema questions a click asks again are answered from what was read before, as long
// as only reading statements ran in between.
class TSchemaReads : public QObject
{
public:
    // Counts the statements that mention sqlite_master. A query of sqlite_temp_master alone does
    // not contain that text and is not counted.
    void Profile(QObject *, const QString &SQL, quint64)
    {
        if (SQL.contains(QLatin1StringView("sqlite_master"), Qt::CaseInsensitive))
            ++Count;
    }
    int Count = 0;
};

TEST_F(DatabaseSchemaLookups, ReadingStatementsKeepTheAnswersAndWritingOnesDropThem)
{
    TSchemaReads reads;
    db->SetOnProfile(TProfileEvent(&reads, &TSchemaReads::Profile));
    const struct
    {
        const char *Statement;
        bool Keeps;
    } cases[] = {
        {"select * from t", true},
        {"explain query plan select * from t where b = 1", true},
        {"explain select 1", true},
        {"pragma encoding", true},
        {"pragma main.table_info(t)", true},
        {"pragma encoding = 'UTF-8'", false},
        {"pragma user_version = 3", false},
        {"create table later(a)", false},
    };
    for (const auto &c : cases) {
        // Asked once so that there is an answer to keep. The count is reset after the statement,
        // so it covers just the second question: zero means that the kept answer was used.
        ASSERT_TRUE(db->TableExists(QStringLiteral("t")));
        db->Execute(QString::fromLatin1(c.Statement));
        reads.Count = 0;
        ASSERT_TRUE(db->TableExists(QStringLiteral("t")));
        EXPECT_EQ(reads.Count == 0, c.Keeps) << c.Statement;
    }
    // Takes the handler off before reads goes out of scope, since the connection belongs to the
    // fixture and lives longer.
    db->SetOnProfile(TProfileEvent());
}

TEST_F(DatabaseSchemaLookups, NamesThatNeedNoQueryAndFreeNames)
{
    // These go by the name alone, without asking the database. A table that does not exist counts
    // as temporary when written with temp, and scratch does not, although it is. Likewise a system
    // table is recognised by its prefix in any case, but not behind a schema name.
    EXPECT_TRUE(TDLSQLiteDatabase::IsTemporaryTable(QStringLiteral("temp.nosuch")));
    EXPECT_TRUE(TDLSQLiteDatabase::IsTemporaryView(QStringLiteral("[TEMP].v")));
    EXPECT_FALSE(TDLSQLiteDatabase::IsTemporaryTable(QStringLiteral("scratch")));
    EXPECT_TRUE(TDLSQLiteDatabase::IsSystemTable(QStringLiteral("SQLite_sequence")));
    EXPECT_FALSE(TDLSQLiteDatabase::IsSystemTable(QStringLiteral("main.sqlite_sequence")));
    // Refused are system tables and shadow tables, in an attached schema as well as in main.
    EXPECT_FALSE(db->CanModifyTable(QStringLiteral("sqlite_sequence")));
    EXPECT_FALSE(db->CanModifyTable(QStringLiteral("aux.auxdocs_data")));
    EXPECT_FALSE(db->CanModifyTable(QStringLiteral("shared_idx")));
    EXPECT_TRUE(db->CanModifyTable(QStringLiteral("[my table]")));

    // Views do not count: p3 is a view.
    EXPECT_EQ(db->GetUniqueTableName(QString(), QStringLiteral("p")), QStringLiteral("p3"));
    EXPECT_EQ(db->GetUniqueTableName(QStringLiteral("aux"), QStringLiteral("p")), QStringLiteral("p1"));

    EXPECT_FALSE(db->GetDatabaseReadOnly(QStringLiteral("main")));
    EXPECT_FALSE(db->GetDatabaseReadOnly(QStringLiteral("nosuch")));
    // Closed, the methods differ: the unique name is simply the first candidate, since nothing can
    // clash with it, and TableExists says no, but GetObjectDDL raises.
    db->Close();
    EXPECT_EQ(db->GetUniqueTableName(QString(), QStringLiteral("p")), QStringLiteral("p1"));
    EXPECT_FALSE(db->TableExists(QStringLiteral("t")));
    EXPECT_EQ(DriverTestSupport::RaisedBy([&] { db->GetObjectDDL(QString(), QStringLiteral("t")); })
                  .Message(),
              QStringLiteral("Database not connected."));
    // The names are replaced rather than added to, and the old entry must go even without a
    // connection.
    QStringList names{QStringLiteral("stale")};
    db->GetDatabaseNames(names);
    EXPECT_TRUE(names.isEmpty());

    db->SetOpenReadOnly(true);
    db->Open();
    EXPECT_TRUE(db->DatabaseReadOnly(QStringLiteral("main")));
}

TEST_F(DatabaseSchemaLookups, StoredSQLFollowsSchemaChangesOfAnyConnection)
{
    // SQLite stores the statement with its beginning rewritten as "CREATE TABLE" and the rest as
    // typed, which explains the capitals although SetUp wrote it in lower case.
    EXPECT_EQ(db->GetObjectDDL(QString(), QStringLiteral("t")), QStringLiteral("CREATE TABLE t(a, b)"));
    // Leaves an empty answer for later in the cache, which the check further down has to replace.
    EXPECT_EQ(db->GetObjectDDL(QString(), QStringLiteral("later")), QString());

    db->Execute(QStringLiteral("alter table t add column c"));
    // Adding a column makes SQLite edit the stored text, so an old copy would show up here as the
    // statement without c.
    EXPECT_EQ(db->GetObjectDDL(QString(), QStringLiteral("t")), QStringLiteral("CREATE TABLE t(a, b, c)"));

    // Another connection's change shows after the next change check.
    ASSERT_EQ(Cli(file, QStringLiteral("create table later(x);")).ExitCode, 0);
    db->CheckForChanges();
    EXPECT_EQ(db->GetObjectDDL(QString(), QStringLiteral("later")), QStringLiteral("CREATE TABLE later(x)"));
}
