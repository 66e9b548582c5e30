/*
 * Converts GUIDs between QUuid, the 16 bytes of a record and the braced registry text.
 */
#include "System/Platform/Guid.h"

namespace Jorv::System {

QByteArray GuidToRecordBytes(const QUuid &Guid)
{
    QByteArray bytes;
    bytes.reserve(16);
    // Shifts set the byte order whatever the machine's own.
    for (int shift = 0; shift < 32; shift += 8)
        bytes += char(Guid.data1 >> shift);
    for (const quint16 half : {Guid.data2, Guid.data3}) {
        bytes += char(half);
        bytes += char(half >> 8);
    }
    for (const uchar byte : Guid.data4)
        bytes += char(byte);
    return bytes;
}

QUuid RecordBytesToGuid(const QByteArray &Bytes)
{
    if (Bytes.size() != 16)
        return {};
    const auto byte = [&Bytes](int i) { return uchar(Bytes[i]); };
    // The first four bytes become uint before shifting: as a promoted int, a top byte from 0x80 up
    // would reach the sign bit.
    return QUuid(uint(byte(0)) | uint(byte(1)) << 8 | uint(byte(2)) << 16 | uint(byte(3)) << 24,
                 ushort(byte(4) | byte(5) << 8), ushort(byte(6) | byte(7) << 8), byte(8),
                 byte(9), byte(10), byte(11), byte(12), byte(13), byte(14), byte(15));
}

bool TryStringToGuid(const QString &Text, QUuid &Guid)
{
    // QUuid also reads the text without braces and stops at the first misfit; the
    // registry form is checked here first.
    if (Text.size() != 38 || Text.front() != u'{' || Text.back() != u'}')
        return false;
    for (qsizetype i = 1; i < 37; ++i) {
        const char16_t c = Text[i].unicode();
        // The brace at 0 and groups of 8, 4, 4 and 4 digits put the dashes at 9, 14, 19 and 24.
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')
                         || (c >= u'A' && c <= u'F');
        if (dash ? c != u'-' : !hex)
            return false;
    }
    // Guid changes only here, so a refused text leaves the caller's value alone.
    Guid = QUuid::fromString(Text);
    return true;
}

} // namespace Jorv::System
