#include "UI/OperationProgress.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace Jorv::UI;

namespace {

// The panel on a clock that moves only when the test says so.
class TProgressClockFixture : public testing::Test
{
protected:
    TProgressClockFixture()
    {
        panel = new TJorvOperationProgress(&page);
        panel->SetTickSource([this] { return now; });
    }

    // Work of Ms, reporting every Every ms, each report preceded by a queued probe that
    // notes the time of the pump that runs it.
    void Work(quint32 ms, quint32 every = 10)
    {
        for (quint32 done = 0; done < ms; done += every) {
            now += every;
            QMetaObject::invokeMethod(
                qApp, [this] { pumpedAt.push_back(now); }, Qt::QueuedConnection);
            panel->Report(QStringLiteral("Run"));
        }
    }

    void Operation(quint32 ms)
    {
        panel->BeginOperation();
        Work(ms);
        panel->EndOperation();
    }

    bool Shown() const { return !panel->isHidden(); }

    void TearDown() override { QCoreApplication::processEvents(); }

    class TProgressHoldPanel;
    quint32 now = 1000;
    std::vector<quint32> pumpedAt;
    QWidget page;
    TJorvOperationProgress *panel; // Owned by the page.
};

using OperationProgress = TProgressClockFixture;

} // namespace

TEST_F(OperationProgress, WorkWithinTheDelayNeverShowsOrPumps)
{
    Operation(150);
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(pumpedAt.empty());
}

// Back to back, the second and third operation continue the burst: the panel shows at
// 200 ms of busy time, and the seconds count across all three.
TEST_F(OperationProgress, ABurstOfShortOperationsShowsAtTheDelayOfItsBusyTime)
{
    Operation(150);
    panel->BeginOperation();
    Work(40);
    EXPECT_FALSE(Shown()) << "at 190 ms of busy time";
    Work(10);
    EXPECT_TRUE(Shown()) << "at 200 ms of busy time";
    EXPECT_EQ(pumpedAt.size(), 20u) << "the first pump runs what waited";
    Work(100);
    panel->EndOperation();
    panel->BeginOperation();
    EXPECT_FALSE(panel->Cancelled());
    Work(1900);
    EXPECT_EQ(panel->Text(), QStringLiteral("Run  2s")) << "150 + 150 + 1900 ms";
    panel->EndOperation();
}

// Reported every 10 ms, the panel pumps (and sets its text) at most every 250 ms.
TEST_F(OperationProgress, FrequentReportsPumpAtMostEveryQuarterSecond)
{
    panel->BeginOperation();
    Work(3000);
    panel->EndOperation();
    ASSERT_GT(pumpedAt.size(), 1u);
    std::vector<quint32> pumps{pumpedAt.front()};
    for (const quint32 at : pumpedAt) {
        if (at != pumps.back())
            pumps.push_back(at);
    }
    ASSERT_GE(pumps.size(), 10u);
    for (size_t i = 1; i < pumps.size(); ++i)
        EXPECT_EQ(pumps[i] - pumps[i - 1], 250u) << "pump " << i;
}

struct TProgressSecondsCase
{
    const char *name;
    quint32 start;
    quint32 busy; // of the report after the one that showed the panel
    const char *text;
};

class OperationProgressSeconds : public TProgressClockFixture,
                                 public testing::WithParamInterface<TProgressSecondsCase>
{};

TEST_P(OperationProgressSeconds, TheTextGainsTheWholeSecondsFromTwoOn)
{
    now = GetParam().start;
    panel->BeginOperation();
    Work(200, 200);
    Work(GetParam().busy - 200, GetParam().busy - 200);
    EXPECT_EQ(panel->Text(), QString::fromUtf8(GetParam().text));
    panel->EndOperation();
}

INSTANTIATE_TEST_SUITE_P(
    OperationProgress, OperationProgressSeconds,
    testing::Values(TProgressSecondsCase{"Below2s", 1000, 1999, "Run"},
                    TProgressSecondsCase{"At2s", 1000, 2000, "Run  2s"},
                    TProgressSecondsCase{"At7s", 1000, 7250, "Run  7s"},
                    // The tick count wraps past 2^32 during the operation.
                    TProgressSecondsCase{"AcrossTheWrap", std::numeric_limits<quint32>::max() - 999,
                                         3000, "Run  3s"}),
    [](const auto &info) { return std::string(info.param.name); });

