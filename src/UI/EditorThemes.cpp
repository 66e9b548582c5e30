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
    const int red = int(rgb & 0xFF);
    const int green = int((rgb >> 8) & 0xFF);
    const int blue = int((rgb >> 16) & 0xFF);
    return 30 * red + 59 * green + 11 * blue < 16500;
}

} // namespace Jorv::UI
