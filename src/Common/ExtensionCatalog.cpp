/*
 * Turns catalogue JSON into entries and keeps the user's stored copy up to date. Loading from a
 * file ends in LoadFromText, which checks the document, replaces the entries and keeps one
 * TCatalogEntry per named object. Load prefers the user copy and falls back to the shipped one.
 * Refresh downloads, tries the text on a separate catalogue, saves it and only then loads it here,
 * so the entries in memory change after the new copy is on disk.
 */
#include "Common/ExtensionCatalog.h"

#include "System/StelvaneFolders.h"
#include "System/Platform/TextRoutines.h"
#include "System/WebUpdateTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSaveFile>

#include <atomic>
#include <cmath>
#include <exception>

namespace Stelvane {

namespace {

QString CatalogText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

// The text of any JSON value: a string as it is, a number without a needless fraction,
// true and false as words, an array or an object as compact JSON; null is empty.
QString JsonValueText(const QJsonValue &Value)
{
    switch (Value.type()) {
    case QJsonValue::String:
        return Value.toString();
    case QJsonValue::Double: {
        const double number = Value.toDouble();
        // Doubles hold whole numbers exactly below 2^53, so such a value prints as an integer: 3.0
        // gives "3". Other numbers get 17 significant digits, enough to read the same double back:
        // 0.1 gives "0.10000000000000001".
        if (number == double(qint64(number)) && std::abs(number) < 9007199254740992.0)
            return QString::number(qint64(number));
        return QString::number(number, 'g', 17);
    }
    case QJsonValue::Bool:
        return Value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(Value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(Value.toObject()).toJson(QJsonDocument::Compact));
    // A missing member arrives as Undefined and ends here with null, so an absent field reads as
    // empty text and needs no check in the callers.
    default:
        return {};
    }
}

QString MemberText(const QJsonObject &Entry, const char *Name)
{
    return JsonValueText(Entry.value(QLatin1String(Name)));
}


} // namespace

// ---- one entry

TCatalogEntry::TCatalogEntry(const QJsonObject &Entry)
    : FId(MemberText(Entry, "id"))
    , FName(MemberText(Entry, "name"))
    , FSummary(MemberText(Entry, "summary"))
    , FPublisher(MemberText(Entry, "publisher"))
    , FLicense(MemberText(Entry, "license"))
    , FLicenseNote(MemberText(Entry, "licenseNote"))
    , FHomepage(MemberText(Entry, "homepage"))
    , FDownloadPage(MemberText(Entry, "downloadPage"))
    , FFileName(MemberText(Entry, "fileName"))
    , FEntryPoint(MemberText(Entry, "entryPoint"))
    , FNotes(MemberText(Entry, "notes"))
{
    // Without an array the three flags keep their false defaults, and PlatformText then answers
    // "none".
    const QJsonValue platforms = Entry.value(QLatin1String("platforms"));
    if (!platforms.isArray())
        return;
    for (const QJsonValue &platform : platforms.toArray()) {
        // Unknown tokens are passed over, so a catalogue may list further platforms without making
        // the entry fail.
        const QString token = JsonValueText(platform).toLower();
        if (token == QLatin1String("win32"))
            FWin32 = true;
        else if (token == QLatin1String("win64"))
            FWin64 = true;
        else if (token == QLatin1String("linux-x86_64"))
            FLinuxX64 = true;
    }
}

QString TCatalogEntry::OwnBuildText()
{
    return CatalogText("Linux x86-64");
}

// The program's own build comes first whatever the order in the file: ["win32", "linux-x86_64"]
// gives "Linux x86-64, Windows 32-bit".
QString TCatalogEntry::PlatformText() const
{
    QStringList builds;
    if (FLinuxX64)
        builds << OwnBuildText();
    if (FWin64)
        builds << CatalogText("Windows 64-bit");
    if (FWin32)
        builds << CatalogText("Windows 32-bit");
    return builds.isEmpty() ? CatalogText("none") : builds.join(QStringLiteral(", "));
}

QString TCatalogEntry::PageToOpen() const
{
    return FDownloadPage.isEmpty() ? FHomepage : FDownloadPage;
}

// ---- the catalogue

QString TExtensionCatalog::ShippedFileName()
{
    // The name is appended directly, so the folder must come with its trailing separator; the same
    // holds for UserFileName.
    return Jorv::System::GetCommonDataFolder() + QStringLiteral("Data/extensions.json");
}

QString TExtensionCatalog::UserFileName()
{
    return Jorv::System::GetUserDataFolder() + QStringLiteral("extensions.json");
}

bool TExtensionCatalog::LoadFromText(const QString &Text, QString &Error)
{
    Error.clear();
    QString body = Text;
    if (body.startsWith(QChar(0xFEFF)))
        body.remove(0, 1);
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        Error = CatalogText("The extension catalogue is not valid JSON.");
        return false;
    }
    const QJsonObject root = document.object();
    const QJsonValue extensions = root.value(QLatin1String("extensions"));
    if (!extensions.isArray() || extensions.toArray().isEmpty()) {
        Error = CatalogText("The extension catalogue has no entries.");
        return false;
    }
    // From here on the old entries are gone, and references obtained from Items() dangle. The
    // checks above return before this point so that unusable text leaves the catalogue as it was.
    FItems.clear();
    FUpdated = JsonValueText(root.value(QLatin1String("updated")));
    for (const QJsonValue &element : extensions.toArray()) {
        if (!element.isObject())
            continue;
        auto entry = std::make_unique<TCatalogEntry>(element.toObject());
        // An entry without a name is dropped silently; the load still succeeds as long as one
        // named entry remains.
        if (!entry->Name().isEmpty())
            FItems.push_back(std::move(entry));
    }
    if (FItems.empty()) {
        Error = CatalogText("The extension catalogue has no entries.");
        return false;
    }
    return true;
}

