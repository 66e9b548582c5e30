#include "QtPrinters.h"
#include "System/SmartReferences.h"

#include <gtest/gtest.h>

#include <new>

using namespace Jorv::System;

namespace {

class THandlerOwner : public QObject
{
public:
    QList<QObject *> announced;
    std::function<void()> whenCalled;
    void Announce(QObject *sender)
    {
        announced.append(sender);
        if (whenCalled)
            whenCalled();
    }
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
    owner->whenCalled = [&] { ownerCalled = true; };
    delete owner;
    EXPECT_FALSE(ownerCalled);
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
    RemoveFreeObserver(first.Handler());
    RemoveFreeObserver(second.Handler());
}

TEST(FreeNotificationTest, ReusedAddressIsNotWatched)
{
    THandlerOwner owner;
    AddFreeObserver(owner.Handler());
    alignas(QObject) unsigned char storage[sizeof(QObject)];
    auto *first = new (storage) QObject;
    WatchObject(first);
    first->~QObject();
    auto *second = new (storage) QObject;
    second->~QObject();
    EXPECT_EQ(owner.announced.size(), 1);
    RemoveFreeObserver(owner.Handler());
}

TEST(FreeNotificationDeathTest, AfterShutdownNoHandlerRuns)
{
    EXPECT_EXIT(
        {
            THandlerOwner owner;
            AddFreeObserver(owner.Handler());
            auto *watched = new QObject;
            WatchObject(watched);
            ShutdownFreeNotification();
            delete watched;
            auto *late = new QObject;
            WatchObject(late);
            delete late;
            std::exit(owner.announced.isEmpty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
