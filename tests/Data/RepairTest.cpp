// The repair engine on files made by the sqlite3 shell and damaged as files come
// damaged; the shell judges what the new file holds.
#include "RescueTestSupport.h"

#include "Data/SQLite3/Recover.h"
#include "Data/SQLite3/Repair.h"
#include "System/Platform/Exception.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;
using namespace RescueTestSupport;
using namespace Qt::StringLiterals;

namespace {

// Tables of every kind of name and value, a trigger-fed log, an index and a view.
const QString RepairFixtureSQL = u"pragma page_size = 4096;"
    "create table big(id integer primary key, a text);"
    "with recursive c(x) as (select 1 union all select x + 1 from c where x < 50000)"
    " insert into big select x, printf('%0100d', x) from c;"
    "create table other(x, y real, z blob);"
    "with recursive c(x) as (select 1 union all select x + 1 from c where x < 2000)"
    " insert into other select case when x % 3 = 0 then 'x' || x else x end, x / 7.0,"
    " case when x % 5 = 0 then zeroblob(0) else randomblob(x % 40) end from c;"
    "create index other_x on other(x);"
    "create view other_view as select * from other;"
    "create table \"a.b\"(v); insert into \"a.b\" values (1), ('two'), (null);"
    "create table \"[t]\"(\"[x]\", y); insert into \"[t]\" values (1, 2), (3, 4);"
    "create table feed(v); create table feed_log(n);"
    "create trigger feed_logging after insert on feed begin insert into feed_log values (new.v); end;"
    "with recursive c(x) as (select 1 union all select x + 1 from c where x < 300)"
    " insert into feed select x from c;"_s;

// Table checked(x) of 300 rows whose stored CREATE gained a CHECK that rows 100, 200
// and 300 break: the new database refuses exactly those.
const QString RefusedRowsSQL = u"create table checked(x);"
    "with recursive c(x) as (select 1 union all select x + 1 from c where x < 300)"
    " insert into checked select x from c;"
    "pragma writable_schema = on;"
    "update sqlite_master set sql = 'CREATE TABLE checked(x CHECK (x % 100 <> 0))' where name = 'checked';"_s;

// Runs one repair engine on a file in a temporary folder and records what it reports. before and
// after count the calls of the two hooks, while before_ is an optional action a test plants to run
// inside the first hook. folder is declared ahead of Source because Source's initialiser uses it.
class RepairTest : public testing::Test
{
protected:
    QString Path(const QString &Name) const { return folder.filePath(Name); }

    void Make(const QString &SQL)
    {
        const auto run = Cli(Source, SQL);
        ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    }

    // Hooks and options are set before SQLiteRepair is called. Row identities are preserved here,
    // and the tests read places and totals from the log, total and position afterwards.
    void Run(const QString &Dest, bool InPlace)
    {
        engine.SetCallback([this](const QString &Text, bool &Continue) { log.Add(Text, Continue); });
        engine.SetOnTotal([this](qint64 Records) { total = Records; });
        engine.SetOnProgress([this](qint64 Position) { position = Position; });
        engine.SetPreserveRowID(true);
        engine.SetBeforeRepair([this] {
            // Counted before the planted action runs, so a before_ that throws still shows up as
            // one call.
            ++before;
            if (before_)
                before_();
        });
        engine.SetAfterRepair([this] { ++after; });
        engine.SQLiteRepair(&Driver(TLibrary::Bundled), Source, Dest, {}, InPlace);
    }

    QTemporaryDir folder;
    QString Source = Path(u"src.db"_s);
    TSQLiteRepair engine;
    TCollectedLog log;
    qint64 total = -1;
    qint64 position = 0;
    int before = 0;
    int after = 0;
    std::function<void()> before_;
};

} // namespace

