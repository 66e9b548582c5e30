/*
 * Builds the window's controls as nested docked panels and sizes them. The constructor makes the
 * parts and hides the JSON pane; showEvent then lays out the form, writes the report, shows the
 * JSON pane if there is text for it, fits the top band and last gives the JSON pane its share,
 * each step using sizes set by the one before. Later resizes clamp the same two heights again
 * through FitJsonPanel and FitTopBand, while UpdateLayout places by hand what the docking does
 * not. The word wrap, the report height and the JSON share are read from the key-value settings
 * and written back when the user changes them.
 */
#include "View/ValueInspector.h"

#include "Controls/Button.h"
#include "Controls/ComboBox.h"
#include "Controls/DockLayout.h"
#include "Controls/Labels.h"
#include "Controls/Panel.h"
#include "Controls/Splitter.h"
#include "Controls/SynHighlighter.h"
#include "Controls/SynHighlighterJSON.h"
#include "Controls/SynLexerAdapter.h"
#include "Controls/SynMemo.h"
#include "Controls/ToggleSwitch.h"
#include "System/Services.h"
#include "UI/KeyValueSettingsIntf.h"
#include "UI/Scaling.h"
#include "UI/ToolsVcl.h"
#include "UI/UxGuideIntf.h"
#include "View/ValueEditorTools.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <algorithm>

