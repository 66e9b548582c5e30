#pragma once

// The application's connection: the connection of Database.h with a pool of background
// query queues on its file (QueryQueue.h, recorded in the process-wide LockWatch.h), a
// watch on its files for changes made by other programs, and the extension list.

#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Extensions.h"
#include "System/Async.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace Jorv::System {
class TJorvFileNotification;
class TThreadPool;
} // namespace Jorv::System

namespace Jorv::SQLite3 {

class TBaseQueryTask;

// The connection the application opens for each database the user works with: the
// connection, a pool of background query queues on its file, a watch on each of its
// database files for changes made by other programs, and the list of the extensions
// loaded into it.
class TDLSQLiteDatabaseExt : public TDLSQLiteDatabase
{
    Q_OBJECT
    Q_PROPERTY(QObject *Extensions READ ExtensionsObject)

public:
    static constexpr int QueryQueueCount = 4;

    Q_INVOKABLE explicit TDLSQLiteDatabaseExt(QObject *AOwner = nullptr);
    ~TDLSQLiteDatabaseExt() override;

    // (Re)starts the pool: four queues for a file database, none for an in-memory one.
    void InitializeQueryQueue();
    // Stops and frees the pool; tasks still waiting are freed without completing.
    void FinalizeQueryQueue();
    // Takes the task over. The pool's queues take tasks in turn; a task that no queue
    // can run (closed or in-memory connection) completes with Null on this thread,
    // queued, and is freed.
    void RunAsyncTask(TBaseQueryTask *Task, bool HighPriority);
    // Loads an extension into this connection and lists it; raises with the library's
    // message when it does not load.
    void LoadExtension(const QString &FileName, const QString &EntryPoint);

    void SetEncryptionKeys(const QString &DatabaseName, const QByteArray &Value) override;
    void DataSetStatementRan(const QString &SQL) override;

    TExtensionList &Extensions() const { return *FExtensions; }
    QObject *ExtensionsObject() const { return FExtensions.get(); }
    // The pool's queues; 0 without a pool.
    int QueryQueueThreads() const;
    // The files watched, in the order of the database list, each followed by its
    // write-ahead log.
    QStringList WatchedFiles() const;

protected:
    void DoConnect() override;
    void DoDisconnect() override;
    void OpenDatabase(bool Create) override;
    void StatementExecuted(const QString &SQL) override;

    void WatchDatabaseFiles();
    void StopWatchingFiles();
    void DatabaseFileChanged(QObject *Sender);
    void RegisterExtension(const QString &FileName, const QString &EntryPoint, bool Auto);
    void NoteLoadedExtensions(const QString &SQL);
    void AddAutoExtensions();

private:
    void CompleteUnrun(TBaseQueryTask *Task);
    void AddWatcher(const QString &FileName);

    std::vector<std::unique_ptr<System::TJorvFileNotification>> FFileNotifications;
    std::unique_ptr<System::TThreadPool> FThreadPool; // null when none
    std::unique_ptr<TExtensionList> FExtensions;
    std::shared_ptr<System::IAsync> FAsync; // the delayed change checks
};

} // namespace Jorv::SQLite3
