/*
 * Checks the program's glyphs from the image name to the painted icon. Sized names are loaded
 * through ImageTools() and examined by their pixels, and the names that must be refused are tried
 * as well. The recolouring for dark windows is first tested on single pixels, then through
 * SkinAwareIcon, which chooses the colours when a pixmap is requested. The icon theme and the
 * palette belong to the whole process, so tests that change them can affect those that run later.
 */
#include "UI/ImageToolsIntf.h"
#include "UI/ProgramGlyphs.h"

#include <QApplication>
#include <QIcon>
#include <QPalette>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace Jorv::UI;

namespace {

// Every image name the actions, menus and the schema tree use must draw at every size
// the bars and the tree ask for: a missing SVG in the bundled theme would leave a blank
// glyph (or, for the bars, fail the window), so each name is drawn and checked for ink.
const char *const programImageNames[] = {
    "pngFileNew", "pngFileOpen", "pngFileClose", "pngFileCloseAll", "pngRenameDatabase",
    "pngFileAttach", "pngFileExit", "pngDatabaseReopen", "pngTree", "pngTab",
    "pngDatabaseRefresh", "pngDatabaseCheck", "pngDatabaseVacuum", "pngReindexAllTables",
    "pngChart", "pngApply", "pngCancel", "pngFileLoadExtension", "pngUnloadExtension",
    "pngBrowseExtensions", "pngNewTable", "pngNewView", "pngNewVirtualTable", "pngRenameTable",
    "pngReindexTable", "pngConvertToStrict", "pngEmptyTable", "pngDeleteItem", "pngCopy",
    "pngPaste", "pngClear", "pngCut", "pngSelectAll", "pngRecordEditor", "pngTextEditor",
    "pngImageEditor", "pngHexEditor", "pngSetCellsToValue", "pngSetCellsToNull",
    "pngSelectColumns", "pngGenerateRandomData", "pngFind", "pngFindNext", "pngFindPrev",
    "pngReplace", "pngFormatSQL", "pngExecuteSQL", "pngExplainQueryPlan", "pngLoadSQLScript",
    "pngStopQuery", "pngNewSQLTab", "pngCloseSQLTab", "pngSaveSQLScript", "pngBeginTransaction",
    "pngCommit", "pngRollback", "pngSavepoint", "pngReleaseSavepoint", "pngRollbackToSavepoint",
    "pngCommentText", "pngIncreaseFontSize", "pngDecreaseFontSize", "pngToolsOptions",
    "pngHelpContents", "pngHelpAbout", "pngSQLiteHomepage", "pngSQLiteOnlineHelp",
    "pngStelvaneHomepage", "pngSendFeedback", "pngCheckForNewVersion",
    "pngDatabaseConnected", "pngDatabaseBusy", "pngDatabaseAccessError", "pngTables",
    "pngTable", "pngViews", "pngView", "pngVirtualTables", "pngVirtualTable", "pngColumns",
    "pngIndexes", "pngTrigger",
};

// Counts every pixel with an alpha above zero, so faint anti-aliased edges are ink too.
int opaquePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return count;
}

TEST(ProgramGlyphsTest, EveryImageNameDrawsAtEverySizeThroughTheImageTools)
{
    for (const char *name : programImageNames) {
        for (int size : {16, 24, 32, 48}) {
            // The size is part of the resource name, as in pngFileNew_16.
            const QString resource = QString::fromLatin1(name) + u'_' + QString::number(size);
            QImage glyph;
            // A load that throws ends the test here, because there is no glyph left to examine.
            // The size and ink checks below let the loop go on, so one run can report several bad
            // images.
            ASSERT_NO_THROW(ImageTools()->LoadBitmapFromRCData(glyph, resource)) << resource.toStdString();
            EXPECT_EQ(glyph.size(), QSize(size, size)) << resource.toStdString();
            // The limit grows with the side: a 16 pixel glyph needs at least 17 visible pixels, so
            // a stray dot or one full line does not pass as a drawing.
            EXPECT_GT(opaquePixels(glyph), size) << resource.toStdString() << " is blank";
        }
    }
}

