#pragma once

// Hooks that let the program's own tests drive a real start without a person: named in
// STELVANE_TEST_HOOKS, comma-separated: "exit" runs Exit once the main window stands,
// "modal" shows a message box as the first modal dialog (announced to a modal-begin
// handler that logs it), "hold-splash=N" keeps the splash up N ms before the main
// window shows, "probe" prints what the main window shows once it stands (title,
// menus, toolbars, the theme selector, status panel 0, the driver label, where the
// splitter is and how wide the tree), "paint-trace" prints a line with the monotonic
// clock's time whenever the data page's grid has painted rows that differ from those
// it painted last (another top row, focused row or focused text), with where its
// scroll bar is, "screen-text" (with "probe") prints every text the windows show but
// the SQL editors' once a second when any changed, "update-server=URL" puts the update
// server there, "update-ca=FILE" checks HTTPS peers against that CA file, "update-key=FILE"
// trusts the public key in that PEM file for packages, and "update-launcher=FILE" writes
// the path of a verified package to FILE instead of starting it. Without the variable
// nothing happens.

#include <QString>

namespace Jorv::UI {
class TViewModel;
}

namespace Stelvane {

struct TTestHooks
{
    bool ExitAfterStart = false;
    bool ModalAtStart = false;
    int HoldSplashMs = 0;
    bool ProbeMainWindow = false;
    bool PaintTrace = false;
    bool ScreenText = false;
    QString UpdateServer;
    QString UpdateCAFile;
    QString UpdateKeyFile;
    QString UpdateLaunchRecord;
};

TTestHooks ReadTestHooks();
void InstallTestHooksBeforeSplash(const TTestHooks &hooks);
void InstallTestHooksAfterStart(const TTestHooks &hooks, Jorv::UI::TViewModel *mainViewModel);

} // namespace Stelvane
