#pragma once

// Small stateless tools shared by the pages, the main view model, the dialogs and the
// wizards. Parts, each in a block of its own below: ToolsFileTypes.cpp (file
// associations, the database file type of the file dialogs, the recent-items rule) and
// ToolsScript.cpp (the script and value tools).

#include "System/Platform/Variant.h"

#include <QString>
#include <QStringList>

namespace Jorv::System {
class TEncoding;
}

namespace Stelvane {

// --- File types (ToolsFileTypes.cpp) --------------------------------------------------

// The extensions (each with its leading dot) that the desktop opens with Executable
// through the program id: the extension's glob maps to the program id's type, the
// type's default application is the program id's own desktop entry, and its Exec
// starts Executable (quoted or bare). Empty when the program id left no trace.
void GetAssociatedExtensions(const QString &progId, const QString &executable, QStringList &list);
// ".db3": what the new, attach, backup and vacuum-into dialogs add when none is typed.
QString DefaultDatabaseExt();
// The database entry of the file dialogs, "SQLite database files (*.db, *.db3)" with its
// masks, then "All files (*)", in the dialog service's "text|masks|" form: the
// associated extensions and those of DefaultDBExtensions, sorted, each once.
QString DatabaseFileFilter();
// The rule of the recent databases and scripts: an empty item changes nothing; the item
// moves (or goes) to the top, compared exactly, since two file names that differ only in
// case are two files here; at most ten entries stay.
void AddRecentItem(const QString &item, QStringList &list);

// --- end of file types ----------------------------------------------------------------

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
