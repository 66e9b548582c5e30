// What the destruction of observers costs: 5,000 and 20,000 observable objects, each
// observed by one observer object of its own, are created and then destroyed, the
// observers first (each is watched, so its destruction is announced and its entry
// dropped from the observable it observed), then the observables. Beside the same
// number of plain QObject pairs, each observer's QObject::destroyed connected to a
// function in its observable's context, created and destroyed in the same order.
//
// Each iteration also times the reference, outside its own timing, and reports the
// ratio of the two means as "x_qobject_destroyed". The cost of one destruction should
// not grow with the number of observables in the process.

#include <benchmark/benchmark.h>

#include "System/NotifyProperty.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using FreeWatchBenchClock = std::chrono::steady_clock;

class TFreeWatchBenchObserver : public QObject
{
public:
    void Changed(QObject *, const QString &) { ++changes; }
    int changes = 0;
};

double FreeWatchBenchSeconds(FreeWatchBenchClock::time_point Start)
{
    return std::chrono::duration<double>(FreeWatchBenchClock::now() - Start).count();
}

// Observables each observed by an observer of its own, created and destroyed.
int FreeWatchBenchObservedObjects(int Count)
{
    std::vector<std::unique_ptr<Jorv::System::TNotifyPropertyChanged>> observables;
    std::vector<std::unique_ptr<TFreeWatchBenchObserver>> observers;
    observables.reserve(Count);
    observers.reserve(Count);
    for (int i = 0; i < Count; ++i) {
        observables.push_back(std::make_unique<Jorv::System::TNotifyPropertyChanged>());
        observers.push_back(std::make_unique<TFreeWatchBenchObserver>());
        observables.back()->AddObserver(
            Jorv::System::TPropertyChangedEvent(observers.back().get(), &TFreeWatchBenchObserver::Changed));
    }
    observers.clear();
    int left = 0;
    for (const auto &observable : observables)
        left += int(observable->ObserverCount());
    observables.clear();
    return left;
}

// The same number of plain QObject pairs, connected by QObject::destroyed.
int FreeWatchBenchPlainObjects(int Count)
{
    std::vector<std::unique_ptr<QObject>> observables;
    std::vector<std::unique_ptr<QObject>> observers;
    observables.reserve(Count);
    observers.reserve(Count);
    int destroyed = 0;
    for (int i = 0; i < Count; ++i) {
        observables.push_back(std::make_unique<QObject>());
        observers.push_back(std::make_unique<QObject>());
        QObject::connect(observers.back().get(), &QObject::destroyed, observables.back().get(),
                         [&destroyed] { ++destroyed; });
    }
    observers.clear();
    observables.clear();
    return destroyed;
}

void BM_FreeWatchDestroyObservedObjects(benchmark::State &State)
{
    const int count = int(State.range(0));
    double watchedSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : State) {
        const auto start = FreeWatchBenchClock::now();
        const int left = FreeWatchBenchObservedObjects(count);
        watchedSeconds += FreeWatchBenchSeconds(start);
        State.PauseTiming();
        if (left != 0)
            State.SkipWithError("an observer's entry outlived the observer");
        const auto plainStart = FreeWatchBenchClock::now();
        if (FreeWatchBenchPlainObjects(count) != count)
            State.SkipWithError("a plain object did not announce its destruction");
        plainSeconds += FreeWatchBenchSeconds(plainStart);
        State.ResumeTiming();
    }
    State.counters["x_qobject_destroyed"] = watchedSeconds / plainSeconds;
}
BENCHMARK(BM_FreeWatchDestroyObservedObjects)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_FreeWatchPlainQObjects(benchmark::State &State)
{
    const int count = int(State.range(0));
    for (auto _ : State)
        benchmark::DoNotOptimize(FreeWatchBenchPlainObjects(count));
}
BENCHMARK(BM_FreeWatchPlainQObjects)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
