/*
 * Runs the update offer on the calling thread as one chain of calls: ShowUpdate executes a form,
 * the button's click handler downloads the package and compares its digest, and RunSetup checks
 * the file's kind and signature before starting it. The download callbacks process pending events,
 * so Cancel or Escape arrives nested inside the first click's call and merely sets FAborting; the
 * outer call then unwinds and reports the outcome. FDownloading tells the nested handlers which
 * meaning a click, Escape or close has. FFileName, set by DownloadAndVerify, carries the local
 * path on to the signature check and the launch.
 */
#include "View/WebUpdate.h"

#include "Common/UpdateCheck.h"
#include "Controls/Button.h"
#include "Controls/GroupBox.h"
#include "Controls/Labels.h"
#include "Controls/MessageDlg.h"
#include "Controls/Panel.h"
#include "Controls/ProgressBar.h"
#include "System/FileSignature.h"
#include "System/MD5.h"
#include "System/WebUpdateTools.h"
#include "UI/SafeOpen.h"
#include "UI/UxGuideIntf.h"

#include <QAction>
#include <QBuffer>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace Stelvane {

namespace {

QString WebUpdateText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

// One launcher for the whole process, shared by each window. It starts empty, and an empty
// std::function tests false, which makes RunSetup fall back to StartDetached.
TfrmWebUpdate::TSetupLauncher &setupLauncher()
{
    static TfrmWebUpdate::TSetupLauncher launcher;
    return launcher;
}

bool StartDetached(const QString &FileName)
{
    // The package runs without arguments, with its own folder as working directory, and goes on
    // running when this program ends.
    return QProcess::startDetached(FileName, {}, QFileInfo(FileName).absolutePath());
}

// The folder below which each download gets a private folder of its own.
QString UpdatesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Stelvane/updates");
}

// mkdtemp requires the six X at the end and overwrites them in place, so SetupFolder passes it a
// writable copy of this constant.
const char *const SetupFolderPattern = "update-XXXXXX";

// The name the package URL ends with; empty when it names no plain file.
QString SetupName(const QString &Url)
{
    QString path = Url;
    if (!Jorv::System::IsLocalFileName(Url)) {
        QString host;
        Jorv::System::SplitUrl(Url, host, path);
    }
    // The text after the last slash: "/files/setup.run" gives "setup.run", and a path ending in a
    // slash gives an empty name. Without a slash lastIndexOf answers -1, so mid(0) keeps the whole
    // text.
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    // Joined to the setup folder, these two would name that folder or its parent instead of a file
    // in it.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    return name;
}

// A link label: a click opens the manual download.
class TLinkLabel : public QObject
{
public:
    // The label becomes the parent and deletes this filter with itself, so the constructor's
    // caller keeps no pointer. Whatever Click captures must live as long as the label.
    TLinkLabel(QWidget *Label, std::function<void()> Click) : QObject(Label), FClick(std::move(Click))
    {
        Label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton) {
            // The click counts on release of the left button; returning true keeps that release
            // from the label itself. Other events pass through untouched.
            FClick();
            return true;
        }
        return false;
    }

private:
    std::function<void()> FClick;
};

} // namespace

void TfrmWebUpdate::SetSetupLauncher(TSetupLauncher Launcher)
{
    setupLauncher() = std::move(Launcher);
}

void TfrmWebUpdate::ShowUpdate(const TUpdateInfo &Info, const QString &OldVersion, const QString &NewVersion)
{
    // The form lives on the stack and exec() blocks until it is closed. The URL and the labels
    // must be set before that, because showEvent computes the width from FUpdateURL.
    TfrmWebUpdate form;
    form.FProductNameTextLabel->setText(Info.ProductName);
    form.FUpdateURL = Info.UrlInstaller;
    form.FMD5URL = Info.UrlMD5;
    form.FAuthorTextLabel->setText(Info.CompanyName);
    form.FInstalledVersionTextLabel->setText(OldVersion);
    form.FWebVersionTextLabel->setText(NewVersion);
    form.exec();
}

