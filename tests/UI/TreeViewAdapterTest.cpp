/*
 * Checks what a tree view adapter does whatever tree it shows: announcing changes of its
 * selection, leaving selected items to their owner, calling its observers, and passing on text and
 * paint events. A flat adapter answers the content methods with nothing, while a recorder at the
 * receiving end keeps labels and senders in the order they arrive. The recorder can also act on
 * the adapter from inside a call, which is how the observer list gets changed in the middle of a
 * delivery.
 */
#include "UI/TreeViewAdapter.h"

#include <QPointer>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace Jorv::UI {
namespace {

using System::TJorvCollectionNotification;

// The smallest concrete adapter: a flat tree of no content; only the base is tested.
class TreeAdapterFlat : public TTreeViewAdapter
{
public:
    QObject *GetRoot() override { return nullptr; }
    void SetRoot(QObject *) override {}
    QString GetText(QObject *) override { return {}; }
    QString GetName(QObject *) override { return {}; }
    QString GetIconName(QObject *) override { return {}; }
    QObject *GetItem(QObject *, int) override { return nullptr; }
    int GetItemCount(QObject *) override { return 0; }

    using TTreeViewAdapter::DoPaintNow;
    using TTreeViewAdapter::DoTextChange;
};

// Records what reaches it: property announcements, and for each observer call its label
// and the sender; a call may also run an action on the adapter.
class TreeAdapterRecorder : public QObject
{
public:
    QStringList Calls;
    QList<QObject *> Senders;
    std::function<void(const QString &)> During;

    void Announced(QObject *, const QString &name) { Calls.append(name); }
    void Observe(QObject *sender, QObject *, TJorvCollectionNotification)
    {
        // The label is read at the moment of the call, so a recorder needs its object name before
        // the first delivery.
        record(objectName(), sender);
    }
    void TextChanged(QObject *sender, QObject *item) { record(item->objectName(), sender); }

