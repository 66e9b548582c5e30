/*
 * Tests that SELECT trees keep their meaning when written as text, by running generated queries in
 * SQLite. A piece pairs an SQL string with a function that builds the matching nodes; the
 * generator draws pieces, joins their strings and nests their functions, so both halves come from
 * the same draws. Each source offers t1's columns under the name t1, which lets conditions,
 * columns and orders be combined freely. The random engine is the state that the draws share:
 * adding, removing or reordering one changes the queries after it.
 */
#include "QtPrinters.h"

#include "SQLClassesTestSupport.h"

#include "Data/SQLite3/SQLClassesSelect.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

// Builds a few hundred queries from a small grammar of the SELECT nodes, each twice:
// once as a tree, once as a plain SQL text written independently of the tree, and
// checks that SQLite returns the same rows for the tree's text as for the plain text.

using namespace Jorv::SQLite3;
using namespace SQLClassesTest;

namespace {

// t1 gets 20 rows: val is NULL at ids 7 and 14, name at 5, 10, 15 and 20, and k runs from 0 to 3.
// t2 gets 30 rows with t1_id = i % 25, so rows 26 to 30 point to ids 1 to 5 a second time and rows
// 21 to 25 to ids that t1 lacks. In t3 the keys 5 and NULL match no row of t1. The column k is the
// one name that t1 and t3 share, which NATURAL JOIN relies on.
const char *const QueryFixture = R"(
CREATE TABLE t1(id INTEGER PRIMARY KEY, grp TEXT, val INTEGER, name TEXT, k INTEGER);
CREATE TABLE t2(id INTEGER PRIMARY KEY, t1_id INTEGER, amount REAL, tag TEXT, k INTEGER);
CREATE TABLE t3(k INTEGER, label TEXT);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30)
INSERT INTO t1 SELECT i, char(97 + i % 3), CASE WHEN i % 7 = 0 THEN NULL ELSE i % 10 END,
                      CASE WHEN i % 5 = 0 THEN NULL ELSE 'n' || i END, i % 4
               FROM n WHERE i <= 20;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30)
INSERT INTO t2 SELECT i, i % 25, i * 0.5, char(120 + i % 3), i % 5 FROM n;
INSERT INTO t3 VALUES (0, 'l0'), (1, 'l1'), (2, 'l2'), (3, 'l3'), (5, 'l5'), (NULL, 'none');
)";

// One piece of a query: its plain text and how to build it as nodes.
template <class Node>
struct TPiece
{
    QString Plain;
    // Makes new nodes at each call, so one piece can serve in many queries while each tree owns
    // its own nodes.
    std::function<std::unique_ptr<Node>()> Build;
};

using TExprPiece = TPiece<TExpr>;

// For expressions whose plain text can be parsed directly: the same string is the expected SQL and
// the input of Expr().
TExprPiece E(const char *SQL)
{
    const QString text = QString::fromUtf8(SQL);
    return {text, [text] { return Expr(text); }};
}

// Prefix ( subquery ) suffix, the subquery a node of its own inside the expression.
TExprPiece WithSubquery(const char *Prefix, const char *Columns, const char *TableName, const char *Where)
{
    const QString plain = QStringLiteral("%1 (SELECT %2 FROM %3 WHERE %4)")
                              .arg(QString::fromUtf8(Prefix), QString::fromUtf8(Columns),
                                   QString::fromUtf8(TableName), QString::fromUtf8(Where));
    // The expression is put together in three steps: the tokens up to the opening parenthesis, the
    // SELECT as a node, then the closing parenthesis. Parsing the whole text at once would not
    // guarantee a nested statement node. The pointers are captured as they are, so the arguments
    // must be string literals or live as long as the piece.
    return {plain, [=] {
                auto expression = Expr(QString::fromUtf8(Prefix) + QStringLiteral(" ("));
                auto core = Core({QString::fromUtf8(Columns)}, From(Table(QString::fromUtf8(TableName))));
                core->SetWhere(Expr(QString::fromUtf8(Where)));
                expression->Items().Add(Select(std::move(core)));
                AppendTokens(*expression, QStringLiteral(")"));
                return expression;
            }};
}

// The flags tell PlainCore() whether columns of t2 or t3 may be selected; a source with neither
// flag offers t1's columns to pick from. A flag set for a source without that table would produce
// a plain query that SQLite rejects.
struct TFromShape
{
    TPiece<TJoinSource> Source;
    bool HasT2 = false;
    bool HasT3 = false;
};

std::unique_ptr<TJoinSource> T1()
{
    return From(Table(QStringLiteral("t1")));
}

