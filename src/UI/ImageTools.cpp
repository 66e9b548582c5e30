/*
 * Recognises, decodes, recolours, combines, scales and saves small and large pictures, and shows
 * one in a widget. Loading from a file, field, byte array or stream ends in one path: signature
 * tests find the format and where it starts, the bytes from there are decoded, and the picture
 * keeps both. Bitmap work runs on plain images of 8, 24 or 32 bits, where the depth decides
 * whether a transparent colour or the alpha channel marks the background. Named resources go
 * through a process-wide cache guarded by a mutex, and missing disabled or hot variants are
 * derived from the normal picture.
 */
#include "UI/ImageTools.h"

#include "UI/ProgramGlyphs.h"

#include "System/Platform/DataSet.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"
#include "System/Platform/Format.h"
#include "System/Platform/Stream.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDirIterator>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QSet>
#include <QWindow>

#include <cmath>
#include <mutex>

namespace Jorv::UI {

using System::TStream;

namespace {

QString ImageToolsText(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

// Halves go to the even neighbour. Numerator and denominator are not negative.
int ImageToolsRoundDiv(qint64 numerator, qint64 denominator)
{
    // Compares twice the remainder with the denominator, so no fraction is needed. 7/2 gives
    // quotient 3 and a tie, and 3 is odd, so the result is 4; 5/2 ties at the even 2 and stays 2.
    // A zero denominator is not handled.
    const qint64 quotient = numerator / denominator;
    const qint64 twice = 2 * (numerator % denominator);
    if (twice > denominator || (twice == denominator && (quotient & 1) != 0))
        return int(quotient + 1);
    return int(quotient);
}

// The conventional mask colour: it marks transparent pixels in bitmaps without alpha, and
// TransparentColor falls back to it.
constexpr TColor ImageToolsFuchsia = 0xFF00FF;

// Reorders the channels, since QRgb keeps blue in the lowest byte and TColor keeps red there.
// Alpha is dropped, so comparisons made on the result ignore it.
TColor ImageToolsColorOf(QRgb pixel)
{
    return RGBColor(qRed(pixel), qGreen(pixel), qBlue(pixel));
}

// A file read or written through the stream interface, so that detection reads no more
// of a large file than its tests need.
class TImageToolsFileStream : public TStream
{
public:
    TImageToolsFileStream(const QString &fileName, QIODevice::OpenMode mode) : m_file(fileName)
    {
        // A file that cannot be opened throws here, so an object that exists has an open file and
        // the other methods need not check.
        if (!m_file.open(mode)) {
            const char *text = mode & QIODevice::WriteOnly ? "Cannot create file \"%s\". %s"
                                                          : "Cannot open file \"%s\". %s";
            throw System::EStreamError(System::FormatTranslated(
                text, {QFileInfo(fileName).absoluteFilePath(), m_file.errorString()}));
        }
    }

    qint64 Read(void *buffer, qint64 count) override
    {
        // QFile reports an error as -1; turned into 0, it looks to the caller like the end of the
        // data.
        return std::max<qint64>(0, m_file.read(static_cast<char *>(buffer), count));
    }
    qint64 Write(const void *buffer, qint64 count) override
    {
        return std::max<qint64>(0, m_file.write(static_cast<const char *>(buffer), count));
    }
    qint64 Seek(qint64 offset, System::TSeekOrigin origin) override
    {
        // The offset counts from the start unless the origin says otherwise. A target before the
        // start is clamped to 0, and the position reached is returned, not the one asked for.
        qint64 target = offset;
        if (origin == System::soCurrent)
            target += m_file.pos();
        else if (origin == System::soEnd)
            target += m_file.size();
        m_file.seek(std::max<qint64>(0, target));
        return m_file.pos();
    }
    qint64 Size() override { return m_file.size(); }

private:
    QFile m_file;
};

// Reads N bytes at Offset only when the stream is strictly longer than Offset + N, the
// rule every signature test follows.
bool ImageToolsReadAt(TStream &stream, qint64 offset, uchar *bytes, qint64 count)
{
    // Three bytes at offset 8 therefore need a stream of at least 12 bytes; one of 11 is refused.
    if (stream.Size() <= offset + count)
        return false;
    stream.Seek(offset, System::soBeginning);
    // A short read counts as no match, so the tests do not look at bytes that were not filled.
    return stream.Read(bytes, count) == count;
}

quint16 ImageToolsLE16(const uchar *bytes)
{
    return quint16(bytes[0] | bytes[1] << 8);
}

quint32 ImageToolsLE32(const uchar *bytes)
{
    return quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16
           | quint32(bytes[3]) << 24;
}

// Runs the signature tests in a fixed order and returns the first match. Each test seeks for
// itself, so the incoming position does not matter, but the stream is left wherever the last read
// ended. The icon test comes last because its few small numbers are the weakest evidence.
TImageFormat ImageToolsFormatAt(TStream &stream, qint64 offset)
{
    uchar b[18];
    if (ImageToolsReadAt(stream, offset, b, 3) && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
        return ifJPG;
    static constexpr uchar png[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (ImageToolsReadAt(stream, offset, b, 8) && std::equal(png, png + 8, b))
        return ifPNG;
    if (ImageToolsReadAt(stream, offset, b, 6)) {
        // Upper-casing the six bytes lets a signature in lower-case letters pass too.
        const QByteArray text = QByteArray(reinterpret_cast<const char *>(b), 6).toUpper();
        if (text == "GIF87A" || text == "GIF89A")
            return ifGIF;
    }
    if (ImageToolsReadAt(stream, offset, b, 8)) {
        // The two letters give the byte order of the file, so the number 42 must be read in that
        // order: 2A 00 after II, 00 2A after MM.
        if ((b[0] == 'I' && b[1] == 'I' && ImageToolsLE16(b + 2) == 42)
            || (b[0] == 'M' && b[1] == 'M' && (b[2] << 8 | b[3]) == 42))
            return ifTIFF;
    }
    // Eighteen bytes cover the 14-byte file header and the 4-byte size that opens the next header.
    // The letters B and M, 0x42 and 0x4D, read as the little-endian word 0x4D42.
    if (ImageToolsReadAt(stream, offset, b, 18) && ImageToolsLE16(b) == 0x4D42) {
        // The core and info headers, and the version 4 and 5 headers that most tools
        // write today (ImageMagick by default, any BMP with colour-space data).
        const quint32 headerSize = ImageToolsLE32(b + 14);
        if (headerSize == 12 || headerSize == 40 || headerSize == 108 || headerSize == 124)
            return ifBMP;
    }
    if (ImageToolsReadAt(stream, offset, b, 6)) {
        const quint16 type = ImageToolsLE16(b + 2);
        const quint16 count = ImageToolsLE16(b + 4);
        // The first word must be zero, the type 0 or 1, and the picture count 1 to 255. The bytes
        // 00 00 01 00 02 00 pass as type 1 with two pictures.
        if (ImageToolsLE16(b) == 0 && type <= 1 && count >= 1 && count <= 255)
            return ifICO;
    }
    return ifUnknown;
}

// Gives the name Qt knows the decoder by. Null for ifUnknown is what makes LoadPictureFromStream
// clear the picture instead of decoding.
const char *ImageToolsDecoderName(TImageFormat format)
{
    switch (format) {
    case ifJPG: return "JPEG";
    case ifPNG: return "PNG";
    case ifGIF: return "GIF";
    case ifTIFF: return "TIFF";
    case ifBMP: return "BMP";
    case ifICO: return "ICO";
    case ifUnknown: break;
    }
    return nullptr;
}

// TIFF is recognised and has a decoder name, but it does not count as supported:
// LoadPictureFromStream still tries it, while MakeThumbnail turns it away.
bool ImageToolsSupported(TImageFormat format)
{
    return format == ifJPG || format == ifPNG || format == ifGIF || format == ifBMP
           || format == ifICO;
}

// A decoded graphic in the bitmap forms the tools work on: alpha in Format_ARGB32,
// palettes and greys as they are, everything else 24 bits.
QImage ImageToolsAsBitmap(const QImage &image)
{
    if (image.isNull())
        return QImage();
    // Alpha is tested before depth because a palette may hold translucent entries; such an 8-bit
    // image must become 32 bits to keep them. A 32-bit image without alpha ends as 24 bits, so
    // after this call a depth of 32 means that there is an alpha channel.
    if (image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_ARGB32);
    if (image.depth() == 8 || image.format() == QImage::Format_RGB888)
        return image;
    return image.convertToFormat(QImage::Format_RGB888);
}

// Also refuses a null field, as the cast of null is null. The load and save methods call it only
// for this check and ignore the result.
System::TBlobField *ImageToolsBlobField(System::TField *field)
{
    auto *blob = qobject_cast<System::TBlobField *>(field);
    if (!blob)
        throw System::Exception(ImageToolsText("Not a blob field"));
    return blob;
}

// Opens the field's data through its data set and hands the stream to the caller, who owns it. A
// null field is an assertion failure; a field without a data set, or one whose data set returns no
// stream, gets the same message as a field of the wrong type.
std::unique_ptr<TStream> ImageToolsBlobStream(System::TField *field, System::TBlobStreamMode mode)
{
    if (!field)
        throw System::EAssertionFailed(QStringLiteral("Assertion failure"));
    std::unique_ptr<TStream> stream;
    if (field->DataSet())
        stream = field->DataSet()->CreateBlobStream(field, mode);
    if (!stream)
        throw System::Exception(ImageToolsText("Not a blob field"));
    return stream;
}

// The program's raw-data resources: every file under ":/rcdata", named without its last
// suffix, upper-cased, as resource names are looked up without regard to case.
const QHash<QString, QString> &ImageToolsResources()
{
    // Built on the first call and only read afterwards. Directories are not part of the key, so
    // when two files share a base name, the one visited later replaces the other.
    static const QHash<QString, QString> index = [] {
        QHash<QString, QString> names;
        QDirIterator it(QStringLiteral(":/rcdata"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            names.insert(QFileInfo(path).completeBaseName().toUpper(), path);
        }
        return names;
    }();
    return index;
}

// A glyph of the icon theme counts as a resource of its size; a shipped file of the same
// name wins.
bool ImageToolsHasResource(const QString &name)
{
    return ImageToolsResources().contains(name.toUpper()) || IsProgramGlyph(name);
}

// Pixels of one colour transform of an 8- or 24-bit bitmap. The transparent colour
// stays as it is; a palette is transformed entry by entry, which is the same.
template <class Transform>
void ImageToolsMapOpaque(const QImage &source, QImage &dest, Transform transform)
{
    // The transparent colour is taken from the source before anything changes, as the corner
    // pixels that define it may be altered. All work is done on a deep copy assigned at the end,
    // so source and dest may be the same image.
    const TColor transparent = TImageTools::TransparentColor(source);
    QImage result = source.copy();
    auto mapped = [&](QRgb pixel) {
        if (ImageToolsColorOf(pixel) == transparent)
            return pixel;
        return transform(pixel);
    };
    // Only the colour table is rewritten; the pixel indices stay as they are. Each entry equal to
    // the transparent colour is kept, even if several are.
    if (result.format() == QImage::Format_Indexed8) {
        QList<QRgb> table = result.colorTable();
        for (QRgb &entry : table)
            entry = mapped(entry);
        result.setColorTable(table);
    } else if (result.format() == QImage::Format_Grayscale8) {
        // A grey pixel is passed as three equal channels and only red is taken back. This holds as
        // long as the transform treats the channels alike, as those for disabled and hot pictures
        // do.
        for (int y = 0; y < result.height(); ++y) {
            uchar *line = result.scanLine(y);
            for (int x = 0; x < result.width(); ++x)
                line[x] = uchar(qRed(mapped(qRgb(line[x], line[x], line[x]))));
        }
    } else {
        // The remaining layouts go through pixel and setPixel, which convert between QRgb and the
        // image's own format.
        for (int y = 0; y < result.height(); ++y)
            for (int x = 0; x < result.width(); ++x)
                result.setPixel(x, y, mapped(result.pixel(x, y)));
    }
    dest = result;
}

template <class Transform>
void ImageToolsMapAll32(const QImage &source, QImage &dest, Transform transform)
{
    // No colour is exempt here: transparency lies in alpha, and the transform has to handle it.
    // Converting to ARGB32 also undoes premultiplied alpha, so the channels arrive at their full
    // value, and the result returns to the source's format. Writing through scanLine detaches the
    // copy, so source and dest may be the same image.
    const QImage::Format format = source.format();
    QImage result = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            line[x] = transform(line[x]);
    }
    dest = format == QImage::Format_ARGB32 ? result : result.convertToFormat(format);
}

// The answer to a depth other than 8, 24 or 32. A null image has depth 0, so it ends here as well.
[[noreturn]] void ImageToolsRefuseFormat()
{
    throw System::EAssertionFailed(QStringLiteral("Assertion failure"));
}

// A bitmap as an image list with the mask colour fuchsia would give it back: what the
// mask took out shows fuchsia again.
QImage ImageToolsReadBack(const QImage &stored)
{
    // Drawing over a fuchsia ground leaves opaque pixels as they are, shows fuchsia where alpha is
    // 0 and blends in between. Two pictures can then be compared by colour alone.
    QImage flat(stored.size(), QImage::Format_ARGB32);
    flat.fill(QColor(255, 0, 255));
    QPainter painter(&flat);
    painter.drawImage(0, 0, stored);
    painter.end();
    return flat;
}

// The size a picture is scaled to when both its sides exceed MaxSize: MaxSize on the
// longer side (the width on a square); empty when it is not scaled.
QSize ImageToolsScaledSize(QSize size, int MaxSize)
{
    // The products are formed in 64 bits, and the division drops the fraction: 400 x 300 with a
    // limit of 200 gives 200 x 150. A very long picture can round to zero, as 50000 x 201 gives
    // 200 x 0; callers see an empty size and treat it as not scaled.
    const qint64 width = size.width();
    const qint64 height = size.height();
    if (width <= MaxSize || height <= MaxSize)
        return QSize();
    if (width > height)
        return QSize(MaxSize, int(height * MaxSize / width));
    return QSize(int(width * MaxSize / height), MaxSize);
}

// A JPEG is scaled while it is decoded (the decoder's DCT scaling, then a smooth scale to
// the exact size), which for a photo is several times faster than decoding every pixel
// first. A picture too large to load at all gets no thumbnail, as on the general path.
bool ImageToolsScaledJpeg(const QByteArray &jpeg, int MaxSize, TPicture &Dest)
{
    // The size comes from the header, before pixels are decoded. Data the reader cannot parse
    // gives an invalid size, which yields an empty target and so false, with Dest untouched.
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "JPEG");
    const QSize full = reader.size();
    const QSize size = ImageToolsScaledSize(full, MaxSize);
    if (size.isEmpty())
        return false;
    // The limit is in megabytes, and 0 means none. It is checked against the full size at 4 bytes
    // a pixel, since the scaled decode itself needs far less. With a limit of 256, a 10000 x 7000
    // photo needs 280,000,000 bytes, more than 268,435,456, and is refused.
    const qint64 limitBytes = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (limitBytes > 0 && qint64(full.width()) * full.height() * 4 > limitBytes)
        return false;
    // Must come before read, as the decoder picks its reduction from this size.
    reader.setScaledSize(size);
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    Dest.SetBitmap(ImageToolsAsBitmap(image));
    return true;
}

} // namespace

// --- TImage -----------------------------------------------------------------------

TImage::TImage(QWidget *parent) : QWidget(parent) {}

TImage::~TImage() = default;

void TImage::SetStretch(bool value)
{
    if (m_stretch == value)
        return;
    m_stretch = value;
    update();
}

// While aligned, the widget watches its parent through an event filter and fills its contents
// area. The last call applies the current size at once, because no resize event will come for it;
// when alignment is switched off that call does nothing and the geometry stays.
void TImage::SetAlignClient(bool value)
{
    if (m_alignClient == value)
        return;
    m_alignClient = value;
    if (QWidget *owner = parentWidget()) {
        if (value)
            owner->installEventFilter(this);
        else
            owner->removeEventFilter(this);
    }
    FollowParent();
}

void TImage::FollowParent()
{
    if (m_alignClient && parentWidget())
        setGeometry(parentWidget()->contentsRect());
}

bool TImage::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: the base class decides the result, so the parent still gets its
    // own resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        FollowParent();
    return QWidget::eventFilter(watched, event);
}

void TImage::paintEvent(QPaintEvent *)
{
    if (!m_picture.HasGraphic())
        return;
    QPainter painter(this);
    // Stretched, the graphic fills the widget whatever its proportions; otherwise it is drawn at
    // its own size from the top left corner and cut off at the edges.
    if (m_stretch) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), m_picture.Graphic());
    } else {
        painter.drawImage(0, 0, m_picture.Graphic());
    }
}

