#include "System/FileNotification.h"

#include "System/CrashGuard.h"
#include "System/Logging.h"
#include "System/Platform/Event.h"
#include "System/Platform/Thread.h"
#include "System/ThreadAllocHWND.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Jorv::System {

// A connection watches each of its database files so that changes made by other
// programs refresh the schema:
//
//     m_watch.SetFileName(fileName);
//     m_watch.SetOnChanged(TNotifyEvent(this, &TConnection::FileChanged));
//     m_watch.SetEnabled(true);
//
// One watcher thread per started component listens to inotify on the folder. For a
// single file it compares the file's properties after every wake, so that changes of
// other files in the folder go unreported; the file appearing, going or being replaced
// by a rename (as editors and tools save atomically) always counts. The watch is in
// place when Start returns, so no change made after that is missed.
//
// The watcher posts a message to the component's hidden window for each change. Each
// message restarts a 1 ms timer whose tick comes only after the messages already
// posted, so a burst of changes raises OnChanged once. A message posted before Stop
// still leads to one OnChanged.
//
// A folder that cannot be watched (missing, not a folder, no access, or a file name
// without a folder) leaves the component enabled and silent; the failure goes to the
// log.

namespace {

// WM_USER + 100: the watched folder or file changed.
constexpr quint32 changeMessage = WM_USER + 100;

constexpr quint32 nameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

// What inotify reports for the changes that Filter asks for.
quint32 InotifyMask(quint32 filter)
{
    quint32 mask = 0;
    if (filter & (foNotifyFilename | foNotifyDirname))
        mask |= nameEvents;
    if (filter & (foNotifyAttributes | foNotifySecurity))
        mask |= IN_ATTRIB;
    if (filter & (foNotifySize | foNotifyLastWrite))
        mask |= IN_MODIFY;
    if (filter & foNotifyLastAccess)
        mask |= IN_ACCESS;
    if (filter & foNotifyCreation)
        mask |= IN_CREATE;
    return mask;
}

// Whether an event of a watched folder is one of the changes that Filter asks for:
// names of files and of folders are told apart as the options are.
bool EventMatches(quint32 event, quint32 filter)
{
    if (event & IN_Q_OVERFLOW)
        return true;
    if (event & nameEvents) {
        const quint32 nameOption = (event & IN_ISDIR) ? foNotifyDirname : foNotifyFilename;
        if ((filter & nameOption) || ((event & IN_CREATE) && (filter & foNotifyCreation)))
            return true;
    }
    return ((event & IN_ATTRIB) && (filter & (foNotifyAttributes | foNotifySecurity)))
           || ((event & IN_MODIFY) && (filter & (foNotifySize | foNotifyLastWrite)))
           || ((event & IN_ACCESS) && (filter & foNotifyLastAccess));
}

// The folder through which a file is watched: up to its last "/", the root for a file
// in the root, empty for a name without a folder.
QString FolderOfFile(const QString &fileName)
{
    const qsizetype slash = fileName.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : fileName.left(slash);
}

qint64 Nanoseconds(const statx_timestamp &time)
{
    return time.tv_sec * 1000000000LL + time.tv_nsec;
}

struct TFileSnapshot
{
    bool Exists = false;
    quint64 Size = 0;
    quint32 Attributes = 0;
    qint64 LastWriteTime = 0;
    qint64 CreationTime = 0;
    qint64 LastAccessTime = 0;
    quint64 Device = 0;
    quint64 Inode = 0;

    static TFileSnapshot Of(const QByteArray &path)
    {
        struct statx info{};
        if (statx(AT_FDCWD, path.constData(), AT_STATX_SYNC_AS_STAT,
                  STATX_BASIC_STATS | STATX_BTIME, &info)
            != 0)
            return {};
        TFileSnapshot snapshot;
        snapshot.Exists = true;
        snapshot.Size = info.stx_size;
        snapshot.Attributes = info.stx_mode;
        snapshot.LastWriteTime = Nanoseconds(info.stx_mtime);
        snapshot.CreationTime = (info.stx_mask & STATX_BTIME) ? Nanoseconds(info.stx_btime) : 0;
        snapshot.LastAccessTime = Nanoseconds(info.stx_atime);
        snapshot.Device = (quint64(info.stx_dev_major) << 32) | info.stx_dev_minor;
        snapshot.Inode = info.stx_ino;
        return snapshot;
    }

