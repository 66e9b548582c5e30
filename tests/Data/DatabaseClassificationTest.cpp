// Change state, file presence and the select questions of a connection on real files.
#include "DatabaseTestSupport.h"

using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;

namespace {

// Each test works on files in its own temporary folder. The shell makes them, so a connection is
// judged on a database it did not write itself.
class DatabaseClassification : public ::testing::Test
{
protected:
    // The rows go in as 3, 1, 2, so a sorted result can be told from one in insertion order.
    QString MadeByCli(const QString &name)
    {
        const QString file = folder.filePath(name);
        const auto run = Cli(file, QStringLiteral("create table t(a); insert into t values (3), (1), (2);"));
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        return file;
    }

    QTemporaryDir folder;
};

} // namespace

TEST_F(DatabaseClassification, PendingChangesLastUntilCommit)
{
    auto db = NewConnection(MadeByCli(QStringLiteral("p.db")));
    db->Open();
    EXPECT_FALSE(db->HasPendingChanges());

    db->BeginTransaction();
    db->Execute(QStringLiteral("insert into t values (4)"));
    EXPECT_TRUE(db->HasPendingChanges());
    db->Commit();
    EXPECT_FALSE(db->HasPendingChanges());
    // The shell is another process and sees only committed data, so 4 rows prove that the commit
    // reached the file.
    EXPECT_EQ(Cli(db->FileName(), QStringLiteral("select count(*) from t")).Output.trimmed(),
              QStringLiteral("4"));

    // A schema change moves no row count, yet it is a change.
    const qint64 changes = db->GetTotalChanges();
    db->Execute(QStringLiteral("create table u(b)"));
    EXPECT_EQ(db->GetTotalChanges(), changes);
    EXPECT_TRUE(db->HasPendingChanges());

    // Closing drops both the pending state and the count of changes, so nothing carries over from
    // the earlier session.
    db->Close();
    EXPECT_FALSE(db->HasPendingChanges());
    EXPECT_EQ(db->GetTotalChanges(), 0);
}

TEST_F(DatabaseClassification, ExistsAndStatusFollowTheFile)
{
    // The name is in capitals on purpose: the memory database is recognised whatever the case, and
    // it exists without a file.
    auto memory = NewConnection(QStringLiteral(":MEMORY:"));
    EXPECT_TRUE(memory->Exists());

    const QString file = MadeByCli(QStringLiteral("e.db"));
    const QString link = folder.filePath(QStringLiteral("link.db"));
    const QString dangling = folder.filePath(QStringLiteral("dangling.db"));
    ASSERT_TRUE(QFile::link(file, link));
    // gone.db is not created, so this link points to nothing. Existence is judged by the target,
    // not by the link.
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("gone.db")), dangling));
    EXPECT_TRUE(NewConnection(link)->Exists());
    EXPECT_FALSE(NewConnection(dangling)->Exists());
    EXPECT_EQ(NewConnection(dangling)->Status(), dsUnavailable);

    auto db = NewConnection(file);
    // Before Open the status depends on the file alone: disconnected when it is there, unavailable
    // when it is not.
    EXPECT_EQ(db->Status(), dsDisconnected);
    db->Open();
    EXPECT_EQ(db->Status(), dsConnected);

    const QString garbage = folder.filePath(QStringLiteral("garbage.db"));
    QFile out(garbage);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // 4096 bytes of x carry no SQLite header. The file exists but cannot be read as a database, so
    // the status becomes an access error and not unavailable.
    out.write(QByteArray(4096, 'x'));
    out.close();
    auto broken = NewConnection(garbage);
    EXPECT_THROW(broken->Open(), ESQLiteException);
    EXPECT_EQ(broken->Status(), dsAccessError);
}

TEST_F(DatabaseClassification, GetValuesAppendsTheFirstColumnOfEveryRow)
{
    auto db = NewConnection(MadeByCli(QStringLiteral("v.db")));
    db->Open();
    // The entry already in the list shows that GetValues appends and does not clear.
    QStringList values{QStringLiteral("kept")};
    // NULL sorts before the numbers and arrives as an empty string. The second column of each row
    // is left out.
    db->GetValues(QStringLiteral("select a, 'second' from t union all select null, 1 order by 1"), values);
    EXPECT_EQ(values, QStringList({"kept", "", "1", "2", "3"}));
    db->Close();
    EXPECT_THROW(db->GetValues(QStringLiteral("select 1"), values), ESQLiteException);
}

TEST_F(DatabaseClassification, SelectQuestionsAnswerFalseForTextThatDoesNotParse)
{
    // The connection is not opened: the three questions are answered from the text alone.
    auto db = NewConnection(QStringLiteral(":memory:"));
    const struct
    {
        const char *SQL;
        // Expected answers of IsSelectSQL, IsSimpleSelect and HasOrderBy. The distinct query shows
        // that they are separate: it is a select, but not a simple one, and has no order by.
        bool Select;
        bool Simple;
        bool OrderBy;
    } cases[] = {
        {"select a, b from t order by a", true, true, true},
        {"select distinct a from t", true, false, false},
        {"update t set a = 1", false, false, false},
        // SQLite reads this join; the parser stops at it.
        {"select a from t left natural join u order by a", false, false, false},
    };
    for (const auto &c : cases) {
        const QString sql = QString::fromUtf8(c.SQL);
        EXPECT_EQ(db->IsSelectSQL(sql), c.Select) << c.SQL;
        EXPECT_EQ(db->IsSimpleSelect(sql), c.Simple) << c.SQL;
        EXPECT_EQ(db->HasOrderBy(sql), c.OrderBy) << c.SQL;
    }
}
