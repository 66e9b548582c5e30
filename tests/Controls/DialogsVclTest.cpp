/*
 * Exercises the save, option and folder dialogs and the filter conversion with no user at the
 * screen. A modal call blocks in its own event loop, so a test first queues a callback through
 * DialogsVclWhenModal and then makes the blocking call; the callback answers the window from
 * inside that loop. In the save tests the file dialog goes through a replaceable runner instead,
 * which picks a file and returns at once. The runner is set outside the fixture object, so the
 * fixture installs its own before a test and puts the previous one back afterwards.
 */
#include "Controls/Button.h"
#include "Controls/MessageDlg.h"
#include "Controls/UI/DialogsVcl.h"
#include "Controls/UI/OpenDialogVcl.h"
#include "System/Platform/Exception.h"
#include "System/Services.h"
#include "UI/ToolsVcl.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace Jorv;
using namespace Jorv::UI;

namespace {

// Runs Drive once a modal window is up: building a dialog may run queued calls before
// its modal loop starts.
void DialogsVclWhenModal(std::function<void(QWidget *)> drive, int triesLeft = 500)
{
    // The first look comes at once, later ones 5 ms apart. Starting from 500, the retries last
    // about 2.5 seconds, after which drive gets a null pointer, so a callback must cope with null.
    QTimer::singleShot(triesLeft == 500 ? 0 : 5, [drive = std::move(drive), triesLeft]() mutable {
        QWidget *modal = QApplication::activeModalWidget();
        // The newest visible modal window, for windows the modal stack does not list.
        for (QWidget *window : QApplication::topLevelWidgets())
            if (!modal && window->isVisible() && window->isModal())
                modal = window;
        if (modal && modal->isVisible())
            drive(modal);
        else if (triesLeft > 0)
            DialogsVclWhenModal(std::move(drive), triesLeft - 1);
        else
            drive(nullptr);
    });
}

// Answers the message dialog that the next modal loop shows with the button of that
// caption; a test that expects no question fails when one comes.
void DialogsVclAnswerQuestion(const QString &caption, QString *askedText)
{
    // Queued before the question exists; askedText must therefore stay alive until the modal loop
    // has run.
    DialogsVclWhenModal([caption, askedText](QWidget *modal) {
        // The cast gives null both for a missing window and for a modal window of another type.
        auto *const form = qobject_cast<Controls::TMessageForm *>(modal);
        if (!form) {
            ADD_FAILURE() << "no question was asked";
            // Some other modal window is up: closing it ends its loop, so that the blocked call
            // can return and the test can finish.
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        if (askedText)
            *askedText = form->Message()->text();
        // Captions may carry a hotkey marker, so they are compared with it stripped.
        for (auto *button : form->findChildren<Controls::TJorvButton *>())
            if (StripHotkey(button->text()) == caption) {
                button->click();
                // Leaves before the failure below, which is meant for a form without such a
                // button.
                return;
            }
        ADD_FAILURE() << "no button " << caption.toStdString();
        // Without this the question would stay open and the test would hang in its loop.
        form->reject();
    });
}

// Runs save dialogs against a temporary folder that holds one file, data.csv. A test sets choice
// before Execute, and the runner reports that path as the user's pick.
class DialogsVclSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        existing = folder.filePath(QStringLiteral("data.csv"));
        QFile file(existing);
        // Opening for writing is enough to create the file; it is closed, empty, when SetUp
        // returns.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Stands in for showing the dialog: true means the user accepted. The runner that was
        // active before is kept for TearDown.
        previousRunner = SetFileDialogRunner([this](QFileDialog &dialog) {
            ++shown;
            dialog.selectFile(choice);
            return true;
        });
    }
    // Also undoes a runner that a test body installed over the fixture's, since previousRunner
    // dates from before both.
    void TearDown() override { SetFileDialogRunner(previousRunner); }

    std::shared_ptr<IOpenDialog> SaveDialog(TOpenOptions options)
    {
        auto dialog = System::GetService<IOpenDialog>();
        // Must come before the other setters: the kind can no longer change once another property
        // was used.
        dialog->SetIsSaveDialog(true);
        dialog->SetInitialDir(folder.path());
        dialog->SetOptions(options);
        return dialog;
    }

