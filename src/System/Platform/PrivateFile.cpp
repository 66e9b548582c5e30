#include "System/Platform/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Jorv::System {

// The stand-in for the Windows file calls behind the diagnostics: one open, the
// writes, one close, without buffering, so that what was written is in the file even
// when the process dies right after.
//
// Appending opens with O_APPEND: the kernel then puts each write at the end of the
// file as one piece, so lines that several threads or processes write at once do not
// interleave. A write that stops short (a full disk, a signal) is continued with the
// rest rather than leaving half a line.
//
// A file that existed before keeps its mode when appended to; one that is rewritten
// is set to 0600 as well, since a leftover file may have been made by other means.

namespace {

bool Fail(QString *reason, const QString &fileName)
{
    if (reason)
        *reason = QStringLiteral("%1: %2").arg(fileName, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

bool WriteAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

bool WriteFile(const QString &fileName, const QByteArray &bytes, int flags, bool restrictMode,
               QString *reason)
{
    const QByteArray path = QFile::encodeName(fileName);
    const int fd = ::open(path.constData(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return Fail(reason, fileName);
    bool ok = (!restrictMode || ::fchmod(fd, 0600) == 0) && WriteAll(fd, bytes);
    if (!ok)
        Fail(reason, fileName);
    if (::close(fd) != 0 && ok)
        ok = Fail(reason, fileName);
    return ok;
}

bool FailWith(QString *reason, const QString &fileName, int error)
{
    errno = error;
    return Fail(reason, fileName);
}

} // namespace

bool AppendToPrivateFile(const QString &fileName, const QByteArray &bytes, QString *reason)
{
    return WriteFile(fileName, bytes, O_APPEND, false, reason);
}

bool WritePrivateFile(const QString &fileName, const QByteArray &bytes, QString *reason)
{
    return WriteFile(fileName, bytes, O_TRUNC, true, reason);
}

bool AppendToPrivateFileExclusive(const QString &fileName, const QByteArray &bytes,
                                  QString *reason)
{
    const QByteArray path = QFile::encodeName(fileName);
    const int fd = ::open(path.constData(), O_APPEND | O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return Fail(reason, fileName);
    // The lock goes with the descriptor: closing it releases the lock, also when the
    // process dies half-way.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            if (reason)
                *reason = QStringLiteral("%1: file is locked").arg(fileName);
            return false;
        }
        return FailWith(reason, fileName, error);
    }
    bool ok = WriteAll(fd, bytes);
    if (!ok)
        Fail(reason, fileName);
    if (::close(fd) != 0 && ok)
        ok = Fail(reason, fileName);
    return ok;
}

bool ReplacePrivateFile(const QString &fileName, const QByteArray &bytes, QString *reason)
{
    // mkstemp makes the file with mode 0600 and a name no other process can hold, so
    // two processes replacing the same file never write into one temporary file.
    QByteArray pattern = QFile::encodeName(fileName) + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return Fail(reason, fileName);
    bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok) {
        if (::rename(pattern.constData(), QFile::encodeName(fileName).constData()) == 0)
            return true;
        error = errno;
    }
    ::unlink(pattern.constData());
    return FailWith(reason, fileName, error);
}

bool MakePrivateFolder(const QString &folder, QString *reason)
{
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(path).isDir())
        return true;
    const QString parent = QFileInfo(path).path();
    if (parent != path && !MakePrivateFolder(parent, reason))
        return false;
    if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || errno == EEXIST)
        return QFileInfo(path).isDir() || FailWith(reason, folder, ENOTDIR);
    return Fail(reason, folder);
}

} // namespace Jorv::System
