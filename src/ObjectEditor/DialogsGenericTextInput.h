#pragma once

#include "UI/ViewFormVcl.h"

#include <QString>
#include <QStringList>

namespace Jorv::Controls {
class TJorvButton;
class TJorvComboBox;
class TJorvEdit;
class TJorvLabel;
class TJorvPanel;
} // namespace Jorv::Controls

namespace Jorv::Dialogs {

// The prompt for one text, typed or chosen from a fixed list.
class TfrmGenericTextInput : public UI::TViewForm
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmGenericTextInput(QWidget *owner = nullptr);

    // With entries in Values a fixed list (Value's entry selected, none when absent),
    // else a text box holding Value.
    void CreateControls(const QStringList &values, const QString &value);
    void SetPrompt(const QString &prompt);
    // The selected entry (empty when none) or the typed text.
    QString Value() const;

    // Owned by the form.
    Controls::TJorvPanel *pnlTop = nullptr;
    Controls::TJorvLabel *lblPrompt = nullptr;
    Controls::TJorvComboBox *cbValues = nullptr;
    Controls::TJorvEdit *edValue = nullptr;
    Controls::TJorvPanel *pnlBottom = nullptr;
    Controls::TJorvButton *btnOK = nullptr;
    Controls::TJorvButton *btnCancel = nullptr;
};

// The parts both prompts share. Cancel is created first: right-docked controls line up
// from the right edge in creation order, so the bar reads OK, Cancel.
void CreateInputDialogButtons(QWidget *bar, Controls::TJorvButton *&ok, Controls::TJorvButton *&cancel);
// A top-docked strip without frame, Height pixels high, with a dock layout of its own.
Controls::TJorvPanel *CreateInputDialogStrip(QWidget *form, int height);
// The "main form centre" position: over the main window, else on the screen.
void CenterOnMainForm(QWidget *form);

// Asks for a text; true when the user pressed OK, and then Value holds the answer.
// An empty Values list asks for free text.
bool GenericTextInput(const QString &caption, const QString &prompt, const QStringList &values,
                      QString &value);

} // namespace Jorv::Dialogs
