#include "UI/SystemTheme.h"
#include "UI/SystemThemeWatcher.h"

#include <QCoreApplication>
#include <QDBusVariant>
#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Jorv::UI;

namespace {

// The desktop's answer is read again after a change, and a burst of announcements (Qt
// sends its theme event to every widget) leads to one re-check of the settings.
class SystemThemeWatcherTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetSystemAppsThemeReader([this] {
            ++desktopAsked;
            return desktopAnswer;
        });
    }
    void TearDown() override { SetSystemAppsThemeReader({}); }

    int desktopAsked = 0;
    int desktopAnswer = satLight;
};

TEST_F(SystemThemeWatcherTest, ABurstOfThemeEventsGivesOneRecheckWithAFreshAnswer)
{
    int rechecks = 0;
    int modeSeen = -1;
    TSystemThemeWatcher watcher([&] {
        ++rechecks;
        modeSeen = EffectiveThemeMode(tmSystem);
    });
    EXPECT_EQ(EffectiveThemeMode(tmSystem), tmLight);
    const int askedBefore = desktopAsked;

    desktopAnswer = satDark;
    QWidget first;
    QWidget second;
    QEvent change(QEvent::ThemeChange);
    QCoreApplication::sendEvent(&first, &change);
    QCoreApplication::sendEvent(&second, &change);
    EXPECT_EQ(rechecks, 0); // never inside the announcement
    QCoreApplication::processEvents();

    EXPECT_EQ(rechecks, 1);
    EXPECT_EQ(modeSeen, tmDark);
    EXPECT_EQ(desktopAsked, askedBefore + 1);
}

TEST_F(SystemThemeWatcherTest, OnlyThePortalsColourSchemeCounts)
{
    int rechecks = 0;
    TSystemThemeWatcher watcher([&] { ++rechecks; });
    const QDBusVariant value(QVariant(1u));

    watcher.PortalSettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), value);
    watcher.PortalSettingChanged(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), value);
    QCoreApplication::processEvents();
    EXPECT_EQ(rechecks, 0);

    watcher.PortalSettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), value);
    QCoreApplication::processEvents();
    EXPECT_EQ(rechecks, 1);
}

// The start asks the desktop ahead, on another thread; the mode then takes that answer
// without asking again, and a reset before it is taken drops it for a fresh one.
TEST(SystemThemePrefetchTest, TheModeTakesTheAnswerAskedAheadOnAnotherThread)
{
    std::atomic<int> asked = 0;
    std::atomic<int> answer = satDark;
    std::atomic<bool> askedOnMainThread = false;
    const std::thread::id mainThread = std::this_thread::get_id();
    SetSystemAppsThemeReader([&] {
        ++asked;
        askedOnMainThread = askedOnMainThread || std::this_thread::get_id() == mainThread;
        return answer.load();
    });
    PrefetchSystemAppsTheme();
    PrefetchSystemAppsTheme();
    EXPECT_EQ(EffectiveThemeMode(tmSystem), tmDark);
    EXPECT_EQ(EffectiveThemeMode(tmSystem), tmDark);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(askedOnMainThread);

    PrefetchSystemAppsTheme(); // an answer is kept: nothing to do
    EXPECT_EQ(asked, 1);
    ResetSystemThemeCache();
    PrefetchSystemAppsTheme();
    answer = satLight;
    ResetSystemThemeCache();
    EXPECT_EQ(EffectiveThemeMode(tmSystem), tmLight);
    EXPECT_EQ(asked, 3);
    SetSystemAppsThemeReader({});
}

} // namespace
