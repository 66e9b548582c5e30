/*
 * Lets the user choose a file name and copies an open database there, with a progress bar and a
 * way to cancel. Start checks the connection, the name, the key and the target, and only then
 * hands over to RunBackup, which stays on the stack until the copy ends. The database calls
 * Progress back during the copy, and Progress pumps events so that the window can still be
 * clicked. FRunning carries a cancel from the button to Progress, and FAborted carries it on to
 * RunBackup, which can so tell a cancel from a failure.
 */
#include "View/Backup.h"

#include "Binding/Action.h"
#include "Common/CopyBeside.h"
#include "Common/DbPropertiesViewModel.h"
#include "Common/Tools.h"
#include "Controls/Button.h"
#include "Controls/Edit.h"
#include "Controls/Labels.h"
#include "Controls/Panel.h"
#include "Controls/ProgressBar.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/DriverCodes.h"
#include "System/Services.h"
#include "UI/MessagePump.h"
#include "UI/OpenDialogIntf.h"
#include "System/Platform/TickCount.h"
#include "UI/UxGuideIntf.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <chrono>

namespace Stelvane {

namespace {

// Looks the text up under the "Stelvane" context; a text without a translation comes back as it
// was passed in.
QString backupText(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

} // namespace

void ShowBackupWindow(Jorv::SQLite3::TDLSQLiteDatabase *database, const QString &initialDir, QString &fileName)
{
    // Without a database no window appears and fileName keeps the value the caller gave it.
    if (!database)
        return;
    auto form = std::make_unique<TfrmBackupDatabase>();
    form->SetDatabase(database);
    Jorv::UI::IOpenDialog &dialog = form->OpenDialog();
    dialog.SetIsSaveDialog(true);
    dialog.SetDefaultExt(DefaultDatabaseExt());
    dialog.SetFilter(DatabaseFileFilter());
    // This folder is used twice: the dialog opens in it, and CompleteFileName puts it before a
    // name typed without a path.
    dialog.SetInitialDir(initialDir);
    dialog.SetTitle(backupText("Enter the file name for the backup"));
    form->exec();
    // Read however the window was closed, so a name comes back even when no backup was made. The
    // caller cannot take it as a sign of success.
    fileName = form->FileNameEdit()->text();
}

// One hook shared by all windows of the class. It is returned by reference so that it can be
// assigned, and assigning an empty function brings the real message boxes back.
TfrmBackupDatabase::TMessageHook &TfrmBackupDatabase::MessageHook()
{
    static TMessageHook hook;
    return hook;
}

// Shared by all windows as well; while it is empty, Progress passes over it.
std::function<void(TfrmBackupDatabase &)> &TfrmBackupDatabase::StepHook()
{
    static std::function<void(TfrmBackupDatabase &)> hook;
    return hook;
}

TfrmBackupDatabase::TfrmBackupDatabase(QWidget *owner)
    : TViewForm(owner)
    , odOpenDB(Jorv::System::GetService<Jorv::UI::IOpenDialog>())
{
    using namespace Jorv::Controls;
    setObjectName(QStringLiteral("BackupDatabase"));
    setWindowTitle(backupText("Backup database"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (const std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide())
        setFont(guide->GetMainFont());
    const std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide();
    // The numbers after the colons are the sizes used when no guide is registered.
    const int marginH = guide ? guide->GetSpacingDialogBoxMarginHorz() : 11;
    const int marginV = guide ? guide->GetSpacingDialogBoxMarginVert() : 11;
    const int related = guide ? guide->GetSpacingRelatedControlsHorz() : 6;
    const int relatedV = guide ? guide->GetSpacingRelatedControlsVert() : 6;
    const int unrelatedV = guide ? guide->GetSpacingUnrelatedControlsVert() : 11;
    const int buttonHeight = guide ? guide->GetCommandButtonHeight() : 23;
    const int baseH = guide ? guide->GetHorzBaseUnits() : 6;

    pnlMain = new TJorvPanel(this);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    pnlTop = new TJorvPanel(pnlMain);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    lblSaveAs = new TJorvLabel(pnlTop);
    lblSaveAs->setObjectName(QStringLiteral("lblSaveAs"));
    lblSaveAs->setText(backupText("Save to:"));
    edFileName = new TJorvEdit(pnlTop);
    edFileName->setObjectName(QStringLiteral("edFileName"));
    lblSaveAs->setBuddy(edFileName);
    btnFileName = new TJorvButton(pnlTop);
    btnFileName->setObjectName(QStringLiteral("btnFileName"));
    btnFileName->SetCaption(QStringLiteral("..."));
    btnFileName->SetOnClick(Jorv::System::TNotifyEvent(this, &TfrmBackupDatabase::btnFileNameClick));
    pbProgress = new TJorvProgressBar(pnlMain);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->SetPercentText(true);
    lblProgress = new TJorvLabel(pnlMain);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    pnlBottom = new TJorvPanel(pnlMain);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    btnStart = new TJorvButton(pnlBottom);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnStart->SetCaption(backupText("Start"));
    btnStart->SetOnClick(Jorv::System::TNotifyEvent(this, &TfrmBackupDatabase::btnStartClick));
    btnClose = new TJorvButton(pnlBottom);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->SetCaption(backupText("Close"));
    btnClose->SetModalResult(Jorv::UI::mrOk);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pnlMain);
    auto *main = new QVBoxLayout(pnlMain);
    main->setContentsMargins(marginH, marginV, marginH, marginV);
    main->setSpacing(relatedV);
    auto *top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(related);
    top->addWidget(lblSaveAs);
    // With the fallback unit of 6 this makes the box at least 300 wide.
    edFileName->setMinimumWidth(50 * baseH);
    top->addWidget(edFileName, 1);
    btnFileName->setFixedSize(buttonHeight, buttonHeight);
    top->addWidget(btnFileName);
    main->addWidget(pnlTop);
    pbProgress->setFixedHeight(buttonHeight);
    main->addWidget(pbProgress);
    main->addWidget(lblProgress);
    // The layout already puts relatedV between its items, so only the difference is added: with
    // the fallbacks, 6 + 5 gives the 11 wanted above the buttons.
    main->addSpacing(unrelatedV - relatedV);
    auto *bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    for (TJorvButton *button : {btnStart, btnClose}) {
        button->setFixedHeight(buttonHeight);
        button->setMinimumWidth(button->sizeHint().width());
    }
    bottom->addWidget(btnStart);
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    main->addWidget(pnlBottom);
    // The window keeps to the size its layout asks for, and the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(edFileName, btnFileName);
    setTabOrder(btnFileName, btnStart);
    setTabOrder(btnStart, btnClose);
    // Also emitted for setText, so a name set by the file dialog or by CompleteFileName updates
    // the Start button too.
    connect(edFileName, &QLineEdit::textChanged, this, [this] { UpdateStart(); });
    // Emitted on Return and when the box loses the focus, but not by setText, so completing the
    // name does not set this off again.
    connect(edFileName, &QLineEdit::editingFinished, this, [this] { CompleteFileName(); });
    edFileName->setFocus();
    UpdateStart();
}

TfrmBackupDatabase::~TfrmBackupDatabase() = default;

// Returns the button pressed, or the hook's answer in its place; btnStartClick compares it with
// mrYes.
int TfrmBackupDatabase::Message(const QString &text, Jorv::Controls::TMsgDlgType type,
                                Jorv::Controls::TMsgDlgButtons buttons)
{
    if (MessageHook())
        return MessageHook()(text, type, buttons);
    return Jorv::Controls::JorvMessageDlg(text, type, buttons, 0);
}

void TfrmBackupDatabase::showEvent(QShowEvent *event)
{
    TViewForm::showEvent(event);
    FRunning = false;
    // A name put into the box before the window was shown gets its folder here.
    CompleteFileName();
    UpdateStart();
}

// Refuses to close during a copy: RunBackup is then still on the stack and goes on to use the
// window's controls when the copy returns.
bool TfrmBackupDatabase::CloseQuery()
{
    return !FRunning && TViewForm::CloseQuery();
}

// Puts the dialog's folder before a bare name: "a.db" with the folder "/data" becomes
// "/data/a.db". A text with a slash anywhere, such as "sub/a.db", stays as typed, and so does
// every name when the dialog has no folder.
void TfrmBackupDatabase::CompleteFileName()
{
    const QString text = edFileName->text();
    if (text.isEmpty() || text.contains(u'/'))
        return;
    QString folder = odOpenDB->GetInitialDir();
    if (folder.isEmpty())
        return;
    // Keeps a folder such as "/" from producing a double slash.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    edFileName->setText(folder + text);
}

void TfrmBackupDatabase::UpdateStart()
{
    // During a copy the button reads Cancel and must stay enabled even if the box is emptied;
    // otherwise a name is required.
    btnStart->setEnabled(FRunning || (!edFileName->text().isEmpty() && !FRunning));
}

void TfrmBackupDatabase::btnFileNameClick(QObject *)
{
    // The dialog opens again where the last file was picked, and from then on CompleteFileName
    // uses that folder too.
    const QString current = odOpenDB->GetFileName();
    if (!current.isEmpty())
        odOpenDB->SetInitialDir(QFileInfo(current).absolutePath());
    if (odOpenDB->Execute())
        edFileName->setText(odOpenDB->GetFileName());
    UpdateStart();
}

// One button both starts and cancels. A click during a copy arrives through the event pump in
// Progress, so it may only clear the flag; the copy itself is ended further down the stack.
void TfrmBackupDatabase::btnStartClick(QObject *)
{
    using namespace Jorv::Controls;
    if (FRunning) {
        // The next step's progress call ends the copy.
        FRunning = false;
        return;
    }
    if (!FDatabase || edFileName->text().isEmpty())
        return;
    // The online backup copies pages as they are; the copy of a keyed file would need
    // the key applied to the target too.
    if (!FDatabase->GetEncryptionKeys(QStringLiteral("main")).isEmpty()) {
        Message(backupText("Cannot backup encrypted database."), mtWarning, {mbOK});
        return;
    }
    // Repeated here because a start does not depend on the box having finished its editing first.
    CompleteFileName();
    // The checks, the messages and the copy all use this one absolute path, so they speak of the
    // same file.
    const QString target = QFileInfo(edFileName->text()).absoluteFilePath();
    // Renaming the copy over a file the program has open as a database (or over one of
    // its journals) would take the data away from under its connection.
    switch (TStelvaneDbPropertiesViewModel::CopyTargetProblem(*FDatabase, target)) {
    case TStelvaneDbPropertiesViewModel::TCopyTargetProblem::OpenAsDatabase:
        Message(backupText("The backup cannot be written to\r\n%1\r\n\r\nThe program has this file open as a "
                           "database. Choose another file name.")
                    .arg(target),
                mtError, {mbOK});
        return;
    case TStelvaneDbPropertiesViewModel::TCopyTargetProblem::LockedElsewhere:
        Message(backupText("The existing file could not be replaced:\r\n%1\r\n\r\nIt may be open in another "
                           "application.")
                    .arg(target),
                mtError, {mbOK});
        return;
    case TStelvaneDbPropertiesViewModel::TCopyTargetProblem::None:
        break;
    }
    // Asked after the target check, so nobody confirms overwriting a file that was then refused.
    // Any answer but Yes leaves without copying.
    if (QFileInfo::exists(target)
        && Message(backupText("Overwrite existing file?"), mtWarning, {mbYes, mbNo}) != Jorv::UI::mrYes)
        return;
    RunBackup(target);
}

// Copies into a temporary file and gives it the target's name as the last step. Every way out, the
// exception included, calls restore exactly once, and each unsuccessful one also removes the
// temporary file.
void TfrmBackupDatabase::RunBackup(const QString &target)
{
    using namespace Jorv::Controls;
    const QString temporary = CopyBeside::TemporaryName(target, QStringLiteral("backup"));
    // A flag left from an earlier cancelled run would make this one count as cancelled.
    FAborted = false;
    // Must be set before the copy starts, as Progress aborts whenever it finds the flag cleared.
    FRunning = true;
    Jorv::Binding::BeginBusyCursor();
    btnStart->SetCaption(backupText("Cancel"));
    btnClose->setEnabled(false);
    const auto restore = [&] {
        btnStart->SetCaption(backupText("Start"));
        btnClose->setEnabled(true);
        // Cleared before UpdateStart, which would otherwise enable the button without looking at
        // the name.
        FRunning = false;
        Jorv::Binding::EndBusyCursor();
        UpdateStart();
    };
    int code = 0;
    QString message;
    try {
        // Starts the reporting interval now, so a short copy shows only its final state.
        FLastReport = Jorv::System::GetTickCount();
        code = FDatabase->Backup(temporary, Jorv::SQLite3::TProgressProc(this, &TfrmBackupDatabase::Progress),
                                 &message);
    } catch (...) {
        CopyBeside::RemoveWithSideFiles(temporary);
        pbProgress->SetPosition(0);
        lblProgress->clear();
        restore();
        throw;
    }
    // Tested before the result code, so that a cancel is never shown as an error, whatever code
    // the interrupted copy returned.
    if (FAborted) {
        CopyBeside::RemoveWithSideFiles(temporary);
        // Called before the message, so the box does not open under the busy cursor; the same
        // order holds for the failures below.
        restore();
        Message(backupText("Backup operation was canceled."), mtInformation, {mbOK});
        pbProgress->SetPosition(0);
        lblProgress->clear();
        return;
    }
    if (code != Jorv::SQLite3::SQLiteOk) {
        CopyBeside::RemoveWithSideFiles(temporary);
        pbProgress->SetPosition(0);
        lblProgress->clear();
        restore();
        // The database's own text is preferred; the bare code is shown only when there is none.
        Message(message.isEmpty() ? backupText("The backup failed with SQLite error %1.").arg(code) : message,
                mtError, {mbOK});
        return;
    }
    // Up to here only the temporary file has been written.
    if (!CopyBeside::TakeTargetName(temporary, target)) {
        CopyBeside::RemoveWithSideFiles(temporary);
        lblProgress->clear();
        restore();
        Message(backupText("The existing file could not be replaced:\r\n%1\r\n\r\nIt may be open in another "
                           "application.")
                    .arg(target),
                mtError, {mbOK});
        return;
    }
    // After a success the full bar and the "Backup complete!" text stay, and the window is ready
    // for another run.
    restore();
}

// Receives the number of pages still to copy. With 1000 pages and 250 remaining, 750 are copied
// and the label reads "Copying 750/1000 pages...".
void TfrmBackupDatabase::Progress(int remaining, int pageCount, bool &abort)
{
    const std::uint32_t now = Jorv::System::GetTickCount();
    // Limits repainting, but the last step is always reported. The unsigned difference stays right
    // when the counter wraps: from 4294967200 to 104 it gives 200.
    if (remaining == 0 || now - FLastReport >= 200) {
        FLastReport = now;
        const int copied = pageCount - remaining;
        pbProgress->SetMin(0);
        pbProgress->SetMax(pageCount);
        pbProgress->SetPosition(copied);
        lblProgress->setText(remaining > 0 ? backupText("Copying %1/%2 pages...").arg(copied).arg(pageCount)
                                           : backupText("Backup complete!"));
    }
    // Done on every call, not just on reported ones, so that a click on Cancel is noticed within
    // one step. A true result counts as a cancel too.
    if (Jorv::UI::PumpEventsFor(btnStart, Jorv::UI::TPumpInputTarget::Control))
        FRunning = false;
    // Placed before the test below, so a hook that clicks the button cancels in this same step.
    if (StepHook())
        StepHook()(*this);
    // Holds for the final step as well: a cancel arriving with no pages remaining still sets
    // FAborted, and RunBackup then discards the finished copy.
    if (!FRunning) {
        abort = true;
        FAborted = true;
    }
}

} // namespace Stelvane
