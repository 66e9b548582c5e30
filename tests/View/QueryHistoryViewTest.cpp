// The query history window over a history file of its own, with jq as the judge of
// what the file holds after a delete: the summary and order, the search, the commands
// and their enabled states, the grid texts of long, broken and failed runs, and the
// "Record new runs" switch.
#include "ProgramRun.h"

#include "Common/QueryHistory.h"
#include "Common/Settings.h"
#include "Controls/Button.h"
#include "Controls/Edit.h"
#include "Controls/Labels.h"
#include "Controls/MessageDlg.h"
#include "Controls/ToggleSwitch.h"
#include "Data/FieldClasses.h"
#include "Data/MemDataSet.h"
#include "System/Platform/Fields.h"
#include "View/QueryHistoryView.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Stelvane;
using namespace Qt::StringLiterals;

namespace {

// Each test works on its own temporary folder, history file and store. Show() opens the window
// over that store and collects in opened each SQL text the window hands back, while
// FileLinesByJq() reads the file independently of the store's own code.
class QueryHistoryViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The field classes are registered first because the tests read the window's data set
        // through its fields. A fatal assertion on the folder then keeps the store from getting a
        // path in a folder that does not exist.
        Jorv::Data::RegisterDataSetFieldClasses();
        ASSERT_TRUE(folder.isValid());
        file = folder.filePath(u"QueryHistory.jsonl"_s);
        store = std::make_unique<TQueryHistory>(file, 5000);
    }
    void TearDown() override
    {
        // The order matters. The window was given the store by reference, so it has to be gone
        // before store.reset(). No event loop runs at this point to carry out a deferred delete,
        // so the pending ones are delivered by hand; otherwise a window could outlive its store.
        TfrmQueryHistory::CloseQueryHistory();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        store.reset();
    }

    // Runs oldest first; run N has the SQL "select N from tN" on "dbN".
    void AddRuns(int count)
    {
        for (int i = 1; i <= count; ++i) {
            auto entry = std::make_unique<TQueryHistoryEntry>();
            // Time and DurationMs both grow with the run number, so run 5 is the newest and the
            // one that reads "5 ms" in the grid.
            entry->Time = 46000 + i;
            entry->Database = u"db%1"_s.arg(i);
            entry->SQL = u"select %1 from t%1"_s.arg(i);
            entry->DurationMs = i;
            store->Add(std::move(entry));
        }
    }
    TfrmQueryHistory *Show()
    {
        // The callback captures the fixture, so the window must not outlive the test; TearDown
        // sees to that.
        TfrmQueryHistory::ShowQueryHistory(
            [this](QObject *, const QString &SQL) { opened << SQL; }, *store);
        return TfrmQueryHistory::Instance();
    }
    // The "SQL" column's texts from the first row down.
    QStringList ListedSQL(TfrmQueryHistory &form)
    {
        QStringList texts;
        Jorv::Data::TDLMemDataSet *ds = form.DataSet();
        // Walking the rows moves the data set's cursor, and the window's commands work on the
        // current row. The row number is kept and set again afterwards, so a test can list the
        // texts without changing the selection. With no positive row number there is nothing to go
        // back to.
        const int current = ds->RecNo();
        for (ds->First(); !ds->Eof(); ds->Next())
            texts << ds->FieldByName(u"SQL"_s)->DisplayText();
        if (current > 0)
            ds->SetRecNoValue(current);
        return texts;
    }
    // Each line of the file as jq prints it compactly; a line jq cannot read fails.
    QStringList FileLinesByJq()
    {
        const TProgramRun run = RunProgram(u"jq"_s, {u"-c"_s, u"."_s, file});
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. Empty parts are skipped below, since the newline after the last record
        // would otherwise count as one more line.
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        return QString::fromUtf8(run.Output).split(u'\n', Qt::SkipEmptyParts);
    }

    // Declared before the store, so it is destroyed after it and the file's folder outlasts the
    // store.
    QTemporaryDir folder;
    QString file;
    std::unique_ptr<TQueryHistory> store;
    QStringList opened;
};

