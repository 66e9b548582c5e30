// What a connection says its library offers (capabilities, name lists, routines),
// judged by the library itself: the same build opened beside the connection.
#include "DatabaseTestSupport.h"

#include "SQLiteOracle.h"

#include <dlfcn.h>

#include <set>

using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;

namespace {

// Maps the connection's library choice to the oracle's, so that both sides of a comparison load
// the same build. Whatever is not Bundled is judged by the old build, so a further TLibrary value
// would need its own branch here.
SQLiteOracle::Source DatabaseRoutinesSource(TLibrary Library)
{
    return Library == TLibrary::Bundled ? SQLiteOracle::Source::Bundled : SQLiteOracle::Source::Old;
}

// The capabilities as the library answers for itself: a pragma or a column it lacks
// does not prepare.
TSQLiteLibraryCapabilities DatabaseRoutinesExpected(TLibrary Library)
{
    const SQLiteOracle::Source source = DatabaseRoutinesSource(Library);
    SQLiteOracle oracle(source);
    TSQLiteLibraryCapabilities expected;
    const std::pair<const char *, TSQLiteLibraryCapability> probes[] = {
        {"select name from pragma_function_list", lcFunctionList},
        {"select builtin from pragma_function_list", lcFunctionListBuiltin},
        {"select type from pragma_function_list", lcFunctionListKind},
        {"select enc from pragma_function_list", lcFunctionListEncoding},
        {"select narg from pragma_function_list", lcFunctionListArgCount},
        {"select flags from pragma_function_list", lcFunctionListFlags},
        {"select name from pragma_collation_list", lcCollationList},
        {"select name from pragma_module_list", lcModuleList},
        {"select name from pragma_pragma_list", lcPragmaList},
        {"select name from pragma_table_list", lcTableList},
    };
    for (const auto &[sql, capability] : probes) {
        // Exec hands back a value only when the statement fails, so an empty optional is the
        // success case.
        if (!oracle.Exec(QString::fromLatin1(sql)))
            expected.Include(capability);
    }
    // The authorizer is a C function that no SQL statement can reveal, so its exported symbol is
    // looked up in the very library the oracle uses.
    if (dlsym(SQLiteOracle::LibraryHandle(source), "sqlite3_set_authorizer"))
        expected.Include(lcAuthorizer);
    return expected;
}

// The column x of every row SQLite gives for SQL, in the library of Library.
std::set<std::string> DatabaseRoutinesAnswer(TLibrary Library, const QString &SQL)
{
    SQLiteOracle oracle(DatabaseRoutinesSource(Library));
    // Folds all rows into one text, because a single value is read from the answer: rows min/s and
    // substr/s arrive as two lines and are split again below. The given SQL must name its column
    // x. The result is a set, so duplicates on this side vanish, and callers have to check the
    // connection's own list for them.
    const auto answer = oracle.Query(QStringLiteral("select group_concat(x, char(10)) from (%1)").arg(SQL));
    std::set<std::string> result;
    if (answer)
        for (const QString &line : answer->Text.split(u'\n', Qt::SkipEmptyParts))
            result.insert(line.toStdString());
    return result;
}

const char *DatabaseRoutinesKindLetter(TSQLiteRoutineKind Kind)
{
    switch (Kind) {
    case rkScalar: return "s";
    case rkAggregate: return "a";
    case rkWindow: return "w";
    case rkCollation: return "collation";
    case rkModule: return "module";
    case rkUnknown: break;
    }
    return "?";
}

// Serves only to be registered, as the tests read lists and never call it. It cannot be replaced
// by a null pointer: with the step and final callbacks null as well, SQLite would delete the
// function instead of adding it.
void DatabaseRoutinesNoop(sqlite3_context *, int, sqlite3_value **) {}

// Runs each of its tests once per library build, with a folder of its own for every run.
class DatabaseRoutines : public ::testing::TestWithParam<TLibrary>
{
protected:
    std::unique_ptr<TDLSQLiteDatabase> Open(TLibrary Library)
    {
        const QString file = folder.filePath(QStringLiteral("r.db"));
        // The file is made on the first call and reused by later ones in the same test. A failure
        // here is an EXPECT, since ASSERT needs a function returning void.
        if (!QFile::exists(file)) {
            EXPECT_EQ(Cli(file, QStringLiteral("create table t(a);")).ExitCode, 0);
        }
        auto db = NewConnection(file, Library);
        db->Open();
        return db;
    }

