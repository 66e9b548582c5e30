/*
 * Turns the profile and prepare events of the hooked connections into rows of a memory dataset.
 * Add collects a row's values on the calling thread and passes them to Append, directly on the
 * main thread and through the thread queue otherwise. Append keeps the dataset's controls disabled
 * until the next timer tick, so that a burst of statements refreshes the view once. The hooks
 * follow the list of open databases, which may be destroyed before the log.
 */
#include "Common/LogViewModel.h"

#include "Data/Blobs.h"
#include "Data/DateTime.h"
#include "Data/MemDataSet.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/DriverCodes.h"
#include "Data/SQLite3/MetadataModel.h"
#include "System/Platform/DateTime.h"
#include "System/Platform/Fields.h"
#include "System/Platform/Thread.h"
#include "System/QueueGuard.h"
#include "System/SmartReferences.h"
#include "System/StackTrace.h"
#include "System/ThreadTimer.h"

#include <QCoreApplication>
#include <QThread>

#include <cmath>

#include <unistd.h>

namespace Stelvane {

using Jorv::System::TField;

namespace {

QString LogText(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

// Without an application object the kernel's ids decide: on Linux the main thread's id equals the
// process id.
bool LogOnMainThread()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return gettid() == getpid();
}

// "yyyy-mm-dd hh:mm:ss.zzz".
class TLogDateTimeField : public Jorv::Data::TDLDateTimeField
{
public:
    using Jorv::Data::TDLDateTimeField::TDLDateTimeField;

protected:
    void GetText(QString &text, bool displayText) const override
    {
        // Null values and the text for editing stay with the base class; just the display text
        // gets the fixed format.
        if (!displayText || IsNull()) {
            Jorv::Data::TDLDateTimeField::GetText(text, displayText);
            return;
        }
        // In this format language "mm" is the month, so the minutes are written "nn".
        text = Jorv::System::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), AsDateTime());
    }
};

// The time since the first row, which may pass a day: held as a date-time value.
class TLogDeltaField : public Jorv::Data::TDLDateTimeField
{
public:
    using Jorv::Data::TDLDateTimeField::TDLDateTimeField;

protected:
    void GetText(QString &text, bool displayText) const override
    {
        if (!displayText || IsNull()) {
            Jorv::Data::TDLDateTimeField::GetText(text, displayText);
            return;
        }
        text = TStelvaneLogViewModel::DeltaText(AsDateTime());
    }
};

// A long text shown by its start, or as the display text a function makes of it.
class TLogMemoField : public Jorv::Data::TDLWideMemoField
{
public:
    // The function makes one class serve both the SQL and the Stack column; the stored value stays
    // whole, whatever the display shows.
    TLogMemoField(QObject *owner, QString (*display)(const QString &))
        : Jorv::Data::TDLWideMemoField(owner), FDisplay(display)
    {}

protected:
    void GetText(QString &text, bool displayText) const override
    {
        if (!displayText || IsNull()) {
            Jorv::Data::TDLWideMemoField::GetText(text, displayText);
            return;
        }
        text = FDisplay(AsString());
    }

private:
    QString (*FDisplay)(const QString &);
};

} // namespace

// The values of one row on their way to Append. Time and ErrorCode use -1 for none, because 0 is a
// real run time for a statement that took less than a millisecond.
struct TStelvaneLogViewModel::TLogRow
{
    QString Alias;
    QString SQL;
    QString ErrorMessage;
    QString Stack;
    qint64 ThreadID = 0;
    int Time = -1;
    int ErrorCode = -1;
};

TStelvaneLogViewModel::TStelvaneLogViewModel()
    : FAliveToken(std::make_shared<TLogAliveToken>()),
      FDataSet(new Jorv::Data::TDLMemDataSet),
      FTimer(new Jorv::System::TThreadTimer)
{
    // The list is not owned and can go first; through this observer ObjectFreed drops the pointer
    // before the destructor or a later SetMetadataList would use it.
    Jorv::System::AddFreeObserver(Jorv::System::TNotifyEvent(this, &TStelvaneLogViewModel::ObjectFreed));
    FTimer->SetInterval(100);
    FTimer->SetOnTimer(Jorv::System::TNotifyEvent(this, &TStelvaneLogViewModel::TimerTick));
    FTimer->SetEnabled(true);
    CreateFields();
    SetTitle(LogText("Log"));
}

