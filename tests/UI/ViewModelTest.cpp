/*
 * Checks that view models announce real changes and that a list of them keeps at most one
 * selected. Items and list influence each other: an item turning on changes the list's selection,
 * and selecting through the list turns items on and off. A table of single steps compares the
 * resulting flags, the list's property and the number of announcements. The last test keeps the
 * list's two kinds of observers apart.
 */
#include "QtPrinters.h"
#include "UI/ViewModel.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <functional>

using namespace Jorv::UI;
using namespace Jorv::System;

namespace {

// Records the property announcements it receives as "sender.name".
class TViewModelAnnouncements : public QObject
{
    Q_OBJECT

public:
    QStringList seen;

    void OnChanged(QObject *sender, const QString &name)
    {
        seen.append(QStringLiteral("%1.%2").arg(sender ? sender->objectName() : QStringLiteral("nil"),
                                                name));
    }
};

TEST(ViewModelTest, TitleAndSelectedAnnounceOnlyRealChanges)
{
    TViewModel model;
    model.setObjectName(QStringLiteral("vm"));
    TViewModelAnnouncements recorder;
    model.AddObserver(TPropertyChangedEvent(&recorder, &TViewModelAnnouncements::OnChanged));

    model.SetTitle(QStringLiteral("Tables"));
    model.SetTitle(QStringLiteral("Tables"));
    // Titles are compared with regard to case, so this counts as a change. With the first title
    // and the one switch to true it makes three announcements; the repeated values and the initial
    // false make none.
    model.SetTitle(QStringLiteral("TABLES"));
    model.SetSelected(false);
    model.SetSelected(true);
    model.SetSelected(true);

    EXPECT_EQ(recorder.seen, (QStringList{QStringLiteral("vm.Title"), QStringLiteral("vm.Title"),
                                          QStringLiteral("vm.Selected")}));
    // Bindings read and write them by name.
    EXPECT_EQ(model.property("Title").toString(), QStringLiteral("TABLES"));
    // setProperty returns true only for a declared property that could be written, so this also
    // covers the declaration.
    EXPECT_TRUE(model.setProperty("Selected", false));
    EXPECT_FALSE(model.Selected());
}

// A list of three view models a, b, c, one of them selected beforehand (or none),
// then one step. The state reads "a b+ c => b": the items with their Selected flags,
// then the list's Selected as its published property gives it.
struct TViewModelListFixture
{
    TViewModelList list;
    TViewModel *a = nullptr;
    TViewModel *b = nullptr;
    TViewModel *c = nullptr;
    // Receives the item in the extraction case, where the list gives it up and someone else has to
    // delete it.
    std::unique_ptr<TViewModel> extracted;
    TViewModelAnnouncements announcements;

    // Sets name and flag before the model joins a list, so the list meets an item that is already
    // selected. The caller has to hand it to an owner.
    TViewModel *Make(const char *name, bool selected)
    {
        auto *model = new TViewModel;
        model->setObjectName(QLatin1String(name));
        model->SetSelected(selected);
        return model;
    }

