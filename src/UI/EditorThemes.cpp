/*
 * Keeps one editor theme for the process in a function-local static, built on first use.
 */
#include "UI/EditorThemes.h"

namespace Jorv::UI {

namespace {

std::shared_ptr<IEditorTheme> &CurrentEditorTheme()
{
    static std::shared_ptr<IEditorTheme> theme = std::make_shared<TEditorTheme>();
    return theme;
}

} // namespace

std::shared_ptr<IEditorTheme> EditorTheme()
{
    return CurrentEditorTheme();
}

void SetEditorTheme(std::shared_ptr<IEditorTheme> theme)
{
    CurrentEditorTheme() = theme ? std::move(theme) : std::make_shared<TEditorTheme>();
}

bool IsDarkColor(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    // Grey 165 sums to exactly 16500 and counts as light; grey 164 gives 16400 and is dark.
    return 30 * RedOf(rgb) + 59 * GreenOf(rgb) + 11 * BlueOf(rgb) < 16500;
}

} // namespace Jorv::UI
