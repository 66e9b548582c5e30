#pragma once

// The version check: whether the vendor offers a newer version than the running one.
// A check runs on a worker thread of its own, one at a time; it reads the version file
// from the update server and hands the outcome to the main thread by blocking calls:
// the offer of the update window when the server's version is newer, otherwise, for a
// check the user asked for, a message that nothing is new or that the server could not
// be reached. A silent (automatic) check says nothing unless a newer version exists,
// and does not run at all while a debugger or tracer is attached.

#include <QByteArray>
#include <QString>

namespace Stelvane {

struct TUpdateInfo
{
    QString CompanyName;
    QString ProductName;
    QString UrlHomePage;
    QString UrlVersion;
    QString UrlInstaller;
    QString UrlMD5;
};

// The vendor's name, home page and download site, fixed at build time.
QString StelvaneCompanyName();
QString StelvaneHomePage();
QString StelvaneDownloadSite();

// The public key that signs the vendor's packages (PEM), built into the program.
QByteArray TrustedPublisherKey();

// For the program's own tests only (through its test hooks): another update server and
// another publisher key. Empty puts the built-in one back.
void OverrideDownloadSite(const QString &Site);
void OverrideTrustedPublisherKey(const QByteArray &PublicKeyPem);

// A version as up to four dot-separated numbers, major first; missing or unreadable
// parts are 0.
struct TVersion
{
    QString FValue;
    int FMinor = 0;
    int FRelease = 0;
    int FMajor = 0;
    int FBuild = 0;
};

// The number before the first dot (0 when it is none), taken with the dot from Text.
int TakeVersionNumber(QString &Text);
TVersion ParseVersionText(const QString &Text);
// Negative when A is older than B, 0 when equal; numbers, not texts, are compared.
int CompareVersions(const QString &A, const QString &B);

// The version file's text, trimmed; empty when the download failed.
QString FetchLatestVersionText(const QString &Url);
// The outcome, on the main thread.
void ShowVersionCheckResult(const QString &OldVersion, const QString &NewVersion, bool Silent,
                            const TUpdateInfo &UpdateInfo);
void ShowUpdateWindow(bool Silent, const QString &OldVersion, const QString &NewVersion, const TUpdateInfo &UpdateInfo);

// Whether a debugger or tracer is attached to this process.
bool DebuggerAttached();
// Whether a check is under way; while it is, every further request is ignored.
bool VersionCheckRunning();

// Starts a check against OldVersion unless one runs, or Silent and a debugger is
// attached; answers whether it started.
bool StartVersionCheck(const QString &OldVersion, const TUpdateInfo &UpdateInfo, bool Silent);
// The same against the running executable's file version.
void CheckForUpdates(bool silent, const TUpdateInfo &info);

} // namespace Stelvane