TEST_F(RepairTest, ADamagedPageCostsOnlyItsRowsAndEveryOtherTableComesThroughWhole)
{
    Make(RepairFixtureSQL);
    // The rows go in first and the CHECK is written into the stored SQL afterwards, so the source
    // keeps 300 rows that a table built from that SQL would not accept in full.
    Make(RefusedRowsSQL);
    // The shell separates columns with a bar, so the answer is page number and cell count in one
    // string, and the split must give two parts. In a table leaf one cell is one row, which makes
    // ncell the number of rows the zeroed page will cost.
    const QStringList leaf =
        Ask(Source, u"select pageno, ncell from dbstat where name = 'big' and pagetype = 'leaf' limit 1 offset 100"_s)
            .split(u'|');
    ASSERT_EQ(leaf.size(), 2);
    ZeroPage(Source, leaf[0].toLongLong());
    const qint64 lostRows = leaf[1].toLongLong();
    ASSERT_GT(lostRows, 0);
    // Guards the test itself: the source must really be damaged, or the results below would prove
    // nothing.
    ASSERT_NE(Ask(Source, u"pragma integrity_check"_s), u"ok"_s);

    const QString dest = Path(u"new.db"_s);
    Run(dest, false);

    EXPECT_EQ(Ask(dest, u"pragma integrity_check"_s), u"ok"_s);
    for (const QString &table : {u"other"_s, u"a.b"_s, u"[t]"_s, u"feed"_s, u"feed_log"_s})
        EXPECT_EQ(Sha3Of(dest, table), Sha3Of(Source, table)) << table.toStdString();
    // The trigger came after its table's rows: the log was not fed a second time.
    EXPECT_EQ(CountOf(dest, u"feed_log"_s), 300);
    EXPECT_EQ(Ask(dest, u"select count(*) from sqlite_master where name in ('other_x', 'other_view', 'feed_logging')"_s),
              u"3"_s);
    // The rows past the damaged page were reached by their row identity.
    EXPECT_EQ(CountOf(dest, u"big"_s), 50000 - lostRows);
    EXPECT_EQ(Ask(dest, u"select max(id) from big"_s), u"50000"_s);

    // The refused rows, at their places in the table.
    EXPECT_EQ(engine.SkippedRecords(), 3);
    EXPECT_EQ(CountOf(dest, u"checked"_s) + engine.SkippedRecords(), CountOf(Source, u"checked"_s));
    for (const char *place : {"Skipped record 100: ", "Skipped record 200: ", "Skipped record 300: "})
        EXPECT_TRUE(log.Holds(QString::fromLatin1(place))) << log.Text().toStdString();
    // Skipped rows and failed objects are counted apart: a table that loses rows to a constraint
    // still counts as copied.
    EXPECT_EQ(engine.FailedObjects(), 0) << log.Text().toStdString();
    EXPECT_EQ(log.Lines.last(), u"Repair finished with problems: 3 record(s) skipped, 0 object(s) not copied."_s);

    // The count covers what the damaged file still counts; the progress ends at what
    // was copied.
    qint64 counted = 0;
    qint64 copied = 0;
    for (const QString &table :
         {u"big"_s, u"other"_s, u"a.b"_s, u"[t]"_s, u"feed"_s, u"feed_log"_s, u"checked"_s}) {
        // CountOf answers -1 when the shell gives no number, as it may for a table with a damaged
        // page. Raising that to 0 keeps one uncountable table from lowering the sum of the others.
        counted += std::max<qint64>(CountOf(Source, table), 0);
        copied += CountOf(dest, table);
    }
    EXPECT_EQ(total, counted);
    EXPECT_EQ(position, copied);
    // The hook belongs to replacing the source, so a repair into a separate file must not call it.
    EXPECT_EQ(before, 0);
}

