// Which texts the keyset pager seeks on, and why it refuses the others, on a real file
// made by the sqlite3 shell, with the bundled library and with SQLite 3.34. The plan
// it quotes is judged against SQLite's own explain query plan: the shell's (Debian's
// library) and the library's own through its C API.
#include "CursorPagerTestSupport.h"

#include "Data/SQLite3/DriverCodes.h"
#include "Data/SQLite3/KeysetAnalysis.h"
#include "Data/SQLite3/KeysetPager.h"

#include <QRegularExpression>

using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;
using namespace CursorPagerTestSupport;
using namespace Qt::StringLiterals;

namespace {

// One statement put to the pager with the outcome it must give. An empty Key leaves the choice of
// key to the pager, while a filled one is passed on as the named key column. A filled Reason has
// to match the pager's text exactly, so rewording a refusal in the pager breaks the table below.
struct KeysetAnalysisCase
{
    const char *Name;
    QString SQL;
    QString Key;
    QString Reason; // empty: the keyset is available
};

// Runs each TEST_P once per library. Every run builds both database files afresh in its own
// temporary folder, so no test sees another's data.
class KeysetAnalysis : public ::testing::TestWithParam<TLibrary>
{
protected:
    // The tables come in near pairs. For example, t.id is an alias of the rowid, but tp.id
    // (declared int) and tdesc.id (declared integer primary key desc) are not, w has no rowid at
    // all, and in ur an ordinary text column takes the name rowid.
    KeysetAnalysis()
    {
        file = folder.filePath(u"analysis.db"_s);
        EXPECT_EQ(Cli(file, u"create table t(id integer primary key, name text, b real);"
                           "create table u(id integer primary key, tid integer, x text);"
                           "create index u_tid on u(tid);"
                           "create table w(k text primary key, v) without rowid;"
                           "create table tp(id int primary key, v);"
                           "create view vj as select t.id, t.name, u.x from t join u on u.tid = t.id;"
                           "create view vt as select t.* from t join u on u.tid = t.id;"
                           "create view vc as select name as k, id from t;"
                           "create view vo as select id, name from t order by name;"
                           "create view voo as select * from vo;"
                           "create table ur(rowid text, v);"
                           "create table tdesc(id integer primary key desc, v);"
                           "insert into t select value, 'n' || value, value from generate_series(1, 50);"
                           "insert into u select value, value % 10 + 1, 'x' from generate_series(1, 50);"
                           "insert into w select 'k' || value, value from generate_series(1, 50);"_s)
                      .ExitCode,
                  0);
        // The same table name in an attached file, keyed by text there.
        other = folder.filePath(u"other.db"_s);
        // A key check that went by the bare table name would find the main file's t, whose id is
        // an integer primary key, and accept this one. The case "named key of an attached
        // namesake" depends on the two declarations differing.
        EXPECT_EQ(Cli(other, u"create table t(id text primary key, v);"
                            "insert into t values('a', 1), ('b', 2);"_s)
                      .ExitCode,
                  0);
        db = NewConnection(file, GetParam());
        db->Open();
        db->Attach(other, u"other"_s, {});
    }

    // Gives the pager's verdict on a statement: the refusal, or "plan: " and the query plan when
    // it can seek. The key has to be set before Open, because the verdict is read straight after
    // it.
    QString Reason(const QString &sql, const QString &key = {})
    {
        TKeysetCursorPager pager(db.get(), sql, 512);
        pager.SetKeyColumn(key, false);
        pager.Open();
        // Checked for every statement that passes through here: the flag and the text must agree,
        // so a plan is quoted exactly when the keyset is available.
        EXPECT_EQ(pager.KeysetAvailable(), pager.KeysetReason().startsWith(u"plan: "_s));
        return pager.KeysetReason();
    }

