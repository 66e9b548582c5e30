/*
 * Shows and edits one record of a dataset in a modal window whose rows are built at run time from
 * the dataset's fields. Execute binds the data source, builds a caption and an editor for each
 * visible stored field, lays the window out and runs it; OK posts the pending change and Cancel
 * drops it. The rows sit in a group box that may be taller than the panel around it, so scrolling
 * means moving that box to a negative y. FScrolling tells the scroll bar's handler when the code
 * itself, not the user, sets the bar.
 */
#include "View/RecordEditor.h"

#include "Controls/Button.h"
#include "Controls/DBButtonEdit.h"
#include "Controls/DBCheckBox.h"
#include "Controls/DBCurrencyEdit.h"
#include "Controls/DBDateEdit.h"
#include "Controls/DBNavigator.h"
#include "Controls/DBRichEdit.h"
#include "Controls/DBTextEdit.h"
#include "Controls/GroupBox.h"
#include "Controls/Labels.h"
#include "Controls/MessageDlg.h"
#include "Controls/Panel.h"
#include "Controls/ScrollBar.h"
#include "Data/DataSet.h"
#include "System/Platform/DataLink.h"
#include "System/Platform/DataSet.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"
#include "UI/ImageToolsIntf.h"
#include "UI/SafeOpen.h"
#include "UI/Scaling.h"
#include "UI/UxGuideIntf.h"
#include "View/BlobView.h"
#include "View/ImageView.h"
#include "View/MemoView.h"
#include "View/ValueEditorTools.h"

#include <QAction>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <QTextBlock>
#include <QWheelEvent>

#include <cmath>

namespace Stelvane {

using Jorv::Controls::TJorvButton;
using Jorv::Controls::TJorvPanel;
using Jorv::System::TField;

namespace {

// One runner for the whole process, created on first use. While it is empty, Execute falls back to
// the dialog's own exec().
TfrmRecordEditor::TModalRunner &recordEditorModalRunner()
{
    static TfrmRecordEditor::TModalRunner runner;
    return runner;
}

// Also shared by every window of the process. A member left empty makes OpenBlobEditor use the
// built-in view for that kind of value.
TfrmRecordEditor::TValueEditors &recordEditorValueEditors()
{
    static TfrmRecordEditor::TValueEditors editors;
    return editors;
}

// The English text is the lookup key as well as the fallback: where no translation is loaded,
// translate() returns it unchanged.
QString RecordEditorText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

// Halves go to the even neighbour.
int RecordEditorRound(double Value)
{
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(Value));
}

// Sizes and gaps in pixels. The initial values hold as long as no UX guide is registered.
struct TRecordEditorMetrics
{
    int TextBox = 23;
    int CheckBox = 17;
    int Button = 23;
    int MarginH = 11;
    int MarginV = 11;
    int Unrelated = 11;
    int UnrelatedH = 11;
    int FirstInGroup = 15;
    int LastInGroup = 11;
    int LeftInGroup = 11;
    int BetweenButtonsH = 7;
};

// Read afresh by each layout method, so a guide that appears or changes takes effect at the next
// layout. The guide replaces all the defaults or none of them.
TRecordEditorMetrics RecordEditorGuide()
{
    TRecordEditorMetrics m;
    if (std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide()) {
        m.TextBox = guide->GetTextBoxHeight();
        m.CheckBox = guide->GetCheckBoxHeight();
        m.Button = guide->GetCommandButtonHeight();
        m.MarginH = guide->GetSpacingDialogBoxMarginHorz();
        m.MarginV = guide->GetSpacingDialogBoxMarginVert();
        m.Unrelated = guide->GetSpacingUnrelatedControlsVert();
        m.UnrelatedH = guide->GetSpacingUnrelatedControlsHorz();
        m.FirstInGroup = guide->GetSpacingFirstControlInGroupBoxVert();
        m.LastInGroup = guide->GetSpacingLastControlInGroupBoxVert();
        m.LeftInGroup = guide->GetSpacingFromLeftEdgeOfGroupBoxHorz();
        m.BetweenButtonsH = guide->GetSpacingBetweenButtonsHorz();
    }
    return m;
}

// A left click on an address in a multi-line editor opens it through the safe-open
// routine, which hands on web and mail addresses only.
class TRecordEditorLinkClicks : public QObject
{
public:
    explicit TRecordEditorLinkClicks(Jorv::Controls::TJorvDBRichEdit *Edit)
        : QObject(Edit), FEdit(Edit)
    {
        // A text edit receives its mouse events on the viewport, so the filter has to sit there.
        // The edit is this object's parent and frees it, which keeps FEdit valid for the filter's
        // whole life.
        Edit->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() != QEvent::MouseButtonRelease)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(Event);
        // A release that ends a drag over text leaves a selection behind; it counts as selecting,
        // not as a click on an address.
        if (mouse->button() != Qt::LeftButton || FEdit->textCursor().hasSelection())
            return false;
        const QTextCursor at = FEdit->cursorForPosition(mouse->position().toPoint());
        const QString line = at.block().text();
        const int position = at.positionInBlock();
        // Widens the click position to the word between blanks. In "go abc now" a click at
        // position 4 gives start 3 and end 6, thus "abc"; a click between two blanks gives an
        // empty word.
        int start = position;
        while (start > 0 && !line[start - 1].isSpace())
            --start;
        int end = position;
        while (end < line.size() && !line[end].isSpace())
            ++end;
        const QUrl url = Jorv::UI::FindLinkUrl(line.mid(start, end - start));
        if (url.isValid())
            Jorv::UI::SafeOpenUrl(url);
        // The event is never swallowed, so the editor still handles the release itself.
        return false;
    }

private:
    Jorv::Controls::TJorvDBRichEdit *FEdit;
};

} // namespace