// A null constraint stands for a join without ON or USING, as in the comma, NATURAL and CROSS
// forms. The parameter Table hides the helper of the same name, which is why the call below is
// qualified.
std::unique_ptr<TJoinSource> T1Join(const char *JoinOp, const char *Table, std::unique_ptr<TJoinConstraint> Constraint)
{
    auto source = T1();
    source->Joins().AddNew(QString::fromUtf8(JoinOp), SQLClassesTest::Table(QString::fromUtf8(Table)),
                           std::move(Constraint));
    return source;
}

// USING takes a list of column names rather than an expression, so the kind is set by hand and the
// name goes into Columns().
std::unique_ptr<TJoinConstraint> UsingK()
{
    auto constraint = std::make_unique<TJoinConstraint>();
    constraint->SetKind(QStringLiteral("USING"));
    constraint->Columns() << QStringLiteral("k");
    return constraint;
}

// The alias has to be t1: conditions, result columns and orders name t1 and would not resolve
// against another alias.
std::unique_ptr<TSingleSource> SubqueryAsT1(std::unique_ptr<TSQLStmt> Query)
{
    auto source = std::make_unique<TSingleSourceSelect>();
    source->SetSelectStmt(std::move(Query));
    source->SetSelectAlias(QStringLiteral("t1"));
    source->SetUseAs(true);
    return source;
}

// Split at ", " to get one result column per name. The plain texts below spell out the same list,
// so both must change together, along with the columns of t1 in the fixture.
const QString T1Columns = QStringLiteral("id, grp, val, name, k");

// A new source has to offer the columns of t1 under the name t1, and its string and builder must
// mean the same. The values after the piece are HasT2 and HasT3, so "false, true" marks a source
// with t3 alone.
std::vector<TFromShape> FromShapes()
{
    return {
        {{QStringLiteral("t1"), T1}},
        {{QStringLiteral("t1 LEFT JOIN t2 ON t2.t1_id = t1.id"),
          [] { return T1Join("LEFT JOIN", "t2", On(QStringLiteral("t2.t1_id = t1.id"))); }},
         true},
        {{QStringLiteral("t1 INNER JOIN t2 ON t2.t1_id = t1.id AND t2.amount > 2"),
          [] { return T1Join("INNER JOIN", "t2", On(QStringLiteral("t2.t1_id = t1.id AND t2.amount > 2"))); }},
         true},
        {{QStringLiteral("t1, t2"), [] { return T1Join(",", "t2", nullptr); }}, true},
        {{QStringLiteral("t1 JOIN t3 USING (k)"), [] { return T1Join("JOIN", "t3", UsingK()); }}, false, true},
        {{QStringLiteral("t1 NATURAL JOIN t3"), [] { return T1Join("NATURAL JOIN", "t3", nullptr); }}, false, true},
        {{QStringLiteral("t1 CROSS JOIN t3"), [] { return T1Join("CROSS JOIN", "t3", nullptr); }}, false, true},
        {{QStringLiteral("(SELECT id, grp, val, name, k FROM t1 WHERE id > 3) AS t1"),
          [] {
              auto core = Core(T1Columns.split(QStringLiteral(", ")), T1());
              core->SetWhere(Expr(QStringLiteral("id > 3")));
              return From(SubqueryAsT1(Select(std::move(core))));
          }}},
        {{QStringLiteral("(WITH c AS (SELECT id, grp, val, name, k FROM t1) SELECT * FROM c) AS t1"),
          [] {
              // A WITH statement inside FROM: the table c hands on the columns of t1, the main
              // SELECT reads them with *, and the alias turns the result into t1 again.
              auto with = std::make_unique<TWithStmt>();
              TCte *cte = with->Ctes().AddNew();
              cte->SetCteTableName(std::make_unique<TCteTableName>());
              cte->CteTableName()->SetTableName(QStringLiteral("c"));
              cte->SetSelectStmt(Select(Core(T1Columns.split(QStringLiteral(", ")), T1())));
              auto main = Select(std::make_unique<TSelectCore>());
              main->SelectCore()->Columns().AddNew()->SetAll(true);
              main->SelectCore()->SetJoinSource(From(Table(QStringLiteral("c"))));
              with->SetMainStmt(std::move(main));
              return From(SubqueryAsT1(std::move(with)));
          }}},
        {{QStringLiteral("t1 NOT INDEXED"),
          [] {
              auto table = Table(QStringLiteral("t1"));
              table->SetNotIndexed(true);
              return From(std::move(table));
          }}},
        {{QStringLiteral("main.t1"),
          [] {
              auto table = Table(QStringLiteral("t1"));
              table->SetDatabaseName(QStringLiteral("main"));
              return From(std::move(table));
          }}},
        {{QStringLiteral("(t1 LEFT JOIN t2 ON t2.t1_id = t1.id)"),
          [] {
              // The source node holds a join instead of a SELECT and gets no alias. Inside such
              // parentheses t1 and t2 stay visible by name, so HasT2 can be set.
              auto source = std::make_unique<TSingleSourceSelect>();
              source->SetJoinSource(T1Join("LEFT JOIN", "t2", On(QStringLiteral("t2.t1_id = t1.id"))));
              return From(std::move(source));
          }},
         true},
        {{QStringLiteral("t1, json_each('[1,2]') AS j"),
          [] {
              // A table-valued function as the right side of a comma join. The array has two
              // elements, so each row of t1 comes out twice.
              auto function = std::make_unique<TSingleSourceFunction>();
              function->SetExpr(Expr(QStringLiteral("json_each('[1,2]')")));
              function->SetFunctionAlias(QStringLiteral("j"));
              function->SetUseAs(true);
              auto source = T1();
              source->Joins().AddNew(QStringLiteral(","), std::move(function), nullptr);
              return source;
          }}},
    };
}

