#pragma once

#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "System/Platform/Variant.h"
#include "System/ThreadQueue.h"

#include <QByteArray>
#include <QString>

#include <mutex>

namespace Jorv::SQLite3 {

class TQueryQueue;

// One statement to run in the background on a query queue's own connection.
class TBaseQueryTask : public System::TThreadTask
{
    Q_OBJECT

public:
    TBaseQueryTask(const QString &SQL, const System::TNotifyEvent &OnTerminate);

    const QString &SQL() const { return FSQL; }

protected:
    // Valid while the task runs on a TQueryQueue; null, resp. empty, on any other queue.
    TSQLiteDB QueueHandle() const;
    TSQLite3Driver *QueueDriver() const;
    // The queue's file name without its folder.
    QString QueueFileName() const;

    QString FSQL;

private:
    TQueryQueue *QueryQueue() const;
};

// A query for one value: the first column of the first row when it is an integer, a
// real or a text; Null for anything else, and for a statement that fails.
class TQueryTask : public TBaseQueryTask
{
    Q_OBJECT

public:
    TQueryTask(const QString &SQL, const System::TNotifyEvent &OnTerminate);

    const System::Variant &Result() const { return FResult; }

    void Execute() override;

protected:
    void SetResult(const System::Variant &Value) { FResult = Value; }

private:
    System::Variant FResult = System::Variant::Null();
};

// A worker thread with its own read-only connection to one database file, opened with
// the file's key as the user's connection applied it. Create it, Start it, add tasks.
class TQueryQueue : public System::TThreadQueue
{
    Q_OBJECT

public:
    TQueryQueue(TSQLite3Driver &SQLite3Driver, const QString &DBFileName,
                const QByteArray &EncryptionKey, TKeyFormat KeyFormat = TKeyFormat::Current);
    ~TQueryQueue() override;

    bool IsTerminating() const { return Terminated(); }

    const QString &DBFileName() const { return FDBFileName; }
    // On the worker thread only: its connection, null until the thread opened it and
    // when it could not.
    TSQLiteDB Handle() const { return FDB; }
    TSQLite3Driver &Driver() const { return FSQLite3Driver; }

protected:
    void ThreadStarted() override;
    void ThreadFinished() override;
    // Also interrupts the statement running on the worker's connection, so that
    // whoever waits for the thread waits for no long query.
    void TerminatedSet() override;

private:
    void ApplyKey();

    QString FDBFileName;
    QByteArray FEncryptionKey;
    TKeyFormat FKeyFormat;
    // Owned; opened and closed by the worker thread under FHandleLock, which another
    // thread takes to interrupt it.
    TSQLiteDB FDB = nullptr;
    std::mutex FHandleLock;
    TSQLite3Driver &FSQLite3Driver;      // Not owned.
    bool FLiveUser = false;              // worker thread only
};

} // namespace Jorv::SQLite3
