#include "Common/RecordCounter.h"

#include "Common/MetadataList.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "Data/SQLite3/MetadataModel.h"
#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/SQLEventBinding.h"
#include "Binding/Action.h"
#include "System/Platform/TextRoutines.h"

#include <QFileInfo>

#include <algorithm>

using namespace Jorv;
using Jorv::SQLite3::TDLSQLiteDatabase;
using Jorv::SQLite3::TDLSQLiteMetadata;

namespace Stelvane {

namespace {

// How often a worker's count looks at its clock: a step is a few machine instructions.
constexpr int RecordCountProgressSteps = 1000;
constexpr int RecordCounterTickMs{100};
// A counting pass waits this long after the last change: one second, in days.
constexpr System::TDateTime RecordCountQuietTime = 1.0 / 86400;

QString CountStatement(const QString &Name)
{
    return QStringLiteral("select count(*) from ") + Data::RequoteQualifiedNameIfNeeded(Name);
}

bool IsMainSchema(const QString &Schema)
{
    return Schema.isEmpty() || System::CompareText(Schema, QStringLiteral("main")) == 0;
}

// The file of a schema as "pragma database_list" gave it; empty when it has none or
// the file is gone.
QString SchemaFileName(const TDLSQLiteDatabase &Database, const QString &Schema)
{
    for (const TDLSQLiteDatabase::TSchemaFile &schema : Database.GetSchemaFiles()) {
        if (System::CompareText(schema.Name, Schema) != 0)
            continue;
        return !schema.File.isEmpty() && QFileInfo::exists(schema.File) ? schema.File : QString();
    }
    return {};
}

} // namespace

// --- One count on a worker -------------------------------------------------------------

TRecordCountTask::TRecordCountTask(const QString &AliasName, const QString &ObjectName,
                                   const QString &SQLObjectName,
                                   const System::TNotifyEvent &OnTerminate,
                                   std::chrono::milliseconds Limit)
    : TQueryTask(CountStatement(SQLObjectName.isEmpty() ? ObjectName : SQLObjectName), OnTerminate)
    , FAliasName(AliasName)
    , FObjectName(ObjectName)
    , FLimit(Limit)
{}

int TRecordCountTask::ProgressCallback(void *Context)
{
    const auto *task = static_cast<const TRecordCountTask *>(Context);
    return std::chrono::steady_clock::now() > task->FDeadline ? 1 : 0;
}

// The handler is the task's own while it runs, and taken off the queue's connection
// before the next task gets it.
void TRecordCountTask::Execute()
{
    SQLite3::TSQLiteDB db = QueueHandle();
    SQLite3::TSQLite3Driver *driver = QueueDriver();
    if (!db || !driver) {
        TQueryTask::Execute();
        return;
    }
    FDeadline = std::chrono::steady_clock::now() + FLimit;
    driver->sqlite3_progress_handler(db, RecordCountProgressSteps, &TRecordCountTask::ProgressCallback,
                                     this);
    try {
        TQueryTask::Execute();
    } catch (...) {
        driver->sqlite3_progress_handler(db, 0, nullptr, nullptr);
        SetResult(System::Variant::Null());
        return;
    }
    driver->sqlite3_progress_handler(db, 0, nullptr, nullptr);
}

// --- The waiting databases -------------------------------------------------------------

TMetadataTask *TMetadataTasks::Find(const TDLSQLiteMetadata *Metadata) const
{
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
        if ((*it)->FMetadata == Metadata)
            return it->get();
    return nullptr;
}

TMetadataTask &TMetadataTasks::Add(TDLSQLiteMetadata *Metadata)
{
    auto task = std::make_unique<TMetadataTask>();
    task->FMetadata = Metadata;
    FItems.push_back(std::move(task));
    return *FItems.back();
}

void TMetadataTasks::RemoveTasks(const TDLSQLiteMetadata *Metadata)
{
    for (qsizetype i = Count() - 1; i >= 0; --i)
        if (FItems.at(size_t(i))->FMetadata == Metadata)
            FItems.erase(FItems.begin() + i);
}

void TMetadataTasks::Remove(const TMetadataTask *Task)
{
    const auto it = std::find_if(FItems.begin(), FItems.end(),
                                 [Task](const auto &item) { return item.get() == Task; });
    if (it != FItems.end())
        FItems.erase(it);
}

// --- The counter -----------------------------------------------------------------------

TRecordCounter::TRecordCounter()
    : FAsync(System::NewAsync())
    , FClock(&System::Now)
{
}

// The rounds run only while there is something to count or a closed file's worker to
// end, so that an idle program is not woken ten times a second for nothing.
void TRecordCounter::StartTicking()
{
    if (FTicking || !FAsync)
        return;
    FTicking = true;
    FAsync->DoEvery(System::TThreadBoolMethod(this, &TRecordCounter::Tick), RecordCounterTickMs,
                    nullptr);
}

TRecordCounter::~TRecordCounter()
{
    FAsync->StopAllTasks();
    FAsync.reset();
    SetMetadataList(nullptr);
    FTasks.Clear();
    EndWorkers(FFileWorkers);
}

void TRecordCounter::SetClock(std::function<System::TDateTime()> Clock)
{
    FClock = Clock ? std::move(Clock) : std::function<System::TDateTime()>(&System::Now);
}

void TRecordCounter::SetEnabled(bool Value)
{
    if (FEnabled == Value)
        return;
    FEnabled = Value;
    if (FEnabled)
        NoteAll();
}

void TRecordCounter::SetMetadataList(TMetadataList *Value)
{
    if (FMetadataList == Value)
        return;
    if (FMetadataList)
        BindList(false);
    FMetadataList = Value;
    if (FMetadataList) {
        BindList(true);
        NoteAll();
    }
}

void TRecordCounter::BindList(bool Bind)
{
    SQLite3::RegisterSQLEventBinding();
    static const std::pair<const char *, const char *> events[] = {
        {"AfterRefresh", "MetadataAfterRefresh"},
        {"AfterExecute", "MetadataAfterExecute"},
        {"OnChange", "MetadataChange"},
    };
    Binding::TActionBinding &binding = Binding::ActionBinding();
    for (const auto &[event, handler] : events) {
        if (Bind)
            binding.Add(FMetadataList, QString::fromLatin1(event), this, QString::fromLatin1(handler));
        else
            binding.Remove(FMetadataList, QString::fromLatin1(event), this,
                           QString::fromLatin1(handler));
    }
    const System::TJorvCollectionNotifyEvent observer(this, &TRecordCounter::ListChanged);
    if (Bind)
        FMetadataList->AddObserver(observer);
    else
        FMetadataList->RemoveObserver(observer);
}

void TRecordCounter::NoteAll()
{
    if (!FMetadataList)
        return;
    for (qsizetype i = 0; i < FMetadataList->Count(); ++i)
        NoteDatabase(FMetadataList->Items(i));
}

void TRecordCounter::NoteDatabase(TDLSQLiteMetadata *Metadata)
{
    if (!FEnabled || !Metadata || !Metadata->Database())
        return;
    TMetadataTask *task = FTasks.Find(Metadata);
    if (!task)
        task = &FTasks.Add(Metadata);
    task->FLastModified = FClock();
    StartTicking();
}

void TRecordCounter::MetadataChange(QObject *Sender)
{
    NoteDatabase(qobject_cast<TDLSQLiteMetadata *>(Sender));
}

void TRecordCounter::MetadataAfterRefresh(QObject *Sender)
{
    NoteDatabase(qobject_cast<TDLSQLiteMetadata *>(Sender));
}

// Statements that change the schema are left to the list's refresh events.
void TRecordCounter::MetadataAfterExecute(QObject *Sender, const QString &SQL)
{
    auto *database = qobject_cast<TDLSQLiteDatabase *>(Sender);
    if (!database || !FMetadataList || !FEnabled)
        return;
    switch (SQLite3::TSQLiteParser::GetParser(SQL)->GetMainSQLCommand()) {
    case SQLite3::scUnknown:
    case SQLite3::scAnalyze:
    case SQLite3::scCommit:
    case SQLite3::scDelete:
    case SQLite3::scEnd:
    case SQLite3::scExplain:
    case SQLite3::scInsert:
    case SQLite3::scRelease:
    case SQLite3::scRollback:
    case SQLite3::scUpdate:
    case SQLite3::scWith:
        NoteDatabase(FMetadataList->FindAlias(database->AliasName()));
        break;
    default: break;
    }
}

void TRecordCounter::ListChanged(System::TJorvObjectListBase *, QObject *Item,
                                 System::TJorvCollectionNotification Action)
{
    if (Action == System::vnRemoved || Action == System::vnExtracted) {
        FTasks.RemoveTasks(qobject_cast<TDLSQLiteMetadata *>(Item));
        if (!FFileWorkers.empty())
            StartTicking();
    }
}

bool TRecordCounter::Tick()
{
    try {
        ProcessTasks();
    } catch (...) {
    }
    if (FTasks.Count() == 0) {
        FTicking = false;
        return false;
    }
    return true;
}

// A count on the user's connection may let the message loop run (its progress handler
// pumps), and so this call again: the inner one does nothing.
void TRecordCounter::ProcessTasks()
{
    if (FProcessing)
        return;
    FProcessing = true;
    struct TDone
    {
        bool &Flag;
        ~TDone() { Flag = false; }
    } done{FProcessing};

    const System::TDateTime now = FClock();
    for (qsizetype i = FTasks.Count() - 1; i >= 0; --i) {
        if (i >= FTasks.Count())
            continue;
        TMetadataTask *task = &FTasks.At(i);
        if (now - task->FLastModified <= RecordCountQuietTime)
            continue;
        if (task->FMetadata)
            CountDatabase(task->FMetadata);
        // Counting may have removed it already (its database closed meanwhile).
        FTasks.Remove(task);
    }
    PruneFileWorkers();
}

void TRecordCounter::CountDatabase(TDLSQLiteMetadata *Metadata)
{
    if (!FEnabled || !Metadata->Database())
        return;
    const QPointer<TDLSQLiteMetadata> alive(Metadata);
    // Copied first: a count on the user's connection pumps messages, and a refresh
    // meanwhile may change the lists.
    QStringList tables;
    for (qsizetype i = 0; i < Metadata->Tables()->Count(); ++i)
        tables << Metadata->Tables()->Items(i)->TableName();
    QStringList views;
    for (qsizetype i = 0; i < Metadata->Views()->Count(); ++i)
        views << Metadata->Views()->Items(i)->ViewName();
    QStringList virtualTables;
    for (qsizetype i = 0; i < Metadata->VirtualTables()->Count(); ++i)
        virtualTables << Metadata->VirtualTables()->Items(i)->TableName();

    const auto countAll = [&](const QStringList &names, bool mayUseFileWorker) {
        for (const QString &name : names) {
            if (!alive || !alive->Database() || !FEnabled)
                return;
            CountObject(alive, name, mayUseFileWorker);
        }
    };
    countAll(tables, true);
    countAll(views, false);
    countAll(virtualTables, true);
}

void TRecordCounter::CountObject(TDLSQLiteMetadata *Metadata, const QString &Name,
                                 bool MayUseFileWorker)
{
    TDLSQLiteDatabase *database = Metadata->Database();
    QString schema;
    QString objectName;
    Data::SplitQualifiedName(Name, schema, objectName);
    const QString alias = Metadata->AliasName();
    const System::TNotifyEvent completed(this, &TRecordCounter::TaskCompleted);
    if (!database->GetInTransaction()) {
        if (IsMainSchema(schema)) {
            if (auto *ext = qobject_cast<SQLite3::TDLSQLiteDatabaseExt *>(database)) {
                ext->RunAsyncTask(new TRecordCountTask(alias, Name, QString(), completed), false);
                return;
            }
        } else if (MayUseFileWorker) {
            const QString file = SchemaFileName(*database, schema);
            if (!file.isEmpty()) {
                FileWorker(database, schema, file)
                    ->AddTask(new TRecordCountTask(alias, Name, objectName, completed), false);
                return;
            }
        }
    }
    CountOnConnection(Metadata, Name);
}

// On the main thread, with the connection's progress handler taken over for the time
// of the count: it stops the count at the limit and otherwise passes on to the handler
// it replaced, as a count of the SQL page does.
void TRecordCounter::CountOnConnection(TDLSQLiteMetadata *Metadata, const QString &Name)
{
    const QPointer<TDLSQLiteDatabase> database(Metadata->Database());
    const QString alias = Metadata->AliasName();
    FSavedProgress = database->OnProgress();
    FCountDeadline = std::chrono::steady_clock::now() + MainThreadCountLimit;
    FCountTimedOut = false;
    database->SetOnProgress(SQLite3::TProgressEvent(this, &TRecordCounter::ConnectionProgress));
    qint64 count = 0;
    try {
        count = database->GetRecordCount64(QStringLiteral("select * from ")
                                           + Data::RequoteQualifiedNameIfNeeded(Name));
    } catch (...) {
        if (database)
            database->SetOnProgress(FSavedProgress);
        // A count stopped at its limit reports nothing; the pass goes on.
        if (FCountTimedOut)
            return;
        throw;
    }
    if (database)
        database->SetOnProgress(FSavedProgress);
    if (FCountTimedOut)
        return;
    FOnRecordCount(this, alias, Name, count);
}

void TRecordCounter::ConnectionProgress(QObject *Sender, bool &Continue)
{
    if (FCountTimedOut || std::chrono::steady_clock::now() > FCountDeadline) {
        FCountTimedOut = true;
        Continue = false;
        return;
    }
    FSavedProgress(Sender, Continue);
}

SQLite3::TQueryQueue *TRecordCounter::FileWorker(TDLSQLiteDatabase *Database, const QString &Schema,
                                                 const QString &FileName)
{
    for (const TFileWorker &worker : FFileWorkers)
        if (worker.FileName == FileName)
            return worker.Queue.get();
    auto queue = std::make_unique<SQLite3::TQueryQueue>(*Database->SQLite3Driver(), FileName,
                                                        Database->GetEncryptionKeys(Schema),
                                                        Database->GetEncryptionKeyFormat(Schema));
    queue->Start();
    FFileWorkers.push_back({FileName, std::move(queue)});
    return FFileWorkers.back().Queue.get();
}

QStringList TRecordCounter::FileWorkerNames() const
{
    QStringList names;
    for (const TFileWorker &worker : FFileWorkers)
        names << worker.FileName;
    return names;
}

// File names are compared exactly: on this system two names that differ in case are
// two files, and a worker on the one must not count the other.
void TRecordCounter::PruneFileWorkers()
{
    if (FFileWorkers.empty())
        return;
    QStringList files;
    if (FMetadataList) {
        for (qsizetype i = 0; i < FMetadataList->Count(); ++i) {
            TDLSQLiteDatabase *database = FMetadataList->Items(i)->Database();
            if (!database)
                continue;
            for (const TDLSQLiteDatabase::TSchemaFile &schema : database->GetSchemaFiles()) {
                if (!schema.File.isEmpty())
                    files << schema.File;
            }
        }
    }
    std::vector<TFileWorker> ended;
    for (qsizetype i = qsizetype(FFileWorkers.size()) - 1; i >= 0; --i) {
        if (files.contains(FFileWorkers.at(size_t(i)).FileName))
            continue;
        ended.push_back(std::move(FFileWorkers.at(size_t(i))));
        FFileWorkers.erase(FFileWorkers.begin() + i);
    }
    EndWorkers(ended);
}

// Every worker is told to end (which interrupts its running count) before the first
// is waited for, so that the waits do not add up.
void TRecordCounter::EndWorkers(std::vector<TFileWorker> &Workers)
{
    for (TFileWorker &worker : Workers)
        worker.Queue->Terminate();
    for (TFileWorker &worker : Workers)
        worker.Queue->WaitFor();
    Workers.clear();
}

void TRecordCounter::TaskCompleted(QObject *Sender)
{
    const auto *task = qobject_cast<TRecordCountTask *>(Sender);
    if (!task || task->Result().IsNull())
        return;
    FOnRecordCount(this, task->AliasName(), task->ObjectName(), task->Result().AsInt64());
}

} // namespace Stelvane
