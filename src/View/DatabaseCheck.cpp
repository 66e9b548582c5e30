/*
 * Builds and drives a dialog that runs chosen checks on a database and shows their log and
 * findings. A click on Start copies the switches into a choice and hands it to the run object,
 * which the form owns. A repeating task then drains the run's output and redraws log, bar and
 * buttons, while two callbacks bring in the status text and the finish. Sizes come from the UX
 * guide or from built-in defaults, and teardown must silence the task and the callbacks before the
 * run goes.
 */
#include "View/DatabaseCheck.h"

#include "Common/DataPopupIntf.h"
#include "Common/DatabaseCheckRun.h"
#include "Controls/Button.h"
#include "Controls/DBGrid.h"
#include "Controls/GroupBox.h"
#include "Controls/Labels.h"
#include "Controls/Memo.h"
#include "Controls/MessageDlg.h"
#include "Controls/PageControl.h"
#include "Controls/Panel.h"
#include "Controls/ProgressBar.h"
#include "Controls/ToggleSwitch.h"
#include "Data/MemDataSet.h"
#include "System/Async.h"
#include "System/Platform/DataLink.h"
#include "System/Services.h"
#include "UI/UxGuideIntf.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Stelvane {

namespace {

// Looks the text up under the context "Stelvane" rather than the class name that tr() would use,
// so translations must be filed there. A text without a translation comes back unchanged.
QString checkWindowText(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

// Pixel measures for the dialog. The defaults stand when no UX guide is registered, so the layout
// code needs no test for a missing guide.
struct TCheckMetrics
{
    int MarginH = 11, MarginV = 11, Related = 6, RelatedV = 6, Unrelated = 11, UnrelatedV = 11;
    int ButtonHeight = 23, SwitchHeight = 20, TextBox = 21, GroupFirst = 8, GroupBetween = 4, GroupLast = 8;
    int GroupIndent = 9, Smallest = 4, BaseH = 6, BaseV = 13;
};

TCheckMetrics checkMetrics()
{
    TCheckMetrics m;
    if (const std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide()) {
        m.MarginH = guide->GetSpacingDialogBoxMarginHorz();
        m.MarginV = guide->GetSpacingDialogBoxMarginVert();
        m.Related = guide->GetSpacingRelatedControlsHorz();
        m.RelatedV = guide->GetSpacingRelatedControlsVert();
        m.Unrelated = guide->GetSpacingUnrelatedControlsHorz();
        m.UnrelatedV = guide->GetSpacingUnrelatedControlsVert();
        m.ButtonHeight = guide->GetCommandButtonHeight();
        m.SwitchHeight = guide->GetToggleSwitchHeight();
        m.TextBox = guide->GetTextBoxHeight();
        m.GroupFirst = guide->GetSpacingFirstControlInGroupBoxVert();
        // Read from the same guide value as Smallest below, so the gap between switches and the
        // smallest gap change together under a guide.
        m.GroupBetween = guide->GetSpacingSmallestSpaceBetweenControlsVert();
        m.GroupLast = guide->GetSpacingLastControlInGroupBoxVert();
        m.GroupIndent = guide->GetSpacingFromLeftEdgeOfGroupBoxHorz();
        m.Smallest = guide->GetSpacingSmallestSpaceBetweenControlsVert();
        m.BaseH = guide->GetHorzBaseUnits();
        m.BaseV = guide->GetVertBaseUnits();
    }
    return m;
}

} // namespace

TfrmDatabaseCheck::TfrmDatabaseCheck(Jorv::SQLite3::TDLSQLiteDatabase *database, QWidget *owner)
    : TViewForm(owner)
    , FRun(std::make_unique<TDatabaseCheckRun>(database))
    , FAsync(Jorv::System::NewAsync())
{
    using namespace Jorv::Controls;
    setObjectName(QStringLiteral("DatabaseCheck"));
    setWindowTitle(checkWindowText("Check database"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint
                   | Qt::WindowTitleHint);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    const TCheckMetrics m = checkMetrics();
    // With the default base units this is 110 * 6 = 660 by 36 * 13 = 468 pixels. The first show
    // may widen it and sets another height, unless a saved placement was applied.
    resize(110 * m.BaseH, 36 * m.BaseV);

    gbResults = new TJorvGroupBox(this);
    gbResults->setObjectName(QStringLiteral("gbResults"));
    gbResults->SetAutoSize(false);
    gbResults->setTitle(u' ' + checkWindowText("Results") + u' ');
    FDataSource = new Jorv::System::TDataSource(this);
    FDataSource->setObjectName(QStringLiteral("ResultsDataSource"));
    FDataSource->SetDataSet(FRun->DataSet());
    pgResults = new TJorvPageControl(gbResults);
    pgResults->setObjectName(QStringLiteral("pgResults"));
    tabLog = pgResults->AddTab(checkWindowText("Log"));
    tabLog->setObjectName(QStringLiteral("tabLog"));
    tabResult = pgResults->AddTab(checkWindowText("Result"));
    tabResult->setObjectName(QStringLiteral("tabResult"));
    pgResults->setCurrentWidget(tabLog);
    memLog = new TJorvMemo(tabLog);
    memLog->setObjectName(QStringLiteral("memLog"));
    memLog->setReadOnly(true);
    memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    memLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grdResults = new TJorvDBGrid(tabResult);
    grdResults->setObjectName(QStringLiteral("grdResults"));
    grdResults->SetReadOnly(true);
    grdResults->SetCellSelect(false);
    grdResults->SetShowCellHints(true);
    grdResults->SetSorting(true);
    grdResults->SetStretchColumn(2);
    grdResults->SetDataSource(FDataSource);
    try {
        const auto popup = Jorv::System::GetService<IStelvaneDataPopup>();
        if (QMenu *menu = popup ? popup->GetPopupMenu() : nullptr) {
            // The menu comes from a service and may be destroyed while this window lives. QPointer
            // then turns null and the handler does nothing, where a plain pointer would dangle.
            QPointer<QMenu> guarded = menu;
            grdResults->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(grdResults, &QWidget::customContextMenuRequested, this, [this, guarded](const QPoint &pos) {
                if (guarded)
                    guarded->popup(grdResults->mapToGlobal(pos));
            });
        }
    } catch (const std::exception &) {
        // Without the main window's popup service the grid has no menu.
    }

    gbChecks = new TJorvGroupBox(this);
    gbChecks->setObjectName(QStringLiteral("gbChecks"));
    gbChecks->SetAutoSize(false);
    gbChecks->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    gbChecks->setTitle(checkWindowText("Checks"));
    const auto toggle = [this](const char *name, const char *caption) {
        auto *check = new TJorvToggleSwitch(gbChecks);
        check->setObjectName(QString::fromLatin1(name));
        check->setText(checkWindowText(caption));
        // Must come before the connect: UpdateControls uses all four switches and the Start
        // button, which are still null while the switches are being made.
        check->setChecked(true);
        connect(check, &QAbstractButton::toggled, this, [this] { UpdateControls(); });
        return check;
    };
    chkIntegrity = toggle("chkIntegrity", "Integrity check");
    chkForeignKeys = toggle("chkForeignKeys", "Foreign key check");
    chkSchema = toggle("chkSchema", "Schema references (views and triggers)");
    chkIndexes = toggle("chkIndexes", "Index consistency");

    pnlBottom = new TJorvPanel(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    btnStart = new TJorvButton(pnlBottom);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnStart->SetCaption(checkWindowText("Start"));
    btnStart->SetOnClick(Jorv::System::TNotifyEvent(this, &TfrmDatabaseCheck::btnStartClick));
    btnClose = new TJorvButton(pnlBottom);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->SetCaption(checkWindowText("Close"));
    btnClose->SetCancel(true);
    btnClose->SetDefault(true);
    btnClose->SetModalResult(Jorv::UI::mrOk);
    barProgress = new TJorvProgressBar(pnlBottom);
    barProgress->setObjectName(QStringLiteral("barProgress"));
    barProgress->setFocusPolicy(Qt::NoFocus);
    barProgress->SetPercentText(true);
    barProgress->setFixedWidth(23 * m.BaseH);
    barProgress->hide();
    lblStatus = new TJorvLabel(pnlBottom);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // An explicit minimum lets the layout squeeze the label below the width of its text; otherwise
    // a long status could force the window wider.
    lblStatus->setMinimumWidth(1);

    LayoutControls();
    btnStart->setFocus();
    // The label shows the status cut to its present width with an ellipsis, and the tooltip keeps
    // the whole text.
    FRun->OnStatus = [this](const QString &text) {
        lblStatus->setToolTip(text);
        lblStatus->setText(lblStatus->fontMetrics().elidedText(text, Qt::ElideRight, lblStatus->width()));
    };
    FRun->OnFinished = [this](int found) { Finished(found); };
    // An exception from one round is swallowed here instead of reaching the task runner, and the
    // function returns true just as after a good round.
    FAsync->DoEvery(Jorv::System::TThreadBoolFunction([this] {
                        try {
                            Refresh();
                        } catch (...) {
                        }
                        return true;
                    }),
                    200, nullptr);
    // The key differs from the object name, DatabaseCheck. Changing it would part the window from
    // placements saved under the old key.
    PersistPlacementAs(QStringLiteral("IntegrityCheck"));
    UpdateControls();
}

// The repeating task goes first, because each round of it uses FRun. The callbacks are cleared
// next, since they capture this form and would touch its controls while the run is being torn
// down.
TfrmDatabaseCheck::~TfrmDatabaseCheck()
{
    FAsync->StopAllTasks();
    FAsync.reset();
    // The run stops, waits for its worker and drops a finish still queued; the grid
    // lets go of the table first.
    FRun->OnStatus = nullptr;
    FRun->OnFinished = nullptr;
    FDataSource->SetDataSet(nullptr);
    FRun.reset();
}

void TfrmDatabaseCheck::ShowFor(Jorv::SQLite3::TDLSQLiteDatabase *database)
{
    auto *form = new TfrmDatabaseCheck(database);
    // The font is set before the window shows, because the first show measures status texts with
    // it to find the width.
    if (const std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide())
        form->setFont(guide->GetMainFont());
    form->Execute();
}

// The one list behind the layout, the minimum width and the rule for enabling Start; its order is
// the order from top to bottom. A further switch has to be added here and also to the choice
// filled in btnStartClick.
QList<Jorv::Controls::TJorvToggleSwitch *> TfrmDatabaseCheck::Switches() const
{
    return {chkIntegrity, chkForeignKeys, chkSchema, chkIndexes};
}

bool TfrmDatabaseCheck::IsProcessing() const
{
    return FRun->IsProcessing();
}

// Builds the layouts from the current measures. A widget holds one layout at a time, so each old
// one is deleted before its successor is made; that leaves the widgets themselves alive, and
// deleting a null layout on the first call does nothing.
void TfrmDatabaseCheck::LayoutControls()
{
    const TCheckMetrics m = checkMetrics();
    delete layout();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    delete gbChecks->layout();
    auto *checks = new QVBoxLayout(gbChecks);
    checks->setContentsMargins(m.GroupIndent, m.GroupFirst, m.GroupIndent, m.GroupLast);
    checks->setSpacing(m.GroupBetween);
    for (Jorv::Controls::TJorvToggleSwitch *check : Switches()) {
        check->setMinimumHeight(m.SwitchHeight);
        checks->addWidget(check);
    }
    auto *checksBox = new QHBoxLayout;
    checksBox->setContentsMargins(m.MarginH, m.UnrelatedV, m.MarginH, 0);
    checksBox->addWidget(gbChecks);
    outer->addLayout(checksBox);

    delete tabLog->layout();
    auto *logBox = new QVBoxLayout(tabLog);
    logBox->setContentsMargins(0, 0, 0, 0);
    logBox->addWidget(memLog);
    delete tabResult->layout();
    auto *gridBox = new QVBoxLayout(tabResult);
    gridBox->setContentsMargins(m.GroupIndent, m.Smallest, m.GroupIndent, m.GroupLast);
    gridBox->addWidget(grdResults);
    delete gbResults->layout();
    auto *results = new QVBoxLayout(gbResults);
    results->setContentsMargins(m.Smallest, m.Smallest, m.Smallest, m.Smallest);
    results->addWidget(pgResults);
    auto *resultsBox = new QHBoxLayout;
    resultsBox->setContentsMargins(m.MarginH, m.RelatedV, m.MarginH, 0);
    resultsBox->addWidget(gbResults);
    // The stretch of 1 gives spare height to the results, while the checks box has a fixed
    // vertical policy and the bottom panel a fixed height.
    outer->addLayout(resultsBox, 1);

    delete pnlBottom->layout();
    auto *bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(m.MarginH, m.UnrelatedV, m.MarginH, m.MarginV);
    bottom->setSpacing(m.Related);
    for (Jorv::Controls::TJorvButton *button : {btnStart, btnClose}) {
        button->setFixedHeight(m.ButtonHeight);
        // GetMinimumClientSize adds up these minimum widths, so they must be set before it is
        // asked.
        button->setMinimumWidth(button->sizeHint().width());
    }
    barProgress->setFixedHeight(m.ButtonHeight);
    bottom->addWidget(btnStart);
    bottom->addWidget(lblStatus, 1);
    bottom->addWidget(barProgress);
    bottom->addWidget(btnClose);
    // Room for one button and the margins above and below it: 23 + 11 + 11 = 45 with the defaults.
    // ClientHeightFor counts this height as a whole and adds no margins for the panel.
    pnlBottom->setFixedHeight(m.ButtonHeight + m.UnrelatedV + m.MarginV);
    outer->addWidget(pnlBottom);
}

// Finds the widest status line by measuring each step text with each remaining-time text, joined
// with the widest time. Lists of 5 and 3 texts would mean 15 measurements; if either list is empty
// the result is 0.
int TfrmDatabaseCheck::StatusWidth() const
{
    const QFontMetrics metrics(font());
    const QString widestTime = TProgressEstimate::WidestTimeText();
    int width = 0;
    for (const QString &status : TDatabaseCheckRun::StepStatusTexts())
        for (const QString &remaining : TProgressEstimate::RemainingTextCandidates())
            width = std::max(width,
                             metrics.horizontalAdvance(TDatabaseCheckRun::JoinStatus(status, widestTime, remaining)));
    return width;
}

// Takes the memo's own size hint out of the results box and puts the wanted lines in its place,
// one text box height per line. With the default of 21, 4 lines give the log 84 pixels and 10
// lines give it 210.
int TfrmDatabaseCheck::ClientHeightFor(int lines) const
{
    const TCheckMetrics m = checkMetrics();
    const int checks = gbChecks->sizeHint().height() + m.UnrelatedV;
    // The results box without its log, and the lines asked for.
    const int results = gbResults->sizeHint().height() - memLog->sizeHint().height() + lines * m.TextBox;
    return checks + m.RelatedV + results + pnlBottom->height();
}

QSize TfrmDatabaseCheck::GetMinimumClientSize() const
{
    const TCheckMetrics m = checkMetrics();
    const int r = QFontMetrics(font()).horizontalAdvance(u'R');
    int switches = 0;
    for (Jorv::Controls::TJorvToggleSwitch *check : Switches())
        switches = std::max(switches, check->sizeHint().width() + r + 2 * m.GroupIndent);
    const int checksWidth = switches + (gbChecks->width() - gbChecks->contentsRect().width()) + 2 * m.MarginH;
    // Follows the bottom row from left to right: four controls with three gaps between them and a
    // margin at each end. The bar is counted even while hidden, so there is room for it when a run
    // starts.
    const int bottomWidth = m.MarginH + btnStart->minimumWidth() + 2 * m.Related + StatusWidth()
                            + barProgress->width() + m.Related + btnClose->minimumWidth() + m.MarginH;
    return QSize(std::max(checksWidth, bottomWidth), ClientHeightFor(4));
}

void TfrmDatabaseCheck::showEvent(QShowEvent *event)
{
    TViewForm::showEvent(event);
    // A window can get further show events, for instance after being minimised. Without this test
    // they would clear the log of a run and undo the user's resizing.
    if (FShownOnce)
        return;
    FShownOnce = true;
    grdResults->SetCellAutoHeight(true);
    memLog->clear();
    if (!PlacementApplied())
        resize(std::max(width(), GetMinimumClientSize().width()), ClientHeightFor(10));
}

// Refuses to close during a run without asking the base class, so the run has to end or be stopped
// first.
bool TfrmDatabaseCheck::CloseQuery()
{
    return !IsProcessing() && TViewForm::CloseQuery();
}

// Start needs at least one checked switch when idle, but stays enabled during a run because the
// same button then stops it. The switches are locked meanwhile, as the run works from the choice
// made at its start.
void TfrmDatabaseCheck::UpdateControls()
{
    bool any = false;
    for (Jorv::Controls::TJorvToggleSwitch *check : Switches())
        any = any || check->isChecked();
    btnStart->setEnabled(IsProcessing() || any);
    gbChecks->setEnabled(!IsProcessing());
}

void TfrmDatabaseCheck::UpdateProgress()
{
    TProgressEstimate *estimate = FRun->Estimate();
    if (!IsProcessing() || !estimate)
        return;
    const double fraction = estimate->Fraction();
    // A negative fraction means that no estimate can be shown yet, so the bar runs as a marquee.
    // Otherwise it is turned into a rounded percentage: 0.426 becomes 43.
    if (fraction < 0) {
        barProgress->SetMarquee(true);
    } else {
        barProgress->SetMarquee(false);
        barProgress->SetPosition(std::round(fraction * 100));
    }
}

void TfrmDatabaseCheck::FlushLog()
{
    if (!FRun->TakeLogChanged())
        return;
    // The whole text is replaced, which puts the cursor back at the start; moving it to the end
    // keeps the newest lines in view.
    memLog->setPlainText(FRun->LogLines().join(u'\n'));
    QTextCursor cursor = memLog->textCursor();
    cursor.movePosition(QTextCursor::End);
    memLog->setTextCursor(cursor);
    memLog->ensureCursorVisible();
}

// Draining comes first so that the log, the bar and the buttons are drawn from what the worker has
// just delivered, not from the round before.
void TfrmDatabaseCheck::Refresh()
{
    FRun->DrainPending();
    FlushLog();
    UpdateProgress();
    UpdateControls();
}

// One button serves both ways: during a run it asks and then stops, otherwise it starts. The
// caption is left alone after a stop, since Finished is where it turns back to Start.
void TfrmDatabaseCheck::btnStartClick(QObject *)
{
    if (IsProcessing()) {
        if (Jorv::Controls::JorvMessageDlg(checkWindowText("Stop the check?"), Jorv::Controls::mtWarning,
                                           {Jorv::Controls::mbYes, Jorv::Controls::mbNo}, 0)
            == Jorv::UI::mrYes)
            FRun->StopCheck();
        UpdateControls();
        return;
    }
    TCheckChoice choice;
    choice.Integrity = chkIntegrity->isChecked();
    choice.ForeignKeys = chkForeignKeys->isChecked();
    choice.Schema = chkSchema->isChecked();
    choice.Indexes = chkIndexes->isChecked();
    FRun->Start(choice);
    // Shows the lines that are already there at once, rather than at the next round of the task.
    FlushLog();
    pgResults->setCurrentWidget(tabLog);
    btnStart->SetCaption(checkWindowText("Stop"));
    barProgress->SetPosition(0);
    // The bar begins as a marquee and keeps that look until UpdateProgress gets a fraction of zero
    // or more.
    barProgress->SetMarquee(true);
    barProgress->show();
    UpdateControls();
}

// Flushes the log once more so that its last lines are not left waiting for a refresh. With 3
// findings the Result page comes forward; with 0 the page in view stays.
void TfrmDatabaseCheck::Finished(int found)
{
    FlushLog();
    if (found > 0)
        pgResults->setCurrentWidget(tabResult);
    btnStart->SetCaption(checkWindowText("Start"));
    barProgress->hide();
    barProgress->SetMarquee(false);
    UpdateControls();
}

} // namespace Stelvane
