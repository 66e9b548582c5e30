#include "System/Platform/TextEncoding.h"

#include <QStringDecoder>
#include <QSysInfo>

#include <cerrno>
#include <iconv.h>
#include <QStringEncoder>
#include <QCoreApplication>

// The code pages are Windows' numbers because that is how encodings are named where
// the program keeps them; the conversion itself is Qt's, through ICU for everything
// but the Unicode forms. A code page is listed only when a converter for it exists
// here, so GetEncoding fails exactly where no text could be converted.
//
// Decoding keeps an initial byte-order mark as U+FEFF: skipping the preamble is the
// caller's decision (ReadTextFromStream skips only the encoding's own).

namespace Jorv::System {

namespace {

struct TCodePage
{
    int number;
    const char *codec;
};

constexpr TCodePage codePages[] = {
    {65001, "UTF-8"},          {1200, "UTF-16LE"},      {1201, "UTF-16BE"},
    {12000, "UTF-32LE"},       {12001, "UTF-32BE"},     {20127, "US-ASCII"},
    {1250, "windows-1250"},    {1251, "windows-1251"},  {1252, "windows-1252"},
    {1253, "windows-1253"},    {1254, "windows-1254"},  {1255, "windows-1255"},
    {1256, "windows-1256"},    {1257, "windows-1257"},  {1258, "windows-1258"},
    {874, "windows-874"},      {932, "windows-31j"},    {936, "GBK"},
    {54936, "GB18030"},        {950, "Big5"},           {949, "windows-949"},
    {51949, "EUC-KR"},         {20932, "EUC-JP"},       {51950, "EUC-TW"},
    {52936, "HZ-GB-2312"},     {50220, "ISO-2022-JP"},  {50225, "ISO-2022-KR"},
    {50227, "ISO-2022-CN"},    {437, "IBM437"},         {850, "IBM850"},
    {852, "IBM852"},           {855, "IBM855"},         {866, "IBM866"},
    {20866, "KOI8-R"},         {21866, "KOI8-U"},       {10000, "macintosh"},
    {10007, "x-mac-cyrillic"}, {10029, "x-mac-centraleurroman"},
    {28591, "ISO-8859-1"},     {28592, "ISO-8859-2"},   {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"},     {28595, "ISO-8859-5"},   {28596, "ISO-8859-6"},
    {28597, "ISO-8859-7"},     {28598, "ISO-8859-8"},   {28599, "ISO-8859-9"},
    {28600, "ISO-8859-10"},    {28601, "ISO-8859-11"},  {28603, "ISO-8859-13"},
    {28604, "ISO-8859-14"},    {28605, "ISO-8859-15"},
};

QByteArray preambleOf(int codePage)
{
    switch (codePage) {
    case 65001: return QByteArrayLiteral("\xEF\xBB\xBF");
    case 1200: return QByteArrayLiteral("\xFF\xFE");
    case 1201: return QByteArrayLiteral("\xFE\xFF");
    case 12000: return QByteArray("\xFF\xFE\x00\x00", 4);
    case 12001: return QByteArray("\x00\x00\xFE\xFF", 4);
    default: return {};
    }
}

} // namespace

TEncoding::TEncoding(int codePage, const char *codec, QByteArray preamble)
    : m_codePage(codePage)
    , m_codec(codec)
    , m_preamble(std::move(preamble))
{}

TEncoding TEncoding::GetEncoding(int codePage)
{
    for (const TCodePage &entry : codePages) {
        if (entry.number == codePage && QStringDecoder(entry.codec).isValid())
            return TEncoding(codePage, entry.codec, preambleOf(codePage));
    }
    throw EEncodingError(QCoreApplication::translate("Stelvane", "Invalid code page (%1)").arg(codePage));
}

const TEncoding &TEncoding::UTF8()
{
    static const TEncoding shared = GetEncoding(65001);
    return shared;
}

int TEncoding::ANSICodePage()
{
    return 1252;
}

TEncoding TEncoding::WithoutPreamble() const
{
    return TEncoding(m_codePage, m_codec, {});
}

TEncoding TEncoding::AsFoundIn(QByteArrayView bytes) const
{
    return GetBufferEncoding(bytes, *this) > 0 ? *this : WithoutPreamble();
}

QByteArray TEncoding::GetBytes(QStringView text) const
{
    QStringEncoder encoder(m_codec, QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

QString TEncoding::GetString(QByteArrayView bytes) const
{
    QStringDecoder decoder(m_codec, QStringConverter::Flag::Stateless
                                        | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

bool TEncoding::IsStrict() const
{
    switch (m_codePage) {
    case 65001: case 1200: case 1201: case 12000: case 12001: return true;
    default: return false;
    }
}

// UTF-8, the common case, through Qt's vectorised decoder: several times faster than
// iconv. Only a block that decodes without an error is taken; one with an error goes
// through iconv, which finds where the error starts.
bool TEncoding::DecodeValidUtf8(QByteArrayView bytes, bool atEnd, TDecodedPrefix &result)
{
    qsizetype whole = bytes.size();
    if (!atEnd) {
        // A character the block ends inside starts the next block.
        qsizetype lead = whole;
        while (lead > 0 && whole - lead < 3 && (uchar(bytes[lead - 1]) & 0xC0) == 0x80)
            --lead;
        if (lead > 0) {
            const uchar first = uchar(bytes[lead - 1]);
            const qsizetype length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
            if (length > whole - lead + 1)
                whole = lead - 1;
        }
    }
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless
                                                     | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes.first(whole));
    if (decoder.hasError())
        return false;
    result.Text = std::move(text);
    result.BytesDecoded = whole;
    result.Rejected = false;
    return true;
}

// glibc's iconv stops at the first sequence it rejects (EILSEQ) and before a character
// the input ends inside (EINVAL), leaving the input pointer at its first byte: exactly
// the longest decodable prefix, without decoding again byte by byte. UTF-16 in the
// host's order is QString's own layout.
TEncoding::TDecodedPrefix TEncoding::DecodePrefix(QByteArrayView bytes, bool atEnd) const
{
    TDecodedPrefix result;
    if (!IsStrict()) {
        result.Text = GetString(bytes);
        result.BytesDecoded = bytes.size();
        return result;
    }
    if (m_codePage == 65001 && DecodeValidUtf8(bytes, atEnd, result))
        return result;
    const char *target = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
    iconv_t converter = iconv_open(target, m_codec);
    if (converter == reinterpret_cast<iconv_t>(-1))
        throw EEncodingError(QCoreApplication::translate("Stelvane", "Invalid code page (%1)").arg(m_codePage));
    // No Unicode form takes fewer than one byte per UTF-16 unit.
    result.Text.resize(bytes.size());
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char *out = reinterpret_cast<char *>(result.Text.data());
    size_t outLeft = static_cast<size_t>(result.Text.size()) * sizeof(QChar);
    const size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
    const int error = done == static_cast<size_t>(-1) ? errno : 0;
    iconv_close(converter);
    result.BytesDecoded = in - bytes.data();
    result.Text.truncate((out - reinterpret_cast<char *>(result.Text.data())) / qsizetype(sizeof(QChar)));
    result.Rejected = error == EILSEQ || (error == EINVAL && atEnd);
    return result;
}

qsizetype TEncoding::GetBufferEncoding(QByteArrayView buffer, const TEncoding &encoding)
{
    const QByteArray &preamble = encoding.GetPreamble();
    return !preamble.isEmpty() && buffer.startsWith(preamble) ? preamble.size() : 0;
}

} // namespace Jorv::System
