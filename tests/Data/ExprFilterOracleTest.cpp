// The two routes of a dataset filter judged against each other: the rows the
// dataset's own evaluator lets through, and the rows SQLite selects with the SQL text
// the connection writes for the filter. Seeded random filters over a table the shell
// makes, with texts of both cases and beyond ASCII, integers, reals, NULLs, a column of
// mixed kinds and a text column with a collation of its own, cover every place where
// the two languages part: "+" on texts, "/" on integers, NOT, AND and OR on integers,
// text order, mixed kinds, case. Each filter runs with the case-insensitive option off
// and on; wherever the filter goes to SQLite, both routes must give the same rows.
// STELVANE_SEED=<seed> repeats a failing seed.

#include "Data/FieldClasses.h"
#include "Data/SQLite3/Query.h"
#include "DatabaseTestSupport.h"
#include "System/Platform/DataSet.h"
#include "System/Platform/Fields.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <initializer_list>
#include <random>
#include <vector>

using namespace Jorv::SQLite3;
using namespace Jorv::System;
using DatabaseTestSupport::Cli;
using DatabaseTestSupport::NewConnection;

namespace {

// A query that never hands its filter to SQLite: the dataset's evaluator tests every
// row.
class TEvaluatorQuery : public TDLQuery
{
protected:
    bool GetServerFilter() override { return false; }
};

const char *const ExprOracleTable =
    "create table t(id integer primary key, i integer, r real, s text, m, n text collate nocase);"
    "insert into t values"
    " (1, 0, 0.0, 'abc', 5, 'abc'),"
    " (2, 1, 1.5, 'ABC', '5', 'ABC'),"
    " (3, -3, -2.25, 'Abd', 5.5, 'b'),"
    " (4, 7, 2.0, 'b', 'abc', 'B'),"
    " (5, null, null, null, null, null),"
    " (6, 12, 12.0, '12', x'0102', '12'),"
    " (7, 2, 0.5, '', '', ''),"
    " (8, -1, -0.5, 'a%b', null, 'a%b'),"
    " (9, 3, 3.0, 'x_y', 3, 'x_y'),"
    " (10, 5, 1e10, 'it''s', 'ABC', 'it''s'),"
    " (11, 4, 7.25, '\u00e9t\u00e9', 2.5, 'zz'),"
    " (12, 6, -7.0, '\u00c9T\u00c9', -1, 'ZZ'),"
    " (13, 2147483647, 4.5, 'stra\u00dfe', 'Stra\u00dfe', 'aBc'),"
    " (14, -2147483648, 100.0, 'a[b]*?', 0, 'a[b]*?'),"
    " (15, 10, 0.1, 'b', 'b', 'b');";

class TOracleFilterGenerator
{
public:
    explicit TOracleFilterGenerator(std::uint64_t Seed)
        : FRandom(Seed)
    {}

    QString Next() { return Condition(3); }

private:
    int Pick(int Count) { return int(FRandom() % std::uint64_t(Count)); }

    template <std::size_t N>
    QString OneOf(const char *const (&Items)[N])
    {
        return QString::fromUtf8(Items[Pick(int(N))]);
    }

    QString Column()
    {
        static const char *const columns[] = {"i", "r", "s", "m", "n", "[s]", "\"i\"", "Id", "S",
                                              "i", "r", "n", "N", "[r]"};
        return OneOf(columns);
    }

    QString Literal()
    {
        static const char *const literals[] = {
            "0", "1", "2", "3", "5", "7", "12", "2147483647", "1.5", "0.5", "2.0", "1E10", ".5",
            "'abc'", "'ABC'", "'b'", "'B'", "'12'", "'5'", "''", "'\u00e9t\u00e9'",
            "'\u00c9T\u00c9'", "'it''s'", "'zz'", "NULL", "TRUE", "FALSE"};
        return OneOf(literals);
    }

    QString Pattern()
    {
        static const char *const patterns[] = {"'a%'",   "'A%'",     "'%b%'", "'_b_'", "'%'",
                                               "''",     "'a\\%b'",  "'x_y'", "'1%'",  "'%c'",
                                               "'it''''s'", "'\u00e9%'", "'a[b]*?'", "'%[%'",
                                               "NULL",   "'stra%'"};
        return OneOf(patterns);
    }

