#pragma once

// The hand-over message: the same 6032 bytes as the block the two processes share on
// the original platform, little-endian: the sender's process id (8 bytes), the count
// of arguments (signed 32 bits, 0 to 10), then ten slots of 301 UTF-16 code units
// each, every argument cut to 300 units and ended by a zero unit.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

#include <sys/types.h>

namespace Jorv::SingleInstance {

inline constexpr int HandOverMaxArguments = 10;
inline constexpr int HandOverMaxArgumentLength = 300;
inline constexpr int HandOverSlotBytes = (HandOverMaxArgumentLength + 1) * 2;
inline constexpr int HandOverMessageBytes = 12 + HandOverMaxArguments * HandOverSlotBytes;

// The first ten arguments, each cut to its first 300 code units.
QByteArray EncodeHandOver(const QStringList &arguments, qint64 senderPid);
// The arguments of a well-formed message; nothing for a message of another size, a
// count outside 0 to 10, or a used slot without its terminating zero.
std::optional<QStringList> DecodeHandOver(const QByteArray &message);

// Whether the peer of a connected local socket runs as that user: only the user's own
// processes may hand arguments over.
bool HandOverPeerAllowed(qintptr socketDescriptor, uid_t ownUid);

} // namespace Jorv::SingleInstance
