// The recover engine beside the 3.52 shell's own .recover, whose output piped into the
// sqlite3 shell is the reference of what the recovery extension reaches.
#include "RescueTestSupport.h"

#include "Data/SQLite3/Recover.h"
#include "SQLiteOracle.h"
#include "System/Platform/Exception.h"

#include <QFile>
#include <QTemporaryDir>

using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;
using namespace RescueTestSupport;
using namespace Qt::StringLiterals;

namespace {

// Holds one temporary folder, one source file and one engine for each test. Source is initialised
// through Path, which reads folder, so folder has to stay declared before it; being declared
// first, it is also destroyed last, after the engine.
class RecoverTest : public testing::Test
{
protected:
    QString Path(const QString &Name) const { return folder.filePath(Name); }

    // A failed ASSERT returns from this helper only: the failure is recorded, but the calling test
    // carries on with whatever file exists.
    void Make(const QString &SQL)
    {
        const auto run = Cli(Source, SQL);
        ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    }

    // What the 3.52 shell's .recover with Options, run into a new file, holds.
    QString Reference(const QStringList &Options)
    {
        const QString ref = Path(u"ref.db"_s);
        // The shell takes a dot command with its options as a single argument, hence the join; for
        // example ".recover --lost-and-found lost_and_found". The SQL it prints is then fed to a
        // second shell as standard input.
        const TProgramRun dump = RunProgram(SQLiteOracle::Shell(SQLiteOracle::Source::Bundled),
                                            {Source, (QStringList{u".recover"_s} + Options).join(u' ')});
        EXPECT_EQ(dump.ExitCode, 0) << dump.Errors.constData();
        const TProgramRun load = RunProgram(SQLiteOracle::Shell(SQLiteOracle::Source::Bundled), {ref}, dump.Output);
        EXPECT_EQ(load.ExitCode, 0) << load.Errors.constData();
        return ref;
    }

    // The callbacks are set before the engine starts so that the log holds its first line too. The
    // in-place tests pass an empty Dest together with InPlace.
    void Run(const QString &Dest, bool InPlace = false)
    {
        engine.SetCallback([this](const QString &Text, bool &Continue) { log.Add(Text, Continue); });
        engine.SetOnTotal([this](qint64 Rows) { total = Rows; });
        engine.SQLiteRecover(&Driver(TLibrary::Bundled), Source, Dest, {}, InPlace);
    }

    // A table of 50,000 rows over some 140 pages, and a small one beside it.
    void MakeFixture()
    {
        Make(u"pragma page_size = 4096; create table big(id integer primary key, a text);"
             "with recursive c(x) as (select 1 union all select x + 1 from c where x < 50000)"
             " insert into big select x, printf('%0100d', x) from c;"
             "create table small(a, b); insert into small values (1, 'one'), (2, x'0203');"_s);
    }

    // Offset counts from 0 among the pages of that type in table big. An answer that is no number,
    // such as none when the offset is too large, comes back as 0, which is not a valid page
    // number.
    qint64 PageOf(const QString &Type, int Offset)
    {
        return Ask(Source, u"select pageno from dbstat where name = 'big' and pagetype = '%1' limit 1 offset %2"_s
                               .arg(Type)
                               .arg(Offset))
            .toLongLong();
    }

    QTemporaryDir folder;
    QString Source = Path(u"src.db"_s);
    TSQLiteRecover engine;
    TCollectedLog log;
    qint64 total = -1;
};

} // namespace

