/*
 * Runs the behaviour of an edit form around its buffer. One class keeps a message area in step
 * with what the edit context says about the observed object. The other compares source and buffer
 * to enable the buttons, moves the focus when the page changes or the form shows, and decides what
 * Escape ends. It also counts nested requests to hold back painting. Focus requests are queued on
 * an async object that has to be stopped before the helper goes.
 */
#include "ObjectEditor/VclHelper.h"

#include "Binding/Properties.h"
#include "Controls/CheckBox.h"
#include "Controls/ComboBox.h"
#include "Controls/Edit.h"
#include "Controls/RadioButton.h"
#include "Controls/SpinEdit.h"
#include "Controls/SynMemo.h"
#include "Controls/ToggleSwitch.h"
#include "System/NotifyProperty.h"
#include "System/Rtti.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>

#include <algorithm>

namespace Jorv::ObjectEditor {

using namespace Controls;

// --- TValidator

TValidator::TValidator(QObject *owner) : TEditorHelper(owner) {}

TValidator::~TValidator()
{
    // Detached here, while this class's part still exists to stop observing.
    SetSource(nullptr);
}

void TValidator::SourceAttached()
{
    // A source that does not notify is still validated once below, but its later changes go
    // unnoticed.
    if (auto *const source = qobject_cast<System::TNotifyPropertyChanged *>(Source()))
        source->AddObserver(System::TPropertyChangedEvent(this, &TValidator::SourcePropertyChanged));
    Validate(Source());
}

void TValidator::SourceDetaching(QObject *)
{
    // Source() is still the old object here. The event is built from the same object and method as
    // in SourceAttached, which is how the observer is found again.
    if (auto *const source = qobject_cast<System::TNotifyPropertyChanged *>(Source()))
        source->RemoveObserver(System::TPropertyChangedEvent(this, &TValidator::SourcePropertyChanged));
    Validate(nullptr);
}

void TValidator::SourcePropertyChanged(QObject *, const QString &)
{
    Validate(Source());
}

void TValidator::Validate(QObject *sender)
{
    if (!m_memo)
        return;
    if (Context && sender) {
        // Skipping empty parts makes an empty memo an empty list instead of a list with one empty
        // message.
        QStringList messages = m_memo->toPlainText().split(u'\n', Qt::SkipEmptyParts);
        Context->Validate(sender, messages);
        const QString text = messages.join(u'\n');
        // Setting the text resets a memo's cursor and scroll position, so unchanged messages leave
        // it alone.
        if (text != m_memo->toPlainText())
            m_memo->setPlainText(text);
    }
    // The area needs both a sender and some text. After a null sender the old text stays in the
    // memo, hidden.
    m_memo->setVisible(sender && !m_memo->toPlainText().isEmpty());
}

// --- TVclHelper

TVclHelper::TVclHelper(QObject *owner) : TObjectEditorHelper(owner), FAsync(System::NewAsync()) {}

TVclHelper::~TVclHelper()
{
    // Queued focus requests point to this object and must not run after it is gone.
    StopAsync();
}

void TVclHelper::SetTabIndex(int value)
{
    if (value != FTabIndex) {
        FTabIndex = value;
        // The request is queued so that the page switch set off by FOnChange can happen first.
        // After StopAsync there is no queue, and only the direct focus below remains.
        if (FAsync)
            FAsync->DoLater(System::TThreadMethod(this, &TVclHelper::QueuedFocus), System::toIfNotQueued, nullptr);
        FOnChange(this);
    }
    // This runs even for an unchanged index, so choosing the same page again moves the focus back
    // to its first control.
    if (FForm && FForm->isVisible())
        FocusFirstControl();
}

bool TVclHelper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FForm && event->type() == QEvent::Show)
        FocusFirstControl();
    // An Escape that no control took reaches the form: it goes the Cancel action's way,
    // not the dialog's plain reject, so that the buffer is restored first.
    if (watched == FForm && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Escape with a modifier, such as Shift+Escape, goes on to the base class.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            CancelClick(FCancelButton);
            return true;
        }
    }
    return TObjectEditorHelper::eventFilter(watched, event);
}

void TVclHelper::QueuedFocus()
{
    FocusFirstControl();
}

namespace {

bool VclHelperIsEditingControl(QWidget *widget)
{
    if (qobject_cast<TJorvEdit *>(widget) || qobject_cast<TJorvSynMemo *>(widget)
        || qobject_cast<TJorvComboBox *>(widget) || qobject_cast<TJorvCheckBox *>(widget)
        || qobject_cast<TJorvToggleSwitch *>(widget) || qobject_cast<TJorvMemo *>(widget)
        || qobject_cast<TJorvSpinEdit *>(widget) || qobject_cast<TJorvButton *>(widget)
        || qobject_cast<QAbstractItemView *>(widget))
        return true;
    // Only the checked button of a radio group counts, so focusing a page does not land on an
    // unchecked choice.
    auto *const radio = qobject_cast<TJorvRadioButton *>(widget);
    return radio && radio->isChecked();
}

} // namespace

