/*
 * Maps the program's image names to icon theme names, draws them at the size their resource name
 * ends with, and turns their dark strokes light for dark windows. A resource name is first split
 * into image name and size, then looked up without regard to case in a hash built from the table,
 * and only then drawn from the theme. The search paths and the fallback theme are set up before
 * the first such lookup. Two icon engines wrap a QIcon: one chooses light or dark strokes at each
 * request for a pixmap, the other puts off making the icon until it is needed. They can be nested
 * without making the icon early.
 */
#include "UI/ProgramGlyphs.h"

#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPixmapCache>

#include <algorithm>
#include <optional>
#include <utility>

namespace Jorv::UI {

// A glyph resource name ends with its size, so "pngCopy_24" is the 24-pixel form of
// "pngCopy"; variants ("_d", "_h") are no glyph names, and the image tools derive them
// from the plain glyph. The table lists every image name of the actions, menus, the
// schema tree and the record navigator.

namespace {

struct TGlyphName
{
    const char *ImageName;
    const char *IconName;
};

// Several image names may share an icon name, but an image name must be unique even when case is
// ignored. An icon name that no theme in the search has still counts as a glyph, and
// RenderProgramGlyph then gives a fully transparent image for it.
constexpr TGlyphName programGlyphNames[] = {
    {"pngApply", "dialog-ok-apply"},
    {"pngBeginTransaction", "media-playback-start"},
    {"pngBrowseExtensions", "document-preview"},
    {"pngCancel", "dialog-cancel"},
    {"pngChart", "office-chart-bar"},
    {"pngCheckForNewVersion", "update-none"},
    {"pngClear", "edit-clear"},
    {"pngCloseSQLTab", "tab-close"},
    {"pngColumns", "object-columns"},
    {"pngCommentText", "edit-comment"},
    {"pngCommit", "dialog-ok-apply"},
    {"pngConvertToStrict", "document-encrypted"},
    {"pngCopy", "edit-copy"},
    {"pngCut", "edit-cut"},
    {"pngDatabaseAccessError", "dialog-error"},
    {"pngDatabaseBusy", "chronometer"},
    {"pngDatabaseCheck", "tools-check-spelling"},
    {"pngDatabaseConnected", "server-database"},
    {"pngDatabaseRefresh", "view-refresh"},
    {"pngDatabaseReopen", "document-open-recent"},
    {"pngDatabaseVacuum", "run-build-clean"},
    {"pngDecreaseFontSize", "zoom-out"},
    {"pngDeleteItem", "edit-delete"},
    {"pngEmptyTable", "edit-clear-history"},
    {"pngExecuteSQL", "media-playback-start"},
    {"pngExplainQueryPlan", "view-process-tree"},
    {"pngFileAttach", "mail-attachment"},
    {"pngFileClose", "document-close"},
    {"pngFileCloseAll", "tab-close-other"},
    {"pngFileDetach", "edit-link"},
    {"pngFileExit", "application-exit"},
    {"pngFileLoadExtension", "plugins"},
    {"pngFileNew", "document-new"},
    {"pngFileOpen", "document-open"},
    {"pngFind", "edit-find"},
    {"pngFindNext", "go-down"},
    {"pngFindPrev", "go-up"},
    {"pngFormatSQL", "format-indent-more"},
    {"pngGenerateRandomData", "roll"},
    {"pngHelpAbout", "help-about"},
    {"pngHelpContents", "help-contents"},
    {"pngHexEditor", "format-text-code"},
    {"pngImageEditor", "image-x-generic"},
    {"pngIncreaseFontSize", "zoom-in"},
    {"pngIndexes", "database-index"},
    {"pngLoadSQLScript", "document-open"},
    {"pngNavAppend", "list-add"},
    {"pngNavCancel", "dialog-cancel"},
    {"pngNavDelete", "edit-delete"},
    {"pngNavEdit", "document-edit"},
    {"pngNavFilter", "view-filter"},
    {"pngNavFirst", "go-first"},
    {"pngNavGotoBookmark", "go-jump"},
    {"pngNavInsert", "edit-table-insert-row-above"},
    {"pngNavLast", "go-last"},
    {"pngNavNext", "go-next"},
    {"pngNavNextPage", "go-next-view-page"},
    {"pngNavPost", "dialog-ok-apply"},
    {"pngNavPrior", "go-previous"},
    {"pngNavPriorPage", "go-previous-view-page"},
    {"pngNavRefresh", "view-refresh"},
    {"pngNavSaveBookmark", "bookmark-new"},
    {"pngNewSQLTab", "tab-new"},
    {"pngNewTable", "insert-table"},
    {"pngNewView", "view-form"},
    {"pngNewVirtualTable", "code-class"},
    {"pngPaste", "edit-paste"},
    {"pngQueryHistory", "view-history"},
    {"pngRecordEditor", "document-edit"},
    {"pngReindexAllTables", "database-index"},
    {"pngReindexTable", "database-index"},
    {"pngReleaseSavepoint", "bookmark-remove"},
    {"pngRenameDatabase", "edit-rename"},
    {"pngRenameTable", "edit-rename"},
    {"pngReplace", "edit-find-replace"},
    {"pngRollback", "edit-undo"},
    {"pngRollbackToSavepoint", "document-revert"},
    {"pngSavepoint", "bookmark-new"},
    {"pngSaveSQLScript", "document-save"},
    {"pngSelectAll", "edit-select-all"},
    {"pngSelectColumns", "object-columns"},
    {"pngSendFeedback", "mail-message-new"},
    {"pngSetCellsToNull", "edit-clear"},
    {"pngSetCellsToValue", "edit-table-insert-row-below"},
    {"pngSQLiteHomepage", "go-home"},
    {"pngSQLiteOnlineHelp", "help-contextual"},
    {"pngStelvaneHomepage", "go-home"},
    {"pngStopQuery", "process-stop"},
    {"pngTab", "tab-duplicate"},
    {"pngTable", "table"},
    {"pngTables", "folder-database"},
    {"pngTextEditor", "draw-text"},
    {"pngToolsOptions", "configure"},
    {"pngTree", "view-list-tree"},
    {"pngTrigger", "code-function"},
    {"pngUnloadExtension", "list-remove"},
    {"pngView", "view-form"},
    {"pngViews", "folder-database"},
    {"pngViewSQLResults", "view-calendar-list"},
    {"pngVirtualTable", "code-class"},
    {"pngVirtualTables", "folder-database"},
};

// The hash is built on the first call and kept. Its keys are lower case, so a lookup must lower
// its name first, as GlyphIconName does.
const QHash<QString, QString> &glyphIconNames()
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> map;
        for (const TGlyphName &entry : programGlyphNames)
            map.insert(QString::fromLatin1(entry.ImageName).toLower(), QString::fromLatin1(entry.IconName));
        return map;
    }();
    return names;
}

