// The script and value tools: statement positions by their edge list, typed values from
// typed texts, and BEGIN in script files that the sqlite3 shell dumped.

#include "Common/Tools.h"
#include "ProgramRun.h"
#include "System/Platform/Exception.h"
#include "System/Platform/TextEncoding.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A text, a statement to look for in it, and the positions expected back. Positions count
// characters from 1, and EndPos is the last character of the match, not the one after it.
struct TStatementCase
{
    const char *Name;
    const char *Text;
    const char *Statement;
    int Start;
    // The number of a character in Statement whose place in Text is wanted. In
    // "OffsetOfACharacter" the eighth character of "select 1" is the digit, which stands at 11 in
    // "xx select 1".
    int Offset;
    // When this is false, the three positions below are expected to be 0.
    bool Found;
    int StartPos;
    int EndPos;
    int OffsetPosition;
};

class FindStatementInTextTest : public testing::TestWithParam<TStatementCase>
{};

TEST_P(FindStatementInTextTest, FindsWhereTheEditorHoldsTheStatement)
{
    const TStatementCase &c = GetParam();
    // Starting from -1 shows that the function writes all three results, also when it finds
    // nothing and reports 0.
    int start = -1, end = -1, offset = -1;
    EXPECT_EQ(Stelvane::FindStatementInText(QString::fromUtf8(c.Text), QString::fromUtf8(c.Statement), c.Start,
                                            c.Offset, start, end, offset),
              c.Found);
    EXPECT_EQ(start, c.StartPos);
    EXPECT_EQ(end, c.EndPos);
    EXPECT_EQ(offset, c.OffsetPosition);
}

// Whitespace in the statement may match any run of whitespace in the text, or none: "a b" is found
// in "ab" and over all 7 characters of "a \t\r\n b". The reverse fails, so "ab" is not found in "a
// b". Whitespace at the start of the statement is skipped, which puts the match in "xselect" at 2
// to 7. A statement of whitespace alone is not found, and an offset that falls on whitespace gives
// 0.
INSTANTIATE_TEST_SUITE_P(
    Edges, FindStatementInTextTest,
    testing::Values(
        TStatementCase{"AfterACommentLine", "-- x\nselect * from t;", "select  *\nfrom t", 1, 0, true, 6, 20, 0},
        TStatementCase{"BlankMatchesNoBlank", "select*", "select *", 1, 0, true, 1, 7, 0},
        TStatementCase{"LetterWhereTheBlankWas", "selectx*", "select *", 1, 0, false, 0, 0, 0},
        TStatementCase{"TwoLettersTogether", "ab", "a b", 1, 0, true, 1, 2, 0},
        TStatementCase{"MixedWhitespace", "a \t\r\n b", "a b", 1, 0, true, 1, 7, 0},
        TStatementCase{"TextBlankWhereStatementHasNone", "a b", "ab", 1, 0, false, 0, 0, 0},
        TStatementCase{"OffsetOfACharacter", "xx select 1", "select 1", 1, 8, true, 4, 11, 11},
        TStatementCase{"OffsetOnWhitespaceStaysZero", "select  1", "select 1", 1, 7, true, 1, 9, 0},
        TStatementCase{"LeadingWhitespaceOfTheStatement", "xselect", " \n select", 1, 0, true, 2, 7, 0},
        TStatementCase{"OnlyWhitespace", "select", "  \t", 1, 0, false, 0, 0, 0},
        TStatementCase{"StartBelowOneCountsAsOne", "ab ab", "ab", -5, 0, true, 1, 2, 0},
        TStatementCase{"SecondOccurrenceFromStart", "ab ab", "ab", 2, 0, true, 4, 5, 0},
        TStatementCase{"CaseCounts", "SELECT 1", "select 1", 1, 0, false, 0, 0, 0},
        TStatementCase{"TextEndsInside", "sele", "select", 1, 0, false, 0, 0, 0},
        TStatementCase{"EmptyText", "", "a", 1, 0, false, 0, 0, 0}),
    [](const testing::TestParamInfo<TStatementCase> &info) { return std::string(info.param.Name); });

