/*
 * Keeps one process-wide set of skin callbacks and derives a dark-or-light answer and a status bar
 * text colour from them. The callbacks are asked anew at each query and nothing is cached. Storing
 * new hooks sends no notification of its own.
 */
#include "Controls/SkinHooks.h"

#include "UI/EditorThemes.h"

namespace Jorv::Controls {

namespace {

TSkinHooks &SkinHookStore()
{
    static TSkinHooks hooks;
    return hooks;
}

bool IsSkinColorSet(UI::TColor color)
{
    return color != UI::clDefault && color != UI::clNone;
}

} // namespace

const TSkinHooks &SkinHooks()
{
    return SkinHookStore();
}

void SetSkinHooks(TSkinHooks hooks)
{
    SkinHookStore() = std::move(hooks);
}

bool IsSkinDark()
{
    const TSkinHooks &hooks = SkinHooks();
    const std::optional<UI::TColor> content = hooks.ContentColor ? hooks.ContentColor() : std::nullopt;
    // A light or unset content colour does not settle the matter; the name test below still
    // follows.
    if (content && IsSkinColorSet(*content) && UI::IsDarkColor(*content))
        return true;
    return hooks.SkinName && hooks.SkinName() == QLatin1String("Sharp");
}

std::optional<UI::TColor> SkinStatusBarTextColor()
{
    const TSkinHooks &hooks = SkinHooks();
    const std::optional<TSkinStatusBarColors> element =
        hooks.StatusBarColors ? hooks.StatusBarColors() : std::nullopt;
    // An explicit text colour wins, then contrast with the element's background, then the skin's
    // overall darkness.
    if (element && IsSkinColorSet(element->TextColor))
        return element->TextColor;
    if (element && IsSkinColorSet(element->BackgroundColor))
        return UI::IsDarkColor(element->BackgroundColor) ? UI::clWhite : UI::clBlack;
    const bool hasSkin = (hooks.ContentColor && hooks.ContentColor()) || (hooks.SkinName && !hooks.SkinName().isEmpty());
    if (!element && !hasSkin)
        return std::nullopt;
    return IsSkinDark() ? UI::clWhite : UI::clBlack;
}

} // namespace Jorv::Controls
