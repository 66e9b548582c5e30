// The progress estimate on a fake clock, learning through the program's key/value
// settings.

#include "Common/ProgressEstimate.h"

#include "UI/KeyValueSettingsIntf.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>

using Stelvane::TProgressEstimate;

namespace {

QString Stored(const QString &key)
{
    return Jorv::UI::KeyValueSettings()->GetValues(key);
}
void Store(const QString &key, const QString &value)
{
    Jorv::UI::KeyValueSettings()->SetValues(key, value);
}

// Each operation whose learned values a test may write. A test that learns under another name must
// add it here, or its values stay in the settings for later tests. "Unlisted" has no built-in
// ratio.
const QStringList Operations = {"IntegrityCheck", "ForeignKeyCheck", "SchemaCheck", "IndexCheck", "Vacuum",
                                "VacuumInto",     "Reindex",         "Repair",      "Recover",    "CompareDamage",
                                "Unlisted"};

// Clears the learned values on both sides of a test, because the key/value settings are shared by
// the process and a leftover ratio or cost would change the expected totals.
class ProgressEstimateTest : public testing::Test
{
protected:
    void SetUp() override { ClearLearned(); }
    void TearDown() override { ClearLearned(); }
    // An empty value counts as nothing learned, so the built-in ratio applies again.
    static void ClearLearned()
    {
        for (const QString &op : Operations) {
            Store("ProgressEstimate." + op, {});
            Store("ProgressEstimate.Cost." + op, {});
        }
    }
    // The lambda reads now at each call, so a test moves time by adding milliseconds to it. It
    // holds this, so an estimate must not outlive the fixture.
    TProgressEstimate::TClock Clock()
    {
        return [this] { return now; };
    }
    static void Ticks(TProgressEstimate &e, int count)
    {
        for (int i = 0; i < count; ++i)
            e.Tick();
    }

    qint64 now = 1000000;
};

// The built-in ratio is 5.8 ticks a unit: 1,000 units expect 5,800 ticks, and 2,900 of them give
// 0.5. The later 10,000 overshoot the total, so the fraction is held at 0.99 until Finish.
TEST_F(ProgressEstimateTest, ABuiltInRatioSizesTheStepAndTheFractionStopsShortOfOneUntilFinish)
{
    TProgressEstimate e(1000, Clock());
    e.AddStep("IntegrityCheck");
    EXPECT_EQ(e.Total(), 5800);
    EXPECT_EQ(e.Fraction(), 0.0);
    Ticks(e, 50); // before the first step: no work
    // Step names match in any case; the ticks before this call are not counted, or 2,900 more
    // would give over 0.5.
    e.BeginStep("integritycheck");
    Ticks(e, 2900);
    EXPECT_DOUBLE_EQ(e.Fraction(), 0.5);
    Ticks(e, 10000);
    EXPECT_DOUBLE_EQ(e.Fraction(), 0.99);
    e.Finish();
    EXPECT_EQ(e.Fraction(), 1.0);
    EXPECT_EQ(e.RemainingText(), QString());
}

TEST_F(ProgressEstimateTest, StepsOfOneNameBeginInTurnAndAThirdChangesNothing)
{
    TProgressEstimate e(100, Clock());
    e.AddStep("Vacuum");
    e.AddStep("Vacuum");
    e.BeginStep("Vacuum");
    Ticks(e, 10);
    now += 500;
    e.BeginStep("VACUUM");
    Ticks(e, 5);
    e.BeginStep("Vacuum");
    const auto steps = e.Steps();
    // StartedAt counts ticks, not milliseconds: the second step starts at 10 although the clock
    // moved by 500. The third begin finds no step left and must not restart either one.
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].StartedAt, 0);
    EXPECT_EQ(steps[1].StartedAt, 10);
    EXPECT_DOUBLE_EQ(e.WorkDone(), 15.0);
}

