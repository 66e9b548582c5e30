/*
 * Grows random SQLite text from a seed: single expressions, queries, and CREATE statements for
 * tables, indexes, views and triggers. The expression methods call each other recursively and join
 * plain strings. A TScope handed down by reference says what may appear at that point, and a depth
 * number makes the recursion end. The random engine and the alias counter are the state shared
 * between calls, so the text depends on what was generated before. Not all of the text is valid to
 * SQLite, so the caller has to expect refusals as well as results.
 */
#include "SQLGenerator.h"

using namespace Qt::StringLiterals;

namespace SQLGenerator {

// The rows of t mix storage classes within a column, with NULLs, empty values, the largest 64-bit
// integer and strings that differ only in case or in a trailing blank. Its ids run from 1 to 6
// without a gap, which the recursive query in Select walks through. The generated text names u, w
// and log directly: u as the right side of IN, w as the table triggers are attached to, log as the
// table their statements write to.
const char *const FixtureSQL = R"sql(
CREATE TABLE t (id INTEGER PRIMARY KEY, i INTEGER, r REAL, s TEXT, b BLOB, n, j TEXT,
  c TEXT COLLATE NOCASE, "x y" NUMERIC);
INSERT INTO t VALUES (1, 1, 2.5, 'abc', x'0102', NULL, '{"a":1,"b":[1,2]}', 'ABC', 10);
INSERT INTO t VALUES (2, -3, 0.0, 'ABC', x'', 42, '[1,2,3]', 'abc ', '7.50');
INSERT INTO t VALUES (3, 0, -1.5e10, '', NULL, 'txt', '{"a":{"b":"x"}}', 'Abc', NULL);
INSERT INTO t VALUES (4, NULL, NULL, NULL, NULL, 2.5, NULL, NULL, 'x');
INSERT INTO t VALUES (5, 9223372036854775807, 1e300, 'it''s', x'FF', x'00', '"s"', 'b', -1);
INSERT INTO t VALUES (6, 2, 2.0, 'a_b%', x'41', 'ABC', '{}', 'a_b%', 0);
CREATE TABLE u (v);
INSERT INTO u VALUES (1), ('abc'), (NULL), (2.5), (x'41');
CREATE TABLE w (id INTEGER PRIMARY KEY, i INTEGER, r REAL, s TEXT, b BLOB, n, j TEXT,
  c TEXT COLLATE NOCASE, "x y" NUMERIC);
CREATE TABLE log (a, b);
)sql";

namespace {

// Expr gives a plain leaf once it is called at this depth, and nested calls pass a larger depth
// than they got, so the recursion ends. A caller that starts at 1 or 2 instead of 0 gets smaller
// expressions.
constexpr int GeneratedMaxDepth = 4;

// The columns of t (and of every table made like it), quoted in one of the ways
// SQLite reads as that name.
const char *const PlainColumns[] = {"i", "r", "s", "b", "n", "j", "c", "id"};

// Without a blank the two tokens would run into one ("- -1" is not "--1").
bool Gluable(const QString &Left, const QString &Op, const QString &Right)
{
    // A word operator needs its blanks: i AND r glued together would read as the single name
    // iANDr.
    if (Left.isEmpty() || Right.isEmpty() || Op.front().isLetter())
        return false;
    // Gluing "-" to "-7" would give "--7", and SQLite would take the rest of the line for a
    // comment.
    if ((Op.endsWith(u'-') && Right.startsWith(u'-')) || (Op.startsWith(u'-') && Left.endsWith(u'-')))
        return false;
    // Likewise "/" followed by "*" would open a block comment.
    if ((Op.endsWith(u'/') && Right.startsWith(u'*')) || (Op.startsWith(u'*') && Left.endsWith(u'/')))
        return false;
    return !(Op.endsWith(u'|') && Right.startsWith(u'|'));
}

// The declared columns of a table made like t, before the column a test adds.
QString FixtureColumns()
{
    // The text has no trailing comma, so callers go on with ", x ...". The names have to match
    // those Column draws from, or the generated definitions would refer to columns that do not
    // exist.
    return u"id INTEGER PRIMARY KEY, i INTEGER, r REAL, s TEXT, b BLOB, n, j TEXT, "
           "c TEXT COLLATE NOCASE, \"x y\" NUMERIC"_s;
}

} // namespace

// The same seed repeats the same text only within one build. The standard does not fix the numbers
// uniform_int_distribution draws, nor the order in which the operands of + are evaluated, and many
// lines here draw several times in one expression.
TSQLGenerator::TSQLGenerator(std::uint64_t Seed)
    : FRandom(Seed)
{}

// Both bounds of the distribution are inclusive, hence Count - 1: Pick(6) gives 0 to 5. Count must
// be at least 1, because an upper bound below the lower one is undefined.
int TSQLGenerator::Pick(int Count)
{
    return std::uniform_int_distribution<int>(0, Count - 1)(FRandom);
}

// Chance(0) is never true and Chance(100) is always true. Chance(6) holds for the draws 0 to 5,
// which is 6 in 100.
bool TSQLGenerator::Chance(int Percent)
{
    return Pick(100) < Percent;
}

// Comments between tokens, where a stored definition may hold them: a blank outside
// quotes becomes a block or a line comment now and then.
QString TSQLGenerator::WithComments(const QString &Text)
{
    QString result;
    // Holds the character that will close the current quoted part, or null outside quotes. A
    // doubled quote needs no special case: in 'it''s' the second quote closes the string and the
    // third opens it again at once, so no blank inside is ever touched.
    QChar quote;
    for (const QChar ch : Text) {
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
        } else if (ch == u'\'' || ch == u'"' || ch == u'`') {
            quote = ch;
        } else if (ch == u'[') {
            // A bracketed name closes with a different character than it opens with, so the
            // closing one is stored.
            quote = u']';
        } else if (ch == u' ' && Chance(6)) {
            result += OneOf({" /* note */ ", " -- note\n", "/**/", "\n\t"});
            continue;
        }
        result += ch;
    }
    return result;
}

// The whole range of forms is switched on here. As NamedWindow is set, the text may say OVER w, so
// the query it is placed in must define a window w. It must also read from t, since columns may be
// qualified with that name.
QString TSQLGenerator::Expression()
{
    TScope scope;
    scope.Qualifiers = {QString(), u"t"_s, u"T"_s, u"main.t"_s};
    scope.Aggregates = true;
    scope.Windows = true;
    scope.Subqueries = true;
    scope.Params = true;
    scope.NamedWindow = true;
    // Starting again from zero makes the aliases of one expression count from 1, whatever was
    // generated before.
    FAliasCount = 0;
    const QString text = Chance(4) ? Deep(scope) : Expr(scope, 0);
    return Chance(8) ? WithComments(text) : text;
}

// --- Expressions ---------------------------------------------------------------------

