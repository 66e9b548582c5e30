#pragma once

// The hex editor of one BLOB cell: the whole value in a hex editor with its own scroll
// bar beside it, buttons to load, save, copy, paste and clear, and a status line with
// the caret, the field and the size. OK writes the bytes back into the cell's field
// only when they changed, NULL when nothing is left; posting is left to the caller.

#include "UI/ViewFormVcl.h"
#include "View/ValueEditorFrame.h"

#include <QByteArray>

#include <functional>
#include <memory>

class QLabel;

namespace Jorv::Controls {
class TJorvButton;
class TJorvHexEditor;
class TJorvPanel;
class TJorvScrollBar;
class TJorvStatusBar;
}
namespace Jorv::System {
class IAsync;
class TField;
class TThreadTimer;
}
namespace Jorv::UI {
class TDragDrop;
}

namespace Stelvane {

class TfrmBlobView : public Jorv::UI::TViewForm
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmBlobView(QWidget *AOwner = nullptr);
    ~TfrmBlobView() override;

    // Edits the value of Field in the current record; after OK and a change the dataset
    // is left editing with the new bytes in the field.
    static void EditBlob(Jorv::System::TField *Field);

    // Tests and window checks run the shown window themselves: the runner gets the
    // window in place of the modal loop and answers its modal result.
    using TModalRunner = std::function<int(TfrmBlobView &)>;
    static void SetModalRunner(TModalRunner Runner);

    // --- the window's parts, for the tests and window checks
    Jorv::Controls::TJorvHexEditor *HexEditor() const { return FHexEditor; }
    Jorv::Controls::TJorvScrollBar *ScrollBar() const { return FScrollBar; }
    Jorv::Controls::TJorvButton *LoadButton() const { return FLoadButton; }
    Jorv::Controls::TJorvButton *SaveButton() const { return FSaveButton; }
    Jorv::Controls::TJorvButton *CopyButton() const { return FCopyButton; }
    Jorv::Controls::TJorvButton *PasteButton() const { return FPasteButton; }
    Jorv::Controls::TJorvButton *ClearButton() const { return FClearButton; }
    Jorv::Controls::TJorvButton *OKButton() const { return FOKButton; }
    Jorv::Controls::TJorvButton *CancelButton() const { return FCancelButton; }
    Jorv::UI::TDragDrop *FileDragDrop() const { return FFileDragDrop; }
    QString StatusText(int Panel) const;
    bool ReadOnly() const { return FReadOnly; }
    // Whether the editor's bytes differ from the value as loaded.
    bool Modified() const;
    // The scroll bar's step for a click beside its thumb.
    int LargeChange() const { return FLargeChange; }

    // What the timers and the button task do, run now.
    void UpdateStatus();
    void UpdateButtons();
    void UpdateLayout();
    void RefreshScrollBar();

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    void wheelEvent(QWheelEvent *Event) override;

private:
    void FilesDropped(QObject *Sender, QPoint Pos, const QStringList &Files);
    void LoadClick(QObject *Sender);
    void SaveClick(QObject *Sender);
    void CopyClick(QObject *Sender);
    void PasteClick(QObject *Sender);
    void ClearClick(QObject *Sender);
    void CursorTimerTick(QObject *Sender);
    bool ButtonTask();
    void ScrollTo(int Position);

    TValueEditorFrame FFrame;
    Jorv::Controls::TJorvPanel *FPanelMain = nullptr; // Owned by the form, as all below.
    Jorv::Controls::TJorvPanel *FPanelRight = nullptr;
    Jorv::Controls::TJorvPanel *FPanelLeft = nullptr;
    Jorv::Controls::TJorvButton *FLoadButton = nullptr;
    Jorv::Controls::TJorvButton *FSaveButton = nullptr;
    Jorv::Controls::TJorvButton *FCopyButton = nullptr;
    Jorv::Controls::TJorvButton *FPasteButton = nullptr;
    Jorv::Controls::TJorvButton *FClearButton = nullptr;
    Jorv::Controls::TJorvButton *FOKButton = nullptr;
    Jorv::Controls::TJorvButton *FCancelButton = nullptr;
    bool FReadOnly = false;
    int FMinClientHeight = 0;
    Jorv::Controls::TJorvHexEditor *FHexEditor = nullptr;
    Jorv::Controls::TJorvScrollBar *FScrollBar = nullptr;
    Jorv::Controls::TJorvStatusBar *FStatusBar = nullptr;
    QLabel *FStatusPanelModified = nullptr;
    QLabel *FStatusPanelCursor = nullptr;
    QLabel *FStatusPanelFieldName = nullptr;
    QLabel *FStatusPanelSize = nullptr;
    Jorv::System::TField *FField = nullptr; // Not owned: the cell's field.
    Jorv::System::TThreadTimer *FCursorTimer = nullptr;
    std::shared_ptr<Jorv::System::IAsync> FAsync;
    Jorv::UI::TDragDrop *FFileDragDrop = nullptr;
    int FLastTopRow = -1;
    int FLargeChange = 1;
    bool FInitialized = false;
    QByteArray FSourceData;
};

} // namespace Stelvane
