#pragma once

// The image editor of one BLOB cell: the picture zoomed to fit, buttons to load, save,
// copy, paste and clear it, and to edit it in an outside program through a temporary
// file whose changes come back into the window. OK writes the picture back into the
// cell's field (NULL when it was cleared); posting is left to the caller.

#include "UI/ViewFormVcl.h"
#include "View/ValueEditorFrame.h"

#include <QSize>
#include <QString>

#include <functional>

class QLabel;

namespace Jorv::Controls {
class TJorvButton;
class TJorvPanel;
class TJorvStatusBar;
}
namespace Jorv::System {
class TField;
class TJorvFileNotification;
class TThreadTimer;
}
namespace Jorv::UI {
class TDragDrop;
class TImage;
}

namespace Stelvane {

class TfrmImageView : public Jorv::UI::TViewForm
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmImageView(QWidget *AOwner = nullptr);
    ~TfrmImageView() override;

    // Edits the picture of Field in the current record; after OK and a change the
    // dataset is left editing with the new picture (or NULL) in the field.
    static void EditImage(Jorv::System::TField *Field);

    // Tests and window checks run the shown window themselves.
    using TModalRunner = std::function<int(TfrmImageView &)>;
    static void SetModalRunner(TModalRunner Runner);
    // How "Open with..." hands the file on; tests put their own in place. Null puts the
    // desktop's chooser back.
    using TOpenWith = std::function<void(const QString &FileName)>;
    static void SetOpenWith(TOpenWith OpenWith);

    // The client size for a picture of W x H on a screen of the size: reduced by a
    // whole factor to at most seven tenths of the screen, never lower than MinClientHeight,
    // plus the button column; 800 x 600 without a picture.
    static QSize PictureClientSize(int W, int H, QSize Screen, int MinClientHeight, int ButtonColumn);
    // The folder of the temporary pictures: private to the user, made on first use.
    static QString TemporaryFolder();

    // --- the window's parts and commands, for the tests and window checks
    Jorv::UI::TImage *Image() const { return FImage; }
    Jorv::Controls::TJorvButton *LoadButton() const { return FLoadButton; }
    Jorv::Controls::TJorvButton *SaveButton() const { return FSaveButton; }
    Jorv::Controls::TJorvButton *CopyButton() const { return FCopyButton; }
    Jorv::Controls::TJorvButton *PasteButton() const { return FPasteButton; }
    Jorv::Controls::TJorvButton *ClearButton() const { return FClearButton; }
    Jorv::Controls::TJorvButton *OKButton() const { return FOKButton; }
    Jorv::Controls::TJorvButton *CancelButton() const { return FCancelButton; }
    Jorv::Controls::TJorvButton *OpenButton() const { return FOpenButton; }
    Jorv::Controls::TJorvButton *OpenWithButton() const { return FOpenWithButton; }
    Jorv::UI::TDragDrop *FileDragDrop() const { return FFileDragDrop; }
    QString StatusText(int Panel) const;
    bool ReadOnly() const { return FReadOnly; }
    bool Modified() const { return FModified; }
    void SetModified(bool Value);
    QString TemporaryFileName() const { return FFileName; }
    int ButtonColumnWidth() const;
    // Loads the file as "Load" does after its dialog.
    void LoadFile(const QString &FileName);
    void PasteImage();
    void ClearImage();
    // "Open" (WithChooser false) and "Open with...".
    void OpenOutside(bool WithChooser);
    void ReloadTick();
    void UpdateLayout();
    void UpdateStatus();
    void SizeToPicture();

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    void done(int Result) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void FilesDropped(QObject *Sender, QPoint Pos, const QStringList &Files);
    void LoadClick(QObject *Sender);
    void SaveClick(QObject *Sender);
    void CopyClick(QObject *Sender);
    void PasteClick(QObject *Sender);
    void ClearClick(QObject *Sender);
    void OpenClick(QObject *Sender);
    void OpenWithClick(QObject *Sender);
    void FileChanged(QObject *Sender);
    void TimerTick(QObject *Sender);
    void MakeTemporaryFile();
    void DeleteTemporaryFile();

    TValueEditorFrame FFrame;
    Jorv::Controls::TJorvPanel *FPanelRight = nullptr; // Owned by the form, as all below.
    Jorv::Controls::TJorvButton *FLoadButton = nullptr;
    Jorv::Controls::TJorvButton *FSaveButton = nullptr;
    Jorv::Controls::TJorvButton *FCopyButton = nullptr;
    Jorv::Controls::TJorvButton *FPasteButton = nullptr;
    Jorv::Controls::TJorvButton *FClearButton = nullptr;
    Jorv::Controls::TJorvButton *FOKButton = nullptr;
    Jorv::Controls::TJorvButton *FCancelButton = nullptr;
    Jorv::Controls::TJorvButton *FOpenButton = nullptr;
    Jorv::Controls::TJorvButton *FOpenWithButton = nullptr;
    bool FReadOnly = false;
    Jorv::UI::TDragDrop *FFileDragDrop = nullptr;
    Jorv::Controls::TJorvPanel *FImagePanel = nullptr;
    Jorv::UI::TImage *FImage = nullptr;
    QString FTitle;
    int FMinClientHeight = 0;
    Jorv::System::TJorvFileNotification *FNotif = nullptr;
    Jorv::System::TThreadTimer *FTimer = nullptr;
    QString FFileName;
    Jorv::Controls::TJorvStatusBar *FStatusBar = nullptr;
    QLabel *FStatusPanelModified = nullptr;
    QLabel *FStatusPanelFieldName = nullptr;
    QLabel *FStatusPanelSize = nullptr;
    QLabel *FStatusPanelFormat = nullptr;
    QLabel *FStatusPanelScale = nullptr;
    bool FInitialized = false;
    bool FModified = false;
    Jorv::System::TField *FField = nullptr; // Not owned.
};

} // namespace Stelvane
