/*
 * Gives different text controls one set of editing commands, and supplies the functions that find
 * the right adapter for a widget. Each provider tests for one control class and returns either an
 * adapter around the control or an empty pointer. None of the four classes derives from another,
 * so at most one provider accepts a given widget.
 */
#include "View/EditTargetVcl.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <Qsci/qsciscintilla.h>

namespace Stelvane {

// Without a control each command does nothing; the same test guards the other adapters.
void TSynEditTarget::CopyText() { if (FControl) FControl->copy(); }
void TSynEditTarget::CutText() { if (FControl) FControl->cut(); }
void TSynEditTarget::PasteText() { if (FControl) FControl->paste(); }
void TSynEditTarget::SelectAllText() { if (FControl) FControl->selectAll(); }
void TSynEditTarget::DeleteText() { if (FControl) FControl->removeSelectedText(); }

void TcxMemoTarget::CopyText() { if (FControl) FControl->copy(); }
void TcxMemoTarget::CutText() { if (FControl) FControl->cut(); }
void TcxMemoTarget::PasteText() { if (FControl) FControl->paste(); }
void TcxMemoTarget::SelectAllText() { if (FControl) FControl->selectAll(); }
// textCursor() returns a copy, but removing text through it still changes the memo's document.
// Without a selection nothing is removed.
void TcxMemoTarget::DeleteText() { if (FControl) FControl->textCursor().removeSelectedText(); }

void TcxRichEditTarget::CopyText() { if (FControl) FControl->copy(); }
void TcxRichEditTarget::CutText() { if (FControl) FControl->cut(); }
void TcxRichEditTarget::PasteText() { if (FControl) FControl->paste(); }
void TcxRichEditTarget::SelectAllText() { if (FControl) FControl->selectAll(); }
void TcxRichEditTarget::DeleteText() { if (FControl) FControl->textCursor().removeSelectedText(); }

void TcxTextEditTarget::CopyText() { if (FControl) FControl->copy(); }
void TcxTextEditTarget::CutText() { if (FControl) FControl->cut(); }
void TcxTextEditTarget::PasteText() { if (FControl) FControl->paste(); }
void TcxTextEditTarget::SelectAllText() { if (FControl) FControl->selectAll(); }
// Unlike the other adapters, del() without a selection deletes the character to the right of the
// cursor.
void TcxTextEditTarget::DeleteText() { if (FControl) FControl->del(); }

namespace {

std::shared_ptr<IEditTarget> synEditTarget(QWidget *control)
{
    // The cast yields null for a null widget or another class, and the empty result then means no
    // match.
    if (auto *editor = qobject_cast<QsciScintilla *>(control))
        return std::make_shared<TSynEditTarget>(editor);
    return {};
}

std::shared_ptr<IEditTarget> memoTarget(QWidget *control)
{
    if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        return std::make_shared<TcxMemoTarget>(memo);
    return {};
}

std::shared_ptr<IEditTarget> richEditTarget(QWidget *control)
{
    // Subclasses match too, so a QTextBrowser gets this adapter.
    if (auto *edit = qobject_cast<QTextEdit *>(control))
        return std::make_shared<TcxRichEditTarget>(edit);
    return {};
}

std::shared_ptr<IEditTarget> textEditTarget(QWidget *control)
{
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return std::make_shared<TcxTextEditTarget>(edit);
    return {};
}

} // namespace

void RegisterEditTargetProviders()
{
    // A static local is initialised once, so repeated calls don't register the providers again.
    static const bool registered = [] {
        RegisterEditTargetProvider(&synEditTarget);
        RegisterEditTargetProvider(&memoTarget);
        RegisterEditTargetProvider(&richEditTarget);
        RegisterEditTargetProvider(&textEditTarget);
        return true;
    }();
    (void)registered;
}

} // namespace Stelvane
