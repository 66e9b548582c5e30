#include "Common/UpdateCheck.h"

#include "Common/MainViewModel.h"
#include "Common/WebWindows.h"
#include "Controls/MessageDlg.h"
#include "System/Logging.h"
#include "System/Version.h"
#include "System/Platform/TextRoutines.h"
#include "System/WebUpdateTools.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDateTime>
#include <QFile>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <functional>

namespace Stelvane {

namespace {

QString UpdateCheckText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

// The vendor's package key. Only the public half is here; the private one signs the
// packages elsewhere.
const char *const BuiltInPublisherKey = "-----BEGIN PUBLIC KEY-----\n"
                                        "MCowBQYDK2VwAyEAdgpY5uaDG/fL4z7E54VAzTlkig5pL7yWx9PMO8upboA=\n"
                                        "-----END PUBLIC KEY-----\n";

QMutex &overrideLock()
{
    static QMutex lock;
    return lock;
}

QString &siteOverride()
{
    static QString site;
    return site;
}

QByteArray &keyOverride()
{
    static QByteArray key;
    return key;
}

// Cleared by the worker as it ends, read by the main thread.
std::atomic<bool> versionCheckRunning = false;
// Set once the application is going: no worker hands anything over any more.
std::atomic<bool> applicationClosing = false;


// Runs Work on the main thread and waits for it; false when it raised or could not run.
bool RunOnMainThread(const std::function<void()> &Work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || applicationClosing.load())
        return false;
    bool done = false;
    const auto call = [&Work, &done] {
        // A hand-over that arrives as the program ends is let go unseen.
        if (applicationClosing.load())
            return;
        try {
            Work();
            done = true;
        } catch (const std::exception &e) {
            Jorv::System::TLogging::Log(QStringLiteral("Version check failed: ") + QString::fromUtf8(e.what()));
        } catch (...) {
            Jorv::System::TLogging::Log(QStringLiteral("Version check failed"));
        }
    };
    if (QThread::currentThread() == app->thread())
        call();
    else
        QMetaObject::invokeMethod(app, call, Qt::BlockingQueuedConnection);
    return done;
}

class TCheckVersionThread : public QThread
{
public:
    TCheckVersionThread(const QString &OldVersion, const TUpdateInfo &UpdateInfo, bool Silent)
        : FOldVersion(OldVersion)
        , FUpdateInfo(UpdateInfo)
        , FSilent(Silent)
    {}

protected:
    void run() override
    {
        try {
            FNewVersion = FetchLatestVersionText(FUpdateInfo.UrlVersion);
            if (RunOnMainThread([this] { ShowVersionCheckResult(FOldVersion, FNewVersion, FSilent, FUpdateInfo); }))
                RunOnMainThread([] {
                    SetLastUpdateCheck(QDateTime::currentDateTime());
                    versionCheckRunning = false;
                });
        } catch (...) {
            // A check that fails says nothing; the next one tries again.
        }
        versionCheckRunning = false;
    }

private:
    QString FOldVersion;
    QString FNewVersion;
    TUpdateInfo FUpdateInfo;
    bool FSilent;
};

} // namespace

QString StelvaneCompanyName()
{
    return QStringLiteral("Stelvane");
}

QString StelvaneHomePage()
{
    return QStringLiteral("https://stelvane.org");
}

QString StelvaneDownloadSite()
{
    QMutexLocker locker(&overrideLock());
    return siteOverride().isEmpty() ? QStringLiteral("https://download.stelvane.org") : siteOverride();
}

QByteArray TrustedPublisherKey()
{
    QMutexLocker locker(&overrideLock());
    return keyOverride().isEmpty() ? QByteArray(BuiltInPublisherKey) : keyOverride();
}

void OverrideDownloadSite(const QString &Site)
{
    QMutexLocker locker(&overrideLock());
    siteOverride() = Site;
}

void OverrideTrustedPublisherKey(const QByteArray &PublicKeyPem)
{
    QMutexLocker locker(&overrideLock());
    keyOverride() = PublicKeyPem;
}

int TakeVersionNumber(QString &Text)
{
    const qsizetype dot = Text.indexOf(u'.');
    const QString number = dot < 0 ? Text : Text.left(dot);
    Text = dot < 0 ? QString() : Text.mid(dot + 1);
    bool ok = false;
    const int value = number.toInt(&ok, 10);
    return ok ? value : 0;
}

