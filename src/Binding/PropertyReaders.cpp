/*
 * Lets a registered function answer in place of a property's own getter. The readers stand in one
 * list guarded by a mutex; ReadPropertyValue searches it and falls back to the getter.
 */
#include "Binding/PropertyReaders.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstring>
#include <vector>

namespace Jorv::Binding {

namespace {

struct TRegisteredReader
{
    const QMetaObject *Class;
    const char *PropertyName; // Not owned: a literal.
    TPropertyReader Reader;
};

struct TReaderRegistry
{
    QMutex Lock;
    std::vector<TRegisteredReader> Readers;
};

TReaderRegistry &readerRegistry()
{
    static TReaderRegistry registry;
    return registry;
}

TPropertyReader findPropertyReader(const QMetaProperty &property)
{
    TReaderRegistry &registry = readerRegistry();
    const QMutexLocker locker(&registry.Lock);
    for (const TRegisteredReader &entry : registry.Readers) {
        // The enclosing meta-object is the class that declares the property, so redeclaring it in
        // a descendant escapes the entry. Names are compared by text, since equal literals may
        // have different addresses.
        if (property.enclosingMetaObject() == entry.Class
            && std::strcmp(property.name(), entry.PropertyName) == 0)
            return entry.Reader;
    }
    return nullptr;
}

} // namespace

void RegisterPropertyReader(const QMetaObject &cls, const char *propertyName, TPropertyReader reader)
{
    TReaderRegistry &registry = readerRegistry();
    const QMutexLocker locker(&registry.Lock);
    // The first reader for a class and name stays; a repeated registration is ignored.
    for (const TRegisteredReader &entry : registry.Readers) {
        if (entry.Class == &cls && std::strcmp(entry.PropertyName, propertyName) == 0)
            return;
    }
    registry.Readers.push_back({&cls, propertyName, reader});
}

QVariant ReadPropertyValue(const QObject *object, const QMetaProperty &property)
{
    if (object && property.isValid()) {
        // The lock is already released here, so a reader may read other properties through this
        // function.
        if (const TPropertyReader reader = findPropertyReader(property))
            return reader(object);
    }
    return property.read(object);
}

} // namespace Jorv::Binding
