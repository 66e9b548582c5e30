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

QString mimeTypeOf(const QString &progId)
{
    return QStringLiteral("application/x-") + progId.toLower();
}

QString userMimeAppsList()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mimeapps.list");
}

QStringList readLines(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n');
}

// The desktop entries of the type's line in the section, first first.
QStringList defaultApplications(const QString &fileName, const QString &mimeType,
                                QLatin1String section = QLatin1String("[Default Applications]"))
{
    bool inDefaults = false;
    for (const QString &raw : readLines(fileName)) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            inDefaults = line == section;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (inDefaults && equals > 0 && line.left(equals).trimmed() == mimeType)
            return line.mid(equals + 1).split(u';', Qt::SkipEmptyParts);
    }
    return {};
}

// A desktop entry's value with its escapes undone.
QString unescapedValue(const QString &value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\' || i + 1 >= value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i].unicode()) {
        case u's': out += u' '; break;
        case u'n': out += u'\n'; break;
        case u't': out += u'\t'; break;
        case u'r': out += u'\r'; break;
        default: out += value[i]; break;
        }
    }
    return out;
}

// The program an Exec line starts: its first argument, quoted or bare.
QString execProgram(const QString &exec)
{
    QString program;
    qsizetype i = 0;
    if (exec.startsWith(u'"')) {
        for (i = 1; i < exec.size() && exec[i] != u'"'; ++i) {
            if (exec[i] == u'\\' && i + 1 < exec.size())
                ++i;
            program += exec[i];
        }
    } else {
        const qsizetype blank = exec.indexOf(u' ');
        program = blank < 0 ? exec : exec.left(blank);
    }
    return program.replace(QLatin1String("%%"), QLatin1String("%"));
}

QString desktopEntryValue(const QString &fileName, const QString &key)
{
    bool inEntry = false;
    for (const QString &raw : readLines(fileName)) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (inEntry && equals > 0 && line.left(equals).trimmed() == key)
            return unescapedValue(line.mid(equals + 1).trimmed());
    }
    return {};
}

// Takes the desktop entry out of every line of the user's list that names it; a line
// left empty goes. Answers whether the file changed.
bool removeFromMimeAppsList(const QString &application)
{
    const QString fileName = userMimeAppsList();
    const QStringList lines = readLines(fileName);
    QStringList kept;
    bool changed = false;
    for (const QString &line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0 || line.trimmed().startsWith(u'[')) {
            kept.append(line);
            continue;
        }
        QStringList entries = line.mid(equals + 1).trimmed().split(u';', Qt::SkipEmptyParts);
        if (entries.removeAll(application) == 0) {
            kept.append(line);
            continue;
        }
        changed = true;
        if (!entries.isEmpty())
            kept.append(line.left(equals + 1) + entries.join(u';') + u';');
    }
    if (changed)
        writeIfChanged(fileName, kept.join(u'\n').toUtf8());
    return changed;
}

void removeFile(const QString &fileName)
{
    QFile file(fileName);
    if (file.exists() && !file.remove()) {
        throw EInOutError(QCoreApplication::translate("Stelvane", "Cannot delete file \"%1\". %2")
                              .arg(fileName, file.errorString()));
    }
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

void UnregisterFileTypeProgram(const QString &progId)
{
    const QString id = progId.toLower();
    if (id.isEmpty() || !consistsOf(id, u"_-."))
        return;
    const QString package = typePackage(id);
    const QString entry = applicationsFolder() + u'/' + desktopId(id);
    const bool hadPackage = QFile::exists(package);
    const bool hadEntry = QFile::exists(entry);
    removeFile(package);
    removeFile(entry);
    removeFromMimeAppsList(desktopId(id));
    if (hadPackage)
        updateMimeDatabase();
    if (hadEntry) {
        runTool(QStringLiteral("update-desktop-database"), {applicationsFolder()},
                QStringLiteral("desktop-file-utils"));
    }
}

bool FileTypeProgramExists(const QString &progId)
{
    const QString id = progId.toLower();
    if (id.isEmpty() || !consistsOf(id, u"_-."))
        return false;
    return QFile::exists(typePackage(id)) || QFile::exists(applicationsFolder() + u'/' + desktopId(id));
}

QStringList FileTypeExtensions(const QString &progId)
{
    // globs2, which update-mime-database writes: "weight:type:glob[:flags]" lines.
    const QString mimeType = mimeTypeOf(progId);
    QStringList extensions;
    for (const QString &line : readLines(mimeFolder() + QStringLiteral("/globs2"))) {
        if (line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u':');
        if (fields.size() < 3 || fields[1] != mimeType)
            continue;
        const QString &glob = fields[2];
        if (!glob.startsWith(QLatin1String("*.")) || glob.size() < 3)
            continue;
        const QString extension = glob.mid(1).toLower();
        if (!consistsOf(extension.mid(1), u"_-") || extensions.contains(extension))
            continue;
        extensions.append(extension);
    }
    return extensions;
}

QString FileTypeDefaultProgram(const QString &progId)
{
    const QString id = progId.toLower();
    const QString mimeType = mimeTypeOf(id);
    QStringList defaults = defaultApplications(userMimeAppsList(), mimeType);
    if (defaults.isEmpty())
        defaults = defaultApplications(applicationsFolder() + QStringLiteral("/mimeapps.list"), mimeType);
    // Without a chosen default, xdg-mime takes the first entry that lists the type, as
    // update-desktop-database's cache has it.
    if (defaults.isEmpty()) {
        defaults = defaultApplications(applicationsFolder() + QStringLiteral("/mimeinfo.cache"), mimeType,
                                       QLatin1String("[MIME Cache]"));
    }
    if (defaults.isEmpty() || defaults.first() != desktopId(id))
        return {};
    return execProgram(desktopEntryValue(applicationsFolder() + u'/' + desktopId(id), QStringLiteral("Exec")));
}

} // namespace Jorv::System
