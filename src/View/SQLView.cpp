/*
 * Builds an SQL page: an editor, a button row beneath it, and a bottom panel with tabs that opens
 * when there are results. Editor events pass through eventFilter and EditorChanged into the text
 * properties, and RaiseChange notifies the listener. A run goes from QueryStarted through
 * ConnectionProgress to QueryStopped, which restores the connection's handler and opens the
 * results. Reading rows reports separately through the dataset's load events; both share
 * FProgress, and FReadsRunning decides whose text it shows. A state change of the data source
 * renews the text form and the status label.
 */
#include "View/SQLView.h"

#include "Common/AutoComplete.h"
#include "Common/CompletionProposal.h"
#include "Common/DataTools.h"
#include "Common/SQLViewModel.h"
#include "Controls/BarLayout.h"
#include "Controls/Button.h"
#include "Controls/DBNavigator.h"
#include "Controls/DockLayout.h"
#include "Controls/Labels.h"
#include "Controls/PageControl.h"
#include "Controls/Panel.h"
#include "Controls/Splitter.h"
#include "Controls/SynHighlighter.h"
#include "Controls/SynHighlighterSQLite.h"
#include "Controls/SynLexerAdapter.h"
#include "Controls/SynMemo.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "Data/SQLite3/SQLEventBinding.h"
#include "UI/DX.h"
#include "UI/DragDrop.h"
#include "UI/KeyValueSettingsIntf.h"
#include "UI/OperationProgress.h"
#include "UI/UxGuideIntf.h"
#include "View/DBGrid.h"
#include "View/PageViewTools.h"
#include "View/ViewTools.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>

