/*
 * Keeps the program's one table of window entries, created on first use.
 */
#include "Common/WebWindows.h"

namespace Stelvane {

TWebWindows &WebWindows()
{
    static TWebWindows windows;
    return windows;
}

} // namespace Stelvane
