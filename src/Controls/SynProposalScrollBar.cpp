/*
 * Paints a vertical scroll bar by hand in four colours, from the active skin or else from the
 * palette. paintEvent takes only the rectangles of the parts from the style and lays arrow buttons
 * and handle over the groove. The colours are fetched at each painting, so none are stored that
 * could go stale.
 */
#include "Controls/SynProposalScrollBar.h"

#include "System/Platform/Exception.h"
#include "UI/SkinFixerDX.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionSlider>

namespace Jorv::Controls {

TJorvProposalScrollBar::TJorvProposalScrollBar(QWidget *parent)
    : QScrollBar(Qt::Vertical, parent)
{
    // A click on the bar leaves the keyboard focus where it is.
    setFocusPolicy(Qt::NoFocus);
}

void TJorvProposalScrollBar::SetLargeChange(int value)
{
    // Both bounds are allowed, and a refused value leaves the old page step in place.
    if (value < 1 || value > 32767)
        throw System::ERangeError(QStringLiteral("The page step of a scroll bar must lie between 1 and 32767, not %1.")
                                      .arg(value));
    setPageStep(value);
}

TProposalScrollBarColors TJorvProposalScrollBar::Colors() const
{
    // Either the painter or its colours may be missing; both cases fall through to the palette.
    if (UI::TSkinPainterRef painter = UI::RootSkinPainter()) {
        if (const std::optional<UI::TSkinPainterColors> skin = painter->Colors()) {
            return {UI::ToQColor(UI::ColorToRGB(skin->SelectionColor)),
                    UI::ToQColor(UI::ColorToRGB(skin->ContentTextColor)),
                    UI::ToQColor(UI::ColorToRGB(skin->ContentColor)),
                    UI::ToQColor(UI::ColorToRGB(skin->ControlColor))};
        }
    }
    const QPalette &colours = palette();
    return {colours.color(QPalette::Highlight), colours.color(QPalette::WindowText),
            colours.color(QPalette::Window), colours.color(QPalette::Button)};
}

// The style tells where the parts lie; the colours are the skin's, which the style of
// a plain scroll bar would not take.
void TJorvProposalScrollBar::paintEvent(QPaintEvent *)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const TProposalScrollBarColors colours = Colors();
    QPainter painter(this);
    painter.fillRect(rect(), colours.Groove);

    const auto part = [this, &option](QStyle::SubControl control) {
        return style()->subControlRect(QStyle::CC_ScrollBar, &option, control, this);
    };
    const auto arrow = [&painter, &colours](const QRect &box, bool up) {
        if (box.isEmpty())
            return;
        painter.fillRect(box, colours.Button);
        // A box of 16 by 16 gives half = 4: the arrow is 8 wide and 4 high, and for up, with tip =
        // -4, its base lies 2 below the centre and its point 2 above.
        const qreal half = std::min(box.width(), box.height()) / 4.0;
        const QPointF centre = QRectF(box).center();
        QPainterPath path;
        const qreal tip = up ? -half : half;
        path.moveTo(centre.x() - half, centre.y() - tip / 2);
        path.lineTo(centre.x() + half, centre.y() - tip / 2);
        path.lineTo(centre.x(), centre.y() + tip / 2);
        path.closeSubpath();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(path, colours.Arrow);
        painter.setRenderHint(QPainter::Antialiasing, false);
    };
    arrow(part(QStyle::SC_ScrollBarSubLine), true);
    arrow(part(QStyle::SC_ScrollBarAddLine), false);
    // With nothing to scroll there is no handle. The inset leaves a rim of groove around it.
    if (isEnabled() && maximum() > minimum())
        painter.fillRect(part(QStyle::SC_ScrollBarSlider).adjusted(2, 1, -2, -1), colours.Handle);
}

} // namespace Jorv::Controls
