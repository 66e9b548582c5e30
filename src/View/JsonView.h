#pragma once

// The JSON editor of one cell: JSON text of a text column, or JSONB in a BLOB shown
// as indented text, with highlighting and line numbers, checked and converted by the
// connection's SQLite library and written back into the cell's field.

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
}
namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
}
namespace Jorv::System {
class TField;
class TThreadTimer;
}
namespace Jorv::UI {
class TDragDrop;
}

namespace Stelvane {

class TValueEditorCaret;

enum TJsonFieldStorage { jfText, jfBinary };

class TfrmJsonView : public Jorv::UI::TViewForm
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmJsonView(QWidget *AOwner = nullptr);
    ~TfrmJsonView() override;

    // Whether the cell holds JSON (a NULL counts), and in which form.
    static bool DetectStorage(Jorv::System::TField *Field, Jorv::SQLite3::TDLSQLiteDatabase *Database,
                              TJsonFieldStorage &Storage);
    // Whether the editor may open on the cell: any text field, or a cell that holds JSON.
    static bool CanEdit(Jorv::System::TField *Field, Jorv::SQLite3::TDLSQLiteDatabase *Database,
                        TJsonFieldStorage &Storage);
    // Edits the cell; after OK and a change the dataset is left editing with the new
    // value in the field. Nothing for a null field.
    static void EditJson(Jorv::System::TField *Field, Jorv::SQLite3::TDLSQLiteDatabase *Database,
                         TJsonFieldStorage Storage);

    // The validity panel's text for Text: empty, "Valid JSON" or "Not valid JSON".
    static QString ValidityText(Jorv::SQLite3::TDLSQLiteDatabase *Database, const QString &Text);

    // Tests and window checks run the shown window themselves: the runner gets the
    // window in place of the modal loop and answers its modal result.
    using TModalRunner = std::function<int(TfrmJsonView &)>;
    static void SetModalRunner(TModalRunner Runner);

    // --- the window's parts, for the tests and window checks
    Jorv::Controls::TJorvSynMemo *SynMemo() const { return FSynMemo; }
    Jorv::Controls::TJorvButton *FormatButton() const { return FFormatButton; }
    Jorv::Controls::TJorvButton *LoadButton() const { return FLoadButton; }
    Jorv::Controls::TJorvButton *SaveButton() const { return FSaveButton; }
    Jorv::Controls::TJorvButton *ClearButton() const { return FClearButton; }
    Jorv::Controls::TJorvButton *OKButton() const { return FOKButton; }
    Jorv::Controls::TJorvButton *CancelButton() const { return FCancelButton; }
    Jorv::UI::TDragDrop *FileDragDrop() const { return FFileDragDrop; }
    QString StatusText(int Panel) const;
    bool ReadOnly() const { return FReadOnly; }
    TJsonFieldStorage Storage() const { return FStorage; }
    // OK: closes with mrOk unless a changed text is not JSON, which is shown and kept.
    void Confirm();
    // Indents valid JSON for reading; shows the warning for text that is not JSON.
    void FormatText();
    void UpdateStatus();
    void UpdateLayout();
    // Stops the cursor timer with the window.
    void done(int Result) override;

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;

private:
    // The editor command that Escape is bound to.
    static constexpr int EscapeCommand = 0x7E01;

    void SetSourceText(const QString &Text);
    void ReplaceText(const QString &Text);
    void ShowNotJsonWarning();
    bool TextIsBlank() const;
    void UpdateCursorPanel();
    void FilesDropped(QObject *Sender, QPoint Pos, const QStringList &Files);
    void FormatClick(QObject *Sender);
    void LoadClick(QObject *Sender);
    void SaveClick(QObject *Sender);
    void ClearClick(QObject *Sender);
    void OKClick(QObject *Sender);
    void CursorTimerTick(QObject *Sender);

    TValueEditorFrame FFrame;
    Jorv::Controls::TJorvPanel *FMainPanel = nullptr; // Owned by the form, as all below.
    Jorv::Controls::TJorvPanel *FPanelRight = nullptr;
    Jorv::Controls::TJorvPanel *FMemoPanel = nullptr;
    Jorv::Controls::TJorvButton *FFormatButton = nullptr;
    Jorv::Controls::TJorvButton *FLoadButton = nullptr;
    Jorv::Controls::TJorvButton *FSaveButton = nullptr;
    Jorv::Controls::TJorvButton *FClearButton = nullptr;
    Jorv::Controls::TJorvButton *FOKButton = nullptr;
    Jorv::Controls::TJorvButton *FCancelButton = nullptr;
    Jorv::Controls::TJorvSynMemo *FSynMemo = nullptr;
    Jorv::Controls::TJorvStatusBar *FStatusBar = nullptr;
    QLabel *FStatusPanelModified = nullptr;
    QLabel *FStatusPanelCursor = nullptr;
    QLabel *FStatusPanelFieldName = nullptr;
    QLabel *FStatusPanelStorage = nullptr;
    QLabel *FStatusPanelValid = nullptr;
    Jorv::System::TThreadTimer *FCursorTimer = nullptr;
    Jorv::UI::TDragDrop *FFileDragDrop = nullptr;
    std::unique_ptr<TValueEditorCaret> FCaret;
    bool FReadOnly = false;
    bool FInitialized = false;
    Jorv::System::TField *FField = nullptr;                 // Not owned: the cell's field.
    Jorv::SQLite3::TDLSQLiteDatabase *FDatabase = nullptr;  // Not owned: checks and converts.
    TJsonFieldStorage FStorage = jfText;
    QString FSource;
    QString FLineBreak;
};

} // namespace Stelvane
