// Where the design checks find a statement ended inside a user's text: SQLite's own
// reading of literals, comments and trigger bodies decides, on a real connection.

#include "DatabaseTestSupport.h"

#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/DesignValidation.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Jorv::SQLite3;

namespace {

// EndsEarly is true if a semicolon really ends the statement, even when nothing follows it, as in
// "SELECT 1;".
struct DesignValidationEarlyEndCase
{
    const char *SQL;
    bool EndsEarly;
};

class DesignValidationEarlyEndTest : public testing::TestWithParam<DesignValidationEarlyEndCase>
{
protected:
    // Runs once before the first case, so all cases share one file and one connection.
    static void SetUpTestSuite()
    {
        Folder = new QTemporaryDir;
        const QString file = Folder->filePath(QStringLiteral("checks.db"));
        DatabaseTestSupport::Cli(file, QStringLiteral("create table t(a);"));
        // The raw pointer taken out of the unique_ptr here is deleted in TearDownTestSuite.
        Db = DatabaseTestSupport::NewConnection(file).release();
        Db->Open();
    }
    // The connection goes first, so that its file is closed before the folder is removed.
    static void TearDownTestSuite()
    {
        delete Db;
        delete Folder;
    }

    static inline QTemporaryDir *Folder = nullptr;
    static inline TDLSQLiteDatabase *Db = nullptr;
};

TEST_P(DesignValidationEarlyEndTest, ASemicolonEndingAStatementIsFound)
{
    const DesignValidationEarlyEndCase &c = GetParam();
    EXPECT_EQ(EndsStatementEarly(Db, QString::fromUtf8(c.SQL)), c.EndsEarly) << c.SQL;
}

// Semicolons inside quotes, inside comments or between BEGIN and END do not count. In the last
// text the one after END does, so the answer turns to true.
INSTANTIATE_TEST_SUITE_P(
    Texts, DesignValidationEarlyEndTest,
    testing::Values(DesignValidationEarlyEndCase{"SELECT 1", false}, DesignValidationEarlyEndCase{"SELECT 1;", true},
                    DesignValidationEarlyEndCase{"SELECT 1; drop table t", true}, DesignValidationEarlyEndCase{"SELECT ';' || \";\"", false},
                    DesignValidationEarlyEndCase{"SELECT 1 -- ; drop table t", false},
                    DesignValidationEarlyEndCase{"SELECT 1 /* ; */ + 2", false},
                    DesignValidationEarlyEndCase{"CREATE TABLE t(a CHECK (1)); drop table t; --))", true},
                    DesignValidationEarlyEndCase{"CREATE TRIGGER tr AFTER INSERT ON t BEGIN select 1; select 2; END", false},
                    DesignValidationEarlyEndCase{"CREATE TRIGGER tr AFTER INSERT ON t BEGIN select 1; END; drop table t; -- END",
                                 true}));

TEST(DesignValidationNoConnection, ChecksThatNeedTheDatabaseAreSkipped)
{
    // This text gives true in the cases above. Without a connection the answer is false, so false
    // can also mean that nothing was checked.
    EXPECT_FALSE(EndsStatementEarly(nullptr, QStringLiteral("SELECT 1; drop table t")));
    // An empty text means that no error was found, here only because there was no database to ask.
    EXPECT_TRUE(GetSyntaxError(nullptr, QStringLiteral("SELECT > >")).isEmpty());
    // An object that exists but was never opened counts as not connected, just like a null pointer
    // would have to be told apart from a usable one.
    TDLSQLiteDatabase closed;
    EXPECT_FALSE(IsDatabaseConnected(&closed));
}

} // namespace
