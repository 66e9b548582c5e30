#pragma once

// One run of the database check: SQLite's integrity check, then the foreign key, schema
// reference and index checks, on a worker thread over a second connection to the same
// files (or over the user's own connection for a schema that lives in memory or has no
// file). The worker only queues results, log lines and its status under the run's
// lock; the check window's main-thread refresh drains them into the result table and
// the log.
//
//     TDatabaseCheckRun run(&connection);
//     run.Start({});            // all four checks
//     ...every 200 ms: run.DrainPending(); show run.LogLines(), run.StatusShown()
//     run.StopCheck();          // the worker ends at its statement's next progress call

#include "Common/ProgressEstimate.h"
#include "System/Platform/Method.h"
#include "System/Platform/Thread.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
}
namespace Jorv::Data {
class TDLMemDataSet;
}

namespace Stelvane {

struct TCheckSchema
{
    QString Alias;
    QString FileName; // empty for a schema without a file
    QByteArray Key;   // the key the user's connection holds for it; empty when none
};

enum TCheckMessageKind { cmkResult, cmkLog };

struct TCheckMessage
{
    TCheckMessageKind Kind = cmkLog;
    QString Check;
    QString ObjectName;
    QString Detail;
};

// The checks chosen for a run.
struct TCheckChoice
{
    bool Integrity = true;
    bool ForeignKeys = true;
    bool Schema = true;
    bool Indexes = true;
};

class TDatabaseCheckRun
{
public:
    static constexpr int LogLineLimit = 5000;
    static constexpr int DrainBatch = 64;
    static constexpr int DrainBudgetMs = 60;

    explicit TDatabaseCheckRun(Jorv::SQLite3::TDLSQLiteDatabase *database);
    // Stops the run and waits for its worker; a finish that was still queued is dropped
    // and its release of the user's connection done here.
    ~TDatabaseCheckRun();
    TDatabaseCheckRun(const TDatabaseCheckRun &) = delete;
    TDatabaseCheckRun &operator=(const TDatabaseCheckRun &) = delete;

    // The findings: "Check", "Object" and "Detail"; open from construction.
    Jorv::Data::TDLMemDataSet *DataSet() const { return FDataSet.get(); }

    // Main thread, while no run is active.
    void Start(const TCheckChoice &choice);
    void StopCheck();
    void WaitForWorker();
    bool IsProcessing() const { return FProcessing.load(); }
    // Moves queued messages into the table and the log; true when some remain.
    bool DrainPending();
    void DrainAll();

    const QStringList &LogLines() const { return FLogLines; }
    // Whether the log changed since the last call.
    bool TakeLogChanged();
    const QString &StatusShown() const { return FStatusShown; }
    TProgressEstimate *Estimate() const { return FEstimate.get(); }
    const std::vector<TCheckSchema> &Schemas() const { return FSchemas; }
    // Whether the current or last run worked on the user's own connection.
    bool BorrowedConnection() const { return FBorrowed; }

    // Told on the main thread: the status label's new text; the end of a run with the
    // number of result rows.
    std::function<void(const QString &)> OnStatus;
    std::function<void(int)> OnFinished;

    QString StatusWithTimes(const QString &text);
    static QString JoinStatus(const QString &text, const QString &elapsed, const QString &remaining);
    static QStringList StepStatusTexts();

    // The worker's side; any thread.
    void AddResult(const QString &check, const QString &objectName, const QString &detail);
    void AddLog(const QString &text);
    void SetStatus(const QString &text);

    struct TStep;

private:
    class TWorker;
    class TProgressTarget;

    static const TStep *StepTable(int &count);
    void CaptureSchemas();
    void BorrowUserConnection();
    void ReleaseUserConnection();
    void CheckFinished();
    void QueueMessage(TCheckMessageKind kind, const QString &check, const QString &objectName,
                      const QString &detail);
    void AppendLogLine(const QString &line);

    // Worker thread.
    void RunChecks();
    void OpenCheckDatabase();
    void CloseCheckDatabase();
    void RunStep(const TStep &step);
    void RunGuarded(const QString &check, const std::function<void()> &procedure);
    void RunIntegrityCheck();
    void RunForeignKeyCheck();
    void RunSchemaCheck();
    void RunIndexCheck();
    void CheckProgress(QObject *sender, bool &proceed);
    QStringList SchemaList() const;

    Jorv::SQLite3::TDLSQLiteDatabase *FDatabase; // Not owned.
    std::unique_ptr<Jorv::Data::TDLMemDataSet> FDataSet;
    std::unique_ptr<TProgressTarget> FProgressTarget;
    std::atomic<bool> FProcessing{false};
    std::unique_ptr<TWorker> FThread;
    Jorv::SQLite3::TDLSQLiteDatabase *FCheckDatabase = nullptr; // Guarded by FLock.
    std::unique_ptr<Jorv::SQLite3::TDLSQLiteDatabase> FOwnedCheckDatabase;
    bool FBorrowed = false;
    bool FBorrowHeld = false;
    Jorv::System::TMethod<QObject *, bool &> FSavedOnProgress;
    std::vector<TCheckSchema> FSchemas;
    bool FSourceReadOnly = false;
    bool FSourceCollations = false;
    std::mutex FLock;
    std::vector<TCheckMessage> FPending;
    QString FStatusText;
    QString FStatusShown;
    std::atomic<bool> FStopping{false};
    std::uint32_t FLastYield = 0;
    QStringList FLogLines;
    bool FLogChanged = false;
    std::unique_ptr<TProgressEstimate> FEstimate;
    TCheckChoice FWant;
};

} // namespace Stelvane
