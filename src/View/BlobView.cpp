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
#include "UI/Scaling.h"
#include "UI/UxGuideIntf.h"
#include "View/ValueEditorTools.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QWheelEvent>

namespace Stelvane {

using Jorv::Controls::TJorvButton;
using Jorv::Controls::TJorvHexEditor;
using Jorv::Controls::TJorvPanel;
using Jorv::System::TField;

namespace {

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

void TfrmBlobView::SetModalRunner(TModalRunner Runner)
{
    blobViewModalRunner() = std::move(Runner);
}

TfrmBlobView::TfrmBlobView(QWidget *AOwner)
    : TViewForm(AOwner)
{
    setObjectName(QStringLiteral("HexEditor"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    const QSize available = ValueEditorScreenSize();
    resize(std::min(Jorv::UI::ScaleByDpi(900), available.width() * 9 / 10),
           std::min(Jorv::UI::ScaleByDpi(620), available.height() * 9 / 10));
    SetPlacementKey(QStringLiteral("HexEditor"));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setFont(ValueEditorApplicationFont());

    FPanelMain = new TJorvPanel(this);
    FPanelMain->setObjectName(QStringLiteral("PanelMain"));
    FPanelRight = new TJorvPanel(FPanelMain);
    FPanelRight->setObjectName(QStringLiteral("PanelRight"));
    FPanelLeft = new TJorvPanel(FPanelMain);
    FPanelLeft->setObjectName(QStringLiteral("PanelLeft"));

    const auto button = [this](const char *Name, const char *Caption, const char *Hint) {
        auto *b = new TJorvButton(FPanelRight);
        b->setObjectName(QString::fromLatin1(Name));
        b->SetCaption(BlobViewText(Caption));
        b->setToolTip(BlobViewText(Hint));
        return b;
    };
    FLoadButton = button("LoadButton", "Load", "Load from file");
    FSaveButton = button("SaveButton", "Save", "Save to file");
    FCopyButton = button("CopyButton", "Copy", "Copy to clipboard");
    FPasteButton = button("PasteButton", "Paste", "Paste from clipboard");
    FClearButton = button("ClearButton", "Clear", "Clear text");
    FOKButton = button("OKButton", "OK", "Save changes and close");
    FOKButton->SetModalResult(Jorv::UI::mrOk);
    FCancelButton = button("CancelButton", "Cancel", "Close without saving");
    FCancelButton->SetModalResult(Jorv::UI::mrCancel);
    FLoadButton->SetOnClick(Jorv::System::TNotifyEvent(this, &TfrmBlobView::LoadClick));
    FSaveButton->SetOnClick(Jorv::System::TNotifyEvent(this, &TfrmBlobView::SaveClick));
    FCopyButton->SetOnClick(Jorv::System::TNotifyEvent(this, &TfrmBlobView::CopyClick));
    FPasteButton->SetOnClick(Jorv::System::TNotifyEvent(this, &TfrmBlobView::PasteClick));
    FClearButton->SetOnClick(Jorv::System::TNotifyEvent(this, &TfrmBlobView::ClearClick));

    FHexEditor = new TJorvHexEditor(FPanelLeft);
    FHexEditor->setObjectName(QStringLiteral("HexEditorControl"));
    FHexEditor->setFrameShape(QFrame::NoFrame);
    FHexEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FHexEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont editorFont = ValueEditorEditorFont();
    editorFont.setStyleHint(QFont::Monospace);
    FHexEditor->setFont(editorFont);
    connect(FHexEditor, &TJorvHexEditor::DataChanged, this, &TfrmBlobView::UpdateStatus);

    FScrollBar = new Jorv::Controls::TJorvScrollBar(FPanelLeft);
    FScrollBar->setObjectName(QStringLiteral("ScrollBar"));
    FScrollBar->setOrientation(Qt::Vertical);
    FScrollBar->setRange(0, 10000);
    FScrollBar->setSingleStep(300);
    FScrollBar->setPageStep(0);
    FLargeChange = 1000;
    // A click beside the thumb moves by the large change, which is not the page size.
    connect(FScrollBar, &QAbstractSlider::actionTriggered, this, [this](int Action) {
        if (Action == QAbstractSlider::SliderPageStepAdd)
            FScrollBar->setSliderPosition(std::min(FScrollBar->maximum(), FScrollBar->value() + FLargeChange));
        else if (Action == QAbstractSlider::SliderPageStepSub)
            FScrollBar->setSliderPosition(std::max(0, FScrollBar->value() - FLargeChange));
    });
    connect(FScrollBar, &QAbstractSlider::valueChanged, this, &TfrmBlobView::ScrollTo);

    FStatusBar = new Jorv::Controls::TJorvStatusBar(FPanelMain);
    FStatusBar->setObjectName(QStringLiteral("StatusBar"));
    FStatusBar->setSizeGripEnabled(false);
    FStatusPanelModified = FStatusBar->AddPanel();
    FStatusPanelCursor = FStatusBar->AddPanel();
    FStatusPanelFieldName = FStatusBar->AddPanel();
    FStatusPanelSize = FStatusBar->AddPanel();
    const QFontMetrics metrics(FStatusBar->font());
    FStatusPanelModified->setFixedWidth(metrics.horizontalAdvance(BlobViewText("Modified") + QString(11, u' ')));
    FStatusPanelCursor->setFixedWidth(metrics.horizontalAdvance(QStringLiteral("10000000: 100")));
    FStatusPanelFieldName->setFixedWidth(metrics.horizontalAdvance(QStringLiteral("123456789012345678901234567890")));
    FStatusPanelSize->setFixedWidth(metrics.horizontalAdvance(BlobViewText("1000000000000 bytes")));

    FFileDragDrop = new Jorv::UI::TDragDrop(this);
    FFileDragDrop->SetDropTarget(FHexEditor);
    FFileDragDrop->SetOnDrop(Jorv::UI::TDropEvent(this, &TfrmBlobView::FilesDropped));

    FCursorTimer = new Jorv::System::TThreadTimer();
    FCursorTimer->setParent(this);
    FCursorTimer->SetInterval(30);
    FCursorTimer->SetOnTimer(Jorv::System::TNotifyEvent(this, &TfrmBlobView::CursorTimerTick));
    FCursorTimer->SetEnabled(true);

    FAsync = Jorv::System::NewAsync();
    FAsync->DoEvery(Jorv::System::TThreadBoolFunction([this] { return ButtonTask(); }), 100, nullptr);

    setTabOrder(FHexEditor, FLoadButton);
    setTabOrder(FLoadButton, FSaveButton);
    setTabOrder(FSaveButton, FCopyButton);
    setTabOrder(FCopyButton, FPasteButton);
    setTabOrder(FPasteButton, FClearButton);
    setTabOrder(FClearButton, FOKButton);
    setTabOrder(FOKButton, FCancelButton);

    FInitialized = true;
    UpdateLayout();
}

TfrmBlobView::~TfrmBlobView()
{
    FAsync->StopAllTasks();
    FAsync.reset();
    FCursorTimer->SetEnabled(false);
}

bool TfrmBlobView::ButtonTask()
{
    try {
        UpdateButtons();
    } catch (...) {
        // A failed round changes nothing; the next one tries again.
    }
    return true;
}

void TfrmBlobView::UpdateButtons()
{
    FCopyButton->setEnabled(FHexEditor->CanCopy());
    FPasteButton->setEnabled(FHexEditor->CanPaste() && !FReadOnly);
    if (FHexEditor->TopRow() != FLastTopRow) {
        RefreshScrollBar();
        FLastTopRow = FHexEditor->TopRow();
    }
}

bool TfrmBlobView::Modified() const
{
    return Jorv::System::CompareBytes(FHexEditor->Data(), FSourceData) != 0;
}

QString TfrmBlobView::StatusText(int Panel) const
{
    return FStatusBar->Panel(Panel)->text();
}

void TfrmBlobView::UpdateStatus()
{
    FStatusPanelModified->setText(Modified() ? BlobViewText(" Modified") : QString());
    FStatusPanelFieldName->setText(FField ? FField->FieldName() : QString());
    FStatusPanelSize->setText(BlobViewText("%1 bytes").arg(FHexEditor->Data().size()));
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
    const int rows = FHexEditor->RowCount();
    const int visible = FHexEditor->VisibleRowCount();
    const bool show = visible < rows;
    FScrollBar->setVisible(show);
    if (!show)
        return;
    // The bar's range ends where the last page starts: the top rows the editor can take.
    const QSignalBlocker block(FScrollBar);
    FScrollBar->setRange(0, std::max(0, rows - visible));
    FScrollBar->setPageStep(visible);
    FScrollBar->setSingleStep(3);
    FLargeChange = std::max(6, rows / 10);
    FScrollBar->setValue(FHexEditor->TopRow());
}

void TfrmBlobView::ScrollTo(int Position)
{
    const int position = std::clamp(Position, 0, FScrollBar->maximum());
    FHexEditor->SetTopRow(FScrollBar->maximum() == 0 ? 0 : position);
    FLastTopRow = FHexEditor->TopRow();
}

void TfrmBlobView::wheelEvent(QWheelEvent *Event)
{
    const int steps = Event->angleDelta().y() / 120;
    if (steps == 0 || !FScrollBar->isVisible()) {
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
    std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide();
    const int marginH = guide ? guide->GetSpacingDialogBoxMarginHorz() : 11;
    const int marginV = guide ? guide->GetSpacingDialogBoxMarginVert() : 11;
    const int buttonH = guide ? guide->GetCommandButtonHeight() : 23;
    const int between = guide ? guide->GetSpacingBetweenButtonsVert() : 7;
    const int labelH = guide && guide->GetTextLabelHeight() > 0 ? guide->GetTextLabelHeight() : fontMetrics().height();
    const int smallest = guide ? guide->GetSpacingSmallestSpaceBetweenControlsVert() : 3;

    TJorvButton *const buttons[] = {FLoadButton, FSaveButton, FCopyButton, FPasteButton,
                                    FClearButton, FOKButton, FCancelButton};
    int buttonWidth = 0;
    for (TJorvButton *b : buttons)
        buttonWidth = std::max(buttonWidth, b->GetOptimalWidth());
    const int rightWidth = buttonWidth + 2 * marginH;
    const int statusH = labelH + 2 * smallest;

    FPanelMain->setGeometry(rect());
    const QRect main = FPanelMain->rect();
    FStatusBar->setGeometry(0, main.height() - statusH, main.width(), statusH);
    const int bodyH = std::max(0, main.height() - statusH);
    FPanelRight->setGeometry(main.width() - rightWidth, 0, rightWidth, bodyH);
    FPanelLeft->setGeometry(marginH, marginV, std::max(0, main.width() - rightWidth - marginH),
                            std::max(0, bodyH - marginV - marginH));
    int top = marginV;
    for (TJorvButton *b : buttons) {
        b->setGeometry(marginH, top, buttonWidth, buttonH);
        top += buttonH + between;
    }

    const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FScrollBar);
    const QRect left = FPanelLeft->rect();
    // The editor's rows decide whether the bar shows, so it is sized first without it.
    FHexEditor->setGeometry(left);
    RefreshScrollBar();
    const int editorWidth = FScrollBar->isVisible() ? std::max(0, left.width() - barWidth) : left.width();
    FHexEditor->setGeometry(0, 0, editorWidth, left.height());
    FScrollBar->setGeometry(editorWidth, 0, barWidth, left.height());
    RefreshScrollBar();

    FMinClientHeight = 8 * buttonH + 7 * between + 2 * marginV;
    // The window is never narrower than one whole row of the editor.
    int minWidth = 0;
    const int editorClient = FHexEditor->viewport()->width();
    if (editorClient > 0) {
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

void TfrmBlobView::showEvent(QShowEvent *Event)
{
    TViewForm::showEvent(Event);
    FHexEditor->SetDefaultThemeColors();
    QFont editorFont = FHexEditor->font();
    editorFont.setPointSizeF(font().pointSizeF());
    FHexEditor->setFont(editorFont);
    UpdateLayout();
    FHexEditor->SetReadOnly(FReadOnly);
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
    FHexEditor->LoadFromFile(*name);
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
    form->FReadOnly = ValueEditorReadOnly(Field);
    form->setWindowTitle(BlobViewText("Hex Editor") + QStringLiteral(": ") + Field->FieldName());
    auto *dl = qobject_cast<Jorv::Data::TDLDataSet *>(dataSet);
    {
        const TValueEditorWaitCursor wait;
        if (dl) {
            if (dl->State() != Jorv::System::dsInsert)
                ValueEditorRequireFullData(dl, Field);
            dl->GetNativeFieldData(Field, form->FSourceData);
        } else {
            form->FSourceData = Field->AsBytes();
        }
        form->FHexEditor->SetAsBytes(form->FSourceData);
    }
    form->UpdateStatus();
    const TModalRunner &runner = blobViewModalRunner();
    const int result = runner ? runner(*form) : form->exec();
    if (result != Jorv::UI::mrOk || form->FReadOnly || !form->Modified())
        return;
    const QByteArray bytes = form->FHexEditor->AsBytes();
    ValueEditorBeginEdit(dataSet);
    if (bytes.isEmpty())
        Field->Clear();
    else if (dl)
        dl->SetNativeFieldData(Field, bytes, true);
    else
        Field->SetAsBytes(bytes);
}

} // namespace Stelvane