    // Builds a new event from the same object and method each time. RemoveObserver matches on that
    // pair, so a test can remove a registration without having kept the event it was made with.
    TTreeViewAdapterNotifyEvent Observer() { return {this, &TreeAdapterRecorder::Observe}; }

private:
    void record(const QString &label, QObject *sender)
    {
        // Recorded before During runs, so the call counts even if the action removes this very
        // recorder.
        Calls.append(label);
        Senders.append(sender);
        if (During)
            During(label);
    }
};

struct TreeAdapterSelectionCase
{
    const char *Name;
    // Receives the selection, then a, which is not selected yet, then b, which already is.
    std::function<void(System::TJorvObjectList<QObject> &, QObject *, QObject *)> Change;
    int Announcements;
};

TEST(TreeViewAdapterTest, EachSelectionChangeAnnouncesSelectionOnce)
{
    const TreeAdapterSelectionCase cases[] = {
        {"add", [](auto &list, QObject *a, QObject *) { list.Add(a); }, 1},
        {"remove", [](auto &list, QObject *, QObject *b) { list.Remove(b); }, 1},
        {"extract", [](auto &list, QObject *, QObject *b) { list.Extract(b); }, 1},
        {"empty bracket",
         [](auto &list, QObject *, QObject *) {
             list.BeginUpdate();
             list.EndUpdate();
         },
         0},
        {"clear", [](auto &list, QObject *, QObject *) { list.Clear(); }, 1},
        {"bracketed edits",
         [](auto &list, QObject *a, QObject *b) {
             list.BeginUpdate();
             // Three edits, with b leaving and coming back, but closing the bracket makes a single
             // announcement.
             list.Remove(b);
             list.Add(a);
             list.Add(b);
             list.EndUpdate();
         },
         1},
    };
    for (const TreeAdapterSelectionCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Both objects live on the stack, so Remove and Clear must let go of b without deleting
        // it.
        QObject a, b;
        TreeAdapterFlat adapter;
        // Added before the recorder listens; otherwise this first change would be counted with the
        // one under test.
        adapter.Selection().Add(&b);
        TreeAdapterRecorder recorder;
        adapter.AddObserver(
            System::TPropertyChangedEvent(&recorder, &TreeAdapterRecorder::Announced));
        c.Change(adapter.Selection(), &a, &b);
        EXPECT_EQ(recorder.Calls, QStringList(c.Announcements, QStringLiteral("Selection")));
    }
}

TEST(TreeViewAdapterTest, FreeingTheAdapterLeavesTheSelectedItemsAlive)
{
    auto item = std::make_unique<QObject>();
    // A QPointer turns null when its object is destroyed, so it shows whether the adapter's end
    // took the item along.
    QPointer<QObject> watch = item.get();
    {
        TreeAdapterFlat adapter;
        adapter.Selection().Add(item.get());
    }
    EXPECT_FALSE(watch.isNull());
}

TEST(TreeViewAdapterTest, ObserversAreCalledPerRegistrationWithTheAdapterAsSender)
{
    TreeAdapterFlat adapter;
    ITreeViewAdapter &tree = adapter;
    TreeAdapterRecorder first, second, stranger;
    first.setObjectName(QStringLiteral("first"));
    second.setObjectName(QStringLiteral("second"));
    tree.AddObserver(first.Observer());
    tree.AddObserver(second.Observer());
    tree.AddObserver(first.Observer());
    // Never registered, so this removal must leave the three registrations as they are.
    tree.RemoveObserver(stranger.Observer());

    adapter.NotifyObservers(nullptr, System::vnListModified);
    EXPECT_EQ(first.Calls, (QStringList{"first", "first"}));
    EXPECT_EQ(second.Calls, QStringList{"second"});
    EXPECT_EQ(first.Senders, (QList<QObject *>{&adapter, &adapter}));

    // Only the first registration goes.
    tree.RemoveObserver(first.Observer());
    first.Calls.clear();
    adapter.NotifyObservers(nullptr, System::vnListModified);
    EXPECT_EQ(first.Calls, QStringList{"first"});
}

TEST(TreeViewAdapterTest, ObserversChangingTheListDuringDeliverySkipNoneThatRemain)
{
    TreeAdapterFlat adapter;
    QStringList order;
    TreeAdapterRecorder a, b, c, d, late;
    const std::pair<TreeAdapterRecorder *, const char *> named[] = {
        {&a, "a"}, {&b, "b"}, {&c, "c"}, {&d, "d"}, {&late, "late"}};
    for (auto [recorder, name] : named) {
        recorder->setObjectName(QString::fromLatin1(name));
        recorder->During = [&order](const QString &label) { order.append(label); };
    }
    // a removes itself and d, and adds late and a second b; b removes c, which has not
    // been reached yet.
    a.During = [&](const QString &label) {
        order.append(label);
        // While a is still being called the list goes from a b c d to b c late b, and b's call
        // then leaves b late b. Registrations added during a delivery wait for the next one, so
        // this pass gives a, b and the following one b, late, b.
        adapter.RemoveObserver(a.Observer());
        adapter.RemoveObserver(d.Observer());
        adapter.AddObserver(late.Observer());
        adapter.AddObserver(b.Observer());
    };
    b.During = [&](const QString &label) {
        order.append(label);
        // In the second delivery this runs twice with c already gone, and changes nothing.
        adapter.RemoveObserver(c.Observer());
    };
    for (TreeAdapterRecorder *recorder : {&a, &b, &c, &d})
        adapter.AddObserver(recorder->Observer());

    adapter.NotifyObservers(nullptr, System::vnModified);
    EXPECT_EQ(order, (QStringList{"a", "b"}));

    order.clear();
    adapter.NotifyObservers(nullptr, System::vnModified);
    EXPECT_EQ(order, (QStringList{"b", "late", "b"}));
}

TEST(TreeViewAdapterTest, TextAndPaintEventsReachTheirHandlersOnlyWhenSet)
{
    TreeAdapterFlat adapter;
    QObject item;
    item.setObjectName(QStringLiteral("item"));
    // No handler is set yet, so both calls must pass without effect.
    adapter.DoPaintNow(&item);
    adapter.DoTextChange(&item);

    TreeAdapterRecorder text, paint;
    adapter.SetOnTextChange({&text, &TreeAdapterRecorder::TextChanged});
    // Both events hand over a sender and an item, so one recorder method serves for either; the
    // separate recorders show which event arrived.
    adapter.SetOnPaintNow({&paint, &TreeAdapterRecorder::TextChanged});
    adapter.DoTextChange(&item);
    EXPECT_EQ(text.Calls, QStringList{"item"});
    EXPECT_TRUE(paint.Calls.isEmpty());
    adapter.DoPaintNow(&item);
    EXPECT_EQ(paint.Calls, QStringList{"item"});
    EXPECT_EQ(paint.Senders, QList<QObject *>{&adapter});
}

} // namespace
} // namespace Jorv::UI
