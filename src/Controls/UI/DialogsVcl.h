#pragma once

#include "System/Services.h"
#include "UI/DialogsIntf.h"
#include "UI/ViewFormVcl.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Jorv::Controls {
class TJorvButton;
class TJorvLabel;
class TJorvPanel;
} // namespace Jorv::Controls

namespace Jorv::UI {

// A prompt over a row of buttons, one per option. The window is exactly as wide as
// its row of buttons, whatever the prompt's length.
class TfrmOptionDialog : public TViewForm
{
    Q_OBJECT

public:
    TfrmOptionDialog(const QString &caption, const QString &prompt, const QStringList &options,
                     int defaultAction, int cancelAction);

    // The index of the button that was clicked; CancelAction until one is.
    int Result() const { return FResult; }
    int CancelAction() const { return FCancelAction; }
    const QList<Controls::TJorvButton *> &Buttons() const { return FButtons; }
    Controls::TJorvLabel *PromptLabel() const { return FPromptLabel; }

    // The buttons' widths with their margins.
    int ButtonRowWidth() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void LayoutControls();

    QList<Controls::TJorvButton *> FButtons; // Owned by the form, as children.
    Controls::TJorvLabel *FPromptLabel = nullptr;
    Controls::TJorvPanel *FPromptPanel = nullptr;
    Controls::TJorvPanel *FButtonPanel = nullptr;
    int FCancelAction = 0;
    int FDefaultAction = 0;
    QString FPrompt;
    int FResult = 0;
};

class TOptionDialogVcl : public IOptionDialog
{
public:
    // Shows the dialog modally: the clicked option, or CancelAction when it was closed
    // another way.
    int GetOption(const QString &caption, const QString &prompt, const QStringList &options,
                  int defaultAction, int cancelAction) override;
};

class TOptionDialogVclFactory : public System::TServiceFactoryOf<TOptionDialogVcl, IOptionDialog>
{
};

// Asks for a folder, starting at Directory. True with the chosen folder in Directory;
// false with Directory empty when the user cancelled.
bool SelectFolder(const QString &title, QString &directory);

// Registers the factory once; the unit does it when the program starts.
void RegisterDialogsVcl();

} // namespace Jorv::UI
