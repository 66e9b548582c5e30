#include "QtPrinters.h"

#include "SQLClassesTestSupport.h"
#include "SQLiteOracle.h"

#include "Data/SQLite3/ParserTools.h"
#include "Data/SQLite3/SQLClasses.h"
#include "Data/SQLite3/SQLClassesSelect.h"
#include "Data/SQLite3/SQLClassesSimpleStmts.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Jorv::SQLite3;
using namespace SQLClassesTest;
using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<TRaise> Raise(const char *Kind, const char *Message)
{
    auto raise = std::make_unique<TRaise>();
    raise->SetRaiseKind(QString::fromUtf8(Kind));
    raise->SetErrorMessage(QString::fromUtf8(Message));
    return raise;
}

// ---------------------------------------------------------------------------------------
// Expression layout and the token kinds, in every style.

const TGoldenCase ExpressionCases[] = {
    {"ComparisonsJoinedByAnd", [] { return Expr("a = 1 AND b = 2"); }, "[a] = 1 AND [b] = 2", nullptr,
     nullptr, nullptr, TCheck::Expression},
    {"LongConditionOneConditionALine",
     [] { return Expr("col_one = 1 AND col_two = 2 OR col_three = 3 AND col_four = 4"); },
     "[col_one] = 1\n  AND [col_two] = 2\n  OR [col_three] = 3\n  AND [col_four] = 4", nullptr, nullptr,
     nullptr, TCheck::Expression},
    {"BetweenKeepsItsAnd",
     [] { return Expr("x BETWEEN 1 AND 2 AND y = 3 AND col_one = 1 AND col_two = 2"); },
     "[x] BETWEEN 1 AND 2\n  AND [y] = 3\n  AND [col_one] = 1\n  AND [col_two] = 2", nullptr, nullptr,
     nullptr, TCheck::Expression},
    {"ShortBetweenStaysFlat", [] { return Expr("x BETWEEN 1 AND 2 AND y = 3"); },
     "[x] BETWEEN 1 AND 2 AND [y] = 3", nullptr, nullptr, nullptr, TCheck::Expression},
    {"NestedConditionsBreakInside",
     [] { return Expr("(a = 1 OR b = 2) AND (col_one = 1 OR col_two = 2) AND name IS NOT NULL"); },
     "([a] = 1\n  OR [b] = 2)\n  AND ([col_one] = 1\n  OR [col_two] = 2)\n  AND [name] IS NOT NULL", nullptr,
     nullptr, nullptr, TCheck::Expression},
    {"FunctionNameBeforeParen", [] { return Expr("count(*)"); }, "COUNT (*)", nullptr, nullptr, nullptr,
     TCheck::Expression},
    {"DottedName", [] { return Expr("t . c"); }, "[t].[c]", nullptr, nullptr, nullptr, TCheck::Expression},
    {"CommaList", [] { return Expr("a , b"); }, "[a], [b]", nullptr, nullptr, nullptr, TCheck::Expression},
    {"OneItem", [] { return Expr("a"); }, "[a]", nullptr, nullptr, nullptr, TCheck::Expression},
    {"EmptyList", [] { return Expr(""); }, "", nullptr, nullptr, nullptr, TCheck::None},
    {"LiteralsAndParametersUnchanged", [] { return Expr("'Ab' || X'0A' || :Param || 2.5"); },
     "'Ab' || X'0A' || :Param || 2.5", "'Ab' || X'0A' || :Param || 2.5", nullptr, nullptr,
     TCheck::Expression},
    {"CollationIsAName", [] { return Expr("name COLLATE nocase"); }, "[name] COLLATE [nocase]", nullptr,
     nullptr, nullptr, TCheck::Expression},
    {"QuotedNameKeepsItsQuotes", [] { return Expr("\"x\" = 1"); }, "\"x\" = 1", nullptr, nullptr,
     nullptr, TCheck::Expression},
    {"RaiseWithMessage", [] { return Raise("ABORT", "'no'"); }, "RAISE(ABORT, 'no')", nullptr, nullptr,
     nullptr, TCheck::None},
    {"RaiseIgnoreHasNoMessage", [] { return Raise("ignore", "'dropped'"); }, "RAISE(IGNORE)", nullptr,
     nullptr, nullptr, TCheck::None},
};

SQLCLASSES_GOLDEN_SUITE(SQLClassesExpressionTest, ExpressionCases);

// ---------------------------------------------------------------------------------------
// Reading an expression leaves its tree as it was.

std::unique_ptr<TExpr> NestedCondition()
{
    auto outer = Expr("a = 1 AND");
    auto inner = Expr("b = 2 OR");
    inner->Items().Add(Expr("col_one = 1 AND col_two = 2 OR col_three = 3"));
    outer->Items().Add(std::move(inner));
    return outer;
}

