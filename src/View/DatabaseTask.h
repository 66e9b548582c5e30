#pragma once

// The long task window: one maintenance statement (VACUUM, VACUUM INTO, REINDEX) runs
// on a worker over a second connection to the same file, or over the caller's own
// connection for an in-memory database, while a small modal window shows the status
// with its times, a bar and Stop. Stop makes SQLite abandon the statement.
//
//     const TTaskResult result = TfrmDatabaseTask::Run(
//         {&db, u"Vacuum"_s, u"Rebuilding the database file..."_s, u"Vacuum completed OK"_s,
//          u"Vacuum"_s, u"VACUUM"_s});

#include "Common/DatabaseTaskIntf.h"
#include "System/Platform/Method.h"
#include "UI/ViewFormVcl.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace Jorv::System {
class IAsync;
}
namespace Jorv::Controls {
class TJorvButton;
class TJorvLabel;
class TJorvPanel;
class TJorvProgressBar;
}

namespace Stelvane {

class TProgressEstimate;

class TfrmDatabaseTask : public Jorv::UI::TViewForm
{
    Q_OBJECT

public:
    // Returns once the window has closed and the worker has ended.
    static TTaskResult Run(const TDatabaseTaskRequest &request);
    // Called with each window as it is shown, before its worker starts; tests drive
    // the window through it.
    static std::function<void(TfrmDatabaseTask &)> &ShownHook();

    explicit TfrmDatabaseTask(const TDatabaseTaskRequest &request, QWidget *owner = nullptr);
    ~TfrmDatabaseTask() override;

    Jorv::Controls::TJorvButton *StopButton() const { return btnStop; }
    Jorv::Controls::TJorvLabel *StatusLabel() const { return lblStatus; }
    TProgressEstimate *Estimate() const { return FEstimate.get(); }
    bool Running() const { return FRunning; }
    // Whether the statement runs on the caller's connection.
    bool BorrowedConnection() const { return FWorking && !FOwnsWorking; }
    TTaskResult Result() const;

protected:
    QSize GetMinimumClientSize() const override;
    bool CloseQuery() override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;

private:
    class TWorker;
    class TProgressTarget;

    void btnStopClick(QObject *sender);
    void ChooseWorkingConnection();
    void ReleaseWorkingConnection();
    void Finished();
    void ShowFinalText(const QString &text);
    void Refresh();
    void Progress(bool &proceed);

    TDatabaseTaskRequest FRequest;
    Jorv::Controls::TJorvPanel *pnlBottom = nullptr;
    Jorv::Controls::TJorvButton *btnStop = nullptr;
    Jorv::Controls::TJorvLabel *lblStatus = nullptr;
    Jorv::Controls::TJorvProgressBar *barProgress = nullptr;
    Jorv::SQLite3::TDLSQLiteDatabase *FWorking = nullptr;
    std::unique_ptr<Jorv::SQLite3::TDLSQLiteDatabase> FOwnedWorking;
    bool FOwnsWorking = false;
    bool FBorrowHeld = false;
    std::unique_ptr<TProgressEstimate> FEstimate;
    std::shared_ptr<Jorv::System::IAsync> FAsync;
    std::unique_ptr<TWorker> FThread;
    std::unique_ptr<TProgressTarget> FProgressTarget;
    bool FRunning = false;
    std::atomic<bool> FStopping{false};
    QString FError;
    bool FStarted = false;
    Jorv::System::TMethod<QObject *, bool &> FSavedOnProgress;
    std::uint32_t FLastYield = 0;
};

} // namespace Stelvane
