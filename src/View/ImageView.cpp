/*
 * Shows the picture of a dataset field in a modal window and writes it back if the user changed it
 * and pressed OK. EditImage drives it all: it fills the window, runs it, and stores or clears the
 * field. Loading, pasting, dropping, clearing and outside editing all change the one FImage, then
 * mark it modified and lay the window out again. For outside editing the picture goes to a private
 * temporary file, a watcher reports writes to it, and a timer reads it back when they settle. That
 * file is removed when the window is done or destroyed.
 */
#include "View/ImageView.h"

#include "Controls/Button.h"
#include "Controls/Panel.h"
#include "Controls/StatusBar.h"
#include "Data/DataSet.h"
#include "System/FileNotification.h"
#include "System/Platform/DataSet.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"
#include "System/Platform/PrivateFile.h"
#include "System/ThreadTimer.h"
#include "UI/DragDrop.h"
#include "UI/ImageTools.h"
#include "UI/ImageToolsIntf.h"
#include "View/ValueEditorTools.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QStyle>
#include <QUrl>
#include <QUuid>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace Stelvane {

using Jorv::Controls::TJorvPanel;
using Jorv::System::TField;
using Jorv::UI::TImageFormat;

namespace {

// One runner shared by all windows of the class. While it is empty, EditImage runs the dialog with
// exec().
TfrmImageView::TModalRunner &imageViewModalRunner()
{
    static TfrmImageView::TModalRunner runner;
    return runner;
}

// While this is empty, OpenOutside asks the portal or the user for a program.
TfrmImageView::TOpenWith &imageViewOpenWith()
{
    static TfrmImageView::TOpenWith openWith;
    return openWith;
}

QString ImageViewText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

// The name serves both the status bar and the file pattern in SaveClick; an unknown format gives
// an empty text.
const char *ImageViewFormatName(TImageFormat Format)
{
    switch (Format) {
    case Jorv::UI::ifJPG: return "JPG";
    case Jorv::UI::ifPNG: return "PNG";
    case Jorv::UI::ifGIF: return "GIF";
    case Jorv::UI::ifTIFF: return "TIF";
    case Jorv::UI::ifBMP: return "BMP";
    case Jorv::UI::ifICO: return "ICO";
    default: return "";
    }
}

QString ImageViewExtension(TImageFormat Format)
{
    switch (Format) {
    case Jorv::UI::ifPNG: return QStringLiteral(".png");
    case Jorv::UI::ifGIF: return QStringLiteral(".gif");
    case Jorv::UI::ifTIFF: return QStringLiteral(".tif");
    case Jorv::UI::ifBMP: return QStringLiteral(".bmp");
    case Jorv::UI::ifICO: return QStringLiteral(".ico");
    // Covers JPG and any format not listed. MakeTemporaryFile relies on this, as it writes a JPG
    // when there is no picture.
    default: return QStringLiteral(".jpg");
    }
}

// Asks the desktop portal to open the file with a program the user picks; false when
// there is no portal to ask.
bool ImageViewPortalOpenWith(const QString &FileName)
{
    // The portal receives an open descriptor, not a path. A file that cannot be opened gives false
    // as well, and the caller goes on to its own file dialog.
    const int fd = ::open(QFile::encodeName(FileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // QDBusUnixFileDescriptor keeps a duplicate, so the original can be closed at once and does
    // not leak on any later path.
    const QDBusUnixFileDescriptor descriptor(fd);
    ::close(fd);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.OpenURI"), QStringLiteral("OpenFile"));
    QVariantMap options;
    // Asks for the program chooser even when a default program is set for the type.
    options.insert(QStringLiteral("ask"), true);
    call << QString() << QVariant::fromValue(descriptor) << options;
    // Blocks this thread for at most 5 seconds. An error or a timeout is not a ReplyMessage and
    // gives false; a reply means the request was taken, not that the user has picked a program.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

// Tries the portal first and falls back to picking an executable by hand. Cancelling that dialog
// ends quietly; a program that will not start throws.
void ImageViewChooseProgram(const QString &FileName)
{
    if (ImageViewPortalOpenWith(FileName))
        return;
    const QString program = QFileDialog::getOpenFileName(QApplication::activeWindow(), ImageViewText("Open with..."),
                                                         QStringLiteral("/usr/bin"));
    if (program.isEmpty())
        return;
    // The file goes as one argument of its own: no shell reads it.
    if (!QProcess::startDetached(program, {FileName}))
        throw Jorv::System::Exception(ImageViewText("Could not start %1.").arg(program));
}

} // namespace

// Affects every window edited from now on; an empty runner brings exec() back.
void TfrmImageView::SetModalRunner(TModalRunner Runner)
{
    imageViewModalRunner() = std::move(Runner);
}

void TfrmImageView::SetOpenWith(TOpenWith OpenWith)
{
    imageViewOpenWith() = std::move(OpenWith);
}

// ---- the temporary folder

QString TfrmImageView::TemporaryFolder()
{
    // The pictures hold the cells' data, keyed databases included: they go where only
    // this user can look, never into a fixed name in the shared /tmp.
    static QString folder;
    // The folder is kept for the whole run but checked at each call, so one deleted in the
    // meantime is made again.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    // The user's runtime directory is preferred. If it is unset, missing, or the private folder
    // cannot be made in it, a fresh folder under the system's temporary path is used.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString reason;
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()
        && Jorv::System::MakePrivateFolder(runtime + QStringLiteral("/Stelvane"), &reason)) {
        folder = runtime + QStringLiteral("/Stelvane");
        // Pictures an earlier run left behind go.
        for (const QString &name : QDir(folder).entryList({QStringLiteral("{*}.*")}, QDir::Files))
            QFile::remove(folder + u'/' + name);
    } else {
        // mkdtemp writes the final name over the six X characters, so it needs a writable buffer,
        // and it creates the folder with access for its owner only.
        QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/Stelvane-XXXXXX"));
        if (!::mkdtemp(pattern.data()))
            throw Jorv::System::Exception(ImageViewText("Could not create a temporary folder."));
        folder = QFile::decodeName(pattern);
    }
    return folder;
}

// ---- the window

TfrmImageView::TfrmImageView(QWidget *AOwner)
    : TViewForm(AOwner)
{
    TValueEditorFrame::SetUpWindow(*this, QStringLiteral("ImageEditor"), 800, 600);

    FPanelRight = FFrame.MakeButtonPanel(this);
    using Jorv::System::TNotifyEvent;
    FLoadButton =
        FFrame.AddButton("LoadButton", "Load", "Load image from file", TNotifyEvent(this, &TfrmImageView::LoadClick));
    FSaveButton =
        FFrame.AddButton("SaveButton", "Save", "Save image to file", TNotifyEvent(this, &TfrmImageView::SaveClick));
    FCopyButton = FFrame.AddButton("CopyButton", "Copy", "Copy image to clipboard",
                                   TNotifyEvent(this, &TfrmImageView::CopyClick));
    FPasteButton = FFrame.AddButton("PasteButton", "Paste", "Paste image from clipboard",
                                    TNotifyEvent(this, &TfrmImageView::PasteClick));
    FClearButton =
        FFrame.AddButton("ClearButton", "Clear", "Clear text", TNotifyEvent(this, &TfrmImageView::ClearClick));
    FOpenButton = FFrame.AddButton("OpenButton", "Open", "Open with external editor",
                                   TNotifyEvent(this, &TfrmImageView::OpenClick));
    FOpenWithButton = FFrame.AddButton("OpenWithButton", "Open with...", "Open with...",
                                       TNotifyEvent(this, &TfrmImageView::OpenWithClick));
    FOKButton = FFrame.AddOKButton();
    FCancelButton = FFrame.AddCancelButton();

    FImagePanel = new TJorvPanel(this);
    FImagePanel->setObjectName(QStringLiteral("ImagePanel"));
    FImagePanel->setAutoFillBackground(true);
    QPalette black = FImagePanel->palette();
    black.setColor(QPalette::Window, Qt::black);
    FImagePanel->setPalette(black);
    // Both the panel and the image get the filter, since the image seldom covers the whole panel
    // and a double click should work on either.
    FImagePanel->installEventFilter(this);
    FImage = new Jorv::UI::TImage(FImagePanel);
    FImage->setObjectName(QStringLiteral("Image"));
    // The image fills whatever rectangle UpdateLayout gives it; the proportions are kept there,
    // not here.
    FImage->SetStretch(true);
    FImage->installEventFilter(this);

    FStatusBar = FFrame.MakeStatusBar(this);
    FStatusPanelModified = FStatusBar->AddPanel();
    FStatusPanelFieldName = FStatusBar->AddPanel();
    FStatusPanelSize = FStatusBar->AddPanel();
    FStatusPanelFormat = FStatusBar->AddPanel();
    FStatusPanelScale = FStatusBar->AddPanel();
    FFrame.SizeStatusPanels(FStatusPanelModified, nullptr, FStatusPanelFieldName);
    const QFontMetrics metrics(FStatusBar->font());
    // The widths are fixed from sample texts so that the panels do not shift as their contents
    // change.
    FStatusPanelSize->setFixedWidth(metrics.horizontalAdvance(QStringLiteral("100000000 bytes")));
    FStatusPanelFormat->setFixedWidth(metrics.horizontalAdvance(QStringLiteral("Unknown")));
    FStatusPanelScale->setFixedWidth(metrics.horizontalAdvance(QStringLiteral("10000%")));

    FFileDragDrop =
        TValueEditorFrame::MakeFileDrop(this, FImagePanel, Jorv::UI::TDropEvent(this, &TfrmImageView::FilesDropped));

    FNotif = new Jorv::System::TJorvFileNotification(this);
    FNotif->SetOnChanged(TNotifyEvent(this, &TfrmImageView::FileChanged));
    FTimer = new Jorv::System::TThreadTimer();
    FTimer->setParent(this);
    FTimer->SetInterval(300);
    // The timer stays off until FileChanged reports a write.
    FTimer->SetEnabled(false);
    FTimer->SetOnTimer(TNotifyEvent(this, &TfrmImageView::TimerTick));

    // Resize events can arrive while the constructor is still making widgets. UpdateLayout returns
    // until this is set, and so never touches a pointer that is not there yet.
    FInitialized = true;
}

// The timer and the watcher stop before the file goes, so its removal does not start a reload. The
// file is usually gone already through done(); this covers a window that never got there.
TfrmImageView::~TfrmImageView()
{
    FTimer->SetEnabled(false);
    FNotif->Stop();
    DeleteTemporaryFile();
}

QString TfrmImageView::StatusText(int Panel) const
{
    return FFrame.StatusText(Panel);
}

void TfrmImageView::SetModified(bool Value)
{
    if (Value == FModified)
        return;
    FModified = Value;
    UpdateStatus();
}

int TfrmImageView::ButtonColumnWidth() const
{
    return FFrame.ButtonWidth() + 2 * TValueEditorFrame::Spacing(*this).MarginH;
}

// Shrinks the picture by a whole divisor to about 70 percent of the screen, never enlarging it for
// that. A 4000 by 3000 picture on a 1920 by 1080 screen gives s = 0.252 and c = 4, so the height
// is 750 and the width 1000 plus the button column. A height under the minimum is raised to it and
// the width follows in proportion.
QSize TfrmImageView::PictureClientSize(int W, int H, QSize Screen, int MinClientHeight, int ButtonColumn)
{
    // No picture gives a fixed size, and the divisions below never meet a zero.
    if (W <= 0 || H <= 0)
        return {800, 600};
    const double s = std::min({0.7 * Screen.width() / W, 0.7 * Screen.height() / H, 1.0});
    // Rounding to the nearest divisor can leave the picture somewhat over 70 percent: 1 / s = 1.3
    // gives 1, the full size.
    const int c = std::max(1, int(std::nearbyint(1.0 / s)));
    const int height = std::max(H / c, MinClientHeight);
    // The product is formed in 64 bits, since width times height of a large picture can exceed an
    // int.
    return {int(qint64(W) * height / H) + ButtonColumn, height};
}

// Uses FMinClientHeight, which UpdateLayout computes, so a layout must have run before the first
// call.
void TfrmImageView::SizeToPicture()
{
    const Jorv::UI::TPicture &picture = FImage->Picture();
    const QSize size = PictureClientSize(picture.Width(), picture.Height(), ValueEditorScreenSize(), FMinClientHeight,
                                         ButtonColumnWidth());
    resize(size);
}

void TfrmImageView::UpdateLayout()
{
    if (!FInitialized)
        return;
    const TValueEditorFrame::TSpacing spacing = TValueEditorFrame::Spacing(*this);
    const int column = ButtonColumnWidth();
    const int statusH = spacing.StatusBarHeight();
    // The form is its own main panel; a window smaller than the status bar or the
    // column keeps both inside it.
    const int bodyH = std::max(0, height() - statusH);
    FStatusBar->setGeometry(0, bodyH, width(), statusH);
    FPanelRight->setGeometry(std::max(0, width() - column), 0, column, bodyH);
    FImagePanel->setGeometry(0, 0, std::max(0, width() - column), bodyH);
    FFrame.PlaceButtons(spacing, column - 2 * spacing.MarginH);
    // Room for ten buttons, the nine gaps between them and both margins. With a button height of
    // 25, gaps of 6 and margins of 8 that is 250 + 54 + 16 = 320, and the minimum width is 320 * 4
    // / 3 = 426.
    FMinClientHeight = 10 * spacing.ButtonH + 9 * spacing.Between + 2 * spacing.MarginV;
    SetMinimumClientSize(QSize(FMinClientHeight * 4 / 3, FMinClientHeight));

    // Zoom to fit, larger or smaller, centred.
    const Jorv::UI::TPicture &picture = FImage->Picture();
    const int pw = FImagePanel->width();
    const int ph = FImagePanel->height();
    if (picture.HasGraphic()) {
        const qint64 w = picture.Width();
        const qint64 h = picture.Height();
        int shownW = pw;
        int shownH = ph;
        // Compares the proportions by cross-multiplying, without fractions. A 1000 by 600 panel
        // and a 400 by 300 picture give 300000 > 240000: the panel is wider, so the height is
        // filled, the width becomes 600 * 400 / 300 = 800 and 100 pixels stay free on each side.
        // Otherwise the width is filled and the height computed.
        if (qint64(pw) * h > qint64(ph) * w)
            shownW = int(ph * w / h);
        else
            shownH = int(pw * h / w);
        FImage->setGeometry((pw - shownW) / 2, (ph - shownH) / 2, shownW, shownH);
        setWindowTitle(ImageViewText("Image Editor") + ImageViewText(": %1").arg(FTitle));
    } else {
        // An empty rectangle hides the image and leaves the black panel.
        FImage->setGeometry(0, 0, 0, 0);
        setWindowTitle(FTitle);
    }
    FImage->Refresh();
    UpdateStatus();
}

void TfrmImageView::UpdateStatus()
{
    FStatusPanelModified->setText(FModified ? ImageViewText(" Modified") : QString());
    // OK is available only after a change, so an untouched picture can only be cancelled.
    FOKButton->setEnabled(FModified);
    FStatusPanelFieldName->setText(FField ? FField->FieldName() : QString());
    const Jorv::UI::TPicture &picture = FImage->Picture();
    FStatusPanelFormat->setText(QString::fromLatin1(ImageViewFormatName(Jorv::UI::ImageTools()->GetImageFormat(*FImage))));
    if (picture.HasGraphic()) {
        FStatusPanelSize->setText(QStringLiteral("%1x%2").arg(picture.Width()).arg(picture.Height()));
        // The smaller ratio is the one the fit in UpdateLayout used: for a 1000 by 600 panel and a
        // 400 by 300 picture, 250 and 200 give 200%.
        const int scale = std::min(FImagePanel->width() * 100 / picture.Width(),
                                   FImagePanel->height() * 100 / picture.Height());
        FStatusPanelScale->setText(QStringLiteral("%1%").arg(scale));
    } else {
        FStatusPanelSize->clear();
        FStatusPanelScale->clear();
    }
}

void TfrmImageView::resizeEvent(QResizeEvent *Event)
{
    TViewForm::resizeEvent(Event);
    UpdateLayout();
}

void TfrmImageView::showEvent(QShowEvent *Event)
{
    TViewForm::showEvent(Event);
    // EditImage sets FReadOnly after the constructor has run, so the buttons that change the
    // picture are set here, when the window shows.
    FLoadButton->setEnabled(!FReadOnly);
    FClearButton->setEnabled(!FReadOnly);
    FPasteButton->setEnabled(!FReadOnly);
    FFileDragDrop->SetAcceptDrag(!FReadOnly);
    // The layout comes first because it computes the minimum height that SizeToPicture needs.
    UpdateLayout();
    SizeToPicture();
    UpdateStatus();
}

void TfrmImageView::changeEvent(QEvent *Event)
{
    TViewForm::changeEvent(Event);
    if (Event->type() == QEvent::ActivationChange && isActiveWindow()) {
        FFileDragDrop->SetAcceptDrag(false);
        FFileDragDrop->SetAcceptDrag(true);
    }
}

bool TfrmImageView::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::MouseButtonDblClick && (Watched == FImage || Watched == FImagePanel)) {
        // The exclusive or flips only the maximized bit and keeps the other states. Returning true
        // stops the event, which could otherwise pass from the image to its panel and flip the
        // window back.
        setWindowState(windowState() ^ Qt::WindowMaximized);
        return true;
    }
    return TViewForm::eventFilter(Watched, Event);
}