TEST(SQLClassesExpressionTreeTest, ReadingKeepsNestedExpressions)
{
    const std::unique_ptr<TExpr> expression = NestedCondition();
    const TSQLBase *nested = expression->Items()[4];

    const QString first = expression->Text();
    EXPECT_EQ(first, CrLf("[a] = 1\n  AND [b] = 2\n  OR [col_one] = 1\n  AND [col_two] = 2\n  OR [col_three] = 3"));
    EXPECT_EQ(expression->Items().Count(), 5);
    EXPECT_EQ(expression->Items()[4], nested);
    EXPECT_EQ(expression->Text(), first);
}

TEST(SQLClassesExpressionTreeTest, ThreadsReadOneStatementAtOnce)
{
    TSelectStmt statement;
    statement.SetSelectCore(std::make_unique<TSelectCore>());
    statement.SelectCore()->Columns().AddNew()->SetExpr(Expr("a"));
    statement.SelectCore()->SetWhere(NestedCondition());
    const QString expected = statement.Text();

    std::vector<QString> texts(4);
    std::vector<std::thread> readers;
    for (QString &text : texts)
        readers.emplace_back([&statement, &text] {
            for (int i = 0; i < 200; ++i)
                text = statement.Text();
        });
    for (std::thread &reader : readers)
        reader.join();
    for (const QString &text : texts)
        EXPECT_EQ(text, expected);
    EXPECT_EQ(statement.SelectCore()->Where()->Items().Count(), 5);
}

TEST(SQLClassesExpressionTreeTest, NestedRawTextIsWrittenInItsPlace)
{
    auto expression = Expr("a =");
    auto raw = std::make_unique<TExpr>();
    raw->SetText(QStringLiteral("b +"));
    expression->Items().Add(std::move(raw));

    EXPECT_EQ(expression->Text(), QStringLiteral("[a] = b +"));
}

// ---------------------------------------------------------------------------------------
// Writing an expression's text: one expression becomes items, anything else stays raw.

struct TExprTextCase
{
    const char *Name;
    QString Text;
    QString Written;
    bool Raw;
};

