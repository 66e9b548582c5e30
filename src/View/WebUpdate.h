#pragma once

// The update window: the offer of a newer version, opened by the version check. Its one
// button downloads the package into a private folder below the user's cache folder, and
// starts it only once its digest matches the digest file, it is a program of this
// platform and its detached signature ("<package>.sig" on the server) verifies under the
// publisher's key; then the main window closes so that the package can replace the
// program. The digest comes from the same server and proves nothing of the origin: the
// signature alone lets the package start. A link offers the manual download instead.

#include "UI/ViewFormVcl.h"

#include <QString>

#include <atomic>
#include <functional>

class QAction;
class QFrame;

namespace Jorv::Controls {
class TJorvButton;
class TJorvGroupBox;
class TJorvLabel;
class TJorvPanel;
class TJorvProgressBar;
} // namespace Jorv::Controls

namespace Stelvane {

struct TUpdateInfo;

class TfrmWebUpdate : public Jorv::UI::TViewForm
{
    Q_OBJECT

public:
    explicit TfrmWebUpdate(QWidget *Owner = nullptr);
    ~TfrmWebUpdate() override;

    // Fills the window from the check's outcome, shows it modally and frees it.
    static void ShowUpdate(const TUpdateInfo &Info, const QString &OldVersion, const QString &NewVersion);

    // What starts a verified package; answers whether it started. Tests and the test
    // hooks put their own in place; an empty one puts the detached start back.
    using TSetupLauncher = std::function<bool(const QString &FileName)>;
    static void SetSetupLauncher(TSetupLauncher Launcher);

    // The folder that holds this window's download: made on first use, private to the
    // user (0700), below the user's cache folder, and kept afterwards.
    QString SetupFolder();
    // The package's local path: the setup folder and the name the URL ends with; empty
    // when there is no name or no folder.
    QString GetSetupFileName();

    // Published handlers.
    void FUpdateButtonClick(QObject *Sender);
    void WebUpdateDownload(qint64 Total, qint64 Downloaded);
    void FEscapeActionExecute();

    // The version check fills these before it shows the window.
    QString FUpdateURL;
    QString FMD5URL;
    Jorv::Controls::TJorvLabel *FProductNameTextLabel;       // Owned, as a child.
    Jorv::Controls::TJorvLabel *FAuthorTextLabel;            // Owned, as a child.
    Jorv::Controls::TJorvLabel *FInstalledVersionTextLabel;  // Owned, as a child.
    Jorv::Controls::TJorvLabel *FWebVersionTextLabel;        // Owned, as a child.

    // --- the window's parts, for the tests and the window checks
    Jorv::Controls::TJorvLabel *StatusLine() const { return FFileTextLabel; }
    Jorv::Controls::TJorvLabel *ManualDownloadLink() const { return FManualDownloadLabel; }
    Jorv::Controls::TJorvButton *UpdateButton() const { return FUpdateButton; }
    Jorv::Controls::TJorvProgressBar *ProgressBar() const { return FProgressBar; }
    bool Downloading() const { return FDownloading; }
    const QString &FileName() const { return FFileName; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    enum class TOutcome { Aborted, Verified, DigestFailed, DownloadFailed };

    Jorv::Controls::TJorvPanel *CaptionRow(Jorv::Controls::TJorvLabel *&Caption, Jorv::Controls::TJorvLabel *&Value,
                                           const char *Text);
    void AdjustUpdateLayout();
    void ShowManualDownload();
    void HideManualDownload();
    void ManualDownloadClick();
    void SetDownloading(bool Value);
    TOutcome DownloadAndVerify();
    QString GetExpectedMD5();
    void RunSetup();
    bool SignatureVerifies();
    void ShowError(const QString &Message);

    Jorv::Controls::TJorvGroupBox *FGroupBox;             // Owned, as a child.
    QFrame *FBevel;                                       // Owned, as a child.
    Jorv::Controls::TJorvLabel *FProductNameLabel;        // Owned, as a child.
    Jorv::Controls::TJorvLabel *FInstalledVersionLabel;   // Owned, as a child.
    Jorv::Controls::TJorvLabel *FWebVersionLabel;         // Owned, as a child.
    Jorv::Controls::TJorvLabel *FAuthorLabel;             // Owned, as a child.
    Jorv::Controls::TJorvLabel *FFileTextLabel;           // Owned, as a child.
    Jorv::Controls::TJorvLabel *FManualDownloadLabel;     // Owned, as a child.
    Jorv::Controls::TJorvProgressBar *FProgressBar;       // Owned, as a child.
    Jorv::Controls::TJorvButton *FUpdateButton;           // Owned, as a child.
    QAction *FEscapeAction;                               // Owned, as a child.
    bool FDownloading = false;
    std::atomic<bool> FAborting = false;
    QString FFileName;
    Jorv::Controls::TJorvPanel *FProductNamePanel;        // Owned, as a child.
    Jorv::Controls::TJorvPanel *FAuthorPanel;             // Owned, as a child.
    Jorv::Controls::TJorvPanel *FInstalledVersionPanel;   // Owned, as a child.
    Jorv::Controls::TJorvPanel *FWebVersionPanel;         // Owned, as a child.
    QString FSetupFolder;
};

} // namespace Stelvane
