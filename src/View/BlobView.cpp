/*
 * Shows the bytes of one dataset field in a modal hex editor and writes them back if the user
 * changed them and pressed OK. EditBlob drives it all: it fills the form, runs it and stores the
 * result, while the buttons and file drops change only the editor's contents. FSourceData keeps
 * the bytes as loaded, for telling whether anything changed, and FReadOnly bars each command that
 * would alter them. A separate scroll bar replaces the editor's own: ScrollTo carries its position
 * to the editor, RefreshScrollBar carries the editor's back, and a repeating task notices when the
 * editor has scrolled by itself.
 */
#include "View/BlobView.h"

#include "Controls/Button.h"
#include "Controls/HexEditor.h"
#include "Controls/Panel.h"
#include "Controls/ScrollBar.h"
#include "Controls/StatusBar.h"
#include "Data/DataSet.h"
#include "System/Async.h"
#include "System/DataCompare.h"
#include "System/Platform/DataSet.h"
#include "System/Platform/Fields.h"
#include "System/ThreadTimer.h"
#include "UI/DragDrop.h"
#include "UI/OpenDialogIntf.h"
#include "View/ValueEditorTools.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QWheelEvent>

namespace Stelvane {

using Jorv::Controls::TJorvHexEditor;
using Jorv::Controls::TJorvPanel;
using Jorv::System::TField;

namespace {

// Empty until SetModalRunner fills it; EditBlob then calls it in place of exec.
TfrmBlobView::TModalRunner &blobViewModalRunner()
{
    static TfrmBlobView::TModalRunner runner;
    return runner;
}

QString BlobViewText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

QString BlobViewFileFilter()
{
    return BlobViewText("All files") + QStringLiteral(" (*.*)|*.*");
}

} // namespace

// Applies to every later EditBlob call; passing an empty runner brings exec back.
void TfrmBlobView::SetModalRunner(TModalRunner Runner)
{
    blobViewModalRunner() = std::move(Runner);
}

TfrmBlobView::TfrmBlobView(QWidget *AOwner)
    : TViewForm(AOwner)
{
    TValueEditorFrame::SetUpWindow(*this, QStringLiteral("HexEditor"), 900, 620);
    TValueEditorFrame::UseDialogLook(*this);

    FPanelMain = new TJorvPanel(this);
    FPanelMain->setObjectName(QStringLiteral("PanelMain"));
    FPanelRight = FFrame.MakeButtonPanel(FPanelMain);
    FPanelLeft = new TJorvPanel(FPanelMain);
    FPanelLeft->setObjectName(QStringLiteral("PanelLeft"));

    using Jorv::System::TNotifyEvent;
    FLoadButton =
        FFrame.AddButton("LoadButton", "Load", "Load from file", TNotifyEvent(this, &TfrmBlobView::LoadClick));
    FSaveButton = FFrame.AddButton("SaveButton", "Save", "Save to file", TNotifyEvent(this, &TfrmBlobView::SaveClick));
    FCopyButton =
        FFrame.AddButton("CopyButton", "Copy", "Copy to clipboard", TNotifyEvent(this, &TfrmBlobView::CopyClick));
    FPasteButton =
        FFrame.AddButton("PasteButton", "Paste", "Paste from clipboard", TNotifyEvent(this, &TfrmBlobView::PasteClick));
    FClearButton =
        FFrame.AddButton("ClearButton", "Clear", "Clear text", TNotifyEvent(this, &TfrmBlobView::ClearClick));
    FOKButton = FFrame.AddOKButton();
    FCancelButton = FFrame.AddCancelButton();

    FHexEditor = new TJorvHexEditor(FPanelLeft);
    FHexEditor->setObjectName(QStringLiteral("HexEditorControl"));
    FHexEditor->setFrameShape(QFrame::NoFrame);
    // Both bars stay off because FScrollBar beside the editor does the vertical scrolling.
    FHexEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FHexEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont editorFont = ValueEditorEditorFont();
    // If the wanted family is missing, Qt is steered to a fixed-width one, which the hex columns
    // need to line up.
    editorFont.setStyleHint(QFont::Monospace);
    FHexEditor->setFont(editorFont);
    connect(FHexEditor, &TJorvHexEditor::DataChanged, this, &TfrmBlobView::UpdateStatus);

    FScrollBar = new Jorv::Controls::TJorvScrollBar(FPanelLeft);
    FScrollBar->setObjectName(QStringLiteral("ScrollBar"));
    FScrollBar->setOrientation(Qt::Vertical);
    // Starting values only: RefreshScrollBar sets the range and steps from the real row counts as
    // soon as the rows do not fit.
    FScrollBar->setRange(0, 10000);
    FScrollBar->setSingleStep(300);
    FScrollBar->setPageStep(0);
    FLargeChange = 1000;
    // A click beside the thumb moves by the large change, which is not the page size.
    connect(FScrollBar, &QAbstractSlider::actionTriggered, this, [this](int Action) {
        // Qt emits this signal when it has moved the slider position but value() is still the old
        // one, so the position set here replaces Qt's. At value 50 with a large change of 20 and a
        // maximum of 60, a click below the thumb goes to 60.
        if (Action == QAbstractSlider::SliderPageStepAdd)
            FScrollBar->setSliderPosition(std::min(FScrollBar->maximum(), FScrollBar->value() + FLargeChange));
        else if (Action == QAbstractSlider::SliderPageStepSub)
            FScrollBar->setSliderPosition(std::max(0, FScrollBar->value() - FLargeChange));
    });
    connect(FScrollBar, &QAbstractSlider::valueChanged, this, &TfrmBlobView::ScrollTo);

    FStatusBar = FFrame.MakeStatusBar(FPanelMain);
    FStatusPanelModified = FStatusBar->AddPanel();
    FStatusPanelCursor = FStatusBar->AddPanel();
    FStatusPanelFieldName = FStatusBar->AddPanel();
    FStatusPanelSize = FStatusBar->AddPanel();
    FFrame.SizeStatusPanels(FStatusPanelModified, FStatusPanelCursor, FStatusPanelFieldName);
    // Wide enough for a 13-digit count, so the panel keeps its width as the size changes.
    FStatusPanelSize->setFixedWidth(
        QFontMetrics(FStatusBar->font()).horizontalAdvance(BlobViewText("1000000000000 bytes")));

    FFileDragDrop =
        TValueEditorFrame::MakeFileDrop(this, FHexEditor, Jorv::UI::TDropEvent(this, &TfrmBlobView::FilesDropped));
    FCursorTimer = TValueEditorFrame::StartCursorTimer(this, TNotifyEvent(this, &TfrmBlobView::CursorTimerTick));

    FAsync = Jorv::System::NewAsync();
    // Polls because the form connects to no signal for the clipboard, the selection or the
    // editor's top row.
    FAsync->DoEvery(Jorv::System::TThreadBoolFunction([this] { return ButtonTask(); }), 100, nullptr);

    FFrame.ChainTabOrder(FHexEditor, nullptr);

    // Resize events may come while the constructor is still making the controls; until this is
    // set, UpdateLayout returns at once and does not touch pointers not yet assigned.
    FInitialized = true;
    UpdateLayout();
}

// The task and the timer use the child controls, which the base class destroys only after this
// body, so both are stopped first.
TfrmBlobView::~TfrmBlobView()
{
    FAsync->StopAllTasks();
    FAsync.reset();
    FCursorTimer->SetEnabled(false);
}

// Keeps an exception from leaving the repeating task, and returns true after a failed round just
// as after a good one.
bool TfrmBlobView::ButtonTask()
{
    try {
        UpdateButtons();
    } catch (...) {
        // A failed round changes nothing; the next one tries again.
    }
    return true;
}

// Enables Copy and Paste by what is possible at this moment and brings the scroll bar up to date.
void TfrmBlobView::UpdateButtons()
{
    FCopyButton->setEnabled(FHexEditor->CanCopy());
    FPasteButton->setEnabled(FHexEditor->CanPaste() && !FReadOnly);
    // Differs when the editor scrolled without the bar, for instance as the caret moved out of
    // view. Comparing first spares a refresh in every round.
    if (FHexEditor->TopRow() != FLastTopRow) {
        RefreshScrollBar();
        FLastTopRow = FHexEditor->TopRow();
    }
}

// Compares contents and keeps no flag, so typing the old bytes back makes the data unmodified
// again. The cost grows with the data, and UpdateStatus pays it on each change.
bool TfrmBlobView::Modified() const
{
    return Jorv::System::CompareBytes(FHexEditor->Data(), FSourceData) != 0;
}

QString TfrmBlobView::StatusText(int Panel) const
{
    return FFrame.StatusText(Panel);
}

void TfrmBlobView::UpdateStatus()
{
    FStatusPanelModified->setText(Modified() ? BlobViewText(" Modified") : QString());
    // The field is still null between the constructor and EditBlob's assignment.
    FStatusPanelFieldName->setText(FField ? FField->FieldName() : QString());
    FStatusPanelSize->setText(BlobViewText("%1 bytes").arg(FHexEditor->Data().size()));
    // Shows the caret at once instead of at the next timer tick; the sender is not used.
    CursorTimerTick(nullptr);
}

void TfrmBlobView::CursorTimerTick(QObject *)
{
    FStatusPanelCursor->setText(
        QStringLiteral("%1: %2").arg(FHexEditor->CaretIndex()).arg(FHexEditor->CaretDigit()));
}

// ---- scrolling

void TfrmBlobView::RefreshScrollBar()
{
    // Takes the row counts and the position from the editor. With 100 rows and 20 visible, the
    // range becomes 0 to 80 and the large change 10.
    const int rows = FHexEditor->RowCount();
    const int visible = FHexEditor->VisibleRowCount();
    const bool show = visible < rows;
    FScrollBar->setVisible(show);
    if (!show)
        return;
    // The bar's range ends where the last page starts: the top rows the editor can take.
    const QSignalBlocker block(FScrollBar);
    // Signals are blocked from here on, as a changed value would otherwise run ScrollTo and move
    // the editor while it is only being read.
    FScrollBar->setRange(0, std::max(0, rows - visible));
    FScrollBar->setPageStep(visible);
    FScrollBar->setSingleStep(3);
    // A tenth of all rows, but at least 6: 1000 rows give 100, and anything up to 69 rows gives 6.
    FLargeChange = std::max(6, rows / 10);
    FScrollBar->setValue(FHexEditor->TopRow());
}

// Moves the editor to the bar's position.
void TfrmBlobView::ScrollTo(int Position)
{
    const int position = std::clamp(Position, 0, FScrollBar->maximum());
    FHexEditor->SetTopRow(FScrollBar->maximum() == 0 ? 0 : position);
    // Remembers the row the editor really took, so the next UpdateButtons does not mistake this
    // scroll for one of the editor's own.
    FLastTopRow = FHexEditor->TopRow();
}

void TfrmBlobView::wheelEvent(QWheelEvent *Event)
{
    // Qt reports 120 for one wheel notch, positive when turned away from the user. A delta of -240
    // gives -2 steps, which with a single step of 3 moves 6 rows down.
    const int steps = Event->angleDelta().y() / 120;
    if (steps == 0 || !FScrollBar->isVisible()) {
        // Left unaccepted, so that Qt can offer the event to a parent.
        Event->ignore();
        return;
    }
    const int step = FScrollBar->singleStep();
    const int position = steps < 0 ? std::min(FScrollBar->maximum(), FScrollBar->value() + step * -steps)
                                   : std::max(0, FScrollBar->value() - step * steps);
    FScrollBar->setValue(position);
    Event->accept();
}

// ---- layout

void TfrmBlobView::UpdateLayout()
{
    if (!FInitialized)
        return;
    const TValueEditorFrame::TSpacing spacing = TValueEditorFrame::Spacing(*this);
    const int buttonWidth = FFrame.ButtonWidth();
    const QRect body = FFrame.LayOut(FPanelMain, rect(), spacing, buttonWidth);
    // The limits at 0 keep a very small window from producing negative sizes.
    FPanelLeft->setGeometry(spacing.MarginH, spacing.MarginV, std::max(0, body.width() - spacing.MarginH),
                            std::max(0, body.height() - spacing.MarginV - spacing.MarginH));
    FFrame.PlaceButtons(spacing, buttonWidth);

    const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FScrollBar);
    const QRect left = FPanelLeft->rect();
    // The editor's rows decide whether the bar shows, so it is sized first without it.
    FHexEditor->setGeometry(left);
    // Decides from the full-width editor whether the bar is needed; the width below depends on the
    // answer.
    RefreshScrollBar();
    // isVisible is also false while the window itself is hidden, so the final width comes from the
    // layout done in showEvent.
    const int editorWidth = FScrollBar->isVisible() ? std::max(0, left.width() - barWidth) : left.width();
    FHexEditor->setGeometry(0, 0, editorWidth, left.height());
    FScrollBar->setGeometry(editorWidth, 0, barWidth, left.height());
    // The editor has its final geometry now, and its visible row count may differ from the one
    // used above.
    RefreshScrollBar();

