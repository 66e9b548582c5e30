#pragma once

// The application's announcement that a modal dialog starts: the dialog base raises it
// before every modal form it runs, and an application event filter raises it when any
// other modal window (a message box, a file dialog) is shown, so that whoever must get
// out of a dialog's way (the splash) hears of every one. Each showing is announced once.

#include "System/Platform/Method.h"

#include <QObject>

namespace Jorv::UI {

// The installed handler; empty when there is none.
System::TNotifyEvent ApplicationOnModalBegin();
// Installs Handler (an empty one removes it); the event filter is installed with the
// first handler and stays.
void SetApplicationOnModalBegin(const System::TNotifyEvent &handler);
// Raises the announcement for Dialog, once per showing.
void DoModalBegin(QObject *dialog);
// Dialog has closed: its next showing is announced again.
void DoModalEnd(QObject *dialog);
// How many modal windows are open; 0 when none.
int ApplicationModalLevel();

} // namespace Jorv::UI
