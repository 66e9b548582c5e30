/*
 * Runs a search on a worker thread and passes its hits to the main thread through fields guarded
 * by FLock. Start lists the schemas, prepares a private connection and launches the worker, which
 * goes through Work: open, collect tables, search, close, and set FEnded last. Meanwhile the main
 * thread drains FPending and polls FEnded, and the finish callback is made from there. Stopping
 * works on two levels: the callbacks read the atomic FStopping, and the connection is interrupted
 * through FWorkerDB while that is set.
 */
#include "Common/DatabaseSearchRun.h"

#include "Data/SQLite3/Database.h"
#include "System/Platform/Thread.h"

#include <QCoreApplication>

namespace Stelvane {

using Jorv::SQLite3::TDLSQLiteDatabase;

namespace {

// An empty name counts as well: SQLite gives it a private temporary database, so opening the name
// a second time would show none of the first one's content.
bool IsMemoryFile(const QString &FileName)
{
    return FileName.isEmpty() || FileName.compare(QStringLiteral(":memory:"), Qt::CaseInsensitive) == 0;
}

QString Tr(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

// Rethrows the captured error to find its type. An error of neither known type gives an empty
// string, which Start replaces with a general text and Work passes on as it is.
QString MessageOf(std::exception_ptr Error)
{
    try {
        std::rethrow_exception(Error);
    } catch (const Jorv::System::Exception &e) {
        return e.Message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return {};
    }
}

} // namespace

class TDatabaseSearchRun::TWorker : public Jorv::System::TThread
{
public:
    explicit TWorker(TDatabaseSearchRun &Run) : FRun(Run) {}
    ~TWorker() override { WaitFor(); }

protected:
    void Execute() override { FRun.Work(); }

private:
    TDatabaseSearchRun &FRun;
};

TDatabaseSearchRun::TDatabaseSearchRun() = default;

TDatabaseSearchRun::~TDatabaseSearchRun()
{
    // Stop comes first, since FreeWorker waits for the worker and would otherwise sit through the
    // rest of the search.
    Stop();
    FreeWorker();
}

QList<TSearchSchema> TDatabaseSearchRun::SchemasOf(TDLSQLiteDatabase &Database)
{
    QList<TSearchSchema> schemas;
    for (const TDLSQLiteDatabase::TSchemaFile &file : Database.GetSchemaFiles()) {
        if (file.Name.compare(QStringLiteral("temp"), Qt::CaseInsensitive) == 0)
            continue;
        schemas.append({file.Name, file.File, Database.GetEncryptionKeys(file.Name)});
    }
    if (schemas.isEmpty())
        schemas.append({QStringLiteral("main"), Database.FileName(), Database.GetEncryptionKeys(QStringLiteral("main"))});
    return schemas;
}

// The connection is returned unopened. FSchemas must be filled already; SchemasOf yields at least
// one entry, which keeps first() valid. That schema becomes main here, so its key is filed under
// that name whatever its alias was.
std::unique_ptr<TDLSQLiteDatabase> TDatabaseSearchRun::NewConnection(TDLSQLiteDatabase &AppDB,
                                                                    const QString &FileName) const
{
    auto db = std::make_unique<TDLSQLiteDatabase>();
    db->SetSQLite3Driver(AppDB.SQLite3Driver());
    db->SetAutoInstallGenericCollations(AppDB.AutoInstallGenericCollations());
    db->SetOpenReadOnly(AppDB.OpenReadOnly());
    db->SetFileName(FileName);
    const TSearchSchema &first = FSchemas.first();
    if (!first.Key.isEmpty() && !IsMemoryFile(FileName)) {
        db->SetEncryptionKeys(QStringLiteral("main"), first.Key);
        db->SetEncryptionKeyFormat(QStringLiteral("main"), AppDB.GetEncryptionKeyFormat(first.Alias));
    }
    return db;
}

void TDatabaseSearchRun::Start(TDLSQLiteDatabase &AppDB, const TSearchRequest &Request,
                               std::function<void()> OnFinished)
{
    // Waits out an earlier worker, so the unguarded fields below have no other reader while they
    // are rewritten.
    FreeWorker();
    FRequest = Request;
    FOnFinished = std::move(OnFinished);
    FStopping = false;
    FSetupError.clear();
    {
        const std::lock_guard lock(FLock);
        FPending.clear();
        FProgress = {};
        FDoneText.clear();
    }
    FSchemas = SchemasOf(AppDB);
    // One memory schema is enough to have the whole connection built here: with a file as main and
    // ':memory:' attached, the file is opened again and only the attachment is copied.
    FCopied = std::any_of(FSchemas.cbegin(), FSchemas.cend(),
                          [](const TSearchSchema &schema) { return IsMemoryFile(schema.FileName); });
    if (FCopied) {
        try {
            CopyMemorySchemas(AppDB);
        } catch (...) {
            FSetupError = MessageOf(std::current_exception());
            if (FSetupError.isEmpty())
                FSetupError = Tr("The database could not be copied for the search.");
            FOwnedDB.reset();
        }
    } else {
        FOwnedDB = NewConnection(AppDB, FSchemas.first().FileName);
    }
    // Both flags are set before the thread starts: clearing FEnded afterwards could overwrite the
    // worker's own true, and CheckFinished would then never make the finish call.
    FFinishPending = true;
    FEnded = false;
    FThread = std::make_unique<TWorker>(*this);
    FThread->Start();
}

// The user keeps working on AppDB while the worker searches: what lives only in memory
// is copied here, on the main thread, into a connection the worker has to itself.
void TDatabaseSearchRun::CopyMemorySchemas(TDLSQLiteDatabase &AppDB)
{
    const TSearchSchema &first = FSchemas.first();
    const bool mainInMemory = IsMemoryFile(first.FileName);
    FOwnedDB = NewConnection(AppDB, mainInMemory ? QStringLiteral(":memory:") : first.FileName);
    FOwnedDB->Open();
    if (mainInMemory)
        AppDB.CopySchemaTo(first.Alias, *FOwnedDB, QStringLiteral("main"));
    for (qsizetype i = 1; i < FSchemas.size(); ++i) {
        const TSearchSchema &schema = FSchemas.at(i);
        if (IsMemoryFile(schema.FileName)) {
            FOwnedDB->Execute(QStringLiteral("attach ':memory:' as %1").arg(SearchQuotedName(schema.Alias)));
            AppDB.CopySchemaTo(schema.Alias, *FOwnedDB, schema.Alias);
        } else if (schema.Key.isEmpty()) {
            FOwnedDB->Execute(QStringLiteral("attach %1 as %2").arg(SearchQuotedText(schema.FileName), SearchQuotedName(schema.Alias)));
        } else {
            FOwnedDB->Attach(schema.FileName, schema.Alias, schema.Key);
        }
    }
}

void TDatabaseSearchRun::OpenWorkerDB()
{
    if (!FCopied) {
        FOwnedDB->Open();
        for (qsizetype i = 1; i < FSchemas.size(); ++i) {
            const TSearchSchema &schema = FSchemas.at(i);
            if (schema.Key.isEmpty())
                FOwnedDB->Execute(
                    QStringLiteral("attach %1 as %2").arg(SearchQuotedText(schema.FileName), SearchQuotedName(schema.Alias)));
            else
                FOwnedDB->Attach(schema.FileName, schema.Alias, schema.Key);
        }
    }
    FOwnedDB->SetOnProgress(Jorv::SQLite3::TProgressEvent(this, &TDatabaseSearchRun::WorkerProgress));
    const std::lock_guard lock(FLock);
    // Published only once the connection is open. A Stop that comes earlier finds null here and
    // leaves just FStopping, which the progress handler then reads.
    FWorkerDB = FOwnedDB.get();
}

void TDatabaseSearchRun::CloseWorkerDB()
{
    TDLSQLiteDatabase *db = nullptr;
    {
        // Cleared first, so that Stop never interrupts a connection being closed.
        const std::lock_guard lock(FLock);
        db = FWorkerDB;
        FWorkerDB = nullptr;
    }
    if (FOwnedDB) {
        FOwnedDB->SetOnProgress({});
        // Work calls this outside its own try block: an error let through here would keep FEnded
        // from being set.
        try {
            FOwnedDB->Close();
        } catch (...) {
        }
    }
    (void)db;
}

void TDatabaseSearchRun::WorkerProgress(QObject *, bool &Continue)
{
    Continue = !FStopping.load();
}

void TDatabaseSearchRun::Work()
{
    QString text;
    try {
        if (!FSetupError.isEmpty())
            throw Jorv::System::Exception(FSetupError);
        OpenWorkerDB();
        // Declared inside the try block, so the search object is gone before CloseWorkerDB closes
        // the connection it was given.
        TDatabaseSearch search(FOwnedDB.get());
        search.SetText(FRequest.Text);
        search.SetMode(FRequest.Mode);
        search.SetMatchCase(FRequest.MatchCase);
        search.SetWholeWords(FRequest.WholeWords);
        search.SetMaxHits(FRequest.MaxHits);
        search.OnlyColumns() = FRequest.Columns;
        if (!FRequest.OnlyTable.isEmpty()) {
            search.CollectTables({FRequest.OnlySchema.isEmpty() ? QStringLiteral("main") : FRequest.OnlySchema},
                                 FRequest.OnlyTable);
        } else {
            QStringList names;
            for (const TSearchSchema &schema : std::as_const(FSchemas))
                names.append(schema.Alias);
            search.CollectTables(names, QString());
        }
        search.Run(
            [this](std::unique_ptr<TSearchHit> Hit) {
                const std::lock_guard lock(FLock);
                FPending.push_back(std::move(Hit));
            },
            [this](int Index, int Count, const QString &Table) {
                {
                    const std::lock_guard lock(FLock);
                    FProgress = {Table, Index, Count};
                }
                return !FStopping.load();
            });
        text = FinalText(search);
    } catch (...) {
        text = MessageOf(std::current_exception());
    }
    CloseWorkerDB();
    {
        const std::lock_guard lock(FLock);
        FDoneText = text;
    }
    // Last of all: once this is true the main thread may make the finish call, and by then the
    // connection is closed and FDoneText is written.
    FEnded = true;
}

// The first case that applies wins, so a search that reached its limit says so even if Stop was
// called too. With 3 hits in 1 table the text is "3 found in the one table searched".
QString TDatabaseSearchRun::FinalText(const TDatabaseSearch &Search) const
{
    const int hits = Search.HitCount();
    const int tables = int(Search.Tables().size());
    QString text;
    if (Search.LimitReached())
        text = Tr("Stopped at the first %1 matches -- narrow the search to see the rest").arg(hits);
    else if (Search.Stopped() || FStopping.load())
        text = Tr("Stopped after %1 found").arg(hits);
    else if (hits == 0 && tables == 1)
        text = Tr("Nothing found in the one table searched");
    else if (hits == 0)
        text = Tr("Nothing found in %1 tables").arg(tables);
    else if (tables == 1)
        text = Tr("%1 found in the one table searched").arg(hits);
    else
        text = Tr("%1 found in %2 tables").arg(hits).arg(tables);
    if (!Search.Skipped().isEmpty())
        text += Tr(" (%1 tables could not be searched: %2)").arg(Search.Skipped().size()).arg(Search.Skipped().first());
    return text;
}

void TDatabaseSearchRun::Stop()
{
    if (!FThread)
        return;
    // Set before the lock is taken, so a worker that has yet to publish its connection still sees
    // it. The lock is held through Interrupt, which keeps CloseWorkerDB from going on to close
    // that connection meanwhile.
    FStopping = true;
    const std::lock_guard lock(FLock);
    if (FWorkerDB)
        FWorkerDB->Interrupt();
}

void TDatabaseSearchRun::WaitFor()
{
    if (FThread)
        FThread->WaitFor();
}

void TDatabaseSearchRun::FinishNow()
{
    WaitFor();
    Finished();
}

void TDatabaseSearchRun::CheckFinished()
{
    if (FFinishPending && FEnded.load())
        Finished();
}

void TDatabaseSearchRun::Finished()
{
    if (!FFinishPending)
        return;
    // Cleared before the call, so Running() is false inside the callback and a nested
    // CheckFinished does not call it again.
    FFinishPending = false;
    if (FOnFinished)
        FOnFinished();
}

// The worker goes before FOwnedDB, which it uses until it ends. A finish call still pending is
// dropped.
void TDatabaseSearchRun::FreeWorker()
{
    if (FThread) {
        FThread->WaitFor();
        FThread.reset();
    }
    FFinishPending = false;
    FOwnedDB.reset();
}

std::vector<std::unique_ptr<TSearchHit>> TDatabaseSearchRun::TakePending(TSearchRunProgress *Progress)
{
    std::vector<std::unique_ptr<TSearchHit>> hits;
    const std::lock_guard lock(FLock);
    // The swap keeps the lock short. Hits added after the last call stay queued, so the owner has
    // to take once more after the worker has ended.
    hits.swap(FPending);
    if (Progress)
        *Progress = FProgress;
    return hits;
}

QString TDatabaseSearchRun::DoneText() const
{
    const std::lock_guard lock(FLock);
    return FDoneText;
}

} // namespace Stelvane
