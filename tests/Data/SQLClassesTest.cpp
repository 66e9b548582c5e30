/*
 * Checks that trees of SQL nodes, built by hand or by ParseStatement, turn into the expected SQL
 * text through Text(), and that the builder, name check and lists beneath them keep their rules.
 * Tables of cases drive the parametrised tests, while single tests cover sharing between threads,
 * freeing on other threads and deep nesting. Results are compared with literal texts, with a
 * QStringList changed in step with the list under test, or with what SQLite returns for the same
 * query. Letter case depends on a TSQLStyle object that is alive in the scope rather than on an
 * argument, so tests that want lower case declare one locally.
 */
#include "QtPrinters.h"

#include "SQLClassesTestSupport.h"
#include "SQLiteOracle.h"

#include "Data/SQLite3/ParserTools.h"
#include "Data/SQLite3/SQLClasses.h"
#include "Data/SQLite3/SQLClassesSelect.h"
#include "Data/SQLite3/SQLClassesSimpleStmts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

using namespace Jorv::SQLite3;
using namespace SQLClassesTest;
using namespace Qt::StringLiterals;

namespace {

// The message is handed over with its SQL quotes already in place, as in 'no'. The kind may come
// in lower case: the row with "ignore" expects RAISE(IGNORE), and expects the message set here to
// be left out of the text.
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

// Two joined conditions stay on one line in these rows, while the longer ones start a new line
// before each joining AND or OR. The AND that belongs to BETWEEN starts no line: x BETWEEN 1 AND 2
// stays whole even where the conditions after it are broken.
SQLCLASSES_GOLDEN_SUITE(SQLClassesExpressionTest, ExpressionCases);

// ---------------------------------------------------------------------------------------
// Reading an expression leaves its tree as it was.

std::unique_ptr<TExpr> NestedCondition()
{
    // Both fragments end in a dangling operator on purpose, so that the expression added next
    // serves as its right operand. The outer one holds the four items a, =, 1 and AND, which puts
    // the nested expression at index 4.
    auto outer = Expr("a = 1 AND");
    auto inner = Expr("b = 2 OR");
    // A third level is added so that flattening has to work through more than one nested
    // expression.
    inner->Items().Add(Expr("col_one = 1 AND col_two = 2 OR col_three = 3"));
    outer->Items().Add(std::move(inner));
    return outer;
}

TEST(SQLClassesExpressionTreeTest, ReadingKeepsNestedExpressions)
{
    const std::unique_ptr<TExpr> expression = NestedCondition();
    // The address is taken before the first read, so the later comparison notices a nested node
    // that was replaced by an equal copy, which comparing texts alone would miss.
    const TSQLBase *nested = expression->Items()[4];

    const QString first = expression->Text();
    // The nested levels are written as one flat chain: their conditions get the same two-blank
    // indent as the outer ones, and no parentheses are added.
    EXPECT_EQ(first, CrLf("[a] = 1\n  AND [b] = 2\n  OR [col_one] = 1\n  AND [col_two] = 2\n  OR [col_three] = 3"));
    // Four tokens plus one nested expression. Had writing the text merged the nested items into
    // the outer list, the count would be higher.
    EXPECT_EQ(expression->Items().Count(), 5);
    EXPECT_EQ(expression->Items()[4], nested);
    // A second read must give the same text, which shows that the first one left nothing behind
    // that changes the output.
    EXPECT_EQ(expression->Text(), first);
}

TEST(SQLClassesExpressionTreeTest, ThreadsReadOneStatementAtOnce)
{
    // The nested condition sits in the WHERE clause, so each reader goes through the same
    // flattening as in the test above, on one shared tree and without a lock.
    TSelectStmt statement;
    statement.SetSelectCore(std::make_unique<TSelectCore>());
    statement.SelectCore()->Columns().AddNew()->SetExpr(Expr("a"));
    statement.SelectCore()->SetWhere(NestedCondition());
    const QString expected = statement.Text();

    // The vector gets its full size up front because the threads keep references to its elements;
    // growing it later would leave them dangling. Each thread writes its own element, so the
    // results need no lock.
    std::vector<QString> texts(4);
    std::vector<std::thread> readers;
    for (QString &text : texts)
        readers.emplace_back([&statement, &text] {
            // Repeating the read makes it likely that the threads overlap. Only the text of the
            // last pass is kept for the comparison.
            for (int i = 0; i < 200; ++i)
                text = statement.Text();
        });
    // The joins must come before the texts are compared, since the readers write to them until
    // they end.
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
    // "b +" is not a complete expression, so it stays raw. That is why the expected text shows b
    // without the brackets that a parsed name would get.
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
    // True when Text can't be read as one expression and has to come back unchanged. Written then
    // equals Text, and the node holds no items.
    bool Raw;
};

// GoogleTest finds this overload by argument type and uses it to show the parameter by its name in
// messages.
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
    // Gives the node an item to lose: SetText has to replace earlier content, not add to it. The
    // "Empty" row shows this most plainly, as both the text and the items must be empty
    // afterwards.
    expression.Add(SQLClasses::TSQLToken::stIdentifier, QStringLiteral("previous"));
    expression.SetText(c.Text);
    EXPECT_EQ(expression.Text(), c.Written);
    // RawText is filled only for raw rows. For parsed rows the expected value is a null QString,
    // which compares equal to an empty one.
    EXPECT_EQ(expression.RawText(), c.Raw ? c.Text : QString());
    // Items are missing in two cases: the text stayed raw, or there was nothing to write. "x AS y"
    // is neither, as it is written as [x], so it must have items.
    EXPECT_EQ(expression.Items().IsEmpty(), c.Raw || c.Written.isEmpty());
    if (c.Raw) {
        // The object is not passed to any call; its being alive is what selects the other letter
        // case, so it must stay a named local until the check is done.
        TSQLStyle lowerCase(1, 2);
        EXPECT_EQ(expression.Text(), c.Text) << "a raw text keeps its letter case";
    }
}

