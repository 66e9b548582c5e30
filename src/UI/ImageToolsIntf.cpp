/*
 * Keeps a decoded picture in step with the bytes it came from, and stores equally sized images by
 * index for use in icons. Each change to a picture sets graphic, bytes and format together,
 * because saving prefers the kept bytes over encoding the graphic. Masked images pass through the
 * plain add, so both kinds get the same size and pixel format.
 */
#include "UI/ImageToolsIntf.h"

#include <QBuffer>

namespace Jorv::UI {

// --- TPicture ---------------------------------------------------------------------

void TPicture::Clear()
{
    m_graphic = QImage();
    m_data.clear();
    m_format = ifUnknown;
}

void TPicture::SetBitmap(const QImage &bitmap)
{
    m_graphic = bitmap;
    // Bytes left from an earlier load would make SaveToBytes return the old picture.
    m_data.clear();
    m_format = bitmap.isNull() ? ifUnknown : ifBMP;
}

void TPicture::SetLoaded(TImageFormat format, const QByteArray &data, const QImage &graphic)
{
    // Bytes without a decoded graphic are not kept, so a failed decode also drops the previous
    // picture.
    if (graphic.isNull()) {
        Clear();
        return;
    }
    m_graphic = graphic;
    m_data = data;
    m_format = format;
}

QByteArray TPicture::SaveToBytes() const
{
    if (!HasGraphic())
        return QByteArray();
    if (!m_data.isEmpty())
        return m_data;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    m_graphic.save(&buffer, "BMP");
    return bytes;
}

// --- TImageList -------------------------------------------------------------------

TImageList::TImageList(QObject *owner) : QObject(owner) {}

TImageList::TImageList(int width, int height, QObject *owner)
    : QObject(owner), m_width(width), m_height(height)
{
}

TImageList::~TImageList() = default;

void TImageList::SetSize(int width, int height)
{
    m_width = width;
    m_height = height;
    // Stored images have the old size; indexes handed out earlier become invalid.
    m_images.clear();
}

int TImageList::Add(const QImage &image)
{
    QImage stored = image.convertToFormat(QImage::Format_ARGB32);
    // A null image still takes an index, which keeps lists filled in step aligned.
    if (stored.isNull())
        stored = QImage(m_width, m_height, QImage::Format_ARGB32);
    if (stored.size() != QSize(m_width, m_height))
        stored = stored.scaled(m_width, m_height, Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
    m_images.append(stored);
    return int(m_images.size()) - 1;
}

int TImageList::AddMasked(const QImage &image, TColor maskColor)
{
    const QRgb mask = qRgb(RedOf(maskColor), GreenOf(maskColor), BlueOf(maskColor));
    QImage masked = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < masked.height(); ++y) {
        // scanLine detaches shared pixel data, so the caller's image stays unchanged.
        auto *line = reinterpret_cast<QRgb *>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x)
            if ((line[x] & RGB_MASK) == (mask & RGB_MASK))
                line[x] = 0;
    }
    // Masking comes before scaling, as smooth scaling blends edge pixels into colours the exact
    // comparison would miss.
    return Add(masked);
}

QImage TImageList::Image(int index) const
{
    if (index < 0 || index >= m_images.size())
        throw System::EListError::IndexOutOfBounds(index);
    return m_images.at(index);
}

void TImageList::AddToIcon(QIcon &icon, int index) const
{
    icon.addPixmap(QPixmap::fromImage(Image(index)), m_mode);
}

} // namespace Jorv::UI
