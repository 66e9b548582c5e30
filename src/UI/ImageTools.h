#pragma once

#include "UI/ImageToolsIntf.h"

#include <QWidget>

namespace Jorv::UI {

// A widget showing a picture: at its natural size from the top-left corner, or
// stretched over the whole widget. With AlignClient it keeps the size of its parent.
class TImage : public QWidget
{
    Q_OBJECT
public:
    explicit TImage(QWidget *parent = nullptr);
    ~TImage() override;

    TPicture &Picture() { return m_picture; }
    const TPicture &Picture() const { return m_picture; }
    // Repaints after the picture changed.
    void Refresh() { update(); }

    bool Stretch() const { return m_stretch; }
    void SetStretch(bool value);
    bool AlignClient() const { return m_alignClient; }
    void SetAlignClient(bool value);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FollowParent();

    TPicture m_picture;
    bool m_stretch = false;
    bool m_alignClient = false;
};

class TImageTools : public IImageTools
{
public:
    TImageTools();
    ~TImageTools() override;

    // --- the interface's operations
    void MakeDisabled(const QImage &Source, QImage &Dest) override;
    void MakeHot(const QImage &Source, QImage &Dest) override;
    void GetImageFormat(System::TStream &Stream, TImageFormat &ImageFormat,
                        int &Offset) override;
    TImageFormat GetImageFormat(System::TStream &Stream) override;
    void GetImageFormat(System::TField *Field, TImageFormat &ImageFormat,
                        int &Offset) override;
    TImageFormat GetImageFormat(System::TField *Field) override;
    TImageFormat GetImageFormat(TImage &Image) override;
    bool IsSupportedImage(System::TField *Field) override;
    bool IsSupportedImage(const QString &FileName) override;
    void LoadImageFromBlobField(TImage &Image, System::TField *Field) override;
    void SaveImageToBlobField(TImage &Image, System::TField *Field) override;
    void LoadImageFromFile(TImage &Image, const QString &FileName) override;
    void SaveImageToFile(TImage &Image, const QString &FileName) override;
    void LoadImageFromBytes(TImage &Image, const QByteArray &Bytes) override;
    void SaveImageToBytes(TImage &Image, QByteArray &Bytes) override;
    void LoadPictureFromBlobField(TPicture &Picture, System::TField *Field) override;
    bool MakeThumbnail(const QByteArray &Source, QByteArray &Dest) override;
    void LoadBitmapFromRCData(QImage &Bitmap, const QString &ResourceName) override;
    int AddImageToImageList(TImageList &Images, const QString &ImageName,
                            TImageType ImageType) override;

    // --- further operations
    // Whether LoadBitmapFromRCData finds that resource; nothing is loaded or drawn.
    static bool HasResource(const QString &ResourceName);
    // Missing (null) or without pixels.
    static bool IsEmpty(const QImage &Bitmap);
    // Fuchsia for an empty bitmap or one whose top-left or bottom-left pixel is fuchsia,
    // else the colour of its bottom-left pixel.
    static TColor TransparentColor(const QImage &Bitmap);
    // Dest is Source with Overlay drawn over it, Overlay's transparent colour letting
    // Source through. "Image sizes differ" unless both are of one size.
    void OverlayImages(const QImage &Source, const QImage &Overlay, QImage &Dest);
    // Normal, disabled and hot side by side; an empty Disabled or Hot is derived from
    // Normal. An empty Normal clears Dest.
    void MakeCompositeImage(const QImage &Normal, const QImage &Disabled, const QImage &Hot,
                            QImage &Dest);
    // The same from bitmap files; a file that is missing or unreadable counts as empty.
    void MakeCompositeImage(const QString &Normal, const QString &Disabled,
                            const QString &Hot, QImage &Dest);
    void SimpleToCompositeImage(const QImage &Normal, QImage &Dest);
    // Side by side; "Image heights differ" unless both have one height.
    void CombineImages(const QImage &Source1, const QImage &Source2, QImage &Dest);
    void CombineImages(const QImage &Source1, const QImage &Source2, const QImage &Source3,
                       QImage &Dest);
    // A bitmap file; null when the file does not exist.
    std::unique_ptr<QImage> LoadBitmap(const QString &FileName);
    // The index of the image that matches Bitmap in at least 99 % of its pixels, once
    // both are stored as a 16 x 16 list with the mask colour fuchsia would store them;
    // -1 without a list, for an empty bitmap or without such a match.
    int FindImageIndex(const TImageList *ImageList, const QImage &Bitmap);
    TImageFormat GetImageFormat(const QString &FileName);
    // The first 128 bytes at most.
    TImageFormat GetImageFormat(const QByteArray &Blob);
    bool IsSupportedImage(System::TStream &Stream);
    void LoadImageFromStream(TImage &Image, System::TStream &Stream);
    void SaveImageToStream(TImage &Image, System::TStream &Stream);
    void LoadPictureFromStream(TPicture &Picture, System::TStream &Stream);
    void LoadPictureFromFile(TPicture &Picture, const QString &FileName);
    void LoadBitmapFromStream(QImage &Bitmap, System::TStream &Stream);
    void LoadBitmapFromFile(QImage &Bitmap, const QString &FileName);
    void PictureToBitmap(const TPicture &Picture, QImage &Bitmap);
    // The program's active window with its frame (an empty bitmap when none is
    // active), or the whole screen. An Exception on Wayland, which gives programs no
    // screen pixels.
    void ScreenShot(bool ActiveWindow, QImage &DestBitmap);
    void ResizeImage(TImage &Image, const QRect &R, TImageFitMode FitMode);
    // Source, scaled down to fit when it is larger, centred on a Width x Height bitmap
    // filled with FillColor.
    void CreateThumbnail(const QImage &Source, TPicture &Dest, int Width, int Height,
                         TColor FillColor);
    // True, with a copy scaled to MaxSize on its longer side, only when both sides of
    // Source exceed MaxSize.
    bool ScaleTo(const QImage &Source, TPicture &Dest, int MaxSize);
    // Name + "_d" or "_h" for the variant when shipped, else the plain resource turned
    // into the variant; false when neither exists.
    bool LoadBitmapFromRCData(QImage &Bitmap, const QString &ImageName, TImageType ImageType);
};

} // namespace Jorv::UI