namespace Stelvane {

// The view keeps the editor's texts for the model: SelectedSQL (the selection, or the
// whole text when nothing is selected) and CurrentSQLLine. Mouse moves and keys only
// ask whether the selection or the text changed since SelectedSQL was last built, so
// that a long script costs nothing while the mouse passes over it. Positions are UTF-16
// offsets throughout; the editor turns them into its own bytes.

using Jorv::Controls::TDockLayout;
using Jorv::System::TNotifyEvent;

namespace {

// Written by SplitterMoved and read by RememberedResultsHeight. Changing the string makes heights
// stored earlier unreachable.
const QString sqlViewResultsHeightKey = QStringLiteral("SQLResultsHeight");

// Takes the guide's getter as a member pointer, so that one place handles both a missing guide and
// one that throws. In either case the caller's fallback is the result, and layout code can use the
// value without a check.
int sqlViewGuideValue(int (Jorv::UI::IUxGuide::*value)(), int fallback)
{
    try {
        if (const auto guide = Jorv::UI::UxGuide())
            return ((*guide).*value)();
    } catch (const std::exception &) {
    }
    return fallback;
}

// Gives the panel a dock layout at once; the layout attaches itself to the panel through its
// parent argument. sqlViewDock relies on this.
Jorv::Controls::TJorvPanel *sqlViewPanel(QWidget *parent, const char *name)
{
    auto *panel = new Jorv::Controls::TJorvPanel(parent);
    panel->setObjectName(QLatin1String(name));
    new TDockLayout(panel);
    return panel;
}

// Yields null for a panel with another kind of layout, so pass only panels made by sqlViewPanel.
// FButtonsPanel, for one, carries a bar layout and does not qualify.
TDockLayout *sqlViewDock(QWidget *panel)
{
    return qobject_cast<TDockLayout *>(panel->layout());
}

} // namespace

TStelvaneSQLView::TStelvaneSQLView(QWidget *owner) : TViewPanel(owner)
{
    RegisterFileEventHandler();
    Jorv::SQLite3::RegisterSQLEventBinding();
    RegisterSQLPageEventHandlers();
    PageViewTools::FillOwner(this, owner);
    auto *layout = new TDockLayout(this);

    // 1. The data source.
    FDataSource = new Jorv::System::TDataSource(this);
    // The handler writes to the state label and may render into the text widget. Both are created
    // further down, so no dataset may be attached to the source before the constructor has made
    // them.
    FDataSource->SetOnStateChange(TNotifyEvent(this, &TStelvaneSQLView::DataSourceStateChanged));

    // 2. The editor's context menu; the main view model fills it.
    FSQLPopupMenu = new Jorv::UI::TJorvPopupMenu(this);
    FSQLPopupMenu->setObjectName(QStringLiteral("SQLPopupMenu"));

    // 3. The panels.
    FMainPanel = sqlViewPanel(this, "MainPanel");
    layout->AddControl(FMainPanel, Jorv::Controls::alClient);
    FTopPanel = sqlViewPanel(FMainPanel, "TopPanel");
    FSynMemoPanel = sqlViewPanel(FTopPanel, "SynMemoPanel");

    // 4. The editor.
    FSynMemo = new Jorv::Controls::TJorvSynMemo(FSynMemoPanel);
    FSynMemo->setObjectName(QStringLiteral("SynMemo"));
    FSynMemo->setFrameShape(QFrame::NoFrame);
    FSynMemo->setMarginLineNumbers(0, true);
    // The width is given as a sample text: the line-number margin gets room for ten digits in the
    // current font.
    FSynMemo->setMarginWidth(0, QString(10, u'0'));
    FSynMemo->setMarginWidth(1, 0);
    FHighlighter = new Jorv::Controls::TJorvSynSQLiteSyn(FSynMemo);
    new Jorv::Controls::TSynLexerAdapter(FSynMemo, FHighlighter);
    sqlViewDock(FSynMemoPanel)->AddControl(FSynMemo, Jorv::Controls::alClient);
    connect(FSynMemo, &QsciScintilla::textChanged, this, &TStelvaneSQLView::EditorChanged);
    // Keys arrive at the editor itself, while the mouse events of a scroll area arrive at its
    // viewport, so the filter has to sit on both.
    FSynMemo->installEventFilter(this);
    FSynMemo->viewport()->installEventFilter(this);
    // Without tracking, Qt sends move events only while a button is held, and eventFilter would
    // miss plain passes of the mouse.
    FSynMemo->viewport()->setMouseTracking(true);
    // Both completion services now know this editor. The destructor takes it out of both again.
    AutoComplete().AddEditor(FSynMemo);
    GetCompletionProposal().AddEditor(FSynMemo);
    Jorv::Controls::ApplyEditorTheme(*FHighlighter);

    // 5. The bottom panel, hidden until there is something to show.
    FBottomPanel = sqlViewPanel(FMainPanel, "BottomPanel");
    // Height zero is the closed state. QueryStopped opens the panel when it finds it lower than
    // three text boxes.
    TDockLayout::SetControlHeight(FBottomPanel, 0);

    // 6. The tabs.
    FPages = new Jorv::Controls::TJorvPageControl(FBottomPanel);
    FPages->setObjectName(QStringLiteral("Pages"));
    FResultsTab = FPages->AddTab(tr("Results"));
    FResultsTab->setObjectName(QStringLiteral("ResultsTab"));
    FPlanTab = FPages->AddTab(tr("Plan"));
    FPlanTab->setObjectName(QStringLiteral("PlanTab"));
    FIndexesTab = FPages->AddTab(tr("Indexes"));
    FIndexesTab->setObjectName(QStringLiteral("IndexesTab"));
    FPages->setCurrentIndex(0);
    // Assigned after the tabs exist and the first one is chosen. PagesChanged uses the text
    // widget, the grid and the navigator, so no page change may be raised until those are created.
    FPages->SetOnChange(TNotifyEvent(this, &TStelvaneSQLView::PagesChanged));
    sqlViewDock(FBottomPanel)->AddControl(FPages, Jorv::Controls::alClient);
    auto *resultsLayout = new TDockLayout(FResultsTab);

    // 7. The result as text.
    FTextResults = new QPlainTextEdit(FResultsTab);
    FTextResults->setObjectName(QStringLiteral("TextResults"));
    FTextResults->setReadOnly(true);
    FTextResults->setLineWrapMode(QPlainTextEdit::NoWrap);
    FTextResults->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FTextResults->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FTextResults->viewport()->installEventFilter(this);
    resultsLayout->AddControl(FTextResults, Jorv::Controls::alClient);

    // 8. The grid.
    FGrid = new TSQLiteDBGrid(FResultsTab);
    FGrid->setObjectName(QStringLiteral("Grid"));
    FGrid->SetDataSource(FDataSource);
    FGrid->SetShowFilter(true);
    FGrid->SetSorting(true);
    FGrid->SetOnSortingChanged(TNotifyEvent(this, &TStelvaneSQLView::GridSortChanged));
    FGrid->SetOnDblClick(TNotifyEvent(this, &TStelvaneSQLView::GridDblClick));
    FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is looked up on each request, so a main window that appears later is still found.
    // Exceptions end here because Qt does not support throwing through its event dispatch.
    connect(FGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &) {
        try {
            if (const auto popup = StelvaneMainDataPopup())
                popup->Popup();
        } catch (const std::exception &) {
            // No main window serves the menu (a page on its own).
        }
    });
    resultsLayout->AddControl(FGrid, Jorv::Controls::alClient);

    // 9. The plan and the advice.
    CreatePlanPage();
    CreateAdvicePage();