// Each condition reads t1 as the outer table, so it fits each source. Several mix AND and OR
// without parentheses or put the AND of BETWEEN beside a logical AND, where a wrong grouping would
// change the rows. :unbound gets no value and is therefore NULL, so its comparison adds no row.
// The vector is static because PlainCore() keeps pointers into it.
const std::vector<TExprPiece> &Conditions()
{
    static const std::vector<TExprPiece> conditions{
        E("t1.val > 3"),
        E("t1.val BETWEEN 2 AND 8 AND t1.grp = 'a'"),
        E("t1.name LIKE 'n1%' OR t1.val IS NULL"),
        E("(t1.val > 1 AND t1.val < 9) OR t1.grp IN ('a', 'c') OR t1.name IS NOT NULL AND t1.k = 2"),
        E("t1.val BETWEEN 1 AND 5 AND t1.val BETWEEN 2 AND 9 AND t1.name IS NOT NULL"),
        E("NOT t1.val = 4 AND t1.id <> 7"),
        E("t1.id % 3 = 0 OR t1.id = :unbound"),
        WithSubquery("t1.id IN", "t2.t1_id", "t2", "t2.amount > 2"),
        WithSubquery("EXISTS", "1", "t3", "t3.k = t1.k AND t3.label <> 'l2'"),
    };
    return conditions;
}

struct TColumnPiece
{
    QString Plain;
    std::function<std::unique_ptr<TResultColumn>()> Build;
};

// UseAs chooses between "expr AS alias" and "expr alias", in the plain text as in the node;
// without an alias it has no effect on the plain text.
TColumnPiece ExprColumn(const QString &SQL, const QString &Alias = {}, bool UseAs = true)
{
    QString plain = SQL;
    if (!Alias.isEmpty())
        plain += (UseAs ? QStringLiteral(" AS ") : QStringLiteral(" ")) + Alias;
    return {plain, [=] { return Column(SQL, Alias, UseAs); }};
}

// An empty table name gives *, otherwise "t1.*".
TColumnPiece StarColumn(const QString &Table)
{
    return {Table.isEmpty() ? QStringLiteral("*") : Table + QStringLiteral(".*"), [=] {
                auto column = std::make_unique<TResultColumn>();
                column->SetTableName(Table);
                column->SetAll(true);
                return column;
            }};
}

struct TCorePiece
{
    QString Plain;
    std::function<std::unique_ptr<TSelectCore>()> Build;
};

// Draws queries from a seeded engine, so one seed gives the same sequence with the same standard
// library. std::uniform_int_distribution is not specified down to its results, so another library
// may draw other queries.
class TQueryGenerator
{
public:
    explicit TQueryGenerator(unsigned Seed)
        : FRandom(Seed)
    {}

    // The tree and its plain equivalent.
    std::pair<std::unique_ptr<TSQLStmt>, QString> Next();

private:
    // Returns 0 to Count - 1. The distribution includes both ends, hence the - 1; Count must be at
    // least 1, so OneOf() needs a non-empty vector.
    int Pick(size_t Count) { return std::uniform_int_distribution<int>(0, int(Count) - 1)(FRandom); }
    // Pick(100) gives 0 to 99, so Chance(60) is true for the 60 values 0 to 59.
    bool Chance(int Percent) { return Pick(100) < Percent; }
    template <class T>
    const T &OneOf(const std::vector<T> &Items) { return Items[Pick(Items.size())]; }