    // Whether Later differs from this one in what Filter asks for.
    bool ChangedTo(const TFileSnapshot &later, quint32 filter) const
    {
        if (Exists != later.Exists)
            return true;
        if (Exists && (Device != later.Device || Inode != later.Inode))
            return true;
        return ((filter & foNotifyAttributes) && Attributes != later.Attributes)
               || ((filter & foNotifySize) && Size != later.Size)
               || ((filter & foNotifyLastWrite) && LastWriteTime != later.LastWriteTime)
               || ((filter & foNotifyLastAccess) && LastAccessTime != later.LastAccessTime)
               || ((filter & foNotifyCreation) && CreationTime != later.CreationTime);
    }
};

} // namespace

class TDirThread final : public TThread
{
public:
    TDirThread(const QString &directory, const QString &fileName, bool subtree,
               quint32 notifyFilter, HWND handle);
    ~TDirThread() override;

protected:
    void Execute() override;
    void TerminatedSet() override { prKillEvent.SetEvent(); }

private:
    bool watch(const QString &folder);
    void watchSubfolders(const QString &folder);
    bool drainEvents(bool &matched);
    bool fileChanged();

    QString prDirectory;
    QString prFileName;
    TEvent prKillEvent;
    bool prSubtree;
    quint32 prNotifyFilter;
    HWND prHandle;

    bool m_fileMode;
    QString m_folder;
    bool m_watchSubtree;
    quint32 m_filter;
    int m_inotify = -1;
    QHash<int, QString> m_watchedFolders; // by watch descriptor
    QByteArray m_filePath;
    TFileSnapshot m_snapshot;
};

TDirThread::TDirThread(const QString &directory, const QString &fileName, bool subtree,
                       quint32 notifyFilter, HWND handle)
    : prDirectory(directory)
    , prFileName(fileName)
    , prKillEvent(false, false)
    , prSubtree(subtree)
    , prNotifyFilter(notifyFilter)
    , prHandle(handle)
    , m_fileMode(!fileName.isEmpty())
{
    if (m_fileMode) {
        // Names of folders and security are not watched for a file.
        m_folder = FolderOfFile(prFileName);
        m_watchSubtree = false;
        m_filter = prNotifyFilter & ~quint32(foNotifyDirname | foNotifySecurity);
        m_filePath = QFile::encodeName(prFileName);
    } else {
        m_folder = prDirectory;
        m_watchSubtree = prSubtree;
        m_filter = prNotifyFilter;
    }
    m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify < 0 || !watch(m_folder)) {
        const int error = errno;
        TLogging::Log(QStringLiteral("Cannot watch the folder \"%1\" for changes: %2")
                          .arg(m_folder, qt_error_string(error)),
                      prFileName);
        return;
    }
    if (m_watchSubtree)
        watchSubfolders(m_folder);
    // Taken after the watch is in place: a change in between is reported, not lost.
    if (m_fileMode)
        m_snapshot = TFileSnapshot::Of(m_filePath);
    Start();
}

TDirThread::~TDirThread()
{
    Terminate();
    WaitFor();
    if (m_inotify >= 0)
        close(m_inotify);
}

bool TDirThread::watch(const QString &folder)
{
    quint32 mask = InotifyMask(m_filter);
    if (m_fileMode)
        mask |= nameEvents; // the file appearing, going or replaced
    if (m_watchSubtree)
        mask |= IN_CREATE | IN_MOVED_TO; // new subfolders to watch
    if (mask == 0) {
        errno = EINVAL;
        return false;
    }
    const int descriptor =
        inotify_add_watch(m_inotify, QFile::encodeName(folder).constData(), mask | IN_ONLYDIR);
    if (descriptor < 0)
        return false;
    m_watchedFolders.insert(descriptor, folder);
    return true;
}