    // The detail lines of the library's own explain query plan, through its C API.
    QString LibraryPlan(const QString &sql)
    {
        // Opens a second, read-only handle on the main file with the same driver as db, so the
        // plan comes from the library under test. The attached file is not visible on this handle,
        // so only statements on the main file can be explained.
        TSQLite3Driver &driver = *db->SQLite3Driver();
        sqlite3 *handle = nullptr;
        driver.sqlite3_open_v2(file.toUtf8().constData(), &handle, 1 /* read-only */, nullptr);
        sqlite3_stmt *stmt = nullptr;
        driver.sqlite3_prepare_v2(handle, ("explain query plan " + sql).toUtf8().constData(), -1,
                                  &stmt, nullptr);
        QStringList details;
        // Explain query plan returns id, parent, an unused column and the detail, hence column 3.
        // The text belongs to the statement and is lost at the next step, so it is copied into a
        // QString at once.
        while (driver.sqlite3_step(stmt) == SQLiteRow)
            details.append(QString::fromUtf8(
                reinterpret_cast<const char *>(driver.sqlite3_column_text(stmt, 3))));
        // The statement has to be finalized before the handle is closed, since sqlite3_close
        // refuses a connection that still has one.
        driver.sqlite3_finalize(stmt);
        driver.sqlite3_close(handle);
        return details.join(u" | "_s);
    }

    // Members are destroyed in reverse order, so db goes first and the folder last. Keep folder
    // above db, or the files would be removed while the connection still has them open.
    QTemporaryDir folder;
    QString file;
    QString other;
    std::unique_ptr<TDLSQLiteDatabase> db;
};

} // namespace

TEST_P(KeysetAnalysis, RefusesWhatWouldSkipOrRepeatRows)
{
    // The %1 is filled with the key name case by case, so "k" gives "[k] is not the rowid or
    // INTEGER PRIMARY KEY of a rowid table".
    const QString notRowID = u"[%1] is not the rowid or INTEGER PRIMARY KEY of a rowid table"_s;
    // Whether a key is named changes the answer for the same text. With "order by id desc" and no
    // key, the pager takes over the statement's order and seeks; with id named, Reason asks for
    // ascending order, which contradicts the text, and it is refused.
    const KeysetAnalysisCase cases[] = {
        {"join", u"select * from t join u on u.tid = t.id"_s, {},
         u"the statement joins more than one table"_s},
        {"own limit", u"select * from t limit 10"_s, {}, u"the statement carries its own LIMIT"_s},
        {"compound", u"select id from t union all select id from u"_s, {},
         u"not a simple select (compound, DISTINCT, GROUP BY, subselect or computed column)"_s},
        {"order by not told", u"select * from t order by name"_s, {},
         u"the statement has an ORDER BY the pager was not told about"_s},
        {"without rowid", u"select * from w"_s, {},
         u"no rowid or INTEGER PRIMARY KEY column in the result"_s},
        {"int is no rowid alias", u"select * from tp"_s, {},
         u"no rowid or INTEGER PRIMARY KEY column in the result"_s},
        {"view over a join", u"select * from vj"_s, {}, u"the statement draws on more than one table"_s},
        {"view joins, shows one table", u"select * from vt"_s, {},
         u"the statement reads more than one table"_s},
        {"named text key", u"select * from w"_s, u"k"_s, notRowID.arg(u"k"_s)},
        {"named view column", u"select * from vc"_s, u"k"_s, notRowID.arg(u"k"_s)},
        {"named key of an attached namesake", u"select * from other.t"_s, u"id"_s,
         notRowID.arg(u"id"_s)},
        {"named key not in the result", u"select name from t"_s, u"id"_s,
         u"[id] is not one of the result columns"_s},
        {"one name, two columns", u"select id, name as id from t"_s, u"id"_s,
         u"the name [id] appears more than once in the result and refers to different columns"_s},
        {"named rowid through a view", u"select * from vc"_s, u"id"_s, {}},
        {"one column twice", u"select id, name, id from t"_s, u"id"_s, {}},
        // SQLite 3.34 does not flatten a subquery that has an ORDER BY of its own: the
        // keyed texts read the statement without it.
        {"named key with its own order", u"select * from t order by id"_s, u"id"_s, {}},
        {"named key against its own order", u"select * from t order by id desc"_s, u"id"_s,
         u"the statement orders its rows otherwise than by [id] asc"_s},
        {"own order by the rowid key", u"select * from t order by id desc"_s, {}, {}},
        {"own order by the key, quoted", u"select id, name from t order by [id] asc"_s, {}, {}},
        // The table dataset's own select: the rowid first under its own name.
        {"own order by another name of the rowid",
         u"select rowid as rowid, [id], [name] from t\r\n ORDER BY [id] DESC"_s, {}, {}},
        {"own order by the key and more", u"select * from t order by id, name"_s, {},
         u"the statement has an ORDER BY the pager was not told about"_s},
        {"own order by a renamed column", u"select name as id, id as k from t order by id"_s, {},
         u"the statement has an ORDER BY the pager was not told about"_s},
        {"view with an order of its own", u"select * from vo"_s, {},
         u"the view [vo] gives its rows an order of its own"_s},
        {"view over a view with an order", u"select id from voo"_s, {},
         u"the view [vo] gives its rows an order of its own"_s},
        {"a column named rowid", u"select * from ur"_s, {},
         u"no rowid or INTEGER PRIMARY KEY column in the result"_s},
        {"named column named rowid", u"select * from ur"_s, u"rowid"_s, notRowID.arg(u"rowid"_s)},
        {"primary key desc is no rowid alias", u"select * from tdesc"_s, {},
         u"no rowid or INTEGER PRIMARY KEY column in the result"_s},
        {"rowid beside a descending key", u"select rowid, * from tdesc"_s, {}, {}},
    };
    for (const KeysetAnalysisCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString reason = Reason(c.SQL, c.Key);
        // The plan's wording differs between libraries, so an accepted statement is only checked
        // for the prefix here; the exact plan is compared in the next test.
        if (c.Reason.isEmpty())
            EXPECT_TRUE(reason.startsWith(u"plan: "_s)) << reason.toStdString();
        else
            EXPECT_EQ(reason, c.Reason);
    }
}

