#pragma once

#include <QString>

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

} // namespace Jorv::System
