#pragma once

// What the build made for the tests (helper programs, libraries, fixtures) is named
// relative to the build tree's root, never by an absolute path: a compile that holds
// the checkout's path would differ between two clones of one commit, and the compiler
// cache could not hand one the other's objects. The root is found from the running
// test program, whose place in the tree the build passes as STELVANE_BUILD_ROOT
// (relative to the program's folder).

#include <QDir>
#include <QFileInfo>
#include <QString>

#ifndef STELVANE_BUILD_ROOT
#error "test programs get STELVANE_BUILD_ROOT from the build"
#endif

inline QString BuildTreePath(const char *Relative)
{
    static const QString root = [] {
        const QFileInfo program(QStringLiteral("/proc/self/exe"));
        return QDir::cleanPath(QFileInfo(program.canonicalFilePath()).absolutePath()
                               + QStringLiteral("/" STELVANE_BUILD_ROOT));
    }();
    return root + u'/' + QString::fromUtf8(Relative);
}
