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

} // namespace Jorv::System
