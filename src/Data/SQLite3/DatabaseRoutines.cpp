#include "Data/QuoteTools.h"
#include "Data/RecordSet.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/DriverCodes.h"
#include "System/Platform/TextRoutines.h"

#include <QCollator>

#include <algorithm>
#include <map>

namespace Jorv::SQLite3 {

// What a connection may ask of its library depends on the library's build and on the
// extensions loaded into the connection, so each connection probes it itself, once per
// load of the library: the four introspection pragmas tell by their columns, not their
// rows, whether the library knows them.

// --- The capability set ----------------------------------------------------------------

namespace {

// lcAuthorizer has to stay the enumerator with the highest value: a capability placed after it
// would be dropped by Include and denied by Contains.
constexpr int RoutinesCapabilityCount = int(lcAuthorizer) + 1;

} // namespace

TSQLiteLibraryCapabilities::TSQLiteLibraryCapabilities(
    std::initializer_list<TSQLiteLibraryCapability> Values)
{
    for (TSQLiteLibraryCapability value : Values)
        Include(value);
}

bool TSQLiteLibraryCapabilities::Contains(TSQLiteLibraryCapability Value) const
{
    const int bit = int(Value);
    // The range is tested before the shift, because shifting by a negative or too large amount is
    // undefined in C++.
    return bit >= 0 && bit < RoutinesCapabilityCount && (FBits & (1u << bit)) != 0;
}

void TSQLiteLibraryCapabilities::Include(TSQLiteLibraryCapability Value)
{
    const int bit = int(Value);
    if (bit >= 0 && bit < RoutinesCapabilityCount)
        FBits |= 1u << bit;
}

// --- One routine -----------------------------------------------------------------------

void TSQLiteRoutine::AddArgCount(qint32 Value)
{
    // Overloads can differ in something else than their argument count, such as the encoding, and
    // would otherwise repeat the same number.
    if (!FArgCounts.contains(Value))
        FArgCounts.append(Value);
}

// SQLite reports a function taking N or more arguments as -2 - N.
QString TSQLiteRoutine::ArgCountText() const
{
    QList<qint32> counts = FArgCounts;
    // Ascending order puts the negative codes first: 2, -1, 1, -4 sorts to -4, -1, 1, 2 and reads
    // "2+, any, 1, 2", where 2+ comes from -2 - (-4).
    std::sort(counts.begin(), counts.end());
    QStringList parts;
    for (qint32 count : std::as_const(counts)) {
        if (count >= 0)
            parts.append(QString::number(count));
        else if (count == -1)
            parts.append(QStringLiteral("any"));
        else if (count < -2)
            parts.append(QString::number(-2 - qint64(count)) + u'+');
    }
    return parts.join(QStringLiteral(", "));
}

bool TSQLiteRoutine::HasFlag(qint32 Flag) const
{
    // When the library reported no flags, the answer is false for each flag, so false can also
    // mean unknown.
    return FlagsKnown && (Flags & Flag) != 0;
}

bool TSQLiteRoutine::Deterministic() const { return HasFlag(SQLiteDeterministic); }
bool TSQLiteRoutine::DirectOnly() const { return HasFlag(SQLiteDirectOnly); }
bool TSQLiteRoutine::Innocuous() const
{
    // Flags joins the bits of the overloads, so one innocuous overload is enough to set the bit.
    // The second condition makes the answer true only if no overload lacked it; the other flag
    // questions are true as soon as one overload has the flag.
    return HasFlag(SQLiteInnocuous) && !NotInnocuousOverload;
}
bool TSQLiteRoutine::Subtype() const { return HasFlag(SQLiteSubtype); }
bool TSQLiteRoutine::ResultSubtype() const { return HasFlag(SQLiteResultSubtype); }
bool TSQLiteRoutine::SelfOrder1() const { return HasFlag(SQLiteSelfOrder1); }

// --- Capabilities of the connection ----------------------------------------------------

namespace {

bool RoutinesHasColumn(const Data::IRecordSet &Answer, const QString &Name)
{
    for (const QString &column : Answer.Names()) {
        if (System::CompareText(column, Name) == 0)
            return true;
    }
    return false;
}

} // namespace

void TDLSQLiteDatabase::UpdateCapabilities()
{
    FCapabilities.Clear();
    // Cleared before the queries run, so that a probe cut short by an exception is repeated by the
    // next GetCapabilities.
    FCapabilitiesKnown = false;
    if (FSQLite3Driver) {
        // These two answers come from the driver itself and need no open connection.
        if (FSQLite3Driver->sqlite3_set_authorizer)
            FCapabilities.Include(lcAuthorizer);
        if (FSQLite3Driver->sqlite3drv_supports_table_list())
            FCapabilities.Include(lcTableList);
    }
    // Without a connection the set holds at most the driver's two answers and stays marked as not
    // known, so it is completed once the connection is open.
    if (!GetConnected())
        return;
    const auto functions = GetRecordSet(QStringLiteral("pragma function_list"));
    if (!functions->Names().isEmpty()) {
        FCapabilities.Include(lcFunctionList);
        const std::pair<const char *, TSQLiteLibraryCapability> columns[] = {
            {"builtin", lcFunctionListBuiltin}, {"type", lcFunctionListKind},
            {"enc", lcFunctionListEncoding},    {"narg", lcFunctionListArgCount},
            {"flags", lcFunctionListFlags},
        };
        // A library may know function_list and still return fewer columns, so each column is a
        // capability of its own.
        for (const auto &[column, capability] : columns) {
            if (RoutinesHasColumn(*functions, QString::fromLatin1(column)))
                FCapabilities.Include(capability);
        }
    }
    const std::pair<const char *, TSQLiteLibraryCapability> lists[] = {
        {"pragma collation_list", lcCollationList},
        {"pragma module_list", lcModuleList},
        {"pragma pragma_list", lcPragmaList},
    };
    for (const auto &[sql, capability] : lists) {
        if (!GetRecordSet(QString::fromLatin1(sql))->Names().isEmpty())
            FCapabilities.Include(capability);
    }
    if (FSQLite3Driver)
        FCapabilitiesGeneration = FSQLite3Driver->LoadGeneration();
    FCapabilitiesKnown = true;
}

TSQLiteLibraryCapabilities TDLSQLiteDatabase::GetCapabilities()
{
    const quint32 generation = FSQLite3Driver ? FSQLite3Driver->LoadGeneration() : 0;
    // A library loaded anew may be another build, so a set probed under an earlier generation is
    // not reused.
    if (!FCapabilitiesKnown || generation != FCapabilitiesGeneration)
        UpdateCapabilities();
    return FCapabilities;
}

bool TDLSQLiteDatabase::HasCapability(TSQLiteLibraryCapability Capability)
{
    return GetCapabilities().Contains(Capability);
}

// --- Name lists ------------------------------------------------------------------------

namespace {

// Names as a reader of a list sorts them: by the user's locale, case ignored.
QCollator &RoutinesNameCollator()
{
    // Each thread builds its own collator on first use, so no collator is shared between threads.
    // It keeps the locale it was built with.
    thread_local QCollator collator = [] {
        QCollator result;
        result.setCaseSensitivity(Qt::CaseInsensitive);
        return result;
    }();
    return collator;
}

void RoutinesSortNames(QStringList &Names)
{
    QCollator &collator = RoutinesNameCollator();
    // The sort must be stable: RoutinesSortNamesOnce relies on equal names staying in the order
    // they were read.
    std::stable_sort(Names.begin(), Names.end(), [&](const QString &A, const QString &B) {
        return collator.compare(A, B) < 0;
    });
}

// Sorted, each name once: of names equal but for case the first one read stays.
void RoutinesSortNamesOnce(QStringList &Names)
{
    RoutinesSortNames(Names);
    QCollator &collator = RoutinesNameCollator();
    // std::unique removes only neighbours, so the sort before it must use the same comparison. For
    // example abs, Sum, ABS becomes abs, ABS, Sum and then abs, Sum.
    const auto end = std::unique(Names.begin(), Names.end(), [&](const QString &A, const QString &B) {
        return collator.compare(A, B) == 0;
    });
    Names.erase(end, Names.end());
}

} // namespace

QString TDLSQLiteDatabase::SchemaPragma(const QString &DatabaseName, const QString &PragmaName)
{
    if (DatabaseName.isEmpty())
        return QStringLiteral("pragma ") + PragmaName;
    // Schema names come as SQLite stores them, so quotes in them are part of the name.
    return QStringLiteral("pragma %1.%2").arg(Data::QuoteIdentifierAlways(DatabaseName), PragmaName);
}

void TDLSQLiteDatabase::ReadNameColumn(const QString &DatabaseName, const QString &PragmaName,
                                       QStringList &Names)
{
    const auto answer = GetRecordSet(SchemaPragma(DatabaseName, PragmaName));
    for (int row = 0; row < answer->RecordCount(); ++row)
        Names.append(answer->GetValueByName(row, QStringLiteral("name")));
}

void TDLSQLiteDatabase::GetCollationNames(const QString &DatabaseName, QStringList &Collations)
{
    // Sorting happens in a local list, so names the caller already had in Collations keep their
    // place in front.
    QStringList names;
    ReadNameColumn(DatabaseName, QStringLiteral("collation_list"), names);
    RoutinesSortNames(names);
    Collations.append(names);
}

void TDLSQLiteDatabase::GetFunctionNames(const QString &DatabaseName, QStringList &Functions)
{
    QStringList names;
    ReadNameColumn(DatabaseName, QStringLiteral("function_list"), names);
    // function_list has a row for each overload, so a function's name can come back several times.
    RoutinesSortNamesOnce(names);
    Functions.append(names);
}

// The table-valued pragma functions (pragma_table_info and the like) are listed as
// modules too, but nobody creates a virtual table with them.
void TDLSQLiteDatabase::GetModuleNames(const QString &DatabaseName, QStringList &Modules)
{
    QStringList names;
    ReadNameColumn(DatabaseName, QStringLiteral("module_list"), names);
    names.removeIf([](const QString &Name) {
        return System::CompareText(Name.left(7), QStringLiteral("pragma_")) == 0;
    });
    RoutinesSortNames(names);
    Modules.append(names);
}

void TDLSQLiteDatabase::GetPragmaNames(const QString &DatabaseName, QStringList &Pragmas)
{
    QStringList names;
    ReadNameColumn(DatabaseName, QStringLiteral("pragma_list"), names);
    RoutinesSortNamesOnce(names);
    Pragmas.append(names);
}

// --- Routines --------------------------------------------------------------------------

namespace {

TSQLiteRoutineKind RoutineKindOf(const QString &Type)
{
    if (System::CompareText(Type, QStringLiteral("s")) == 0)
        return rkScalar;
    if (System::CompareText(Type, QStringLiteral("a")) == 0)
        return rkAggregate;
    if (System::CompareText(Type, QStringLiteral("w")) == 0)
        return rkWindow;
    return rkUnknown;
}

qint32 RoutineNumber(const QString &Text)
{
    // Empty or non-numeric text counts as 0, which for an argument count looks the same as a
    // function without arguments.
    bool ok = false;
    const qint32 value = Text.toInt(&ok);
    return ok ? value : 0;
}

// The routines made in one GetRoutines call, by lower-case name and kind, so that the
// overloads of a function fold into one routine.
class TRoutineIndex
{
public:
    explicit TRoutineIndex(TSQLiteRoutineList &List) : FList(List) {}

