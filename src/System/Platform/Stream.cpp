/*
 * Builds exact transfers, copying and size measurement on the virtual Read, Write and Seek, and
 * implements those three over a heap block. The position is the state they share: transfers
 * advance it, and the helpers start from wherever it stands. In the memory stream, Write and
 * SetSize get their room from SetCapacity before they change the size, so the size stays within
 * the capacity.
 */
#include "System/Platform/Stream.h"

#include "System/Platform/Exception.h"

#include <cstdlib>
#include <cstring>
#include <QCoreApplication>

namespace Jorv::System {

TStream::~TStream() = default;

qint64 TStream::Size()
{
    // Measured by seeking to the end and back, so the caller's position survives; a stream that
    // cannot seek needs its own override.
    const qint64 position = Seek(0, soCurrent);
    const qint64 size = Seek(0, soEnd);
    Seek(position, soBeginning);
    return size;
}

void TStream::SetSize(qint64)
{
    throw EStreamError(QCoreApplication::translate("Stelvane", "Stream size cannot be changed"));
}

void TStream::ReadBuffer(void *Buffer, qint64 Count)
{
    // One short read counts as failure and is not retried. The position has then already moved by
    // what was read.
    if (Count != 0 && Read(Buffer, Count) != Count)
        throw EStreamError(QCoreApplication::translate("Stelvane", "Stream read error"));
}

void TStream::WriteBuffer(const void *Buffer, qint64 Count)
{
    if (Count != 0 && Write(Buffer, Count) != Count)
        throw EStreamError(QCoreApplication::translate("Stelvane", "Stream write error"));
}

qint64 TStream::CopyFrom(TStream &Source, qint64 Count)
{
    // An empty source gives a count of 0 again, and the loop is skipped.
    if (Count == 0) {
        Source.SetPosition(0);
        Count = Source.Size();
    }
    // 150000 bytes move as 65536, 65536 and 18928. If the source runs short, ReadBuffer raises,
    // with the earlier chunks already written.
    QByteArray chunk(qsizetype(qMin<qint64>(Count, 64 * 1024)), Qt::Uninitialized);
    qint64 copied = 0;
    while (copied < Count) {
        const qint64 n = qMin<qint64>(Count - copied, chunk.size());
        Source.ReadBuffer(chunk.data(), n);
        WriteBuffer(chunk.constData(), n);
        copied += n;
    }
    return copied;
}

QByteArray TStream::ReadRest()
{
    // Negative when the position lies past the end, which then yields an empty array.
    const qint64 rest = Size() - Position();
    QByteArray bytes(qsizetype(qMax<qint64>(rest, 0)), Qt::Uninitialized);
    ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

TMemoryStream::TMemoryStream() = default;

TMemoryStream::~TMemoryStream()
{
    std::free(m_memory);
}

qint64 TMemoryStream::Read(void *Buffer, qint64 Count)
{
    if (Count <= 0 || m_position >= m_size)
        return 0;
    const qint64 n = qMin(Count, m_size - m_position);
    std::memcpy(Buffer, m_memory + m_position, size_t(n));
    m_position += n;
    return n;
}

qint64 TMemoryStream::Write(const void *Buffer, qint64 Count)
{
    if (Count <= 0 || m_position < 0)
        return 0;
    const qint64 end = m_position + Count;
    // Overwriting inside the present content leaves the size alone; only a write past the end
    // extends it.
    if (end > m_size) {
        if (end > m_capacity)
            SetCapacity(end);
        m_size = end;
    }
    std::memcpy(m_memory + m_position, Buffer, size_t(Count));
    m_position = end;
    return Count;
}

qint64 TMemoryStream::Seek(qint64 Offset, TSeekOrigin Origin)
{
    switch (Origin) {
    case soBeginning: m_position = Offset; break;
    case soCurrent: m_position += Offset; break;
    case soEnd: m_position = m_size + Offset; break;
    }
    return m_position;
}

void TMemoryStream::SetSize(qint64 NewSize)
{
    const qint64 oldPosition = m_position;
    // Comes first, so that an exception leaves size and position unchanged.
    SetCapacity(NewSize);
    m_size = NewSize;
    if (oldPosition > NewSize)
        Seek(0, soEnd);
}

void TMemoryStream::Clear()
{
    SetCapacity(0);
    m_size = 0;
    m_position = 0;
}

qint64 TMemoryStream::CapacityStep() const
{
    return 8192;
}

void TMemoryStream::SetCapacity(qint64 NewCapacity)
{
    const qint64 step = qMax<qint64>(CapacityStep(), 1);
    // Rounds up to whole steps: with a step of 8192, 8193 becomes 16384 and 8192 stays.
    if (NewCapacity > 0)
        NewCapacity = (NewCapacity + step - 1) / step * step;
    if (NewCapacity == m_capacity)
        return;
    if (NewCapacity <= 0) {
        std::free(m_memory);
        m_memory = nullptr;
        m_capacity = 0;
        return;
    }
    // On failure realloc leaves the old block intact, so m_memory is replaced only after the
    // check.
    void *block = std::realloc(m_memory, size_t(NewCapacity));
    if (!block)
        throw EStreamError(QCoreApplication::translate("Stelvane", "Out of memory while expanding memory stream"));
    m_memory = static_cast<char *>(block);
    m_capacity = NewCapacity;
}

} // namespace Jorv::System
