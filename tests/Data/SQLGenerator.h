#pragma once

// Random SQL that follows SQLite's syntax diagrams (expr, literal-value, type-name,
// function invocations with FILTER and OVER, window-defn, ordering-term, select-stmt,
// column-constraint, create-index/view/trigger-stmt), for tests that let SQLite judge
// what a parser makes of it. The texts need not be valid: SQLite decides, and the
// tests skip what it refuses. Forms that parsers commonly get wrong are weighted in:
// operator tails followed by further operators, chained COLLATE clauses, arithmetic
// BETWEEN bounds, COLLATE inside ordering terms, aggregates with ORDER BY, empty CAST
// types, long unary chains and bounded deep nesting.
//
// Every text reads the fixture of FixtureSQL: table t (a column of each storage class,
// a NOCASE column c and a quoted column "x y"), table u (v) and, for triggers, w (like
// t) and log (a, b). The same seed gives the same texts.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <random>

namespace SQLGenerator {

// The tables and rows every generated text is run against.
extern const char *const FixtureSQL;
// The rows of t by id, for statements that take them one at a time.
inline constexpr int FixtureRows = 6;

// A definition and what to run to see its effect.
enum class TDefinitionKind { Check, Default, Generated, PartialIndex, View, Trigger };

struct TDefinition
{
    TDefinitionKind Kind;
    QString SQL;
};

class TSQLGenerator
{
public:
    explicit TSQLGenerator(std::uint64_t Seed);

    // An expression over t for "SELECT <expr> FROM t WINDOW w AS (ORDER BY id)":
    // aggregates, window functions, subqueries and parameters included.
    QString Expression();
    TDefinition Definition();

    // Where an expression stands: what it may refer to and contain.
    struct TScope
    {
        QStringList Qualifiers{QString()}; // "" for bare column names
        bool Columns = true;
        bool Aggregates = false;
        bool Windows = false;
        bool Subqueries = false;
        bool Params = false;
        bool CurrentTime = true;
        bool NamedWindow = false; // a window named w is in reach
    };

private:
    int Pick(int Count);
    bool Chance(int Percent);
    template <size_t N>
    QString OneOf(const char *const (&Choices)[N])
    {
        return QString::fromUtf8(Choices[Pick(int(N))]);
    }

    QString Expr(const TScope &Scope, int Depth);
    QString Leaf(const TScope &Scope);
    QString Literal(const TScope &Scope);
    QString Column(const TScope &Scope);
    QString Param();
    QString Unary(const TScope &Scope, int Depth);
    QString Binary(const TScope &Scope, int Depth);
    QString Tail(const TScope &Scope, int Depth);
    QString Call(const TScope &Scope, int Depth);
    QString ScalarCall(const TScope &Scope, int Depth);
    QString AggregateCall(const TScope &Scope, int Depth);
    QString WindowCall(const TScope &Scope, int Depth);
    QString Over(const TScope &Scope, int Depth);
    QString WindowDefn(const TScope &Scope, int Depth, bool AllowBase);
    QString Frame(const TScope &Scope, int Depth);
    QString OrderingTerm(const TScope &Scope, int Depth);
    QString Cast(const TScope &Scope, int Depth);
    QString Case(const TScope &Scope, int Depth);
    QString Parenthesised(const TScope &Scope, int Depth);
    QString SubqueryForm(const TScope &Scope, int Depth);
    QString Json(const TScope &Scope, int Depth);
    QString Collation();
    QString Deep(const TScope &Scope);
    QString WithComments(const QString &Text);

    // A select statement with Columns result columns; every expression column gets
    // an alias when Aliased, so that its name does not come from its text.
    QString Select(const TScope &Outer, int Depth, int Columns, bool Aliased);
    QString SelectCore(const TScope &Outer, int Depth, int Columns, bool Aliased, bool &Grouped);
    QString Source(const TScope &Outer, int Depth, TScope &Inner);

    QString Check();
    QString Default();
    QString Generated();
    QString PartialIndex();
    QString View();
    QString Trigger();
    QString TriggerStatement(const TScope &Scope);

    std::mt19937_64 FRandom;
    int FAliasCount = 0;
};

} // namespace SQLGenerator
