/*
 * Draws the program's dark and light skins on top of Qt's Fusion style. BaseSkinData turns a
 * Fusion palette into named colours and elements; TOurSkinPainter keeps them and derives the
 * application palette, the painter colours and a style object, which also takes the skin's table
 * of button and scroll-bar colours. InitializeSkins installs hooks in the page controls, tree
 * lists and skin-aware controls, listens for skin changes and registers the two painters;
 * FinalizeSkins takes this back. Whether one of these skins is in force is read from the root
 * painter at the moment of asking, so the hooks stay installed while other skins are in use.
 */
#include "Common/Skins.h"

#include "Controls/PageControl.h"
#include "Controls/SkinHooks.h"
#include "Controls/TreeList.h"
#include "UI/SettingsHooks.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>

// The program's two skins stand on Fusion: a proxy style draws the rounded parts in
// the colours of the skin's table and leaves everything else to Fusion, which paints
// with the palette made from the skin's data. Window frames belong to the window
// manager, so the skins neither round them nor draw caption buttons.

namespace Jorv::Common {

namespace {

using UI::TColor;

QColor Rgb(TColor color)
{
    return UI::ToQColor(color);
}

// Fusion's colours for a dark desktop; its standard palette is the light one. The
// selection is darker than Fusion's in both, so that its white text stands out from it
// by the 4.5:1 that normal text needs.
QPalette FusionPalette(bool dark)
{
    // The factory hands over ownership, hence the unique_ptr, and gives null for a style it does
    // not have; a default palette then stands in.
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = fusion ? fusion->standardPalette() : QPalette();
    if (!dark) {
        // The disabled group keeps Fusion's own selection colours. White on this blue comes to
        // about 5.7:1.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Highlight, QColor(0, 103, 192));
            palette.setColor(group, QPalette::HighlightedText, Qt::white);
        }
        return palette;
    }
    const QColor window(50, 50, 50), base(30, 30, 30), text(230, 230, 230), button(60, 60, 60);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(45, 45, 45));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Light, QColor(80, 80, 80));
    palette.setColor(QPalette::Midlight, QColor(70, 70, 70));
    palette.setColor(QPalette::Mid, QColor(40, 40, 40));
    palette.setColor(QPalette::Dark, QColor(25, 25, 25));
    palette.setColor(QPalette::Shadow, QColor(10, 10, 10));
    // White text on this darker blue comes to about 6.9:1.
    palette.setColor(QPalette::Highlight, QColor(0, 90, 170));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Link, QColor(90, 160, 230));
    // setColor without a group writes the active, inactive and disabled groups together. The
    // greyed texts therefore have to come after the calls above, which would otherwise put the 230
    // grey back.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(120, 120, 120));
    return palette;
}

// A name that is missing, and one stored as clNone or clDefault, count alike as having no colour,
// so callers can pass the next best choice as the fallback.
TColor ColorOf(const UI::TSkinData &skin, const QString &name, TColor fallback)
{
    const TColor color = skin.Colors.value(name, UI::clNone);
    return color == UI::clNone || color == UI::clDefault ? fallback : color;
}

// A missing group or element yields a default-made element, whose colour then goes through the
// same test as a stored one.
TColor ElementColor(const UI::TSkinData &skin, const QString &group, const QString &element, TColor fallback)
{
    const TColor color = skin.Elements.value(group).value(element).Color;
    return color == UI::clNone || color == UI::clDefault ? fallback : color;
}

// BaseSkinData leaves the text of several elements at clDefault, for instance ScrollContentVert;
// asking for such a text colour gives the fallback.
TColor ElementTextColor(const UI::TSkinData &skin, const QString &group, const QString &element, TColor fallback)
{
    const TColor color = skin.Elements.value(group).value(element).TextColor;
    return color == UI::clNone || color == UI::clDefault ? fallback : color;
}

// The result indexes the lists of TSkinColorTable. The order of the tests decides between states
// that apply together: disabled beats pressed, pressed beats hot, and hot beats default, so a
// default button under the mouse looks hot. A checked button (State_On) counts as pressed.
int StateIndex(const QStyleOption *option)
{
    if (!(option->state & QStyle::State_Enabled))
        return cxbsDisabled;
    if (option->state & (QStyle::State_Sunken | QStyle::State_On))
        return cxbsPressed;
    if (option->state & QStyle::State_MouseOver)
        return cxbsHot;
    if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option))
        if (button->features & QStyleOptionButton::DefaultButton)
            return cxbsDefault;
    return cxbsNormal;
}

void FillRounded(QPainter *painter, const QRectF &rect, qreal radius, const QColor &fill, const QColor &border)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(border, 1.0));
    painter->setBrush(fill);
    // A pen one pixel wide runs along the middle of its path. Moving the path in by half a pixel
    // puts the outline on whole pixels inside the rectangle: for a width of 10 the path goes from
    // 0.5 to 9.5 and the stroke covers 0 to 10.
    painter->drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter->restore();
}

