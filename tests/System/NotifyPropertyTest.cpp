/*
 * Exercises the observer list of an observable object: subscribing, hearing of a property change,
 * unsubscribing, and the destruction of either side first. A test subscribes recorders, causes a
 * change through a setter or a direct notification, then compares what the recorders collected or
 * how many observers the list still counts. Entries are visited in the order they were added, and
 * several expectations rest on that. Lifetimes are steered with raw new, placement new and inner
 * scopes, so the order of declarations and deletes matters.
 */
#include "TestObjects.h"

#include "System/Platform/Exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Jorv::System;
using namespace Jorv::System::Tests;

namespace {

// Switches the automatic removal off, so a destroyed observer's entry stays in the list and the
// notification itself has to pass over it.
class TKeepsDestroyedObservers : public TNotifyPropertyChanged
{
public:
    bool AutoRemoveDestroyedObservers() const override { return false; }
};

// Counts the two-argument notifications that reach it.
class TCountingObservable : public TNotifyPropertyChanged
{
public:
    int forwarded = 0;
    using TNotifyPropertyChanged::NotifyPropertyChanged;
    // This override alone would hide the base's one-argument form, which the test calls; the using
    // declaration above keeps it visible.
    void NotifyPropertyChanged(QObject *sender, const QString &name) override
    {
        ++forwarded;
        TNotifyPropertyChanged::NotifyPropertyChanged(sender, name);
    }
};

TEST(NotifyPropertyTest, SecondRegistrationIsIgnoredAndOneRemoveUnsubscribes)
{
    TTestItem item(QStringLiteral("i"));
    TRecorder recorder;
    item.AddObserver(recorder.PropertyEvent());
    item.AddObserver(recorder.PropertyEvent());
    item.SetSize(1);
    EXPECT_EQ(recorder.seen, QStringList{"i.Size"});
    // The event is asked for again instead of being kept, so the removal has to find its entry by
    // comparison.
    item.RemoveObserver(recorder.PropertyEvent());
    item.SetSize(2);
    EXPECT_EQ(recorder.seen.size(), 1);
}

TEST(NotifyPropertyTest, SameObjectWithOtherCodeIsAnotherObserver)
{
    TTestItem item(QStringLiteral("i"));
    TRecorder recorder;
    item.AddObserver(recorder.PropertyEvent());
    // Same receiver, different code: both entries count, and they answer in the order they were
    // added.
    item.AddObserver(recorder.OtherEvent());
    item.SetName(QStringLiteral("j"));
    EXPECT_EQ(recorder.seen, (QStringList{"i.Name", "other:Name"}));
}

TEST(NotifyPropertyTest, DestroyedObserverIsDroppedAndNeverCalled)
{
    TTestItem item;
    TRecorder survivor;
    auto *gone = new TRecorder;
    item.AddObserver(gone->PropertyEvent());
    item.AddObserver(survivor.PropertyEvent());
    delete gone;
    // Read before any notification, so the entry must go with the destruction itself and not on
    // the next pass through the list.
    EXPECT_EQ(item.ObserverCount(), 1);
    item.SetSize(3);
    EXPECT_EQ(survivor.seen.size(), 1);
}

TEST(NotifyPropertyTest, ClassKeepingDestroyedObserversNeverCallsThem)
{
    TKeepsDestroyedObservers observable;
    TRecorder survivor;
    auto *gone = new TRecorder;
    observable.AddObserver(gone->PropertyEvent());
    observable.AddObserver(survivor.PropertyEvent());
    delete gone;
    // The dead entry is still counted here, and the next notification must not call through it.
    EXPECT_EQ(observable.ObserverCount(), 2);
    observable.NotifyPropertyChanged(QStringLiteral("Size"));
    EXPECT_EQ(survivor.seen.size(), 1);
}

TEST(NotifyPropertyTest, NewObjectAtAReusedAddressCanSubscribeAgain)
{
    TKeepsDestroyedObservers observable;
    // A fixed buffer guarantees that the second recorder gets the first one's address, which two
    // heap allocations would not.
    alignas(TRecorder) unsigned char storage[sizeof(TRecorder)];
    auto *first = new (storage) TRecorder;
    observable.AddObserver(first->PropertyEvent());
    first->~TRecorder();
    auto *second = new (storage) TRecorder;
    // The stale entry has the same address and code. A comparison of only those two would take
    // this for a duplicate and leave second without its notification.
    observable.AddObserver(second->PropertyEvent());
    observable.NotifyPropertyChanged(QStringLiteral("Name"));
    EXPECT_EQ(second->seen.size(), 1);
    // Storage does not destroy what placement new put into it, so this is done by hand.
    second->~TRecorder();
}

TEST(NotifyPropertyTest, ObserverRemovingItselfSkipsTheNext)
{
    TTestItem item(QStringLiteral("i"));
    TRecorder first, second;
    first.onNext = [&] { item.RemoveObserver(first.PropertyEvent()); };
    item.AddObserver(first.PropertyEvent());
    item.AddObserver(second.PropertyEvent());
    item.SetSize(1);
    // The first change misses second because the entry before it vanished during the round; the
    // next change reaches it, so it ends with one record and not two.
    EXPECT_EQ(first.seen.size(), 1);
    EXPECT_TRUE(second.seen.isEmpty());
    item.SetSize(2);
    EXPECT_EQ(second.seen.size(), 1);
}

TEST(NotifyPropertyTest, ObserverAddedDuringNotificationIsCalledByIt)
{
    TTestItem item(QStringLiteral("i"));
    TRecorder first, late;
    first.onNext = [&] { item.AddObserver(late.PropertyEvent()); };
    item.AddObserver(first.PropertyEvent());
    item.SetSize(1);
    // The round works on the live list: an entry appended by a running observer is still reached.
    EXPECT_EQ(late.seen, QStringList{"i.Size"});
}

TEST(NotifyPropertyTest, ObserverExceptionStopsTheNotification)
{
    TTestItem item(QStringLiteral("i"));
    TRecorder first, second;
    first.onNext = [] { throw Exception(QStringLiteral("observer failed")); };
    item.AddObserver(first.PropertyEvent());
    item.AddObserver(second.PropertyEvent());
    EXPECT_THROW(item.SetSize(1), Exception);
    EXPECT_TRUE(second.seen.isEmpty());
}

TEST(NotifyPropertyTest, WithoutObserversTheTwoArgumentFormIsNotReached)
{
    TCountingObservable observable;
    observable.NotifyPropertyChanged(QStringLiteral("Size"));
    // With an empty list the one-argument form ends early, so an override of the two-argument form
    // cannot count on seeing every change.
    EXPECT_EQ(observable.forwarded, 0);
    TRecorder recorder;
    observable.AddObserver(recorder.PropertyEvent());
    observable.NotifyPropertyChanged(QStringLiteral("Size"));
    EXPECT_EQ(observable.forwarded, 1);
}

// The object is past its own destructor, so it no longer counts as valid. Its virtual
// table is already QObject's: the call is qualified, and the sanitizer's check of the
// dynamic type, which would rightly object, is off for this one function.
__attribute__((no_sanitize("vptr"))) void removeFromDyingObject(QObject *dying,
                                                                const TPropertyChangedEvent &event)
{
    static_cast<TNotifyPropertyChanged *>(dying)->TNotifyPropertyChanged::RemoveObserver(event);
}

TEST(NotifyPropertyTest, RemoveObserverDuringDestructionDoesNothing)
{
    TRecorder recorder;
    bool removed = false;
    {
        TTestItem item;
        item.AddObserver(recorder.PropertyEvent());
        // QObject emits destroyed from its own destructor, when the derived ones have already run.
        // The flag shows that the handler was really entered.
        QObject::connect(&item, &QObject::destroyed, [&](QObject *dying) {
            removeFromDyingObject(dying, recorder.PropertyEvent());
            removed = true;
        });
    }
    EXPECT_TRUE(removed);
}

TEST(NotifyPropertyTest, ObservableDestroyedBeforeItsObserversLeavesNoDanglingHandler)
{
    auto *recorder = new TRecorder;
    {
        TTestItem item;
        item.AddObserver(recorder->PropertyEvent());
    }
    delete recorder; // announces the destruction to the handlers still registered
    // There is no value to compare: a handler left pointing at the dead item would show as a crash
    // in the delete above.
    SUCCEED();
}

TEST(NotifyPropertyTest, ObserverOfManyObservablesLeavesEachOfThemAndNoOtherObserver)
{
    std::vector<std::unique_ptr<TTestItem>> observed, bystanders;
    TRecorder bystanderObserver;
    auto *gone = new TRecorder;
    for (int i = 0; i < 50; ++i) {
        observed.push_back(std::make_unique<TTestItem>());
        observed.back()->AddObserver(gone->PropertyEvent());
        observed.back()->AddObserver(gone->OtherEvent());
        observed.back()->AddObserver(bystanderObserver.PropertyEvent());
        bystanders.push_back(std::make_unique<TTestItem>());
        bystanders.back()->AddObserver(bystanderObserver.PropertyEvent());
    }
    // Each observed item holds three entries, two of them from this object, so one must remain in
    // each.
    delete gone;
    for (const auto &item : observed)
        EXPECT_EQ(item->ObserverCount(), 1);
    for (const auto &item : bystanders)
        EXPECT_EQ(item->ObserverCount(), 1);
}

TEST(NotifyPropertyTest, ObserverOutlivingOneObservableIsStillDroppedByTheOther)
{
    auto *recorder = new TRecorder;
    auto first = std::make_unique<TTestItem>();
    TTestItem second;
    first->AddObserver(recorder->PropertyEvent());
    second.AddObserver(recorder->PropertyEvent());
    // Dropping the first observable must not cut the recorder's tie to the second, or the count
    // below would stay at 1.
    first.reset();
    delete recorder;
    EXPECT_EQ(second.ObserverCount(), 0);
}

} // namespace
