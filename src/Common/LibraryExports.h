#pragma once

#include <QSet>
#include <QString>

namespace Stelvane {

// The functions a shared library defines for others to call, read from its dynamic
// symbol table without loading it, so that none of its code runs. Empty for a file
// that cannot be read or is no ELF shared object.
QSet<QString> LibraryExports(const QString &fileName);

} // namespace Stelvane