// --- TImageTools: pixels ------------------------------------------------------------

TImageTools::TImageTools() = default;

TImageTools::~TImageTools() = default;

bool TImageTools::IsEmpty(const QImage &Bitmap)
{
    return Bitmap.isNull() || Bitmap.width() == 0 || Bitmap.height() == 0;
}

TColor TImageTools::TransparentColor(const QImage &Bitmap)
{
    // Fuchsia in either left corner wins; otherwise the bottom left pixel decides. An image with a
    // white top left and a fuchsia bottom left gives fuchsia, one with white above and grey below
    // gives grey. Callers compare without alpha.
    if (IsEmpty(Bitmap))
        return ImageToolsFuchsia;
    const TColor topLeft = ImageToolsColorOf(Bitmap.pixel(0, 0));
    const TColor bottomLeft = ImageToolsColorOf(Bitmap.pixel(0, Bitmap.height() - 1));
    if (topLeft == ImageToolsFuchsia || bottomLeft == ImageToolsFuchsia)
        return ImageToolsFuchsia;
    return bottomLeft;
}

// Turns a picture into pale grey, by depth: 8 and 24 bits keep the transparent colour, 32 bits
// work through alpha. Source and Dest may be the same image, which the resource loader relies on.
void TImageTools::MakeDisabled(const QImage &Source, QImage &Dest)
{
    switch (Source.depth()) {
    case 8:
    case 24:
        ImageToolsMapOpaque(Source, Dest, [](QRgb pixel) {
            // Averages the three channels with one white, so the result runs from 64 to 255. Black
            // gives 255/4, rounded to 64; pure red gives 510/4 = 127.5, a tie that goes to the
            // even 128; white stays 255.
            const int grey =
                ImageToolsRoundDiv(qRed(pixel) + qGreen(pixel) + qBlue(pixel) + 255, 4);
            return qRgba(grey, grey, grey, qAlpha(pixel));
        });
        return;
    case 32:
        ImageToolsMapAll32(Source, Dest, [](QRgb pixel) {
            const int alpha = qAlpha(pixel);
            // Averages the pixel's brightness with white and scales the result by alpha, which is
            // also kept. Opaque black gives 127.5, rounded to 128; black at alpha 128 gives 64;
            // white at alpha 128 gives 128. The grey never exceeds alpha.
            const int grey = ImageToolsRoundDiv(
                qint64(alpha) * (qRed(pixel) + qGreen(pixel) + qBlue(pixel) + 765), 1530);
            return qRgba(grey, grey, grey, alpha);
        });
        return;
    default:
        ImageToolsRefuseFormat();
    }
}