    TCorePiece PlainCore();
    // SQLite takes ORDER BY and LIMIT after a compound only when its last core is a
    // SELECT, so VALUES comes first or not at all.
    TCorePiece TwoColumnCore(bool AllowValues);
    std::pair<std::unique_ptr<TSelectStmt>, QString> Statement();
    // Extends the node and the plain text together. An empty Orders means that no ORDER BY may be
    // added; LIMIT can still come.
    void AddOrderAndLimit(TSelectStmt &Statement, QString &Plain, const std::vector<std::vector<const char *>> &Orders);

    std::mt19937 FRandom;
    std::vector<TFromShape> FFromShapes = FromShapes();
};

TCorePiece TQueryGenerator::PlainCore()
{
    const TFromShape &from = OneOf(FFromShapes);
    // Splits the queries by kind: 0 to 5 plain columns (60%), 6 and 7 GROUP BY (20%), 8 an
    // aggregate over the whole source (10%), 9 window functions (10%).
    const int shape = Pick(10);
    std::vector<TColumnPiece> columns;
    std::vector<const char *> groupBy;
    const char *having = nullptr;
    bool window = false;
    bool distinct = false;
    bool all = false;

    if (shape < 6) {
        std::vector<TColumnPiece> pool{
            ExprColumn(QStringLiteral("t1.id")),
            ExprColumn(QStringLiteral("t1.grp")),
            ExprColumn(QStringLiteral("t1.val * 2"), QStringLiteral("v2")),
            ExprColumn(QStringLiteral("upper(t1.name)"), QStringLiteral("un"), false),
            ExprColumn(QStringLiteral("coalesce(t1.name, 'none')")),
            ExprColumn(QStringLiteral("t1.val + t1.k")),
            ExprColumn(QStringLiteral("t1.name || '-' || t1.grp"), QStringLiteral("label")),
            ExprColumn(QStringLiteral("CASE WHEN t1.val > 5 THEN 'big' ELSE 'small' END")),
            ExprColumn(QStringLiteral("t1.val BETWEEN 2 AND 6")),
            StarColumn(QStringLiteral("t1")),
        };
        // Columns of a joined table join the pool just when the source has that table; otherwise
        // the plain query itself would fail.
        if (from.HasT2) {
            pool.push_back(ExprColumn(QStringLiteral("t2.amount")));
            pool.push_back(ExprColumn(QStringLiteral("t2.tag"), QStringLiteral("tg")));
        }
        if (from.HasT3)
            pool.push_back(ExprColumn(QStringLiteral("t3.label")));
        if (Chance(8)) {
            columns.push_back(StarColumn(QString()));
        } else {
            // One to four columns, drawn independently, so the same column can appear twice;
            // SQLite accepts that in a result.
            const int count = 1 + Pick(4);
            for (int i = 0; i < count; ++i)
                columns.push_back(OneOf(pool));
        }
        distinct = Chance(15);
        // A SELECT takes either DISTINCT or ALL, so ALL is drawn only when DISTINCT was not.
        all = !distinct && Chance(10);
    } else if (shape < 8) {
        groupBy.push_back("t1.grp");
        if (Chance(50))
            groupBy.push_back("t1.k");
        // The grouping terms come first and at least one aggregate follows, so a grouped result
        // has two columns or more. ORDER BY 2 in Statement() depends on that.
        for (const char *term : groupBy)
            columns.push_back(ExprColumn(QString::fromUtf8(term)));
        const std::vector<TColumnPiece> aggregates{
            ExprColumn(QStringLiteral("count(*)"), QStringLiteral("n")),
            ExprColumn(QStringLiteral("sum(t1.val)")),
            ExprColumn(QStringLiteral("max(t1.name)"), QStringLiteral("top"), false),
            ExprColumn(QStringLiteral("total(t1.val)")),
        };
        columns.push_back(OneOf(aggregates));
        if (Chance(50))
            columns.push_back(OneOf(aggregates));
        // The null entry stands for no HAVING; the checks of having below then leave the clause
        // out of the text and the tree.
        const std::vector<const char *> havings{"count(*) > 1", "sum(t1.val) > 5 AND t1.grp <> 'b'", nullptr};
        having = OneOf(havings);
    } else if (shape < 9) {
        columns.push_back(ExprColumn(QStringLiteral("count(*)")));
        columns.push_back(ExprColumn(QStringLiteral("sum(t1.val)"), QStringLiteral("s")));
        // Without GROUP BY the result is a single row, which HAVING keeps or drops. The largest
        // source, t1 with t2, has 20 * 30 = 600 rows, so "> 1000" is false for each source and
        // gives the empty result.
        having = Chance(50) ? "count(*) > 0" : "count(*) > 1000";
    } else {
        // The column "OVER w" needs a window named w, so this flag adds the WINDOW clause to the
        // plain text and its definition to the tree.
        window = true;
        columns.push_back(ExprColumn(QStringLiteral("t1.id")));
        columns.push_back(ExprColumn(QStringLiteral("row_number() OVER (ORDER BY t1.id)"), QStringLiteral("rn")));
        columns.push_back(ExprColumn(QStringLiteral("sum(t1.val) OVER w"), QStringLiteral("running")));
    }
    // Points into the static vector of Conditions(), so the pointer still holds when the builder
    // runs after this method has returned.
    const TExprPiece *where = Chance(60) ? &OneOf(Conditions()) : nullptr;

    QStringList plainColumns;
    for (const TColumnPiece &column : columns)
        plainColumns << column.Plain;
    QString plain = QStringLiteral("SELECT ") + (all ? QStringLiteral("ALL ") : QString())
                    + (distinct ? QStringLiteral("DISTINCT ") : QString()) + plainColumns.join(QStringLiteral(", "))
                    + QStringLiteral(" FROM ") + from.Source.Plain;
    if (where)
        plain += QStringLiteral(" WHERE ") + where->Plain;
    if (!groupBy.empty()) {
        QStringList terms;
        for (const char *term : groupBy)
            terms << QString::fromUtf8(term);
        plain += QStringLiteral(" GROUP BY ") + terms.join(QStringLiteral(", "));
    }
    if (having)
        plain += QStringLiteral(" HAVING ") + QString::fromUtf8(having);
    if (window)
        plain += QStringLiteral(" WINDOW w AS (PARTITION BY t1.grp ORDER BY t1.id)");

    // The builder copies what was drawn, since the locals are gone when it is called. No draw
    // happens inside it, which keeps the tree equal to the plain text. The source's function is
    // copied by name because from is a reference to an element of the generator.
    return {plain, [=, buildFrom = from.Source.Build] {
                auto core = std::make_unique<TSelectCore>();
                core->SetAll(all);
                core->SetDistinct(distinct);
                for (const TColumnPiece &column : columns)
                    core->Columns().Add(column.Build());
                core->SetJoinSource(buildFrom());
                if (where)
                    core->SetWhere(where->Build());
                for (const char *term : groupBy)
                    core->GroupByTerms().Add(Expr(QString::fromUtf8(term)));
                if (having)
                    core->SetHaving(Expr(QString::fromUtf8(having)));
                if (window) {
                    TWindowDefn *definition = core->WindowDefns().AddNew();
                    definition->SetName(QStringLiteral("w"));
                    AppendTokens(*definition, QStringLiteral("(PARTITION BY t1.grp ORDER BY t1.id)"));
                }
                return core;
            }};
}

