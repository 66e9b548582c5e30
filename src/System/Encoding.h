#pragma once

#include "System/Platform/TextEncoding.h"

#include <QString>

class QIODevice;

namespace Jorv::System {

// Guesses the encoding of text. This base knows nothing and answers UTF-8 (with its
// byte-order mark) for everything; a detector that looks at the bytes derives from it.
class TEncodingDetector
{
public:
    virtual ~TEncodingDetector();

    // From the stream's position on.
    virtual TEncoding GetStreamEncoding(QIODevice &stream) const;
    virtual TEncoding GetFileEncoding(const QString &fileName) const;
    virtual TEncoding GetBytesEncoding(const char *buffer, int size) const;
};

// Makes the detector the process-wide one; it must live as long as the program (a
// static instance). Raises when a detector other than the base is registered already.
void RegisterEncodingDetector(const TEncodingDetector &detector);

TEncoding DetectFileEncoding(const QString &fileName);
TEncoding DetectBytesEncoding(const char *buffer, int size);

} // namespace Jorv::System
