/*
 * Checks how the layout guide turns the base units of the main form's font into control sizes,
 * when it measures them, and whom it tells when they change. The first tests use a private guide
 * with injected units, so their numbers hold on any machine. The fixture tests use the
 * process-wide guide with a real form, where a polling timer notices a larger font and announces
 * it. Layout procedures registered in a notify list hang on that same announcement and run again
 * after it.
 */
#include "UI/UxGuideNotify.h"
#include "UI/UxGuideVcl.h"

#include "System/Services.h"
#include "TestEventLoop.h"

#include <QFont>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

namespace Jorv::UI {
namespace {

using System::Tests::RunEventsFor;
using System::Tests::RunEventsUntil;

// A guide whose measurement is given, so that the metrics can be checked for any font.
class UxGuideInjected : public TUxGuide
{
public:
    TBaseUnits Units;

protected:
    // Ignores the widget: the units come from the field, which must be set before the guide first
    // measures.
    TBaseUnits MeasureBaseUnits(QWidget *) override { return Units; }
};

// Counts the announcements of an observable object.
class UxGuideAnnouncements : public QObject
{
public:
    QStringList Names;
    void Changed(QObject *, const QString &name) { Names.append(name); }
    System::TPropertyChangedEvent Event() { return {this, &UxGuideAnnouncements::Changed}; }
};

struct UxGuideMetricCase
{
    // The units are the input; the other columns are the sizes expected from them. The combo box
    // is checked against the text box column, and the grid against the memo column.
    TBaseUnits Units;
    int ButtonWidth, ButtonHeight, TextLabel, TextBox, Memo, Splitter, MarginVert, MarginHorz;
};

TEST(UxGuideTest, MetricsFollowTheBaseUnits)
{
    // In these rows the text box is the label plus 8 and the memo ten text boxes: 16 + 8 = 24 and
    // 10 * 24 = 240. The button is 12.5 horizontal units wide, so 7 gives 87.5, expected as 88,
    // and 8 gives exactly 100.
    const UxGuideMetricCase cases[] = {
        {{7, 16}, 88, 24, 16, 24, 240, 5, 14, 12},
        {{8, 19}, 100, 29, 19, 27, 270, 5, 17, 14},
        {{12, 30}, 150, 45, 30, 38, 380, 6, 26, 21},
    };
    QWidget mainForm;
    for (const UxGuideMetricCase &c : cases) {
        SCOPED_TRACE(c.Units.Horz);
        UxGuideInjected guide;
        guide.Units = c.Units;
        guide.SetMainForm(&mainForm);
        // Setting the form does not measure; this call does.
        guide.CheckModified();
        EXPECT_EQ(guide.GetCommandButtonWidth(), c.ButtonWidth);
        EXPECT_EQ(guide.GetCommandButtonHeight(), c.ButtonHeight);
        EXPECT_EQ(guide.GetTextLabelHeight(), c.TextLabel);
        EXPECT_EQ(guide.GetTextBoxHeight(), c.TextBox);
        EXPECT_EQ(guide.GetComboBoxHeight(), c.TextBox);
        EXPECT_EQ(guide.GetDefaultMemoHeight(), c.Memo);
        EXPECT_EQ(guide.GetDefaultGridHeight(), c.Memo);
        EXPECT_EQ(guide.GetDefaultSplitterWidth(), c.Splitter);
        EXPECT_EQ(guide.GetDefaultSplitterHeight(), c.Splitter);
        EXPECT_EQ(guide.GetSpacingDialogBoxMarginVert(), c.MarginVert);
        EXPECT_EQ(guide.GetSpacingDialogBoxMarginHorz(), c.MarginHorz);
    }
}

TEST(UxGuideTest, WithoutAMainFormOnlyTheFloorsRemain)
{
    UxGuideInjected guide;
    guide.Units = {7, 16};
    // With no form there is nothing to measure, so the units stay 0 although {7, 16} is on offer.
    // What is left are the constant parts: the button keeps its least size, the text box its 8,
    // and the margin falls to 0.
    guide.CheckModified();
    EXPECT_EQ(guide.GetMainForm(), nullptr);
    EXPECT_EQ(guide.GetHorzBaseUnits(), 0);
    EXPECT_EQ(guide.GetCommandButtonWidth(), 75);
    EXPECT_EQ(guide.GetCommandButtonHeight(), 24);
    EXPECT_EQ(guide.GetDefaultSplitterWidth(), 5);
    EXPECT_EQ(guide.GetTextBoxHeight(), 8);
    EXPECT_EQ(guide.GetSpacingDialogBoxMarginVert(), 0);
}

TEST(UxGuideTest, FirstReadOfTheUnitsMeasuresAMainFormSetSince)
{
    QWidget mainForm;
    UxGuideInjected guide;
    guide.Units = {7, 16};
    guide.SetMainForm(&mainForm); // the writer does not measure
    // No CheckModified before this: reading a unit makes the guide measure by itself.
    EXPECT_EQ(guide.GetVertBaseUnits(), 16);
    EXPECT_EQ(guide.GetHorzBaseUnits(), 7);
}

TEST(UxGuideTest, HorizontalUnitOfTheLetterExtent)
{
    // Halves go to the even neighbour: 312 is 6.5, 364 is 7.5, 416 is 8.5.
    const std::pair<int, int> cases[] = {{343, 7}, {0, 0}, {338, 7}, {312, 6}, {364, 8}, {416, 8}};
    // The values in the note fit extent / 52 + 0.5, rounded to the nearest whole number: 312 / 52
    // + 0.5 = 6.5 goes to 6, while 338 / 52 + 0.5 is exactly 7.
    for (const auto &[extent, units] : cases)
        EXPECT_EQ(TUxGuide::HorzBaseUnitsFromExtent(extent), units) << extent;
}

TEST(UxGuideTest, MeasuringAFontGivesItsLineHeightAndLetterWidth)
{
    QFont small;
    // Pixel sizes keep the fonts independent of the screen's resolution. The widths depend on the
    // installed font, so they are only compared with each other.
    small.setPixelSize(12);
    QFont large = small;
    large.setPixelSize(24);
    const TBaseUnits a = TUxGuide::MeasureFont(small);
    const TBaseUnits b = TUxGuide::MeasureFont(large);
    EXPECT_GT(a.Horz, 0);
    EXPECT_EQ(a.Vert, QFontMetrics(small).height());
    EXPECT_GT(b.Horz, a.Horz);
    EXPECT_GT(b.Vert, a.Vert);
}

TEST(UxGuideTest, ChangesAreAnnouncedOnlyWhenTheUnitsMove)
{
    QWidget mainForm;
    UxGuideInjected guide;
    UxGuideAnnouncements heard;
    guide.AddObserver(heard.Event());
    guide.Units = {7, 16};
    guide.SetMainForm(&mainForm);
    // The first check moves the units from nothing to {7, 16} and the one after the change to {7,
    // 17} moves them again; the repeated checks find no difference. That makes two announcements.
    guide.CheckModified();
    guide.CheckModified();
    guide.Units = {7, 17};
    guide.CheckModified();
    guide.CheckModified();
    EXPECT_EQ(heard.Names, QStringList({"BaseUnits", "BaseUnits"}));
    // heard is declared after guide and dies first, so it is taken off the observers while it
    // still exists.
    guide.RemoveObserver(heard.Event());
}

// The process's one guide, polling a real main form.

class UxGuideServiceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QFont font = MainForm.font();
        font.setPixelSize(12);
        MainForm.setFont(font);
        Guide->SetMainForm(&MainForm);
        // Measures before the observer is added, so the change caused by setting the form is not
        // among the announcements a test counts.
        Guide->CheckModified();
        Notifier->AddObserver(Heard.Event());
    }
    void TearDown() override
    {
        Notifier->RemoveObserver(Heard.Event());
        // The guide outlives the fixture, so it must let go of the form before MainForm is
        // destroyed.
        Guide->SetMainForm(nullptr);
    }