TfrmWebUpdate::TfrmWebUpdate(QWidget *Owner) : TViewForm(Owner)
{
    setObjectName(QStringLiteral("WebUpdate"));
    setWindowTitle(WebUpdateText("Check for update"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setModal(true);

    FGroupBox = new Jorv::Controls::TJorvGroupBox(this);
    FGroupBox->setObjectName(QStringLiteral("FGroupBox"));
    FGroupBox->setTitle(WebUpdateText("New version available:"));
    // CaptionRow takes both label pointers by reference and sets them, so these four calls are
    // what initialises the fields. They need FGroupBox, the parent of each row.
    FProductNamePanel = CaptionRow(FProductNameLabel, FProductNameTextLabel, "Product name:");
    FAuthorPanel = CaptionRow(FAuthorLabel, FAuthorTextLabel, "Publisher:");
    FInstalledVersionPanel = CaptionRow(FInstalledVersionLabel, FInstalledVersionTextLabel, "Installed version:");
    FWebVersionPanel = CaptionRow(FWebVersionLabel, FWebVersionTextLabel, "Latest version:");
    FBevel = new QFrame(FGroupBox);
    FBevel->setFrameShape(QFrame::HLine);
    FBevel->setFrameShadow(QFrame::Sunken);
    FFileTextLabel = new Jorv::Controls::TJorvLabel(FGroupBox);
    FFileTextLabel->setObjectName(QStringLiteral("FFileTextLabel"));
    FManualDownloadLabel = new Jorv::Controls::TJorvLabel(FGroupBox);
    FManualDownloadLabel->setObjectName(QStringLiteral("FManualDownloadLabel"));
    FManualDownloadLabel->setVisible(false);
    // The lambda's use of this holds because the label is a descendant of the form and takes the
    // filter with it when destroyed.
    new TLinkLabel(FManualDownloadLabel, [this] { ManualDownloadClick(); });
    FProgressBar = new Jorv::Controls::TJorvProgressBar(FGroupBox);
    FProgressBar->setObjectName(QStringLiteral("FProgressBar"));

    auto *group = new QVBoxLayout(FGroupBox);
    for (QWidget *row : {FProductNamePanel, FAuthorPanel, FInstalledVersionPanel, FWebVersionPanel})
        group->addWidget(row);
    group->addWidget(FBevel);
    // The link takes the place of the status line, right-aligned over it.
    auto *status = new QHBoxLayout;
    status->addWidget(FFileTextLabel, 1);
    status->addWidget(FManualDownloadLabel, 0, Qt::AlignRight);
    group->addLayout(status);
    group->addWidget(FProgressBar);

    FUpdateButton = new Jorv::Controls::TJorvButton(this);
    FUpdateButton->setObjectName(QStringLiteral("FUpdateButton"));
    FUpdateButton->SetCaption(WebUpdateText("Download and Install"));
    FUpdateButton->SetDefault(true);
    FUpdateButton->SetOnClick(Jorv::System::TNotifyEvent(this, &TfrmWebUpdate::FUpdateButtonClick));

    FEscapeAction = new QAction(this);
    FEscapeAction->setObjectName(QStringLiteral("FEscapeAction"));
    FEscapeAction->setShortcut(QKeySequence(Qt::Key_Escape));
    FEscapeAction->setShortcutContext(Qt::WindowShortcut);
    connect(FEscapeAction, &QAction::triggered, this, [this] { FEscapeActionExecute(); });
    addAction(FEscapeAction);

    const std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide();
    // 11 and 23 stand in for the guide's margin and button height when no guide is available.
    const int margin = guide ? guide->GetSpacingDialogBoxMarginHorz() : 11;
    const int buttonHeight = guide ? guide->GetCommandButtonHeight() : 23;
    FUpdateButton->setFixedHeight(2 * buttonHeight);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(margin, margin, margin, margin);
    outer->addWidget(FGroupBox);
    outer->addWidget(FUpdateButton);
    // Ties the window to the layout's size hint: the user cannot resize it, and the minimum width
    // set in AdjustUpdateLayout widens the whole window.
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

TfrmWebUpdate::~TfrmWebUpdate() = default;

Jorv::Controls::TJorvPanel *TfrmWebUpdate::CaptionRow(Jorv::Controls::TJorvLabel *&Caption,
                                                       Jorv::Controls::TJorvLabel *&Value, const char *Text)
{
    auto *row = new Jorv::Controls::TJorvPanel(FGroupBox);
    Caption = new Jorv::Controls::TJorvLabel(row);
    Caption->setText(WebUpdateText(Text));
    Value = new Jorv::Controls::TJorvLabel(row);
    // A blank rather than an empty text, until ShowUpdate sets the real value.
    Value->setText(QStringLiteral(" "));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Caption);
    layout->addWidget(Value, 1);
    return row;
}

void TfrmWebUpdate::showEvent(QShowEvent *event)
{
    // The widths must be set before adjustSize, and the size must be final before the frame is
    // centred further down.
    AdjustUpdateLayout();
    adjustSize();
    TViewForm::showEvent(event);
    QWidget *owner = parentWidget();
    if (!owner)
        if (const std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide())
            owner = guide->GetMainForm();
    if (!owner)
        return;
    // Centred on the owner, but never past the screen's edges: a long path makes the
    // window wide.
    QRect frame(QPoint(), frameGeometry().size());
    frame.moveCenter(owner->geometry().center());
    if (const QScreen *screen = owner->screen()) {
        const QRect room = screen->availableGeometry();
        // QRect::right() is the last pixel inside, hence the + 1. The outer max lets the left edge
        // win when the window is wider than the screen: with a room of 0 to 1919 and a frame 2000
        // wide, min gives at most -80 and max brings it back to 0. The top works the same way.
        frame.moveLeft(std::max(room.left(), std::min(frame.left(), room.right() + 1 - frame.width())));
        frame.moveTop(std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - frame.height())));
    }
    move(frame.topLeft());
}

