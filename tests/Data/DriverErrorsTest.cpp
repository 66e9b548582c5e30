// SQLite's failures as the driver raises them, and the routines that place an error
// in the statement text. The shell and Debian's library are the judges of messages,
// codes and offsets; the driver runs on a private copy of the bundled library.

#include "BuildTree.h"
#include "Data/SQLite3/Driver.h"
#include "DriverTestSupport.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Jorv::SQLite3;
using DriverTestSupport::RaisedBy;
using DriverTestSupport::TLibraryFolder;

namespace {

// A driver on a library of its own with one open in-memory database.
class TOpenDriver
{
    // First, so that the library file goes only after the driver has unloaded it.
    TLibraryFolder m_folder;
    // Members are initialised in the order they are declared, so this has to stay below m_folder,
    // whose Add gives it its value.
    QString m_path;

public:
    // A constructor cannot use gtest's ASSERT macros, so a failed start is recorded and the test
    // runs on. When the load fails, the || skips sqlite3_open, which would then be called through
    // an unbound pointer, and Db stays null.
    explicit TOpenDriver(const QString &library)
        : m_path(m_folder.Add(library))
    {
        if (!Driver.sqlite3drv_load_library(m_path) || Driver.sqlite3_open(":memory:", &Db) != 0)
            ADD_FAILURE() << "cannot open a database on " << m_path.toStdString();
    }
    ~TOpenDriver()
    {
        // Closing must happen here in the body, while Driver still has its library loaded; the
        // members are destroyed only afterwards. Db is null if nothing was opened.
        if (Db)
            Driver.sqlite3_close(Db);
    }

    // Prepares SQL (and steps it) and gives the result code; the statement is finalized.
    int Run(const QString &sql)
    {
        sqlite3_stmt *stmt = nullptr;
        // The array must outlive the prepare call, which reads its bytes. The tail pointer is
        // passed as null, so only the first statement in the text is compiled; use Exec for a
        // script of several.
        const QByteArray utf8 = sql.toUtf8();
        int rc = Driver.sqlite3_prepare_v2(Db, utf8.constData(), int(utf8.size()), &stmt, nullptr);
        while (rc == 0 && stmt && (rc = Driver.sqlite3_step(stmt)) == 100) {
        }
        // stmt stays null when the prepare failed or the text held no statement, and then there is
        // nothing to finalize.
        if (stmt)
            Driver.sqlite3_finalize(stmt);
        // Finalizing leaves the failure on the connection, so callers can still read the message
        // and the offset from Db after this returns.
        return rc;
    }

    // The ASSERT only leaves Exec itself: on a failure the test is marked failed but its next line
    // still runs.
    void Exec(const char *sql) { ASSERT_EQ(Driver.sqlite3_exec(Db, sql, nullptr, nullptr, nullptr), 0); }

