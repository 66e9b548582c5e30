#pragma once

#include "UI/ViewFormVcl.h"

#include <QString>

#include <functional>
#include <initializer_list>

class QLabel;

namespace Jorv::Controls {

class TJorvButton;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// In the order the buttons are laid out, left to right.
enum TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbClose,
};

class TMsgDlgButtons
{
public:
    TMsgDlgButtons() = default;
    TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons)
    {
        for (TMsgDlgBtn button : buttons)
            m_bits |= bit(button);
    }
    bool Contains(TMsgDlgBtn button) const { return (m_bits & bit(button)) != 0; }

private:
    static unsigned bit(TMsgDlgBtn button) { return 1u << unsigned(button); }
    unsigned m_bits = 0;
};

// Shows the application's help for a help context and help file; the Help button of a
// message dialog calls it. Unset, Help does nothing.
using TApplicationHelpHook = std::function<void(int helpContext, const QString &helpFile)>;
void SetApplicationHelpHook(TApplicationHelpHook hook);

// The message dialog's window. Ctrl+C copies the whole dialog as text.
class TMessageForm : public UI::TViewForm
{
    Q_OBJECT

public:
    TMessageForm();

    QLabel *Message() const { return m_message; }
    TJorvButton *DefaultButton() const { return m_defaultButton; }
    TJorvButton *CancelButton() const { return m_cancelButton; }

    int HelpContext() const { return m_helpContext; }
    void SetHelpContext(int context) { m_helpContext = context; }
    const QString &HelpFile() const { return m_helpFile; }
    void SetHelpFile(const QString &file) { m_helpFile = file; }

    // The caption, the message and the button captions between divider lines.
    QString DialogText() const;

    // Escape and the close box choose the cancel button; without one they do nothing.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class TMessageFormBuilder;

    QLabel *m_message = nullptr;            // Owned by the form, as a child.
    TJorvButton *m_defaultButton = nullptr; // Owned by the form; null without one.
    TJorvButton *m_cancelButton = nullptr;  // Owned by the form; null without one.
    int m_helpContext = 0;
    QString m_helpFile;
};

// Shows the message modally, centred on the screen, and answers the modal result of the
// chosen button (UI::TModalResult).
int JorvMessageDlg(const QString &msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                   int helpCtx);
// As JorvMessageDlg, with the window's left at X when X >= 0 and its top at Y when
// Y >= 0; centred on the screen when both are negative.
int JorvMessageDlgPosHelp(const QString &msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                          int helpCtx, int x, int y, const QString &helpFile);
// Builds the dialog without showing it; the caller owns it.
TMessageForm *CreateJorvMessageDialog(const QString &msg, TMsgDlgType dlgType,
                                      TMsgDlgButtons buttons);

} // namespace Jorv::Controls