// What follows one complete expression is dropped when it is an alias or a FROM clause, so "x + 1
// from t" gives [x] + 1. A comma list, a lone star, a second statement or broken SQL turns the
// whole text raw, with blanks and tabs kept as typed.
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
    // Only "cde" after the line break counts, which gives 3. The identifier then adds three
    // columns, not one, because its brackets are written too: [x] takes the column to 6.
    EXPECT_EQ(builder.CurrentCol(), 3);
    builder.AppendIdentifier(QStringLiteral("x"));
    EXPECT_EQ(builder.CurrentCol(), 6);
    // A bare line feed resets the column just as the CR LF pair above does.
    builder.Append(QStringLiteral("\n"));
    EXPECT_EQ(builder.CurrentCol(), 0);
    builder.AppendKeyword(QStringLiteral("from"));
    EXPECT_EQ(builder.ToString(), QStringLiteral("ab\r\ncde[x]\nFROM"));
}

TEST(SQLClassesBuilderTest, KeywordCaseChangesOnlyAsciiLetters)
{
    const QString keyword = QStringLiteral("delete from\r\n  Tête");
    // The letter ê lies outside ASCII and stays as it is while its neighbours change, so "Tête"
    // becomes "TêTE". The line break and the blanks inside the keyword text are kept as well.
    EXPECT_EQ(TSQLBuilder::GetAsKeyword(keyword), QStringLiteral("DELETE FROM\r\n  TêTE"));
    TSQLStyle lowerCase(1, 2);
    EXPECT_EQ(TSQLBuilder::GetAsKeyword(keyword), QStringLiteral("delete from\r\n  tête"));
    EXPECT_EQ(TSQLBuilder::GetAsFunction(QStringLiteral("COUNT")), QStringLiteral("count"));
}