namespace Stelvane {

using Jorv::Controls::TDockLayout;
using Jorv::Controls::TJorvButton;
using Jorv::Controls::TJorvPanel;
using Jorv::Controls::TJorvSynMemo;

namespace {

// The stored values are text: "1" or "0" for the word wrap, pixels for the report height and a
// percentage of the edit panel for the JSON share.
const QString valueInspectorWordWrapKey = QStringLiteral("ValueInspector_WordWrap");
const QString valueInspectorReportHeightKey = QStringLiteral("ValueInspector_ReportHeight");
const QString valueInspectorJsonShareKey = QStringLiteral("ValueInspector_JsonShare");

QString ValueInspectorLayoutText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

// Without a settings service the result is a default string, which the callers take as nothing
// stored: the word wrap is then off and toInt reports failure, so the built-in sizes apply.
QString ValueInspectorSetting(const QString &Key)
{
    if (auto settings = Jorv::System::FindService<Jorv::UI::IKeyValueSettings>())
        return settings->GetValues(Key).trimmed();
    return {};
}

// Without a settings service the value is dropped silently and the change lasts as long as the
// window.
void ValueInspectorStore(const QString &Key, const QString &Value)
{
    if (auto settings = Jorv::System::FindService<Jorv::UI::IKeyValueSettings>())
        settings->SetValues(Key, Value);
}

// Sizes in pixels. The initial values serve when there is no UX guide; they are also the numbers
// used in the examples below.
struct TValueInspectorMetrics
{
    int MarginH = 11;
    int MarginV = 11;
    int Smallest = 3;
    int ButtonH = 23;
    int Between = 7;
    int Unrelated = 11;
    int ComboH = 23;
    int LabelH = 15;
    int SplitterH = 5;
    int BaseV = 8;
};

TValueInspectorMetrics ValueInspectorMetrics(const QWidget *Form)
{
    TValueInspectorMetrics m;
    // The font's height stands unless the guide has a positive label height of its own.
    m.LabelH = Form->fontMetrics().height();
    if (std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide()) {
        m.MarginH = guide->GetSpacingDialogBoxMarginHorz();
        m.MarginV = guide->GetSpacingDialogBoxMarginVert();
        m.Smallest = guide->GetSpacingSmallestSpaceBetweenControlsVert();
        m.ButtonH = guide->GetCommandButtonHeight();
        m.Between = guide->GetSpacingBetweenButtonsVert();
        m.Unrelated = guide->GetSpacingUnrelatedControlsHorz();
        m.ComboH = guide->GetComboBoxHeight();
        if (guide->GetTextLabelHeight() > 0)
            m.LabelH = guide->GetTextLabelHeight();
        // The lower limits keep the splitter at least 3 pixels high to be grabbed, and the base
        // unit above zero, since it is the least line height in MemoLinesHeight and sets the
        // memos' minimum height.
        m.SplitterH = std::max(3, guide->GetDefaultSplitterHeight());
        m.BaseV = std::max(1, guide->GetVertBaseUnits());
    }
    return m;
}

TJorvSynMemo *ValueInspectorMemo(QWidget *Parent, const char *Name)
{
    auto *memo = new TJorvSynMemo(Parent);
    memo->setObjectName(QString::fromLatin1(Name));
    const QFont font = ValueEditorEditorFont();
    memo->setFont(font);
    // No gutter: neither line numbers nor folding.
    memo->setMarginWidth(0, 0);
    memo->setMarginWidth(1, 0);
    memo->setMarginWidth(2, 0);
    memo->setUtf8(true);
    // A line break typed in the memo is CR LF, the same ending the report's lines carry.
    memo->setEolMode(QsciScintilla::EolWindows);
    // A horizontal scroll bar only for lines wider than the memo.
    memo->SendScintilla(TJorvSynMemo::SCI_SETSCROLLWIDTH, 1L);
    memo->SendScintilla(TJorvSynMemo::SCI_SETSCROLLWIDTHTRACKING, 1L);
    return memo;
}

} // namespace

TfrmValueInspector::TfrmValueInspector(QWidget *AOwner)
    : TViewForm(AOwner)
{
    setObjectName(QStringLiteral("ValueInspector"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    const QSize available = ValueEditorScreenSize();
    // At most nine tenths of the screen's available size. With 600 pixels of height available and
    // no scaling, 620 is cut to 540.
    resize(std::min(Jorv::UI::ScaleByDpi(700), available.width() * 9 / 10),
           std::min(Jorv::UI::ScaleByDpi(620), available.height() * 9 / 10));
    SetPlacementKey(QStringLiteral("ValueInspector"));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setFont(ValueEditorApplicationFont());
    const TValueInspectorMetrics m = ValueInspectorMetrics(this);

    auto *formLayout = new TDockLayout(this);
    FMainPanel = new TJorvPanel(this);
    FMainPanel->setObjectName(QStringLiteral("MainPanel"));
    formLayout->AddControl(FMainPanel, Jorv::Controls::alClient);
    auto *mainLayout = new TDockLayout(FMainPanel);

    FTopBand = new TJorvPanel(FMainPanel);
    FTopBand->setObjectName(QStringLiteral("TopBand"));
    // The band and the splitter have heights of their own and the edit panel takes the rest, so a
    // higher report means a lower editor. FitTopBand sets that balance.
    mainLayout->AddControl(FTopBand, Jorv::Controls::alTop);
    FSplitter = new Jorv::Controls::TJorvSplitter(FMainPanel);
    FSplitter->setObjectName(QStringLiteral("Splitter"));
    FSplitter->resize(FSplitter->width(), m.SplitterH);
    // The splitter itself sets practically no limit; the real bounds are the minimum and maximum
    // heights that FitTopBand puts on the band.
    FSplitter->SetMinSize(1);
    FSplitter->SetAlign(Jorv::Controls::alTop);
    mainLayout->AddControl(FSplitter, Jorv::Controls::alTop);
    FSplitter->SetOnMoved(Jorv::System::TNotifyEvent(this, &TfrmValueInspector::SplitterMoved));
    FEditPanel = new TJorvPanel(FMainPanel);
    FEditPanel->setObjectName(QStringLiteral("EditPanel"));
    mainLayout->AddControl(FEditPanel, Jorv::Controls::alClient);

    auto *topLayout = new TDockLayout(FTopBand);
    FPanelRight = new TJorvPanel(FTopBand);
    FPanelRight->setObjectName(QStringLiteral("PanelRight"));
    topLayout->AddControl(FPanelRight, Jorv::Controls::alRight);
    FReportPanel = new TJorvPanel(FTopBand);
    FReportPanel->setObjectName(QStringLiteral("ReportPanel"));
    topLayout->AddControl(FReportPanel, Jorv::Controls::alClient);
    auto *reportLayout = new TDockLayout(FReportPanel);
    FReportMemo = ValueInspectorMemo(FReportPanel, "ReportMemo");
    FReportMemo->setReadOnly(true);
    FReportMemo->SetWordWrap(true);
    Jorv::UI::SetAlignedMargins(FReportMemo, m.MarginH, m.MarginV, 0, 0);
    FReportMemo->setProperty("AlignWithMargins", true);
    reportLayout->AddControl(FReportMemo, Jorv::Controls::alClient);

    // The buttons get no position here. UpdateLayout places them once both captions are set,
    // because the wider caption decides the width of both.
    const auto button = [this](const char *Name, const char *Caption) {
        auto *b = new TJorvButton(FPanelRight);
        b->setObjectName(QString::fromLatin1(Name));
        b->SetCaption(ValueInspectorLayoutText(Caption));
        return b;
    };
    FApplyButton = button("ApplyButton", "Apply");
    FApplyButton->SetOnClick(Jorv::System::TNotifyEvent(this, &TfrmValueInspector::ApplyClick));
    FCloseButton = button("CloseButton", "Close");
    // Close ends the modal loop with the same result as Escape.
    FCloseButton->SetModalResult(Jorv::UI::mrCancel);

    auto *editLayout = new TDockLayout(FEditPanel);
    // A row has its gap above and none below, so the spacing between two rows is counted once.
    // EditorRowsHeight relies on this when it adds up the gaps.
    const auto row = [&](QWidget *Control, Jorv::Controls::TAlign Align, int Height) {
        Jorv::UI::SetAlignedMargins(Control, m.MarginH, m.Smallest, m.MarginH, 0);
        Control->setProperty("AlignWithMargins", true);
        if (Height > 0)
            TDockLayout::SetControlHeight(Control, Height);
        editLayout->AddControl(Control, Align);
    };
    FStorageLabel = new Jorv::Controls::TJorvLabel(FEditPanel);
    FStorageLabel->setObjectName(QStringLiteral("StorageLabel"));
    FStorageLabel->setText(ValueInspectorLayoutText("Store as"));
    row(FStorageLabel, Jorv::Controls::alTop, m.LabelH);
    FStorageCombo = new Jorv::Controls::TJorvComboBox(FEditPanel);
    FStorageCombo->setObjectName(QStringLiteral("StorageCombo"));
    FStorageCombo->SetStyle(Jorv::Controls::csDropDownList);
    // The combo box may need more height than the guide says, depending on style and font, so the
    // greater of the two is taken.
    row(FStorageCombo, Jorv::Controls::alTop, std::max(m.ComboH, FStorageCombo->sizeHint().height()));
    connect(FStorageCombo, &QComboBox::currentIndexChanged, this, [this](int) {
        // Index changes made during construction or while FFillingCombo is set are not the user's
        // choice and must not recompute the Apply state.
        if (FInitialized && !FFillingCombo)
            UpdateApplyState();
    });

    FValueRow = new TJorvPanel(FEditPanel);
    FValueRow->setObjectName(QStringLiteral("ValueRow"));
    FValueLabel = new Jorv::Controls::TJorvLabel(FValueRow);
    FValueLabel->setObjectName(QStringLiteral("ValueLabel"));
    FValueLabel->setText(ValueInspectorLayoutText("Value"));
    FWrapCheck = new Jorv::Controls::TJorvToggleSwitch(FValueRow);
    FWrapCheck->setObjectName(QStringLiteral("WrapCheck"));
    FWrapCheck->setText(ValueInspectorLayoutText("Word wrap"));
    // The switch handles its own keys, so the form sees its Escape through eventFilter.
    FWrapCheck->installEventFilter(this);
    row(FValueRow, Jorv::Controls::alTop, FWrapCheck->sizeHint().height());

    FJsonPanel = new TJorvPanel(FEditPanel);
    FJsonPanel->setObjectName(QStringLiteral("JsonPanel"));
    Jorv::UI::SetAlignedMargins(FJsonPanel, m.MarginH, m.Smallest, m.MarginH, m.MarginV);
    FJsonPanel->setProperty("AlignWithMargins", true);
    editLayout->AddControl(FJsonPanel, Jorv::Controls::alBottom);
    FJsonSplitter = new Jorv::Controls::TJorvSplitter(FEditPanel);
    FJsonSplitter->setObjectName(QStringLiteral("JsonSplitter"));
    FJsonSplitter->resize(FJsonSplitter->width(), m.SplitterH);
    FJsonSplitter->SetMinSize(1);
    FJsonSplitter->SetAlign(Jorv::Controls::alBottom);
    editLayout->AddControl(FJsonSplitter, Jorv::Controls::alBottom);
    FJsonSplitter->SetOnMoved(Jorv::System::TNotifyEvent(this, &TfrmValueInspector::JsonSplitterMoved));
    auto *jsonLayout = new TDockLayout(FJsonPanel);
    FJsonLabel = new Jorv::Controls::TJorvLabel(FJsonPanel);
    FJsonLabel->setObjectName(QStringLiteral("JsonLabel"));
    FJsonLabel->setText(QStringLiteral("JSON"));
    TDockLayout::SetControlHeight(FJsonLabel, m.LabelH);
    jsonLayout->AddControl(FJsonLabel, Jorv::Controls::alTop);
    FJsonMemo = ValueInspectorMemo(FJsonPanel, "JsonMemo");
    FJsonMemo->setReadOnly(true);
    Jorv::UI::SetAlignedMargins(FJsonMemo, 0, m.Smallest, 0, 0);
    FJsonMemo->setProperty("AlignWithMargins", true);
    jsonLayout->AddControl(FJsonMemo, Jorv::Controls::alClient);
    // The highlighter belongs to the memo; the adapter puts itself in as its lexer.
    auto *highlighter = new Jorv::Controls::TSynJSONSyn(FJsonMemo);
    new Jorv::Controls::TSynLexerAdapter(FJsonMemo, highlighter);
    Jorv::Controls::ApplyEditorTheme(*highlighter);
    // Both stay hidden until ShowJsonPanel finds text. The height calculations ask JsonPanelShown
    // and leave the pane and its splitter out while they are hidden.
    FJsonPanel->hide();
    FJsonSplitter->hide();

    FValueMemo = ValueInspectorMemo(FEditPanel, "ValueMemo");
    Jorv::UI::SetAlignedMargins(FValueMemo, m.MarginH, m.Smallest, m.MarginH, m.MarginV);
    FValueMemo->setProperty("AlignWithMargins", true);
    editLayout->AddControl(FValueMemo, Jorv::Controls::alClient);
    // Two base units, 16 pixels with the default of 8. This is just a floor; the working minimum
    // of three text lines comes from EditorRowsHeight and JsonPanelLeast.
    FValueMemo->setMinimumHeight(2 * m.BaseV);
    FJsonMemo->setMinimumHeight(2 * m.BaseV);
    // Set before toggled is connected, so loading the setting does not write it back. A value
    // other than "1", or none, means no wrapping.
    FWrapCheck->setChecked(ValueInspectorSetting(valueInspectorWordWrapKey) == QLatin1String("1"));
    FValueMemo->SetWordWrap(FWrapCheck->isChecked());
    connect(FWrapCheck, &QCheckBox::toggled, this, [this](bool) { WrapToggled(); });
    connect(FValueMemo, &TJorvSynMemo::textChanged, this, &TfrmValueInspector::ValueChanged);

    // Escape is the form's in every memo: they would take it for themselves.
    for (TJorvSynMemo *memo : {FReportMemo, FValueMemo, FJsonMemo}) {
        memo->AddKeystroke(QKeyCombination(Qt::Key_Escape), EscapeCommand);
        // The key is bound to a command number of the window's own, and the memo hands that number
        // back here instead of acting on Escape itself.
        connect(memo, &TJorvSynMemo::CommandProcessed, this, [this](int Command) {
            if (Command == EscapeCommand)
                done(Jorv::UI::mrCancel);
        });
    }

    setTabOrder(FApplyButton, FCloseButton);
    setTabOrder(FCloseButton, FStorageCombo);
    setTabOrder(FStorageCombo, FWrapCheck);
    setTabOrder(FWrapCheck, FValueMemo);

    // Must precede the call below: UpdateLayout and resizeEvent return at once while this is
    // false, as they use controls that may not exist yet.
    FInitialized = true;
    UpdateLayout();
}

TfrmValueInspector::~TfrmValueInspector() = default;

QString TfrmValueInspector::ReportText() const
{
    return FReportMemo->text();
}

bool TfrmValueInspector::JsonPanelShown() const
{
    // isHidden tells whether the pane itself was hidden. isVisible would also be false while the
    // window is not on screen, and the heights would then leave the pane out.
    return !FJsonPanel->isHidden();
}

// Turns the memo's width into a number of characters. 25 columns are taken off, 21 of them for the
// two spaces, label column and space that ReportLine puts in front. With digits 8 pixels wide, 800
// pixels give 100 - 25 = 75; 300 pixels give 12, raised to 20; 2000 pixels give 225, cut to 200. A
// memo not yet shown has no usable width and gets 20.
qsizetype TfrmValueInspector::ReportTextLimit() const
{
    const int width = FReportMemo->viewport()->width();
    if (!FReportMemo->isVisible() || width <= 0)
        return 20;
    const int charWidth = std::max(1, QFontMetrics(FReportMemo->font()).horizontalAdvance(u'0'));
    return std::clamp<qsizetype>(width / charWidth - 25, 20, 200);
}

// Works from FFacts and not from the dataset, so the facts must be current before the call. The
// text limit follows the memo's present width, which is why showEvent lays the window out first.
void TfrmValueInspector::RebuildReport()
{
    FReportMemo->setReadOnly(false);
    FReportMemo->setText(BuildReport(FFacts, ReportTextLimit()));
    FReportMemo->setReadOnly(true);
}

// Height of whole text lines, measured on each call so that it follows the memo's font. Three
// lines of 16 pixels give 48; BaseV stands in when the editor reports less.
int TfrmValueInspector::MemoLinesHeight(TJorvSynMemo *Memo, int Lines) const
{
    const TValueInspectorMetrics m = ValueInspectorMetrics(this);
    const int line = std::max(m.BaseV, int(Memo->SendScintilla(TJorvSynMemo::SCI_TEXTHEIGHT, 0L)));
    return line * Lines;
}

// The rows above the value editor and three lines of it, with their spacings.
int TfrmValueInspector::EditorRowsHeight() const
{
    const TValueInspectorMetrics m = ValueInspectorMetrics(this);
    // The four gaps lie above the label, the combo box, the value row and the memo. With rows of
    // 15, 23 and 23, gaps of 3 and lines of 16 this is 61 + 12 + 48 = 121. The margin below the
    // memo is not included; callers add MarginV.
    return FStorageLabel->height() + FStorageCombo->height() + FValueRow->height() + 4 * m.Smallest
           + MemoLinesHeight(FValueMemo, 3);
}

// Gives the band the wanted height as far as the buttons above and the editor below allow. With a
// main panel of 600, a splitter of 5 and 121 + 11 for the editor, the greatest height is 463. The
// Close button ends at 64, so the least is 75. A wish of 500 becomes 463 and one of 40 becomes 75.
void TfrmValueInspector::FitTopBand(int Wanted)
{
    const TValueInspectorMetrics m = ValueInspectorMetrics(this);
    int editorNeeds = EditorRowsHeight() + m.MarginV;
    // Only the pane's least height is reserved. Its larger share is taken later from what the band
    // leaves, so the report comes first.
    if (JsonPanelShown())
        editorNeeds += FJsonSplitter->height() + JsonPanelLeast() + m.Smallest;
    const int greatest = std::max(1, FMainPanel->height() - FSplitter->height() - editorNeeds);
    // In a very low window the buttons give way: the least may not exceed the greatest, since
    // std::clamp is undefined for crossed bounds.
    const int least = std::max(1, std::min(greatest, FCloseButton->geometry().bottom() + 1 + m.MarginV));
    // The bounds stay on the widget, so Qt holds later changes of its height, such as a drag of
    // the splitter, to the same range.
    FTopBand->setMinimumHeight(least);
    FTopBand->setMaximumHeight(greatest);
    TDockLayout::SetControlHeight(FTopBand, std::clamp(Wanted, least, greatest));
    if (auto *layout = qobject_cast<TDockLayout *>(FMainPanel->layout()))
        layout->Relayout();
}

// The label with its spacing and three lines of JSON.
int TfrmValueInspector::JsonPanelLeast() const
{
    const TValueInspectorMetrics m = ValueInspectorMetrics(this);
    // For a label of 15, a gap of 3 and lines of 16 this is 15 + 3 + 48 = 66.
    return FJsonLabel->height() + m.Smallest + MemoLinesHeight(FJsonMemo, 3);
}

// Keeps the pane's height between its least and what the editor rows can spare. In an edit panel
// of 400 with rows of 121, a splitter of 5, a gap of 3 and a margin of 11, the pane may have up to
// 260.
void TfrmValueInspector::FitJsonPanel()
{
    if (!JsonPanelShown())
        return;
    const TValueInspectorMetrics m = ValueInspectorMetrics(this);
    const int least = JsonPanelLeast();
    const int greatest = std::max(0, FEditPanel->height() - EditorRowsHeight() - FJsonSplitter->height()
                                         - m.Smallest - m.MarginV);
    // When there is less room than the pane's least, the lower bound drops with the upper one, so
    // the editor keeps its three lines and the clamp below stays valid.
    FJsonPanel->setMinimumHeight(std::min(least, greatest));
    FJsonPanel->setMaximumHeight(std::max(greatest, 1));
    TDockLayout::SetControlHeight(FJsonPanel, std::clamp(FJsonPanel->height(), std::min(least, greatest), greatest));
    if (auto *layout = qobject_cast<TDockLayout *>(FEditPanel->layout()))
        layout->Relayout();
}

// Fills and shows the pane, or leaves it hidden when there is no JSON text. It has to run before
// FitTopBand, which reserves room for the pane only if it is shown.
void TfrmValueInspector::ShowJsonPanel()
{
    if (FJsonText.isEmpty())
        return;
    bool ok = false;
    const int stored = ValueInspectorSetting(valueInspectorJsonShareKey).toInt(&ok);
    // A missing or unreadable share becomes half; a stored 95 is cut to 80, so neither the pane
    // nor the editor can take nearly the whole panel.
    FJsonShare = std::clamp(ok ? stored : 50, 20, 80);
    FJsonMemo->setReadOnly(false);
    FJsonMemo->setText(FJsonText);
    FJsonMemo->setReadOnly(true);
    FJsonPanel->show();
    FJsonSplitter->show();
    // At its least until the top band has its height; then its share of what is left.
    TDockLayout::SetControlHeight(FJsonPanel, JsonPanelLeast());
    if (auto *layout = qobject_cast<TDockLayout *>(FEditPanel->layout()))
        layout->Relayout();
}

// Needs the final height of the top band, because the share is a part of the edit panel below it.
void TfrmValueInspector::ShareJsonPanel()
{
    if (!JsonPanelShown())
        return;
    // Brings the edit panel to its new height first; the percentage would otherwise be taken of
    // the old one.
    if (auto *layout = qobject_cast<TDockLayout *>(FMainPanel->layout()))
        layout->Relayout();
    // Half of 400 pixels is 200. FitJsonPanel then lowers this if the editor rows would lose their
    // room.
    TDockLayout::SetControlHeight(FJsonPanel, std::max(JsonPanelLeast(), FEditPanel->height() * FJsonShare / 100));
    FitJsonPanel();
}

// Places the buttons, the switch and its label, which lie in panels without a docking order for
// them, and sets the smallest window size. It depends on the panels' present sizes, so it is
// called again after the heights change.
void TfrmValueInspector::UpdateLayout()
{
    if (!FInitialized)
        return;
    const TValueInspectorMetrics m = ValueInspectorMetrics(this);
    const int buttonW = std::max(FApplyButton->GetOptimalWidth(), FCloseButton->GetOptimalWidth());
    TDockLayout::SetControlHeight(FPanelRight, FPanelRight->height());
    FPanelRight->setFixedWidth(buttonW + 2 * m.MarginH);
    FApplyButton->setGeometry(m.MarginH, m.MarginV, buttonW, m.ButtonH);
    FCloseButton->setGeometry(m.MarginH, m.MarginV + m.ButtonH + m.Between, buttonW, m.ButtonH);
    const int switchW = FWrapCheck->NaturalWidth();
    const int rowH = FValueRow->height();
    // The switch keeps to the right edge and the label gets the rest less a gap: in a row 400 wide
    // with a switch of 90, the switch starts at 310 and the label is 299 wide.
    FWrapCheck->setGeometry(FValueRow->width() - switchW, 0, switchW, rowH);
    FValueLabel->setGeometry(0, 0, std::max(0, FValueRow->width() - switchW - m.Unrelated), rowH);
    // A shown JSON pane raises the minimum by its least height and its splitter, unscaled 360 + 66
    // + 5 = 431.
    int minHeight = Jorv::UI::ScaleByDpi(360);
    if (JsonPanelShown())
        minHeight += JsonPanelLeast() + FJsonSplitter->height();
    SetMinimumClientSize(QSize(Jorv::UI::ScaleByDpi(460), minHeight));
}

void TfrmValueInspector::resizeEvent(QResizeEvent *Event)
{
    TViewForm::resizeEvent(Event);
    if (!FInitialized)
        return;
    // Run before the fitting because FitTopBand reads the Close button's position, and again after
    // it because the panels may have changed size.
    UpdateLayout();
    // Before the window is shown the heights are left alone; showEvent sets them from the stored
    // values.
    if (isVisible()) {
        FitJsonPanel();
        // The band keeps its height and is just clamped to the new bounds, so a growing window
        // gives its extra height to the editor.
        FitTopBand(FTopBand->height());
        UpdateLayout();
    }
}

// The order matters: the docking gives the memo its width, the width decides the report's text,
// the text decides the band's height, and that height leaves the room of which the JSON pane takes
// its share.
void TfrmValueInspector::showEvent(QShowEvent *Event)
{
    TViewForm::showEvent(Event);
    if (auto *formLayout = qobject_cast<TDockLayout *>(layout()))
        formLayout->Relayout();
    UpdateLayout();
    RebuildReport();
    ShowJsonPanel();
    bool ok = false;
    const int stored = ValueInspectorSetting(valueInspectorReportHeightKey).toInt(&ok);
    const TValueInspectorMetrics m = ValueInspectorMetrics(this);
    // The report ends with a line break, so the count includes an empty last line, and one more is
    // added as slack. A report of 12 lines counts 13 and gets 14; at 16 pixels, with a margin of
    // 11 and a frame of 1, the band wants 224 + 11 + 2 = 237. A wrapped paragraph counts as one
    // line.
    const int lines = int(FReportMemo->lines()) + 1;
    const int fit = MemoLinesHeight(FReportMemo, 1) * lines + m.MarginV + 2 * FReportMemo->frameWidth();
    // A height the user once set wins over the report's own, but still passes through the bounds,
    // as it may come from a larger window.
    FitTopBand(ok && stored > 0 ? stored : fit);
    ShareJsonPanel();
    UpdateLayout();
    FValueMemo->setFocus();
}

void TfrmValueInspector::ApplyClick(QObject *)
{
    Apply();
}

// Stores pixels as they are; the next showEvent clamps them to the window of that time.
void TfrmValueInspector::SplitterMoved(QObject *)
{
    ValueInspectorStore(valueInspectorReportHeightKey, QString::number(FTopBand->height()));
    UpdateLayout();
}

void TfrmValueInspector::JsonSplitterMoved(QObject *)
{
    const int area = std::max(1, FEditPanel->height());
    // Stored as a share and not as pixels, so it carries over to other window heights. 130 of 400
    // pixels give 32, the fraction being dropped; the limits are those of ShowJsonPanel.
    FJsonShare = std::clamp(FJsonPanel->height() * 100 / area, 20, 80);
    ValueInspectorStore(valueInspectorJsonShareKey, QString::number(FJsonShare));
}

void TfrmValueInspector::WrapToggled()
{
    FValueMemo->SetWordWrap(FWrapCheck->isChecked());
    ValueInspectorStore(valueInspectorWordWrapKey, FWrapCheck->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TfrmValueInspector::eventFilter(QObject *Watched, QEvent *Event)
{
    // The switch would let Escape pass to nobody; only a plain Escape closes.
    if (Watched == FWrapCheck && Event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(Event);
        // Escape with Shift, Ctrl or Alt goes on to the base class. The event ends here once the
        // window is closing, so the switch does not handle it as well.
        if (key->key() == Qt::Key_Escape
            && !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
            done(Jorv::UI::mrCancel);
            return true;
        }
    }
    return TViewForm::eventFilter(Watched, Event);
}

// Catches an Escape that the focused control passed up to the form, whatever modifiers are held.
void TfrmValueInspector::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Escape) {
        Event->accept();
        done(Jorv::UI::mrCancel);
        return;
    }
    TViewForm::keyPressEvent(Event);
}

} // namespace Stelvane
