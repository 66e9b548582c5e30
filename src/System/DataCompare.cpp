/*
 * Three-way comparisons of numbers and byte blocks; CompareBytes builds on CompareMemory and falls
 * back on the sizes when the common prefix is equal.
 */
#include "System/DataCompare.h"

#include <algorithm>
#include <cstring>

namespace Jorv::System {

namespace {

template <typename T>
int compareOrdered(T A, T B)
{
    // Compared, not subtracted: with quint32, 1 - 2 would wrap to a large positive number.
    return A < B ? -1 : (A > B ? 1 : 0);
}

int signOfDifference(int Value)
{
    return Value < 0 ? -1 : (Value > 0 ? 1 : 0);
}

} // namespace

int CompareCardinal(quint32 A, quint32 B)
{
    return compareOrdered(A, B);
}

int CompareByte(quint8 A, quint8 B)
{
    return int(A) - int(B);
}

int CompareInteger(qint32 A, qint32 B)
{
    return compareOrdered(A, B);
}

int CompareInt64(qint64 A, qint64 B)
{
    return compareOrdered(A, B);
}

int CompareDouble(double A, double B)
{
    if (A == B)
        return 0;
    return A > B ? 1 : -1;
}

int CompareBytes(const QByteArray &A, const QByteArray &B)
{
    // An empty A against a non-empty B gives 1 - 0 = 1. Without this step the common length would
    // be 0 and the size comparison would put the empty array first.
    if (A.isEmpty() || B.isEmpty())
        return int(A.isEmpty()) - int(B.isEmpty());
    const int common = CompareMemory(A.constData(), B.constData(), std::min(A.size(), B.size()));
    return common != 0 ? common : compareOrdered(A.size(), B.size());
}

int CompareMemory(const void *A, const void *B, qsizetype Count)
{
    // memcmp compares as unsigned char, which is what the byte order here is.
    return Count > 0 ? signOfDifference(std::memcmp(A, B, size_t(Count))) : 0;
}

} // namespace Jorv::System
