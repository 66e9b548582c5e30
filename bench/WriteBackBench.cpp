// How long writing a parsed statement back as SQL takes per level of nesting, at 30
// and at 300 levels, for four kinds of nesting: common table expressions inside common
// table expressions, subqueries as the FROM source of subqueries, subqueries inside
// the WHERE condition of subqueries, and CASE expressions inside parentheses inside
// CASE expressions. The tree is parsed once; each iteration writes its whole text.
//
// "PerLevel" is the time of one write divided by the depth. Writing back is linear in
// the depth when it stays about the same at 300 levels as at 30; a writer that copied
// each level's text into the level around it would take ten times as long per level
// at 300. The text itself grows faster than the depth where every level indents the
// lines of the levels inside it (the common table expressions), and writing those
// blanks is part of the measured time.

#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/ParserTools.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace Jorv::SQLite3;

QString NestedCtes(int Depth)
{
    QString text;
    for (int level = 1; level <= Depth; ++level)
        text += QStringLiteral("WITH c%1 AS (").arg(level);
    text += QStringLiteral("SELECT 1 AS a");
    for (int level = Depth; level >= 1; --level)
        text += QStringLiteral(") SELECT a FROM c%1").arg(level);
    return text;
}

QString NestedFromSubqueries(int Depth)
{
    return QStringLiteral("SELECT a, b FROM (").repeated(Depth) + QStringLiteral("SELECT 1 AS a, 2 AS b")
           + QStringLiteral(") AS s").repeated(Depth);
}

QString NestedWhereSubqueries(int Depth)
{
    return QStringLiteral("SELECT a FROM t WHERE a > 1 AND b IN (").repeated(Depth) + QStringLiteral("SELECT 1")
           + QStringLiteral(")").repeated(Depth);
}

QString NestedCase(int Depth)
{
    return QStringLiteral("SELECT ")
           + QStringLiteral("CASE WHEN a = 1 THEN (").repeated(Depth) + QStringLiteral("b")
           + QStringLiteral(") ELSE c END").repeated(Depth);
}

std::unique_ptr<TSQLStmt> Parsed(const QString &Text)
{
    QString error;
    std::unique_ptr<TSQLStmt> statement = ParseStatement(Text, error);
    if (!statement) {
        std::fprintf(stderr, "The nested text does not parse: %s\n", qPrintable(error));
        std::abort();
    }
    return statement;
}

void MeasureWriteBack(benchmark::State &State, QString (*NestedText)(int))
{
    const int depth = int(State.range(0));
    const std::unique_ptr<TSQLStmt> statement = Parsed(NestedText(depth));
    qsizetype length = 0;
    for (auto _ : State) {
        const QString text = statement->GetText();
        length = text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    State.counters["PerLevel"] = benchmark::Counter(double(depth), benchmark::Counter::kIsIterationInvariantRate
                                                                       | benchmark::Counter::kInvert);
    State.counters["TextChars"] = double(length);
}

void BM_WriteBackNestedCtes(benchmark::State &State)
{
    MeasureWriteBack(State, NestedCtes);
}
BENCHMARK(BM_WriteBackNestedCtes)->Arg(30)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_WriteBackNestedFromSubqueries(benchmark::State &State)
{
    MeasureWriteBack(State, NestedFromSubqueries);
}
BENCHMARK(BM_WriteBackNestedFromSubqueries)->Arg(30)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_WriteBackNestedWhereSubqueries(benchmark::State &State)
{
    MeasureWriteBack(State, NestedWhereSubqueries);
}
BENCHMARK(BM_WriteBackNestedWhereSubqueries)->Arg(30)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_WriteBackNestedCase(benchmark::State &State)
{
    MeasureWriteBack(State, NestedCase);
}
BENCHMARK(BM_WriteBackNestedCase)->Arg(30)->Arg(300)->Unit(benchmark::kMicrosecond);

} // namespace
