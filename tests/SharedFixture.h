#pragma once

// Fixtures that take long to make (dumps of tens of megabytes, databases of a million
// rows) are made once per build tree and then read by every test and test program
// that needs them. ctest runs tests as parallel processes, so the making is guarded by
// a lock file, and a fixture appears under its name only once it is complete.

#include "BuildTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QString>

#include <functional>

#ifndef STELVANE_FIXTURE_DIR
#error "test programs get STELVANE_FIXTURE_DIR from the build"
#endif

// The path of the fixture Name, made by Make (which writes the file at the path it is
// given and answers whether it succeeded) when the build tree does not have it yet.
// Empty when it could not be made. Give a fixture a new name when what Make writes
// changes: a fixture of the old name is never made again.
inline QString SharedFixture(const QString &Name, const std::function<bool(const QString &)> &Make)
{
    const QString folder = BuildTreePath(STELVANE_FIXTURE_DIR);
    if (!QDir().mkpath(folder))
        return {};
    const QString path = folder + u'/' + Name;
    QLockFile lock(path + QStringLiteral(".lock"));
    // Making may take minutes; only a lock whose process has died counts as stale.
    lock.setStaleLockTime(0);
    if (!lock.lock())
        return {};
    if (QFileInfo::exists(path))
        return path;
    const QString partial = path + QStringLiteral(".partial");
    QFile::remove(partial);
    if (!Make(partial) || !QFile::rename(partial, path)) {
        QFile::remove(partial);
        return {};
    }
    return path;
}
