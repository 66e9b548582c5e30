/*
 * Registers and unregisters file extensions, then asks the desktop's own tools what they make of
 * the result. The fixture points the home and XDG variables at a temporary folder, so the code
 * under test and the child processes read and write there instead of in the user's profile. Some
 * tests compare the files written, while others query the type, validate the desktop entry or
 * launch a program through it.
 */
#include "QtPrinters.h"

#include "System/Platform/Exception.h"
#include "System/RegFileType.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace Jorv::System;

namespace {

// Points the user's XDG folders (for this process and the tools it runs) at a
// temporary home, on a desktop that xdg-mime treats generically.
class RegFileTypeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // An unset variable is saved as nullopt, which keeps it apart from one that is set but
        // empty; TearDown removes the former and restores the latter.
        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CURRENT_DESKTOP"})
            m_saved.insert(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_DATA_HOME", dataHome().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral(".config")).toUtf8());
        qputenv("XDG_CURRENT_DESKTOP", "X-Generic");
    }

    void TearDown() override
    {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
    }

    QString dataHome() const { return m_home.filePath(QStringLiteral(".local/share")); }
    QString home(const QString &path) const { return m_home.filePath(path); }

    // Every file below the temporary home with the time it was last written.
    QMap<QString, QDateTime> fileTimes() const
    {
        QMap<QString, QDateTime> times;
        // Hidden entries must be included, since the data and configuration folders sit below
        // .local and .config.
        QDirIterator it(m_home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            times.insert(it.filePath(), it.fileInfo().lastModified());
        }
        return times;
    }

    // Sorted by name, so it can be compared with a fixed list; a folder that does not exist gives
    // an empty list.
    QStringList mimePackages() const
    {
        return QDir(dataHome() + QStringLiteral("/mime/packages")).entryList(QDir::Files, QDir::Name);
    }

    QTemporaryDir m_home;
    QMap<QByteArray, std::optional<QByteArray>> m_saved;
};

// Standard error is merged into the output, so a tool's warning also makes a comparison with the
// expected text fail. Surrounding white space is trimmed.
QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAll()).trimmed();
}

TEST_F(RegFileTypeTest, RegisteredExtensionOpensWithTheProgramUntilUnregistered)
{
    const QString database = home(QStringLiteral("x.sqlite"));
    // A real database is needed, because its content still identifies it once the extension is no
    // longer registered.
    run(QStringLiteral("sqlite3"), {database, QStringLiteral("create table t(a); insert into t values(1);")});
    ASSERT_TRUE(QFile::exists(database));
    const QString mimeType = QStringLiteral("application/x-sqlitedb");
    const QString queryFileType = QStringLiteral("query");

    RegisterFileType(QStringLiteral(".sqlite"), QStringLiteral("sqlitedb"), QStringLiteral("SQLite Database"),
                     QStringLiteral("stelvane"), home(QStringLiteral("bin/stelvane")));

    EXPECT_EQ(run(QStringLiteral("xdg-mime"), {queryFileType, QStringLiteral("filetype"), database}), mimeType);
    EXPECT_EQ(run(QStringLiteral("xdg-mime"), {queryFileType, QStringLiteral("default"), mimeType}),
              QStringLiteral("stelvane-sqlitedb.desktop"));
    int exitCode = -1;
    const QString desktopFile = dataHome() + QStringLiteral("/applications/stelvane-sqlitedb.desktop");
    EXPECT_EQ(run(QStringLiteral("desktop-file-validate"), {desktopFile}, &exitCode), QString());
    EXPECT_EQ(exitCode, 0);

    // Registering the same data again, this time without the dot, must not rewrite a file. The
    // pause makes sure that a rewrite would show as a different time.
    const QMap<QString, QDateTime> before = fileTimes();
    QThread::msleep(20);
    RegisterFileType(QStringLiteral("sqlite"), QStringLiteral("sqlitedb"), QStringLiteral("SQLite Database"),
                     QStringLiteral("stelvane"), home(QStringLiteral("bin/stelvane")));
    EXPECT_EQ(fileTimes(), before);

    UnregisterFileType(QStringLiteral(".sqlite"));
    // With the extension's rule gone, detection falls back to the shared database's own type for
    // SQLite content.
    EXPECT_EQ(run(QStringLiteral("xdg-mime"), {queryFileType, QStringLiteral("filetype"), database}),
              QStringLiteral("application/vnd.sqlite3"));
    // Unregistering removes the package for the extension but leaves the type's package and the
    // desktop entry.
    EXPECT_EQ(mimePackages(), QStringList{QStringLiteral("stelvane-type-sqlitedb.xml")});
    EXPECT_TRUE(QFile::exists(desktopFile));
    // Nothing is left to remove for this extension, and a repeated call must not raise.
    UnregisterFileType(QStringLiteral(".sqlite"));
}

// One spelling of an extension, the program id given with it, and the package files expected
// afterwards in name order.
struct ExtensionCase
{
    const char *name;
    QString extension;
    QString progId;
    QStringList packages;
};

class RegFileTypeExtensionTest : public RegFileTypeTest, public testing::WithParamInterface<ExtensionCase>
{};

