#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace Jorv::UI {

// Tells the program once that the desktop session ends: the session manager's
// commit-data request, or SIGTERM or SIGHUP (what logging off or shutting down sends a
// process). A signal handler may do almost nothing, so it only writes a byte to a pipe
// that the main thread's event loop watches; the handler then runs there. Any request
// after the first is ignored. One notifier at a time owns the two signals.
class TSessionEndNotifier : public QObject
{
    Q_OBJECT

public:
    explicit TSessionEndNotifier(std::function<void()> onSessionEnd, QObject *parent = nullptr);
    ~TSessionEndNotifier() override;

    // Whether the handler has run (or is running).
    bool Handled() const { return FHandled; }
    // The session ends; runs the handler the first time only.
    void SessionEnding();

private:
    void PipeReadable();

    std::function<void()> FOnSessionEnd;
    QSocketNotifier *FNotifier = nullptr; // Owned, as a child.
    bool FHandled = false;
};

} // namespace Jorv::UI