    TSQLiteRoutine &FindOrAdd(const QString &Name, TSQLiteRoutineKind Kind)
    {
        // The kind is part of the key, so a scalar max and a window max stay two routines, and a
        // collation never merges with a function of the same name.
        const QString key = System::LowerCase(Name) + u'/' + QString::number(int(Kind));
        auto found = FIndex.find(key);
        if (found != FIndex.end())
            return *found->second;
        FList.push_back(std::make_unique<TSQLiteRoutine>(Name, Kind));
        // The list may move its unique_ptr items as it grows, but the routine itself stays put, so
        // the pointer holds while List keeps the item. Routines that were in List before this
        // index was made are not found by it.
        TSQLiteRoutine *routine = FList.back().get();
        FIndex.emplace(key, routine);
        return *routine;
    }

private:
    TSQLiteRoutineList &FList;
    std::map<QString, TSQLiteRoutine *> FIndex; // Not owned: items of FList.
};

} // namespace

void TDLSQLiteDatabase::GetRoutines(const QString &DatabaseName, TSQLiteRoutineList &List)
{
    const TSQLiteLibraryCapabilities capabilities = GetCapabilities();
    TRoutineIndex index(List);
    if (capabilities.Contains(lcFunctionList)) {
        const auto functions = GetRecordSet(SchemaPragma(DatabaseName, QStringLiteral("function_list")));
        const auto column = [&](int row, const char *name) {
            return functions->GetValueByName(row, QString::fromLatin1(name));
        };
        for (int row = 0; row < functions->RecordCount(); ++row) {
            // Without the type column all overloads of a name fold into one routine of unknown
            // kind.
            const TSQLiteRoutineKind kind = capabilities.Contains(lcFunctionListKind)
                                                ? RoutineKindOf(column(row, "type"))
                                                : rkUnknown;
            TSQLiteRoutine &routine = index.FindOrAdd(column(row, "name"), kind);
            // BuiltIn and Encoding are overwritten by each overload, so the last row read decides,
            // whereas argument counts and flags accumulate.
            if (capabilities.Contains(lcFunctionListBuiltin))
                routine.BuiltIn = column(row, "builtin") == QStringLiteral("1");
            if (capabilities.Contains(lcFunctionListEncoding))
                routine.Encoding = column(row, "enc");
            if (capabilities.Contains(lcFunctionListArgCount))
                routine.AddArgCount(RoutineNumber(column(row, "narg")));
            if (capabilities.Contains(lcFunctionListFlags)) {
                const qint32 flags = RoutineNumber(column(row, "flags"));
                routine.Flags |= flags;
                // Noted per row, because the joined Flags can no longer tell that one overload
                // lacked the bit.
                if ((flags & SQLiteInnocuous) == 0)
                    routine.NotInnocuousOverload = true;
                routine.FlagsKnown = true;
            }
        }
    }
    if (capabilities.Contains(lcCollationList)) {
        QStringList names;
        GetCollationNames(DatabaseName, names);
        for (const QString &name : std::as_const(names))
            index.FindOrAdd(name, rkCollation).BuiltIn = true;
    }
    if (capabilities.Contains(lcModuleList)) {
        QStringList names;
        GetModuleNames(DatabaseName, names);
        for (const QString &name : std::as_const(names))
            index.FindOrAdd(name, rkModule).BuiltIn = true;
    }
}

} // namespace Jorv::SQLite3
