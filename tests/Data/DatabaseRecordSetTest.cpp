// The record set a connection fills from one statement, judged by Debian's sqlite3
// shell on the same file.
#include "DatabaseTestSupport.h"

#include "Data/RecordSet.h"

using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;

namespace {

class DatabaseRecordSet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file = folder.filePath(QStringLiteral("r.db"));
        const auto run = Cli(file, QStringLiteral(
            "create table t(a, b); insert into t values(1, 'x'), (null, ''), (2.5, x'41'),"
            " (-7, 'it''s');"));
        ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        db = NewConnection(file);
        db->Open();
    }

    // The shell's rows of a query, each as its columns joined by "|".
    QStringList CliRows(const QString &sql) const
    {
        return Cli(file, sql).Output.split(u'\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir folder;
    QString file;
    std::unique_ptr<TDLSQLiteDatabase> db;
};

QStringList DatabaseRecordSetRows(const Jorv::Data::IRecordSet &set)
{
    QStringList rows;
    for (const QStringList &row : set.Recs())
        rows.append(row.join(u'|'));
    return rows;
}

} // namespace

TEST_F(DatabaseRecordSet, ValuesReadAsTheShellPrintsThemAndNullAsEmpty)
{
    const QString sql = QStringLiteral("select a, b, b as A from t");
    const auto set = db->GetRecordSet(sql);
    EXPECT_EQ(set->Names(), QStringList({"a", "b", "A"}));
    EXPECT_EQ(DatabaseRecordSetRows(*set), CliRows(sql));
    // NULL and the empty text cannot be told apart.
    EXPECT_EQ(set->GetValue(1, 0), set->GetValue(1, 1));
    // Of two columns of one name the first answers; the second is reached by number.
    set->SetValue(0, 2, QStringLiteral("changed"));
    EXPECT_EQ(set->GetValueByName(0, QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_EQ(set->GetValueByName(0, QStringLiteral("B")), QStringLiteral("x"));
}

TEST_F(DatabaseRecordSet, EmptyAnswersAreNoErrors)
{
    const auto missing = db->GetRecordSet(QStringLiteral("pragma table_info(nosuch)"));
    EXPECT_EQ(missing->RecordCount(), 0);

    for (const QString &nothing : {QString(), QStringLiteral("  "), QStringLiteral("-- only a note")}) {
        const auto set = db->GetRecordSet(nothing);
        EXPECT_TRUE(set->Names().isEmpty()) << nothing.toStdString();
        EXPECT_EQ(set->RecordCount(), 0) << nothing.toStdString();
    }
}

TEST_F(DatabaseRecordSet, OnlyTheFirstStatementRunsAndOnce)
{
    const auto set = db->GetRecordSet(
        QStringLiteral("update t set a = a + 1 where b = 'x'; delete from t"));
    EXPECT_TRUE(set->Names().isEmpty());
    EXPECT_EQ(set->RecordCount(), 0);
    db->Close();
    EXPECT_EQ(CliRows(QStringLiteral("select a from t where b = 'x'; select count(*) from t")),
              QStringList({"2", "4"}));
}

TEST_F(DatabaseRecordSet, FailuresRaiseTheSQLiteErrorWithItsStatement)
{
    // The step fails on the last row, after three came; they go with the set.
    const QString overflow = QStringLiteral("select abs(-9223372036854775807 - (a = -7)) from t");
    const auto failedStep = DriverTestSupport::RaisedBy([&] { db->GetRecordSet(overflow); });
    EXPECT_TRUE(failedStep.Message().startsWith(QStringLiteral("integer overflow")))
        << failedStep.Message().toStdString();
    EXPECT_EQ(failedStep.GetParam(QStringLiteral("SQL")), overflow);

    const auto failedPrepare =
        DriverTestSupport::RaisedBy([&] { db->GetRecordSet(QStringLiteral("select * from nosuch")); });
    EXPECT_TRUE(failedPrepare.Message().startsWith(QStringLiteral("no such table: nosuch")))
        << failedPrepare.Message().toStdString();

    db->Close();
    const auto closed =
        DriverTestSupport::RaisedBy([&] { db->GetRecordSet(QStringLiteral("select 1")); });
    EXPECT_TRUE(closed.Message().startsWith(QStringLiteral("Database not connected.")))
        << closed.Message().toStdString();
}
