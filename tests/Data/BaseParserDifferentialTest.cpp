/*
 * Builds random SQL expressions and checks that the parser's rewriting of them keeps their
 * meaning. The generator's methods call one another from chain (Expr) to operand (Element, Atom)
 * and back, with a depth that grows at each nesting until just literals and names are left. The
 * test has the parser write each text back, parses that text again, then runs both in the test
 * database. An expression that SQLite refuses must be refused in both forms and is left out of the
 * count. All random draws come from one engine, so adding, removing or reordering a draw changes
 * the expressions that follow.
 */
#include "QtPrinters.h"

#include "BaseParserTestGrammar.h"
#include "SQLClassesTestSupport.h"

#include <gtest/gtest.h>

#include <random>

// Expressions that a seeded generator makes are parsed and written back, and SQLite
// judges the result: the original text and the written one must give the same rows,
// value and storage class alike, over a table with a column of each storage class.

using namespace BaseParserTest;
using namespace Qt::StringLiterals;

namespace {

class TExprGenerator
{
public:
    // The standard fixes the engine's numbers for a seed but not how uniform_int_distribution maps
    // them, so another standard library may give other expressions for the same seed.
    explicit TExprGenerator(unsigned Seed)
        : FRandom(Seed)
    {}

    // Starts at depth 0 with aggregates allowed. The flag is handed down through nested calls and
    // turns false inside an aggregate's argument or FILTER.
    QString Expression() { return Expr(0, true); }

private:
    // At this depth Expr adds no more elements, Element adds no tail and Atom chooses between
    // Literal and Name, which is what ends the recursion.
    static constexpr int MaxDepth = 3;

    // Both bounds of the distribution are inclusive, hence Count - 1: Pick(4) gives 0 to 3. Count
    // must be at least 1.
    int Pick(int Count) { return std::uniform_int_distribution<int>(0, Count - 1)(FRandom); }
    // Pick(100) gives 0 to 99, so Chance(30) holds for the 30 values 0 to 29.
    bool Chance(int Percent) { return Pick(100) < Percent; }
    // Taking the array by reference lets N be deduced from a braced list too: OneOf({"->", "->>"})
    // has N = 2, so a choice can be added without touching a count.
    template <size_t N>
    QString OneOf(const char *const (&Choices)[N])
    {
        return QString::fromUtf8(Choices[Pick(int(N))]);
    }

    // A chain of elements joined by binary operators of every precedence. After a
    // tail such as x ISNULL or x IN (...) this chain goes on with AND, OR, "+" or "-"
    // only; operators right after tails are ParserGeneratorOracleTest's to generate.
    QString Expr(int Depth, bool Aggregates)
    {
        static const char *const operators[] = {
            "+", "-", "*", "/", "%", "||", "<<", ">>", "&", "|", "<", "<=", ">", ">=", "=", "==",
            "!=", "<>", "AND", "OR", "IS", "IS NOT", "IS DISTINCT FROM", "IS NOT DISTINCT FROM",
            "and", "Or"};
        static const char *const expressionOperators[] = {"+", "-", "AND", "OR", "and", "Or"};
        QString text = Chance(10) ? u"NOT "_s : QString();
        bool closed = false;
        text += Element(Depth, Aggregates, closed);
        // The chain shortens with depth: up to 3 further elements at depth 0, 2 at depth 1, 1 at
        // depth 2 and none at depth 3.
        const int more = Depth >= MaxDepth ? 0 : Pick(4 - Depth);
        for (int i = 0; i < more; ++i) {
            // Here closed still describes the element before the operator; the Element call below
            // overwrites it for the next round.
            text += u' ' + (closed ? OneOf(expressionOperators) : OneOf(operators)) + u' ';
            text += Element(Depth, Aggregates, closed);
        }
        return text;
    }