// The cores of a compound must have the same number of columns, hence two in each form.
TCorePiece TQueryGenerator::TwoColumnCore(bool AllowValues)
{
    // Shape 0 is VALUES and 1 to 4 are the entries of the table below. Without VALUES the draw is
    // 1 + Pick(4), so 0 cannot come up.
    const int shape = AllowValues ? Pick(5) : 1 + Pick(4);
    if (shape == 0) {
        return {QStringLiteral("VALUES (1, 'a'), (99, 'zz')"), [] {
                    auto core = std::make_unique<TSelectCore>();
                    core->Values().AddNew()->Add(Expr(QStringLiteral("1")));
                    core->Values()[0]->Add(Expr(QStringLiteral("'a'")));
                    core->Values().AddNew()->Add(Expr(QStringLiteral("99")));
                    core->Values()[1]->Add(Expr(QStringLiteral("'zz'")));
                    return core;
                }};
    }
    struct TSimple
    {
        const char *Columns[2];
        const char *Table;
        const char *Where;
        bool Distinct;
    };
    static const TSimple simple[] = {
        {{"t1.id", "t1.grp"}, "t1", "t1.val > %1", false},
        {{"t3.k", "t3.label"}, "t3", nullptr, false},
        {{"t2.id", "t2.tag"}, "t2", "t2.amount < %1", false},
        {{"t1.k", "t1.grp"}, "t1", nullptr, true},
    };
    // Shape 0 has returned above, so shape - 1 runs from 0 to 3. The lambda below captures this
    // reference, which stays valid because the table is static.
    const TSimple &choice = simple[shape - 1];
    // The number is drawn here and not in the builder, so both halves get the same one: with 4,
    // "t1.val > %1" becomes "t1.val > 4" in the text and in the tree.
    const QString where = choice.Where ? QString::fromUtf8(choice.Where).arg(Pick(9)) : QString();
    QString plain = QStringLiteral("SELECT ") + (choice.Distinct ? QStringLiteral("DISTINCT ") : QString())
                    + QString::fromUtf8(choice.Columns[0]) + QStringLiteral(", ")
                    + QString::fromUtf8(choice.Columns[1]) + QStringLiteral(" FROM ") + QString::fromUtf8(choice.Table);
    if (!where.isEmpty())
        plain += QStringLiteral(" WHERE ") + where;
    return {plain, [&choice, where] {
                auto core = Core({QString::fromUtf8(choice.Columns[0]), QString::fromUtf8(choice.Columns[1])},
                                 From(Table(QString::fromUtf8(choice.Table))));
                core->SetDistinct(choice.Distinct);
                if (!where.isEmpty())
                    core->SetWhere(Expr(where));
                return core;
            }};
}

