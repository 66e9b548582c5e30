#pragma once

#include "System/Platform/TextEncoding.h"

#include <QString>
#include <QStringList>

class QIODevice;

namespace Jorv::System {

// The size of the file; 0 when there is no such file.
qint64 GetFileSizeByName(const QString &fileName);

// A null encoding writes UTF-8 with its byte-order mark. Text that encodes to no bytes
// writes nothing, not even the byte-order mark.
void WriteTextToStream(const QString &text, QIODevice &stream, const TEncoding *encoding);
// Replaces the file. Raises EInOutError when it cannot be written.
void WriteTextFile(const QString &text, const QString &fileName, const TEncoding *encoding);

// Decodes the rest of the stream, without the encoding's own byte-order mark.
QString ReadTextFromStream(QIODevice &stream, const TEncoding &encoding);
// A null encoding reads the file in the encoding detected for it. Raises EInOutError
// when the file cannot be read.
QString ReadTextFromFile(const QString &fileName, const TEncoding *encoding);
QString ReadTextFile(const QString &fileName);
// One string per line of the file.
void LoadStringsFromFile(QStringList &strings, const QString &fileName);

} // namespace Jorv::System