TStelvaneLogViewModel::~TStelvaneLogViewModel()
{
    // Comes first, so that an append still queued does nothing instead of reaching the dataset
    // deleted below.
    FAliveToken->Kill();
    Jorv::System::RemoveFreeObserver(Jorv::System::TNotifyEvent(this, &TStelvaneLogViewModel::ObjectFreed));
    // The connections can outlive the log, so their events must be cleared while this object still
    // exists.
    SetMetadataList(nullptr);
    FTimer->SetEnabled(false);
    delete FTimer;
    delete FDataSet;
}

void TStelvaneLogViewModel::CreateFields()
{
    using namespace Jorv::System;
    const auto add = [this](TField *field, const char *name, const char *caption, int size = 0) {
        field->SetFieldName(QString::fromLatin1(name));
        field->SetFieldKind(fkData);
        // Size is given for the string columns; 0 leaves the field's own default.
        if (size > 0)
            field->SetSize(size);
        field->SetDisplayLabel(LogText(caption));
        field->SetDataSet(FDataSet);
    };
    // Plain columns take the default class of their type, while the four with a display text of
    // their own are created directly.
    const auto typed = [this](TFieldType type) { return CreateFieldOfClass(DefaultFieldClass(type), FDataSet); };
    add(typed(ftLargeint), "ID", "ID");
    add(new TLogDateTimeField(FDataSet), "DateTime", "Date/Time");
    add(new TLogDeltaField(FDataSet), "Delta", "Delta");
    add(typed(ftLargeint), "TotalTime", "Total Time");
    add(typed(ftWideString), "Alias", "Database", 100);
    add(new TLogMemoField(FDataSet, &TStelvaneLogViewModel::SQLDisplayText), "SQL", "SQL");
    add(typed(ftLargeint), "ErrorCode", "Error Code");
    add(typed(ftWideString), "ErrorMessage", "Error Message", 500);
    add(typed(ftLargeint), "ThreadID", "Thread ID");
    add(new TLogMemoField(FDataSet, &TStelvaneLogViewModel::StackDisplayText), "Stack", "Stack");
    // The dataset's structure comes from its fields, so a new column must be added above this
    // call.
    FDataSet->CreateDataSet();
}

// ---- the connections

void TStelvaneLogViewModel::SetMetadataList(TMetadataList *value)
{
    if (value == FMetadataList)
        return;
    // The old list is let go before the member changes, because HookAll works on FMetadataList.
    if (FMetadataList) {
        FMetadataList->RemoveObserver(
            Jorv::System::TJorvCollectionNotifyEvent(this, &TStelvaneLogViewModel::ListNotify));
        HookAll(false);
    }
    FMetadataList = value;
    if (FMetadataList) {
        Jorv::System::WatchObject(FMetadataList);
        FMetadataList->AddObserver(Jorv::System::TJorvCollectionNotifyEvent(this, &TStelvaneLogViewModel::ListNotify));
        HookAll(true);
    }
}

void TStelvaneLogViewModel::HookAll(bool hook)
{
    for (qsizetype i = 0; i < FMetadataList->Count(); ++i)
        HookConnection(qobject_cast<Jorv::SQLite3::TDLSQLiteMetadata *>(FMetadataList->At(i)), hook);
}

// Accepts null, which the cast in HookAll can yield, and metadata without a connection. The events
// are assigned, not added to, so hooking twice still gives one row per event.
void TStelvaneLogViewModel::HookConnection(Jorv::SQLite3::TDLSQLiteMetadata *metadata, bool hook)
{
    Jorv::SQLite3::TDLSQLiteDatabase *connection = metadata ? metadata->Database() : nullptr;
    if (!connection)
        return;
    if (hook) {
        connection->SetAfterPrepare(
            Jorv::SQLite3::TSQLAfterEvent(this, &TStelvaneLogViewModel::DatabaseAfterPrepare));
        connection->SetOnProfile(Jorv::SQLite3::TProfileEvent(this, &TStelvaneLogViewModel::DatabaseOnProfile));
    } else {
        connection->SetAfterPrepare({});
        connection->SetOnProfile({});
    }
}