struct TProgressStopCase
{
    const char *name;
    quint32 endAfterStop;
    quint32 beginAfterStop;
    bool cancelled;
};

class OperationProgressAfterStop : public TProgressClockFixture,
                                   public testing::WithParamInterface<TProgressStopCase>
{};

// A Stop less than 1.5 s before a new burst still applies to it.
TEST_P(OperationProgressAfterStop, ANewBurstStartsCancelledOnlyWithinOneAndAHalfSeconds)
{
    int cancelledEvents = 0;
    struct TCounter : QObject
    {
        int *count;
        void Count(QObject *) { ++*count; }
    } counter;
    counter.count = &cancelledEvents;
    panel->SetOnCancelled(Jorv::System::TNotifyEvent(&counter, &TCounter::Count));
    panel->BeginOperation();
    Work(300);
    const quint32 stoppedAt = now;
    panel->Stop();
    panel->Stop();
    EXPECT_EQ(panel->Text(), QStringLiteral("Stopping..."));
    Work(GetParam().endAfterStop);
    EXPECT_TRUE(panel->Cancelled());
    panel->EndOperation();
    EXPECT_FALSE(Shown()) << "a stopped panel does not stay";
    now = stoppedAt + GetParam().beginAfterStop;
    panel->BeginOperation();
    EXPECT_EQ(panel->Cancelled(), GetParam().cancelled);
    panel->EndOperation();
    EXPECT_EQ(cancelledEvents, 1);
}

INSTANTIATE_TEST_SUITE_P(OperationProgress, OperationProgressAfterStop,
                         testing::Values(TProgressStopCase{"After1200ms", 100, 1200, true},
                                         TProgressStopCase{"After1600ms", 500, 1600, false}),
                         [](const auto &info) { return std::string(info.param.name); });

class TProgressClockFixture::TProgressHoldPanel : public TJorvOperationProgress
{
public:
    using TJorvOperationProgress::HoldTimerFired;
    using TJorvOperationProgress::TJorvOperationProgress;
};

// Shown work leaves the panel up for the hold, then the focus and cursor come back;
// nested pairs change nothing of it.
TEST_F(OperationProgress, TheHoldKeepsThePanelThenPutsFocusAndCursorBack)
{
    auto *holding = new TProgressHoldPanel(&page);
    holding->SetTickSource([this] { return now; });
    auto *edit = new QLineEdit(&page);
    page.show();
    edit->setFocus();
    QApplication::setOverrideCursor(Qt::WaitCursor); // an hourglass already showing
    panel = holding;
    panel->BeginOperation();
    Work(300);
    panel->BeginOperation();
    Work(10);
    panel->EndOperation();
    EXPECT_TRUE(panel->Active());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    panel->EndOperation();
    EXPECT_TRUE(Shown()) << "held after the end";
    holding->HoldTimerFired(holding);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(QApplication::focusWidget(), edit);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ArrowCursor);
    QApplication::restoreOverrideCursor();
}

// While the panel pumps, keys and clicks elsewhere are dropped; Escape stops the work,
// once.
TEST_F(OperationProgress, PumpsDropOtherInputAndEscapeStopsOnce)
{
    auto *edit = new QLineEdit(&page);
    auto *other = new QPushButton(QStringLiteral("Other"), &page);
    int otherClicks = 0;
    QObject::connect(other, &QPushButton::clicked, [&] { ++otherClicks; });
    page.show();
    page.activateWindow();
    QApplication::setActiveWindow(&page);
    edit->setFocus();
    panel->BeginOperation();
    Work(250);
    ASSERT_TRUE(Shown());
    const auto post = [](QWidget *to, QEvent *event) { QCoreApplication::postEvent(to, event); };
    post(edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
    const QPointF centre = QPointF(other->rect().center());
    post(other, new QMouseEvent(QEvent::MouseButtonPress, centre, other->mapToGlobal(centre),
                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    post(other, new QMouseEvent(QEvent::MouseButtonRelease, centre, other->mapToGlobal(centre),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    Work(250);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(otherClicks, 0);
    EXPECT_FALSE(panel->Cancelled());
    post(edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    Work(250);
    EXPECT_TRUE(panel->Cancelled());
    EXPECT_EQ(panel->Text(), QStringLiteral("Stopping..."));
    post(edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    Work(250);
    panel->EndOperation();
    // Once the pump is over, input flows again.
    post(edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
    QCoreApplication::processEvents();
    EXPECT_EQ(edit->text(), QStringLiteral("a"));
}
