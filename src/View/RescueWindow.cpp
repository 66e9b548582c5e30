/*
 * Runs a rescue of one database from a modal window with a destination, a log and a progress bar;
 * derived windows supply the engine, the texts and further options. SetDatabase and SetSwapEvents
 * belong before ShowModal, as showEvent derives the new file's name from the database. Start
 * checks the destination and RunTo runs the engine within that same click, with Total, Progress
 * and LogLine as its way back into the window. LogLine pumps events so that a Stop click can
 * arrive. FRunning, FStopAsked and FProcessing carry that click to the engine as Continue = false.
 */
#include "View/RescueWindow.h"

#include "Common/ProgressEstimate.h"
#include "Common/Tools.h"
#include "Controls/Button.h"
#include "Controls/Edit.h"
#include "Controls/GroupBox.h"
#include "Controls/Memo.h"
#include "Controls/MessageDlg.h"
#include "Controls/Panel.h"
#include "Controls/ProgressBar.h"
#include "Controls/RadioButton.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/RescueTools.h"
#include "System/Platform/Exception.h"
#include "System/Services.h"
#include "UI/MessagePump.h"
#include "UI/OpenDialogIntf.h"
#include "UI/UxGuideIntf.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextCursor>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace Stelvane {

using Jorv::Controls::TJorvButton;

namespace {

QString rescueText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

// A static inside the function is made on first use, so a runner can be set at any time, and an
// empty one means the normal exec().
TRescueWindow::TModalRunner &rescueModalRunner()
{
    static TRescueWindow::TModalRunner runner;
    return runner;
}

// The defaults hold when no layout guide is served. All values are pixels, and BaseH and BaseV are
// the units the window's starting size is counted in.
struct TRescueMetrics
{
    int MarginH = 11, MarginV = 11, Related = 6, RelatedH = 6, ButtonWidth = 75, ButtonHeight = 23,
        TextHeight = 21, BarHeight = 15, BaseH = 7, BaseV = 16;
};

TRescueMetrics rescueMetrics()
{
    TRescueMetrics m;
    try {
        if (const std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide()) {
            m.MarginH = guide->GetSpacingDialogBoxMarginHorz();
            m.MarginV = guide->GetSpacingDialogBoxMarginVert();
            m.Related = guide->GetSpacingRelatedControlsVert();
            m.RelatedH = guide->GetSpacingRelatedControlsHorz();
            m.ButtonWidth = guide->GetCommandButtonWidth();
            m.ButtonHeight = guide->GetCommandButtonHeight();
            m.TextHeight = guide->GetTextBoxHeight();
            m.BarHeight = guide->GetProgressBarHeight();
            m.BaseH = guide->GetHorzBaseUnits();
            m.BaseV = guide->GetVertBaseUnits();
        }
    } catch (const std::exception &) {
        // No layout metrics are served (a test): the defaults above.
    }
    return m;
}

} // namespace