void TfrmWebUpdate::AdjustUpdateLayout()
{
    const std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide();
    const int margin = guide ? guide->GetSpacingDialogBoxMarginHorz() : 11;
    // Room for the status line with the package's path; the folder's unique part is as
    // long as its pattern.
    const QString name = SetupName(FUpdateURL);
    const QString path = FSetupFolder.isEmpty()
                             ? UpdatesFolder() + u'/' + QString::fromLatin1(SetupFolderPattern) + u'/' + name
                             : FSetupFolder + u'/' + name;
    // Six margins are added for the space around the text; with the fallback margin of 11 that is
    // 66 pixels.
    const int width = QFontMetrics(FFileTextLabel->font()).horizontalAdvance(WebUpdateText("Downloading file %1").arg(path))
                      + 6 * margin;
    FGroupBox->setMinimumWidth(width);
    int captionWidth = 0;
    // The widest caption sets the width of all four, so the values line up in one column. The
    // added Z leaves a gap between caption and value.
    for (Jorv::Controls::TJorvLabel *caption : {FProductNameLabel, FAuthorLabel, FInstalledVersionLabel, FWebVersionLabel})
        captionWidth = std::max(captionWidth, QFontMetrics(caption->font()).horizontalAdvance(caption->text() + u'Z'));
    for (Jorv::Controls::TJorvLabel *caption : {FProductNameLabel, FAuthorLabel, FInstalledVersionLabel, FWebVersionLabel})
        caption->setFixedWidth(captionWidth);
    // The constructor hides the link, so this call is what offers it as soon as the window opens,
    // before a download is tried.
    ShowManualDownload();
}

void TfrmWebUpdate::ShowManualDownload()
{
    FManualDownloadLabel->setTextFormat(Qt::PlainText);
    FManualDownloadLabel->setText(WebUpdateText("Manual download"));
    QFont font = FManualDownloadLabel->font();
    font.setUnderline(true);
    FManualDownloadLabel->setFont(font);
    FManualDownloadLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FManualDownloadLabel->setCursor(Qt::PointingHandCursor);
    FManualDownloadLabel->setVisible(true);
}

void TfrmWebUpdate::HideManualDownload()
{
    FManualDownloadLabel->setVisible(false);
}

void TfrmWebUpdate::ManualDownloadClick()
{
    Jorv::UI::SafeOpenUrl(QUrl(FUpdateURL));
}