// "pngCopy_24" gives "pngCopy" and 24; false when the name does not end in "_" and digits.
bool splitGlyphResourceName(const QString &resourceName, QString &imageName, int &size)
{
    // The last underscore counts: "pngCopy_24_d" fails because "d" is no number, while
    // "pngCopy_d_24" splits into "pngCopy_d" and 24 and then fails in the table. An underscore in
    // first place would leave an empty image name and is refused along with a missing one.
    const qsizetype underscore = resourceName.lastIndexOf(u'_');
    if (underscore <= 0)
        return false;
    bool ok = false;
    size = resourceName.mid(underscore + 1).toInt(&ok);
    // The upper limit bounds the image a name can ask for: 512 by 512 pixels at 4 bytes each is 1
    // MiB. On failure size may already have changed, but imageName has not.
    if (!ok || size < 1 || size > 512)
        return false;
    imageName = resourceName.left(underscore);
    return true;
}

// A grey dark enough to be a glyph's stroke: the theme's text colour (#232629), its
// hot shade, and the anti-aliased edges of both. Greys from the light half (disabled
// glyphs, fills) and coloured pixels are no strokes.
bool IsDarkStroke(QRgb pixel)
{
    const int high = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    const int low = std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    // For #232629 the highest channel is 41 and the lowest 35, so it passes. #707070 fails as its
    // channels are 112, and a dark red such as #600000 fails by its spread of 96.
    return qAlpha(pixel) > 0 && high < 112 && high - low < 32;
}

// Mirrors a stroke's grey around the middle, so that #232629 becomes #EFF0F1, the
// text colour of the theme's dark variant.
int LightStrokeChannel(int channel)
{
    // A channel of 35 becomes 239; below 19 the clamp holds the result at 255. Stroke channels are
    // at most 111, so they come out at 163 or more, and a glyph already turned light is not
    // changed by a second pass.
    return std::clamp(274 - channel, 0, 255);
}

class TSkinAwareIconEngine : public QIconEngine
{
public:
    explicit TSkinAwareIconEngine(const QIcon &icon) : FIcon(icon) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The pixmap is requested in device pixels: a 16 by 16 rect on a device with ratio 2 asks
        // for 32 by 32.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, drawn);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap plain = FIcon.pixmap(size, mode, state);
        // The palette is read at each request, so a change of skin takes effect at the next paint
        // with the same icon.
        if (plain.isNull() || !GlyphsDrawnForDarkBackground())
            return plain;
        // The cache key follows the plain pixmap's content, so each size, mode and state gets its
        // own light form. An entry the cache has dropped is simply computed again.
        const QString key = QStringLiteral("stelvane-dark-glyph-%1").arg(plain.cacheKey());
        QPixmap light;
        if (!QPixmapCache::find(key, &light)) {
            light = QPixmap::fromImage(GlyphForDarkBackground(plain.toImage()));
            light.setDevicePixelRatio(plain.devicePixelRatio());
            QPixmapCache::insert(key, light);
        }
        return light;
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return FIcon.actualSize(size, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return FIcon.availableSizes(mode, state);
    }

    void addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state) override
    {
        FIcon.addPixmap(pixmap, mode, state);
    }

    bool isNull() override { return FIcon.isNull(); }
    QString key() const override { return QStringLiteral("TSkinAwareIconEngine"); }
    QIconEngine *clone() const override { return new TSkinAwareIconEngine(FIcon); }

