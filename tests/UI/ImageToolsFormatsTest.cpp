/*
 * Checks how TImageTools recognises, loads and saves image formats, from files, streams, byte
 * arrays and BLOB fields. ImageToolsFiles makes one source picture with ImageMagick, converts it
 * to the format a test needs and takes ImageMagick's own decoding as the reference.
 * ImageToolsSignatures works on short hand-made byte strings instead, to pin which leading bytes,
 * and how many, make a format.
 */
#include "ImageToolsTestSupport.h"

#include "Data/DLFieldsTestSupport.h"
#include "Data/FieldClasses.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Stream.h"
#include "UI/ImageTools.h"

#include <QDataStream>

#include <cstring>

using namespace Jorv::UI;
using namespace ImageToolsTest;
using namespace Qt::StringLiterals;

namespace {

struct TImageToolsFileCase
{
    const char *Name;
    QString FileName;   // what convert writes; its suffix or prefix picks the format
    TImageFormat Format;
    // Separate from being loadable: TIFF is recognised and decodes here, yet counts as
    // unsupported.
    bool Supported;
    // JPEG gets 2 because decoders may round differently; 0 demands equal pixels.
    int Tolerance;      // per channel, against ImageMagick's own decoding
};

// The TEST_P cases and the TEST_F tests on this fixture run as separate suites, so the folder is
// made and deleted once for each. The TEST_F tests have no parameter and must not call GetParam.
class ImageToolsFiles : public testing::TestWithParam<TImageToolsFileCase>
{
protected:
    static void SetUpTestSuite()
    {
        Folder = new TMagickFolder;
        // The fixed seed makes the random plasma picture the same on every run.
        Source = Folder->Make(u"source.png"_s, {u"-seed"_s, u"7"_s, u"-size"_s, u"9x6"_s,
                                                  u"plasma:"_s, u"-depth"_s, u"8"_s});
    }
    static void TearDownTestSuite()
    {
        delete Folder;
        Folder = nullptr;
    }

    static QString MakeFrom(const QString &fileName)
    {
        return Folder->Make(fileName, {Source, u"-depth"_s, u"8"_s});
    }

