/*
 * Takes one cell's value into a syntax-coloured editor window and writes the edited text back to
 * the field only after OK, an actual change and, for JSONB, a successful conversion. EditJson
 * drives the sequence: it fetches the full value, gives the form its field, database and storage
 * kind, loads the text through SetSourceText and runs the window. FSource, the text as the editor
 * returned it after loading, is the baseline that both Confirm and EditJson compare against.
 * DetectStorage or CanEdit yields the storage kind that EditJson expects, and blank text stands
 * for NULL throughout.
 */
#include "View/JsonView.h"

#include "Controls/Button.h"
#include "Controls/MessageDlg.h"
#include "Controls/Panel.h"
#include "Controls/StatusBar.h"
#include "Controls/SynHighlighter.h"
#include "Controls/SynHighlighterJSON.h"
#include "Controls/SynLexerAdapter.h"
#include "Controls/SynMemo.h"
#include "Data/DataSet.h"
#include "Data/SQLite3/Json.h"
#include "Data/SQLite3/ValueInfo.h"
#include "System/FileTools.h"
#include "System/Platform/Fields.h"
#include "System/ThreadTimer.h"
#include "UI/DragDrop.h"
#include "UI/OpenDialogIntf.h"
#include "View/ValueEditorTools.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>

namespace Stelvane {

using Jorv::Controls::TJorvPanel;
using Jorv::Controls::TJorvSynMemo;
using Jorv::SQLite3::TDLSQLiteDatabase;
using Jorv::System::TField;

namespace {

// Holds the replacement for the modal loop in a function-local static, made on first use. While it
// is empty, EditJson falls back to exec().
TfrmJsonView::TModalRunner &jsonViewModalRunner()
{
    static TfrmJsonView::TModalRunner runner;
    return runner;
}

QString JsonViewText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

QString JsonViewFileFilter()
{
    return JsonViewText("JSON files (*.json)|*.json|All files (*.*)|*.*");
}

// Together with JsonViewIsByteType this decides which fields can be edited at all: DetectStorage
// turns away a type in neither list.
bool JsonViewIsTextType(Jorv::System::TFieldType Type)
{
    using namespace Jorv::System;
    return Type == ftString || Type == ftMemo || Type == ftWideString || Type == ftWideMemo;
}

bool JsonViewIsByteType(Jorv::System::TFieldType Type)
{
    using namespace Jorv::System;
    return Type == ftBytes || Type == ftVarBytes || Type == ftBlob || Type == ftGraphic;
}

// Whitespace alone counts as blank, so "  \n" passes Confirm without being JSON and is written by
// EditJson as NULL.
bool JsonViewIsBlank(const QString &Text)
{
    return Text.trimmed().isEmpty();
}

// Unix mode leaves the switch and shares the final return, which also answers a value outside the
// enumeration.
QString JsonViewEolText(QsciScintilla::EolMode Mode)
{
    switch (Mode) {
    case QsciScintilla::EolWindows: return QStringLiteral("\r\n");
    case QsciScintilla::EolMac: return QStringLiteral("\r");
    case QsciScintilla::EolUnix: break;
    }
    return QStringLiteral("\n");
}

} // namespace

// ---- what the cell holds

bool TfrmJsonView::DetectStorage(TField *Field, TDLSQLiteDatabase *Database, TJsonFieldStorage &Storage)
{
    // Set before any test, so the caller has a defined storage kind even when the answer is false.
    Storage = jfText;
    if (!Field || !Database)
        return false;
    const Jorv::System::TFieldType type = Field->DataType();
    const bool bytes = JsonViewIsByteType(type);
    if (!bytes && !JsonViewIsTextType(type))
        return false;
    // A NULL has no content to examine, so the column type alone picks the form: a byte field will
    // be written as JSONB, a text field as text.
    if (Field->IsNull()) {
        if (bytes)
            Storage = jfBinary;
        return true;
    }
    // The check needs the whole value, so it is requested first, except while the record is being
    // inserted.
    Jorv::System::TDataSet *dataSet = Field->DataSet();
    if (auto *dl = qobject_cast<Jorv::Data::TDLDataSet *>(dataSet); dl && dl->State() != Jorv::System::dsInsert)
        dl->RequestFullData(Field);
    // Below SQLite 3.45 no BLOB is JSONB, and the question is not put to the library.
    if (bytes && Jorv::SQLite3::IsJsonbBlob(Database, Field->AsBytes())) {
        Storage = jfBinary;
        return true;
    }
    // A byte field that is not JSONB also comes here. A BLOB holding plain JSON text therefore
    // answers true with Storage still jfText, and is later written back as a string.
    return Jorv::SQLite3::IsJsonText(Database, Field->AsString());
}

bool TfrmJsonView::CanEdit(TField *Field, TDLSQLiteDatabase *Database, TJsonFieldStorage &Storage)
{
    Storage = jfText;
    if (!Field)
        return false;
    // A text field opens whatever it contains, even text that is not JSON, and without asking the
    // database. Only other types go through DetectStorage.
    if (JsonViewIsTextType(Field->DataType()))
        return true;
    return DetectStorage(Field, Database, Storage);
}

QString TfrmJsonView::ValidityText(TDLSQLiteDatabase *Database, const QString &Text)
{
    // Empty text gets no verdict, since it stands for NULL. Whitespace alone is not empty and is
    // still put to SQLite.
    if (Text.isEmpty())
        return {};
    return Jorv::SQLite3::IsJsonText(Database, Text) ? JsonViewText("Valid JSON") : JsonViewText("Not valid JSON");
}

// ---- the window

void TfrmJsonView::SetModalRunner(TModalRunner Runner)
{
    jsonViewModalRunner() = std::move(Runner);
}

// Builds the window without a cell: field, database, storage and read-only state are filled in
// afterwards by EditJson, so whatever depends on them waits for SetSourceText or showEvent.
TfrmJsonView::TfrmJsonView(QWidget *AOwner)
    : TViewForm(AOwner), FCaret(std::make_unique<TValueEditorCaret>())
{
    TValueEditorFrame::SetUpWindow(*this, QStringLiteral("JsonEditor"), 900, 660);
    TValueEditorFrame::UseDialogLook(*this);

    FMainPanel = new TJorvPanel(this);
    FMainPanel->setObjectName(QStringLiteral("MainPanel"));
    FPanelRight = FFrame.MakeButtonPanel(FMainPanel);
    FMemoPanel = new TJorvPanel(FMainPanel);
    FMemoPanel->setObjectName(QStringLiteral("MemoPanel"));

    using Jorv::System::TNotifyEvent;
    FFormatButton = FFrame.AddButton("FormatButton", "Format", "Indent the JSON for reading",
                                     TNotifyEvent(this, &TfrmJsonView::FormatClick));
    FLoadButton =
        FFrame.AddButton("LoadButton", "Load", "Load text from file", TNotifyEvent(this, &TfrmJsonView::LoadClick));
    FSaveButton =
        FFrame.AddButton("SaveButton", "Save", "Save text to file", TNotifyEvent(this, &TfrmJsonView::SaveClick));
    FClearButton =
        FFrame.AddButton("ClearButton", "Clear", "Clear text", TNotifyEvent(this, &TfrmJsonView::ClearClick));
    // OK closes only on text that SQLite takes for JSON.
    FOKButton = FFrame.AddOKButton(TNotifyEvent(this, &TfrmJsonView::OKClick));
    FCancelButton = FFrame.AddCancelButton();

    FSynMemo = new TJorvSynMemo(FMemoPanel);
    FSynMemo->setObjectName(QStringLiteral("SynMemo"));
    FSynMemo->setFrameShape(QFrame::NoFrame);
    const QFont editorFont = ValueEditorEditorFont();
    FSynMemo->setFont(editorFont);
    FSynMemo->setMarginsFont(editorFont);
    FSynMemo->setMarginLineNumbers(0, true);
    // The width is measured from this string in the margin's font, hence after setMarginsFont:
    // room for seven digits. Margin 1, which QScintilla shows by default for symbols, is then
    // hidden.
    FSynMemo->setMarginWidth(0, QStringLiteral("0000000"));
    FSynMemo->setMarginWidth(1, 0);
    // Has Scintilla keep a per-line index counted in UTF-32 units, so character positions can be
    // found without walking the text, and a character outside the basic plane counts as one.
    FSynMemo->SendScintilla(TJorvSynMemo::SCI_ALLOCATELINECHARACTERINDEX, long(TJorvSynMemo::SC_LINECHARACTERINDEX_UTF32));
    // The highlighter belongs to the editor; the adapter puts itself in as its lexer.
    auto *highlighter = new Jorv::Controls::TSynJSONSyn(FSynMemo);
    new Jorv::Controls::TSynLexerAdapter(FSynMemo, highlighter);
    Jorv::Controls::ApplyEditorTheme(*highlighter);
    // Escape is the form's: the editor would take it for itself.
    FSynMemo->AddKeystroke(QKeyCombination(Qt::Key_Escape), EscapeCommand);
    connect(FSynMemo, &TJorvSynMemo::CommandProcessed, this, [this](int Command) {
        if (Command == EscapeCommand)
            done(Jorv::UI::mrCancel);
    });
    // Queued: the editor tells of a change while it is still making it, when asking it
    // for its text would disturb it.
    connect(FSynMemo, &TJorvSynMemo::textChanged, this, &TfrmJsonView::UpdateStatus, Qt::QueuedConnection);
    connect(FSynMemo, &TJorvSynMemo::modificationChanged, this, &TfrmJsonView::UpdateStatus, Qt::QueuedConnection);

    FStatusBar = FFrame.MakeStatusBar(FMainPanel);
    FStatusPanelModified = FStatusBar->AddPanel();
    FStatusPanelCursor = FStatusBar->AddPanel();
    FStatusPanelFieldName = FStatusBar->AddPanel();
    FStatusPanelStorage = FStatusBar->AddPanel();
    FStatusPanelValid = FStatusBar->AddPanel();

    FFileDragDrop =
        TValueEditorFrame::MakeTextFileDrop(this, FSynMemo, Jorv::UI::TDropEvent(this, &TfrmJsonView::FilesDropped));
    FCursorTimer = TValueEditorFrame::StartCursorTimer(this, TNotifyEvent(this, &TfrmJsonView::CursorTimerTick));

    FFrame.ChainTabOrder(nullptr, FSynMemo);

    // From here on UpdateLayout may run. Resize events before this point would meet panels that do
    // not exist yet.
    FInitialized = true;
    UpdateLayout();
}

TfrmJsonView::~TfrmJsonView()
{
    FCursorTimer->SetEnabled(false);
}

QString TfrmJsonView::StatusText(int Panel) const
{
    return FFrame.StatusText(Panel);
}

bool TfrmJsonView::TextIsBlank() const
{
    return JsonViewIsBlank(FSynMemo->text());
}

// Sets the starting point of an edit: line break kind, text, baseline and a cleared modified mark.
// Use ReplaceText for later content, or the baseline would move and the change would not be
// written.
void TfrmJsonView::SetSourceText(const QString &Text)
{
    FLineBreak = Jorv::SQLite3::DetectLineBreak(Text);
    FSynMemo->setEolMode(ValueEditorEolMode(Text));
    FSynMemo->setText(Text);
    // Read back from the editor instead of copying Text, so that anything the editor alters on
    // loading does not count as a change by the user.
    FSource = FSynMemo->text();
    FSynMemo->setModified(false);
    UpdateStatus();
}

// Loaded, cleared or formatted text: an edit as any other, undoable and marked.
void TfrmJsonView::ReplaceText(const QString &Text)
{
    // Goes through the selection because setText would empty the undo history. A read-only editor
    // ignores the replacement, so callers check FReadOnly first.
    FSynMemo->selectAll();
    FSynMemo->replaceSelectedText(Text);
    FSynMemo->setModified(true);
    FSynMemo->setCursorPosition(0, 0);
    UpdateStatus();
}

void TfrmJsonView::UpdateStatus()
{
    FStatusPanelModified->setText(FSynMemo->isModified() ? JsonViewText("Modified") : QString());
    UpdateCursorPanel();
    FStatusPanelFieldName->setText(FField ? FField->FieldName() : QString());
    FStatusPanelStorage->setText(FStorage == jfBinary ? JsonViewText("Stored as JSONB") : JsonViewText("Stored as text"));
    // Each update has SQLite check the entire text, so the cost grows with the document. The
    // cursor timer calls UpdateCursorPanel alone and avoids it.
    FStatusPanelValid->setText(ValidityText(FDatabase, FSynMemo->text()));
}

void TfrmJsonView::UpdateCursorPanel()
{
    FStatusPanelCursor->setText(FCaret->Text(FSynMemo));
}

void TfrmJsonView::CursorTimerTick(QObject *)
{
    if (isVisible())
        UpdateCursorPanel();
}

void TfrmJsonView::ShowNotJsonWarning()
{
    Jorv::Controls::JorvMessageDlg(
        JsonViewText("This is not valid JSON, so SQLite would not store it as JSON.\n\n"
                     "Correct it, or Cancel to leave the value as it was."),
        Jorv::Controls::mtWarning, {Jorv::Controls::mbOK}, 0);
}

void TfrmJsonView::Confirm()
{
    const QString text = FSynMemo->text();
    // Three cases may close without being JSON: a read-only window, text that was not changed, and
    // blank text. So a text cell holding "hello" can be opened and confirmed untouched, but
    // changing it to "hello!" brings the warning and keeps the window open.
    if (!FReadOnly && text != FSource && !JsonViewIsBlank(text) && !Jorv::SQLite3::IsJsonText(FDatabase, text)) {
        ShowNotJsonWarning();
        FSynMemo->setFocus();
        return;
    }
    done(Jorv::UI::mrOk);
}

void TfrmJsonView::FormatText()
{
    if (FReadOnly)
        return;
    const QString text = FSynMemo->text();
    if (!Jorv::SQLite3::IsJsonText(FDatabase, text)) {
        ShowNotJsonWarning();
        return;
    }
    // The formatter breaks lines with CR LF; the editor keeps the value's own kind.
    QString formatted = Jorv::SQLite3::FormatJsonText(text, 2);
    // Converted before the comparison below: in LF mode the CR LF result would otherwise differ at
    // each line break, and text already formatted would be replaced for nothing.
    const QString eol = JsonViewEolText(FSynMemo->eolMode());
    if (eol != QLatin1String("\r\n"))
        formatted.replace(QStringLiteral("\r\n"), eol);
    if (formatted != text)
        ReplaceText(formatted);
    UpdateStatus();
}

void TfrmJsonView::OKClick(QObject *)
{
    Confirm();
}

void TfrmJsonView::FormatClick(QObject *)
{
    FormatText();
}

void TfrmJsonView::LoadClick(QObject *)
{
    if (FReadOnly)
        return;
    // No name comes back when the dialog is cancelled, and the text then stays as it is.
    const std::optional<QString> name =
        ValueEditorFileToLoad({}, JsonViewFileFilter(), QStringLiteral("json"), Jorv::UI::ofFileMustExist);
    if (name)
        ReplaceText(Jorv::System::ReadTextFile(*name));
}

// Has no read-only check, unlike the other commands on the text: it writes a file and leaves the
// cell alone. The text goes out as it stands, valid JSON or not.
void TfrmJsonView::SaveClick(QObject *)
{
    const std::optional<QString> name =
        ValueEditorFileToSave({}, JsonViewFileFilter(), QStringLiteral("json"), Jorv::UI::ofOverwritePrompt);
    if (name)
        Jorv::System::WriteTextFile(FSynMemo->text(), *name, nullptr);
}

void TfrmJsonView::ClearClick(QObject *)
{
    if (FReadOnly)
        return;
    ReplaceText(QString());
}

void TfrmJsonView::FilesDropped(QObject *, QPoint, const QStringList &Files)
{
    // Only the first of several dropped files is used, and a folder is turned down.
    if (FReadOnly || Files.isEmpty() || !QFileInfo(Files.first()).isFile())
        return;
    ReplaceText(Jorv::System::ReadTextFile(Files.first()));
}

void TfrmJsonView::UpdateLayout()
{
    if (!FInitialized)
        return;
    const TValueEditorFrame::TSpacing spacing = TValueEditorFrame::Spacing(*this);
    const int buttonWidth = FFrame.ButtonWidth();
    FMemoPanel->setGeometry(FFrame.LayOut(FMainPanel, rect(), spacing, buttonWidth));
    FSynMemo->setGeometry(FMemoPanel->rect());
    FFrame.PlaceButtons(spacing, buttonWidth);

    FFrame.SizeStatusPanels(FStatusPanelModified, FStatusPanelCursor, FStatusPanelFieldName);
    // Fixed to the longer of the two storage texts plus five spaces, so the panel keeps its width
    // whichever one is shown.
    FStatusPanelStorage->setFixedWidth(
        QFontMetrics(FStatusBar->font()).horizontalAdvance(JsonViewText("Stored as JSONB") + QString(5, u' ')));

    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const int frame = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    // Room for the six buttons with the five gaps between them, the margins, one combo height and
    // the window's frame. With ButtonH 25, Between 6, MarginV 8, ComboH 23, caption 30 and frame 4
    // this gives 150 + 30 + 16 + 23 + 30 + 8 = 257, and a width of 257 * 4 / 3 = 342.
    const int minHeight = 6 * spacing.ButtonH + 5 * spacing.Between + 2 * spacing.MarginV + spacing.ComboH + caption
                          + 2 * frame;
    SetMinimumClientSize(QSize(minHeight * 4 / 3, minHeight));
}

void TfrmJsonView::resizeEvent(QResizeEvent *Event)
{
    TViewForm::resizeEvent(Event);
    UpdateLayout();
}

void TfrmJsonView::showEvent(QShowEvent *Event)
{
    TViewForm::showEvent(Event);
    // Applied on showing, not in the constructor, because EditJson sets FReadOnly only after the
    // form is built. Save, OK and Cancel stay usable in either state.
    FSynMemo->setReadOnly(FReadOnly);
    FFormatButton->setEnabled(!FReadOnly);
    FLoadButton->setEnabled(!FReadOnly);
    FClearButton->setEnabled(!FReadOnly);
    FFileDragDrop->SetAcceptDrag(!FReadOnly);
    UpdateStatus();
    FSynMemo->setFocus();
}

void TfrmJsonView::closeEvent(QCloseEvent *Event)
{
    FCursorTimer->SetEnabled(false);
    TViewForm::closeEvent(Event);
}

void TfrmJsonView::done(int Result)
{
    FCursorTimer->SetEnabled(false);
    TViewForm::done(Result);
}

void TfrmJsonView::keyPressEvent(QKeyEvent *Event)
{
    // Catches Escape when a part other than the editor has the focus; inside the editor the bound
    // command does the same.
    if (Event->key() == Qt::Key_Escape) {
        Event->accept();
        done(Jorv::UI::mrCancel);
        return;
    }
    TViewForm::keyPressEvent(Event);
}

// ---- the class operation

void TfrmJsonView::EditJson(TField *Field, TDLSQLiteDatabase *Database, TJsonFieldStorage Storage)
{
    if (!Field)
        return;
    Jorv::System::TDataSet *dataSet = Field->DataSet();
    // Without the full value, a partly fetched one could be shown and then written back cut short.
    if (auto *dl = qobject_cast<Jorv::Data::TDLDataSet *>(dataSet))
        dl->RequestFullData(Field);
    std::unique_ptr<TfrmJsonView> form(new TfrmJsonView(nullptr));
    form->FField = Field;
    form->FDatabase = Database;
    form->FStorage = Storage;
    form->setWindowTitle(JsonViewText("JSON Editor") + QStringLiteral(": ") + Field->FieldName());
    form->FReadOnly = ValueEditorReadOnly(Field);
    {
        // Lives only in this block, so the wait cursor is gone before the window runs.
        const TValueEditorWaitCursor wait;
        QString text;
        if (Field->IsNull())
            text.clear();
        else if (Storage == jfBinary)
            text = Jorv::SQLite3::FormatJsonText(Jorv::SQLite3::JsonbToText(Database, Field->AsBytes()), 2);
        else
            text = Field->AsString();
        form->SetSourceText(text);
    }
    const TModalRunner &runner = jsonViewModalRunner();
    const int result = runner ? runner(*form) : form->exec();
    if (result != Jorv::UI::mrOk || form->FReadOnly)
        return;
    const QString text = form->FSynMemo->text();
    // Returning here leaves the dataset out of edit mode, so an OK without changes does not touch
    // the record.
    if (text == form->FSource)
        return;
    const bool blank = JsonViewIsBlank(text);
    QByteArray jsonb;
    // Encoded before ValueEditorBeginEdit, so a failed conversion leaves the dataset and the field
    // as they were.
    if (Storage == jfBinary && !blank) {
        {
            const TValueEditorWaitCursor wait;
            jsonb = Jorv::SQLite3::TextToJsonb(Database, text);
        }
        if (jsonb.isEmpty()) {
            // The editor window is destroyed before the message appears; from here on only the
            // local copy of the text may be used.
            form.reset();
            Jorv::Controls::JorvMessageDlg(
                JsonViewText("This value could not be encoded as JSONB; nothing was written.\n\n"
                             "JSONB needs SQLite 3.45 or later. The library in use may be older."),
                Jorv::Controls::mtError, {Jorv::Controls::mbOK}, 0);
            return;
        }
    }
    ValueEditorBeginEdit(dataSet);
    if (blank) {
        Field->Clear();
    } else if (Storage == jfBinary) {
        Field->SetAsBytes(jsonb);
    } else {
        QString value = text;
        // Brings CR LF breaks, such as those of a loaded file, back to the kind the value had. If
        // the old value used LF, "{\r\n}" is stored as "{\n}". A value that had no line break
        // leaves FLineBreak empty, and the text is stored as the editor holds it.
        if (!form->FLineBreak.isEmpty() && form->FLineBreak != QLatin1String("\r\n"))
            value.replace(QStringLiteral("\r\n"), form->FLineBreak);
        Field->SetAsString(value);
    }
}

} // namespace Stelvane
