#include "QtPrinters.h"

#include "SQLClassesTestSupport.h"

#include "Data/SQLite3/SQLClasses.h"
#include "Data/SQLite3/SQLClassesSelect.h"
#include "Data/SQLite3/SQLClassesSimpleStmts.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Jorv::SQLite3;
using namespace SQLClassesTest;
using SQLClasses::TSQLToken;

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
    raw->SetText(QStringLiteral("b + 1"));
    expression->Items().Add(std::move(raw));

    EXPECT_EQ(expression->Text(), QStringLiteral("[a] = b + 1"));
}

// ---------------------------------------------------------------------------------------
// Writing an expression's text: through the parser once it is installed, raw before.

std::unique_ptr<TExpr> ParseSingleNames(const QString &Text)
{
    // Stands in for the parser: one expression unless the text is a list.
    if (Text.contains(u','))
        return nullptr;
    return Expr(Text);
}

class SQLClassesExpressionTextTest : public testing::Test
{
protected:
    ~SQLClassesExpressionTextTest() override { InstallExprTextParser(nullptr); }
};

TEST_F(SQLClassesExpressionTextTest, WithoutParserTextIsKeptRaw)
{
    TExpr expression;
    expression.SetText(QStringLiteral("lower(a)"));
    TSQLStyle lowerCase(1, 2);
    EXPECT_EQ(expression.Text(), QStringLiteral("lower(a)"));
    EXPECT_TRUE(expression.Items().IsEmpty());
}

TEST_F(SQLClassesExpressionTextTest, BlankTextEmptiesTheExpression)
{
    TExpr expression;
    expression.Add(TSQLToken::stIdentifier, QStringLiteral("a"));
    expression.SetText(QStringLiteral(" \t\r\n"));
    EXPECT_EQ(expression.Text(), QString());
    EXPECT_TRUE(expression.Items().IsEmpty());
    EXPECT_TRUE(expression.RawText().isEmpty());
}

TEST_F(SQLClassesExpressionTextTest, InstalledParserFillsTheItems)
{
    InstallExprTextParser(ParseSingleNames);
    TExpr expression;
    expression.SetText(QStringLiteral("lower(name)"));
    EXPECT_EQ(expression.Text(), QStringLiteral("LOWER ([name])"));
    EXPECT_TRUE(expression.RawText().isEmpty());

    expression.SetText(QStringLiteral("a, b"));
    EXPECT_EQ(expression.Text(), QStringLiteral("a, b"));
    EXPECT_TRUE(expression.Items().IsEmpty());
}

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
                    IdentifierCase{"LineBreakInQuotes", "\"a\nb\"", false},
                    IdentifierCase{"Dot", "a.b", false}, IdentifierCase{"Parenthesis", "f(x)", false}),
    [](const testing::TestParamInfo<IdentifierCase> &info) { return std::string(info.param.name); });

} // namespace