void TfrmImageView::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Escape) {
        done(Jorv::UI::mrCancel);
        return;
    }
    // The modifiers must be Control alone, so Ctrl+Shift+C goes to the base class. The button's
    // state decides, which keeps Ctrl+V off in a read-only window.
    if (Event->modifiers() == Qt::ControlModifier && Event->key() == Qt::Key_C && FCopyButton->isEnabled()) {
        CopyClick(nullptr);
        return;
    }
    if (Event->modifiers() == Qt::ControlModifier && Event->key() == Qt::Key_V && FPasteButton->isEnabled()) {
        PasteClick(nullptr);
        return;
    }
    TViewForm::keyPressEvent(Event);
}

void TfrmImageView::done(int Result)
{
    // Removes the file whatever the result. A timer tick that still comes finds no file and leaves
    // the picture alone.
    DeleteTemporaryFile();
    TViewForm::done(Result);
}

// ---- the buttons

void TfrmImageView::LoadFile(const QString &FileName)
{
    // If this throws, the lines below are skipped and the window is not marked modified.
    Jorv::UI::ImageTools()->LoadImageFromFile(*FImage, FileName);
    SetModified(true);
    SizeToPicture();
    // Needed even after the resize: a window that already has that size gets no resize event, and
    // the new picture would keep the old rectangle.
    UpdateLayout();
}

