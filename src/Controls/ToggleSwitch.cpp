/*
 * Turns a check box into a sliding switch, computing its geometry and colours. Sizes start from
 * the font's text height, which sets the track, and the track sets the thumb. paintEvent gets the
 * track from TrackRect and paints caption, track, thumb and focus frame in that order. The check
 * state stays with QCheckBox; the code here just reads it.
 */
#include "Controls/ToggleSwitch.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <cmath>

namespace Jorv::Controls {

namespace {

// a × b / c rounded half away from zero, in 64 bits.
int ToggleSwitchMulDiv(int a, int b, int c)
{
    // Half the divisor is added away from zero because integer division truncates: 17 × 9 / 5
    // gives (153 + 2) / 5 = 31, not 30. The divisor must be positive.
    const qint64 product = qint64(a) * b;
    const qint64 half = c / 2;
    return int(product >= 0 ? (product + half) / c : (product - half) / c);
}

constexpr UI::TColor ToggleSwitchOnColor = UI::RGBColor(53, 132, 228);

} // namespace

TJorvToggleSwitch::TJorvToggleSwitch(QWidget *parent)
    : QCheckBox(parent)
{
    setAttribute(Qt::WA_Hover);
}

QSize TJorvToggleSwitch::SwitchSize(const QFont &font)
{
    const int h = QFontMetrics(font).height();
    return {ToggleSwitchMulDiv(h, 9, 5), h};
}

QSize TJorvToggleSwitch::SwitchSizeInCell(const QFont &font, int availableHeight)
{
    // The width follows from the reduced height, so a switch squeezed into a low cell keeps its
    // shape: 20 pixels of room give at most 36 × 20.
    const int h = std::min(SwitchSize(font).height(), availableHeight);
    return {ToggleSwitchMulDiv(h, 9, 5), h};
}

int TJorvToggleSwitch::ThumbInset(int trackHeight)
{
    // A tenth of the height, but at least 1 pixel: 25 gives 3, and 4 gives 1 instead of 0.
    return std::max(1, int(std::lround(trackHeight / 10.0)));
}

QRect TJorvToggleSwitch::ThumbRect(const QRect &track, Qt::CheckState state, int delta)
{
    // A 36 × 20 track at left 0 has inset 2 and side 16: the thumb starts at 2 unchecked, 18
    // checked and 10 partly checked. The partly checked state ignores delta.
    const int inset = ThumbInset(track.height());
    const int side = track.height() - 2 * inset;
    int left;
    switch (state) {
    case Qt::Unchecked: left = track.left() + inset + delta; break;
    case Qt::Checked: left = track.left() + track.width() - inset - side - delta; break;
    default: left = track.left() + (track.width() - side) / 2; break;
    }
    return {left, track.top() + inset, side, side};
}

UI::TColor TJorvToggleSwitch::BlendColors(UI::TColor a, UI::TColor b, int percent)
{
    a = UI::ColorToRGB(a);
    b = UI::ColorToRGB(b);
    const auto channel = [percent](int x, int y) {
        // The two parts are rounded separately and can add up to 256: 255 with 255 at 70 percent
        // is 179 + 77. Hence the cap.
        return std::min(255, ToggleSwitchMulDiv(x, percent, 100)
                                 + ToggleSwitchMulDiv(y, 100 - percent, 100));
    };
    return UI::RGBColor(channel(UI::RedOf(a), UI::RedOf(b)),
                        channel(UI::GreenOf(a), UI::GreenOf(b)),
                        channel(UI::BlueOf(a), UI::BlueOf(b)));
}

UI::TColor TJorvToggleSwitch::TrackColor() const
{
    const UI::TColor control = UI::FromQColor(palette().color(QPalette::Button));
    // Off and partly checked share one colour mixed from the palette; the on colour is fixed and
    // does not follow the palette.
    UI::TColor color = checkState() == Qt::Checked
                           ? ToggleSwitchOnColor
                           : BlendColors(control, UI::FromQColor(palette().color(QPalette::Text)), 70);
    if (!isEnabled())
        color = BlendColors(color, control, 45);
    return color;
}

UI::TColor TJorvToggleSwitch::ThumbColor() const
{
    if (isEnabled())
        return UI::clWhite;
    return BlendColors(UI::clWhite,
                       UI::FromQColor(palette().color(QPalette::Disabled, QPalette::Text)), 45);
}

void TJorvToggleSwitch::SetAlignment(Qt::Alignment alignment)
{
    FAlignment = alignment & Qt::AlignHorizontal_Mask;
    updateGeometry();
    update();
}

// Room around the content, 1 pixel at 96 DPI.
int TJorvToggleSwitch::ContentOffset() const
{
    return std::max(1, ToggleSwitchMulDiv(1, logicalDpiX(), 96));
}

// Between the switch and its caption, 6 pixels at 96 DPI.
int TJorvToggleSwitch::TextGap() const
{
    return ToggleSwitchMulDiv(6, logicalDpiX(), 96);
}

int TJorvToggleSwitch::NaturalWidth() const
{
    int width = 2 * ContentOffset() + SwitchSize(font()).width();
    if (!text().isEmpty())
        width += TextGap() + QFontMetrics(font()).horizontalAdvance(text());
    return width;
}

QSize TJorvToggleSwitch::sizeHint() const
{
    return {NaturalWidth(), SwitchSize(font()).height() + 2 * ContentOffset()};
}

QRect TJorvToggleSwitch::TrackRect() const
{
    const QSize size = SwitchSizeInCell(font(), height() - 2 * ContentOffset());
    const int top = (height() - size.height()) / 2;
    int left = ContentOffset();
    if (FAlignment & Qt::AlignHCenter)
        left = (width() - size.width()) / 2;
    else if (FAlignment & Qt::AlignRight)
        left = width() - ContentOffset() - size.width();
    return {left, top, size.width(), size.height()};
}

bool TJorvToggleSwitch::hitButton(const QPoint &pos) const
{
    // The whole widget takes clicks; QCheckBox itself accepts them just in the area the style
    // gives to the box and its text.
    return rect().contains(pos);
}

void TJorvToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect track = TrackRect();

    if (!(FAlignment & Qt::AlignHCenter) && !text().isEmpty()) {
        QRect caption = rect().adjusted(ContentOffset(), 0, -ContentOffset(), 0);
        // QRect::right() is the last pixel inside the rectangle, so the + 1 steps to the first
        // pixel after the track.
        if (FAlignment & Qt::AlignRight)
            caption.setRight(track.left() - TextGap());
        else
            caption.setLeft(track.right() + 1 + TextGap());
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                       QPalette::WindowText));
        painter.drawText(caption, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, text());
    }

    const QColor trackColor = UI::ToQColor(TrackColor());
    const qreal radius = track.height() / 2.0;
    painter.setPen(trackColor);
    painter.setBrush(trackColor);
    // The half-pixel inset centres the 1-pixel outline on whole pixels, so antialiasing does not
    // smear it across two rows.
    painter.drawRoundedRect(QRectF(track).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    const UI::TColor thumb = ThumbColor();
    painter.setPen(QPen(UI::ToQColor(BlendColors(thumb, TrackColor(), 80)), 1.0));
    painter.setBrush(UI::ToQColor(thumb));
    painter.drawEllipse(QRectF(ThumbRect(track, checkState())));

    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

} // namespace Jorv::Controls
