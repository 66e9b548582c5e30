// The connection's questions about SQL texts and its own state, judged by SQLite
// itself: the sqlite3 shell on the same file, or a library opened beside it.
#include "DatabaseTestSupport.h"
#include "Data/SQLite3/Parser.h"

#include "SQLiteOracle.h"

using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;

namespace {

class DatabaseQuestions : public ::testing::Test
{
protected:
    // t with five rows, u empty.
    std::unique_ptr<TDLSQLiteDatabase> OpenFixture(TLibrary library = TLibrary::Bundled)
    {
        file = folder.filePath(QStringLiteral("q.db"));
        if (!QFile::exists(file)) {
            const auto run = Cli(file, QStringLiteral(
                "create table t(a, b); create table u(a, b);"
                " insert into t values (1, 'x'), (2, 'y'), (3, null), (4, ''), (5, 'z');"));
            EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        }
        auto db = NewConnection(file, library);
        db->Open();
        return db;
    }

    QTemporaryDir folder;
    QString file;
};

// The message of the SQLite error an action raises; empty when none is raised.
QString DatabaseQuestionsError(const std::function<void()> &action)
{
    try {
        action();
    } catch (const ESQLiteException &e) {
        return e.Message();
    }
    return {};
}

} // namespace

TEST_F(DatabaseQuestions, HasSQLCursorTellsStatementsThatReturnRows)
{
    auto db = OpenFixture();
    const struct
    {
        const char *SQL;
        bool HasCursor;
    } cases[] = {
        {"pragma table_info(t)", true},
        {"explain select * from t", true},
        {"with c(x) as (select 1) select x from c", true},
        {"select icu_load_collation('de_DE', 'german')", false},
        {"update t set a = a", false},
        {"with c(x) as (select 1) insert into u select x, x from c", false},
        {"insert into u values (9, 9) returning a", true},
        {"-- nothing but a note", false},
        // The parser cannot read this join (SQLite takes its words in any order), so
        // the prepared statement's columns decide.
        {"select * from t left natural join u", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(db->HasSQLCursor(QString::fromUtf8(c.SQL)), c.HasCursor) << c.SQL;
    // Asking runs nothing.
    db->Close();
    EXPECT_EQ(Cli(file, QStringLiteral("select count(*) from u")).Output.trimmed(), QStringLiteral("0"));
}

TEST_F(DatabaseQuestions, HasSQLCursorLeavesWhatTheParserCannotReadToSQLite)
{
    auto db = OpenFixture();
    // Read as a select up to where the parser stopped, SQLite itself rejects it.
    EXPECT_TRUE(DatabaseQuestionsError([&] {
                    db->HasSQLCursor(QStringLiteral("select * from t left natural join nosuch"));
                }).startsWith(QStringLiteral("no such table: nosuch")));
    SQLiteOracle sqlite(SQLiteOracle::Source::Bundled);
    const QString misspelt = QStringLiteral("selec 1");
    EXPECT_TRUE(DatabaseQuestionsError([&] { db->HasSQLCursor(misspelt); })
                    .startsWith(*sqlite.Exec(misspelt)));
    db->Close();
    EXPECT_TRUE(DatabaseQuestionsError([&] { db->HasSQLCursor(misspelt); })
                    .startsWith(QStringLiteral("Database not connected.")));
}

TEST_F(DatabaseQuestions, RowCountsEqualTheShells)
{
    auto db = OpenFixture();
    const QString queries[] = {
        QStringLiteral("select * from t"),
        QStringLiteral("select * from t where b is not null;"), // too much for the count query
        QStringLiteral("select a from t -- a note closes no parenthesis"),
        QStringLiteral("pragma table_info(t)"),
        QStringLiteral("values (1), (2), (3)"),
        QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c limit 7) "
                       "select x from c"),
        QStringLiteral("select * from u"),
    };
    for (const QString &sql : queries) {
        const int shellRows = int(Cli(file, sql).Output.split(u'\n', Qt::SkipEmptyParts).size());
        EXPECT_EQ(db->CountSQLRows(sql), shellRows) << sql.toStdString();
        EXPECT_EQ(db->GetRecordCount(sql), shellRows) << sql.toStdString();
    }
}

TEST_F(DatabaseQuestions, RecordCountOfAStatementWithoutRowsIsZeroAndRunsNothing)
{
    auto db = OpenFixture();
    EXPECT_EQ(db->GetRecordCount(QStringLiteral("delete from t")), 0);
    db->Close();
    EXPECT_EQ(Cli(file, QStringLiteral("select count(*) from t")).Output.trimmed(), QStringLiteral("5"));
}

TEST_F(DatabaseQuestions, PreparingValidityAndSyntaxErrorsAsSQLiteSeesThem)
{
    auto db = OpenFixture();
    SQLiteOracle sqlite(SQLiteOracle::Source::Bundled);
    const struct
    {
        const char *SQL;
        bool Preparable;
        bool Valid; // also its first row comes
        bool SyntaxError;
    } cases[] = {
        {"select a from t", true, true, false},
        {"select * from nosuch", false, false, false},
        {"selec 1", false, false, true},
        {"select abs(-9223372036854775807 - 1)", true, false, false},
        {"delete from t where a = 0", true, true, false},
    };
    for (const auto &c : cases) {
        const QString sql = QString::fromUtf8(c.SQL);
        EXPECT_EQ(db->IsPreparableSQL(sql), c.Preparable) << c.SQL;
        EXPECT_EQ(db->IsValidSQL(sql), c.Valid) << c.SQL;
        EXPECT_EQ(db->IsUnsupportedSyntax(sql), c.SyntaxError) << c.SQL;
        // The message is SQLite's own, and only for a syntax error.
        const std::optional<QString> error = c.Preparable ? std::nullopt : sqlite.Exec(sql);
        EXPECT_EQ(db->SyntaxErrorMessage(sql), c.SyntaxError ? *error : QString()) << c.SQL;
        const QString raised = DatabaseQuestionsError([&] { db->CheckValidSQL(sql); });
        EXPECT_EQ(raised.isEmpty(), c.Preparable) << c.SQL;
        if (error) {
            EXPECT_TRUE(raised.startsWith(*error)) << c.SQL << ": " << raised.toStdString();
        }
    }
    EXPECT_EQ(db->IntegrityCheck(), Cli(file, QStringLiteral("pragma integrity_check")).Output.trimmed() + QStringLiteral("\r\n"));
}