void TfrmImageView::LoadClick(QObject *)
{
    if (FReadOnly)
        return;
    const std::optional<QString> name =
        ValueEditorFileToLoad({}, ImageViewText("Image files")
                                      + QStringLiteral(" (*.BMP, *.JPG, *.JPEG, *.PNG, *.ICO, *.GIF, *.TIF)|"
                                                       "*.BMP;*.JPG;*.JPEG;*.PNG;*.ICO;*.GIF;*.TIF"));
    if (name)
        LoadFile(*name);
}

void TfrmImageView::SaveClick(QObject *)
{
    const TImageFormat format = Jorv::UI::ImageTools()->GetImageFormat(*FImage);
    if (format == Jorv::UI::ifUnknown)
        return;
    // Indexed by the format's enum value, so the order must match TImageFormat; index 0 is the
    // unknown format, ruled out above.
    static const char *const names[] = {"", "JPEG files", "PNG files", "GIF files", "TIFF files", "Bitmap files",
                                        "ICO files"};
    const QString pattern = QStringLiteral("*.") + QString::fromLatin1(ImageViewFormatName(format));
    const std::optional<QString> name =
        ValueEditorFileToSave({}, ImageViewText(names[format]) + QStringLiteral(" (%1)|%1").arg(pattern));
    if (!name)
        return;
    const QFileInfo chosen(*name);
    // The extension always follows the picture's real format, since no conversion is made: a JPEG
    // saved under photo.png becomes photo.jpg. Only the last suffix is replaced, so a.b.png
    // becomes a.b.jpg.
    Jorv::UI::ImageTools()->SaveImageToFile(*FImage,
                                            chosen.path() + u'/' + chosen.completeBaseName() + ImageViewExtension(format));
}