// With no ratio there is no expected total, so the fraction is -1 and no remaining time appears
// even after two seconds. The run still teaches: 50 ticks over 200 units store 0.25, with no older
// value to blend in.
TEST_F(ProgressEstimateTest, ARatioOfZeroGivesNoFractionAndItsFirstRunIsStoredUnchanged)
{
    TProgressEstimate e(200, Clock());
    e.AddStep("SchemaCheck");
    e.BeginStep("SchemaCheck");
    Ticks(e, 50);
    EXPECT_EQ(e.Fraction(), -1);
    now += 2500;
    EXPECT_EQ(e.RemainingText(), QString());
    now += 1000;
    e.Finish();
    EXPECT_EQ(Stored("ProgressEstimate.SchemaCheck"), "0.25");
    EXPECT_EQ(Stored("ProgressEstimate.Cost.SchemaCheck"), "70") << "3,500 ms over 50 ticks, nothing stored";
}

// Without units there is no total to estimate and no ratio to measure, so the fraction comes only
// from the caller's counts: 30 of 120 is 0.25, and 500 of 120 is held at 0.99.
TEST_F(ProgressEstimateTest, NoUnitsLearnNothingButFollowTheCallersCounts)
{
    TProgressEstimate e(0, Clock());
    e.AddStep("Vacuum");
    EXPECT_EQ(e.Fraction(), -1);
    e.SetKnownProgress(30, 120);
    EXPECT_DOUBLE_EQ(e.Fraction(), 0.25);
    e.SetKnownProgress(500, 120);
    EXPECT_DOUBLE_EQ(e.Fraction(), 0.99);
    now += 10000;
    EXPECT_TRUE(e.RemainingText().startsWith("about ")) << "never longer than expected with known counts";
    e.BeginStep("Vacuum");
    Ticks(e, 100);
    e.Finish();
    EXPECT_EQ(Stored("ProgressEstimate.Vacuum"), QString());
}

TEST_F(ProgressEstimateTest, TheRemainingTextWaitsTwoSecondsAndTwoPercentAndNeverShowsLessThanOneSecond)
{
    TProgressEstimate e(1000, Clock());
    e.AddStep("IntegrityCheck"); // 5,800 ticks of cost 1
    e.BeginStep("IntegrityCheck");
    Ticks(e, 1000);
    now += 1999;
    EXPECT_EQ(e.RemainingText(), QString()) << "the first two seconds";
    // Created when 1,999 ms have passed for the first estimate, so the next 5,000 ms make 6,999
    // for that one and 5,000 for this one. This one stays silent because 100 of 5,800 ticks is
    // about 1.7 %.
    TProgressEstimate slow(1000, Clock());
    slow.AddStep("IntegrityCheck");
    slow.BeginStep("IntegrityCheck");
    Ticks(slow, 100); // below 2 %
    now += 5000;
    EXPECT_EQ(slow.RemainingText(), QString());
    // No rate yet: elapsed / fraction - elapsed = 6,999 / (1,000 / 5,800) - 6,999.
    EXPECT_EQ(e.RemainingText(), "about 0:33 remaining");
    // A rate over the window: 4,700 work units in 2,000 ms leave 100 units: 43 ms, raised to 1 s.
    now += 2000;
    Ticks(e, 4700);
    EXPECT_EQ(e.RemainingText(), "about 0:01 remaining");
    Ticks(e, 100);
    EXPECT_EQ(e.RemainingText(), "longer than expected");
}

// Vacuum expects 32 x 3 = 96 work units and Reindex 34 x 1 = 34, 130 together. Half of Reindex
// adds 17 to the 96, which gives 113. Counting bare ticks would give 49 of 66 instead.
TEST_F(ProgressEstimateTest, StepsAreWeightedByTheirLearnedCost)
{
    Store("ProgressEstimate.Cost.Vacuum", "3");
    Store("ProgressEstimate.Cost.Reindex", "1");
    TProgressEstimate e(10, Clock());
    e.AddStep("Vacuum");    // 32 ticks x 3
    e.AddStep("Reindex");   // 34 ticks x 1
    e.AddStep("Unlisted");  // ratio 0: nothing expected
    e.BeginStep("Vacuum");
    Ticks(e, 32);
    EXPECT_DOUBLE_EQ(e.Fraction(), 96.0 / 130.0);
    e.BeginStep("Reindex");
    Ticks(e, 17);
    EXPECT_DOUBLE_EQ(e.Fraction(), 113.0 / 130.0);
}

// One run of Vacuum: the ratio stored before it, the units and ticks of the run, and the text
// stored after it.
struct TLearnCase
{
    const char *Name;
    QString StoredRatio;
    qint64 Units;
    int Ticks;
    QString Expected;
};