    QTemporaryDir folder;
    // Path of the file made in SetUp, the one a save would overwrite.
    QString existing;
    QString choice;
    // How often the runner was called, that is, how often the file dialog would have appeared.
    int shown = 0;
    TFileDialogRunner previousRunner;
};

} // namespace

// Traces two rounds: the runner picks data.csv, the question gets No, the runner is called again,
// the second question gets Yes, and Execute returns true with shown at 2.
TEST_F(DialogsVclSaveTest, SavingOverAFileAsksUntilYesAndPutsThePromptBack)
{
    auto dialog = SaveDialog(ofOverwritePrompt | ofHideReadOnly);
    choice = existing;
    QString asked;
    // No shows the file dialog again; the second question is answered Yes.
    DialogsVclAnswerQuestion(QStringLiteral("No"), &asked);
    int answered = 0;
    // Replaces the fixture's runner so that the Yes can be queued inside the second round. Queued
    // up front, it would compete with the No for the first question.
    SetFileDialogRunner([&](QFileDialog &d) {
        ++shown;
        d.selectFile(choice);
        if (++answered == 2)
            DialogsVclAnswerQuestion(QStringLiteral("Yes"), nullptr);
        else if (answered == 1)
            EXPECT_TRUE(d.testOption(QFileDialog::DontConfirmOverwrite)) << "Qt's own question must stay off";
        return true;
    });
    EXPECT_TRUE(dialog->Execute());
    EXPECT_EQ(asked, QStringLiteral("Overwrite existing file?"));
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(dialog->GetFileName(), existing);
    // Qt's own question was off during the run, yet the caller's options must still hold the
    // prompt flag afterwards.
    EXPECT_TRUE(dialog->GetOptions().testFlag(ofOverwritePrompt));
}

TEST_F(DialogsVclSaveTest, NoQuestionForANewFileOrWithoutThePrompt)
{
    struct Case
    {
        TOpenOptions options;
        bool existingFile;
    };
    // Two reasons for silence: the prompt is on but new.csv does not exist, or data.csv exists but
    // the prompt is off.
    for (const Case &c : {Case{ofOverwritePrompt, false}, Case{TOpenOptions(ofHideReadOnly), true}}) {
        shown = 0;
        auto dialog = SaveDialog(c.options);
        choice = c.existingFile ? existing : folder.filePath(QStringLiteral("new.csv"));
        // A question would block here; make it fail instead.
        QTimer guard;
        // A zero timer fires only when an event loop runs. The runner starts none, so without a
        // question the guard is destroyed unfired at the end of the round.
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a question was asked";
                modal->close();
            }
        });
        guard.start(0);
        EXPECT_TRUE(dialog->Execute());
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(dialog->GetOptions(), c.options);
    }
}