    TSQLite3Driver Driver;
    sqlite3 *Db = nullptr;
};

class DriverErrorsTest : public ::testing::Test
{
protected:
    // gtest makes a new fixture object for each test, so every test starts with its own library
    // copy and an empty database, and no error is left on the handle from a test before.
    TOpenDriver open{BuildTreePath(BUNDLED_SQLITE_PATH)};
};

// The shell runs the same script and supplies the expected text and primary code, so only the
// extended code comes from a header constant.
TEST_F(DriverErrorsTest, ConstraintFailureCarriesSQLitesMessageAndBothCodes)
{
    // The third statement repeats the value 1 in the unique column and is the one that fails.
    const QString script = QStringLiteral(
        "create table t(a unique); insert into t values(1); insert into t values(1);");
    const DriverTestSupport::TShellStepError shell = DriverTestSupport::ShellStepError(script);
    ASSERT_EQ(shell.Message, QStringLiteral("UNIQUE constraint failed: t.a"));

    // Once with the text sqlite3_exec hands over, once with the handle's own.
    char *message = nullptr;
    // The library allocates the text behind message. The test never frees it, because the first
    // pass of the loop hands it over to sqlite3drv_check_error_msg.
    const int rc = open.Driver.sqlite3_exec(open.Db, script.toUtf8().constData(), nullptr, nullptr, &message);
    ASSERT_NE(message, nullptr);
    // The allocated text goes first and must not be used after that pass. The null of the second
    // pass makes the driver read the message from the handle, which still holds the same failure.
    for (char *given : {message, static_cast<char *>(nullptr)}) {
        const ESQLiteException e = RaisedBy([&] { open.Driver.sqlite3drv_check_error_msg(open.Db, rc, given); });
        EXPECT_EQ(e.Message(), shell.Message);
        EXPECT_EQ(e.GetParam(QStringLiteral("ErrorCode")), QString::number(shell.Code));
        // An extended code keeps its primary code in the low byte: 2067 is 8 * 256 + 19, and 19 is
        // the constraint code.
        EXPECT_EQ(e.GetParam(QStringLiteral("ExtendedErrorCode")), QString::number(SQLITE_CONSTRAINT_UNIQUE));
        EXPECT_FALSE(e.IsFatal());
    }

    // The UNIQUE code left on the handle belongs to another failure than a busy one.
    const ESQLiteException busy = RaisedBy([&] { open.Driver.sqlite3drv_check_error_msg(open.Db, SQLITE_BUSY, nullptr); });
    // The handle still holds 2067, whose low byte is 19 and not 5, so the driver must not attach
    // it to a busy error.
    EXPECT_EQ(busy.GetParam(QStringLiteral("ErrorCode")), QStringLiteral("5"));
    EXPECT_EQ(busy.GetParam(QStringLiteral("ExtendedErrorCode")), QString());
    // GetParam gives an empty string for a parameter that is not there, so the list of names is
    // what tells an absent one from an empty one.
    EXPECT_FALSE(busy.Names().contains(QStringLiteral("ExtendedErrorCode")));
}

TEST_F(DriverErrorsTest, SuccessCodesRaiseNothing)
{
    for (int code : {SQLITE_OK, SQLITE_ROW, SQLITE_DONE}) {
        EXPECT_NO_THROW(open.Driver.sqlite3drv_check_error_msg(open.Db, code, nullptr));
        // The text is made with the loaded library's own sqlite3_mprintf, so that it comes from
        // the allocator that has to free it. Ownership passes to the driver even when the code is
        // a success and nothing is raised.
        EXPECT_NO_THROW(open.Driver.sqlite3drv_check_error_msg(
            open.Db, code, open.Driver.sqlite3_mprintf("%s", "handed over and freed")));
        EXPECT_EQ(open.Driver.sqlite3drv_get_error_msg(open.Db, code), QString());
    }
}

struct TMessageCase
{
    const char *Case;
    const char *RaisedText; // what the function reports through sqlite3_result_error
    const char *Expected;
};

// gtest finds this overload through the namespace of the type and shows the case name with a
// failure; without it the struct would be printed as raw bytes.
void PrintTo(const TMessageCase &c, std::ostream *out)
{
    *out << c.Case;
}

class DriverMessageTest : public ::testing::TestWithParam<TMessageCase>
{};

TEST_P(DriverMessageTest, HandlesMessageIsCleanedAndCompleted)
{
    TOpenDriver open(BuildTreePath(BUNDLED_SQLITE_PATH));
    TSQLite3Driver &driver = open.Driver;
    // A function that fails with its argument as message, so that the handle's
    // message can be any text.
    static TSQLite3Driver *current = nullptr;
    // SQLite takes a plain function pointer, and only a lambda without captures converts to one,
    // so the callback reaches the driver through this static. It is set again in each case,
    // because each case has a driver of its own.
    current = &driver;
    const auto fail = [](sqlite3_context *context, int, sqlite3_value **arguments) {
        // SQLite copies the text before this returns, and the length -1 means up to the
        // terminating zero.
        current->sqlite3_result_error(
            context, reinterpret_cast<const char *>(current->sqlite3_value_text(arguments[0])), -1);
    };
    ASSERT_EQ(driver.sqlite3_create_function(open.Db, "fail", 1, 1, nullptr, fail, nullptr, nullptr), 0);

    // The text is put between single quotes without escaping, so a case must not contain a single
    // quote.
    const QString sql = QStringLiteral("select fail('%1')").arg(QString::fromUtf8(GetParam().RaisedText));
    const int rc = open.Run(sql);
    ASSERT_EQ(rc, SQLITE_ERROR);
    const ESQLiteException e = RaisedBy([&] { driver.sqlite3drv_check_error_msg(open.Db, rc, nullptr); });
    EXPECT_EQ(e.Message(), QString::fromUtf8(GetParam().Expected));
}

// A text that is empty or reads "not an error" in any letter case is replaced by the table's text
// for code 1. A text that ends in a colon is kept and the table's text is added after a blank.
INSTANTIATE_TEST_SUITE_P(
    Messages, DriverMessageTest,
    ::testing::Values(
        TMessageCase{"PlainMessageUnchanged", "no such thing", "no such thing"},
        TMessageCase{"TrailingBlanksAndLineBreaksGo", "bad value \r\n\t", "bad value"},
        TMessageCase{"ColonGetsTheCodesText", "bad value:", "bad value: SQL error or missing database"},
        TMessageCase{"NotAnErrorIsNoMessage", "Not An Error", "SQL error or missing database"},
        TMessageCase{"EmptyIsNoMessage", "", "SQL error or missing database"}),
    [](const auto &info) { return std::string(info.param.Case); });

TEST_F(DriverErrorsTest, FailureWithoutAnyTextStillRaises)
{
    // A fresh handle says "not an error"; the table speaks instead.
    TOpenDriver fresh(BuildTreePath(BUNDLED_SQLITE_PATH));
    EXPECT_EQ(RaisedBy([&] { fresh.Driver.sqlite3drv_check_error_msg(fresh.Db, 1, nullptr); }).Message(),
              QStringLiteral("SQL error or missing database"));
    // With no handle there is no message to ask for, so the text comes from the code alone.
    EXPECT_EQ(RaisedBy([&] { fresh.Driver.sqlite3drv_check_error_msg(nullptr, 26, nullptr); }).Message(),
              QStringLiteral("File is encrypted or not a database"));
    // An empty text handed over, and a code whose table text is empty, are failures too.
    EXPECT_EQ(RaisedBy([&] {
                  fresh.Driver.sqlite3drv_check_error_msg(fresh.Db, 19, fresh.Driver.sqlite3_mprintf("%s", ""));
              }).Message(),
              QStringLiteral("Abort due to constraint violation"));
    // The low byte of 256 is 0, the success code, whose table text is empty. The driver then names
    // the whole code, so the exception never goes out without a message.
    const ESQLiteException odd = RaisedBy([&] { fresh.Driver.sqlite3drv_check_error_msg(nullptr, 256, nullptr); });
    EXPECT_EQ(odd.Message(), QStringLiteral("Unknown error, code 256"));
    EXPECT_EQ(odd.GetParam(QStringLiteral("ErrorCode")), QStringLiteral("256"));
}

struct TPositionCase
{
    const char *Case;
    const char *SQL;
    // Line and Column both count from 1.
    int Line;
    int Column;
};

void PrintTo(const TPositionCase &c, std::ostream *out)
{
    *out << c.Case;
}

class DriverErrorPositionTest : public ::testing::TestWithParam<TPositionCase>
{};

// The shell's caret and Debian's library fix the byte offset; the line and column in
// the table are counted by hand in UTF-16 units.
TEST_P(DriverErrorPositionTest, ErrorIsPlacedWhereSQLitePointsAt)
{
    TOpenDriver open(BuildTreePath(BUNDLED_SQLITE_PATH));
    const QString sql = QString::fromUtf8(GetParam().SQL);
    const int rc = open.Run(sql);
    ASSERT_EQ(rc, SQLITE_ERROR);
    // This counts bytes of the UTF-8 text from 0, while the positions used further down count
    // UTF-16 units from 1.
    const int offset = open.Driver.sqlite3drv_get_error_byte_offset(open.Db);
    const ESQLiteException e = RaisedBy([&] { open.Driver.sqlite3drv_check_error_msg(open.Db, rc, nullptr); });

    // These calls go to the SQLite that the test program links, not to the copy behind
    // open.Driver, so a handle of one must never be passed to the other.
    sqlite3 *oracle = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &oracle), SQLITE_OK);
    sqlite3_stmt *stmt = nullptr;
    // A failed prepare leaves stmt null, so there is nothing to finalize. The checks up to the
    // close are EXPECTs, so that a mismatch does not skip it.
    EXPECT_EQ(sqlite3_prepare_v2(oracle, GetParam().SQL, -1, &stmt, nullptr), SQLITE_ERROR);
    EXPECT_EQ(offset, sqlite3_error_offset(oracle));
    EXPECT_EQ(e.Message(), QString::fromUtf8(sqlite3_errmsg(oracle)));
    sqlite3_close(oracle);

    // The shell's caret counts bytes and its echo characters; they agree on ASCII.
    if (std::all_of(sql.cbegin(), sql.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
        const DriverTestSupport::TShellPrepareError shell = DriverTestSupport::ShellPrepareError(sql);
        EXPECT_EQ(offset, shell.ByteOffset);
        EXPECT_EQ(e.Message(), shell.Message);
    }

    const int position = SQLByteOffsetToCharPos(sql, offset);
    // Only the heading is compared, as the excerpt follows it. The colon after "statement" ends
    // the match.
    EXPECT_TRUE(SQLErrorPositionText(sql, position)
                    .startsWith(QStringLiteral("Error at line %1, column %2 of the statement:")
                                    .arg(GetParam().Line)
                                    .arg(GetParam().Column)))
        << SQLErrorPositionText(sql, position).toStdString();
}