void TfrmWebUpdate::SetDownloading(bool Value)
{
    // FDownloading and the button's caption change together here; a repeated value leaves caption
    // and progress bar alone.
    if (FDownloading == Value)
        return;
    FDownloading = Value;
    if (FDownloading) {
        FUpdateButton->SetCaption(WebUpdateText("Cancel"));
    } else {
        FUpdateButton->SetCaption(WebUpdateText("Download and Install"));
        FProgressBar->SetPosition(0);
    }
    // Paints the new caption at once, since the click handler goes straight on to the download
    // without returning to the event loop.
    FUpdateButton->repaint();
}

void TfrmWebUpdate::FUpdateButtonClick(QObject *)
{
    HideManualDownload();
    if (FDownloading) {
        // The button is Cancel while the download runs.
        FAborting = true;
        return;
    }
    // Clears a cancel left from an earlier run; otherwise the next download would start with its
    // abort flag already set.
    FAborting = false;
    TOutcome outcome = TOutcome::DownloadFailed;
    SetDownloading(true);
    try {
        outcome = DownloadAndVerify();
    } catch (...) {
        // Without this reset an exception would leave the window in the downloading state, where
        // closeEvent refuses to close it and the button only cancels.
        SetDownloading(false);
        FFileTextLabel->setText(WebUpdateText("Error downloading new version."));
        throw;
    }
    // Back to idle before the outcome is handled, so that Escape and the close button work
    // normally again if the window stays open.
    SetDownloading(false);
    switch (outcome) {
    case TOutcome::Aborted:
        FFileTextLabel->setText(WebUpdateText("Download aborted."));
        ShowManualDownload();
        break;
    case TOutcome::Verified:
        RunSetup();
        break;
    case TOutcome::DigestFailed:
        FFileTextLabel->setText(WebUpdateText("Setup file failed MD5 check!"));
        ShowManualDownload();
        break;
    case TOutcome::DownloadFailed:
        ShowError(WebUpdateText("Cannot download data!"));
        break;
    }
}