TEST_F(QueryHistoryViewTest, ListsNewestFirstAndSearchesAfterTheDelay)
{
    AddRuns(5);
    // The file is read while the store is still alive, so this also shows that Add has written
    // each run by the time it returns.
    ASSERT_EQ(FileLinesByJq().size(), 5);
    TfrmQueryHistory *form = Show();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Summary()->text(), u"5 runs"_s);
    EXPECT_EQ(ListedSQL(*form).first(), u"select 5 from t5"_s);
    // ListedSQL has put the cursor back on the first row, so the duration and outcome read here
    // are those of run 5.
    EXPECT_EQ(form->DataSet()->FieldByName(u"Duration"_s)->AsString(), u"5 ms"_s);
    EXPECT_EQ(form->DataSet()->FieldByName(u"Outcome"_s)->AsString(), u"OK"_s);

    // Typing restarts the delay; the list changes only when it runs out.
    form->SearchEdit()->setText(u"DB2"_s);
    EXPECT_TRUE(form->SearchTimer()->isActive());
    EXPECT_EQ(form->SearchTimer()->interval(), TfrmQueryHistory::SearchDelayMs);
    EXPECT_EQ(form->Summary()->text(), u"5 runs"_s);
    form->RefreshList(); // what the delay's end runs
    // Run 2 has the SQL "select 2 from t2" and the database "db2". Finding it by "DB2" shows that
    // the search looks at the database name too and ignores case.
    EXPECT_EQ(form->Summary()->text(), u"1 of 5 runs"_s);
    EXPECT_EQ(ListedSQL(*form), QStringList{u"select 2 from t2"_s});

    // Blanks only: every run, with the plain summary.
    form->SearchEdit()->setText(u"   "_s);
    form->RefreshList();
    EXPECT_EQ(form->Summary()->text(), u"5 runs"_s);
    EXPECT_EQ(ListedSQL(*form).size(), 5);
}

TEST_F(QueryHistoryViewTest, ASearchMatchingTwoShowsTheNewestMatchFirst)
{
    AddRuns(5);
    TfrmQueryHistory *form = Show();
    ASSERT_NE(form, nullptr);
    // These two are added while the window is already open, so the refresh below has to read the
    // store again and not just filter the five runs shown first.
    for (const char *sql : {"update t set a = 1", "update t set a = 2"}) {
        auto entry = std::make_unique<TQueryHistoryEntry>();
        entry->SQL = QString::fromLatin1(sql);
        entry->Database = u"main"_s;
        store->Add(std::move(entry));
    }
    form->SearchEdit()->setText(u"UPDATE"_s);
    form->RefreshList();
    // Five runs plus the two added make seven, and the search text matches two of them.
    EXPECT_EQ(form->Summary()->text(), u"2 of 7 runs"_s);
    EXPECT_EQ(ListedSQL(*form), (QStringList{u"update t set a = 2"_s, u"update t set a = 1"_s}));

    // No row was chosen by the test: after a refresh the first row is current, so both Open and
    // Copy take the newest match.
    form->OpenClick(nullptr);
    EXPECT_EQ(opened, QStringList{u"update t set a = 2"_s});
    form->CopyClick(nullptr);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"update t set a = 2"_s);
}

TEST_F(QueryHistoryViewTest, DeletingTheLastRowSelectsTheNewLastRow)
{
    AddRuns(5);
    TfrmQueryHistory *form = Show();
    ASSERT_NE(form, nullptr);
    // The list runs from newest to oldest, so the last row is run 1.
    form->DataSet()->Last();
    ASSERT_EQ(form->SelectedEntry()->SQL, u"select 1 from t1"_s);
    form->DeleteButton()->click();

    const QStringList lines = FileLinesByJq();
    // The file is checked before the window, so a row that merely left the grid would not pass.
    ASSERT_EQ(lines.size(), 4);
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(u"select 1 from t1"_s)) << line.toStdString();
    EXPECT_EQ(form->Summary()->text(), u"4 runs"_s);
    // Row 5 is gone and the cursor cannot stay there. It moves to row 4, which is run 2, and
    // Delete stays enabled because a row is still selected.
    EXPECT_EQ(form->DataSet()->RecNo(), 4);
    ASSERT_NE(form->SelectedEntry(), nullptr);
    EXPECT_EQ(form->SelectedEntry()->SQL, u"select 2 from t2"_s);
    EXPECT_TRUE(form->DeleteButton()->isEnabled());
}