    void GrowTheMainFont()
    {
        QFont font = MainForm.font();
        font.setPixelSize(24);
        MainForm.setFont(font);
    }

    QWidget MainForm;
    std::shared_ptr<IUxGuide> Guide = UxGuide();
    std::shared_ptr<System::INotifyPropertyChanged> Notifier =
        System::AsInterface<System::INotifyPropertyChanged>(Guide);
    UxGuideAnnouncements Heard;
};

TEST_F(UxGuideServiceTest, EveryLookupServesTheSameGuide)
{
    EXPECT_EQ(UxGuide(), Guide);
    EXPECT_EQ(System::FindService<IUxGuide>(), Guide);
    EXPECT_EQ(Guide->GetMainForm(), &MainForm);
}

TEST_F(UxGuideServiceTest, AFontChangeOfTheMainFormIsAnnouncedOnceByThePolling)
{
    const int before = Guide->GetVertBaseUnits();
    GrowTheMainFont();
    // The poll runs every 100 ms; the wait is generous so that a loaded machine
    // cannot fail the test, which is about the count, not the speed.
    EXPECT_TRUE(RunEventsUntil([&] { return !Heard.Names.isEmpty(); }, 5000));
    // Long enough for about three more polls, which would add names if unchanged units were
    // announced again.
    RunEventsFor(350); // further polls measure the same units
    EXPECT_EQ(Heard.Names, QStringList({"BaseUnits"}));
    EXPECT_GT(Guide->GetVertBaseUnits(), before);
}

