#pragma once

#include <QString>

#include <functional>

namespace Jorv::UI {

// How the program picks between its light and its dark skin.
enum TThemeMode : int { tmLight = 0, tmDark = 1, tmSystem = 2 };

// The desktop's preference for applications: 0 unknown, 1 light, 2 dark.
enum TSystemAppsTheme : int { satUnknown = 0, satLight = 1, satDark = 2 };

// Asks the desktop: the settings portal's "color-scheme" over D-Bus, then GNOME's
// "color-scheme" through gsettings; unknown when neither answers. Not cached.
int GetSystemAppsTheme();
// Replaces the desktop question (tests); an empty reader puts the desktop back. Also
// forgets the cached answer.
void SetSystemAppsThemeReader(std::function<int()> reader);

// "Light", "Dark" or "System"; empty for any other value.
QString ThemeModeName(int mode);
// The mode whose name equals Name without regard to case; Default otherwise.
int ThemeModeFromName(const QString &name, int defaultMode);
// 0 or 1: "System" is dark only when the desktop says dark (unknown counts as light).
// The desktop is asked once and the answer kept until ResetSystemThemeCache.
int EffectiveThemeMode(int mode);
void ResetSystemThemeCache();
// Starts asking the desktop on a thread of its own, for the next EffectiveThemeMode to
// take: the question can take a child process, and the start has other work meanwhile.
// Nothing happens while an answer is kept or already being read.
void PrefetchSystemAppsTheme();

} // namespace Jorv::UI