QString TSQLGenerator::Expr(const TScope &Scope, int Depth)
{
    // At the limit only forms without further nesting are left, so the text is always complete and
    // never cut off.
    if (Depth >= GeneratedMaxDepth)
        return Leaf(Scope);
    // One draw is split into bands, so each form's share is the distance between its limit and the
    // one before. Binary covers 24 to 41, which is 18 in 100; a draw of 50 goes to Tail. A new
    // form has to take its share from a neighbour.
    const int kind = Pick(100);
    if (kind < 16)
        return Leaf(Scope);
    if (kind < 24)
        return Unary(Scope, Depth);
    if (kind < 42)
        return Binary(Scope, Depth);
    if (kind < 60)
        return Tail(Scope, Depth);
    if (kind < 72)
        return Call(Scope, Depth);
    if (kind < 76)
        return Cast(Scope, Depth);
    if (kind < 80)
        return Case(Scope, Depth);
    if (kind < 86)
        return Parenthesised(Scope, Depth);
    // Where subqueries are not allowed, their 7 in 100 go to Binary rather than being drawn again.
    if (kind < 93)
        return Scope.Subqueries ? SubqueryForm(Scope, Depth) : Binary(Scope, Depth);
    return Json(Scope, Depth);
}

QString TSQLGenerator::Leaf(const TScope &Scope)
{
    // Both tests use the same draw. With parameters and columns allowed, 0 to 5 gives a parameter,
    // 6 to 54 a column and the rest a literal. What the scope forbids falls through to the next
    // kind, and a literal is always possible.
    const int kind = Pick(100);
    if (Scope.Params && kind < 6)
        return Param();
    if (Scope.Columns && kind < 55)
        return Column(Scope);
    return Literal(Scope);
}

QString TSQLGenerator::Literal(const TScope &Scope)
{
    // The list has both sides of the signed 64-bit limit: 9223372036854775807 is still an integer,
    // while one more is read as a real. "-7" brings its own sign, which is why the code that glues
    // operators must look at how an operand starts.
    static const char *const numbers[] = {
        "0", "1", "42", "007", "-7", "9223372036854775807", "9223372036854775808", "0x1F", "0XfF",
        "0x7FFFFFFFFFFFFFFF", "0xFFFFFFFFFFFFFFFF", "1_000", "0x1_F", "1.5", ".5", "1.", "1e3", "1E+3",
        "1.5e-3", "2.5E+2", "1.e5", "1e308", "1e999", "00.5", "1_000.000_1", "1e1_0", "0.0"};
    // Some of these belong to forms elsewhere: '%', '_' and 'a_b%' are LIKE patterns, 'a!%' goes
    // with the ESCAPE '!' that Tail may add, and 'abc ' equals 'abc' only under RTRIM.
    static const char *const strings[] = {
        "'abc'", "'ABC'", "'it''s'", "''", "' 12 '", "'1.5'", "'0x10'", "'{\"a\":[1,2]}'", "'$.a'",
        "'\xC3\xBC" "n\xC3\xAF'", "'%'", "'_'", "'a_b%'", "'\\'", "'a!%'", "'abc '", "'Abc'"};
    static const char *const blobs[] = {"x''", "X'0A1b'", "x'414243'", "x'FF'"};
    static const char *const words[] = {"NULL", "null", "TRUE", "true", "FALSE", "False"};
    static const char *const times[] = {"CURRENT_TIME", "current_date", "CURRENT_TIMESTAMP"};
    const int kind = Pick(100);
    if (kind < 40)
        return OneOf(numbers);
    if (kind < 72)
        return OneOf(strings);
    if (kind < 80)
        return OneOf(blobs);
    // If the scope excludes the current time, its 4 in 100 go to the keywords NULL, TRUE and
    // FALSE.
    if (kind < 96 || !Scope.CurrentTime)
        return OneOf(words);
    return OneOf(times);
}

QString TSQLGenerator::Column(const TScope &Scope)
{
    QString name;
    // This name has a blank in it and is valid only when quoted, so it is kept apart from the
    // plain names, which may also stand bare.
    if (Chance(10)) {
        name = OneOf({"\"x y\"", "[x y]", "`x y`"});
    } else {
        name = OneOf(PlainColumns);
        // 12 in 100 get brackets, 10 double quotes, 6 backticks and 12 upper case; the other 60
        // stay as they are. Upper case still finds the column because SQLite ignores case in
        // names.
        const int quote = Pick(100);
        if (quote < 12)
            name = u'[' + name + u']';
        else if (quote < 22)
            name = u'"' + name + u'"';
        else if (quote < 28)
            name = u'`' + name + u'`';
        else if (quote < 40)
            name = name.toUpper();
    }
    // The list must have at least one entry, as Pick(0) has no valid range. An empty entry means a
    // bare column name, and an entry listed twice is twice as likely.
    const QString qualifier = Scope.Qualifiers.at(Pick(int(Scope.Qualifiers.size())));
    return qualifier.isEmpty() ? name : qualifier + u'.' + name;
}

QString TSQLGenerator::Param()
{
    // The numbered and the plain form affect each other: a bare ? takes the number after the
    // largest one used so far, so in "?3 + ?" the second parameter is number 4.
    return OneOf({"?", "?1", "?3", ":a", ":A1", "@b", "$c", "$c::d", "$e(f)", "?2", "@a$b", "$a::::b"});
}

QString TSQLGenerator::Collation()
{
    // These are SQLite's three built-in collations in different spellings, so no collation has to
    // be registered before the text can run.
    return OneOf({"nocase", "NOCASE", "binary", "RTRIM", "[nocase]", "\"rtrim\"", "BINARY"});
}

// Prefix operators in any number and order; NOT and the signs may follow each other.
QString TSQLGenerator::Unary(const TScope &Scope, int Depth)
{
    QString prefix;
    // One time in five there may be up to six operators in a row, otherwise one or two.
    const int count = 1 + Pick(Chance(20) ? 6 : 2);
    for (int n = 0; n < count; ++n)
        prefix += OneOf({"- ", "+ ", "~ ", "NOT ", "not "});
    QString operand = Chance(60) ? Leaf(Scope) : Expr(Scope, Depth + 1);
    // Each prefix ends in a blank, and chop removes the last one. After NOT the blank must stay,
    // or "NOT i" would become the name NOTi; before an operand such as "-7" it must stay so that
    // no "--" arises. For example "NOT - " and "i" give "NOT -i".
    if (!prefix.endsWith(u"T "_s) && !prefix.endsWith(u"t "_s) && !operand.startsWith(u'-') && Chance(40))
        prefix.chop(1); // "-1", "~i": glued as people write them
    return prefix + operand;
}

QString TSQLGenerator::Binary(const TScope &Scope, int Depth)
{
    // Operators listed more than once are drawn more often.
    static const char *const operators[] = {
        "||", "->", "->>", "*", "/", "%", "+", "-", "&", "|", "<<", ">>", "<", "<=", ">", ">=", "=",
        "==", "!=", "<>", "IS", "IS NOT", "IS DISTINCT FROM", "IS NOT DISTINCT FROM", "AND", "OR",
        "and", "or", "+", "-", "*", "=", "||", "AND"};
    // No parentheses are put around the operands, so how a chain such as "i + r = s AND b" groups
    // is left to SQLite's precedence. The left operand may itself be a chain, and its operators
    // then mix with the new ones.
    QString text = Chance(50) ? Leaf(Scope) : Expr(Scope, Depth + 1);
    const int more = 1 + Pick(Depth == 0 ? 3 : 2);
    for (int n = 0; n < more; ++n) {
        const QString op = OneOf(operators);
        const QString right = Chance(55) ? Leaf(Scope) : Expr(Scope, Depth + 1);
        // The check sees the whole text so far and not just the last operand, since what matters
        // is the character directly before the operator.
        text += (Gluable(text, op, right) && Chance(25)) ? op + right : u' ' + op + u' ' + right;
    }
    return text;
}

