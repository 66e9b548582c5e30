#pragma once

#include "UI/ViewFormVcl.h"

#include <QString>

namespace Jorv::Controls {
class TJorvButton;
class TJorvEdit;
class TJorvLabel;
class TJorvPanel;
class TJorvToggleSwitch;
} // namespace Jorv::Controls

namespace Jorv::Dialogs {

// The prompt for a password, typed twice when it is a new one.
class TfrmPasswordInput : public UI::TViewForm
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmPasswordInput(QWidget *owner = nullptr);

    void CreateControls(const QString &prompt, const QString &confirmPrompt, bool confirm);
    // With confirmation OK waits until both boxes hold the same text, letter case
    // included.
    void EnableControls();
    void cbShowCharsClick();

    // Owned by the form.
    Controls::TJorvPanel *pnlValue = nullptr;
    Controls::TJorvLabel *lblPrompt = nullptr;
    Controls::TJorvEdit *edValue = nullptr;
    Controls::TJorvPanel *pnlConfirmValue = nullptr;
    Controls::TJorvLabel *lblConfirmPrompt = nullptr;
    Controls::TJorvEdit *edConfirmValue = nullptr;
    Controls::TJorvPanel *pnlBottom = nullptr;
    Controls::TJorvToggleSwitch *cbShowChars = nullptr;
    Controls::TJorvButton *btnOK = nullptr;
    Controls::TJorvButton *btnCancel = nullptr;

private:
    void EditChanged(QObject *sender);

    bool FConfirm = false;
};

// Asks for a password; true on OK, and then Value is the first box's text. Value is
// output only: both boxes start empty.
bool PasswordInput(const QString &caption, const QString &prompt, const QString &confirmPrompt,
                   QString &value, bool confirm);

} // namespace Jorv::Dialogs