// Darkens a picture and leaves white alone, with one curve for 8 and 24 bits and another for 32.
// Like MakeDisabled, it accepts the same image as source and destination.
void TImageTools::MakeHot(const QImage &Source, QImage &Dest)
{
    switch (Source.depth()) {
    case 8:
    case 24:
        ImageToolsMapOpaque(Source, Dest, [](QRgb pixel) {
            // Takes off a third of the distance to white: 255 stays, 128 loses 42 and becomes 86,
            // and 60 would give -5, so it is held at 0.
            auto darker = [](int c) { return std::max(0, c - (255 - c) / 3); };
            return qRgba(darker(qRed(pixel)), darker(qGreen(pixel)), darker(qBlue(pixel)),
                         qAlpha(pixel));
        });
        return;
    case 32:
        ImageToolsMapAll32(Source, Dest, [](QRgb pixel) {
            // Two straight pieces that meet near the middle: up to 128 a channel drops to three
            // quarters, so 128 gives 96; above, it climbs faster, so 129 gives 98, 200 gives 186
            // and 255 stays 255. The result therefore fits a byte without clamping.
            auto hot = [](int c) {
                return c <= 128 ? ImageToolsRoundDiv(3 * c, 4)
                                : ImageToolsRoundDiv(159 * c - 64 * 127, 127);
            };
            return qRgba(hot(qRed(pixel)), hot(qGreen(pixel)), hot(qBlue(pixel)),
                         qAlpha(pixel));
        });
        return;
    default:
        ImageToolsRefuseFormat();
    }
}

