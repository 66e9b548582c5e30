/*
 * Picks a migration engine for a pair of source and destination classes and gives the engines
 * their shared run support. Registration and lookup work on one process-wide list, filled on first
 * use, and lookup ranks the fitting engines by class distance. Within a run, ReportRunError turns
 * an escaping error into an event, while HandleObjectError decides whether one object's error
 * skips that object or ends the run. The skip records it fills feed the closing summary, and
 * ResetSkipped must size them before objects are marked by index.
 */
#include "DataMigration/DataMigration.h"

#include "DataMigration/ADOToSQLiteDb.h"
#include "DataMigration/BaseDatabaseToSQLite.h"
#include "DataMigration/SQLiteToSQLiteDb.h"
#include "DataMigration/SQLiteToSQLiteScript.h"
#include "System/Platform/Exception.h"

#include <QCoreApplication>

#include <cassert>

namespace Jorv::DataMigration {

QString MigrationText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

QString ActiveTransactionMessage()
{
    return MigrationText("Active transaction on destination database, transfer aborted");
}

namespace {

// A class counts as its own descendant; a null Class descends from nothing.
bool DescendsFrom(const QMetaObject *Class, const QMetaObject *Ancestor)
{
    for (const QMetaObject *each = Class; each; each = each->superClass())
        if (each == Ancestor)
            return true;
    return false;
}

// Parent steps from Class up to Ancestor; up to the root and one more for none.
int ParentSteps(const QMetaObject *Class, const QMetaObject *Ancestor)
{
    // For a chain C, B, QObject the result is 0, 1 or 2 for a match at each, and 3 when Ancestor
    // is null or not in the chain. An engine that takes any object therefore ranks behind one that
    // names even the root class.
    int steps = 0;
    for (const QMetaObject *each = Class; each; each = each->superClass()) {
        if (each == Ancestor)
            return steps;
        if (each->superClass())
            ++steps;
    }
    return steps + 1;
}

// The registry is made on first use with the program's engines in their order, so
// that no engine depends on the order in which static objects are initialised.
std::vector<const TDataMigrationServiceClass *> &Registry()
{
    static std::vector<const TDataMigrationServiceClass *> registry;
    static bool seeded = false;
    if (!seeded) {
        // Set before the calls below, because each of them comes back through Registry();
        // otherwise the seeding would recurse without end.
        seeded = true;
        RegisterMigrationService(TDataMigrationService::Class());
        RegisterMigrationService(TSQLiteToSQLiteDb::Class());
        RegisterMigrationService(TBaseDatabaseToSQLite::Class());
        RegisterMigrationService(TADOToSQLiteDb::Class());
        RegisterMigrationService(TSQLiteToSQLiteScript::Class());
    }
    return registry;
}

} // namespace

int RegisterMigrationService(const TDataMigrationServiceClass &ServiceClass)
{
    std::vector<const TDataMigrationServiceClass *> &registry = Registry();
    // The same class object again gets its old position; the duplicate check below would find it
    // as its own rival.
    for (size_t i = 0; i < registry.size(); ++i)
        if (registry[i] == &ServiceClass)
            return int(i);
    const TDataMigrationServiceClass *found = nullptr;
    int distance = -1;
    FindMigrationService(ServiceClass.SourceClass, ServiceClass.DestClass, found, distance);
    // Distance 0 on typed sides means an exact match of both, so an engine for a parent class does
    // not block a more specific one.
    if (found && distance == 0 && found->SourceClass == ServiceClass.SourceClass
        && found->DestClass == ServiceClass.DestClass)
        throw System::Exception(QStringLiteral("Data migration Service already registered"));
    registry.push_back(&ServiceClass);
    return int(registry.size() - 1);
}

void FindMigrationService(const QMetaObject *SourceClass, const QMetaObject *DestClass,
                          const TDataMigrationServiceClass *&Service, int &Distance)
{
    Service = nullptr;
    Distance = -1;
    for (const TDataMigrationServiceClass *each : Registry()) {
        const bool sourceFits = !each->SourceClass || DescendsFrom(SourceClass, each->SourceClass);
        const bool destFits = !each->DestClass || DescendsFrom(DestClass, each->DestClass);
        if (!sourceFits || !destFits)
            continue;
        const int distance = ParentSteps(SourceClass, each->SourceClass) + ParentSteps(DestClass, each->DestClass);
        // The strict comparison keeps the earlier engine on a tie: one parent step on the source
        // side and none on the destination side weighs the same as the reverse, 1 in total.
        if (!Service || distance < Distance) {
            Service = each;
            Distance = distance;
        }
    }
}

// --- The service ----------------------------------------------------------------------

TDataMigrationService::TDataMigrationService()
    : FOptions(std::make_unique<TDataMigrationOptions>())
{}

TDataMigrationService::~TDataMigrationService() = default;

const TDataMigrationServiceClass &TDataMigrationService::Class()
{
    static const TDataMigrationServiceClass cls{
        "TDataMigrationService", [] { return std::make_unique<TDataMigrationService>(); }, nullptr, nullptr};
    return cls;
}

void TDataMigrationService::SetSource(QObject *Value)
{
    // SourceClass() is virtual, so the derived engine sets the accepted type. The check, which
    // also rejects null, exists only in builds with assertions on.
    assert(Value && (!SourceClass() || DescendsFrom(Value->metaObject(), SourceClass())));
    FSource = Value;
}

void TDataMigrationService::SetDest(QObject *Value)
{
    assert(Value && (!DestClass() || DescendsFrom(Value->metaObject(), DestClass())));
    FDest = Value;
}

void TDataMigrationService::ReplaceOptions(std::unique_ptr<TDataMigrationOptions> Options)
{
    FOptions = std::move(Options);
}

void TDataMigrationService::ResetSkipped(int Count)
{
    // Count fixes the range of indexes that MarkSkipped can flag; a negative one counts as 0.
    FSkipped.assign(size_t(qMax(Count, 0)), false);
    FSkippedNames.clear();
}

void TDataMigrationService::MarkSkipped(int Index, const QString &Name)
{
    if (Index >= 0 && size_t(Index) < FSkipped.size())
        FSkipped[size_t(Index)] = true;
    // Names are recorded even for an index out of range, and once per name in any letter case.
    // SkippedCount() counts these names, so flagging "Orders" and "ORDERS" at two indexes gives a
    // count of 1.
    if (!FSkippedNames.contains(Name, Qt::CaseInsensitive))
        FSkippedNames.append(Name);
}

bool TDataMigrationService::IsSkipped(int Index) const
{
    return Index >= 0 && size_t(Index) < FSkipped.size() && FSkipped[size_t(Index)];
}

QString TDataMigrationService::SkippedNamesText() const
{
    return FSkippedNames.join(QStringLiteral(", "));
}

void TDataMigrationService::LogSkippedSummary()
{
    if (SkippedCount() == 0)
        return;
    DoLog(QString());
    // The two texts go in through one arg call, so a "%1" inside an object's name is not taken for
    // a placeholder.
    DoLog(QStringLiteral("%1 %2: %3")
              .arg(SkippedCount())
              .arg(MigrationText("object(s) skipped after errors"), SkippedNamesText()));
}

bool TDataMigrationService::HandleObjectError(int Index, const QString &Name, const QString &Message)
{
    // With the option off nothing is recorded or logged, and the caller has to let the error end
    // the run.
    if (!FOptions->ContinueOnError())
        return false;
    MarkSkipped(Index, Name);
    DoLog(MigrationText("Skipped") + u' ' + Name + QStringLiteral(": ") + Message);
    return true;
}

void TDataMigrationService::ReportRunError(bool HideExceptions, const std::function<void()> &Run)
{
    try {
        Run();
    } catch (const System::Exception &E) {
        DoTransferError(E.Message());
        // A bare throw passes on the original exception with its own type. When it is hidden, the
        // function returns normally, so the event is the only sign of failure.
        if (!HideExceptions)
            throw;
    } catch (const std::exception &E) {
        DoTransferError(QString::fromUtf8(E.what()));
        if (!HideExceptions)
            throw;
    }
}

void TDataMigrationService::DoLog(const QString &Msg)
{
    if (OnLog)
        OnLog(this, Msg);
}

void TDataMigrationService::DoProgress(int Position, int Max)
{
    if (OnProgress)
        OnProgress(this, Position, Max);
}

void TDataMigrationService::DoTableProgress(const QString &TableName, qint64 Records, qint64 Total)
{
    if (OnTableProgress)
        OnTableProgress(this, TableName, Records, Total);
}

void TDataMigrationService::DoCheckAbort(bool &Aborted)
{
    // Without a handler the flag keeps its value, so a run already aborted stays aborted.
    if (OnCheckAbort)
        OnCheckAbort(this, Aborted);
}

void TDataMigrationService::DoTransferError(const QString &Error)
{
    if (OnTransferError)
        OnTransferError(this, Error);
}

void TDataMigrationService::DoTransferComplete()
{
    if (OnTransferComplete)
        OnTransferComplete(this);
}

} // namespace Jorv::DataMigration