TEST_P(RegFileTypeExtensionTest, ExtensionIsKeptWithOneDot)
{
    const ExtensionCase &c = GetParam();
    // Dots are dropped wherever they stand and letters are lowered: "..db.3." and ".DB3" both end
    // up as db3 in the package's name.
    RegisterFileType(c.extension, c.progId, QString(), QString(), QStringLiteral("/usr/bin/true"));
    EXPECT_EQ(mimePackages(), c.packages);
    // The upper-case name must match the lower-case extension. Its single byte of content gives no
    // hint of a type, so the answer has to come from the extension.
    const QString file = home(QStringLiteral("data.DB3"));
    {
        QFile data(file);
        ASSERT_TRUE(data.open(QIODevice::WriteOnly));
        data.write("x");
    }
    // An empty program id is replaced by the extension plus "_auto_file", here db3_auto_file.
    const QString progId = c.progId.isEmpty() ? QStringLiteral("db3_auto_file") : c.progId;
    EXPECT_EQ(run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), file}),
              QStringLiteral("application/x-") + progId);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegFileTypeExtensionTest,
    testing::Values(
        ExtensionCase{"NoDot", QStringLiteral("db3"), QStringLiteral("sqlitedb"),
                      {QStringLiteral("stelvane-ext-db3.xml"), QStringLiteral("stelvane-type-sqlitedb.xml")}},
        ExtensionCase{"SeveralDots", QStringLiteral("..db.3."), QStringLiteral("sqlitedb"),
                      {QStringLiteral("stelvane-ext-db3.xml"), QStringLiteral("stelvane-type-sqlitedb.xml")}},
        ExtensionCase{"UpperCase", QStringLiteral(".DB3"), QStringLiteral("sqlitedb"),
                      {QStringLiteral("stelvane-ext-db3.xml"), QStringLiteral("stelvane-type-sqlitedb.xml")}},
        ExtensionCase{"NoProgramId", QStringLiteral(".db3"), QString(),
                      {QStringLiteral("stelvane-ext-db3.xml"),
                       QStringLiteral("stelvane-type-db3_auto_file.xml")}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RegFileTypeTest, NothingToRegisterWritesNothing)
{
    // Three ways of having nothing to do: an extension of dots alone, an empty program path, and
    // an extension that was never registered. None of them may raise or leave a file.
    RegisterFileType(QStringLiteral("..."), QStringLiteral("sqlitedb"), QString(), QString(),
                     QStringLiteral("/usr/bin/true"));
    RegisterFileType(QStringLiteral(".sqlite"), QStringLiteral("sqlitedb"), QString(), QString(), QString());
    UnregisterFileType(QStringLiteral(".never"));
    EXPECT_TRUE(fileTimes().isEmpty());

    try {
        // A slash cannot be part of an extension, so this raises, and it must do so before the
        // first file is written.
        RegisterFileType(QStringLiteral(".a/b"), QString(), QString(), QString(), QStringLiteral("/usr/bin/true"));
        FAIL() << "nothing raised";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("\"a/b\" cannot be used as a file extension")))
            << e.what();
    }
    EXPECT_TRUE(fileTimes().isEmpty());
}

// The program's path goes through the desktop entry's quoting and escaping; GLib's
// launcher, which parses it, must hand the file to exactly that program.
TEST_F(RegFileTypeTest, ProgramPathWithReservedCharactersIsLaunched)
{
    // Spaces, quotes, a dollar sign, a backslash and shell operators each need care in the entry's
    // Exec line; a mistake with one of them would start another path or nothing.
    const QString folder = home(QStringLiteral("odd dir $HOME \"q\" 'a' `b` back\\slash; & x"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("/prog");
    const QString record = home(QStringLiteral("args.txt"));
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes its arguments one per line to a .part file and then renames it, so the
        // waiting loop below cannot find a half-written record.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.part' && mv '%1.part' '%1'\n")
                         .arg(record)
                         .toUtf8());
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    RegisterFileType(QStringLiteral(".sqlite"), QStringLiteral("sqlitedb"), QStringLiteral("SQLite Database"),
                     QString(), program);
    const QString desktopFile = dataHome() + QStringLiteral("/applications/stelvane-sqlitedb.desktop");
    int exitCode = -1;
    EXPECT_EQ(run(QStringLiteral("desktop-file-validate"), {desktopFile}, &exitCode), QString());
    EXPECT_EQ(exitCode, 0);

    const QString opened = home(QStringLiteral("my data.sqlite"));
    EXPECT_EQ(run(QStringLiteral("gio"), {QStringLiteral("launch"), desktopFile, opened}, &exitCode), QString());
    EXPECT_EQ(exitCode, 0);
    // The launcher may return before the script has finished, so this polls every 50 ms for up to
    // ten seconds.
    for (int waited = 0; !QFile::exists(record) && waited < 10000; waited += 50)
        QThread::msleep(50);
    QFile recorded(record);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    // One line means one argument: the space in "my data.sqlite" must not split the path.
    EXPECT_EQ(QString::fromUtf8(recorded.readAll()), opened + u'\n');
}

} // namespace