TEST(ProgramGlyphsTest, OnlySizedNamesOfKnownImagesAreGlyphs)
{
    EXPECT_TRUE(IsProgramGlyph(QStringLiteral("pngFileOpen_16")));
    EXPECT_TRUE(IsProgramGlyph(QStringLiteral("PNGFILEOPEN_24"))); // names ignore case
    EXPECT_FALSE(IsProgramGlyph(QStringLiteral("pngFileOpen")));
    EXPECT_FALSE(IsProgramGlyph(QStringLiteral("pngFileOpen_16_d"))); // variants are derived
    EXPECT_FALSE(IsProgramGlyph(QStringLiteral("pngNoSuchCommand_16")));
    // The lookup of the icon name takes the image name without its size, and ignores case as well.
    EXPECT_EQ(GlyphIconName(QStringLiteral("pngfileopen")), QStringLiteral("document-open"));

    QImage untouched(3, 3, QImage::Format_ARGB32);
    // A name that is no glyph must raise an error instead of quietly giving an empty picture.
    EXPECT_THROW(ImageTools()->LoadBitmapFromRCData(untouched, QStringLiteral("pngNoSuchCommand_16")),
                 EResNotFound);
}

TEST(ProgramGlyphsTest, TheBundledThemeIsTheFallbackOfTheDesktopsTheme)
{
    InstallProgramIconTheme();
    // Qt turns to the fallback theme when the current theme lacks an icon, and finds themes
    // through the search paths, so both the name and the resource path have to be set.
    EXPECT_EQ(QIcon::fallbackThemeName(), QStringLiteral("breeze"));
    EXPECT_TRUE(QIcon::themeSearchPaths().contains(QStringLiteral(":/rcdata/icons")));
    EXPECT_FALSE(QIcon::fromTheme(QStringLiteral("document-open")).isNull());
}

// One pixel and the colour it must have on a dark background; equal values mean that it must stay
// as it is.
struct TStrokeCase
{
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char *Name;
    QRgb Pixel;
    QRgb OnDark;
};

class GlyphForDarkBackgroundTest : public testing::TestWithParam<TStrokeCase>
{};

TEST_P(GlyphForDarkBackgroundTest, DarkStrokesTurnLightAndEverythingElseStays)
{
    // This format does not premultiply the colours by alpha, so the edge pixel with alpha 90 is
    // stored and read back exactly.
    QImage glyph(1, 1, QImage::Format_ARGB32);
    glyph.setPixel(0, 0, GetParam().Pixel);
    EXPECT_EQ(GlyphForDarkBackground(glyph).pixel(0, 0), GetParam().OnDark);
}

// In the dark greys each channel c becomes 274 - c: 0x23 is 35 and gives 239, or 0xEF, and 26
// gives 248. Alpha is kept, as the edge with 90 shows. Darkness alone does not decide: the blue
// has a red channel of only 0x1D, yet it stays because it is a colour and not a near-grey.
INSTANTIATE_TEST_SUITE_P(
    Pixels, GlyphForDarkBackgroundTest,
    testing::Values(TStrokeCase{"ThemeText", qRgba(0x23, 0x26, 0x29, 255), qRgba(0xEF, 0xEC, 0xE9, 255)},
                    TStrokeCase{"AntiAliasedEdge", qRgba(0x23, 0x26, 0x29, 90), qRgba(0xEF, 0xEC, 0xE9, 90)},
                    TStrokeCase{"HotShade", qRgba(26, 28, 31, 255), qRgba(248, 246, 243, 255)},
                    TStrokeCase{"DisabledGrey", qRgba(146, 146, 146, 255), qRgba(146, 146, 146, 255)},
                    TStrokeCase{"WhiteFill", qRgba(255, 255, 255, 255), qRgba(255, 255, 255, 255)},
                    TStrokeCase{"DeleteRed", qRgba(0xDA, 0x44, 0x53, 255), qRgba(0xDA, 0x44, 0x53, 255)},
                    TStrokeCase{"DarkBlue", qRgba(0x1D, 0x49, 0x8F, 255), qRgba(0x1D, 0x49, 0x8F, 255)},
                    TStrokeCase{"Transparent", qRgba(0, 0, 0, 0), qRgba(0, 0, 0, 0)}),
    [](const testing::TestParamInfo<TStrokeCase> &info) { return std::string(info.param.Name); });

