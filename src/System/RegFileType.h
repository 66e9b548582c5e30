#pragma once

#include <QString>
#include <QStringList>

namespace Jorv::System {

// Opens files with the extension through the command (a program's path), for the
// current user: a shared-mime-info package maps the extension to the type
// "application/x-<ProgID>", and a desktop entry makes the program that type's default
// application. The extension may be given with or without dots; with no ProgID it is
// the extension followed by "_auto_file". An empty extension or command does nothing,
// and an association that is already in place is left untouched. Raises when a name
// holds characters that cannot be used or when a tool needed cannot be run.
void RegisterFileType(const QString &extension, const QString &progId,
                      const QString &description, const QString &icon, const QString &command);
// Removes the extension's mapping; the type and its application stay.
void UnregisterFileType(const QString &extension);
// Removes what RegisterFileType made for the program id besides the extensions: the
// type's package, its desktop entry and the entry's place as the type's default. The
// extensions' mappings stay. Nothing there is nothing to do.
void UnregisterFileTypeProgram(const QString &progId);

// What the current user's files say about a program id, as RegisterFileType writes it.
// Whether its type package or its desktop entry exists.
bool FileTypeProgramExists(const QString &progId);
// The extensions (each with one leading dot, in lower case) whose glob in the user's
// MIME database maps to the program id's type.
QStringList FileTypeExtensions(const QString &progId);
// The program that the type's default application runs, when that default is the
// program id's own desktop entry; empty otherwise. The default is the user's choice in
// mimeapps.list, else the first entry of the user's desktop cache that lists the type.
QString FileTypeDefaultProgram(const QString &progId);

} // namespace Jorv::System