    QString State() const
    {
        QStringList parts;
        // Goes through the list and not through a, b and c, which keep their values after an item
        // has been taken out.
        for (qsizetype i = 0; i < list.Count(); ++i)
            parts.append(list[i]->objectName() + (list[i]->Selected() ? QStringLiteral("+") : QString()));
        auto *selected = list.property("Selected").value<TViewModel *>();
        // An empty list has no parts to join, so it reads " => -" with a leading space.
        return parts.join(QLatin1Char(' ')) + QStringLiteral(" => ")
               + (selected ? selected->objectName() : QStringLiteral("-"));
    }
};

struct TViewModelListCase
{
    const char *name;
    char preselected; // 'a', 'b', 'c' or 0
    std::function<void(TViewModelListFixture &)> step;
    const char *state;
    int announcements; // of the list's "Selected"
};

// googletest finds this by its name and prints the case's name instead of the raw bytes of the
// struct.
void PrintTo(const TViewModelListCase &c, std::ostream *os) { *os << c.name; }

class ViewModelListTest : public testing::TestWithParam<TViewModelListCase>
{};

TEST_P(ViewModelListTest, KeepsAtMostOneItemSelected)
{
    const TViewModelListCase &param = GetParam();
    TViewModelListFixture f;
    f.list.setObjectName(QStringLiteral("list"));
    f.a = f.Make("a", false);
    f.b = f.Make("b", false);
    f.c = f.Make("c", false);
    for (TViewModel *model : {f.a, f.b, f.c})
        f.list.Add(model);
    // The letter becomes an index, 'b' - 'a' = 1, which relies on the items having been added in
    // the order a, b, c.
    if (param.preselected)
        f.list.SetSelected(f.list[param.preselected - 'a']);
    // Added after the preselection, so that only the step's announcements are counted.
    f.list.AddObserver(TPropertyChangedEvent(&f.announcements, &TViewModelAnnouncements::OnChanged));

    param.step(f);

    EXPECT_EQ(f.State(), QLatin1String(param.state));
    EXPECT_EQ(f.announcements.seen, QStringList(param.announcements, QStringLiteral("list.Selected")));
    if (f.extracted) {
        EXPECT_TRUE(f.extracted->Selected()) << "an extracted item keeps its own state";
    }
}

// Two rules decide between selected items. When one joins the list, the first in list order wins:
// d added behind b is turned off, d inserted ahead of b takes over. When an item already in the
// list turns on, it wins wherever it stands. A step that ends with the same selection announces
// nothing.
const TViewModelListCase viewModelListCases[] = {
    {"AddSelectedToListWithoutSelection", 0,
     [](auto &f) { f.list.Add(f.Make("d", true)); }, "a b c d+ => d", 1},
    {"AddSelectedBesideTheSelectedOne", 'b',
     [](auto &f) { f.list.Add(f.Make("d", true)); }, "a b+ c d => b", 0},
    {"InsertSelectedAheadOfTheSelectedOne", 'b',
     [](auto &f) { f.list.Insert(0, f.Make("d", true)); }, "d+ a b c => d", 1},
    {"ItemAfterTheSelectedTurnsOn", 'a', [](auto &f) { f.c->SetSelected(true); }, "a b c+ => c", 1},
    {"ItemBeforeTheSelectedTurnsOn", 'c', [](auto &f) { f.a->SetSelected(true); }, "a+ b c => a", 1},
    {"SelectedItemTurnsOff", 'b', [](auto &f) { f.b->SetSelected(false); }, "a b c => -", 1},
    {"ListSelectsAnother", 'a', [](auto &f) { f.list.SetSelected(f.b); }, "a b+ c => b", 1},
    {"ListSelectsTheSelectedAgain", 'b', [](auto &f) { f.list.SetSelected(f.b); }, "a b+ c => b", 0},
    {"ListSelectsNone", 'b', [](auto &f) { f.list.SetSelected(nullptr); }, "a b c => -", 1},
    {"ListSelectsThroughItsProperty", 0,
     [](auto &f) { f.list.setProperty("Selected", QVariant::fromValue(f.c)); }, "a b c+ => c", 1},
    {"RemoveTheSelected", 'b', [](auto &f) { f.list.Remove(f.b); }, "a c => -", 1},
    {"DeleteTheSelected", 'b', [](auto &f) { f.list.Delete(1); }, "a c => -", 1},
    {"ExtractTheSelected", 'b', [](auto &f) { f.extracted.reset(f.list.Extract(f.b)); }, "a c => -", 1},
    {"RemoveAnUnselected", 'b', [](auto &f) { f.list.Remove(f.a); }, "b+ c => b", 0},
    {"ClearTheList", 'b', [](auto &f) { f.list.Clear(); }, " => -", 1},
    {"ExchangeKeepsTheSelection", 'b', [](auto &f) { f.list.Exchange(0, 1); }, "b+ a c => b", 0},
    {"TurnOnInsideAnUpdate", 'a',
     [](auto &f) {
         // The selection goes from a to c and then from c to b, and the bracket does not merge the
         // two announcements into one.
         f.list.BeginUpdate();
         f.c->SetSelected(true);
         f.b->SetSelected(true);
         f.list.EndUpdate();
     },
     "a b+ c => b", 2},
};

// The case names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, ViewModelListTest, testing::ValuesIn(viewModelListCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ViewModelListObserverTest, ListAndItemObserversStaySeparate)
{
    TViewModelList list;
    list.setObjectName(QStringLiteral("list"));
    TViewModelAnnouncements announcements;
    int itemNotifications = 0;
    struct TCounter : QObject
    {
        // Points to the test's own counter and has to be set before the object is registered.
        int *count;
        void OnList(TJorvObjectListBase *, QObject *, TJorvCollectionNotification) { ++*count; }
    } counter;
    counter.count = &itemNotifications;
    list.AddObserver(TPropertyChangedEvent(&announcements, &TViewModelAnnouncements::OnChanged));
    list.AddObserver(TJorvCollectionNotifyEvent(&counter, &TCounter::OnList));
    auto *model = new TViewModel;
    model->SetSelected(true);

    // Found as the interface the property bindings look for.
    auto *observable = dynamic_cast<INotifyPropertyChanged *>(static_cast<QObject *>(&list));
    ASSERT_NE(observable, nullptr);
    list.Add(model);

    EXPECT_EQ(announcements.seen, QStringList{QStringLiteral("list.Selected")});
    // Adding the selected model changes both items and selection, yet each observer hears only of
    // its own kind, once.
    EXPECT_EQ(itemNotifications, 1);
    // Removed through the interface although it was registered on the list itself, and with a
    // newly built event: object and method are enough to match.
    observable->RemoveObserver(TPropertyChangedEvent(&announcements, &TViewModelAnnouncements::OnChanged));
    // The selection does change from the model to none; the count stays at 1 because the observer
    // is gone.
    list.SetSelected(nullptr);
    EXPECT_EQ(announcements.seen.size(), 1);
}

} // namespace

#include "ViewModelTest.moc"
