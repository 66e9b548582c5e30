#pragma once

#include <QByteArray>
#include <QString>

namespace Jorv::System {

// Files that only their owner may read (mode 0600), for logs and reports that hold
// SQL and data. On failure the functions answer false and, when asked, say why.

// Appends the bytes at the end of the file, creating it when missing.
bool AppendToPrivateFile(const QString &fileName, const QByteArray &bytes,
                         QString *reason = nullptr);

// Replaces the file's content with the bytes, creating it when missing.
bool WritePrivateFile(const QString &fileName, const QByteArray &bytes,
                      QString *reason = nullptr);

// Appends the bytes as AppendToPrivateFile does, but only while no other writer holds
// the file's exclusive lock: a competing writer makes it fail at once instead of
// waiting, with the reason "file is locked".
bool AppendToPrivateFileExclusive(const QString &fileName, const QByteArray &bytes,
                                  QString *reason = nullptr);

// Replaces the file as one step: the bytes go to a temporary file of a unique name in
// the same folder (mode 0600), reach the disk, and only then take the file's name. A
// failure at any step leaves the old file as it was and removes the temporary one.
bool ReplacePrivateFile(const QString &fileName, const QByteArray &bytes,
                        QString *reason = nullptr);

// Creates the folder and its missing parents; the folders it creates only their owner
// may enter (mode 0700). A folder that exists keeps its mode.
bool MakePrivateFolder(const QString &folder, QString *reason = nullptr);

} // namespace Jorv::System