TEST_F(RepairTest, AUserTableNamedLikeAShadowTableIsCopiedAndTheVirtualTableRefilled)
{
    // FTS5 keeps its own tables under the virtual table's name plus an underscore, such as
    // docs_data. docs_archive has the same prefix but is ordinary user data, so a test by prefix
    // alone would drop it.
    Make(u"create virtual table docs using fts5(body);"
         "insert into docs values ('hello world'), ('hello there'), ('bye');"
         "create table docs_archive(a); insert into docs_archive values (1), (2);"_s);
    const QString dest = Path(u"new.db"_s);
    Run(dest, false);
    EXPECT_EQ(Sha3Of(dest, u"docs_archive"_s), Sha3Of(Source, u"docs_archive"_s));
    // Uses MATCH, which needs a working full-text index. Two of the three rows hold "hello", so 2
    // shows that the index was filled along with the text.
    EXPECT_EQ(Ask(dest, u"select count(*) from docs where docs match 'hello'"_s), u"2"_s);
    EXPECT_TRUE(log.Holds(u"Virtual tables: docs"_s));
    EXPECT_EQ(log.Lines.last(), u"Repair successful!"_s) << log.Text().toStdString();
}

// A stored CREATE that carries more than its object: nothing of it runs.
struct TCraftedCase
{
    const char *Name;
    const char *StoredSQL; // %1: the folder
};

// Builds a source in which the stored SQL of table t is replaced by the case's text, while table u
// stays ordinary. Both engines run on the same cases: u shows what survives, and the folder shows
// whether the extra statement took effect.
class RescueCraftedSchema : public testing::TestWithParam<TCraftedCase>
{
protected:
    void SetUp() override
    {
        // The path can be filled in only here, because the temporary folder does not exist when
        // the cases are listed.
        const QString stored = QString::fromUtf8(GetParam().StoredSQL).arg(folder.path());
        const auto run = Cli(Source, u"create table t(a); insert into t values (1); create table u(b);"
                                     "insert into u values (2); pragma writable_schema = on;"
                                     "update sqlite_master set sql = "_s
                                         + ShellText(stored) + u" where name = 't';"_s);
        ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    }
    void ExpectNothingRan() const
    {
        // SQLite creates the file of a database it attaches, so an ATTACH that ran would leave
        // x.db in the folder.
        EXPECT_FALSE(QFile::exists(folder.filePath(u"x.db"_s)));
        EXPECT_FALSE(QFile::exists(folder.filePath(u"ran"_s)));
    }

    QTemporaryDir folder;
    QString Source = folder.filePath(u"src.db"_s);
    QString Dest = folder.filePath(u"new.db"_s);
    TCollectedLog log;
};

// The repair treats the crafted object as one failure and goes on: t is named in the log, and u
// must arrive with the same digest.
TEST_P(RescueCraftedSchema, RepairLeavesTheObjectOutAndSaysWhy)
{
    TSQLiteRepair engine;
    engine.SetCallback([this](const QString &Text, bool &Continue) { log.Add(Text, Continue); });
    engine.SQLiteRepair(&Driver(TLibrary::Bundled), Source, Dest, {}, false);
    ExpectNothingRan();
    EXPECT_EQ(engine.FailedObjects(), 1);
    EXPECT_TRUE(log.Holds(u"Could not copy t: "_s)) << log.Text().toStdString();
    EXPECT_EQ(Sha3Of(Dest, u"u"_s), Sha3Of(Source, u"u"_s));
}

// Unlike the repair, the recovery refuses the whole file with an exception, and it does so before
// a destination exists.
TEST_P(RescueCraftedSchema, RecoverIsNotStarted)
{
    TSQLiteRecover engine;
    engine.SetCallback([this](const QString &Text, bool &Continue) { log.Add(Text, Continue); });
    try {
        engine.SQLiteRecover(&Driver(TLibrary::Bundled), Source, Dest, {}, false);
        ADD_FAILURE() << "the recovery ran: " << log.Text().toStdString();
    } catch (const Jorv::System::Exception &E) {
        EXPECT_TRUE(E.Message().contains(u"holds more than one statement"_s)) << E.Message().toStdString();
    }
    ExpectNothingRan();
    EXPECT_FALSE(QFile::exists(Dest));
}