void TStelvaneLogViewModel::ListNotify(Jorv::System::TJorvObjectListBase *, QObject *item,
                                       Jorv::System::TJorvCollectionNotification action)
{
    // Removals are announced while the item is still in the list; the list's report
    // after the removal names no item and is of no concern here.
    auto *metadata = qobject_cast<Jorv::SQLite3::TDLSQLiteMetadata *>(item);
    if (!metadata)
        return;
    if (action == Jorv::System::vnAdded)
        HookConnection(metadata, true);
    else if (action == Jorv::System::vnRemoved || action == Jorv::System::vnExtracted)
        HookConnection(metadata, false);
}

void TStelvaneLogViewModel::ObjectFreed(QObject *sender)
{
    // Compares the addresses and nothing more, as the sender is being destroyed.
    if (sender && sender == FMetadataList) {
        // Its connections go with it: nothing of it is touched any more.
        FMetadataList = nullptr;
    }
}

void TStelvaneLogViewModel::DatabaseOnProfile(QObject *sender, const QString &sql, quint64 nanoseconds)
{
    // Integer division drops the fraction: 2,500,000 ns become 2 ms and 999,999 ns become 0, which
    // still counts as a time.
    Add(sender, sql, QString(), int(nanoseconds / 1000000), -1, gettid());
}

void TStelvaneLogViewModel::DatabaseAfterPrepare(QObject *sender, const QString &sql, int resultCode)
{
    // A statement that prepares well gets no row here; it appears through DatabaseOnProfile once
    // it has run.
    if (resultCode == Jorv::SQLite3::SQLiteOk)
        return;
    // The connection's own message: SQLite's may quote a piece of a key.
    QString message;
    if (auto *connection = qobject_cast<Jorv::SQLite3::TDLSQLiteDatabase *>(sender))
        message = connection->LastPrepareErrorMessage();
    Add(sender, sql, message, -1, resultCode, gettid());
}

// ---- the rows

void TStelvaneLogViewModel::Add(QObject *sender, const QString &sql, const QString &errorMessage, int time,
                                int errorCode, qint64 threadId)
{
    // The alias is copied now, because the connection may be gone by the time a queued append
    // runs.
    TLogRow row;
    if (auto *connection = qobject_cast<Jorv::SQLite3::TDLSQLiteDatabase *>(sender))
        row.Alias = connection->AliasName();
    row.SQL = sql;
    row.ErrorMessage = errorMessage;
    row.Time = time;
    row.ErrorCode = errorCode;
    row.ThreadID = threadId;
    // The stack must be taken here: inside Append a queued row would show the call chain of the
    // queue, not that of the failed statement.
    if (errorCode >= 0)
        row.Stack = Jorv::System::CompactStackTrace(
            Jorv::System::SkipStackTraceHeader(Jorv::System::GetCurrentStackTrace()));
    // The lambda holds its own reference to the token, which therefore stays valid after the log
    // is destroyed and can be asked before "this" is used.
    const std::shared_ptr<ILogAliveToken> token = FAliveToken;
    const auto append = [this, token, row] {
        if (token->IsAlive())
            Append(row);
    };
    if (LogOnMainThread())
        append();
    else
        Jorv::System::TThread::Queue(nullptr, Jorv::System::GuardQueuedProc(append));
}

