#include "System/Platform/PrivateFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

} // namespace

bool AppendToPrivateFile(const QString &fileName, const QByteArray &bytes, QString *reason)
{
    return WriteFile(fileName, bytes, O_APPEND, false, reason);
}

bool WritePrivateFile(const QString &fileName, const QByteArray &bytes, QString *reason)
{
    return WriteFile(fileName, bytes, O_TRUNC, true, reason);
}

} // namespace Jorv::System
