#include "System/RegFileType.h"

#include "System/Platform/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamWriter>

#include <algorithm>
#include <QCoreApplication>

// File associations of the current user, the freedesktop way. What an association of
// the registry holds maps onto three files under $XDG_DATA_HOME, each named after
// what it stands for so that one can go without the others:
//   the extension's key      mime/packages/stelvane-ext-<ext>.xml    (glob *.ext)
//   the program id's key     mime/packages/stelvane-type-<progid>.xml (the description)
//   icon and open command    applications/stelvane-<progid>.desktop
// and the desktop entry is made the type's default with xdg-mime, which writes where
// the user's desktop looks. Every file is written only when its content differs, and the
// caches are rebuilt only after a change, so registering an unchanged association
// touches nothing.
//
// The extension's glob carries a weight above the default: the user asked for these
// files to open here, which should win over a type that the system already knows by
// the same extension.
//
// Names become parts of file names, globs and MIME types, so only letters A to Z,
// digits, "_" and "-" (and "." inside a program id) are accepted. The program's path
// goes into Exec quoted and escaped by the desktop-entry rules, whatever it holds.
// The tools run from argument lists; no shell sees any of it.

namespace Jorv::System {

namespace {

constexpr int ToolTimeoutMs = 60'000;

QString dataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString mimeFolder()
{
    return dataHome() + QStringLiteral("/mime");
}

QString applicationsFolder()
{
    return dataHome() + QStringLiteral("/applications");
}

QString extensionPackage(const QString &extension)
{
    return mimeFolder() + QStringLiteral("/packages/stelvane-ext-%1.xml").arg(extension);
}

QString typePackage(const QString &progId)
{
    return mimeFolder() + QStringLiteral("/packages/stelvane-type-%1.xml").arg(progId);
}

QString desktopId(const QString &progId)
{
    return QStringLiteral("stelvane-%1.desktop").arg(progId);
}

bool consistsOf(const QString &name, QStringView extra)
{
    return std::all_of(name.begin(), name.end(), [extra](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
               || extra.contains(c);
    });
}

// The extension without dots, in lower case; empty when nothing is left.
QString plainExtension(const QString &extension)
{
    return QString(extension).remove(u'.').toLower();
}

void checkName(const QString &name, const QString &what, QStringView extra)
{
    if (!consistsOf(name, extra)) {
        throw Exception(QCoreApplication::translate("Stelvane", "\"%1\" cannot be used as %2: use only letters A to Z, "
                                       "digits and the characters %3")
                            .arg(name, what, extra.toString()));
    }
}

QByteArray mimePackage(const QString &mimeType, const QString &comment, const QString &glob)
{
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    writer.writeStartElement(QStringLiteral("mime-info"));
    writer.writeStartElement(QStringLiteral("mime-type"));
    writer.writeAttribute(QStringLiteral("type"), mimeType);
    if (!comment.isEmpty())
        writer.writeTextElement(QStringLiteral("comment"), comment);
    if (!glob.isEmpty()) {
        writer.writeEmptyElement(QStringLiteral("glob"));
        writer.writeAttribute(QStringLiteral("pattern"), glob);
        writer.writeAttribute(QStringLiteral("weight"), QStringLiteral("60"));
    }
    writer.writeEndDocument();
    return xml;
}

// A value of a desktop entry: backslashes and line breaks escaped.
QString escapedValue(const QString &value)
{
    QString out;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        default: out += c; break;
        }
    }
    if (out.startsWith(u' '))
        out.replace(0, 1, QLatin1String("\\s"));
    return out;
}

// The program as the one argument of an Exec line, quoted when it holds a character
// that the Exec rules reserve.
QString execArgument(const QString &program)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    const bool quote = std::any_of(program.begin(), program.end(),
                                   [](QChar c) { return reserved.contains(c); });
    QString argument;
    if (quote) {
        argument += u'"';
        for (const QChar c : program) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                argument += u'\\';
            argument += c;
        }
        argument += u'"';
    } else {
        argument = program;
    }
    return argument.replace(u'%', QLatin1String("%%"));
}

