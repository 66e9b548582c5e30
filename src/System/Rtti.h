#pragma once

#include <QMetaObject>
#include <QMetaProperty>
#include <QMetaType>
#include <QObject>
#include <QStringList>

namespace Jorv::System {

// Generic operations over the reflected properties (Q_PROPERTY) of objects. The
// properties of a class are its own and its ancestors', ancestors' first; those of
// QObject itself are not the program's and are left out.

QList<QMetaProperty> PublishedProperties(const QMetaObject *cls);

// A new object of the class, made by its Q_INVOKABLE constructor that takes no
// argument or only an owner (which gets null). The caller owns it.
QObject *CreateInstance(const QMetaObject *cls);

void CopyObjectProperties(const QObject *source, QObject *target);

// A new object of the same class with the properties copied; the caller owns it.
QObject *CloneObject(const QObject *object);
template <class T>
T *CloneObject(const T *object)
{
    return static_cast<T *>(CloneObject(static_cast<const QObject *>(object)));
}

bool SameObjectProperties(const QObject *a, const QObject *b);
// Appends the name of each property in which A and B differ, or "ClassType" alone
// when they are of different classes.
void ListDifferentProperties(const QObject *a, const QObject *b, QStringList &names);

// The type of the named property of the object's class; invalid when there is none.
QMetaType GetPropertyTypeInfo(const QObject *object, const QString &propertyName);

// Decides whether a property holds the same value in two objects. The base class is
// the default comparison; a type with its own notion of equality registers a comparer
// for its property type.
class TPropertyComparer
{
public:
    virtual ~TPropertyComparer();

    virtual QMetaType GetTypeInfo() const { return {}; }
    virtual bool SameProperty(const QObject *source, const QObject *target,
                              const QString &propertyName) const;

    // The comparer must live as long as the program (a static instance).
    static void RegisterComparer(const TPropertyComparer &comparer);
    static const TPropertyComparer &GetComparer(QMetaType type);
    static const TPropertyComparer &Default();
};

} // namespace Jorv::System
