/*
 * Converts between TColor, which keeps red in its lowest byte, and QColor, resolving system
 * colours through the application palette. ColorToRGB does the resolving, ToQColor builds on it,
 * and FromQColor packs a QColor into the same layout. Nothing is cached, so a changed palette
 * shows at the next conversion.
 */
#include "UI/Colors.h"

#include <QGuiApplication>
#include <QPalette>

#include <optional>

namespace Jorv::UI {

namespace {

struct TSystemColorRole
{
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
};

// The palette's nearest counterpart of each system colour index. The window colour is
// that of text areas (QPalette::Base), the button face that of forms and buttons.
std::optional<TSystemColorRole> SystemColorRole(int index)
{
    constexpr auto active = QPalette::Active;
    switch (index) {
    case 0: return TSystemColorRole{active, QPalette::Button};
    case 1: return TSystemColorRole{active, QPalette::Window};
    case 2: return TSystemColorRole{active, QPalette::Highlight};
    case 3: return TSystemColorRole{QPalette::Inactive, QPalette::Mid};
    case 4: return TSystemColorRole{active, QPalette::Window};
    case 5: return TSystemColorRole{active, QPalette::Base};
    case 6: return TSystemColorRole{active, QPalette::Shadow};
    case 7: return TSystemColorRole{active, QPalette::WindowText};
    case 8: return TSystemColorRole{active, QPalette::Text};
    case 9: return TSystemColorRole{active, QPalette::HighlightedText};
    case 10: return TSystemColorRole{active, QPalette::Window};
    case 11: return TSystemColorRole{QPalette::Inactive, QPalette::Window};
    case 12: return TSystemColorRole{active, QPalette::Dark};
    case 13: return TSystemColorRole{active, QPalette::Highlight};
    case 14: return TSystemColorRole{active, QPalette::HighlightedText};
    case 15: return TSystemColorRole{active, QPalette::Button};
    case 16: return TSystemColorRole{active, QPalette::Dark};
    case 17: return TSystemColorRole{QPalette::Disabled, QPalette::Text};
    case 18: return TSystemColorRole{active, QPalette::ButtonText};
    case 19: return TSystemColorRole{QPalette::Inactive, QPalette::WindowText};
    case 20: return TSystemColorRole{active, QPalette::Light};
    case 21: return TSystemColorRole{active, QPalette::Shadow};
    case 22: return TSystemColorRole{active, QPalette::Midlight};
    case 23: return TSystemColorRole{active, QPalette::ToolTipText};
    case 24: return TSystemColorRole{active, QPalette::ToolTipBase};
    case 26: return TSystemColorRole{active, QPalette::Link};
    case 27: return TSystemColorRole{active, QPalette::Highlight};
    case 28: return TSystemColorRole{QPalette::Inactive, QPalette::Highlight};
    case 29: return TSystemColorRole{active, QPalette::Highlight};
    case 30: return TSystemColorRole{active, QPalette::Window};
    // Index 25 has no case above and lands here with those beyond 30; ColorToRGB turns the empty
    // result into black.
    default: return std::nullopt;
    }
}

} // namespace

TColor ColorToRGB(TColor color)
{
    // A plain colour passes through untouched, so a value that is already resolved can safely be
    // resolved again.
    if (!IsSystemColor(color))
        return color;
    // The low byte of a system colour is its index into the table above; the higher bits are
    // masked off.
    const auto role = SystemColorRole(int(color & 0xFF));
    if (!role)
        return clBlack;
    return FromQColor(QGuiApplication::palette().color(role->Group, role->Role));
}

QColor ToQColor(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    // For 0x0080FF10 this gives red 0x10 = 16, green 0xFF = 255 and blue 0x80 = 128. Bits above
    // the 24th are ignored.
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

TColor FromQColor(const QColor &color)
{
    // Brings a colour given in another model, such as HSV, to RGB before its components are
    // packed. The alpha value is not carried over, so a translucent colour comes back opaque.
    const QColor rgb = color.toRgb();
    return TColor(rgb.red()) | (TColor(rgb.green()) << 8) | (TColor(rgb.blue()) << 16);
}

} // namespace Jorv::UI