void DrawArrow(QPainter *painter, const QRect &rect, Qt::ArrowType direction, const QColor &color)
{
    // Half the length of the triangle's base, which is also its height: a 15 by 15 button gives 5,
    // so an up arrow is 10 wide and 5 high. The lower limit of 2 keeps an arrow visible on tiny
    // buttons.
    const int size = std::max(2, std::min(rect.width(), rect.height()) / 3);
    // Taken from a QRectF because QRect::center works in whole pixels: for a width of 15 starting
    // at 0 this gives 7.5 and not 7.
    const QPointF c = QRectF(rect).center();
    QPolygonF triangle;
    switch (direction) {
    case Qt::UpArrow:
        triangle << QPointF(c.x() - size, c.y() + size / 2.0) << QPointF(c.x() + size, c.y() + size / 2.0)
                 << QPointF(c.x(), c.y() - size / 2.0);
        break;
    case Qt::DownArrow:
        triangle << QPointF(c.x() - size, c.y() - size / 2.0) << QPointF(c.x() + size, c.y() - size / 2.0)
                 << QPointF(c.x(), c.y() + size / 2.0);
        break;
    case Qt::LeftArrow:
        triangle << QPointF(c.x() + size / 2.0, c.y() - size) << QPointF(c.x() + size / 2.0, c.y() + size)
                 << QPointF(c.x() - size / 2.0, c.y());
        break;
    // Right arrows come here, as would a direction not named above.
    default:
        triangle << QPointF(c.x() - size / 2.0, c.y() - size) << QPointF(c.x() - size / 2.0, c.y() + size)
                 << QPointF(c.x() + size / 2.0, c.y());
        break;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    painter->drawPolygon(triangle);
    painter->restore();
}

// Fusion draws a page frame's inner highlight with a semi-transparent pen. The raster
// engine blends a tall line of it span by span, hands long runs of spans to a thread pool
// and waits for it: some 8 ms on every repaint of a page. The frame is a fill inside
// bands of one colour per row or column, so it is drawn small by the base style and then
// laid out band by band: opaque bands are plain fills, which go straight into memory.
class TStretchedFrame
{
public:
    // Whatever varies in the frame must lie within this many pixels of an edge; farther in, a row
    // or column is taken to keep one colour.
    static constexpr int Band = 4;
    // Two corner bands and two pixels between them, 10 in all. The pixels at index 4 lie just past
    // the corner and give the colours for the stretched parts.
    static constexpr int SampleSize = 2 * Band + 2;

    // Only where one logical pixel is one device pixel and the frame can hold the bands.
    static bool Fits(const QPainter *painter, const QRect &rect)
    {
        // A smaller frame would make the corner pieces overlap. A transform that does more than
        // shift, or a scaled device, would blur or misplace bands that are one pixel wide, so the
        // caller then lets the base style draw the frame directly.
        return rect.width() >= SampleSize && rect.height() >= SampleSize
               && painter->transform().type() <= QTransform::TxTranslate && painter->device()
               && painter->device()->devicePixelRatio() == 1.0;
    }

    template <typename DrawSample>
    static void Draw(QPainter *painter, const QRect &rect, DrawSample drawSample)
    {
        QImage sample(SampleSize, SampleSize, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels. Starting from transparent also lets places the base
        // style leaves unpainted be recognised by their alpha of 0.
        sample.fill(Qt::transparent);
        {
            // The block ends this painter before the image is read and copied below.
            QPainter samplePainter(&sample);
            drawSample(&samplePainter, QRect(0, 0, SampleSize, SampleSize));
        }
        // The first row or column of the far band in the sample: 10 - 4 = 6.
        const int far = SampleSize - Band;
        const int innerWidth = rect.width() - 2 * Band;
        const int innerHeight = rect.height() - 2 * Band;
        // QRect::right() is the last pixel inside, hence the + 1. A frame 100 wide starting at 0
        // has right() 99, so the far corner starts at 96 and the inner width is 92.
        const QPoint farCorner(rect.right() - Band + 1, rect.bottom() - Band + 1);
        // Corners vary in both directions, so the four of them are copied pixel by pixel.
        painter->drawImage(rect.topLeft(), sample, QRect(0, 0, Band, Band));
        painter->drawImage(QPoint(farCorner.x(), rect.top()), sample, QRect(far, 0, Band, Band));
        painter->drawImage(QPoint(rect.left(), farCorner.y()), sample, QRect(0, far, Band, Band));
        painter->drawImage(farCorner, sample, QRect(far, far, Band, Band));
        // Along a side the colour changes just with the distance from the edge. The top band's row
        // i takes its colour from sample pixel (4, i), and the left band's column i from (i, 4);
        // the bottom and right bands read from 6 + i in the same way.
        for (int i = 0; i < Band; ++i) {
            Fill(painter, QRect(rect.left() + Band, rect.top() + i, innerWidth, 1), sample.pixelColor(Band, i));
            Fill(painter, QRect(rect.left() + Band, farCorner.y() + i, innerWidth, 1),
                 sample.pixelColor(Band, far + i));
            Fill(painter, QRect(rect.left() + i, rect.top() + Band, 1, innerHeight), sample.pixelColor(i, Band));
            Fill(painter, QRect(farCorner.x() + i, rect.top() + Band, 1, innerHeight),
                 sample.pixelColor(far + i, Band));
        }
        // The middle of the frame is one fill in the colour of sample pixel (4, 4).
        Fill(painter, rect.adjusted(Band, Band, -Band, -Band), sample.pixelColor(Band, Band));
    }

private:
    static void Fill(QPainter *painter, const QRect &rect, const QColor &color)
    {
        // A fully transparent band has nothing to paint, so whatever lies beneath the frame stays
        // as it is.
        if (color.alpha() != 0)
            painter->fillRect(rect, color);
    }
};

// The style of one of our skins, over Fusion.
class TOurSkinStyle : public QProxyStyle
{
public:
    // The proxy style takes ownership of the Fusion style. Table and colours are stored as copies,
    // so the style does not depend on the painter that made it.
    TOurSkinStyle(const TSkinColorTable &table, bool roundCheckBoxes, const UI::TSkinPainterColors &colors)
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
        , FTable(table)
        , FRoundCheckBoxes(roundCheckBoxes)
        , FColors(colors)
    {}

    // A case that draws the part itself returns; one that breaks out of the switch leaves the part
    // to Fusion at the end. A new case has to choose one of the two, or the part is drawn twice.
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        switch (element) {
        case PE_PanelButtonCommand:
            DrawButton(option, painter, false);
            return;
        case PE_PanelButtonTool:
            // An idle tool button gets no face of its own here; it goes on to Fusion.
            if (option->state & (State_MouseOver | State_Sunken | State_On)) {
                DrawButton(option, painter, true);
                return;
            }
            break;
        case PE_IndicatorCheckBox:
            // Two corners of radius 3 need 6 pixels, so a smaller box is left to the base style.
            if (FRoundCheckBoxes && option->rect.width() >= 6 && option->rect.height() >= 6) {
                // Fusion draws a square box; the clip cuts off its corners. Intersecting keeps a
                // clip that the caller has already set.
                const std::optional<QPainterPath> clip = RoundCornersPath(option->rect, 3, 0);
                painter->save();
                if (clip)
                    painter->setClipPath(*clip, Qt::IntersectClip);
                QProxyStyle::drawPrimitive(element, option, painter, widget);
                // The base box's outline vanishes on a black content colour.
                painter->setRenderHint(QPainter::Antialiasing, true);
                // The outline comes after the base box, which would paint over it otherwise, and
                // follows the same radius as the clip.
                painter->setPen(QPen(Rgb(FTable.ScrollBarArrow.at(StateIndex(option))), 1.0));
                painter->setBrush(Qt::NoBrush);
                painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
                painter->restore();
                return;
            }
            break;
        case PE_FrameTabWidget:
            if (TStretchedFrame::Fits(painter, option->rect)) {
                TStretchedFrame::Draw(painter, option->rect, [&](QPainter *samplePainter, const QRect &sampleRect) {
                    // The option is copied in its own type, since the base style looks for the
                    // tab-widget fields by a typed cast and a plain QStyleOption copy would lose
                    // them. The copy differs just in its rectangle, which becomes the 10 by 10
                    // sample.
                    if (const auto *frame = qstyleoption_cast<const QStyleOptionTabWidgetFrame *>(option)) {
                        QStyleOptionTabWidgetFrame sampleOption(*frame);
                        sampleOption.rect = sampleRect;
                        QProxyStyle::drawPrimitive(element, &sampleOption, samplePainter, widget);
                    } else {
                        QStyleOption sampleOption(*option);
                        sampleOption.rect = sampleRect;
                        QProxyStyle::drawPrimitive(element, &sampleOption, samplePainter, widget);
                    }
                });
                return;
            }
            break;
        case PE_FrameGroupBox: {
            // Below the caption, as Fusion places its own frame.
            const auto *box = qobject_cast<const QGroupBox *>(widget);
            // No room is kept for a group box that has neither a title nor a check box. Otherwise
            // the taller of indicator and text line counts: with 13 and 16 pixels the frame starts
            // 16 + 3 = 19 below the top. A widget that is no QGroupBox is treated as having a
            // caption.
            const int captionHeight = box && box->title().isEmpty() && !box->isCheckable()
                                          ? 0
                                          : std::max(pixelMetric(PM_ExclusiveIndicatorHeight, option, widget),
                                                     option->fontMetrics.height());
            FillRounded(painter, option->rect.adjusted(0, captionHeight + 3, 0, 0), OurSkinRadius,
                        option->palette.color(QPalette::Window), Rgb(FTable.ScrollBarThumb.at(cxbsNormal)));
            return;
        }
        default:
            break;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        switch (element) {
        case CE_ProgressBarGroove: {
            // The rounded groove does not reach the corners of its rectangle, so these get the
            // control colour first.
            painter->fillRect(option->rect, Rgb(FColors.ControlColor));
            FillRounded(painter, option->rect, ProgressBarPartRadius(option->rect),
                        option->palette.color(QPalette::Base), Rgb(FColors.GridLineColor));
            return;
        }
        case CE_ProgressBarContents:
            if (const auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(option)) {
                const QRect chunk = ProgressChunkRect(*bar);
                // An empty chunk draws nothing yet still returns below, so Fusion does not add a
                // chunk of its own. This also covers a bar whose minimum equals its maximum.
                if (!chunk.isEmpty()) {
                    const QColor color = option->palette.color(QPalette::Highlight);
                    FillRounded(painter, chunk, ProgressBarPartRadius(chunk), color, color);
                }
                return;
            }
            break;
        case CE_ProgressBarLabel:
            if (const auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(option)) {
                // The option is const, so the colours are changed in a copy: white for the text
                // over the filled part, the content text colour for the rest.
                QStyleOptionProgressBar copy(*bar);
                copy.palette.setColor(QPalette::HighlightedText, Qt::white);
                copy.palette.setColor(QPalette::Text, Rgb(FColors.ContentTextColor));
                QProxyStyle::drawControl(element, &copy, painter, widget);
                return;
            }
            break;
        case CE_MenuItem:
        case CE_MenuBarItem:
            // A disabled item gets no highlight here even when selected; it goes on to Fusion like
            // an item that is not selected.
            if ((option->state & State_Selected) && (option->state & State_Enabled)) {
                DrawMenuItem(element, option, painter, widget);
                return;
            }
            break;
        default:
            break;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        if (control == CC_ScrollBar) {
            if (const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option)) {
                DrawScrollBar(*bar, painter, widget);
                return;
            }
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        const int base = QProxyStyle::pixelMetric(metric, option, widget);
        // Raises Fusion's smallest thumb length where it falls short of ours and does not lower a
        // larger one.
        if (metric == PM_ScrollBarSliderMin)
            return std::max(base, OurSkinMinimalThumbSize);
        return base;
    }

    // Declaring this overload hides the base class's other polish functions; the using line below
    // makes them visible again.
    void polish(QWidget *widget) override
    {
        QProxyStyle::polish(widget);
        // Hover states need the mouse tracked.
        widget->setAttribute(Qt::WA_Hover, true);
    }
    using QProxyStyle::polish;

private:
    void DrawButton(const QStyleOption *option, QPainter *painter, bool toolButton) const
    {
        const int state = StateIndex(option);
        const QColor face = Rgb(FTable.ButtonFace.at(state));
        const TColor borderColor = FTable.ButtonBorder.at(state);
        // clNone stands for a button without an outline. The outline is then drawn in the face
        // colour, so the shape keeps its full size.
        const QColor border = borderColor == UI::clNone ? face : Rgb(borderColor);
        painter->save();
        painter->setClipRect(option->rect);
        // A push button clears the corners outside its rounded face with the window colour. A tool
        // button leaves them alone, so the bar beneath shows through.
        if (!toolButton)
            painter->fillRect(option->rect, option->palette.color(QPalette::Window));
        FillRounded(painter, option->rect, OurSkinRadius, face, border);
        painter->restore();
    }

    // Works in layers: the background, the rounded highlight, then the item itself drawn as if not
    // selected, in the highlight's text colours. Drawn as selected, it would bring Fusion's own
    // rectangular highlight over the rounded one.
    void DrawMenuItem(ControlElement element, const QStyleOption *option, QPainter *painter,
                      const QWidget *widget) const
    {
        // The whole item gets the menu's background, the highlight its rounded corners.
        painter->fillRect(option->rect, option->palette.color(QPalette::Window));
        FillRounded(painter, option->rect.adjusted(1, 1, -1, -1), OurSkinRadius,
                    Rgb(FColors.SelectionColor), Rgb(FColors.SelectionColor));
        // The item's own type: QStyleOption has no virtual destructor.
        std::unique_ptr<QStyleOptionMenuItem> copy;
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
            auto plain = std::make_unique<QStyleOptionMenuItem>(*item);
            plain->state &= ~State_Selected;
            // With window and button colours transparent, the background Fusion paints for a plain
            // item lets the highlight show through.
            plain->palette.setColor(QPalette::Window, Qt::transparent);
            plain->palette.setColor(QPalette::Button, Qt::transparent);
            // An item that is not selected takes its text from the normal roles, so these carry
            // the selection's text colour.
            plain->palette.setColor(QPalette::WindowText, Rgb(FColors.SelectionTextColor));
            plain->palette.setColor(QPalette::ButtonText, Rgb(FColors.SelectionTextColor));
            plain->palette.setColor(QPalette::Text, Rgb(FColors.SelectionTextColor));
            copy = std::move(plain);
        }
        // Without a menu-item option there is no text to lay over the highlight, so the base style
        // draws the original option.
        if (!copy) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // Fusion fills a plain menu item's background itself; keep our highlight.
        painter->save();
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        // For a menu-bar item the text alone is drawn, here and not by Fusion. TextShowMnemonic
        // turns "&File" into File with its F underlined.
        if (element == CE_MenuBarItem) {
            const QStyleOptionMenuItem *item = copy.get();
            const uint alignment = Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextDontClip | Qt::TextSingleLine;
            painter->setPen(Rgb(FColors.SelectionTextColor));
            painter->drawText(item->rect, int(alignment), item->text);
        } else {
            QProxyStyle::drawControl(element, copy.get(), painter, widget);
        }
        painter->restore();
    }

    // Gives the filled part in whole pixels, rounded down: with a range of 0 to 200, a progress of
    // 50 and a width of 100 it is 25 wide. A progress below the minimum gives a length of zero or
    // less, which the caller's isEmpty test drops.
    QRect ProgressChunkRect(const QStyleOptionProgressBar &bar) const
    {
        // Counted in 64 bits, since the difference of two ints, and the product with the width
        // below, can exceed the range of int.
        const qint64 range = qint64(bar.maximum) - bar.minimum;
        if (range <= 0)
            return {};
        const qint64 done = qint64(bar.progress) - bar.minimum;
        const bool vertical = !(bar.state & State_Horizontal);
        const QRect r = bar.rect;
        if (vertical) {
            // A vertical bar grows from the bottom: 25 of 100 pixels starting at 0 cover rows 75
            // to 99.
            const int height = int(r.height() * done / range);
            return QRect(r.left(), r.bottom() - height + 1, r.width(), height);
        }
        const int width = int(r.width() * done / range);
        // In a right-to-left layout the filled part starts at the right edge.
        return bar.direction == Qt::RightToLeft ? QRect(r.right() - width + 1, r.top(), width, r.height())
                                                : QRect(r.left(), r.top(), width, r.height());
    }

    void DrawScrollBar(const QStyleOptionSlider &bar, QPainter *painter, const QWidget *widget) const
    {
        // The page areas are the base skin's: a plain fill in the scroll-content colour.
        painter->fillRect(bar.rect, bar.palette.color(QPalette::Window).darker(bar.palette.color(QPalette::Window).lightness() < 128 ? 80 : 105));
        const int state = StateIndex(&bar);
        const bool horizontal = bar.orientation == Qt::Horizontal;
        // The layout direction matters just for a horizontal bar; there the two line buttons
        // change sides, so their arrows are swapped in the table below.
        const bool rtl = horizontal && bar.direction == Qt::RightToLeft;
        struct TPart { SubControl Control; Qt::ArrowType Arrow; };
        const TPart parts[] = {
            {SC_ScrollBarSubLine, horizontal ? (rtl ? Qt::RightArrow : Qt::LeftArrow) : Qt::UpArrow},
            {SC_ScrollBarAddLine, horizontal ? (rtl ? Qt::LeftArrow : Qt::RightArrow) : Qt::DownArrow},
            {SC_ScrollBarSlider, Qt::NoArrow},
        };
        for (const TPart &part : parts) {
            // Fusion's geometry decides where the parts lie; the code after it changes their look
            // alone.
            const QRect rect = subControlRect(CC_ScrollBar, &bar, part.Control, widget);
            const std::optional<TRoundedPart> shape = ScrollBarPartShape(rect, bar.orientation);
            // A part that is absent or too thin to hold a shape is passed over, its arrow
            // included.
            if (!shape)
                continue;
            // The bar's state belongs to the part under the mouse; the others look normal. While
            // the thumb is dragged it looks pressed and the line buttons do not. A disabled bar
            // shows all three parts disabled.
            const int partState = (bar.activeSubControls & part.Control) ? state : (state == cxbsDisabled ? cxbsDisabled : cxbsNormal);
            const QColor color = Rgb(part.Arrow == Qt::NoArrow ? FTable.ScrollBarThumb.at(partState)
                                                                : FTable.ScrollBarArrowButton.at(partState));
            FillRounded(painter, shape->Rect, shape->Radius, color, color);
            if (part.Arrow != Qt::NoArrow)
                DrawArrow(painter, shape->Rect, part.Arrow, Rgb(FTable.ScrollBarArrow.at(partState)));
        }
    }

    TSkinColorTable FTable;
    bool FRoundCheckBoxes;
    UI::TSkinPainterColors FColors;
};

// Tabs with round outer corners; the side facing the page stays square.
class TJorvRoundedTabPainter : public Controls::TJorvTabPainter
{
public:
    void PaintTab(QPainter &painter, const QStyleOptionTab &tab, const Controls::TJorvPageControl &control) override
    {
        // The larger radius wins, so a control set to rounder corners than the skin's keeps them.
        const int radius = std::max(control.CornerRadius(), OurSkinCornerRadius());
        QStyle *style = control.style();
        painter.save();
        if (2 * radius > 0 && !tab.rect.isEmpty()) {
            // The rectangle is made longer by twice the radius on the side facing the page, which
            // moves the round corners there out of the tab. With radius 4 a tab 24 high on top of
            // the page grows to 32; its lower corners bend between 28 and 32, and the second clip
            // cuts that part off.
            QRect extended = tab.rect;
            switch (tab.shape) {
            case QTabBar::RoundedSouth: case QTabBar::TriangularSouth: extended.adjust(0, -2 * radius, 0, 0); break;
            case QTabBar::RoundedWest: case QTabBar::TriangularWest: extended.adjust(0, 0, 2 * radius, 0); break;
            case QTabBar::RoundedEast: case QTabBar::TriangularEast: extended.adjust(-2 * radius, 0, 0, 0); break;
            default: extended.adjust(0, 0, 0, 2 * radius); break;
            }
            QPainterPath path;
            path.addRoundedRect(QRectF(extended), radius, radius);
            painter.setClipPath(path, Qt::IntersectClip);
            painter.setClipRect(tab.rect, Qt::IntersectClip);
        }
        // The tab itself is drawn by the control's current style; the clip set above is what
        // rounds it.
        style->drawControl(QStyle::CE_TabBarTab, &tab, &painter, control.tabBar());
        painter.restore();
    }
};

// One painter serves the page controls that ask through the hook. It keeps no state between tabs
// and, as a function-local static, lives until the program ends, so the hook may hand out its
// address.
TJorvRoundedTabPainter &RoundedTabPainter()
{
    static TJorvRoundedTabPainter painter;
    return painter;
}

// Holds the connection that InitializeSkins makes and FinalizeSkins breaks. It starts out empty,
// and disconnecting an empty connection does nothing.
QMetaObject::Connection &SkinChangeConnection()
{
    static QMetaObject::Connection connection;
    return connection;
}

// Page controls store their radius, so it has to be pushed into them after a skin change; with a
// foreign skin it becomes 0. Tree lists are not visited, as they get theirs through a hook.
void UpdateSkinnedWidgets()
{
    for (Controls::TJorvPageControl *control : Controls::TJorvPageControl::PageControls()) {
        control->SetCornerRadius(OurSkinCornerRadius());
        control->update();
    }
}

} // namespace

// --- Tables

const TSkinColorTable &DeepBlackColorTable()
{
    // The lists go by position to the fields of TSkinColorTable, and the entries of a list to the
    // states from StateIndex, so neither order can be changed alone. clNone makes DrawButton take
    // the face colour for the outline.
    static const TSkinColorTable table{
        {0x4A4A4A, 0x4A4A4A, 0x606060, 0x787878, 0x2A2A2A},
        {0x444444, 0x444444, 0x5A5A5A, 0x727272, 0x2A2A2A},
        {0xB5B5B5, 0xB5B5B5, 0xD8D8D8, 0xF1F1F1, 0x5A5A5A},
        {0x323232, 0x323232, 0x444444, 0x505050, 0x262626},
        {0x666666, UI::clNone, 0x666666, 0x666666, UI::clNone},
    };
    return table;
}

const TSkinColorTable &DeepWhiteColorTable()
{
    // Has the same layout as the dark table. No entry is clNone, so a button's outline comes from
    // the table in each state.
    static const TSkinColorTable table{
        {0xBDBDBD, 0xBDBDBD, 0xA6A6A6, 0x8F8F8F, 0xDCDCDC},
        {0xC4C4C4, 0xC4C4C4, 0xB0B0B0, 0x9A9A9A, 0xE0E0E0},
        {0x4A4A4A, 0x4A4A4A, 0x2E2E2E, 0x141414, 0xA8A8A8},
        {0xFFFFFF, 0xFFFFFF, 0xE6F2FA, 0xCDE6F7, 0xF4F4F4},
        {0x408BCB, 0xABABAB, 0x408BCB, 0x408BCB, 0xDCDCDC},
    };
    return table;
}

const UI::TSkinColorFix &DeepBlackColorFix()
{
    // The flags say which parts the colours apply to. scfText is not among them and the last
    // colour is clNone; the light skin's fix sets the flag and gives a colour there.
    static const UI::TSkinColorFix fix{UI::scfContent | UI::scfContentRows | UI::scfScrollContent | UI::scfFormContent,
                                       0x000000, 0x202020, 0x1A1A1A, 0x000000, UI::clNone};
    return fix;
}

const UI::TSkinColorFix &DeepWhiteColorFix()
{
    static const UI::TSkinColorFix fix{UI::scfScrollContent | UI::scfText,
                                       0xFFFFFF, 0xF0F0F0, 0xE8E8E8, 0xFFFFFF, 0x0E0E0E};
    return fix;
}

// Expresses a Fusion palette in the names and elements a skin is described by, so that ColorOf,
// ElementColor and ElementTextColor can read it. The result is a plain value that its owner may
// alter.
UI::TSkinData BaseSkinData(bool dark)
{
    const QPalette p = FusionPalette(dark);
    auto c = [&p](QPalette::ColorRole role) { return UI::FromQColor(p.color(role)); };
    UI::TSkinData skin;
    skin.Colors = {
        {QStringLiteral("ContentColor"), c(QPalette::Base)},
        {QStringLiteral("ContentTextColor"), c(QPalette::Text)},
        {QStringLiteral("ContentOddColor"), c(QPalette::Base)},
        {QStringLiteral("ContentEvenColor"), c(QPalette::AlternateBase)},
        {QStringLiteral("GridLikeControlContentOddColor"), c(QPalette::Base)},
        {QStringLiteral("GridLikeControlContentEvenColor"), c(QPalette::AlternateBase)},
        {QStringLiteral("GridLikeControlContentTextColor"), c(QPalette::Text)},
        {QStringLiteral("HeaderBackgroundColor"), c(QPalette::Button)},
        {QStringLiteral("HeaderBackgroundTextColor"), c(QPalette::ButtonText)},
        {QStringLiteral("GridLineColor"), c(QPalette::Mid)},
        {QStringLiteral("SelectionColor"), c(QPalette::Highlight)},
        {QStringLiteral("SelectionTextColor"), c(QPalette::HighlightedText)},
        {QStringLiteral("ControlColor"), c(QPalette::Window)},
        {QStringLiteral("InactiveColor"), c(QPalette::Midlight)},
        {QStringLiteral("InactiveTextColor"), UI::FromQColor(p.color(QPalette::Disabled, QPalette::Text))},
    };
    skin.GroupProperties[QStringLiteral("Editors")] = {{QStringLiteral("BackgroundColor"), c(QPalette::Base)},
                                                       {QStringLiteral("TextColor"), c(QPalette::Text)}};
    // The properties stay empty here; the tab header further down is the element that gets some.
    auto element = [](TColor color, TColor text, bool image) { return UI::TSkinElement{image, color, text, {}}; };
    const TColor window = c(QPalette::Window), windowText = c(QPalette::WindowText);
    skin.Elements[QStringLiteral("Common")] = {
        {QStringLiteral("ScrollContentVert"), element(window, UI::clDefault, true)},
        {QStringLiteral("ScrollContentHorz"), element(window, UI::clDefault, true)},
        {QStringLiteral("GroupPanelNoBorder"), element(window, UI::clDefault, true)},
        {QStringLiteral("Button"), element(c(QPalette::Button), c(QPalette::ButtonText), true)},
    };
    skin.Elements[QStringLiteral("Form")] = {{QStringLiteral("FormContent"), element(window, windowText, true)}};
    skin.Elements[QStringLiteral("Grid")] = {{QStringLiteral("GridFilterPanel"), element(window, windowText, true)}};
    // The header's own text colour stays at clDefault because its text colours are given by state,
    // as four named properties that start out alike.
    UI::TSkinElement tabHeader = element(c(QPalette::Button), UI::clDefault, true);
    for (const char *name : {"TextColor", "TextColorSelected", "TextColorHot", "TextColorSelectedHot"})
        tabHeader.Properties.insert(QString::fromLatin1(name), c(QPalette::ButtonText));
    skin.Elements[QStringLiteral("PageControl")] = {{QStringLiteral("TabHeader"), tabHeader}};
    QMap<QString, UI::TSkinElement> bars;
    // The bars share one look at first. TOurSkinPainter::Palette later reads the text colour of
    // "Bar" for the window text.
    for (const char *name : {"Bar", "BarVertical", "MainMenu", "MainMenuVertical", "Dock", "FloatBar", "PopupMenu"})
        bars.insert(QString::fromLatin1(name), element(window, windowText, true));
    skin.Elements[QStringLiteral("Bars")] = bars;
    return skin;
}

// --- TOurSkinPainter

TOurSkinPainter::TOurSkinPainter(bool darkBase)
    : FDarkBase(darkBase)
    , FSkin(BaseSkinData(darkBase))
{}

QStyle *TOurSkinPainter::CreateStyle() const
{
    // Makes a new style for each call and leaves it to the caller to own. Since the style copies
    // what it is given, a change of the skin's colours shows in a style created afterwards.
    return new TOurSkinStyle(SkinColorTable(), RoundCheckBoxes(), *Colors());
}

QPalette TOurSkinPainter::Palette() const
{
    // Fusion's palette is the starting point, so roles not set below, such as Light or Shadow,
    // keep its colours.
    QPalette palette = FusionPalette(FDarkBase);
    // Used without a test because Colors() below gives a value in every case.
    const std::optional<UI::TSkinPainterColors> colors = Colors();
    // Writes the active and inactive groups and leaves the disabled one, which gets its own
    // colours at the end.
    auto set = [&palette](QPalette::ColorRole role, TColor color) {
        palette.setColor(QPalette::Active, role, Rgb(color));
        palette.setColor(QPalette::Inactive, role, Rgb(color));
    };
    set(QPalette::Base, colors->ContentColor);
    set(QPalette::AlternateBase, colors->ContentEvenColor);
    set(QPalette::Text, colors->ContentTextColor);
    set(QPalette::Window, ElementColor(FSkin, QStringLiteral("Form"), QStringLiteral("FormContent"),
                                       UI::FromQColor(palette.color(QPalette::Window))));
    // Also the fallback for the button text below, so buttons follow the bars when the skin names
    // no colour for them.
    const TColor barText = ElementTextColor(FSkin, QStringLiteral("Bars"), QStringLiteral("Bar"),
                                            UI::FromQColor(palette.color(QPalette::WindowText)));
    set(QPalette::WindowText, barText);
    set(QPalette::Button, SkinColorTable().ButtonFace.at(cxbsNormal));
    set(QPalette::ButtonText, ElementTextColor(FSkin, QStringLiteral("Common"), QStringLiteral("Button"), barText));
    set(QPalette::Highlight, colors->SelectionColor);
    set(QPalette::HighlightedText, colors->SelectionTextColor);
    // Disabled backgrounds follow the skin, while disabled texts keep the grey from FusionPalette.
    // The window colour is copied from the active group, so this has to come after the calls
    // above.
    palette.setColor(QPalette::Disabled, QPalette::Base, Rgb(colors->ContentColor));
    palette.setColor(QPalette::Disabled, QPalette::Window, palette.color(QPalette::Active, QPalette::Window));
    palette.setColor(QPalette::Disabled, QPalette::Button, Rgb(SkinColorTable().ButtonFace.at(cxbsDisabled)));
    return palette;
}

std::optional<UI::TSkinPainterColors> TOurSkinPainter::Colors() const
{
    UI::TSkinPainterColors colors;
    // The content colours come first because later ones fall back on them: the odd and even rows
    // on the content colour, the header text on the content text.
    colors.ContentColor = ColorOf(FSkin, QStringLiteral("ContentColor"), UI::clWhite);
    colors.ContentTextColor = ColorOf(FSkin, QStringLiteral("ContentTextColor"), UI::clBlack);
    colors.ContentOddColor = ColorOf(FSkin, QStringLiteral("ContentOddColor"), colors.ContentColor);
    colors.ContentEvenColor = ColorOf(FSkin, QStringLiteral("ContentEvenColor"), colors.ContentColor);
    colors.HeaderColor = ColorOf(FSkin, QStringLiteral("HeaderBackgroundColor"), UI::clSilver);
    colors.HeaderTextColor = ColorOf(FSkin, QStringLiteral("HeaderBackgroundTextColor"), colors.ContentTextColor);
    colors.GridLineColor = ColorOf(FSkin, QStringLiteral("GridLineColor"), UI::clSilver);
    // The form's element goes before the named colour, as in Palette(), so that painted controls
    // and the window background agree.
    colors.ControlColor = ElementColor(FSkin, QStringLiteral("Form"), QStringLiteral("FormContent"),
                                       ColorOf(FSkin, QStringLiteral("ControlColor"), UI::clSilver));
    colors.SelectionColor = ColorOf(FSkin, QStringLiteral("SelectionColor"), UI::clGray);
    colors.SelectionTextColor = ColorOf(FSkin, QStringLiteral("SelectionTextColor"), UI::clWhite);
    colors.InactiveColor = ColorOf(FSkin, QStringLiteral("InactiveColor"), UI::clSilver);
    colors.InactiveTextColor = ColorOf(FSkin, QStringLiteral("InactiveTextColor"), UI::clGray);
    return colors;
}

// --- Shapes

std::optional<QPainterPath> RoundCornersPath(const QRect &rect, int radius, int squareSides)
{
    // No path means there is nothing to clip: the radius is not positive, the rectangle is empty,
    // or the four sides are to stay square.
    if (radius <= 0 || rect.isEmpty() || (squareSides & ssAll) == ssAll)
        return std::nullopt;
    QRect pushed = rect;
    // A square side is pushed out by twice the radius, which carries its round corners outside the
    // rectangle. For a height of 10, radius 3 and a square bottom the path is 16 high and bends
    // between 13 and 16. As the path then sticks out, a caller also has to clip to the rectangle
    // itself.
    const int push = 2 * radius;
    if (squareSides & ssLeft)
        pushed.setLeft(pushed.left() - push);
    if (squareSides & ssTop)
        pushed.setTop(pushed.top() - push);
    if (squareSides & ssRight)
        pushed.setRight(pushed.right() + push);
    if (squareSides & ssBottom)
        pushed.setBottom(pushed.bottom() + push);
    QPainterPath path;
    path.addRoundedRect(QRectF(pushed), radius, radius);
    return path;
}

std::optional<TRoundedPart> ScrollBarPartShape(const QRect &part, Qt::Orientation orientation)
{
    // Takes one pixel off each end along the bar and two off each side across it. A vertical thumb
    // of 17 by 40 becomes 13 by 38, with a radius of 13 / 3 = 4.
    const QRect shrunk = orientation == Qt::Horizontal ? part.adjusted(1, 2, -1, -2) : part.adjusted(2, 1, -2, -1);
    // A vertical part four pixels wide has nothing left after the cut, so the caller skips it.
    if (shrunk.isEmpty())
        return std::nullopt;
    return TRoundedPart{shrunk, std::min(shrunk.width(), shrunk.height()) / 3};
}

int ProgressBarPartRadius(const QRect &part)
{
    // A third of the shorter side in whole pixels: a bar of 200 by 20 gets 6. A part thinner than
    // 3 pixels gets 0 and stays square, as the first bit of a chunk does.
    return std::min(part.width(), part.height()) / 3;
}

bool IsOurSkinActive()
{
    // Both skins are recognised through their common base class. With no root painter set the cast
    // gives null, so the answer is false.
    return dynamic_cast<TOurSkinPainter *>(UI::RootSkinPainter().get()) != nullptr;
}

int OurSkinCornerRadius()
{
    return IsOurSkinActive() ? OurSkinRadius : 0;
}

// --- Start-up

void InitializeSkins()
{
    // The hook is asked with the control at hand and checks the active skin at that moment, so it
    // need not be replaced when the skin changes.
    Controls::TJorvPageControl::SetTabPainterHook([](const Controls::TJorvPageControl &) -> Controls::TJorvTabPainter * {
        return IsOurSkinActive() ? &RoundedTabPainter() : nullptr;
    });
    Controls::TJorvTreeList::SetCornerRadiusHook(&OurSkinCornerRadius);
    Controls::TSkinHooks hooks;
    // Looks the colour up when called and passes on the lack of one as an empty optional.
    hooks.ContentColor = []() -> std::optional<UI::TColor> {
        const std::optional<UI::TSkinPainterColors> colors = UI::SkinPainterColors()->GetColors();
        return colors ? std::optional(colors->ContentColor) : std::nullopt;
    };
    hooks.SkinName = [] { return UI::SkinPainterColors()->GetSkinName(); };
    Controls::SetSkinHooks(std::move(hooks));
    // A second call would otherwise leave the old connection in place beside the new one, and each
    // skin change would update the page controls twice.
    QObject::disconnect(SkinChangeConnection());
    SkinChangeConnection() = QObject::connect(&UI::SkinChangeNotifier(), &UI::TSkinChangeNotifier::SkinChanged,
                                              &UI::SkinChangeNotifier(), [] { UpdateSkinnedWidgets(); });
    // The painters are registered last, when the hooks and the change connection are already in
    // place.
    UI::RegisterSkinPainter(std::make_shared<TDeepBlackPainter>());
    UI::RegisterSkinPainter(std::make_shared<TDeepWhitePainter>());
}

void FinalizeSkins()
{
    // The active skin is given up before its painter is unregistered, and while the hooks and the
    // change connection still stand. A foreign skin stays in force.
    if (IsOurSkinActive())
        UI::SetRootSkinPainter(nullptr);
    UI::UnregisterSkinPainter(QStringLiteral("DeepBlack"));
    UI::UnregisterSkinPainter(QStringLiteral("DeepWhite"));
    QObject::disconnect(SkinChangeConnection());
    // Empty hooks replace the functions of this unit, so the controls no longer call into it after
    // the skins are gone.
    Controls::TJorvPageControl::SetTabPainterHook({});
    Controls::TJorvTreeList::SetCornerRadiusHook({});
    Controls::SetSkinHooks({});
}

} // namespace Jorv::Common