    // Outlives the connections, which are locals of the test bodies, so the files are still there
    // when those close.
    QTemporaryDir folder;
};

} // namespace

TEST_P(DatabaseRoutines, CapabilitiesAreWhatTheLibraryAnswers)
{
    const TSQLiteLibraryCapabilities expected = DatabaseRoutinesExpected(GetParam());
    auto db = Open(GetParam());
    // Comparing the whole bit sets catches a capability claimed too much as well as one missed.
    EXPECT_EQ(db->Capabilities().Bits(), expected.Bits());
    EXPECT_EQ(db->HasCapability(lcTableList), expected.Contains(lcTableList));
    EXPECT_FALSE(db->HasCapability(TSQLiteLibraryCapability(lcAuthorizer + 1)));

    // Never opened, only the driver is asked.
    const auto closed = NewConnection(folder.filePath(QStringLiteral("r.db")), GetParam());
    TSQLiteLibraryCapabilities driverOnly;
    for (TSQLiteLibraryCapability capability : {lcTableList, lcAuthorizer})
        if (expected.Contains(capability))
            driverOnly.Include(capability);
    EXPECT_EQ(closed->Capabilities().Bits(), driverOnly.Bits());
}

// Every function of SQLite's list is one routine per name and kind, every collation and
// module one routine of its kind, nothing more.
TEST_P(DatabaseRoutines, RoutinesFoldTheLibraryListsByNameAndKind)
{
    auto db = Open(GetParam());
    TSQLiteRoutineList routines;
    db->GetRoutines(routines);
    std::set<std::string> listed;
    // insert reports false for a pair already present, so a name listed twice with the same kind
    // fails here; the set comparison below could not show it. Names are lowered on both sides
    // because SQLite ignores their case.
    for (const auto &routine : routines)
        EXPECT_TRUE(listed.insert(routine->Name.toLower().toStdString() + '/'
                                  + DatabaseRoutinesKindLetter(routine->Kind))
                        .second)
            << routine->Name.toStdString();
    const std::set<std::string> expected = DatabaseRoutinesAnswer(
        GetParam(), QStringLiteral("select distinct lower(name) || '/' || type as x from pragma_function_list"
                                   " union select lower(name) || '/collation' from pragma_collation_list"
                                   " union select lower(name) || '/module' from pragma_module_list"
                                   " where name not like 'pragma^_%' escape '^'"));
    EXPECT_EQ(listed, expected);
}

TEST_P(DatabaseRoutines, NameListsAppendTheLibraryNamesOnce)
{
    auto db = Open(GetParam());
    // Runs one name reader, passed as a member pointer, against the library's own list. Letter
    // case is compared as it stands here, unlike in the routine test.
    const auto check = [&](const char *what, void (TDLSQLiteDatabase::*read)(const QString &, QStringList &),
                           const QString &sql) {
        SCOPED_TRACE(what);
        // The entry already present must survive in first place, which shows that the reader
        // appends and does not clear the list.
        QStringList names{QStringLiteral("(kept)")};
        (db.get()->*read)(QStringLiteral("main"), names);
        // Guards first and removeFirst, which must not be called on an empty list. It leaves only
        // this lambda, so the remaining lists are still checked.
        ASSERT_FALSE(names.isEmpty());
        EXPECT_EQ(names.first(), QStringLiteral("(kept)"));
        names.removeFirst();
        std::set<std::string> unique;
        for (const QString &name : std::as_const(names))
            EXPECT_TRUE(unique.insert(name.toStdString()).second) << name.toStdString();
        EXPECT_EQ(unique, DatabaseRoutinesAnswer(GetParam(), sql));
    };
    check("functions", &TDLSQLiteDatabase::GetFunctionNames,
          QStringLiteral("select distinct name as x from pragma_function_list"));
    check("collations", &TDLSQLiteDatabase::GetCollationNames,
          QStringLiteral("select name as x from pragma_collation_list"));
    check("modules", &TDLSQLiteDatabase::GetModuleNames,
          QStringLiteral("select name as x from pragma_module_list where name not like 'pragma^_%' escape '^'"));
    check("pragmas", &TDLSQLiteDatabase::GetPragmaNames,
          QStringLiteral("select name as x from pragma_pragma_list"));

    // The comparisons above would also hold if both sides were empty; two modules known by name
    // rule that out, and both builds have to contain them. This call also covers reading without a
    // schema name.
    QStringList modules;
    db->GetModuleNames(modules);
    EXPECT_TRUE(modules.contains(QStringLiteral("fts5")));
    EXPECT_TRUE(modules.contains(QStringLiteral("rtree")));
}