// Places two pictures side by side. An empty one takes no room, and two empty ones give a null
// image. A lone picture is copied in its own format, palette included, while a joined pair becomes
// 32 bits if either has alpha and 24 otherwise.
void TImageTools::CombineImages(const QImage &Source1, const QImage &Source2, QImage &Dest)
{
    const bool has1 = !IsEmpty(Source1);
    const bool has2 = !IsEmpty(Source2);
    if (has1 && has2) {
        if (Source1.height() != Source2.height())
            throw System::Exception(ImageToolsText("Image heights differ"));
        QImage combined(Source1.width() + Source2.width(), Source1.height(),
                        QImage::Format_ARGB32);
        QPainter painter(&combined);
        // Source mode replaces the pixels, alpha included. The new image starts with undefined
        // contents, so blending would mix them into translucent pixels. The two drawings together
        // cover the whole area.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, Source1);
        painter.drawImage(Source1.width(), 0, Source2);
        painter.end();
        const bool alpha = Source1.hasAlphaChannel() || Source2.hasAlphaChannel();
        Dest = alpha ? combined : combined.convertToFormat(QImage::Format_RGB888);
    } else if (has1) {
        Dest = Source1.copy();
    } else if (has2) {
        Dest = Source2.copy();
    } else {
        Dest = QImage();
    }
}

void TImageTools::CombineImages(const QImage &Source1, const QImage &Source2,
                                const QImage &Source3, QImage &Dest)
{
    // The intermediate image keeps Dest unchanged if either step finds differing heights and
    // throws.
    QImage firstTwo;
    CombineImages(Source1, Source2, firstTwo);
    CombineImages(firstTwo, Source3, Dest);
}

// Builds the strip Normal, Disabled, Hot from left to right, so three 16 x 16 pictures give 48 x
// 16. An empty variant is derived from Normal; without Normal the result is empty, even if the
// variants were given.
void TImageTools::MakeCompositeImage(const QImage &Normal, const QImage &Disabled,
                                     const QImage &Hot, QImage &Dest)
{
    if (IsEmpty(Normal)) {
        Dest = QImage();
        return;
    }
    QImage disabled = Disabled;
    if (IsEmpty(disabled))
        MakeDisabled(Normal, disabled);
    QImage hot = Hot;
    if (IsEmpty(hot))
        MakeHot(Normal, hot);
    CombineImages(Normal, disabled, hot, Dest);
}

