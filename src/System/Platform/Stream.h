#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace Jorv::System {

enum TSeekOrigin : quint8 { soBeginning, soCurrent, soEnd };

// A sequence of bytes read and written at a position.
class TStream
{
public:
    virtual ~TStream();

    // At most Count bytes; the number moved.
    virtual qint64 Read(void *Buffer, qint64 Count) = 0;
    virtual qint64 Write(const void *Buffer, qint64 Count) = 0;
    // The new position.
    virtual qint64 Seek(qint64 Offset, TSeekOrigin Origin) = 0;

    qint64 Position() { return Seek(0, soCurrent); }
    void SetPosition(qint64 Value) { Seek(Value, soBeginning); }
    virtual qint64 Size();
    virtual void SetSize(qint64 NewSize);

    // EStreamError unless all Count bytes move.
    void ReadBuffer(void *Buffer, qint64 Count);
    void WriteBuffer(const void *Buffer, qint64 Count);
    // From the source's current position; Count 0 copies the whole source from its start.
    qint64 CopyFrom(TStream &Source, qint64 Count);
    // The bytes from the current position to the end.
    QByteArray ReadRest();
};

// A stream over a block of memory that grows as it is written. The block grows in
// steps (CapacityStep) so that a series of small writes does not reallocate each time.
class TMemoryStream : public TStream
{
public:
    TMemoryStream();
    ~TMemoryStream() override;
    TMemoryStream(const TMemoryStream &) = delete;
    TMemoryStream &operator=(const TMemoryStream &) = delete;

    qint64 Read(void *Buffer, qint64 Count) override;
    qint64 Write(const void *Buffer, qint64 Count) override;
    qint64 Seek(qint64 Offset, TSeekOrigin Origin) override;
    qint64 Size() override { return m_size; }
    void SetSize(qint64 NewSize) override;

    const char *Memory() const { return m_memory; }
    qint64 Capacity() const { return m_capacity; }
    QByteArray Bytes() const { return QByteArray(m_memory, m_size); }
    void Clear();

protected:
    // The block is always a whole number of steps; 0 frees it.
    virtual qint64 CapacityStep() const;
    // A capacity equal to the present one keeps the block. EStreamError when memory
    // runs out.
    virtual void SetCapacity(qint64 NewCapacity);

private:
    char *m_memory = nullptr; // Owned.
    qint64 m_size = 0;
    qint64 m_position = 0;
    qint64 m_capacity = 0;
};

} // namespace Jorv::System
