/*
 * Runs the chosen checks of a database on a worker thread and turns what they find into rows of an
 * in-memory dataset, log lines and a status text. Start copies the list of schemas and launches
 * the worker, which opens a second connection, or uses the user's own when a schema has no file,
 * and goes through StepTable in order. The worker leaves its messages and status under FLock, and
 * DrainPending carries them into the dataset, the log and OnStatus on the main thread. FProcessing
 * doubles as the stop signal: StopCheck clears it, and the progress callbacks and the loops
 * between steps read it. The worker's last act is to queue CheckFinished, which gives a borrowed
 * connection back and reports the total.
 */
#include "Common/DatabaseCheckRun.h"

#include "Common/ForeignKeyCheck.h"
#include "Common/IndexCheck.h"
#include "Common/SchemaCheck.h"
#include "Data/Blobs.h"
#include "Data/MemDataSet.h"
#include "Data/QuoteTools.h"
#include "Data/RecordSet.h"
#include "Data/SQLite3/Database.h"
#include "System/Platform/Exception.h"
#include "System/Platform/TickCount.h"
#include "System/Platform/Fields.h"
#include "System/QueueGuard.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <thread>

namespace Stelvane {

using Jorv::SQLite3::TDLSQLiteDatabase;

namespace {

// Translates when called, so the literals in StepTable stay untranslated and follow the language
// in force at each use.
QString checkText(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

// The detail column shows its text, as many lines as it has.
class TCheckDetailField : public Jorv::Data::TDLWideMemoField
{
public:
    using Jorv::Data::TDLWideMemoField::TDLWideMemoField;

protected:
    void GetText(QString &text, bool displayText) const override
    {
        // Edit text and null values keep the inherited handling; only the display text of a filled
        // cell is replaced by the whole value.
        if (!displayText || IsNull())
            Jorv::Data::TDLWideMemoField::GetText(text, displayText);
        else
            text = AsString();
    }
};

} // namespace

// One check as data: the member pointers tie it to its flag in TCheckChoice and to the method that
// does the work, so the loops over StepTable need no case per check.
struct TDatabaseCheckRun::TStep
{
    const char *Check;
    const char *Status;
    // The key of the step in the estimate. AddStep in Start and BeginStep in RunStep must get the
    // same string, so it is not translated.
    const char *Operation;
    bool TCheckChoice::*Chosen;
    void (TDatabaseCheckRun::*Procedure)();
};

// The connection's progress event wants an object to call.
class TDatabaseCheckRun::TProgressTarget : public QObject
{
public:
    explicit TProgressTarget(TDatabaseCheckRun &owner) : FOwner(owner) {}
    void Progress(QObject *sender, bool &proceed) { FOwner.CheckProgress(sender, proceed); }

private:
    // Stays valid because the run owns this object through FProgressTarget.
    TDatabaseCheckRun &FOwner;
};

// Runs RunChecks off the main thread and hands the end of the run back to it.
class TDatabaseCheckRun::TWorker : public Jorv::System::TThread
{
public:
    explicit TWorker(TDatabaseCheckRun &owner) : FOwner(owner) {}

protected:
    void Execute() override
    {
        // RunChecks reports its own errors. Anything that still escapes is dropped here so that
        // the Queue call below is reached; without it CheckFinished would not run, and FProcessing
        // and a borrowed connection would stay as they are.
        try {
            FOwner.RunChecks();
        } catch (...) {
        }
        // The queued call carries a bare pointer to the run, which is why the destructor removes
        // queued events before the run goes.
        TDatabaseCheckRun *owner = &FOwner;
        Queue(this, Jorv::System::GuardQueuedProc([owner] { owner->CheckFinished(); }));
    }

private:
    TDatabaseCheckRun &FOwner;
};

TDatabaseCheckRun::TDatabaseCheckRun(TDLSQLiteDatabase *database)
    : FDatabase(database)
    , FDataSet(std::make_unique<Jorv::Data::TDLMemDataSet>())
    , FProgressTarget(std::make_unique<TProgressTarget>(*this))
{
    using namespace Jorv::System;
    // One name serves twice: untranslated as the field name, which DrainPending looks up, and
    // translated as the column label. A size of 0 leaves the field's size alone.
    const auto add = [this](TField *field, const char *name, int size) {
        field->SetFieldName(QString::fromLatin1(name));
        field->SetFieldKind(fkData);
        if (size > 0)
            field->SetSize(size);
        field->SetDisplayLabel(checkText(name));
        field->SetDataSet(FDataSet.get());
    };
    add(CreateFieldOfClass(DefaultFieldClass(ftWideString), FDataSet.get()), "Check", 100);
    add(CreateFieldOfClass(DefaultFieldClass(ftWideString), FDataSet.get()), "Object", 300);
    add(new TCheckDetailField(FDataSet.get()), "Detail", 0);
    FDataSet->setObjectName(QStringLiteral("ResultsDataSet"));
    FDataSet->CreateDataSet();
    FDataSet->Open();
}

// The order matters: signal the stop, wait for the thread, drop its queued finish, and only then
// free what the worker was using.
TDatabaseCheckRun::~TDatabaseCheckRun()
{
    StopCheck();
    // The worker may have queued its finish already; once it has ended it queues
    // nothing more, and the finish must not run against an owner that is going.
    if (FThread)
        FThread->WaitFor();
    // Needs the thread object as the key of the events, so it comes before the reset.
    Jorv::System::TThread::RemoveQueuedEvents(FThread.get());
    FThread.reset();
    CloseCheckDatabase();
    // CheckFinished normally does this, but its queued call may just have been removed; after a
    // completed run this does nothing.
    ReleaseUserConnection();
}

// Lists the texts of the whole table in running order, whatever was chosen for the current run.
QStringList TDatabaseCheckRun::StepStatusTexts()
{
    int count = 0;
    const TStep *steps = StepTable(count);
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << checkText(steps[i].Status);
    return texts;
}

// --- Start, stop, finish (main thread) -------------------------------------------------

void TDatabaseCheckRun::CaptureSchemas()
{
    FSchemas.clear();
    FSourceReadOnly = FDatabase->OpenReadOnly();
    FSourceCollations = FDatabase->AutoInstallGenericCollations();
    // The temp schema belongs to the connection that made it, so a second connection could not
    // open it.
    for (const auto &schema : FDatabase->GetSchemaFiles())
        if (schema.Name.compare(QStringLiteral("temp"), Qt::CaseInsensitive) != 0)
            FSchemas.push_back({schema.Name, schema.File, FDatabase->GetEncryptionKeys(schema.Name)});
    // Guarantees at least one entry, because OpenCheckDatabase takes the first one without
    // looking.
    if (FSchemas.empty())
        FSchemas.push_back({QStringLiteral("main"), FDatabase->FileName(),
                            FDatabase->GetEncryptionKeys(QStringLiteral("main"))});
}

// Does nothing while a run is going or without a database. All state the worker reads is set
// before the thread starts.
void TDatabaseCheckRun::Start(const TCheckChoice &choice)
{
    if (IsProcessing() || !FDatabase)
        return;
    // StopCheck clears FProcessing without waiting, so a stopped worker may still be winding down
    // here. It must end before the lists and the estimate it uses are replaced.
    WaitForWorker();
    FDataSet->DisableControls();
    // Empties the dataset row by row, which keeps it open with its fields in place.
    while (!FDataSet->IsEmpty()) {
        FDataSet->First();
        FDataSet->Delete();
    }
    FDataSet->EnableControls();
    FLogLines.clear();
    FLogChanged = true;
    {
        std::lock_guard guard(FLock);
        FPending.clear();
        FStatusText.clear();
    }
    CaptureSchemas();
    FWant = choice;
    // Must be true before the worker runs, since RunStep skips its step as soon as IsProcessing is
    // false.
    FProcessing = true;
    FStopping = false;
    FLastYield = Jorv::System::GetTickCount();
    int pages = 0;
    // The page count only feeds the estimate, so a failure to read it leaves 0 and the checks
    // still run.
    try {
        pages = FDatabase->PageCount();
    } catch (...) {
    }
    FEstimate = std::make_unique<TProgressEstimate>(pages);
    int count = 0;
    const TStep *steps = StepTable(count);
    // Only chosen steps enter the estimate, in the order in which RunChecks will reach them.
    for (int i = 0; i < count; ++i)
        if (FWant.*(steps[i].Chosen))
            FEstimate->AddStep(QString::fromLatin1(steps[i].Operation));
    FBorrowed = false;
    // A single schema without a file is enough to borrow: with main in a file and one attached
    // ":memory:" database, the whole run uses the user's connection, since a second one would get
    // an empty memory database of its own.
    for (const TCheckSchema &schema : FSchemas)
        if (schema.FileName.isEmpty() || schema.FileName.compare(QStringLiteral(":memory:"), Qt::CaseInsensitive) == 0)
            FBorrowed = true;
    // Comes before the thread starts, so the progress handler and the hold are in place for the
    // worker's first statement.
    if (FBorrowed)
        BorrowUserConnection();
    FThread = std::make_unique<TWorker>(*this);
    FThread->Start();
}

// Only the user's connection sees a schema in memory. While the worker runs on it, the
// main thread's own timers of that connection (the idle release of its statements and
// the change checks) must leave it alone.
void TDatabaseCheckRun::BorrowUserConnection()
{
    // Kept so that ReleaseUserConnection can put the user's own handler back.
    FSavedOnProgress = FDatabase->OnProgress();
    FDatabase->SetOnProgress(Jorv::SQLite3::TProgressEvent(FProgressTarget.get(), &TProgressTarget::Progress));
    FDatabase->BeginHold();
    FDatabase->DisableChangeNotifications();
    FBorrowHeld = true;
}

// Undoes BorrowUserConnection once; FBorrowHeld makes further calls, such as the destructor's
// after CheckFinished, harmless.
void TDatabaseCheckRun::ReleaseUserConnection()
{
    if (!FBorrowHeld)
        return;
    FBorrowHeld = false;
    FDatabase->SetOnProgress(FSavedOnProgress);
    FSavedOnProgress = {};
    FDatabase->EndHold();
    // An error here is dropped because the callers have work left: CheckFinished must still report
    // the result, and the destructor must not throw.
    try {
        FDatabase->EnableChangeNotifications();
    } catch (...) {
    }
}

// Asks for the stop and returns at once. The flag ends the loops and the progress callback, and
// the interrupt ends a statement already running; CheckFinished follows when the worker is
// through.
void TDatabaseCheckRun::StopCheck()
{
    if (!IsProcessing())
        return;
    FStopping = true;
    FProcessing = false;
    // CloseCheckDatabase clears the pointer under the same lock before it frees the connection, so
    // the connection cannot vanish between the test and the interrupt.
    std::lock_guard guard(FLock);
    if (FCheckDatabase)
        FCheckDatabase->Interrupt();
}

void TDatabaseCheckRun::WaitForWorker()
{
    if (!FThread)
        return;
    FThread->WaitFor();
    FThread.reset();
}

void TDatabaseCheckRun::CheckFinished()
{
    // The worker has ended: its statements are over.
    ReleaseUserConnection();
    // Read before the flags are reset below. Clearing FProcessing also keeps StatusWithTimes from
    // adding running times to the final text, which has its own total.
    const bool stopped = FStopping || !FProcessing;
    FProcessing = false;
    FStopping = false;
    if (!stopped && FEstimate)
        FEstimate->Finish();
    // Everything the worker left must be in the dataset before the rows are counted.
    DrainAll();
    FDataSet->First();
    // Counts rows, so a check that failed and was entered by RunGuarded counts as a problem too.
    const int found = FDataSet->RecordCount();
    const QString times = FEstimate ? QStringLiteral("  --  ") + checkText("Total time: %1").arg(FEstimate->ElapsedText())
                                    : QString();
    const QString problems = checkText("Problems found: %1").arg(found);
    if (stopped) {
        AddLog(checkText("Stopped by the user"));
        SetStatus(checkText("Stopped") + QStringLiteral(" -- ") + problems + times);
    } else if (found > 0) {
        SetStatus(problems + times);
    } else {
        SetStatus(checkText("No problems found") + times);
    }
    // A second pass delivers the closing log line and status before OnFinished is told.
    DrainAll();
    if (OnFinished)
        OnFinished(found);
}

// --- The hand-over -------------------------------------------------------------------

void TDatabaseCheckRun::QueueMessage(TCheckMessageKind kind, const QString &check, const QString &objectName,
                                     const QString &detail)
{
    std::lock_guard guard(FLock);
    FPending.push_back({kind, check, objectName, detail});
}

void TDatabaseCheckRun::AddResult(const QString &check, const QString &objectName, const QString &detail)
{
    QueueMessage(cmkResult, check, objectName, detail);
}

void TDatabaseCheckRun::AddLog(const QString &text)
{
    QueueMessage(cmkLog, {}, {}, text);
}

// Keeps the latest text only; one that was replaced before the next drain is not shown.
void TDatabaseCheckRun::SetStatus(const QString &text)
{
    std::lock_guard guard(FLock);
    FStatusText = text;
}

void TDatabaseCheckRun::AppendLogLine(const QString &line)
{
    if (FLogLines.size() == LogLineLimit) {
        FLogLines << checkText("-- the log stops at %1 lines; the Result tab has them all --").arg(LogLineLimit);
        FLogChanged = true;
    } else if (FLogLines.size() < LogLineLimit) {
        FLogLines << line;
        FLogChanged = true;
    }
}

// Reading clears the flag, so each change is reported to one caller.
bool TDatabaseCheckRun::TakeLogChanged()
{
    const bool changed = FLogChanged;
    FLogChanged = false;
    return changed;
}

// Moves queued messages to the dataset and the log for a limited time. The answer is true when the
// time ran out with messages left, and the caller should come again.
bool TDatabaseCheckRun::DrainPending()
{
    QString status;
    std::vector<TCheckMessage> messages;
    {
        // The queue is swapped out whole, so the worker waits for the lock only briefly and not
        // while rows are being added.
        std::lock_guard guard(FLock);
        status = FStatusText;
        messages.swap(FPending);
    }
    const QString shown = StatusWithTimes(status);
    // The text compared includes the times, so OnStatus can fire although the worker's own status
    // has not changed.
    if (shown != FStatusShown) {
        FStatusShown = shown;
        if (OnStatus)
            OnStatus(shown);
    }
    if (messages.empty())
        return false;
    bool anyResult = false;
    for (const TCheckMessage &message : messages)
        anyResult = anyResult || message.Kind == cmkResult;
    // Log lines alone do not touch the dataset, so its controls are switched off only when a row
    // is coming.
    if (anyResult)
        FDataSet->DisableControls();
    bool remain = false;
    QElapsedTimer watch;
    watch.start();
    try {
        for (size_t p = 0; p < messages.size(); ++p) {
            // The clock is read at multiples of DrainBatch and never at 0, so each call handles at
            // least one full batch, or everything, and repeated calls come to an end. With a batch
            // of 100 the first look is before message 100.
            if (p > 0 && p % DrainBatch == 0 && watch.elapsed() >= DrainBudgetMs) {
                std::lock_guard guard(FLock);
                // The rest goes back in front of what the worker has queued meanwhile, which keeps
                // the messages in order.
                FPending.insert(FPending.begin(), std::make_move_iterator(messages.begin() + qsizetype(p)),
                                std::make_move_iterator(messages.end()));
                remain = true;
                break;
            }
            const TCheckMessage &message = messages[p];
            if (message.Kind == cmkResult) {
                FDataSet->Append();
                FDataSet->FieldByName(QStringLiteral("Check"))->SetAsString(message.Check);
                FDataSet->FieldByName(QStringLiteral("Object"))->SetAsString(message.ObjectName);
                FDataSet->FieldByName(QStringLiteral("Detail"))->SetAsString(message.Detail);
                FDataSet->Post();
                // The trim removes the gap left by an empty object: "Schema" with "main.v" gives
                // "Schema main.v: ", and "Schema" alone gives "Schema: ".
                AppendLogLine((message.Check + u' ' + message.ObjectName).trimmed() + QStringLiteral(": ")
                              + message.Detail);
            } else {
                AppendLogLine(message.Detail);
            }
        }
    } catch (...) {
        // DisableControls needs its matching call on this way out as well, or the controls would
        // stay off.
        if (anyResult)
            FDataSet->EnableControls();
        throw;
    }
    if (anyResult)
        FDataSet->EnableControls();
    return remain;
}

// Ignores the time budget by repeating the passes until nothing is left, so it blocks for as long
// as that takes.
void TDatabaseCheckRun::DrainAll()
{
    while (DrainPending()) {
    }
}

// Empty parts leave out their separators too: "Checking indexes" with "5 s" and no remaining time
// gives "Checking indexes  5 s".
QString TDatabaseCheckRun::JoinStatus(const QString &text, const QString &elapsed, const QString &remaining)
{
    QString joined = text;
    if (!elapsed.isEmpty())
        joined += QStringLiteral("  ") + elapsed;
    if (!remaining.isEmpty())
        joined += QStringLiteral("  --  ") + remaining;
    return joined;
}

QString TDatabaseCheckRun::StatusWithTimes(const QString &text)
{
    if (!IsProcessing() || !FEstimate || text.isEmpty())
        return text;
    return JoinStatus(text, FEstimate->ElapsedText(), FEstimate->RemainingText());
}

// --- The worker ----------------------------------------------------------------------

const TDatabaseCheckRun::TStep *TDatabaseCheckRun::StepTable(int &count)
{
    // The order here is the order of the run and of the estimate. QT_TRANSLATE_NOOP only marks the
    // texts for the translation files; checkText does the translating.
    static const TStep steps[] = {
        {QT_TRANSLATE_NOOP("Stelvane", "Integrity"), QT_TRANSLATE_NOOP("Stelvane", "Checking integrity"),
         "IntegrityCheck", &TCheckChoice::Integrity, &TDatabaseCheckRun::RunIntegrityCheck},
        {QT_TRANSLATE_NOOP("Stelvane", "Foreign keys"), QT_TRANSLATE_NOOP("Stelvane", "Checking foreign keys"),
         "ForeignKeyCheck", &TCheckChoice::ForeignKeys, &TDatabaseCheckRun::RunForeignKeyCheck},
        {QT_TRANSLATE_NOOP("Stelvane", "Schema"), QT_TRANSLATE_NOOP("Stelvane", "Checking schema references"),
         "SchemaCheck", &TCheckChoice::Schema, &TDatabaseCheckRun::RunSchemaCheck},
        {QT_TRANSLATE_NOOP("Stelvane", "Indexes"), QT_TRANSLATE_NOOP("Stelvane", "Checking indexes"), "IndexCheck",
         &TCheckChoice::Indexes, &TDatabaseCheckRun::RunIndexCheck},
    };
    count = int(std::size(steps));
    return steps;
}

// Gives the aliases by which the checks qualify their names, with main when none were captured, so
// the loops over it run at least once.
QStringList TDatabaseCheckRun::SchemaList() const
{
    QStringList names;
    for (const TCheckSchema &schema : FSchemas)
        names << schema.Alias;
    if (names.isEmpty())
        names << QStringLiteral("main");
    return names;
}

void TDatabaseCheckRun::RunChecks()
{
    try {
        OpenCheckDatabase();
        // Closes the connection on every way out of the block, also when a step throws. It is
        // created after the opening succeeded, because a failed opening publishes no connection.
        struct TClose
        {
            TDatabaseCheckRun &Run;
            ~TClose() { Run.CloseCheckDatabase(); }
        } close{*this};
        int count = 0;
        const TStep *steps = StepTable(count);
        for (int i = 0; i < count; ++i)
            RunStep(steps[i]);
    } catch (...) {
        // Mostly a database that would not open. It becomes a row without check or object, so the
        // run does not end as one without problems.
        const QString message = Jorv::System::ExceptionMessage(std::current_exception());
        AddResult({}, {}, message);
        SetStatus(message);
    }
}

// Leaves FCheckDatabase ready for the steps, or throws without having set it.
void TDatabaseCheckRun::OpenCheckDatabase()
{
    if (FBorrowed) {
        std::lock_guard guard(FLock);
        FCheckDatabase = FDatabase;
        return;
    }
    auto connection = std::make_unique<TDLSQLiteDatabase>();
    connection->SetSQLite3Driver(FDatabase->SQLite3Driver());
    connection->SetAutoInstallGenericCollations(FSourceCollations);
    connection->SetOpenReadOnly(FSourceReadOnly);
    // The first captured schema is opened as main and takes its key under that name; the others
    // are attached under their aliases with their own keys.
    const TCheckSchema &first = FSchemas.front();
    connection->SetFileName(first.FileName);
    if (!first.Key.isEmpty())
        connection->SetEncryptionKeys(QStringLiteral("main"), first.Key);
    connection->Open();
    for (size_t i = 1; i < FSchemas.size(); ++i)
        connection->Attach(FSchemas[i].FileName, FSchemas[i].Alias, FSchemas[i].Key);
    connection->SetOnProgress(Jorv::SQLite3::TProgressEvent(FProgressTarget.get(), &TProgressTarget::Progress));
    // Published last and under the lock. A StopCheck during the opening finds no connection to
    // interrupt and only clears FProcessing, which RunStep then sees before the first check.
    std::lock_guard guard(FLock);
    FOwnedCheckDatabase = std::move(connection);
    FCheckDatabase = FOwnedCheckDatabase.get();
}

void TDatabaseCheckRun::CloseCheckDatabase()
{
    // Declared outside the locked block, so the connection is destroyed after the lock is released
    // and closing it does not hold up StopCheck. For a borrowed connection it stays empty, and
    // only the pointer is forgotten.
    std::unique_ptr<TDLSQLiteDatabase> owned;
    {
        std::lock_guard guard(FLock);
        FCheckDatabase = nullptr;
        owned = std::move(FOwnedCheckDatabase);
    }
}

// Called by the connection while a statement runs, on the worker's thread. Setting proceed to
// false is how a cleared FProcessing ends a long statement from inside.
void TDatabaseCheckRun::CheckProgress(QObject *, bool &proceed)
{
    proceed = FProcessing.load();
    if (FEstimate)
        FEstimate->Tick();
    const std::uint32_t now = Jorv::System::GetTickCount();
    // Sleeps at most once per 20 ticks: after a yield at 1000, a call at 1019 goes straight on and
    // one at 1020 sleeps for a millisecond.
    if (now - FLastYield >= 20) {
        FLastYield = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void TDatabaseCheckRun::RunStep(const TStep &step)
{
    // Also skips the steps left after a stop, so RunChecks can walk the whole table without
    // testing for it.
    if (!(FWant.*(step.Chosen)) || !IsProcessing())
        return;
    const QString check = checkText(step.Check);
    if (FEstimate)
        FEstimate->BeginStep(QString::fromLatin1(step.Operation));
    SetStatus(checkText(step.Status));
    AddLog(checkText("Starting: %1").arg(check));
    // A step that throws ends as a result row, and both the "Finished" line and the next step
    // still follow.
    RunGuarded(check, [this, &step] { (this->*(step.Procedure))(); });
    AddLog(checkText("Finished: %1").arg(check));
}

// Keeps only the first line of the error, so one failed check takes one short row.
void TDatabaseCheckRun::RunGuarded(const QString &check, const std::function<void()> &procedure)
{
    try {
        procedure();
    } catch (...) {
        AddResult(check, {}, FirstErrorLine(Jorv::System::ExceptionMessage(std::current_exception())));
    }
}

void TDatabaseCheckRun::RunIntegrityCheck()
{
    const QString check = checkText("Integrity");
    for (const QString &schema : SchemaList()) {
        if (!IsProcessing())
            return;
        std::shared_ptr<Jorv::Data::IRecordSet> rows;
        // A schema that cannot be checked is reported and the loop goes on to the next one.
        try {
            rows = FCheckDatabase->GetRecordSet(QStringLiteral("pragma %1.integrity_check")
                                                    .arg(Jorv::Data::QuoteIdentifierAlways(schema)));
        } catch (...) {
            AddResult(check, schema, FirstErrorLine(Jorv::System::ExceptionMessage(std::current_exception())));
            continue;
        }
        for (int row = 0; rows && row < rows->RecordCount(); ++row) {
            const QString line = rows->GetValue(row, 0).trimmed();
            // SQLite answers with the single row "ok" when it finds nothing; any other row
            // describes a problem.
            if (!line.isEmpty() && line.compare(QStringLiteral("ok"), Qt::CaseInsensitive) != 0)
                AddResult(check, schema, line);
        }
    }
}

void TDatabaseCheckRun::RunForeignKeyCheck()
{
    TForeignKeyChecker checker(FCheckDatabase);
    // Lets a stop end the check inside a schema; the test in the loop below covers the step from
    // one schema to the next.
    checker.SetOnProgress([this](TForeignKeyChecker &, const QString &, bool &cancel) { cancel = !IsProcessing(); });
    for (const QString &schema : SchemaList()) {
        if (!IsProcessing())
            break;
        checker.CheckSchema(schema);
    }
    // Runs after a stop as well, so the problems found up to then are still entered.
    const QString check = checkText("Foreign keys");
    for (const auto &problem : checker.Problems()) {
        // A problem without a table name concerns the schema as a whole and is listed under the
        // schema's name.
        const QString object = problem->TableName().isEmpty()
                                   ? problem->DatabaseName()
                                   : Jorv::Data::QuoteRawQualifiedName(problem->DatabaseName(), problem->TableName());
        QString detail;
        switch (problem->Kind()) {
        case fkpParentMissing:
            detail = checkText("Parent table \"%1\" does not exist").arg(problem->Parent());
            break;
        case fkpNotChecked:
            detail = problem->Detail();
            break;
        case fkpViolation:
            // With row 7 and parent "customers" the text reads: Row 7 references a missing row in
            // "customers". Passing both values in one arg call fills the two places together, so a
            // "%2" inside a value is not taken for a placeholder.
            detail = problem->RowId().isEmpty()
                         ? checkText("References a missing row in \"%1\"").arg(problem->Parent())
                         : checkText("Row %1 references a missing row in \"%2\"").arg(problem->RowId(), problem->Parent());
            break;
        }
        AddResult(check, object, detail);
    }
}

void TDatabaseCheckRun::RunSchemaCheck()
{
    TSchemaChecker checker(FCheckDatabase);
    checker.SetOnProgress(
        [this](TSchemaChecker &, const QString &, int, int, bool &cancel) { cancel = !IsProcessing(); });
    checker.Execute();
    const QString check = checkText("Schema");
    for (const auto &problem : checker.Problems()) {
        // The event, when there is one, follows the object's name in parentheses, as in "main.v
        // (INSERT)".
        QString object = Jorv::Data::QuoteRawQualifiedName(problem->DatabaseName(), problem->ObjectName());
        if (!problem->Event().isEmpty())
            object += QStringLiteral(" (") + problem->Event() + u')';
        QString detail = problem->ErrorMessage();
        if (!problem->TriggerNames().isEmpty())
            detail += QStringLiteral(" -- ") + checkText("Triggers: %1").arg(problem->TriggerNames());
        AddResult(check, object, detail);
    }
}

void TDatabaseCheckRun::RunIndexCheck()
{
    TIndexChecker checker(FCheckDatabase);
    checker.SetOnProgress(
        [this](TIndexChecker &, const QString &, int, int, bool &cancel) { cancel = !IsProcessing(); });
    checker.Execute();
    const QString check = checkText("Indexes");
    const auto &problems = checker.Problems();
    // Runs by index because the last problem is treated differently after a stop: of three
    // problems, numbers 0 and 1 become rows, while number 2, if it is ipkNotChecked, goes to the
    // log and stays out of the count.
    for (size_t i = 0; i < problems.size(); ++i) {
        const TIndexProblem &problem = *problems[i];
        // Names the index with its schema and the table without, since an index lies in the same
        // schema as its table.
        const QString object = Jorv::Data::QuoteRawQualifiedName(problem.DatabaseName(), problem.IndexName())
                               + QStringLiteral(" on ")
                               + Jorv::Data::QuoteRawQualifiedNameIfNeeded(QString(), problem.TableName());
        QString detail;
        switch (problem.Kind()) {
        case ipkMissingFromTable:
            detail = checkText("Index entry has no matching row: %1").arg(problem.Detail());
            break;
        case ipkMissingFromIndex:
            detail = checkText("Row is missing from the index: %1").arg(problem.Detail());
            break;
        case ipkNotChecked:
            detail = checkText("Not checked -- %1").arg(FirstErrorLine(problem.Detail()));
            break;
        }
        // The comparison the stop interrupted is no finding.
        if (!IsProcessing() && i + 1 == problems.size() && problem.Kind() == ipkNotChecked)
            AddLog(object + QStringLiteral(": ") + detail);
        else
            AddResult(check, object, detail);
    }
}

} // namespace Stelvane
