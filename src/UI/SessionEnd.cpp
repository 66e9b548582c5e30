#include "UI/SessionEnd.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Jorv::UI {

// The signal handler writes one byte and returns; the byte wakes the notifier on the
// main thread. The pipe's write end is non-blocking, so a burst of signals that fills
// it loses bytes, not the process. The previous dispositions come back when the
// notifier goes.

namespace {

int sessionEndPipe[2] = {-1, -1};
struct sigaction previousTerm;
struct sigaction previousHup;

extern "C" void sessionEndSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(sessionEndPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

TSessionEndNotifier::TSessionEndNotifier(std::function<void()> onSessionEnd, QObject *parent)
    : QObject(parent), FOnSessionEnd(std::move(onSessionEnd))
{
    if (sessionEndPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, sessionEndPipe) == 0) {
        ::fcntl(sessionEndPipe[1], F_SETFL, ::fcntl(sessionEndPipe[1], F_GETFL) | O_NONBLOCK);
        ::fcntl(sessionEndPipe[0], F_SETFD, FD_CLOEXEC);
        ::fcntl(sessionEndPipe[1], F_SETFD, FD_CLOEXEC);
        struct sigaction action = {};
        action.sa_handler = sessionEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, &previousTerm);
        ::sigaction(SIGHUP, &action, &previousHup);
        FNotifier = new QSocketNotifier(sessionEndPipe[0], QSocketNotifier::Read, this);
        connect(FNotifier, &QSocketNotifier::activated, this, &TSessionEndNotifier::PipeReadable);
    }
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager &) { SessionEnding(); });
    }
}

TSessionEndNotifier::~TSessionEndNotifier()
{
    if (!FNotifier)
        return;
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    ::sigaction(SIGHUP, &previousHup, nullptr);
    delete FNotifier;
    ::close(sessionEndPipe[0]);
    ::close(sessionEndPipe[1]);
    sessionEndPipe[0] = sessionEndPipe[1] = -1;
}

void TSessionEndNotifier::SessionEnding()
{
    if (FHandled)
        return;
    FHandled = true;
    if (FOnSessionEnd)
        FOnSessionEnd();
}

void TSessionEndNotifier::PipeReadable()
{
    char bytes[64];
    while (::recv(sessionEndPipe[0], bytes, sizeof bytes, MSG_DONTWAIT) > 0) {
    }
    SessionEnding();
}

} // namespace Jorv::UI
