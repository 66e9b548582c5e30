/*
 * Evaluates filter texts with TDLExpr on rows held in memory and checks the value, the recorded
 * error codes, the event order and the nesting limit. A row answers the evaluator's name lookups
 * through a callback, so a test decides exactly which names exist and what they hold. The oracle
 * part then runs random filters both ways: the evaluator judges each row, SQLite selects from a
 * table with the same rows by the converted text, and the two lists of ids must match. The last
 * table pins the SQL text itself, where the evaluator's left-to-right grouping is spelled out in
 * parentheses.
 */
#include "QtPrinters.h"

#include "Data/Expr.h"
#include "Data/SQLite3/Parser.h"
#include "OwnThread.h"
#include "SQLiteOracle.h"
#include "System/Platform/DateTime.h"
#include "System/Platform/Exception.h"

#include <QHash>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace Jorv::Data;
using namespace Qt::StringLiterals;
using Jorv::System::Variant;

namespace {

// A row as a dataset answers the evaluator: a name it does not know raises.
class TExprTestRow : public QObject
{
public:
    // Keyed by the name exactly as the evaluator hands it over, with its letter case and any
    // brackets or quotes: the filter [a b] = 5 needs the key "[a b]", not "a b".
    QHash<QString, Variant> Values;

    // The exception makes a stray read visible. The case "-a * b" gives a value to a only, so
    // looking up b would end the run with an EDatabaseError and fail the test.
    void Lookup(const QString &Ident, Variant &Value)
    {
        const auto found = Values.constFind(Ident);
        if (found == Values.constEnd())
            throw Jorv::System::EDatabaseError(u"Field '%1' not found"_s.arg(Ident));
        Value = *found;
    }
};

// The evaluator set up as a dataset sets it up.
void SetUpLikeADataSet(TDLExpr &Expr, TExprTestRow &Row)
{
    Expr.SetOnGetIdentifier({&Row, &TExprTestRow::Lookup});
    // The date cases depend on this layout: '2024-01-31' can be compared with a date value, while
    // '31.01.2024' raises a conversion error.
    Expr.SetDateFormat(u"yyyy-mm-dd"_s);
    Expr.SetTimeFormat(u"hh:mm:ss.zzz"_s);
    Expr.SetDecimalSeparator(u'.');
}

std::string Describe(const Variant &Value)
{
    // Null is written without a text part. Other values carry their type name, so a failure
    // message tells an integer 3 from a text 3.
    if (Value.IsNull())
        return "Null";
    return Value.TypeName().toStdString() + " " + Value.AsString().toStdString();
}

bool SameVariant(const Variant &A, const Variant &B)
{
    // Types are compared first, so an integer 3 does not pass for a real 3.0 even where a
    // comparison of values would call them equal. Once the types agree, A being Null means B is
    // Null too, and the value comparison is skipped.
    return A.Type() == B.Type()
           && (A.IsNull() || Jorv::System::VarCompareValue(A, B) == Jorv::System::vrEqual);
}

// --- One filter, one row ---------------------------------------------------------------

struct TExprCase
{
    const char *Name;
    QString Filter;
    // Names the filter must not read can be left out, since looking one up raises. If a name
    // appears twice, the later value wins.
    QList<std::pair<QString, Variant>> Values;
    Variant Expected;
    // Codes in the order they are recorded. An empty list also demands that the run counts as
    // successful.
    QList<int> Errors;
    // Set when Execute must throw EConvertError. Expected and Errors are then not looked at,
    // because the test returns before it reaches them.
    bool Raises = false;
    bool CaseInsensitive = false;
};

// GoogleTest finds this overload by the argument's type. Without it, a failing case would be shown
// as the raw bytes of the struct.
void PrintTo(const TExprCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class ExprEvaluation : public testing::TestWithParam<TExprCase>
{};

TEST_P(ExprEvaluation, GivesTheValueAndRecordsTheErrors)
{
    const TExprCase &c = GetParam();
    TExprTestRow row;
    for (const auto &[name, value] : c.Values)
        row.Values.insert(name, value);
    TDLExpr expr;
    SetUpLikeADataSet(expr, row);
    expr.SetCaseInsensitive(c.CaseInsensitive);
    expr.SetExpression(c.Filter);
    if (c.Raises) {
        EXPECT_THROW(expr.Execute(), Jorv::System::EConvertError);
        // A run that throws must not leave a value behind, neither a partial one nor one from
        // earlier.
        EXPECT_TRUE(expr.Value().IsNull());
        return;
    }
    expr.Execute();
    EXPECT_TRUE(SameVariant(expr.Value(), c.Expected))
        << Describe(expr.Value()) << " instead of " << Describe(c.Expected);
    QList<int> codes;
    for (const TCocoError &error : expr.ErrorList())
        codes.append(error.ErrorCode);
    // Syntax errors do not throw and do not rule out a value: "x IN (1, 2)" with x = 2 gives True
    // and still records esClose. That is why value and codes are checked separately.
    EXPECT_EQ(codes, c.Errors);
    EXPECT_EQ(expr.Successful(), c.Errors.isEmpty());
}

// These two stand above the table because it copies them, and objects at namespace scope in one
// file are initialised in the order of their definitions.
const Variant Null = Variant::Null();
const Variant Jan31 = Variant::FromDateTime(Jorv::System::EncodeDate(2024, 1, 31));

// Each entry gives name, filter, row values, expected value and error codes, then optionally
// Raises and CaseInsensitive. In the last entry a is 1: BETWEEN 1 2 is read as if AND stood there
// and gives True, then IS 3 is read as IS NULL, which is False for True, so two codes are recorded
// beside a value of False.
const TExprCase ExprCases[] = {
    // ((Status = 1) OR Kind) = 2: True OR 5 is -1 | 5 bit by bit.
    {"OneLevelFromTheLeft", u"Status = 1 OR Kind = 2"_s, {{u"Status"_s, 1}, {u"Kind"_s, 5}},
     false, {}},
    {"ParenthesesGroup", u"(Status = 1) OR (Kind = 2)"_s, {{u"Status"_s, 1}, {u"Kind"_s, 5}},
     true, {}},
    {"EqualNullOnNull", u"Name = NULL"_s, {{u"Name"_s, Null}}, true, {}},
    {"IsNullOnNull", u"Name IS NULL"_s, {{u"Name"_s, Null}}, true, {}},
    {"NotEqualNullOnText", u"Name <> NULL"_s, {{u"Name"_s, u"x"_s}}, true, {}},
    {"IsNotNullOnText", u"Name is not null"_s, {{u"Name"_s, u"x"_s}}, true, {}},
    {"EqualNullOnText", u"Name = NULL"_s, {{u"Name"_s, u"x"_s}}, false, {}},
    {"LikeNull", u"Name LIKE NULL"_s, {{u"Name"_s, u"x"_s}}, Null, {}},
    {"NullLike", u"NULL LIKE 'a%'"_s, {}, Null, {}},
    {"InWithoutParentheses", u"x IN 1, 2, 3"_s, {{u"x"_s, 2}}, true, {}},
    {"InListMissesOnlyNull", u"x IN 1, NULL"_s, {{u"x"_s, 2}}, Null, {}},
    // The "(" opens the first item, whose ")" the comma finds missing.
    {"InWithParentheses", u"x IN (1, 2)"_s, {{u"x"_s, 2}}, true, {esClose}},
    // The list's ")" stands for the one the first item lacks; what follows is read.
    {"WhatFollowsTheListCounts", u"(x IN (1, 2)) AND (y = 1)"_s, {{u"x"_s, 2}, {u"y"_s, 0}}, false,
     {esClose}},
    // What follows a complete expression is not read, but recorded.
    {"UnreadRestIsRecorded", u"(x = 1)) OR TRUE"_s, {{u"x"_s, 0}}, false, {esEOF}},
    // The case option reaches every comparison of two texts, and LIKE.
    {"TextsDifferInCase", u"Name = 'abc'"_s, {{u"Name"_s, u"ABC"_s}}, false, {}},
    {"TextsEqualIgnoringCase", u"Name = 'abc'"_s, {{u"Name"_s, u"ABC"_s}}, true, {}, false, true},
    {"OrderIgnoringCase", u"Name >= 'abd'"_s, {{u"Name"_s, u"ABC"_s}}, false, {}, false, true},
    {"ListIgnoringCase", u"Name IN 'x', 'abc'"_s, {{u"Name"_s, u"ABC"_s}}, true, {}, false, true},
    {"LikeKeepsCase", u"Name LIKE 'a%'"_s, {{u"Name"_s, u"ABC"_s}}, false, {}},
    {"LikeIgnoringCase", u"Name LIKE 'a%'"_s, {{u"Name"_s, u"ABC"_s}}, true, {}, false, true},
    {"NumbersUnchangedByTheCase", u"x = 2.0"_s, {{u"x"_s, 2}}, true, {}, false, true},
    {"DivisionByZero", u"10 / 0"_s, {}, Null, {}},
    // The unary minus ends its term; "* b" is never read (but recorded), so b is never
    // looked up.
    {"MinusTakesOneFactor", u"-a * b"_s, {{u"a"_s, 3}}, -3, {esEOF}},
    {"IntegerTooLarge", u"3000000000"_s, {}, 0, {ExprNumberError}},
    {"UnterminatedString", u"x = 1 OR 'abc"_s, {{u"x"_s, 1}}, true, {ExprInvalidTermError}},
    {"UnterminatedBracket", u"x = 1 OR [a b"_s, {{u"x"_s, 1}}, true, {ExprInvalidTermError}},
    {"TabEndsTheText", u"x = 1\tAND FALSE"_s, {{u"x"_s, 1}}, true, {esEOF}},
    {"LineFeedEndsTheText", u"x = 1\nAND FALSE"_s, {{u"x"_s, 1}}, true, {esEOF}},
    {"BracketedNameKeepsItsBrackets", u"[a b] = 5"_s, {{u"[a b]"_s, 5}}, true, {}},
    {"QuotedNameKeepsItsQuotes", u"\"a b\" = 5"_s, {{u"\"a b\""_s, 5}}, true, {}},
    {"DateAgainstItsFormat", u"d = '2024-01-31'"_s, {{u"d"_s, Jan31}}, true, {}},
    {"DateAgainstAnotherLayout", u"d = '31.01.2024'"_s, {{u"d"_s, Jan31}}, Null, {}, true},
    // AND is missing at 2, ")" at 3, one symbol later: only the first is recorded.
    {"ErrorsOneSymbolApart", u"(a BETWEEN 1 2 3"_s, {{u"a"_s, 1}}, true, {esAND}},
    {"ErrorsTwoSymbolsApart", u"a BETWEEN 1 2 IS 3"_s, {{u"a"_s, 1}}, false, {esAND, esNULL}},
};

// The name becomes part of the test's name, so it must be unique within the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ExprEvaluation, testing::ValuesIn(ExprCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// --- Runs --------------------------------------------------------------------------------

class TExprEventLog : public QObject
{
public:
    QStringList Events;
    void BeforeParse(QObject *) { Events << u"before"_s; }
    void AfterParse(QObject *) { Events << u"after"_s; }
    void Succeeded(QObject *) { Events << u"success"_s; }
    void Failed(QObject *, int Count) { Events << u"failure %1"_s.arg(Count); }
};

// The log proves that the after-parse event comes before the verdict, and that a run reports
// either success or failure, the latter with its error count.
TEST(ExprExecute, RunsItsEventsInOrderAndEmptiesTheSourceStream)
{
    TExprEventLog log;
    TDLExpr expr;
    expr.SetBeforeParse({&log, &TExprEventLog::BeforeParse});
    expr.SetAfterParse({&log, &TExprEventLog::AfterParse});
    expr.SetOnSuccess({&log, &TExprEventLog::Succeeded});
    expr.SetOnFailure({&log, &TExprEventLog::Failed});

    expr.SetExpression(u"1 + 2"_s);
    expr.Execute();
    EXPECT_TRUE(SameVariant(expr.Value(), 3));
    EXPECT_TRUE(expr.SourceStream().isEmpty());
    // The stream is empty now, so a second run reads nothing: an invalid term.
    expr.Execute();
    EXPECT_TRUE(expr.Value().IsNull());
    EXPECT_EQ(log.Events,
              QStringList({u"before"_s, u"after"_s, u"success"_s, u"before"_s, u"after"_s,
                           u"failure 1"_s}));
    EXPECT_TRUE(expr.ListStream().contains(u"invalid Term"_s)) << expr.ListStream().toStdString();
}

TEST(ExprExecute, StopsNestingAtTheFilterDepth)
{
    // Far more levels than the limit. The run has to come back with a single error and a Null
    // value, without a further error for the parentheses left over.
    const int depth = 100000;
    TDLExpr expr;
    const QString deep = QString(depth, u'(') + u"TRUE"_s + QString(depth, u')');
    expr.SetExpression(deep);
    expr.Execute();
    EXPECT_TRUE(expr.Value().IsNull());
    // An ASSERT, because the next line indexes the list and must not run on an empty one.
    ASSERT_EQ(expr.ErrorList().size(), 1);
    EXPECT_EQ(expr.ErrorList()[0].ErrorCode, Jorv::SQLite3::ExprTooDeepError);
    EXPECT_EQ(FilterExpressionToSQL(deep), u"NULL"_s);

    // The limit is inclusive: exactly MaxFilterDepth parentheses still evaluate. Using the same
    // object again also shows that the error of the run before does not carry over.
    const int allowed = MaxFilterDepth;
    expr.SetExpression(QString(allowed, u'(') + u"TRUE"_s + QString(allowed, u')'));
    expr.Execute();
    EXPECT_TRUE(SameVariant(expr.Value(), true));
    EXPECT_TRUE(expr.Successful());
}

// --- Against SQLite ----------------------------------------------------------------------

std::vector<std::uint64_t> ExprTestOracleSeeds()
{
    // A seed given here replaces the whole list, so only that sequence runs. A text that is not a
    // number is read as seed 0.
    if (const char *seed = std::getenv("STELVANE_SEED"))
        return {std::strtoull(seed, nullptr, 10)};
    return {11, 12, 13};
}

struct TExprOracleRow
{
    int Id;
    Variant I, J, S, U;
};

const Variant N = Variant::Null();

// Integers, texts and NULLs, with texts that differ only in case for LIKE.
const TExprOracleRow ExprOracleRows[] = {
    {1, 0, 0, u"a"_s, u"a"_s},        {2, 1, 2, u"ab"_s, u"AB"_s},  {3, 2, 2, u"abc"_s, u"b"_s},
    {4, -1, N, u"Ab"_s, N},           {5, N, 3, N, u"ba"_s},        {6, 3, -2, u""_s, u""_s},
    {7, 5, 5, u"b_c"_s, u"a%c"_s},    {8, N, N, N, N},              {9, 4, 1, u"bab"_s, u"c"_s},
    {10, 2, 0, u"x"_s, u"ABC"_s},
};

QString SQLiteLiteral(const Variant &Value)
{
    if (Value.IsNull())
        return u"NULL"_s;
    // The text goes between the quotes unchanged, so the texts in the rows must not contain a
    // quote character.
    if (Value.Type() == Jorv::System::varString)
        return u'\'' + Value.AsString() + u'\'';
    return Value.AsString();
}

// Filters whose every operator meets values of one kind, as the evaluator groups them:
// half written bare, relying on the one level from the left (a condition, then steps
// on its truth value), half with every operand that is a step in parentheses.
class TExprOracleFilters
{
public:
    // Every draw comes from this one generator, so adding, removing or reordering a draw changes
    // all the filters that follow it for a given seed.
    explicit TExprOracleFilters(std::uint64_t Seed)
        : FRandom(Seed)
    {}

    // Whether the last filter is written with all of its grouping, so that the SQL text
    // has to be the filter itself.
    bool FullyParenthesised = false;

    QString Next()
    {
        // Set before anything is drawn, as Bare and the bare list in Atom clear it while they
        // write. Half of the filters are bare, one in sixteen is a parenthesised list, and the
        // rest come from Condition.
        FullyParenthesised = true;
        if (Pick(2) == 0)
            return Bare();
        if (Pick(8) == 0) // the parenthesised list, its ")" standing for the first item's
            return IntSum(false) + Word(u" IN "_s) + u"("_s + IntList() + u")"_s;
        return Condition(3);
    }

private:
    // Gives 0 to Count - 1, so Count must be above zero. The remainder is taken unsigned and
    // cannot be negative.
    int Pick(int Count) { return int(FRandom() % std::uint64_t(Count)); }
    // N is deduced from a braced list as well, so OneOf({"i", "j"}) works without a named array
    // and the index stays in range.
    template <std::size_t N>
    QString OneOf(const char *const (&Items)[N])
    {
        return QString::fromLatin1(Items[Pick(int(N))]);
    }

    // Keywords in any letter case.
    QString Word(QString Text)
    {
        switch (Pick(3)) {
        case 0:
            return Text.toLower();
        case 1:
            return Text;
        default:
            // The leading blank counts as one of the two characters kept: " IS NULL" becomes " Is
            // null", and "TRUE" becomes "TRue".
            return Text.left(2) + Text.mid(2).toLower();
        }
    }

    QString IntColumn() { return OneOf({"i", "j"}); }
    QString TextColumn() { return OneOf({"s", "u"}); }
    // Gives -2 to 5, the span of the integers in the rows, so that equalities and lists often find
    // a match.
    QString IntLiteral() { return QString::number(Pick(8) - 2); }
    QString IntTerm()
    {
        switch (Pick(4)) {
        case 0:
            return IntLiteral();
        case 1:
            // Only a column is multiplied. A literal may be negative, and a unary minus ends its
            // term, so the evaluator would read "-1 * 2" as -1 and leave the rest unread.
            return IntColumn() + u" * 2"_s;
        default:
            return IntColumn();
        }
    }
    // With Bare false, every step gets parentheses: i, then "i + 1", then "(i + 1) - j", and at
    // the end "((i + 1) - j)". With Bare true the same draws give "i + 1 - j". The blanks around
    // the operator keep a negative literal apart, as in "- -2", which SQL would otherwise take for
    // the start of a comment.
    QString IntSum(bool Bare)
    {
        QString sum = IntTerm();
        const int more = Pick(3) == 0 ? 1 + Pick(2) : 0;
        for (int i = 0; i < more; ++i) {
            if (i > 0 && !Bare)
                sum = u'(' + sum + u')';
            sum += OneOf({" + ", " - "}) + IntTerm();
        }
        return more > 0 && !Bare ? u'(' + sum + u')' : sum;
    }
    QString IntList()
    {
        QString list = IntLiteral();
        // The loop runs once more than the number drawn, so a list has two to four items and
        // always contains a comma.
        for (int count = Pick(3); count >= 0; --count)
            list += u", "_s + IntLiteral();
        return list;
    }
    QString Pattern()
    {
        QString pattern;
        // Zero to four pieces. Length 0 gives '', which matches only the empty text that row 6
        // holds.
        for (int length = Pick(5); length > 0; --length)
            pattern += OneOf({"a", "b", "A", "B", "c", "%", "_"});
        return u'\'' + pattern + u'\'';
    }

    // Writes one condition whose operands are of one kind: integer columns meet integers, text
    // columns meet texts. The two routes treat mixed kinds differently, which is not what this
    // test compares.
    QString Atom(bool Bare)
    {
        switch (Pick(7)) {
        case 0:
            return IntSum(Bare) + OneOf({" = ", " <> ", " < ", " > ", " <= ", " >= "}) + IntTerm();
        case 1:
            return TextColumn() + OneOf({" = ", " <> "})
                   + (Pick(3) == 0 ? TextColumn() : OneOf({"'a'", "'ab'", "'AB'", "''", "'b_c'"}));
        case 2:
            return OneOf({"i", "s", "j", "u"}) + Word(Pick(2) ? u" IS NULL"_s : u" IS NOT NULL"_s);
        case 3:
            // "= NULL" is kept for bare filters. The evaluator takes it as a null test, True on
            // Null, while SQL gives NULL for it, so it could not pass to SQLite unchanged as a
            // fully parenthesised filter must. The call draws again until another kind comes up.
            if (!Bare)
                return Atom(Bare);
            return OneOf({"i", "s", "j", "u"}) + OneOf({" = ", " <> "}) + Word(u"NULL"_s);
        case 4:
            return IntSum(Bare) + Word(u" BETWEEN "_s) + IntTerm() + Word(u" AND "_s) + IntTerm();
        case 5:
            if (!Bare)
                FullyParenthesised = false; // the bare list gets its parentheses in SQL
            return IntSum(Bare) + Word(u" IN "_s) + IntList();
        default:
            return TextColumn() + Word(Pick(2) ? u" LIKE "_s : u" NOT LIKE "_s) + Pattern();
        }
    }

    // A condition, then steps that take its truth value and give one.
    QString Bare()
    {
        // The converter adds parentheses around the steps: "i = 1 AND TRUE = FALSE" is read as ((i
        // = 1) AND TRUE) = FALSE. The text therefore need not come back unchanged, and only the
        // selected rows are compared.
        FullyParenthesised = false;
        QString filter = Atom(true);
        for (int steps = Pick(4); steps > 0; --steps) {
            switch (Pick(5)) {
            case 0:
                filter += Word(Pick(2) ? u" IS NULL"_s : u" IS NOT NULL"_s);
                break;
            case 1:
                filter += OneOf({" = ", " <> "}) + Word(u"NULL"_s);
                break;
            case 2:
                filter += Word(u" BETWEEN FALSE AND TRUE"_s);
                break;
            default:
                filter += OneOf({" AND ", " OR ", " = ", " <> ", " < ", " >= "})
                          + Word(OneOf({"TRUE", "FALSE", "NOT TRUE", "NOT FALSE"}));
                // NOT takes just the one factor after it, so "NOT TRUE" can stand as an operand
                // without parentheses.
                break;
            }
        }
        return filter;
    }

    QString Condition(int Depth)
    {
        // At depth 0 only a plain condition is possible, which ends the recursion. Above that,
        // half of the draws are plain conditions too, and NOT, AND and OR put each operand in
        // parentheses of its own.
        const int kind = Depth == 0 ? 0 : Pick(4);
        if (kind <= 1)
            return Atom(false);
        if (kind == 2)
            return Word(u"NOT "_s) + u'(' + Condition(Depth - 1) + u')';
        return u'(' + Condition(Depth - 1) + u')' + Word(OneOf({" AND ", " OR "})) + u'('
               + Condition(Depth - 1) + u')';
    }

    std::mt19937_64 FRandom;
};

void CheckFiltersAgainstSQLite()
{
    SQLiteOracle sqlite;
    // Exec gives false on success. A failed ASSERT returns from the function it stands in, so this
    // one has to return void.
    ASSERT_FALSE(sqlite.Exec(u"create table t(id integer primary key, i integer, j integer, "
                             "s text, u text)"_s));
    for (const TExprOracleRow &row : ExprOracleRows) {
        // The id fills %1 first, then one call fills %2 to %5 together. That call does not search
        // the inserted texts for markers, so a percent sign in a row, as in 'a%c', stays as it is.
        ASSERT_FALSE(sqlite.Exec(u"insert into t values(%1, %2, %3, %4, %5)"_s.arg(row.Id)
                                     .arg(SQLiteLiteral(row.I), SQLiteLiteral(row.J),
                                          SQLiteLiteral(row.S), SQLiteLiteral(row.U))));
    }

    // Without the case-insensitive option the evaluator's LIKE keeps letter case.
    ASSERT_FALSE(sqlite.Exec(u"pragma case_sensitive_like = on"_s));
    TExprTestRow values;
    TDLExpr expr;
    SetUpLikeADataSet(expr, values);
    int failures = 0;
    for (const std::uint64_t seed : ExprTestOracleSeeds()) {
        TExprOracleFilters filters(seed);
        // The failure count spans all seeds, so a broken evaluator gives some ten reports rather
        // than one for each filter.
        for (int number = 0; number < 400 && failures < 10; ++number) {
            const QString filter = filters.Next();
            const QString sql = Jorv::SQLite3::ConvertFilterExpressionToSQLite(filter, {});
            const auto where = u"seed "_s + QString::number(seed) + u", filter "_s
                               + QString::number(number) + u": "_s + filter + u"\n  SQL: "_s + sql;
            if (filters.FullyParenthesised && sql != filter) {
                ADD_FAILURE() << where.toStdString() << "\n  the SQL text differs";
                ++failures;
            }

            QStringList accepted;
            for (const TExprOracleRow &row : ExprOracleRows) {
                values.Values = {
                    {u"i"_s, row.I}, {u"j"_s, row.J}, {u"s"_s, row.S}, {u"u"_s, row.U}};
                // Set again for each row, because Execute empties the source stream. Without this,
                // the second row would be evaluated from an empty text and give Null.
                expr.SetExpression(filter);
                try {
                    expr.Execute();
                } catch (const std::exception &e) {
                    ADD_FAILURE() << where.toStdString() << "\n  raised " << e.what();
                    ++failures;
                    break;
                }
                // Only True accepts a row. Null and False both reject it, as a WHERE clause does.
                if (expr.Value() == Variant(true))
                    accepted << QString::number(row.Id);
            }

            // group_concat gives NULL when no row is selected, and coalesce turns that into the
            // empty text that joining an empty list gives. Ordering by id matches the order of
            // ExprOracleRows, so both sides read like "1,3,5".
            const auto selected = sqlite.Query(
                u"select coalesce(group_concat(id), '') from (select id from t where "_s + sql
                + u" order by id)"_s);
            // No result means that SQLite refused the text. This is tested first because the next
            // branch reads through the result.
            if (!selected) {
                ADD_FAILURE() << where.toStdString()
                              << "\n  SQLite: " << sqlite.LastError().toStdString();
                ++failures;
            } else if (selected->Text != accepted.join(u',')) {
                ADD_FAILURE() << where.toStdString() << "\n  evaluator accepts ["
                              << accepted.join(u',').toStdString() << "], SQLite selects ["
                              << selected->Text.toStdString() << "]";
                ++failures;
            }
        }
    }
}

TEST(ExprOracle, EvaluatorAcceptsTheRowsSQLiteSelectsWithTheConvertedFilter)
{
    RunOnAThreadOfItsOwn([] { CheckFiltersAgainstSQLite(); });
}

// --- The SQL text ------------------------------------------------------------------------

struct TFilterSQLCase
{
    const char *Name;
    QString Filter;
    QString SQL;
};

void PrintTo(const TFilterSQLCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class ExprFilterSQL : public testing::TestWithParam<TFilterSQLCase>
{};

TEST_P(ExprFilterSQL, WritesWhatTheEvaluatorReads)
{
    EXPECT_EQ(FilterExpressionToSQL(GetParam().Filter), GetParam().SQL);
}

// A step used as the left operand of a further step is wrapped, and the last step stays bare:
// "Status = 1 AND Kind = 2" becomes (Status = 1), then ((Status = 1) AND Kind), then "= 2". A
// product is part of its term and gets no parentheses. An operand that cannot be read is written
// as NULL, but an empty filter gives an empty text.
const TFilterSQLCase FilterSQLCases[] = {
    {"StepsGroupFromTheLeft", u"Status = 1 AND Kind = 2"_s, u"((Status = 1) AND Kind) = 2"_s},
    {"ParenthesisedStaysAsItIs", u"(Status = 1) AND (Kind = 2)"_s,
     u"(Status = 1) AND (Kind = 2)"_s},
    {"ProductsNeedNoParentheses", u"a + b * c = 7"_s, u"(a + b * c) = 7"_s},
    {"NotTakesOneFactor", u"NOT a = 1"_s, u"(NOT a) = 1"_s},
    {"MinusTakesOneFactor", u"-a * b"_s, u"-a"_s},
    {"BareListGetsParentheses", u"x IN 1, 2, 3"_s, u"x IN (1, 2, 3)"_s},
    {"ParenthesisedListStays", u"x IN (1, 2)"_s, u"x IN (1, 2)"_s},
    {"WhatFollowsTheListIsRead", u"x IN (1, 2) AND y = 1"_s, u"((x IN (1, 2)) AND y) = 1"_s},
    {"GroupedListInAGroup", u"(x IN (1, 2)) AND (y = 1)"_s, u"(x IN (1, 2)) AND (y = 1)"_s},
    {"MissingWordsAreWritten", u"a BETWEEN 1 2"_s, u"a BETWEEN 1 AND 2"_s},
    {"MissingOperandIsNull", u"a = "_s, u"a = NULL"_s},
    {"LiteralTooLargeIsZero", u"a = 3000000000"_s, u"a = 0"_s},
    // Two minus signs in a row begin a comment in SQL.
    {"MinusSignsStayApart", u"a--b"_s, u"a- -b"_s},
    {"TheRestOfTheTextIsNotRead", u"a = 1; drop table t"_s, u"a = 1"_s},
    {"UnterminatedStringIsNotRead", u"a = 1 OR 'x"_s, u"(a = 1) OR NULL"_s},
    {"EmptyNameIsNull", u"[] IS NULL"_s, u"NULL IS NULL"_s},
    {"NamesSQLiteReadsAsTheSame", u"[a b] = \"c d\""_s, u"[a b] = \"c d\""_s},
    {"EmptyFilter", QString(), QString()},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExprFilterSQL, testing::ValuesIn(FilterSQLCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

} // namespace
