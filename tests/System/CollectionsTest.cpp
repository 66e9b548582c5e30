/*
 * Pins down which notifications an object list sends, in which order, and what it does with the
 * items it owns. Most sequences run as table cases: a Fixture fills a list, subscribes a recorder,
 * runs the case's action and compares the recorded texts. Further tests look at the list from
 * inside an observer, and at index errors, freeing, observer lifetime, item classes and copying.
 * Whether the list owns its items runs through all this, as it decides who frees them and whether
 * their changes are heard.
 */
#include "TestObjects.h"

#include "System/Platform/Exception.h"

#include <gtest/gtest.h>

using namespace Jorv::System;
using namespace Jorv::System::Tests;

namespace {

// A list of items "a", "b", "c" (as many as asked) with a recorder subscribed.
struct Fixture
{
    explicit Fixture(int itemCount, bool owns = true)
        : list(owns)
    {
        for (int i = 0; i < itemCount; ++i) {
            auto *item = new TTestItem(QString(QChar(u'a' + i)));
            items.append(item);
            list.Add(item);
        }
        // Subscribing after the list is filled keeps the vnAdded notices of the set-up out of the
        // recorded sequence.
        list.AddObserver(recorder.ListEvent());
    }
    ~Fixture()
    {
        // The destructor body runs before the members are destroyed, so the list can still be
        // asked here whether the items are its own.
        if (!list.OwnsObjects())
            qDeleteAll(items);
    }

