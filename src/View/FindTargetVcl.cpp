/*
 * Implements searching for two kinds of editor behind one find-target interface. A memo target
 * hands its work to the shared search driver, while a rich edit target opens the shared find
 * dialog, whose button signal makes the shared handler search the edit it was last given. The
 * three shared objects are created together on first use and freed when the application object
 * goes down. Because they are shared, the search text of one editor also decides whether Find Next
 * is enabled in the others of its kind.
 */
#include "View/FindTargetVcl.h"

#include "Controls/MessageDlg.h"
#include "Controls/SynMemo.h"
#include "Controls/SynSearch.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace Stelvane {

namespace {
QString findDialogText(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

// The caret's rectangle on the screen that the dialog must not cover.
constexpr int CaretWidth = 2;
constexpr int CaretHeight = 20;
// Measured from the caret's top, so 40 leaves 20 pixels free under a caret 20 high.
constexpr int GapBelowCaret = 40;
// The space between the dialog's bottom edge and the caret's top.
constexpr int GapAboveCaret = 20;

struct TFindObjects
{
    Jorv::Controls::TSynSearch *Search = nullptr;
    TFindDialog *Dialog = nullptr;
    TFindDialogHandler *Handler = nullptr;
};

// Null before the first use and again after freeFindObjects, so a later use builds a new set.
TFindObjects *findObjects = nullptr;

// Runs as a Qt post routine, while the application object is being destroyed, because the dialog
// is a widget and must not outlive it.
void freeFindObjects()
{
    if (!findObjects)
        return;
    delete findObjects->Dialog;
    delete findObjects->Handler;
    delete findObjects->Search;
    delete findObjects;
    findObjects = nullptr;
}

TFindObjects &sharedFindObjects()
{
    if (!findObjects) {
        findObjects = new TFindObjects;
        findObjects->Search = new Jorv::Controls::TSynSearch;
        findObjects->Dialog = new TFindDialog;
        // The handler connects to the dialog in its constructor, so the dialog has to exist first.
        findObjects->Handler = new TFindDialogHandler(findObjects->Dialog);
        qAddPostRoutine(&freeFindObjects);
    }
    return *findObjects;
}

// An empty pointer means that the control is null or no code-editor memo.
std::shared_ptr<IFindTarget> synMemoFindTarget(QWidget *control)
{
    if (auto *memo = qobject_cast<Jorv::Controls::TJorvSynMemo *>(control))
        return std::make_shared<TSynMemoFindTarget>(memo);
    return {};
}

std::shared_ptr<IFindTarget> richEditFindTarget(QWidget *control)
{
    if (auto *edit = qobject_cast<QTextEdit *>(control))
        return std::make_shared<TcxRichEditFindTarget>(edit);
    return {};
}
} // namespace

Jorv::Controls::TSynSearch &SharedSynSearch() { return *sharedFindObjects().Search; }
TFindDialog &SharedFindDialog() { return *sharedFindObjects().Dialog; }
TFindDialogHandler &SharedFindDialogHandler() { return *sharedFindObjects().Handler; }

TFindDialog::TFindDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FindDialog"));
    setWindowTitle(findDialogText("Find"));
    setModal(false);
    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *textRow = new QHBoxLayout;
    auto *label = new QLabel(findDialogText("Fi&nd what:"), this);
    edFindText = new QLineEdit(this);
    // The label's mnemonic moves the focus to the text box through this link.
    label->setBuddy(edFindText);
    textRow->addWidget(label);
    textRow->addWidget(edFindText);
    left->addLayout(textRow);
    auto *optionsRow = new QHBoxLayout;
    auto *checks = new QVBoxLayout;
    cbWholeWord = new QCheckBox(findDialogText("Match &whole word only"), this);
    cbMatchCase = new QCheckBox(findDialogText("Match &case"), this);
    checks->addWidget(cbWholeWord);
    checks->addWidget(cbMatchCase);
    optionsRow->addLayout(checks);
    auto *direction = new QGroupBox(findDialogText("Direction"), this);
    auto *directionLayout = new QHBoxLayout(direction);
    rbUp = new QRadioButton(findDialogText("&Up"), direction);
    rbDown = new QRadioButton(findDialogText("&Down"), direction);
    rbDown->setChecked(true);
    directionLayout->addWidget(rbUp);
    directionLayout->addWidget(rbDown);
    optionsRow->addWidget(direction);
    left->addLayout(optionsRow);
    layout->addLayout(left);
    auto *buttons = new QVBoxLayout;
    btnFindNext = new QPushButton(findDialogText("&Find Next"), this);
    // Pressing Enter in the text box then starts the search.
    btnFindNext->setDefault(true);
    auto *cancel = new QPushButton(findDialogText("Cancel"), this);
    buttons->addWidget(btnFindNext);
    buttons->addWidget(cancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    // Connects signal to signal: a click raises OnFind, which the handler listens to.
    connect(btnFindNext, &QPushButton::clicked, this, &TFindDialog::OnFind);
    // Cancel only hides the dialog, so the find text and the options are still there at the next
    // opening.
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
    connect(edFindText, &QLineEdit::textChanged, this,
            [this](const QString &text) { btnFindNext->setEnabled(!text.isEmpty()); });
    // The box starts empty and has sent no textChanged yet, so the button's first state is set by
    // hand.
    btnFindNext->setEnabled(false);
}

QString TFindDialog::FindText() const { return edFindText->text(); }
void TFindDialog::SetFindText(const QString &text) { edFindText->setText(text); }
bool TFindDialog::WholeWord() const { return cbWholeWord->isChecked(); }
bool TFindDialog::MatchCase() const { return cbMatchCase->isChecked(); }
bool TFindDialog::SearchDown() const { return rbDown->isChecked(); }

void TFindDialog::Execute()
{
    show();
    raise();
    activateWindow();
    edFindText->setFocus();
}

TFindDialogHandler::TFindDialogHandler(TFindDialog *dialog) : FDialog(dialog)
{
    connect(dialog, &TFindDialog::OnFind, this, &TFindDialogHandler::Find);
}

// Runs one search from the edit's current selection, selects the match and moves the dialog away
// if it covers the caret. The search does not wrap round at the end or the start of the document.
void TFindDialogHandler::Find()
{
    // The dialog is modeless, so the edit may be destroyed while it is open; the QPointer is then
    // null.
    if (!FDialog || !FEdit)
        return;
    QTextCursor cursor = FEdit->textCursor();
    const bool down = FDialog->SearchDown();
    QTextDocument::FindFlags flags;
    if (FDialog->WholeWord())
        flags |= QTextDocument::FindWholeWords;
    if (FDialog->MatchCase())
        flags |= QTextDocument::FindCaseSensitively;
    if (!down)
        flags |= QTextDocument::FindBackward;
    // Down from the end of the selection, up from its start.
    QTextCursor from(FEdit->document());
    // Starting outside the selection keeps the last match from being found again. With 5 to 8
    // selected, a search down starts at 8 and a search up at 5.
    from.setPosition(down ? cursor.selectionEnd() : cursor.selectionStart());
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QTextCursor found = FEdit->document()->find(FDialog->FindText(), from, flags);
    QGuiApplication::restoreOverrideCursor();
    // Without a match the selection in the edit stays as it was. The wait cursor is already gone
    // when the message appears.
    if (found.isNull()) {
        Jorv::Controls::JorvMessageDlg(findDialogText("Text not found"), Jorv::Controls::mtInformation,
                                       {Jorv::Controls::mbOK}, 0);
        return;
    }
    FEdit->setFocus();
    QTextCursor match(FEdit->document());
    match.setPosition(found.selectionStart());
    // The anchor stays at the start and the caret goes to the end: three letters found at 10
    // select 10 to 13. The caret position used below is therefore the end of the match.
    match.setPosition(found.selectionStart() + FDialog->FindText().size(), QTextCursor::KeepAnchor);
    FEdit->setTextCursor(match);
    FEdit->ensureCursorVisible();

    // Keep the dialog off the match.
    const QPoint caret = FEdit->viewport()->mapToGlobal(FEdit->cursorRect().topLeft());
    // Both rectangles are in screen coordinates, which makes them comparable.
    const QRect caretRect(caret, QSize(CaretWidth, CaretHeight));
    const QRect dialogRect = FDialog->frameGeometry();
    if (!caretRect.intersects(dialogRect))
        return;
    // An unset rectangle is invalid, and the edit's own screen is taken instead.
    QRect screen = FScreenRect;
    if (!screen.isValid())
        if (const QScreen *s = FEdit->screen())
            screen = s->geometry();
    // Only the vertical position changes. On a screen from 0 to 1080, a caret at 300 puts the
    // dialog's top at 340; a caret at 800 puts a dialog 200 high at 580, so it ends 20 above the
    // caret.
    if (caret.y() < screen.top() + screen.height() / 2)
        FDialog->move(dialogRect.left(), caret.y() + GapBelowCaret);
    else
        FDialog->move(dialogRect.left(), caret.y() - GapAboveCaret - dialogRect.height());
}

bool TSynMemoFindTarget::FindNextEnabled()
{
    return !SharedSynSearch().SearchOptions.gsSearchText.isEmpty();
}

bool TSynMemoFindTarget::FindPrevEnabled()
{
    return FindNextEnabled();
}

// The memo may have been destroyed since the target was made, so the pointer is tested first.
bool TSynMemoFindTarget::ReplaceEnabled()
{
    return FMemo && !FMemo->isReadOnly();
}

void TSynMemoFindTarget::Find()
{
    if (FMemo)
        SharedSynSearch().ShowSearchReplaceDialog(FMemo, false);
}

void TSynMemoFindTarget::FindNext()
{
    if (FMemo)
        SharedSynSearch().DoSearchReplaceText(FMemo, false, false);
}

void TSynMemoFindTarget::FindPrev()
{
    // Differs from FindNext only in the last flag, which turns the direction round.
    if (FMemo)
        SharedSynSearch().DoSearchReplaceText(FMemo, false, true);
}

void TSynMemoFindTarget::Replace()
{
    if (!FMemo)
        return;
    SharedSynSearch().RouteReplaceText(FMemo);
    SharedSynSearch().ShowSearchReplaceDialog(FMemo, true);
}

bool TcxRichEditFindTarget::FindNextEnabled()
{
    return !SharedFindDialog().FindText().isEmpty();
}

// Prepares the shared dialog and handler for this edit and shows the dialog; the search itself
// waits for the Find Next button.
void TcxRichEditFindTarget::ShowDialog(bool findNext)
{
    if (!FEdit)
        return;
    QTextCursor cursor = FEdit->textCursor();
    // Drops the selection and puts the caret at its start. With 5 to 8 selected, the first search
    // down begins at 5 and can still find the selected word itself.
    cursor.setPosition(cursor.selectionStart());
    FEdit->setTextCursor(cursor);
    // The handler serves one edit at a time, so it must be pointed at this one before the user can
    // press the button.
    SharedFindDialogHandler().SetEdit(FEdit);
    SharedFindDialog().SetFindNextOption(findNext);
    SharedFindDialog().Execute();
}

void TcxRichEditFindTarget::Find()
{
    ShowDialog(false);
}

// Opens the dialog just as Find does, with only the option differing; it does not search by
// itself.
void TcxRichEditFindTarget::FindNext()
{
    ShowDialog(true);
}

void RegisterFindTargetProviders()
{
    // The initializer of a local static runs once, which keeps repeated calls from registering the
    // providers twice.
    static const bool registered = [] {
        RegisterFindTargetProvider(&synMemoFindTarget);
        RegisterFindTargetProvider(&richEditFindTarget);
        return true;
    }();
    (void)registered;
}

} // namespace Stelvane
