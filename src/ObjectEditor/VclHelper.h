#pragma once

#include "Controls/Button.h"
#include "Controls/Memo.h"
#include "Controls/PageControl.h"
#include "Controls/TreeList.h"
#include "ObjectEditor/Base.h"
#include "System/Async.h"

#include <QPointer>

#include <memory>

class QAction;

namespace Jorv::ObjectEditor {

// Shows the edit context's messages for the buffer in the message area under the
// pages; the area shows only while there are messages. Owned by the view's helper.
class TValidator : public TEditorHelper
{
    Q_OBJECT

public:
    explicit TValidator(QObject *owner);
    ~TValidator() override;

    TObjectEditorContextRef Context;
    Controls::TJorvMemo *Memo() const { return m_memo; }
    void SetMemo(Controls::TJorvMemo *memo) { m_memo = memo; }

    // Refills the messages from the context; a null sender only hides the area.
    void Validate(QObject *sender);

protected:
    void SourceAttached() override;
    void SourceDetaching(QObject *newSource) override;

private:
    void SourcePropertyChanged(QObject *sender, const QString &propertyName);

    QPointer<Controls::TJorvMemo> m_memo; // Not owned: forgotten when it goes.
};

// The helper of one windowed edit form or panel: keeps page list, tabs and TabIndex on
// the same page, enables OK, Apply and Cancel, handles Escape, focuses the first
// editing control of a page, and holds window updates back while the buffer is
// applied. Owned by the container.
class TVclHelper : public TObjectEditorHelper
{
    Q_OBJECT
    Q_PROPERTY(int TabIndex READ TabIndex WRITE SetTabIndex)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnChange READ OnChange WRITE SetOnChange)

public:
    explicit TVclHelper(QObject *owner);
    ~TVclHelper() override;

    int TabIndex() const { return FTabIndex; }
    // A new page queues one focus request (however many changes come before it runs).
    void SetTabIndex(int value);
    System::TNotifyEvent OnChange() const { return FOnChange; }
    void SetOnChange(const System::TNotifyEvent &event) { FOnChange = event; }
    QAction *CancelAction() const { return FCancelAction; }

    // Escape: ends a cell edit, else closes an open combo-box list, else cancels (and
    // closes the form with 2).
    Q_INVOKABLE void CancelClick(QObject *sender = nullptr);
    // Focuses the top-most, then left-most editing control of the active page.
    void FocusFirstControl();

    void BeginVisualLock(QObject *sender) override;
    void EndVisualLock() override;
    void BufferChanged(QObject *sender, const QString &propertyName) override;
    void StopAsync() override;
    void MapListBoxToPageControl() override;

    // Set while the view is built (all not owned: the container owns the controls).
    QPointer<Controls::TJorvTreeList> FTreeList;
    QPointer<Controls::TJorvPageControl> FPageControl;
    QPointer<QWidget> FForm;
    QPointer<Controls::TJorvButton> FOkButton;
    QPointer<Controls::TJorvButton> FApplyButton;
    QPointer<Controls::TJorvButton> FCancelButton;
    QPointer<Controls::TJorvButton> FResetButton;
    QAction *FCancelAction = nullptr; // Owned by the container.

    // Whether the window-update lock is in force.
    bool VisualLocked() const { return FVisualLocked; }

protected:
    // The form's show focuses its first editing control.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void QueuedFocus();

    int FTabIndex = 0;
    System::TNotifyEvent FOnChange;
    std::shared_ptr<System::IAsync> FAsync;
    int FVisualLock = 0;
    bool FVisualLocked = false;
};

} // namespace Jorv::ObjectEditor