// Lays its target out: counts the runs.
class UxGuideNotifyTarget : public QObject
{
public:
    int Runs = 0;
};

// A plain function, since a layout is identified by target and procedure together. The cast holds
// only for targets of the type above.
void UxGuideNotifyCount(QObject *target)
{
    ++static_cast<UxGuideNotifyTarget *>(target)->Runs;
}

void UxGuideNotifyCountTwice(QObject *target)
{
    // Adds two, so that the total shows which procedures ran.
    static_cast<UxGuideNotifyTarget *>(target)->Runs += 2;
}

TEST_F(UxGuideServiceTest, LayoutProceduresRunWhenAddedAndAfterAChangeOfUnits)
{
    TUxGuideNotify layouts;
    UxGuideNotifyTarget target;
    layouts.Add(&target, &UxGuideNotifyCount);
    EXPECT_EQ(target.Runs, 1);
    GrowTheMainFont();
    // The run made by Add is the first; the poll that finds the larger font brings the second.
    EXPECT_TRUE(RunEventsUntil([&] { return target.Runs == 2; }, 5000));
    EXPECT_EQ(Heard.Names, QStringList({"BaseUnits"}));
}

TEST_F(UxGuideServiceTest, APairAddedTwiceRunsTwiceAndOneRemoveDropsBoth)
{
    UxGuideNotifyTarget target, other;
    auto layouts = std::make_unique<TUxGuideNotify>();
    layouts->Add(&target, &UxGuideNotifyCount);
    layouts->Add(&target, &UxGuideNotifyCount);
    layouts->Add(&target, &UxGuideNotifyCountTwice); // same target, other procedure
    layouts->Add(&other, &UxGuideNotifyCount);       // same procedure, other target
    ASSERT_EQ(target.Runs, 4);

    const auto announce = [&] {
        // Announces by hand, so the test need not wait for the poll or change the font.
        Notifier->NotifyPropertyChanged(dynamic_cast<QObject *>(Guide.get()),
                                        QStringLiteral("BaseUnits"));
    };
    announce();
    // Each round adds 1 + 1 + 2 = 4 to target: 4 from the adding, 8 after this announcement. With
    // both single-step pairs removed a round adds only 2, which gives 10.
    EXPECT_EQ(target.Runs, 8);
    EXPECT_EQ(other.Runs, 2);

    layouts->Remove(&target, &UxGuideNotifyCount);
    EXPECT_EQ(layouts->Count(), 2);
    announce();
    EXPECT_EQ(target.Runs, 10);
    EXPECT_EQ(other.Runs, 3);

    // Gone, the list no longer listens.
    layouts.reset();
    announce();
    EXPECT_EQ(other.Runs, 3);
}

TEST_F(UxGuideServiceTest, APairWhoseTargetIsGoneIsSkipped)
{
    TUxGuideNotify layouts;
    UxGuideNotifyTarget kept;
    auto gone = std::make_unique<UxGuideNotifyTarget>();
    // Added ahead of kept, so the dead pair is met first and must not stop the live one behind it.
    layouts.Add(gone.get(), &UxGuideNotifyCount);
    layouts.Add(&kept, &UxGuideNotifyCount);
    gone.reset();
    // The sender is null, so the list has to react to the property name without using the sender.
    Notifier->NotifyPropertyChanged(nullptr, QStringLiteral("BaseUnits"));
    EXPECT_EQ(kept.Runs, 2);
}

} // namespace
} // namespace Jorv::UI