TVersion ParseVersionText(const QString &Text)
{
    TVersion version;
    version.FValue = Jorv::System::Trim(Text);
    QString rest = version.FValue;
    version.FMajor = TakeVersionNumber(rest);
    version.FMinor = TakeVersionNumber(rest);
    version.FRelease = TakeVersionNumber(rest);
    version.FBuild = TakeVersionNumber(rest);
    return version;
}

int CompareVersions(const QString &A, const QString &B)
{
    const TVersion a = ParseVersionText(A);
    const TVersion b = ParseVersionText(B);
    // Compared rather than subtracted: the difference of two large parts would overflow.
    const auto compare = [](int x, int y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if (const int major = compare(a.FMajor, b.FMajor))
        return major;
    if (const int minor = compare(a.FMinor, b.FMinor))
        return minor;
    if (const int release = compare(a.FRelease, b.FRelease))
        return release;
    return compare(a.FBuild, b.FBuild);
}

QString FetchLatestVersionText(const QString &Url)
{
    QString text;
    std::atomic<bool> abort = false;
    Jorv::System::TDownloadCounts counts;
    QBuffer body;
    body.open(QIODevice::WriteOnly);
    // A program that is going does not wait for a slow server.
    if (!Jorv::System::GetUrlToStream(Url, false, body, abort, 80, counts, {}, [&abort] {
            if (applicationClosing.load())
                abort = true;
        }))
        return {};
    text = QString::fromUtf8(body.data());
    return Jorv::System::Trim(text);
}

void ShowVersionCheckResult(const QString &OldVersion, const QString &NewVersion, bool Silent,
                            const TUpdateInfo &UpdateInfo)
{
    using namespace Jorv::Controls;
    if (NewVersion.isEmpty()) {
        if (!Silent)
            JorvMessageDlg(UpdateCheckText("Could not connect to %1. Please check your Internet connection.")
                               .arg(UpdateInfo.UrlHomePage),
                           mtWarning, {mbOK}, 0);
        return;
    }
    if (CompareVersions(OldVersion, NewVersion) < 0) {
        ShowUpdateWindow(Silent, OldVersion, NewVersion, UpdateInfo);
        return;
    }
    if (!Silent)
        JorvMessageDlg(UpdateCheckText("You are running the most recent version of") + u' ' + UpdateInfo.ProductName
                           + QStringLiteral(": ") + OldVersion + u'.',
                       mtInformation, {mbOK}, 0);
}

void ShowUpdateWindow(bool, const QString &OldVersion, const QString &NewVersion, const TUpdateInfo &UpdateInfo)
{
    const auto &show = WebWindows().ShowUpdateWindow;
    if (!show)
        return;
    show(UpdateInfo, OldVersion, NewVersion);
}

bool DebuggerAttached()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // A file of /proc tells no size, so it is read to its end rather than up to one.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("TracerPid:"))
            return line.mid(10).trimmed().toLongLong() != 0;
    return false;
}

bool VersionCheckRunning()
{
    return versionCheckRunning.load();
}

bool StartVersionCheck(const QString &OldVersion, const TUpdateInfo &UpdateInfo, bool Silent)
{
    if ((Silent && DebuggerAttached()) || versionCheckRunning.load())
        return false;
    static QPointer<TCheckVersionThread> runningCheck;
    static const bool watchingTheEnd = [] {
        // As the program ends, a check still under way gives up its download and is
        // waited for a moment, so that no thread outlives what it uses.
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, [] {
                applicationClosing = true;
                if (TCheckVersionThread *thread = runningCheck.data()) {
                    // A hand-over the worker waits on is served (and let go) meanwhile.
                    const QDeadlineTimer deadline(5000);
                    while (!thread->wait(QDeadlineTimer(20)) && !deadline.hasExpired())
                        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
                    if (thread->isFinished())
                        delete thread;
                }
            });
        return true;
    }();
    (void)watchingTheEnd;
    versionCheckRunning = true;
    auto *thread = new TCheckVersionThread(OldVersion, UpdateInfo, Silent);
    runningCheck = thread;
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return true;
}

void CheckForUpdates(bool silent, const TUpdateInfo &info)
{
    StartVersionCheck(Jorv::System::FileVersionInfo(QCoreApplication::applicationFilePath()).FileVersion(), info,
                      silent);
}

} // namespace Stelvane