    // An atom, or an atom with one of the tails that SQLite's grammar gives an operand.
    QString Element(int Depth, bool Aggregates, bool &Closed)
    {
        // Cleared before the early return, or a plain atom would keep the value of the previous
        // element in the chain.
        Closed = false;
        const QString atom = Atom(Depth, Aggregates);
        if (Depth >= MaxDepth || Chance(70))
            return atom;
        // Drawn for all tails, though the ISNULL group and the arrow leave it unused. The blank is
        // part of the text, so an empty value leaves no gap.
        const QString negated = Chance(30) ? u"NOT "_s : QString();
        const int tail = Pick(7);
        // True for the tails that end without an operand of their own: the ISNULL group, IN (...)
        // and IN table. BETWEEN, LIKE and GLOB end in an atom or an ESCAPE string.
        Closed = tail == 0 || tail == 2 || tail == 3;
        switch (tail) {
        case 0:
            return atom + u' ' + OneOf({"ISNULL", "NOTNULL", "NOT NULL", "IS NULL", "IS NOT NULL"});
        case 1:
            // The bounds are atoms, so an AND or OR inside one is enclosed in parentheses, a call,
            // CASE or CAST and cannot be mistaken for the AND of BETWEEN.
            return atom + u' ' + negated + u"BETWEEN "_s + Atom(Depth + 1, Aggregates) + u" AND "_s
                   + Atom(Depth + 1, Aggregates);
        case 2: {
            QString list;
            // 0 to 3 entries; 0 writes "IN ()", which SQLite accepts.
            const int count = Pick(4);
            for (int i = 0; i < count; ++i)
                list += (i ? u", "_s : QString()) + Expr(Depth + 1, Aggregates);
            return atom + u' ' + negated + u"IN ("_s + list + u')';
        }
        case 3:
            // IN with a bare table name needs a table of one column, which u is in the fixture.
            return atom + u' ' + negated + OneOf({"IN u", "IN main.u"});
        case 4:
            // The escape character matches the literal 'a!%' in Literal(), so that some patterns
            // do contain an escaped wildcard.
            return atom + u' ' + negated + OneOf({"LIKE", "like"}) + u' ' + Atom(Depth + 1, Aggregates)
                   + (Chance(50) ? u" ESCAPE '!'"_s : QString());
        case 5:
            return atom + u' ' + negated + u"GLOB "_s + Atom(Depth + 1, Aggregates);
        // Tail 6. The atom drawn above is dropped, though its draws have already advanced the
        // engine.
        default:
            // An arrow among the other operators, with nothing around it.
            return Json();
        }
    }

    QString Atom(int Depth, bool Aggregates)
    {
        // Of the 11 kinds, 9 and 10 have no case of their own and go to ScalarCall, as does 8 when
        // it yields no aggregate. With 2 kinds, only the cases that do not recurse remain.
        const int kinds = Depth >= MaxDepth ? 2 : 11;
        switch (Pick(kinds)) {
        case 0:
            return Literal();
        case 1:
            return Name();
        case 2:
            return u'(' + Expr(Depth + 1, Aggregates) + u')';
        case 3:
            // Always with a blank after it: "--" would start a comment.
            return OneOf({"- ", "+ ", "~ ", "NOT "}) + Atom(Depth + 1, Aggregates);
        case 4:
            return u"CAST("_s + Expr(Depth + 1, Aggregates) + u" AS "_s
                   + OneOf({"INTEGER", "REAL", "TEXT", "BLOB", "NUMERIC", "int", "VARCHAR(10)",
                            "DECIMAL(10, 2)", "UNSIGNED BIG INT", "DOUBLE PRECISION", "\"TEXT\""})
                   + u')';
        case 5:
            return Case(Depth, Aggregates);
        case 6:
            return u'(' + Atom(Depth + 1, Aggregates) + u" COLLATE "_s
                   + OneOf({"NOCASE", "binary", "RTRIM", "[nocase]"}) + u')';
        // The parentheses make the arrow one operand whatever operators stand around it, unlike
        // the bare arrow from Element.
        case 7:
            return u'(' + Json() + u')';
        case 8:
            if (Aggregates && Chance(50))
                return Aggregate(Depth);
            [[fallthrough]];
        default:
            return ScalarCall(Depth, Aggregates);
        }
    }

    // The arrows on values that are JSON, so that most of them give a value.
    QString Json()
    {
        const QString arrow = OneOf({"->", "->>"});
        const QString source = OneOf({"j", "J", "'{\"a\":[1,2],\"b\":{\"c\":3}}'", "'[10,20]'"});
        const QString path = OneOf({"'$.a'", "'a'", "'$.b.c'", "'$[1]'", "1", "'$'"});
        return source + u' ' + arrow + u' ' + path;
    }