TEST_F(DatabaseQuestions, SyntaxNewerThanTheLibraryIsUnsupported)
{
    const QString dropColumn = QStringLiteral("alter table t drop column b");
    auto old = OpenFixture(TLibrary::Old);
    EXPECT_TRUE(old->IsUnsupportedSyntax(dropColumn));
    old->Close();
    EXPECT_FALSE(OpenFixture(TLibrary::Bundled)->IsUnsupportedSyntax(dropColumn));
}

// Whether SQLite turns writable_schema on is read back from SQLite itself.
TEST(DatabaseQuestionsPragma, WritableSchemaPragmasAreToldAsSQLiteReadsThem)
{
    const char *pragmas[] = {
        "PRAGMA WRITABLE_SCHEMA = 1", "pragma writable_schema = off", "pragma main.writable_schema(yes)",
        "pragma writable_schema = 'on'", "pragma writable_schema = \"TRUE\"", "pragma writable_schema = 2",
        "pragma writable_schema = 256", "pragma writable_schema = 0x101", "pragma writable_schema = -1",
        "pragma writable_schema = full", "pragma writable_schema",
    };
    for (const char *pragma : pragmas) {
        SQLiteOracle sqlite;
        ASSERT_FALSE(sqlite.Exec(QString::fromUtf8(pragma)).has_value()) << pragma;
        const bool sqliteTurnsOn = sqlite.Query(QStringLiteral("pragma writable_schema"))->Integer != 0;
        bool turnsOn = !sqliteTurnsOn;
        EXPECT_TRUE(IsWritableSchemaPragma(QString::fromUtf8(pragma), turnsOn)) << pragma;
        EXPECT_EQ(turnsOn, sqliteTurnsOn) << pragma;
    }
    for (const char *other : {"select 'writable_schema'", "pragma table_info(writable_schema)"}) {
        bool turnsOn = true;
        EXPECT_FALSE(IsWritableSchemaPragma(QString::fromUtf8(other), turnsOn)) << other;
        EXPECT_FALSE(turnsOn) << other;
    }
}

// A filter the dataset's evaluator reads is handed to SQLite only where SQLite compares
// the same values: not on stored dates and GUIDs, not on a column whose name was made
// unique (SQLite knows no "name_1").
TEST_F(DatabaseQuestions, FilterGoesToSQLiteOnlyOverColumnsItCompares)
{
    auto db = OpenFixture();
    db->Execute(QStringLiteral("create table w(kind integer, name text, made datetime, id guid)"));
    const QString base = QStringLiteral("select kind, name, name, made, id from w");
    // Texts are compared under an explicit collation, so that a column's own one
    // cannot change what the filter means.
    const struct
    {
        const char *Filter;
        const char *Converted; // null: stays with the evaluator
    } cases[] = {
        {"Kind = 2", "Kind = 2"},
        {"(Kind = 2) AND (Name = 'x')", "(Kind = 2) AND (Name = 'x' COLLATE BINARY)"},
        {"(Kind = 2) AND (Name_1 = 'x')", nullptr},
        {"Made > 1", nullptr},
        {"Id = 'x'", nullptr},
    };
    for (const auto &c : cases) {
        const QString filter = QString::fromUtf8(c.Filter);
        EXPECT_EQ(db->FixFilterExpression(filter, nullptr, base),
                  c.Converted ? QString::fromUtf8(c.Converted) : QString())
            << c.Filter;
    }
    // Without a statement that prepares nothing tells what the columns hold, and the
    // filter stays with the evaluator.
    EXPECT_EQ(db->FixFilterExpression(QStringLiteral("Kind = 2"), nullptr,
                                      QStringLiteral("select * from nosuch")),
              QString());
}

// What the rows hold decides: a column with values of another storage class than its
// field hands the evaluator, or a statement whose rows depend on parameters, keeps
// the filter with the evaluator.
TEST_F(DatabaseQuestions, FilterStaysWithTheEvaluatorWhereTheRowsDisagree)
{
    auto db = OpenFixture();
    db->Execute(QStringLiteral("create table v(kind integer, name text);"
                               "insert into v values (1, 'a'), ('one', 'b'), (2, x'01');"));
    const QString base = QStringLiteral("select kind, name from v where rowid < 2");
    EXPECT_EQ(db->FixFilterExpression(QStringLiteral("kind = 1"), nullptr, base),
              QStringLiteral("kind = 1"));
    const QString all = QStringLiteral("select kind, name from v");
    EXPECT_EQ(db->FixFilterExpression(QStringLiteral("kind = 1"), nullptr, all), QString());
    EXPECT_EQ(db->FixFilterExpression(QStringLiteral("name = 'a'"), nullptr, all), QString());
    EXPECT_EQ(db->FixFilterExpression(QStringLiteral("kind = 1"), nullptr,
                                      QStringLiteral("select kind from v where rowid = ?")),
              QString());
}
