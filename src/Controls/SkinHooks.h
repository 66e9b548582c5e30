#pragma once

#include "UI/Graphics.h"

#include <QString>

#include <functional>
#include <optional>

namespace Jorv::Controls {

// The colours the active skin gives the status bar's element; each may be clDefault
// or clNone, which means the element does not set it.
struct TSkinStatusBarColors
{
    UI::TColor TextColor = UI::clDefault;
    UI::TColor BackgroundColor = UI::clDefault;
};

// What the wrappers ask of the active skin. The skins set the hooks; until then every
// answer is "none" and the wrappers keep the palette's look.
struct TSkinHooks
{
    // The skin's status-bar element; none when the skin has no such element.
    std::function<std::optional<TSkinStatusBarColors>()> StatusBarColors;
    // The skin painter's default content colour; none without a skin.
    std::function<std::optional<UI::TColor>()> ContentColor;
    std::function<QString()> SkinName;
};

const TSkinHooks &SkinHooks();
// Empty hooks put "none" back.
void SetSkinHooks(TSkinHooks hooks);

// Whether the skin is a dark one: its content colour is dark, or it is "Sharp".
// False without a skin.
bool IsSkinDark();
// The text colour the skin wants on the status bar; none without a skin.
std::optional<UI::TColor> SkinStatusBarTextColor();

} // namespace Jorv::Controls
