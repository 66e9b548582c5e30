#include "System/EncodingChsdet.h"

#include "System/Platform/Exception.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <mutex>
#include <QCoreApplication>

// The detector behind opening a text file in the encoding it is in: the answer is the
// encoding that the bytes suggest, with one correction. Bytes taken for UTF-16 in which
// far more carriage returns follow a byte below 0x50 than follow a NUL byte read as
// windows-1252, since in UTF-16 text of the common scripts the byte beside a carriage
// return is NUL. The answer carries the encoding's byte-order mark only when the bytes
// begin with it, so that text read and written back keeps the form it had.

namespace Jorv::System {

namespace {

constexpr qint64 SampleSize = 1'000'000;

} // namespace

TEncoding TEncodingDetectorChsdet::GetBytesEncoding(const char *buffer, int size) const
{
    if (size <= 0)
        return TEncodingDetector::GetBytesEncoding(buffer, size);
    return EncodingForCodePage(DetectCharsetInfo(buffer, size).CodePage)
        .AsFoundIn(QByteArrayView(buffer, size));
}

TEncoding TEncodingDetectorChsdet::GetStreamEncoding(QIODevice &stream) const
{
    if (stream.size() <= 0)
        return TEncodingDetector::GetStreamEncoding(stream);
    const QByteArray sample = stream.read(std::min(stream.size(), SampleSize));
    return EncodingForCodePage(DetectCharsetInfo(sample.constData(), int(sample.size())).CodePage)
        .AsFoundIn(sample);
}

TEncoding TEncodingDetectorChsdet::GetFileEncoding(const QString &fileName) const
{
    if (!QFileInfo(fileName).isFile())
        return TEncodingDetector::GetFileEncoding(fileName);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EInOutError(
            QCoreApplication::translate("Stelvane", "Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    }
    return GetStreamEncoding(file);
}

const TEncodingDetectorChsdet &TEncodingDetectorChsdet::Instance()
{
    static const TEncodingDetectorChsdet instance;
    return instance;
}

void SetUpEncodingDetectorChsdet()
{
    static std::once_flag once;
    std::call_once(once, [] { RegisterEncodingDetector(TEncodingDetectorChsdet::Instance()); });
}

TCharsetInfo DetectCharsetInfo(const char *buffer, int length)
{
    if (!buffer)
        return {QStringLiteral("UTF-8"), 65001, {}};
    TCharsetInfo info = DetectCharset(buffer, length);
    if ((info.CodePage == 1200 || info.CodePage == 1201) && IsUnlikelyUTF16(buffer, length))
        info = {QStringLiteral("windows-1252"), 1252, {}};
    return info;
}

bool IsUnlikelyUTF16(const char *buffer, int length)
{
    int zero = 0;
    int low = 0;
    for (int i = 1; i < length; ++i) {
        if (buffer[i] != '\r')
            continue;
        const auto before = static_cast<unsigned char>(buffer[i - 1]);
        zero += before == 0x00;
        low += before < 0x50;
    }
    return low > 10 * zero;
}

TEncoding EncodingForCodePage(int codePage)
{
    try {
        return TEncoding::GetEncoding(codePage);
    } catch (const EEncodingError &) {
        return TEncoding::GetEncoding(TEncoding::ANSICodePage());
    }
}

} // namespace Jorv::System