TEST(DialogsVclTest, TheKindIsFixedOnceAnotherPropertyWasUsedAndEachLookupIsNew)
{
    auto dialog = System::GetService<IOpenDialog>();
    // Both objects are alive during the comparison, so different pointers do mean different
    // dialogs.
    EXPECT_NE(dialog, System::GetService<IOpenDialog>());
    // Any property would do as the first use; from here on the kind is fixed as an open dialog.
    dialog->SetFileName(QStringLiteral("a.txt"));
    EXPECT_THROW(dialog->SetIsSaveDialog(true), System::EAssertionFailed);
    EXPECT_FALSE(dialog->GetIsSaveDialog());
    // The refused change must not have reached the Qt dialog underneath either.
    EXPECT_EQ(static_cast<TOpenDialogVcl &>(*dialog).Dialog().acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_NE(System::GetService<IOptionDialog>(), System::GetService<IOptionDialog>());
}

TEST(DialogsVclTest, FiltersBecomeQtNameFilters)
{
    // Input is caption|masks pairs, with masks split by semicolons. "Text|*.txt;*.csv" becomes
    // "Text (*.txt *.csv)"; a caption that already shows its mask does not get it twice; a caption
    // without a mask part gives no filter.
    const struct
    {
        QString filter;
        QStringList expected;
    } cases[] = {
        {QStringLiteral("Text|*.txt;*.csv"), {QStringLiteral("Text (*.txt *.csv)")}},
        {QStringLiteral("SQL files (*.sql)|*.sql|All files|*.*"),
         {QStringLiteral("SQL files (*.sql)"), QStringLiteral("All files (*.*)")}},
        {QString(), {}},
        {QStringLiteral("Dangling"), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QtNameFilters(c.filter), c.expected) << c.filter.toStdString();
}

namespace {

// Shows the option dialog and closes it the way Close says, from inside its loop.
int DialogsVclOption(const QString &prompt, const std::function<void(TfrmOptionDialog &)> &close,
                     int *rowWidth = nullptr, int *clientWidth = nullptr)
{
    // Captures by value, as the callback runs later, inside GetOption. The widths are read before
    // the close callback runs, while the form is still up.
    DialogsVclWhenModal([=](QWidget *modal) {
        auto *const form = qobject_cast<TfrmOptionDialog *>(modal);
        if (!form) {
            ADD_FAILURE() << "no option dialog";
            return;
        }
        if (rowWidth)
            *rowWidth = form->ButtonRowWidth();
        if (clientWidth)
            *clientWidth = form->width();
        close(*form);
    });
    TOptionDialogVcl dialog;
    // Index 0 is what Return answers, and index 2, Cancel, is the result when the dialog is closed
    // without a button.
    return dialog.GetOption(QStringLiteral("Choose"), prompt,
                            {QStringLiteral("Save"), QStringLiteral("Discard"), QStringLiteral("Cancel")}, 0, 2);
}

} // namespace

TEST(DialogsVclTest, OptionDialogAnswersTheClickedButtonElseTheCancelAction)
{
    EXPECT_EQ(DialogsVclOption(QStringLiteral("Save?"), [](TfrmOptionDialog &form) {
                  QTest::keyClick(&form, Qt::Key_Escape);
              }),
              2);
    EXPECT_EQ(DialogsVclOption(QStringLiteral("Save?"), [](TfrmOptionDialog &form) { form.close(); }), 2);
    // Button 1 is Discard, which is neither the default nor the cancel action, so 1 can only come
    // from the click.
    EXPECT_EQ(DialogsVclOption(QStringLiteral("Save?"), [](TfrmOptionDialog &form) { form.Buttons().at(1)->click(); }),
              1);
    EXPECT_EQ(DialogsVclOption(QStringLiteral("Save?"), [](TfrmOptionDialog &form) {
                  QTest::keyClick(&form, Qt::Key_Return);
              }),
              0);
}

TEST(DialogsVclTest, OptionDialogIsAsWideAsItsButtonsWhateverThePrompt)
{
    for (const QString &prompt : {QStringLiteral("?"), QString(400, QLatin1Char('x'))}) {
        int row = 0;
        int client = 0;
        DialogsVclOption(prompt, [](TfrmOptionDialog &form) { form.reject(); }, &row, &client);
        // Both widths start at 0, so without this check a dialog that never came up would pass the
        // comparison below.
        EXPECT_GT(row, 0);
        EXPECT_EQ(client, row) << prompt.size();
    }
}

TEST(DialogsVclTest, SelectFolderStartsAtTheFolderAndCancelLeavesItEmpty)
{
    QTemporaryDir folder;
    const QString sub = folder.filePath(QStringLiteral("sub"));
    ASSERT_TRUE(QDir().mkpath(sub));
    // Has to be called before SelectFolder, which blocks until the queued callback has closed the
    // dialog.
    const auto drive = [sub](bool accept) {
        DialogsVclWhenModal([sub, accept](QWidget *modal) {
            auto *const dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog) {
                ADD_FAILURE() << "no folder dialog";
                return;
            }
            // Canonical paths are compared because the temporary folder may be reached through a
            // symbolic link.
            EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(sub).canonicalPath());
            EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
            // QFileDialog declares accept() protected; the call through QDialog is allowed and
            // still reaches the override.
            accept ? static_cast<QDialog *>(dialog)->accept() : dialog->reject();
        });
    };
    QString directory = sub;
    drive(false);
    EXPECT_FALSE(SelectFolder(QStringLiteral("Folder"), directory));
    EXPECT_TRUE(directory.isEmpty());
    // The cancelled call emptied the string, which is both the starting folder and the result, so
    // it is set again.
    directory = sub;
    drive(true);
    EXPECT_TRUE(SelectFolder(QStringLiteral("Folder"), directory));
    EXPECT_EQ(QDir(directory).canonicalPath(), QDir(sub).canonicalPath());
}
