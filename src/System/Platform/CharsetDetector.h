#pragma once

#include <QString>

namespace Jorv::System {

// The charset that a block of bytes suggests. CodePage is 0 for a charset without a
// Windows code page; the detector names no language.
struct TCharsetInfo
{
    QString Name;
    int CodePage = 0;
    QString Language;
};

// The universal character-set detector's verdict on the bytes.
TCharsetInfo DetectCharset(const char *data, qsizetype size);

} // namespace Jorv::System