void PrintTo(const TExprTextCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class SQLClassesExpressionTextTest : public testing::TestWithParam<TExprTextCase>
{};

TEST_P(SQLClassesExpressionTextTest, ReadsBackAsExpected)
{
    const TExprTextCase &c = GetParam();
    TExpr expression;
    expression.Add(SQLClasses::TSQLToken::stIdentifier, QStringLiteral("previous"));
    expression.SetText(c.Text);
    EXPECT_EQ(expression.Text(), c.Written);
    EXPECT_EQ(expression.RawText(), c.Raw ? c.Text : QString());
    EXPECT_EQ(expression.Items().IsEmpty(), c.Raw || c.Written.isEmpty());
    if (c.Raw) {
        TSQLStyle lowerCase(1, 2);
        EXPECT_EQ(expression.Text(), c.Text) << "a raw text keeps its letter case";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SQLClassesExpressionTextTest,
    testing::Values(TExprTextCase{"Empty", QString(), QString(), false},
                    TExprTextCase{"BlanksAndControls", QStringLiteral(" \t\r\n"), QString(), false},
                    TExprTextCase{"Function", QStringLiteral("lower(name)"), QStringLiteral("LOWER ([name])"), false},
                    TExprTextCase{"AliasDropped", QStringLiteral("x AS y"), QStringLiteral("[x]"), false},
                    TExprTextCase{"FromClauseDropped", QStringLiteral("x + 1 from t"), QStringLiteral("[x] + 1"),
                                  false},
                    TExprTextCase{"List", QStringLiteral("a, b"), QStringLiteral("a, b"), true},
                    TExprTextCase{"Star", QStringLiteral("*"), QStringLiteral("*"), true},
                    TExprTextCase{"SecondStatement", QStringLiteral("1; drop table t"),
                                  QStringLiteral("1; drop table t"), true},
                    TExprTextCase{"BadSQL", QStringLiteral("a +"), QStringLiteral("a +"), true},
                    TExprTextCase{"RawKeptUntrimmed", QStringLiteral(" a,\tb "), QStringLiteral(" a,\tb "), true}),
    [](const testing::TestParamInfo<TExprTextCase> &Info) { return std::string(Info.param.Name); });

// ---------------------------------------------------------------------------------------
// The builder.

TEST(SQLClassesBuilderTest, CurrentColCountsFromTheLastLineBreak)
{
    TSQLBuilder builder;
    EXPECT_EQ(builder.CurrentCol(), 0);
    builder.Append(QStringLiteral("ab\r\ncde"));
    EXPECT_EQ(builder.CurrentCol(), 3);
    builder.AppendIdentifier(QStringLiteral("x"));
    EXPECT_EQ(builder.CurrentCol(), 6);
    builder.Append(QStringLiteral("\n"));
    EXPECT_EQ(builder.CurrentCol(), 0);
    builder.AppendKeyword(QStringLiteral("from"));
    EXPECT_EQ(builder.ToString(), QStringLiteral("ab\r\ncde[x]\nFROM"));
}

TEST(SQLClassesBuilderTest, KeywordCaseChangesOnlyAsciiLetters)
{
    const QString keyword = QStringLiteral("delete from\r\n  Tête");
    EXPECT_EQ(TSQLBuilder::GetAsKeyword(keyword), QStringLiteral("DELETE FROM\r\n  TêTE"));
    TSQLStyle lowerCase(1, 2);
    EXPECT_EQ(TSQLBuilder::GetAsKeyword(keyword), QStringLiteral("delete from\r\n  tête"));
    EXPECT_EQ(TSQLBuilder::GetAsFunction(QStringLiteral("COUNT")), QStringLiteral("count"));
}

TEST(SQLClassesBuilderTest, ObjectNamesAreRequoted)
{
    EXPECT_EQ(TSQLBuilder::GetAsObject(QStringLiteral("main.t")), QStringLiteral("[main].[t]"));
    EXPECT_EQ(TSQLBuilder::GetAsObject(QStringLiteral("t")), QStringLiteral("[t]"));
    EXPECT_EQ(TSQLBuilder::GetAsObject(QStringLiteral("\"main\".\"t\"")), QStringLiteral("[main].[t]"));
    EXPECT_EQ(TSQLBuilder::GetAsIdentifier(QStringLiteral("*")), QStringLiteral("*"));
}

TEST(SQLClassesStmtListTest, EveryStatementEndsWithSemicolonAndLineBreak)
{
    TSQLStmtList statements;
    EXPECT_EQ(statements.Text(), QString());
    statements.AddNew<TBeginStmt>();
    statements.AddNew<TSavepointStmt>()->SetSavepointName(QStringLiteral("sp"));
    EXPECT_EQ(statements.Text(), QStringLiteral("BEGIN;\r\nSAVEPOINT [sp];\r\n"));
}

TEST(SQLClassesStmtListTest, IndexOutsideTheListRaises)
{
    TSQLStmtList statements;
    statements.AddNew<TBeginStmt>();
    EXPECT_THROW(statements.Items(1), Jorv::System::EListError);
    EXPECT_THROW(statements.Extract(-1), Jorv::System::EListError);
    EXPECT_THROW(statements.Insert(2, std::make_unique<TCommitStmt>()), Jorv::System::EListError);
    statements.Insert(1, std::make_unique<TCommitStmt>());
    EXPECT_EQ(statements[1]->SQLCommand(), scCommit);
}

// ---------------------------------------------------------------------------------------
// Which texts can stand as a name.

struct IdentifierCase
{
    const char *name;
    QString text;
    bool valid;
};

void PrintTo(const IdentifierCase &c, std::ostream *os)
{
    *os << c.name;
}

class SQLClassesIdentifierTest : public testing::TestWithParam<IdentifierCase>
{};

TEST_P(SQLClassesIdentifierTest, IsValidIdentifier)
{
    EXPECT_EQ(IsValidIdentifier(GetParam().text), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    , SQLClassesIdentifierTest,
    testing::Values(IdentifierCase{"Plain", "abc", true}, IdentifierCase{"Bracketed", "[my col]", true},
                    IdentifierCase{"DoubleQuoted", "\"x y\"", true}, IdentifierCase{"Backquoted", "`t`", true},
                    IdentifierCase{"SingleQuoted", "'q'", true}, IdentifierCase{"Underscore", "_a1", true},
                    IdentifierCase{"DollarInside", "ab$c", true},
                    IdentifierCase{"Latin1Letters", QStringLiteral("tête"), true},
                    IdentifierCase{"EmptyBrackets", "[]", true},
                    IdentifierCase{"DigitFirst", "1abc", false}, IdentifierCase{"DollarFirst", "$x", false},
                    IdentifierCase{"ColonFirst", ":x", false}, IdentifierCase{"Minus", "a-b", false},
                    IdentifierCase{"Blank", "a b", false}, IdentifierCase{"BracketInside", "[a]b]", false},
                    IdentifierCase{"LoneDoubleQuote", "\"", false}, IdentifierCase{"Empty", "", false},
                    IdentifierCase{"LineBreakInQuotes", "\"a\nb\"", true},
                    IdentifierCase{"OpeningBracketInBrackets", "[a[b]", true},
                    IdentifierCase{"DoubledQuoteInside", "\"odd \"\"name\"\"\"", true},
                    IdentifierCase{"DoubledBackQuoteInside", "`a``b`", true},
                    IdentifierCase{"LoneQuoteInside", "\"a\"b\"", false},
                    IdentifierCase{"Dot", "a.b", false}, IdentifierCase{"Parenthesis", "f(x)", false}),
    [](const testing::TestParamInfo<IdentifierCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Deep nesting: every level is written in place into the text of the levels around it.

constexpr int DeepNesting = 300;

std::unique_ptr<TSQLStmt> ParsedDeep(const QString &SQL)
{
    QString error;
    std::unique_ptr<TSQLStmt> statement = ParseStatement(SQL, error);
    EXPECT_NE(statement, nullptr) << error.toStdString();
    return statement;
}

// The lines of the nested common table expressions from level Level down, each with
// its indent: a query inside a common table expression stands four blanks further in.
void NestedCteLines(int Level, int Indent, QStringList &Lines)
{
    const QString in = QString(Indent, u' ');
    if (Level > DeepNesting) {
        Lines << in + u"SELECT 1 AS [a]"_s;
        return;
    }
    Lines << in + u"WITH"_s << in + QStringLiteral("  [c%1] AS(").arg(Level);
    NestedCteLines(Level + 1, Indent + 4, Lines);
    Lines << in + u"  )"_s << in + u"SELECT [a]"_s << in + QStringLiteral("FROM   [c%1]").arg(Level);
}

TEST(SQLClassesDeepNestingTest, NestedCommonTableExpressionsAreIndentedLevelByLevel)
{
    QString sql;
    for (int level = 1; level <= DeepNesting; ++level)
        sql += QStringLiteral("WITH c%1 AS (").arg(level);
    sql += u"SELECT 1 AS a";
    for (int level = DeepNesting; level >= 1; --level)
        sql += QStringLiteral(") SELECT a FROM c%1").arg(level);
    const std::unique_ptr<TSQLStmt> statement = ParsedDeep(sql);
    ASSERT_NE(statement, nullptr);

    QStringList lines;
    NestedCteLines(1, 0, lines);
    const QString written = statement->Text();
    EXPECT_EQ(written, lines.join(u"\r\n"));
    SQLiteOracle sqlite(SQLiteOracle::Source::Bundled);
    const auto value = sqlite.Query(written);
    ASSERT_TRUE(value.has_value()) << sqlite.LastError().toStdString();
    EXPECT_EQ(value->Integer, 1);
}

// Other kinds of nesting, checked by SQLite (the same value as the text that was read;
// the bundled library, whose parser stack grows as deep as these go) and by writing back
// what was written back, which must give the same text.
TEST(SQLClassesDeepNestingTest, DeeplyNestedQueriesWriteBackWhatSQLiteReads)
{
    const auto nested = [](const QString &Open, const QString &Inner, const QString &Close, int Depth = DeepNesting) {
        return Open.repeated(Depth) + Inner + Close.repeated(Depth);
    };
    const QString texts[] = {
        nested(u"SELECT a, b FROM ("_s, u"SELECT 1 AS a, 2 AS b"_s, u") AS s"_s),
        u"SELECT "_s + nested(u"CASE WHEN a = 1 THEN ("_s, u"b"_s, u") ELSE 0 END"_s) + u" FROM t"_s,
        u"SELECT "_s + nested(u"(a + "_s, u"'x\ny' || b"_s, u")"_s) + u" FROM t"_s,
        // As deep as SQLite's limit of the expression depth lets it read this one.
        nested(u"SELECT b FROM t WHERE a > 0 AND b IN ("_s, u"SELECT 2"_s, u")"_s, 30),
    };
    SQLiteOracle sqlite(SQLiteOracle::Source::Bundled);
    ASSERT_EQ(sqlite.Exec(u"CREATE TABLE t(a, b)"_s), std::nullopt);
    ASSERT_EQ(sqlite.Exec(u"INSERT INTO t VALUES (1, 2)"_s), std::nullopt);
    for (const QString &text : texts) {
        SCOPED_TRACE(text.left(60).toStdString());
        const std::unique_ptr<TSQLStmt> statement = ParsedDeep(text);
        ASSERT_NE(statement, nullptr);
        const QString written = statement->Text();
        const auto expected = sqlite.Query(text);
        ASSERT_TRUE(expected.has_value()) << sqlite.LastError().toStdString();
        const auto value = sqlite.Query(written);
        ASSERT_TRUE(value.has_value()) << sqlite.LastError().toStdString();
        EXPECT_EQ(value->Type, expected->Type);
        EXPECT_EQ(value->Integer, expected->Integer);
        EXPECT_EQ(value->Text, expected->Text);
        const std::unique_ptr<TSQLStmt> again = ParsedDeep(written);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->Text(), written);
    }
}

} // namespace