void TQueryGenerator::AddOrderAndLimit(TSelectStmt &Statement, QString &Plain,
                                       const std::vector<std::vector<const char *>> &Orders)
{
    if (!Orders.empty() && Chance(60)) {
        const std::vector<const char *> &terms = OneOf(Orders);
        QStringList plainTerms;
        for (const char *term : terms) {
            // A term is an expression, then optional words: COLLATE name, a direction,
            // NULLS and its order.
            const QStringList words = QString::fromUtf8(term).split(u' ');
            auto ordering = std::make_unique<TOrderingTerm>();
            // The term is split at spaces and its first word is the whole expression, so an
            // expression in Orders must not contain a space. "t1.name COLLATE NOCASE ASC NULLS
            // LAST" gives the expression t1.name, the collation NOCASE, the direction ASC and the
            // nulls order LAST.
            ordering->SetExpr(Expr(words[0]));
            for (qsizetype i = 1; i < words.size(); ++i) {
                // COLLATE and NULLS take the following word with ++i, so a term must not end in
                // either of them.
                if (words[i] == u"COLLATE")
                    ordering->SetCollate(words[++i]);
                else if (words[i] == u"NULLS")
                    ordering->SetNullsOrder(words[++i]);
                else
                    ordering->SetOrderDir(words[i]);
            }
            Statement.OrderingTerms().Add(std::move(ordering));
            plainTerms << QString::fromUtf8(term);
        }
        Plain += QStringLiteral(" ORDER BY ") + plainTerms.join(QStringLiteral(", "));
    }
    if (Chance(40)) {
        // The words are stored as given, in mixed case and with "," as one form of OFFSET. In that
        // form SQLite reads the numbers the other way round: "LIMIT 2 , 5" skips two rows and
        // returns up to five, although 2 sits in LimitExpr. An empty Offset means that there is
        // none.
        struct TLimit
        {
            const char *Limit;
            const char *LimitExpr;
            const char *Offset;
            const char *OffsetExpr;
        };
        static const TLimit limits[] = {
            {"LIMIT", "5", "", ""},          {"LIMIT", "5", "OFFSET", "2"}, {"LIMIT", "2", ",", "5"},
            {"limit", "3", "offset", "1"},   {"LIMIT", "1 + 2", "", ""},    {"Limit", "4", "Offset", "0"},
        };
        const TLimit &limit = limits[Pick(std::size(limits))];
        Statement.SetLimit(QString::fromUtf8(limit.Limit));
        Statement.SetLimitExpr(Expr(QString::fromUtf8(limit.LimitExpr)));
        Plain += u' ' + QString::fromUtf8(limit.Limit) + u' ' + QString::fromUtf8(limit.LimitExpr);
        if (*limit.Offset) {
            Statement.SetOffset(QString::fromUtf8(limit.Offset));
            Statement.SetOffsetExpr(Expr(QString::fromUtf8(limit.OffsetExpr)));
            Plain += u' ' + QString::fromUtf8(limit.Offset) + u' ' + QString::fromUtf8(limit.OffsetExpr);
        }
    }
}