void TImageTools::MakeCompositeImage(const QString &Normal, const QString &Disabled,
                                     const QString &Hot, QImage &Dest)
{
    // A file that does not exist becomes a null image rather than an error, which lets the
    // overload above derive that variant. A file that exists but cannot be opened still throws.
    auto load = [this](const QString &fileName) {
        QImage bitmap;
        if (QFileInfo::exists(fileName))
            LoadBitmapFromFile(bitmap, fileName);
        return bitmap;
    };
    MakeCompositeImage(load(Normal), load(Disabled), load(Hot), Dest);
}

void TImageTools::SimpleToCompositeImage(const QImage &Normal, QImage &Dest)
{
    MakeCompositeImage(Normal, QImage(), QImage(), Dest);
}

// Lays Overlay on a copy of Source. Pixels are replaced, not blended, except where the overlay
// shows its own transparent colour. An empty picture on one side yields a copy of the other; two
// filled ones must agree in size.
void TImageTools::OverlayImages(const QImage &Source, const QImage &Overlay, QImage &Dest)
{
    Dest = Source.copy();
    if (IsEmpty(Overlay))
        return;
    if (IsEmpty(Dest)) {
        Dest = Overlay.copy();
        return;
    }
    if (Dest.size() != Overlay.size())
        throw System::Exception(ImageToolsText("Image sizes differ"));
    // In a palette image setPixel expects an index, not a colour, so shallow images are widened
    // first.
    if (Dest.depth() <= 8)
        Dest = Dest.convertToFormat(QImage::Format_RGB888);
    const TColor transparent = TransparentColor(Overlay);
    for (int y = 0; y < Dest.height(); ++y)
        for (int x = 0; x < Dest.width(); ++x) {
            const QRgb pixel = Overlay.pixel(x, y);
            if (ImageToolsColorOf(pixel) != transparent)
                Dest.setPixel(x, y, pixel);
        }
}

// Null means that the file does not exist. A file whose bytes do not decode gives a pointer to a
// null image, so callers have both to test. Unlike LoadBitmapFromFile, this does not look for a
// signature or skip leading bytes.
std::unique_ptr<QImage> TImageTools::LoadBitmap(const QString &FileName)
{
    if (!QFileInfo::exists(FileName))
        return nullptr;
    TImageToolsFileStream stream(FileName, QIODevice::ReadOnly);
    const QByteArray bytes = stream.ReadRest();
    return std::make_unique<QImage>(
        ImageToolsAsBitmap(QImage::fromData(bytes, "BMP")));
}

int TImageTools::FindImageIndex(const TImageList *ImageList, const QImage &Bitmap)
{
    if (!ImageList || IsEmpty(Bitmap))
        return -1;
    // The bitmap goes through a list of its own, so the mask acts on it as on a stored picture,
    // and both sides are then read back over fuchsia.
    TImageList probe(16, 16);
    probe.AddMasked(Bitmap, ImageToolsFuchsia);
    const QImage wanted = ImageToolsReadBack(probe.Image(0));
    const qint64 pixels = qint64(wanted.width()) * wanted.height();
    int best = -1;
    int bestSimilarity = -1;
    for (int index = 0; index < ImageList->Count(); ++index) {
        const QImage candidate = ImageToolsReadBack(ImageList->Image(index));
        int similarity = 0;
        // A candidate of another size keeps similarity 0 and cannot be chosen.
        if (candidate.size() == wanted.size()) {
            qint64 equal = 0;
            for (int y = 0; y < wanted.height(); ++y) {
                const auto *a = reinterpret_cast<const QRgb *>(wanted.constScanLine(y));
                const auto *b = reinterpret_cast<const QRgb *>(candidate.constScanLine(y));
                for (int x = 0; x < wanted.width(); ++x)
                    equal += (a[x] & RGB_MASK) == (b[x] & RGB_MASK);
            }
            // A whole percentage, rounded down. Of 256 pixels, 254 equal ones give 99 and are
            // accepted; 253 give 98 and are not.
            similarity = int(equal * 100 / pixels);
        }
        // The strict comparison keeps the lowest index among equals, and a perfect match ends the
        // search.
        if (similarity > bestSimilarity) {
            bestSimilarity = similarity;
            best = index;
            if (similarity == 100)
                break;
        }
    }
    return bestSimilarity >= 99 ? best : -1;
}

// --- TImageTools: detection ---------------------------------------------------------

void TImageTools::GetImageFormat(TStream &Stream, TImageFormat &ImageFormat, int &Offset)
{
    // Tries the start of the stream first, then the same tests 8 bytes in, for pictures that
    // follow a short prefix. A match at 0 wins. The stream position is undefined afterwards, so a
    // caller must seek to Offset before reading.
    for (const int offset : {0, 8}) {
        const TImageFormat format = ImageToolsFormatAt(Stream, offset);
        if (format != ifUnknown) {
            ImageFormat = format;
            Offset = offset;
            return;
        }
    }
    ImageFormat = ifUnknown;
    Offset = 0;
}

TImageFormat TImageTools::GetImageFormat(TStream &Stream)
{
    TImageFormat format;
    int offset;
    GetImageFormat(Stream, format, offset);
    return format;
}

void TImageTools::GetImageFormat(System::TField *Field, TImageFormat &ImageFormat, int &Offset)
{
    // Only the data set's stream is required here; the field's class is not checked as it is when
    // loading.
    const std::unique_ptr<TStream> stream = ImageToolsBlobStream(Field, System::bmRead);
    GetImageFormat(*stream, ImageFormat, Offset);
}

TImageFormat TImageTools::GetImageFormat(System::TField *Field)
{
    TImageFormat format;
    int offset;
    GetImageFormat(Field, format, offset);
    return format;
}

TImageFormat TImageTools::GetImageFormat(TImage &Image)
{
    // Detects from the bytes that saving would produce. An image without a graphic writes nothing,
    // and the empty stream gives ifUnknown.
    System::TMemoryStream stream;
    SaveImageToStream(Image, stream);
    return GetImageFormat(stream);
}

TImageFormat TImageTools::GetImageFormat(const QString &FileName)
{
    TImageToolsFileStream stream(FileName, QIODevice::ReadOnly);
    return GetImageFormat(stream);
}

