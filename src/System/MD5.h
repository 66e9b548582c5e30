#pragma once

#include <QString>

namespace Jorv::System {

// The MD5 digest of the whole file as 32 upper-case hexadecimal digits, read in blocks
// so that no file is held whole. Raises EInOutError when the file cannot be read.
QString FileMD5(const QString &FileName);

} // namespace Jorv::System
