// The migration base: skip bookkeeping, the error policy and its log lines, the
// per-object options and the registry's choice of engine.

#include "MigrationTestSupport.h"

#include "Data/SQLite3/DatabaseExt.h"
#include "Data/SQLite3/MetadataTables.h"
#include "DataMigration/DataMigration.h"
#include "DataMigration/Options.h"
#include "DataMigration/SQLiteToSQLiteDb.h"
#include "DataMigration/SQLiteToSQLiteScript.h"
#include "System/Platform/Exception.h"

#include <QBuffer>
#include <QFile>

using namespace Jorv::DataMigration;

namespace {

// The protected bookkeeping, reached as an engine reaches it.
class TProbeService : public TDataMigrationService
{
public:
    // Messages land here in the order they were raised, empty lines included, so a test can
    // compare the whole list at once.
    QStringList Log;
    TProbeService()
    {
        OnLog = [this](TDataMigrationService *, const QString &Msg) { Log << Msg; };
    }
    using TDataMigrationService::HandleObjectError;
    using TDataMigrationService::IsSkipped;
    using TDataMigrationService::LogSkippedSummary;
    using TDataMigrationService::MarkSkipped;
    using TDataMigrationService::ResetSkipped;
    using TDataMigrationService::SkippedCount;
};

} // namespace

// Runs one service through both policies. With the default options HandleObjectError returns false
// and leaves no mark, count or name behind, which is why the second half can go on without another
// ResetSkipped.
TEST(DataMigrationSkips, AnErrorEndsTheRunUnlessTheOptionsSayGoOn)
{
    TProbeService service;
    // Three objects give the valid indexes 0 to 2, so index 7 further down lies outside the range.
    service.ResetSkipped(3);
    EXPECT_FALSE(service.HandleObjectError(1, QStringLiteral("orders"), QStringLiteral("no such column: x")));
    EXPECT_FALSE(service.IsSkipped(1));
    EXPECT_EQ(service.SkippedCount(), 0);
    service.LogSkippedSummary();
    EXPECT_TRUE(service.Log.isEmpty()); // no summary and no empty line without skips

    service.Options().SetContinueOnError(true);
    EXPECT_TRUE(service.HandleObjectError(1, QStringLiteral("orders"), QStringLiteral("no such column: x")));
    // Index 2 is an object of its own and raises the count, but its name differs from the first
    // only in case, so the summary lists it once, in the spelling that came first.
    EXPECT_TRUE(service.HandleObjectError(2, QStringLiteral("ORDERS"), QStringLiteral("again")));
    service.MarkSkipped(7, QStringLiteral("v_totals")); // outside: only the name
    EXPECT_TRUE(service.IsSkipped(1));
    EXPECT_TRUE(service.IsSkipped(2));
    EXPECT_FALSE(service.IsSkipped(7));
    EXPECT_EQ(service.SkippedCount(), 2);
    service.LogSkippedSummary();
    // HandleObjectError logs its line at once, while MarkSkipped logs nothing. The summary then
    // adds an empty line and its own text. Its number counts the marked indexes 1 and 2, and its
    // names come from a separate list: that is how "2 object(s)" can stand before orders and
    // v_totals.
    EXPECT_EQ(service.Log, (QStringList{QStringLiteral("Skipped orders: no such column: x"),
                                        QStringLiteral("Skipped ORDERS: again"), QString(),
                                        QStringLiteral("2 object(s) skipped after errors: orders, v_totals")}));
}

TEST(DataMigrationOptions, DestIsACopyRemadeOnlyForAnotherSource)
{
    Jorv::SQLite3::TSQLiteTableInfo first;
    first.SetTableName(QStringLiteral("orders"));
    Jorv::SQLite3::TSQLiteTableInfo second;
    second.SetTableName(QStringLiteral("items"));
    TObjectOption option;
    EXPECT_TRUE(option.IncludeStructure());
    EXPECT_TRUE(option.IncludeData());
    option.SetSource(&first);
    // The cast gives null for an object of another class, so this also checks that the copy has
    // the source's type.
    auto *copy = qobject_cast<Jorv::SQLite3::TSQLiteTableInfo *>(option.Dest());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, &first);
    copy->SetTableName(QStringLiteral("orders_copy"));
    EXPECT_EQ(first.Name(), QStringLiteral("orders"));
    option.SetSource(&first); // the same source keeps the changed copy
    // A copy made again from first would read "orders" here instead of "orders_copy".
    EXPECT_EQ(option.Dest()->property("TableName").value<Jorv::Data::TIdentString>(), copy->TableName());
    // Another source replaces the copy, so Dest() is asked again from here on and the old pointer
    // is left alone.
    option.SetSource(&second);
    EXPECT_EQ(qobject_cast<Jorv::SQLite3::TSQLiteTableInfo *>(option.Dest())->Name(), QStringLiteral("items"));
    option.SetSource(nullptr);
    EXPECT_EQ(option.Dest(), nullptr);
}

