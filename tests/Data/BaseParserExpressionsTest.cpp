/*
 * Checks how the parser handles expressions: the tree it builds, the first error it reports, its
 * behaviour at extreme length and depth, and the SQL it writes back. Tree checks turn the nodes
 * into a compact string with Dump and compare that with an expected one. TTestGrammar parses
 * either whole statements or, when given a TRule, a single grammar rule whose result is then read
 * from its members. SQLiteOracle runs texts in the bundled SQLite, to confirm that refused texts
 * are ungrammatical there too and that rewritten statements mean the same. Most checks are tables
 * of named cases, so a new form usually needs just a new row.
 */
#include "QtPrinters.h"

#include "BaseParserTestGrammar.h"
#include "SQLiteOracle.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace BaseParserTest;
using namespace Qt::StringLiterals;
using Jorv::SQLite3::SQLClasses::TSQLToken;

namespace {

// Declared ahead because DumpItems and Dump call each other.
QString Dump(const TSQLBase *Node);

// Joins the items with one blank, so an empty list gives an empty string and a list's braces or
// brackets are left to the caller.
QString DumpItems(const TSQLBaseItemList &Items)
{
    QStringList parts;
    for (const auto &item : Items)
        parts << Dump(item.get());
    return parts.join(u' ');
}

// An item as kind:text, punctuation bare; a nested expression in braces.
QString Dump(const TSQLBase *Node)
{
    if (const auto *item = dynamic_cast<const TSQLItem *>(Node)) {
        // Indexed by the numeric value of the token, so the entries must stay in the order of that
        // enumeration and cover every value an item can have. The four nullptr entries stand for
        // tokens shown by their text alone, such as "(" and ",".
        static const char *const kinds[] = {"none",  "unknown", "int",   "float", "str",  "blob",
                                            "kw",    "op",      "num",   "coll",  "param", "id",
                                            nullptr, nullptr,   nullptr, nullptr, "fn",   "all"};
        const char *kind = kinds[int(item->SQLToken())];
        return kind ? QString::fromLatin1(kind) + u':' + item->Value() : item->Value();
    }
    if (const auto *expr = dynamic_cast<const TExpr *>(Node))
        return u'{' + DumpItems(expr->Items()) + u'}';
    if (const auto *window = dynamic_cast<const TWindowDefn *>(Node))
        return u"window["_s + DumpItems(window->Items()) + u']';
    // The three parts always appear in this order, with "-" for an absent one: "y DESC" gives
    // term({id:y} - DESC -).
    if (const auto *term = dynamic_cast<const TOrderingTerm *>(Node)) {
        QString text = u"term("_s + Dump(term->Expr());
        for (const QString &part : {term->Collate(), term->OrderDir(), term->NullsOrder()})
            text += u' ' + (part.isEmpty() ? u"-"_s : part);
        return text + u')';
    }
    // Without a message the part after the comma stays empty: raise(ignore) gives "raise(ignore,
    // )".
    if (const auto *raise = dynamic_cast<const TRaise *>(Node))
        return u"raise("_s + raise->RaiseKind() + u", "_s + raise->ErrorMessage() + u')';
    // Subqueries are reduced to one word: these tests check where a SELECT sits in the expression,
    // not what it contains.
    if (dynamic_cast<const TSelectStmt *>(Node))
        return u"select"_s;
    if (dynamic_cast<const TWithStmt *>(Node))
        return u"with"_s;
    // Reached for any other node type and also for a null pointer, since dynamic_cast of null
    // gives null. A missing node thus shows up as a mismatch instead of a crash.
    return u"?"_s;
}

struct TExprCase
{
    // Becomes the last part of the test's name, so it must be unique in its table and made of
    // letters, digits or underscores.
    const char *Name;
    QString Text;
    QString Items; // the top expression's items, without its braces
};

// GoogleTest finds this by the type's namespace and prints the case name in place of the raw bytes
// of the struct.
void PrintTo(const TExprCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class BaseParserExpressionItems : public testing::TestWithParam<TExprCase>
{};

TEST_P(BaseParserExpressionItems, ListsItsItemsInTextOrder)
{
    TTestGrammar parser;
    parser.ParseText(u"SELECT "_s + GetParam().Text);
    ASSERT_TRUE(parser.Successful()) << parser.ErrorMessage().toStdString();
    // Must stop the test here, because the next line dereferences the pointer.
    ASSERT_NE(parser.FirstExpr(), nullptr);
    EXPECT_EQ(DumpItems(parser.FirstExpr()->Items()), GetParam().Items);
}

// The tree does not express precedence: a binary operator's right side is a nested expression that
// takes the rest of the chain, so "a AND b OR c" gives a, AND, {b OR {c}}. Prefix operators and
// tails stay flat in the list of their operand, as in "x NOTNULL IN (1) = 0", where just the 1 and
// the 0 are nested. The lower bound of BETWEEN ends at the first AND that it does not need itself:
// in "x BETWEEN y BETWEEN 1 AND 2 AND 3" the inner BETWEEN takes the first AND and the outer one
// the second.
const TExprCase ExprCases[] = {
    {"RightSidesNest", u"a + b * c"_s, u"id:a op:+ {id:b op:* {id:c}}"_s},
    {"AndOrChain", u"a AND b OR c"_s, u"id:a kw:AND {id:b kw:OR {id:c}}"_s},
    {"PrefixOperatorsInAnyOrder", u"NOT - ~ - x"_s, u"kw:NOT op:- op:~ op:- id:x"_s},
    {"NegativeNumberIsTwoItems", u"-1"_s, u"op:- int:1"_s},
    {"NotNull", u"x NOT NULL"_s, u"id:x kw:NOT kw:NULL"_s},
    {"IsNull", u"x ISNULL"_s, u"id:x kw:ISNULL"_s},
    {"IsNotDistinctFrom", u"x IS NOT DISTINCT FROM y"_s, u"id:x kw:IS kw:NOT kw:DISTINCT kw:FROM {id:y}"_s},
    {"BareNullTail", u"x NULL"_s, u"id:x kw:NULL"_s},
    {"BareTrueTail", u"x TRUE"_s, u"id:x kw:TRUE"_s},
    {"NotFalseTail", u"x NOT FALSE"_s, u"id:x kw:NOT kw:FALSE"_s},
    {"DistinctFrom", u"x DISTINCT FROM y"_s, u"id:x kw:DISTINCT kw:FROM {id:y}"_s},
    {"Between", u"x BETWEEN -1 AND 1"_s, u"id:x kw:BETWEEN {op:- int:1} kw:AND {int:1}"_s},
    {"BetweenParenthesisedBound", u"x NOT BETWEEN (a + 1) AND b"_s,
     u"id:x kw:NOT kw:BETWEEN {( {id:a op:+ {int:1}} )} kw:AND {id:b}"_s},
    {"CollateInTheRightSide", u"a = b COLLATE NOCASE"_s, u"id:a op:= {id:b kw:COLLATE coll:NOCASE}"_s},
    {"CollateClausesStayWithTheirOperand", u"x = y COLLATE a COLLATE b AND z"_s,
     u"id:x op:= {id:y kw:COLLATE coll:a kw:COLLATE coll:b kw:AND {id:z}}"_s},
    {"OperatorAfterCollate", u"a COLLATE nocase = 'x'"_s, u"id:a kw:COLLATE coll:nocase op:= {str:'x'}"_s},
    {"TailsFollowEachOther", u"x NOTNULL IN (1) = 0"_s, u"id:x kw:NOTNULL kw:IN ( {int:1} ) op:= {int:0}"_s},
    {"ArithmeticLowerBoundOfBetween", u"x BETWEEN y + 1 AND y + 2"_s,
     u"id:x kw:BETWEEN {id:y op:+ {int:1}} kw:AND {id:y op:+ {int:2}}"_s},
    {"BetweenInALowerBoundTakesTheFirstAnd", u"x BETWEEN y BETWEEN 1 AND 2 AND 3"_s,
     u"id:x kw:BETWEEN {id:y kw:BETWEEN {int:1} kw:AND {int:2}} kw:AND {int:3}"_s},
    {"LikeWithEscape", u"x LIKE 'a%' ESCAPE '!' AND y"_s,
     u"id:x kw:LIKE {str:'a%'} kw:ESCAPE {str:'!' kw:AND {id:y}}"_s},
    {"EscapeGoesToTheInnermostLike", u"a LIKE b LIKE c ESCAPE d ESCAPE e"_s,
     u"id:a kw:LIKE {id:b kw:LIKE {id:c} kw:ESCAPE {id:d}} kw:ESCAPE {id:e}"_s},
    {"NotGlob", u"a NOT GLOB b"_s, u"id:a kw:NOT kw:GLOB {id:b}"_s},
    {"EmptyInList", u"x IN ()"_s, u"id:x kw:IN ( )"_s},
    {"InList", u"x NOT IN (1, 2)"_s, u"id:x kw:NOT kw:IN ( {int:1} , {int:2} )"_s},
    {"InTable", u"x IN t"_s, u"id:x kw:IN id:t"_s},
    {"InQualifiedTable", u"x IN s.t"_s, u"id:x kw:IN id:s . id:t"_s},
    {"InTableValuedFunction", u"x IN f(1)"_s, u"id:x kw:IN fn:f ( {int:1} )"_s},
    {"CountStar", u"count(*)"_s, u"fn:count ( all:* )"_s},
    {"CallWithoutArguments", u"random()"_s, u"fn:random ( )"_s},
    {"AggregateWithOrder", u"group_concat(DISTINCT x ORDER BY y DESC)"_s,
     u"fn:group_concat ( kw:DISTINCT {id:x} kw:ORDER kw:BY term({id:y} - DESC -) )"_s},
    {"OrderedAggregateWithoutArguments", u"count(ORDER BY a)"_s,
     u"fn:count ( kw:ORDER kw:BY term({id:a} - - -) )"_s},
    {"FilterAndWindowName", u"sum(x) FILTER (WHERE x > 0) OVER w"_s,
     u"fn:sum ( {id:x} ) kw:FILTER ( kw:WHERE {id:x op:> {int:0}} ) kw:OVER id:w"_s},
    {"WindowDefinition", u"sum(x) OVER (PARTITION BY a ROWS BETWEEN 1 PRECEDING AND CURRENT ROW)"_s,
     u"fn:sum ( {id:x} ) kw:OVER window[( kw:PARTITION kw:BY {id:a} kw:ROWS kw:BETWEEN {int:1} "
     "kw:PRECEDING kw:AND kw:CURRENT kw:ROW )]"_s},
    {"WindowOnABaseWindow", u"rank() OVER (w ORDER BY a GROUPS 2 FOLLOWING EXCLUDE NO OTHERS)"_s,
     u"fn:rank ( ) kw:OVER window[( id:w kw:ORDER kw:BY term({id:a} - - -) kw:GROUPS {int:2} "
     "kw:FOLLOWING kw:EXCLUDE kw:NO kw:OTHERS )]"_s},
    {"UnboundedFollowingAsTheOnlyBound", u"f() OVER (ROWS UNBOUNDED FOLLOWING)"_s,
     u"fn:f ( ) kw:OVER window[( kw:ROWS kw:UNBOUNDED kw:FOLLOWING )]"_s},
    {"UnboundedBoundsEitherWay", u"f() OVER (RANGE BETWEEN UNBOUNDED FOLLOWING AND UNBOUNDED PRECEDING)"_s,
     u"fn:f ( ) kw:OVER window[( kw:RANGE kw:BETWEEN kw:UNBOUNDED kw:FOLLOWING kw:AND kw:UNBOUNDED "
     "kw:PRECEDING )]"_s},
    {"CastWithSize", u"CAST(x AS VARCHAR(10))"_s, u"kw:CAST ( {id:x} kw:AS id:VARCHAR ( num:10 ) )"_s},
    {"CastWordsBecomeOneItem", u"CAST(x AS UNSIGNED  BIG INT)"_s,
     u"kw:CAST ( {id:x} kw:AS id:UNSIGNED BIG INT )"_s},
    {"CastToNoType", u"CAST(x AS )"_s, u"kw:CAST ( {id:x} kw:AS )"_s},
    {"CastSizesAreTakenAsTheyCome", u"CAST(x AS DECIMAL(a, -))"_s,
     u"kw:CAST ( {id:x} kw:AS id:DECIMAL ( num:a , num:- ) )"_s},
    {"CaseWithBase", u"CASE x WHEN 1 THEN 'a' WHEN 2 THEN 'b' ELSE NULL END"_s,
     u"kw:CASE {id:x} kw:WHEN {int:1} kw:THEN {str:'a'} kw:WHEN {int:2} kw:THEN {str:'b'} kw:ELSE "
     "{kw:NULL} kw:END"_s},
    {"CaseWithoutBase", u"CASE WHEN a THEN 1 END"_s, u"kw:CASE kw:WHEN {id:a} kw:THEN {int:1} kw:END"_s},
    {"Raise", u"RAISE(ABORT, 'no ' || 'way')"_s, u"raise(ABORT, 'no ' || 'way')"_s},
    {"RaiseIgnore", u"raise(ignore)"_s, u"raise(ignore, )"_s},
    {"RowValue", u"(1, 2)"_s, u"( {int:1} , {int:2} )"_s},
    {"ScalarSubquery", u"(SELECT 1)"_s, u"( select )"_s},
    {"SubqueriesInARow", u"((SELECT 1), 2, (VALUES (3)))"_s,
     u"( {( select )} , {int:2} , {( select )} )"_s},
    {"ExistsNestsASelect", u"EXISTS (VALUES (1))"_s, u"kw:EXISTS ( select )"_s},
    {"InSubquery", u"x IN (WITH c AS (SELECT 1) SELECT * FROM c)"_s, u"id:x kw:IN ( with )"_s},
    {"CurrentTime", u"CURRENT_TIMESTAMP"_s, u"kw:CURRENT_TIMESTAMP"_s},
    {"ThreePartColumn", u"main.t.c"_s, u"id:main . id:t . id:c"_s},
    {"StringIsAValue", u"'abc' || ''"_s, u"str:'abc' op:|| {str:''}"_s},
    {"StringBeforeAPointIsAName", u"'t'.c"_s, u"id:'t' . id:c"_s},
    {"KeywordThatIsNotReservedIsAName", u"key + first"_s, u"id:key op:+ {id:first}"_s},
    {"BracketedReservedWordIsAName", u"[select]"_s, u"id:[select]"_s},
    {"Literals", u"1.5e3 || x'0A' || ?1 || :a || TRUE"_s,
     u"float:1.5e3 op:|| {blob:x'0A' op:|| {param:?1 op:|| {param::a op:|| {kw:TRUE}}}}"_s},
    {"JsonArrows", u"j -> '$.a' ->> 'b'"_s, u"id:j op:-> {str:'$.a' op:->> {str:'b'}}"_s},
    {"ComparisonChain", u"a < b <= c <> d != e == f"_s,
     u"id:a op:< {id:b op:<= {id:c op:<> {id:d op:!= {id:e op:== {id:f}}}}}"_s},
    {"LettersKeepTheirCase", u"Abs(x) Not Null"_s, u"fn:Abs ( {id:x} ) kw:Not kw:Null"_s},
};

// The lambda supplies the test name suffix, so a single case can be chosen with a filter by its
// Name.
INSTANTIATE_TEST_SUITE_P(BaseParser, BaseParserExpressionItems, testing::ValuesIn(ExprCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

struct TErrorCase
{
    const char *Name;
    QString Text;
    // Compared in full with the first error alone; later errors that follow from it are not
    // checked.
    QString FirstError;
};

void PrintTo(const TErrorCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class BaseParserExpressionErrors : public testing::TestWithParam<TErrorCase>
{};

TEST_P(BaseParserExpressionErrors, ReportTheFirstProblem)
{
    // The parser and SQLite get the very same text, so the two refusals can be compared.
    const QString text = u"SELECT "_s + GetParam().Text;
    TTestGrammar parser;
    parser.ParseText(text);
    EXPECT_FALSE(parser.Successful());
    EXPECT_EQ(parser.FirstErrorText(), GetParam().FirstError);

    SQLiteOracle sqlite(SQLiteOracle::Source::Bundled);
    // Holds the error message when SQLite refuses the text and nothing when it accepts it.
    const std::optional<QString> refusal = sqlite.Exec(text);
    ASSERT_TRUE(refusal.has_value());
    // The refusal must be about grammar. The texts name tables, columns and functions that do not
    // exist, and a message such as "no such column" would show that SQLite had accepted the
    // syntax.
    EXPECT_TRUE(refusal->contains(u"syntax error"_s) || refusal->contains(u"incomplete input"_s)
                || refusal->contains(u"unrecognized token"_s))
        << refusal->toStdString();
}

// The expected text tells which rule gave up. In "x BETWEEN a OR b AND c" the lower bound cannot
// take a bare OR, so it ends after a, and BETWEEN finds OR where it needs its AND. In "x NOT y"
// the NOT after an operand calls for a tail such as IN or LIKE, and y starts none.
const TErrorCase ErrorCases[] = {
    // What SQLite rejects too (checked against it below).
    {"OrInTheLowerBoundOfBetween", u"x BETWEEN a OR b AND c"_s, u"\"AND\" expected"_s},
    {"WithinGroup", u"count(a) WITHIN GROUP (ORDER BY a)"_s, u"invalid join_op"_s},
    {"CastToASizeWithoutAType", u"CAST(x AS (10))"_s, u"ident expected"_s},
    {"NotWithoutATail", u"x NOT y"_s, u"invalid operand"_s},
    {"NoOperand", u")"_s, u"invalid operand_inner"_s},
    {"InvalidSymbolAsOperand", u"1 + ]"_s, u"invalid operand_inner"_s},
    {"ReservedWordAsAName", u"t.select"_s, u"ident expected"_s},
    {"ReservedWordAsAFunction", u"x IN from"_s, u"ident expected"_s},
    {"UnclosedCall", u"f(1"_s, u"\")\" expected"_s},
    {"UnclosedCastSizes", u"CAST(x AS VARCHAR(10"_s, u"\")\" expected"_s},
    {"CaseWithoutThen", u"CASE WHEN 1 END"_s, u"\"THEN\" expected"_s},
    {"RaiseWithoutKind", u"RAISE(x)"_s, u"invalid raise_function"_s},
    {"UnboundedWithoutDirection", u"f() OVER (ROWS UNBOUNDED x)"_s, u"invalid frame_limit_no_expr"_s},
    {"BoundWithoutDirection", u"f() OVER (ROWS 1 x)"_s, u"invalid frame_limit_expr"_s},
    {"BadExclude", u"f() OVER (ROWS 1 PRECEDING EXCLUDE x)"_s, u"invalid window_defn"_s},
    {"UnclosedParenthesis", u"(1 + 2"_s, u"\")\" expected"_s},
};

INSTANTIATE_TEST_SUITE_P(BaseParser, BaseParserExpressionErrors, testing::ValuesIn(ErrorCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// Only the last COLLATE of a term, with nothing of the expression after it, is the
// term's own; every other one belongs to the expression.
TEST(BaseParserRulesTest, OrderingTermTakesItsTrailingCollationOutsideTheExpression)
{
    // In "a COLLATE x COLLATE y DESC" the term takes y and x stays in the expression. In "a LIKE b
    // COLLATE x ESCAPE c" the ESCAPE follows, so the term takes nothing. A collation inside
    // parentheses or a call's arguments belongs to the inner expression.
    const std::pair<QString, QString> cases[] = {
        {u"a COLLATE NOCASE DESC NULLS LAST"_s, u"term({id:a} NOCASE DESC LAST)"_s},
        {u"b = a COLLATE NOCASE"_s, u"term({id:b op:= {id:a}} NOCASE - -)"_s},
        {u"a COLLATE x COLLATE y DESC"_s, u"term({id:a kw:COLLATE coll:x} y DESC -)"_s},
        {u"a COLLATE NOCASE || 'x' ASC"_s, u"term({id:a kw:COLLATE coll:NOCASE op:|| {str:'x'}} - ASC -)"_s},
        {u"a LIKE b COLLATE x ESCAPE c"_s,
         u"term({id:a kw:LIKE {id:b kw:COLLATE coll:x} kw:ESCAPE {id:c}} - - -)"_s},
        {u"(a COLLATE NOCASE)"_s, u"term({( {id:a kw:COLLATE coll:NOCASE} )} - - -)"_s},
        {u"f(a COLLATE NOCASE) COLLATE BINARY"_s,
         u"term({fn:f ( {id:a kw:COLLATE coll:NOCASE} )} BINARY - -)"_s},
    };
    // Starts at the ordering term itself, so the texts need no SELECT around them; the result is
    // read from Term after each parse.
    TTestGrammar parser(TRule::OrderingTerm);
    for (const auto &[text, dump] : cases) {
        parser.ParseText(text);
        EXPECT_TRUE(parser.Successful()) << text.toStdString();
        EXPECT_EQ(Dump(parser.Term.get()), dump);
    }

    // An incomplete NULLS clause is an error of the term itself, not a word left over for whatever
    // follows.
    parser.ParseText(u"a NULLS middle"_s);
    EXPECT_EQ(parser.FirstErrorText(), u"invalid ordering_term"_s);
}

// A plain name fills ColumnName and Collation and leaves Expr null. Anything else fills Expr, and
// then the collation stays among the expression's items and Collation is empty.
TEST(BaseParserRulesTest, IndexedColumnIsANameOrAnExpression)
{
    TTestGrammar parser(TRule::IndexedColumn);
    parser.ParseText(u"a COLLATE nocase DESC"_s);
    EXPECT_EQ(parser.Column.Expr, nullptr);
    EXPECT_EQ(parser.Column.ColumnName, u"a"_s);
    EXPECT_EQ(parser.Column.Collation, u"nocase"_s);
    EXPECT_EQ(parser.Column.OrderWord, u"DESC"_s);

    // Column is not reset by the test, so the empty Collation expected below also shows that
    // "nocase" from the first parse is gone.
    parser.ParseText(u"lower(a) COLLATE nocase ASC"_s);
    ASSERT_NE(parser.Column.Expr, nullptr);
    EXPECT_EQ(DumpItems(parser.Column.Expr->Items()), u"fn:lower ( {id:a} ) kw:COLLATE coll:nocase"_s);
    EXPECT_EQ(parser.Column.Collation, QString());
    EXPECT_EQ(parser.Column.OrderWord, u"ASC"_s);
}

TEST(BaseParserRulesTest, TypeNameReadsWordsAndSignedSizes)
{
    TTestGrammar parser(TRule::TypeName);
    parser.ParseText(u"DECIMAL(10, 2)"_s);
    EXPECT_EQ(parser.Type.Names, QStringList{u"DECIMAL"_s});
    EXPECT_EQ(parser.Type.Size, u"10"_s);
    // The first number is given both as Size and as Precision; Scale is filled from the second.
    EXPECT_EQ(parser.Type.Precision, u"10"_s);
    EXPECT_EQ(parser.Type.Scale, u"2"_s);

    // Cleared by hand before each further parse, so that the values checked next can come from
    // that parse alone.
    parser.Type = {};
    // The signs are part of the stored text, so "+2" does not become "2".
    parser.ParseText(u"DECIMAL(-1, +2)"_s);
    EXPECT_EQ(parser.Type.Size, u"-1"_s);
    EXPECT_EQ(parser.Type.Scale, u"+2"_s);

    parser.Type = {};
    // The type's words end before NOT, which begins a column constraint.
    parser.ParseText(u"UNSIGNED BIG INT NOT NULL"_s);
    EXPECT_EQ(parser.Type.Names, (QStringList{u"UNSIGNED"_s, u"BIG"_s, u"INT"_s}));
}

TEST(BaseParserRulesTest, SignedNumberKeepsItsSign)
{
    TTestGrammar parser(TRule::SignedNumber);
    parser.ParseText(u"-5"_s);
    EXPECT_EQ(parser.Number, u"-5"_s);
    parser.ParseText(u"+1.5"_s);
    EXPECT_EQ(parser.Number, u"+1.5"_s);
    // A sign with no number after it is refused, even though "- x" would be a valid expression.
    parser.ParseText(u"- x"_s);
    EXPECT_EQ(parser.FirstErrorText(), u"invalid signed_number"_s);
}

// The message is kept as source text, operators and both kinds of quotes included; it is neither
// evaluated nor requoted.
TEST(BaseParserRulesTest, RaiseKeepsTheTextOfItsMessage)
{
    TTestGrammar parser(TRule::Raise);
    parser.ParseText(u"RAISE(FAIL, 'a' || \"b\")"_s);
    // Raise is dereferenced below, so a failed parse has to end the test here.
    ASSERT_TRUE(parser.Successful());
    EXPECT_EQ(parser.Raise->RaiseKind(), u"FAIL"_s);
    EXPECT_EQ(parser.Raise->ErrorMessage(), u"'a' || \"b\""_s);
}

// --- Long chains and deep nesting --------------------------------------------------------

struct TChainCase
{
    const char *Name;
    QString Term;      // repeated, then closed by Last
    QString Last;
    // What Term becomes when written back: names gain brackets and operators get blanks around
    // them, so "a*" turns into "[a] * ".
    QString WrittenTerm;
    QString WrittenLast;
};

void PrintTo(const TChainCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class BaseParserLongChains : public testing::TestWithParam<TChainCase>
{};

// Each operator's right side nests one level deeper, so a chain of 200000 terms is a tree about as
// deep. Parsing, writing and freeing it must therefore not recurse once per level, or the stack
// runs out. Such a chain does not count against MaxExprDepth either: it has to parse, whereas
// 10000 nested parentheses are refused.
TEST_P(BaseParserLongChains, ParseAndWriteBackWithoutDeepRecursion)
{
    constexpr int Terms = 200000;
    const TChainCase &chain = GetParam();
    TTestGrammar parser;
    // One repetition fewer than Terms, because Last supplies the final term: with 3 terms the sum
    // would read "1+1+1".
    parser.ParseText(u"SELECT "_s + chain.Term.repeated(Terms - 1) + chain.Last);
    ASSERT_TRUE(parser.Successful()) << parser.FriendlyErrorMessage().toStdString();
    const QString written = parser.FirstExpr()->GetText();
    // Long conditions are written one a line; compare the words.
    EXPECT_EQ(written.simplified(), (chain.WrittenTerm.repeated(Terms - 1) + chain.WrittenLast).simplified());
}

// The first four cases nest to the right. Prefixes differs: its NOTs are items of a single list,
// so it tests a very wide expression instead of a deep one.
const TChainCase ChainCases[] = {
    {"Sum", u"1+"_s, u"1"_s, u"1 + "_s, u"1"_s},
    {"Product", u"a*"_s, u"a"_s, u"[a] * "_s, u"[a]"_s},
    {"Conjunction", u"a AND "_s, u"a"_s, u"[a] AND "_s, u"[a]"_s},
    {"Likes", u"a LIKE "_s, u"a"_s, u"[a] LIKE "_s, u"[a]"_s},
    {"Prefixes", u"NOT "_s, u"a"_s, u"NOT "_s, u"[a]"_s},
};

INSTANTIATE_TEST_SUITE_P(BaseParser, BaseParserLongChains, testing::ValuesIn(ChainCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// Open and Close are repeated equally often around Inner, so depth 2 of the first case is "((1))".
struct TNestingCase
{
    const char *Name;
    QString Open;
    QString Inner;
    QString Close;
};

void PrintTo(const TNestingCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class BaseParserDeepNesting : public testing::TestWithParam<TNestingCase>
{};

TEST_P(BaseParserDeepNesting, StopsAtTheDepthLimitWithOneError)
{
    const TNestingCase &nesting = GetParam();
    // The second statement shows whether parsing went on after the first one.
    const auto text = [&nesting](int Depth) {
        return u"SELECT "_s + nesting.Open.repeated(Depth) + nesting.Inner
               + nesting.Close.repeated(Depth) + u"; SELECT 2"_s;
    };
    TTestGrammar parser;
    parser.ParseText(text(10000));
    // Exactly one error: the levels being abandoned must not each add their own. The count of 1
    // below means that "SELECT 2" was not read.
    EXPECT_EQ(parser.ErrorCodes(), std::vector<int>{ExprTooDeepError});
    EXPECT_EQ(parser.SQLList().Count(), 1);
    // The part of the tree built before the limit can still be written out.
    EXPECT_FALSE(parser.FirstExpr()->GetText().isEmpty());

    // One wrapper below the limit must parse completely, and with the parser that has just failed,
    // so neither the error nor the depth count may carry over.
    parser.ParseText(text(MaxExprDepth - 1));
    EXPECT_TRUE(parser.Successful()) << parser.FriendlyErrorMessage().toStdString();
    EXPECT_EQ(parser.SQLList().Count(), 2);
}

// In each case the nested expression has text after it that closes the level, so it cannot be
// treated as the tail of a chain the way ChainCases are.
const TNestingCase NestingCases[] = {
    {"Parentheses", u"("_s, u"1"_s, u")"_s},
    {"NegatedParentheses", u"-("_s, u"1"_s, u")"_s},
    {"Calls", u"f("_s, u"1"_s, u")"_s},
    {"Cases", u"CASE WHEN "_s, u"1"_s, u" THEN 1 END"_s},
    {"Casts", u"CAST("_s, u"1"_s, u" AS INT)"_s},
    // Nests by the lower bounds alone, without a parenthesis or an argument.
    {"LowerBoundsOfBetween", u"x BETWEEN "_s, u"1"_s, u" AND 2"_s},
    {"InLists", u"x IN ("_s, u"1"_s, u")"_s},
};

INSTANTIATE_TEST_SUITE_P(BaseParser, BaseParserDeepNesting, testing::ValuesIn(NestingCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// Trees as deep as these come from code that builds them, not only from the parser.
TEST(BaseParserDeepTreeTest, WritesAndFreesDeepTreesItDidNotParse)
{
    constexpr int Depth = 200000;
    // Builds the shape the parser gives to "1 + 1 + ... + 2": each expression holds a number, an
    // operator and the nested rest.
    auto chain = std::make_unique<TExpr>();
    // Points at the innermost expression and owns nothing; each node is owned by the item list it
    // was added to, and all of them through chain.
    TExpr *last = chain.get();
    for (int i = 0; i < Depth; ++i) {
        last->Add(TSQLToken::stIntegerLiteral, u"1"_s);
        last->Add(TSQLToken::stOperator, u"+"_s);
        last = last->Items().Add(std::make_unique<TExpr>());
    }
    last->Add(TSQLToken::stIntegerLiteral, u"2"_s);
    EXPECT_EQ(chain->GetText(), u"1 + "_s.repeated(Depth) + u"2"_s);
    // Freed here on purpose: destroying nested unique_ptrs in the ordinary way recurses once per
    // level, which 200000 levels would turn into a stack overflow.
    chain.reset();

    // A depth the parser itself refuses in the nesting test above. Here the nested expression sits
    // between two items, so writing it must come back to each level for its closing parenthesis.
    constexpr int Parentheses = 10000;
    auto nested = std::make_unique<TExpr>();
    last = nested.get();
    for (int i = 0; i < Parentheses; ++i) {
        last->Add(TSQLToken::stOpenParen, u"("_s);
        TExpr *inner = last->Items().Add(std::make_unique<TExpr>());
        last->Add(TSQLToken::stCloseParen, u")"_s);
        // Descends only after ")" has been added, so that the three items stand in text order.
        last = inner;
    }
    last->Add(TSQLToken::stIdentifier, u"x"_s);
    EXPECT_EQ(nested->GetText(), u"("_s.repeated(Parentheses) + u"[x]"_s + u")"_s.repeated(Parentheses));
}

// --- Forms SQLite accepts and stores ---------------------------------------------------

// Each statement prepares in the bundled SQLite; the parser reads it, and its written-back
// text has the same tokens in the same order, writes back to itself once more, and gives
// SQLite's rows. The rows make each form matter: collations change equality and order.
struct TStoredFormCase
{
    const char *Name;
    QString SQL;
};

void PrintTo(const TStoredFormCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class BaseParserStoredForms : public testing::TestWithParam<TStoredFormCase>
{};

// Columns a, b and c mix letter case so that NOCASE and BINARY compare and sort them differently,
// and x holds a NULL. The steps run in order, the table first.
const QString StoredFormsFixture[] = {
    u"CREATE TABLE t(a TEXT, b TEXT, c TEXT, x, y)"_s,
    u"INSERT INTO t VALUES ('x', 'B', 'b', 1, 1), ('X', 'a', 'A', NULL, 2), ('y', 'c', 'C', 2, 3), "
    "('Y', 'D', 'd', 3, 1)"_s,
};

// The oracle answers one value at a time, so the rows are asked for one by one.
QString OracleRows(SQLiteOracle &SQLite, const QString &SQL)
{
    QStringList rows;
    // Runs the whole query again for each row and stops when no value comes back. SQL must
    // therefore allow " LIMIT 1 OFFSET n" after it, with no LIMIT or semicolon of its own.
    for (int row = 0;; ++row) {
        const auto value = SQLite.Query(SQL + u" LIMIT 1 OFFSET "_s + QString::number(row));
        if (!value)
            break;
        // The type comes first, so that a NULL and an empty text do not look the same.
        rows << QString::number(value->Type) + u':' + value->Text + QString::number(value->Integer);
    }
    return rows.join(u" | "_s);
}

// The text without its layout, quotes of names and letter case: what the tokens say.
QString WithoutLayout(QString SQL)
{
    // Brackets, blanks and letter case vanish inside string literals as well, so a change there
    // shows in the compared rows, not in this text.
    SQL.remove(u'[').remove(u']');
    return SQL.simplified().remove(u' ').toUpper();
}

// Gives an empty string unless the parse succeeds with exactly one statement. Errors is written in
// either case and must not be null.
QString WrittenStatement(const QString &SQL, QString *Errors)
{
    TSQLiteBaseParser parser;
    parser.SourceStream() = SQL;
    parser.Execute();
    *Errors = parser.ErrorMessage();
    return parser.Successful() && parser.SQLList().Count() == 1 ? parser.SQLList()[0]->GetText() : QString();
}

TEST_P(BaseParserStoredForms, ParseAndWriteBackAsSQLiteReadsThem)
{
    const QString &sql = GetParam().SQL;
    SQLiteOracle sqlite(SQLiteOracle::Source::Bundled);
    for (const QString &step : StoredFormsFixture)
        ASSERT_EQ(sqlite.Exec(step), std::nullopt);
    // Confirms first that SQLite runs the form. Without this, a refused statement could give no
    // rows on both sides and pass the comparison at the end.
    ASSERT_EQ(sqlite.Exec(sql), std::nullopt) << sqlite.Version().toStdString();

    QString errors;
    const QString written = WrittenStatement(sql, &errors);
    ASSERT_FALSE(written.isEmpty()) << errors.toStdString();
    EXPECT_EQ(WithoutLayout(written), WithoutLayout(sql)) << written.toStdString();
    // The written text must be a fixed point: parsing and writing it once more changes nothing.
    EXPECT_EQ(WrittenStatement(written, &errors), written) << errors.toStdString();
    // Both queries run on the same database, which is sound because the cases are all SELECTs and
    // change nothing.
    EXPECT_EQ(OracleRows(sqlite, written), OracleRows(sqlite, sql)) << written.toStdString();
}

// The rows expose a lost or misplaced part. With a holding x, X, y and Y, "a COLLATE nocase = 'x'"
// gives 1, 1, 0, 0, while without the collation it would give 1, 0, 0, 0.
const TStoredFormCase StoredFormCases[] = {
    {"OperatorAfterCollate", u"SELECT a COLLATE nocase = 'x' FROM t"_s},
    {"InAfterCollate", u"SELECT b COLLATE nocase IN (SELECT c FROM t) FROM t"_s},
    {"TwoCollations", u"SELECT a COLLATE binary COLLATE nocase = 'x' FROM t"_s},
    {"OperatorAfterIn", u"SELECT x IN (1, 2) = 1 FROM t"_s},
    {"OperatorAfterIsNull", u"SELECT x ISNULL = 0 FROM t"_s},
    {"InAfterNotNull", u"SELECT x NOTNULL IN (1) FROM t"_s},
    {"InAfterNotIn", u"SELECT (SELECT x) NOT IN (2, 3) IN (1) FROM t"_s},
    {"OperatorAfterAnOrderedCollatedArgument",
     u"SELECT max(b COLLATE nocase) || '' FROM t GROUP BY y ORDER BY max(b COLLATE nocase) || ''"_s},
    {"ArithmeticLowerBoundOfBetween", u"SELECT x BETWEEN y - 1 AND y + 1 FROM t"_s},
    {"CollateInACondition",
     u"SELECT a FROM t WHERE a COLLATE nocase = 'x' AND b COLLATE nocase IN ('b', 'A')"_s},
    {"CollateInAnOrderedCall", u"SELECT a FROM t ORDER BY coalesce(a COLLATE nocase, ''), b"_s},
    {"CollateInAnOrderedParenthesis", u"SELECT a FROM t ORDER BY (a COLLATE nocase) DESC, b"_s},
    {"OperatorAfterAnOrderedCollate", u"SELECT a FROM t ORDER BY a COLLATE nocase || '', b"_s},
    {"TermCollationAfterAnotherOne", u"SELECT a FROM t ORDER BY a COLLATE nocase COLLATE binary, b"_s},
    {"OrderedAggregateWithoutArguments", u"SELECT count(ORDER BY a) FILTER (WHERE x > 1) FROM t"_s},
    {"AggregateOrderedByACollation", u"SELECT group_concat(a, '' ORDER BY b COLLATE nocase) FROM t"_s},
    {"CastToNoType", u"SELECT CAST('1' AS ), typeof(CAST('1' AS )) FROM t"_s},
};

INSTANTIATE_TEST_SUITE_P(BaseParser, BaseParserStoredForms, testing::ValuesIn(StoredFormCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// A parenthesised default keeps its collation, as SQLite stores it.
TEST(BaseParserStoredFormsTest, ParenthesisedDefaultKeepsItsCollation)
{
    // Column a makes the collation visible in a value: 'X' equals 'x' under nocase and gives 1,
    // where a plain comparison would give 0.
    const QString table =
        u"CREATE TABLE d(a DEFAULT ('X' COLLATE nocase = 'x'), b DEFAULT ('x' COLLATE nocase))"_s;
    SQLiteOracle sqlite(SQLiteOracle::Source::Bundled);
    ASSERT_EQ(sqlite.Exec(table), std::nullopt);

    QString errors;
    const QString written = WrittenStatement(table, &errors);
    ASSERT_FALSE(written.isEmpty()) << errors.toStdString();
    EXPECT_EQ(WithoutLayout(written), WithoutLayout(table)) << written.toStdString();

    // A second database, because the written statement creates a table of the same name.
    SQLiteOracle copy(SQLiteOracle::Source::Bundled);
    ASSERT_EQ(copy.Exec(written), std::nullopt) << written.toStdString();
    // The row of defaults is inserted into both databases, so the value 1 must come from the
    // original definition and from the written one.
    for (SQLiteOracle *db : {&sqlite, &copy}) {
        ASSERT_EQ(db->Exec(u"INSERT INTO d DEFAULT VALUES"_s), std::nullopt);
        EXPECT_EQ(db->Query(u"SELECT a FROM d"_s)->Integer, 1);
    }
}

// An indexed column that starts with a name may still be an expression, and TRUE and
// FALSE are values unless a column has that name: the written index must describe the
// same columns, collations and expressions to SQLite.
TEST(BaseParserStoredFormsTest, IndexedColumnsKeepTheirMeaning)
{
    // The second table has a column named true, so TRUE in the last index is a constant for the
    // first table and a column for the second. Every index is tried with both.
    const QString tables[] = {u"CREATE TABLE p(k, s, b)"_s, u"CREATE TABLE p(k, s, b, \"true\")"_s};
    const QString indexes[] = {
        u"CREATE INDEX ix ON p (s COLLATE nocase COLLATE binary)"_s,
        u"CREATE INDEX ix ON p (b COLLATE nocase = 1, k)"_s,
        u"CREATE INDEX ix ON p (s COLLATE nocase DESC, b COLLATE rtrim || 'x')"_s,
        u"CREATE INDEX ix ON p (k, TRUE DESC, False)"_s,
    };
    // Describes an index as one text with a part for each of its columns; a plain column k with
    // rank 0 gives "0:k:BINARY:0". An expression has no name, and ifnull is needed there because a
    // NULL would make the whole part NULL and group_concat would skip it.
    const QString describe = u"SELECT group_concat(cid || ':' || ifnull(name, '?') || ':' || coll"
                             " || ':' || desc, ' ') FROM pragma_index_xinfo('ix')"_s;
    for (const QString &table : tables) {
        for (const QString &index : indexes) {
            // New databases for each pair, since p and ix would otherwise exist already.
            SQLiteOracle original(SQLiteOracle::Source::Bundled);
            ASSERT_EQ(original.Exec(table), std::nullopt);
            ASSERT_EQ(original.Exec(index), std::nullopt) << index.toStdString();

            QString errors;
            const QString written = WrittenStatement(index, &errors);
            ASSERT_FALSE(written.isEmpty()) << index.toStdString() << '\n' << errors.toStdString();
            SQLiteOracle copy(SQLiteOracle::Source::Bundled);
            ASSERT_EQ(copy.Exec(table), std::nullopt);
            // Runs against the same table definition as the original, so a difference in the
            // descriptions can come from the written index alone.
            ASSERT_EQ(copy.Exec(written), std::nullopt) << written.toStdString();
            EXPECT_EQ(copy.Query(describe)->Text, original.Query(describe)->Text)
                << table.toStdString() << '\n' << written.toStdString();
            EXPECT_EQ(WrittenStatement(written, &errors), written);
        }
    }
}

} // namespace
