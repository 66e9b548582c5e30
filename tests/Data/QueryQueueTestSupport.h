#pragma once

// What the tests of the background query queues and the application's connection
// share: an application object, whose thread is the main thread to which finished
// tasks and file changes come back, its event loop run until a condition holds, and
// tasks that note how they ended, and the shells started by fork rather than through
// QProcess: QProcess starts its child with vfork, after which ThreadSanitizer no longer
// sees the parent's locks and reports races that are none.

#include "DatabaseTestSupport.h"

#include "Data/SQLite3/QueryQueue.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace QueryQueueTestSupport {

// The first call makes the application object, which stays for the rest of the run.
inline void EnsureApplicationObject()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "test_Data";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    (void)app;
}

// Runs this thread's events until Done answers true or TimeoutMs have passed.
inline bool RunEventsUntil(const std::function<bool()> &done, int timeoutMs = 20000)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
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

// A program started by fork and exec in a process group of its own; the destructor
// kills the group when it is still running.
class TForkedProcess
{
public:
    TForkedProcess() = default;
    TForkedProcess(const TForkedProcess &) = delete;
    TForkedProcess &operator=(const TForkedProcess &) = delete;
    ~TForkedProcess()
    {
        if (FPid > 0) {
            kill(-FPid, SIGKILL);
            Wait();
        }
    }

    bool Start(const QStringList &Arguments, const QByteArray &Input = {})
    {
        int in[2], out[2], err[2];
        if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0)
            return false;
        std::vector<QByteArray> args;
        for (const QString &argument : Arguments)
            args.push_back(argument.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &argument : args)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        FPid = fork();
        if (FPid == 0) {
            setpgid(0, 0);
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(err[1], 2);
            for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
                close(fd);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        // Here too, so that the group exists whichever side runs first.
        if (FPid > 0)
            setpgid(FPid, FPid);
        close(in[0]);
        close(out[1]);
        close(err[1]);
        if (!Input.isEmpty()) {
            [[maybe_unused]] const ssize_t written = write(in[1], Input.constData(), size_t(Input.size()));
        }
        close(in[1]);
        FOut = out[0];
        FErr = err[0];
        return FPid > 0;
    }

    // Reads the output to its end, then reaps the program; its exit code, -1 when killed.
    int Wait()
    {
        pollfd fds[2] = {{FOut, POLLIN, 0}, {FErr, POLLIN, 0}};
        while (fds[0].fd >= 0 || fds[1].fd >= 0) {
            if (poll(fds, 2, -1) < 0)
                break;
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || !fds[i].revents)
                    continue;
                char buffer[4096];
                const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
                if (got <= 0) {
                    close(fds[i].fd);
                    fds[i].fd = -1;
                } else {
                    (i == 0 ? Output : Errors).append(buffer, got);
                }
            }
        }
        FOut = FErr = -1;
        int status = 0;
        if (FPid > 0)
            waitpid(FPid, &status, 0);
        FPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    QByteArray Output;
    QByteArray Errors;

private:
    pid_t FPid = -1;
    int FOut = -1;
    int FErr = -1;
};

// Debian's sqlite3 (or another shell) on a file, started by fork.
inline DriverTestSupport::TShellRun ForkedShell(const QString &Shell, const QString &FileName,
                                               const QString &SQL)
{
    TForkedProcess process;
    if (!process.Start({Shell, FileName, SQL}))
        return {};
    const int code = process.Wait();
    return {code, QString::fromUtf8(process.Output), QString::fromUtf8(process.Errors)};
}

inline DriverTestSupport::TShellRun ForkedCli(const QString &FileName, const QString &SQL)
{
    return ForkedShell(QStringLiteral("sqlite3"), FileName, SQL);
}

// How each task of a test ended: completed with what, or freed without completing.
struct TTaskOutcomes : public QObject
{
    void Completed(QObject *Sender)
    {
        auto *task = qobject_cast<Jorv::SQLite3::TQueryTask *>(Sender);
        Results.append(task ? task->Result() : Jorv::System::Variant());
    }
    Jorv::System::TNotifyEvent OnTerminate() { return Jorv::System::TNotifyEvent(this, &TTaskOutcomes::Completed); }

    void Reset()
    {
        Results.clear();
        Freed = 0;
    }

    QList<Jorv::System::Variant> Results;
    int Freed = 0;
};

// A count task that tells the outcomes when it is freed.
class TNotedQueryTask : public Jorv::SQLite3::TQueryTask
{
public:
    TNotedQueryTask(const QString &SQL, TTaskOutcomes &Outcomes)
        : TQueryTask(SQL, Outcomes.OnTerminate())
        , FOutcomes(Outcomes)
    {}
    ~TNotedQueryTask() override { ++FOutcomes.Freed; }

private:
    TTaskOutcomes &FOutcomes;
};

} // namespace QueryQueueTestSupport