// An operand with one of its postfix forms, then maybe more of them or a binary
// operator: "x ISNULL = 0", "x IN (1, 2) = 1", "x COLLATE a COLLATE b", "x NOTNULL IN (1)".
QString TSQLGenerator::Tail(const TScope &Scope, int Depth)
{
    // Each result starts with a blank, so suffixes can be appended to any text and to one another.
    // NOT is drawn before the form is known, and only the IN, LIKE and BETWEEN families use it.
    const auto suffix = [&]() -> QString {
        const QString negated = Chance(25) ? u" NOT"_s : QString();
        switch (Pick(11)) {
        case 0:
        case 1:
            return u" COLLATE "_s + Collation();
        case 2:
            return u' ' + OneOf({"ISNULL", "NOTNULL", "NOT NULL", "isnull", "notnull"});
        case 3:
            return u' ' + OneOf({"IS", "IS NOT", "IS DISTINCT FROM", "IS NOT DISTINCT FROM", "is not"}) + u' '
                   + Leaf(Scope);
        // A count of 0 gives "IN ()", which SQLite accepts as an empty list although standard SQL
        // does not.
        case 4: {
            QString list;
            const int count = Pick(4);
            for (int n = 0; n < count; ++n)
                list += (n ? u", "_s : QString()) + (Chance(70) ? Leaf(Scope) : Expr(Scope, Depth + 1));
            return negated + u" IN ("_s + list + u')';
        }
        case 5:
            // The subquery is asked for one column, because the left side is meant to be a single
            // value and both sides of IN must have the same width.
            if (Scope.Subqueries)
                return negated + u" IN ("_s + Select(Scope, Depth + 1, 1, false) + u')';
            return negated + u' ' + OneOf({"IN u", "IN main.u", "IN (1, 'abc')"});
        case 6:
            return negated + u' ' + OneOf({"IN u", "IN main.u", "IN json_each('[1,2,\"abc\"]')", "in U"});
        case 7:
            // SQLite has no built-in regexp function, so the REGEXP form parses but cannot run
            // until the application supplies one.
            return negated + u' ' + OneOf({"LIKE", "like", "GLOB", "LIKE", "MATCH", "REGEXP"}) + u' '
                   + Leaf(Scope) + (Chance(30) ? u" ESCAPE '!'"_s : QString());
        // The draws 8, 9 and 10 all end here, so BETWEEN gets 3 of the 11 chances.
        default: {
            // A lower bound with arithmetic in it, as in x BETWEEN y + 1 AND y + 2.
            static const char *const arithmetic[] = {"+", "-", "*", "||", "/", "%", "&"};
            const QString lower = Chance(60) ? Leaf(Scope) + u' ' + OneOf(arithmetic) + u' ' + Leaf(Scope)
                                             : Expr(Scope, Depth + 1);
            const QString upper = Chance(50) ? Leaf(Scope) + u' ' + OneOf(arithmetic) + u' ' + Leaf(Scope)
                                             : Leaf(Scope);
            return negated + u" BETWEEN "_s + lower + u" AND "_s + upper;
        }
        }
    };
    static const char *const followers[] = {"=", "<>", "==", "!=", "<", ">=", "||", "AND", "OR", "+",
                                            "*", "IS", "IS NOT", "-", "&", "->>"};
    QString text = Chance(55) ? Leaf(Scope) : Expr(Scope, Depth + 1);
    // The first suffix is unconditional. After it come up to two more steps, each either another
    // suffix or an ordinary operator with its right operand.
    text += suffix();
    const int more = Pick(3);
    for (int n = 0; n < more; ++n) {
        if (Chance(50))
            text += suffix();
        else
            text += u' ' + OneOf(followers) + u' ' + (Chance(60) ? Leaf(Scope) : Expr(Scope, Depth + 1));
    }
    return text;
}

QString TSQLGenerator::Call(const TScope &Scope, int Depth)
{
    // The tests come one after the other, so the second applies only to what the first left over:
    // with both allowed, about 35 in 100 are aggregates, 10 window calls and 55 scalar calls.
    if (Scope.Aggregates && Chance(35))
        return AggregateCall(Scope, Depth);
    if (Scope.Windows && Chance(15))
        return WindowCall(Scope, Depth);
    return ScalarCall(Scope, Depth);
}

QString TSQLGenerator::ScalarCall(const TScope &Scope, int Depth)
{
    struct TFunction
    {
        const char *Name;
        int MinArgs;
        int MaxArgs;
    };
    static const TFunction functions[] = {
        {"abs", 1, 1},        {"coalesce", 2, 3},   {"ifnull", 2, 2},   {"nullif", 2, 2},
        {"iif", 3, 3},        {"length", 1, 1},     {"lower", 1, 1},    {"UPPER", 1, 1},
        {"substr", 2, 3},     {"typeof", 1, 1},     {"hex", 1, 1},      {"quote", 1, 1},
        {"round", 1, 2},      {"trim", 1, 2},       {"ltrim", 1, 1},    {"instr", 2, 2},
        {"replace", 3, 3},    {"unicode", 1, 1},    {"char", 1, 2},     {"max", 2, 3},
        {"min", 2, 2},        {"likely", 1, 1},     {"sign", 1, 1},     {"json_type", 1, 1},
        {"json_extract", 2, 2}, {"json_array", 0, 2}, {"glob", 2, 2},   {"like", 2, 3},
        {"concat", 1, 3},     {"concat_ws", 2, 3},  {"octet_length", 1, 1}, {"unlikely", 1, 1},
        {"json_quote", 1, 1}, {"Coalesce", 2, 2},   {"total_changes", 0, 0}, {"sqlite_version", 0, 0}};
    const TFunction &function = functions[Pick(int(std::size(functions)))];
    // Adding 1 makes the largest count reachable: substr takes 2 + Pick(2), so 2 or 3 arguments.
    // When both limits are equal, Pick(1) is 0 and the count is fixed.
    const int count = function.MinArgs + Pick(function.MaxArgs - function.MinArgs + 1);
    QString text = QString::fromUtf8(function.Name) + u'(';
    for (int n = 0; n < count; ++n)
        text += (n ? u", "_s : QString()) + (Chance(50) ? Leaf(Scope) : Expr(Scope, Depth + 1));
    // The call built above is dropped in this case, but its random draws are already spent and
    // still influence everything that follows.
    if (Chance(5))
        return u"printf('%d-%s', "_s + Leaf(Scope) + u", "_s + Leaf(Scope) + u')';
    return text + u')';
}