    // 10. The splitter over the bottom panel, which it resizes.
    FSplitter = new Jorv::Controls::TJorvSplitter(FMainPanel);
    FSplitter->setObjectName(QStringLiteral("Splitter"));
    FSplitter->SetAlign(Jorv::Controls::alBottom);
    FSplitter->SetResizeStyle(Jorv::Controls::rsNone);
    FSplitter->SetMinSize(0);
    FSplitter->SetOnMoved(TNotifyEvent(this, &TStelvaneSQLView::SplitterMoved));
    sqlViewDock(FMainPanel)->AddControl(FBottomPanel, Jorv::Controls::alBottom);
    sqlViewDock(FMainPanel)->AddControl(FSplitter, Jorv::Controls::alBottom);
    sqlViewDock(FMainPanel)->AddControl(FTopPanel, Jorv::Controls::alClient);

    // 11. The button row under the editor.
    FButtonsPanel = new Jorv::Controls::TJorvPanel(FTopPanel);
    FButtonsPanel->setObjectName(QStringLiteral("ButtonsPanel"));
    // On a narrow page the navigator and the progress panel keep the first row, and
    // the buttons with the labels move to a second one.
    FButtonsLayout = new Jorv::Controls::TBarLayout(FButtonsPanel);
    sqlViewDock(FTopPanel)->AddControl(FButtonsPanel, Jorv::Controls::alBottom);
    sqlViewDock(FTopPanel)->AddControl(FSynMemoPanel, Jorv::Controls::alClient);

    // 12. Its controls, left to right.
    Jorv::Controls::TBarLayout *buttons = FButtonsLayout;
    using Jorv::Controls::TBarLayout;
    FNavigator = new Jorv::Controls::TJorvDBNavigator(FButtonsPanel);
    FNavigator->setObjectName(QStringLiteral("Navigator"));
    FNavigator->SetDataSource(FDataSource);
    FNavigator->Buttons()->Delete()->SetHint(tr("Delete selected records"));
    FNavigator->Buttons()->Filter()->SetVisible(false);
    // The click handler takes over the delete button; other buttons keep the navigator's own
    // action.
    FNavigator->SetOnButtonClick(
        Jorv::Controls::TNavigatorButtonClickEvent(this, &TStelvaneSQLView::NavigatorButtonClick));
    buttons->AddControl(FNavigator, TBarLayout::bsLeft, 0);
    // The number passed to the bar layout is the row a control takes on a narrow page: 0 stays in
    // the first, 1 moves to the second. The calls run in the order in which the controls appear
    // from the left.
    const auto button = [&](const char *name, const QString &caption) {
        auto *b = new Jorv::Controls::TJorvButton(FButtonsPanel);
        b->setObjectName(QLatin1String(name));
        b->SetCaption(caption);
        b->SetAutoWidth(true);
        buttons->AddControl(b, TBarLayout::bsLeft, 1);
        return b;
    };
    FExecuteButton = button("ExecuteButton", tr("Execute"));
    FExplainButton = button("ExplainButton", tr("Explain"));
    FAdviseButton = button("AdviseButton", tr("Advise"));
    FProgress = new Jorv::UI::TJorvOperationProgress(FButtonsPanel);
    FProgress->setObjectName(QStringLiteral("Progress"));
    buttons->AddControl(FProgress, TBarLayout::bsLeft, 0, true);
    FStateLabel = new Jorv::Controls::TJorvLabel(FButtonsPanel);
    FStateLabel->setObjectName(QStringLiteral("StateLabel"));
    FStateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FStateLabel->SetElideMode(Qt::ElideRight);
    buttons->AddControl(FStateLabel, TBarLayout::bsRight, 1);
    FFileNameLabel = new Jorv::Controls::TJorvLabel(FButtonsPanel);
    FFileNameLabel->setObjectName(QStringLiteral("FileNameLabel"));
    FFileNameLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Cut on the left, so that a long path still shows its end, where the file name is. The state
    // label is cut on the right and keeps its beginning.
    FFileNameLabel->SetElideMode(Qt::ElideLeft);
    buttons->AddControl(FFileNameLabel, TBarLayout::bsFill, 1);

    // 13. A script file dropped onto the editor.
    FFileDragDrop = new Jorv::UI::TDragDrop(this);
    FFileDragDrop->SetDropTarget(FSynMemo);
    FFileDragDrop->SetAcceptDrag(true);
    FFileDragDrop->SetOnDrop(Jorv::UI::TDropEvent(this, &TStelvaneSQLView::FilesDropped));

    // Laid out again whenever the guide's metrics change.
    new PageViewTools::TLayoutMetricsObserver(this, [this] { UpdateLayoutMetrics(); });
    // Sets the first visibility of the text, the grid and the navigator. It has to come after all
    // three exist.
    UpdateResultsVisibility();
}

// Runs before Qt deletes the child widgets, so the editor and the data source can still be used
// here. Whatever outlives the view must let go of it in this body.
TStelvaneSQLView::~TStelvaneSQLView()
{
    // The data source, a child, lets its dataset go after this part of the view is gone.
    FDataSource->SetOnStateChange({});
    DestroyPlanPage();
    DestroyAdvicePage();
    // The view can go in the middle of a run. The connection would otherwise keep a progress
    // handler that points into a destroyed view.
    if (FRunConnection)
        FRunConnection->SetOnProgress(FSavedOnProgress);
    AutoComplete().RemoveEditor(FSynMemo);
    GetCompletionProposal().RemoveEditor(FSynMemo);
}

