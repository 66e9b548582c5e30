/*
 * Checks TImageTools against grey levels and positions worked out by hand and, in the first
 * thumbnail test, against ImageMagick, which makes the source files and identifies the results.
 * The variant and sizing tests are table-driven: one test body runs for each row, and the row's
 * name ends the test's name. The others build small images whose expected pixels can be read off a
 * coordinate. Several tests pass the same result image or list to one call after another, so the
 * order of their calls matters.
 */
#include "ImageToolsTestSupport.h"

#include "System/Platform/Exception.h"
#include "UI/ImageTools.h"

#include <QPainter>

#include <functional>

using namespace Jorv::UI;
using namespace ImageToolsTest;
using namespace Qt::StringLiterals;

namespace {

// Gives an empty string when no Jorv::System::Exception was raised, so comparing with an expected
// message fails both for a missing error and for a wrong one. Exceptions of other types pass
// through.
QString ImageToolsErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Jorv::System::Exception &error) {
        return error.Message();
    }
    return QString();
}

// --- disabled and hot variants ------------------------------------------------------

enum TImageToolsVariant { vaDisabled, vaHot };

struct TImageToolsVariantCase
{
    const char *Name;
    QImage::Format Format;
    TImageToolsVariant Variant;
    int Channel; // of an opaque grey pixel
    int Expected;
};

class ImageToolsVariants : public testing::TestWithParam<TImageToolsVariantCase>
{
};

// A 2 x 2 bitmap: the tested grey at the top right, fuchsia at the bottom left, which
// makes fuchsia the transparent colour of the 8- and 24-bit forms.
QImage ImageToolsProbe(QImage::Format format, int channel)
{
    // Drawn in ARGB32 and converted last, because setPixel takes a colour table index instead of a
    // colour on an 8-bit image. qRgb sets alpha to 255, so transparency plays no part in the
    // expected greys.
    QImage argb(2, 2, QImage::Format_ARGB32);
    argb.fill(qRgb(0, 0, 0));
    argb.setPixel(1, 0, qRgb(channel, channel, channel));
    argb.setPixel(0, 1, qRgb(255, 0, 255));
    return argb.convertToFormat(format);
}

TEST_P(ImageToolsVariants, GiveTheGreyOfTheirFormula)
{
    const TImageToolsVariantCase &c = GetParam();
    const QImage source = ImageToolsProbe(c.Format, c.Channel);
    ASSERT_EQ(source.format(), c.Format);
    TImageTools tools;
    QImage result;
    if (c.Variant == vaDisabled)
        tools.MakeDisabled(source, result);
    else
        tools.MakeHot(source, result);
    EXPECT_EQ(result.format(), c.Format);
    EXPECT_EQ(result.pixel(1, 0), qRgb(c.Expected, c.Expected, c.Expected));
    // The 32-bit form has alpha instead of a transparent colour, so its fuchsia pixel is an
    // ordinary one and is not checked.
    if (source.depth() < 32)
        EXPECT_EQ(result.pixel(0, 1), qRgb(255, 0, 255)) << "the transparent colour changed";

    // In place, as the resource loader derives its variants.
    QImage inPlace = source;
    // Source and result are the same object here: a variant that reset its result before reading
    // the source would lose the pixels and differ from the one computed above.
    if (c.Variant == vaDisabled)
        tools.MakeDisabled(inPlace, inPlace);
    else
        tools.MakeHot(inPlace, inPlace);
    EXPECT_EQ(inPlace, result);
}