QString TSQLGenerator::AggregateCall(const TScope &Scope, int Depth)
{
    // SQLite refuses an aggregate or a window function inside the arguments of an aggregate, so
    // everything within the parentheses, the ordering terms and the filter are made from this
    // narrower scope.
    TScope inner = Scope;
    inner.Aggregates = false;
    inner.Windows = false;
    const auto argument = [&] { return Chance(60) ? Leaf(inner) : Expr(inner, Depth + 1); };
    const auto orderBy = [&]() -> QString {
        if (!Chance(30))
            return {};
        QString terms = u" ORDER BY "_s + OrderingTerm(inner, Depth + 1);
        if (Chance(25))
            terms += u", "_s + OrderingTerm(inner, Depth + 1);
        return terms;
    };
    QString call;
    switch (Pick(12)) {
    case 0: call = u"count(*)"_s; break;
    case 1: call = u"count()"_s; break;
    case 2: call = u"count(ORDER BY "_s + OrderingTerm(inner, Depth + 1) + u')'; break;
    case 3: call = u"count(DISTINCT "_s + argument() + u')'; break;
    case 4: call = u"COUNT("_s + argument() + orderBy() + u')'; break;
    case 5: call = u"sum("_s + argument() + orderBy() + u')'; break;
    case 6: call = u"total("_s + argument() + u')'; break;
    case 7: call = u"avg("_s + argument() + u')'; break;
    case 8: call = OneOf({"min(", "max(", "MAX("}) + argument() + u')'; break;
    case 9: {
        // The ORDER BY decides the order of the pieces, and so the value.
        QString separator = Chance(50) ? u", '"_s + OneOf({"-", ",", ""}) + u'\'' : QString();
        call = u"group_concat("_s + (Chance(15) ? u"DISTINCT "_s : QString()) + argument() + separator
               + orderBy() + u')';
        break;
    }
    case 10: call = u"string_agg("_s + argument() + u", ';'"_s + orderBy() + u')'; break;
    default: call = u"json_group_array("_s + argument() + orderBy() + u')'; break;
    }
    // FILTER has to come before OVER; the grammar does not take them the other way round.
    if (Chance(25))
        call += u" FILTER (WHERE "_s + Expr(inner, Depth + 1) + u')';
    // The outer scope is asked here, because inner has its Windows flag cleared. With OVER added,
    // the aggregate becomes a window function.
    if (Scope.Windows && Chance(20))
        call += Over(Scope, Depth);
    return call;
}

QString TSQLGenerator::WindowCall(const TScope &Scope, int Depth)
{
    // A window function may not contain another one, so the argument is made without them;
    // aggregates are left out of it as well.
    TScope inner = Scope;
    inner.Aggregates = false;
    inner.Windows = false;
    // Drawn before the function is chosen, and unused by those that take no column value, such as
    // rank().
    const QString argument = Chance(70) ? Leaf(inner) : Expr(inner, Depth + 1);
    QString call;
    switch (Pick(9)) {
    case 0: call = u"row_number()"_s; break;
    case 1: call = u"rank()"_s; break;
    case 2: call = u"dense_rank()"_s; break;
    case 3: call = u"percent_rank()"_s; break;
    case 4: call = u"cume_dist()"_s; break;
    case 5: call = u"ntile("_s + OneOf({"2", "3", "1"}) + u')'; break;
    case 6: call = OneOf({"lag(", "lead("}) + argument + OneOf({")", ", 1)", ", 2, 'none')"}); break;
    case 7: call = OneOf({"first_value(", "last_value("}) + argument + u')'; break;
    default: call = u"nth_value("_s + argument + u", 2)"_s; break;
    }
    // These functions exist only as window functions, so the OVER clause is always added, unlike
    // for aggregates.
    return call + Over(Scope, Depth);
}

QString TSQLGenerator::Over(const TScope &Scope, int Depth)
{
    // NamedWindow is a promise that the query around defines w. Without it the window has to be
    // written out.
    if (Scope.NamedWindow && Chance(30))
        return OneOf({" OVER w", " over w"});
    return u" OVER "_s + WindowDefn(Scope, Depth, Scope.NamedWindow);
}

// AllowBase lets the window start from w. It must be false while w itself is being defined, since
// a window cannot build on itself.
QString TSQLGenerator::WindowDefn(const TScope &Scope, int Depth, bool AllowBase)
{
    TScope inner = Scope;
    inner.Aggregates = false;
    inner.Windows = false;
    inner.Subqueries = false;
    QString text = u"("_s;
    // Every part is optional, so the blank is added only if something already follows the opening
    // bracket. With no part chosen the result is "()", the window over all rows.
    const auto add = [&text](const QString &Part) {
        if (text.size() > 1)
            text += u' ';
        text += Part;
    };
    // A window that extends another may not have its own PARTITION BY, and may have an ORDER BY
    // only if the base has none. Both are left out here, so whatever w contains does not matter
    // for them.
    const bool base = AllowBase && Chance(20);
    if (base)
        add(u"w"_s);
    if (!base && Chance(40)) {
        QString partition = u"PARTITION BY "_s + Leaf(inner);
        if (Chance(30))
            partition += u", "_s + Expr(inner, Depth + 1);
        add(partition);
    }
    if (!base && Chance(60)) {
        QString order = u"ORDER BY "_s + OrderingTerm(inner, Depth + 1);
        if (Chance(25))
            order += u", "_s + OrderingTerm(inner, Depth + 1);
        add(order);
    }
    if (Chance(35))
        add(Frame(inner, Depth));
    return text + u')';
}

QString TSQLGenerator::Frame(const TScope &Scope, int Depth)
{
    const QString mode = OneOf({"ROWS", "RANGE", "GROUPS", "rows"});
    const auto offset = [&] { return Chance(80) ? OneOf({"1", "0", "2", "1 + 1"}) : Leaf(Scope); };
    // UNBOUNDED FOLLOWING is missing from the starts and UNBOUNDED PRECEDING from the ends,
    // because SQL does not allow a frame to begin or finish there.
    const auto start = [&]() -> QString {
        switch (Pick(4)) {
        case 0: return u"UNBOUNDED PRECEDING"_s;
        case 1: return offset() + u" PRECEDING"_s;
        case 2: return u"CURRENT ROW"_s;
        default: return offset() + u" FOLLOWING"_s;
        }
    };
    const auto end = [&]() -> QString {
        switch (Pick(4)) {
        case 0: return u"UNBOUNDED FOLLOWING"_s;
        case 1: return offset() + u" PRECEDING"_s;
        case 2: return u"CURRENT ROW"_s;
        default: return offset() + u" FOLLOWING"_s;
        }
    };
    // Without BETWEEN only the start is written, and the frame then ends at the current row.
    QString text = mode + u' ' + (Chance(60) ? u"BETWEEN "_s + start() + u" AND "_s + end() : start());
    if (Chance(25))
        text += u" EXCLUDE "_s + OneOf({"NO OTHERS", "CURRENT ROW", "GROUP", "TIES"});
    return text;
}

// Ordering terms with COLLATE inside their expression as well as after it.
QString TSQLGenerator::OrderingTerm(const TScope &Scope, int Depth)
{
    QString expr;
    switch (Pick(8)) {
    case 0:
        expr = u"lower("_s + Column(Scope) + u" COLLATE "_s + Collation() + u')';
        break;
    case 1:
        expr = u'(' + Column(Scope) + u" COLLATE "_s + Collation() + u')';
        break;
    case 2:
        // COLLATE binds tighter than ||, so it belongs to the column here and not to the joined
        // string that is being ordered.
        expr = Column(Scope) + u" COLLATE "_s + Collation() + u" || ''"_s;
        break;
    case 3:
        expr = Column(Scope) + u" COLLATE "_s + Collation();
        break;
    case 4:
        expr = Expr(Scope, Depth + 1);
        break;
    default:
        expr = Scope.Columns ? Column(Scope) : Leaf(Scope);
        break;
    }
    // The order of these three additions is fixed by the grammar: COLLATE is part of the
    // expression, then comes the direction, then the place of the NULLs.
    if (Chance(30))
        expr += u" COLLATE "_s + Collation();
    if (Chance(50))
        expr += u' ' + OneOf({"ASC", "DESC", "asc", "desc"});
    if (Chance(20))
        expr += u' ' + OneOf({"NULLS FIRST", "NULLS LAST", "nulls last"});
    return expr;
}