std::pair<std::unique_ptr<TSelectStmt>, QString> TQueryGenerator::Statement()
{
    // A quarter of the statements are compounds of two or three cores; just the first may be
    // VALUES.
    if (Chance(25)) {
        const TCorePiece first = TwoColumnCore(true);
        auto statement = Select(first.Build());
        QString plain = first.Plain;
        const int more = 1 + Pick(2);
        for (int i = 0; i < more; ++i) {
            static const std::vector<const char *> operators{"UNION", "UNION ALL", "INTERSECT", "EXCEPT", "union all"};
            const char *op = OneOf(operators);
            const TCorePiece next = TwoColumnCore(false);
            statement->CompoundSelectCores().AddNew(QString::fromUtf8(op), next.Build());
            plain += u' ' + QString::fromUtf8(op) + u' ' + next.Plain;
        }
        // The cores name their columns differently, so the terms are positions. With two columns
        // in each core, 1 and 2 exist in each combination.
        AddOrderAndLimit(*statement, plain, {{"1"}, {"2 DESC", "1"}, {"1 DESC"}});
        return {std::move(statement), plain};
    }
    const TCorePiece core = PlainCore();
    auto statement = Select(core.Build());
    QString plain = core.Plain;
    // The flag is read off the plain text: "count(", "HAVING", or "sum(t1.val)" followed by a
    // space set it. The window query sets it too, through "sum(t1.val) OVER w". Having no GROUP
    // BY, it lands with the single-row aggregates in the branch that adds LIMIT at most. A new
    // column whose text contains one of these strings would change the branch.
    const bool grouped = plain.contains(QStringLiteral("count(")) || plain.contains(QStringLiteral("sum(t1.val) "))
                         || plain.contains(QStringLiteral("HAVING"));
    if (grouped && plain.contains(QStringLiteral("GROUP BY")))
        AddOrderAndLimit(*statement, plain, {{"1"}, {"2 DESC", "1"}});
    else if (grouped)
        AddOrderAndLimit(*statement, plain, {});
    else
        AddOrderAndLimit(*statement, plain,
                         {{"t1.id"}, {"t1.grp DESC", "t1.id"}, {"t1.name COLLATE NOCASE ASC NULLS LAST", "t1.id DESC"}});
    return {std::move(statement), plain};
}