// ---- properties

QString TStelvaneSQLView::SQL() const
{
    return FSynMemo->Text();
}

// Setting the text the editor already has changes nothing, so a copy back from the
// view model ends the round.
void TStelvaneSQLView::SetSQL(const QString &value)
{
    if (FSynMemo->Text() == value)
        return;
    // Replacing the text makes the editor emit textChanged. While the flag is set, EditorChanged
    // only notes the change, so listeners are not told before SelectedSQL has been rebuilt below.
    FSettingSQL = true;
    FSynMemo->SetText(value);
    FSettingSQL = false;
    // Forces the rebuild. With nothing selected before and after, the positions alone would look
    // unchanged and SelectedSQL would keep the old script.
    FTextChangedSinceSelection = true;
    UpdateSelectedSQL();
    // Raised in addition to what SetSelectedSQL may raise, because SQL has changed even if the
    // selected text comes out equal.
    RaiseChange();
}

// Stores the text for the model and leaves the editor's own selection untouched. Equal text raises
// nothing, which ends a round trip from the model.
void TStelvaneSQLView::SetSelectedSQL(const QString &value)
{
    if (FSelectedSQL == value)
        return;
    FSelectedSQL = value;
    RaiseChange();
}

// Like SelectedSQL, this is a stored copy: setting it does not move the caret.
void TStelvaneSQLView::SetCurrentSQLLine(const QString &value)
{
    if (FCurrentSQLLine == value)
        return;
    FCurrentSQLLine = value;
    RaiseChange();
}

// The label itself holds the caption and the hint, so there is no second copy to keep in step.
QString TStelvaneSQLView::FileNameCaption() const { return FFileNameLabel->text(); }
void TStelvaneSQLView::SetFileNameCaption(const QString &value) { FFileNameLabel->setText(value); }
QString TStelvaneSQLView::FileNameHint() const { return FFileNameLabel->toolTip(); }
void TStelvaneSQLView::SetFileNameHint(const QString &value) { FFileNameLabel->setToolTip(value); }

// The options from here to MetadataList live in the grid, and the view only passes them through.
bool TStelvaneSQLView::ShowFilter() const { return FGrid->ShowFilter(); }
void TStelvaneSQLView::SetShowFilter(bool value) { FGrid->SetShowFilter(value); }
bool TStelvaneSQLView::CellSelect() const { return FGrid->CellSelect(); }
void TStelvaneSQLView::SetCellSelect(bool value) { FGrid->SetCellSelect(value); }
bool TStelvaneSQLView::ShowCellHints() const { return FGrid->ShowCellHints(); }
void TStelvaneSQLView::SetShowCellHints(bool value) { FGrid->SetShowCellHints(value); }
bool TStelvaneSQLView::CellAutoHeight() const { return FGrid->CellAutoHeight(); }
void TStelvaneSQLView::SetCellAutoHeight(bool value) { FGrid->SetCellAutoHeight(value); }
bool TStelvaneSQLView::ImmediateEditor() const { return FGrid->ImmediateEditor(); }
void TStelvaneSQLView::SetImmediateEditor(bool value) { FGrid->SetImmediateEditor(value); }
bool TStelvaneSQLView::ShowImages() const { return FGrid->ShowImages(); }
void TStelvaneSQLView::SetShowImages(bool value) { FGrid->SetShowImages(value); }
bool TStelvaneSQLView::ShowEditButtons() const { return FGrid->ShowEditButtons(); }
void TStelvaneSQLView::SetShowEditButtons(bool value) { FGrid->SetShowEditButtons(value); }
bool TStelvaneSQLView::ShowNullValues() const { return FGrid->ShowNullValues(); }
void TStelvaneSQLView::SetShowNullValues(bool value) { FGrid->SetShowNullValues(value); }
bool TStelvaneSQLView::ShowHyperlinks() const { return FGrid->ShowHyperlinks(); }
void TStelvaneSQLView::SetShowHyperlinks(bool value) { FGrid->SetShowHyperlinks(value); }
bool TStelvaneSQLView::HighlightSuspiciousValues() const { return FGrid->HighlightSuspiciousValues(); }
void TStelvaneSQLView::SetHighlightSuspiciousValues(bool value) { FGrid->SetHighlightSuspiciousValues(value); }
Jorv::UI::SettingsEnums::TJorvHorzAlignment TStelvaneSQLView::HorzAlignment() const { return FGrid->HorzAlignment(); }
void TStelvaneSQLView::SetHorzAlignment(Jorv::UI::SettingsEnums::TJorvHorzAlignment value) { FGrid->SetHorzAlignment(value); }
Jorv::UI::SettingsEnums::TJorvVertAlignment TStelvaneSQLView::VertAlignment() const { return FGrid->VertAlignment(); }
void TStelvaneSQLView::SetVertAlignment(Jorv::UI::SettingsEnums::TJorvVertAlignment value) { FGrid->SetVertAlignment(value); }
TMetadataList *TStelvaneSQLView::MetadataList() const { return FGrid->MetadataList(); }
void TStelvaneSQLView::SetMetadataList(TMetadataList *value) { FGrid->SetMetadataList(value); }

