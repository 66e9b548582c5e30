#pragma once

// What the connection's tests share: one driver per SQLite build, each loaded from a
// private copy of its library (so no unload reaches an oracle's SQLite), connections
// made on them, and the sqlite3 shells that make fixtures and judge the results.

#include "BuildTree.h"
#include "Data/SQLite3/Database.h"
#include "DriverTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace DatabaseTestSupport {

enum class TLibrary {
    Bundled, // the program's own library: keys, SQLCipher formats, 3.53
    Old,     // SQLite 3.34.0 without encryption
};

// The driver of a build, loaded once for the whole test program.
inline Jorv::SQLite3::TSQLite3Driver &Driver(TLibrary library)
{
    static QTemporaryDir folder;
    static std::map<TLibrary, std::unique_ptr<Jorv::SQLite3::TSQLite3Driver>> drivers;
    auto &driver = drivers[library];
    if (!driver) {
        const char *source = library == TLibrary::Bundled ? BUNDLED_SQLITE_PATH : OLD_SQLITE_PATH;
        const QString copy = folder.filePath(library == TLibrary::Bundled
                                                 ? QStringLiteral("libsqlite3mc.so")
                                                 : QStringLiteral("libsqlite3_334.so"));
        if (!QFile::exists(copy))
            QFile::copy(BuildTreePath(source), copy);
        driver = std::make_unique<Jorv::SQLite3::TSQLite3Driver>();
        if (!driver->sqlite3drv_load_library(copy))
            ADD_FAILURE() << "cannot load " << copy.toStdString();
    }
    return *driver;
}

// A closed connection on FileName through the driver of a build.
inline std::unique_ptr<Jorv::SQLite3::TDLSQLiteDatabase> NewConnection(
    const QString &FileName, TLibrary library = TLibrary::Bundled)
{
    auto db = std::make_unique<Jorv::SQLite3::TDLSQLiteDatabase>();
    db->SetSQLite3Driver(&Driver(library));
    db->SetFileName(FileName);
    return db;
}

// Runs Debian's sqlite3 shell on a file.
inline DriverTestSupport::TShellRun Cli(const QString &FileName, const QString &SQL)
{
    return DriverTestSupport::RunShell({FileName, SQL});
}

// Runs Debian's sqlcipher shell (SQLCipher 3 formats) on a file.
inline DriverTestSupport::TShellRun SQLCipherCli(const QString &FileName, const QString &SQL)
{
    const TProgramRun run = RunProgram(QStringLiteral("sqlcipher"), {FileName, SQL});
    return {run.ExitCode, QString::fromUtf8(run.Output), QString::fromUtf8(run.Errors)};
}

// In the shell's SQL, and in statements handed to the connection: double quotes,
// doubled inside, stand for any name, single quotes for any text.
inline QString ShellName(const QString &Name)
{
    QString doubled = Name;
    doubled.replace(u'"', QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

inline QString ShellText(const QString &Text)
{
    QString doubled = Text;
    doubled.replace(u'\'', QStringLiteral("''"));
    return u'\'' + doubled + u'\'';
}

// A test suite whose queued calls need an application object, which this test program
// does not otherwise have.
template <class Base = testing::Test>
class TWithCoreApplication : public Base
{
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance())
            App = new QCoreApplication(Argc, Argv);
    }
    static void TearDownTestSuite()
    {
        delete App;
        App = nullptr;
    }

private:
    static inline int Argc = 1;
    static inline char Arg0[] = "test_Data";
    static inline char *Argv[] = {Arg0, nullptr};
    static inline QCoreApplication *App = nullptr;
};

} // namespace DatabaseTestSupport