TEST_F(QueryHistoryViewTest, ClearAllAfterYesLeavesOnlyCloseEnabled)
{
    AddRuns(3);
    TfrmQueryHistory *form = Show();
    ASSERT_NE(form, nullptr);
    QStringList asked;
    QTimer answer;
    // The click on Clear does not return until its question is answered. A timer with interval
    // zero fires inside the message box's own event loop and answers from there, which is why it
    // has to be started before the click.
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *message = qobject_cast<Jorv::Controls::TMessageForm *>(top);
            // The list of top-level widgets includes hidden ones. The visibility check keeps a box
            // that was already answered from being recorded and closed a second time.
            if (message && message->isVisible()) {
                asked << message->Message()->text();
                message->done(Jorv::UI::mrYes);
            }
        }
    });
    answer.start();
    form->ClearButton()->click();
    answer.stop();

    EXPECT_EQ(asked, QStringList{u"Delete the whole query history? This cannot be undone."_s});
    EXPECT_EQ(form->DataSet()->RecordCount(), 0);
    EXPECT_EQ(form->Summary()->text(), u"0 runs"_s);
    // Clearing may either remove the file or leave it empty; the test accepts both.
    EXPECT_TRUE(!QFile::exists(file) || QFile(file).size() == 0);
    for (auto *button : {form->OpenButton(), form->CopyButton(), form->DeleteButton(), form->ClearButton()})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    EXPECT_TRUE(form->CloseButton()->isEnabled());
}

TEST_F(QueryHistoryViewTest, LongBrokenAndFailedRunsFitOneLine)
{
    auto add = [this](const QString &sql, TQueryOutcome outcome, const QString &error, bool truncated) {
        auto entry = std::make_unique<TQueryHistoryEntry>();
        entry->SQL = sql;
        entry->Outcome = outcome;
        entry->ErrorMessage = error;
        entry->Truncated = truncated;
        store->Add(std::move(entry));
    };
    // Every control character becomes one space: the tab gives one, the carriage return and line
    // feed give two. The expected text therefore has two spaces before "from".
    add(u"select\t1\r\nfrom t"_s, qoSucceeded, {}, false);
    // The 400 characters are cut to 300 in the grid, and the note that only the start was kept
    // follows them.
    add(QString(400, u'x'), qoFailed, u"no such table: t"_s, true);
    add(u"select 3"_s, qoCancelled, {}, false);
    TfrmQueryHistory *form = Show();
    ASSERT_NE(form, nullptr);

    EXPECT_EQ(ListedSQL(*form), (QStringList{u"select 3"_s, QString(300, u'x') + u" (only the start was kept)"_s,
                                             u"select 1  from t"_s}));
    QStringList outcomes;
    Jorv::Data::TDLMemDataSet *ds = form->DataSet();
    for (ds->First(); !ds->Eof(); ds->Next())
        outcomes << ds->FieldByName(u"Outcome"_s)->AsString();
    // Newest first again, so the order is the reverse of the add calls. A failed run carries its
    // error message in the outcome text.
    EXPECT_EQ(outcomes, (QStringList{u"Stopped"_s, u"Error: no such table: t"_s, u"OK"_s}));
}

TEST_F(QueryHistoryViewTest, AnEmptyHistoryAndTheRecordSwitch)
{
    TStelvaneSettings &settings = StelvaneSettings();
    // The settings object is shared by the whole process. The test compares with the value it
    // finds instead of assuming one, and its second click puts that value back for the tests that
    // follow.
    const bool recording = settings.QueryHistoryEnabled();
    TfrmQueryHistory *form = Show();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Summary()->text(), u"0 runs"_s);
    EXPECT_EQ(form->DataSet()->RecordCount(), 0);
    EXPECT_FALSE(form->OpenButton()->isEnabled());
    EXPECT_FALSE(form->ClearButton()->isEnabled());
    EXPECT_EQ(form->RecordSwitch()->isChecked(), recording);

    form->RecordSwitch()->click();
    EXPECT_EQ(settings.QueryHistoryEnabled(), !recording);
    form->RecordSwitch()->click();
    EXPECT_EQ(settings.QueryHistoryEnabled(), recording);

    // Shown again: the same window; closed: gone.
    EXPECT_EQ(Show(), form);
    // The instance is gone as soon as the click returns, so form must not be used after this line.
    form->CloseButton()->click();
    EXPECT_EQ(TfrmQueryHistory::Instance(), nullptr);
}

} // namespace
