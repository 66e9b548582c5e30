#include "UI/ImageToolsIntf.h"
#include "UI/ProgramGlyphs.h"

#include <QIcon>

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
            const QString resource = QString::fromLatin1(name) + u'_' + QString::number(size);
            QImage glyph;
            ASSERT_NO_THROW(ImageTools()->LoadBitmapFromRCData(glyph, resource)) << resource.toStdString();
            EXPECT_EQ(glyph.size(), QSize(size, size)) << resource.toStdString();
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
    EXPECT_EQ(GlyphIconName(QStringLiteral("pngfileopen")), QStringLiteral("document-open"));

    QImage untouched(3, 3, QImage::Format_ARGB32);
    EXPECT_THROW(ImageTools()->LoadBitmapFromRCData(untouched, QStringLiteral("pngNoSuchCommand_16")),
                 EResNotFound);
}

TEST(ProgramGlyphsTest, TheBundledThemeIsTheFallbackOfTheDesktopsTheme)
{
    InstallProgramIconTheme();
    EXPECT_EQ(QIcon::fallbackThemeName(), QStringLiteral("breeze"));
    EXPECT_TRUE(QIcon::themeSearchPaths().contains(QStringLiteral(":/rcdata/icons")));
    EXPECT_FALSE(QIcon::fromTheme(QStringLiteral("document-open")).isNull());
}

} // namespace
