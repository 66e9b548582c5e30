#pragma once

#include "System/Platform/Exception.h"

namespace Jorv::System {

// Raised only to obtain a stack trace; its stack-trace text is filled when it is made.
class TStackException : public Exception
{
public:
    TStackException();
};

// The calling thread's stack as text, one frame a line; empty when it cannot be taken.
// The first six lines belong to the capture itself.
QString GetCurrentStackTrace();

// The text without its first six lines, each remaining line ended by CR LF.
QString SkipStackTraceHeader(const QString &text);

// The last two blank-separated words of each of the first 11 lines, joined by "|".
QString CompactStackTrace(const QString &text);

} // namespace Jorv::System
