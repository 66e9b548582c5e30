#pragma once

#include "System/Encoding.h"
#include "System/Platform/CharsetDetector.h"

namespace Jorv::System {

// The encoding detector that looks at the bytes.
class TEncodingDetectorChsdet : public TEncodingDetector
{
public:
    // Judged on at most the first 1,000,000 bytes from the stream's position, which
    // the stream is left after.
    TEncoding GetStreamEncoding(QIODevice &stream) const override;
    TEncoding GetFileEncoding(const QString &fileName) const override;
    TEncoding GetBytesEncoding(const char *buffer, int size) const override;

    static const TEncodingDetectorChsdet &Instance();
};

// Registers TEncodingDetectorChsdet as the process-wide detector, once; later calls do
// nothing. The program calls it at start-up.
void SetUpEncodingDetectorChsdet();

TCharsetInfo DetectCharsetInfo(const char *buffer, int length);
// Whether bytes taken for UTF-16 look more like 8-bit text, judged by the bytes before
// each carriage return.
bool IsUnlikelyUTF16(const char *buffer, int length);
// The encoding of the code page, or of the ANSI code page when there is none for it.
TEncoding EncodingForCodePage(int codePage);

} // namespace Jorv::System
