#pragma once

#include "System/Platform/TextEncoding.h"

#include <QByteArray>
#include <QString>

class QIODevice;

namespace Jorv::System {

// Bytes that the text's encoding rejects (or a last character cut short), met at Offset
// bytes from the start of the stream.
class ETextDecodeError : public EEncodingError
{
public:
    ETextDecodeError(const QString &encodingName, qint64 offset);
    qint64 Offset() const { return m_offset; }

private:
    qint64 m_offset;
};

// Reads a byte stream as text one UTF-16 unit at a time, decoding it a mebibyte at a
// time, and skips the encoding's own byte-order mark at the start of the stream.
class TBuffer
{
public:
    static constexpr qsizetype BlockSize = 1048576;

    // Neither is owned; both must outlive the buffer.
    TBuffer(QIODevice &stream, const TEncoding &encoding);
    virtual ~TBuffer();
    TBuffer(const TBuffer &) = delete;
    TBuffer &operator=(const TBuffer &) = delete;

    // The next unit, or false at the end of the text. Raises ETextDecodeError once every
    // character before bytes the encoding rejects has been handed out, and again on
    // every call after that.
    bool GetChar(QChar &character)
    {
        // Inline: parsers ask for every character of the text.
        if (FCurrent >= FChars.size() && !ReadBlock())
            return false;
        character = FChars.constData()[FCurrent++];
        return true;
    }

protected:
    // Decodes the next block into FChars; false at the end of the text.
    bool ReadBlock();
    // The one decoding of a block, however far into it rejected bytes lie: a large text
    // costs a call per mebibyte. Virtual so that a reader can watch the calls (the
    // tests count them).
    virtual TEncoding::TDecodedPrefix DecodeBlock(QByteArrayView bytes, bool atEnd);

    QString FChars;
    qsizetype FCurrent = 0;

private:
    QIODevice &FStream;                // Not owned.
    const TEncoding &FEncoding;        // Not owned.
    QByteArray FBytes;                 // One block, allocated once.
    qsizetype FCarried = 0;            // Bytes of a split character kept at FBytes' start.
    qint64 FBlockOffset = 0;           // Stream offset of FBytes' first byte.
    bool FStarted = false;
    bool FAtStart = false;             // The first block began at stream position 0.
    qint64 FErrorOffset = -1;          // Where rejected bytes begin, once met.
};

// Fills a caller's character buffer from the text.
class TStringBuffer : public TBuffer
{
public:
    using TBuffer::TBuffer;

    // Overwrites Buffer's characters from the first, up to its length (fewer at the end
    // of the text); returns how many it wrote.
    int ReadBuffer(QString &Buffer);
};

} // namespace Jorv::System
