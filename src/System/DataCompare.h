#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace Jorv::System {

// Three-way comparisons with which records, bookmarks and byte arrays are ordered and
// searched: negative, zero or positive for less, equal or greater.

int CompareCardinal(quint32 A, quint32 B);
// The difference A - B itself (-255 to 255), not only its sign. Booleans and flags
// compare through it too.
int CompareByte(quint8 A, quint8 B);
int CompareInteger(qint32 A, qint32 B);
// Currency amounts compare by their 64-bit form.
int CompareInt64(qint64 A, qint64 B);
// 0 when equal, 1 when A > B, -1 otherwise, so a NaN on either side gives -1 both
// ways. Not an order: never hand it to std::sort or an ordered container.
int CompareDouble(double A, double B);
// Bytes as unsigned numbers; on a common prefix the shorter array first, except that
// an empty array ranks after every non-empty one.
int CompareBytes(const QByteArray &A, const QByteArray &B);
// The sign of the first differing byte (unsigned); 0 when the Count bytes are equal
// or Count is 0 or less.
int CompareMemory(const void *A, const void *B, qsizetype Count);

} // namespace Jorv::System