    QString Case(int Depth, bool Aggregates)
    {
        QString text = u"CASE"_s;
        if (Chance(50))
            text += u' ' + Expr(Depth + 1, Aggregates);
        // One or two arms: CASE needs at least one WHEN, while the base and ELSE may be absent.
        const int whens = 1 + Pick(2);
        for (int i = 0; i < whens; ++i)
            text += u" WHEN "_s + Expr(Depth + 1, Aggregates) + u" THEN "_s + Expr(Depth + 1, Aggregates);
        if (Chance(50))
            text += u" ELSE "_s + Expr(Depth + 1, Aggregates);
        return text + u" END"_s;
    }

    QString ScalarCall(int Depth, bool Aggregates)
    {
        struct TFunction
        {
            const char *Name;
            // The exact number of arguments written. For max and min it must stay at 2 or more,
            // because with one argument SQLite takes them as aggregates, which may not be nested.
            int Arguments;
        };
        // replace, glob and like are SQLite keywords as well, so here the parser has to read them
        // as function names.
        static const TFunction functions[] = {
            {"abs", 1},     {"coalesce", 3}, {"ifnull", 2}, {"nullif", 2},  {"iif", 3},
            {"length", 1},  {"lower", 1},    {"UPPER", 1},  {"substr", 3},  {"typeof", 1},
            {"hex", 1},     {"quote", 1},    {"round", 2},  {"trim", 1},    {"instr", 2},
            {"replace", 3}, {"unicode", 1},  {"char", 2},   {"max", 2},     {"min", 2},
            {"printf", 2},  {"likely", 1},   {"sign", 1},   {"json_type", 1}, {"glob", 2},
            {"like", 2},
        };
        const TFunction &function = functions[Pick(int(std::size(functions)))];
        QString text = QString::fromUtf8(function.Name) + u'(';
        for (int i = 0; i < function.Arguments; ++i)
            text += (i ? u", "_s : QString()) + Expr(Depth + 1, Aggregates);
        return text + u')';
    }

    // Aggregates and window functions, never inside one another.
    QString Aggregate(int Depth)
    {
        // Made with aggregates off, which keeps one aggregate out of another. It is drawn even for
        // count(*) and row_number(), which do not use it.
        const QString argument = Expr(Depth + 1, false);
        QString call;
        switch (Pick(8)) {
        case 0: call = u"count(*)"_s; break;
        case 1: call = u"count(DISTINCT "_s + argument + u')'; break;
        case 2: call = u"sum("_s + argument + u')'; break;
        case 3: call = u"total("_s + argument + u')'; break;
        case 4: call = u"max("_s + argument + u')'; break;
        case 5: call = u"group_concat("_s + argument + u", '-')"_s; break;
        case 6: call = u"row_number()"_s; break;
        default: call = u"avg("_s + argument + u')'; break;
        }
        // row_number() is valid only with OVER, and SQLite refuses DISTINCT in a window function.
        // The search covers the whole call, so an argument with IS DISTINCT FROM also gets neither
        // a window nor a FILTER.
        const bool window =
            call.startsWith(u"row_number"_s) || (!call.contains(u"DISTINCT"_s) && Chance(30));
        if (!window && !call.contains(u"DISTINCT"_s) && Chance(30))
            call += u" FILTER (WHERE "_s + Expr(Depth + 1, false) + u')';
        if (window) {
            call += u" OVER "_s
                    + OneOf({"()", "(ORDER BY i)", "(PARTITION BY n ORDER BY i DESC)",
                             "(ORDER BY r NULLS LAST ROWS BETWEEN 1 PRECEDING AND CURRENT ROW)",
                             "(ORDER BY s COLLATE nocase RANGE UNBOUNDED PRECEDING)",
                             "(ROWS BETWEEN CURRENT ROW AND UNBOUNDED FOLLOWING EXCLUDE TIES)",
                             "(ORDER BY i GROUPS BETWEEN 1 PRECEDING AND 1 FOLLOWING EXCLUDE NO OTHERS)"});
        }
        return call;
    }

    // Covers the notations of each literal kind: hexadecimal, exponents, a point at either end,
    // the largest 64-bit integer, doubled quotes, empty text and blob, and JSON texts with paths
    // that fit them.
    QString Literal()
    {
        return OneOf({"0", "1", "42", "-7", "-2.5", "9223372036854775807", "0x1F", "0XfF", "1.5", ".5", "1.",
                      "1e3", "1.5E-3", "2.5e+2", "'abc'", "'it''s'", "''", "'A_b%'", "' 12 '",
                      "'1.5'", "'{\"a\":[1,2],\"b\":{\"c\":3}}'", "'$.a'", "'$.b.c'", "'$[1]'",
                      "x'0A1b'", "X''", "x'414243'", "NULL", "TRUE", "FALSE", "null", "'!'",
                      "'a!%'"});
    }

