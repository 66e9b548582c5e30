/*
 * Turns a theme mode into light or dark, asking the desktop when the mode is tmSystem.
 * EffectiveThemeMode uses the kept answer first, then one started by PrefetchSystemAppsTheme, and
 * only then asks on the spot. The question goes to a replaceable reader or, when that is empty, to
 * the portal and then gsettings. Reader, kept answer and pending read live in function-local
 * statics that the functions here share.
 */
#include "UI/SystemTheme.h"

#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QProcess>

#include <future>
#include <optional>

namespace Jorv::UI {

namespace {

// The portal answers 0 for "no preference", 1 for dark and 2 for light.
int PortalAppsTheme()
{
    QDBusInterface portal(QStringLiteral("org.freedesktop.portal.Desktop"),
                          QStringLiteral("/org/freedesktop/portal/desktop"),
                          QStringLiteral("org.freedesktop.portal.Settings"),
                          QDBusConnection::sessionBus());
    if (!portal.isValid())
        return satUnknown;
    // In milliseconds. A portal that hangs yields an invalid reply after a second, and gsettings
    // gets its turn.
    portal.setTimeout(1000);
    const QDBusReply<QDBusVariant> reply =
        portal.call(QStringLiteral("Read"), QStringLiteral("org.freedesktop.appearance"),
                    QStringLiteral("color-scheme"));
    if (!reply.isValid())
        return satUnknown;
    // Read wraps the value in a second variant.
    QVariant value = reply.value().variant();
    if (value.canConvert<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    // A value that is no number converts to 0 and so lands in the default branch as unknown.
    switch (value.toUInt()) {
    case 1: return satDark;
    case 2: return satLight;
    default: return satUnknown;
    }
}

int GnomeAppsTheme()
{
    QProcess gsettings;
    gsettings.start(QStringLiteral("gsettings"),
                    {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                     QStringLiteral("color-scheme")});
    // The wait also fails when gsettings cannot be started, so a desktop without it gives unknown.
    if (!gsettings.waitForFinished(2000) || gsettings.exitStatus() != QProcess::NormalExit
        || gsettings.exitCode() != 0)
        return satUnknown;
    const QString answer = QString::fromUtf8(gsettings.readAllStandardOutput()).trimmed();
    // gsettings prints strings with their single quotes, so the quotes belong to the comparison;
    // trimming took off only the line end.
    if (answer == QLatin1String("'prefer-dark'"))
        return satDark;
    if (answer == QLatin1String("'prefer-light'"))
        return satLight;
    return satUnknown;
}

int DesktopAppsTheme()
{
    const int portal = PortalAppsTheme();
    // A portal that answers "no preference" is unknown too, so gsettings is asked in that case as
    // well.
    return portal != satUnknown ? portal : GnomeAppsTheme();
}

std::function<int()> &SystemAppsThemeReader()
{
    static std::function<int()> reader;
    return reader;
}

std::optional<int> &CachedSystemAppsTheme()
{
    static std::optional<int> cached;
    return cached;
}

// The answer being read since PrefetchSystemAppsTheme. Both are used on the main
// thread only; the reading runs on its own.
std::future<int> &PrefetchedSystemAppsTheme()
{
    static std::future<int> prefetched;
    return prefetched;
}

// Indexed by TThemeMode, so the order must follow its values 0, 1 and 2.
const char *const ThemeModeNames[] = {"Light", "Dark", "System"};

} // namespace

int GetSystemAppsTheme()
{
    const std::function<int()> &reader = SystemAppsThemeReader();
    return reader ? reader() : DesktopAppsTheme();
}

void SetSystemAppsThemeReader(std::function<int()> reader)
{
    SystemAppsThemeReader() = std::move(reader);
    ResetSystemThemeCache();
}

QString ThemeModeName(int mode)
{
    if (mode < tmLight || mode > tmSystem)
        return {};
    return QString::fromLatin1(ThemeModeNames[mode]);
}

int ThemeModeFromName(const QString &name, int defaultMode)
{
    for (int mode = tmLight; mode <= tmSystem; ++mode)
        if (name.compare(QLatin1String(ThemeModeNames[mode]), Qt::CaseInsensitive) == 0)
            return mode;
    return defaultMode;
}

int EffectiveThemeMode(int mode)
{
    // A value outside the enum counts as light: 7 gives tmLight.
    if (mode != tmSystem)
        return mode == tmDark ? tmDark : tmLight;
    std::optional<int> &cached = CachedSystemAppsTheme();
    if (!cached) {
        std::future<int> &prefetched = PrefetchedSystemAppsTheme();
        // get() waits for a read still running and leaves the future invalid, so each prefetched
        // answer is taken once. Unknown is kept like any other answer, which spares repeated
        // failing questions.
        cached = prefetched.valid() ? prefetched.get() : GetSystemAppsTheme();
    }
    return *cached == satDark ? tmDark : tmLight;
}

void ResetSystemThemeCache()
{
    CachedSystemAppsTheme().reset();
    // An answer still being read is one from before the reset; it is waited for and
    // dropped.
    PrefetchedSystemAppsTheme() = {};
}

void PrefetchSystemAppsTheme()
{
    std::future<int> &prefetched = PrefetchedSystemAppsTheme();
    // The future stays valid until its answer is taken or reset, so a finished but untaken read
    // also prevents a second one.
    if (CachedSystemAppsTheme() || prefetched.valid())
        return;
    // With its own copy of the reader, which a test may replace meanwhile.
    prefetched = std::async(std::launch::async, [reader = SystemAppsThemeReader()] {
        return reader ? reader() : DesktopAppsTheme();
    });
}

} // namespace Jorv::UI