// The form is stored first, because both calls below read it. Text is not kept up to date while
// the grid is chosen, so a switch to text has to render it here.
void TStelvaneSQLView::SetShowResults(Jorv::UI::SettingsEnums::TShowResults value)
{
    if (FShowResults == value)
        return;
    FShowResults = value;
    UpdateResultsVisibility();
    RefillTextResults();
}

void TStelvaneSQLView::SetMaxTextSize(int value)
{
    if (FMaxTextSize == value)
        return;
    FMaxTextSize = value;
    UpdateResultsVisibility();
    // The text on screen was rendered under the old limit, so it is rendered anew. In grid form
    // this returns at once.
    RefillTextResults();
}

// Read back from the text widget; SetEditorFont gives the same font to it, the editor and the
// editor's margins.
QFont TStelvaneSQLView::EditorFont() const
{
    return FTextResults->font();
}

void TStelvaneSQLView::SetEditorFont(const QFont &value)
{
    FTextResults->setFont(value);
    FSynMemo->setFont(value);
    FSynMemo->setMarginsFont(value);
    Jorv::Controls::ApplyEditorTheme(*FHighlighter);
}

QWidget *TStelvaneSQLView::GetFocusControl()
{
    return FSynMemo;
}

// The parent may not have had a height before this point, so the starting height is tried here and
// again on each resize until it succeeds.
void TStelvaneSQLView::DisplayChanged()
{
    TViewPanel::DisplayChanged();
    InitializeEditorHeight();
    UpdateLayoutMetrics();
}

void TStelvaneSQLView::AfterBinding()
{
    // The event is looked up when an entry is chosen, so a handler assigned after the binding
    // still works. The lambda holds this view, and the menu that uses it is the view's child.
    const auto openScript = [this](const QString &fileName) {
        if (FOnOpenRecentSQLScript.IsAssigned())
            FOnOpenRecentSQLScript(this, fileName);
    };
    // Without a settings object there is nowhere to read recent files from, and the menu goes
    // without the list.
    if (QObject *settings = PageViewTools::SettingsObject())
        Jorv::UI::AttachRecentFilesList(FSQLPopupMenu, QStringLiteral("OpenRecentSQLScript"), openScript, settings,
                                        QStringLiteral("RecentSQLScripts"));
}

// ---- layout

int TStelvaneSQLView::TextBoxHeight() const
{
    // Without a guide a font 16 pixels high gives 24. Three of these are the least height at which
    // the bottom panel counts as open.
    return sqlViewGuideValue(&Jorv::UI::IUxGuide::GetTextBoxHeight, fontMetrics().height() + 8);
}

// Computes everything from the current metrics and adds nothing to earlier values, so it can run
// as often as the size, the display or the guide changes.
void TStelvaneSQLView::UpdateLayoutMetrics()
{
    const int h = PageViewTools::SmallestHorzSpacing();
    const int v = PageViewTools::SmallestVertSpacing();
    const int buttonHeight = sqlViewGuideValue(&Jorv::UI::IUxGuide::GetCommandButtonHeight, 25);
    // The guide can make the splitter thicker but not thinner than 8 pixels: 5 becomes 8, while 12
    // stays 12.
    const int splitterHeight =
        std::max(8, sqlViewGuideValue(&Jorv::UI::IUxGuide::GetDefaultSplitterHeight, 8));
    SetControlMargins(FSynMemoPanel, h, v, h, 0);
    SetControlMargins(FButtonsPanel, h, v, h, v);
    SetControlMargins(FGrid, 0, 0, 0, 0);
    SetControlMargins(FTextResults, 0, 0, 0, 0);
    SetControlMargins(FFileNameLabel, h, 0, 0, 0);
    SetControlMargins(FStateLabel, h, 0, 0, 0);
    // The casts give the braced list one element type, which the loop needs to deduce it.
    for (QWidget *control : {static_cast<QWidget *>(FExecuteButton), static_cast<QWidget *>(FExplainButton),
                             static_cast<QWidget *>(FAdviseButton), static_cast<QWidget *>(FProgress)})
        SetControlMargins(control, h, 0, 0, 0);
    TDockLayout::SetControlHeight(FSplitter, splitterHeight);
    FButtonsLayout->SetRowHeight(buttonHeight);
    // Square buttons: as wide as the row is high, for the count a navigator is given.
    FNavigator->SetButtonSize(buttonHeight);
    // With ten buttons and a row of 25 pixels this is 250 by 25. The size is fixed, so the bar
    // layout cannot squeeze the navigator.
    FNavigator->setFixedSize(Jorv::Controls::TJorvDBNavigator::ButtonCount() * buttonHeight, buttonHeight);
    // One line of text, 2 pixels, and the vertical spacing above and below: a font height of 16
    // with a spacing of 3 gives 24.
    FPages->tabBar()->setFixedHeight(QFontMetrics(font()).height() + 2 + 2 * v);
    UpdatePlanLayoutMetrics();
    UpdateAdviceLayoutMetrics();
}

