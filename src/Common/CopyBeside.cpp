/*
 * Finds an unused name for a copy beside its target, and at the end renames the copy over that
 * target. RemoveWithSideFiles takes a database file away together with the files SQLite names
 * after it.
 */
#include "Common/CopyBeside.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstdio>

namespace Stelvane::CopyBeside {

namespace {

// Appended to the whole file name: data.db gives data.db-wal.
constexpr const char *sideFiles[] = {"-wal", "-shm", "-journal"};

} // namespace

QString TemporaryName(const QString &target, const QString &kind)
{
    const QFileInfo info(target);
    for (;;) {
        // Staying in the target's folder keeps both names on one file system, which the final
        // rename needs.
        const QString name = info.absoluteDir().filePath(QStringLiteral(".%1.%2.%3")
                                                             .arg(info.fileName())
                                                             .arg(QRandomGenerator::global()->generate64(), 0, 36)
                                                             .arg(kind));
        if (!QFileInfo::exists(name))
            return name;
    }
}

void RemoveWithSideFiles(const QString &fileName)
{
    QFile::remove(fileName);
    for (const char *suffix : sideFiles)
        QFile::remove(fileName + QLatin1StringView(suffix));
}

bool TakeTargetName(const QString &temporary, const QString &target)
{
    for (const char *suffix : sideFiles)
        QFile::remove(target + QLatin1StringView(suffix));
    // rename(2) replaces the target in one step, which QFile::rename does not.
    return std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) == 0;
}

} // namespace Stelvane::CopyBeside