QByteArray desktopEntry(const QString &name, const QString &icon, const QString &program,
                        const QString &mimeType)
{
    QString entry = QStringLiteral("[Desktop Entry]\nType=Application\n");
    entry += QStringLiteral("Name=%1\n").arg(escapedValue(name));
    entry += QStringLiteral("Exec=%1\n").arg(escapedValue(execArgument(program) + QStringLiteral(" %f")));
    if (!icon.isEmpty())
        entry += QStringLiteral("Icon=%1\n").arg(escapedValue(icon));
    entry += QStringLiteral("MimeType=%1;\nNoDisplay=true\nTerminal=false\n").arg(mimeType);
    return entry.toUtf8();
}

// Answers whether the file had to be written.
bool writeIfChanged(const QString &fileName, const QByteArray &content)
{
    QFile current(fileName);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == content)
        return false;
    current.close();
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        throw EInOutError(
            QCoreApplication::translate("Stelvane", "Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    }
    return true;
}

QString runTool(const QString &program, const QStringList &arguments, const QString &package)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(ToolTimeoutMs)) {
        throw Exception(QCoreApplication::translate("Stelvane", "Cannot run %1 (%2): install the package %3")
                            .arg(program, process.errorString(), package));
    }
    if (!process.waitForFinished(ToolTimeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        throw Exception(QCoreApplication::translate("Stelvane", "%1 %2 failed: %3")
                            .arg(program, arguments.join(u' '),
                                 QString::fromLocal8Bit(process.readAllStandardError()).trimmed()));
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

void updateMimeDatabase()
{
    runTool(QStringLiteral("update-mime-database"), {mimeFolder()}, QStringLiteral("shared-mime-info"));
}

} // namespace

void RegisterFileType(const QString &extension, const QString &progId,
                      const QString &description, const QString &icon, const QString &command)
{
    const QString ext = plainExtension(extension);
    if (ext.isEmpty() || command.isEmpty())
        return;
    checkName(ext, QStringLiteral("a file extension"), u"_-");
    const QString id = progId.isEmpty() ? ext + QStringLiteral("_auto_file") : progId.toLower();
    checkName(id, QStringLiteral("a program id"), u"_-.");
    const QString mimeType = QStringLiteral("application/x-") + id;

    bool mimeChanged = writeIfChanged(extensionPackage(ext),
                                      mimePackage(mimeType, {}, QStringLiteral("*.") + ext));
    mimeChanged |= writeIfChanged(typePackage(id), mimePackage(mimeType, description, {}));
    const QString application = desktopId(id);
    const bool desktopChanged =
        writeIfChanged(applicationsFolder() + u'/' + application,
                       desktopEntry(description.isEmpty() ? id : description, icon, command, mimeType));

    if (mimeChanged)
        updateMimeDatabase();
    if (desktopChanged) {
        runTool(QStringLiteral("update-desktop-database"), {applicationsFolder()},
                QStringLiteral("desktop-file-utils"));
    }
    const QString xdgMime = QStringLiteral("xdg-mime");
    const QString xdgUtils = QStringLiteral("xdg-utils");
    if (runTool(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), mimeType}, xdgUtils)
        != application) {
        runTool(xdgMime, {QStringLiteral("default"), application, mimeType}, xdgUtils);
    }
}

void UnregisterFileType(const QString &extension)
{
    const QString ext = plainExtension(extension);
    if (ext.isEmpty() || !consistsOf(ext, u"_-"))
        return;
    QFile package(extensionPackage(ext));
    if (!package.exists())
        return;
    if (!package.remove()) {
        throw EInOutError(QCoreApplication::translate("Stelvane", "Cannot delete file \"%1\". %2")
                              .arg(package.fileName(), package.errorString()));
    }
    updateMimeDatabase();
}

} // namespace Jorv::System
