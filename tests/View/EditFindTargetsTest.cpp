// The edit and find targets of the focused control, through the registries as the main
// view model asks them.

#include "Common/EditTarget.h"
#include "Common/FindTarget.h"
#include "Controls/DBGridDX.h"
#include "Controls/Memo.h"
#include "Controls/ModalAnswerer.h"
#include "Controls/RichEdit.h"
#include "Controls/SynMemo.h"
#include "Controls/SynSearch.h"
#include "Controls/TreeList.h"
#include "View/EditTargetVcl.h"
#include "View/FindTargetVcl.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>

#include <gtest/gtest.h>

using namespace Jorv::Controls;

namespace {

// Some tests change the search options or the find dialog, which are shared by the whole process,
// and have to put them back, because this fixture only registers the providers.
class EditFindTargetsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Registering before each test lets any of them run alone or in any order.
        Stelvane::RegisterEditTargetProviders();
        Stelvane::RegisterFindTargetProviders();
    }
};

TEST_F(EditFindTargetsTest, TheTreeAndTheGridGiveNoTargets)
{
    TJorvTreeList tree;
    TJorvDBGridDX grid;
    // The grid is asked both as itself and through its inner view, and the null pointer covers the
    // case that no control has the focus.
    for (QWidget *control : {static_cast<QWidget *>(&tree), static_cast<QWidget *>(&grid),
                             static_cast<QWidget *>(grid.View()), static_cast<QWidget *>(nullptr)}) {
        EXPECT_EQ(Stelvane::GetEditTarget(control), nullptr);
        EXPECT_EQ(Stelvane::GetFindTarget(control), nullptr);
    }
}

TEST_F(EditFindTargetsTest, EachTextControlGetsAnEditTargetThatWorksOnIt)
{
    TJorvSynMemo editor;
    TJorvMemo memo;
    TJorvRichEdit rich;
    QLineEdit line;
    editor.SetText(QStringLiteral("editor text"));
    memo.setPlainText(QStringLiteral("memo text"));
    rich.setPlainText(QStringLiteral("rich text"));
    line.setText(QStringLiteral("line text"));
    // The text is read from the control directly and not through the target, so the target cannot
    // vouch for itself.
    const auto text = [&](QWidget *control) -> QString {
        if (control == &editor) return editor.text();
        if (control == &memo) return memo.toPlainText();
        if (control == &rich) return rich.toPlainText();
        return line.text();
    };
    // Each step feeds the next. For the memo, copy puts "memo text" on the clipboard, delete
    // empties the control, paste brings the text back from the clipboard, and cut empties it
    // again.
    for (QWidget *control : {static_cast<QWidget *>(&editor), static_cast<QWidget *>(&memo),
                             static_cast<QWidget *>(&rich), static_cast<QWidget *>(&line)}) {
        const auto target = Stelvane::GetEditTarget(control);
        ASSERT_NE(target, nullptr) << control->metaObject()->className();
        const QString before = text(control);
        target->SelectAllText();
        target->CopyText();
        // Every control has its own text, so what the previous control's cut left on the clipboard
        // cannot satisfy this check.
        EXPECT_EQ(QApplication::clipboard()->text(), before);
        target->DeleteText();
        EXPECT_TRUE(text(control).isEmpty());
        target->PasteText();
        EXPECT_EQ(text(control), before);
        // Pasting leaves no selection behind, so everything must be selected again for the cut to
        // have something to take.
        target->SelectAllText();
        target->CutText();
        EXPECT_TRUE(text(control).isEmpty());
    }
    // Only the editor and the rich edit can be searched.
    EXPECT_NE(Stelvane::GetFindTarget(&editor), nullptr);
    EXPECT_NE(Stelvane::GetFindTarget(&rich), nullptr);
    EXPECT_EQ(Stelvane::GetFindTarget(&memo), nullptr);
    EXPECT_EQ(Stelvane::GetFindTarget(&line), nullptr);
}