INSTANTIATE_TEST_SUITE_P(Libraries, DatabaseRoutines, ::testing::Values(TLibrary::Bundled, TLibrary::Old),
                         [](const auto &info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, hence 3.34.0 without its dots.
                             return info.param == TLibrary::Bundled ? "Bundled" : "SQLite3340";
                         });

// min and max are each a plain function and an aggregate (which SQLite lists as usable
// as a window function too); substr takes two or three arguments.
TEST(DatabaseRoutinesBuiltIn, OverloadsOfOneKindFoldIntoOneRoutine)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("b.db"));
    ASSERT_EQ(Cli(file, QStringLiteral("create table t(a);")).ExitCode, 0);
    auto db = NewConnection(file);
    db->Open();
    TSQLiteRoutineList routines;
    db->GetRoutines(routines);
    const auto kindsOf = [&](const QString &name) {
        std::set<std::string> kinds;
        for (const auto &routine : routines)
            if (routine->Name == name)
                kinds.insert(DatabaseRoutinesKindLetter(routine->Kind));
        return kinds;
    };
    for (const QString &name : {QStringLiteral("min"), QStringLiteral("max")}) {
        const auto kinds = kindsOf(name);
        EXPECT_EQ(kinds, DatabaseRoutinesAnswer(TLibrary::Bundled,
                                                QStringLiteral("select distinct type as x from pragma_function_list"
                                                               " where name = '%1'").arg(name)));
        // Exactly two kinds, one of them scalar: the other is whatever the library calls the
        // aggregate form, already matched above. More rows of the same kind must not add a
        // routine.
        EXPECT_TRUE(kinds.count("s"));
        EXPECT_EQ(kinds.size(), 2u);
    }
    const auto substr = std::find_if(routines.begin(), routines.end(),
                                     [](const auto &r) { return r->Name == QStringLiteral("substr"); });
    // Stops the test before an end iterator would be dereferenced.
    ASSERT_NE(substr, routines.end());
    EXPECT_EQ((*substr)->ArgCountText(), QStringLiteral("2, 3"));
    EXPECT_TRUE((*substr)->BuiltIn);
    EXPECT_TRUE((*substr)->Deterministic());
    EXPECT_TRUE((*substr)->Innocuous());
}

// Functions registered with known flags: the flags of all overloads are joined, except
// that one overload without the innocuous flag makes the routine not innocuous.
TEST(DatabaseRoutinesBuiltIn, FlagsJoinOverOverloads)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("f.db"));
    ASSERT_EQ(Cli(file, QStringLiteral("create table t(a);")).ExitCode, 0);
    auto db = NewConnection(file);
    db->Open();
    TSQLite3Driver &driver = *db->SQLite3Driver();
    const auto add = [&](const char *name, int args, int flags) {
        // Registration goes through the connection's own handle, because SQLite keeps such
        // functions per connection and another one would not list them.
        ASSERT_EQ(driver.sqlite3_create_function_v2(db->Handle(), name, args, SQLITE_UTF8 | flags, nullptr,
                                                    &DatabaseRoutinesNoop, nullptr, nullptr, nullptr),
                  SQLITE_OK);
    };
    // Three overloads of one name and kind: deterministic is set on two and so holds for the
    // routine, innocuous is set on just one and so does not. The count -1 must read as "any".
    add("stelvane_mix", 1, SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS);
    add("stelvane_mix", 2, SQLITE_DETERMINISTIC);
    add("stelvane_mix", -1, 0);
    add("stelvane_direct", 0, SQLITE_DIRECTONLY | SQLITE_SUBTYPE | SQLITE_INNOCUOUS);

    TSQLiteRoutineList routines;
    db->GetRoutines(routines);
    // The returned pointer is owned by routines and is valid only while that list is left
    // unchanged.
    const auto find = [&](const char *name) -> const TSQLiteRoutine * {
        for (const auto &routine : routines)
            if (routine->Name == QString::fromLatin1(name))
                return routine.get();
        return nullptr;
    };
    const TSQLiteRoutine *mix = find("stelvane_mix");
    ASSERT_NE(mix, nullptr);
    EXPECT_EQ(mix->Kind, rkScalar);
    EXPECT_FALSE(mix->BuiltIn);
    EXPECT_EQ(mix->Encoding, QStringLiteral("utf8"));
    EXPECT_EQ(mix->ArgCountText(), QStringLiteral("any, 1, 2"));
    EXPECT_TRUE(mix->Deterministic());
    EXPECT_FALSE(mix->Innocuous());
    EXPECT_FALSE(mix->DirectOnly());

    const TSQLiteRoutine *direct = find("stelvane_direct");
    ASSERT_NE(direct, nullptr);
    EXPECT_TRUE(direct->DirectOnly());
    EXPECT_TRUE(direct->Subtype());
    EXPECT_TRUE(direct->Innocuous());
    EXPECT_FALSE(direct->Deterministic());
    EXPECT_EQ(direct->ArgCountText(), QStringLiteral("0"));
}

