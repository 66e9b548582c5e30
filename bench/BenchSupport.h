#pragma once

// What the benchmarks share: the folder they run from, the application object that
// queued deliveries and timers need, the bundled SQLite library loaded once for the
// process, and fixture files made once by the sqlite3 shell and reused by later runs.

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#ifdef BUNDLED_SQLITE_PATH
#include "Data/SQLite3/Driver.h"

#include <QDir>
#endif

namespace BenchSupport {

// The folder of the running executable, where the build puts what the benchmark reads
// and where most fixtures are kept between runs.
inline QString ExecutableFolder()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

// One application object for the whole process; later calls leave it as it is.
inline void StartApplication(const char *Name)
{
    static std::string arg0 = Name;
    static int argc = 1;
    static char *argv[] = {arg0.data(), nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    (void)app;
}

#ifdef BUNDLED_SQLITE_PATH
// The bundled library, loaded once; the path the build gives is relative to the
// executable's folder, so that no compile carries the checkout's path.
inline Jorv::SQLite3::TSQLite3Driver &BundledDriver()
{
    static Jorv::SQLite3::TSQLite3Driver *driver = [] {
        const QString library = QDir::cleanPath(ExecutableFolder() + QStringLiteral("/" BUNDLED_SQLITE_PATH));
        auto *loaded = new Jorv::SQLite3::TSQLite3Driver();
        if (!loaded->sqlite3drv_load_library(library)) {
            std::fprintf(stderr, "cannot load %s\n", qPrintable(library));
            std::exit(1);
        }
        return loaded;
    }();
    return *driver;
}
#endif

// Path, made by the sqlite3 shell from SQL unless it is there from an earlier run. The
// shell writes "<Path>.partial" and the name is given only when it succeeded, so that
// a run broken off while making leaves nothing that a later run would take as whole.
// A change of the SQL wants a new file name (the names carry a version).
inline QString MadeByShell(const QString &Path, const QString &SQL)
{
    if (QFileInfo::exists(Path))
        return Path;
    const QString partial = Path + QStringLiteral(".partial");
    QFile::remove(partial);
    std::fprintf(stderr, "making %s with the sqlite3 shell...\n", qPrintable(Path));
    // Through its input rather than its arguments: some fixtures are scripts of many
    // thousand lines.
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {partial});
    shell.write(SQL.toUtf8());
    shell.closeWriteChannel();
    if (!shell.waitForFinished(-1) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0
        || !QFile::rename(partial, Path)) {
        std::fprintf(stderr, "cannot make %s: %s\n", qPrintable(Path), shell.readAllStandardError().constData());
        std::exit(1);
    }
    return Path;
}

// A memory figure of this process from /proc/self/status ("VmRSS", "VmHWM"), in MiB;
// 0 when the key is missing.
inline double StatusMiB(const char *Key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(Key) + ':';
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(key.size())) / 1024.0;
    return 0;
}

} // namespace BenchSupport