    // Declared before the list and therefore destroyed after it, so the list never outlives this
    // observer.
    TRecorder recorder;
    TTestItemList list;
    // Positions here do not shift when the list loses an item, but an entry the list has freed
    // must not be used again.
    QList<TTestItem *> items; // Owned by the list when it owns its items.
};

struct SequenceCase
{
    const char *name;
    int itemCount;
    // Also decides whether changes to an item reach the observers: SetSize on "a" gives
    // vnModified:a in an owning list and nothing in a non-owning one.
    bool owns;
    std::function<void(Fixture &)> action;
    // One text per notice, the notification and the item's name joined by a colon, with nil where
    // the notice concerns no item.
    QStringList expected;
};

class ListNotificationSequence : public testing::TestWithParam<SequenceCase>
{};

TEST_P(ListNotificationSequence, ObserversSeeExactly)
{
    const SequenceCase &c = GetParam();
    Fixture f(c.itemCount, c.owns);
    c.action(f);
    EXPECT_EQ(f.recorder.seen, c.expected);
}

// Has static storage and is never added to a list, so even an owning list must not delete it when
// asked to remove it.
TTestItem outsider(QStringLiteral("x"));

// Outside an update a removal is announced twice, first as vnRemoved or vnExtracted with the item,
// then as vnListModified. Inside an update the second kind is held back and sent once, just before
// vnEndUpdate. Clear works as an update of its own and removes from the last item to the first, so
// three items leave as c, b, a.
const SequenceCase sequenceCases[] = {
    {"NestedUpdateWithOneAdd", 0, true,
     [](Fixture &f) {
         // Only the outermost pair is announced: two BeginUpdate calls give one vnBeginUpdate.
         // vnAdded:n is sent at once, while vnListModified waits for the second EndUpdate.
         f.list.BeginUpdate();
         f.list.BeginUpdate();
         f.list.Add(new TTestItem(QStringLiteral("n")));
         f.list.EndUpdate();
         f.list.EndUpdate();
     },
     {"vnBeginUpdate:nil", "vnAdded:n", "vnListModified:nil", "vnEndUpdate:nil"}},
    {"ClearOfThree", 3, true, [](Fixture &f) { f.list.Clear(); },
     {"vnBeginUpdate:nil", "vnRemoved:c", "vnRemoved:b", "vnRemoved:a", "vnListModified:nil",
      "vnEndUpdate:nil"}},
    {"ClearOfEmpty", 0, true, [](Fixture &f) { f.list.Clear(); },
     {"vnBeginUpdate:nil", "vnEndUpdate:nil"}},
    {"RemoveAnnouncesAgainOnceTheItemIsOut", 3, true,
     [](Fixture &f) { EXPECT_EQ(f.list.Remove(f.items[1]), 1); },
     {"vnRemoved:b", "vnListModified:nil"}},
    {"ExtractAnnouncesAgainOnceTheItemIsOut", 3, true,
     [](Fixture &f) { std::unique_ptr<TTestItem> taken(f.list.Extract(f.items[1])); },
     {"vnExtracted:b", "vnListModified:nil"}},
    {"RemoveInsideUpdateFoldsTheSecondNotice", 3, true,
     [](Fixture &f) {
         f.list.BeginUpdate();
         f.list.Remove(f.items[0]);
         f.list.Remove(f.items[2]);
         f.list.EndUpdate();
     },
     {"vnBeginUpdate:nil", "vnRemoved:a", "vnRemoved:c", "vnListModified:nil", "vnEndUpdate:nil"}},
    {"DeleteOfIndexOfAddsListModified", 3, true,
     [](Fixture &f) { f.list.Delete(f.list.IndexOf(f.items[1])); },
     {"vnRemoved:b", "vnListModified:nil"}},
    {"RemoveOfOutsiderStillNotifies", 1, true,
     [](Fixture &f) { EXPECT_EQ(f.list.Remove(&outsider), -1); }, {"vnRemoved:x"}},
    {"ExtractOfOutsiderStillNotifies", 1, true,
     [](Fixture &f) { EXPECT_EQ(f.list.Extract(&outsider), nullptr); }, {"vnExtracted:x"}},
    {"EmptyUpdate", 2, true,
     [](Fixture &f) {
         // With nothing changed there is no vnListModified, but the begin and end notices are
         // still sent.
         f.list.BeginUpdate();
         f.list.EndUpdate();
     },
     {"vnBeginUpdate:nil", "vnEndUpdate:nil"}},
    {"UnbalancedEndUpdateIsIgnored", 1, true, [](Fixture &f) { f.list.EndUpdate(); }, {}},
    {"ItemChangeOutsideUpdate", 2, true, [](Fixture &f) { f.items[0]->SetSize(5); },
     {"vnModified:a"}},
    {"ItemChangeInsideUpdateIsFolded", 2, true,
     [](Fixture &f) {
         // Two item changes inside the update become one vnListModified, so observers do not learn
         // which items changed.
         f.list.BeginUpdate();
         f.items[0]->SetSize(5);
         f.items[1]->SetSize(6);
         f.list.EndUpdate();
     },
     {"vnBeginUpdate:nil", "vnListModified:nil", "vnEndUpdate:nil"}},
    {"NonOwningListHearsNoItemChange", 2, false, [](Fixture &f) { f.items[0]->SetSize(5); }, {}},
    {"ExtractedItemIsNoLongerHeard", 2, true,
     [](Fixture &f) {
         // Extract hands the item to the caller even from an owning list, hence the unique_ptr.
         // The later SetSize(9) leaves no trace in the expected texts.
         std::unique_ptr<TTestItem> taken(f.list.Extract(f.items[0]));
         taken->SetSize(9);
     },
     {"vnExtracted:a", "vnListModified:nil"}},
    {"ExchangeIsAListChange", 2, true, [](Fixture &f) { f.list.Exchange(0, 1); },
     {"vnListModified:nil"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ListNotificationSequence, testing::ValuesIn(sequenceCases),
                         [](const auto &info) { return std::string(info.param.name); });

// What an observer finds in the list at each notice of a removal: the first notice
// still shows the item, the last one shows the list as it ends up.
struct LeavingCase
{
    const char *name;
    std::function<void(Fixture &, TTestItem *)> take;
};

class ListAfterRemoval : public testing::TestWithParam<LeavingCase>
{};

TEST_P(ListAfterRemoval, LastNoticeSeesTheListWithoutTheItem)
{
    // The list does not own its items, so the one that leaves stays alive for the later IndexOf
    // calls, the result of Extract can be dropped, and the fixture frees all three.
    Fixture f(3, false);
    TTestItem *leaving = f.items[1];
    QStringList views;
    struct Watcher : QObject
    {
        Fixture *fixture = nullptr;
        TTestItem *leaving = nullptr;
        QStringList *views = nullptr;
        void OnList(TJorvObjectListBase *, QObject *, TJorvCollectionNotification)
        {
            *views << QStringLiteral("%1 %2").arg(fixture->list.Count()).arg(
                fixture->list.IndexOf(leaving) >= 0 ? "in" : "out");
        }
    } watcher;
    watcher.fixture = &f;
    watcher.leaving = leaving;
    watcher.views = &views;
    f.list.AddObserver({&watcher, &Watcher::OnList});
    GetParam().take(f, leaving);
    // Exactly two notices: at the first the list still counts 3 and finds the item, at the second
    // it counts 2 and does not.
    EXPECT_EQ(views, QStringList({"3 in", "2 out"}));
    // The watcher is declared after the fixture and dies first, so it is unsubscribed before that.
    f.list.RemoveObserver({&watcher, &Watcher::OnList});
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ListAfterRemoval,
    testing::Values(LeavingCase{"Remove", [](Fixture &f, TTestItem *item) { f.list.Remove(item); }},
                    LeavingCase{"Extract", [](Fixture &f, TTestItem *item) { f.list.Extract(item); }},
                    LeavingCase{"Delete",
                                [](Fixture &f, TTestItem *item) { f.list.Delete(f.list.IndexOf(item)); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ObjectListTest, IndexErrorsComeBeforeAnyNotification)
{
    Fixture f(2);
    // With two items, Delete accepts 0 and 1 and Insert accepts 0 to 2, so 2 and 4 are out of
    // range. The empty record shows that the index is checked before observers are told anything.
    EXPECT_THROW(f.list.Delete(2), EListError);
    EXPECT_THROW(f.list.Exchange(0, 5), EListError);
    EXPECT_THROW(f.list.Insert(4, new TTestItem), EListError);
    EXPECT_TRUE(f.recorder.seen.isEmpty());
    EXPECT_EQ(f.list.Count(), 2);
}

TEST(ObjectListTest, OwningListFreesWhatItDeletesRemovesAndReplaces)
{
    TTestItemList list;
    // A QPointer turns null when its object is destroyed, which lets the test see a deletion
    // without touching freed memory.
    QPointer<TTestItem> deleted = new TTestItem(QStringLiteral("d"));
    QPointer<TTestItem> removed = new TTestItem(QStringLiteral("r"));
    QPointer<TTestItem> replaced = new TTestItem(QStringLiteral("p"));
    QPointer<TTestItem> kept = new TTestItem(QStringLiteral("k"));
    list.Add(deleted);
    list.Add(removed);
    list.Add(replaced);
    list.Delete(0);
    list.Remove(removed);
    // After the two removals only "p" is left, at index 0; putting "k" there must free "p" and
    // keep "k".
    list.SetItems(0, kept);
    EXPECT_TRUE(deleted.isNull());
    EXPECT_TRUE(removed.isNull());
    EXPECT_TRUE(replaced.isNull());
    ASSERT_FALSE(kept.isNull());
    EXPECT_EQ(list[0], kept.data());
}

TEST(ObjectListTest, ObserverAddedTwiceIsCalledOnce)
{
    Fixture f(0);
    // The fixture has already subscribed this recorder. The repeated call adds no second entry, so
    // the single RemoveObserver below silences it completely.
    f.list.AddObserver(f.recorder.ListEvent());
    f.list.Add(new TTestItem(QStringLiteral("a")));
    EXPECT_EQ(f.recorder.seen, QStringList{"vnAdded:a"});
    f.list.RemoveObserver(f.recorder.ListEvent());
    f.list.Add(new TTestItem(QStringLiteral("b")));
    EXPECT_EQ(f.recorder.seen.size(), 1);
}

TEST(ObjectListTest, ObserverExceptionReachesCallerAndClearStillEndsItsUpdate)
{
    TTestItemList list;
    list.Add(new TTestItem(QStringLiteral("a")));
    struct Thrower : QObject
    {
        void OnList(TJorvObjectListBase *, QObject *, TJorvCollectionNotification action)
        {
            // The exception leaves at the first notice, while the item is still in the list; that
            // is why Count stays 1 after the failed Clear.
            if (action == vnRemoved)
                throw Exception(QStringLiteral("refused"));
        }
    } thrower;
    list.AddObserver({&thrower, &Thrower::OnList});
    EXPECT_THROW(list.Clear(), Exception);
    EXPECT_FALSE(list.IsUpdating());
    EXPECT_EQ(list.Count(), 1);
}

TEST(ObjectListTest, DestroyedObserverThatDidNotUnsubscribeIsSkipped)
{
    TTestItemList list;
    auto *recorder = new TRecorder;
    list.AddObserver(recorder->ListEvent());
    // Deleted without RemoveObserver; the Add that follows must get past the dead subscription.
    delete recorder;
    list.Add(new TTestItem(QStringLiteral("a")));
    EXPECT_EQ(list.Count(), 1);
}

TEST(ObjectListTest, TypedListAcceptsOnlyItsOwnItemClasses)
{
    TTestItemList list;
    EXPECT_EQ(list.ItemClass(), &TTestItem::staticMetaObject);
    list.SetItemClass(&TTestDerivedItem::staticMetaObject);
    EXPECT_EQ(list.ItemClass(), &TTestDerivedItem::staticMetaObject);
    // A class that does not fit the typed list is ignored without an exception, and the earlier
    // choice stays.
    list.SetItemClass(&TTestOwner::staticMetaObject);
    EXPECT_EQ(list.ItemClass(), &TTestDerivedItem::staticMetaObject);
    TJorvObjectListBase untyped;
    EXPECT_EQ(untyped.ItemClass(), &QObject::staticMetaObject);
}

TEST(ObjectListTest, CopyFromClonesForAnOwningSourceAndSharesOtherwise)
{
    TTestItemList owning;
    owning.Add(new TTestItem(QStringLiteral("a"), 1));
    owning.Add(new TTestDerivedItem);

    TTestItemList copy;
    TRecorder recorder;
    copy.AddObserver(recorder.ListEvent());
    // An owning source is cloned: the copies are new objects of the same class as their originals,
    // here also a TTestDerivedItem, and the whole copy is bracketed by one update.
    copy.CopyFrom(owning);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_NE(copy[0], owning[0]);
    EXPECT_EQ(copy[0]->Name(), QStringLiteral("a"));
    EXPECT_EQ(copy[0]->Size(), 1);
    EXPECT_EQ(copy[1]->metaObject(), &TTestDerivedItem::staticMetaObject);
    EXPECT_EQ(recorder.seen.first(), QStringLiteral("vnBeginUpdate:nil"));
    EXPECT_EQ(recorder.seen.last(), QStringLiteral("vnEndUpdate:nil"));
    copy[0]->SetSize(7);
    EXPECT_EQ(owning[0]->Size(), 1);

    // Lives on the stack, so no list may delete it. CopyFrom also takes over the source's
    // ownership, which turns the formerly owning copy into a borrowing one.
    TTestItem shared(QStringLiteral("s"));
    TTestItemList borrowing(false);
    borrowing.Add(&shared);
    copy.CopyFrom(borrowing);
    EXPECT_FALSE(copy.OwnsObjects());
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_EQ(copy[0], &shared);
}

TEST(ObjectListTest, CopyOntoItselfKeepsTheItems)
{
    Fixture f(2);
    // Clearing the target before reading the source would destroy the items here, since both are
    // the same owning list.
    f.list.CopyFrom(f.list);
    EXPECT_EQ(f.list.Count(), 2);
}

TEST(ObjectListTest, CopyPropertiesFromAnotherClassIsAnInvalidCast)
{
    TTestItemList list;
    TTestItem item;
    EXPECT_THROW(list.CopyProperties(&item), EInvalidCast);
}

} // namespace
