#pragma once

// Proves, index by index, that an index holds exactly the entries its table implies:
// one query the engine must answer from the index alone, one that reads the table with
// no index, and their difference both ways, each row named by its row identity.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
}

namespace Stelvane {

enum TIndexProblemKind { ipkMissingFromTable, ipkMissingFromIndex, ipkNotChecked };

class TIndexProblem
{
public:
    TIndexProblem(TIndexProblemKind AKind, const QString &ADatabaseName, const QString &ATableName,
                  const QString &AIndexName, const QString &ADetail)
        : FKind(AKind), FDatabaseName(ADatabaseName), FTableName(ATableName), FIndexName(AIndexName), FDetail(ADetail)
    {
    }
    TIndexProblemKind Kind() const { return FKind; }
    const QString &DatabaseName() const { return FDatabaseName; }
    const QString &TableName() const { return FTableName; }
    const QString &IndexName() const { return FIndexName; }
    // The row identity ("rowid = 7"), the overflow notice, or why it was not checked.
    const QString &Detail() const { return FDetail; }

private:
    TIndexProblemKind FKind;
    QString FDatabaseName;
    QString FTableName;
    QString FIndexName;
    QString FDetail;
};

using TIndexProblems = std::vector<std::unique_ptr<TIndexProblem>>;

class TIndexChecker;
// Sender, object name, position, total, cancel.
using TIndexCheckProgressEvent = std::function<void(TIndexChecker &, const QString &, int, int, bool &)>;

// Runs on the check's worker thread over a connection that it does not own; while
// Execute runs, the connection's progress handler is the checker's.
class TIndexChecker
{
public:
    explicit TIndexChecker(Jorv::SQLite3::TDLSQLiteDatabase *ADatabase);
    ~TIndexChecker();
    TIndexChecker(const TIndexChecker &) = delete;
    TIndexChecker &operator=(const TIndexChecker &) = delete;

    void Execute();

    const TIndexProblems &Problems() const { return FProblems; }
    bool Cancelled() const { return FCancelled; }
    int MaxProblemsPerIndex() const { return FMaxProblemsPerIndex; }
    void SetMaxProblemsPerIndex(int Value) { FMaxProblemsPerIndex = Value; }
    // 0 or less: no limit.
    int MaxTableRows() const { return FMaxTableRows; }
    void SetMaxTableRows(int Value) { FMaxTableRows = Value; }
    const TIndexCheckProgressEvent &OnProgress() const { return FOnProgress; }
    void SetOnProgress(TIndexCheckProgressEvent Value) { FOnProgress = std::move(Value); }
    int Total() const { return FTotal; }

private:
    class TProgressHook;

    QStringList GetOrdinaryTables(const QString &Schema);
    int CountIndexes(const QString &Schema);
    qint64 CountRows(const QString &Schema, const QString &Table);
    void CheckTable(const QString &Schema, const QString &Table);
    void CheckIndex(const QString &Schema, const QString &Table, const QString &Index, const QString &Origin,
                    bool Partial);
    // Empty when every name of the row identity is a column of the table.
    QString RowIdAlias(const QString &Schema, const QString &Table);
    bool IsCoveringScan(const QString &Query);
    void ReportDifferences(TIndexProblemKind Kind, const QString &Schema, const QString &Table, const QString &Index,
                           const QString &SQL, int IdentityColumns);
    void AddProblem(TIndexProblemKind Kind, const QString &Schema, const QString &Table, const QString &Index,
                    const QString &Detail);
    void DoProgress(const QString &Name);
    void HookProgress();
    void UnhookProgress();
    void ConnectionProgress(bool &Continue);

    Jorv::SQLite3::TDLSQLiteDatabase *FDatabase;
    TIndexProblems FProblems;
    TIndexCheckProgressEvent FOnProgress;
    bool FCancelled = false;
    int FPosition = 0;
    int FTotal = 0;
    QString FCurrentObject;
    int FMaxProblemsPerIndex{100};
    int FMaxTableRows = 1000000;
    std::unique_ptr<TProgressHook> FHook;
    int FTickCount = 0;
};

} // namespace Stelvane
