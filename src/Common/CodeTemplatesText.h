#pragma once

#include <QString>

namespace Stelvane {

// The built-in SQL code templates: 46 of them, each a header line "[abbreviation |
// description]" followed by its body, the templates separated by one empty line, lines
// ending with CR LF and none after the last. A "|" in a body marks the caret position.
QString DefaultCodeTemplates();

} // namespace Stelvane