void TStelvaneSQLView::InitializeEditorHeight()
{
    // Done once at most, and not at all for a panel that already has a usable height of 20 pixels
    // or more.
    if (FInitialized || FSynMemoPanel->height() >= 20)
        return;
    QWidget *parent = FSynMemoPanel->parentWidget();
    // Returning without setting FInitialized leaves the attempt open for the next resize.
    // Afterwards a parent 600 pixels high gives the editor 150.
    if (!parent || parent->height() <= 0)
        return;
    TDockLayout::SetControlHeight(FSynMemoPanel, parent->height() / 4);
    FInitialized = true;
}

void TStelvaneSQLView::resizeEvent(QResizeEvent *event)
{
    TViewPanel::resizeEvent(event);
    InitializeEditorHeight();
    UpdateLayoutMetrics();
}

// Returns a height that leaves room on both sides of the splitter. With a text box of 25 in a view
// 600 high, stored values from 75 to 525 are taken; anything else, such as a height saved in a
// much larger window, gives 300.
int TStelvaneSQLView::RememberedResultsHeight() const
{
    int stored = 0;
    try {
        bool ok = false;
        // A missing or non-numeric entry leaves ok false and is treated like a stored height of
        // zero.
        stored = Jorv::UI::KeyValueSettings()->GetValues(sqlViewResultsHeightKey).trimmed().toInt(&ok);
        if (!ok)
            stored = 0;
    } catch (const std::exception &) {
        stored = 0;
    }
    const int least = 3 * TextBoxHeight();
    if (stored < least || stored > height() - least)
        return height() / 2;
    return stored;
}

void TStelvaneSQLView::SplitterMoved(QObject *)
{
    // A panel dragged almost shut is not remembered, so the next run opens at the last useful
    // height. The bound is the one used for reading.
    if (FBottomPanel->height() < 3 * TextBoxHeight())
        return;
    try {
        Jorv::UI::KeyValueSettings()->SetValues(sqlViewResultsHeightKey, QString::number(FBottomPanel->height()));
    } catch (const std::exception &) {
        // Without the key-value store the height is simply not remembered.
    }
}

// ---- the texts for the model

void TStelvaneSQLView::RaiseChange()
{
    // The event does not say which text changed; the listener reads the properties it needs.
    if (FOnChange.IsAssigned())
        FOnChange(this);
}

void TStelvaneSQLView::EditorChanged()
{
    // Noted before the flag is tested, so a change made by SetSQL counts as well.
    FTextChangedSinceSelection = true;
    if (FSettingSQL)
        return;
    UpdateSelectedSQL();
    RaiseChange();
}

