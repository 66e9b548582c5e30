/*
 * Keeps one process-wide hash from class names to Qt meta-objects. Registration and lookup fold
 * the name alike, so they meet on the same key, and both hold the registry's lock meanwhile.
 */
#include "System/Platform/ClassRegistry.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>

namespace Jorv::System {

namespace {

struct Registry
{
    QMutex lock;
    QHash<QString, const QMetaObject *> classes; // keyed by the upper-cased name
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

// Class names are Pascal-style identifiers: only A to Z fold.
QString foldedName(const QString &name)
{
    QString folded = name;
    for (QChar &c : folded) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    }
    return folded;
}

} // namespace

QString ClassName(const QMetaObject *cls)
{
    if (!cls)
        return {};
    const QString full = QString::fromLatin1(cls->className());
    const qsizetype colon = full.lastIndexOf(u':');
    return colon < 0 ? full : full.mid(colon + 1);
}

QString ClassName(const QObject *object)
{
    return object ? ClassName(object->metaObject()) : QString();
}

void RegisterClass(const QMetaObject *cls)
{
    Registry &r = registry();
    QMutexLocker locker(&r.lock);
    // The last registration wins: A::TItem and B::TItem share the key "TITEM", so the second
    // replaces the first.
    r.classes.insert(foldedName(ClassName(cls)), cls);
}

const QMetaObject *FindClass(const QString &name)
{
    Registry &r = registry();
    QMutexLocker locker(&r.lock);
    // Unlike registration, this strips no namespaces, so a qualified name gives null, as an
    // unknown one does.
    return r.classes.value(foldedName(name), nullptr);
}

} // namespace Jorv::System
