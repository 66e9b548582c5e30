#include "UI/Graphics.h"

#include <QGuiApplication>
#include <QPalette>

#include <array>
#include <utility>

namespace Jorv::UI {

namespace {

// The palette role nearest to each system colour index; indexes the palette has no
// counterpart for take the role that paints the same kind of surface.
constexpr std::array<std::pair<QPalette::ColorGroup, QPalette::ColorRole>, 31> SystemColorRoles{{
    {QPalette::Active, QPalette::Mid},             // scroll bar
    {QPalette::Active, QPalette::Window},          // desktop
    {QPalette::Active, QPalette::Highlight},       // active caption
    {QPalette::Inactive, QPalette::Window},        // inactive caption
    {QPalette::Active, QPalette::Window},          // menu
    {QPalette::Active, QPalette::Base},            // window
    {QPalette::Active, QPalette::Shadow},          // window frame
    {QPalette::Active, QPalette::WindowText},      // menu text
    {QPalette::Active, QPalette::Text},            // window text
    {QPalette::Active, QPalette::HighlightedText}, // caption text
    {QPalette::Active, QPalette::Window},          // active border
    {QPalette::Inactive, QPalette::Window},        // inactive border
    {QPalette::Active, QPalette::Dark},            // application work space
    {QPalette::Active, QPalette::Highlight},       // highlight
    {QPalette::Active, QPalette::HighlightedText}, // highlight text
    {QPalette::Active, QPalette::Button},          // button face
    {QPalette::Active, QPalette::Dark},            // button shadow
    {QPalette::Disabled, QPalette::Text},          // grey text
    {QPalette::Active, QPalette::ButtonText},      // button text
    {QPalette::Inactive, QPalette::WindowText},    // inactive caption text
    {QPalette::Active, QPalette::Light},           // button highlight
    {QPalette::Active, QPalette::Shadow},          // 3D dark shadow
    {QPalette::Active, QPalette::Midlight},        // 3D light
    {QPalette::Active, QPalette::ToolTipText},     // info text
    {QPalette::Active, QPalette::ToolTipBase},     // info background
    {QPalette::Active, QPalette::Window},          // (unused index 25)
    {QPalette::Active, QPalette::Link},            // hot light
    {QPalette::Active, QPalette::Highlight},       // gradient active caption
    {QPalette::Inactive, QPalette::Window},        // gradient inactive caption
    {QPalette::Active, QPalette::Highlight},       // menu highlight
    {QPalette::Active, QPalette::Window},          // menu bar
}};

} // namespace

TColor ColorToRGB(TColor color)
{
    if (!IsSystemColor(color))
        return color & 0x00FFFFFF;
    const quint32 index = color & 0xFF;
    const auto [group, role] = index < SystemColorRoles.size()
                                   ? SystemColorRoles[index]
                                   : std::pair{QPalette::Active, QPalette::Window};
    return FromQColor(QGuiApplication::palette().color(group, role));
}

QColor ToQColor(TColor color)
{
    if (color == clNone || color == clDefault)
        return {};
    const TColor rgb = ColorToRGB(color);
    return QColor(RedOf(rgb), GreenOf(rgb), BlueOf(rgb));
}

TColor FromQColor(const QColor &color)
{
    if (!color.isValid())
        return clDefault;
    const QColor c = color.toRgb();
    return RGBColor(c.red(), c.green(), c.blue());
}

} // namespace Jorv::UI
