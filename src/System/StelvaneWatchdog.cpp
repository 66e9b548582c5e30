#include "System/StelvaneWatchdog.h"

#include "System/DebugSwitches.h"
#include "System/Platform/SpecialFolders.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace Jorv::System {

// At the deep level a separate program, "StelvaneWatchdog" beside the executable,
// watches this one from outside, so that it can still act when this process hangs or
// dies. What it does is its own business; it is given its path, this process's id and
// the run's log path, each as one argument:
//
//     StelvaneWatchdog 4812 /home/ann/.local/share/Stelvane/.../2026-03-01_142530_p4812.log
//
// It is started without a shell (no quoting, nothing in the paths can become a
// command), in a session of its own so that a signal to this program's terminal or
// process group does not reach it, with its standard streams on /dev/null and none of
// this program's other files open. The program never waits for it; a thread of its
// own only collects its exit status, so that a watchdog that ends early leaves no
// zombie behind.

namespace {

constinit std::atomic<bool> g_started{false};

QString WatchdogPath()
{
    return TSpecialFolders::OfProcess().ExecutableFolder() + QStringLiteral("StelvaneWatchdog");
}

class TSpawnSettings
{
public:
    TSpawnSettings()
    {
        posix_spawn_file_actions_init(&Actions);
        posix_spawnattr_init(&Attributes);
    }
    ~TSpawnSettings()
    {
        posix_spawnattr_destroy(&Attributes);
        posix_spawn_file_actions_destroy(&Actions);
    }
    TSpawnSettings(const TSpawnSettings &) = delete;
    TSpawnSettings &operator=(const TSpawnSettings &) = delete;

    bool Detached()
    {
        return posix_spawn_file_actions_addopen(&Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0
               && posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) == 0
               && posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0
               && posix_spawn_file_actions_addclosefrom_np(&Actions, STDERR_FILENO + 1) == 0
               && posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETSID) == 0;
    }

    posix_spawn_file_actions_t Actions;
    posix_spawnattr_t Attributes;
};

void Spawn(const QString &program)
{
    const QByteArray path = QFile::encodeName(program);
    const QByteArray processId = QByteArray::number(::getpid());
    const QByteArray logFile = QFile::encodeName(GetDiagnosticsLogFileName());
    char *const argv[] = {const_cast<char *>(path.constData()),
                          const_cast<char *>(processId.constData()),
                          const_cast<char *>(logFile.constData()), nullptr};

    TSpawnSettings settings;
    if (!settings.Detached())
        return;
    pid_t child = 0;
    if (posix_spawn(&child, path.constData(), &settings.Actions, &settings.Attributes, argv,
                    environ)
        != 0)
        return;
    std::thread([child] {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

} // namespace

void StartWatchdog()
{
    try {
        if (!IsDeepDiagnostics())
            return;
        if (g_started.exchange(true))
            return;
        const QString program = WatchdogPath();
        if (!QFileInfo(program).isFile())
            return;
        Spawn(program);
    } catch (...) {
    }
}

} // namespace Jorv::System