TEST_P(KeysetAnalysis, QuotesThePlanSQLiteGivesForTheSeek)
{
    // The blank and semicolon at the end are deliberate: the text is wrapped in a subquery, where
    // a semicolon would be a syntax error, so it must be gone from the seek text below.
    TKeysetCursorPager pager(db.get(), u"select * from t ;"_s, 512);
    pager.Open();
    // The comparison is >= and not >, so the row holding the bound key is itself the first row of
    // the window.
    const QString seek = u"select * from (select * from t) where [id] >= ? order by [id] asc limit ?"_s;
    EXPECT_EQ(pager.SeekSQL(), seek);
    EXPECT_EQ(pager.KeyColumn(), u"id"_s);
    EXPECT_FALSE(pager.SelectsRows());
    EXPECT_EQ(pager.KeysetReason(), u"plan: "_s + LibraryPlan(seek));
    EXPECT_TRUE(pager.KeysetReason().contains(u"SEARCH"_s));
    // Only the bundled library is held against the shell, as SQLite 3.34 words its plan lines
    // differently.
    if (GetParam() == TLibrary::Bundled) {
        // The shell's tree drawing aside, Debian's 3.40 words the plan as 3.53 does.
        const QStringList lines = ShellRows(file, u"explain query plan "_s + seek);
        // The shell prints a QUERY PLAN heading and then one line for each step; two lines mean
        // that the seek is a single step, with no separate sort.
        ASSERT_EQ(lines.size(), 2);
        QString line = lines.at(1);
        line.remove(QRegularExpression(u"^[|`]--"_s));
        EXPECT_EQ(pager.KeysetReason(), u"plan: "_s + line);
    }
    EXPECT_EQ(pager.StrategyDescription(),
              u"keyset + cache (proposed) -- key [id], cache 4 windows, walk limit 4096 rows"_s);
}

