#pragma once

#include "System/Platform/Exception.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace Jorv::System {

// A code page that the system cannot convert.
class EEncodingError : public Exception
{
public:
    using Exception::Exception;
};

// A character encoding known by its Windows code page number, as stored settings and
// the charset detector name them, with the byte-order mark that files in it begin with.
class TEncoding
{
public:
    // Raises EEncodingError for a code page without a converter.
    static TEncoding GetEncoding(int codePage);
    // The shared UTF-8 encoding, with its byte-order mark as preamble.
    static const TEncoding &UTF8();
    // The code page of text that names no encoding of its own.
    static int ANSICodePage();

    int CodePage() const { return m_codePage; }
    QString Name() const { return QString::fromLatin1(m_codec); }
    const QByteArray &GetPreamble() const { return m_preamble; }
    // The same encoding without a preamble: text written in it starts with no
    // byte-order mark (a file read without one is saved without one).
    TEncoding WithoutPreamble() const;
    // This encoding as the bytes use it: without its preamble when they do not begin
    // with it.
    TEncoding AsFoundIn(QByteArrayView bytes) const;

    QByteArray GetBytes(QStringView text) const;
    // Bytes that the encoding cannot decode become replacement characters.
    QString GetString(QByteArrayView bytes) const;

    // Whether decoding rejects bytes instead of replacing them: the Unicode forms.
    bool IsStrict() const;
    // The longest prefix of the bytes that decodes, in one pass. A strict encoding stops
    // at the first sequence it rejects (Rejected, BytesDecoded its offset) and, unless
    // AtEnd, before a last character that the bytes end inside (BytesDecoded short of
    // the size, not Rejected); at the end such a character is rejected. Other encodings
    // replace what they cannot decode and take every byte.
    struct TDecodedPrefix
    {
        QString Text;
        qsizetype BytesDecoded = 0;
        bool Rejected = false;
    };
    TDecodedPrefix DecodePrefix(QByteArrayView bytes, bool atEnd) const;

    // The length of the encoding's preamble when the buffer begins with it, else 0.
    static qsizetype GetBufferEncoding(QByteArrayView buffer, const TEncoding &encoding);

private:
    TEncoding(int codePage, const char *codec, QByteArray preamble);
    static bool DecodeValidUtf8(QByteArrayView bytes, bool atEnd, TDecodedPrefix &result);

    int m_codePage;
    const char *m_codec; // Not owned: a name in a static table.
    QByteArray m_preamble;
};

} // namespace Jorv::System