private:
    QIcon FIcon;
};

// Every request that needs the real icon goes through Made, which runs the maker on first use and
// keeps the result.
class TDeferredIconEngine : public QIconEngine
{
public:
    explicit TDeferredIconEngine(std::function<QIcon()> make) : FMake(std::move(make)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        Made().paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return Made().pixmap(size, mode, state);
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return Made().actualSize(size, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Made().availableSizes(mode, state);
    }

    void addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state) override
    {
        Made().addPixmap(pixmap, mode, state);
    }

    // Answers without making the icon, as a mere null check would otherwise defeat the delay. Once
    // the icon is made, the answer is its own.
    bool isNull() override { return FIcon ? FIcon->isNull() : false; }
    QString key() const override { return QStringLiteral("TDeferredIconEngine"); }
    // The copy takes the maker along with any icon already made. A copy taken earlier runs the
    // maker for itself, so the maker must bear being called more than once.
    QIconEngine *clone() const override { return new TDeferredIconEngine(*this); }

private:
    QIcon &Made()
    {
        if (!FIcon)
            FIcon = FMake();
        return *FIcon;
    }

    // Kept after the icon is made, so whatever it captures must stay valid as long as the engine
    // or a copy of it lives.
    std::function<QIcon()> FMake;
    // Empty means not made yet, which differs from a made but null icon: a maker that returns a
    // null icon is not called again.
    std::optional<QIcon> FIcon;
};

} // namespace

QIcon DeferredIcon(std::function<QIcon()> make)
{
    return QIcon(new TDeferredIconEngine(std::move(make)));
}

QImage GlyphForDarkBackground(const QImage &glyph)
{
    // The format is not premultiplied, so the stroke test sees true colours. Premultiplied, white
    // at alpha 64 would read as a grey of 64 and pass for a dark stroke. The source image is left
    // as it was.
    QImage light = glyph.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < light.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(light.scanLine(y));
        for (int x = 0; x < light.width(); ++x)
            if (IsDarkStroke(line[x]))
                line[x] = qRgba(LightStrokeChannel(qRed(line[x])), LightStrokeChannel(qGreen(line[x])),
                                LightStrokeChannel(qBlue(line[x])), qAlpha(line[x]));
    }
    return light;
}

bool GlyphsDrawnForDarkBackground()
{
    // Lightness is the mean of the highest and lowest channel: a window of #232629 gives 38 and
    // counts as dark, one of #EFF0F1 gives 240.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

QIcon SkinAwareIcon(const QIcon &icon)
{
    // A deferred icon not yet made is not null here, so it is wrapped without being made.
    if (icon.isNull())
        return icon;
    return QIcon(new TSkinAwareIconEngine(icon));
}

QString GlyphIconName(const QString &imageName)
{
    return glyphIconNames().value(imageName.toLower());
}

bool IsProgramGlyph(const QString &resourceName)
{
    QString imageName;
    int size = 0;
    // Accepts the same names as RenderProgramGlyph, but draws nothing and leaves the icon theme
    // alone.
    return splitGlyphResourceName(resourceName, imageName, size) && !GlyphIconName(imageName).isEmpty();
}

void InstallProgramIconTheme()
{
    // The static's initialiser runs once, so theme settings changed afterwards are not overwritten
    // by later calls.
    static const bool installed = [] {
        QStringList paths = QIcon::themeSearchPaths();
        // The bundled path goes last, behind the search paths already set.
        if (!paths.contains(QStringLiteral(":/rcdata/icons")))
            paths << QStringLiteral(":/rcdata/icons");
        QIcon::setThemeSearchPaths(paths);
        QIcon::setFallbackThemeName(QStringLiteral("breeze"));
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(QStringLiteral("breeze"));
        return true;
    }();
    (void)installed;
}

bool RenderProgramGlyph(const QString &resourceName, QImage &glyph)
{
    QString imageName;
    int size = 0;
    if (!splitGlyphResourceName(resourceName, imageName, size))
        return false;
    const QString iconName = GlyphIconName(imageName);
    if (iconName.isEmpty())
        return false;
    // Must come before fromTheme, or the first lookup would miss the bundled icons.
    InstallProgramIconTheme();
    const QIcon icon = QIcon::fromTheme(iconName);
    // Exactly the size asked for, centred, whatever size the theme draws.
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; the fill also gives the transparent margins, and the
    // whole result when the icon is null.
    image.fill(Qt::transparent);
    if (!icon.isNull()) {
        const QPixmap pixmap = icon.pixmap(QSize(size, size), 1.0);
        QPainter painter(&image);
        // A 32 by 16 pixmap for size 24 is scaled to 24 by 12 and drawn at (0, 6).
        const QSize drawn = pixmap.size().scaled(size, size, Qt::KeepAspectRatio);
        painter.drawPixmap(QRect(QPoint((size - drawn.width()) / 2, (size - drawn.height()) / 2), drawn), pixmap);
    }
    // The strokes are still those for a light window; a caller with a dark one applies
    // GlyphForDarkBackground itself.
    glyph = image;
    return true;
}

} // namespace Jorv::UI