    QString Operand()
    {
        switch (Pick(7)) {
        case 0:
        case 1:
        case 2: return Column();
        case 3: return Literal();
        case 4: return Step(Column(), Literal());
        case 5: return Step(Column(), Column());
        default: return OneOfList({"-", "+", "NOT "}) + Column();
        }
    }

    QString Step(const QString &Left, const QString &Right)
    {
        return QStringLiteral("(") + Left + QStringLiteral(" ") + OneOfList({"+", "-", "*", "/"})
               + QStringLiteral(" ") + Right + QStringLiteral(")");
    }

    QString Comparison()
    {
        const QString left = Operand();
        switch (Pick(12)) {
        case 0: return left + OneOfList({" LIKE ", " NOT LIKE "}) + Pattern();
        case 1: return left + OneOfList({" IS NULL", " IS NOT NULL", " = NULL", " <> NULL"});
        case 2: return left + QStringLiteral(" BETWEEN ") + Literal() + QStringLiteral(" AND ") + Literal();
        case 3: return left + QStringLiteral(" IN (") + Literal() + QStringLiteral(", ") + Literal() + QStringLiteral(")");
        case 4: return left + QStringLiteral(" IN ") + Literal() + QStringLiteral(", ") + Literal();
        case 5: return left;
        default:
            return left + QStringLiteral(" ") + OneOfList({"=", "<>", "<", ">", "<=", ">="}) + QStringLiteral(" ")
                   + (Pick(3) ? Literal() : Operand());
        }
    }

    QString Condition(int Depth)
    {
        if (Depth == 0 || Pick(3) == 0)
            return Comparison();
        switch (Pick(5)) {
        case 0: return QStringLiteral("NOT (") + Condition(Depth - 1) + QStringLiteral(")");
        case 1: // the language's own grouping, from the left
            return Comparison() + QStringLiteral(" ") + OneOfList({"AND", "OR"}) + QStringLiteral(" ") + Comparison();
        default:
            return QStringLiteral("(") + Condition(Depth - 1) + QStringLiteral(") ")
                   + OneOfList({"AND", "OR"}) + QStringLiteral(" (") + Condition(Depth - 1)
                   + QStringLiteral(")");
        }
    }

    QString OneOfList(std::initializer_list<const char *> Items)
    {
        return QString::fromUtf8(Items.begin()[Pick(int(Items.size()))]);
    }

    std::mt19937_64 FRandom;
};

std::vector<std::uint64_t> ExprOracleSeeds()
{
    if (const char *seed = std::getenv("STELVANE_SEED"))
        return {std::strtoull(seed, nullptr, 10)};
    return {11, 12};
}

QStringList OracleShownIds(TDataSet &DataSet)
{
    QStringList ids;
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next())
        ids << DataSet.FieldByName(QStringLiteral("id"))->AsString();
    ids.sort();
    return ids;
}

class ExprFilterOracle : public testing::Test
{
protected:
    void SetUp() override
    {
        // The program's field classes, which read texts out of their blob store.
        Jorv::Data::RegisterDataSetFieldClasses();
        File = Dir.filePath(QStringLiteral("oracle.db"));
        const auto run = Cli(File, QString::fromUtf8(ExprOracleTable));
        ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        Db = NewConnection(File);
        Db->Open();
    }

    template <class TQueryClass>
    std::unique_ptr<TDLQuery> NewQuery(const QString &Filter, bool CaseInsensitive)
    {
        auto query = std::make_unique<TQueryClass>();
        query->SetDatabase(Db.get());
        query->SetSQLText(QStringLiteral("select * from t"));
        query->SetFilterOptions(CaseInsensitive ? TFilterOptions(foCaseInsensitive) : TFilterOptions());
        query->SetFilterText(Filter);
        static_cast<TDataSet &>(*query).SetFiltered(true); // protected in the SQL dataset
        return query;
    }

    QTemporaryDir Dir;
    QString File;
    std::unique_ptr<TDLSQLiteDatabase> Db;
};

