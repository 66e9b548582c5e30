#include "System/DiagnosticsPurge.h"
#include "System/DiagnosticsSetup.h"
#include "System/EncodingChsdet.h"
#include "System/Logging.h"
#include "System/StelvaneFolders.h"
#include "System/StelvaneWatchdog.h"

#include <QApplication>
#include <QMainWindow>

#include <cstdio>
#include <cstdlib>

namespace {

// A desktop program needs somewhere to show its window; without one Qt would abort
// with a long message, so say plainly what is missing instead.
bool displayAvailable()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char *argv[])
{
    using namespace Jorv::System;

    if (!displayAvailable()) {
        std::fprintf(stderr,
                     "stelvane: no display found. Start it inside a desktop session "
                     "(DISPLAY or WAYLAND_DISPLAY set), or choose a Qt platform with "
                     "QT_QPA_PLATFORM (for example offscreen).\n");
        return EXIT_FAILURE;
    }

    // Set-up before the main sequence: the data folders and portable mode first, since
    // the diagnostics log lives below them.
    SetUpStelvaneFolders();
    SetUpDiagnostics();
    SetUpEncodingDetectorChsdet();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Stelvane"));

    PurgeDiagnosticsLogs();
    StartWatchdog();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Stelvane"));
    window.resize(1024, 768);
    window.show();
    const int exitCode = app.exec();

    TLogging::Log(QStringLiteral("Program stopping normally"));
    TearDownDiagnostics();
    return exitCode;
}
