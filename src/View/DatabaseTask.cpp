/*
 * Runs one SQL statement on a worker thread while a modal window shows its progress and can stop
 * it. Showing the window picks a connection, creates the estimate and starts the worker; the
 * worker queues Finished back when the statement ends, and only then can the window close. A 200
 * ms task refreshes the label and bar from the estimate, which the statement's progress callback
 * ticks. The threads meet in FStopping, which is atomic, and in FError, which the worker writes
 * and Finished reads after waiting for the thread.
 */
#include "View/DatabaseTask.h"

#include "Common/ProgressEstimate.h"
#include "Controls/Button.h"
#include "Controls/Labels.h"
#include "Controls/Panel.h"
#include "Controls/ProgressBar.h"
#include "Data/SQLite3/Database.h"
#include "System/Async.h"
#include "System/Platform/Exception.h"
#include "System/Platform/TickCount.h"
#include "System/Platform/Thread.h"
#include "System/QueueGuard.h"
#include "UI/UxGuideIntf.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>
#include <thread>

namespace Stelvane {

namespace {

// Free functions have no tr() of their own, so the lookup names its context; translate() gives
// back the source text when there is no translation.
QString taskText(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

// The initial values are the sizes used when no UX guide is registered.
struct TTaskMetrics
{
    int MarginH = 11, MarginV = 11, LabelHeight = 13, LabelSpacing = 4, ButtonHeight = 23, Unrelated = 11;
    int Related = 6, BaseH = 6, BaseV = 13;
};

TTaskMetrics taskMetrics()
{
    TTaskMetrics m;
    if (const std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide()) {
        m.MarginH = guide->GetSpacingDialogBoxMarginHorz();
        m.MarginV = guide->GetSpacingDialogBoxMarginVert();
        m.LabelHeight = guide->GetTextLabelHeight();
        m.LabelSpacing = guide->GetSpacingTextLabelVert();
        m.ButtonHeight = guide->GetCommandButtonHeight();
        m.Unrelated = guide->GetSpacingUnrelatedControlsVert();
        m.Related = guide->GetSpacingRelatedControlsVert();
        m.BaseH = guide->GetHorzBaseUnits();
        m.BaseV = guide->GetVertBaseUnits();
    }
    return m;
}

// SQLite gives each connection to such a name its own private database, so a second connection
// would see an empty one instead of the caller's data.
bool inMemoryFileName(const QString &fileName)
{
    return fileName.isEmpty() || fileName.compare(QStringLiteral(":memory:"), Qt::CaseInsensitive) == 0;
}

} // namespace

// Carries a connection's progress event to the owner's Progress. One instance serves both the
// second and the borrowed connection, and it must stay alive while either can still call it.
class TfrmDatabaseTask::TProgressTarget : public QObject
{
public:
    explicit TProgressTarget(TfrmDatabaseTask &owner) : FOwner(owner) {}
    void Progress(QObject *, bool &proceed) { FOwner.Progress(proceed); }

private:
    TfrmDatabaseTask &FOwner;
};

// Executes the statement once and keeps every exception inside the thread, leaving only its
// message in FError.
class TfrmDatabaseTask::TWorker : public Jorv::System::TThread
{
public:
    explicit TWorker(TfrmDatabaseTask &owner) : FOwner(owner) {}

protected:
    void Execute() override
    {
        try {
            FOwner.FWorking->Execute(FOwner.FRequest.SQL);
        } catch (...) {
            // The interrupt's error after a Stop is no failure.
            if (!FOwner.FStopping)
                FOwner.FError = Jorv::System::ExceptionMessage(std::current_exception());
        }
        TfrmDatabaseTask *owner = &FOwner;
        // Queued on success, failure and stop alike, so Finished sees every outcome. The call is
        // queued under this thread, which lets the destructor withdraw it with RemoveQueuedEvents.
        Queue(this, Jorv::System::GuardQueuedProc([owner] { owner->Finished(); }));
    }

private:
    TfrmDatabaseTask &FOwner;
};

// Returns a reference to a function-local static, so a caller installs a hook by assignment; while
// it is empty, showEvent skips it.
std::function<void(TfrmDatabaseTask &)> &TfrmDatabaseTask::ShownHook()
{
    static std::function<void(TfrmDatabaseTask &)> hook;
    return hook;
}

TTaskResult TfrmDatabaseTask::Run(const TDatabaseTaskRequest &request)
{
    TTaskResult result;
    // Without a database no window opens, and the failure carries no message.
    if (!request.Database) {
        result.Outcome = toFailed;
        return result;
    }
    auto form = std::make_unique<TfrmDatabaseTask>(request);
    if (const std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide())
        form->setFont(guide->GetMainFont());
    form->exec();
    // Read before the form goes, because Result builds its answer from the form's own members.
    result = form->Result();
    form.reset();
    return result;
}

TfrmDatabaseTask::TfrmDatabaseTask(const TDatabaseTaskRequest &request, QWidget *owner)
    : TViewForm(owner)
    , FRequest(request)
    , FAsync(Jorv::System::NewAsync())
    , FProgressTarget(std::make_unique<TProgressTarget>(*this))
{
    using namespace Jorv::Controls;
    setObjectName(QStringLiteral("DatabaseTask"));
    setWindowTitle(request.Caption);
    // CustomizeWindowHint with only the title hint leaves out the system menu and the close
    // button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    const TTaskMetrics m = taskMetrics();
    resize(70 * m.BaseH, 12 * m.BaseV);

    lblStatus = new TJorvLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setTextFormat(Qt::PlainText);
    barProgress = new TJorvProgressBar(this);
    barProgress->setObjectName(QStringLiteral("barProgress"));
    barProgress->setFocusPolicy(Qt::NoFocus);
    barProgress->SetPercentText(true);
    barProgress->SetMarquee(true);
    pnlBottom = new TJorvPanel(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    // One button serves both phases: it stops the statement while FRunning is set and closes the
    // window afterwards.
    btnStop = new TJorvButton(pnlBottom);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    btnStop->SetCaption(taskText("Stop"));
    btnStop->SetDefault(true);
    btnStop->SetCancel(true);
    btnStop->SetOnClick(Jorv::System::TNotifyEvent(this, &TfrmDatabaseTask::btnStopClick));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(m.MarginH, m.MarginV, m.MarginH, m.MarginV);
    outer->setSpacing(0);
    lblStatus->setMinimumHeight(m.LabelHeight);
    outer->addWidget(lblStatus);
    outer->addSpacing(m.LabelSpacing);
    barProgress->setFixedHeight(m.ButtonHeight);
    outer->addWidget(barProgress);
    outer->addSpacing(m.Unrelated);
    outer->addStretch(1);
    auto *bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addStretch(1);
    btnStop->setFixedHeight(m.ButtonHeight);
    btnStop->setMinimumWidth(btnStop->sizeHint().width());
    bottom->addWidget(btnStop);
    pnlBottom->setFixedHeight(m.ButtonHeight);
    outer->addWidget(pnlBottom);

    // A failed refresh is swallowed, since it only costs one update of the display and must not
    // disturb the running statement.
    FAsync->DoEvery(Jorv::System::TThreadBoolFunction([this] {
                        try {
                            Refresh();
                        } catch (...) {
                        }
                        return true;
                    }),
                    200, nullptr);
}

TfrmDatabaseTask::~TfrmDatabaseTask()
{
    // The periodic refresh goes first, because it reads the estimate and the widgets that are
    // about to be destroyed.
    FAsync->StopAllTasks();
    FAsync.reset();
    if (FThread) {
        if (FRunning) {
            // Set before the interrupt, so that the worker takes the resulting error for a stop
            // and not for a failure.
            FStopping = true;
            if (FWorking)
                FWorking->Interrupt();
        }
        FThread->WaitFor();
        // The worker has ended and queues nothing more; its finish must not run now.
        Jorv::System::TThread::RemoveQueuedEvents(FThread.get());
        FThread.reset();
    }
    // Done here and not left to the members' destruction: FProgressTarget is declared after
    // FOwnedWorking and would go first, while the connection's progress event still points at it.
    ReleaseWorkingConnection();
}

// The two button heights are the bar and the Stop button. With the fallback sizes the height is 11
// + 13 + 4 + 46 + 11 + 11 = 96 and the width 40 * 6 = 240.
QSize TfrmDatabaseTask::GetMinimumClientSize() const
{
    const TTaskMetrics m = taskMetrics();
    return QSize(40 * m.BaseH,
                 m.MarginV + m.LabelHeight + m.LabelSpacing + 2 * m.ButtonHeight + m.Unrelated + m.MarginV);
}

bool TfrmDatabaseTask::CloseQuery()
{
    return !FRunning && TViewForm::CloseQuery();
}

void TfrmDatabaseTask::keyPressEvent(QKeyEvent *event)
{
    // Escape acts as the button does, so it asks for a stop during the run and closes the window
    // after it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        btnStopClick(this);
        return;
    }
    TViewForm::keyPressEvent(event);
}

// Ignored during the run, so the dialog cannot end under a live worker.
void TfrmDatabaseTask::reject()
{
    if (!FRunning)
        TViewForm::reject();
}

void TfrmDatabaseTask::showEvent(QShowEvent *event)
{
    TViewForm::showEvent(event);
    // A window can get more than one show event; the statement must start only once.
    if (FStarted)
        return;
    FStarted = true;
    resize(width(), GetMinimumClientSize().height());
    lblStatus->setText(FRequest.Status);
    // If the page count cannot be read, the estimate starts from 0 pages and the task still runs.
    int pages = 0;
    try {
        pages = FRequest.Database->PageCount();
    } catch (...) {
    }
    FEstimate = std::make_unique<TProgressEstimate>(pages);
    FEstimate->AddStep(FRequest.Operation);
    FEstimate->BeginStep(FRequest.Operation);
    // The running flag, the connection and the estimate must all be in place before the thread
    // starts, since the worker and its progress callback use them at once.
    FRunning = true;
    ChooseWorkingConnection();
    FLastYield = Jorv::System::GetTickCount();
    if (ShownHook())
        ShownHook()(*this);
    FThread = std::make_unique<TWorker>(*this);
    FThread->Start();
}

// Tries a second connection to the same file first. An in-memory database, or any failure while
// setting up or opening the second connection, leads to borrowing the caller's.
void TfrmDatabaseTask::ChooseWorkingConnection()
{
    Jorv::SQLite3::TDLSQLiteDatabase *source = FRequest.Database;
    FOwnsWorking = false;
    FWorking = source;
    if (!inMemoryFileName(source->FileName())) {
        try {
            auto second = std::make_unique<Jorv::SQLite3::TDLSQLiteDatabase>();
            // Driver, collations, open mode, file name and key are copied before Open, which
            // depends on them.
            second->SetSQLite3Driver(source->SQLite3Driver());
            second->SetAutoInstallGenericCollations(source->AutoInstallGenericCollations());
            second->SetOpenReadOnly(source->OpenReadOnly());
            second->SetFileName(source->FileName());
            const QByteArray key = source->GetEncryptionKeys(QStringLiteral("main"));
            if (!key.isEmpty())
                second->SetEncryptionKeys(QStringLiteral("main"), key);
            second->Open();
            second->SetOnProgress(
                Jorv::SQLite3::TProgressEvent(FProgressTarget.get(), &TProgressTarget::Progress));
            // Handed to the members only after everything above succeeded; until then an exception
            // closes the half-prepared connection through the local pointer.
            FOwnedWorking = std::move(second);
            FWorking = FOwnedWorking.get();
            FOwnsWorking = true;
            return;
        } catch (...) {
            FOwnedWorking.reset();
        }
    }
    // Only the caller's connection reaches this database. The main thread's own timers
    // of that connection (the idle release, the change checks) keep off it meanwhile.
    FSavedOnProgress = source->OnProgress();
    source->SetOnProgress(Jorv::SQLite3::TProgressEvent(FProgressTarget.get(), &TProgressTarget::Progress));
    source->BeginHold();
    source->DisableChangeNotifications();
    // Tells ReleaseWorkingConnection that the handler, the hold and the notifications have to be
    // put back.
    FBorrowHeld = true;
}

// Closes the second connection or gives the borrowed one back. Finished and the destructor both
// call it; the cleared flags and pointers make the second call do nothing.
void TfrmDatabaseTask::ReleaseWorkingConnection()
{
    if (FOwnsWorking)
        FOwnedWorking.reset();
    if (FBorrowHeld) {
        FBorrowHeld = false;
        FRequest.Database->SetOnProgress(FSavedOnProgress);
        FSavedOnProgress = {};
        FRequest.Database->EndHold();
        try {
            FRequest.Database->EnableChangeNotifications();
        } catch (...) {
        }
    }
    FWorking = nullptr;
    FOwnsWorking = false;
}

// Called from inside the running statement, so on the worker's thread; setting proceed to false
// asks SQLite to abandon the statement.
void TfrmDatabaseTask::Progress(bool &proceed)
{
    proceed = !FStopping;
    if (FEstimate)
        FEstimate->Tick();
    const std::uint32_t now = Jorv::System::GetTickCount();
    // At least 20 ms lie between two sleeps of 1 ms. The unsigned difference also holds when the
    // tick counter wraps: from 4294967291 to 5 it gives 10.
    if (now - FLastYield >= 20) {
        FLastYield = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void TfrmDatabaseTask::Refresh()
{
    if (!FRunning || !FEstimate)
        return;
    const double fraction = FEstimate->Fraction();
    // A negative fraction means there is no estimate yet, so the bar runs as a marquee; otherwise
    // 0.426 shows as 43.
    if (fraction < 0) {
        barProgress->SetMarquee(true);
    } else {
        barProgress->SetMarquee(false);
        barProgress->SetPosition(std::round(fraction * 100));
    }
    QString text;
    if (FStopping) {
        text = taskText("Stopping...");
    } else {
        text = FRequest.Status + QStringLiteral("  ") + FEstimate->ElapsedText();
        const QString remaining = FEstimate->RemainingText();
        if (!remaining.isEmpty())
            text += QStringLiteral("  --  ") + remaining;
    }
    if (lblStatus->text() != text)
        lblStatus->setText(text);
}

void TfrmDatabaseTask::btnStopClick(QObject *)
{
    if (!FRunning) {
        done(Jorv::UI::mrOk);
        return;
    }
    if (FStopping)
        return;
    // Progress refuses to go on from here, and the interrupt also ends the statement between two
    // progress callbacks.
    FStopping = true;
    btnStop->setEnabled(false);
    if (FWorking)
        FWorking->Interrupt();
}

void TfrmDatabaseTask::Finished()
{
    // The worker queued this call from within Execute and may still be returning from it.
    if (FThread)
        FThread->WaitFor();
    FRunning = false;
    // Released before AfterRun, so that step finds the second connection closed, or the caller's
    // connection with its own handler again.
    ReleaseWorkingConnection();
    if (FStopping || !FError.isEmpty()) {
        ShowFinalText(!FError.isEmpty() ? FError : taskText("Stopped. Nothing was changed."));
        return;
    }
    // The request's last step (a copy taking its name) belongs to the task: its
    // failure is the task's, and the final text waits for it.
    if (FRequest.AfterRun) {
        try {
            FRequest.AfterRun();
        } catch (...) {
            // Stored as well as shown, so that Result reports the task as failed.
            FError = Jorv::System::ExceptionMessage(std::current_exception());
            ShowFinalText(FError);
            return;
        }
    }
    FEstimate->Finish();
    const QString total = taskText("Total time: %1").arg(FEstimate->ElapsedText());
    ShowFinalText(FRequest.Done.isEmpty() ? total : FRequest.Done + QStringLiteral("\r\n") + total);
}

void TfrmDatabaseTask::ShowFinalText(const QString &text)
{
    barProgress->hide();
    barProgress->SetMarquee(false);
    btnStop->SetCaption(taskText("Close"));
    btnStop->setEnabled(true);
    btnStop->setFocus();
    lblStatus->setWordWrap(true);
    lblStatus->setText(text);
    // Measures the wrapped text at the label's present width, with a height bound too large to
    // matter. A label 13 high whose text needs 39 makes the window 26 higher.
    const QRect measured = lblStatus->fontMetrics().boundingRect(
        QRect(0, 0, std::max(1, lblStatus->width()), 100000), Qt::TextWordWrap, QString(text).remove(u'\r'));
    if (measured.height() > lblStatus->height()) {
        const int grow = measured.height() - lblStatus->height();
        lblStatus->setMinimumHeight(measured.height());
        resize(width(), height() + grow);
    }
}

// An error outranks a stop. With neither, Outcome keeps the default of TTaskResult, and Elapsed
// stays as it was if the window was never shown.
TTaskResult TfrmDatabaseTask::Result() const
{
    TTaskResult result;
    if (FEstimate)
        result.Elapsed = FEstimate->ElapsedText();
    if (!FError.isEmpty()) {
        result.Outcome = toFailed;
        result.ErrorMessage = FError;
    } else if (FStopping) {
        result.Outcome = toStopped;
    }
    return result;
}

} // namespace Stelvane