TRescueWindow::TRescueWindow(QWidget *Owner, const TKind &Kind) : TViewForm(Owner), FKind(Kind)
{
    setObjectName(Kind.PlacementKey);
    setWindowTitle(Kind.Caption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    PersistPlacementAs(Kind.PlacementKey);

    FTopPanel = new Jorv::Controls::TJorvPanel(this);
    FTopPanel->setObjectName(QStringLiteral("pnlTop"));
    FDestination = new Jorv::Controls::TJorvGroupBox(FTopPanel);
    FDestination->setObjectName(QStringLiteral("gbDestination"));
    FDestination->setTitle(rescueText("Destination"));
    FDestination->SetAutoSize(false);
    FSameDatabase = new Jorv::Controls::TJorvRadioButton(FDestination);
    FSameDatabase->setObjectName(QStringLiteral("rbSameDatabase"));
    FSameDatabase->setText(rescueText("Same file"));
    FNewDatabase = new Jorv::Controls::TJorvRadioButton(FDestination);
    FNewDatabase->setObjectName(QStringLiteral("rbNewDatabase"));
    FNewDatabase->setText(rescueText("New file") + u':');
    FNewDatabase->setChecked(true);
    FFileName = new Jorv::Controls::TJorvEdit(FDestination);
    FFileName->setObjectName(QStringLiteral("edFileName"));
    FFileNameButton = new TJorvButton(FDestination);
    FFileNameButton->setObjectName(QStringLiteral("btnFileName"));
    FFileNameButton->SetCaption(QStringLiteral("..."));
    FFileNameButton->SetOnClick(Jorv::System::TNotifyEvent(this, &TRescueWindow::SaveDialogClick));
    FLogGroup = new Jorv::Controls::TJorvGroupBox(FTopPanel);
    FLogGroup->setObjectName(QStringLiteral("gbLog"));
    FLogGroup->setTitle(rescueText(" Log "));
    FLogGroup->SetAutoSize(false);
    FLog = new Jorv::Controls::TJorvMemo(FLogGroup);
    FLog->setObjectName(QStringLiteral("mmoLog"));
    FLog->setReadOnly(true);
    FLog->setFocusPolicy(Qt::NoFocus);
    FLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    FBottomPanel = new Jorv::Controls::TJorvPanel(this);
    FBottomPanel->setObjectName(QStringLiteral("pnlBottom"));
    FStartButton = new TJorvButton(FBottomPanel);
    FStartButton->setObjectName(QStringLiteral("btnStart"));
    FStartButton->SetCaption(rescueText("Start"));
    FStartButton->SetOnClick(Jorv::System::TNotifyEvent(this, &TRescueWindow::StartClick));
    FCloseButton = new TJorvButton(FBottomPanel);
    FCloseButton->setObjectName(QStringLiteral("btnClose"));
    FCloseButton->SetCaption(rescueText("Close"));
    FCloseButton->SetCancel(true);
    FCloseButton->SetDefault(true);
    FCloseButton->SetModalResult(Jorv::UI::mrOk);
    FProgress = new Jorv::Controls::TJorvProgressBar(FBottomPanel);
    FProgress->setObjectName(QStringLiteral("barProgress"));
    FProgress->setFocusPolicy(Qt::NoFocus);
    FProgress->SetPercentText(true);
    FProgress->hide();

    const TRescueMetrics m = rescueMetrics();
    // With the default units a window of 42 height units starts at 630 by 672 pixels, and one of
    // 33 at 630 by 528.
    resize(90 * m.BaseH, Kind.HeightUnits * m.BaseV);
    FUpdateTimer = new QTimer(this);
    FUpdateTimer->setInterval(200);
    // The controls are polled five times a second instead of following each change of the edit and
    // the radio buttons. Exceptions stop here because Qt does not support them passing through its
    // event loop.
    connect(FUpdateTimer, &QTimer::timeout, this, [this] {
        try {
            UpdateControls();
        } catch (const std::exception &) {
        }
    });
    // The first tick needs the event loop, so it comes after the derived constructor is done and
    // the virtual calls in UpdateControls reach the derived window.
    FUpdateTimer->start();
}

TRescueWindow::~TRescueWindow() = default;

void TRescueWindow::SetModalRunner(TModalRunner Runner)
{
    rescueModalRunner() = std::move(Runner);
}

// Takes the path, the driver and the key of the main database at this moment, and the run later
// uses these stored values. A null database empties all of them.
void TRescueWindow::SetDatabase(Jorv::SQLite3::TDLSQLiteDatabase *Database)
{
    FDatabase = Database;
    FDatabaseFile = Database ? Database->FileName() : QString();
    FDriver = Database ? Database->SQLite3Driver() : nullptr;
    FKey = Database ? Database->GetEncryptionKeys(QStringLiteral("main")) : QByteArray();
}

void TRescueWindow::SetSwapEvents(const Jorv::System::TNotifyEvent &Before, const Jorv::System::TNotifyEvent &After)
{
    FBefore = Before;
    FAfter = After;
}

// The font is set before the window is shown, because showEvent lays out and measures with it.
// With a runner installed the window is only shown and handed over, and the call returns when the
// runner does.
void TRescueWindow::ShowModal()
{
    try {
        if (const std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide())
            setFont(guide->GetMainFont());
    } catch (const std::exception &) {
    }
    if (const TModalRunner &runner = rescueModalRunner()) {
        show();
        runner(*this);
        return;
    }
    exec();
}

// Builds all layouts anew, so it can be called again whenever the progress bar appears or goes or
// a caption changes. Deleting a layout leaves its widgets alive, and the old one has to go first
// because a widget takes only one. The first call comes from showEvent, when OptionsGroup already
// reaches the derived class.
void TRescueWindow::LayOut()
{
    const TRescueMetrics m = rescueMetrics();
    delete layout();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    delete FDestination->layout();
    auto *destination = new QGridLayout(FDestination);
    destination->setHorizontalSpacing(m.RelatedH);
    destination->setVerticalSpacing(m.Related);
    destination->addWidget(FSameDatabase, 0, 0, 1, 3);
    destination->addWidget(FNewDatabase, 1, 0);
    FFileName->setFixedHeight(m.TextHeight);
    destination->addWidget(FFileName, 1, 1);
    FFileNameButton->setFixedSize(m.TextHeight, m.TextHeight);
    destination->addWidget(FFileNameButton, 1, 2);
    destination->setColumnStretch(1, 1);

    delete FLogGroup->layout();
    auto *log = new QVBoxLayout(FLogGroup);
    log->addWidget(FLog);

    delete FTopPanel->layout();
    auto *top = new QVBoxLayout(FTopPanel);
    top->setContentsMargins(m.MarginH, m.MarginV, m.MarginH, 0);
    top->setSpacing(m.Related);
    top->addWidget(FDestination);
    if (QWidget *options = OptionsGroup())
        top->addWidget(options);
    top->addWidget(FLogGroup, 1);

    delete FBottomPanel->layout();
    auto *bottom = new QHBoxLayout(FBottomPanel);
    bottom->setContentsMargins(m.MarginH, m.MarginV, m.MarginH, m.MarginV);
    bottom->setSpacing(m.RelatedH);
    for (TJorvButton *button : {FStartButton, FCloseButton}) {
        // A long translation widens the button: a caption of 100 pixels gives 100 + 2 * 7 = 114,
        // while a short one keeps the standard 75.
        const int text = QFontMetrics(button->font()).horizontalAdvance(button->Caption()) + 2 * m.BaseH;
        button->setFixedSize(std::max(m.ButtonWidth, text), m.ButtonHeight);
    }
    FProgress->setFixedHeight(m.BarHeight);
    bottom->addWidget(FStartButton);
    bottom->addWidget(FProgress, 1);
    // With the bar hidden the stretch pushes Close to the right edge; with the bar visible the bar
    // takes that space itself. Callers therefore show or hide the bar before they call LayOut.
    bottom->addStretch(FProgress->isVisible() ? 0 : 1);
    bottom->addWidget(FCloseButton);

    outer->addWidget(FTopPanel, 1);
    outer->addWidget(FBottomPanel);
}

void TRescueWindow::showEvent(QShowEvent *event)
{
    const QFileInfo file(FDatabaseFile);
    // The suffix goes in front of the last extension: "/data/shop.v2.db" becomes
    // "/data/shop.v2_repaired.db". A file without an extension gets no trailing dot.
    const QString extension = file.suffix().isEmpty() ? QString() : u'.' + file.suffix();
    FFileName->setText(file.dir().filePath(file.completeBaseName() + FKind.FileSuffix + extension));
    // The introduction is written only into an empty log, so showing the window again neither
    // repeats it nor mixes it into a run's output.
    if (FLog->document()->isEmpty() && !IntroText().isEmpty())
        FLog->appendPlainText(IntroText());
    LayOut();
    // Without a saved placement the window grows until the log has ten text box heights. A log of
    // 150 pixels at a text height of 21 adds 60; a taller one adds nothing, as the window is not
    // shrunk here.
    if (!PlacementApplied())
        resize(width(), height() + std::max(0, 10 * rescueMetrics().TextHeight - FLog->height()));
    UpdateControls();
    TViewForm::showEvent(event);
}

// The width is the largest need among the destination row, the buttons and the derived window's
// options. The destination row leaves the file name at least 20 base units, 140 pixels by default,
// and the height leaves the log four text box heights.
QSize TRescueWindow::GetMinimumClientSize() const
{
    const TRescueMetrics m = rescueMetrics();
    const QFontMetrics metrics(font());
    const int radios = std::max(metrics.horizontalAdvance(FSameDatabase->text()),
                                metrics.horizontalAdvance(FNewDatabase->text()) + 20 * m.BaseH)
                       + 2 * m.MarginH + 4 * m.RelatedH + m.TextHeight;
    const int buttons = FStartButton->width() + FCloseButton->width() + m.RelatedH + 2 * m.MarginH;
    const QSize options = OptionsMinimumSize();
    const int height = FDestination->sizeHint().height() + options.height() + 4 * m.TextHeight
                       + FBottomPanel->sizeHint().height() + 2 * m.MarginV + 4 * m.Related;
    return {std::max({radios, buttons, options.width()}), height};
}

void TRescueWindow::UpdateControls()
{
    // A new file needs a name that differs from the database's path. This is a plain text
    // comparison, cheap enough for every timer tick; Start does the thorough check on the disk.
    const bool newFile = FNewDatabase->isChecked();
    // During a run the button is Stop, whatever the box holds.
    FStartButton->setEnabled(FRunning
                             || (Supported()
                                 && (!newFile
                                     || (!FFileName->text().isEmpty() && FFileName->text() != FDatabaseFile))));
    FFileName->setEnabled(newFile);
    FFileNameButton->setEnabled(newFile);
    // Last, so that a derived window can override the states just set.
    UpdateOwnControls();
}

// Without a registered dialog service the button does nothing, and a cancelled dialog leaves the
// typed name as it was.
void TRescueWindow::SaveDialogClick(QObject *)
{
    auto dialog = Jorv::System::GetService<Jorv::UI::IOpenDialog>();
    if (!dialog)
        return;
    dialog->SetIsSaveDialog(true);
    dialog->SetFileName(FFileName->text());
    dialog->SetInitialDir(QFileInfo(FDatabaseFile).absolutePath());
    dialog->SetFilter(DatabaseFileFilter());
    dialog->SetOptions({});
    if (dialog->Execute())
        FFileName->setText(dialog->GetFileName());
}

// The engine runs on the stack below the events LogLine pumps and calls back into this window, so
// a close during a run is ignored. Stop has to end the run first.
void TRescueWindow::done(int result)
{
    if (FRunning)
        return;
    TViewForm::done(result);
}

QString TRescueWindow::LogText() const
{
    return FLog->toPlainText();
}

// Called by the engine for each message, and by RunTo for the total time. An empty text adds
// nothing to the log but still pumps events and answers Continue, so the engine can use it just to
// ask whether to go on.
void TRescueWindow::LogLine(const QString &Text, bool &Continue)
{
    if (!Text.isEmpty()) {
        const bool empty = FLog->document()->isEmpty();
        const bool progress = Text.startsWith(u'\b');
        const QString line = progress ? Text.mid(1) : Text;
        // A leading backspace marks a progress line that overwrites the last one: "\b40%" turns a
        // last line "30%" into "40%". A last line of a single space is a placeholder that the next
        // text replaces. In an empty log there is nothing to replace, so the text is appended
        // without its backspace.
        const bool replace =
            !empty && (progress || FLog->document()->lastBlock().text() == QStringLiteral(" "));
        if (replace) {
            QTextCursor cursor(FLog->document());
            cursor.movePosition(QTextCursor::End);
            // Selects from the end back to the start of the last line, so insertText replaces just
            // that line.
            cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
            cursor.insertText(line);
        } else {
            FLog->appendPlainText(line);
        }
        // Paints at once, since the engine holds the thread between two messages.
        FLog->repaint();
    }
    // Lets input through to the Start button alone, which reads Stop during a run. Its click
    // arrives in Start, which only sets FStopAsked.
    Jorv::UI::PumpEventsFor(FStartButton, Jorv::UI::TPumpInputTarget::Control);
    // Asked here, outside the pump, which would keep every input from the question.
    if (FStopAsked) {
        // Cleared before the question, so that after a No the next line does not ask again.
        FStopAsked = false;
        if (Jorv::Controls::JorvMessageDlg(FKind.StopQuestion, Jorv::Controls::mtWarning,
                                           {Jorv::Controls::mbYes, Jorv::Controls::mbNo}, 0)
            == Jorv::UI::mrYes)
            FProcessing = false;
    }
    Continue = FProcessing;
}

// Replaces the estimate RunTo made for an unknown total with one for the engine's count.
void TRescueWindow::Total(qint64 Count)
{
    FEstimate = std::make_unique<TProgressEstimate>(Count);
    FEstimate->AddStep(FKind.Step);
    FEstimate->BeginStep(FKind.Step);
}

// The position is not used; each call counts as one tick. A negative fraction means no estimate
// yet and shows the running marquee, and 0.376 puts the bar at 38.
void TRescueWindow::Progress(qint64)
{
    if (!FEstimate)
        return;
    FEstimate->Tick();
    const double fraction = FEstimate->Fraction();
    FProgress->SetMarquee(fraction < 0);
    if (fraction >= 0)
        FProgress->SetPosition(std::round(fraction * 100));
}

void TRescueWindow::BeforeSwap()
{
    FBefore(this);
}

void TRescueWindow::AfterSwap()
{
    FAfter(this);
}

void TRescueWindow::StartClick(QObject *)
{
    Start();
}

// Serves as both Start and Stop, depending on FRunning. For a new file it settles everything about
// the destination before RunTo, and each refusal returns with the window idle again.
void TRescueWindow::Start()
{
    if (FRunning) {
        // The question comes with the engine's next log line.
        FStopAsked = FProcessing;
        return;
    }
    const bool inPlace = FSameDatabase->isChecked();
    const QString dest = inPlace ? FDatabaseFile : FFileName->text();
    if (!inPlace) {
        if (dest.isEmpty())
            return;
        // The text alone does not tell: "./a/../db.db" or a link is the database too,
        // and overwriting it would delete what is being saved.
        if (Jorv::SQLite3::IsDatabaseOrSideFile(FDatabaseFile, dest)) {
            Jorv::Controls::JorvMessageDlg(
                rescueText("The new file is the database itself or one of its journal files. Choose another name."),
                Jorv::Controls::mtError, {Jorv::Controls::mbOK}, 0);
            return;
        }
        // exists() follows links and answers false for one whose target is gone, so the link
        // itself is tested too.
        if (QFileInfo::exists(dest) || QFileInfo(dest).isSymLink()) {
            if (Jorv::Controls::JorvMessageDlg(rescueText("Overwrite existing file?"), Jorv::Controls::mtWarning,
                                               {Jorv::Controls::mbYes, Jorv::Controls::mbNo}, 0)
                != Jorv::UI::mrYes)
                return;
            QFile::remove(dest);
            // Looks at the disk again instead of trusting the removal, because the engine should
            // not write into an old file that is still there.
            if (QFileInfo::exists(dest) || QFileInfo(dest).isSymLink())
                throw Jorv::System::Exception(rescueText("Could not delete file") + u' ' + dest);
            // A journal left by the old file would be played into the new one.
            for (const char *suffix : {"-journal", "-wal", "-shm"})
                QFile::remove(dest + QLatin1StringView(suffix));
        }
    }
    RunTo(dest, inPlace);
}

// Puts the window into its running state, runs the engine to its end and restores the window on
// every way out.
void TRescueWindow::RunTo(const QString &Dest, bool InPlace)
{
    // These are set before anything pumps events, as the Start button, done() and LogLine all go
    // by them.
    FProcessing = true;
    FRunning = true;
    FStopAsked = false;
    FEstimate = std::make_unique<TProgressEstimate>(0);
    FProgress->SetPosition(0);
    FProgress->SetMarquee(true);
    // Shown before LayOut, which shares out the bottom row by the bar's visibility.
    FProgress->show();
    LayOut();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    FStartButton->SetCaption(rescueText("Stop"));
    // Runs on an exception as well. The caption and the hidden bar come before LayOut, which
    // measures both, and FRunning is cleared before UpdateControls, which would otherwise keep the
    // button enabled whatever the destination. Finish is left out after a confirmed stop.
    const auto restore = qScopeGuard([this] {
        FStartButton->SetCaption(rescueText("Start"));
        if (FProcessing && FEstimate)
            FEstimate->Finish();
        FProgress->SetMarquee(false);
        FProgress->hide();
        FProcessing = false;
        FRunning = false;
        LayOut();
        QGuiApplication::restoreOverrideCursor();
        UpdateControls();
    });
    QElapsedTimer clock;
    clock.start();
    try {
        RunEngine(FDatabaseFile, Dest, FKey, InPlace);
        bool ignored = true;
        // Logged when the engine returns without an exception; 3725250 milliseconds read as
        // 01:02:05.250. Nothing is left to stop, so the answer is dropped.
        LogLine(rescueText("Total time") + QStringLiteral(": ")
                    + QTime(0, 0).addMSecs(int(clock.elapsed())).toString(QStringLiteral("hh:mm:ss.zzz")),
                ignored);
    } catch (const Jorv::System::Exception &E) {
        // The message stays readable in the log, and the exception goes on to the caller, which
        // learns of the failure too.
        FLog->appendPlainText(E.Message());
        throw;
    } catch (const std::exception &E) {
        FLog->appendPlainText(QString::fromUtf8(E.what()));
        throw;
    }
}

} // namespace Stelvane