    // Room for the seven buttons and one row more. With a button height of 23, gaps of 6 and
    // margins of 11 this is 184 + 42 + 22 = 248.
    FMinClientHeight = 8 * spacing.ButtonH + 7 * spacing.Between + 2 * spacing.MarginV;
    // The window is never narrower than one whole row of the editor.
    int minWidth = 0;
    const int editorClient = FHexEditor->viewport()->width();
    if (editorClient > 0) {
        // Everything across the window that is not editor text. A hidden bar is counted too, so
        // the minimum allows for its appearing. With a width of 900, a viewport of 700 and a
        // hidden bar of 17, this is 217; a content width of 600 then asks for 817, capped at the
        // screen's width.
        const int outside = width() - editorClient + (FScrollBar->isVisible() ? 0 : barWidth);
        minWidth = std::min(outside + FHexEditor->ContentWidth(), ValueEditorScreenSize().width());
    }
    SetMinimumClientSize(QSize(minWidth, FMinClientHeight));
}

void TfrmBlobView::resizeEvent(QResizeEvent *Event)
{
    TViewForm::resizeEvent(Event);
    UpdateLayout();
}

// Applies FReadOnly here and not in the constructor, because EditBlob sets it on the finished
// form.
void TfrmBlobView::showEvent(QShowEvent *Event)
{
    TViewForm::showEvent(Event);
    FHexEditor->SetDefaultThemeColors();
    QFont editorFont = FHexEditor->font();
    // The editor keeps its own family but takes the form's point size. This changes the row
    // height, so it has to come before UpdateLayout.
    editorFont.setPointSizeF(font().pointSizeF());
    FHexEditor->setFont(editorFont);
    UpdateLayout();
    FHexEditor->SetReadOnly(FReadOnly);
    // Save and Copy stay usable for a read-only field, since they only read the editor; Paste is
    // handled by UpdateButtons.
    FLoadButton->setEnabled(!FReadOnly);
    FClearButton->setEnabled(!FReadOnly);
    FFileDragDrop->SetAcceptDrag(!FReadOnly);
    UpdateButtons();
    UpdateStatus();
    FHexEditor->setFocus();
}

