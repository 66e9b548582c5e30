#include "Binding/UI/Progress.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <climits>

using namespace Jorv::UI;

namespace {

TEST(ProgressTest, OneSharedSinkTakesAnyReport)
{
    const std::shared_ptr<IProgress> first = GetProgressService();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetProgressService().get(), first.get());
    EXPECT_NE(dynamic_cast<TProgress *>(first.get()), nullptr);

    const struct
    {
        QString message;
        int value;
        int total;
    } reports[] = {
        {QString(), 0, 0},
        {QStringLiteral("Reading schema main"), 3, 0}, // no total known
        {QStringLiteral("Loading table \"t\"\r\n\u00e9\u4e2d"), 7, 5}, // past its total
        {QStringLiteral("%1 %s"), -1, -1},
        {QString(100000, QLatin1Char('x')), INT_MIN, INT_MAX},
    };
    for (const auto &report : reports)
        EXPECT_NO_THROW(GetProgressService()->DoProgress(report.message, report.value, report.total));
    EXPECT_EQ(GetProgressService().get(), first.get());
}

// A window that shows progress replaces the silent sink while it lives; reports reach
// it, and once it is gone every caller falls back to the same silent sink as before.
class TProgressRecorder : public IProgress
{
public:
    void DoProgress(const QString &message, int value, int total) override
    {
        reports << QStringLiteral("%1 %2/%3").arg(message).arg(value).arg(total);
    }
    QStringList reports;
};

TEST(ProgressTest, InstalledSinkServesUntilCleared)
{
    const std::shared_ptr<IProgress> silent = GetProgressService();
    const auto recorder = std::make_shared<TProgressRecorder>();

    SetProgressService(recorder);
    GetProgressService()->DoProgress(QStringLiteral("Rebuilding tree..."), 1, 4);
    SetProgressService(nullptr);
    GetProgressService()->DoProgress(QStringLiteral("after"), 2, 4);

    EXPECT_EQ(recorder->reports, QStringList{QStringLiteral("Rebuilding tree... 1/4")});
    EXPECT_EQ(GetProgressService().get(), silent.get());
}

} // namespace