// ---- the grip

TRecordEditorGrip::TRecordEditorGrip(QWidget *Parent)
    : QWidget(Parent)
{
    setCursor(Qt::SplitVCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

// Records where the drag starts. DragTo measures from these two values and not from the last move,
// so clamping and rounding do not add up during a drag.
void TRecordEditorGrip::BeginDrag(int StartY)
{
    if (!FEditor)
        return;
    FDragging = true;
    FStartY = StartY;
    FStartHeight = FEditor->height();
    update();
}

void TRecordEditorGrip::DragTo(int Y)
{
    if (!FDragging || !FEditor)
        return;
    // With a start height of 50 at Y 300, a move to Y 320 gives 70, and a move to Y 200 gives -50,
    // which is raised to FMinHeight.
    const int height = std::max(FMinHeight, FStartHeight + (Y - FStartY));
    if (height != FEditor->height()) {
        FEditor->resize(FEditor->width(), height);
        if (OnResized)
            OnResized();
    }
}

void TRecordEditorGrip::EndDrag()
{
    FDragging = false;
    update();
}

void TRecordEditorGrip::mousePressEvent(QMouseEvent *Event)
{
    // Global coordinates are needed because the grip itself moves down as the editor grows; a
    // position relative to the grip would shift with every step.
    if (Event->button() == Qt::LeftButton)
        BeginDrag(int(Event->globalPosition().y()));
}

void TRecordEditorGrip::mouseMoveEvent(QMouseEvent *Event)
{
    // The left button is up although no release arrived here, so the drag ends instead of
    // following the free pointer.
    if (FDragging && !(Event->buttons() & Qt::LeftButton)) {
        EndDrag();
        return;
    }
    DragTo(int(Event->globalPosition().y()));
}

void TRecordEditorGrip::mouseReleaseEvent(QMouseEvent *)
{
    EndDrag();
}

void TRecordEditorGrip::enterEvent(QEnterEvent *)
{
    FHot = true;
    update();
}

void TRecordEditorGrip::leaveEvent(QEvent *)
{
    FHot = false;
    update();
}

void TRecordEditorGrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    option.state |= QStyle::State_Horizontal;
    // The pointer can leave the grip during a drag, for instance at the minimum height, so
    // dragging alone also keeps the highlight.
    if (FHot || FDragging)
        option.state |= QStyle::State_MouseOver;
    if (FDragging)
        option.state |= QStyle::State_Sunken;
    style()->drawControl(QStyle::CE_Splitter, &option, &painter, this);
}

// ---- the window

void TfrmRecordEditor::SetModalRunner(TModalRunner Runner)
{
    recordEditorModalRunner() = std::move(Runner);
}

void TfrmRecordEditor::SetValueEditors(TValueEditors Editors)
{
    recordEditorValueEditors() = std::move(Editors);
}

TfrmRecordEditor::TfrmRecordEditor(QWidget *AOwner)
    : TViewForm(AOwner)
{
    setObjectName(QStringLiteral("RecordEditor"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    const QSize available = ValueEditorScreenSize();
    // At a scale of 100% the window is 820 by 620, but at most nine tenths of the screen: 800
    // available pixels give a width of 720. No child exists yet; Qt holds back the resize event of
    // a hidden window until it is shown.
    resize(std::min(Jorv::UI::ScaleByDpi(820), available.width() * 9 / 10),
           std::min(Jorv::UI::ScaleByDpi(620), available.height() * 9 / 10));
    SetPlacementKey(QStringLiteral("RecordEditor"));
    setWindowTitle(RecordEditorText("Record Editor"));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    FBottomPanel = new TJorvPanel(this);
    FBottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    FCancelButton = new TJorvButton(FBottomPanel);
    FCancelButton->setObjectName(QStringLiteral("CancelButton"));
    FCancelButton->SetCaption(RecordEditorText("Cancel"));
    FCancelButton->SetCancel(true);
    FCancelButton->SetOnClick(Jorv::System::TNotifyEvent(this, &TfrmRecordEditor::CancelClick));
    FOKButton = new TJorvButton(FBottomPanel);
    FOKButton->setObjectName(QStringLiteral("OKButton"));
    FOKButton->SetCaption(RecordEditorText("OK"));
    FOKButton->SetOnClick(Jorv::System::TNotifyEvent(this, &TfrmRecordEditor::OKClick));
    FDataSource = new Jorv::System::TDataSource(this);
    FDataSource->SetOnDataChange(Jorv::System::TDataChangeEvent(this, &TfrmRecordEditor::DataChanged));
    FNavigator = new Jorv::Controls::TJorvDBNavigator(FBottomPanel);
    FNavigator->setObjectName(QStringLiteral("Navigator"));
    FNavigator->SetDataSource(FDataSource);
    FNavigator->Buttons()->Filter()->SetVisible(false);

    FMainPanel = new TJorvPanel(this);
    FMainPanel->setObjectName(QStringLiteral("MainPanel"));
    FTopPanel = new TJorvPanel(FMainPanel);
    FTopPanel->setObjectName(QStringLiteral("TopPanel"));
    FRecordGroupBox = new Jorv::Controls::TJorvGroupBox(FTopPanel);
    FRecordGroupBox->setObjectName(QStringLiteral("RecordGroupBox"));
    // LayoutRows computes the box's height from the rows, so the box must not size itself.
    FRecordGroupBox->SetAutoSize(false);
    FRecordGroupBox->setTitle(RecordEditorText("Record Editor"));
    FScrollBar = new Jorv::Controls::TJorvScrollBar(FTopPanel);
    FScrollBar->setObjectName(QStringLiteral("ScrollBar"));
    FScrollBar->setOrientation(Qt::Vertical);
    // Only a starting value; LayoutWindow replaces it with a tenth of the window's height.
    FScrollBar->setSingleStep(30);
    // A page click moves by FLargeChange, not by the page step, which only sizes the thumb. Qt
    // emits this signal after it has set the slider position but before the value follows, so
    // value() is still the old place and the position set here wins.
    connect(FScrollBar, &QAbstractSlider::actionTriggered, this, [this](int Action) {
        if (Action == QAbstractSlider::SliderPageStepAdd)
            FScrollBar->setSliderPosition(std::min(FScrollBar->maximum(), FScrollBar->value() + FLargeChange));
        else if (Action == QAbstractSlider::SliderPageStepSub)
            FScrollBar->setSliderPosition(std::max(0, FScrollBar->value() - FLargeChange));
    });
    connect(FScrollBar, &QAbstractSlider::valueChanged, this, &TfrmRecordEditor::ScrollBarMoved);
    setTabOrder(FOKButton, FCancelButton);
    setTabOrder(FCancelButton, FNavigator);
}

TfrmRecordEditor::~TfrmRecordEditor()
{
    // The editors' links go before the data source they name.
    FDataSource->SetOnDataChange({});
    // Qt would free the remaining children only after this body, in the order of their creation,
    // and FDataSource was created before FMainPanel, which holds the editors. The handler is
    // cleared first so that no data change reaches a half-destroyed window.
    qDeleteAll(FRecordGroupBox->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    FNavigator->SetDataSource(nullptr);
}

// The height of a tall letter and one with a descender in the window's font; it serves as the line
// height throughout the layout.
int TfrmRecordEditor::WgHeight() const
{
    return fontMetrics().boundingRect(QStringLiteral("Wg")).height();
}

int TfrmRecordEditor::InitialLineCount(const QString &Text, const QFontMetrics &Metrics, int Width)
{
    const int width = std::max(1, Width);
    int count = 0;
    // Only the first 4000 characters are measured, to bound the work on long texts. The pair \r\n
    // stands first in the pattern, so it counts as one break and not two.
    const QStringList lines = Text.left(4000).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString &line : lines) {
        count += std::max(1, int(std::ceil(double(Metrics.horizontalAdvance(line)) / width)));
        if (count >= 6)
            break;
    }
    return std::clamp(count, 1, 6);
}

// Chooses by content: a supported image first, then text if every character is a tab, a line break
// or in the range 32 to 127, otherwise hex. A single accented letter is enough for hex, and so is
// an empty value.
TfrmRecordEditor::TBlobButton TfrmRecordEditor::AutoEditor(TField *Field)
{
    std::shared_ptr<Jorv::UI::IImageTools> tools = Jorv::UI::ImageTools();
    if (tools && tools->IsSupportedImage(Field))
        return TBlobButton::Image;
    const QString text = Field->AsString();
    if (text.isEmpty())
        return TBlobButton::Hex;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!(u == u'\t' || u == u'\n' || u == u'\r' || (u >= 32 && u <= 127)))
            return TBlobButton::Hex;
    }
    return TBlobButton::Text;
}

void TfrmRecordEditor::OpenBlobEditor(TField *Field, TBlobButton Button)
{
    if (!Field)
        return;
    // Auto is resolved before the switch, so the default branch there stands for Hex.
    if (Button == TBlobButton::Auto)
        Button = AutoEditor(Field);
    const TValueEditors &injected = recordEditorValueEditors();
    switch (Button) {
    case TBlobButton::Image:
        if (injected.Image)
            injected.Image(Field);
        else
            TfrmImageView::EditImage(Field);
        break;
    case TBlobButton::Text:
        if (injected.Text)
            injected.Text(Field);
        else
            TfrmMemoView::EditText(Field);
        break;
    default:
        if (injected.Hex)
            injected.Hex(Field);
        else
            TfrmBlobView::EditBlob(Field);
        break;
    }
}

// Creates the editor for the field's type, bound to FDataSource, and returns its starting height
// in Height. The width is left to LayoutWindow. The group box owns the editor.
QWidget *TfrmRecordEditor::NewEditor(TField *Field, int &Height)
{
    const TRecordEditorMetrics m = RecordEditorGuide();
    const auto bind = [&](auto *Editor) {
        Editor->SetDataSource(FDataSource);
        Editor->SetDataField(Field->FieldName());
        return Editor;
    };
    switch (Field->DataType()) {
    case Jorv::System::ftString:
    case Jorv::System::ftMemo:
    case Jorv::System::ftWideString:
    case Jorv::System::ftWideMemo: {
        auto *edit = new Jorv::Controls::TJorvDBRichEdit(FRecordGroupBox);
        edit->setAcceptRichText(false);
        edit->setFont(font());
        new TRecordEditorLinkClicks(edit);
        bind(edit);
        // The width left for text after the dialog margins, the group box's insets and two scroll
        // bars, one for the window and one for the editor. With the default metrics and bars of 17
        // pixels, a window of 820 leaves 742.
        const int available = std::max(1, this->width() - 2 * m.MarginH - 2 * m.LeftInGroup
                                          - 2 * style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
        const int lines = InitialLineCount(ValueEditorFieldText(Field), QFontMetrics(font()), available);
        // The first line is covered by the text box height and each further one adds a line
        // height: 3 lines of 16 pixels give 23 + 32 = 55.
        Height = m.TextBox + WgHeight() * (lines - 1);
        return edit;
    }
    case Jorv::System::ftSmallint:
    case Jorv::System::ftInteger:
    case Jorv::System::ftWord:
    case Jorv::System::ftFloat:
    case Jorv::System::ftLargeint:
    case Jorv::System::ftGuid: {
        auto *edit = bind(new Jorv::Controls::TJorvDBTextEdit(FRecordGroupBox));
        if (Field->DataType() != Jorv::System::ftGuid)
            edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        Height = m.TextBox;
        return edit;
    }
    case Jorv::System::ftBoolean: {
        auto *box = bind(new Jorv::Controls::TJorvDBCheckBox(FRecordGroupBox));
        box->setAttribute(Qt::WA_TranslucentBackground);
        // The third state is offered only where the field may stay without a value.
        box->setTristate(!Field->Required());
        Height = m.CheckBox;
        return box;
    }
    case Jorv::System::ftCurrency: {
        auto *edit = bind(new Jorv::Controls::TJorvDBCurrencyEdit(FRecordGroupBox));
        edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        Height = m.TextBox;
        return edit;
    }
    case Jorv::System::ftDate: {
        auto *edit = bind(new Jorv::Controls::TJorvDBDateEdit(FRecordGroupBox));
        Height = m.TextBox;
        return edit;
    }
    case Jorv::System::ftDateTime: {
        auto *edit = bind(new Jorv::Controls::TJorvDBDateEdit(FRecordGroupBox));
        // The control is a date editor, so the time part has to be added to its format to be seen
        // and edited.
        edit->setDisplayFormat(edit->displayFormat() + QStringLiteral(" HH:mm:ss"));
        Height = m.TextBox;
        return edit;
    }
    case Jorv::System::ftTime: {
        auto *edit = bind(new Jorv::Controls::TJorvDBTimeEdit(FRecordGroupBox));
        Height = m.TextBox;
        return edit;
    }
    case Jorv::System::ftBlob:
    case Jorv::System::ftGraphic: {
        // Buttons only: the edit carries the binding, its four buttons the work.
        auto *edit = bind(new Jorv::Controls::TJorvDBButtonEdit(FRecordGroupBox));
        edit->Button()->setVisible(false);
        edit->setReadOnly(true);
        edit->setFrame(false);
        QPalette palette = edit->palette();
        // The bound value would otherwise be drawn behind the buttons that lie on the edit.
        palette.setColor(QPalette::Text, Qt::transparent);
        palette.setColor(QPalette::Base, Qt::transparent);
        edit->setPalette(palette);
        edit->setFocusPolicy(Qt::NoFocus);
        const std::pair<const char *, TBlobButton> buttons[] = {{"Auto", TBlobButton::Auto},
                                                                {"Hex Editor", TBlobButton::Hex},
                                                                {"Image Editor", TBlobButton::Image},
                                                                {"Text Editor", TBlobButton::Text}};
        int left = 0;
        for (const auto &[caption, kind] : buttons) {
            auto *button = new TJorvButton(edit);
            button->setObjectName(QString::fromLatin1(caption).remove(u' ') + QStringLiteral("Button"));
            button->SetCaption(RecordEditorText(caption));
            button->SetDefault(kind == TBlobButton::Auto);
            // The button keeps the name and looks the field up at each click, so it holds no field
            // pointer that could outlive its field. A name no longer found gives null, which
            // OpenBlobEditor ignores.
            const QString fieldName = Field->FieldName();
            connect(button, &QPushButton::clicked, this, [this, fieldName, kind] {
                if (FDataSet)
                    OpenBlobEditor(FDataSet->FindField(fieldName), kind);
            });
            const int w = button->GetOptimalWidth();
            button->setGeometry(left, 0, w, m.Button);
            left += w + m.BetweenButtonsH;
        }
        Height = m.Button;
        return edit;
    }
    default:
        // Nothing in BuildRows or Execute catches this, so a visible stored field of another type
        // stops Execute before the window runs.
        throw Jorv::System::Exception(RecordEditorText("Unsupported field type"));
    }
}

// Needs a dataset, the final font and the window's width, since NewEditor measures text with them.
// Rows are appended to FRows without clearing it, so a window takes one call.
void TfrmRecordEditor::BuildRows()
{
    const TRecordEditorMetrics m = RecordEditorGuide();
    const int captionHeight = WgHeight() + 4;
    const Jorv::System::TFields &fields = FDataSet->Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        TField *field = fields[i];
        // Hidden fields get no row, and neither do calculated or lookup fields, which have no
        // stored value to edit.
        if (!field->Visible() || field->FieldKind() != Jorv::System::fkData)
            continue;
        TRecordEditorRow row;
        int height = m.TextBox;
        row.Editor = NewEditor(field, height);
        row.Editor->resize(row.Editor->width(), height);
        row.Editor->installEventFilter(this);
        row.Caption = new Jorv::Controls::TJorvLabel(FRecordGroupBox);
        row.Caption->setText(field->DisplayName());
        row.Caption->setAttribute(Qt::WA_TranslucentBackground);
        row.Caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        row.Caption->resize(row.Caption->width(), captionHeight);
        if (qobject_cast<Jorv::Controls::TJorvDBRichEdit *>(row.Editor)) {
            ApplyScrollBarRule(row.Editor);
            row.Grip = new TRecordEditorGrip(FRecordGroupBox);
            row.Grip->SetEditor(row.Editor);
            row.Grip->SetMinHeight(m.TextBox);
            // The row is a local that is copied into FRows, so the callback captures the editor's
            // pointer and not the row.
            QWidget *editor = row.Editor;
            row.Grip->OnResized = [this, editor] {
                ApplyScrollBarRule(editor);
                LayoutRows();
            };
        }
        FRows.append(row);
    }
}

// Turns the vertical bar off while the editor is lower than one text box plus two lines. With 23
// and 16 the limit is 55: an editor of 54 pixels has no bar, one of 55 shows it when needed. The
// policies are set only when they differ, as setting one may cause a new layout.
void TfrmRecordEditor::ApplyScrollBarRule(QWidget *Editor)
{
    auto *edit = qobject_cast<Jorv::Controls::TJorvDBRichEdit *>(Editor);
    if (!edit)
        return;
    const TRecordEditorMetrics m = RecordEditorGuide();
    const Qt::ScrollBarPolicy policy = edit->height() < m.TextBox + 2 * WgHeight() ? Qt::ScrollBarAlwaysOff
                                                                                     : Qt::ScrollBarAsNeeded;
    if (edit->verticalScrollBarPolicy() != policy)
        edit->setVerticalScrollBarPolicy(policy);
    if (edit->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Stacks caption, editor and gap from top to bottom, keeping x and width, then fits the box to the
// sum. With the default metrics and a line height of 16, a single number field has its caption at
// 15 and its editor at 35, ends at 58 and makes the box 69 high.
void TfrmRecordEditor::LayoutRows()
{
    const TRecordEditorMetrics m = RecordEditorGuide();
    int y = m.FirstInGroup;
    for (const TRecordEditorRow &row : FRows) {
        row.Caption->move(row.Caption->x(), y);
        y += row.Caption->height();
        row.Editor->move(row.Editor->x(), y);
        y += row.Editor->height();
        if (row.Grip)
            row.Grip->setGeometry(row.Grip->x(), y, row.Grip->width(), m.Unrelated);
        y += m.Unrelated;
    }
    // The gap after the last row is needed only when a grip fills it.
    if (!FRows.isEmpty() && !FRows.last().Grip)
        y -= m.Unrelated;
    FRecordGroupBox->SetHeight(y + m.LastInGroup);
    ViewportStep();
}

// Brings the box's offset, the scroll bar and the box's width into line after either height has
// changed. The present offset is kept as far as the limits allow.
void TfrmRecordEditor::ViewportStep()
{
    const int h = FRecordGroupBox->height();
    const int p = FTopPanel->height();
    int top = FRecordGroupBox->y();
    // The order of the two limits matters. With a panel of 400 and a box of 1000, top stays
    // between -600 and 0; with a box of 300 the first limit raises it to 100 and the second brings
    // it back to 0.
    if (top < p - h)
        top = p - h;
    if (top > 0)
        top = 0;
    FRecordGroupBox->move(0, top);
    const bool show = p < h;
    FScrollBar->setVisible(show);
    if (show) {
        // The share of the box that is in view, in scroll units: 400 * 4001 / 1000 gives 1600. The
        // product grows with the square of the panel's height, hence the 64-bit arithmetic.
        FPageSize = std::min(int(qint64(p) * (FMax + 1) / h), FMax - 2);
        // Setting the range or the value emits valueChanged; without the flag ScrollBarMoved would
        // move the box to a place rounded from the bar's units.
        FScrolling = true;
        FScrollBar->setRange(0, ScrollRange());
        FScrollBar->setPageStep(FPageSize);
        FScrollBar->setValue(RecordEditorRound(double(-top) * ScrollRange() / (h - p)));
        FScrolling = false;
    }
    // The bar's width is set aside even while the bar is hidden, so the editors keep their width
    // when it comes and goes.
    const int barWidth = FScrollBar->width();
    FRecordGroupBox->resize(std::max(0, FTopPanel->width() - barWidth - 2), h);
}

// Maps the bar's position to the box's offset. With 600 pixels out of view, half of the scroll
// range gives -300. A box that fits the panel goes to 0.
void TfrmRecordEditor::ScrollBarMoved(int Position)
{
    if (FScrolling)
        return;
    const int h = FRecordGroupBox->height();
    const int p = FTopPanel->height();
    int top = 0;
    if (h > p && ScrollRange() > 0)
        top = -RecordEditorRound(double(h - p) * std::min(Position, ScrollRange()) / ScrollRange());
    FRecordGroupBox->move(0, top);
}

void TfrmRecordEditor::SetScrollPosition(int Position)
{
    FScrollBar->setValue(Position);
    // setValue emits nothing when the value stays the same, so the box is placed once more
    // directly; doing it twice gives the same offset.
    ScrollBarMoved(FScrollBar->value());
}

void TfrmRecordEditor::wheelEvent(QWheelEvent *Event)
{
    // Only the direction of the wheel counts, not how far it turned.
    const int steps = Event->angleDelta().y();
    if (steps < 0)
        SetScrollPosition(std::min(FScrollBar->value() + FLargeChange / 2, ScrollRange()));
    else if (steps > 0)
        SetScrollPosition(std::max(FScrollBar->value() - FLargeChange, 0));
    Event->accept();
}

// Moves the box just far enough to show the editor and its caption; an editor already in view
// causes no move.
void TfrmRecordEditor::ScrollIntoView(QWidget *Editor)
{
    const TRecordEditorMetrics m = RecordEditorGuide();
    const int t = Editor->y();
    const int e = Editor->height();
    const int h = FRecordGroupBox->height();
    const int p = FTopPanel->height();
    int top = FRecordGroupBox->y();
    // The offset that puts the editor a caption's height and a gap below the panel's top edge.
    // With an editor at 200, a gap of 11 and a line height of 16 it is -171, so the editor appears
    // at 29.
    const int c = m.Unrelated + WgHeight() - t + 2;
    if (top < c) {
        // For the first row the box goes all the way down, so that its title shows too.
        const bool first = !FRows.isEmpty() && FRows.first().Editor == Editor;
        top = first ? 0 : c;
    }
    // The offset at which the editor's bottom edge meets the panel's: 400 - 600 - 100 gives -300.
    // This test comes last, so for an editor taller than the panel the bottom edge wins.
    const int d = p - t - e;
    if (d < top)
        top = d;
    // std::clamp needs a lower bound no greater than the upper; min() ensures that when the box is
    // lower than the panel.
    top = std::clamp(top, std::min(0, p - h), 0);
    FRecordGroupBox->move(0, top);
    if (h > p) {
        FScrolling = true;
        FScrollBar->setValue(RecordEditorRound(double(-top) * ScrollRange() / (h - p)));
        FScrolling = false;
    }
}

// BuildRows installs this filter on each editor, so moving the focus by keyboard also scrolls the
// row into view.
bool TfrmRecordEditor::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::FocusIn)
        if (auto *editor = qobject_cast<QWidget *>(Watched); editor && editor->parentWidget() == FRecordGroupBox)
            ScrollIntoView(editor);
    return TViewForm::eventFilter(Watched, Event);
}

void TfrmRecordEditor::resizeEvent(QResizeEvent *Event)
{
    TViewForm::resizeEvent(Event);
    LayoutWindow();
}

// Works from the outside in: the panels first, then the bar and the buttons, then the box through
// ViewportStep, and last the rows' widths, which depend on the box's width. Vertical places of the
// rows stay as LayoutRows set them.
void TfrmRecordEditor::LayoutWindow()
{
    const TRecordEditorMetrics m = RecordEditorGuide();
    const int bottomHeight = m.Button + m.MarginV + m.Unrelated;
    FBottomPanel->setGeometry(0, height() - bottomHeight, width(), bottomHeight);
    FMainPanel->setGeometry(0, 0, width(), std::max(0, height() - bottomHeight));
    FTopPanel->setGeometry(m.MarginH, m.MarginV, std::max(0, width() - 2 * m.MarginH),
                           std::max(0, FMainPanel->height() - m.MarginV));
    const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FScrollBar);
    FScrollBar->setGeometry(FTopPanel->width() - barWidth, 0, barWidth, FTopPanel->height());
    const int cancelWidth = FCancelButton->GetOptimalWidth();
    const int okWidth = FOKButton->GetOptimalWidth();
    FCancelButton->setGeometry(width() - m.MarginH - cancelWidth, m.Unrelated, cancelWidth, m.Button);
    FOKButton->setGeometry(FCancelButton->x() - m.BetweenButtonsH - okWidth, m.Unrelated, okWidth, m.Button);
    FNavigator->SetButtonSize(m.Button);
    FNavigator->setGeometry(m.MarginH, m.Unrelated, Jorv::Controls::TJorvDBNavigator::ButtonCount() * m.Button,
                            m.Button);

    FPageSize = 0;
    // Ten scroll units for each pixel of the panel's height, so a panel of 400 gives 4000. It must
    // be set before ViewportStep, which derives the page size from it.
    FMax = std::max(1, FTopPanel->height() * 10);
    FScrollBar->setSingleStep(std::max(1, height() / 10));
    FLargeChange = std::max(1, height());
    ViewportStep();
    const int inner = FRecordGroupBox->width() - 2 * m.LeftInGroup;
    // Captions, editors and grips alike get the full inner width; a box of 780 with insets of 11
    // leaves 758.
    for (QWidget *child : FRecordGroupBox->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->setGeometry(m.LeftInGroup, child->y(), std::max(0, inner), child->height());
}

void TfrmRecordEditor::showEvent(QShowEvent *Event)
{
    TViewForm::showEvent(Event);
    LayoutRows();
    const TRecordEditorMetrics m = RecordEditorGuide();
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    // The narrowest width at which the navigator, OK and Cancel stand side by side without
    // overlapping. The height is left unrestricted.
    const int minWidth = FNavigator->width() + FOKButton->width() + FCancelButton->width() + 2 * m.MarginH
                         + m.BetweenButtonsH + m.UnrelatedH + 2 * frame;
    SetMinimumClientSize(QSize(minWidth, 0));
}

// ---- the dataset

void TfrmRecordEditor::DataChanged(QObject *, TField *)
{
    // Full values are requested only while browsing, not during an edit or an insert. For a
    // dataset of another class the cast gives null and only the caption is refreshed.
    if (auto *dl = qobject_cast<Jorv::Data::TDLDataSet *>(FDataSet); dl && dl->State() == Jorv::System::dsBrowse)
        for (int i = 0; i < dl->Fields().Count(); ++i)
            dl->RequestFullData(dl->Fields()[i]);
    UpdateCaption();
}

// A record being inserted is titled as new; otherwise the title shows the dataset's record number.
void TfrmRecordEditor::UpdateCaption()
{
    if (!FDataSet)
        FRecordGroupBox->setTitle(windowTitle());
    else if (FDataSet->State() == Jorv::System::dsInsert)
        FRecordGroupBox->setTitle(RecordEditorText("New record"));
    else
        FRecordGroupBox->setTitle(RecordEditorText("Record %1").arg(FDataSet->RecNo()));
}

void TfrmRecordEditor::OKClick(QObject *)
{
    if (FDataSet && (FDataSet->State() == Jorv::System::dsEdit || FDataSet->State() == Jorv::System::dsInsert)) {
        // A post that fails (the row went meanwhile, a constraint) keeps the window and
        // the user's edit, so that nothing typed is lost unseen.
        try {
            FDataSet->Post();
        } catch (const std::exception &error) {
            Jorv::Controls::JorvMessageDlg(QString::fromUtf8(error.what()), Jorv::Controls::mtError,
                                           {Jorv::Controls::mbOK}, 0);
            return;
        }
    }
    // Reached after a successful post, and also when nothing was being edited.
    done(Jorv::UI::mrOk);
}

void TfrmRecordEditor::CancelClick(QObject *)
{
    // Drops the pending edit or insert before the window closes.
    if (FDataSet)
        FDataSet->Cancel();
    done(Jorv::UI::mrCancel);
}

void TfrmRecordEditor::Execute()
{
    // Comes before BuildRows, whose editors bind to this data source.
    FDataSource->SetDataSet(FDataSet);
    if (std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide())
        setFont(guide->GetMainFont());
    if (FDataSet) {
        // Called by hand so that the full values are requested before BuildRows measures the texts
        // for the editors' heights.
        DataChanged(nullptr, nullptr);
        setWindowTitle(FDataSet->CanModify() ? RecordEditorText("Record Editor") : RecordEditorText("Record Viewer"));
        BuildRows();
        // The window may still be hidden, with its resize event held back, so the layout is run
        // here. LayoutWindow sets the panel's height and FMax, which LayoutRows then needs for the
        // scroll bar.
        LayoutWindow();
        LayoutRows();
    }
    // The modal result is dropped here; the dataset already holds the outcome, posted or
    // cancelled.
    const TModalRunner &runner = recordEditorModalRunner();
    (void)(runner ? runner(*this) : exec());
}

} // namespace Stelvane
