#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace Jorv::System {

// The string table of a file's version resource, in its first translation.
struct TVersionResource
{
    QString Language;
    QHash<QString, QString> Strings; // by name, as in "FileVersion"
};

// The version resource of a file, or nothing when it has none.
std::optional<TVersionResource> ReadVersionResource(const QString &fileName);

} // namespace Jorv::System
