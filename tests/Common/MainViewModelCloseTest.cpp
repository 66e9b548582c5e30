// The questions the main view model asks before the main window closes, answered in
// the program's own option dialog, with the effects checked where they land: the
// database file as Debian's sqlite3 shell reads it, the tab files in the settings
// folder and the stored tab list.

#include "MainViewModelTestSupport.h"
#include "ProgramRun.h"

#include "Common/DataViewModel.h"
#include "Common/SQLViewModel.h"
#include "Common/SettingsFile.h"

#include <QDialog>

using namespace MainViewModelTest;
using Stelvane::TStelvaneMainViewModel;

namespace {

// Runs in a process of its own, so it sees what is committed to the file and nothing that is
// pending in the program's connection. Trimming drops the line end, which lets a single value be
// compared directly.
QString Shell(const QString &file, const QString &sql)
{
    const TProgramRun run = RunProgram(QStringLiteral("sqlite3"), {file, sql});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    return QString::fromUtf8(run.Output).trimmed();
}

// Returns the first page of the data kind; the cast gives null for the other kinds. The result is
// null when there is no such page, and the caller here dereferences it at once.
Stelvane::TStelvaneDataViewModel *DataPage(TStelvaneMainViewModel &main)
{
    for (qsizetype i = 0; i < main.ViewModels()->Count(); ++i) {
        if (auto *page = qobject_cast<Stelvane::TStelvaneDataViewModel *>(main.ViewModels()->Items(i)))
            return page;
    }
    return nullptr;
}

} // namespace

// A TDialogAnswerer is created before each question with the button it should press, and it counts
// what it was asked. Where a test asks twice, blocks keep the answerers apart, so that the second
// question meets its own answer and its own count.
class ClosingQuestions : public MainViewModelFixture
{
protected:
    // Starts from true, so a false result can only come from the view model's own decision.
    bool AskToClose(TStelvaneMainViewModel &main)
    {
        bool canClose = true;
        main.ViewCloseQuery(nullptr, canClose);
        return canClose;
    }
};

TEST_F(ClosingQuestions, AnOpenModalDialogKeepsTheWindowWithoutAQuestion)
{
    TTestMainViewModel &main = MakeMain();
    // Unsaved text would normally lead to a question. Without it, a count of 0 would prove nothing
    // about the open dialog.
    main.SQLPages().first()->SetSQL(QStringLiteral("select 1;"));
    QDialog dialog;
    dialog.setModal(true);
    // Shown and not executed, because exec would block the test here until the dialog closed.
    dialog.show();
    TDialogAnswerer answerer(QStringLiteral("Save"));
    EXPECT_FALSE(AskToClose(main));
    dialog.hide();
    EXPECT_EQ(answerer.Asked(), 0);
}

// Follows one unposted edit through both answers. Field, table state and file are checked each
// time, since the edit lives in the data set until it is posted.
TEST_F(ClosingQuestions, CancelKeepsAPendingEditAndApplyPostsIt)
{
    const QString file = Path(QStringLiteral("data.db"));
    Shell(file, QStringLiteral("create table t(id integer primary key, x); insert into t values(1, 'old');"));
    TTestMainViewModel &main = MakeMain();
    QStringList failures;
    Jorv::SQLite3::TDLSQLiteMetadata *metadata =
        main.MetadataList()->OpenDatabase(file, QString(), false, {}, failures);
    Jorv::SQLite3::TDLTable *table = DataPage(main)->DataSet();
    // The page's own table is used, as that is where the view model looks for pending changes.
    table->SetDatabase(metadata->Database());
    table->SetTableName(QStringLiteral("t"));
    table->Open();
    // Leaves the record in dsEdit with a changed field. Nothing calls Post, so the file still
    // holds "old".
    table->Edit();
    table->FieldByName(QStringLiteral("x"))->SetAsString(QStringLiteral("edited"));
    {
        TDialogAnswerer answerer(QStringLiteral("Cancel"));
        EXPECT_FALSE(AskToClose(main));
        // The title of the one question, ended by "|"; a second question would add to the text.
        EXPECT_EQ(answerer.Texts().toStdString(), "Pending changes|");
    }
    EXPECT_EQ(table->State(), Jorv::System::dsEdit);
    EXPECT_EQ(table->FieldByName(QStringLiteral("x"))->AsString().toStdString(), "edited");
    EXPECT_EQ(Shell(file, QStringLiteral("select x from t;")).toStdString(), "old");
    {
        TDialogAnswerer answerer(QStringLiteral("Apply"));
        EXPECT_TRUE(AskToClose(main));
        EXPECT_EQ(answerer.Asked(), 1);
    }
    EXPECT_EQ(table->State(), Jorv::System::dsBrowse);
    // The other process reads the new value, so Apply has not only posted the record but also left
    // it committed.
    EXPECT_EQ(Shell(file, QStringLiteral("select x from t;")).toStdString(), "edited");
    // Closed while its database is still open, before the fixture is torn down.
    table->Close();
}

