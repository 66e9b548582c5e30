#pragma once

#include "UI/SkinFixerDX.h"
#include "UI/SystemTheme.h"

#include <QString>
#include <QStringList>

namespace Jorv::Common {

// "DeepBlack" for the dark skin's old name "TarqenBlack" (any letter case); any other
// name unchanged.
QString UpgradeSkinName(const QString &name);
// The dark skin when the mode is effectively dark, else the light skin; an empty
// choice gives "DeepBlack" or "DeepWhite".
QString SkinNameForMode(int mode, const QString &lightSkin, const QString &darkSkin);
// The bar style names whose darkness fits the mode, in their order. A name without a
// skin never counts as dark.
QStringList ListSkinsForMode(int mode);
// Puts the program's colours over "DeepBlack" or "DeepWhite" (any letter case), once.
void FixBuiltInSkin(const QString &name);
// None for an empty name; "Native" the platform's style, "Office" the skin "Office11",
// any other name its skin, and the standard style when there is none. Fixes a built-in
// skin first.
UI::TSkinPainterRef SkinPainterByName(const QString &name);

// Hands UpgradeSkinName, FixBuiltInSkin and SkinNameForMode to the settings, and has a
// change of the desktop's preference forget the cached one.
void RegisterThemeSettingsHooks();

} // namespace Jorv::Common
