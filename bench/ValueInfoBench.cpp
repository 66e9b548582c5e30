// The round-trip float text of 10 million random doubles, side by side with
// std::to_chars' shortest form of the same doubles, the reference: the text tries 15,
// 16 and 17 digits in turn, formatting and reading back each, and ends in a QString.
// The ratio of the two times is the cost of that over the fastest exact formatter.

#include "Data/SQLite3/ValueInfo.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr std::size_t ValueCount = 10'000'000;

// Finite doubles of every magnitude, from random bit patterns.
const std::vector<double> &RandomDoubles()
{
    static const std::vector<double> values = [] {
        std::vector<double> v;
        v.reserve(ValueCount);
        std::mt19937_64 random(42);
        while (v.size() < ValueCount) {
            const double x = std::bit_cast<double>(random());
            if (std::isfinite(x))
                v.push_back(x);
        }
        return v;
    }();
    return values;
}

void BM_ToCharsShortest(benchmark::State &State)
{
    const std::vector<double> &values = RandomDoubles();
    char text[32];
    for (auto _ : State) {
        for (const double x : values) {
            const auto result = std::to_chars(text, text + sizeof text, x);
            benchmark::DoNotOptimize(result.ptr);
            benchmark::ClobberMemory();
        }
    }
    State.SetItemsProcessed(std::int64_t(State.iterations()) * std::int64_t(values.size()));
}
BENCHMARK(BM_ToCharsShortest)->Unit(benchmark::kMillisecond);

void BM_FloatToRoundTripStr(benchmark::State &State)
{
    const std::vector<double> &values = RandomDoubles();
    for (auto _ : State) {
        for (const double x : values)
            benchmark::DoNotOptimize(Jorv::SQLite3::FloatToRoundTripStr(x));
    }
    State.SetItemsProcessed(std::int64_t(State.iterations()) * std::int64_t(values.size()));
}
BENCHMARK(BM_FloatToRoundTripStr)->Unit(benchmark::kMillisecond);

} // namespace