// SQLite reads frm as an alias and stops at the t. In "select 1 frm t" that is byte 13, hence
// column 14. With three two-byte letters in the string the t is at byte 20 but in column 18; a
// letter outside the basic plane takes four bytes and two units, so byte 18 is column 17.
INSTANTIATE_TEST_SUITE_P(
    Statements, DriverErrorPositionTest,
    ::testing::Values(
        TPositionCase{"OneLine", "select 1 frm t", 1, 14},
        TPositionCase{"SecondLine", "select 1\n  frm t", 2, 7},
        TPositionCase{"SecondLineAfterCRLF", "select 1\r\n  frm t", 2, 7},
        TPositionCase{"ThirdLineAfterLoneCR", "select 1,\r2\rfrm t", 3, 5},
        TPositionCase{"FarIntoTheLine", "select 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 frm t", 1, 42},
        TPositionCase{"TwoByteLetters", "select '\xc3\xa9\xc3\xa9\xc3\xa9' frm t", 1, 18},
        TPositionCase{"LetterOutsideTheBasicPlane", "select '\xf0\x9f\x98\x80' frm t", 1, 17},
        TPositionCase{"TwoByteLetterOnTheLineBefore", "select '\xc3\xa9'\n  frm t", 2, 7}),
    [](const auto &info) { return std::string(info.param.Case); });