// Disabled in 24 bits is (sum of the channels + 255) / 4: black gives 63.75, so 64. In 32 bits it
// is alpha x (sum + 765) / 1530: opaque black gives 255 x 765 / 1530 = 127.5, which goes to the
// even 128, and white gives 255. The hot rows expect 128 to darken differently in 24 and 32 bits,
// to 86 and 96, white to stay white, and a dark grey to stop at 0 instead of wrapping round.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageToolsVariants,
    testing::Values(
        TImageToolsVariantCase{"DisabledBlack24", QImage::Format_RGB888, vaDisabled, 0, 64},
        TImageToolsVariantCase{"DisabledBlack32", QImage::Format_ARGB32, vaDisabled, 0, 128},
        TImageToolsVariantCase{"DisabledBlackIndexed", QImage::Format_Indexed8, vaDisabled, 0,
                               64},
        TImageToolsVariantCase{"DisabledWhite32", QImage::Format_ARGB32, vaDisabled, 255, 255},
        // (3 + 255) / 4 = 64.5 and 255 x (18 + 765) / 1530 = 130.5 go to the even neighbour.
        TImageToolsVariantCase{"DisabledHalfToEven24", QImage::Format_RGB888, vaDisabled, 1, 64},
        TImageToolsVariantCase{"DisabledHalfToEven32", QImage::Format_ARGB32, vaDisabled, 6,
                               130},
        TImageToolsVariantCase{"Hot128With24", QImage::Format_RGB888, vaHot, 128, 86},
        TImageToolsVariantCase{"Hot128With32", QImage::Format_ARGB32, vaHot, 128, 96},
        TImageToolsVariantCase{"Hot255With24", QImage::Format_RGB888, vaHot, 255, 255},
        TImageToolsVariantCase{"Hot255With32", QImage::Format_ARGB32, vaHot, 255, 255},
        TImageToolsVariantCase{"Hot129With32", QImage::Format_ARGB32, vaHot, 129, 98},
        TImageToolsVariantCase{"HotDarkClampsAt0With24", QImage::Format_RGB888, vaHot, 40, 0}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(ImageToolsVariant, AlphaScalesTheDisabledGreyAndOtherFormatsAreRefused)
{
    TImageTools tools;
    QImage half(1, 1, QImage::Format_ARGB32);
    half.setPixel(0, 0, qRgba(0, 0, 0, 100));
    QImage result;
    tools.MakeDisabled(half, result);
    // 100 x 765 / 1530 = 50, alpha unchanged.
    EXPECT_EQ(result.pixel(0, 0), qRgba(50, 50, 50, 100));

    const QImage mono(4, 4, QImage::Format_Mono);
    EXPECT_THROW(tools.MakeDisabled(mono, result), Jorv::System::EAssertionFailed);
    EXPECT_THROW(tools.MakeHot(QImage(4, 4, QImage::Format_RGB16), result),
                 Jorv::System::EAssertionFailed);
}

// --- thumbnails ------------------------------------------------------------------------

TEST(ImageToolsThumbnail, OnlyPicturesLargerThan200BothWaysGetABitmapThumbnail)
{
    TMagickFolder folder;
    TImageTools tools;
    const QByteArray wide = TMagickFolder::Read(
        folder.Make(u"wide.jpg"_s, {u"-size"_s, u"1000x150"_s, u"gradient:red-blue"_s}));
    // 1000 x 150 is wide enough but not high enough; the marker text shows that a refused picture
    // leaves dest alone.
    QByteArray dest("untouched");
    EXPECT_FALSE(tools.MakeThumbnail(wide, dest));
    EXPECT_EQ(dest, QByteArray("untouched"));

    // JPEGs are scaled while they are decoded, the others after.
    for (const QString &name : {u"large.png"_s, u"large.jpg"_s}) {
        // The longer side comes down to 200: the scale is 200 / 1000 = 0.2, so 1000 x 400 becomes
        // 200 x 80.
        const QByteArray large = TMagickFolder::Read(
            folder.Make(name, {u"-size"_s, u"1000x400"_s, u"gradient:red-blue"_s}));
        ASSERT_TRUE(tools.MakeThumbnail(large, dest)) << name.toStdString();
        const QString thumb = folder.Path(name + u".thumb"_s);
        TMagickFolder::Write(thumb, dest);
        // BMP, or BMP3 for a file with the 40-byte header.
        EXPECT_TRUE(TMagickFolder::Identify(thumb, u"%m"_s).startsWith(u"BMP"_s));
        EXPECT_EQ(TMagickFolder::Identify(thumb, u"%w %h"_s), u"200 80"_s) << name.toStdString();
        // The gradient runs from top to bottom: red above, blue below.
        const QImage image = QImage::fromData(dest, "BMP");
        // Row 2 of 80 still has about 255 x 77 / 79 = 249 of red, and row 77 as much blue; the
        // limit of 200 leaves room for JPEG loss and smoothing.
        EXPECT_GT(qRed(image.pixel(100, 2)), 200);
        EXPECT_GT(qBlue(image.pixel(100, 77)), 200);
    }

    // A TIFF is recognised but no supported picture.
    const QByteArray tiff = TMagickFolder::Read(
        folder.Make(u"large.tif"_s, {u"-size"_s, u"1000x400"_s, u"xc:red"_s}));
    EXPECT_FALSE(tools.MakeThumbnail(tiff, dest));
}

TEST(ImageToolsThumbnail, ASmallSourceIsCentredUnscaledAndALargeOneFitted)
{
    TImageTools tools;
    QImage small(50, 20, QImage::Format_ARGB32);
    small.fill(Qt::red);
    TPicture picture;
    // 50 x 20 in a 100 x 100 box starts at (100 - 50) / 2 = 25 and (100 - 20) / 2 = 40, so red
    // covers x 25 to 74 and y 40 to 59.
    tools.CreateThumbnail(small, picture, 100, 100, RGBColor(0, 0, 255));
    const QImage &t = picture.Graphic();
    ASSERT_EQ(t.size(), QSize(100, 100));
    EXPECT_EQ(t.pixel(25, 40), qRgb(255, 0, 0));
    EXPECT_EQ(t.pixel(74, 59), qRgb(255, 0, 0));
    // Each point lies one pixel beyond a different side, which together with the two corners above
    // pins both position and size.
    for (const QPoint outside : {QPoint(24, 40), QPoint(25, 39), QPoint(75, 59), QPoint(74, 60)})
        EXPECT_EQ(t.pixel(outside), qRgb(0, 0, 255)) << outside.x() << "," << outside.y();

    // 300 x 100 into 90 x 90: 90 x 30 at (0, 30).
    QImage wide(300, 100, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    // The scale is the smaller of 90 / 300 and 90 / 100. The same picture is filled again, so
    // Graphic() is asked anew below instead of reading through t.
    tools.CreateThumbnail(wide, picture, 90, 90, RGBColor(0, 0, 255));
    EXPECT_EQ(picture.Graphic().pixel(0, 30), qRgb(255, 0, 0));
    EXPECT_EQ(picture.Graphic().pixel(89, 59), qRgb(255, 0, 0));
    EXPECT_EQ(picture.Graphic().pixel(0, 29), qRgb(0, 0, 255));
    EXPECT_EQ(picture.Graphic().pixel(89, 60), qRgb(0, 0, 255));
}

// --- finding and adding glyphs -------------------------------------------------------------

TEST(ImageToolsGlyphs, AMatchNeedsAtLeast99PercentOfThePixels)
{
    TImageTools tools;
    QImage glyph(16, 16, QImage::Format_ARGB32);
    glyph.fill(qRgb(30, 60, 90));
    TImageList list(16, 16);
    QImage other = glyph;
    other.fill(qRgb(200, 0, 0));
    // The wrong image goes first, so index 1 shows that the search moves on past a mismatch.
    list.Add(other);
    list.Add(glyph);
    EXPECT_EQ(tools.FindImageIndex(&list, glyph), 1);

    // 251 of 256 pixels are 98 %, 254 are 99 %.
    QImage changed = glyph;
    for (int x = 0; x < 5; ++x)
        changed.setPixel(x, 0, qRgb(0, 0, 0));
    EXPECT_EQ(tools.FindImageIndex(&list, changed), -1);
    QImage nearly = glyph;
    nearly.setPixel(0, 0, qRgb(0, 0, 0));
    nearly.setPixel(1, 0, qRgb(0, 0, 0));
    EXPECT_EQ(tools.FindImageIndex(&list, nearly), 1);

    EXPECT_EQ(tools.FindImageIndex(nullptr, glyph), -1);
    EXPECT_EQ(tools.FindImageIndex(&list, QImage()), -1);
}

// Converts to ARGB32 because == on QImage also compares the format: equal pixels in another format
// would count as different. An unknown name gives a null image.
QImage ImageToolsResource(const QString &name)
{
    QImage image(u":/rcdata/"_s + name + u".png"_s);
    return image.convertToFormat(QImage::Format_ARGB32);
}

TEST(ImageToolsGlyphs, AHotGlyphIsTheShippedOneElseDerived)
{
    TImageTools tools;
    TImageList hot(16, 16);
    hot.SetMode(QIcon::Active);
    // Names are looked up without regard to case, and the list's width comes first.
    EXPECT_EQ(tools.AddImageToImageList(hot, u"PNGIMAGETOOLSGLYPH"_s, itHot), 0);
    EXPECT_EQ(hot.Image(0), ImageToolsResource(u"pngImageToolsGlyph_16_h"_s));

    EXPECT_EQ(tools.AddImageToImageList(hot, u"pngImageToolsPlain"_s, itHot), 1);
    QImage derived;
    // No shipped hot image is expected for this name, so the entry has to equal the 16-wide normal
    // image run through MakeHot.
    tools.MakeHot(ImageToolsResource(u"pngImageToolsPlain_16"_s), derived);
    EXPECT_EQ(hot.Image(1), derived);

    // A full resource name serves as well.
    TImageList normal(24, 24);
    EXPECT_EQ(tools.AddImageToImageList(normal, u"pngImageToolsGlyph_16"_s, itNormal), 0);
    EXPECT_EQ(normal.Image(0).size(), QSize(24, 24));

    // An empty name is answered with -1, an unknown one with an exception; neither may add an
    // entry, so the count stays at 2.
    EXPECT_EQ(tools.AddImageToImageList(hot, QString(), itHot), -1);
    EXPECT_EQ(ImageToolsErrorOf([&] { tools.AddImageToImageList(hot, u"pngNoSuch"_s, itHot); }),
              u"Image not found: pngNoSuch"_s);
    EXPECT_EQ(hot.Count(), 2);
    QImage bitmap;
    EXPECT_THROW(tools.LoadBitmapFromRCData(bitmap, u"pngNoSuch_16"_s), EResNotFound);
}

// --- combining ---------------------------------------------------------------------------

TEST(ImageToolsCombining, CompositesLineUpTheirVariantsAndOverlaysKeepTheSourceBelow)
{
    TImageTools tools;
    QImage normal(4, 3, QImage::Format_ARGB32);
    normal.fill(qRgb(0, 0, 0));
    QImage composite;
    // Three parts of 4 columns stand side by side. Column 4 begins the second, where opaque black
    // has become the disabled 128; column 11 ends the third.
    tools.SimpleToCompositeImage(normal, composite);
    ASSERT_EQ(composite.size(), QSize(12, 3));
    EXPECT_EQ(composite.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(composite.pixel(4, 0), qRgb(128, 128, 128));
    EXPECT_EQ(composite.pixel(11, 2), qRgb(0, 0, 0));
    // composite still holds the 12 x 3 image, so this shows that one missing part empties the
    // result instead of leaving the old one.
    tools.MakeCompositeImage(QImage(), normal, normal, composite);
    EXPECT_TRUE(composite.isNull());

    QImage source(3, 3, QImage::Format_RGB888);
    source.fill(qRgb(10, 20, 30));
    QImage overlay(3, 3, QImage::Format_RGB888);
    overlay.fill(qRgb(255, 0, 255));
    overlay.setPixel(1, 1, qRgb(1, 2, 3));
    QImage dest;
    // Fuchsia, at the overlay's bottom left, is its transparent colour, so just the centre pixel
    // covers the source.
    tools.OverlayImages(source, overlay, dest);
    EXPECT_EQ(dest.pixel(1, 1), qRgb(1, 2, 3));
    EXPECT_EQ(dest.pixel(0, 2), qRgb(10, 20, 30));

    const QImage tall(2, 5, QImage::Format_RGB888);
    EXPECT_EQ(ImageToolsErrorOf([&] { tools.CombineImages(normal, tall, dest); }),
              u"Image heights differ"_s);
    EXPECT_EQ(ImageToolsErrorOf([&] { tools.OverlayImages(source, tall, dest); }),
              u"Image sizes differ"_s);
    // A null first image is no height mismatch: the result takes the size of the other one.
    tools.CombineImages(QImage(), tall, dest);
    EXPECT_EQ(dest.size(), tall.size());
}

TEST(ImageToolsErrors, AThumbnailBoxNeedsPositiveSides)
{
    TImageTools tools;
    TPicture picture;
    const QImage source(4, 4, QImage::Format_ARGB32);
    // Just one side is 0 in each call, which ties each message to its own check.
    EXPECT_EQ(ImageToolsErrorOf([&] { tools.CreateThumbnail(source, picture, 0, 10, 0); }),
              u"Cannot create thumbnail: invalid width"_s);
    EXPECT_EQ(ImageToolsErrorOf([&] { tools.CreateThumbnail(source, picture, 10, 0, 0); }),
              u"Cannot create thumbnail: invalid height"_s);
}

// --- sizing an image control -----------------------------------------------------------

struct TImageToolsFitCase
{
    const char *Name;
    TImageFitMode Mode;
    QSize Picture; // empty: no graphic
    QRect Bounds;
    QRect Expected;
    bool Stretch;
};

class ImageToolsFit : public testing::TestWithParam<TImageToolsFitCase>
{
};

TEST_P(ImageToolsFit, PlacesTheControl)
{
    const TImageToolsFitCase &c = GetParam();
    QWidget parent;
    parent.resize(500, 400);
    auto *image = new TImage(&parent);
    if (!c.Picture.isEmpty()) {
        QImage graphic(c.Picture, QImage::Format_ARGB32);
        graphic.fill(Qt::green);
        image->Picture().SetBitmap(graphic);
    }
    // No row expects this geometry, so a ResizeImage that did nothing would be noticed.
    image->setGeometry(7, 7, 7, 7);
    TImageTools().ResizeImage(*image, c.Bounds, c.Mode);
    EXPECT_EQ(image->geometry(), c.Expected);
    EXPECT_EQ(image->Stretch(), c.Stretch);
    // Alignment to the parent is why imStretch disregards the bounds: its row passes 10 x 10 and
    // expects the parent's full 500 x 400.
    EXPECT_EQ(image->AlignClient(), c.Mode == imStretch);
}

// FitWindowTall: the width is 100 x 40 / 30 = 133 and the left edge (200 - 133) / 2 = 33.5, cut to
// 33. FitWindowWide: 200 x 30 is less than 100 x 400, so the width limits; the height is 200 x 30
// / 400 = 15 and the top 85 / 2 = 42.5, cut to 42. FitWidth lets the height overflow: 100 x 80 /
// 40 = 200 puts the top at (100 - 200) / 2 = -50.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageToolsFit,
    testing::Values(
        TImageToolsFitCase{"Normal", imNormal, {40, 30}, {10, 10, 200, 100}, {0, 0, 40, 30}, false},
        // 200 x 30 > 100 x 40: limited by the height, centred, R's origin ignored.
        TImageToolsFitCase{"FitWindowTall", imFitWindow, {40, 30}, {10, 10, 200, 100},
                           {33, 0, 133, 100}, true},
        TImageToolsFitCase{"FitWindowWide", imFitWindow, {400, 30}, {0, 0, 200, 100},
                           {0, 42, 200, 15}, true},
        TImageToolsFitCase{"FitWidthTallerThanBounds", imFitWidth, {40, 80}, {0, 0, 100, 100},
                           {0, -50, 100, 200}, true},
        TImageToolsFitCase{"FitWindowWithoutGraphic", imFitWindow, {}, {0, 0, 100, 100},
                           {0, 0, 0, 0}, true},
        TImageToolsFitCase{"StretchFillsTheParent", imStretch, {40, 30}, {0, 0, 10, 10},
                           {0, 0, 500, 400}, true}),
    [](const auto &info) { return std::string(info.param.Name); });

} // namespace
