#include "QtPrinters.h"

#include "Data/Expr.h"
#include "System/Platform/DateTime.h"
#include "System/Platform/Exception.h"

#include <QHash>

#include <gtest/gtest.h>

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
    QHash<QString, Variant> Values;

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
    Expr.SetDateFormat(u"yyyy-mm-dd"_s);
    Expr.SetTimeFormat(u"hh:mm:ss.zzz"_s);
    Expr.SetDecimalSeparator(u'.');
}

std::string Describe(const Variant &Value)
{
    if (Value.IsNull())
        return "Null";
    return Value.TypeName().toStdString() + " " + Value.AsString().toStdString();
}

bool SameVariant(const Variant &A, const Variant &B)
{
    return A.Type() == B.Type()
           && (A.IsNull() || Jorv::System::VarCompareValue(A, B) == Jorv::System::vrEqual);
}

// --- One filter, one row ---------------------------------------------------------------

struct TExprCase
{
    const char *Name;
    QString Filter;
    QList<std::pair<QString, Variant>> Values;
    Variant Expected;
    QList<int> Errors;
    bool Raises = false;
};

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
    expr.SetExpression(c.Filter);
    if (c.Raises) {
        EXPECT_THROW(expr.Execute(), Jorv::System::EConvertError);
        EXPECT_TRUE(expr.Value().IsNull());
        return;
    }
    expr.Execute();
    EXPECT_TRUE(SameVariant(expr.Value(), c.Expected))
        << Describe(expr.Value()) << " instead of " << Describe(c.Expected);
    QList<int> codes;
    for (const TCocoError &error : expr.ErrorList())
        codes.append(error.ErrorCode);
    EXPECT_EQ(codes, c.Errors);
    EXPECT_EQ(expr.Successful(), c.Errors.isEmpty());
}

const Variant Null = Variant::Null();
const Variant Jan31 = Variant::FromDateTime(Jorv::System::EncodeDate(2024, 1, 31));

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
    {"DivisionByZero", u"10 / 0"_s, {}, Null, {}},
    // The unary minus ends its term; "* b" is never read, so b is never looked up.
    {"MinusTakesOneFactor", u"-a * b"_s, {{u"a"_s, 3}}, -3, {}},
    {"IntegerTooLarge", u"3000000000"_s, {}, 0, {ExprNumberError}},
    {"UnterminatedString", u"x = 1 OR 'abc"_s, {{u"x"_s, 1}}, true, {ExprInvalidTermError}},
    {"UnterminatedBracket", u"x = 1 OR [a b"_s, {{u"x"_s, 1}}, true, {ExprInvalidTermError}},
    {"TabEndsTheText", u"x = 1\tAND FALSE"_s, {{u"x"_s, 1}}, true, {}},
    {"LineFeedEndsTheText", u"x = 1\nAND FALSE"_s, {{u"x"_s, 1}}, true, {}},
    {"BracketedNameKeepsItsBrackets", u"[a b] = 5"_s, {{u"[a b]"_s, 5}}, true, {}},
    {"QuotedNameKeepsItsQuotes", u"\"a b\" = 5"_s, {{u"\"a b\""_s, 5}}, true, {}},
    {"DateAgainstItsFormat", u"d = '2024-01-31'"_s, {{u"d"_s, Jan31}}, true, {}},
    {"DateAgainstAnotherLayout", u"d = '31.01.2024'"_s, {{u"d"_s, Jan31}}, Null, {}, true},
    // AND is missing at 2, ")" at 3, one symbol later: only the first is recorded.
    {"ErrorsOneSymbolApart", u"(a BETWEEN 1 2 3"_s, {{u"a"_s, 1}}, true, {esAND}},
    {"ErrorsTwoSymbolsApart", u"a BETWEEN 1 2 IS 3"_s, {{u"a"_s, 1}}, false, {esAND, esNULL}},
};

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

TEST(ExprExecute, StopsNestingAtTheSQLGrammarsDepth)
{
    const int depth = 100000;
    TDLExpr expr;
    const QString deep = QString(depth, u'(') + u"TRUE"_s + QString(depth, u')');
    expr.SetExpression(deep);
    expr.Execute();
    EXPECT_TRUE(expr.Value().IsNull());
    ASSERT_EQ(expr.ErrorList().size(), 1);
    EXPECT_EQ(expr.ErrorList()[0].ErrorCode, Jorv::SQLite3::ExprTooDeepError);
    EXPECT_EQ(FilterExpressionToSQL(deep), u"NULL"_s);

    const int allowed = Jorv::SQLite3::MaxExprDepth;
    expr.SetExpression(QString(allowed, u'(') + u"TRUE"_s + QString(allowed, u')'));
    expr.Execute();
    EXPECT_TRUE(SameVariant(expr.Value(), true));
    EXPECT_TRUE(expr.Successful());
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

const TFilterSQLCase FilterSQLCases[] = {
    {"StepsGroupFromTheLeft", u"Status = 1 AND Kind = 2"_s, u"((Status = 1) AND Kind) = 2"_s},
    {"ParenthesisedStaysAsItIs", u"(Status = 1) AND (Kind = 2)"_s,
     u"(Status = 1) AND (Kind = 2)"_s},
    {"ProductsNeedNoParentheses", u"a + b * c = 7"_s, u"(a + b * c) = 7"_s},
    {"NotTakesOneFactor", u"NOT a = 1"_s, u"(NOT a) = 1"_s},
    {"MinusTakesOneFactor", u"-a * b"_s, u"-a"_s},
    {"BareListGetsParentheses", u"x IN 1, 2, 3"_s, u"x IN (1, 2, 3)"_s},
    {"ParenthesisedListStays", u"x IN (1, 2)"_s, u"x IN (1, 2)"_s},
    {"WhatFollowsTheListIsNotRead", u"x IN (1, 2) AND y = 1"_s, u"x IN (1, 2)"_s},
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