TEST(ValueFromText, GivesTheTypedValueOfATypedText)
{
    using Jorv::System::Variant;
    struct Case { const char *Text; Jorv::System::TVarType Type; QVariant Value; };
    // Only the outer quotes go, so a doubled quote inside stays doubled, and a lone quote is kept
    // as text. "007" stays a string because of its leading zero, while "-07" becomes the number
    // -7. 3000000000 is above 2147483647, the largest 32-bit integer, and so needs varInt64. An
    // exponent or a decimal point gives a double.
    const Case cases[] = {
        {"NULL", Jorv::System::varNull, {}},
        {"null", Jorv::System::varNull, {}},
        {"'abc'", Jorv::System::varString, QStringLiteral("abc")},
        {"'", Jorv::System::varString, QStringLiteral("'")},
        {"'it''s'", Jorv::System::varString, QStringLiteral("it''s")},
        {"x'0A0B'", Jorv::System::varArray, QByteArray("\x0a\x0b")},
        {"007", Jorv::System::varString, QStringLiteral("007")},
        {"42", Jorv::System::varInteger, 42},
        {"-07", Jorv::System::varInteger, -7},
        {"3000000000", Jorv::System::varInt64, qint64(3000000000LL)},
        {"1e3", Jorv::System::varDouble, 1000.0},
        {"0.5", Jorv::System::varDouble, 0.5},
        {"abc", Jorv::System::varString, QStringLiteral("abc")},
    };
    for (const Case &c : cases) {
        const Variant value = Stelvane::ValueFromText(QString::fromUtf8(c.Text));
        // A null has no content to compare, so the row ends here.
        if (c.Type == Jorv::System::varNull) {
            EXPECT_TRUE(value.IsNull()) << c.Text;
            continue;
        }
        EXPECT_EQ(value.ToQVariant(), c.Value) << c.Text;
        // Bytes are recognised by the type inside the QVariant instead of by Type().
        if (c.Type == Jorv::System::varArray)
            EXPECT_TRUE(value.ToQVariant().typeId() == QMetaType::QByteArray) << c.Text;
        else
            EXPECT_EQ(int(value.Type()), int(c.Type)) << c.Text;
    }
    try {
        // Two hex digits make a byte, so three of them cannot be converted. The failure on the
        // next line is reached only if no exception was thrown.
        Stelvane::ValueFromText(QStringLiteral("x'ABC'"));
        ADD_FAILURE() << "an odd number of digits is refused";
    } catch (const Jorv::System::Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Conversion error hex to string"));
    }
}

// The zero must be the first character and something other than a separator must follow it: "0"
// has no second character, "0.5" has a separator there, and "-07" starts with a sign.
TEST(HasLeadingZero, OnlyASecondCharacterThatIsNoSeparator)
{
    EXPECT_TRUE(Stelvane::HasLeadingZero(QStringLiteral("007")));
    EXPECT_TRUE(Stelvane::HasLeadingZero(QStringLiteral("00")));
    EXPECT_FALSE(Stelvane::HasLeadingZero(QStringLiteral("0")));
    EXPECT_FALSE(Stelvane::HasLeadingZero(QStringLiteral("0.5")));
    EXPECT_FALSE(Stelvane::HasLeadingZero(QStringLiteral("-07")));
}

// Dumps made by the sqlite3 shell: BEGIN TRANSACTION comes second; the files move it.
class SQLFileContainsBeginTest : public testing::Test
{
protected:
    // Runs once for the whole suite, since building the database and dumping it is slow. The tests
    // share the result and only read it.
    static void SetUpTestSuite()
    {
        Folder = new QTemporaryDir;
        const QString db = Folder->filePath(QStringLiteral("dump.db"));
        // A little over 12 MiB of dump.
        const TProgramRun make = RunProgram(
            QStringLiteral("sqlite3"),
            {db, QStringLiteral("create table t(id integer primary key, c text);"
                                "with recursive k(i) as (select 1 union all select i+1 from k where i<215000) "
                                "insert into t select i, printf('row %08d with some text', i) from k;")});
        ASSERT_EQ(make.ExitCode, 0) << make.Errors.toStdString();
        // sed drops the lines that start with BEGIN, so the only BEGIN statement in a script is
        // the one a test puts there.
        const TProgramRun dump = RunProgram(QStringLiteral("sh"),
            {QStringLiteral("-c"), QStringLiteral("sqlite3 '%1' .dump | sed '/^BEGIN/d'").arg(db)});
        ASSERT_EQ(dump.ExitCode, 0);
        WithoutBegin = dump.Output;
        // The tests rely on this size: Head must find a line end after 5 MiB, and the large
        // scripts must be over 10 MiB.
        ASSERT_GT(WithoutBegin.size(), 12 * 1048576);
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the folder with the database and the scripts
        // written into it.
        delete Folder;
        Folder = nullptr;
    }

