/*
 * Feeds SQL texts to TSQLiteParser and compares its answers with expected values. Most checks are
 * tables: a row holds a name, a text and the expected result, and a TEST_P body runs the row
 * through the parser. Lists, flags and records are first turned into short strings, so that a row
 * can state its expectation as plain text. The plain TESTs cover what a table cannot show, such as
 * setting a text twice, asking from several threads, or who owns an object after a call. The
 * identifier quote style lives outside the parser and shapes some answers, so a test that changes
 * it must restore it.
 */
#include "QtPrinters.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/Extensions.h"
#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/ParserTools.h"
#include "System/Platform/ClassRegistry.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

// The parser facade: its second try on compacted text, its token record, and the
// answers to the questions the program asks, case by case as tables.

using namespace Jorv::SQLite3;
using namespace Qt::StringLiterals;

namespace {

// The symbols of Text as the scanner reads them straight through, with positions.
std::vector<std::pair<int, int>> ScannedSymbols(const QString &Text)
{
    // The position is read right after Get, while NextSymbol still describes the symbol just
    // returned. The loop leaves before symEOF is stored, so the end marker is not part of the
    // expected list.
    TSQLiteBaseParserScanner scanner;
    scanner.Reset(Text);
    std::vector<std::pair<int, int>> symbols;
    for (int symbol = scanner.Get(); symbol != symEOF; symbol = scanner.Get())
        symbols.emplace_back(symbol, scanner.NextSymbol().Pos);
    return symbols;
}

// Builds pairs in the same shape as ScannedSymbols, so that the two vectors compare directly. An
// end marker in the parser's record would show up here as one pair too many.
std::vector<std::pair<int, int>> RecordedSymbols(const TSQLiteParser &Parser)
{
    std::vector<std::pair<int, int>> symbols;
    for (const TTokenInfo &token : Parser.Tokens())
        symbols.emplace_back(token.InputSymbol, token.Position);
    return symbols;
}

// Sets the identifier quoting for one test and puts the previous one back.
class TQuoteStyle
{
public:
    // The initialiser reads the old style before the body sets the new one. Read any later,
    // FPrevious would hold the new style and the destructor would restore nothing.
    explicit TQuoteStyle(Jorv::Data::TQuoteChars Style)
        : FPrevious(Jorv::Data::GetIdentifierQuoteChars())
    {
        Jorv::Data::SetIdentifierQuoteChars(Style);
    }
    // Runs on every way out of the scope, including the early return of a failed ASSERT, so a
    // failing test does not pass its style on to the tests after it.
    ~TQuoteStyle() { Jorv::Data::SetIdentifierQuoteChars(FPrevious); }

private:
    Jorv::Data::TQuoteChars FPrevious;
};

// --- Parsing and the token record ------------------------------------------------------

TEST(ParserTest, RecordsEveryTokenOnceInTextOrder)
{
    // The grammar peeks ahead at "t.*", a call and a schema-qualified name; the record
    // still holds each token once.
    for (const QString &text : {u"select t.*, f(a), main.t.b from main.t where x = :p"_s,
                                u"savepoint sp; release sp; attach 'x.db' as aux"_s,
                                u"select 1 +"_s}) {
        // The third text does not parse, yet its record must still match a full scan: the error
        // shows up at the end of the text, when the operand after "+" is missing, and by then the
        // symbols have been read.
        TSQLiteParser parser;
        parser.SetSQL(text);
        EXPECT_EQ(RecordedSymbols(parser), ScannedSymbols(text)) << text.toStdString();
    }
}

// The record holds what the parse read, and a parse that stops before the end of the
// text, at a statement that does not end where it should, reads no further.
TEST(ParserTest, RecordEndsWhereTheParseStopped)
{
    TSQLiteParser parser;
    parser.SetSQL(u"select 1 2 3; select 4"_s);
    EXPECT_FALSE(parser.Successful());
    // The parse stops at the "2", which cannot follow the complete expression "1". That token was
    // already read when it was refused, so it is recorded at position 9, while the "3" at 11 and
    // the second statement are not.
    const std::vector<std::pair<int, int>> read = {{symSELECT, 0}, {symIntegerLiteral, 7}, {symIntegerLiteral, 9}};
    EXPECT_EQ(RecordedSymbols(parser), read);
}

// A cached parser is shared, and the first questions about its tokens may come from
// several threads at once.
TEST(ParserTest, ThreadsAskOneParserForItsTokensAtOnce)
{
    const QString text = u"select :a, @b, $c from t where load_extension('x.so')"_s;
    // Scanned once before any thread starts, with a scanner of its own, so the expected value does
    // not depend on the parser under test.
    const std::vector<std::pair<int, int>> scanned = ScannedSymbols(text);
    // A parser can be asked for the first time only once, so each round makes a new one. Twenty
    // rounds give the threads more chances to meet in that first call.
    for (int round = 0; round < 20; ++round) {
        const auto parser = std::make_shared<TSQLiteParser>();
        parser->SetSQL(text);
        // Both vectors get their full size here and are not resized later. Each thread writes to
        // its own element, so the results need no lock and the references to them stay valid.
        std::vector<std::vector<std::pair<int, int>>> seen(4);
        std::vector<QStringList> params(seen.size());
        std::vector<std::thread> threads;
        // The index is captured by value because the loop changes it while the threads are
        // running. The rest is captured by reference, which holds because the threads are joined
        // before those variables go out of scope.
        for (size_t i = 0; i < seen.size(); ++i)
            threads.emplace_back([&, i] {
                seen[i] = RecordedSymbols(*parser);
                parser->GetParams(params[i]);
            });
        // Joining must come before the results are read. A std::thread destroyed while still
        // joinable would also end the program.
        for (std::thread &thread : threads)
            thread.join();
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i], scanned);
            EXPECT_EQ(params[i], (QStringList{u":a"_s, u"@b"_s, u"$c"_s}));
        }
    }
}