TEST_F(ExprFilterOracle, EveryFilterSentToSQLiteGivesTheEvaluatorsRows)
{
    int checked = 0;
    int sent = 0;
    int failures = 0;
    for (const std::uint64_t seed : ExprOracleSeeds()) {
        TOracleFilterGenerator generator(seed);
        for (int number = 0; number < 2500 && failures < 10; ++number) {
            const QString filter = generator.Next();
            for (const bool caseInsensitive : {false, true}) {
                ++checked;
                auto server = NewQuery<TDLQuery>(filter, caseInsensitive);
                const QString sql = server->GetFilteredSQL();
                if (sql.isEmpty())
                    continue;
                ++sent;
                auto evaluator = NewQuery<TEvaluatorQuery>(filter, caseInsensitive);
                QStringList byEvaluator;
                QStringList bySQLite;
                try {
                    evaluator->Open();
                    byEvaluator = OracleShownIds(*evaluator);
                    server->Open();
                    bySQLite = OracleShownIds(*server);
                } catch (const std::exception &e) {
                    bySQLite = QStringList{QStringLiteral("raised: ") + QString::fromUtf8(e.what())};
                }
                if (byEvaluator != bySQLite) {
                    ADD_FAILURE() << "seed " << seed << ", filter " << number << ": "
                                  << filter.toStdString()
                                  << (caseInsensitive ? " (case-insensitive)" : "")
                                  << "\n  SQL: " << sql.toStdString()
                                  << "\n  evaluator: " << byEvaluator.join(u',').toStdString()
                                  << "\n  SQLite:    " << bySQLite.join(u',').toStdString();
                    ++failures;
                }
            }
        }
    }
    // The generator aims at where the languages part, so most filters stay; enough of
    // them must still go to SQLite for the comparison to mean something.
    EXPECT_GT(sent * 20, checked) << sent << " of " << checked << " went to SQLite";
}

struct TExactFilterCase
{
    const char *Name;
    const char *Filter;
    const char *SQL; // null: the filter stays with the evaluator
    bool CaseInsensitive = false;
};

void PrintTo(const TExactFilterCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

class ExprFilterRoute : public ExprFilterOracle,
                        public testing::WithParamInterface<TExactFilterCase>
{};

// Where the filter goes, and in which words, for each place where the languages part.
TEST_P(ExprFilterRoute, GoesToSQLiteOnlyInTheEvaluatorsSense)
{
    const TExactFilterCase &c = GetParam();
    auto query = NewQuery<TDLQuery>(QString::fromUtf8(c.Filter), c.CaseInsensitive);
    EXPECT_EQ(Db->FixFilterExpression(query->Filter(), query.get(), query->GetBaseSQL()),
              c.SQL ? QString::fromUtf8(c.SQL) : QString());
}

const TExactFilterCase ExactFilterCases[] = {
    {"IntegerComparison", "i = 3", "i = 3"},
    {"TextsUnderTheirOwnCollation", "n = 'abc'", "n = 'abc' COLLATE BINARY"},
    {"TextsIgnoringCase", "n = 'abc'", "n = 'abc' COLLATE NOCASE", true},
    {"TextsBeyondASCIIIgnoringCase", "s = 'abc'", nullptr, true},
    {"TextsBeyondASCIIMindingCase", "s = 'abc'", "s = 'abc' COLLATE BINARY"},
    {"ListOfTexts", "n IN 'a', 'b'", "n COLLATE BINARY IN ('a', 'b')"},
    {"WholeTextRead", "(i IN (1, 2)) AND (n = 'b')", "(i IN (1, 2)) AND (n = 'b' COLLATE BINARY)"},
    {"TextsAdded", "(n + 'x') = 'bx'", nullptr},
    {"IntegersDivided", "(i / 2) = 1.5", "(CAST(i AS REAL) / 2) = 1.5"},
    {"IntegerNegated", "NOT i", nullptr},
    {"IntegersAnded", "(i AND 3) = 1", nullptr},
    {"TextOrder", "n < 'b'", nullptr},
    {"MixedKinds", "m = 5", nullptr},
    {"TextAgainstNumber", "n = 12", nullptr},
    {"NumberAsCondition", "i", nullptr},
    {"BeyondExactIntegers", "(i * 2147483647 * 2147483647) > 0", nullptr},
    {"LikeMindingCase", "n LIKE 'a%'", "n GLOB 'a*'"},
    {"LikeIgnoringCase", "n LIKE 'a%'", "n LIKE 'a%'", true},
    {"LikeOfAReal", "r LIKE '1%'", nullptr},
    {"LikeOfAColumn", "n LIKE n", nullptr},
    {"NullTestOfMixedKinds", "m IS NULL", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExprFilterRoute, testing::ValuesIn(ExactFilterCases),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