TEST(DriverErrorDetailsTest, LibraryWithoutOffsetsAndExtendedCodesFallsBack)
{
    TOpenDriver open(BuildTreePath(SQLITE_NO_ERROR_DETAILS_PATH));
    ASSERT_EQ(open.Run(QStringLiteral("select 1 frm t")), SQLITE_ERROR);
    // -1 stands for no known place: SQLByteOffsetToCharPos turns it into position 0, for which
    // SQLErrorPositionText gives an empty text.
    EXPECT_EQ(open.Driver.sqlite3drv_get_error_byte_offset(open.Db), -1);

    open.Exec("create table t(a unique); insert into t values(1);");
    const int rc = open.Run(QStringLiteral("insert into t values(1)"));
    ASSERT_EQ(rc, SQLITE_CONSTRAINT);
    // Without an extended code to read, the code passed in comes back unchanged, and the exception
    // then carries no extended parameter.
    EXPECT_EQ(open.Driver.sqlite3drv_get_extended_error_code(open.Db, rc), rc);
    const ESQLiteException e = RaisedBy([&] { open.Driver.sqlite3drv_check_error_msg(open.Db, rc, nullptr); });
    EXPECT_EQ(e.Message(), QStringLiteral("UNIQUE constraint failed: t.a"));
    EXPECT_FALSE(e.Names().contains(QStringLiteral("ExtendedErrorCode")));
}