    // Static because a new fixture object is made for each test, while the folder has to last for
    // the whole suite.
    static inline TMagickFolder *Folder = nullptr;
    static inline QString Source;
    TImageTools Tools;
};

TEST_P(ImageToolsFiles, AreRecognisedAndDecodeToImageMagicksPixels)
{
    const TImageToolsFileCase &c = GetParam();
    // The returned path is used from here on, as FileName may carry a prefix such as "BMP3:" that
    // is meant for convert.
    const QString path = MakeFrom(c.FileName);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(Tools.GetImageFormat(path), c.Format);
    EXPECT_EQ(Tools.IsSupportedImage(path), c.Supported);

    TPicture picture;
    Tools.LoadPictureFromFile(picture, path);
    ASSERT_TRUE(picture.HasGraphic());
    EXPECT_EQ(picture.Format(), c.Format);
    EXPECT_LE(ImageToolsLargestDifference(ImageToolsRgbaBytes(picture.Graphic()),
                                          TMagickFolder::Rgba(path)),
              c.Tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    EachFormat, ImageToolsFiles,
    testing::Values(TImageToolsFileCase{"PNG", u"a.png"_s, ifPNG, true, 0},
                    TImageToolsFileCase{"JPEG", u"a.jpg"_s, ifJPG, true, 2},
                    TImageToolsFileCase{"GIF", u"a.gif"_s, ifGIF, true, 0},
                    TImageToolsFileCase{"TIFF", u"a.tif"_s, ifTIFF, false, 0},
                    // ImageMagick writes the version 5 header unless told otherwise.
                    TImageToolsFileCase{"BMP", u"a.bmp"_s, ifBMP, true, 0},
                    TImageToolsFileCase{"BMP3", u"BMP3:a3.bmp"_s, ifBMP, true, 0},
                    TImageToolsFileCase{"ICO", u"a.ico"_s, ifICO, true, 0}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(ImageToolsFiles, ACursorIsNoIcon)
{
    // ImageMagick 6 writes its CUR files as icons: type 1, and planes and bit count
    // where a cursor keeps its hot spot. This makes it the cursor it should be.
    const QString path = MakeFrom(u"a.cur"_s);
    QByteArray bytes = TMagickFolder::Read(path);
    // A 6-byte directory header and one 16-byte entry make 22 bytes, which covers each byte
    // patched below.
    ASSERT_GE(bytes.size(), 22);
    // The type is a 16-bit number with its low byte here: 1 is an icon, 2 a cursor.
    bytes[2] = 2;
    bytes[10] = 4; // hot spot (4, 3)
    bytes[11] = 0;
    bytes[12] = 3;
    bytes[13] = 0;
    TMagickFolder::Write(path, bytes);
    EXPECT_EQ(Tools.GetImageFormat(path), ifUnknown);
    TPicture picture;
    // An unknown format raises no error; the picture just stays empty.
    Tools.LoadPictureFromFile(picture, path);
    EXPECT_FALSE(picture.HasGraphic());
}

TEST_F(ImageToolsFiles, APngAfterAnEightBytePrefixLoadsFromThere)
{
    const QByteArray png = TMagickFolder::Read(Source);
    Jorv::System::TMemoryStream stream;
    // The length is given explicitly: seven characters and the byte 0x01 make exactly 8, the one
    // offset other than 0 at which a PNG is looked for in these tests.
    const QByteArray prefixed = QByteArray("prefix:\x01", 8) + png;
    stream.WriteBuffer(prefixed.constData(), prefixed.size());
    TImageFormat format = ifUnknown;
    int offset = -1;
    Tools.GetImageFormat(stream, format, offset);
    EXPECT_EQ(format, ifPNG);
    EXPECT_EQ(offset, 8);

    TPicture picture;
    // There is no seek after the write, so the loader has to find the start of the picture itself.
    Tools.LoadPictureFromStream(picture, stream);
    EXPECT_EQ(ImageToolsRgbaBytes(picture.Graphic()), TMagickFolder::Rgba(Source));
    // What it keeps, and saves, is the picture without the prefix.
    EXPECT_EQ(picture.SaveToBytes(), png);
}

TEST_F(ImageToolsFiles, ASavedGifIsItsInputByteForByte)
{
    const QString path = MakeFrom(u"b.gif"_s);
    const QByteArray gif = TMagickFolder::Read(path);
    TImage image;
    Tools.LoadImageFromFile(image, path);
    QByteArray saved;
    Tools.SaveImageToBytes(image, saved);
    // Encoding the pixels anew could give other bytes, so equality shows that the loaded data
    // itself is kept and written.
    EXPECT_EQ(saved, gif);
    EXPECT_EQ(Tools.GetImageFormat(image), ifGIF);

    Tools.SaveImageToFile(image, Folder->Path(u"copy.gif"_s));
    EXPECT_EQ(TMagickFolder::Read(Folder->Path(u"copy.gif"_s)), gif);
}

TEST_F(ImageToolsFiles, BlobFieldsCarryThePictureBytes)
{
    Jorv::Data::RegisterDataSetFieldClasses();
    DLFieldsTest::TListDataSet dataSet;
    auto *blob = dataSet.Add<Jorv::System::TBlobField>(u"picture"_s, Jorv::System::ftBlob);
    // An integer field, there for the calls below that must be refused.
    auto *number = dataSet.Add(u"n"_s, Jorv::System::ftInteger);
    dataSet.Open();
    dataSet.Append();

    const QByteArray gif = TMagickFolder::Read(MakeFrom(u"c.gif"_s));
    TImage image;
    Tools.LoadImageFromBytes(image, gif);
    Tools.SaveImageToBlobField(image, blob);
    dataSet.Post();
    EXPECT_EQ(blob->AsBytes(), gif);
    EXPECT_EQ(Tools.GetImageFormat(blob), ifGIF);
    EXPECT_TRUE(Tools.IsSupportedImage(blob));

    TImage loaded;
    Tools.LoadImageFromBlobField(loaded, blob);
    EXPECT_EQ(loaded.Picture().Graphic(), image.Picture().Graphic());

    // Each call runs in its own try block, so one that fails to throw is reported and the others
    // still run.
    for (const auto &call : std::initializer_list<std::function<void()>>{
             [&] { Tools.LoadImageFromBlobField(loaded, number); },
             [&] { Tools.SaveImageToBlobField(loaded, number); },
             [&] {
                 TPicture picture;
                 Tools.LoadPictureFromBlobField(picture, number);
             }}) {
        try {
            call();
            ADD_FAILURE() << "no error for a field that is no BLOB";
        } catch (const Jorv::System::Exception &error) {
            EXPECT_EQ(error.Message(), u"Not a blob field"_s);
        }
    }
}

TEST_F(ImageToolsFiles, APictureAboveQtsAllocationLimitLoadsEmpty)
{
    // The header of a 30000 x 30000 24-bit BMP, 2.7 GB of pixels, followed by a few.
    QByteArray bmp = QByteArray("BM") + QByteArray(12, '\0');
    QDataStream out(&bmp, QIODevice::Append);
    out.setByteOrder(QDataStream::LittleEndian);
    // The 40-byte info header, starting with its own size. The width, height and 24 bits per pixel
    // claim far more data than the 64 bytes that follow.
    out << quint32(40) << qint32(30000) << qint32(30000) << quint16(1) << quint16(24)
        << quint32(0) << quint32(0) << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
    bmp.append(QByteArray(64, '\x7f'));
    // 14 bytes of file header and 40 of info header put the pixels at 54, stored at byte 10.
    const quint32 dataOffset = 54;
    std::memcpy(bmp.data() + 10, &dataOffset, 4);
    // The header itself must be accepted, so that the empty picture below comes from loading and
    // not from recognition.
    ASSERT_EQ(Tools.GetImageFormat(bmp), ifBMP);

    TImage image;
    Tools.LoadImageFromBytes(image, bmp);
    EXPECT_FALSE(image.Picture().HasGraphic());
    // A thumbnail that cannot be made returns false and leaves the destination as it was.
    QByteArray dest("untouched");
    EXPECT_FALSE(Tools.MakeThumbnail(bmp, dest));
    EXPECT_EQ(dest, QByteArray("untouched"));
}

struct TImageToolsBytesCase
{
    const char *Name;
    QByteArray Bytes;
    TImageFormat Format;
    // Stays 0 for an unknown format as well.
    int Offset;
};

// Takes int because values such as 0x89 do not fit a signed char and would be refused as narrowing
// in a braced list.
QByteArray ImageToolsBytes(std::initializer_list<int> bytes)
{
    QByteArray result;
    for (const int b : bytes)
        result.append(char(b));
    return result;
}

class ImageToolsSignatures : public testing::TestWithParam<TImageToolsBytesCase>
{
protected:
    TImageTools Tools;
};

TEST_P(ImageToolsSignatures, AreReadOnlyWhereTheStreamIsLongEnough)
{
    const TImageToolsBytesCase &c = GetParam();
    Jorv::System::TMemoryStream stream;
    stream.WriteBuffer(c.Bytes.constData(), c.Bytes.size());
    // Both start with values that an unknown format must overwrite, with ifUnknown and 0.
    TImageFormat format = ifPNG;
    int offset = -1;
    Tools.GetImageFormat(stream, format, offset);
    EXPECT_EQ(format, c.Format);
    EXPECT_EQ(offset, c.Offset);
    // The byte array overload has to agree with the stream one.
    EXPECT_EQ(Tools.GetImageFormat(c.Bytes), c.Format);
}

const QByteArray ImageToolsPng = ImageToolsBytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});

// Signatures need at least one byte after them: FF D8 FF alone is unknown, with E0 added it is a
// JPEG. A PNG is found after 8 bytes but not after 7 or 200. TIFF's 42 must follow the byte order
// its letters announce, 0 42 after MM and 42 0 after II. The BMP case has 41 where the info header
// size is 40. An icon needs type 1 and an image count above 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageToolsSignatures,
    testing::Values(
        TImageToolsBytesCase{"JpegAloneIsTooShort", ImageToolsBytes({0xFF, 0xD8, 0xFF}),
                             ifUnknown, 0},
        TImageToolsBytesCase{"JpegWithOneByteMore", ImageToolsBytes({0xFF, 0xD8, 0xFF, 0xE0}),
                             ifJPG, 0},
        TImageToolsBytesCase{"PngAloneIsTooShort", ImageToolsPng, ifUnknown, 0},
        TImageToolsBytesCase{"PngAfterEightBytes", QByteArray(8, 'x') + ImageToolsPng + 'x',
                             ifPNG, 8},
        TImageToolsBytesCase{"PngAfterSevenBytes", QByteArray(7, 'x') + ImageToolsPng + 'x',
                             ifUnknown, 0},
        TImageToolsBytesCase{"GifInLowerCase", QByteArray("gif89a!"), ifGIF, 0},
        TImageToolsBytesCase{"Gif90IsNone", QByteArray("GIF90a!"), ifUnknown, 0},
        TImageToolsBytesCase{"TiffBigEndian",
                             ImageToolsBytes({'M', 'M', 0, 42, 0, 0, 0, 8, 0}), ifTIFF, 0},
        TImageToolsBytesCase{"TiffLittleEndian",
                             ImageToolsBytes({'I', 'I', 42, 0, 8, 0, 0, 0, 0}), ifTIFF, 0},
        TImageToolsBytesCase{"TiffInTheWrongByteOrder",
                             ImageToolsBytes({'M', 'M', 42, 0, 0, 0, 0, 8, 0}), ifUnknown, 0},
        TImageToolsBytesCase{"BmpWithAnOddHeaderSize",
                             QByteArray("BM") + QByteArray(12, '\0')
                                 + ImageToolsBytes({41, 0, 0, 0, 0}),
                             ifUnknown, 0},
        TImageToolsBytesCase{"IconDirectory", ImageToolsBytes({0, 0, 1, 0, 1, 0, 0}), ifICO, 0},
        TImageToolsBytesCase{"CursorDirectory", ImageToolsBytes({0, 0, 2, 0, 1, 0, 0}),
                             ifUnknown, 0},
        TImageToolsBytesCase{"IconDirectoryWithoutImages",
                             ImageToolsBytes({0, 0, 1, 0, 0, 0, 0}), ifUnknown, 0},
        TImageToolsBytesCase{"SignatureAtByte200Of1000",
                             QByteArray(200, 'x') + ImageToolsPng + QByteArray(792, 'x'),
                             ifUnknown, 0}),
    [](const auto &info) { return std::string(info.param.Name); });

} // namespace