TImageFormat TImageTools::GetImageFormat(const QByteArray &Blob)
{
    System::TMemoryStream stream;
    // The deepest test reads 18 bytes at offset 8 and needs a stream longer than 26, so the first
    // 128 bytes decide as the whole blob would, without copying a large one.
    stream.WriteBuffer(Blob.constData(), std::min<qint64>(Blob.size(), 128));
    return GetImageFormat(stream);
}

bool TImageTools::IsSupportedImage(System::TField *Field)
{
    return ImageToolsSupported(GetImageFormat(Field));
}

bool TImageTools::IsSupportedImage(const QString &FileName)
{
    return ImageToolsSupported(GetImageFormat(FileName));
}

bool TImageTools::IsSupportedImage(TStream &Stream)
{
    return ImageToolsSupported(GetImageFormat(Stream));
}

// --- TImageTools: loading and saving ------------------------------------------------

void TImageTools::LoadPictureFromStream(TPicture &Picture, TStream &Stream)
{
    // Unrecognised data clears the picture and throws nothing, so a caller learns of it only from
    // the picture. A recognised format goes on to its decoder, even one that IsSupportedImage
    // refuses.
    TImageFormat format;
    int offset;
    GetImageFormat(Stream, format, offset);
    const char *decoder = ImageToolsDecoderName(format);
    if (!decoder) {
        Picture.Clear();
        return;
    }
    // Detection has moved the position; this returns to the signature, which also leaves out an
    // 8-byte prefix from the stored bytes.
    Stream.Seek(offset, System::soBeginning);
    const QByteArray bytes = Stream.ReadRest();
    // A decoder failure, or a picture above Qt's allocation limit, gives a null image:
    // the picture is left empty, as for unreadable data.
    Picture.SetLoaded(format, bytes, QImage::fromData(bytes, decoder));
}

void TImageTools::LoadPictureFromFile(TPicture &Picture, const QString &FileName)
{
    TImageToolsFileStream stream(FileName, QIODevice::ReadOnly);
    LoadPictureFromStream(Picture, stream);
}

void TImageTools::LoadPictureFromBlobField(TPicture &Picture, System::TField *Field)
{
    // Refuses a field of the wrong type before its stream is opened.
    ImageToolsBlobField(Field);
    const std::unique_ptr<TStream> stream = ImageToolsBlobStream(Field, System::bmRead);
    LoadPictureFromStream(Picture, *stream);
}

void TImageTools::LoadImageFromStream(TImage &Image, TStream &Stream)
{
    // The refresh sits in a destructor so that it also runs when loading throws, and the widget
    // shows whatever the picture then holds.
    struct Refresh
    {
        TImage &image;
        ~Refresh() { image.Refresh(); }
    } refresh{Image};
    LoadPictureFromStream(Image.Picture(), Stream);
}

void TImageTools::LoadImageFromFile(TImage &Image, const QString &FileName)
{
    TImageToolsFileStream stream(FileName, QIODevice::ReadOnly);
    LoadImageFromStream(Image, stream);
}

void TImageTools::LoadImageFromBytes(TImage &Image, const QByteArray &Bytes)
{
    System::TMemoryStream stream;
    // Writing leaves the position at the end, which does no harm: the detection seeks to its own
    // offsets.
    stream.WriteBuffer(Bytes.constData(), Bytes.size());
    LoadImageFromStream(Image, stream);
}

void TImageTools::LoadImageFromBlobField(TImage &Image, System::TField *Field)
{
    ImageToolsBlobField(Field);
    const std::unique_ptr<TStream> stream = ImageToolsBlobStream(Field, System::bmRead);
    LoadImageFromStream(Image, *stream);
}

void TImageTools::SaveImageToStream(TImage &Image, TStream &Stream)
{
    // Returns before touching the stream. SaveImageToFile has truncated its file by then, so an
    // image without a graphic leaves an empty file, and SaveImageToBytes gives an empty array.
    if (!Image.Picture().HasGraphic())
        return;
    const QByteArray bytes = Image.Picture().SaveToBytes();
    Stream.Seek(0, System::soBeginning);
    Stream.WriteBuffer(bytes.constData(), bytes.size());
}

void TImageTools::SaveImageToFile(TImage &Image, const QString &FileName)
{
    TImageToolsFileStream stream(FileName, QIODevice::WriteOnly | QIODevice::Truncate);
    SaveImageToStream(Image, stream);
}

void TImageTools::SaveImageToBytes(TImage &Image, QByteArray &Bytes)
{
    System::TMemoryStream stream;
    SaveImageToStream(Image, stream);
    Bytes = stream.Bytes();
}

void TImageTools::SaveImageToBlobField(TImage &Image, System::TField *Field)
{
    ImageToolsBlobField(Field);
    const std::unique_ptr<TStream> stream = ImageToolsBlobStream(Field, System::bmWrite);
    SaveImageToStream(Image, *stream);
}

void TImageTools::PictureToBitmap(const TPicture &Picture, QImage &Bitmap)
{
    Bitmap = ImageToolsAsBitmap(Picture.Graphic());
}

void TImageTools::LoadBitmapFromStream(QImage &Bitmap, TStream &Stream)
{
    TPicture picture;
    // Goes through a temporary picture, so each format that detection knows can end as a bitmap,
    // not only BMP.
    LoadPictureFromStream(picture, Stream);
    PictureToBitmap(picture, Bitmap);
}

void TImageTools::LoadBitmapFromFile(QImage &Bitmap, const QString &FileName)
{
    TImageToolsFileStream stream(FileName, QIODevice::ReadOnly);
    LoadBitmapFromStream(Bitmap, stream);
}

// --- TImageTools: resources -----------------------------------------------------------

