#include "Data/SQLite3/DatabaseExt.h"

#include "Data/SQLite3/DriverCodes.h"
#include "Data/SQLite3/DriverHack.h"
#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/QueryQueue.h"
#include "System/FileNotification.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Thread.h"
#include "System/ThreadQueue.h"

#include <QFileInfo>

// The connection the program opens for every database in its list. Beside what the
// connection does it keeps three things in step with the open file:
//
//  - four query queues, each a worker with a read-only connection of its own opened
//    with the key (and key format) of main; they restart when that key changes. The
//    schema tree hands its row counts to them:
//
//        db->RunAsyncTask(new TQueryTask(u"select count(*) from t"_s,
//                                         TNotifyEvent(this, &TTree::Counted)), false);
//
//  - a watcher on every database file of the connection (main and each attached one)
//    and on its write-ahead log, which another program in WAL mode changes alone until
//    a checkpoint; the log is watched before it exists. A burst of changes runs one
//    change check 250 ms after its first change;
//
//  - the extensions loaded into the connection: the driver's automatic ones, those of
//    LoadExtension and those a statement loads with load_extension().
//
// All of it runs on the main thread; the queue threads touch nothing of this object.

namespace Jorv::SQLite3 {

namespace {

constexpr quint32 ChangeCheckDelayMs = 250;
const QString MainSchemaName = QStringLiteral("main");

bool CallsLoadExtension(const QString &SQL)
{
    return SQL.toLower().contains(QStringLiteral("load_extension"));
}

} // namespace

TDLSQLiteDatabaseExt::TDLSQLiteDatabaseExt(QObject *AOwner)
    : TDLSQLiteDatabase(AOwner)
    , FExtensions(std::make_unique<TExtensionList>())
    , FAsync(System::NewAsync())
{}

TDLSQLiteDatabaseExt::~TDLSQLiteDatabaseExt()
{
    // The base's destructor would close through its own DoDisconnect only, leaving the
    // queues and watchers of this class running on a half-destroyed object.
    try {
        SetConnected(false);
    } catch (...) {
    }
    FAsync.reset();
    FThreadPool.reset();
    FFileNotifications.clear();
}

// --- Opening and closing ---------------------------------------------------------------

void TDLSQLiteDatabaseExt::DoConnect()
{
    if (IsLoading() || GetConnected())
        return;
    FExtensions->Clear();
    TDLSQLiteDatabase::DoConnect();
    AddAutoExtensions();
    WatchDatabaseFiles();
}

void TDLSQLiteDatabaseExt::OpenDatabase(bool Create)
{
    TDLSQLiteDatabase::OpenDatabase(Create);
    InitializeQueryQueue();
}

void TDLSQLiteDatabaseExt::DoDisconnect()
{
    StopWatchingFiles();
    FinalizeQueryQueue();
    FExtensions->Clear();
    TDLSQLiteDatabase::DoDisconnect();
}

// --- Query queues ----------------------------------------------------------------------

void TDLSQLiteDatabaseExt::InitializeQueryQueue()
{
    if (!GetConnected())
        return;
    FinalizeQueryQueue();
    FThreadPool = std::make_unique<System::TThreadPool>();
    if (!QFileInfo::exists(FileName()))
        return;
    for (int i = 0; i < QueryQueueCount; ++i) {
        auto queue = std::make_unique<TQueryQueue>(*SQLite3Driver(), FileName(),
                                                   GetEncryptionKeys(MainSchemaName),
                                                   GetEncryptionKeyFormat(MainSchemaName));
        queue->Start();
        FThreadPool->AddQueue(std::move(queue));
    }
}

void TDLSQLiteDatabaseExt::FinalizeQueryQueue()
{
    std::unique_ptr<System::TThreadPool> pool = std::move(FThreadPool);
    pool.reset();
}

int TDLSQLiteDatabaseExt::QueryQueueThreads() const
{
    return FThreadPool ? FThreadPool->ThreadCount() : 0;
}

void TDLSQLiteDatabaseExt::RunAsyncTask(TBaseQueryTask *Task, bool HighPriority)
{
    if (!Task)
        return;
    if (GetConnected() && !FThreadPool)
        InitializeQueryQueue();
    if (!GetConnected() || !FThreadPool || FThreadPool->ThreadCount() == 0) {
        CompleteUnrun(Task);
        return;
    }
    FThreadPool->AddTask(Task, HighPriority);
}

// A caller may wait for its task's completion: one that no queue runs still completes,
// on this thread and later, as a task that ran would, with nothing found.
void TDLSQLiteDatabaseExt::CompleteUnrun(TBaseQueryTask *Task)
{
    // Freed with the call, also when the call is dropped unrun at the end of the program.
    auto held = std::make_shared<std::unique_ptr<TBaseQueryTask>>(Task);
    System::TThread::Queue(nullptr, [held] {
        std::unique_ptr<TBaseQueryTask> task = std::move(*held);
        if (!task)
            return;
        try {
            task->OnTerminate()(task.get());
        } catch (...) {
        }
    });
}

void TDLSQLiteDatabaseExt::SetEncryptionKeys(const QString &DatabaseName, const QByteArray &Value)
{
    const bool changed = GetEncryptionKeys(DatabaseName) != Value;
    TDLSQLiteDatabase::SetEncryptionKeys(DatabaseName, Value);
    if (changed && GetConnected())
        InitializeQueryQueue();
}

// --- Watching the database files -------------------------------------------------------

void TDLSQLiteDatabaseExt::WatchDatabaseFiles()
{
    StopWatchingFiles();
    for (const TSchemaFile &schema : GetSchemaFiles()) {
        const QString &file = schema.File;
        if (file.isEmpty() || !QFileInfo::exists(file))
            continue;
        AddWatcher(file);
        AddWatcher(file + QStringLiteral("-wal"));
    }
}

void TDLSQLiteDatabaseExt::AddWatcher(const QString &FileName)
{
    auto watcher = std::make_unique<System::TJorvFileNotification>();
    watcher->SetFileName(FileName);
    watcher->SetOnChanged(System::TNotifyEvent(this, &TDLSQLiteDatabaseExt::DatabaseFileChanged));
    watcher->SetEnabled(true);
    FFileNotifications.push_back(std::move(watcher));
}

void TDLSQLiteDatabaseExt::StopWatchingFiles()
{
    FFileNotifications.clear();
}

QStringList TDLSQLiteDatabaseExt::WatchedFiles() const
{
    QStringList files;
    for (const auto &watcher : FFileNotifications)
        files.append(watcher->FileName());
    return files;
}

void TDLSQLiteDatabaseExt::DatabaseFileChanged(QObject *)
{
    FAsync->DoAfter(System::TThreadMethod(this, &TDLSQLiteDatabaseExt::CheckForChanges),
                    ChangeCheckDelayMs, System::toIfNotQueued, nullptr);
}

// --- Statements ------------------------------------------------------------------------

void TDLSQLiteDatabaseExt::StatementExecuted(const QString &SQL)
{
    TDLSQLiteDatabase::StatementExecuted(SQL);
    const TSQLCommand command = TSQLiteParser::GetStatementKind(SQL).MainSQLCommand;
    if (command == scAttach || command == scDetach)
        WatchDatabaseFiles();
    else if (command == scSelect && CallsLoadExtension(SQL))
        NoteLoadedExtensions(SQL);
}

void TDLSQLiteDatabaseExt::DataSetStatementRan(const QString &SQL)
{
    TDLSQLiteDatabase::DataSetStatementRan(SQL);
    if (CallsLoadExtension(SQL))
        NoteLoadedExtensions(SQL);
}

// --- Extensions ------------------------------------------------------------------------

void TDLSQLiteDatabaseExt::RegisterExtension(const QString &FileName, const QString &EntryPoint,
                                             bool Auto)
{
    if (FExtensions->Find(FileName, EntryPoint))
        return;
    auto extension = std::make_unique<TSQLiteExtension>();
    extension->SetFileName(FileName);
    extension->SetEntryPoint(EntryPoint);
    extension->SetAuto(Auto);
    FExtensions->Add(extension);
    if (!Auto)
        SQLite3Driver()->KeepExtensionLibrary(FileName);
    DoLoadExtension();
}

void TDLSQLiteDatabaseExt::NoteLoadedExtensions(const QString &SQL)
{
    TExtensionList loaded;
    TSQLiteParser::GetParser(SQL)->GetExtensionInfo(loaded);
    for (qsizetype i = 0; i < loaded.Count(); ++i) {
        const TSQLiteExtension *extension = loaded.Items(i);
        if (!extension->FileName().isEmpty())
            RegisterExtension(extension->FileName(), extension->EntryPoint(), false);
    }
}

void TDLSQLiteDatabaseExt::AddAutoExtensions()
{
    const auto *driver = dynamic_cast<const TSQLite3DriverHackExtensions *>(SQLite3Driver());
    // While they are suspended the library ran none of them on this connection.
    if (!driver || driver->Suspended())
        return;
    const TExtensionList &automatic = driver->AutoExtensions();
    for (qsizetype i = 0; i < automatic.Count(); ++i)
        RegisterExtension(automatic.Items(i)->FileName(), automatic.Items(i)->EntryPoint(), true);
}

void TDLSQLiteDatabaseExt::LoadExtension(const QString &FileName, const QString &EntryPoint)
{
    if (FExtensions->Find(FileName, EntryPoint))
        return;
    CheckConnected();
    TSQLite3Driver &driver = *SQLite3Driver();
    char *error = nullptr;
    const QByteArray entryPoint = EntryPoint.toUtf8();
    const int code = driver.sqlite3_load_extension(Handle(), FileName.toUtf8().constData(),
                                                   EntryPoint.isEmpty() ? nullptr
                                                                        : entryPoint.constData(),
                                                   &error);
    const QString message = error ? QString::fromUtf8(error) : QString();
    if (error)
        driver.sqlite3_free(error);
    if (code != SQLiteOk)
        throw System::Exception(message.isEmpty() ? SQLiteResultText(code) : message);
    RegisterExtension(FileName, EntryPoint, false);
}

} // namespace Jorv::SQLite3
