#pragma once

#include "System/Platform/Method.h"
#include "UI/ViewModel.h"

#include <QString>

namespace Stelvane {

// The about card's texts, shared by the about box and the splash window: the edition
// as Title and the running executable's version as Version.
class TStelvaneHelpAboutViewModel : public Jorv::UI::TViewModel
{
    Q_OBJECT
    Q_PROPERTY(QString Version READ Version WRITE SetVersion)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnExecute READ OnExecute WRITE SetOnExecute)

public:
    Q_INVOKABLE TStelvaneHelpAboutViewModel();

    // "Version: " with the file version and "(x64)"; FileVersion empty stands for a
    // build without a version resource.
    static QString VersionText(const QString &fileVersion);

    QString Version() const { return FVersion; }
    void SetVersion(const QString &value);
    Jorv::System::TNotifyEvent OnExecute() const { return FOnExecute; }
    void SetOnExecute(const Jorv::System::TNotifyEvent &event) { FOnExecute = event; }

    bool IsSplashScreen() const override { return true; }

    // Shows the card (through OnExecute).
    void Execute();
    // The card is closing: the view model goes with it.
    Q_INVOKABLE void ViewClose(QObject *sender, Jorv::System::TCloseAction &action);

private:
    QString FVersion;
    Jorv::System::TNotifyEvent FOnExecute;
};

} // namespace Stelvane