void TStelvaneLogViewModel::Append(const TLogRow &row)
{
    // The row is stamped when it is appended, so a row from another thread carries its arrival on
    // the main thread, not the moment of its report.
    const double now = Jorv::System::Now();
    ++FLastID;
    // The first row, at the start or after Clear, becomes the zero point of the Delta column.
    if (FLastID == 1)
        FFirstTime = now;
    // Disabled once for a whole burst; the flag pairs this call with the single EnableControls in
    // TimerTick.
    if (!FDisplayHeld) {
        FDataSet->DisableControls();
        FDisplayHeld = true;
    }
    if (!FDataSet->Active())
        FDataSet->Open();
    FDataSet->Append();
    FDataSet->FieldByName(QStringLiteral("ID"))->SetAsLargeInt(FLastID);
    FDataSet->FieldByName(QStringLiteral("DateTime"))->SetAsDateTime(now);
    // Date-times count in days, so a difference of 0.5 is twelve hours.
    FDataSet->FieldByName(QStringLiteral("Delta"))->SetAsDateTime(now - FFirstTime);
    // A negative time means none, and the field then stays unset instead of showing -1.
    if (row.Time >= 0)
        FDataSet->FieldByName(QStringLiteral("TotalTime"))->SetAsLargeInt(row.Time);
    FDataSet->FieldByName(QStringLiteral("Alias"))->SetAsString(row.Alias);
    FDataSet->FieldByName(QStringLiteral("SQL"))->SetAsString(row.SQL);
    if (row.ErrorCode >= 0)
        FDataSet->FieldByName(QStringLiteral("ErrorCode"))->SetAsLargeInt(row.ErrorCode);
    FDataSet->FieldByName(QStringLiteral("ErrorMessage"))->SetAsString(row.ErrorMessage);
    FDataSet->FieldByName(QStringLiteral("ThreadID"))->SetAsLargeInt(row.ThreadID);
    FDataSet->FieldByName(QStringLiteral("Stack"))->SetAsString(row.Stack);
    FDataSet->Post();
    // Reaching 20,000 rows removes the oldest 10,000 in one go, so the cost falls on one append in
    // 10,000 and not on each. The disable and enable calls here are a pair of their own and leave
    // the hold taken above in place.
    if (FDataSet->RecordCount() >= TrimAt) {
        FDataSet->DisableControls();
        FDataSet->First();
        for (int i = 0; i < TrimCount && !FDataSet->IsEmpty(); ++i)
            FDataSet->Delete();
        FDataSet->Last();
        FDataSet->EnableControls();
    }
}

void TStelvaneLogViewModel::TimerTick(QObject *)
{
    if (!FDisplayHeld)
        return;
    // Cleared before the controls are enabled, so that a row logged during the refresh takes a new
    // hold.
    FDisplayHeld = false;
    FDataSet->EnableControls();
    if (FDataSet->Active())
        FDataSet->Last();
}

void TStelvaneLogViewModel::Clear(QObject *)
{
    if (!FDataSet->Active())
        return;
    FDataSet->DisableControls();
    while (!FDataSet->IsEmpty()) {
        FDataSet->First();
        FDataSet->Delete();
    }
    FDataSet->EnableControls();
    // The start time needs no reset, because Append sets it again when the counter reaches 1.
    FLastID = 0;
}

// ---- display texts

QString TStelvaneLogViewModel::DeltaText(double days)
{
    // The whole part is the number of days and the rest the time of day: 1.25 gives "1 days
    // 06:00:00.000", and 0.25 just "06:00:00.000".
    const double whole = std::floor(days);
    QString text;
    if (whole > 0)
        text = LogText("%1 days ").arg(qint64(whole));
    return text + Jorv::System::FormatDateTime(QStringLiteral("hh:nn:ss.zzz"), days - whole);
}

QString TStelvaneLogViewModel::SQLDisplayText(const QString &sql)
{
    return sql.left(300);
}

QString TStelvaneLogViewModel::StackDisplayText(const QString &compactStack)
{
    // Cuts the text after its sixth bar and adds "...". With seven parts separated by bars, six
    // are shown; when nothing follows the sixth bar, or there are fewer bars, the text is returned
    // whole.
    qsizetype bars = 0;
    for (qsizetype i = 0; i < compactStack.size(); ++i) {
        if (compactStack[i] == u'|' && ++bars == 6)
            return i + 1 < compactStack.size() ? compactStack.left(i + 1) + QStringLiteral("...") : compactStack;
    }
    return compactStack;
}

} // namespace Stelvane
