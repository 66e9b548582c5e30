/*
 * Feeds the file through QCryptographicHash in blocks of up to 65536 bytes, reusing one buffer
 * throughout.
 */
#include "System/MD5.h"

#include "System/Platform/Exception.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>

namespace Jorv::System {

QString FileMD5(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QCoreApplication::translate("Stelvane", "Cannot open file \"%1\". %2")
                              .arg(FileName, file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray block(65536, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(block.data(), block.size());
        if (read < 0)
            throw EInOutError(QCoreApplication::translate("Stelvane", "Cannot read file \"%1\". %2")
                                  .arg(FileName, file.errorString()));
        if (read == 0)
            break;
        // Only the bytes just read count: if 100000 bytes arrive as 65536 and then 34464, the
        // buffer's tail still holds data of the first block, which must not be hashed twice.
        hash.addData(QByteArrayView(block.constData(), read));
    }
    return QString::fromLatin1(hash.result().toHex().toUpper());
}

} // namespace Jorv::System
