/*
 * Draws the theme preview into an image and checks single pixels against the palette of the
 * standard painter. The tests rebuild the expected layout from the row height: a margin of 6, a
 * strip of two rows, a gap of 6, then the grid with its header, rows and scroll bar. A change to
 * the preview's spacing therefore has to be made in these formulas too.
 */
#include "View/ThemePreview.h"

#include "UI/SkinFixerDX.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStyle>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Stelvane::TThemePreview;

// A name without a skin: the standard painter, whose palette gives distinct colours for
// the panel, the editor and the two kinds of rows.
const QString PlainTheme = QStringLiteral("NoSuchSkin");

QImage paint(const QString &theme, QSize size)
{
    TThemePreview preview;
    preview.resize(size);
    preview.SetThemeName(theme);
    QImage image(size, QImage::Format_RGB32);
    // Magenta marks pixels the preview leaves unpainted, so a gap fails the colour checks.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    preview.PaintPreview(painter);
    return image;
}

// Has to match the row height the preview works out for itself, since the sample points are
// derived from it.
int rowHeight()
{
    TThemePreview preview;
    return QFontMetrics(preview.font()).height() + 4;
}

QColor palette(QPalette::ColorRole role)
{
    return Jorv::UI::StandardPainter()->Palette().color(role);
}

bool onlyColor(const QImage &image, const QColor &color)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != color)
                return false;
        }
    }
    return true;
}

TEST(ThemePreview, WithoutNameOnlyButtonFace)
{
    EXPECT_TRUE(onlyColor(paint(QString(), {240, 160}), QApplication::palette().color(QPalette::Button)));
}

TEST(ThemePreview, TwelvePixelsOrLessOnlyThePanel)
{
    EXPECT_TRUE(onlyColor(paint(PlainTheme, {12, 160}), palette(QPalette::Window)));
    EXPECT_TRUE(onlyColor(paint(PlainTheme, {240, 12}), palette(QPalette::Window)));
    // 13 is the first width at which more than the panel is drawn.
    EXPECT_FALSE(onlyColor(paint(PlainTheme, {13, 160}), palette(QPalette::Window)));
}

TEST(ThemePreview, GridLowerThanOneRowLeavesOnlyTheEditorStrip)
{
    const int r = rowHeight();
    // With r = 20 the height is 6 + 40 + 6 + 19 + 6 = 77, which leaves the grid 19 pixels, one
    // short of a row.
    const int height = 6 + 2 * r + 6 + (r - 1) + 6;
    const QImage image = paint(PlainTheme, {240, height});
    // The strip's right end (no text there) has the content colour.
    EXPECT_EQ(image.pixelColor(230, 6 + r / 2), palette(QPalette::Base));
    for (int y = 6 + 2 * r; y < height; ++y)
        EXPECT_EQ(image.pixelColor(120, y), palette(QPalette::Window)) << y;
    // One pixel more and the grid's header appears.
    const QImage taller = paint(PlainTheme, {240, height + 1});
    EXPECT_NE(taller.pixelColor(120, 6 + 2 * r + 6 + 2), palette(QPalette::Window));
}

TEST(ThemePreview, RowsAlternateAndTheThumbSpansTwentyToSixtyPercent)
{
    const int r = rowHeight();
    const QSize size(240, 6 + 2 * r + 6 + (r + 2) + 5 * r + 6);
    const QImage image = paint(PlainTheme, size);
    const std::unique_ptr<QStyle> style(Jorv::UI::StandardPainter()->CreateStyle());
    const int scroll = style->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int rowsTop = 6 + 2 * r + 6 + r + 2;
    // Just left of the scroll bar, near the right end of the rows.
    const int x = size.width() - 6 - scroll - 3;
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(image.pixelColor(x, rowsTop + n * r + r / 2),
                  n % 2 ? palette(QPalette::AlternateBase) : palette(QPalette::Base))
            << "row " << n;
    }
    const int barTop = 6 + 2 * r + 6;
    const int barHeight = size.height() - 6 - barTop;
    const int barX = size.width() - 6 - scroll / 2 - 1;
    // With r = 20 the bar starts at 52 and is 122 high. Shares 0.3 and 0.5 give y = 88 and 113,
    // both inside the thumb; 0.1 and 0.85 give 64 and 155, above and below it.
    const auto at = [&](double share) { return image.pixelColor(barX, barTop + int(barHeight * share)); };
    EXPECT_EQ(at(0.3), at(0.5));
    EXPECT_NE(at(0.4), at(0.1));
    EXPECT_NE(at(0.4), at(0.85));
}

} // namespace
