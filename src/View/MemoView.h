#pragma once

// The text editor of one value: a large text area that shows any text read-only
// (ViewText) or edits the value of a cell and writes it back into the cell's field
// (EditText). It writes only into the field of the current record and leaves posting
// to its caller.

#include "UI/ViewFormVcl.h"
#include "View/ValueEditorFrame.h"

#include <QString>

#include <functional>
#include <memory>

class QLabel;

namespace Jorv::Controls {
class TJorvButton;
class TJorvPanel;
class TJorvStatusBar;
class TJorvSynMemo;
class TJorvToggleSwitch;
}
namespace Jorv::System {
class TField;
class TThreadTimer;
}
namespace Jorv::UI {
class TDragDrop;
}

namespace Stelvane {

class TTextAreaLinks;
class TValueEditorCaret;

class TfrmMemoView : public Jorv::UI::TViewForm
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmMemoView(QWidget *AOwner = nullptr);
    ~TfrmMemoView() override;

    // Shows AText read-only under ACaption, modally; writes nothing anywhere.
    static void ViewText(const QString &ACaption, const QString &AText);
    // Edits the value of Field in the current record. After OK and a change the
    // dataset is left editing with the new text in the field; nothing for a null
    // field.
    static void EditText(Jorv::System::TField *Field);

    // Tests and window checks run the shown window themselves: the runner gets the
    // window in place of the modal loop and answers its modal result.
    using TModalRunner = std::function<int(TfrmMemoView &)>;
    static void SetModalRunner(TModalRunner Runner);

    // Whether the text can be wrapped without a horizontal scroll bar: shorter than
    // 200 characters, or without a run of more than 200 characters free of blanks,
    // tabs and line breaks.
    static bool IsWrappable(const QString &Text);
    static constexpr qsizetype WrapRunLimit = 200;

    // --- the window's parts, for the tests and window checks
    Jorv::Controls::TJorvSynMemo *DataMemo() const { return FDataMemo; }
    Jorv::Controls::TJorvButton *LoadButton() const { return FLoadButton; }
    Jorv::Controls::TJorvButton *SaveButton() const { return FSaveButton; }
    Jorv::Controls::TJorvButton *ClearButton() const { return FClearButton; }
    Jorv::Controls::TJorvButton *OKButton() const { return FOKButton; }
    Jorv::Controls::TJorvButton *CancelButton() const { return FCancelButton; }
    Jorv::Controls::TJorvToggleSwitch *WordWrapSwitch() const { return FWordWrapCheckBox; }
    Jorv::UI::TDragDrop *FileDragDrop() const { return FFileDragDrop; }
    QString StatusText(int Panel) const;
    bool ReadOnly() const { return FReadOnly; }
    bool Wrappable() const { return FWrappable; }
    // Whether the text area's text differs from the text as loaded.
    bool Modified() const;
    // Opens the link that covers the UTF-16 offset of the text area, as a left click
    // on it does; false when none covers it or it was not opened.
    bool OpenLinkAt(qsizetype Position);
    // Refreshes the status bar now (the timer and the text area's changes do too).
    void UpdateStatus();
    void UpdateLayout();

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    // The editor command that Escape is bound to.
    static constexpr int EscapeCommand = 0x7E01;

    void SetSourceText(const QString &Text);
    void ApplyWordWrap();
    void UpdateCursorPanel();
    void FilesDropped(QObject *Sender, QPoint Pos, const QStringList &Files);
    void LoadClick(QObject *Sender);
    void SaveClick(QObject *Sender);
    void ClearClick(QObject *Sender);
    void WordWrapClick();
    void CursorTimerTick(QObject *Sender);
    void TextAreaShown(QObject *Sender);

    TValueEditorFrame FFrame;
    Jorv::Controls::TJorvPanel *FMainPanel = nullptr; // Owned by the form, as all below.
    Jorv::Controls::TJorvPanel *FPanelRight = nullptr;
    Jorv::Controls::TJorvPanel *FMemoPanel = nullptr;
    Jorv::Controls::TJorvButton *FLoadButton = nullptr;
    Jorv::Controls::TJorvButton *FSaveButton = nullptr;
    Jorv::Controls::TJorvButton *FClearButton = nullptr;
    Jorv::Controls::TJorvButton *FOKButton = nullptr;
    Jorv::Controls::TJorvButton *FCancelButton = nullptr;
    Jorv::Controls::TJorvSynMemo *FDataMemo = nullptr;
    Jorv::Controls::TJorvToggleSwitch *FWordWrapCheckBox = nullptr;
    Jorv::Controls::TJorvStatusBar *FStatusBar = nullptr;
    QLabel *FStatusPanelModified = nullptr;
    QLabel *FStatusPanelCursor = nullptr;
    QLabel *FStatusPanelFieldName = nullptr;
    QLabel *FStatusPanelSize = nullptr;
    Jorv::System::TThreadTimer *FCursorTimer = nullptr;
    Jorv::UI::TDragDrop *FFileDragDrop = nullptr;
    TTextAreaLinks *FLinks = nullptr; // Owned by the text area.
    std::unique_ptr<TValueEditorCaret> FCaret;
    bool FReadOnly = false;
    bool FInitialized = false;
    Jorv::System::TField *FField = nullptr; // Not owned: the cell's field, or none.
    QString FSource;
    QByteArray FSourceBytes; // FSource as the text area holds it (UTF-8)
    bool FWrappable = true;
};

} // namespace Stelvane