// One lookup: the pair of classes asked for, and the engine and distance expected back.
struct TRegistryCase
{
    // Becomes part of the test's name, so it must be unique among the cases and hold only letters,
    // digits and underscores.
    const char *Name;
    const QMetaObject *Source;
    const QMetaObject *Dest;
    const char *Engine;
    // Inheritance steps from the asked classes up to the engine's own, source and destination
    // added together; 0 is an exact fit.
    int Distance;
};

class DataMigrationRegistry : public testing::TestWithParam<TRegistryCase>
{};

TEST_P(DataMigrationRegistry, FindsTheNearestEngine)
{
    const TDataMigrationServiceClass *found = nullptr;
    // No case expects this value, so a lookup that leaves the distance unset fails.
    int distance = -2;
    FindMigrationService(GetParam().Source, GetParam().Dest, found, distance);
    ASSERT_TRUE(found);
    EXPECT_STREQ(found->Name, GetParam().Engine);
    EXPECT_EQ(distance, GetParam().Distance);
}

// For the last case the steps past the root count on both sides: QBuffer, QIODevice, QObject and
// beyond make 3 for the source, QObject and beyond 1 for the destination, together 4.
INSTANTIATE_TEST_SUITE_P(
    Pairs, DataMigrationRegistry,
    testing::Values(
        TRegistryCase{"DatabaseToDatabase", &Jorv::SQLite3::TDLSQLiteDatabase::staticMetaObject,
                      &Jorv::SQLite3::TDLSQLiteDatabase::staticMetaObject, "TSQLiteToSQLiteDb", 0},
        // The application's connection is one step below the engine's class.
        TRegistryCase{"ApplicationConnection", &Jorv::SQLite3::TDLSQLiteDatabaseExt::staticMetaObject,
                      &Jorv::SQLite3::TDLSQLiteDatabase::staticMetaObject, "TSQLiteToSQLiteDb", 1},
        TRegistryCase{"AnyConnectionIntoSQLite", &Jorv::DbCommon::TBaseDatabase::staticMetaObject,
                      &Jorv::SQLite3::TDLSQLiteDatabase::staticMetaObject, "TBaseDatabaseToSQLite", 0},
        // QFile, QFileDevice, QIODevice.
        TRegistryCase{"DatabaseToFile", &Jorv::SQLite3::TDLSQLiteDatabase::staticMetaObject, &QFile::staticMetaObject,
                      "TSQLiteToSQLiteScript", 2},
        // Nothing specific fits: the base fits everything, one step past the root.
        TRegistryCase{"NothingSpecific", &QBuffer::staticMetaObject, &QObject::staticMetaObject,
                      "TDataMigrationService", 4}),
    [](const testing::TestParamInfo<TRegistryCase> &info) { return info.param.Name; });

TEST(DataMigrationRegistryEntries, ASecondClassForTheSamePairIsRefused)
{
    // Repeating the very same class entry is accepted and gives the same result both times; what
    // the registry refuses is a different entry for a pair already taken.
    EXPECT_EQ(RegisterMigrationService(TSQLiteToSQLiteDb::Class()), 1);
    EXPECT_EQ(RegisterMigrationService(TSQLiteToSQLiteDb::Class()), 1);
    // Same engine and same pair as the registered class; only the name and the entry object
    // differ. Being static, it outlives the test.
    static const TDataMigrationServiceClass twin{
        "Twin", [] { return std::make_unique<TSQLiteToSQLiteDb>(); },
        &Jorv::SQLite3::TDLSQLiteDatabase::staticMetaObject, &Jorv::SQLite3::TDLSQLiteDatabase::staticMetaObject};
    try {
        RegisterMigrationService(twin);
        // Reached only when the call above did not throw.
        FAIL() << "registered";
    } catch (const Jorv::System::Exception &E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Data migration Service already registered"));
    }
}
