#pragma once

#include "System/Platform/Exception.h"
#include "System/Platform/Interface.h"
#include "UI/Graphics.h"

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

#include <memory>

namespace Jorv::System {
class TField;
class TStream;
} // namespace Jorv::System

namespace Jorv::UI {

class TImage;

// A resource the program should have shipped is not there.
class EResNotFound : public System::Exception
{
public:
    using Exception::Exception;
};

enum TImageFormat : quint8 { ifUnknown, ifJPG, ifPNG, ifGIF, ifTIFF, ifBMP, ifICO };
// Which variant of a toolbar image is wanted.
enum TImageType : quint8 { itNormal, itDisabled, itHot };
// How an image control is sized inside a rectangle.
enum TImageFitMode : quint8 { imNormal, imFitWindow, imFitWidth, imStretch };

// A bitmap is a QImage: 8 bits (indexed or grey) and 24 bits (Format_RGB888) carry no
// alpha, 32 bits are Format_ARGB32. A null QImage is an empty bitmap.

// A decoded picture together with the bytes it was decoded from. Saving writes those
// bytes back unchanged, so a picture keeps its own format (a GIF stays a GIF, though Qt
// cannot encode one). A picture given a bitmap has no such bytes and saves as BMP.
class TPicture
{
public:
    bool HasGraphic() const { return !m_graphic.isNull(); }
    const QImage &Graphic() const { return m_graphic; }
    int Width() const { return m_graphic.width(); }
    int Height() const { return m_graphic.height(); }
    // ifUnknown while empty.
    TImageFormat Format() const { return m_format; }
    // The bytes it was loaded from; empty for an assigned bitmap.
    const QByteArray &Data() const { return m_data; }

    void Clear();
    void SetBitmap(const QImage &bitmap);
    // A graphic decoded from Data, which is in Format.
    void SetLoaded(TImageFormat format, const QByteArray &data, const QImage &graphic);
    // The graphic in its own format: the loaded bytes, or a BMP file for a bitmap;
    // empty without a graphic.
    QByteArray SaveToBytes() const;

private:
    QImage m_graphic;
    QByteArray m_data;
    TImageFormat m_format = ifUnknown;
};

// Images of one size under indexes, with the icon mode they stand for: a toolbar keeps
// one list per state (normal, disabled, and hot as QIcon::Active) filled in step, so
// that one index serves every state.
class TImageList : public QObject
{
    Q_OBJECT
public:
    explicit TImageList(QObject *owner = nullptr);
    TImageList(int width, int height, QObject *owner = nullptr);
    ~TImageList() override;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Drops every image.
    void SetSize(int width, int height);
    QIcon::Mode Mode() const { return m_mode; }
    void SetMode(QIcon::Mode mode) { m_mode = mode; }

    int Count() const { return int(m_images.size()); }
    // The image is stored as Format_ARGB32 of the list's size (scaled when it has another
    // size); the result is its index.
    int Add(const QImage &image);
    // As Add, with every pixel of MaskColor made fully transparent.
    int AddMasked(const QImage &image, TColor maskColor);
    // The image as the list stores it; EListError outside 0 to Count - 1.
    QImage Image(int index) const;
    void Clear() { m_images.clear(); }
    // Adds the image at Index to Icon in this list's mode.
    void AddToIcon(QIcon &icon, int index) const;

private:
    int m_width = 16;
    int m_height = 16;
    QIcon::Mode m_mode = QIcon::Normal;
    QList<QImage> m_images;
};

// Recognises, loads, saves and transforms pictures: BLOB values, picture files, the
// program's glyph resources and thumbnails. Recognition looks at the bytes alone, never
// at file names or declared types.
//
// Resources are the Qt resources under ":/rcdata/", named by their file name without
// its last suffix and looked up without regard to case ("pngOpen_16.png" is the
// resource PNGOPEN_16).
//
// Error texts: "Not a blob field", "Image heights differ", "Image sizes differ",
// "Cannot create thumbnail: invalid width" / "… invalid height", "Image not found: "
// and the name. Unreadable or unknown picture data is no error: the picture is left
// empty. A file that cannot be opened or created raises EStreamError with the reason.
class IImageTools : public virtual System::IInterface
{
public:
    JORV_INTERFACE_ID("{617F54DE-BC0B-40E6-8FFB-23E6DC1CAF8D}")

    // Light grey variants for disabled commands; Source and Dest may be one bitmap.
    // EAssertionFailed for a bitmap that is not of 8, 24 or 32 bits.
    virtual void MakeDisabled(const QImage &Source, QImage &Dest) = 0;
    // Darker variants for hot commands; as MakeDisabled otherwise.
    virtual void MakeHot(const QImage &Source, QImage &Dest) = 0;

    // The format of the bytes from the stream's start, also when they follow an 8-byte
    // prefix (Offset 8). The stream is left wherever the last test left it.
    virtual void GetImageFormat(System::TStream &Stream, TImageFormat &ImageFormat,
                                int &Offset) = 0;
    virtual TImageFormat GetImageFormat(System::TStream &Stream) = 0;
    // Read through the field's dataset's BLOB stream.
    virtual void GetImageFormat(System::TField *Field, TImageFormat &ImageFormat,
                                int &Offset) = 0;
    virtual TImageFormat GetImageFormat(System::TField *Field) = 0;
    // The format in which the control's picture would be saved.
    virtual TImageFormat GetImageFormat(TImage &Image) = 0;
    // JPEG, PNG, GIF, BMP and ICO; TIFF loads but is not supported.
    virtual bool IsSupportedImage(System::TField *Field) = 0;
    virtual bool IsSupportedImage(const QString &FileName) = 0;

    virtual void LoadImageFromBlobField(TImage &Image, System::TField *Field) = 0;
    // The field's dataset must be in an edit state.
    virtual void SaveImageToBlobField(TImage &Image, System::TField *Field) = 0;
    virtual void LoadImageFromFile(TImage &Image, const QString &FileName) = 0;
    virtual void SaveImageToFile(TImage &Image, const QString &FileName) = 0;
    virtual void LoadImageFromBytes(TImage &Image, const QByteArray &Bytes) = 0;
    virtual void SaveImageToBytes(TImage &Image, QByteArray &Bytes) = 0;
    virtual void LoadPictureFromBlobField(TPicture &Picture, System::TField *Field) = 0;
    // True, with a BMP of the picture scaled to at most 200 pixels, only when Source is
    // a supported picture whose both sides exceed 200; Dest is left alone otherwise.
    virtual bool MakeThumbnail(const QByteArray &Source, QByteArray &Dest) = 0;
    // A name starting with "png" (any case) is read as a PNG (32 bits with alpha), any
    // other as a BMP file. EResNotFound when there is no such resource.
    virtual void LoadBitmapFromRCData(QImage &Bitmap, const QString &ResourceName) = 0;
    // Adds the resource ImageName + "_" + the list's width, else ImageName itself, in
    // the variant ImageType (a shipped "_d" or "_h" resource, else one derived from the
    // plain one); the index added, -1 for an empty name.
    virtual int AddImageToImageList(TImageList &Images, const QString &ImageName,
                                    TImageType ImageType) = 0;
};

// The process's image tools, made on first use.
std::shared_ptr<IImageTools> ImageTools();

} // namespace Jorv::UI