// The selection's bytes are asked for first: when neither they nor the text changed,
// SelectedSQL stands.
void TStelvaneSQLView::UpdateSelectedSQL()
{
    const int start = int(FSynMemo->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
    const int end = int(FSynMemo->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
    const bool empty = start == end;
    const bool wasEmpty = FSelectionStart == FSelectionEnd;
    // A caret moving from 10 to 25 with nothing selected is empty both times and returns here,
    // without copying the script. A selection growing from 5-9 to 5-12 goes on.
    if (!FTextChangedSinceSelection && (empty ? wasEmpty : start == FSelectionStart && end == FSelectionEnd))
        return;
    // Every empty selection is stored as 0 and 0, so the caret's position never looks like a
    // change.
    FSelectionStart = empty ? 0 : start;
    FSelectionEnd = empty ? 0 : end;
    // Cleared before SetSelectedSQL raises the change, so a listener that leads back here does not
    // build the text a second time.
    FTextChangedSinceSelection = false;
    SetSelectedSQL(empty ? FSynMemo->Text() : FSynMemo->selectedText());
}

void TStelvaneSQLView::UpdateCurrentSQLLine()
{
    int line = 0;
    int index = 0;
    FSynMemo->getCursorPosition(&line, &index);
    QString text = FSynMemo->text(line);
    // The editor returns the line with its line end, which can be two characters: a line ending in
    // CR LF loses both. The text of an empty line comes out empty.
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    SetCurrentSQLLine(text);
}

bool TStelvaneSQLView::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees an event before the widget does. On a press, the caret and selection are
    // therefore still the old ones, and the matching release brings the texts up to date.
    if (watched == FSynMemo->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            UpdateCurrentSQLLine();
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::RightButton) {
                // Returning true keeps the press from the editor, so the selection is still there
                // for the menu's commands.
                FSQLPopupMenu->popup(mouse->globalPosition().toPoint());
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            // The press has moved the caret by now.
            UpdateCurrentSQLLine();
            UpdateSelectedSQL();
            break;
        case QEvent::MouseMove:
            UpdateSelectedSQL();
            break;
        case QEvent::ContextMenu:
            // Swallowed so that the editor's built-in menu does not open as well; the press has
            // already shown this view's menu.
            return true;
        default:
            break;
        }
    } else if (watched == FSynMemo && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        // On a key press these are the texts before the key takes effect. The release reads them
        // again, which covers arrow keys that move the caret without changing the text.
        UpdateSelectedSQL();
        UpdateCurrentSQLLine();
    } else if (watched == FTextResults->viewport() && event->type() == QEvent::MouseButtonPress
               && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        // When there is no popup, or looking it up fails, the press goes on to the text widget as
        // usual.
        try {
            if (const auto popup = StelvaneTextPopup()) {
                popup->Popup();
                return true;
            }
        } catch (const std::exception &) {
        }
    }
    return TViewPanel::eventFilter(watched, event);
}

void TStelvaneSQLView::FilesDropped(QObject *, QPoint, const QStringList &files)
{
    // Exactly one file is accepted. A drop of several is ignored as a whole instead of opening the
    // first.
    if (files.size() == 1 && FOnDropFile.IsAssigned())
        FOnDropFile(this, files.first());
}

void TStelvaneSQLView::GetCurrentSQLStatement(QObject *, QString &sql)
{
    // Answers an event that asks for the statement: the result goes back through the reference
    // parameter.
    sql = CurrentSQLStatement();
}

// ---- run progress

Jorv::SQLite3::TDLSQLiteDatabase *TStelvaneSQLView::CurrentConnection() const
{
    // Goes from the metadata list to its current metadata to the database. A missing list or
    // missing current metadata gives null, which callers must expect.
    TMetadataList *list = MetadataList();
    Jorv::SQLite3::TDLSQLiteMetadata *metadata = list ? list->CurrentMetadata() : nullptr;
    return metadata ? metadata->Database() : nullptr;
}

// The handler the connection had is put back when the run stops, so that a run never
// takes another view's progress handling away.
void TStelvaneSQLView::QueryStarted(QObject *)
{
    Jorv::SQLite3::TDLSQLiteDatabase *connection = CurrentConnection();
    // Without a connection no run is noted, so the QueryStopped that follows does not end a
    // progress operation that was never begun.
    if (!connection)
        return;
    // If a second start arrives before the stop, the connection already has this view's handler.
    // Saving it again would lose the original one and later restore the wrong one.
    if (!FQueryInProgress) {
        FRunConnection = connection;
        FSavedOnProgress = connection->OnProgress();
    }
    FExecutingText = tr("Executing...");
    connection->SetOnProgress(Jorv::SQLite3::TProgressEvent(this, &TStelvaneSQLView::ConnectionProgress));
    FQueryInProgress = true;
    FProgress->BeginOperation();
}

void TStelvaneSQLView::ConnectionProgress(QObject *, bool &continueWork)
{
    if (!FQueryInProgress)
        return;
    // While rows are being read, LoadProgress shows their count, and this text would overwrite it.
    // Cancelling is checked in both cases.
    if (FReadsRunning == 0)
        FProgress->Report(FExecutingText);
    if (FProgress->Cancelled())
        continueWork = false;
}

void TStelvaneSQLView::QueryStopped(QObject *)
{
    if (FQueryInProgress)
        FProgress->EndOperation();
    // Cleared before the handler is put back, so a late progress call finds no run and returns.
    FQueryInProgress = false;
    if (FRunConnection)
        FRunConnection->SetOnProgress(FSavedOnProgress);
    FRunConnection = nullptr;
    FSavedOnProgress = {};
    Jorv::System::TDataSet *dataSet = FDataSource->DataSet();
    // A statement without a result set leaves the panel and the current tab as they were.
    if (!dataSet || !dataSet->Active())
        return;
    // Opens the panel only if it is closed or nearly so; a height the user has chosen stands.
    if (FBottomPanel->height() < 3 * TextBoxHeight())
        TDockLayout::SetControlHeight(FBottomPanel, RememberedResultsHeight());
    FPages->setCurrentWidget(FResultsTab);
    // Focus goes back to the editor so that typing can continue, but not to one that is hidden or
    // disabled.
    if (FSynMemo->isVisible() && FSynMemo->isEnabled())
        FSynMemo->setFocus();
}

