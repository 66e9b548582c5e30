#pragma once

#include "System/Platform/Method.h"
#include "UI/FormPlacement.h"

namespace Jorv::UI {

// What a modal form answers, with the numbers the program has always used.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrClose = 8,
    mrHelp = 9,
    mrTryAgain = 10,
    mrContinue = 11,
    mrAll = 12,
    mrNoToAll = 13,
    mrYesToAll = 14,
};

// The base of every dialog and viewer window, and of the containers the view
// factories make. It starts named "ViewForm", which keeps no placement until the
// form is given a key.
class TViewForm : public TJorvForm
{
    Q_OBJECT
    Q_PROPERTY(bool HideBorder READ HideBorder WRITE SetHideBorder)
    Q_PROPERTY(bool Selected READ Selected WRITE SetSelected)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnSelectedChanged READ OnSelectedChanged WRITE
                   SetOnSelectedChanged)

public:
    Q_INVOKABLE explicit TViewForm(QWidget *owner = nullptr);
    ~TViewForm() override;

    // Shows the form modally, then frees it.
    Q_INVOKABLE void Execute();
    // The same, for an event bound to it (a view model's OnExecute).
    Q_INVOKABLE void Execute(QObject *sender) { (void)sender; Execute(); }

    // Without caption, with the sizing frame.
    bool HideBorder() const { return m_hideBorder; }
    void SetHideBorder(bool value);

    // Whether the focus is inside the form.
    bool Selected() const { return m_selected; }
    void SetSelected(bool value);
    System::TNotifyEvent OnSelectedChanged() const { return m_onSelectedChanged; }
    void SetOnSelectedChanged(const System::TNotifyEvent &event) { m_onSelectedChanged = event; }

    // The close box and Escape answer mrCancel; the main window stays open.
    void reject() override;

private:
    void FocusChanged(QWidget *old, QWidget *now);

    bool m_hideBorder = false;
    bool m_selected = false;
    System::TNotifyEvent m_onSelectedChanged;
};

} // namespace Jorv::UI
