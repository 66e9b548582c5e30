#include "System/FileTools.h"

#include "System/Encoding.h"
#include "System/Platform/Exception.h"
#include "System/StringBuilder.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <limits>
#include <QCoreApplication>

// Whole text files in and out. A file is replaced through QSaveFile, so a write that
// fails half-way (a full disk) leaves the old file as it was instead of a cut-off one.
// Streams larger than 2 GiB are refused: the text would not fit a string anyway.

namespace Jorv::System {

namespace {

void writeAll(QIODevice &stream, const QByteArray &bytes)
{
    if (stream.write(bytes) != bytes.size())
        throw EInOutError(QCoreApplication::translate("Stelvane", "Stream write error: %1").arg(stream.errorString()));
}

// The lines of a text as a string list takes them: a line ends at CR LF, LF or CR,
// and a break at the very end starts no further line.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

} // namespace

qint64 GetFileSizeByName(const QString &fileName)
{
    const QFileInfo info(fileName);
    return info.isFile() ? info.size() : 0;
}

void WriteTextToStream(const QString &text, QIODevice &stream, const TEncoding *encoding)
{
    const TEncoding &used = encoding ? *encoding : TEncoding::UTF8();
    const QByteArray bytes = used.GetBytes(text);
    if (bytes.isEmpty())
        return;
    writeAll(stream, used.GetPreamble());
    writeAll(stream, bytes);
}

void WriteTextFile(const QString &text, const QString &fileName, const TEncoding *encoding)
{
    QSaveFile file(fileName);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        throw EInOutError(
            QCoreApplication::translate("Stelvane", "Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    }
    WriteTextToStream(text, file, encoding);
    if (!file.commit()) {
        throw EInOutError(
            QCoreApplication::translate("Stelvane", "Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    }
}

QString ReadTextFromStream(QIODevice &stream, const TEncoding &encoding)
{
    const qint64 count = stream.size() - stream.pos();
    if (count > std::numeric_limits<qint32>::max())
        throw ERangeError(QCoreApplication::translate("Stelvane", "Range check error: %1 bytes is more text than can be read")
                              .arg(count));
    if (count < 1)
        return {};
    const QByteArray bytes = stream.read(count);
    const qsizetype skip = TEncoding::GetBufferEncoding(bytes, encoding);
    return encoding.GetString(QByteArrayView(bytes).sliced(skip));
}

QString ReadTextFromFile(const QString &fileName, const TEncoding *encoding)
{
    const TEncoding used = encoding ? *encoding : DetectFileEncoding(fileName);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EInOutError(
            QCoreApplication::translate("Stelvane", "Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    }
    return ReadTextFromStream(file, used);
}

QString ReadTextFile(const QString &fileName)
{
    const TEncoding encoding = DetectFileEncoding(fileName);
    return ReadTextFromFile(fileName, &encoding);
}

void LoadStringsFromFile(QStringList &strings, const QString &fileName)
{
    strings = splitLines(ReadTextFile(fileName));
}

} // namespace Jorv::System
