#pragma once

// Small tools the program's commands and dialogs share. Parts, each in a block of its
// own below: ToolsFileTypes.cpp (file associations, the database file type of the file
// dialogs, the recent-items rule) and ToolsScript.cpp (the script tools).

#include <QString>
#include <QStringList>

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

} // namespace Stelvane