struct TResultTextCase
{
    int Code;
    const char *Text;
};

TEST(SQLiteResultTextTest, CodesReadAsTheTableSays)
{
    // A code with a text of its own uses it; otherwise the low byte decides. 1038 is 4 * 256 + 14
    // and reads as 14, and -251 has the low byte 5 and reads as busy. If the low byte has no text
    // either, the message names that byte, so -1 reads as code 255.
    const TResultTextCase cases[] = {
        {0, ""},
        {1, "SQL error or missing database"},
        {14, "Unable to open the database file"},
        {26, "File is encrypted or not a database"},
        {27, "Unknown error, code 27"},
        {42, "Unknown error, code 42"},
        {100, "Unknown error, code 100"},
        {101, "Unknown error, code 101"},
        {255, "Unknown error, code 255"},
        {3091, "A value does not fit the column type of a STRICT table"},
        {2067, "A UNIQUE constraint was violated"},
        {773, "Timed out waiting for another connection to release the database"},
        {1038, "Unable to open the database file"},      // an extended code of 14 without text
        {SQLITE_IOERR_READ, "Some kind of disk I/O error occurred"},
        {256, ""},                                      // low byte 0
        {-1, "Unknown error, code 255"},                // low byte 255
        {-251, "The database file is locked"},          // low byte 5
    };
    for (const TResultTextCase &c : cases)
        EXPECT_EQ(SQLiteResultText(c.Code), QString::fromUtf8(c.Text)) << "code " << c.Code;
}

struct TTokenCase
{
    const char *Case;
    const char16_t *SQL;
    // Counted from 1 in UTF-16 units; 0 and anything past the end mean no token, and the length is
    // then 0.
    int Pos;
    int Length;
};

TEST(SQLTokenLengthTest, TokensEndWhereTheyShould)
{
    // Quotes and brackets count towards the length: [abcdefgh] is 8 letters and 2 brackets, so 10.
    // A name with a dot is one token, so ab.cde gives 6. A word that begins with an ASCII letter
    // runs on over the euro sign, while one that begins with an accented letter counts as a single
    // character.
    const TTokenCase cases[] = {
        {"bracketed name of eight", u"select [abcdefgh] from t", 8, 10},
        {"double-quoted name", u"select \"a b\" from t", 8, 5},
        {"backquoted name", u"select `ab` from t", 8, 4},
        {"string", u"select 'it' from t", 8, 4},
        {"unclosed quote runs to the end", u"select 'abc", 8, 4},
        {"qualified name", u"select ab.cde from t", 8, 6},
        {"number", u"select 12.5e3", 8, 6},
        {"parameter", u"select $name", 8, 5},
        {"word with a euro sign", u"select a\u20ACb", 8, 3},
        {"accented Latin letter is one character", u"select \u00E9t\u00E9", 8, 1},
        {"opening parenthesis", u"select (1)", 8, 1},
        {"blank", u"select 1", 7, 1},
        {"last character", u"select 1", 8, 1},
        {"position 0", u"select 1", 0, 0},
        {"beyond the text", u"select 1", 9, 0},
        {"empty text", u"", 1, 0},
    };
    for (const TTokenCase &c : cases)
        EXPECT_EQ(SQLTokenLength(QString::fromUtf16(c.SQL), c.Pos), c.Length) << c.Case;
}

