/*
 * Paints a sample query above a two-column grid with a scroll bar, in the look of a named theme. A
 * new name only schedules a repaint; paintEvent then passes its painter to PaintPreview, which
 * looks up the skin, gathers the colours and creates the style afresh. The name is the only state
 * the class itself keeps between paints. The areas are worked out from the top down, each from the
 * one before, and painting stops early when the space runs out.
 */
#include "View/ThemePreview.h"

#include "UI/Graphics.h"
#include "UI/SkinFixerDX.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionSlider>

#include <cmath>
#include <memory>

// The colours come from the painter that the theme name gives (the standard painter
// for a name without a skin); the header cells and the scroll bar are drawn by the
// style that painter creates, so the preview shows the skin's own shapes.

namespace Stelvane {

namespace {

// Serves both as the margin around the preview and as the gap between the editor and the grid.
constexpr int PreviewBorder = 6;
constexpr int TextInset = 4;

QString previewText(const char *source)
{
    return QCoreApplication::translate("Stelvane", source);
}

// The colours the preview uses, from the painter's own colours where it has them and
// from its palette otherwise.
struct TPreviewColors
{
    QColor Panel;
    QColor Content;
    QColor ContentText;
    QColor Header;
    QColor HeaderText;
    QColor Grid;
    QColor GridOdd;
    QColor GridEven;
    QColor GridText;
};

TPreviewColors previewColors(const Jorv::UI::TSkinPainter &painter)
{
    const QPalette palette = painter.Palette();
    // The values are matched to the fields by position alone. As all fields have the same type,
    // reordering the struct without this list would swap colours with no compile error.
    TPreviewColors colors{palette.color(QPalette::Window),     palette.color(QPalette::Base),
                          palette.color(QPalette::Text),       palette.color(QPalette::Button),
                          palette.color(QPalette::ButtonText), palette.color(QPalette::Base),
                          palette.color(QPalette::AlternateBase), palette.color(QPalette::Base),
                          palette.color(QPalette::Text)};
    // Panel is not replaced here, so the background comes from the palette even for a skin with
    // colours of its own.
    if (const auto skin = painter.Colors()) {
        const auto rgb = [](Jorv::UI::TColor color) { return Jorv::UI::ToQColor(Jorv::UI::ColorToRGB(color)); };
        colors.Content = rgb(skin->ContentColor);
        colors.ContentText = rgb(skin->ContentTextColor);
        colors.Header = rgb(skin->HeaderColor);
        colors.HeaderText = rgb(skin->HeaderTextColor);
        colors.Grid = rgb(skin->ContentColor);
        colors.GridOdd = rgb(skin->ContentOddColor);
        colors.GridEven = rgb(skin->ContentEvenColor);
        colors.GridText = rgb(skin->ContentTextColor);
    }
    return colors;
}

void drawCellText(QPainter &painter, const QRect &cell, const QString &text, const QColor &color)
{
    painter.setPen(color);
    painter.drawText(cell.adjusted(TextInset, 0, -TextInset, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     text);
}

} // namespace

TThemePreview::TThemePreview(QWidget *parent)
    : QWidget(parent)
{
    // Qt does not erase the background of such a widget, so PaintPreview has to cover every pixel;
    // both of its branches start with a fill of the whole client area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(240, 160);
}

void TThemePreview::SetThemeName(const QString &value)
{
    if (value == FThemeName)
        return;
    FThemeName = value;
    update();
}

void TThemePreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    PaintPreview(painter);
}

void TThemePreview::PaintPreview(QPainter &painter) const
{
    const QRect client = rect();
    // With no name there is nothing to preview, and the area takes the application's button
    // colour.
    if (FThemeName.isEmpty()) {
        painter.fillRect(client, QApplication::palette().color(QPalette::Button));
        return;
    }
    Jorv::UI::TSkinPainterRef skin = Jorv::UI::FindSkinPainter(FThemeName);
    if (!skin)
        skin = Jorv::UI::StandardPainter();
    const TPreviewColors colors = previewColors(*skin);
    // The style may be null: the header cells then have no shape, the scroll bar is left out and
    // its width falls back to 16. It is destroyed when the method returns.
    const std::unique_ptr<QStyle> style(skin->CreateStyle());
    const int row = QFontMetrics(font()).height() + 4;

    painter.fillRect(client, colors.Panel);
    const QRect inner = client.adjusted(PreviewBorder, PreviewBorder, -PreviewBorder, -PreviewBorder);
    // A client area of 12 pixels or less in either direction is all border.
    if (inner.isEmpty())
        return;

    // Two text rows high, of which only the first has text. In a client area of 240 by 160 with a
    // font height of 16, a row is 20 and the editor covers 6 to 45 from the top.
    const QRect editor(inner.left(), inner.top(), inner.width(), qMin(2 * row, inner.height()));
    painter.fillRect(editor, colors.Content);
    drawCellText(painter, QRect(editor.left(), editor.top(), editor.width(), qMin(row, editor.height())),
                 previewText("select * from Customers"), colors.ContentText);

    // QRect's bottom is the last pixel inside, hence the 1 added before the gap. The example goes
    // on with a grid from 52 to 153, so 102 high.
    const QRect grid(QPoint(inner.left(), editor.bottom() + 1 + PreviewBorder), inner.bottomRight());
    // This also catches a negative height, when the editor has used up the space.
    if (grid.height() < row)
        return;
    const int scrollWidth = style ? style->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
    const QRect scroll(grid.right() - scrollWidth + 1, grid.top(), scrollWidth, grid.height());
    const QRect header(grid.left(), grid.top(), scroll.left() - grid.left(), qMin(row + 2, grid.height()));
    const QRect rows(QPoint(grid.left(), header.bottom() + 1), QPoint(scroll.left() - 1, grid.bottom()));
    painter.fillRect(rows, colors.Grid);

    // The second column runs to the header's right edge and so takes the odd pixel: a width of 213
    // splits into 106 and 107.
    const int columnWidth = header.width() / 2;
    const QRect columns[2] = {QRect(header.left(), header.top(), columnWidth, header.height()),
                              QRect(QPoint(header.left() + columnWidth, header.top()), header.bottomRight())};
    QPalette headerPalette = skin->Palette();
    headerPalette.setColor(QPalette::Button, colors.Header);
    headerPalette.setColor(QPalette::ButtonText, colors.HeaderText);
    for (int column = 0; column < 2; ++column) {
        // The option's text stays empty, so the style draws just the cell; the caption is drawn
        // below in the colour chosen for it.
        QStyleOptionHeader option;
        option.rect = columns[column];
        option.palette = headerPalette;
        option.state = QStyle::State_Enabled | QStyle::State_Raised | QStyle::State_Horizontal;
        option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option.position = QStyleOptionHeader::Middle;
        option.fontMetrics = painter.fontMetrics();
        if (style) {
            // The style may leave its own pen, brush or clip behind, which the next drawing must
            // not inherit.
            painter.save();
            style->drawControl(QStyle::CE_Header, &option, &painter);
            painter.restore();
        }
        drawCellText(painter, columns[column], previewText("Column %1").arg(column + 1), colors.HeaderText);
    }

    // Only whole rows are drawn, and a rest at the bottom keeps the grid colour. Of the 102 pixels
    // above, the header takes 22 and the remaining 80 hold four rows.
    const int rowCount = rows.height() / row;
    for (int n = 0; n < rowCount; ++n) {
        const QRect line(rows.left(), rows.top() + n * row, rows.width(), row);
        // Rows count from 0, so the first one shown has the even colour.
        painter.fillRect(line, n % 2 ? colors.GridOdd : colors.GridEven);
        drawCellText(painter, QRect(line.left(), line.top(), columnWidth, row), previewText("Row %1").arg(n + 1),
                     colors.GridText);
        drawCellText(painter, QRect(line.left() + columnWidth, line.top(), line.width() - columnWidth, row),
                     previewText("value"), colors.GridText);
    }

    if (!style)
        return;
    // The style's scroll bar places its parts from the option's origin, as in a widget
    // of its own: both are drawn translated to their place.
    QStyleOptionSlider bar;
    bar.rect = QRect(QPoint(0, 0), scroll.size());
    bar.palette = skin->Palette();
    bar.orientation = Qt::Vertical;
    bar.state = QStyle::State_Enabled;
    // Just the groove is drawn here. With an empty range the thumb would fill it, so the thumb
    // follows separately at a place of its own.
    bar.subControls = QStyle::SC_ScrollBarGroove;
    bar.minimum = bar.maximum = bar.sliderPosition = bar.sliderValue = 0;
    bar.pageStep = 1;
    painter.save();
    painter.translate(scroll.topLeft());
    style->drawComplexControl(QStyle::CC_ScrollBar, &bar, &painter);
    painter.restore();

    // The thumb covers the stretch from 20 to 60 percent of the bar: a height of 102 gives 20 and
    // 61, so a thumb of 41.
    const int thumbTop = int(std::nearbyint(scroll.height() * 0.2));
    const int thumbBottom = int(std::nearbyint(scroll.height() * 0.6));
    const QRect target(scroll.left(), scroll.top() + thumbTop, scroll.width(), thumbBottom - thumbTop);
    // The style puts its thumb between the arrows: the bar is stretched until the thumb
    // it draws (with nothing to scroll, as long as the groove) covers the target.
    QStyleOptionSlider thumb = bar;
    thumb.subControls = QStyle::SC_ScrollBarSlider;
    thumb.rect = QRect(QPoint(0, 0), target.size());
    // Measured first at the target's own size to learn what the arrows take. With arrows of 16 and
    // a target of 41, the thumb lies from 16 to 24, so above and below are both 16. A bar of 73
    // then leaves a thumb of 41.
    const QRect drawn = style->subControlRect(QStyle::CC_ScrollBar, &thumb, QStyle::SC_ScrollBarSlider);
    const int above = drawn.top();
    const int below = target.height() - 1 - drawn.bottom();
    thumb.rect = QRect(0, 0, target.width(), target.height() + above + below);
    painter.save();
    // The clip cuts off the arrows that now stick out above and below. It is set before the
    // translation because target is in the widget's coordinates.
    painter.setClipRect(target);
    painter.translate(target.left(), target.top() - above);
    style->drawComplexControl(QStyle::CC_ScrollBar, &thumb, &painter);
    painter.restore();
}

} // namespace Stelvane
