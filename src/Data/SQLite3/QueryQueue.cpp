#include "Data/SQLite3/QueryQueue.h"

#include "Data/SQLite3/DriverCodes.h"
#include "Data/SQLite3/DriverHack.h"
#include "Data/SQLite3/LockWatch.h"

#include <QFileInfo>

#include <chrono>
#include <thread>

// Questions about an open database that the main thread must not wait for (the schema
// tree's row counts) run as tasks on a query queue, a worker with a read-only
// connection of its own to the file:
//
//     auto queue = std::make_unique<TQueryQueue>(driver, u"/data/shop.db"_s, key);
//     queue->Start();
//     queue->AddTask(new TQueryTask(u"select count(*) from orders"_s,
//                                   TNotifyEvent(this, &TTree::Counted)), false);
//     ...   // Counted(task) runs on this thread; task->Result() is the count or Null
//
// The worker opens its connection on its own thread and closes it there, and counts
// as a live user of the driver meanwhile, so the library is not unloaded under it.
// It sets no busy time-out: a task retries a busy or locked database itself, in its
// prepare as in its steps, a hundred times 100 ms apart, and stops early once the
// queue is told to end. Nothing
// raises: a statement that fails, or a file that does not open, gives Null.

namespace Jorv::SQLite3 {

namespace {

constexpr int QueryQueueOpenFlags = SQLiteOpenReadOnly | SQLiteOpenFullMutex;
constexpr int QueryMaxBusyTries{100};
constexpr auto QueryBusyPause = std::chrono::milliseconds(100);

} // namespace

// --- Tasks -----------------------------------------------------------------------------

TBaseQueryTask::TBaseQueryTask(const QString &SQL, const System::TNotifyEvent &OnTerminate)
    : TThreadTask(OnTerminate)
    , FSQL(SQL)
{}

TQueryQueue *TBaseQueryTask::QueryQueue() const
{
    return dynamic_cast<TQueryQueue *>(Queue());
}

TSQLiteDB TBaseQueryTask::QueueHandle() const
{
    TQueryQueue *queue = QueryQueue();
    return queue ? queue->Handle() : nullptr;
}

TSQLite3Driver *TBaseQueryTask::QueueDriver() const
{
    TQueryQueue *queue = QueryQueue();
    return queue ? &queue->Driver() : nullptr;
}

QString TBaseQueryTask::QueueFileName() const
{
    TQueryQueue *queue = QueryQueue();
    return queue ? QFileInfo(queue->DBFileName()).fileName() : QString();
}

TQueryTask::TQueryTask(const QString &SQL, const System::TNotifyEvent &OnTerminate)
    : TBaseQueryTask(SQL, OnTerminate)
{}

void TQueryTask::Execute()
{
    TSQLiteDB db = QueueHandle();
    if (!db)
        return;
    TSQLite3Driver &driver = *QueueDriver();
    const TQueryQueue &queue = *static_cast<TQueryQueue *>(Queue());
    const TLockWatchHold hold(QueueFileName(), FSQL);

    // One budget of tries for the whole statement: a fresh connection reads the schema
    // while it prepares, so the prepare meets a locked file first.
    int tries = 0;
    const auto waitedOut = [&](int code) {
        if (code != SQLiteBusy && code != SQLiteLocked)
            return true;
        std::this_thread::sleep_for(QueryBusyPause);
        ++tries;
        return tries >= QueryMaxBusyTries || queue.IsTerminating();
    };

    sqlite3_stmt *statement = nullptr;
    int code = 0;
    do
        code = driver.sqlite3_prepare16_v2(db, FSQL.utf16(), -1, &statement, nullptr);
    while (!waitedOut(code));
    if (code != SQLiteOk || !statement)
        return;
    struct TFinalize
    {
        TSQLite3Driver &Driver;
        sqlite3_stmt *Statement;
        ~TFinalize() { Driver.sqlite3_finalize(Statement); }
    } finalize{driver, statement};

    do
        code = driver.sqlite3_step(statement);
    while (!waitedOut(code));
    if (code != SQLiteRow)
        return;
    switch (driver.sqlite3_column_type(statement, 0)) {
    case SQLiteInteger: FResult = qint64(driver.sqlite3_column_int64(statement, 0)); break;
    case SQLiteFloat: FResult = driver.sqlite3_column_double(statement, 0); break;
    case SQLiteText: {
        const auto *text = static_cast<const char16_t *>(driver.sqlite3_column_text16(statement, 0));
        const int bytes = driver.sqlite3_column_bytes16(statement, 0);
        FResult = QString::fromUtf16(text, bytes / 2);
        break;
    }
    default: break;
    }
    driver.sqlite3_step(statement);
}

// --- The queue -------------------------------------------------------------------------

TQueryQueue::TQueryQueue(TSQLite3Driver &SQLite3Driver, const QString &DBFileName,
                         const QByteArray &EncryptionKey, TKeyFormat KeyFormat)
    : FDBFileName(DBFileName)
    , FEncryptionKey(EncryptionKey)
    , FKeyFormat(KeyFormat)
    , FSQLite3Driver(SQLite3Driver)
{}

TQueryQueue::~TQueryQueue()
{
    // The base would stop the thread only after this object is gone, and the thread's
    // end hook is this class's.
    Terminate();
    WaitFor();
}

void TQueryQueue::ThreadStarted()
{
    FLiveUser = FSQLite3Driver.AddLiveUser();
    if (!FLiveUser)
        return;
    TSQLiteDB db = nullptr;
    {
        const TDriverLock lock; // Not while the automatic extensions change.
        FSQLite3Driver.sqlite3_open_v2(SQLiteFileName(FDBFileName).toUtf8().constData(), &db,
                                       QueryQueueOpenFlags, nullptr);
    }
    {
        const std::lock_guard lock(FHandleLock);
        FDB = db;
    }
    if (FDB && !FEncryptionKey.isEmpty())
        ApplyKey();
}

void TQueryQueue::TerminatedSet()
{
    TThreadQueue::TerminatedSet();
    const std::lock_guard lock(FHandleLock);
    if (FDB)
        FSQLite3Driver.sqlite3_interrupt(FDB);
}

// As the user's connection opened the file: an older format is named before the key.
void TQueryQueue::ApplyKey()
{
    if (!FSQLite3Driver.sqlite3_key && !FSQLite3Driver.sqlite3_key_v2)
        return;
    if (FKeyFormat != TKeyFormat::Current) {
        FSQLite3Driver.sqlite3_exec(FDB, "pragma cipher = 'sqlcipher'", nullptr, nullptr, nullptr);
        const QByteArray legacy = "pragma legacy = " + QByteArray::number(int(FKeyFormat));
        FSQLite3Driver.sqlite3_exec(FDB, legacy.constData(), nullptr, nullptr, nullptr);
    }
    if (FSQLite3Driver.sqlite3_key)
        FSQLite3Driver.sqlite3_key(FDB, FEncryptionKey.constData(), int(FEncryptionKey.size()));
    else
        FSQLite3Driver.sqlite3_key_v2(FDB, "main", FEncryptionKey.constData(),
                                      int(FEncryptionKey.size()));
}

void TQueryQueue::ThreadFinished()
{
    TSQLiteDB db = nullptr;
    {
        const std::lock_guard lock(FHandleLock);
        db = FDB;
        FDB = nullptr;
    }
    if (db) {
        try {
            FSQLite3Driver.sqlite3_close(db);
        } catch (...) {
        }
    }
    if (FLiveUser) {
        FLiveUser = false;
        FSQLite3Driver.ReleaseLiveUser();
    }
}

} // namespace Jorv::SQLite3
