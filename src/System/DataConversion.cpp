/*
 * Turns field values into their byte forms and back. Integers, currency and doubles pass through
 * littleEndianBytes on the way out, and through zeroExtended or exactly8Bytes on the way in, so
 * the result does not depend on the machine's byte order. Texts go through Latin-1 or through
 * UTF-16 code units, and GUIDs are left to the platform helpers.
 */
#include "System/DataConversion.h"

#include "System/Platform/Guid.h"

#include <QtEndian>

#include <bit>
#include <string>

namespace Jorv::System {

namespace {

template <typename T>
QByteArray littleEndianBytes(T Value)
{
    QByteArray bytes(qsizetype(sizeof(T)), Qt::Uninitialized);
    qToLittleEndian(Value, bytes.data());
    return bytes;
}

// Short arrays are the low bytes of the number; the high bytes stay zero, so a
// single FF reads as 255, never as -1.
quint64 zeroExtended(QByteArrayView Bytes, qsizetype Width)
{
    // An array wider than the number gives 0 rather than a truncated value.
    if (Bytes.isEmpty() || Bytes.size() > Width)
        return 0;
    quint64 value = 0;
    // Runs from the last, highest byte down: 34 12 gives 0x12 first, then 0x1234.
    for (qsizetype i = Bytes.size() - 1; i >= 0; --i)
        value = (value << 8) | uchar(Bytes[i]);
    return value;
}

// For forms in which a shorter array is not a smaller number: part of a double's bits would read
// as an unrelated value, so any other length gives 0.
quint64 exactly8Bytes(QByteArrayView Bytes)
{
    return Bytes.size() == 8 ? qFromLittleEndian<quint64>(Bytes.data()) : 0;
}

QByteArray codeUnitBytes(const char16_t *Units, qsizetype Count)
{
    QByteArray bytes(Count * 2, Qt::Uninitialized);
    qToLittleEndian<char16_t>(Units, Count, bytes.data());
    return bytes;
}

} // namespace

QByteArray BooleanToBytes(bool Value)
{
    return QByteArray(1, Value ? '\1' : '\0');
}

bool BytesToBoolean(QByteArrayView Bytes)
{
    return Bytes.size() == 1 && Bytes[0] != '\0';
}

QByteArray IntegerToBytes(qint32 Value)
{
    return littleEndianBytes(Value);
}

qint32 BytesToInteger(QByteArrayView Bytes)
{
    // With all four bytes present the sign bit is in place, so FF FF FF FF reads as -1, while a
    // lone FF stays 255.
    return qint32(quint32(zeroExtended(Bytes, 4)));
}

QByteArray Int64ToBytes(qint64 Value)
{
    return littleEndianBytes(Value);
}

qint64 BytesToInt64(QByteArrayView Bytes)
{
    return qint64(zeroExtended(Bytes, 8));
}

QByteArray CurrencyToBytes(TCurrency Value)
{
    return Int64ToBytes(Value.Scaled);
}

TCurrency BytesToCurrency(QByteArrayView Bytes)
{
    // Unlike BytesToInt64, this takes no short form: four bytes give an amount of 0.
    return TCurrency::FromScaled(qint64(exactly8Bytes(Bytes)));
}

QByteArray DoubleToBytes(double Value)
{
    // The bit pattern is converted, not the value, so NaNs and negative zero keep their bits.
    return littleEndianBytes(std::bit_cast<quint64>(Value));
}

double BytesToDouble(QByteArrayView Bytes)
{
    return std::bit_cast<double>(exactly8Bytes(Bytes));
}

QByteArray DateTimeToBytes(TDateTime Value)
{
    return DoubleToBytes(Value);
}

TDateTime BytesToDateTime(const QByteArray &Bytes)
{
    return BytesToDouble(Bytes);
}

QByteArray GuidToBytes(const QUuid &Value)
{
    return GuidToRecordBytes(Value);
}

QUuid BytesToGuid(const QByteArray &Bytes)
{
    return RecordBytesToGuid(Bytes);
}

QByteArray AnsiStringToBytes(const QString &Value)
{
    return Value.toLatin1();
}

QString BytesToAnsiString(const QByteArray &Bytes)
{
    return QString::fromLatin1(Bytes);
}

QByteArray UTF16StringToBytes(const QString &Value)
{
    return codeUnitBytes(reinterpret_cast<const char16_t *>(Value.constData()), Value.size());
}

QString BytesToUTF16String(QByteArrayView Bytes)
{
    // Rounds up so that an odd last byte gets a unit of its own: 3 bytes make 2 units, the second
    // with a high byte of 0.
    const qsizetype units = (Bytes.size() + 1) / 2;
    QString text(units, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < units; ++i) {
        // In bounds for every i, since 2 * i is at most the size less 1; only the high byte can be
        // missing.
        const uchar low = uchar(Bytes[2 * i]);
        const uchar high = 2 * i + 1 < Bytes.size() ? uchar(Bytes[2 * i + 1]) : 0;
        out[i] = char16_t(low | high << 8);
    }
    return text;
}

QByteArray PWideCharToBytes(const char16_t *Value)
{
    // Not through QString::fromUtf16, which would take a leading U+FEFF for a byte-order
    // mark and drop it.
    if (!Value)
        return {};
    return codeUnitBytes(Value, qsizetype(std::char_traits<char16_t>::length(Value)));
}

QByteArray WideStringToBytes(const QString &Value)
{
    return UTF16StringToBytes(Value);
}

} // namespace Jorv::System