void TfrmBlobView::changeEvent(QEvent *Event)
{
    TViewForm::changeEvent(Event);
    // A new activation renews the editor's drop registration.
    if (Event->type() == QEvent::ActivationChange && isActiveWindow() && !FReadOnly) {
        FFileDragDrop->SetAcceptDrag(false);
        FFileDragDrop->SetAcceptDrag(true);
    }
}

void TfrmBlobView::keyPressEvent(QKeyEvent *Event)
{
    // Ends with mrCancel, on which EditBlob drops the changes.
    if (Event->key() == Qt::Key_Escape) {
        done(Jorv::UI::mrCancel);
        return;
    }
    TViewForm::keyPressEvent(Event);
}

// ---- buttons

void TfrmBlobView::LoadClick(QObject *)
{
    if (FReadOnly)
        return;
    const std::optional<QString> name = ValueEditorFileToLoad(BlobViewText("Load from file"), BlobViewFileFilter());
    if (!name)
        return;
    // Replaces only the editor's contents; the field is not touched before OK.
    FHexEditor->LoadFromFile(*name);
    // The new row count may show or hide the scroll bar, which changes the editor's width.
    UpdateLayout();
}

void TfrmBlobView::SaveClick(QObject *)
{
    const std::optional<QString> name =
        ValueEditorFileToSave(BlobViewText("Save to file"), BlobViewFileFilter(), {}, Jorv::UI::ofOverwritePrompt);
    if (name)
        FHexEditor->SaveToFile(*name);
}

