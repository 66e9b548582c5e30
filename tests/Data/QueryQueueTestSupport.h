#pragma once

// What the tests of the background query queues and the application's connection
// share: an application object, whose thread is the main thread to which finished
// tasks and file changes come back, its event loop run until a condition holds,
// tasks that note how they ended, and shells that keep running beside a test.

#include "DatabaseTestSupport.h"
#include "TestEventLoop.h"

#include "Data/SQLite3/QueryQueue.h"

#include <QCoreApplication>

#include <memory>
#include <vector>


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

using Jorv::System::Tests::RunEventsUntil;

// Debian's sqlite3 (or another shell) on a file.
inline DriverTestSupport::TShellRun ForkedShell(const QString &Shell, const QString &FileName,
                                               const QString &SQL)
{
    const TProgramRun run = RunProgram(Shell, {FileName, SQL});
    return {run.ExitCode, QString::fromUtf8(run.Output), QString::fromUtf8(run.Errors)};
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
