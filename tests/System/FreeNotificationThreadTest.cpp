#include "System/NotifyProperty.h"
#include "System/SmartReferences.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace Jorv::System;

namespace {

class TFreeNotificationThreadObserver : public QObject
{
public:
    void Changed(QObject *, const QString &) {}
    void Freed(QObject *) { ++freed; }
    TPropertyChangedEvent Event() { return {this, &TFreeNotificationThreadObserver::Changed}; }
    TNotifyEvent FreedHandler() { return {this, &TFreeNotificationThreadObserver::Freed}; }
    std::atomic<int> freed = 0;
};

// Each thread owns its observables and their observers, as the main thread owns the
// program's; only the registry is shared, and every thread's destructions reach it at
// once, while a handler of every destruction comes and goes on another thread.
TEST(FreeNotificationThreadTest, ThreadsDestroyingTheirOwnObserversDropOnlyTheirEntries)
{
    constexpr int Rounds = 300;
    std::atomic<int> leftBehind = 0;
    const auto work = [&] {
        for (int round = 0; round < Rounds; ++round) {
            auto observable = std::make_unique<TNotifyPropertyChanged>();
            auto kept = std::make_unique<TFreeNotificationThreadObserver>();
            auto gone = std::make_unique<TFreeNotificationThreadObserver>();
            observable->AddObserver(kept->Event());
            observable->AddObserver(gone->Event());
            gone.reset();
            if (observable->ObserverCount() != 1)
                ++leftBehind;
        }
    };
    TFreeNotificationThreadObserver general;
    std::thread comingAndGoing([&] {
        for (int round = 0; round < Rounds; ++round) {
            AddFreeObserver(general.FreedHandler());
            RemoveFreeObserver(general.FreedHandler());
        }
    });
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back(work);
    for (std::thread &thread : threads)
        thread.join();
    comingAndGoing.join();
    EXPECT_EQ(leftBehind, 0);
}

} // namespace
