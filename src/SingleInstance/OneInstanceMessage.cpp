/*
 * Turns an argument list into the fixed-size hand-over block and back, refusing a block whose
 * layout does not hold, and separately asks the kernel which user is at the other end of the
 * socket.
 */
#include "SingleInstance/OneInstanceMessage.h"

#include <QtEndian>

#include <sys/socket.h>

namespace Jorv::SingleInstance {

QByteArray EncodeHandOver(const QStringList &arguments, qint64 senderPid)
{
    // The zero fill also ends every argument: the loop below writes at most 600 of a slot's 602
    // bytes, so the last unit stays zero.
    QByteArray message(HandOverMessageBytes, '\0');
    char *const data = message.data();
    qToLittleEndian<qint64>(senderPid, data);
    const int count = int(qMin<qsizetype>(arguments.size(), HandOverMaxArguments));
    qToLittleEndian<qint32>(count, data + 8);
    for (int i = 0; i < count; ++i) {
        const QString argument = arguments[i].left(HandOverMaxArgumentLength);
        char *slot = data + 12 + i * HandOverSlotBytes;
        for (const QChar c : argument) {
            qToLittleEndian<quint16>(c.unicode(), slot);
            slot += 2;
        }
    }
    return message;
}

std::optional<QStringList> DecodeHandOver(const QByteArray &message)
{
    if (message.size() != HandOverMessageBytes)
        return std::nullopt;
    const char *const data = message.constData();
    // The sender's process id in bytes 0 to 7 is not read.
    const qint32 count = qFromLittleEndian<qint32>(data + 8);
    // Must precede the loop, since count bounds the reads: with 10, the last slot starts at 12 + 9
    // * 602 = 5430 and ends exactly at 6032.
    if (count < 0 || count > HandOverMaxArguments)
        return std::nullopt;
    QStringList arguments;
    for (int i = 0; i < count; ++i) {
        const char *const slot = data + 12 + i * HandOverSlotBytes;
        QString argument;
        bool ended = false;
        // Inclusive bound: a 300-unit argument has its zero at index 300.
        for (int unit = 0; unit <= HandOverMaxArgumentLength; ++unit) {
            const quint16 code = qFromLittleEndian<quint16>(slot + unit * 2);
            if (code == 0) {
                ended = true;
                break;
            }
            argument += QChar(code);
        }
        if (!ended)
            return std::nullopt;
        arguments.append(argument);
    }
    return arguments;
}

bool HandOverPeerAllowed(qintptr socketDescriptor, uid_t ownUid)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // A failed or short answer counts as refusal.
    if (getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof credentials)
        return false;
    return credentials.uid == ownUid;
}

} // namespace Jorv::SingleInstance
