#pragma once

// The database check window: four switches choose the checks, Start runs them on a
// worker (Stop ends the run), a status line with the times and a bar follow it, and
// the findings show as a running log and a table. The run itself is
// TDatabaseCheckRun; the window brings its output to the screen every 200 ms.

#include "UI/ViewFormVcl.h"

#include <memory>

namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
}
namespace Jorv::System {
class IAsync;
class TDataSource;
}
namespace Jorv::Controls {
class TJorvButton;
class TJorvDBGrid;
class TJorvGroupBox;
class TJorvLabel;
class TJorvMemo;
class TJorvPageControl;
class TJorvPanel;
class TJorvProgressBar;
class TJorvTabSheet;
class TJorvToggleSwitch;
}

namespace Stelvane {

class TDatabaseCheckRun;

class TfrmDatabaseCheck : public Jorv::UI::TViewForm
{
    Q_OBJECT

public:
    explicit TfrmDatabaseCheck(Jorv::SQLite3::TDLSQLiteDatabase *database, QWidget *owner = nullptr);
    ~TfrmDatabaseCheck() override;

    TDatabaseCheckRun &Run() const { return *FRun; }
    bool IsProcessing() const;
    Jorv::Controls::TJorvButton *StartButton() const { return btnStart; }
    Jorv::Controls::TJorvPageControl *Pages() const { return pgResults; }
    Jorv::Controls::TJorvMemo *LogMemo() const { return memLog; }
    Jorv::Controls::TJorvLabel *StatusLabel() const { return lblStatus; }
    QList<Jorv::Controls::TJorvToggleSwitch *> Switches() const;

    // Shows the window modally on the connection until the user closes it.
    static void ShowFor(Jorv::SQLite3::TDLSQLiteDatabase *database);

    void UpdateControls();
    // One round of the refresh: the worker's output to the screen.
    void Refresh();

protected:
    QSize GetMinimumClientSize() const override;
    bool CloseQuery() override;
    void showEvent(QShowEvent *event) override;

private:
    void btnStartClick(QObject *sender);
    void Finished(int found);
    void FlushLog();
    void UpdateProgress();
    void LayoutControls();
    int StatusWidth() const;
    int ClientHeightFor(int lines) const;

    std::unique_ptr<TDatabaseCheckRun> FRun;
    std::shared_ptr<Jorv::System::IAsync> FAsync;
    Jorv::System::TDataSource *FDataSource = nullptr;
    Jorv::Controls::TJorvPanel *pnlBottom = nullptr;
    Jorv::Controls::TJorvButton *btnStart = nullptr;
    Jorv::Controls::TJorvButton *btnClose = nullptr;
    Jorv::Controls::TJorvLabel *lblStatus = nullptr;
    Jorv::Controls::TJorvProgressBar *barProgress = nullptr;
    Jorv::Controls::TJorvGroupBox *gbChecks = nullptr;
    Jorv::Controls::TJorvToggleSwitch *chkIntegrity = nullptr;
    Jorv::Controls::TJorvToggleSwitch *chkForeignKeys = nullptr;
    Jorv::Controls::TJorvToggleSwitch *chkSchema = nullptr;
    Jorv::Controls::TJorvToggleSwitch *chkIndexes = nullptr;
    Jorv::Controls::TJorvGroupBox *gbResults = nullptr;
    Jorv::Controls::TJorvPageControl *pgResults = nullptr;
    Jorv::Controls::TJorvTabSheet *tabLog = nullptr;
    Jorv::Controls::TJorvTabSheet *tabResult = nullptr;
    Jorv::Controls::TJorvMemo *memLog = nullptr;
    Jorv::Controls::TJorvDBGrid *grdResults = nullptr;
    bool FShownOnce = false;
};

} // namespace Stelvane
