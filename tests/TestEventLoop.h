#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>

namespace Jorv::System::Tests {

// Runs the calling thread's event loop, as the program does, until Done answers true or
// TimeoutMs have passed; answers Done's last answer. Shared by the test programs.
inline bool RunEventsUntil(const std::function<bool()> &done, int timeoutMs = 20000)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start();
    deadline.start(timeoutMs);
    loop.exec();
    return done();
}

inline void RunEventsFor(int ms)
{
    RunEventsUntil([] { return false; }, ms);
}

} // namespace Jorv::System::Tests