    // The same few columns in bare, qualified, quoted and upper-case spellings. Each must exist in
    // Fixture, or SQLite refuses the expression.
    QString Name()
    {
        return OneOf({"i", "r", "s", "b", "n", "j", "t.i", "t.s", "main.t.r", "[i]", "\"s\"", "`n`",
                      "T.I", "J"});
    }

    std::mt19937 FRandom;
};

// The column names are repeated in Name(), Json() and the window clauses, so rename them together.
// Column n has no declared type and holds NULL, an integer, a text, a real and a blob in turn; the
// NULL in u makes an IN without a match give NULL instead of 0.
const char *const Fixture = R"(
    CREATE TABLE t (i INTEGER, r REAL, s TEXT, b BLOB, n, j TEXT);
    INSERT INTO t VALUES (1, 2.5, 'abc', x'0102', NULL, '{"a":1}');
    INSERT INTO t VALUES (-3, 0.0, 'A_b%', x'', 42, '[1,2,3]');
    INSERT INTO t VALUES (0, -1.5e10, '', NULL, 'txt', '{"a":{"b":"x"}}');
    INSERT INTO t VALUES (NULL, NULL, NULL, NULL, 2.5, NULL);
    INSERT INTO t VALUES (9223372036854775807, 1e300, 'it''s', x'FF', x'00', '"s"');
    CREATE TABLE u (v);
    INSERT INTO u VALUES (1), ('abc'), (NULL), (2.5);
)";

// Returns the expression without the SELECT put before it, so the result can be passed in again. A
// failed parse gives an empty string, which the test takes as the sign of failure.
QString WrittenBack(TTestGrammar &Parser, const QString &Expression)
{
    Parser.ParseText(u"SELECT "_s + Expression);
    if (!Parser.Successful())
        return QString();
    return Parser.FirstExpr()->GetText();
}

TEST(BaseParserDifferentialTest, WrittenBackExpressionsGiveSQLitesRows)
{
    SQLClassesTest::TTestDatabase database(QString::fromUtf8(Fixture));
    TExprGenerator generator(20240611);
    // One parser serves all rounds, so nothing of one text may linger into the next.
    TTestGrammar parser;
    constexpr int Expressions = 3000;
    // Has to exceed 3000 * 7 / 10 = 2100 by the end.
    int acceptedBySQLite = 0;
    for (int n = 0; n < Expressions; ++n) {
        const QString original = generator.Expression();
        const QString written = WrittenBack(parser, original);
        ASSERT_FALSE(written.isEmpty()) << original.toStdString() << "\n"
                                        << parser.ErrorMessage().toStdString();
        // Writing back is stable: the written text parses into the same text again.
        ASSERT_EQ(WrittenBack(parser, written), written) << original.toStdString();

        // typeof over the same expression tells apart values that may print alike, such as 1 and
        // '1'.
        const auto query = [](const QString &Expression) {
            return u"SELECT "_s + Expression + u", typeof("_s + Expression + u") FROM t"_s;
        };
        QString originalError;
        QString writtenError;
        const auto originalRows = database.Rows(query(original), &originalError);
        const auto writtenRows = database.Rows(query(written), &writtenError);
        // Both texts must run or both must fail; the wording of the two errors may differ.
        ASSERT_EQ(originalError.isEmpty(), writtenError.isEmpty())
            << original.toStdString() << "\n" << written.toStdString() << "\n"
            << originalError.toStdString() << writtenError.toStdString();
        if (!originalError.isEmpty())
            continue;
        ++acceptedBySQLite;
        ASSERT_EQ(originalRows, writtenRows) << original.toStdString() << "\n" << written.toStdString();
    }
    // Most generated expressions must be ones SQLite runs, or the check says little.
    EXPECT_GT(acceptedBySQLite, Expressions * 7 / 10);
    // Puts the count into the test report, where a drop can be seen before it reaches the limit.
    RecordProperty("AcceptedBySQLite", acceptedBySQLite);
}

} // namespace
