// What a STRICT plan predicts for each kind of value, judged by SQLite itself: every
// value, stored in a column of every affinity, is inserted into a real STRICT table
// under every STRICT type; the plan must refuse what SQLite refuses and count as
// changed what SQLite stores in another storage class.

#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/StrictConversion.h"
#include "DatabaseTestSupport.h"
#include "SQLiteOracle.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace Jorv::SQLite3;
using DatabaseTestSupport::Cli;
using DatabaseTestSupport::NewConnection;

namespace {

// The values as SQL literals; texts that look like numbers in one way or another next
// to the numbers and the kinds a STRICT column may refuse.
const char *const StrictOracleValues[] = {
    "'abc1'", "'12abc'", "' 12 '", "'1e3'", "'0x10'", "'1.5'", "'0'", "''",
    "'9007199254740993'", "'9223372036854775808'", "9007199254740993", "3.0", "1e30", "x'00'", "NULL",
};

// The affinities the value is stored under first, by their declared types.
const char *const StrictOracleDeclaredTypes[] = {"", "TEXT", "NUMERIC", "INTEGER", "REAL"};

struct TStrictOracleType
{
    TSQLiteStrictType Type;
    const char *Column; // its column in the oracle's STRICT table
};

const TStrictOracleType StrictOracleTypes[] = {
    {stAny, "a"}, {stInt, "i"}, {stReal, "r"}, {stText, "t"}, {stBlob, "b"},
};

QString StrictOracleColumn(int Affinity, int Value)
{
    return QStringLiteral("c%1_%2").arg(Affinity).arg(Value);
}

TEST(StrictConversionOracle, PlanRefusesAndConvertsWhatAStrictTableDoes)
{
    // One row; one column per affinity and value, so that each column plan counts one
    // value as that column stores it.
    QStringList columns;
    QStringList values;
    for (int a = 0; a < int(std::size(StrictOracleDeclaredTypes)); ++a) {
        for (int v = 0; v < int(std::size(StrictOracleValues)); ++v) {
            columns << StrictOracleColumn(a, v) + u' ' + QString::fromLatin1(StrictOracleDeclaredTypes[a]);
            values << QString::fromLatin1(StrictOracleValues[v]);
        }
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("values.db"));
    const auto made = Cli(file, QStringLiteral("create table src(%1); insert into src values (%2);")
                                    .arg(columns.join(u','), values.join(u',')));
    ASSERT_EQ(made.ExitCode, 0) << made.Errors.toStdString();

    auto db = NewConnection(file);
    db->Open();
    const auto plan = BuildStrictTablePlan(*db, QString(), QStringLiteral("src"));
    ASSERT_TRUE(plan->Stopper().isEmpty()) << plan->Stopper().toStdString();
    ASSERT_EQ(plan->Columns().Count(), columns.size());
    db->Close();

    SQLiteOracle oracle(SQLiteOracle::Source::Debian, file);
    ASSERT_FALSE(oracle.Exec(QStringLiteral("create temp table o(a ANY, i INTEGER, r REAL, t TEXT, b BLOB) strict")));
    for (qsizetype c = 0; c < plan->Columns().Count(); ++c) {
        const TStrictColumnPlan &column = *plan->Columns()[c];
        const int a = int(c) / int(std::size(StrictOracleValues));
        const int v = int(c) % int(std::size(StrictOracleValues));
        ASSERT_EQ(column.ColumnName(), StrictOracleColumn(a, v));
        const auto stored = oracle.Query(QStringLiteral("select typeof(%1) from src").arg(column.ColumnName()));
        ASSERT_TRUE(stored);
        for (const TStrictOracleType &type : StrictOracleTypes) {
            SCOPED_TRACE(QStringLiteral("%1 stored under '%2' as %3, into %4")
                             .arg(QString::fromLatin1(StrictOracleValues[v]),
                                  QString::fromLatin1(StrictOracleDeclaredTypes[a]), stored->Text,
                                  StrictTypeToSQL(type.Type))
                             .toStdString());
            ASSERT_FALSE(oracle.Exec(QStringLiteral("delete from o")));
            const bool refused = oracle.Exec(QStringLiteral("insert into o(%1) select %2 from src")
                                                 .arg(QString::fromLatin1(type.Column), column.ColumnName()))
                                     .has_value();
            qint64 changed = 0;
            if (!refused) {
                const auto now = oracle.Query(QStringLiteral("select typeof(%1) from o").arg(QString::fromLatin1(type.Column)));
                ASSERT_TRUE(now);
                changed = now->Text != stored->Text ? 1 : 0;
            }
            const TStrictOutcome outcome = column.OutcomeFor(type.Type);
            EXPECT_EQ(outcome.Refused, refused ? 1 : 0);
            EXPECT_EQ(outcome.Converted + outcome.Damaged, changed);
        }
    }
}

} // namespace