// How SQLite's counts read: -1 any number, -2 - N at least N, -2 itself nothing.
TEST(DatabaseRoutinesBuiltIn, ArgCountTextReadsSQLiteCounts)
{
    // Counts come out in ascending order of SQLite's raw numbers, each once: 2, -1, 1 sorts to -1,
    // 1, 2 and reads "any, 1, 2". For -4 the minimum is -2 + 4 = 2, so it reads "2+" and stands
    // before 0. Repeated counts such as 3, 2, 3 give "2, 3".
    const struct
    {
        QList<qint32> Counts;
        const char *Text;
    } cases[] = {
        {{2, -1, 1}, "any, 1, 2"},
        {{-3}, "1+"},
        {{-4, 0}, "2+, 0"},
        {{-2}, ""},
        {{3, 2, 3}, "2, 3"},
    };
    for (const auto &c : cases) {
        TSQLiteRoutine routine(QStringLiteral("f"), rkScalar);
        for (qint32 count : c.Counts)
            routine.AddArgCount(count);
        EXPECT_EQ(routine.ArgCountText(), QString::fromLatin1(c.Text));
        EXPECT_FALSE(routine.Deterministic()); // no flags read
    }
}

// A reload of the library makes the next read probe again: the 3.34.0 build loaded in
// place of the bundled one has no table list.
TEST(DatabaseRoutinesBuiltIn, CapabilitiesFollowAReloadedLibrary)
{
    DriverTestSupport::TLibraryFolder libraries;
    const QString bundled = libraries.Add(BuildTreePath(BUNDLED_SQLITE_PATH), QStringLiteral("reload_mc.so"));
    const QString old = libraries.Add(BuildTreePath(OLD_SQLITE_PATH), QStringLiteral("reload_334.so"));
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("l.db"));
    ASSERT_EQ(Cli(file, QStringLiteral("create table t(a);")).ExitCode, 0);

    // A driver of the test's own, as swapping its library must not disturb connections that use
    // another driver.
    TSQLite3Driver driver;
    ASSERT_TRUE(driver.sqlite3drv_load_library(bundled));
    {
        // The inner block destroys the connection before the driver unloads the library, so its
        // destructor cannot reach code that is gone.
        TDLSQLiteDatabase db;
        db.SetSQLite3Driver(&driver);
        db.SetFileName(file);
        db.Open();
        // This first read is needed for the second to mean anything: a result kept from here would
        // show up after the reload.
        EXPECT_EQ(db.Capabilities().Bits(), DatabaseRoutinesExpected(TLibrary::Bundled).Bits());
        db.Close();

        // The library is swapped only while the connection is closed, since an open handle belongs
        // to the library that made it.
        ASSERT_TRUE(driver.sqlite3drv_load_library(old));
        db.Open();
        EXPECT_EQ(db.Capabilities().Bits(), DatabaseRoutinesExpected(TLibrary::Old).Bits());
        EXPECT_FALSE(db.HasCapability(lcTableList));
        db.Close();
    }
    driver.sqlite3drv_unload_library();
}