    // The file is closed when the function returns, so its bytes are on disk before the caller
    // reads the path. The scripts stay until the suite ends, and one written under a name already
    // used would replace the earlier one.
    static QString Write(const QString &Name, const QByteArray &Bytes)
    {
        const QString path = Folder->filePath(Name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
        return path;
    }
    // The first statements of the dump, whole lines, about Size bytes.
    static QByteArray Head(qsizetype Size)
    {
        // Searches from Size onwards, so the result is longer than Size by up to one line and ends
        // in a newline. Without a newline there, cut is -1 and the result is empty.
        const qsizetype cut = WithoutBegin.indexOf('\n', Size);
        return WithoutBegin.left(cut + 1);
    }
    static bool ContainsBegin(const QString &Path)
    {
        return Stelvane::SQLFileContainsBegin(Path, Jorv::System::TEncoding::UTF8());
    }

    // Static because SetUpTestSuite fills both members before any test object exists.
    static inline QTemporaryDir *Folder = nullptr;
    static inline QByteArray WithoutBegin;
};

TEST_F(SQLFileContainsBeginTest, ASmallScriptEndingInBegin)
{
    // The same 5 MiB serve all three scripts, so only the ending can change the answer. The second
    // ends right after the keyword, with neither semicolon nor newline.
    const QByteArray head = Head(5 * 1048576);
    EXPECT_TRUE(ContainsBegin(Write(QStringLiteral("small.sql"), head + "BEGIN;\n")));
    EXPECT_TRUE(ContainsBegin(Write(QStringLiteral("small-open.sql"), head + "BEGIN")));
    EXPECT_FALSE(ContainsBegin(Write(QStringLiteral("small-none.sql"), head)));
}

// Here BEGIN comes after more than 12 MiB, so a search that gave up early would miss it. The
// lower-case "begin" at the very end must count too, and the unchanged dump is the
// counter-example.
TEST_F(SQLFileContainsBeginTest, ALargeScriptEndingInBeginOrWithoutOne)
{
    EXPECT_TRUE(ContainsBegin(Write(QStringLiteral("large.sql"), WithoutBegin + "BEGIN TRANSACTION;\n")));
    EXPECT_TRUE(ContainsBegin(Write(QStringLiteral("large-open.sql"), WithoutBegin + "begin")));
    EXPECT_FALSE(ContainsBegin(Write(QStringLiteral("large-none.sql"), WithoutBegin)));
}

TEST_F(SQLFileContainsBeginTest, ABeginAcrossTwoReads)
{
    // The pieces are 262144 characters; ASCII text makes them as many bytes.
    const qsizetype boundary = 262144 * 20;
    // Stops about 4000 bytes short, which leaves room for the line that Head completes. The
    // padding length below must not become negative.
    QByteArray bytes = Head(boundary - 4000);
    // Newlines fill the gap up to 3 bytes before the boundary, so "BEG" ends the twentieth piece
    // and "IN;" opens the next.
    bytes += QByteArray(boundary - 3 - bytes.size(), '\n');
    bytes += "BEGIN;\n";
    // Continues the dump at the offset reached so far, so the script is as long as the whole dump.
    bytes += WithoutBegin.mid(bytes.size());
    // indexOf gives the first hit, so this also proves that no earlier BEGIN could produce the
    // answer.
    ASSERT_EQ(bytes.indexOf("BEGIN"), boundary - 3);
    ASSERT_GT(bytes.size(), 10 * 1048576);
    EXPECT_TRUE(ContainsBegin(Write(QStringLiteral("straddle.sql"), bytes)));
}

// A file that cannot be found must raise an exception instead of passing for a script without
// BEGIN.
TEST_F(SQLFileContainsBeginTest, AMissingFileRaises)
{
    EXPECT_THROW(ContainsBegin(Folder->filePath(QStringLiteral("none.sql"))), Jorv::System::Exception);
}

// Compares the two ways of recognising a BEGIN statement with each other only. It does not state
// which answer is right, so an error made by both would pass.
TEST(BeginClassification, TheParserAndTheFirstKeywordAgree)
{
    // Besides real BEGIN forms, the list holds the word where it starts no transaction: in a
    // string, in comments before another statement, and in a trigger's body.
    const char *statements[] = {
        "BEGIN", "begin transaction", "BEGIN IMMEDIATE TRANSACTION", "begin exclusive;", "  BEGIN DEFERRED",
        "COMMIT", "END TRANSACTION", "INSERT INTO t VALUES('BEGIN')", "-- begin\nSELECT 1",
        "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; END", "PRAGMA foreign_keys=OFF",
        "CREATE TABLE t(id integer primary key, c text)", "/* BEGIN */ VACUUM", "SAVEPOINT a",
    };
    for (const char *statement : statements) {
        const QString text = QString::fromUtf8(statement);
        EXPECT_EQ(Stelvane::IsBeginStatementByKeyword(text), Stelvane::IsBeginStatementParsed(text)) << statement;
    }
}

} // namespace