QString TSQLGenerator::Cast(const TScope &Scope, int Depth)
{
    // The empty entry gives "CAST(i AS )", which SQLite accepts, as a type name may be missing.
    // The others vary in number of words, quoting and one or two sizes with signs.
    static const char *const types[] = {
        "", "INTEGER", "int", "REAL", "TEXT", "BLOB", "NUMERIC", "VARCHAR(10)", "DECIMAL(10, 2)",
        "DECIMAL(+10,-2)", "UNSIGNED BIG INT", "DOUBLE PRECISION", "\"TEXT\"", "[INT]",
        "CHARACTER VARYING (255)", "FLOATING POINT", "X", "INT8", "KEY", "text collate"};
    const QString type = OneOf(types);
    // "text collate" is not a type: SQLite refuses it, and so must the parser's caller.
    return OneOf({"CAST(", "cast(", "CAST ("}) + (Chance(50) ? Leaf(Scope) : Expr(Scope, Depth + 1))
           + u" AS "_s + type + u')';
}

QString TSQLGenerator::Case(const TScope &Scope, int Depth)
{
    QString text = u"CASE"_s;
    if (Chance(40))
        text += u' ' + Expr(Scope, Depth + 1);
    const int whens = 1 + Pick(3);
    for (int n = 0; n < whens; ++n)
        text += u" WHEN "_s + Expr(Scope, Depth + 1) + u" THEN "_s + (Chance(60) ? Leaf(Scope) : Expr(Scope, Depth + 1));
    // Without ELSE the result is NULL when no branch applies, so both outcomes have to be covered.
    if (Chance(50))
        text += u" ELSE "_s + Expr(Scope, Depth + 1);
    return text + OneOf({" END", " end"});
}

QString TSQLGenerator::Parenthesised(const TScope &Scope, int Depth)
{
    if (Chance(70))
        return u'(' + Expr(Scope, Depth + 1) + u')';
    // Row values, compared as a whole.
    const auto row = [&] { return u'(' + Leaf(Scope) + u", "_s + Leaf(Scope) + u')'; };
    // Rows here have two values, and so have the VALUES lists and SELECTs beside them, because
    // SQLite refuses to compare rows of different widths.
    switch (Pick(4)) {
    case 0:
        return row() + u' ' + OneOf({"=", "<", "<>", "IS", ">=", "IS NOT"}) + u' ' + row();
    case 1:
        return row() + OneOf({" IN (VALUES (1, 2), ('abc', NULL))", " NOT IN (SELECT i, s FROM t)",
                              " IN (SELECT v, v FROM u)"});
    case 2:
        return row() + u" BETWEEN "_s + row() + u" AND "_s + row();
    default:
        return u"(("_s + Expr(Scope, Depth + 1) + u"))"_s;
    }
}

// Each form asks Select for a single column, since the result stands for one value or is matched
// against one. The draws 3, 4 and 5 share the last branch, so half of the results are a plain
// subquery in parentheses. Such a subquery gives NULL when it has no rows.
QString TSQLGenerator::SubqueryForm(const TScope &Scope, int Depth)
{
    switch (Pick(6)) {
    case 0:
        return OneOf({"EXISTS (", "NOT EXISTS (", "exists("}) + Select(Scope, Depth + 1, 1, false) + u')';
    case 1:
        return Leaf(Scope) + OneOf({" IN (", " NOT IN ("}) + Select(Scope, Depth + 1, 1, false) + u')';
    case 2:
        // A subquery with operator tails after it: (SELECT 1) NOT IN (...) IN (...).
        return u'(' + Select(Scope, Depth + 1, 1, false) + u')'
               + OneOf({" NOT IN (1, 2) IN (0)", " IS NULL = 0", " COLLATE nocase = 'ABC'", " + 1",
                        " ISNULL", " BETWEEN 0 AND 1 + 1"});
    default:
        return u'(' + Select(Scope, Depth + 1, 1, false) + u')';
    }
}

// Arrows on values that hold JSON, so that most of them give a value.
QString TSQLGenerator::Json(const TScope &Scope, int Depth)
{
    QString source = OneOf({"'{\"a\":[1,2],\"b\":{\"c\":3}}'", "'[10,20]'", "'\"x\"'"});
    // The column j is used under one of the names in scope. It is NULL in one row of t, where the
    // arrows give NULL too.
    if (Scope.Columns && Chance(50)) {
        const QString qualifier = Scope.Qualifiers.at(Pick(int(Scope.Qualifiers.size())));
        source = qualifier.isEmpty() ? u"j"_s : qualifier + u".j"_s;
    }
    const auto arrow = [&] {
        return OneOf({" -> ", " ->> ", "->", "->>"}) + OneOf({"'$.a'", "'a'", "'$.b.c'", "'$[1]'", "1", "'$'", "'b'"});
    };
    QString text = source + arrow();
    // A second arrow works on what the first one gave: '{"a":[1,2],...}' -> '$.a' ->> '$[1]' takes
    // the array [1,2] and then its second element, 2.
    if (Chance(30))
        text += arrow();
    // Each of these ends where an operand is expected, even "IS NULL AND" and "IN (1, 2) =", so a
    // right side must always follow.
    if (Chance(40))
        text += u' ' + OneOf({"=", "||", "+", "IS NULL AND", "IN (1, 2) =", "COLLATE nocase ="}) + u' '
                + (Chance(60) ? Leaf(Scope) : Expr(Scope, Depth + 1));
    return text;
}

// Nesting far deeper than the rest, bounded so that SQLite's own parser takes it.
QString TSQLGenerator::Deep(const TScope &Scope)
{
    // Between 8 and 32 levels. Forms that cost more per level take a part of that: 32 levels give
    // 16 nested SELECTs or 10 nested CASEs, while the flat operator chain takes twice as many, up
    // to 64 operators.
    const int levels = 8 + Pick(25);
    QString text;
    switch (Pick(7)) {
    case 0:
        text = Leaf(Scope);
        for (int n = 0; n < levels; ++n)
            text = u'(' + text + u')';
        return text;
    case 1:
        text = Leaf(Scope);
        for (int n = 0; n < levels; ++n)
            text = OneOf({"abs(", "coalesce(", "lower(", "typeof("}) + text + u')';
        return text;
    case 2:
        // The blank after each sign is needed, because two minus signs in a row would start a
        // comment.
        for (int n = 0; n < levels; ++n)
            text += OneOf({"- ", "NOT ", "~ ", "+ "});
        return text + Leaf(Scope);
    case 3:
        text = Leaf(Scope);
        for (int n = 0; n < levels * 2; ++n)
            text += u' ' + OneOf({"+", "-", "*", "||", "AND", "OR", "=", "<"}) + u' ' + Leaf(Scope);
        return text;
    case 4:
        text = Leaf(Scope);
        for (int n = 0; n < levels / 3; ++n)
            text = u"CASE WHEN "_s + Leaf(Scope) + u" THEN "_s + text + u" ELSE "_s + Leaf(Scope) + u" END"_s;
        return text;
    case 5:
        text = Leaf(Scope);
        // The scope's Subqueries flag is not asked here, so this method is meant for scopes that
        // allow them, as the one made in Expression does.
        for (int n = 0; n < levels / 2; ++n)
            text = u"(SELECT "_s + text + u')';
        return text;
    default:
        text = Column(Scope);
        for (int n = 0; n < levels / 3; ++n)
            text += u" COLLATE "_s + Collation();
        return text + OneOf({" = 'abc'", "", " IN ('ABC')", " || 'x'"});
    }
}

