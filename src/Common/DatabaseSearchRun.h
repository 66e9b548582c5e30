#pragma once

// One database or table search on a worker thread, as the Find window drives it:
//
//     run.Start(*userConnection, request, [this] { SearchFinished(); });
//     // every 200 ms on the main thread:
//     auto hits = run.TakePending(&progress);
//     run.CheckFinished(); // calls SearchFinished once the worker has ended
//     // Stop, closing: run.Stop(); run.FinishNow();
//
// The end is found by the owner's timer, not by a call posted from the worker: an
// event made on one thread and read on another is a race the sanitizer cannot see
// through Qt's own locks.
//
// The worker searches a connection of its own: files are opened again with the same
// keys and attachments; a schema that lives only in memory (or has no file) is first
// copied by the main thread into a private in-memory connection, so the user's
// connection is never shared with the worker. Row ids and keys are the same there,
// so a hit still finds its row in the user's database.

#include "Common/DatabaseSearch.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
}

namespace Stelvane {

// One schema a database search covers.
struct TSearchSchema
{
    QString Alias; // the schema name
    QString FileName;
    QByteArray Key; // empty when none
};

struct TSearchRequest
{
    QString Text; // as typed, not trimmed
    TSearchMode Mode = smContains;
    bool MatchCase = false;
    bool WholeWords = false;
    // A table search names its table and schema; a database search leaves both empty.
    QString OnlyTable;
    QString OnlySchema;
    QStringList Columns; // empty: all columns
    int MaxHits = 1000;
};

struct TSearchRunProgress
{
    QString Table; // the table being searched
    int Index = 0;
    int Count = 0;
};

class TDatabaseSearchRun : public QObject
{
    Q_OBJECT

public:
    TDatabaseSearchRun();
    // Stops the worker and waits for it; the finish call is not made.
    ~TDatabaseSearchRun() override;

    // Every schema of the connection but temp; "main" alone when it lists none.
    static QList<TSearchSchema> SchemasOf(Jorv::SQLite3::TDLSQLiteDatabase &Database);

    // Main thread. Waits for and frees the worker of an earlier search, then starts a
    // new one on the schemas of AppDB. OnFinished runs on the main thread, from
    // CheckFinished or FinishNow, once the worker has ended.
    void Start(Jorv::SQLite3::TDLSQLiteDatabase &AppDB, const TSearchRequest &Request,
               std::function<void()> OnFinished);
    // Asks the worker to stop and interrupts its connection.
    void Stop();
    bool Stopping() const { return FStopping.load(); }
    // Blocks until the worker has ended.
    void WaitFor();
    // Main thread: makes the finish call when the worker has ended and it is not made yet.
    void CheckFinished();
    // Waits for the worker and makes the finish call when it is not made yet.
    void FinishNow();
    // From Start until the finish call has run.
    bool Running() const { return FFinishPending; }

    // Main thread: the hits found since the last call (now the caller's) and, when
    // Progress is given, where the worker is.
    std::vector<std::unique_ptr<TSearchHit>> TakePending(TSearchRunProgress *Progress);
    // The final status text, once the worker has ended.
    QString DoneText() const;

private:
    class TWorker;
    void Work();
    void OpenWorkerDB();
    void CloseWorkerDB();
    void CopyMemorySchemas(Jorv::SQLite3::TDLSQLiteDatabase &AppDB);
    std::unique_ptr<Jorv::SQLite3::TDLSQLiteDatabase> NewConnection(Jorv::SQLite3::TDLSQLiteDatabase &AppDB,
                                                                   const QString &FileName) const;
    void WorkerProgress(QObject *Sender, bool &Continue);
    QString FinalText(const TDatabaseSearch &Search) const;
    void FreeWorker();
    void Finished();

    // Set by the main thread before the worker starts, read by the worker.
    TSearchRequest FRequest;
    QList<TSearchSchema> FSchemas;
    bool FCopied = false; // the worker connection is the main thread's private copy
    QString FSetupError;  // the copy failed: the worker only reports it
    std::unique_ptr<Jorv::SQLite3::TDLSQLiteDatabase> FOwnedDB;

    std::function<void()> FOnFinished;
    bool FFinishPending = false; // main thread only
    std::unique_ptr<TWorker> FThread;
    std::atomic<bool> FStopping{false};
    std::atomic<bool> FEnded{false}; // the worker is done with everything it shares

    mutable std::mutex FLock; // guards what follows
    std::vector<std::unique_ptr<TSearchHit>> FPending;
    TSearchRunProgress FProgress;
    QString FDoneText;
    Jorv::SQLite3::TDLSQLiteDatabase *FWorkerDB = nullptr; // open while the worker reads it
};

} // namespace Stelvane
