#pragma once

// Small stateless tools shared by the pages, the main view model and the wizards, in
// parts: the script and value tools (ToolsScript.cpp) and the file-type tools
// (ToolsFileTypes.cpp).

#include "System/Platform/Variant.h"

#include <QString>

namespace Jorv::System {
class TEncoding;
}

namespace Stelvane {

// --- Script and value tools (ToolsScript.cpp) ------------------------------------------

// Finds Statement in Text from StartPosition on, a whitespace run of the statement
// matching any whitespace run of the text, also none. Positions count from 1; Offset is
// a position in Statement, OffsetPosition where the text holds that character (0 when
// it is whitespace or the statement was not found).
bool FindStatementInText(const QString &Text, const QString &Statement, int StartPosition, int Offset,
                         int &StartPos, int &EndPos, int &OffsetPosition);

// A text typed for a cell as a value: NULL, a quoted text, a hex literal (raises
// "Conversion error hex to string" for a bad one), a number, else the text itself.
Jorv::System::Variant ValueFromText(const QString &Text);

// A number-looking text that must stay text: "007", "00"; not "0", "0.5", "-07".
bool HasLeadingZero(const QString &Text);

// Whether an SQL script file holds a BEGIN statement. Files from 10 MiB on are read
// in the given encoding a piece at a time; smaller ones at once, their byte-order mark
// deciding the encoding, else UTF-8. Raises the file's open error.
bool SQLFileContainsBegin(const QString &FileName, const Jorv::System::TEncoding &Encoding);

// The classification both ways of SQLFileContainsBegin may use: the parser's, and the
// first command keyword by the light tokenizer.
bool IsBeginStatementParsed(const QString &Statement);
bool IsBeginStatementByKeyword(const QString &Statement);

// --- end of the script and value tools ---------------------------------------------------

} // namespace Stelvane
