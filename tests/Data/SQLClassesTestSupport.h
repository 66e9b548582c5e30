#pragma once

// Shared by the syntax-tree tests: a real SQLite database to check generated SQL
// against, the style settings set for one test, golden-text cases run in every style,
// and a small helper that turns an expression written as SQL into expression items.

#include "QtPrinters.h"

#include "Data/SQLite3/SQLClasses.h"
#include "Data/SQLite3/SQLClassesSchemaObjects.h"
#include "Data/SQLite3/SQLClassesSelect.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace SQLClassesTest {

using Jorv::SQLite3::TExpr;
using Jorv::SQLite3::TSQLBase;

// A database file in a folder of its own, made and read through SQLite itself.
class TTestDatabase
{
public:
    explicit TTestDatabase(const QString &SetupSQL);
    ~TTestDatabase();
    TTestDatabase(const TTestDatabase &) = delete;
    TTestDatabase &operator=(const TTestDatabase &) = delete;

    sqlite3 *Handle() const { return FDb; }
    QString FolderPath() const { return FFolder.path(); }

    // Empty when SQL prepares as exactly one statement, else what SQLite said.
    QString PrepareError(const QString &SQL) const;
    // Every row, each value tagged with its storage class; Error gets SQLite's message.
    std::vector<std::vector<QString>> Rows(const QString &SQL, QString *Error = nullptr) const;

private:
    QTemporaryDir FFolder;
    sqlite3 *FDb = nullptr; // Owned.
};

// Runs a script; empty when it succeeded, else what SQLite said.
QString Exec(const TTestDatabase &Db, const QString &SQL);
// A value of Rows without the storage-class tag in front of it.
QString Value(const QString &Tagged);
// Each row of Rows as one line, its tagged values joined by "|".
QStringList Lines(const std::vector<std::vector<QString>> &Rows);
// What SQLite reports of every table, view, index and trigger of the database, to
// compare a schema built from written-back SQL with the original.
QStringList Describe(const TTestDatabase &Db);

// Sets the builder's style for one test and puts the previous one back.
class TSQLStyle
{
public:
    TSQLStyle(quint8 KeywordCase, int TabWidth);
    ~TSQLStyle();

private:
    quint8 FKeywordCase;
    quint8 FFunctionNameCase;
    int FTabWidth;
};

// Expression items from an SQL text: names become identifiers, the usual SQL words
// keywords, a word before "(" in a small list of functions a function, parenthesised
// groups nested expressions.
std::unique_ptr<TExpr> Expr(const QString &SQL);
void AppendTokens(Jorv::SQLite3::TSQLList &List, const QString &SQL);

// An index column; Collation empty or "NOCASE", OrderDir empty or "DESC".
std::unique_ptr<Jorv::SQLite3::TIndexColumn> Key(const char *Name, const char *Collation = "",
                                                 const char *OrderDir = "");

// A condition long enough to be wrapped at the line width.
inline const QString LongCondition =
    QStringLiteral("col_one = 1 AND col_two = 2 OR col_three = 3 AND col_four = 4");

// Query pieces; expressions are given as SQL (see Expr).
std::unique_ptr<Jorv::SQLite3::TSingleSourceTable> Table(const QString &Name, const QString &Alias = {},
                                                         bool UseAs = false);
std::unique_ptr<Jorv::SQLite3::TResultColumn> Column(const QString &ExprSQL, const QString &Alias = {},
                                                     bool UseAs = true);
std::unique_ptr<Jorv::SQLite3::TJoinSource> From(std::unique_ptr<Jorv::SQLite3::TSingleSource> First);
std::unique_ptr<Jorv::SQLite3::TJoinConstraint> On(const QString &ExprSQL);
// A core of expression columns, with a FROM clause when one is given.
std::unique_ptr<Jorv::SQLite3::TSelectCore> Core(const QStringList &Columns,
                                                 std::unique_ptr<Jorv::SQLite3::TJoinSource> FromClause = {});
std::unique_ptr<Jorv::SQLite3::TSelectStmt> Select(std::unique_ptr<Jorv::SQLite3::TSelectCore> SelectCore);
std::unique_ptr<Jorv::SQLite3::TOrderingTerm> Term(const QString &ExprSQL, const QString &OrderDir = {});

// "\n" in expected texts stands for the CR LF that the tree writes.
QString CrLf(const char *Text);
QString LowerAscii(const QString &Text);

enum class TCheck {
    Statement,  // EXPLAIN <text> must prepare (an EXPLAIN node: the text itself)
    Expression, // SELECT <text> FROM t must prepare
    None,       // not a text SQLite takes on its own
};

struct TGoldenCase
{
    const char *Name;
    std::function<std::unique_ptr<TSQLBase>()> Build;
    const char *Upper;            // upper case, tab width 2
    const char *Lower = nullptr;  // when null: Upper with A to Z lowered
    const char *UpperTab4 = nullptr;
    const char *LowerTab4 = nullptr;
    TCheck Check = TCheck::Statement;
};

struct TGoldenStyle
{
    const char *Name;
    quint8 KeywordCase;
    int TabWidth;
};

extern const TGoldenStyle GoldenStyles[4];

// The fixture that golden statements are prepared on: tables t and t2, index i,
// view v, trigger tr.
TTestDatabase &GoldenDatabase();

void CheckGolden(const TGoldenCase &Case, const TGoldenStyle &Style);

std::string GoldenName(const testing::TestParamInfo<std::tuple<TGoldenCase, TGoldenStyle>> &Info);

inline void PrintTo(const TGoldenCase &Case, std::ostream *os)
{
    *os << Case.Name;
}
inline void PrintTo(const TGoldenStyle &Style, std::ostream *os)
{
    *os << Style.Name;
}

} // namespace SQLClassesTest

// A golden suite: a TEST_P that checks one case in one style, over every case and style.
#define SQLCLASSES_GOLDEN_SUITE(Suite, Cases)                                               \
    class Suite : public testing::TestWithParam<std::tuple<SQLClassesTest::TGoldenCase,    \
                                                           SQLClassesTest::TGoldenStyle>>  \
    {};                                                                                     \
    TEST_P(Suite, WritesItsTextAndSQLiteTakesIt)                                            \
    {                                                                                       \
        SQLClassesTest::CheckGolden(std::get<0>(GetParam()), std::get<1>(GetParam()));     \
    }                                                                                       \
    INSTANTIATE_TEST_SUITE_P(, Suite,                                                       \
                             testing::Combine(testing::ValuesIn(Cases),                     \
                                              testing::ValuesIn(SQLClassesTest::GoldenStyles)), \
                             SQLClassesTest::GoldenName)