// Position and Len count QString characters, not UTF-8 bytes. "detach " takes 0 to 6, so the name
// starts at 7, and "Äux_db" has length 6 although its first letter needs two bytes in UTF-8.
TEST(ParserTest, TokenCarriesFoldedAndExactText)
{
    TSQLiteParser parser;
    parser.SetSQL(u"detach Äux_db"_s);
    // An ASSERT, because the next line indexes the second token and must not run on a shorter
    // record.
    ASSERT_EQ(parser.Tokens().size(), 2);
    const TTokenInfo &name = parser.Tokens()[1];
    EXPECT_EQ(name.InputSymbol, symIdent);
    EXPECT_EQ(name.CurrentString, u"Äux_db"_s);
    EXPECT_EQ(name.CurrentName, u"ÄUX_DB"_s);
    EXPECT_EQ(name.Position, 7);
    EXPECT_EQ(name.Len, 6);
}

// The address of the first statement is the evidence: a text equal to the current one must leave
// the statement list in place. Pointers taken from SQLList are therefore good across such a call,
// but should not be used once a different text is set.
TEST(ParserTest, SameTextAgainKeepsTheParse)
{
    TSQLiteParser parser;
    parser.SetSQL(u"savepoint a"_s);
    const TSQLStmt *first = parser.SQLList()[0];
    parser.SetSQL(u"savepoint a"_s);
    EXPECT_EQ(parser.SQLList()[0], first);
    // Differs from the current text in letter case alone. The comparison has to be exact, or the
    // parser would keep the old parse and still answer "a".
    parser.SetSQL(u"savepoint A"_s);
    EXPECT_EQ(parser.GetSavepointName(), u"A"_s);
}

// After a successful second try the parser holds two texts: SQL gives what the caller set, and
// PreprocessedSQL gives the text that parsed. The two recorded tokens, "select" and "1", show that
// the record belongs to the second try, since the first text also has the "//" and the word after
// it.
TEST(ParserTest, CompactedTextParsesWhenTheTextDoesNot)
{
    TSQLiteParser parser;
    parser.SetSQL(u"select 1 // note"_s);
    EXPECT_TRUE(parser.Successful());
    EXPECT_EQ(parser.SQL(), u"select 1 // note"_s);
    EXPECT_EQ(parser.PreprocessedSQL(), u"select 1"_s);
    EXPECT_EQ(parser.Tokens().size(), 2);
}

TEST(ParserTest, FailureKeepsTheCompactedAttempt)
{
    TSQLiteParser parser;
    parser.SetSQL(u"select  from   -- why\n t"_s);
    EXPECT_FALSE(parser.Successful());
    EXPECT_EQ(parser.PreprocessedSQL(), u"select from t"_s);
    EXPECT_TRUE(parser.ErrorMessage().startsWith(u"    1  select from t\r\n"_s));
    EXPECT_FALSE(parser.FriendlyErrorMessage().isEmpty());
}

// --- Empty texts -----------------------------------------------------------------------

struct TEmptyCase
{
    // Also serves as the test's name suffix, so it must be unique within its table and use just
    // letters, digits and underscores, as gtest requires. The same holds for the Name of the other
    // case structs below.
    const char *Name;
    QString Text;
};

