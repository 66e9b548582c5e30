#include "System/Platform/CharsetDetector.h"

#include <uchardet.h>

#include <algorithm>
#include <memory>

// The detector is uchardet; its charset names are mapped to Windows code pages here.
// uchardet (up to 0.0.7 at least) recognises UTF-16 and UTF-32 only by their byte-order
// mark and then names neither the byte order, so the mark decides it; UTF-16 without a
// mark it takes for an 8-bit charset. Text in an 8-bit charset holds no NUL bytes, while
// UTF-16 text of mostly Latin characters has them in every other byte, so such a zero
// pattern, in bytes that begin with no byte-order mark, is taken as UTF-16 before
// uchardet is asked.
//
// Pure ASCII is reported as UTF-8: the two read alike, and a 7-bit encoding would
// turn every character typed later into "?" when the text is saved.

namespace Jorv::System {

namespace {

struct TCharsetName
{
    const char *name;
    int codePage;
};

constexpr TCharsetName charsets[] = {
    {"ASCII", 65001},         {"UTF-8", 65001},          {"UTF-16LE", 1200},
    {"UTF-16BE", 1201},       {"UTF-32LE", 12000},       {"UTF-32BE", 12001},
    {"WINDOWS-1250", 1250},   {"WINDOWS-1251", 1251},    {"WINDOWS-1252", 1252},
    {"WINDOWS-1253", 1253},   {"WINDOWS-1254", 1254},    {"WINDOWS-1255", 1255},
    {"WINDOWS-1256", 1256},   {"WINDOWS-1257", 1257},    {"WINDOWS-1258", 1258},
    {"ISO-8859-1", 28591},    {"ISO-8859-2", 28592},     {"ISO-8859-3", 28593},
    {"ISO-8859-4", 28594},    {"ISO-8859-5", 28595},     {"ISO-8859-6", 28596},
    {"ISO-8859-7", 28597},    {"ISO-8859-8", 28598},     {"ISO-8859-9", 28599},
    {"ISO-8859-10", 28600},   {"ISO-8859-11", 28601},    {"ISO-8859-13", 28603},
    {"ISO-8859-15", 28605},   {"SHIFT_JIS", 932},        {"EUC-JP", 20932},
    {"ISO-2022-JP", 50220},   {"GB18030", 54936},        {"HZ-GB-2312", 52936},
    {"ISO-2022-CN", 50227},   {"BIG5", 950},             {"EUC-TW", 51950},
    {"EUC-KR", 51949},        {"UHC", 949},              {"ISO-2022-KR", 50225},
    {"KOI8-R", 20866},        {"IBM852", 852},           {"IBM855", 855},
    {"IBM866", 866},          {"MAC-CYRILLIC", 10007},   {"MAC-CENTRALEUROPE", 10029},
    {"TIS-620", 874},
};

int codePageOf(const QString &name)
{
    for (const TCharsetName &entry : charsets) {
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.codePage;
    }
    return 0;
}

bool startsWith(const char *data, qsizetype size, const char *mark, qsizetype length)
{
    return size >= length && std::equal(mark, mark + length, data);
}

// The byte order of UTF-16 without a mark, from where its NUL bytes are; empty when
// the bytes do not look like it.
QString unmarkedUTF16(const char *data, qsizetype size)
{
    const qsizetype units = size / 2;
    qsizetype evenZeros = 0;
    qsizetype oddZeros = 0;
    for (qsizetype i = 0; i < units * 2; i += 2) {
        evenZeros += data[i] == 0;
        oddZeros += data[i + 1] == 0;
    }
    if (units == 0 || (evenZeros + oddZeros) * 10 < units)
        return {};
    if (oddZeros > 4 * evenZeros)
        return QStringLiteral("UTF-16LE");
    if (evenZeros > 4 * oddZeros)
        return QStringLiteral("UTF-16BE");
    return {};
}

QString askUchardet(const char *data, qsizetype size)
{
    const std::unique_ptr<uchardet, decltype(&uchardet_delete)> detector(uchardet_new(),
                                                                           &uchardet_delete);
    uchardet_handle_data(detector.get(), data, size_t(size));
    uchardet_data_end(detector.get());
    return QString::fromLatin1(uchardet_get_charset(detector.get()));
}

} // namespace

TCharsetInfo DetectCharset(const char *data, qsizetype size)
{
    TCharsetInfo info;
    const bool marked = startsWith(data, size, "\xFF\xFE", 2) || startsWith(data, size, "\xFE\xFF", 2)
                        || startsWith(data, size, "\x00\x00\xFE\xFF", 4);
    if (!marked)
        info.Name = unmarkedUTF16(data, size);
    if (info.Name.isEmpty())
        info.Name = askUchardet(data, size);
    if (info.Name == QLatin1String("UTF-32")) {
        info.CodePage = startsWith(data, size, "\x00\x00\xFE\xFF", 4) ? 12001 : 12000;
    } else if (info.Name == QLatin1String("UTF-16")) {
        info.CodePage = startsWith(data, size, "\xFE\xFF", 2) ? 1201 : 1200;
    } else {
        info.CodePage = codePageOf(info.Name);
    }
    return info;
}

} // namespace Jorv::System
