// How long the expression rules take over the expressions of a large schema (DEFAULT
// values, CHECK constraints, generated columns of 5,000 tables), side by side with the
// time SQLite itself takes to open a file holding that schema and read it once.
//
// SQLite parses every CREATE statement whole when a connection first reads the
// schema; the parser here reads only the expressions in them, which is the part of a
// schema refresh that is its own.

#include "Data/SQLite3/BaseParser.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace Jorv::SQLite3;

constexpr int Tables = 5000;

class TExprStmt : public TSQLStmt
{
public:
    explicit TExprStmt(std::unique_ptr<TExpr> Expr)
        : TSQLStmt(scSelect)
        , FExpr(std::move(Expr))
    {}
    QString GetText() const override { return FExpr->GetText(); }

private:
    std::unique_ptr<TExpr> FExpr;
};

// The whole text is one expression.
class TExpressionParser : public TSQLiteBaseParser
{
protected:
    std::unique_ptr<TSQLStmt> sql_stmt() override { return std::make_unique<TExprStmt>(expr()); }
};

struct TSchema
{
    QTemporaryDir Folder;
    QByteArray Path;
    std::vector<QString> Expressions;
};

void Fail(const char *What, sqlite3 *Db)
{
    std::fprintf(stderr, "%s: %s\n", What, Db ? sqlite3_errmsg(Db) : "no database");
    std::exit(1);
}

// Expressions of every kind the schema model meets, varied per table.
std::vector<QString> ExpressionsOfTable(int Table)
{
    const QString n = QString::number(Table);
    return {
        QStringLiteral("'item ' || %1").arg(n),
        QStringLiteral("length(name) <= %1").arg(32 + Table % 64),
        QStringLiteral("%1").arg(Table % 10),
        QStringLiteral("qty >= 0 AND qty < %1").arg(1000 + Table),
        QStringLiteral("-1.5e-%1").arg(Table % 9 + 1),
        QStringLiteral("price BETWEEN 0 AND 1e9"),
        QStringLiteral("qty * price"),
        QStringLiteral("'new'"),
        QStringLiteral("status IN ('new', 'open', 'closed', 'x%1')").arg(n),
        QStringLiteral("CURRENT_TIMESTAMP"),
        QStringLiteral("upper(substr(name, 1, 3)) || '-' || CAST(id AS TEXT)"),
        QStringLiteral("CASE WHEN qty > 10 THEN 'bulk' ELSE 'single' END"),
        QStringLiteral("qty * price < 1e12 OR status = 'closed' AND note IS NOT NULL"),
        QStringLiteral("json_extract(meta, '$.tag') IS NULL OR meta ->> '$.tag' LIKE 't%' ESCAPE '!'"),
    };
}

QString CreateTable(int Table, const std::vector<QString> &E)
{
    return QStringLiteral(
               "CREATE TABLE t%1 (id INTEGER PRIMARY KEY, name TEXT NOT NULL DEFAULT (%2) CHECK (%3), "
               "qty INTEGER DEFAULT %4 CHECK (%5), price REAL DEFAULT %6 CHECK (%7), "
               "total REAL GENERATED ALWAYS AS (%8) VIRTUAL, status TEXT DEFAULT %9 CHECK (%10), "
               "created TEXT DEFAULT %11, code TEXT GENERATED ALWAYS AS (%12) STORED, "
               "kind TEXT GENERATED ALWAYS AS (%13), note TEXT, meta TEXT, CHECK (%14), CHECK (%15));")
        .arg(QString::number(Table), E[0], E[1], E[2], E[3], E[4], E[5], E[6], E[7])
        .arg(E[8], E[9], E[10], E[11], E[12], E[13]);
}

const TSchema &Schema()
{
    static const std::unique_ptr<TSchema> schema = [] {
        auto made = std::make_unique<TSchema>();
        made->Path = (made->Folder.path() + QStringLiteral("/schema.db")).toUtf8();
        sqlite3 *db = nullptr;
        if (sqlite3_open(made->Path.constData(), &db) != SQLITE_OK)
            Fail("open", db);
        QString script = QStringLiteral("BEGIN;");
        for (int table = 0; table < Tables; ++table) {
            const std::vector<QString> expressions = ExpressionsOfTable(table);
            script += CreateTable(table, expressions);
            made->Expressions.insert(made->Expressions.end(), expressions.begin(), expressions.end());
        }
        script += QStringLiteral("COMMIT;");
        if (sqlite3_exec(db, script.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            Fail("create the schema", db);
        sqlite3_close(db);

        TExpressionParser parser;
        for (const QString &expression : made->Expressions) {
            parser.SourceStream() = expression;
            parser.Execute();
            if (!parser.Successful()) {
                std::fprintf(stderr, "does not parse: %s\n", qPrintable(expression));
                std::exit(1);
            }
        }
        return made;
    }();
    return *schema;
}

void BM_SQLiteOpensTheSchema(benchmark::State &State)
{
    const TSchema &schema = Schema();
    for (auto _ : State) {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(schema.Path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            Fail("open", db);
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "select count(*) from sqlite_master", -1, &statement, nullptr) != SQLITE_OK)
            Fail("prepare", db);
        if (sqlite3_step(statement) != SQLITE_ROW || sqlite3_column_int(statement, 0) != Tables)
            Fail("count", db);
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    State.counters["tables"] = Tables;
}
BENCHMARK(BM_SQLiteOpensTheSchema)->Unit(benchmark::kMillisecond);

void BM_ParseTheSchemaExpressions(benchmark::State &State)
{
    const TSchema &schema = Schema();
    TExpressionParser parser;
    for (auto _ : State) {
        for (const QString &expression : schema.Expressions) {
            parser.SourceStream() = expression;
            parser.Execute();
            benchmark::DoNotOptimize(parser.SQLList().Count());
        }
    }
    State.counters["expressions"] = double(schema.Expressions.size());
}
BENCHMARK(BM_ParseTheSchemaExpressions)->Unit(benchmark::kMillisecond);

// The same with a new parser for every expression: the scanner's tables are shared and
// built at compile time, so making a parser costs next to nothing.
void BM_ParseTheSchemaExpressionsEachWithANewParser(benchmark::State &State)
{
    const TSchema &schema = Schema();
    for (auto _ : State) {
        for (const QString &expression : schema.Expressions) {
            TExpressionParser parser;
            parser.SourceStream() = expression;
            parser.Execute();
            benchmark::DoNotOptimize(parser.SQLList().Count());
        }
    }
}
BENCHMARK(BM_ParseTheSchemaExpressionsEachWithANewParser)->Unit(benchmark::kMillisecond);

} // namespace
