#include "Data/SQLite3/SQLDataSet.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/DriverCodes.h"
#include "Data/SQLite3/DriverHack.h"
#include "Data/SQLite3/LockWatch.h"
#include "System/AppException.h"
#include "System/CrashGuard.h"
#include "System/Platform/Thread.h"
#include "System/Platform/TextRoutines.h"
#include "System/QueueGuard.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <atomic>
#include <limits>
#include <thread>

namespace Jorv::SQLite3 {

namespace {
constexpr int CountThreadProgressSteps{100};

// A file the thread cannot open on its own connection: it lives only in the dataset's.
bool IsInMemoryFile(const QString &FileName)
{
    return FileName.isEmpty() || FileName.compare(QLatin1StringView(":memory:"), Qt::CaseInsensitive) == 0;
}

std::atomic<quint32> CountDetachWaitMs{5000};

// Finalizes the thread's statement, also when stepping it fails.
class TCountThreadStatement
{
public:
    explicit TCountThreadStatement(TSQLite3Driver &Driver) : FDriver(Driver) {}
    ~TCountThreadStatement()
    {
        if (FStmt)
            FDriver.sqlite3_finalize(FStmt);
    }
    TCountThreadStatement(const TCountThreadStatement &) = delete;
    TCountThreadStatement &operator=(const TCountThreadStatement &) = delete;

