#pragma once

#include "System/Platform/TextEncoding.h"

#include <QChar>

class QIODevice;

namespace Jorv::Data {

// Both read a sample from the stream's position on and leave the stream moved; the
// caller puts it back. Neither raises: what cannot be parsed or decoded counts for
// nothing.

// The value delimiter whose rows have the most consistent column count in the first
// 200,000 bytes, or U+0000 when none qualifies or there is no encoding.
QChar DetectDelimiter(QIODevice &Stream, const System::TEncoding *Encoding);

// "." or ",", whichever more numbers of the first 1,000,000 bytes read with; a tie (no
// numbers at all included) gives ",". A "," delimiter gives "." without reading.
QChar DetectDecimalSeparator(QIODevice &Stream, const System::TEncoding *Encoding,
                             QChar Delimiter, bool SkipFirstRow);

} // namespace Jorv::Data