// gtest finds this overload by argument-dependent lookup, so it has to stay in the namespace of
// the type. Without it a failure would print the struct as raw bytes.
void PrintTo(const TEmptyCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class ParserEmptyText : public testing::TestWithParam<TEmptyCase>
{};

// Through the cache, as the program asks: the text is trimmed first, so nothing is
// parsed at all.
TEST_P(ParserEmptyText, AnswersNothing)
{
    // The shared pointer is kept in a local for the whole test, because the reference on the next
    // line does not keep the parser alive.
    const auto parser = TSQLiteParser::GetParser(GetParam().Text);
    const ISQLiteParser &p = *parser;
    EXPECT_TRUE(p.Successful());
    EXPECT_TRUE(p.GetTokens().isEmpty());
    EXPECT_EQ(p.GetSQLCommand(), scUnknown);
    EXPECT_EQ(p.GetMainSQLCommand(), scUnknown);
    EXPECT_EQ(p.GetMainStmt(), nullptr);
    EXPECT_TRUE(p.GetErrorMessage().isEmpty());
    EXPECT_TRUE(p.GetFriendlyErrorMessage().isEmpty());
    // Every flag has to be false, not raise, although there is no statement to look at.
    for (bool answer : {p.HasOrderBy(), p.HasExpressionColumns(), p.IsSelectSQL(), p.IsRollbackSQL(),
                        p.IsAlterSQL(), p.IsExplainSQL(), p.IsCompoundSelect(), p.IsWithoutRowID(),
                        p.IsStrict(), p.IsLoadExtension(), p.IsSimpleSelect()})
        EXPECT_FALSE(answer);
    for (const QString &answer : {p.GetOrderBy(), p.GetFirstTableName(), p.GetSavepointName(),
                                  p.GetDatabaseName(), p.GetPrimaryKeyColumns()})
        EXPECT_TRUE(answer.isEmpty());
    EXPECT_TRUE(p.GetEncryptionKey().isEmpty());
    EXPECT_EQ(p.GetTableCount(), 0);
    // One list goes to both calls. Neither may add anything, so a single check at the end covers
    // the two.
    QStringList list;
    p.GetTableNames(list);
    p.GetParams(list);
    EXPECT_TRUE(list.isEmpty());
    // The outputs start with text in them, so the check passes only if the call clears them. Empty
    // variables would hide a call that returns without touching its arguments.
    QString selectClause = u"x"_s, tail = u"y"_s;
    p.SplitSelectStatement(selectClause, tail);
    EXPECT_TRUE(selectClause.isEmpty() && tail.isEmpty());
    // Each list starts with one default record for the same reason: GetFieldInfo has to empty what
    // it is given, even when it finds nothing to describe.
    TFieldInfoRecs fields(1);
    TTableInfoRecs tables(1);
    p.GetFieldInfo(fields, tables);
    EXPECT_TRUE(fields.isEmpty() && tables.isEmpty());
    TExtensionList extensions;
    p.GetExtensionInfo(extensions);
    EXPECT_EQ(extensions.Count(), 0);
}

// The second text holds the control character 1, which QString::trimmed does not count as white
// space. The row passes only if the trimming in front of the cache drops control characters as
// well.
const TEmptyCase EmptyCases[] = {
    {"Nothing", {}},
    {"BlanksAndControls", u" \t\r\n\x01 "_s},
};

// The lambda supplies the name suffix. Without it gtest would number the tests, and inserting a
// row would rename those after it.
INSTANTIATE_TEST_SUITE_P(Parser, ParserEmptyText, testing::ValuesIn(EmptyCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// Set directly, blanks are parsed, and the grammar wants a statement; the questions
// still answer nothing.
TEST(ParserTest, BlankTextSetDirectlyFailsButAnswersNothing)
{
    // No cache is involved here, so the blanks reach the grammar. The parser is then in the failed
    // state with no statement, and the questions have to cope with that as they do with an empty
    // text.
    TSQLiteParser parser;
    parser.SetSQL(u"  \r\n"_s);
    EXPECT_FALSE(parser.Successful());
    EXPECT_EQ(parser.GetSQLCommand(), scUnknown);
    EXPECT_EQ(parser.GetMainStmt(), nullptr);
    EXPECT_FALSE(parser.IsSimpleSelect());
    QString selectClause, tail;
    parser.SplitSelectStatement(selectClause, tail);
    EXPECT_TRUE(selectClause.isEmpty());
}

// --- Questions answered with a text or a flag ------------------------------------------

struct TAnswerCase
{
    const char *Name;
    QString Text;
    // A std::function, so a row can use one of the shared lambdas below or bring its own. It takes
    // the interface, which keeps the table to questions the program can ask through ISQLiteParser.
    std::function<QString(const ISQLiteParser &)> Question;
    // Questions with other result types are converted to text first. A null QString equals an
    // empty one here, so a row cannot tell the two apart.
    QString Answer;
};

void PrintTo(const TAnswerCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class ParserAnswers : public testing::TestWithParam<TAnswerCase>
{};

// Whether the parse succeeded is not checked separately; a text that fails to parse shows up
// through a wrong answer. The text is added to the failure message because PrintTo gives just the
// row's name.
TEST_P(ParserAnswers, AreThoseOfTheText)
{
    TSQLiteParser parser;
    parser.SetSQL(GetParam().Text);
    EXPECT_EQ(GetParam().Question(parser), GetParam().Answer) << GetParam().Text.toStdString();
}

// Words rather than digits, so that two flags can be joined in one answer: "truefalse" means that
// the first holds and the second does not.
QString Flag(bool Value)
{
    return Value ? u"true"_s : u"false"_s;
}

// The number is compared with another result of this function, so the rows do not depend on the
// numeric values of the enum.
QString Command(TSQLCommand Value)
{
    return QString::number(int(Value));
}

// These lambdas must be defined above AnswerCases. Objects at namespace scope are initialised in
// the order of their definitions within a file, and the table copies them into its rows.
const auto SimpleSelect = [](const ISQLiteParser &P) { return Flag(P.IsSimpleSelect()); };
const auto SavepointName = [](const ISQLiteParser &P) { return P.GetSavepointName(); };
const auto DatabaseName = [](const ISQLiteParser &P) { return P.GetDatabaseName(); };
const auto PrimaryKey = [](const ISQLiteParser &P) { return P.GetPrimaryKeyColumns(); };
const auto OrderBy = [](const ISQLiteParser &P) { return P.GetOrderBy(); };
// The bar marks the cut. "select a, b |from t where c = 1" shows that the blank before "from"
// stays with the select clause, and a lone bar means that both parts came back empty.
const auto Split = [](const ISQLiteParser &P) {
    QString selectClause, tail;
    P.SplitSelectStatement(selectClause, tail);
    return selectClause + u'|' + tail;
};
// The list is joined in the order given, so both the order of the parameters and a repeated name
// are visible in the answer.
const auto Params = [](const ISQLiteParser &P) {
    QStringList params;
    P.GetParams(params);
    return params.join(u' ');
};
// Names are joined by a blank. A name that itself has a blank stays readable because it comes back
// quoted, as in "main.t1 [my t] t3".
const auto Tables = [](const ISQLiteParser &P) {
    QStringList tables;
    P.GetTableNames(tables);
    return tables.join(u' ');
};

// How far a question looks differs, and the rows pin that down. HasOrderBy and
// HasExpressionColumns also see later statements, while GetOrderBy and GetSavepointName answer for
// the first one: "select 1; select a from t order by a" gives "true" followed by an empty clause.
// Table names come from the selects of the whole text, so "delete from t2" adds none. Names are
// not made unique: "from t1, t1 join t2" counts 3, hence "t13", the first name followed by the
// count.
const TAnswerCase AnswerCases[] = {
    {"SimpleWithJoinAndStar", u"select a, t.b, * from t join u on t.x = u.x"_s, SimpleSelect, u"true"_s},
    {"NotSimpleComputed", u"select a + 1 from t"_s, SimpleSelect, u"false"_s},
    {"NotSimpleDistinct", u"select distinct a from t"_s, SimpleSelect, u"false"_s},
    {"NotSimpleGrouped", u"select a from t group by a"_s, SimpleSelect, u"false"_s},
    {"NotSimpleUnion", u"select a from t union select b from u"_s, SimpleSelect, u"false"_s},
    {"NotSimpleSubquery", u"select (select 1)"_s, SimpleSelect, u"false"_s},
    {"NotSimpleSubqueryInWhere", u"select a from t where a in (select b from u)"_s, SimpleSelect, u"false"_s},
    {"NotSimpleWith", u"with x as (select 1) select * from x"_s, SimpleSelect, u"false"_s},
    {"NotSimpleInsert", u"insert into t values (1)"_s, SimpleSelect, u"false"_s},

    {"SplitAtFrom", u"select a, b from t where c = 1"_s, Split, u"select a, b |from t where c = 1"_s},
    {"SplitWithoutFrom", u"select 1, 2"_s, Split, u"select 1, 2|"_s},
    {"SplitNotASelect", u"delete from t"_s, Split, u"|"_s},
    {"SplitCompactedText", u"select a // b\nfrom t"_s, Split, u"select a |from t"_s},

    {"CommandOfWith", u"with x as (select 1) select * from x"_s,
     [](const ISQLiteParser &P) { return Command(P.GetSQLCommand()) + u' ' + Command(P.GetMainSQLCommand()); },
     Command(scWith) + u' ' + Command(scSelect)},
    {"WithSelectIsSelect", u"with x as (select 1) select * from x"_s,
     [](const ISQLiteParser &P) { return Flag(P.IsSelectSQL()) + Flag(P.IsCompoundSelect()); },
     u"truefalse"_s},
    {"CompoundSelect", u"select 1 union all select 2"_s,
     [](const ISQLiteParser &P) { return Flag(P.IsCompoundSelect()); }, u"true"_s},
    {"ExplainQueryPlan", u"explain query plan select 1"_s,
     [](const ISQLiteParser &P) { return Flag(P.IsExplainSQL()) + Flag(P.IsSelectSQL()); }, u"truefalse"_s},
    {"RollbackTo", u"rollback to sp1"_s,
     [](const ISQLiteParser &P) { return Flag(P.IsRollbackSQL()) + P.GetSavepointName(); }, u"truesp1"_s},
    {"AlterTable", u"alter table t add column c"_s,
     [](const ISQLiteParser &P) { return Flag(P.IsAlterSQL()); }, u"true"_s},

    {"Savepoint", u"savepoint [my sp]"_s, SavepointName, u"[my sp]"_s},
    {"Release", u"release savepoint sp2"_s, SavepointName, u"sp2"_s},
    {"RollbackWithoutTo", u"rollback"_s, SavepointName, QString()},
    {"SavepointOfOtherStatement", u"detach sp"_s, SavepointName, QString()},
    {"SavepointOfFirstStatementOnly", u"begin; savepoint sp"_s, SavepointName, QString()},
    {"AttachedDatabase", u"attach 'f.db' as \"Aux\""_s, DatabaseName, u"\"Aux\""_s},
    {"DetachedDatabase", u"detach database aux"_s, DatabaseName, u"aux"_s},
    {"EncryptionKey", u"attach 'f.db' as aux key 'secret'"_s,
     [](const ISQLiteParser &P) { return QString::fromLatin1(P.GetEncryptionKey()); }, u"secret"_s},

    {"PrimaryKeyOfTable", u"create table t (a, b, primary key (b, a))"_s, PrimaryKey, u"b;a"_s},
    {"PrimaryKeyOfColumn", u"create table t (a integer primary key, b)"_s, PrimaryKey, u"a"_s},
    {"PrimaryKeyQuotedWhenNeeded", u"create table t (\"a b\", c, primary key (c, \"a b\"))"_s, PrimaryKey,
     u"c;[a b]"_s},
    {"NoPrimaryKey", u"create table t (a, b)"_s, PrimaryKey, QString()},
    {"WithoutRowidAndStrict", u"create table t (a int primary key) without rowid, strict"_s,
     [](const ISQLiteParser &P) { return Flag(P.IsWithoutRowID()) + Flag(P.IsStrict()); }, u"truetrue"_s},

    {"OrderByTerms", u"select a from t order by a desc, b"_s, OrderBy, u"[a] desc, [b]"_s},
    {"NoOrderBy", u"select a from t"_s, OrderBy, QString()},
    {"OrderByOfALaterStatement", u"select 1; select a from t order by a"_s,
     [](const ISQLiteParser &P) { return Flag(P.HasOrderBy()) + P.GetOrderBy(); }, u"true"_s},
    {"ExpressionColumnOfALaterStatement", u"select a from t; select a * 2 from t"_s,
     [](const ISQLiteParser &P) { return Flag(P.HasExpressionColumns()); }, u"true"_s},
    {"CompoundCoresNotExamined", u"select a from t union select a * 2 from t"_s,
     [](const ISQLiteParser &P) { return Flag(P.HasExpressionColumns()); }, u"false"_s},

    {"ParamsInOrderWithRepeats", u"select ?, ?3, :name, @name, $name, :name from t"_s, Params,
     u"? ?3 :name @name $name :name"_s},
    {"LoadExtension", u"select LOAD_Extension('x')"_s,
     [](const ISQLiteParser &P) { return Flag(P.IsLoadExtension()); }, u"true"_s},
    {"LoadExtensionAsString", u"select 'load_extension'"_s,
     [](const ISQLiteParser &P) { return Flag(P.IsLoadExtension()); }, u"false"_s},

    {"TablesOfJoinAndDirectSubquery",
     u"select * from main.t1 a join [my t] b on a.x = b.x where y in (select y from t3)"_s, Tables,
     u"main.t1 [my t] t3"_s},
    {"SubqueryInsideAndIsNotVisited", u"select * from t1 where z = 1 and y in (select y from t3)"_s, Tables,
     u"t1"_s},
    {"TablesOfCompoundsAndNesting",
     u"select * from (t1, (select * from t2) s) union select * from ((t3 join t4)) natural join t1"_s,
     Tables, u"t1 t2 t3 t4 t1"_s},
    {"TablesOfWithAreNone", u"with x as (select * from t1) select * from x"_s, Tables, QString()},
    {"TablesOfTableFunctionAreNone", u"select * from json_each('[1]')"_s, Tables, QString()},
    {"TablesOfEveryStatement", u"select * from t1; delete from t2; select * from t3"_s, Tables,
     u"t1 t3"_s},
    {"FirstTableAndCount", u"select * from t1, t1 join t2"_s,
     [](const ISQLiteParser &P) { return P.GetFirstTableName() + QString::number(P.GetTableCount()); },
     u"t13"_s},
};

INSTANTIATE_TEST_SUITE_P(Parser, ParserAnswers, testing::ValuesIn(AnswerCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST(ParserTest, TableNamesFollowTheQuoteSetting)
{
    // Must be in force when the names are asked for. The first name changes from brackets to
    // double quotes because its blank needs quoting, while "t1" loses the quotes it was typed with
    // because it needs none.
    TQuoteStyle style(Jorv::Data::qcDoubleQuotes);
    TSQLiteParser parser;
    parser.SetSQL(u"select * from [my t] join main.\"t1\""_s);
    QStringList tables;
    parser.GetTableNames(tables);
    EXPECT_EQ(tables, (QStringList{u"\"my t\""_s, u"main.t1"_s}));
}

TEST(ParserTest, TableNamesAreAppended)
{
    TSQLiteParser parser;
    parser.SetSQL(u"select * from t"_s);
    // The entry put in first has to survive in front of the new one. A caller that wants just the
    // names of one text must pass an empty list.
    QStringList tables{u"kept"_s};
    parser.GetTableNames(tables);
    EXPECT_EQ(tables, (QStringList{u"kept"_s, u"t"_s}));
}

// --- Field and table records -----------------------------------------------------------

QString Describe(const TFieldInfoRec &Field)
{
    // Both names go in with one call, so a percent marker inside the field name is not filled with
    // the alias. "t.b as x" over the single table t becomes "b/x/0"; a missing alias leaves its
    // place empty, and index -1 stands for a column with no table found.
    return u"%1/%2/%3"_s.arg(Field.FieldName, Field.FieldAlias).arg(Field.TableIndex);
}

QString Describe(const TTableInfoRec &Table)
{
    // A missing part leaves its place empty: "t a" becomes "/t/a" and "main.u" becomes "main/u/".
    return u"%1/%2/%3"_s.arg(Table.DatabaseName, Table.TableName, Table.TableAlias);
}

struct TFieldInfoCase
{
    const char *Name;
    QString Text;
    // In the format of Describe and in the order of the select list, since the lists are compared
    // element by element.
    QStringList Fields;
    QStringList Tables;
};

void PrintTo(const TFieldInfoCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class ParserFieldInfo : public testing::TestWithParam<TFieldInfoCase>
{};

// The index at the end of a field text refers to a place in the table list of the same call, so
// the two expected lists of a row have to be read together.
TEST_P(ParserFieldInfo, DescribesColumnsAndTables)
{
    TSQLiteParser parser;
    parser.SetSQL(GetParam().Text);
    TFieldInfoRecs fields;
    TTableInfoRecs tables;
    parser.GetFieldInfo(fields, tables);
    QStringList fieldTexts, tableTexts;
    for (const TFieldInfoRec &field : fields)
        fieldTexts.append(Describe(field));
    for (const TTableInfoRec &table : tables)
        tableTexts.append(Describe(table));
    EXPECT_EQ(fieldTexts, GetParam().Fields);
    EXPECT_EQ(tableTexts, GetParam().Tables);
}

// In AliasesAndSchemas the tables are 0 for "t a", 1 for "main.u" and 2 for "[my v] b". So "a.x"
// gets 0, "main.u.y" gets 1 and "b.*" gets 2. The bare star and the unqualified "z" get -1 because
// several tables could be meant, and "q.w" gets -1 because no table is called q. In the next row
// "t.a" finds table 0 by its name although it has the alias x, and "[U]" finds u without regard to
// case or quotes. Two statements, or a leading "with", give two empty lists.
const TFieldInfoCase FieldInfoCases[] = {
    // With one table every column belongs to it.
    {"OneTable", u"select a, t.b as x, s.t.c, 1, f(a) from t"_s,
     {u"a//0"_s, u"b/x/0"_s, u"c//0"_s, u"//0"_s}, {u"/t/"_s}},
    {"AliasesAndSchemas",
     u"select a.x, main.u.y, b.*, *, \"z\" \"Zed\", q.w from t a, main.u join [my v] b"_s,
     {u"x//0"_s, u"y//1"_s, u"*//2"_s, u"*//-1"_s, u"z/Zed/-1"_s, u"w//-1"_s},
     {u"/t/a"_s, u"main/u/"_s, u"/[my v]/b"_s}},
    {"TableNameWhenNoAliasMatches", u"select t.a, [U].b from t x, u"_s, {u"a//0"_s, u"b//1"_s},
     {u"/t/x"_s, u"/u/"_s}},
    {"TablesOfNestedSources", u"select * from (select * from t, u), (v join w)"_s, {u"*//-1"_s},
     {u"/t/"_s, u"/u/"_s, u"/v/"_s, u"/w/"_s}},
    {"WhereAndCompoundsAddNoTables", u"select a from t where a in (select a from u) union select b from v"_s,
     {u"a//0"_s}, {u"/t/"_s}},
    {"TwoStatements", u"select a from t; select b from u"_s, {}, {}},
    {"NotASelect", u"with x as (select 1) select * from x"_s, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Parser, ParserFieldInfo, testing::ValuesIn(FieldInfoCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// --- The builder's output --------------------------------------------------------------

TEST(ParserTest, BuilderOutputLosesTheSchemaBeforeTableStar)
{
    TSQLiteParser parser;
    parser.SetSQL(u"select main.t.*, aux.u.* from main.t, aux.u"_s);
    // The expected text goes through FormatSQLScript too, so the test does not depend on layout.
    // The schema is dropped before the stars, "main.t.*" to "t.*", but stays in the from clause,
    // where it still selects the table.
    EXPECT_EQ(parser.PostProcessBuilderOutput(), FormatSQLScript(u"select t.*, u.* from main.t, aux.u"_s));
    // The rewriting shows in the returned text alone; the text the parser was given stays as it
    // was.
    EXPECT_EQ(parser.SQL(), u"select main.t.*, aux.u.* from main.t, aux.u"_s);
}

// There is no star column to rewrite here, so "main" stays and the result is the plain formatting.
TEST(ParserTest, BuilderOutputOfOtherStatementsIsFormatted)
{
    TSQLiteParser parser;
    parser.SetSQL(u"delete from main.t"_s);
    EXPECT_EQ(parser.PostProcessBuilderOutput(), FormatSQLScript(u"delete from main.t"_s));
}

TEST(ParserTest, BuilderOutputThatDoesNotParseRaises)
{
    TSQLiteParser parser;
    // Stands outside the throw check on purpose of the contract: setting a bad text does not
    // raise, and the error comes when the output is asked for.
    parser.SetSQL(u"select main.t.* from"_s);
    EXPECT_ANY_THROW(parser.PostProcessBuilderOutput());
}

// --- Extensions ------------------------------------------------------------------------

struct TExtensionCase
{
    const char *Name;
    QString Text;
    QStringList Added; // file|entry point
};

void PrintTo(const TExtensionCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class ParserExtensionInfo : public testing::TestWithParam<TExtensionCase>
{};

// Turns the list into "file|entry point" strings in list order. An empty right half means that the
// extension has no entry point.
TEST_P(ParserExtensionInfo, AddsWhatTheTextLoads)
{
    TSQLiteParser parser;
    parser.SetSQL(GetParam().Text);
    TExtensionList extensions;
    parser.GetExtensionInfo(extensions);
    QStringList added;
    for (qsizetype i = 0; i < extensions.Count(); ++i) {
        const TSQLiteExtension *extension = extensions.Items(i);
        // An extension found in a text must not be marked automatic. The flag counts when
        // TExtensionList looks for duplicates, as the list test below shows.
        EXPECT_FALSE(extension->Auto());
        added.append(extension->FileName() + u'|' + extension->EntryPoint());
    }
    EXPECT_EQ(added, GetParam().Added);
}

// Arguments count when they are string literals. With ":p" as entry point the file is still added,
// with an empty entry point, but with ":f" as file nothing is. In EqualOnesOnce the second call
// equals the first, because entry points ignore case, and the first spelling "x" stays; the third
// has no entry point and is a different one. The last two texts end right after the name or the
// bracket, where the search for arguments must not run past the last token.
const TExtensionCase ExtensionCases[] = {
    {"FileAndEntryPoint", u"select load_extension('ext.dll', 'init')"_s, {u"ext.dll|init"_s}},
    {"FileOnly", u"select load_extension('ext.dll')"_s, {u"ext.dll|"_s}},
    {"QuotesUndoubled", u"select load_extension('it''s.dll', 'in''it')"_s, {u"it's.dll|in'it"_s}},
    {"EntryPointNotALiteral", u"select load_extension('ext.dll', :p)"_s, {u"ext.dll|"_s}},
    {"FileNotALiteral", u"select load_extension(:f)"_s, {}},
    {"EqualOnesOnce", u"select load_extension('a.so', 'x'), LOAD_EXTENSION('a.so', 'X'), load_extension('a.so')"_s,
     {u"a.so|x"_s, u"a.so|"_s}},
    {"FileNamesKeepTheirCase", u"select load_extension('a.so'), load_extension('A.so')"_s,
     {u"a.so|"_s, u"A.so|"_s}},
    {"LastTokenIsTheName", u"select load_extension"_s, {}},
    {"CallCutShort", u"select load_extension("_s, {}},
};

INSTANTIATE_TEST_SUITE_P(Parser, ParserExtensionInfo, testing::ValuesIn(ExtensionCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST(ExtensionListTest, KeepsOneOfEachAndLeavesDuplicatesWithTheCaller)
{
    // Returns a unique_ptr because Add works on the caller's pointer, and the test needs to see
    // what Add leaves in it.
    const auto make = [](const QString &File, const QString &Entry, bool Auto) {
        auto extension = std::make_unique<TSQLiteExtension>();
        extension->SetFileName(File);
        extension->SetEntryPoint(Entry);
        extension->SetAuto(Auto);
        return extension;
    };
    TExtensionList list;
    auto first = make(u"Ext.so"_s, u"init"_s, false);
    EXPECT_EQ(list.Add(first), 0);
    // A successful Add returns the index and takes the object, leaving the caller's pointer null.
    // A refused one returns -1 and leaves the object with the caller, who can go on using it or
    // let it be destroyed.
    EXPECT_EQ(first, nullptr);
    auto same = make(u"Ext.so"_s, u"INIT"_s, false);
    EXPECT_EQ(list.Add(same), -1);
    ASSERT_NE(same, nullptr);
    // File and entry point match the first one, but the automatic flag differs, so it counts as a
    // new entry.
    auto automatic = make(u"Ext.so"_s, u"init"_s, true);
    EXPECT_EQ(list.Add(automatic), 1);
    auto otherFile = make(u"ext.so"_s, u"init"_s, false);
    EXPECT_EQ(list.Add(otherFile), 2);
    EXPECT_EQ(list.Count(), 3);
    // Two entries match this file and entry point, at 0 and 1, and the first is returned. The file
    // is compared with case, the entry point without.
    EXPECT_EQ(list.Find(u"Ext.so"_s, u"Init"_s), list.Items(0));
    EXPECT_EQ(list.Find(u"ext.so"_s, u"INIT"_s), list.Items(2));
    EXPECT_EQ(list.Find(u"EXT.SO"_s, u"init"_s), nullptr);
    // An empty entry point is a value to match, not a wildcard.
    EXPECT_EQ(list.Find(u"Ext.so"_s, QString()), nullptr);
    // Three entries have the indexes 0 to 2, so 3 is the first one out of range.
    EXPECT_ANY_THROW(list.Items(3));
}

TEST(ExtensionListTest, ExtensionIsCreatedByClassName)
{
    const QMetaObject *cls = Jorv::System::FindClass(u"tsqliteextension"_s);
    ASSERT_EQ(cls, &TSQLiteExtension::staticMetaObject);
    // newInstance finds a constructor by its argument types, so the argument has to be passed as
    // QObject *. It returns null when none fits. With no parent given, the unique_ptr is the sole
    // owner.
    std::unique_ptr<QObject> object(cls->newInstance(Q_ARG(QObject *, nullptr)));
    ASSERT_NE(object, nullptr);
    // setProperty with a name the class does not declare would quietly create a dynamic property.
    // Reading the values back through the getters shows that the declared ones were set.
    object->setProperty("FileName", u"x.so"_s);
    object->setProperty("Auto", true);
    auto *extension = qobject_cast<TSQLiteExtension *>(object.get());
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->FileName(), u"x.so"_s);
    EXPECT_TRUE(extension->Auto());
}

// --- Filters ---------------------------------------------------------------------------

struct TFilterCase
{
    const char *Name;
    QString Filter;
    // Fields the conversion must not handle: a filter that mentions one of them gives an empty
    // result. The match ignores case and quotes, so "[birthday]" is caught by "BIRTHDAY".
    QStringList Names;
    // "Name <> null and Age = 3" is read from the left: first Name against null, then "and Age",
    // then "= 3", which gives "((Name IS NOT null) and Age) = 3". The outermost operation gets no
    // parentheses, and null keeps the case it was typed in.
    QString Result;
};

void PrintTo(const TFilterCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class ParserFilterConversion : public testing::TestWithParam<TFilterCase>
{};

TEST_P(ParserFilterConversion, WritesTheFilterLanguagesReading)
{
    EXPECT_EQ(ConvertFilterExpressionToSQLite(GetParam().Filter, GetParam().Names), GetParam().Result);
}

// The filter language groups every operator from the left at one precedence; the SQL
// text says so with parentheses.
const TFilterCase FilterCases[] = {
    {"EqualNull", u"Name = NULL"_s, {}, u"Name IS NULL"_s},
    {"NotEqualNullBeforeMore", u"Name <> null and Age = 3"_s, {},
     u"((Name IS NOT null) and Age) = 3"_s},
    // The new words stay apart from their neighbours.
    {"TwoRewritesWithoutBlanks", u"a=null or b<>NULL"_s, {}, u"((a IS null) or b) IS NOT NULL"_s},
    {"EqualTrueStays", u"Active = TRUE"_s, {}, u"Active = TRUE"_s},
    // "!" begins an identifier, which ends the filter after Name.
    {"BangEndsTheFilter", u"Name != NULL"_s, {}, u"Name"_s},
    // The second "=" compares the Null of the first comparison with NULL.
    {"DoubleEqualIsTwoComparisons", u"Name == NULL"_s, {}, u"(Name = NULL) IS NULL"_s},
    {"NamedFieldGivesNothing", u"Birthday > '2020-01-01'"_s, {u"Birthday"_s}, QString()},
    {"NamedFieldWithoutCaseOrQuotes", u"[birthday] > 1"_s, {u"BIRTHDAY"_s}, QString()},
    {"EmptyFilter", QString(), {}, QString()},
};

INSTANTIATE_TEST_SUITE_P(Parser, ParserFilterConversion, testing::ValuesIn(FilterCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

} // namespace
