#include "QtPrinters.h"

#include "Data/Expr.h"
#include "OwnThread.h"
#include "SQLiteOracle.h"
#include "System/Platform/DateTime.h"
#include "System/Platform/Exception.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

// Seeded random filter texts, made of every symbol of the language and of what breaks
// it (unterminated strings and names, stray characters, deep parentheses), evaluated
// against a row of mixed values. No text may crash the evaluator or hang it; every run
// leaves a value; only the values' own errors leave a run. The SQL text written for
// each one reads as SQL. STELVANE_SEED=<seed> repeats a failing seed.

using namespace Jorv::Data;
using namespace Qt::StringLiterals;
using Jorv::System::Variant;

namespace {

std::vector<std::uint64_t> ExprGeneratorSeeds()
{
    if (const char *seed = std::getenv("STELVANE_SEED"))
        return {std::strtoull(seed, nullptr, 10)};
    return {1, 2, 3, 4};
}

// Answers every name, with a value picked by the name, so that one text meets many
// kinds of value. Empty is left out: no run may give it.
class TGeneratedRow : public QObject
{
public:
    std::uint64_t Salt = 0;

    void Lookup(const QString &Ident, Variant &Value)
    {
        static const std::vector<Variant> values = {
            Variant::Null(),
            true,
            false,
            qint32(0),
            qint32(7),
            qint32(-2147483647 - 1),
            std::numeric_limits<qint64>::max(),
            std::numeric_limits<qint64>::min(),
            std::numeric_limits<quint64>::max(),
            0.0,
            1.5,
            1e300,
            std::numeric_limits<double>::quiet_NaN(),
            -std::numeric_limits<double>::infinity(),
            u""_s,
            u"abc"_s,
            u"12"_s,
            u"2024-01-31"_s,
            u"True"_s,
            Variant::FromDateTime(Jorv::System::EncodeDate(2024, 1, 31)),
            QUuid(u"{00112233-4455-6677-8899-AABBCCDDEEFF}"_s),
            Variant::ByteArray(QByteArray("\x01\x02", 2)),
        };
        Value = values[(qHash(Ident) ^ Salt) % values.size()];
    }
};

class TFilterTextGenerator
{
public:
    explicit TFilterTextGenerator(std::uint64_t Seed)
        : FRandom(Seed)
    {}

    QString Next()
    {
        QString text;
        for (int pieces = 1 + Pick(25); pieces > 0; --pieces) {
            text += Piece();
            text += QString(Pick(3) == 0 ? 0 : Pick(3), u' ');
        }
        return text;
    }

private:
    int Pick(int Count) { return int(FRandom() % std::uint64_t(Count)); }

    QString Piece()
    {
        static const char16_t *const pieces[] = {
            // identifiers and names
            u"a", u"Name", u"x1", u"_z", u"@p", u"#t", u"$v", u"!", u"\\x", u"]", u"^", u"`q`",
            u"{b}", u"~", u"\u00e9t\u00e9", u"\u540d", u"\U0001F600", u"a[b", u"[a]", u"[a b]",
            u"[abc]def", u"[", u"[]", u"[a b", u"[a\rb]", u"\"q\"", u"\"a b\"", u"\"\"", u"\"abc",
            // keywords
            u"AND", u"or", u"Is", u"NOT", u"null", u"LIKE", u"between", u"IN", u"true", u"FALSE",
            // numbers
            u"0", u"7", u"2147483647", u"2147483648", u"3000000000", u"99999999999999999999",
            u"1.5", u"1.", u".5", u"1E5", u"1E+5", u"1E-5", u"1E", u"1E999", u"1e5", u".",
            // strings
            u"'a'", u"''", u"'it''s'", u"'%b_'", u"'2024-01-31'", u"'31.01.2024'", u"'abc",
            u"'a\nb'", u"'a\rb'",
            // operators
            u"=", u"<", u">", u"<>", u"<=", u">=", u"+", u"-", u"*", u"/", u"(", u")", u",",
            // characters that start no token
            u"%", u"&", u":", u";", u"?", u"|", u"\t", u"\n", u"\r", u"\x01",
        };
        const int kind = Pick(40);
        if (kind == 0)
            return QString(Pick(1100), u'(');
        if (kind == 1)
            return QString(Pick(1100), u')');
        if (kind == 2)
            return QString(QChar(u'\0'));
        return QString::fromUtf16(pieces[Pick(int(std::size(pieces)))]);
    }

    std::mt19937_64 FRandom;
};

// Only the values' own errors may leave a run: a conversion (a date text of another
// layout too), an integer overflow, or an operation a kind does not have (arrays).
bool IsVariantError(const std::exception &Error)
{
    return dynamic_cast<const Jorv::System::EConvertError *>(&Error)
           || dynamic_cast<const Jorv::System::EIntOverflow *>(&Error)
           || dynamic_cast<const Jorv::System::EInvalidCast *>(&Error);
}

// What SQLite may say about a text that is SQL: it names columns that do not exist, or
// it nests deeper than SQLite lets it.
bool ReadsAsSQL(SQLiteOracle &SQLite, const QString &SQL)
{
    if (!SQLite.Exec(u"select 1 where "_s + SQL))
        return true;
    const QString error = SQLite.LastError();
    return error.startsWith(u"no such column"_s) || error.contains(u"too large"_s);
}

void CheckGeneratedTexts()
{
    SQLiteOracle sqlite;
    TGeneratedRow row;
    TDLExpr expr;
    expr.SetOnGetIdentifier({&row, &TGeneratedRow::Lookup});
    expr.SetDateFormat(u"yyyy-mm-dd"_s);
    expr.SetTimeFormat(u"hh:mm:ss.zzz"_s);
    expr.SetDecimalSeparator(u'.');
    int failures = 0;
    for (const std::uint64_t seed : ExprGeneratorSeeds()) {
        TFilterTextGenerator generator(seed);
        for (int number = 0; number < 1500 && failures < 10; ++number) {
            const QString text = generator.Next();
            const auto where = u"seed %1, text %2: "_s.arg(seed).arg(number) + text;
            row.Salt = std::uint64_t(number);
            expr.SetGenListWhen(number % 2 ? Jorv::SQLite3::glAlways : Jorv::SQLite3::glOnError);
            expr.SetExpression(text);
            try {
                expr.Execute();
                if (expr.Value().IsEmpty()) {
                    ADD_FAILURE() << where.toStdString() << "\n  left no value";
                    ++failures;
                }
            } catch (const std::exception &e) {
                if (!IsVariantError(e)) {
                    ADD_FAILURE() << where.toStdString() << "\n  raised " << e.what();
                    ++failures;
                } else if (!expr.Value().IsNull()) {
                    ADD_FAILURE() << where.toStdString() << "\n  raised and kept a value";
                    ++failures;
                }
            }
            const QString sql = FilterExpressionToSQL(text);
            if (!sql.isEmpty() && !ReadsAsSQL(sqlite, sql)) {
                ADD_FAILURE() << where.toStdString() << "\n  SQL: " << sql.toStdString()
                              << "\n  SQLite: " << sqlite.LastError().toStdString();
                ++failures;
            }
        }
    }
}

TEST(ExprGenerator, EveryTextEndsWithAValueOrAVariantError)
{
    RunOnAThreadOfItsOwn([] { CheckGeneratedTexts(); });
}

} // namespace
