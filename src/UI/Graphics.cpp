#include "UI/Graphics.h"

#include "UI/FontConverter.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <array>
#include <utility>

namespace Jorv::UI {

namespace {

// Colours convert both ways with the integer types as signed 32-bit numbers, which is
// how stored forms hold them (system colours negative); a value read back from either
// form is the same colour.
const bool ColorConvertersRegistered = [] {
    QMetaType::registerConverter<TColor, qlonglong>([](TColor c) { return qlonglong(qint32(c.Value)); });
    QMetaType::registerConverter<qlonglong, TColor>([](qlonglong v) { return TColor(quint32(v)); });
    QMetaType::registerConverter<TColor, int>([](TColor c) { return int(qint32(c.Value)); });
    QMetaType::registerConverter<int, TColor>([](int v) { return TColor(quint32(v)); });
    QMetaType::registerConverter<TColor, uint>([](TColor c) { return uint(c.Value); });
    QMetaType::registerConverter<uint, TColor>([](uint v) { return TColor(v); });
    return true;
}();

// Wherever the program has font objects, their converter to and from controls' fonts is
// registered with the bindings.
const bool FontConverterRegistered = [] {
    Binding::RegisterPropertyConverter<TPropertyConverterFont>();
    return true;
}();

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

// ---------------------------------------------------------------- TFont

TFont::TFont(QObject *owner)
    : QObject(owner)
{}

void TFont::changed()
{
    OnChange(this);
}

void TFont::SetCharset(int value)
{
    if (value == m_charset)
        return;
    m_charset = value;
    changed();
}

void TFont::SetColor(TColor value)
{
    if (value == m_color)
        return;
    m_color = value;
    changed();
}

void TFont::SetHeight(int value)
{
    if (value == m_height)
        return;
    m_height = value;
    changed();
}

void TFont::SetName(const QString &value)
{
    if (value == m_name)
        return;
    m_name = value;
    changed();
}

void TFont::SetOrientation(int value)
{
    if (value == m_orientation)
        return;
    m_orientation = value;
    changed();
}

void TFont::SetPitch(TFontPitch value)
{
    if (value == m_pitch)
        return;
    m_pitch = value;
    changed();
}

// Rounded the way the platform's MulDiv rounds: half away from zero.
static int fontMulDiv(int number, int numerator, int denominator)
{
    const qint64 product = qint64(number) * numerator;
    const qint64 half = denominator / 2;
    return int(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

int TFont::Size() const
{
    return -fontMulDiv(m_height, 72, PixelsPerInch);
}

void TFont::SetSize(int value)
{
    SetHeight(-fontMulDiv(value, PixelsPerInch, 72));
}

void TFont::SetStyle(TFontStyles value)
{
    if (value == m_style)
        return;
    m_style = value;
    changed();
}

void TFont::SetQuality(TFontQuality value)
{
    if (value == m_quality)
        return;
    m_quality = value;
    changed();
}

bool TFont::SameAs(const TFont &other) const
{
    return m_charset == other.m_charset && m_color == other.m_color
           && m_height == other.m_height && m_name == other.m_name
           && m_orientation == other.m_orientation && m_pitch == other.m_pitch
           && m_style == other.m_style && m_quality == other.m_quality;
}

void TFont::Assign(const TFont &source)
{
    if (&source == this || SameAs(source))
        return;
    m_charset = source.m_charset;
    m_color = source.m_color;
    m_height = source.m_height;
    m_name = source.m_name;
    m_orientation = source.m_orientation;
    m_pitch = source.m_pitch;
    m_style = source.m_style;
    m_quality = source.m_quality;
    changed();
}

void TFont::Assign(const QFont &font)
{
    int height = m_height;
    if (font.pointSizeF() > 0)
        height = -fontMulDiv(qRound(font.pointSizeF()), PixelsPerInch, 72);
    else if (font.pixelSize() > 0)
        height = -font.pixelSize();
    TFontStyles style;
    style.setFlag(fsBold, font.weight() >= QFont::Bold);
    style.setFlag(fsItalic, font.italic());
    style.setFlag(fsUnderline, font.underline());
    style.setFlag(fsStrikeOut, font.strikeOut());
    TFontPitch pitch = fpDefault;
    if (font.fixedPitch())
        pitch = fpFixed;
    TFontQuality quality = fqDefault;
    if (font.styleStrategy() & QFont::NoAntialias)
        quality = fqNonAntialiased;
    else if (font.styleStrategy() & QFont::PreferAntialias)
        quality = fqAntialiased;
    const QString name = font.family();
    if (height == m_height && style == m_style && pitch == m_pitch && quality == m_quality
        && name == m_name)
        return;
    m_height = height;
    m_style = style;
    m_pitch = pitch;
    m_quality = quality;
    m_name = name;
    changed();
}

QFont TFont::ToQFont() const
{
    QFont font(m_name);
    if (m_height < 0)
        font.setPointSize(std::max(1, Size()));
    else if (m_height > 0)
        font.setPixelSize(m_height);
    font.setBold(m_style.testFlag(fsBold));
    font.setItalic(m_style.testFlag(fsItalic));
    font.setUnderline(m_style.testFlag(fsUnderline));
    font.setStrikeOut(m_style.testFlag(fsStrikeOut));
    if (m_pitch == fpFixed) {
        font.setFixedPitch(true);
        font.setStyleHint(QFont::TypeWriter);
    }
    if (m_quality == fqNonAntialiased)
        font.setStyleStrategy(QFont::NoAntialias);
    else if (m_quality == fqAntialiased || m_quality == fqClearType
             || m_quality == fqClearTypeNatural)
        font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

} // namespace Jorv::UI