TEST_F(RecoverTest, ADamagedLeafGivesWhatTheShellsRecoverGives)
{
    MakeFixture();
    // A leaf holds the rows themselves, so only the rows of this one page are lost; the internal
    // pages still lead to the other leaves.
    ZeroPage(Source, PageOf(u"leaf"_s, 60));
    const QString ref = Reference({});
    const QString dest = Path(u"new.db"_s);
    Run(dest);
    for (const QString &table : {u"big"_s, u"small"_s})
        EXPECT_EQ(CountOf(dest, table), CountOf(ref, table)) << table.toStdString();
    // Shows that the damage did cost rows. Without it, equal counts could also come from a file
    // that was never harmed.
    EXPECT_LT(CountOf(dest, u"big"_s), 50000);
    EXPECT_EQ(Sha3Of(dest, u"small"_s), Sha3Of(ref, u"small"_s));
    EXPECT_EQ(Ask(dest, u"pragma integrity_check"_s), u"ok"_s);
    EXPECT_EQ(engine.Failed(), 0) << log.Text().toStdString();
    EXPECT_EQ(log.Lines.last(), u"Recovery successful!"_s);
    EXPECT_TRUE(log.Holds(u"Statements executed: "_s));
}

TEST_F(RecoverTest, OrphanedPagesGoToTheLostAndFoundTableAsTheShellPutsThem)
{
    MakeFixture();
    // An internal page holds child pointers and keys but no row content, so zeroing it cuts off
    // leaves whose rows are still intact. Those are the orphans this test needs.
    ZeroPage(Source, PageOf(u"internal"_s, 0));
    const QString ref = Reference({u"--lost-and-found"_s, u"lost_and_found"_s});
    const QString dest = Path(u"new.db"_s);
    engine.SetLostAndFound(u"lost_and_found"_s);
    Run(dest);
    // The reference must hold orphans, or the comparison below would also pass with two empty
    // tables, or with two missing ones that both count as -1.
    EXPECT_GT(CountOf(ref, u"lost_and_found"_s), 0);
    EXPECT_EQ(CountOf(dest, u"lost_and_found"_s), CountOf(ref, u"lost_and_found"_s));
    EXPECT_EQ(CountOf(dest, u"big"_s), CountOf(ref, u"big"_s));
    EXPECT_TRUE(log.Holds(u"Orphaned pages will be written to lost_and_found"_s));
}

TEST_F(RecoverTest, InPlaceTheFileIsReplacedAndNoBackupStays)
{
    MakeFixture();
    Run({}, true);
    EXPECT_EQ(CountOf(Source, u"big"_s), 50000);
    EXPECT_EQ(Ask(Source, u"pragma integrity_check"_s), u"ok"_s);
    EXPECT_FALSE(QFile::exists(Source + u".bak"_s));
    EXPECT_FALSE(QFile::exists(Source + u".recovered"_s));
    EXPECT_EQ(log.Lines.last(), u"Recovery successful!"_s);
    // The total covers both tables: 50,000 rows in big and 2 in small.
    EXPECT_EQ(total, 50002);
}

TEST_F(RecoverTest, AStopLeavesTheSourceAsItWas)
{
    MakeFixture();
    const QString digest = Sha256Of(Source);
    // The first line holding this text answers false for Continue, and the log keeps answering
    // false from then on. By that time the engine has begun its output, so the .recovered file is
    // expected to remain beside the untouched source.
    log.StopAt = u"Recovering "_s;
    Run({}, true);
    EXPECT_EQ(Sha256Of(Source), digest);
    EXPECT_TRUE(QFile::exists(Source + u".recovered"_s));
    EXPECT_TRUE(log.Holds(u"Recovery was stopped, so the database has been left as it was."_s));
}

TEST_F(RecoverTest, ALibraryWithoutTheExtensionIsRefusedBeforeAnythingIsTouched)
{
    MakeFixture();
    const QString dest = Path(u"new.db"_s);
    try {
        engine.SQLiteRecover(&Driver(TLibrary::Old), Source, dest, {}, false);
        // Reached only when the call returns normally, so a missing exception fails the test
        // instead of passing unnoticed.
        ADD_FAILURE() << "the old library ran a recovery";
    } catch (const Jorv::System::Exception &E) {
        EXPECT_EQ(E.Message(), u"This SQLite library was built without the recover extension."_s);
    }
    // The refusal has to come before the destination is created, not merely before it is filled.
    EXPECT_FALSE(QFile::exists(dest));
}
