#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

namespace Jorv::System {

// The 16 bytes of a GUID as the Windows GUID record holds them in memory: Data1 as a
// little-endian 32-bit number, Data2 and Data3 as little-endian 16-bit numbers, then the
// 8 bytes of Data4 in order. {00112233-4455-6677-8899-AABBCCDDEEFF} is 33 22 11 00 55 44
// 77 66 88 99 AA BB CC DD EE FF. Not QUuid::toRfc4122, which keeps the text's order.
QByteArray GuidToRecordBytes(const QUuid &Guid);
// Any length other than 16 gives the zero GUID.
QUuid RecordBytesToGuid(const QByteArray &Bytes);

// The registry form only: 32 hex digits in groups of 8, 4, 4, 4 and 12 joined by "-"
// and enclosed in braces, digits in either case. False for anything else.
bool TryStringToGuid(const QString &Text, QUuid &Guid);

} // namespace Jorv::System