// The resources and the icon theme do not change while the program runs, and one glyph
// stands in a menu, a toolbar and several popups: each is decoded or rendered once.
namespace {

// Lock guards both containers and must be held for each access. Keys are names as the caller wrote
// them, so two spellings that differ in case are cached separately although they find the same
// file.
struct TLoadedResources
{
    std::mutex Lock;
    QHash<QString, QImage> Images;
    QSet<QString> Missing;
};

TLoadedResources &LoadedResources()
{
    static TLoadedResources loaded;
    return loaded;
}

} // namespace

bool TImageTools::HasResource(const QString &ResourceName)
{
    return ImageToolsHasResource(ResourceName);
}

// Looks in the cache, then among the resource files, then in the icon theme. A name found nowhere
// throws EResNotFound and is remembered, so later requests throw without searching.
void TImageTools::LoadBitmapFromRCData(QImage &Bitmap, const QString &ResourceName)
{
    TLoadedResources &loaded = LoadedResources();
    {
        // The lock covers only the lookup and, later, the insertion, not the decoding. Two threads
        // asking for a new name at once may both decode it; the later insertion replaces an equal
        // image.
        const std::lock_guard guard(loaded.Lock);
        if (const auto it = loaded.Images.constFind(ResourceName); it != loaded.Images.constEnd()) {
            // The copy shares its pixels with the cache until one side is written to; Qt then
            // detaches it, so a caller may change Bitmap without altering the cached image.
            Bitmap = *it;
            return;
        }
        if (loaded.Missing.contains(ResourceName))
            throw EResNotFound(System::FormatTranslated("Resource %s not found", {ResourceName}));
    }
    const QString path = ImageToolsResources().value(ResourceName.toUpper());
    QImage image;
    // The glyph is rendered only if no file has the name, which is how a shipped file wins.
    if (path.isEmpty() && !RenderProgramGlyph(ResourceName, image)) {
        const std::lock_guard guard(loaded.Lock);
        loaded.Missing.insert(ResourceName);
        throw EResNotFound(System::FormatTranslated("Resource %s not found", {ResourceName}));
    }
    if (!path.isEmpty()) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // The format follows from the first three letters of the resource's name, in either case,
        // not from the file's suffix, which the index has dropped. Names without that prefix are
        // read as BMP first.
        const bool png = ResourceName.left(3).compare(QLatin1String("png"), Qt::CaseInsensitive) == 0;
        // Qt's own decoder first, named outright: left to find one, the reader loads
        // every image format plugin to ask whether it reads the format, some 8 ms at
        // start, where the splash's picture is the first resource read. A file that
        // decoder does not read goes the searching way.
        const char *format = png ? "PNG" : "BMP";
        QImageReader reader(&file, format);
        // Without this the reader would still probe other formats, despite the one named.
        reader.setAutoDetectImageFormat(false);
        QImage decoded = reader.read();
        // The first attempt may have consumed part of the file, so the second starts again from
        // the beginning.
        if (decoded.isNull() && file.seek(0))
            decoded = QImage::fromData(file.readAll(), format);
        // A PNG becomes 32 bits even when fully opaque, so its disabled and hot variants are made
        // through alpha and not through a transparent corner colour.
        image = png ? decoded.convertToFormat(QImage::Format_ARGB32) : ImageToolsAsBitmap(decoded);
    }
    {
        const std::lock_guard guard(loaded.Lock);
        loaded.Images.insert(ResourceName, image);
    }
    Bitmap = image;
}

bool TImageTools::LoadBitmapFromRCData(QImage &Bitmap, const QString &ImageName,
                                       TImageType ImageType)
{
    static const QString suffixes[] = {QString(), QStringLiteral("_d"), QStringLiteral("_h")};
    // The type's numeric value is the index, so the order of the suffixes must match the order of
    // TImageType.
    const QString &suffix = suffixes[ImageType];
    // A ready-made variant is preferred: "save" as disabled looks for "save_d" first, and only
    // then takes "save" and greys it. If neither exists the result is false and Bitmap is
    // untouched.
    if (ImageToolsHasResource(ImageName + suffix)) {
        LoadBitmapFromRCData(Bitmap, ImageName + suffix);
        return true;
    }
    if (suffix.isEmpty() || !ImageToolsHasResource(ImageName))
        return false;
    LoadBitmapFromRCData(Bitmap, ImageName);
    // Works in place on the normal picture; the other type that gets here is the hot one, as the
    // normal type has no suffix and returned above.
    if (ImageType == itDisabled)
        MakeDisabled(Bitmap, Bitmap);
    else
        MakeHot(Bitmap, Bitmap);
    return true;
}

int TImageTools::AddImageToImageList(TImageList &Images, const QString &ImageName,
                                     TImageType ImageType)
{
    if (ImageName.isEmpty())
        return -1;
    QImage bitmap;
    // The name with the list's width comes first, so for a width of 16 "save_16" is tried before
    // "save". Each name goes through the variant rules: a disabled picture derived from "save_16"
    // wins over a ready "save_d".
    for (const QString &name : {ImageName + u'_' + QString::number(Images.Width()), ImageName})
        if (LoadBitmapFromRCData(bitmap, name, ImageType))
            return Images.Add(bitmap);
    throw System::Exception(ImageToolsText("Image not found: ") + ImageName);
}

// --- TImageTools: thumbnails, sizing, screen ------------------------------------------

void TImageTools::CreateThumbnail(const QImage &Source, TPicture &Dest, int Width, int Height,
                                  TColor FillColor)
{
    if (Width < 1)
        throw System::Exception(ImageToolsText("Cannot create thumbnail: invalid width"));
    if (Height < 1)
        throw System::Exception(ImageToolsText("Cannot create thumbnail: invalid height"));
    QImage bitmap(Width, Height, QImage::Format_ARGB32);
    // ColorToRGB turns a system colour into its present value first, so the background does not
    // follow later palette changes.
    bitmap.fill(ToQColor(ColorToRGB(FillColor)));
    QPainter painter(&bitmap);
    // A picture that fits is centred and not enlarged. An empty source also comes this way,
    // leaving the plain fill and keeping the division below from a zero height.
    if (Source.height() <= Height && Source.width() <= Width) {
        painter.drawImage((Width - Source.width()) / 2, (Height - Source.height()) / 2, Source);
    } else {
        const double aspect = double(Source.width()) / double(Source.height());
        QRect target;
        // The longer side of the source fills the box and the other follows. A 400 x 200 picture
        // in a 100 x 100 box has aspect 2, is drawn 50 high and starts at y = 25.
        if (aspect > 1) {
            const int drawn = int(std::nearbyint(Width / aspect));
            target = QRect(0, (Height - drawn) / 2, Width, drawn);
        } else {
            const int drawn = int(std::nearbyint(Height * aspect));
            target = QRect((Width - drawn) / 2, 0, drawn, Height);
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, Source);
    }
    painter.end();
    Dest.SetBitmap(bitmap);
}