void TfrmImageView::CopyClick(QObject *)
{
    if (FImage->Picture().HasGraphic())
        QGuiApplication::clipboard()->setImage(FImage->Picture().Graphic());
}

void TfrmImageView::PasteImage()
{
    const QImage pasted = QGuiApplication::clipboard()->image();
    // The clipboard holds no image, so the present picture stays.
    if (pasted.isNull())
        return;
    // This format has 8 bits for each of three colours and no alpha, so transparency in the pasted
    // picture is lost.
    FImage->Picture().SetBitmap(pasted.convertToFormat(QImage::Format_RGB888));
    SetModified(true);
    SizeToPicture();
    UpdateLayout();
}

void TfrmImageView::PasteClick(QObject *)
{
    if (!FReadOnly)
        PasteImage();
}

// The window keeps its size. If the user then presses OK, EditImage clears the field instead of
// storing bytes.
void TfrmImageView::ClearImage()
{
    FImage->Picture().Clear();
    SetModified(true);
    UpdateLayout();
}

void TfrmImageView::ClearClick(QObject *)
{
    if (!FReadOnly)
        ClearImage();
}

void TfrmImageView::FilesDropped(QObject *, QPoint, const QStringList &Files)
{
    // Takes exactly one file of a supported type; a drop of several is ignored as a whole.
    if (FReadOnly || Files.size() != 1 || !Jorv::UI::ImageTools()->IsSupportedImage(Files.first()))
        return;
    LoadFile(Files.first());
}