std::pair<std::unique_ptr<TSQLStmt>, QString> TQueryGenerator::Next()
{
    if (Chance(6)) {
        // A recursive table that the query reads.
        auto with = std::make_unique<TWithStmt>();
        with->SetRecursive(true);
        TCte *cte = with->Ctes().AddNew();
        cte->SetCteTableName(std::make_unique<TCteTableName>());
        cte->CteTableName()->SetTableName(QStringLiteral("cnt"));
        cte->CteTableName()->Columns() << QStringLiteral("n");
        // The counter starts at 1 and adds 1 while cnt.n < 6, so cnt holds 1 to 6. The condition
        // is what ends the recursion. The step has to be a compound core of the same statement,
        // since SQLite finds the recursion by the reference to cnt there.
        auto counter = Select(Core({QStringLiteral("1")}));
        auto step = Core({QStringLiteral("cnt.n + 1")}, From(Table(QStringLiteral("cnt"))));
        step->SetWhere(Expr(QStringLiteral("cnt.n < 6")));
        counter->CompoundSelectCores().AddNew(QStringLiteral("UNION ALL"), std::move(step));
        cte->SetSelectStmt(std::move(counter));
        auto from = From(Table(QStringLiteral("cnt")));
        from->Joins().AddNew(QStringLiteral("LEFT JOIN"), Table(QStringLiteral("t1")), On(QStringLiteral("t1.id = cnt.n")));
        auto main = Select(Core({QStringLiteral("cnt.n"), QStringLiteral("t1.grp")}, std::move(from)));
        main->OrderingTerms().Add(Term(QStringLiteral("cnt.n"), QStringLiteral("DESC")));
        with->SetMainStmt(std::move(main));
        return {std::move(with), QStringLiteral("WITH RECURSIVE cnt(n) AS (SELECT 1 UNION ALL SELECT cnt.n + 1 FROM cnt "
                                                "WHERE cnt.n < 6) SELECT cnt.n, t1.grp FROM cnt LEFT JOIN t1 ON "
                                                "t1.id = cnt.n ORDER BY cnt.n DESC")};
    }
    auto [statement, plain] = Statement();
    // Four in five of the remaining statements go out as they are; the others get a WITH clause in
    // front.
    if (!Chance(20))
        return {std::move(statement), plain};

    // Tables of a WITH clause that the query does not read still have to be written
    // so that SQLite takes them.
    struct TCteChoice
    {
        // Plain is the whole table expression for the text, the other fields describe the same for
        // the tree. A null Query marks the entry that reads t1 and is built by hand below.
        const char *Plain;
        const char *Name;
        QStringList Columns;
        const char *Query;
        bool Materialized;
        bool NotMaterialized;
    };
    static const TCteChoice choices[] = {
        {"c(x, y) AS (SELECT t1.id, t1.grp FROM t1 WHERE t1.val > 2)", "c", {"x", "y"}, nullptr, false, false},
        {"d AS MATERIALIZED (SELECT 1 AS x)", "d", {}, "1", true, false},
        {"e AS NOT MATERIALIZED (SELECT 'e' AS x)", "e", {}, "'e'", false, true},
    };
    auto with = std::make_unique<TWithStmt>();
    QStringList plainCtes;
    const int count = 1 + Pick(2);
    for (int i = 0; i < count; ++i) {
        const TCteChoice &choice = choices[(i + Pick(3)) % 3];
        // SQLite rejects two tables of the same name in one WITH clause, so a second draw of the
        // first table ends the loop with one. Comparing by prefix works because no name in choices
        // is the start of another.
        if (i == 1 && plainCtes.first().startsWith(QString::fromUtf8(choice.Name)))
            break;
        plainCtes << QString::fromUtf8(choice.Plain);
        TCte *cte = with->Ctes().AddNew();
        cte->SetCteTableName(std::make_unique<TCteTableName>());
        cte->CteTableName()->SetTableName(QString::fromUtf8(choice.Name));
        cte->CteTableName()->Columns() = choice.Columns;
        cte->SetMaterialized(choice.Materialized);
        cte->SetNotMaterialized(choice.NotMaterialized);
        if (choice.Query) {
            // The core starts without columns so that the single one can be added with its alias
            // x. The cast is valid because Select() has just made the statement.
            cte->SetSelectStmt(Select(Core({})));
            static_cast<TSelectStmt *>(cte->SelectStmt())
                ->SelectCore()
                ->Columns()
                .Add(Column(QString::fromUtf8(choice.Query), QStringLiteral("x")));
        } else {
            auto core = Core({QStringLiteral("t1.id"), QStringLiteral("t1.grp")}, T1());
            core->SetWhere(Expr(QStringLiteral("t1.val > 2")));
            cte->SetSelectStmt(Select(std::move(core)));
        }
    }
    // The statement moves into the WITH node as its main part, while plain, already complete, is
    // put after the table expressions.
    with->SetMainStmt(std::move(statement));
    return {std::move(with), QStringLiteral("WITH ") + plainCtes.join(QStringLiteral(", ")) + u' ' + plain};
}

TEST(SQLClassesSelectQueriesTest, GeneratedTextReturnsTheRowsOfThePlainQuery)
{
    TTestDatabase database{QString::fromUtf8(QueryFixture)};
    // The fixed seed makes a failure repeatable, and the number in the trace tells how many
    // queries to draw to reach it.
    TQueryGenerator generator(20240611);
    constexpr int QueryCount = 400;
    int queriesWithRows = 0;
    for (int i = 0; i < QueryCount; ++i) {
        // Goes through the styles in turn, so a query is written in one style and the whole run
        // covers each of them many times.
        const TGoldenStyle &style = GoldenStyles[i % std::size(GoldenStyles)];
        // Text() takes no style argument, so this object has to be in place before the text is
        // written.
        TSQLStyle sqlStyle(style.KeywordCase, style.TabWidth);
        auto [tree, plain] = generator.Next();
        const QString text = tree->Text();
        SCOPED_TRACE(QStringLiteral("query %1 (%2)\nplain: %3\ntree:\n%4")
                         .arg(i)
                         .arg(QString::fromUtf8(style.Name), plain, text)
                         .toStdString());

        QString plainError;
        const auto expected = database.Rows(plain, &plainError);
        // An error here lies in the generator or the fixture, not in the code under test. ASSERT
        // ends the whole test, as the comparison below would mean nothing.
        ASSERT_EQ(plainError, QString()) << "the plain query itself is wrong";
        QString textError;
        const auto rows = database.Rows(text, &textError);
        ASSERT_EQ(textError, QString());
        EXPECT_EQ(rows, expected);
        // Counts the queries that return rows; with 400 queries, more than 300 of them must.
        if (!expected.empty())
            ++queriesWithRows;
    }
    // Guards the grammar above: queries that all return nothing would prove little.
    EXPECT_GT(queriesWithRows, QueryCount * 3 / 4);
}

} // namespace