// --- Queries -------------------------------------------------------------------------

QString TSQLGenerator::Select(const TScope &Outer, int Depth, int Columns, bool Aliased)
{
    QString with;
    if (Depth < 3 && Chance(10)) {
        switch (Pick(3)) {
        case 0:
            with = u"WITH q AS (SELECT * FROM t WHERE "_s + Leaf(TScope{}) + u") "_s;
            break;
        case 1:
            with = u"WITH q AS "_s + OneOf({"MATERIALIZED", "NOT MATERIALIZED"})
                   + u" (SELECT * FROM t ORDER BY id LIMIT 4) "_s;
            break;
        default:
            // Starts at the row with id 1 and adds the row with the next id until there is none,
            // so for the six rows of t it ends after id 6. The nine names in the list must match
            // the columns of t in number and order.
            with = u"WITH RECURSIVE q(id, i, r, s, b, n, j, c, \"x y\") AS (SELECT * FROM t WHERE id = 1 "_s
                   "UNION ALL SELECT t.* FROM t JOIN q ON t.id = q.id + 1) "_s;
            break;
        }
    }
    bool grouped = false;
    QString text = with + SelectCore(Outer, Depth, Columns, Aliased, grouped);
    // The query is written against t first and then pointed at q by plain text replacement, also
    // in nested subqueries. Only the exact spelling " FROM t AS " is found; with other spellings q
    // is defined but not read from there. The WITH text itself never has t followed by AS, so q
    // does not come to read itself.
    if (!with.isEmpty())
        text.replace(u" FROM t AS "_s, u" FROM q AS "_s);
    const bool compound = Chance(12);
    if (compound) {
        // The second half gets no aliases, since a compound takes its column names from the first.
        // Its grouping does not matter either, because a compound is ordered by column number
        // only.
        bool ignored = false;
        text += u' ' + OneOf({"UNION", "UNION ALL", "INTERSECT", "EXCEPT", "union all"}) + u' '
                + SelectCore(Outer, Depth, Columns, false, ignored);
    }
    if (Chance(35)) {
        if (compound) {
            // After a compound SQLite accepts only terms that match a result column, so a number
            // from 1 to Columns is used instead of an expression.
            text += u" ORDER BY "_s + QString::number(1 + Pick(Columns)) + (Chance(50) ? u" DESC"_s : QString());
        } else {
            TScope scope = Outer;
            // The table aliases chosen in SelectCore are not known here, so columns are written
            // without a qualifier. Aggregates are allowed only when that part really has a GROUP
            // BY.
            scope.Qualifiers = {QString()};
            scope.Aggregates = grouped;
            scope.Windows = false;
            scope.Subqueries = false;
            text += u" ORDER BY "_s + OrderingTerm(scope, Depth + 1);
            if (Chance(30))
                text += u", "_s + OrderingTerm(scope, Depth + 1);
        }
    }
    if (Chance(20)) {
        // -1 means no limit. The form with a comma turns the meaning round: "LIMIT 2, 1" skips two
        // rows and returns one.
        text += u" LIMIT "_s + OneOf({"1", "2", "3", "1 + 1", "-1"});
        if (Chance(40))
            text += OneOf({" OFFSET 1", ", 1", " OFFSET 0"});
    }
    return text;
}

QString TSQLGenerator::SelectCore(const TScope &Outer, int Depth, int Columns, bool Aliased, bool &Grouped)
{
    // Set before the early return below, so that a VALUES list also reports that it is not
    // grouped.
    Grouped = false;
    if (Chance(10)) {
        // VALUES rows read no table; they may still read the outer query's columns.
        TScope scope = Outer;
        scope.Aggregates = false;
        scope.Windows = false;
        scope.Subqueries = false;
        QString text = u"VALUES "_s;
        const int rows = 1 + Pick(2);
        // Each row gets exactly Columns values, as all rows of one VALUES must have the same
        // width. With 2 columns and 2 rows the form is "(a, b), (c, d)". No aliases are possible
        // here, whatever Aliased says.
        for (int row = 0; row < rows; ++row) {
            text += row ? u", ("_s : u"("_s;
            for (int n = 0; n < Columns; ++n)
                text += (n ? u", "_s : QString()) + Leaf(scope);
            text += u')';
        }
        return text;
    }
    TScope inner;
    QString from;
    // Source fills inner with the names of the chosen tables. Without FROM there are no own
    // tables, so column names can only mean those of the query outside.
    if (Chance(90))
        from = u" FROM "_s + Source(Outer, Depth, inner);
    else
        inner = Outer;
    inner.Params = Outer.Params;
    inner.CurrentTime = Outer.CurrentTime;
    // From depth 2 on no further subqueries are allowed, which bounds how deep queries nest,
    // separately from the limit on expressions.
    inner.Subqueries = Outer.Subqueries && Depth < 2;
    // A named window belongs to the query that defines it, so the outer w must not be used in
    // here.
    inner.NamedWindow = false;

    TScope where = inner;
    where.Aggregates = false;
    where.Windows = false;
    QString text = u"SELECT "_s + OneOf({"", "", "", "DISTINCT ", "ALL "});
    // Decided before the column list is written, though the clause itself is appended much later.
    const bool group = !from.isEmpty() && Chance(15);
    TScope columns = inner;
    // Aggregates are allowed in the result columns even without GROUP BY; the query then gives one
    // row for the whole table.
    columns.Aggregates = true;
    columns.Windows = !from.isEmpty();
    // A named window, for OVER w and for windows that start from it.
    QString window;
    if (columns.Windows && Chance(15)) {
        // Built before the columns although it stands last in the text, because the columns may
        // refer to w only once it is certain to exist.
        window = u" WINDOW w AS "_s + WindowDefn(where, Depth + 1, false);
        columns.NamedWindow = true;
    }
    for (int n = 0; n < Columns; ++n) {
        text += n ? u", "_s : QString();
        text += Chance(40) ? Column(inner) : Expr(columns, Depth + 1);
        // The counter is shared with the table aliases and goes on through nested queries, so no
        // alias repeats within one text. If the table became q1, the first column after it becomes
        // a2.
        if (Aliased)
            text += (Chance(70) ? u" AS a"_s : u" a"_s) + QString::number(++FAliasCount);
    }
    text += from;
    if (!from.isEmpty() && Chance(45))
        text += u" WHERE "_s + Expr(where, Depth + 1);
    if (group) {
        // Tells Select that its ORDER BY may use aggregates.
        Grouped = true;
        text += u" GROUP BY "_s + Column(inner);
        if (Chance(30))
            text += u", "_s + Leaf(where);
        // HAVING only after GROUP BY: the grammar takes no other.
        if (Chance(40)) {
            TScope having = where;
            having.Aggregates = true;
            text += u" HAVING "_s + Expr(having, Depth + 1);
        }
    }
    // WINDOW follows HAVING in the grammar and precedes ORDER BY, which Select adds afterwards.
    return text + window;
}