bool TExtensionCatalog::LoadFromFile(const QString &AFileName, QString &Error)
{
    Error.clear();
    if (!QFileInfo::exists(AFileName)) {
        Error = CatalogText("The extension catalogue file was not found: %1").arg(AFileName);
        return false;
    }
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Error = file.errorString();
        return false;
    }
    QStringList lines;
    // Text mode turns CR LF into LF, and the lines are joined again with CR LF, so LoadFromText
    // sees the same line ends whichever kind the file has. JSON strings cannot contain raw line
    // breaks, so no value changes.
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        lines << QString::fromUtf8(line);
    }
    if (file.error() != QFileDevice::NoError) {
        Error = file.errorString();
        return false;
    }
    return LoadFromText(lines.join(QStringLiteral("\r\n")), Error);
}

bool TExtensionCatalog::Load()
{
    return Load(UserFileName(), ShippedFileName());
}

bool TExtensionCatalog::Load(const QString &UserFile, const QString &ShippedFile)
{
    QString error;
    // The reason a user copy failed is not passed on. The shipped file then replaces whatever the
    // first attempt left, including an emptied list.
    if (QFileInfo::exists(UserFile) && LoadFromFile(UserFile, error))
        return true;
    return LoadFromFile(ShippedFile, error);
}

bool TExtensionCatalog::Refresh(const QString &Url, QString &Error)
{
    Error.clear();
    QString text;
    try {
        std::atomic<bool> abort = false;
        Jorv::System::TDownloadCounts counts;
        const bool fetched = Jorv::System::GetUrlToString(Url, false, text, abort, 80, counts);
        // A blank answer counts as a failed download, so the user reads about the address and not
        // about invalid JSON.
        if (!fetched || Jorv::System::Trim(text).isEmpty()) {
            Error = CatalogText("The extension catalogue could not be downloaded from %1").arg(Url);
            return false;
        }
    } catch (const std::exception &e) {
        Error = QString::fromUtf8(e.what());
        return false;
    }

    // The trial load goes into a separate object because LoadFromText can empty the catalogue it
    // works on when no entry has a name.
    TExtensionCatalog check;
    if (!check.LoadFromText(text, Error))
        return false;

    const QString fileName = UserFileName();
    const auto saveFailed = [&Error](const QString &Reason) {
        Error = CatalogText("The extension catalogue was downloaded but could not be saved: %1").arg(Reason);
        return false;
    };
    // mkpath also succeeds when the folder already exists, so this fails only when the folder
    // cannot be made.
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath()))
        return saveFailed(CatalogText("The folder %1 could not be created.").arg(QFileInfo(fileName).absolutePath()));
    QString body = text;
    // The mark is removed here because one is written in front of the bytes below; otherwise the
    // stored file would start with two.
    if (body.startsWith(QChar(0xFEFF)))
        body.remove(0, 1);
    // CR LF stands first in the pattern so that the pair counts as one break. "a\r\nb\n" splits
    // into "a", "b" and an empty last piece, which the loop drops, and is stored as "a\r\nb\r\n".
    const QStringList lines = body.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    QByteArray bytes("\xEF\xBB\xBF");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The final line end of the text is the file's own.
        if (i == lines.size() - 1 && lines[i].isEmpty() && i > 0)
            break;
        bytes += lines[i].toUtf8();
        bytes += "\r\n";
    }
    // Written aside and then put in place, so that a failed write keeps the copy there was.
    QSaveFile file(fileName);
    // The order matters: commit puts the file in place only after every byte was accepted. On an
    // earlier failure the QSaveFile is destroyed uncommitted and discards what it wrote.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return saveFailed(file.errorString());

    // The same text has passed the trial load above, so this only brings the entries in memory in
    // line with the stored copy.
    return LoadFromText(text, Error);
}

} // namespace Stelvane
