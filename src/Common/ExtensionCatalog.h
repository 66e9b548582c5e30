#pragma once

// The extension catalogue: the vendor's list of known SQLite extensions ("extensions.json")
// with where to get each and what to look for on disk. A copy comes with the program in
// the common data folder; a refresh from the update server is stored per user and is
// preferred from then on. The program never downloads an extension itself.
//
// The file is a JSON object (UTF-8, a byte-order mark allowed) with "updated" and an
// "extensions" array of objects; string members are read by exact name, a member of
// another type gives its value's text, and "platforms" is an array of build tokens
// compared without case ("linux-x86_64" is this program's own).

#include <QString>

#include <memory>
#include <vector>

class QJsonObject;

namespace Stelvane {

class TCatalogEntry
{
public:
    explicit TCatalogEntry(const QJsonObject &Entry);

    const QString &Id() const { return FId; }
    const QString &Name() const { return FName; }
    const QString &Summary() const { return FSummary; }
    const QString &Publisher() const { return FPublisher; }
    const QString &License() const { return FLicense; }
    const QString &LicenseNote() const { return FLicenseNote; }
    const QString &Homepage() const { return FHomepage; }
    const QString &DownloadPage() const { return FDownloadPage; }
    const QString &FileName() const { return FFileName; }
    const QString &EntryPoint() const { return FEntryPoint; }
    const QString &Notes() const { return FNotes; }
    bool Win32() const { return FWin32; }
    bool Win64() const { return FWin64; }
    bool LinuxX64() const { return FLinuxX64; }

    // Whether there is a build this program can load: 64-bit Linux on x86.
    bool RunsHere() const { return FLinuxX64; }
    // The builds listed, for the user: "Linux x86-64", "Windows 64-bit", "Windows 32-bit"
    // joined by ", ", or "none".
    QString PlatformText() const;
    // The page Download Page opens: the download page, or the home page without one.
    QString PageToOpen() const;

    // The text of this build, as the architecture note names it.
    static QString OwnBuildText();

private:
    QString FId;
    QString FName;
    QString FSummary;
    QString FPublisher;
    QString FLicense;
    QString FLicenseNote;
    QString FHomepage;
    QString FDownloadPage;
    QString FFileName;
    QString FEntryPoint;
    QString FNotes;
    bool FWin32 = false;
    bool FWin64 = false;
    bool FLinuxX64 = false;
};

class TExtensionCatalog
{
public:
    qsizetype Count() const { return qsizetype(FItems.size()); }
    const TCatalogEntry &Items(qsizetype Index) const { return *FItems[size_t(Index)]; }
    const QString &Updated() const { return FUpdated; }

    // The copy that comes with the program, and the refreshed one of this user.
    static QString ShippedFileName();
    static QString UserFileName();

    // Each sets Error first to empty; on failure Error says what went wrong and the
    // entries stay as they were, apart from a list without a named entry, which
    // empties the catalogue.
    bool LoadFromText(const QString &Text, QString &Error);
    bool LoadFromFile(const QString &AFileName, QString &Error);
    // The user copy when it exists and loads, otherwise the shipped one.
    bool Load();
    // The same with other files in the two places, for the tests.
    bool Load(const QString &UserFile, const QString &ShippedFile);
    // Downloads the catalogue at Url, checks it, stores it as the user copy and loads
    // it. A download that does not load leaves the catalogue and the stored copy alone.
    bool Refresh(const QString &Url, QString &Error);

private:
    std::vector<std::unique_ptr<TCatalogEntry>> FItems;
    QString FUpdated;
};

} // namespace Stelvane