TEST(KeysetAnalysisTexts, EveryTextPutsThePagersParametersLast)
{
    // The key name holds a closing bracket, which must be doubled inside [ ]: i]d becomes [i]]d].
    // Left single, it would end the name early.
    const TKeysetSQL asc(u"select * from t where a = ?1;"_s, u"i]d"_s, false);
    // Looking back reverses both the comparison and the order, so the limit keeps the nearest
    // earlier keys. With keys 10, 20, 30, 40, a bound key of 40 and a limit of 2, it gives 30 and
    // then 20.
    EXPECT_EQ(asc.KeyBefore(),
              u"select [i]]d] from (select * from t where a = ?1) where [i]]d] < ? order by [i]]d] desc limit ?"_s);
    EXPECT_EQ(asc.KeyLast(), u"select [i]]d] from (select * from t where a = ?1) order by [i]]d] desc limit ?"_s);
    // The number of keys ahead of a key is its row number counted from zero: among 10, 20 and 30,
    // the key 30 has two before it and is row 2.
    EXPECT_EQ(asc.RowOfKey(), u"select count(*) from (select * from t where a = ?1) where [i]]d] < ?"_s);
    EXPECT_EQ(asc.Count(true),
              u"select count(*) from (select * from t where a = ?1) where [i]]d] is not null"_s);
    // A descending key mirrors every comparison: the seek uses <= and the look back uses > with
    // ascending order.
    const TKeysetSQL desc(u"select * from t"_s, u"id"_s, true);
    EXPECT_EQ(desc.Seek(), u"select * from (select * from t) where [id] <= ? order by [id] desc limit ?"_s);
    EXPECT_EQ(desc.KeyBefore(), u"select [id] from (select * from t) where [id] > ? order by [id] asc limit ?"_s);
    EXPECT_EQ(desc.Ladder(), u"select [id] from (select * from t) order by [id] desc"_s);

    // SQLite numbers the pager's "?" after the text's own highest index.
    TSQLite3Driver &driver = Driver(TLibrary::Bundled);
    sqlite3 *handle = nullptr;
    ASSERT_EQ(driver.sqlite3_open_v2(":memory:", &handle, 6 /* read-write, create */, nullptr), 0);
    // The table must exist before the loop, because preparing a statement resolves its table and
    // column names.
    driver.sqlite3_exec(handle, "create table t(id integer primary key, a)", nullptr, nullptr, nullptr);
    // The number beside each text is the index expected for the first of the pager's two
    // parameters. With ?5 in the text, the two plain "?" become 6 and 7, so 6 is expected although
    // indexes 1 to 4 are never used.
    for (const auto &[text, first] : {std::pair{u"select * from t where a = ?1"_s, 2},
                                      std::pair{u"select * from t where a = ?5"_s, 6},
                                      std::pair{u"select * from t"_s, 1}}) {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray seek = TKeysetSQL(text, u"id"_s, false).Seek().toUtf8();
        ASSERT_EQ(driver.sqlite3_prepare_v2(handle, seek.constData(), -1, &stmt, nullptr), 0);
        EXPECT_EQ(TrailingParamIndex(driver, stmt, 2), first) << text.toStdString();
        driver.sqlite3_finalize(stmt);
    }
    driver.sqlite3_close(handle);
}

INSTANTIATE_TEST_SUITE_P(Libraries, KeysetAnalysis,
                         ::testing::Values(TLibrary::Bundled, TLibrary::Old),
                         [](const auto &info) {
                             // Gives the runs readable names in place of the index that gtest
                             // would add.
                             return info.param == TLibrary::Bundled ? "Bundled" : "Old";
                         });