QString TSQLGenerator::Source(const TScope &Outer, int Depth, TScope &Inner)
{
    const QString alias = u"q"_s + QString::number(++FAliasCount);
    // A subquery may read the columns of the queries around it by their names.
    QStringList outerNames;
    // The empty entry is skipped because each branch decides for itself whether bare names are
    // possible.
    for (const QString &qualifier : Outer.Qualifiers)
        if (!qualifier.isEmpty())
            outerNames << qualifier;
    switch (Pick(7)) {
    case 0:
        Inner.Qualifiers = QStringList{QString(), u"t"_s} + outerNames;
        return u"t"_s;
    case 1:
        Inner.Qualifiers = QStringList{QString(), alias} + outerNames;
        return OneOf({"t AS ", "t ", "main.t AS ", "T as "}) + alias;
    case 2: {
        const QString other = u"p"_s + QString::number(FAliasCount);
        // Both sides have the same columns, so a bare name would be ambiguous; hence no empty
        // entry. With the counter at 3 the aliases are q3 and p3, and the text may be "t AS q3
        // LEFT JOIN t AS p3 ON q3.id = p3.id + 1".
        Inner.Qualifiers = QStringList{alias, other} + outerNames;
        const QString join = OneOf({" JOIN ", " LEFT JOIN ", " INNER JOIN ", " CROSS JOIN ", ", ", " LEFT OUTER JOIN "});
        // The comma and CROSS JOIN are left without a condition and pair every row with every row.
        const QString on = join.contains(u',') || join.contains(u"CROSS"_s)
                               ? QString()
                               : (Chance(70) ? u" ON "_s + alias + u".id = "_s + other + u".id + "_s + OneOf({"0", "1"})
                                             : u" USING (id)"_s);
        return u"t AS "_s + alias + join + u"t AS "_s + other + on;
    }
    case 3: {
        Inner.Qualifiers = QStringList{QString(), alias} + outerNames;
        // A subquery in FROM cannot see the query it belongs to, so it gets a fresh scope with
        // bare names. The depth goes up by two to keep it small.
        TScope where;
        where.Qualifiers = {QString()};
        return u"(SELECT * FROM t WHERE "_s + Expr(where, Depth + 2) + u") AS "_s + alias;
    }
    // Three of the seven draws end here, and the spelling is the one Select can redirect to its
    // WITH table.
    default:
        Inner.Qualifiers = QStringList{QString(), alias} + outerNames;
        return u"t AS "_s + alias;
    }
}

// --- Definitions ---------------------------------------------------------------------

TDefinition TSQLGenerator::Definition()
{
    FAliasCount = 0;
    TDefinition definition;
    switch (Pick(6)) {
    case 0: definition = {TDefinitionKind::Check, Check()}; break;
    case 1: definition = {TDefinitionKind::Default, Default()}; break;
    case 2: definition = {TDefinitionKind::Generated, Generated()}; break;
    case 3: definition = {TDefinitionKind::PartialIndex, PartialIndex()}; break;
    case 4: definition = {TDefinitionKind::View, View()}; break;
    default: definition = {TDefinitionKind::Trigger, Trigger()}; break;
    }
    // SQLite keeps a comment inside "GENERATED ALWAYS" in the column's declared type.
    if (definition.Kind != TDefinitionKind::Generated && Chance(15))
        definition.SQL = WithComments(definition.SQL);
    return definition;
}

namespace {

// What a CHECK, a generated column or an index may read: the row's own columns.
TSQLGenerator::TScope RowScope(const QString &Table)
{
    TSQLGenerator::TScope scope;
    // With the empty entry listed twice, two columns in three are bare and one carries the table
    // name.
    scope.Qualifiers = {QString(), QString(), Table};
    // SQLite wants such expressions to be deterministic, and the clock is not.
    scope.CurrentTime = false;
    return scope;
}

} // namespace

QString TSQLGenerator::Check()
{
    const TScope scope = RowScope(u"d"_s);
    const QString name = Chance(40) ? OneOf({"CONSTRAINT ck ", "constraint [my check] ", "CONSTRAINT \"c1\" "}) : QString();
    const QString check = name + u"CHECK ("_s + Expr(scope, 1) + u')';
    // The same constraint can belong to the column x or, after a comma, to the table. ON CONFLICT
    // is added only to the second form, because the grammar has no such clause for a CHECK on a
    // column.
    if (Chance(50))
        return u"CREATE TABLE d ("_s + FixtureColumns() + u", x INTEGER "_s + check + u')';
    return u"CREATE TABLE d ("_s + FixtureColumns() + u", x, "_s + check
           + OneOf({"", "", " ON CONFLICT ABORT", " ON CONFLICT FAIL"}) + u')';
}

QString TSQLGenerator::Default()
{
    TScope constant;
    // A default has no row to read from, so the expression may contain no columns.
    constant.Columns = false;
    const auto value = [&]() -> QString {
        switch (Pick(8)) {
        // A signed number may follow DEFAULT without parentheses, also with a blank after the
        // sign. Any larger expression needs them, as in the last two branches.
        case 0: return OneOf({"-1", "+1.5", "- 1", "+ 0x10", "-0x1F", "+ 10", "-1.5e-3", "-9223372036854775808", "1e-3", "-.5"});
        case 1: return OneOf({"'abc'", "x'00ff'", "NULL", "'it''s'", "''", "X''"});
        case 2: return OneOf({"TRUE", "FALSE", "true", "False"});
        case 3: return OneOf({"CURRENT_TIME", "CURRENT_DATE", "current_timestamp"});
        // SQLite reads a bare name after DEFAULT as text, so abc means the string 'abc'.
        case 4: return OneOf({"abc", "xyz", "[bracketed]", "\"quoted\""});
        // In parentheses "NOT NULL" is the operator applied to NULL and not the column constraint.
        // "-i" names a column, which a default may not do.
        case 5: return u"("_s + OneOf({"not 1", "~1", "- 1", "NOT NULL", "-i", "1 COLLATE nocase"}) + u')';
        default: return u'(' + Expr(constant, 1) + u')';
        }
    };
    const QString type = OneOf({"", "INTEGER", "TEXT", "REAL", "BLOB", "NUMERIC", "VARCHAR(10)", "INT",
                                "BOOLEAN", "DATETIME"});
    QString text = u"CREATE TABLE d ("_s + FixtureColumns() + u", x "_s + type
                   + (Chance(25) ? u" CONSTRAINT df"_s : QString()) + u" DEFAULT "_s + value();
    if (Chance(20))
        text += OneOf({" NOT NULL", " COLLATE nocase", " UNIQUE"});
    if (Chance(30))
        text += u", y DEFAULT "_s + value();
    return text + u')';
}