// ---- editing outside

void TfrmImageView::MakeTemporaryFile()
{
    // While the file exists it is used again, so both open buttons hand out the same one and edits
    // already made in it are kept.
    if (!FFileName.isEmpty() && QFileInfo::exists(FFileName))
        return;
    const QString folder = TemporaryFolder();
    const QString extension = ImageViewExtension(Jorv::UI::ImageTools()->GetImageFormat(*FImage));
    QByteArray bytes;
    if (FImage->Picture().HasGraphic()) {
        Jorv::UI::ImageTools()->SaveImageToBytes(*FImage, bytes);
    } else {
        // With no picture a small white one is written, so the outside program has a valid file to
        // open and draw in.
        QImage blank(96, 96, QImage::Format_RGB888);
        blank.fill(Qt::white);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        blank.save(&buffer, "JPG");
    }
    // A new name, made by this process alone: O_EXCL fails on a name that exists,
    // including a link planted there.
    for (;;) {
        const QString name = folder + u'/' + QUuid::createUuid().toString(QUuid::WithBraces) + extension;
        // Mode 0600 lets only the owner read or write the file, from the moment it is created.
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            // Only a name already taken is worth another try with a new one; a full disk or a
            // missing folder would fail again and loop forever, so it throws.
            if (errno == EEXIST)
                continue;
            throw Jorv::System::EStreamError(
                ImageViewText("Cannot create the file %1: %2").arg(name, QString::fromLocal8Bit(strerror(errno))));
        }
        QFile file;
        // The QFile takes over the descriptor and closes it, so it must not be closed again here.
        file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
        // A short write or a failed flush, as on a full disk, counts as failure, and the partial
        // file is removed before the throw.
        const bool written = file.write(bytes) == bytes.size() && file.flush();
        file.close();
        if (!written) {
            QFile::remove(name);
            throw Jorv::System::EStreamError(ImageViewText("Cannot write the file %1.").arg(name));
        }
        // Set only once the file is complete, so reloading and deleting never work with a name
        // whose writing failed.
        FFileName = name;
        return;
    }
}