class ProgressEstimateLearnTest : public ProgressEstimateTest, public testing::WithParamInterface<TLearnCase>
{
};

TEST_P(ProgressEstimateLearnTest, BlendsTheMeasuredRatioIntoTheStoredOne)
{
    const TLearnCase &c = GetParam();
    Store("ProgressEstimate.Vacuum", c.StoredRatio);
    TProgressEstimate e(c.Units, Clock());
    e.AddStep("Vacuum");
    e.BeginStep("Vacuum");
    Ticks(e, c.Ticks);
    e.Finish();
    EXPECT_EQ(Stored("ProgressEstimate.Vacuum"), c.Expected);
}

// The new ratio is 0.6 of the old one plus 0.4 of the measured one. 200 ticks over 100 units
// measure 2, so a stored 4 gives 2.4 + 0.8 = 3.2, and the built-in 3.2 gives 1.92 + 0.8 = 2.72.
// Without ticks the stored value stays; blending in a zero would give 2.4.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressEstimateLearnTest,
    testing::Values(TLearnCase{"StoredFourMeasuredTwo", "4", 100, 200, "3.2"},
                    TLearnCase{"NothingStoredTakesTheBuiltIn", "", 100, 200, "2.72"},
                    TLearnCase{"ADamagedValueCountsAsNone", "x1", 100, 200, "2.72"},
                    TLearnCase{"ANegativeValueCountsAsNone", "-4", 100, 200, "2.72"},
                    TLearnCase{"NoTicksLearnNothing", "4", 100, 0, "4"}),
    [](const testing::TestParamInfo<TLearnCase> &info) { return info.param.Name; });

// Sets both the Qt and the C locale, since either could bring a decimal comma into the conversion.
// The expected ratio is 0.6 x 5.8 + 0.4 x 4 = 5.08 and the cost 1,230 ms / 400 ticks = 3.075.
TEST_F(ProgressEstimateTest, NumbersAreStoredWithAPointUnderAGermanLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const char *cBefore = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the text behind the returned pointer.
    const std::string cSaved = cBefore ? cBefore : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    Store("ProgressEstimate.IndexCheck", "0.5"); // read back with a point too
    TProgressEstimate e(100, Clock());
    e.AddStep("IntegrityCheck");
    e.AddStep("IndexCheck");
    EXPECT_EQ(e.Total(), 580 + 50);
    e.BeginStep("IntegrityCheck");
    Ticks(e, 400); // measured 4 against the built-in 5.8
    now += 1230;
    e.Finish();
    std::setlocale(LC_NUMERIC, cSaved.c_str());
    QLocale::setDefault(before);
    EXPECT_EQ(Stored("ProgressEstimate.IntegrityCheck"), "5.08");
    EXPECT_EQ(Stored("ProgressEstimate.Cost.IntegrityCheck"), "3.075");
    EXPECT_EQ(Stored("ProgressEstimate.Cost.IndexCheck"), QString()) << "a step that never began";
}

struct TDurationCase
{
    qint64 Milliseconds;
    const char *Text;
};

class ProgressEstimateDurationTest : public testing::TestWithParam<TDurationCase>
{
};

TEST_P(ProgressEstimateDurationTest, TruncatesToWholeSeconds)
{
    EXPECT_EQ(TProgressEstimate::FormatDuration(GetParam().Milliseconds), QLatin1String(GetParam().Text));
}

// The pairs sit on the edges: 59,999 ms is still 0:59, and hours appear only from 3,600,000 ms,
// with the minutes then padded to two digits.
INSTANTIATE_TEST_SUITE_P(Cases, ProgressEstimateDurationTest,
                         testing::Values(TDurationCase{0, "0:00"}, TDurationCase{59999, "0:59"},
                                         TDurationCase{65999, "1:05"}, TDurationCase{3599999, "59:59"},
                                         TDurationCase{3600000, "1:00:00"}, TDurationCase{36000000, "10:00:00"},
                                         TDurationCase{35999000, "9:59:59"}));

TEST(ProgressEstimateTexts, TheWidestTimeSizesTheCandidates)
{
    // These texts let a caller reserve room once, so the longest form of each kind must be among
    // them.
    EXPECT_EQ(TProgressEstimate::RemainingTextCandidates(),
              QStringList({"about 9:59:59 remaining", "longer than expected"}));
}

} // namespace
