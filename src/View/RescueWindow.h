#pragma once

// What the repair and recover windows share: the destination (the same file, or a new
// file whose name is proposed), the engine's log with its placeholder and progress-line
// convention, the progress bar fed by the estimator, Start that turns into Stop, and
// the refusal to close during a run. The engine runs on the main thread; every log line
// pumps the pending events, so Stop, painting and the 200 ms control update keep
// working inside the run.

#include "System/Platform/Method.h"
#include "UI/ViewFormVcl.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QTimer;

namespace Jorv::Controls {
class TJorvButton;
class TJorvEdit;
class TJorvGroupBox;
class TJorvMemo;
class TJorvPanel;
class TJorvProgressBar;
class TJorvRadioButton;
} // namespace Jorv::Controls
namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
class TSQLite3Driver;
} // namespace Jorv::SQLite3

namespace Stelvane {

class TProgressEstimate;

class TRescueWindow : public Jorv::UI::TViewForm
{
    Q_OBJECT

public:
    // Tests and window checks run the shown window themselves: the runner gets it in
    // place of the modal loop.
    using TModalRunner = std::function<void(TRescueWindow &)>;
    static void SetModalRunner(TModalRunner Runner);

    // Borrowed: an in-place run closes it in the program, after which it is gone.
    void SetDatabase(Jorv::SQLite3::TDLSQLiteDatabase *Database);
    // Raised around an in-place swap; the sender is this window.
    void SetSwapEvents(const Jorv::System::TNotifyEvent &Before, const Jorv::System::TNotifyEvent &After);
    // Shows the window modally (or hands it to the modal runner).
    void ShowModal();

    // The click on Start: during a run it has the next log line ask whether to stop. Errors of the run are
    // the last line of the log and pass on.
    void Start();
    void UpdateControls();
    bool Processing() const { return FProcessing; }
    QString LogText() const;

    // --- the window's parts, for the tests and window checks
    Jorv::Controls::TJorvButton *StartButton() const { return FStartButton; }
    Jorv::Controls::TJorvButton *CloseButton() const { return FCloseButton; }
    Jorv::Controls::TJorvRadioButton *SameDatabaseButton() const { return FSameDatabase; }
    Jorv::Controls::TJorvRadioButton *NewDatabaseButton() const { return FNewDatabase; }
    Jorv::Controls::TJorvEdit *FileNameEdit() const { return FFileName; }
    Jorv::Controls::TJorvButton *FileNameButton() const { return FFileNameButton; }
    Jorv::Controls::TJorvMemo *LogMemo() const { return FLog; }
    Jorv::Controls::TJorvProgressBar *ProgressBar() const { return FProgress; }

    // Refused during a run.
    void done(int result) override;
    QSize GetMinimumClientSize() const override;

protected:
    // The engine's texts and settings, by kind.
    struct TKind
    {
        QString Caption;
        QString PlacementKey;
        QString Step;         // the estimator's step
        QString FileSuffix;   // "_repaired"
        QString StopQuestion; // "Stop repair?"
        int HeightUnits = 33;
    };
    TRescueWindow(QWidget *Owner, const TKind &Kind);
    ~TRescueWindow() override;

    // Runs the engine with the window's sink and events.
    virtual void RunEngine(const QString &Source, const QString &Dest, const QByteArray &Key, bool InPlace) = 0;
    // Whether the connection's library can run the engine; the explanation is logged on show.
    virtual bool Supported() const { return true; }
    virtual QString IntroText() const { return {}; }
    // The window's own controls below the destination, laid out in the given layout.
    virtual QWidget *OptionsGroup() const { return nullptr; }
    virtual void UpdateOwnControls() {}
    virtual QSize OptionsMinimumSize() const { return {}; }

    // The engine's sink, progress and total events.
    void LogLine(const QString &Text, bool &Continue);
    void Progress(qint64 Position);
    void Total(qint64 Count);
    void BeforeSwap();
    void AfterSwap();

    // The connection's library and key, kept: after an in-place run the connection is
    // another one.
    Jorv::SQLite3::TSQLite3Driver *Driver() const { return FDriver; }
    void showEvent(QShowEvent *event) override;

private:
    void LayOut();
    void SaveDialogClick(QObject *Sender);
    void StartClick(QObject *Sender);
    void RunTo(const QString &Dest, bool InPlace);

    TKind FKind;
    QPointer<Jorv::SQLite3::TDLSQLiteDatabase> FDatabase;
    QString FDatabaseFile; // kept: the connection goes during an in-place run
    Jorv::SQLite3::TSQLite3Driver *FDriver = nullptr; // Not owned: the process's library.
    QByteArray FKey;
    Jorv::System::TNotifyEvent FBefore;
    Jorv::System::TNotifyEvent FAfter;
    bool FProcessing = false;
    bool FRunning = false; // the engine runs, stopped or not
    bool FStopAsked = false; // Stop was clicked; the question is still to come
    std::unique_ptr<TProgressEstimate> FEstimate;
    QTimer *FUpdateTimer;                        // Owned, as a child.
    Jorv::Controls::TJorvPanel *FBottomPanel;     // Owned, as a child.
    Jorv::Controls::TJorvButton *FStartButton;    // Owned, as a child.
    Jorv::Controls::TJorvButton *FCloseButton;    // Owned, as a child.
    Jorv::Controls::TJorvProgressBar *FProgress;  // Owned, as a child.
    Jorv::Controls::TJorvPanel *FTopPanel;        // Owned, as a child.
    Jorv::Controls::TJorvGroupBox *FLogGroup;     // Owned, as a child.
    Jorv::Controls::TJorvMemo *FLog;              // Owned, as a child.
    Jorv::Controls::TJorvGroupBox *FDestination;  // Owned, as a child.
    Jorv::Controls::TJorvRadioButton *FSameDatabase; // Owned, as a child.
    Jorv::Controls::TJorvRadioButton *FNewDatabase;  // Owned, as a child.
    Jorv::Controls::TJorvEdit *FFileName;         // Owned, as a child.
    Jorv::Controls::TJorvButton *FFileNameButton; // Owned, as a child.

protected:
    Jorv::Controls::TJorvGroupBox *DestinationGroup() const { return FDestination; }
    bool Running() const { return FRunning; }
    Jorv::Controls::TJorvPanel *TopPanel() const { return FTopPanel; }
};

} // namespace Stelvane