void TfrmImageView::OpenOutside(bool WithChooser)
{
    MakeTemporaryFile();
    // In a read-only window the file is not watched, so outside edits do not come back into the
    // picture.
    if (!FReadOnly) {
        FNotif->Stop();
        FNotif->SetFileName(FFileName);
        FNotif->SetOptions(Jorv::System::foNotifySize | Jorv::System::foNotifyLastWrite);
        // Watching begins before the program is launched, so that its first write is not missed.
        // The watcher was stopped above because it may still be running from an earlier open.
        FNotif->Start();
    }
    if (!WithChooser)
        QDesktopServices::openUrl(QUrl::fromLocalFile(FFileName));
    else if (const TOpenWith &openWith = imageViewOpenWith())
        openWith(FFileName);
    else
        ImageViewChooseProgram(FFileName);
}

void TfrmImageView::OpenClick(QObject *)
{
    OpenOutside(false);
}

void TfrmImageView::OpenWithClick(QObject *)
{
    OpenOutside(true);
}

void TfrmImageView::FileChanged(QObject *)
{
    // A burst of writes gives one reload, 300 ms after the last.
    FTimer->SetEnabled(false);
    // Switching off and on starts the interval again: writes at 0, 100 and 250 ms lead to one tick
    // at about 550 ms.
    FTimer->SetEnabled(true);
}