void TStelvaneSQLView::ShowProgressFor(Jorv::System::TDataSet *dataSet)
{
    auto *sqlDataSet = qobject_cast<Jorv::SQLite3::TDLSQLDataSet *>(dataSet);
    // Null and other kinds of dataset are ignored, and the dataset followed before stays in place.
    if (!sqlDataSet)
        return;
    FProgressDataSet = sqlDataSet;
    // These assignments replace whatever load handlers the dataset had.
    sqlDataSet->SetOnLoadBegin(TNotifyEvent(this, &TStelvaneSQLView::LoadBegin));
    sqlDataSet->SetOnLoadEnd(TNotifyEvent(this, &TStelvaneSQLView::LoadEnd));
    sqlDataSet->SetOnLoadProgress(
        Jorv::SQLite3::TDataSetLoadProgressEvent(this, &TStelvaneSQLView::LoadProgress));
}

void TStelvaneSQLView::LoadBegin(QObject *)
{
    ++FReadsRunning;
    FProgress->BeginOperation();
}

void TStelvaneSQLView::LoadEnd(QObject *)
{
    // Held at zero for an end without a begin. A count of -1 would make the next begin give 0, and
    // ConnectionProgress would write over the row count during that read.
    FReadsRunning = std::max(0, FReadsRunning - 1);
    FProgress->EndOperation();
    // The status is refreshed here because reading more rows need not change the data source's
    // state.
    SetDataSetStatusHint(FStateLabel, FDataSource->DataSet());
}

void TStelvaneSQLView::LoadProgress(QObject *, qint64 count, bool &abort)
{
    // A negative count means that no row number is available yet. Otherwise the number is shown
    // with the digit grouping of the user's locale.
    if (count < 0)
        FProgress->Report(tr("Scanning..."));
    else
        FProgress->Report(tr("Reading rows... %1").arg(QLocale().toString(count)));
    if (FProgress->Cancelled())
        abort = true;
}

// ---- results

void TStelvaneSQLView::ShowSQLResults(QObject *)
{
    // Sets the height even if the panel is open already. Heights set with the splitter were stored
    // on the move, so a usable one comes back unchanged.
    TDockLayout::SetControlHeight(FBottomPanel, RememberedResultsHeight());
    FPages->setCurrentWidget(FResultsTab);
}

void TStelvaneSQLView::HighlightersChange(QObject *)
{
    Jorv::Controls::ApplyEditorTheme(*FHighlighter);
}

void TStelvaneSQLView::PagesChanged(QObject *)
{
    // The navigator belongs to the results tab, so it has to go and come back with the page.
    UpdateResultsVisibility();
}

void TStelvaneSQLView::DataSourceStateChanged(QObject *)
{
    // Covers opening and closing alike, so the text form follows the dataset without a call from
    // outside.
    RefillTextResults();
    SetDataSetStatusHint(FStateLabel, FDataSource->DataSet());
}

void TStelvaneSQLView::UpdateResultsVisibility()
{
    const bool asText = FShowResults == Jorv::UI::srText || FShowResults == Jorv::UI::srTextRecords;
    FTextResults->setVisible(asText);
    FGrid->setVisible(!asText);
    if (asText)
        FGrid->resize(0, 0);
    // The navigator works on the grid's records: it is hidden for the text forms and while the
    // plan or the indexes are in front.
    FNavigator->setVisible(!asText && FPages->currentWidget() == FResultsTab);
}

// The setting counts megabytes.
void TStelvaneSQLView::RefillTextResults()
{
    // In grid form the text is left stale, which saves rendering that no one sees. SetShowResults
    // renders it on the way back to text.
    if (FShowResults == Jorv::UI::srGrid)
        return;
    // A limit of 4 gives 4194304. The cast comes before the multiplication, so large settings do
    // not overflow an int.
    ShowDataSetAsText(FDataSource->DataSet(), FTextResults, qint64(FMaxTextSize) * 1048576, {},
                      FShowResults == Jorv::UI::srTextRecords);
}

void TStelvaneSQLView::GridDblClick(QObject *)
{
    if (FOnGridDblClick.IsAssigned())
        FOnGridDblClick(this);
}

void TStelvaneSQLView::GridSortChanged(QObject *)
{
    ApplyGridSortOrder(FGrid);
}

// The delete button asks about the grid's selected rows rather than the current one.
void TStelvaneSQLView::NavigatorButtonClick(QObject *, int index, bool &continueDefault)
{
    if (index != Jorv::Controls::nbDelete)
        return;
    // Cleared before the prompt, so the navigator does not also delete the current record,
    // whatever the user answers.
    continueDefault = false;
    FGrid->PromptDeleteSelectedRows();
}

} // namespace Stelvane