// The third case puts a semicolon inside a comment and a line comment before the ATTACH, so
// searching for the first semicolon or reading only one line would misjudge where the CREATE ends.
// The last argument turns Name into the test's suffix, so names must consist of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RescueCraftedSchema,
    testing::Values(TCraftedCase{"AttachAfterTheCreate", "CREATE TABLE t(a); ATTACH '%1/x.db' AS x"},
                    TCraftedCase{"LoadExtensionAfterTheCreate",
                                 "CREATE TABLE t(a); select load_extension('%1/ran')"},
                    TCraftedCase{"AttachBehindAComment", "CREATE TABLE t(a) /* ; */; -- x\n ATTACH '%1/x.db' AS x"}),
    [](const testing::TestParamInfo<TCraftedCase> &Info) { return std::string(Info.param.Name); });

// --- In place ------------------------------------------------------------------------

// What keeps the original file where it is, and how a test brings it about.
struct TRefusedSwapCase
{
    const char *Name;
    const char *Prepare; // SQL run on the file first, may be empty
    // Returns an object that keeps the file in use for as long as the pointer lives.
    // shared_ptr<void> lets a shell process and a database connection share one type, and each is
    // still destroyed properly.
    std::function<std::shared_ptr<void>(const QString &FileName)> Hold;
    // When true, the hook that runs before the swap throws, instead of something holding the file.
    bool CloseRefused = false;
};

// Takes the file, engine and counters from RepairTest and adds only the parameter, so Run and the
// hooks work as in the plain tests.
class RepairInPlaceRefused : public RepairTest, public testing::WithParamInterface<TRefusedSwapCase>
{
};

using RepairInPlace = RepairTest;

TEST_P(RepairInPlaceRefused, TheSourceStaysAsItWasAndTheCopyIsKept)
{
    Make(u"create table t(a); insert into t values (1), (2);"_s);
    if (*GetParam().Prepare)
        Make(QString::fromUtf8(GetParam().Prepare));
    // Has to stay a named local: it must outlive Run, since releasing it would free the file and
    // let the swap go ahead.
    const std::shared_ptr<void> holder = GetParam().Hold ? GetParam().Hold(Source) : nullptr;
    if (GetParam().CloseRefused)
        before_ = [] { throw Jorv::System::Exception(u"The database stays open."_s); };
    // Taken after the preparation and the holder have done their work, so that a difference can
    // only arise from the repair onwards.
    const QString digest = Sha256Of(Source);
    Run({}, true);
    EXPECT_EQ(Sha256Of(Source), digest);
    EXPECT_TRUE(QFile::exists(Source + u".repaired"_s));
    EXPECT_FALSE(QFile::exists(Source + u".bak"_s));
    // Two kinds of refusal reach the log differently: a throwing hook shows its own message, while
    // a file in use is reported as not replaceable.
    EXPECT_TRUE(log.Holds(GetParam().CloseRefused ? u"The database stays open."_s : u"cannot be replaced"_s))
        << log.Text().toStdString();
    // Both hooks run exactly once even though the swap fails, including the case where the first
    // one throws. An owner that closed its database in the first hook can therefore rely on the
    // second.
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(log.Lines.last(), u"The repaired database has been saved to "_s + Source + u".repaired"_s)
        << log.Text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RepairInPlaceRefused,
    testing::Values(
        TRefusedSwapCase{"WalFileBeside", "pragma journal_mode = wal;",
                         [](const QString &FileName) {
                             // The insert goes to the write-ahead log, and the shell's open
                             // connection keeps that side file from being removed, as closing the
                             // last connection normally would.
                             return std::make_shared<THeldShell>(FileName, u"insert into t values (3);"_s);
                         }},
        TRefusedSwapCase{"ReadTransactionInAnotherProgram", "",
                         [](const QString &FileName) {
                             // A plain BEGIN takes no lock yet; the select starts the read
                             // transaction, which then stays open because no commit follows.
                             return std::make_shared<THeldShell>(FileName, u"begin; select count(*) from t;"_s);
                         }},
        TRefusedSwapCase{"StillOpenInThisProgram", "",
                         [](const QString &FileName) -> std::shared_ptr<void> {
                             std::shared_ptr<TDLSQLiteDatabase> db = NewConnection(FileName);
                             // The connection has to be opened, since an unopened one would not
                             // hold the file. Returning db hands its ownership to the test's
                             // holder.
                             db->Open();
                             return db;
                         }},
        TRefusedSwapCase{"CloseRefused", "", nullptr, true}),
    [](const testing::TestParamInfo<TRefusedSwapCase> &Info) { return std::string(Info.param.Name); });