void TfrmImageView::ReloadTick()
{
    // The timer stays on here, so a file that is gone for a moment, as when a program saves by
    // replacing it, is looked for again at the next tick.
    if (FFileName.isEmpty() || !QFileInfo::exists(FFileName))
        return;
    try {
        Jorv::UI::ImageTools()->LoadImageFromFile(*FImage, FFileName);
    } catch (...) {
        // A program still writing the file: the timer tries again.
        return;
    }
    // Only a successful load stops the timer.
    FTimer->SetEnabled(false);
    SetModified(true);
    SizeToPicture();
    UpdateLayout();
}

void TfrmImageView::TimerTick(QObject *)
{
    ReloadTick();
}

void TfrmImageView::DeleteTemporaryFile()
{
    // FFileName is kept, so a later call simply finds nothing to remove, and MakeTemporaryFile
    // sees that it has to write a new file.
    if (!FFileName.isEmpty() && QFileInfo::exists(FFileName))
        QFile::remove(FFileName);
}

// ---- the class operation

void TfrmImageView::EditImage(TField *Field)
{
    if (!Field)
        return;
    Jorv::System::TDataSet *dataSet = Field->DataSet();
    // Owned here, so the window and its temporary file go on every way out, exceptions included.
    std::unique_ptr<TfrmImageView> form(new TfrmImageView(nullptr));
    form->FField = Field;
    form->FReadOnly = ValueEditorReadOnly(Field);
    form->setFont(ValueEditorApplicationFont());
    form->FTitle = Field->FieldName();
    // Loads straight into the image, not through LoadFile, so FModified stays false and OK stays
    // disabled until the user changes something.
    Jorv::UI::ImageTools()->LoadImageFromBytes(*form->FImage, ValueEditorFieldBytes(Field));
    form->UpdateLayout();
    const TModalRunner &runner = imageViewModalRunner();
    const int result = runner ? runner(*form) : form->exec();
    // The field is written only after OK, on a writable field, and when something changed;
    // otherwise the dataset is not even put into edit mode.
    if (result != Jorv::UI::mrOk || form->FReadOnly || !form->FModified)
        return;
    auto *dl = qobject_cast<Jorv::Data::TDLDataSet *>(dataSet);
    ValueEditorBeginEdit(dataSet);
    if (form->FImage->Picture().HasGraphic()) {
        QByteArray stored;
        Jorv::UI::ImageTools()->SaveImageToBytes(*form->FImage, stored);
        // This kind of dataset takes the bytes natively, with a flag that is false when there are
        // none; others get them through the field.
        if (dl)
            dl->SetNativeFieldData(Field, stored, !stored.isEmpty());
        else
            Field->SetAsBytes(stored);
    } else {
        // A removed picture clears the field instead of storing a value of zero length.
        Field->Clear();
    }
}

} // namespace Stelvane