QString TSQLGenerator::Generated()
{
    const TScope scope = RowScope(u"d"_s);
    const QString type = OneOf({"", "INTEGER ", "TEXT ", "REAL ", "ANY ", "NUMERIC "});
    // With neither STORED nor VIRTUAL given, SQLite makes the column virtual. The type strings
    // bring their own trailing blank, so an empty one leaves no gap.
    QString text = u"CREATE TABLE d ("_s + FixtureColumns() + u", x "_s + type
                   + (Chance(20) ? u"CONSTRAINT g "_s : QString()) + OneOf({"GENERATED ALWAYS AS (", "AS (", "as ("})
                   + Expr(scope, 1) + u')' + OneOf({"", " STORED", " VIRTUAL", " stored"});
    // A second generated column that reads the first, so that one computed value depends on
    // another.
    if (Chance(25))
        text += u", y AS (x || '')"_s;
    return text + u')';
}

QString TSQLGenerator::PartialIndex()
{
    TScope scope = RowScope(u"p"_s);
    // Names are left bare here, so the table name given above has no effect; the rest of that
    // scope stays. The statement needs a table p that has a column k besides the usual ones.
    scope.Qualifiers = {QString()};
    // k is the same in every row, so the unique index refuses a second copy of a row
    // exactly when the row is in the index.
    QString text = u"CREATE UNIQUE INDEX "_s + OneOf({"", "IF NOT EXISTS ", ""}) + OneOf({"ix", "main.ix", "[ix]"})
                   + u" ON p (k"_s;
    // Up to two more columns after k; with none the index is on k alone.
    const int columns = Pick(3);
    for (int n = 0; n < columns; ++n) {
        QString column;
        switch (Pick(4)) {
        case 0: column = Column(scope); break;
        case 1:
            column = Column(scope) + u" COLLATE "_s + Collation();
            break;
        case 2: column = OneOf({"lower(s)", "i + 1", "(s COLLATE rtrim)", "s || ''", "abs(i)", "c COLLATE binary || 'x'"}); break;
        default:
            column = Expr(scope, 2);
            break;
        }
        // May put a second COLLATE after one already written above. Direction comes last, as in an
        // ORDER BY.
        if (Chance(30))
            column += u" COLLATE "_s + Collation();
        if (Chance(40))
            column += u' ' + OneOf({"ASC", "DESC"});
        text += u", "_s + column;
    }
    return text + u") WHERE "_s + Expr(scope, 1);
}

QString TSQLGenerator::View()
{
    TScope scope;
    scope.Qualifiers = {QString()};
    scope.Subqueries = true;
    scope.Aggregates = true;
    scope.Windows = true;
    const QString head = u"CREATE "_s + OneOf({"", "", "TEMP ", "TEMPORARY "}) + u"VIEW "_s
                         + OneOf({"", "IF NOT EXISTS "}) + OneOf({"v", "v", "main.v", "[v]"});
    // The star takes over the columns of t, so neither a name list nor aliases are needed.
    if (Chance(10))
        return head + u" AS SELECT * FROM t"_s + (Chance(50) ? u" WHERE "_s + Expr(RowScope(u"t"_s), 1) : QString())
               + (Chance(50) ? u" ORDER BY "_s + OrderingTerm(RowScope(u"t"_s), 1) : QString());
    const int columns = 1 + Pick(4);
    // The names come either from the list or from aliases inside the query, never from both. The
    // list must be as long as the query is wide: 3 columns give "v1, v2, v3".
    if (Chance(40)) {
        QString list;
        for (int n = 0; n < columns; ++n)
            list += (n ? u", v"_s : u"v"_s) + QString::number(n + 1);
        return head + u" ("_s + list + u") AS "_s + Select(scope, 0, columns, false);
    }
    return head + u" AS "_s + Select(scope, 0, columns, true);
}

QString TSQLGenerator::Trigger()
{
    TScope scope;
    scope.Subqueries = true;
    // The event decides which rows exist: an insert has only new, a delete only old, an update
    // both. There is no empty entry in these scopes, because a WHEN clause has no table whose
    // columns could be named bare.
    const int event = Pick(3);
    QString text = u"CREATE "_s + OneOf({"", "", "TEMP "}) + u"TRIGGER "_s + OneOf({"", "IF NOT EXISTS "})
                   + OneOf({"tr", "main.tr", "[tr]"}) + u' ' + OneOf({"", "BEFORE ", "AFTER ", "before "});
    switch (event) {
    case 0:
        scope.Qualifiers = {u"new"_s, u"NEW"_s};
        text += u"INSERT"_s;
        break;
    case 1:
        scope.Qualifiers = {u"old"_s, u"OLD"_s};
        text += u"DELETE"_s;
        break;
    default:
        scope.Qualifiers = {u"new"_s, u"old"_s};
        text += Chance(40) ? u"UPDATE OF "_s + OneOf({"i", "s", "i, s", "\"x y\", c"}) : u"UPDATE"_s;
        break;
    }
    text += u" ON w"_s + OneOf({"", " FOR EACH ROW"});
    if (Chance(35))
        text += u" WHEN "_s + Expr(scope, 1);
    text += u" BEGIN "_s;
    // At least one, since the grammar does not allow an empty body. Each statement, also the last,
    // needs its semicolon before END.
    const int statements = 1 + Pick(3);
    for (int n = 0; n < statements; ++n)
        text += TriggerStatement(scope) + u"; "_s;
    return text + u"END"_s;
}

QString TSQLGenerator::TriggerStatement(const TScope &Scope)
{
    // Starting at depth 2 keeps each value short, as one trigger may hold several statements with
    // several values each.
    const auto value = [&] { return Chance(50) ? Leaf(Scope) : Expr(Scope, 2); };
    const QString message = Chance(50) ? OneOf({"'refused'", "'no ''way'''", "\"quoted\""})
                                       : u"'bad ' || "_s + Leaf(Scope);
    switch (Pick(8)) {
    case 0:
        return u"INSERT INTO log VALUES ("_s + value() + u", "_s + value() + u')';
    case 1:
        // t gets an alias here, but the generated values still read only the changed row through
        // new and old.
        return OneOf({"INSERT OR REPLACE INTO log (a, b) ", "REPLACE INTO log ", "insert into log "})
               + u"SELECT "_s + value() + u", "_s + value() + u" FROM t AS q WHERE "_s + Expr(Scope, 2);
    case 2:
        // IS NOT compares NULL like any other value, so rows with a NULL in a are decided too,
        // where <> would leave them out.
        return u"UPDATE log SET b = "_s + value() + u" WHERE a IS NOT "_s + value();
    case 3:
        return u"DELETE FROM log WHERE "_s + Expr(Scope, 2);
    case 4:
        // Without FROM the SELECT has one row, or none if the condition fails, so RAISE runs only
        // when the condition is true.
        return u"SELECT RAISE("_s + OneOf({"ABORT", "FAIL", "ROLLBACK", "abort"}) + u", "_s + message + u") WHERE "_s
               + Expr(Scope, 2);
    case 5:
        // IGNORE takes no message: it drops the current row's change without an error, and the
        // statement goes on.
        return u"SELECT RAISE(IGNORE) WHERE "_s + Expr(Scope, 2);
    case 6:
        return u"SELECT CASE WHEN "_s + Expr(Scope, 2) + u" THEN RAISE(ABORT, "_s + message + u") END"_s;
    default:
        // The log table has no unique column, so nothing can conflict and the row is always added;
        // the clause matters only as syntax.
        return u"INSERT INTO log VALUES ("_s + value() + u", "_s + value() + u") ON CONFLICT DO NOTHING"_s;
    }
}

} // namespace SQLGenerator