struct TPositionTextCase
{
    const char *Case;
    const char16_t *SQL;
    int Pos;
    const char16_t *Text;
};

TEST(SQLErrorPositionTextTest, LineColumnAndExcerpt)
{
    const TPositionTextCase cases[] = {
        {"second line whole", u"SELECT a, b\nFROM tabel", 18,
         u"Error at line 2, column 6 of the statement:\r\n    FROM tabel"},
        {"CR LF counts once", u"SELECT a\r\nFROM x\r\nWHERE y", 25,
         u"Error at line 3, column 7 of the statement:\r\n    WHERE y"},
        {"lone CR and lone LF", u"a\rb\nc", 5, u"Error at line 3, column 1 of the statement:\r\n    c"},
        {"first character", u"x", 1, u"Error at line 1, column 1 of the statement:\r\n    x"},
        {"tabs become blanks", u"select\t1,\t2", 8, u"Error at line 1, column 8 of the statement:\r\n    select 1, 2"},
        {"long line cut on both sides",
         u"select alpha, beta, gamma, delta, epsilon, zeta, eta, theta, iota, kappa, lambda from t", 44,
         u"Error at line 1, column 44 of the statement:\r\n    ...epsilon, zeta, eta, theta, iota, kappa,..."},
        {"long line cut before only",
         u"select alpha, beta, gamma, delta, epsilon, zeta", 44,
         u"Error at line 1, column 44 of the statement:\r\n    ...epsilon, zeta"},
        {"long word after the error cut right after it",
         u"select 1 frm t, aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 14,
         u"Error at line 1, column 14 of the statement:\r\n    select 1 frm t,..."},
        {"blank line has no excerpt", u"a\n   \nb", 4, u"Error at line 2, column 2 of the statement:"},
        {"position 0", u"select 1", 0, u""},
        {"beyond the text", u"select 1", 9, u""},
    };
    for (const TPositionTextCase &c : cases)
        EXPECT_EQ(SQLErrorPositionText(QString::fromUtf16(c.SQL), c.Pos), QString::fromUtf16(c.Text)) << c.Case;
}

struct TOffsetCase
{
    const char *Case;
    const char16_t *SQL;
    // Counted from 0, while Pos counts from 1 and is 0 when the offset lies outside the text.
    int ByteOffset;
    int Pos;
};

TEST(SQLByteOffsetToCharPosTest, BytesBecomeUTF16Positions)
{
    // In the euro case the quote, the letter and the quote take 1 + 3 + 1 = 5 bytes but 3 units,
    // so byte 5 is position 4. An offset equal to the length is still accepted, as an error can
    // lie at the end of the text, but not when the text is empty.
    const TOffsetCase cases[] = {
        {"start", u"select 1", 0, 1},
        {"ASCII", u"select 1", 7, 8},
        {"just past the end", u"select 1", 8, 9},
        {"beyond the end", u"select 1", 9, 0},
        {"two-byte letter before", u"'\u00E9' x", 4, 4},
        {"three-byte letter before", u"'\u20AC' x", 5, 4},
        {"four-byte letter counts two units", u"'\U0001F600' x", 6, 5},
        {"negative", u"select 1", -1, 0},
        {"empty text", u"", 0, 0},
    };
    for (const TOffsetCase &c : cases)
        EXPECT_EQ(SQLByteOffsetToCharPos(QString::fromUtf16(c.SQL), c.ByteOffset), c.Pos) << c.Case;
}

} // namespace
