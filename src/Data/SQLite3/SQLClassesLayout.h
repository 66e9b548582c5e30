#pragma once

#include <QString>

namespace Jorv::SQLite3 {

// N blanks; empty for N of 0 or less.
QString SpaceString(qint32 N);

// Text with each line indented by N blanks, the first one only when IndentFirst is
// set; lines come back joined by CR LF.
QString IndentText(const QString &Text, qint32 N, bool IndentFirst);

// Text as a column's default value: in parentheses when SQLite needs them there.
QString ParenthesizeIfNeeded(const QString &Text);

} // namespace Jorv::SQLite3