// Skipped rows make the old file the only place where they still exist, so it has to stay as .bak:
// 300 rows there against 297 in the new file. A run without losses deletes it instead, as the next
// test shows.
TEST_F(RepairInPlace, ARowsSkippedRunKeepsTheOldFileBesideTheNewOne)
{
    Make(RefusedRowsSQL);
    Run({}, true);
    EXPECT_EQ(CountOf(Source, u"checked"_s), 297);
    EXPECT_EQ(CountOf(Source + u".bak"_s, u"checked"_s), 300);
    EXPECT_TRUE(log.Holds(Source + u".bak"_s)) << log.Text().toStdString();
    EXPECT_EQ(log.Lines.last(), u"Repair finished with problems: 3 record(s) skipped, 0 object(s) not copied."_s);
    EXPECT_EQ(after, 1);
}

TEST_F(RepairInPlace, NamesTakenAlreadyGetTheNextNumber)
{
    Make(u"create table t(a); insert into t values (1);"_s);
    // Occupies both names the engine would choose first. The text inside lets the end of the test
    // tell whether either file was overwritten.
    for (const QString &taken : {Source + u".repaired"_s, Source + u".bak"_s}) {
        QFile file(taken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    Run({}, true);
    EXPECT_TRUE(log.Holds(u"Renaming source database \"src.db\" to \"src.db.bak_1\""_s)) << log.Text().toStdString();
    EXPECT_TRUE(log.Holds(u"Renaming temporary database \"src.db.repaired_1\" to \"src.db\""_s));
    EXPECT_TRUE(log.Holds(u"Deleting old database \"src.db.bak_1\""_s));
    EXPECT_EQ(log.Lines.last(), u"Repair successful!"_s);
    // The numbered files are the engine's own and must be gone after success: the temporary one
    // through its renaming, the old database through deletion.
    EXPECT_FALSE(QFile::exists(Source + u".bak_1"_s));
    EXPECT_FALSE(QFile::exists(Source + u".repaired_1"_s));
    for (const QString &taken : {Source + u".repaired"_s, Source + u".bak"_s}) {
        QFile file(taken);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "keep");
    }
    EXPECT_EQ(CountOf(Source, u"t"_s), 1);
    EXPECT_EQ(Ask(Source, u"pragma integrity_check"_s), u"ok"_s);
}

TEST_F(RepairInPlace, AStopLeavesTheSourceAndThePartialCopy)
{
    Make(u"create table t(a); insert into t values (1);"_s);
    const QString digest = Sha256Of(Source);
    // The stop comes while a table is being copied, after the new file was created but before the
    // swap. That is why the .repaired file exists while both hook counters remain 0.
    log.StopAt = u"Copying table"_s;
    Run({}, true);
    EXPECT_EQ(Sha256Of(Source), digest);
    EXPECT_TRUE(QFile::exists(Source + u".repaired"_s));
    EXPECT_EQ(log.Lines.last(), u"Repair aborted!"_s);
    EXPECT_EQ(before, 0);
    EXPECT_EQ(after, 0);
}

// --- The same file under another name ---------------------------------------------------

struct TSameFileCase
{
    const char *Name;
    // A function rather than a string, because the path depends on a temporary folder that is made
    // when the test runs.
    std::function<QString(const QDir &Folder)> Target;
    bool Same;
};

class RescueSameFile : public testing::TestWithParam<TSameFileCase>
{
};

TEST_P(RescueSameFile, NamesThatReachTheDatabaseOrItsSideFilesAreTheDatabase)
{
    QTemporaryDir folder;
    const QDir dir(folder.path());
    ASSERT_EQ(Cli(dir.filePath(u"db.db"_s), u"create table t(a);"_s).ExitCode, 0);
    // The folder x must really exist, or a path through "x/.." would not resolve in the file
    // system.
    ASSERT_TRUE(dir.mkdir(u"x"_s));
    // QFile::link takes the existing file first and the new link's name second.
    ASSERT_TRUE(QFile::link(dir.filePath(u"db.db"_s), dir.filePath(u"link.db"_s)));
    EXPECT_EQ(IsDatabaseOrSideFile(dir.filePath(u"db.db"_s), GetParam().Target(dir)), GetParam().Same);
}

// The journal case names a file that does not exist, so it cannot be settled by comparing two
// files on disk; the name has to be resolved and matched. The last case also begins with "db" but
// is a separate file, which guards against matching by prefix.
INSTANTIATE_TEST_SUITE_P(
    Cases, RescueSameFile,
    testing::Values(
        TSameFileCase{"ThroughAFolderAndBack",
                      [](const QDir &D) { return D.path() + u"/./x/../db.db"_s; }, true},
        TSameFileCase{"ThroughASymbolicLink", [](const QDir &D) { return D.filePath(u"link.db"_s); }, true},
        TSameFileCase{"ItsJournalNotThereYet", [](const QDir &D) { return D.filePath(u"x/../db.db-journal"_s); },
                      true},
        TSameFileCase{"AnotherFile", [](const QDir &D) { return D.filePath(u"db_repaired.db"_s); }, false}),
    [](const testing::TestParamInfo<TSameFileCase> &Info) { return std::string(Info.param.Name); });

// --- A keyed database --------------------------------------------------------------------

TEST(RescueKeyedDatabase, BothEnginesReadTheKeyedFileAndKeyTheNewOneWithTheSameBytes)
{
    QTemporaryDir folder;
    const QString source = folder.filePath(u"keyed.db"_s);
    const QByteArray key("s3cret key");
    {
        // The inner block releases this connection before either engine opens the file.
        auto db = NewConnection(source);
        db->CreateDatabase(0, 4096, u"UTF-8"_s, key);
        db->Execute(u"create table t(a); insert into t values (1), (2), (3)"_s);
    }
    // Answers the rows as one string, or "unreadable" when opening or querying throws. Both steps
    // sit in the try because a wrong or missing key may show only when the first page is read. The
    // key is set before Open so that it applies from that first read.
    const auto rowsWith = [](const QString &FileName, const QByteArray &Key) -> QString {
        auto db = NewConnection(FileName);
        if (!Key.isEmpty())
            db->SetEncryptionKeys(u"main"_s, Key);
        try {
            db->Open();
            return db->GetStringValue(u"select group_concat(a) from t"_s);
        } catch (const std::exception &) {
            return u"unreadable"_s;
        }
    };
    const QString repaired = folder.filePath(u"repaired.db"_s);
    TSQLiteRepair repair;
    repair.SQLiteRepair(&Driver(TLibrary::Bundled), source, repaired, key, false);
    const QString recovered = folder.filePath(u"recovered.db"_s);
    TSQLiteRecover recover;
    recover.SQLiteRecover(&Driver(TLibrary::Bundled), source, recovered, key, false);
    // Each new file is read twice. The right key must give the three rows, and no key must fail;
    // without the second check, a copy written unencrypted could go unnoticed.
    for (const QString &made : {repaired, recovered}) {
        EXPECT_EQ(rowsWith(made, key), u"1,2,3"_s) << made.toStdString();
        EXPECT_EQ(rowsWith(made, {}), u"unreadable"_s) << made.toStdString();
    }
}