TEST(SQLClassesBuilderTest, ObjectNamesAreRequoted)
{
    // A dot separates the parts of an object name and each part gets its own brackets. Double
    // quotes already around a part are replaced, not wrapped, and a star is left bare because [*]
    // would name a column.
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
    // With one item in the list, index 1 is already out of range for reading. Insert allows one
    // position more, the end of the list: 1 is accepted below, while 2 raises.
    EXPECT_THROW(statements.Items(1), Jorv::System::EListError);
    EXPECT_THROW(statements.Extract(-1), Jorv::System::EListError);
    EXPECT_THROW(statements.Insert(2, std::make_unique<TCommitStmt>()), Jorv::System::EListError);
    statements.Insert(1, std::make_unique<TCommitStmt>());
    // Finding the commit at index 1 also shows that the refused calls before it left the list
    // unchanged.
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

// ---------------------------------------------------------------------------------------
// The owned list keeps one item in itself and more in an array; every change is
// checked against a vector of the same texts.

struct TListScriptCase
{
    const char *Name;
    // "+x" adds x, "<2x" inserts x at 2, "-1" extracts the item at 1, "c" clears,
    // "m" moves the list into a new one, "=" moves it onto a list that holds an item.
    std::vector<std::string> Steps;
};

void PrintTo(const TListScriptCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class SQLClassesOwnedListTest : public testing::TestWithParam<TListScriptCase>
{};

// Walks the list with its iterators rather than by index, so each comparison in the script test
// covers iteration as well.
QStringList ValuesOf(const TOwnedList<TSQLItem> &List)
{
    QStringList values;
    for (const auto &item : List)
        values << item->Value();
    return values;
}

TEST_P(SQLClassesOwnedListTest, ChangesAsAVectorDoes)
{
    // The list is held by pointer so that the two move steps can put a different list object in
    // its place; the steps after them then run on the list that was moved to.
    auto list = std::make_unique<TOwnedList<TSQLItem>>();
    QStringList model;
    for (const std::string &step : GetParam().Steps) {
        // For the one-letter steps "c", "m" and "=" this is an empty string, which those branches
        // do not use.
        const QString argument = QString::fromStdString(step.substr(1));
        switch (step[0]) {
        case '+':
            list->AddNew(SQLClasses::TSQLToken::stIdentifier, argument);
            model << argument;
            break;
        case '<': {
            // The position is a single digit and the rest is the value: "<2c" inserts "c" at 2. A
            // script therefore can't insert beyond index 9.
            const int at = argument.left(1).toInt();
            list->Insert(at, std::make_unique<TSQLItem>(SQLClasses::TSQLToken::stIdentifier, argument.mid(1)));
            model.insert(at, argument.mid(1));
            break;
        }
        case '-': {
            const int at = argument.toInt();
            // Extract hands the item over to the caller, and the temporary frees it at the end of
            // the statement. Both sides remove their item here, so one comparison checks the value
            // and keeps the model in step.
            EXPECT_EQ(list->Extract(at)->Value(), model.takeAt(at));
            break;
        }
        case 'c':
            list->Clear();
            model.clear();
            break;
        case 'm':
            // The new list is built from the old one before the assignment destroys the old one.
            // Items that still belonged to the old list would be lost at that point.
            list = std::make_unique<TOwnedList<TSQLItem>>(std::move(*list));
            break;
        case '=': {
            auto other = std::make_unique<TOwnedList<TSQLItem>>();
            // The target starts with an item of its own. If the move assignment kept it, "gone"
            // would turn up in the comparison with the model, which is left untouched by this
            // step.
            other->AddNew(SQLClasses::TSQLToken::stIdentifier, QStringLiteral("gone"));
            *other = std::move(*list);
            list = std::move(other);
            break;
        }
        }
        // The comparison runs after every step and ends the test at the first difference, so the
        // step printed is the one that caused it.
        ASSERT_EQ(ValuesOf(*list), model) << step;
        ASSERT_EQ(list->Count(), model.size()) << step;
    }
    // Count is the first index past the end. For the script that ends with an empty list this asks
    // for item 0, which must raise as well.
    EXPECT_THROW(list->Items(list->Count()), Jorv::System::EListError);
}

// In "InsertAtEitherEnd" the list grows as a; b a; b a c; b d a c; then e and f go to the end, f
// through an insert at 5, the count at that moment.
INSTANTIATE_TEST_SUITE_P(
    , SQLClassesOwnedListTest,
    testing::Values(TListScriptCase{"OneItemStaysInTheList", {"+a", "-0", "+b", "m", "=", "-0"}},
                    TListScriptCase{"SecondItemMovesThemOut", {"+a", "+b", "+c", "+d", "+e", "-4", "-0"}},
                    TListScriptCase{"InsertAtEitherEnd", {"<0a", "<0b", "<2c", "<1d", "+e", "<5f"}},
                    TListScriptCase{"ExtractDownToOne", {"+a", "+b", "+c", "-1", "-0", "-0", "+d"}},
                    TListScriptCase{"ClearedListStartsOver", {"+a", "+b", "+c", "c", "+d", "c", "+e", "+f"}},
                    TListScriptCase{"MovedListsTakeTheirItems", {"+a", "m", "+b", "=", "+c", "m", "=", "-2"}}),
    [](const testing::TestParamInfo<TListScriptCase> &Info) { return std::string(Info.param.Name); });

// ---------------------------------------------------------------------------------------
// Nodes are carved from blocks per thread; a tree may be freed on any thread and may
// outlive the parser and the thread that made it.

std::vector<QString> DefinitionTexts(int Thread, int Count)
{
    // The first arg call fills %1 with the thread number, the second fills every %2 with the
    // index. Thread 2 and index 7 give table t2_7, default 'x7' and the check length(b) < 7, so a
    // tree that got mixed up with another one shows in its text.
    std::vector<QString> texts;
    for (int i = 0; i < Count; ++i)
        texts.push_back(QStringLiteral("CREATE TABLE t%1_%2 (a INTEGER PRIMARY KEY, b TEXT DEFAULT 'x%2' "
                                       "CHECK (length(b) < %2), c REAL GENERATED ALWAYS AS (a * 1.5))")
                            .arg(Thread)
                            .arg(i));
    return texts;
}

TEST(SQLClassesNodeBlocksTest, ThreadsFreeTreesMadeOnOtherThreads)
{
    constexpr int Makers = 4;
    constexpr int PerMaker = 400;
    // Guards both the shared vector and the count of finished makers. A freer has to see the two
    // together to know that no more trees will come.
    std::mutex lock;
    std::vector<std::pair<std::unique_ptr<TSQLStmt>, QString>> made; // the tree and its text
    int makersDone = 0;
    std::vector<std::thread> threads;
    for (int maker = 0; maker < Makers; ++maker)
        threads.emplace_back([&, maker] {
            for (const QString &text : DefinitionTexts(maker, PerMaker)) {
                QString error;
                std::unique_ptr<TSQLStmt> statement = ParseStatement(text, error);
                ASSERT_TRUE(statement) << error.toStdString();
                // The text is written on the making thread before the tree is handed over, and
                // before the lock is taken, so the makers parse and write in parallel.
                QString written = statement->Text();
                const std::lock_guard guard(lock);
                made.emplace_back(std::move(statement), std::move(written));
            }
            // A maker counts itself as done only after its last tree is in the vector. An empty
            // vector together with a full count therefore means that all trees have been taken.
            const std::lock_guard guard(lock);
            ++makersDone;
        });
    // Atomic because the freers count mismatches after they have released the lock.
    std::atomic<int> mismatches{0};
    for (int freer = 0; freer < Makers; ++freer)
        threads.emplace_back([&] {
            for (;;) {
                // Declared inside the loop so that the tree is freed at the end of each pass, on
                // this thread and outside the lock, while other threads go on making and freeing.
                std::pair<std::unique_ptr<TSQLStmt>, QString> next;
                {
                    const std::lock_guard guard(lock);
                    if (!made.empty()) {
                        next = std::move(made.back());
                        made.pop_back();
                    } else if (makersDone == Makers) {
                        return;
                    }
                }
                // No tree was taken but some maker is still at work, so the thread gives way and
                // looks again.
                if (!next.first) {
                    std::this_thread::yield();
                    continue;
                }
                if (next.first->Text() != next.second)
                    ++mismatches;
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(SQLClassesNodeBlocksTest, TreeOutlivesTheThreadThatParsedIt)
{
    std::unique_ptr<TSQLStmt> kept;
    QString written;
    // The temporary thread is joined at once, so the captured locals outlive it and everything it
    // wrote is visible afterwards.
    std::thread([&] {
        // Made and freed around the one that is kept, in the same blocks.
        for (const QString &text : DefinitionTexts(9, 50)) {
            QString error;
            std::unique_ptr<TSQLStmt> statement = ParseStatement(text, error);
            // Only the first of the 50 trees is moved out; the others are freed at the end of
            // their pass.
            if (!kept) {
                written = statement->Text();
                kept = std::move(statement);
            }
        }
    }).join();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->Text(), written);
    // Frees the tree on the main thread, after the thread that made it has ended.
    kept.reset();
    // Made and freed after the first thread ended, on a thread that only frees.
    QString error;
    std::unique_ptr<TSQLStmt> statement = ParseStatement(DefinitionTexts(10, 1)[0], error);
    std::thread([&statement] { statement.reset(); }).join();
    EXPECT_FALSE(statement);
}

class SQLClassesIdentifierTest : public testing::TestWithParam<IdentifierCase>
{};

TEST_P(SQLClassesIdentifierTest, IsValidIdentifier)
{
    EXPECT_EQ(IsValidIdentifier(GetParam().text), GetParam().valid);
}

// A quoted name may hold its own closing quote only when it is doubled: "odd ""name""" passes,
// "a"b" does not. Inside brackets an opening bracket is allowed but a closing one ends the name,
// so [a[b] passes and [a]b] does not. Without quotes a dollar sign may follow the first character
// but not be it.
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
    // GoogleTest's ASSERT macros need a function that returns void, so a failure is only recorded
    // here and null is returned. Callers have to check for null before they use the statement.
    EXPECT_NE(statement, nullptr) << error.toStdString();
    return statement;
}

// The lines of the nested common table expressions from level Level down, each with
// its indent: a query inside a common table expression stands four blanks further in.
void NestedCteLines(int Level, int Indent, QStringList &Lines)
{
    const QString in = QString(Indent, u' ');
    // The innermost query stands below level 300, so its indent is 300 times 4, or 1200 blanks.
    if (Level > DeepNesting) {
        Lines << in + u"SELECT 1 AS [a]"_s;
        return;
    }
    // Each level adds two lines before its inner query and three after it. With the innermost
    // line, the 300 levels make 1501 lines.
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
    // Counts down because the innermost parenthesis closes first: c300 is read right after its own
    // definition, and c1 at the very end.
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
    // The 1 selected at the innermost level has to come up through all 300 names, so the text is
    // checked for meaning as well as for layout.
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
    // With the single row a = 1 and b = 2, the CASE text gives 2, as each level takes its THEN
    // branch. In the sum, the joined string counts as 0 and each of the 300 levels adds 1, which
    // gives 300. In the last text b IN (2) holds at each level, so the result is 2.
    const QString texts[] = {
        nested(u"SELECT a, b FROM ("_s, u"SELECT 1 AS a, 2 AS b"_s, u") AS s"_s),
        u"SELECT "_s + nested(u"CASE WHEN a = 1 THEN ("_s, u"b"_s, u") ELSE 0 END"_s) + u" FROM t"_s,
        u"SELECT "_s + nested(u"(a + "_s, u"'x\ny' || b"_s, u")"_s) + u" FROM t"_s,
        // As deep as SQLite's limit of the expression depth lets it read this one.
        nested(u"SELECT b FROM t WHERE a > 0 AND b IN ("_s, u"SELECT 2"_s, u")"_s, 30),
    };
    SQLiteOracle sqlite(SQLiteOracle::Source::Bundled);
    // The table and its row must exist before the loop, because three of the four texts read from
    // t.
    ASSERT_EQ(sqlite.Exec(u"CREATE TABLE t(a, b)"_s), std::nullopt);
    ASSERT_EQ(sqlite.Exec(u"INSERT INTO t VALUES (1, 2)"_s), std::nullopt);
    for (const QString &text : texts) {
        // These texts run to thousands of characters, so only the first 60 are used to tell in a
        // message which one failed.
        SCOPED_TRACE(text.left(60).toStdString());
        const std::unique_ptr<TSQLStmt> statement = ParsedDeep(text);
        ASSERT_NE(statement, nullptr);
        const QString written = statement->Text();
        // SQLite reads the original text itself, so the expected value does not depend on the
        // parser or the writer under test.
        const auto expected = sqlite.Query(text);
        ASSERT_TRUE(expected.has_value()) << sqlite.LastError().toStdString();
        const auto value = sqlite.Query(written);
        ASSERT_TRUE(value.has_value()) << sqlite.LastError().toStdString();
        EXPECT_EQ(value->Type, expected->Type);
        EXPECT_EQ(value->Integer, expected->Integer);
        EXPECT_EQ(value->Text, expected->Text);
        const std::unique_ptr<TSQLStmt> again = ParsedDeep(written);
        ASSERT_NE(again, nullptr);
        // The text after one round is already in its final form: parsing and writing it again must
        // change nothing, including the line breaks and indents.
        EXPECT_EQ(again->Text(), written);
    }
}

} // namespace
