#pragma once

#include "System/Platform/Currency.h"
#include "System/Platform/DateTime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUuid>

namespace Jorv::System {

// The byte forms in which record buffers keep field values: numbers little-endian,
// texts without terminator. Writers always give the full width; readers never raise
// and answer 0, false, the zero GUID or the empty text for a length they do not take.

QByteArray BooleanToBytes(bool Value);
// Exactly one byte, any non-zero byte being true.
bool BytesToBoolean(QByteArrayView Bytes);

QByteArray IntegerToBytes(qint32 Value);
// 1 to 4 bytes, the low bytes of the number with the rest zero (not sign-extended).
qint32 BytesToInteger(QByteArrayView Bytes);

QByteArray Int64ToBytes(qint64 Value);
// 1 to 8 bytes, zero-extended as BytesToInteger does.
qint64 BytesToInt64(QByteArrayView Bytes);

// The amount in ten-thousandths as a 64-bit integer.
QByteArray CurrencyToBytes(TCurrency Value);
TCurrency BytesToCurrency(QByteArrayView Bytes);

QByteArray DoubleToBytes(double Value);
double BytesToDouble(QByteArrayView Bytes);

QByteArray DateTimeToBytes(TDateTime Value);
TDateTime BytesToDateTime(const QByteArray &Bytes);

// The 16 bytes of the Windows GUID record: {00112233-4455-6677-8899-AABBCCDDEEFF} is
// 33 22 11 00 55 44 77 66 88 99 AA BB CC DD EE FF.
QByteArray GuidToBytes(const QUuid &Value);
QUuid BytesToGuid(const QByteArray &Bytes);

// One byte per character: the characters U+0000 to U+00FF as themselves, any other as
// "?". Reading takes each byte as the character of that code.
QByteArray AnsiStringToBytes(const QString &Value);
QString BytesToAnsiString(const QByteArray &Bytes);

// Two bytes per UTF-16 code unit, low byte first, no byte-order mark. An odd last
// byte reads as a final character with that byte as its low byte.
QByteArray UTF16StringToBytes(const QString &Value);
QString BytesToUTF16String(QByteArrayView Bytes);

// The code units before the terminating zero; a null pointer gives no bytes.
QByteArray PWideCharToBytes(const char16_t *Value);
// Every code unit, zeros within included.
QByteArray WideStringToBytes(const QString &Value);

} // namespace Jorv::System