// The second row exists only inside the open transaction. Cancel must leave the transaction
// running, and Rollback must end it without that row.
TEST_F(ClosingQuestions, RollbackUndoesAnOpenTransactionAndCancelKeepsIt)
{
    const QString file = Path(QStringLiteral("tx.db"));
    Shell(file, QStringLiteral("create table t(x); insert into t values(1);"));
    TTestMainViewModel &main = MakeMain();
    QStringList failures;
    Jorv::SQLite3::TDLSQLiteDatabase *db =
        main.MetadataList()->OpenDatabase(file, QString(), false, {}, failures)->Database();
    db->Execute(QStringLiteral("begin"));
    db->Execute(QStringLiteral("insert into t values(2)"));
    {
        TDialogAnswerer answerer(QStringLiteral("Cancel"));
        EXPECT_FALSE(AskToClose(main));
        EXPECT_EQ(answerer.Texts().toStdString(), "Active transaction|");
    }
    EXPECT_TRUE(db->InTransaction());
    {
        TDialogAnswerer answerer(QStringLiteral("Rollback"));
        EXPECT_TRUE(AskToClose(main));
    }
    EXPECT_FALSE(db->InTransaction());
    // Only the row made by the shell is left; a count of 2 would mean that closing had committed.
    EXPECT_EQ(Shell(file, QStringLiteral("select count(*) from t;")).toStdString(), "1");
}

TEST_F(ClosingQuestions, AutoSaveWritesUnnamedTabsToTheirFilesWithoutAsking)
{
    // Switched on before the view model is made, so that it is in force from the start.
    Stelvane::StelvaneSettings().SetAutoSaveFiles(true);
    TTestMainViewModel &main = MakeMain();
    main.SQLPages().first()->SetSQL(QStringLiteral("select 'first';"));
    main.NewSQLTabWithSQL(nullptr, QStringLiteral("select 'second';"));
    // Here to notice a question, not to answer one: its count must stay 0.
    TDialogAnswerer answerer(QStringLiteral("Save"));
    EXPECT_TRUE(AskToClose(main));
    EXPECT_EQ(answerer.Asked(), 0);
    // The numbers start at 1 and follow the order of the tabs, so the first tab belongs to
    // Query_1.sql.
    const QString first = TStelvaneMainViewModel::QueryFileName(1);
    const QString second = TStelvaneMainViewModel::QueryFileName(2);
    EXPECT_EQ(QFileInfo(first).fileName().toStdString(), "Query_1.sql");
    EXPECT_EQ(ReadText(first).toStdString(), "select 'first';");
    EXPECT_EQ(ReadText(second).toStdString(), "select 'second';");
    // The stored list keeps the order of the tabs, which lets a later start open them in the same
    // order.
    EXPECT_EQ(Stelvane::StelvaneStartupSettings()->SQLFiles(), (QStringList{first, second}));
}

// Discard drops the text but not the tabs. The list names both files although Query_1.sql was not
// written, so a name in the list does not promise a file.
TEST_F(ClosingQuestions, DiscardWritesNoScriptButStoresTheTabList)
{
    TTestMainViewModel &main = MakeMain();
    main.SQLPages().first()->SetSQL(QStringLiteral("select 'lost';"));
    // A second tab without text shows that empty tabs are listed too.
    main.NewSQLTab();
    {
        TDialogAnswerer answerer(QStringLiteral("Discard"));
        EXPECT_TRUE(AskToClose(main));
        EXPECT_EQ(answerer.Texts().toStdString(), "Unsaved files|");
    }
    EXPECT_FALSE(QFileInfo::exists(TStelvaneMainViewModel::QueryFileName(1)));
    EXPECT_EQ(Stelvane::StelvaneStartupSettings()->SQLFiles(),
              (QStringList{TStelvaneMainViewModel::QueryFileName(1), TStelvaneMainViewModel::QueryFileName(2)}));
}

// Saving happens when a query starts, not just on closing, so the text is on disk before the query
// can go wrong. The settings file must exist by then as well.
TEST_F(ClosingQuestions, QueryStartSavesTheTabsWhenAutoSaveIsOn)
{
    Stelvane::StelvaneSettings().SetAutoSaveFiles(true);
    TTestMainViewModel &main = MakeMain();
    main.SQLPages().first()->SetSQL(QStringLiteral("select 'running';"));
    main.QueryStarted(nullptr);
    EXPECT_EQ(ReadText(TStelvaneMainViewModel::QueryFileName(1)).toStdString(), "select 'running';");
    EXPECT_TRUE(QFileInfo::exists(Stelvane::GetSettingsFileName()));
}
