// The update window against a real HTTPS server: a package, its digest file and its
// detached signature made by openssl with a key the test makes, a launcher that records
// instead of starting, and a stand-in main window that must close only after a package
// that passed every check started.

#include "Common/UpdateCheck.h"
#include "Controls/Button.h"
#include "Controls/Labels.h"
#include "Controls/MessageDlg.h"
#include "System/WebUpdateTools.h"
#include "UI/UxGuideIntf.h"
#include "View/WebUpdate.h"

#include "HttpsTestServer.h"
#include "MessageAnswers.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Stelvane;
using namespace Qt::StringLiterals;

namespace {

bool RunOpenssl(const QStringList &arguments)
{
    QProcess openssl;
    openssl.start(u"openssl"_s, arguments);
    // False when openssl cannot be started, takes longer than a minute, crashes or returns an
    // error code, so a single check covers each of these.
    return openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

QByteArray ReadAll(const QString &name)
{
    QFile file(name);
    // A file that cannot be opened reads as empty, so callers that compare contents see a
    // difference rather than an error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString Package = u"StelvaneOrlSetup64.AppImage"_s;

class WebUpdateWindow : public testing::Test
{
protected:
    // Runs once for each suite built on this fixture, the two derived ones included, so each gets
    // its own server and keys.
    static void SetUpTestSuite()
    {
        Server = new THttpsTestServer;
        ASSERT_TRUE(Server->Running());
        Keys = new QTemporaryDir;
        // Both key pairs are valid, but only "publisher" is made the trusted one below. "other"
        // serves for a signature that is sound and still has to be refused.
        for (const QString &key : {u"publisher"_s, u"other"_s}) {
            ASSERT_TRUE(RunOpenssl({u"genpkey"_s, u"-algorithm"_s, u"ed25519"_s, u"-out"_s, Keys->filePath(key)}));
            ASSERT_TRUE(RunOpenssl({u"pkey"_s, u"-in"_s, Keys->filePath(key), u"-pubout"_s, u"-out"_s,
                                    Keys->filePath(key + u".pub"_s)}));
        }
        // The server's certificate is made known to the downloader. Without it the HTTPS
        // connection would be refused before any check of the package was reached.
        Jorv::System::SetDownloadCAFile(Server->CertFile());
        OverrideTrustedPublisherKey(ReadAll(Keys->filePath(u"publisher.pub"_s)));
    }
    static void TearDownTestSuite()
    {
        // Both overrides hold for the whole process, so they are lifted before the key folder and
        // the server go.
        OverrideTrustedPublisherKey({});
        Jorv::System::SetDownloadCAFile({});
        delete Keys;
        Keys = nullptr;
        delete Server;
        Server = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(FCache.isValid());
        FSavedCache = qgetenv("XDG_CACHE_HOME");
        // The download folder is looked for below this variable, so packages land in a temporary
        // folder and not in the user's cache.
        qputenv("XDG_CACHE_HOME", FCache.path().toLocal8Bit());
        // The launcher records the file and reports success, so the window goes on as if the setup
        // had started. It captures this fixture, which is why TearDown has to remove it.
        TfrmWebUpdate::SetSetupLauncher([this](const QString &FileName) {
            Started << FileName;
            return true;
        });
        FGuide = Jorv::UI::UxGuide();
        FSavedMain = FGuide ? FGuide->GetMainForm() : nullptr;
        if (FGuide)
            FGuide->SetMainForm(&MainWindow);
        MainWindow.show();
    }
    void TearDown() override
    {
        if (FGuide)
            FGuide->SetMainForm(FSavedMain);
        TfrmWebUpdate::SetSetupLauncher({});
        // A null value means the variable was not set at all, which differs from being set to an
        // empty text; each state is restored as it was.
        if (FSavedCache.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", FSavedCache);
    }

    // Puts a package below Folder on the server, with its digest file and a signature
    // made with the named key (none when empty).
    static void Publish(const QString &Folder, const QByteArray &Body, const QByteArray &DigestLine,
                        const QString &SignedBy)
    {
        const QString path = Folder + u'/' + Package;
        ASSERT_TRUE(Server->Put(path, Body));
        ASSERT_TRUE(Server->Put(path + u".md5"_s, DigestLine));
        // A signature from an earlier Publish to the same folder is removed first, or an unsigned
        // package could be served with an old one.
        QFile::remove(Server->Root() + u'/' + path + u".sig"_s);
        if (!SignedBy.isEmpty()) {
            // Signs the file as the server stores it, so the package has to be put there first.
            // The option -rawin hands openssl the whole content and not a digest of it.
            ASSERT_TRUE(RunOpenssl({u"pkeyutl"_s, u"-sign"_s, u"-inkey"_s, Keys->filePath(SignedBy), u"-rawin"_s,
                                    u"-in"_s, Server->Root() + u'/' + path, u"-out"_s,
                                    Server->Root() + u'/' + path + u".sig"_s}));
        }
    }
    static QByteArray Program(int size)
    {
        // The literal is split after \x7f because the E that follows is a hex digit and would be
        // read as part of the escape. The seven bytes are the start of an ELF file, enough to look
        // like a program; the rest is noise.
        QByteArray body("\x7f" "ELF\x02\x01\x01");
        // The fixed seed gives the same bytes on each run, so a failure can be repeated.
        QRandomGenerator random(5);
        while (body.size() < size)
            body += char(random.bounded(256));
        return body;
    }
    static QByteArray DigestLine(const QByteArray &Body, bool UpperCase = true)
    {
        const QByteArray hex = QCryptographicHash::hash(Body, QCryptographicHash::Md5).toHex();
        // The layout is the digest, two spaces, the file name and a line end. Upper case is the
        // default because the window accepts only that form, as the LowerCaseDigest case shows.
        return (UpperCase ? hex.toUpper() : hex) + "  " + Package.toLatin1() + "\n";
    }

    std::unique_ptr<TfrmWebUpdate> Window(const QString &PackageUrl, const QString &DigestUrl)
    {
        auto form = std::make_unique<TfrmWebUpdate>();
        // The addresses are written straight into the form's fields, so a test can point the
        // package and its digest at different places on the server.
        form->FUpdateURL = PackageUrl;
        form->FMD5URL = DigestUrl;
        form->show();
        return form;
    }

    static THttpsTestServer *Server;
    static QTemporaryDir *Keys;
    QStringList Started;
    QWidget MainWindow;
    QTemporaryDir FCache;
    QByteArray FSavedCache;
    std::shared_ptr<Jorv::UI::IUxGuide> FGuide;
    QWidget *FSavedMain = nullptr;
};

THttpsTestServer *WebUpdateWindow::Server = nullptr;
QTemporaryDir *WebUpdateWindow::Keys = nullptr;

struct TRefusal
{
    const char *Name;
    const char *Folder;
    bool Elf;
    bool UpperCaseDigest;
    // The key file that signs the package; empty leaves it without a signature.
    const char *SignedBy;
    const char *PackagePrefix; // how the server sends the package
    // Empty means that the line must still show the text of the running download, and that the
    // refusal comes as an error message.
    const char *Status;        // the status line afterwards, or
    const char *Error;         // the error shown
};

class UpdateRefusals : public WebUpdateWindow, public testing::WithParamInterface<TRefusal>
{};

TEST_P(UpdateRefusals, NothingStartsAndTheProgramStays)
{
    const TRefusal &c = GetParam();
    const QString folder = QString::fromLatin1(c.Folder);
    // Forty thousand times "x" lacks the ELF start, so this package fails although its digest and
    // signature are right.
    const QByteArray body = c.Elf ? Program(40000) : QByteArray(40000, 'x');
    Publish(folder, body, DigestLine(body, c.UpperCaseDigest), QString::fromLatin1(c.SignedBy));
    // The prefix goes in front of the package address only. The digest is served in the plain way,
    // so that in the chunked case the package download alone is at fault.
    auto form = Window(Server->Url(QString::fromLatin1(c.PackagePrefix) + u'/' + folder + u'/' + Package),
                       Server->Url(u'/' + folder + u'/' + Package + u".md5"_s));
    // Has to exist before the click, because messages come up while the click is being handled and
    // are collected in Shown.
    TMessageAnswers answers;
    form->UpdateButton()->click();
    if (*c.Status) {
        EXPECT_EQ(form->StatusLine()->text(), QString::fromUtf8(c.Status));
    } else {
        EXPECT_EQ(form->StatusLine()->text(), u"Downloading file "_s + form->FileName());
    }
    EXPECT_EQ(answers.Shown, *c.Error ? QStringList {QString::fromUtf8(c.Error)} : QStringList());
    EXPECT_TRUE(Started.isEmpty());
    EXPECT_TRUE(MainWindow.isVisible());
    EXPECT_TRUE(form->isVisible());
    // The button is back to its first caption, so the user can try again after a refusal.
    EXPECT_EQ(form->UpdateButton()->text(), u"Download and Install"_s);
}

// Each case spoils one thing and keeps the rest right, so the text shown tells which check stopped
// the package. A digest that does not match is reported in the status line without a message; the
// other refusals show one.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateRefusals,
    testing::Values(
        TRefusal {"LowerCaseDigest", "lower", true, false, "publisher", "", "Setup file failed MD5 check!", ""},
        TRefusal {"NotAProgram", "text", false, true, "publisher", "", "", "Error downloading file!"},
        TRefusal {"SignedByAnotherKey", "other", true, true, "other", "", "",
                  "The setup file is not signed by a trusted publisher and will not be run."},
        TRefusal {"Unsigned", "unsigned", true, true, "", "", "",
                  "The setup file is not signed by a trusted publisher and will not be run."},
        TRefusal {"NoContentLength", "chunked", true, true, "publisher", "/chunked", "", "Cannot download data!"}),
    [](const testing::TestParamInfo<TRefusal> &info) { return std::string(info.param.Name); });

TEST_F(WebUpdateWindow, AVerifiedPackageStartsOnceFromAPrivateFolderAndTheMainWindowCloses)
{
    const QByteArray body = Program(60000);
    Publish(u"good"_s, body, DigestLine(body), u"publisher"_s);
    auto form = Window(Server->Url(u"/good/"_s + Package), Server->Url(u"/good/"_s + Package + u".md5"_s));
    TMessageAnswers answers;
    form->UpdateButton()->click();
    EXPECT_TRUE(answers.Shown.isEmpty()) << answers.Shown.join(u'\n').toStdString();
    // An assertion that ends the test, since the lines below take the first entry of the list.
    ASSERT_EQ(Started.size(), 1);
    const QFileInfo started(Started.first());
    EXPECT_EQ(started.fileName(), Package);
    EXPECT_EQ(ReadAll(started.filePath()), body);
    EXPECT_TRUE(started.isExecutable());
    const QFileInfo folder(started.absolutePath());
    EXPECT_TRUE(folder.absoluteFilePath().startsWith(FCache.path() + u"/Stelvane/"_s));
    // Masks out the owner's rights and expects nothing to remain: neither the group nor others may
    // read, write or enter the folder, so no other ordinary user can exchange the package before
    // it starts.
    EXPECT_EQ(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                      | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
    EXPECT_EQ(form->result(), int(Jorv::UI::mrOk));
    // The main window goes once the update window is gone; the package stays.
    QCoreApplication::processEvents();
    // Checked only after the events were processed, because the main window closes through the
    // event loop and not within the click.
    EXPECT_FALSE(MainWindow.isVisible());
    EXPECT_TRUE(started.exists());
}

struct TInterruption
{
    const char *Name;
    bool ByEscape;
};

class UpdateInterruptions : public WebUpdateWindow, public testing::WithParamInterface<TInterruption>
{};

TEST_P(UpdateInterruptions, AbortTheDownloadAndRefuseToCloseMeanwhile)
{
    // Ten times the size used for the refusals, so that the download is still running when the
    // timer steps in.
    const QByteArray body = Program(400000);
    Publish(u"big"_s, body, DigestLine(body), u"publisher"_s);
    auto form = Window(Server->Url(u"/big/"_s + Package), Server->Url(u"/big/"_s + Package + u".md5"_s));
    bool refusedToClose = false;
    bool interrupted = false;
    QTimer interrupt;
    // An interval of zero fires whenever the event loop has nothing else to do. The click below
    // does not return until the download is over, so only a timer can act in the middle of it.
    interrupt.setInterval(0);
    QObject::connect(&interrupt, &QTimer::timeout, [&] {
        // Does nothing until the download has begun, and nothing after the one interruption,
        // though the timer keeps firing.
        if (interrupted || !form->Downloading())
            return;
        interrupted = true;
        form->close();
        // Noted at once, before the abort: afterwards the button no longer says "Cancel", so a
        // later check could not show that the window had refused to close.
        refusedToClose = form->isVisible() && form->UpdateButton()->text() == u"Cancel"_s;
        if (GetParam().ByEscape)
            QTest::keyClick(form.get(), Qt::Key_Escape);
        else
            form->UpdateButton()->click();
    });
    interrupt.start();
    form->UpdateButton()->click();
    interrupt.stop();
    EXPECT_TRUE(interrupted);
    EXPECT_TRUE(refusedToClose);
    EXPECT_EQ(form->StatusLine()->text(), u"Download aborted."_s);
    EXPECT_TRUE(form->ManualDownloadLink()->isVisible());
    EXPECT_TRUE(Started.isEmpty());
    // Fewer than the 400000 bytes arrived, so the transfer really stopped and was not just
    // reported as aborted.
    EXPECT_LT(QFileInfo(form->FileName()).size(), body.size());
    // Idle again: Escape now closes the window.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Ways, UpdateInterruptions,
                         testing::Values(TInterruption {"CancelButton", false}, TInterruption {"Escape", true}),
                         [](const testing::TestParamInfo<TInterruption> &info) { return std::string(info.param.Name); });

} // namespace
