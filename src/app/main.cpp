#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>

#include <cstdio>
#include <cstdlib>

namespace {

// A desktop program needs somewhere to show its window; without one Qt would abort
// with a long message, so say plainly what is missing instead.
bool displayAvailable()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty())
        return true;
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char *argv[])
{
    if (!displayAvailable()) {
        std::fprintf(stderr,
                     "stelvane: no display found. Start it inside a desktop session "
                     "(DISPLAY or WAYLAND_DISPLAY set), or choose a Qt platform with "
                     "QT_QPA_PLATFORM (for example offscreen).\n");
        return EXIT_FAILURE;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Stelvane"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Stelvane"));
    window.resize(1024, 768);
    window.show();
    return app.exec();
}
