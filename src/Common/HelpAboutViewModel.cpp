/*
 * Supplies the title and the version line of the about card. Showing the card is left to the
 * handler set in OnExecute, which Execute calls with this object as sender.
 */
#include "Common/HelpAboutViewModel.h"

#include "System/Version.h"

#include <QCoreApplication>

namespace Stelvane {

namespace {

// A build without a version resource (a developer's) still names its line.
const QString versionOfDebugBuilds = QStringLiteral("5.3 (debug)");

} // namespace

TStelvaneHelpAboutViewModel::TStelvaneHelpAboutViewModel()
{
    SetTitle(QCoreApplication::translate("Stelvane", "Orlith Edition"));
    FVersion = VersionText(Jorv::System::FileVersionInfo(QCoreApplication::applicationFilePath()).FileVersion());
}

QString TStelvaneHelpAboutViewModel::VersionText(const QString &fileVersion)
{
    // Untranslated, a file version of 5.3.1 gives "Version: 5.3.1 (x64)" and an empty one
    // "Version: 5.3 (debug) (x64)".
    return QCoreApplication::translate("Stelvane", "Version") + QStringLiteral(": ")
           + (fileVersion.isEmpty() ? versionOfDebugBuilds : fileVersion) + u' '
           + QCoreApplication::translate("Stelvane", "(x64)");
}

void TStelvaneHelpAboutViewModel::SetVersion(const QString &value)
{
    if (FVersion == value)
        return;
    FVersion = value;
    NotifyPropertyChanged(QStringLiteral("Version"));
}

void TStelvaneHelpAboutViewModel::Execute()
{
    FOnExecute(this);
}

void TStelvaneHelpAboutViewModel::ViewClose(QObject *, Jorv::System::TCloseAction &)
{
    // Deletion waits for the event loop, so the closing view can finish its call first.
    deleteLater();
}

} // namespace Stelvane