void TfrmBlobView::CopyClick(QObject *)
{
    // Asked again because the button's state may be as old as the last polling round.
    if (FHexEditor->CanCopy())
        FHexEditor->Copy();
}

void TfrmBlobView::PasteClick(QObject *)
{
    if (FHexEditor->CanPaste() && !FReadOnly)
        FHexEditor->Paste();
}

void TfrmBlobView::ClearClick(QObject *)
{
    if (!FReadOnly)
        FHexEditor->Clear();
}

void TfrmBlobView::FilesDropped(QObject *, QPoint, const QStringList &Files)
{
    // A drop of several files is ignored as a whole, as the editor holds one value.
    if (FReadOnly || Files.size() != 1)
        return;
    FHexEditor->LoadFromFile(Files.first());
    UpdateLayout();
}

// ---- the class operation

void TfrmBlobView::EditBlob(TField *Field)
{
    if (!Field)
        return;
    Jorv::System::TDataSet *dataSet = Field->DataSet();
    std::unique_ptr<TfrmBlobView> form(new TfrmBlobView(nullptr));
    form->FField = Field;
    // Must be set before the form runs, since showEvent reads it.
    form->FReadOnly = ValueEditorReadOnly(Field);
    form->setWindowTitle(BlobViewText("Hex Editor") + QStringLiteral(": ") + Field->FieldName());
    {
        // The block ends the wait cursor before the modal window opens.
        const TValueEditorWaitCursor wait;
        // The same bytes go to the baseline and to the editor, so the form starts out unmodified.
        form->FSourceData = ValueEditorFieldBytes(Field);
        form->FHexEditor->SetAsBytes(form->FSourceData);
    }
    form->UpdateStatus();
    const TModalRunner &runner = blobViewModalRunner();
    const int result = runner ? runner(*form) : form->exec();
    // Nothing is written, and the dataset is not put into edit mode, unless OK was pressed on a
    // writable field whose bytes differ.
    if (result != Jorv::UI::mrOk || form->FReadOnly || !form->Modified())
        return;
    const QByteArray bytes = form->FHexEditor->AsBytes();
    // Null for any other kind of dataset, which then takes the plain SetAsBytes way below.
    auto *dl = qobject_cast<Jorv::Data::TDLDataSet *>(dataSet);
    ValueEditorBeginEdit(dataSet);
    // An emptied editor clears the field instead of storing a value of zero length.
    if (bytes.isEmpty())
        Field->Clear();
    else if (dl)
        dl->SetNativeFieldData(Field, bytes, true);
    else
        Field->SetAsBytes(bytes);
}

} // namespace Stelvane