TEST_F(EditFindTargetsTest, TheEditorFindsAlwaysRepeatsOnlyAfterASearchAndReplacesUnlessReadOnly)
{
    TJorvSynMemo editor;
    editor.SetText(QStringLiteral("alpha beta alpha"));
    const auto target = Stelvane::GetFindTarget(&editor);
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->TakesPrecedence());
    EXPECT_TRUE(target->FindEnabled());
    // This relies on the shared search options having no search text at the start, which is why
    // the test clears them at its end.
    EXPECT_FALSE(target->FindNextEnabled()) << "no search yet";
    EXPECT_FALSE(target->FindPrevEnabled());
    EXPECT_TRUE(target->ReplaceEnabled());
    {
        // OK with an empty text stores the options and searches nothing.
        TModalAnswerer answerer({QStringLiteral("OK")});
        // The answerer is created before the call, because the dialog is modal and Find returns
        // only once it has been answered.
        target->Find();
        EXPECT_EQ(answerer.Titles, QStringList{QStringLiteral("Search Text")});
    }
    EXPECT_FALSE(target->FindNextEnabled());
    EXPECT_FALSE(target->FindPrevEnabled());

    // Filling in the shared options stands for an earlier search. The target was made before this,
    // so it must look at the options each time it is asked and not remember its first answer.
    Stelvane::SharedSynSearch().SearchOptions.gsSearchText = QStringLiteral("alpha");
    EXPECT_TRUE(target->FindNextEnabled());
    EXPECT_TRUE(target->FindPrevEnabled());
    target->FindNext();
    EXPECT_EQ(editor.selectedText(), QStringLiteral("alpha"));

    // Here too the existing target must notice the change. Only replacing is refused, since
    // finding does not alter the text.
    editor.setReadOnly(true);
    EXPECT_FALSE(target->ReplaceEnabled());
    EXPECT_TRUE(target->FindEnabled());
    // The options outlive this test, and a leftover search text would enable Find Next for the
    // next editor.
    Stelvane::SharedSynSearch().SearchOptions = {};
}

TEST_F(EditFindTargetsTest, TheRichEditHasNoFindPreviousAndNoReplace)
{
    TJorvRichEdit rich;
    rich.setPlainText(QStringLiteral("some text"));
    const auto target = Stelvane::GetFindTarget(&rich);
    ASSERT_NE(target, nullptr);
    EXPECT_FALSE(target->TakesPrecedence());
    EXPECT_FALSE(target->FindPrevEnabled());
    EXPECT_FALSE(target->ReplaceEnabled());
    // Both operations are reported as disabled, yet calling them must be harmless: the text stays
    // and the shared dialog does not open.
    target->Replace();
    target->FindPrev();
    EXPECT_EQ(rich.toPlainText(), QStringLiteral("some text"));
    EXPECT_FALSE(Stelvane::SharedFindDialog().isVisible());
}

TEST_F(EditFindTargetsTest, ARichEditMatchNearTheBottomMovesTheFindDialogAboveTheCaret)
{
    const QRect screen(0, 0, 1000, 800);
    TJorvRichEdit rich;
    QStringList lines;
    // The filler takes blocks 0 to 59, so the line with the needle is block 60, the one the probe
    // goes to below.
    for (int i = 0; i < 60; ++i)
        lines << QStringLiteral("line %1").arg(i);
    lines << QStringLiteral("the needle is here");
    rich.setPlainText(lines.join(u'\n'));
    rich.setGeometry(100, 100, 600, 650);
    rich.show();
    QApplication::processEvents();

    const auto target = Stelvane::GetFindTarget(&rich);
    ASSERT_NE(target, nullptr);
    target->Find();
    Stelvane::TFindDialog &dialog = Stelvane::SharedFindDialog();
    // A fixed rectangle replaces the real screen, so that the dialog's expected place does not
    // depend on the machine.
    Stelvane::SharedFindDialogHandler().SetScreenRect(screen);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.FindNextOption());
    dialog.SetFindText(QStringLiteral("needle"));
    EXPECT_TRUE(target->FindNextEnabled());

    // Put the dialog where the match will be.
    QTextCursor probe(rich.document()->findBlockByNumber(60));
    // Moving the caret there first scrolls the line into view, which gives the screen position the
    // match will have, before any search is made.
    rich.setTextCursor(probe);
    rich.ensureCursorVisible();
    const QPoint caret = rich.viewport()->mapToGlobal(rich.cursorRect().topLeft());
    // The match must lie in the lower half, below 400 of 800, for the move above the caret to be
    // the case under test.
    ASSERT_GT(caret.y(), screen.height() / 2);
    // Starting 20 left of and 30 above the caret, the dialog covers the match and has a reason to
    // move.
    dialog.move(caret.x() - 20, caret.y() - 30);
    // The caret goes back to the start, so that the search has to find the needle and scroll to it
    // by itself.
    rich.moveCursor(QTextCursor::Start);
    dialog.btnFindNext->click();

    EXPECT_EQ(rich.textCursor().selectedText(), QStringLiteral("needle"));
    // The position is measured again because the search may have scrolled differently from the
    // probe.
    const QPoint found = rich.viewport()->mapToGlobal(rich.cursorRect().topLeft());
    // The dialog's lower edge must be 20 above the top of the caret: with the caret at 700 it ends
    // at 680. Top plus height is used because QRect's bottom() is one less.
    EXPECT_EQ(dialog.frameGeometry().top() + dialog.frameGeometry().height(), found.y() - 20);
    // The dialog is shared and outlives the rich edit, and another test expects it not to be
    // visible.
    dialog.hide();
}

} // namespace