void TDirThread::watchSubfolders(const QString &folder)
{
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        watch(it.next()); // a folder that cannot be watched just goes unreported
}

bool TDirThread::drainEvents(bool &matched)
{
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t length = read(m_inotify, buffer, sizeof buffer);
        if (length < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN;
        }
        if (length == 0)
            return false;
        for (const char *at = buffer; at < buffer + length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            at += sizeof(inotify_event) + event->len;
            if (EventMatches(event->mask, m_filter))
                matched = true;
            if (event->mask & IN_IGNORED) {
                m_watchedFolders.remove(event->wd);
                continue;
            }
            if (m_watchSubtree && (event->mask & IN_ISDIR)
                && (event->mask & (IN_CREATE | IN_MOVED_TO)) && event->len > 0) {
                const QString parent = m_watchedFolders.value(event->wd);
                const QString created = parent + u'/' + QFile::decodeName(event->name);
                if (!parent.isEmpty() && watch(created))
                    watchSubfolders(created);
            }
        }
    }
}

bool TDirThread::fileChanged()
{
    const TFileSnapshot now = TFileSnapshot::Of(m_filePath);
    if (!m_snapshot.ChangedTo(now, m_filter))
        return false;
    m_snapshot = now;
    return true;
}

void TDirThread::Execute()
{
    ApplyThreadStackGuarantee();
    pollfd waits[2] = {{prKillEvent.Handle(), POLLIN, 0}, {m_inotify, POLLIN, 0}};
    while (!Terminated()) {
        waits[0].revents = waits[1].revents = 0;
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (waits[0].revents != 0)
            break;
        bool matched = false;
        if (!drainEvents(matched))
            break;
        if (m_fileMode ? fileChanged() : matched)
            PostMessage(prHandle, changeMessage, 0, 0);
    }
}

TJorvFileNotification::TJorvFileNotification(QObject *owner)
    : QObject(owner)
    , m_options(foNotifyFilename | foNotifyDirname | foNotifyLastWrite)
    , m_handle(ThreadAllocateHWnd(TWndMethod(this, &TJorvFileNotification::WndProc)))
{
    m_fileNotifyTimer.SetInterval(1);
    m_fileNotifyTimer.SetOnTimer(TNotifyEvent(this, &TJorvFileNotification::FileNotifyTimer));
}

TJorvFileNotification::~TJorvFileNotification()
{
    Stop();
    ThreadDeallocateHWnd(m_handle);
}

void TJorvFileNotification::SetEnabled(bool enabled)
{
    if (enabled == m_started)
        return;
    if (enabled)
        Start();
    else
        Stop();
}

void TJorvFileNotification::Start()
{
    std::lock_guard guard(m_lock);
    if (m_started)
        return;
    m_dirThread = std::make_unique<TDirThread>(m_directory, m_fileName, m_subtree,
                                               quint32(m_options.toInt()), m_handle);
    m_started = true;
}

void TJorvFileNotification::Stop()
{
    std::lock_guard guard(m_lock);
    if (!m_started)
        return;
    m_dirThread.reset();
    m_started = false;
}

void TJorvFileNotification::SetDirectory(const QString &directory)
{
    if (directory == m_directory)
        return;
    m_directory = directory;
    m_fileName.clear();
}

void TJorvFileNotification::SetFileName(const QString &fileName)
{
    if (fileName == m_fileName)
        return;
    m_directory.clear();
    m_fileName = fileName;
}

void TJorvFileNotification::Changed()
{
    if (m_onChanged.IsAssigned())
        m_onChanged(this);
}

void TJorvFileNotification::WndProc(TMessage &message)
{
    if (message.Msg != changeMessage) {
        message.Result = DefWindowProc(m_handle, message.Msg, message.WParam, message.LParam);
        return;
    }
    m_fileNotifyTimer.SetEnabled(false);
    m_fileNotifyTimer.SetEnabled(true);
}

void TJorvFileNotification::FileNotifyTimer(QObject *)
{
    m_fileNotifyTimer.SetEnabled(false);
    Changed();
}

} // namespace Jorv::System