// The mean grey of a picture's visible pixels.
int meanInk(const QImage &image)
{
    qint64 sum = 0;
    qint64 count = 0;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) > 128) {
                // Only pixels with an alpha above 128 get here; the mean ignores alpha, so faint
                // edges would otherwise weigh as much as full strokes.
                sum += qGray(argb.pixel(x, y));
                ++count;
            }
    // Without any such pixel the result is -1, which no real grey can give, and the division by
    // zero is avoided.
    return count ? int(sum / count) : -1;
}

// The navigator's and the bars' icons follow the skin at paint time: the same icon
// object draws dark strokes on a light window, light ones on a dark window, and dark
// ones again once the light skin is back.
TEST(ProgramGlyphsTest, AGlyphIconIsDrawnForTheWindowColourOfTheMoment)
{
    QImage glyph;
    ImageTools()->LoadBitmapFromRCData(glyph, QStringLiteral("pngNavNext_16"));
    const QIcon icon = SkinAwareIcon(QIcon(QPixmap::fromImage(glyph)));
    const QPalette saved = QApplication::palette();

    QPalette light = saved;
    light.setColor(QPalette::Window, QColor(239, 239, 239));
    QApplication::setPalette(light);
    EXPECT_FALSE(GlyphsDrawnForDarkBackground());
    EXPECT_LT(meanInk(icon.pixmap(16).toImage()), 80);
    // On a light window the glyph passes through unchanged. Comparing images also compares their
    // formats, hence the conversion of the pixmap's image.
    EXPECT_EQ(icon.pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32), glyph);

    QPalette dark = saved;
    dark.setColor(QPalette::Window, QColor(0, 0, 0));
    QApplication::setPalette(dark);
    EXPECT_TRUE(GlyphsDrawnForDarkBackground());
    // A stroke in the theme's text colour has a grey of about 37, and of about 236 once turned
    // light, so the limits 80 and 180 lie clearly between the two.
    EXPECT_GT(meanInk(icon.pixmap(16).toImage()), 180);
    // A blank disabled picture would give -1 and fail here.
    EXPECT_GT(meanInk(icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage()), 0);

    // Going back catches a light-stroked pixmap that was kept from the dark palette.
    QApplication::setPalette(light);
    EXPECT_LT(meanInk(icon.pixmap(16).toImage()), 80);
    QApplication::setPalette(saved);
}

// A deferred icon is made once, on its first use, and its copies share what was made;
// before that it is not null, so that bars and menus take it as an icon.
TEST(ProgramGlyphsTest, ADeferredIconIsMadeOnceWhenFirstDrawn)
{
    QImage glyph;
    ImageTools()->LoadBitmapFromRCData(glyph, QStringLiteral("pngNavNext_16"));
    int made = 0;
    // The function captures glyph and made by reference, so both are declared before the icons
    // that may call it.
    const QIcon icon = SkinAwareIcon(DeferredIcon([&] {
        ++made;
        return QIcon(QPixmap::fromImage(glyph));
    }));
    const QIcon copy = icon;
    EXPECT_FALSE(icon.isNull());
    // Wrapping, copying and asking isNull() must not run the function.
    EXPECT_EQ(made, 0);
    // The first drawing goes through the copy and the later requests through the original, so a
    // count of 1 at the end proves that they share the result.
    EXPECT_EQ(copy.pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32), glyph);
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(16, 16)});
    EXPECT_EQ(icon.pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32), glyph);
    EXPECT_EQ(made, 1);
}

} // namespace
