// The check window offscreen: its Start button follows the switches, Escape leaves a
// running check alone and closes the window once the run is stopped, and a run with
// findings ends on the result page. Files are made by the sqlite3 shell.

#include "View/DatabaseCheck.h"

#include "Common/DatabaseCheckRun.h"
#include "SchemaTreeFixture.h"
#include "SharedFixture.h"
#include "TestEventLoop.h"
#include "Controls/Button.h"
#include "Controls/PageControl.h"
#include "Controls/ToggleSwitch.h"
#include "Data/SQLite3/Database.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using Jorv::System::Tests::RunEventsUntil;
using Stelvane::TfrmDatabaseCheck;

namespace {

// The caller owns the returned database. The tests hand the form a raw pointer to it, so they
// declare the database before the form, and reverse destruction lets the form go first.
std::unique_ptr<Jorv::SQLite3::TDLSQLiteDatabase> OpenCheckFile(const QString &fileName)
{
    auto db = std::make_unique<Jorv::SQLite3::TDLSQLiteDatabase>();
    db->SetSQLite3Driver(&SchemaTreeFixture::BundledDriver());
    db->SetFileName(fileName);
    db->Open();
    return db;
}

} // namespace

TEST(DatabaseCheckWindow, StartNeedsOneSwitchOn)
{
    QTemporaryDir folder;
    SchemaTreeFixture::Shell(folder.filePath(u"a.db"_s), u"create table t(a);"_s);
    auto db = OpenCheckFile(folder.filePath(u"a.db"_s));
    auto form = std::make_unique<TfrmDatabaseCheck>(db.get());
    // The button is tested before the switch goes off, so on the last pass the other switches are
    // already off and a single one must still keep Start enabled.
    for (auto *check : form->Switches()) {
        EXPECT_TRUE(form->StartButton()->isEnabled());
        check->setChecked(false);
    }
    EXPECT_FALSE(form->StartButton()->isEnabled());
    form->Switches()[2]->setChecked(true);
    EXPECT_TRUE(form->StartButton()->isEnabled());
}

TEST(DatabaseCheckWindow, EscapeIsIgnoredWhileRunningAndClosesOnceStopped)
{
    // 400,000 rows with an index on both columns give the check enough work to be still running
    // when Escape arrives. An empty path back means there is no file to check.
    const QString big = SharedFixture(u"check-stop-400k-v1.db"_s, [](const QString &path) {
        SchemaTreeFixture::Shell(
            path, u"create table t(a, b); with recursive c(x) as (select 1 union all select x + 1 from c "
                  "where x < 400000) insert into t select x, randomblob(40) from c; create index ta on t(a); "
                  "create index tb on t(b);"_s);
        return true;
    });
    ASSERT_FALSE(big.isEmpty());
    auto db = OpenCheckFile(big);
    auto form = std::make_unique<TfrmDatabaseCheck>(db.get());
    form->show();
    QTest::mouseClick(form->StartButton(), Qt::LeftButton);
    // No event loop runs between the click and this line, so the click handler itself must put the
    // form into its processing state. Without a running check the Escape steps below would prove
    // nothing.
    ASSERT_TRUE(form->IsProcessing());
    EXPECT_EQ(form->StartButton()->text(), u"Stop"_s);
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    // Nothing waits here for the run to finish: the stop request alone must be enough for the next
    // Escape to close the window.
    form->Run().StopCheck();
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    form.reset(); // waits for the worker
}

TEST(DatabaseCheckWindow, ARunWithFindingsEndsOnTheResultPage)
{
    QTemporaryDir folder;
    // Table p stays empty, so both rows of c point to a missing parent, which makes the two
    // problems expected below. The inserts succeed because SQLite leaves foreign keys unenforced
    // by default.
    SchemaTreeFixture::Shell(folder.filePath(u"a.db"_s),
                             u"create table p(id integer primary key); create table c(p references p); "
                             "insert into c values (1), (2);"_s);
    auto db = OpenCheckFile(folder.filePath(u"a.db"_s));
    auto form = std::make_unique<TfrmDatabaseCheck>(db.get());
    form->show();
    QTest::mouseClick(form->StartButton(), Qt::LeftButton);
    // Waits for the end of processing and for the button to turn from Stop back to Start, since
    // the page and the status are read right after.
    ASSERT_TRUE(RunEventsUntil([&] { return !form->IsProcessing() && form->StartButton()->text() == u"Start"_s; }));
    EXPECT_EQ(form->Pages()->currentIndex(), 1);
    EXPECT_TRUE(form->Run().StatusShown().startsWith(u"Problems found: 2"_s));
}
