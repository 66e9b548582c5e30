/*
 * Derives the editors' colours from the active skin's palette by blending. The colour getters
 * overridden here read the skin afresh at each call, so nothing has to be refreshed when the skin
 * changes, and they fall back on the plain theme when there are no skin colours. Once installed,
 * the theme is what EditorTheme() hands out.
 */
#include "UI/EditorThemesDX.h"

#include "UI/SkinFixerDX.h"

#include <cmath>

namespace Jorv::UI {

// The weight is kept in single precision on purpose: 128 must mix as 0.50196 of the
// first colour, and a channel that lands on a half goes to the even neighbour.
TColor BlendColors(TColor first, TColor second, quint8 alpha)
{
    const TColor a = ColorToRGB(first);
    const TColor b = ColorToRGB(second);
    const float weight = float(alpha) / 255.0f;
    const auto mix = [weight](int c1, int c2) {
        const float value = weight * float(c1) + (1.0f - weight) * float(c2);
        return int(std::nearbyint(value));
    };
    return RGBColor(mix(RedOf(a), RedOf(b)), mix(GreenOf(a), GreenOf(b)), mix(BlueOf(a), BlueOf(b)));
}

namespace {

std::optional<TSkinPainterColors> editorThemeSkinColors()
{
    return SkinPainterColors()->GetColors();
}

// Half a step towards black in dark skins, towards white in light ones.
TColor editorThemeHalfStep(TColor color, bool dark)
{
    // At weight 128 a channel of 100 becomes 50 against black and 177 against white.
    return BlendColors(color, dark ? clBlack : clWhite, 128);
}

} // namespace

TColor TEditorThemeDX::GetColor()
{
    if (const auto colors = editorThemeSkinColors())
        return editorThemeHalfStep(colors->ContentColor, IsDarkColor(colors->ContentColor));
    return TEditorTheme::GetColor();
}

TColor TEditorThemeDX::GetFontColor()
{
    if (const auto colors = editorThemeSkinColors())
        return colors->ContentTextColor;
    return TEditorTheme::GetFontColor();
}

TColor TEditorThemeDX::GetGutterColor()
{
    // The direction comes from the content colour, not from the header's own, so the gutter and
    // the editor shift the same way even if one is dark and the other light.
    if (const auto colors = editorThemeSkinColors())
        return editorThemeHalfStep(colors->HeaderColor, IsDarkColor(colors->ContentColor));
    return TEditorTheme::GetGutterColor();
}

TColor TEditorThemeDX::GetGutterFontColor()
{
    if (const auto colors = editorThemeSkinColors()) {
        // Grey 192 on dark content and grey 63 on light, whatever text colour the skin has.
        return IsDarkColor(colors->ContentColor) ? BlendColors(clWhite, clBlack, 192)
                                                 : BlendColors(clBlack, clWhite, 192);
    }
    return TEditorTheme::GetGutterFontColor();
}

TColor TEditorThemeDX::GetGutterBorderColor()
{
    if (const auto colors = editorThemeSkinColors())
        return colors->GridLineColor;
    return TEditorTheme::GetGutterBorderColor();
}

TColor TEditorThemeDX::GetRightEdgeColor()
{
    if (const auto colors = editorThemeSkinColors())
        return colors->GridLineColor;
    return TEditorTheme::GetRightEdgeColor();
}

bool TEditorThemeDX::GetGutterGradient()
{
    return false;
}

void InstallEditorThemeDX()
{
    SetEditorTheme(std::make_shared<TEditorThemeDX>());
}

} // namespace Jorv::UI
