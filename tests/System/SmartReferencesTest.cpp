/*
 * Exercises the announcement of destroyed QObjects to registered handlers. A handler is registered
 * either for every watched object, with AddFreeObserver and WatchObject, or for one object, with
 * WatchObjectFor. THandlerOwner records what its handler is told, and the tests compare those
 * records after deleting objects. Registrations are kept outside the tests' own objects, so a
 * handler has to be dropped before its owner's memory goes away or is used again.
 */
#include "QtPrinters.h"
#include "System/SmartReferences.h"

#include <gtest/gtest.h>

#include <new>

using namespace Jorv::System;

namespace {

class THandlerOwner : public QObject
{
public:
    // Holds addresses for comparison only: the objects have been destroyed by the time a test
    // looks at them.
    QList<QObject *> announced;
    // Runs after the sender has been recorded, so a handler that removes itself or others here
    // still counts as called.
    std::function<void()> whenCalled;
    void Announce(QObject *sender)
    {
        announced.append(sender);
        if (whenCalled)
            whenCalled();
    }
    // Each call builds a new value from the same object and method. Removal relies on such a value
    // matching the one registered earlier.
    TNotifyEvent Handler() { return {this, &THandlerOwner::Announce}; }
};

TEST(FreeNotificationTest, WatchedObjectAnnouncesItsDestructionOnce)
{
    THandlerOwner owner;
    AddFreeObserver(owner.Handler());
    AddFreeObserver(owner.Handler());
    auto *watched = new QObject;
    WatchObject(watched);
    WatchObject(watched);
    QObject *address = watched;
    delete watched;
    // Exactly one entry: neither the repeated registration nor the repeated watch adds a second
    // call.
    EXPECT_EQ(owner.announced, QList<QObject *>{address});
    RemoveFreeObserver(owner.Handler());
}

TEST(FreeNotificationTest, UnwatchedObjectAnnouncesNothing)
{
    THandlerOwner owner;
    AddFreeObserver(owner.Handler());
    delete new QObject;
    EXPECT_TRUE(owner.announced.isEmpty());
    RemoveFreeObserver(owner.Handler());
}

TEST(FreeNotificationTest, WatchedOwnerIsNotToldOfItsOwnDestruction)
{
    THandlerOwner bystander;
    AddFreeObserver(bystander.Handler());
    auto *owner = new THandlerOwner;
    AddFreeObserver(owner->Handler());
    WatchObject(owner);
    bool ownerCalled = false;
    // The flag is a local of the test and not a member, so it can still be read once the owner is
    // gone.
    owner->whenCalled = [&] { ownerCalled = true; };
    delete owner;
    EXPECT_FALSE(ownerCalled);
    // Proves that the owner's destruction was announced at all; without this, the silence of its
    // own handler would show nothing.
    EXPECT_EQ(bystander.announced.size(), 1);
    RemoveFreeObserver(bystander.Handler());
}

TEST(FreeNotificationTest, HandlerRemovedByAnEarlierOneIsNotCalled)
{
    THandlerOwner first, second;
    first.whenCalled = [&] { RemoveFreeObserver(second.Handler()); };
    second.whenCalled = [&] { RemoveFreeObserver(first.Handler()); };
    AddFreeObserver(first.Handler());
    AddFreeObserver(second.Handler());
    auto *watched = new QObject;
    WatchObject(watched);
    delete watched;
    // Whichever ran first removed the other.
    EXPECT_EQ(first.announced.size() + second.announced.size(), 1);
    // One of the two is no longer registered here, so removing a handler twice has to be harmless.
    RemoveFreeObserver(first.Handler());
    RemoveFreeObserver(second.Handler());
}

TEST(FreeNotificationTest, ReusedAddressIsNotWatched)
{
    THandlerOwner owner;
    AddFreeObserver(owner.Handler());
    // Building both objects in the same storage guarantees that the second has the first one's
    // address. Their destructors are called by hand because the memory was not allocated with new.
    alignas(QObject) unsigned char storage[sizeof(QObject)];
    auto *first = new (storage) QObject;
    WatchObject(first);
    first->~QObject();
    auto *second = new (storage) QObject;
    second->~QObject();
    // The one entry is from the first object. A watch that was remembered by address and not
    // dropped would give 2.
    EXPECT_EQ(owner.announced.size(), 1);
    RemoveFreeObserver(owner.Handler());
}

TEST(FreeNotificationTest, ObjectWatchedForOneHandlerIsAnnouncedToItAndToEveryObjectHandlers)
{
    THandlerOwner general, concerned, other;
    AddFreeObserver(general.Handler());
    auto *watched = new QObject;
    auto *otherWatched = new QObject;
    WatchObjectFor(watched, concerned.Handler());
    WatchObjectFor(watched, concerned.Handler());
    WatchObjectFor(otherWatched, other.Handler());
    // Both forms at once still make one call.
    AddFreeObserver(other.Handler());
    QObject *address = watched;
    delete watched;
    EXPECT_EQ(concerned.announced, QList<QObject *>{address});
    EXPECT_EQ(general.announced, QList<QObject *>{address});
    EXPECT_EQ(other.announced, QList<QObject *>{address});
    address = otherWatched;
    delete otherWatched;
    // The second deletion does not concern this handler, so its count stays at 1. The handler of
    // "other" ends with two entries: the first object through its general registration, and the
    // second object once, although both of its registrations apply.
    EXPECT_EQ(concerned.announced.size(), 1);
    EXPECT_EQ(other.announced, (QList<QObject *>{watched, address}));
    RemoveFreeObserver(general.Handler());
    RemoveFreeObserver(concerned.Handler());
    RemoveFreeObserver(other.Handler());
}

TEST(FreeNotificationTest, RemovedHandlerHearsOfNoObjectItWasConcernedWith)
{
    THandlerOwner owner;
    auto *watched = new QObject;
    WatchObjectFor(watched, owner.Handler());
    // Removal also covers registrations made for a single object, not just those made with
    // AddFreeObserver.
    RemoveFreeObserver(owner.Handler());
    delete watched;
    EXPECT_TRUE(owner.announced.isEmpty());
}

TEST(FreeNotificationTest, HandlerOfEitherFormRemovedByAnEarlierOneIsNotCalled)
{
    THandlerOwner first, second, general;
    // Also removes the handler that is running at that moment, so the announcement has to cope
    // with its registrations changing under it.
    const auto removeAll = [&] {
        RemoveFreeObserver(first.Handler());
        RemoveFreeObserver(second.Handler());
        RemoveFreeObserver(general.Handler());
    };
    first.whenCalled = second.whenCalled = general.whenCalled = removeAll;
    auto *watched = new QObject;
    WatchObjectFor(watched, first.Handler());
    WatchObjectFor(watched, second.Handler());
    AddFreeObserver(general.Handler());
    delete watched;
    EXPECT_EQ(first.announced.size() + second.announced.size() + general.announced.size(), 1);
    removeAll();
}

TEST(FreeNotificationTest, DestroyedOwnersConcernsDoNotReachANewOwnerAtItsAddress)
{
    auto *watched = new QObject;
    auto *otherWatched = new QObject;
    alignas(THandlerOwner) unsigned char storage[sizeof(THandlerOwner)];
    auto *first = new (storage) THandlerOwner;
    WatchObjectFor(watched, first->Handler());
    // The owner is watched too, so its destruction drops its handler without its help.
    WatchObject(first);
    first->~THandlerOwner();
    auto *second = new (storage) THandlerOwner;
    // This handler has the same object address and method as the destroyed owner's. A concern left
    // over from the first owner would therefore reach the second one when "watched" is deleted.
    WatchObjectFor(otherWatched, second->Handler());
    delete watched;
    EXPECT_TRUE(second->announced.isEmpty());
    QObject *address = otherWatched;
    delete otherWatched;
    EXPECT_EQ(second->announced, QList<QObject *>{address});
    // The second owner is not watched, so its handler must be removed by hand before its
    // destructor runs.
    RemoveFreeObserver(second->Handler());
    second->~THandlerOwner();
}

TEST(FreeNotificationTest, WatchedOwnerConcernedWithItselfIsNotToldOfItsOwnDestruction)
{
    auto *owner = new THandlerOwner;
    bool ownerCalled = false;
    owner->whenCalled = [&] { ownerCalled = true; };
    // Object and handler owner are the same here, and no separate WatchObject call is made.
    WatchObjectFor(owner, owner->Handler());
    delete owner;
    EXPECT_FALSE(ownerCalled);
}

TEST(FreeNotificationDeathTest, AfterShutdownNoHandlerRuns)
{
    // The statement runs in a child process, so the shutdown does not affect the other tests.
    // Objects watched before it, in both forms, and one watched after it are deleted; exit code 0
    // reports that the handler heard of none of them.
    EXPECT_EXIT(
        {
            THandlerOwner owner;
            AddFreeObserver(owner.Handler());
            auto *watched = new QObject;
            WatchObject(watched);
            auto *watchedForOne = new QObject;
            WatchObjectFor(watchedForOne, owner.Handler());
            ShutdownFreeNotification();
            delete watched;
            delete watchedForOne;
            auto *late = new QObject;
            WatchObject(late);
            delete late;
            std::exit(owner.announced.isEmpty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
