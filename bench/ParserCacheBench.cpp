// What a hit of the parse cache costs with 64 cached texts of 10 KB each, for hits on
// the first, a middle and the last entry, side by side with one hash of such a text,
// which every lookup computes. The texts differ only at their end, so a lookup that
// compared texts entry by entry would pay for every entry before the one it finds;
// the cache compares stored hashes first and the text only at the entry that matches.
//
// "SameString" looks up the string that was cached (Qt shares its characters, and an
// equal comparison with itself is immediate); "EqualCopy" looks up an equal string of
// its own, whose characters are compared once.

#include "Data/SQLite3/Parser.h"

#include <benchmark/benchmark.h>

#include <QHash>

#include <vector>

namespace {

using namespace Jorv::SQLite3;

constexpr int TextLength = 10 * 1024;

struct TCachedTexts
{
    TSQLiteParseCache Cache;
    std::vector<QString> Texts;
};

QString Text(int Entry)
{
    QString text = QStringLiteral("select ");
    for (int column = 0; text.size() < TextLength - 64; ++column)
        text += QStringLiteral("column_%1, ").arg(column);
    text += QStringLiteral("entry_%1 from t").arg(Entry);
    return text;
}

TCachedTexts &Cached()
{
    static TCachedTexts cached;
    if (cached.Texts.empty()) {
        for (int entry = 0; entry < TSQLiteParseCache::MaxParsers; ++entry) {
            cached.Texts.push_back(Text(entry));
            cached.Cache.Get(cached.Texts.back());
        }
    }
    return cached;
}

void BM_HashOf10KBText(benchmark::State &State)
{
    const QString &text = Cached().Texts[0];
    for (auto _ : State)
        benchmark::DoNotOptimize(qHash(text));
}
BENCHMARK(BM_HashOf10KBText);

void BM_CacheHitSameString(benchmark::State &State)
{
    TCachedTexts &cached = Cached();
    const QString &text = cached.Texts[size_t(State.range(0))];
    for (auto _ : State)
        benchmark::DoNotOptimize(cached.Cache.Get(text));
}
BENCHMARK(BM_CacheHitSameString)->Arg(0)->Arg(31)->Arg(63);

void BM_CacheHitEqualCopy(benchmark::State &State)
{
    TCachedTexts &cached = Cached();
    const QString copy = Text(int(State.range(0)));
    for (auto _ : State)
        benchmark::DoNotOptimize(cached.Cache.Get(copy));
}
BENCHMARK(BM_CacheHitEqualCopy)->Arg(0)->Arg(31)->Arg(63);

} // namespace
