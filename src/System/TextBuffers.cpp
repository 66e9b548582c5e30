#include "System/TextBuffers.h"

#include <QCoreApplication>
#include <QIODevice>

#include <algorithm>

// A strict encoding (the Unicode forms) could silently end a text at the first bytes it
// rejects, and a paste or an import would then report success with rows missing. The
// buffer instead hands out every character before those bytes and then raises, naming
// where they are. A character that a block ends inside is carried to the next block
// rather than read again, so the stream need not be seekable.

namespace Jorv::System {

ETextDecodeError::ETextDecodeError(const QString &encodingName, qint64 offset)
    : EEncodingError(QCoreApplication::translate(
                         "Stelvane", "The text is not valid %1: the bytes at offset %2 cannot be read as %1.")
                         .arg(encodingName)
                         .arg(offset))
    , m_offset(offset)
{}

TBuffer::TBuffer(QIODevice &stream, const TEncoding &encoding)
    : FStream(stream)
    , FEncoding(encoding)
    , FBytes(BlockSize, Qt::Uninitialized)
{}

TBuffer::~TBuffer() = default;

bool TBuffer::ReadBlock()
{
    FChars.clear();
    FCurrent = 0;
    if (FErrorOffset >= 0)
        throw ETextDecodeError(FEncoding.Name(), FErrorOffset);
    if (!FStarted) {
        FStarted = true;
        FAtStart = FStream.pos() == 0;
        FBlockOffset = FStream.pos();
    }
    const bool firstBlock = FAtStart && FBlockOffset == 0;
    const qint64 read = FStream.read(FBytes.data() + FCarried, BlockSize - FCarried);
    if (read < 0)
        throw EEncodingError(QCoreApplication::translate("Stelvane", "Cannot read the text: %1")
                                 .arg(FStream.errorString()));
    const qsizetype filled = FCarried + read;
    if (filled == 0)
        return false;
    const bool atEnd = read == 0 || FStream.atEnd();
    TEncoding::TDecodedPrefix decoded = DecodeBlock(QByteArrayView(FBytes.constData(), filled), atEnd);
    if (decoded.Rejected)
        FErrorOffset = FBlockOffset + decoded.BytesDecoded;
    // What the block ends inside starts the next one.
    FCarried = decoded.Rejected ? 0 : filled - decoded.BytesDecoded;
    if (FCarried > 0)
        std::copy(FBytes.constData() + decoded.BytesDecoded, FBytes.constData() + filled, FBytes.data());
    FBlockOffset += decoded.BytesDecoded;
    FChars = std::move(decoded.Text);
    if (firstBlock && TEncoding::GetBufferEncoding(QByteArrayView(FBytes.constData(), filled), FEncoding) > 0
        && !FChars.isEmpty() && FChars.at(0) == QChar(0xFEFF))
        FCurrent = 1;
    if (FCurrent < FChars.size())
        return true;
    if (FErrorOffset >= 0)
        throw ETextDecodeError(FEncoding.Name(), FErrorOffset);
    // Only a preamble, or a block that held nothing but the start of a character.
    return ReadBlock();
}

TEncoding::TDecodedPrefix TBuffer::DecodeBlock(QByteArrayView bytes, bool atEnd)
{
    return FEncoding.DecodePrefix(bytes, atEnd);
}

int TStringBuffer::ReadBuffer(QString &Buffer)
{
    int filled = 0;
    QChar *out = Buffer.data();
    const qsizetype capacity = Buffer.size();
    while (filled < capacity) {
        if (FCurrent >= FChars.size() && !ReadBlock())
            break;
        const qsizetype take = std::min<qsizetype>(capacity - filled, FChars.size() - FCurrent);
        std::copy(FChars.constData() + FCurrent, FChars.constData() + FCurrent + take, out + filled);
        FCurrent += take;
        filled += int(take);
    }
    return filled;
}

} // namespace Jorv::System
