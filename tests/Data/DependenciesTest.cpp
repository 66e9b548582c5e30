// The dependency scan on files made by the sqlite3 shell. What SQLite reports to an
// authorizer is judged by the shell's own ".auth on" lines; the action names it
// prints are SQLite's constants without their prefix, read from sqlite3.h here.
#include "DatabaseTestSupport.h"

#include "Data/SQLite3/Dependencies.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>

using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;
using namespace Qt::StringLiterals;

namespace {

// A view over t1, a trigger that t1's updates of b fire and one that its deletes fire.
const QString DependenciesScanSchema =
    u"create table t1(a integer, b text);"
    "create table t2(x, y);"
    "create view v as select a, b from t1 where a > 0;"
    "create trigger tr after update of b on t1 begin insert into t2(x, y) values (new.a, new.b); end;"
    "create trigger td before delete on t1 begin delete from t2 where x = old.a; end;"
    "insert into t1 values (1, 'one'), (2, 'two');"_s;

// One entry as text, for failure messages and for comparing as multisets.
QString DependenciesEntryText(int ActionCode, const QString &Name, const QString &Detail,
                              const QString &Schema, const QString &Context)
{
    // The number goes in first, then the four texts in one pass, so a name that itself holds "%3"
    // is not filled in again. A null text and an empty one look the same in the result.
    return u"%1 %2|%3|%4|%5"_s.arg(ActionCode).arg(Name, Detail, Schema, Context);
}

// Reads the entries through Count and GetItem, so internal ones are present only if the scanner
// was told to include them. Sorting makes the comparison independent of the order of reports,
// while repeated entries still count.
QStringList DependenciesEntriesOf(const TSQLiteDependencyScanner &Scanner)
{
    QStringList entries;
    for (int i = 0; i < Scanner.Count(); ++i) {
        const TSQLiteDependency entry = Scanner.GetItem(i);
        entries.append(DependenciesEntryText(entry.ActionCode, entry.Name, entry.Detail, entry.Schema,
                                             entry.Context));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Turns the shell's action name into SQLite's number by a linear search. An unknown name fails the
// test and gives -1, which is no action code, so the entry cannot match one of the scanner's by
// chance.
int DependenciesActionCode(const QString &ShellName)
{
    static const std::pair<const char *, int> codes[] = {
        {"CREATE_INDEX", SQLITE_CREATE_INDEX},
        {"CREATE_TABLE", SQLITE_CREATE_TABLE},
        {"CREATE_TEMP_INDEX", SQLITE_CREATE_TEMP_INDEX},
        {"CREATE_TEMP_TABLE", SQLITE_CREATE_TEMP_TABLE},
        {"CREATE_TEMP_TRIGGER", SQLITE_CREATE_TEMP_TRIGGER},
        {"CREATE_TEMP_VIEW", SQLITE_CREATE_TEMP_VIEW},
        {"CREATE_TRIGGER", SQLITE_CREATE_TRIGGER},
        {"CREATE_VIEW", SQLITE_CREATE_VIEW},
        {"DELETE", SQLITE_DELETE},
        {"DROP_INDEX", SQLITE_DROP_INDEX},
        {"DROP_TABLE", SQLITE_DROP_TABLE},
        {"DROP_TEMP_INDEX", SQLITE_DROP_TEMP_INDEX},
        {"DROP_TEMP_TABLE", SQLITE_DROP_TEMP_TABLE},
        {"DROP_TEMP_TRIGGER", SQLITE_DROP_TEMP_TRIGGER},
        {"DROP_TEMP_VIEW", SQLITE_DROP_TEMP_VIEW},
        {"DROP_TRIGGER", SQLITE_DROP_TRIGGER},
        {"DROP_VIEW", SQLITE_DROP_VIEW},
        {"INSERT", SQLITE_INSERT},
        {"PRAGMA", SQLITE_PRAGMA},
        {"READ", SQLITE_READ},
        {"SELECT", SQLITE_SELECT},
        {"TRANSACTION", SQLITE_TRANSACTION},
        {"UPDATE", SQLITE_UPDATE},
        {"ATTACH", SQLITE_ATTACH},
        {"DETACH", SQLITE_DETACH},
        {"ALTER_TABLE", SQLITE_ALTER_TABLE},
        {"REINDEX", SQLITE_REINDEX},
        {"ANALYZE", SQLITE_ANALYZE},
        {"CREATE_VTABLE", SQLITE_CREATE_VTABLE},
        {"DROP_VTABLE", SQLITE_DROP_VTABLE},
        {"FUNCTION", SQLITE_FUNCTION},
        {"SAVEPOINT", SQLITE_SAVEPOINT},
        {"RECURSIVE", SQLITE_RECURSIVE},
    };
    for (const auto &[name, code] : codes) {
        if (ShellName == QLatin1StringView(name))
            return code;
    }
    ADD_FAILURE() << "unknown authorizer action " << ShellName.toStdString();
    return -1;
}

// The shell's authorizer lines for SQL, run on a copy of the fixture (the shell runs
// what it prepares).
QStringList DependenciesShellEntries(const QString &Fixture, const QString &CopyPath, const QString &SQL)
{
    // QFile::copy does not overwrite an existing file, so the copy of the previous case has to go
    // first. Each case thus starts from the untouched fixture, even after a delete or a drop ran
    // on the copy.
    QFile::remove(CopyPath);
    EXPECT_TRUE(QFile::copy(Fixture, CopyPath));
    // The shell carries out its arguments in order, so ".auth on" must stand before the SQL to
    // have its authorizer calls printed.
    const DriverTestSupport::TShellRun run = DriverTestSupport::RunShell({CopyPath, u".auth on"_s, SQL});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    // Matches one line of output at a time, with an action name and four arguments that are quoted
    // or NULL. For example, authorizer: READ "t1" "a" "main" NULL becomes "20 t1|a|main|". Other
    // output, such as the rows of a select, does not match and is passed over.
    static const QRegularExpression line(
        uR"(^authorizer: (\w+) (NULL|"[^"]*") (NULL|"[^"]*") (NULL|"[^"]*") (NULL|"[^"]*")$)"_s,
        QRegularExpression::MultilineOption);
    // The quotes are still part of the captured text, so an object named NULL, printed as "NULL"
    // in quotes, stays distinct from a missing argument. Cutting one character from each end
    // removes them.
    const auto argument = [](const QString &Text) {
        return Text == u"NULL"_s ? QString() : Text.mid(1, Text.size() - 2);
    };
    QStringList entries;
    for (auto it = line.globalMatch(run.Output); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        entries.append(DependenciesEntryText(DependenciesActionCode(m.captured(1)), argument(m.captured(2)),
                                             argument(m.captured(3)), argument(m.captured(4)),
                                             argument(m.captured(5))));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

class DependenciesTest : public ::testing::Test
{
protected:
    // Has the shell build the file from Schema inside the temporary folder. A failing script is
    // reported, but the path is returned all the same and the test goes on.
    QString MakeFixture(const QString &Name, const QString &Schema)
    {
        const QString path = folder.filePath(Name);
        const DriverTestSupport::TShellRun run = Cli(path, Schema);
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        return path;
    }

    // The caller owns the connection. Scanners, maps and data sets get only its raw pointer, so
    // the tests declare them after it and they are destroyed before it.
    std::unique_ptr<TDLSQLiteDatabase> Open(const QString &Path)
    {
        auto db = NewConnection(Path);
        db->Open();
        return db;
    }

    // Reads or changes a file through the shell instead of the driver under test, so that its
    // output can serve as an independent expectation.
    QString Shell(const QString &Path, const QString &SQL)
    {
        const DriverTestSupport::TShellRun run = Cli(Path, SQL);
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        return run.Output;
    }

    // Each test gets its own fixture object and so its own folder, which means file names need to
    // differ only within a test. The folder is removed with its files after the locals of the test
    // body, connections included, are gone.
    QTemporaryDir folder;
};

} // namespace

// Each case scans on the open connection and has the shell run the matching SQL on a copy, then
// compares both sorted lists. The update, delete and drop would change the fixture if a scan
// executed them, so its rows and object names are read before and after.
TEST_F(DependenciesTest, EntriesWithInternalsAreWhatTheShellsAuthorizerIsToldAndNothingRuns)
{
    const QString fixture = MakeFixture(u"scan.db"_s, DependenciesScanSchema);
    const QString before = Shell(fixture, u"select * from t1; select * from t2; select name from sqlite_master"_s);
    auto db = Open(fixture);
    TSQLiteDependencyScanner scanner(db.get());
    // The shell prints the reads and writes of SQLite's schema table too, so without this the drop
    // case could not match.
    scanner.SetIncludeInternals(true);
    ASSERT_TRUE(scanner.Available());

    // Scan is the call under test and ShellSQL the statement whose authorizer lines it must
    // reproduce. For ScanView and ScanDrop, which take names, that is the select or drop written
    // out.
    struct Case
    {
        const char *Name;
        QString ShellSQL;
        std::function<bool()> Scan;
    };
    // The update sets b as well as a because trigger tr fires on b only; its insert into t2 then
    // belongs to the expected entries. The lambdas hold the scanner by reference and run in the
    // loop, so each result is compared before the next scan.
    const Case cases[] = {
        {"view", u"select * from v"_s, [&] { return scanner.ScanStatement(u"select * from v"_s); }},
        {"update", u"update t1 set a=a,b=b"_s,
         [&] { return scanner.ScanStatement(u"update t1 set a=a,b=b"_s); }},
        {"insert", u"insert into t1 default values"_s,
         [&] { return scanner.ScanStatement(u"insert into t1 default values"_s); }},
        {"delete", u"delete from t1"_s, [&] { return scanner.ScanStatement(u"delete from t1"_s); }},
        {"view by name", u"select * from \"v\""_s, [&] { return scanner.ScanView(u"main"_s, u"v"_s); }},
        {"drop", u"drop table t1"_s, [&] { return scanner.ScanDrop(QString(), u"t1"_s, u"table"_s); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(c.Scan()) << scanner.ErrorMessage().toStdString();
        EXPECT_TRUE(scanner.Succeeded());
        EXPECT_TRUE(scanner.ErrorMessage().isEmpty());
        const QStringList expected = DependenciesShellEntries(fixture, folder.filePath(u"copy.db"_s), c.ShellSQL);
        // Two empty lists would compare equal, so this catches a shell whose output no longer fits
        // the pattern.
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(DependenciesEntriesOf(scanner), expected);
    }
    db->Close();
    EXPECT_EQ(Shell(fixture, u"select * from t1; select * from t2; select name from sqlite_master"_s), before);
}

TEST_F(DependenciesTest, TheNameListsSkipInternalEntriesUnlessAsked)
{
    const QString fixture = MakeFixture(u"lists.db"_s, DependenciesScanSchema);
    auto db = Open(fixture);
    TSQLiteDependencyScanner scanner(db.get());

    // Dropping a table does not fire its delete triggers, so t2, which td would delete from, is
    // not among the expected names.
    ASSERT_TRUE(scanner.ScanDrop(u"main"_s, u"t1"_s, u"table"_s));
    QStringList tables;
    scanner.GetTableNames(tables);
    EXPECT_EQ(tables, QStringList({u"t1"_s}));
    for (int i = 0; i < scanner.Count(); ++i)
        EXPECT_FALSE(TSQLiteDependencyScanner::IsInternal(scanner.GetItem(i)));
    // No scan runs between the two counts: the setting filters what is read from the entries
    // already held, and does not decide what a scan collects.
    const int visible = scanner.Count();
    scanner.SetIncludeInternals(true);
    EXPECT_GT(scanner.Count(), visible);
    tables.clear();
    scanner.GetTableNames(tables);
    EXPECT_EQ(tables, QStringList({u"sqlite_master"_s, u"t1"_s}));

    scanner.SetIncludeInternals(false);
    ASSERT_TRUE(scanner.ScanStatement(u"update t1 set a = a, b = upper(b)"_s));
    // The update reaches t2 through trigger tr. As "T2" is already in the list, t2 must not be
    // added a second time and the existing spelling stays.
    QStringList names{u"T2"_s};
    scanner.GetTableNames(names); // adds to the list, letter case ignored
    EXPECT_EQ(names, QStringList({u"T2"_s, u"t1"_s}));
    names.clear();
    // The table is asked for as "T1" though the schema says t1, so this lookup ignores letter case
    // as well.
    scanner.GetColumnNames(u"T1"_s, names);
    EXPECT_EQ(names, QStringList({u"a"_s, u"b"_s}));
    names.clear();
    scanner.GetFunctionNames(names);
    EXPECT_EQ(names, QStringList({u"upper"_s}));
    names.clear();
    // An entry that comes from inside a trigger carries the trigger's name as its context. Only tr
    // is expected, since td fires on deletes.
    scanner.GetContextNames(names);
    EXPECT_EQ(names, QStringList({u"tr"_s}));
}

TEST_F(DependenciesTest, AScanWhileACursorIsOpenLeavesItsRemainingRows)
{
    // The recursive select yields 1 to 3000, so big holds the rows "row 1" to "row 3000", enough
    // for the cursor to be interrupted several times.
    const QString fixture = MakeFixture(
        u"cursor.db"_s, DependenciesScanSchema
                            + u"create table big(id integer primary key, a text);"
                              "with recursive c(x) as (select 1 union all select x + 1 from c where x < 3000)"
                              " insert into big select x, 'row ' || x from c;"_s);
    // The shell joins id and a with a bar and ends each row with a line break, the same form the
    // loop below builds, so the two texts can be compared whole.
    const QString expected = Shell(fixture, u"select id || '|' || a from big"_s);
    auto db = Open(fixture);
    auto ds = std::make_unique<TDLSQLDataSet>();
    ds->SetDatabase(db.get());
    ds->SetSQLStr(u"select * from big"_s);
    ds->Open();
    TSQLiteDependencyScanner scanner(db.get());
    QString rows;
    int row = 0;
    // The condition holds at rows 10, 710, 1410, 2110 and 2810. A row lost, repeated or changed
    // after any of these scans shows up in the final comparison.
    while (!ds->Eof()) {
        // Scans between windows and in the middle of one, so that the cursor's
        // statement is expired while it has rows left.
        if (row % 700 == 10) {
            ASSERT_TRUE(scanner.ScanStatement(u"delete from t1"_s));
            ASSERT_TRUE(scanner.ScanTriggersOf(QString(), u"t1"_s));
        }
        rows += ds->FieldByName(u"id"_s)->AsString() + u'|' + ds->FieldByName(u"a"_s)->AsString() + u'\n';
        ds->Next();
        ++row;
    }
    EXPECT_EQ(row, 3000);
    EXPECT_EQ(rows, expected);
    // The data set reads through the connection, so it is released while the connection still
    // exists.
    ds.reset();
}

TEST_F(DependenciesTest, AFailedScanSaysWhyAndKeepsNoEntriesOfItsOwn)
{
    const QString fixture = MakeFixture(u"fail.db"_s, DependenciesScanSchema);
    auto db = Open(fixture);
    TSQLiteDependencyScanner scanner(db.get());

    // SQLite can report the select and column a before it fails on nope. The count of zero below
    // shows that such partial entries are thrown away.
    EXPECT_FALSE(scanner.ScanStatement(u"select a, nope from t1"_s));
    EXPECT_FALSE(scanner.Succeeded());
    EXPECT_EQ(scanner.ErrorMessage(), u"no such column: nope"_s);
    EXPECT_EQ(scanner.Count(), 0);

    ASSERT_TRUE(scanner.ScanStatement(u"select a from t1"_s));
    EXPECT_EQ(scanner.Count(), 2); // SELECT and READ t1.a
    // Written as try and catch because the message is checked too. With two entries, 2 is the
    // first index out of range.
    try {
        scanner.GetItem(2);
        ADD_FAILURE() << "no EListError";
    } catch (const Jorv::System::EListError &e) {
        EXPECT_EQ(e.Message(), u"Dependency index out of bounds (2)"_s);
    }

    // The last successful scan left two entries. A scan refused for lack of a connection must
    // clear them, so that they are not taken for its result.
    db->Close();
    EXPECT_FALSE(scanner.ScanStatement(u"select a from t1"_s));
    EXPECT_EQ(scanner.ErrorMessage(), u"The database is not connected."_s);
    EXPECT_EQ(scanner.Count(), 0);
}

TEST_F(DependenciesTest, ALibraryWithoutTheAuthorizerScansNothing)
{
    const QString fixture = MakeFixture(u"noauth.db"_s, DependenciesScanSchema);
    DriverTestSupport::TLibraryFolder libraries;
    TSQLite3Driver driver;
    // Both checks are assertions because the rest of the test means nothing if the library failed
    // to load or does offer the authorizer.
    ASSERT_TRUE(driver.sqlite3drv_load_library(libraries.Add(BuildTreePath(SQLITE_NO_AUTHORIZER_PATH))));
    ASSERT_EQ(driver.sqlite3_set_authorizer, nullptr);
    {
        // The database works through the driver, so this block ends it, the scanner and the map
        // before the library is unloaded below.
        TDLSQLiteDatabase db;
        db.SetSQLite3Driver(&driver);
        db.SetFileName(fixture);
        db.Open();
        TSQLiteDependencyScanner scanner(&db);
        EXPECT_FALSE(scanner.Available());
        EXPECT_FALSE(scanner.ScanStatement(u"select * from v"_s));
        EXPECT_EQ(scanner.ErrorMessage(), u"This SQLite library was built without sqlite3_set_authorizer, "
                                           "so it cannot say what a statement depends on."_s);
        // Build gives up as a whole here: the map stays unbuilt, and the fixture's view and
        // triggers are not listed as unresolved.
        TSQLiteDependencyMap map(&db);
        EXPECT_FALSE(map.Build(QString()));
        EXPECT_FALSE(map.Built());
        EXPECT_TRUE(map.Unresolved().isEmpty());
    }
    driver.sqlite3drv_unload_library();
}

TEST_F(DependenciesTest, TheMapNamesTheViewsAndTriggersThatUseATableOrColumn)
{
    // "[v]" and "[t]" are names with brackets in them, beside the plain v and t1.
    const QString fixture = MakeFixture(
        u"map.db"_s,
        u"create table t1(a, b, c);"
        "create table t2(x, y);"
        "create table \"[t]\"(\"[c]\", d);"
        "create view v as select a from t1;"
        "create view \"[v]\" as select b from t1;"
        "create view detail as select x from t2;"
        "create view summary as select count(*) as n from detail;"
        "create trigger tr after update of c on t1 begin insert into t2(x) values (new.c); end;"
        "create trigger \"[tq]\" after update of \"[c]\" on \"[t]\" begin update t2 set y = new.\"[c]\"; end;"
        "create table gone(g); create view broken as select g from gone; drop table gone;"
        "create virtual table words using fts5(w);"_s);
    auto db = Open(fixture);
    TSQLiteDependencyMap map(db.get());
    ASSERT_TRUE(map.Build(QString()));
    EXPECT_TRUE(map.Built());
    // The table under broken was dropped, so the view can no longer be compiled and is reported by
    // name, while Build still succeeds. The fts5 table adds nothing to this list.
    EXPECT_EQ(map.Unresolved(), QStringList({u"broken"_s}));

    // Writes a usage as "view v.a", or as "view v." when it has no column, which is why the table
    // cases below end in a dot. Sorting leaves the order of the map's answer unchecked.
    const auto users = [](const TSQLiteUsageArray &Usages) {
        QStringList texts;
        for (const TSQLiteUsage &usage : Usages)
            texts.append((usage.Kind == ukView ? u"view "_s : u"trigger "_s) + usage.Name + u'.'
                         + usage.Column);
        std::sort(texts.begin(), texts.end());
        return texts;
    };
    struct Case
    {
        QString Table;
        QString Column; // empty: the users of the table
        QStringList Expected;
    };
    // For t2.x only the view is expected, though tr inserts into x: SQLite reports an insert by
    // table, without columns. An update is reported by column, so [tq] does appear under t2.y. The
    // second case shows that table and column are found regardless of letter case.
    const Case cases[] = {
        {u"t1"_s, {}, {u"trigger tr."_s, u"view [v]."_s, u"view v."_s}},
        {u"T1"_s, u"A"_s, {u"view v.a"_s}},
        {u"t1"_s, u"b"_s, {u"view [v].b"_s}},
        {u"t1"_s, u"c"_s, {u"trigger tr.c"_s}},
        // Counting the rows of a view is done on its table, which SQLite reports as a
        // read of the table (no column) by the counting view.
        {u"t2"_s, {}, {u"trigger [tq]."_s, u"trigger tr."_s, u"view detail."_s, u"view summary."_s}},
        {u"t2"_s, u"x"_s, {u"view detail.x"_s}},
        {u"t2"_s, u"y"_s, {u"trigger [tq].y"_s}},
        {u"[t]"_s, u"[c]"_s, {u"trigger [tq].[c]"_s}},
        {u"[t]"_s, u"d"_s, {}},
        {u"gone"_s, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.Table + u' ' + c.Column).toStdString());
        EXPECT_EQ(users(c.Column.isEmpty() ? map.UsersOfTable(c.Table) : map.UsersOfColumn(c.Table, c.Column)),
                  c.Expected);
    }
}
