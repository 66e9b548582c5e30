#pragma once

// The row counts of the schema tree: every table, view and virtual table of the open
// databases is counted once, a second after the last change noted for its database,
// on background connections where they see the same data, and on the user's own
// connection where only it does (an open transaction, an attached view, an attached
// file that is gone). Every count has a time limit, so that a view without end holds
// up neither the window nor the end of the program.

#include "Common/MetadataList.h"
#include "Data/SQLite3/QueryQueue.h"
#include "System/Async.h"
#include "System/Platform/DateTime.h"
#include "System/Platform/Method.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
class TDLSQLiteMetadata;
} // namespace Jorv::SQLite3

namespace Stelvane {

class TMetadataList;

// How long one count may run: on the main thread the window waits for it, on a worker
// only the count itself does.
inline constexpr std::chrono::milliseconds MainThreadCountLimit{1000};
inline constexpr std::chrono::milliseconds WorkerCountLimit{30000};

// (Sender, alias of the database, object name as the schema model names it, rows)
using TRecordCountEvent =
    Jorv::System::TMethod<QObject *, const QString &, const QString &, qint64>;

// One count on a query queue: "select count(*) from" the object, stopped when it runs
// longer than the worker's limit (its Result is then Null).
class TRecordCountTask : public Jorv::SQLite3::TQueryTask
{
    Q_OBJECT

public:
    // SQLObjectName is the name to count in the queue's own file (an attached table's
    // name without its schema); empty for ObjectName itself.
    TRecordCountTask(const QString &AliasName, const QString &ObjectName,
                     const QString &SQLObjectName, const Jorv::System::TNotifyEvent &OnTerminate,
                     std::chrono::milliseconds Limit = WorkerCountLimit);

    const QString &AliasName() const { return FAliasName; }
    const QString &ObjectName() const { return FObjectName; }

    void Execute() override;

protected:
    QString FAliasName;
    QString FObjectName;

private:
    static int ProgressCallback(void *Context);

    std::chrono::milliseconds FLimit;
    std::chrono::steady_clock::time_point FDeadline;
};

// A database waiting for its counting pass, and when its last change was noted.
struct TMetadataTask
{
    QPointer<Jorv::SQLite3::TDLSQLiteMetadata> FMetadata;
    Jorv::System::TDateTime FLastModified = 0;
};

// The waiting databases, at most one task each.
class TMetadataTasks
{
public:
    qsizetype Count() const { return qsizetype(FItems.size()); }
    TMetadataTask &At(qsizetype Index) const { return *FItems.at(size_t(Index)); }
    // The task of that database, searched from the last; null when it has none.
    TMetadataTask *Find(const Jorv::SQLite3::TDLSQLiteMetadata *Metadata) const;
    TMetadataTask &Add(Jorv::SQLite3::TDLSQLiteMetadata *Metadata);
    void RemoveTasks(const Jorv::SQLite3::TDLSQLiteMetadata *Metadata);
    void Remove(const TMetadataTask *Task);
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TMetadataTask>> FItems;
};

class TRecordCounter : public QObject
{
    Q_OBJECT

public:
    TRecordCounter();
    ~TRecordCounter() override;

    TMetadataList *MetadataList() const { return FMetadataList; }
    void SetMetadataList(TMetadataList *Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    TRecordCountEvent OnRecordCount() const { return FOnRecordCount; }
    void SetOnRecordCount(const TRecordCountEvent &Value) { FOnRecordCount = Value; }

    // Targets of the list's events: each notes the database concerned.
    Q_INVOKABLE void MetadataChange(QObject *Sender);
    Q_INVOKABLE void MetadataAfterRefresh(QObject *Sender);
    Q_INVOKABLE void MetadataAfterExecute(QObject *Sender, const QString &SQL);

    // The repeating call: counts every database whose last change is more than a
    // second old, then ends the workers of files no longer attached. Runs every 100 ms.
    void ProcessTasks();
    // The time source of the notes and of the repeating call; tests set a fake clock.
    void SetClock(std::function<Jorv::System::TDateTime()> Clock);

    const TMetadataTasks &Tasks() const { return FTasks; }
    // The files that have a worker of their own, in the order the workers were made.
    QStringList FileWorkerNames() const;

private:
    struct TFileWorker
    {
        QString FileName;
        std::unique_ptr<Jorv::SQLite3::TQueryQueue> Queue;
    };

    void NoteDatabase(Jorv::SQLite3::TDLSQLiteMetadata *Metadata);
    void NoteAll();
    void CountDatabase(Jorv::SQLite3::TDLSQLiteMetadata *Metadata);
    void CountObject(Jorv::SQLite3::TDLSQLiteMetadata *Metadata, const QString &Name,
                     bool MayUseFileWorker);
    void CountOnConnection(Jorv::SQLite3::TDLSQLiteMetadata *Metadata, const QString &Name);
    Jorv::SQLite3::TQueryQueue *FileWorker(Jorv::SQLite3::TDLSQLiteDatabase *Database,
                                           const QString &Schema, const QString &FileName);
    void PruneFileWorkers();
    static void EndWorkers(std::vector<TFileWorker> &Workers);
    void TaskCompleted(QObject *Sender);
    void ListChanged(Jorv::System::TJorvObjectListBase *Sender, QObject *Item,
                     Jorv::System::TJorvCollectionNotification Action);
    void BindList(bool Bind);
    void StartTicking();
    bool Tick();
    void ConnectionProgress(QObject *Sender, bool &Continue);

    QPointer<TMetadataList> FMetadataList;
    bool FEnabled = false;
    TRecordCountEvent FOnRecordCount;
    std::shared_ptr<Jorv::System::IAsync> FAsync;
    TMetadataTasks FTasks;
    std::vector<TFileWorker> FFileWorkers;
    std::function<Jorv::System::TDateTime()> FClock;
    bool FProcessing = false;
    bool FTicking = false;
    // The count on the user's connection that runs now.
    Jorv::SQLite3::TProgressEvent FSavedProgress;
    std::chrono::steady_clock::time_point FCountDeadline;
    bool FCountTimedOut = false;
};

} // namespace Stelvane