void TVclHelper::FocusFirstControl()
{
    // Someone moving through the page list by keyboard keeps the focus there while the pages
    // change.
    if (FTreeList && FTreeList->hasFocus())
        return;
    QWidget *root = FPageControl ? FPageControl->currentWidget() : nullptr;
    if (!root)
        root = FForm;
    if (!root)
        return;
    QList<QWidget *> candidates;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        // isVisibleTo asks whether the widget would show once root does, so the test also works
        // before the form is on screen.
        if (!VclHelperIsEditingControl(widget) || !widget->isEnabled() || !widget->isVisibleTo(root)
            || widget->focusPolicy() == Qt::NoFocus)
            continue;
        // The inner parts of a control that counts itself (an item view's editor) do not.
        bool inner = false;
        for (QWidget *up = widget->parentWidget(); up && up != root; up = up->parentWidget())
            inner = inner || VclHelperIsEditingControl(up);
        if (!inner)
            candidates.append(widget);
    }
    if (candidates.isEmpty())
        return;
    // Candidates may have different parents; mapping to root makes their positions comparable.
    const auto position = [root](const QWidget *w) { return w->mapTo(root, QPoint(0, 0)); };
    const auto first = std::min_element(candidates.cbegin(), candidates.cend(),
                                        [&](const QWidget *a, const QWidget *b) {
                                            // The row decides before the column: (200, 10) comes
                                            // before (5, 40), and at equal y the smaller x wins.
                                            const QPoint pa = position(a), pb = position(b);
                                            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
                                        });
    (*first)->setFocus(Qt::OtherFocusReason);
}

void TVclHelper::CancelClick(QObject *sender)
{
    // A cell editor of an item view takes Escape itself: it ends the cell edit only.
    if (QWidget *const focus = QApplication::focusWidget()) {
        for (QWidget *up = focus->parentWidget(); up; up = up->parentWidget()) {
            auto *const view = qobject_cast<QAbstractItemView *>(up);
            // Cell editors are children of the view's viewport while they edit.
            if (view && view->viewport() != focus && view->viewport()->isAncestorOf(focus)) {
                // The key goes to the cell editor itself, and the return keeps the form open and
                // the buffer as it is.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(focus, &press);
                QApplication::sendEvent(focus, &release);
                return;
            }
        }
    }
    if (FCancelButton) {
        // With a list dropped down, this Escape closes that list only; it takes another one to
        // cancel.
        for (TJorvComboBox *combo : FCancelButton->window()->findChildren<TJorvComboBox *>()) {
            if (combo->IsDroppedDown()) {
                combo->CloseUp();
                return;
            }
        }
    }
    // Cancel has to run before the dialog closes. The result 2 differs from Qt's Rejected (0) and
    // Accepted (1), so the caller can tell this way out.
    Cancel(sender);
    if (auto *const dialog = qobject_cast<QDialog *>(FForm.data()))
        dialog->done(2);
}

void TVclHelper::BeginVisualLock(QObject *)
{
    // Only the outermost call locks. For Begin, Begin, End, End the count goes 1, 2, 1, 0, and
    // painting resumes at the last step.
    if (FVisualLock++ > 0)
        return;
    if (auto *const owner = qobject_cast<QWidget *>(parent())) {
        owner->setUpdatesEnabled(false);
        FVisualLocked = true;
    }
}

void TVclHelper::EndVisualLock()
{
    // A surplus End leaves the count at 0, so the next Begin still locks.
    if (FVisualLock > 0)
        --FVisualLock;
    // FVisualLocked is false when the parent is no widget; then there was nothing to disable and
    // nothing is enabled here.
    if (FVisualLock > 0 || !FVisualLocked)
        return;
    FVisualLocked = false;
    if (auto *const owner = qobject_cast<QWidget *>(parent())) {
        owner->setUpdatesEnabled(true);
        owner->repaint();
    }
}

void TVclHelper::BufferChanged(QObject *, const QString &)
{
    if (!Buffered())
        return;
    // A missing source or buffer counts as modified.
    const bool modified = !(Source() && Buffer() && System::SameObjectProperties(Source(), Buffer()));
    // Without a context everything is valid; with one, a buffer must exist and pass its check.
    const bool valid = !Context() || (Buffer() && Context()->IsValid(Buffer()));
    if (FOkButton)
        FOkButton->setEnabled(valid && (modified || !Context() || Context()->GetAcceptSameValue()));
    if (FApplyButton)
        FApplyButton->setEnabled(modified && valid);
    // In a form Cancel also closes the window, so it stays enabled; in a panel it needs a change
    // to undo.
    if (FCancelButton)
        FCancelButton->setEnabled(modified || FForm);
}

void TVclHelper::StopAsync()
{
    if (FAsync)
        FAsync->StopAllTasks();
    // After the reset a second call, such as the destructor's, finds no async object and does
    // nothing.
    FAsync.reset();
}

void TVclHelper::MapListBoxToPageControl()
{
    if (!FTreeList || !FPageControl)
        return;
    // The indexes are passed on unchanged, so list items and pages must be in the same order: item
    // 2 opens page 2.
    Binding::PropertyBinding().Add(FTreeList, QStringLiteral("ItemIndex"), FPageControl, QStringLiteral("TabIndex"),
                                   QStringLiteral("OnSelectionChanged"));
    Binding::PropertyBinding().Add(FPageControl, QStringLiteral("TabIndex"), FTreeList, QStringLiteral("ItemIndex"),
                                   QStringLiteral("OnChange"));
    if (FTreeList->topLevelItemCount() > 0) {
        FTreeList->SetItemIndex(0);
        FPageControl->setCurrentIndex(0);
    }
}

} // namespace Jorv::ObjectEditor
