#pragma once

// The backup window of the database page: the main database of an open connection is
// copied with SQLite's online backup into a file beside the chosen one, which takes the
// chosen name only once the copy is complete, so that a failed or cancelled backup
// leaves an older backup of that name as it was.

#include "Controls/MessageDlg.h"
#include "UI/ViewFormVcl.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace Jorv::SQLite3 {
class TDLSQLiteDatabase;
}
namespace Jorv::UI {
class IOpenDialog;
}
namespace Jorv::Controls {
class TJorvButton;
class TJorvEdit;
class TJorvLabel;
class TJorvPanel;
class TJorvProgressBar;
}

namespace Stelvane {

// Shows the window modally for the connection's main database, its file dialog
// starting in InitialDir; FileName is the file name box as the window closed.
void ShowBackupWindow(Jorv::SQLite3::TDLSQLiteDatabase *database, const QString &initialDir, QString &fileName);

class TfrmBackupDatabase : public Jorv::UI::TViewForm
{
    Q_OBJECT

public:
    using TMessageHook =
        std::function<int(const QString &, Jorv::Controls::TMsgDlgType, Jorv::Controls::TMsgDlgButtons)>;
    // Answers the window's messages in place of the user, when set (tests).
    static TMessageHook &MessageHook();
    // Called after every step of a running backup, after the window's own handling.
    static std::function<void(TfrmBackupDatabase &)> &StepHook();

    explicit TfrmBackupDatabase(QWidget *owner = nullptr);
    ~TfrmBackupDatabase() override;

    void SetDatabase(Jorv::SQLite3::TDLSQLiteDatabase *database) { FDatabase = database; }
    Jorv::UI::IOpenDialog &OpenDialog() const { return *odOpenDB; }
    Jorv::Controls::TJorvEdit *FileNameEdit() const { return edFileName; }
    Jorv::Controls::TJorvButton *StartButton() const { return btnStart; }
    Jorv::Controls::TJorvLabel *ProgressLabel() const { return lblProgress; }
    bool Running() const { return FRunning; }
    void btnStartClick(QObject *sender);

protected:
    bool CloseQuery() override;
    void showEvent(QShowEvent *event) override;

private:
    void btnFileNameClick(QObject *sender);
    void CompleteFileName();
    void UpdateStart();
    void RunBackup(const QString &target);
    void Progress(int remaining, int pageCount, bool &abort);
    int Message(const QString &text, Jorv::Controls::TMsgDlgType type, Jorv::Controls::TMsgDlgButtons buttons);

    Jorv::Controls::TJorvPanel *pnlMain = nullptr;
    Jorv::Controls::TJorvProgressBar *pbProgress = nullptr;
    Jorv::Controls::TJorvLabel *lblProgress = nullptr;
    Jorv::Controls::TJorvPanel *pnlBottom = nullptr;
    Jorv::Controls::TJorvButton *btnClose = nullptr;
    Jorv::Controls::TJorvPanel *pnlTop = nullptr;
    Jorv::Controls::TJorvLabel *lblSaveAs = nullptr;
    Jorv::Controls::TJorvEdit *edFileName = nullptr;
    Jorv::Controls::TJorvButton *btnStart = nullptr;
    Jorv::Controls::TJorvButton *btnFileName = nullptr;
    std::shared_ptr<Jorv::UI::IOpenDialog> odOpenDB;
    bool FRunning = false;
    bool FAborted = false;
    std::uint32_t FLastReport = 0;
    Jorv::SQLite3::TDLSQLiteDatabase *FDatabase = nullptr;
};

} // namespace Stelvane