QString TfrmWebUpdate::SetupFolder()
{
    // One folder serves all downloads of this window. A failure below returns before the field is
    // set, so the next attempt tries again.
    if (!FSetupFolder.isEmpty())
        return FSetupFolder;
    const QString parent = UpdatesFolder();
    // mkpath also succeeds when the folder is already there; the permissions are therefore set on
    // an existing folder too.
    if (!QDir().mkpath(parent))
        return {};
    QFile::setPermissions(parent, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // mkdtemp makes a folder of a name no one could guess beforehand, for this user only.
    QByteArray pattern = QFile::encodeName(parent + u'/' + QString::fromLatin1(SetupFolderPattern));
    if (!mkdtemp(pattern.data()))
        return {};
    FSetupFolder = QFile::decodeName(pattern);
    return FSetupFolder;
}

QString TfrmWebUpdate::GetSetupFileName()
{
    const QString name = SetupName(FUpdateURL);
    if (name.isEmpty())
        return {};
    const QString folder = SetupFolder();
    if (folder.isEmpty())
        return {};
    return folder + u'/' + name;
}

TfrmWebUpdate::TOutcome TfrmWebUpdate::DownloadAndVerify()
{
    // Kept in the field because SignatureVerifies and RunSetup work on this same path afterwards.
    FFileName = GetSetupFileName();
    if (FFileName.isEmpty())
        return TOutcome::DownloadFailed;
    FFileTextLabel->setText(WebUpdateText("Downloading file %1").arg(FFileName));
    FFileTextLabel->repaint();
    Jorv::System::TDownloadCounts counts;
    if (!Jorv::System::GetUrlToFile(FUpdateURL, true, FFileName, FAborting, 80, counts,
                                    [this](qint64 Total, qint64 Downloaded) { WebUpdateDownload(Total, Downloaded); },
                                    [] { QCoreApplication::processEvents(); })) {
        // A failed transfer alone does not tell why; the flag separates the user's cancel, shown
        // in the status line, from an error, shown in a message box.
        return FAborting ? TOutcome::Aborted : TOutcome::DownloadFailed;
    }
    const QString expected = GetExpectedMD5();
    // An empty digest must not count as a match: it means that the digest file was not given, not
    // loaded or not in the expected form, and ends as DigestFailed.
    if (!expected.isEmpty() && expected == Jorv::System::FileMD5(FFileName))
        return TOutcome::Verified;
    return TOutcome::DigestFailed;
}

QString TfrmWebUpdate::GetExpectedMD5()
{
    if (FMD5URL.isEmpty())
        return {};
    QString text;
    Jorv::System::TDownloadCounts counts;
    if (!Jorv::System::GetUrlToString(FMD5URL, false, text, FAborting, 80, counts))
        return {};
    // The digest is the text before the first blank: "0123abcd  setup.run" gives "0123abcd". A
    // text without a blank is rejected whole.
    const qsizetype blank = text.indexOf(u' ');
    if (blank < 0)
        return {};
    return text.left(blank);
}

void TfrmWebUpdate::WebUpdateDownload(qint64 Total, qint64 Downloaded)
{
    // The bar counts in steps that fit its range.
    const qint64 scale = Total > INT_MAX ? Total / 1000000 + 1 : 1;
    // Byte counts up to INT_MAX are shown as they are. Beyond that both numbers are divided: a
    // Total of 3000000000 gives scale 3001 and a maximum of 999666, which fits an int.
    FProgressBar->SetMax(int(Total / scale));
    FProgressBar->SetPosition(double(Downloaded / scale));
    // The window stays alive: Cancel and Escape reach the abort flag from here.
    QCoreApplication::processEvents();
}

bool TfrmWebUpdate::SignatureVerifies()
{
    // The signature is collected in memory and not written beside the package. The buffer must be
    // open for writing before the transfer.
    QBuffer signature;
    signature.open(QIODevice::WriteOnly);
    Jorv::System::TDownloadCounts counts;
    // A signature that cannot be loaded is treated like one that does not verify: RunSetup refuses
    // to start the package.
    if (!Jorv::System::GetUrlToStream(FUpdateURL + QStringLiteral(".sig"), false, signature, FAborting, 80, counts))
        return false;
    return Jorv::System::VerifyFileSignature(FFileName, signature.data(), TrustedPublisherKey());
}

void TfrmWebUpdate::RunSetup()
{
    if (!Jorv::System::IsExecutableFile(FFileName)) {
        ShowError(WebUpdateText("Error downloading file!"));
        return;
    }
    if (!SignatureVerifies()) {
        ShowError(WebUpdateText("The setup file is not signed by a trusted publisher and will not be run."));
        return;
    }
    // The owner's execute permission is set only after both checks have passed, and must be there
    // before the launcher runs.
    QFile::setPermissions(FFileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const TSetupLauncher &launcher = setupLauncher();
    if (!(launcher ? launcher(FFileName) : StartDetached(FFileName))) {
        ShowError(WebUpdateText("Cannot execute setup!"));
        return;
    }
    // The main window closes once this window is gone, so that the package can replace
    // the program; a modal window would keep it open.
    QWidget *main = nullptr;
    if (const std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::UI::UxGuide())
        main = guide->GetMainForm();
    if (main && main != this)
        QTimer::singleShot(0, main, [main] { main->close(); });
    // Reached only after a successful start; each failure above returns early and leaves the
    // window open.
    done(Jorv::UI::mrOk);
}

void TfrmWebUpdate::ShowError(const QString &Message)
{
    Jorv::Controls::JorvMessageDlg(Message, Jorv::Controls::mtError, {Jorv::Controls::mbOK}, 0);
}

void TfrmWebUpdate::FEscapeActionExecute()
{
    // Only the flag is set, so the window stays open until the download has unwound; a further
    // Escape then closes it.
    if (FDownloading)
        FAborting = true;
    else
        done(Jorv::UI::mrCancel);
}

void TfrmWebUpdate::closeEvent(QCloseEvent *event)
{
    // The download's calls are still on the stack and use this window. Unlike Escape, closing does
    // not cancel the download; the request is simply dropped.
    if (FDownloading) {
        event->ignore();
        return;
    }
    TViewForm::closeEvent(event);
}

// Escape reaches here when no shortcut took it first: the same as the Escape action.
void TfrmWebUpdate::reject()
{
    if (FDownloading) {
        FAborting = true;
        return;
    }
    TViewForm::reject();
}

} // namespace Stelvane