    sqlite3_stmt *&Stmt() { return FStmt; }

private:
    TSQLite3Driver &FDriver;
    sqlite3_stmt *FStmt = nullptr;
};
} // namespace

// --- TRecordCountMailbox -----------------------------------------------------------------

TRecordCountMailbox::TRecordCountMailbox(TDLSQLDataSet *DataSet) : FDataSet(DataSet) {}

quint32 TRecordCountMailbox::DetachWaitMs()
{
    return CountDetachWaitMs.load();
}

void TRecordCountMailbox::SetDetachWaitMs(quint32 Value)
{
    CountDetachWaitMs.store(Value);
}

void TRecordCountMailbox::SetConnection(TSQLite3Driver *Driver, TSQLiteDB DB)
{
    std::lock_guard guard(FLock);
    FDriver = Driver;
    FDB = DB;
}

void TRecordCountMailbox::ThreadStarting()
{
    std::lock_guard guard(FLock);
    if (!FFinished)
        FFinished = std::make_unique<System::TEvent>(true, false);
    FThreadStarting = true;
}

void TRecordCountMailbox::Detach()
{
    {
        std::lock_guard guard(FLock);
        FDataSet = nullptr;
        FAbandoned = true;
        // A count whose thread never started has nobody to wait for.
        if (!FThreadStarting)
            return;
    }
    {
        // Under the lock, so that the thread cannot close the connection meanwhile.
        std::lock_guard guard(FLock);
        if (FDB && FDriver && FDriver->sqlite3_interrupt)
            FDriver->sqlite3_interrupt(FDB);
    }
    FFinished->WaitFor(DetachWaitMs());
}

bool TRecordCountMailbox::Abandoned() const
{
    std::lock_guard guard(FLock);
    return FAbandoned;
}

void TRecordCountMailbox::Deliver(const QString &SQL, int Count)
{
    std::lock_guard guard(FLock);
    if (FDataSet)
        FDataSet->DeliverRecordCount(SQL, Count);
}

void TRecordCountMailbox::Finished()
{
    // The thread runs only after ThreadStarting made the event.
    FFinished->SetEvent();
}

// --- TRecordCountThread ------------------------------------------------------------------

TRecordCountThread::TRecordCountThread(std::shared_ptr<TRecordCountMailbox> Mailbox,
                                       TSQLite3Driver *Driver, const QString &FileName,
                                       const QString &SQL,
                                       const TDLSQLiteDatabase::TSchemaFiles &Databases,
                                       const TDLSQLiteDatabase::TBoundParamValues &Params)
    : FMailbox(std::move(Mailbox))
    , FDriver(Driver)
    , FFileName(FileName)
    , FSQL(SQL)
    , FDatabases(Databases)
    , FParams(Params)
{
    if (!FDriver)
        return;
    // Taken here, before the thread exists, so that the library cannot go between the
    // start and the thread's first call into it.
    FLiveUser = std::make_unique<TSQLite3DriverLiveUser>(*FDriver);
    if (!FDriver->DLLFileName().isEmpty())
        FModule = dlopen(QFile::encodeName(FDriver->DLLFileName()).constData(),
                         RTLD_NOW | RTLD_LOCAL);
}

TRecordCountThread::~TRecordCountThread()
{
    ReleaseLibrary();
}

void TRecordCountThread::Start(std::shared_ptr<TRecordCountMailbox> Mailbox,
                               TSQLite3Driver *Driver, const QString &FileName,
                               const QString &SQL,
                               const TDLSQLiteDatabase::TSchemaFiles &Databases,
                               const TDLSQLiteDatabase::TBoundParamValues &Params)
{
    std::unique_ptr<TRecordCountThread> count(
        new TRecordCountThread(std::move(Mailbox), Driver, FileName, SQL, Databases, Params));
    // The thread owns the count from here on and frees it when the count ends.
    std::thread([self = std::move(count)] { self->Execute(); }).detach();
}

void TRecordCountThread::ReleaseLibrary()
{
    FLiveUser.reset();
    if (FModule) {
        dlclose(FModule);
        FModule = nullptr;
    }
}

void TRecordCountThread::Execute()
{
    System::ApplyThreadStackGuarantee();
    FCount = -1;
    try {
        FCount = CountRows();
    } catch (...) {
        FCount = -1;
    }
    // Done with the library before the dataset learns the thread is finished, so that
    // whoever waited for it may unload the library at once.
    ReleaseLibrary();
    if (!FMailbox->Abandoned()) {
        // The delivery holds the mailbox itself: it runs even after this thread is gone.
        const std::shared_ptr<TRecordCountMailbox> mailbox = FMailbox;
        const QString sql = FSQL;
        const int count = FCount;
        System::TThread::Queue(nullptr, System::GuardQueuedProc(System::TThreadProcedure(
                                            [mailbox, sql, count] { mailbox->Deliver(sql, count); })));
    }
    FMailbox->Finished();
}

int TRecordCountThread::CountRows()
{
    const TLockWatchHold hold(QFileInfo(FFileName).fileName(), QStringLiteral("counting rows"));
    if (!FDriver || !FLiveUser || !FLiveUser->Added() || !FDriver->sqlite3_open_v2)
        return -1;
    int count = -1;
    try {
        if (OpenCountConnection()) {
            FMailbox->SetConnection(FDriver, FDB);
            FDriver->sqlite3_progress_handler(FDB, CountThreadProgressSteps,
                                              &TRecordCountThread::ProgressHandler, this);
            count = StepCount();
        }
    } catch (...) {
        count = -1;
    }
    FMailbox->SetConnection(nullptr, nullptr);
    if (FDB) {
        FDriver->sqlite3_close(FDB);
        FDB = nullptr;
    }
    return count;
}

bool TRecordCountThread::OpenCountConnection()
{
    QString mainFile = FFileName;
    for (const TDLSQLiteDatabase::TSchemaFile &schema : std::as_const(FDatabases)) {
        if (schema.Name.compare(QLatin1StringView("main"), Qt::CaseInsensitive) == 0) {
            mainFile = schema.File;
            break;
        }
    }
    const QByteArray fileName = SQLiteFileName(mainFile).toUtf8();
    int opened = 0;
    {
        const TDriverLock lock; // Not while the automatic extensions change.
        opened = FDriver->sqlite3_open_v2(fileName.constData(), &FDB, SQLiteOpenReadOnly, nullptr);
    }
    if (opened != SQLiteOk)
        return false;
    for (const TDLSQLiteDatabase::TSchemaFile &schema : std::as_const(FDatabases)) {
        if (schema.Name.isEmpty() || schema.File.isEmpty()
            || schema.Name.compare(QLatin1StringView("main"), Qt::CaseInsensitive) == 0)
            continue;
        if (!RunAttach(schema.File, schema.Name))
            return false;
    }
    return true;
}

bool TRecordCountThread::RunAttach(const QString &FileName, const QString &SchemaName)
{
    const QString sql = QStringLiteral("attach %1 as %2")
                            .arg(System::QuotedStr(SQLiteFileName(FileName)),
                                 Data::QuoteIdentifierAlways(SchemaName));
    TCountThreadStatement statement(*FDriver);
    if (FDriver->sqlite3_prepare_v2(FDB, sql.toUtf8().constData(), -1, &statement.Stmt(), nullptr)
            != SQLiteOk
        || !statement.Stmt())
        return false;
    const int code = FDriver->sqlite3_step(statement.Stmt());
    return code == SQLiteRow || code == SQLiteDone;
}

int TRecordCountThread::StepCount()
{
    TCountThreadStatement statement(*FDriver);
    const QByteArray sql = TDLSQLiteDatabase::CountStatementText(FSQL).toUtf8();
    if (FDriver->sqlite3_prepare_v2(FDB, sql.constData(), -1, &statement.Stmt(), nullptr)
            != SQLiteOk
        || !statement.Stmt())
        return -1;
    if (TDLSQLiteDatabase::BindBoundParamValues(*FDriver, statement.Stmt(), FParams) != SQLiteOk)
        return -1;
    // A detach that came before the connection was handed to the mailbox found nothing
    // to interrupt, and SQLite's count of a whole table runs without a progress call:
    // look once more, or the dataset's close would wait for the whole count.
    if (FMailbox->Abandoned())
        return -1;
    if (FDriver->sqlite3_step(statement.Stmt()) != SQLiteRow)
        return -1;
    const qint64 count = FDriver->sqlite3_column_int64(statement.Stmt(), 0);
    return count >= 0 && count <= std::numeric_limits<int>::max() ? int(count) : -1;
}

int TRecordCountThread::ProgressHandler(void *Context)
{
    return static_cast<TRecordCountThread *>(Context)->FMailbox->Abandoned() ? 1 : 0;
}

// --- the dataset's counts ----------------------------------------------------------------

void TDLSQLDataSet::CalcRecordCount()
{
    if (!FEofReached && Active())
        CountRecordsNow(FCurrentSQL);
}

void TDLSQLDataSet::StartRecordCount(const QString &SQL)
{
    if (!FBackgroundRecordCounting || (FCountMailbox && FCountingSQL == SQL) || SQL.isEmpty()
        || !FDatabase || !FDatabase->GetConnected())
        return;
    // The thread has no key, so it could not read a keyed file: counting it there would
    // only fail every time before the count came here anyway.
    if (IsInMemoryFile(FDatabase->FileName()) || FDatabase->HasEncryptionKeys()) {
        CountRecordsNow(SQL);
        return;
    }
    TDLSQLiteDatabase::TBoundParamValues params
        = FDatabase->BoundParamValues(SQL, GetPagerParams());
    StopRecordCount();
    auto mailbox = std::make_shared<TRecordCountMailbox>(this);
    FCountDatabases = FDatabase->GetSchemaFiles();
    FCountMailbox = mailbox;
    FCountingSQL = SQL;
    // The thread starts once the window that asked for the count is shown: starting it
    // is a good part of what an open costs, and a result closed at once needs none.
    QMetaObject::invokeMethod(
        this,
        [this, mailbox = std::move(mailbox), params = std::move(params), SQL] {
            try {
                StartCountThread(mailbox, SQL, params);
            } catch (...) {
                System::HandleAppException();
            }
        },
        Qt::QueuedConnection);
}

void TDLSQLDataSet::StartCountThread(const std::shared_ptr<TRecordCountMailbox> &Mailbox,
                                     const QString &SQL,
                                     const TDLSQLiteDatabase::TBoundParamValues &Params)
{
    // Stopped, or replaced by a count of another text, while it waited.
    if (FCountMailbox != Mailbox || !FDatabase || !FDatabase->GetConnected())
        return;
    Mailbox->ThreadStarting();
    try {
        TRecordCountThread::Start(Mailbox, FDatabase->SQLite3Driver(), FDatabase->FileName(), SQL,
                                  FCountDatabases, Params);
    } catch (const std::system_error &) {
        // No thread to be had: the count is made here instead, and delivered as the
        // thread's would have been.
        FCountMailbox.reset();
        FCountingSQL.clear();
        if (!Active() || FEofReached)
            return;
        CountRecordsNow(SQL);
        if (FEofReached) {
            DataEvent(System::deDataSetChange, 0);
            FOnRecordCountChanged(this);
        }
    }
}

void TDLSQLDataSet::StopRecordCount()
{
    if (FCountMailbox) {
        const std::shared_ptr<TRecordCountMailbox> mailbox = std::move(FCountMailbox);
        mailbox->Detach();
    }
    FCountingSQL.clear();
}

void TDLSQLDataSet::DeliverRecordCount(const QString &SQL, int Count)
{
    if (SQL != FCountingSQL || !Active() || FEofReached)
        return;
    if (Count < 0) {
        CountRecordsNow(SQL);
        return;
    }
    if (Count < LastRecNo())
        return;
    FEofReached = true;
    SetLastRecNo(Count);
    DataEvent(System::deDataSetChange, 0);
    FOnRecordCountChanged(this);
}

void TDLSQLDataSet::CountRecordsNow(const QString &SQL)
{
    if (SQL.isEmpty() || !FDatabase || !FDatabase->GetConnected())
        return;
    FCountProgressSaved = FDatabase->OnProgress();
    FCountStopped = false;
    FDatabase->SetOnProgress(TProgressEvent(this, &TDLSQLDataSet::CountProgress));
    int count = -1;
    try {
        count = FDatabase->GetRecordCount(SQL, GetPagerParams());
    } catch (...) {
        if (FDatabase)
            FDatabase->SetOnProgress(FCountProgressSaved);
        // A count stopped on purpose is no failure: it leaves the count inexact.
        if (FCountStopped)
            return;
        throw;
    }
    if (FDatabase)
        FDatabase->SetOnProgress(FCountProgressSaved);
    if (!FCountStopped && count >= 0) {
        FEofReached = true;
        SetLastRecNo(count);
    }
}

void TDLSQLDataSet::CountProgress(QObject *Sender, bool &Continue)
{
    // Once stopped, the count stays stopped, also in the stepping the connection falls
    // back to when its count of the wrapped text fails.
    if (FCountStopped) {
        Continue = false;
        return;
    }
    FCountProgressSaved(Sender, Continue);
    if (!Continue) {
        FCountStopped = true;
        FLoadCancelled = true;
        return;
    }
    if (FOnLoadProgress.IsAssigned()) {
        bool cancel = false;
        FOnLoadProgress(this, -1, cancel);
        if (cancel) {
            FCountStopped = true;
            FLoadCancelled = true;
            Continue = false;
        }
    }
}

} // namespace Jorv::SQLite3