bool TImageTools::ScaleTo(const QImage &Source, TPicture &Dest, int MaxSize)
{
    // False means that one side is already within MaxSize, and Dest is then unchanged. The size is
    // already in proportion, so the scaling below can ignore the aspect ratio.
    const QSize size = ImageToolsScaledSize(Source.size(), MaxSize);
    if (size.isEmpty())
        return false;
    Dest.SetBitmap(ImageToolsAsBitmap(
        Source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    return true;
}

// Makes a thumbnail with a longer side of 200 and stores its saved bytes. 1000 x 800 gives 200 x
// 160, but 1000 x 150 gives none, as one side is small enough. On false Dest keeps its contents,
// so the caller can go on using the source.
bool TImageTools::MakeThumbnail(const QByteArray &Source, QByteArray &Dest)
{
    System::TMemoryStream stream;
    stream.WriteBuffer(Source.constData(), Source.size());
    TImageFormat format;
    int offset;
    GetImageFormat(stream, format, offset);
    if (!ImageToolsSupported(format))
        return false;
    TPicture scaled;
    if (format == ifJPG) {
        // Slicing drops the prefix found by the detection, as the JPEG reader expects its
        // signature at the start.
        if (!ImageToolsScaledJpeg(Source.sliced(offset), 200, scaled))
            return false;
    } else {
        TPicture picture;
        LoadPictureFromStream(picture, stream);
        if (!ScaleTo(picture.Graphic(), scaled, 200))
            return false;
    }
    Dest = scaled.SaveToBytes();
    return true;
}

// Places the widget for a fit mode, using only the width and height of R, not its position. Modes
// with a fixed geometry switch alignment off first, since a later resize of the parent would
// otherwise override it. The products are 64-bit to avoid overflow.
void TImageTools::ResizeImage(TImage &Image, const QRect &R, TImageFitMode FitMode)
{
    const qint64 rw = R.width();
    const qint64 rh = R.height();
    const qint64 w = Image.Picture().Width();
    const qint64 h = Image.Picture().Height();
    const bool sized = w > 0 && h > 0;
    switch (FitMode) {
    case imNormal:
        Image.SetAlignClient(false);
        Image.SetStretch(false);
        Image.setGeometry(0, 0, int(w), int(h));
        break;
    case imFitWindow: {
        Image.SetAlignClient(false);
        Image.SetStretch(true);
        if (!sized)
            break;
        // Cross-multiplying compares the proportions without division. With a box of 400 x 300 and
        // a picture of 200 x 100, 40000 is not above 60000, so the width limits: the picture
        // becomes 400 x 200 and sits at y = 50. Small pictures are enlarged too.
        const QSize size = rw * h > rh * w ? QSize(int(rh * w / h), int(rh))
                                           : QSize(int(rw), int(rw * h / w));
        Image.setGeometry(int((rw - size.width()) / 2), int((rh - size.height()) / 2),
                          size.width(), size.height());
        return;
    }
    case imFitWidth: {
        Image.SetAlignClient(false);
        Image.SetStretch(true);
        if (!sized)
            break;
        // The height follows from the width alone and may exceed the box. A 200 x 100 picture in a
        // 300 x 100 box becomes 300 x 150 at y = -25, cut off equally above and below.
        const int height = int(h * rw / w);
        Image.setGeometry(0, int((rh - height) / 2), int(rw), height);
        return;
    }
    case imStretch:
        // The parent's contents area sets the geometry here and in later resizes; R plays no part.
        Image.SetStretch(true);
        Image.SetAlignClient(true);
        return;
    }
    // Reached by imNormal and by the fit modes that broke off before dividing by a zero side: a
    // picture without size collapses the widget.
    if (!sized)
        Image.setGeometry(0, 0, 0, 0);
}

void TImageTools::ScreenShot(bool ActiveWindow, QImage &DestBitmap)
{
    // Wayland does not let a client read the screen, so this fails with a clear message instead of
    // returning an empty picture.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        throw System::Exception(ImageToolsText("Screenshots are not available on Wayland"));
    QScreen *screen = QGuiApplication::primaryScreen();
    QRect area;
    if (ActiveWindow) {
        // Qt knows only this application's windows, so when another program has the focus the
        // result is a null image.
        QWindow *window = QGuiApplication::focusWindow();
        if (!window) {
            DestBitmap = QImage();
            return;
        }
        screen = window->screen();
        area = window->frameGeometry();
    }
    if (!screen) {
        DestBitmap = QImage();
        return;
    }
    // The area is null unless a window was chosen; the whole primary screen is then taken.
    const QPixmap pixels = area.isNull()
                               ? screen->grabWindow(0)
                               : screen->grabWindow(0, area.x(), area.y(), area.width(),
                                                    area.height());
    DestBitmap = pixels.toImage().convertToFormat(QImage::Format_ARGB32);
}

// --- the process's instance -----------------------------------------------------------

std::shared_ptr<IImageTools> ImageTools()
{
    // Created on the first call, in a way that is thread-safe by the language, and shared by all
    // callers until the process ends.
    static const std::shared_ptr<IImageTools> instance = std::make_shared<TImageTools>();
    return instance;
}

} // namespace Jorv::UI
