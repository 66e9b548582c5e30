/*
 * Copies, clones and compares objects by walking their Qt meta-object properties, so classes need
 * no code of their own for it. Copying sorts each property into a kind and refuses the kinds it
 * cannot handle. Comparing instead asks a registry for the comparer of the property's type and
 * falls back to a default one, which uses the same kinds and comes back to the whole-object
 * comparison for object references. A failure on one property is rethrown with the class and
 * property name, keeping the first exception nested inside.
 */
#include "System/Rtti.h"

#include "System/Cloneable.h"
#include "System/Collections.h"
#include "System/Platform/ClassRegistry.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Method.h"

#include <QGenericArgument>

#include <vector>
#include <QCoreApplication>

namespace Jorv::System {

namespace {

enum class PropertyKind { Value, Object, Event, Unsupported };

// True only if conversions exist in both directions; a type that merely converts to text does not
// count.
bool isStringLikeType(QMetaType type)
{
    const QMetaType string = QMetaType::fromType<QString>();
    return QMetaType::canConvert(type, string) && QMetaType::canConvert(string, type);
}

// A number type of the program's own, such as a colour.
bool isIntegerLikeType(QMetaType type)
{
    const QMetaType integer = QMetaType::fromType<qlonglong>();
    return QMetaType::canConvert(type, integer) && QMetaType::canConvert(integer, type);
}

// What the tools can do with a property: plain values are copied and compared by
// value, object references by reference (copy) or deeply (compare), events by their
// method reference. Lists of values, records, maps and raw pointers are refused.
PropertyKind propertyKindOf(const QMetaProperty &property)
{
    if (property.isEnumType())
        return PropertyKind::Value;
    const QMetaType type = property.metaType();
    if (type.flags().testFlag(QMetaType::PointerToQObject))
        return PropertyKind::Object;
    if (IsMethodType(type))
        return PropertyKind::Event;
    switch (type.id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::QChar:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QStringList:
    case QMetaType::QVariant:
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return PropertyKind::Value;
    default:
        break;
    }
    // The id check limits the conversion test to types registered outside Qt's built-in range.
    // QUrl, for example, converts to and from QString, but its id is below User and it has no case
    // above, so it ends as Unsupported.
    if (type.id() >= QMetaType::User && (isStringLikeType(type) || isIntegerLikeType(type)))
        return PropertyKind::Value;
    return PropertyKind::Unsupported;
}

bool isReadWrite(const QMetaProperty &property)
{
    return property.isReadable() && property.isWritable();
}

QMetaProperty findProperty(const QMetaObject *cls, const QString &name)
{
    const int index = cls->indexOfProperty(name.toLatin1().constData());
    // A name that is not found gives -1, and QObject's own properties have the lowest indexes, so
    // this one test turns away both.
    if (index < QObject::staticMetaObject.propertyCount())
        return {};
    return cls->property(index);
}

QString className(const QObject *object)
{
    return object ? ClassName(object) : QStringLiteral("nil");
}

std::vector<const TPropertyComparer *> &comparers()
{
    // Built on the first call, so a comparer registered during another file's static
    // initialization finds the list ready. It holds bare pointers and owns none of them.
    static std::vector<const TPropertyComparer *> registered;
    return registered;
}

// Compares one property through the comparer of its type; a failure names the property.
bool sameProperty(const QObject *a, const QObject *b, const QMetaProperty &property)
{
    const QString name = QString::fromLatin1(property.name());
    try {
        // A registered comparer gets every property of its type, even one that is read-only or of
        // a kind the default comparer refuses; the read-write filter is inside the default
        // SameProperty, not here.
        return TPropertyComparer::GetComparer(property.metaType()).SameProperty(a, b, name);
    } catch (...) {
        throw Exception(QCoreApplication::translate("Stelvane", "Can not compare property %1.%2").arg(ClassName(a), name),
                        std::current_exception());
    }
}

} // namespace

QList<QMetaProperty> PublishedProperties(const QMetaObject *cls)
{
    QList<QMetaProperty> properties;
    if (!cls)
        return properties;
    for (int i = QObject::staticMetaObject.propertyCount(); i < cls->propertyCount(); ++i)
        properties.append(cls->property(i));
    return properties;
}

QObject *CreateInstance(const QMetaObject *cls)
{
    if (!cls)
        throw Exception(QCoreApplication::translate("Stelvane", "Constructor not found for class nil"));
    // Constructors are tried in declaration order and the first that fits is used; those with
    // other parameters are passed over.
    for (int i = 0; i < cls->constructorCount(); ++i) {
        const QMetaMethod constructor = cls->constructor(i);
        if (constructor.parameterCount() == 0)
            return cls->newInstance();
        if (constructor.parameterCount() == 1
            && constructor.parameterMetaType(0).flags().testFlag(QMetaType::PointerToQObject)) {
            // Every object pointer has the same representation, so one null serves
            // whatever owner class the constructor names.
            void *noOwner = nullptr;
            // newInstance selects the constructor by this type name, so it has to be the name the
            // constructor declares. QGenericArgument keeps only the pointer, hence the local that
            // holds the bytes until the call is done.
            const QByteArray ownerType = constructor.parameterTypes().constFirst();
            return cls->newInstance(QGenericArgument(ownerType.constData(), &noOwner));
        }
    }
    throw Exception(QCoreApplication::translate("Stelvane", "Constructor not found for class %1").arg(ClassName(cls)));
}

void CopyObjectProperties(const QObject *source, QObject *target)
{
    // The target may be of the source's class or of a descendant. Only the properties known to the
    // source's class are copied, so what a descendant adds keeps its value.
    if (!source || !target || !target->metaObject()->inherits(source->metaObject())) {
        throw Exception(QCoreApplication::translate("Stelvane", "Cannot copy %1 to %2")
                            .arg(className(source), className(target)));
    }
    for (const QMetaProperty &property : PublishedProperties(source->metaObject())) {
        // Tested before the kind, so a read-only property of an unsupported type is skipped
        // instead of making the whole copy fail.
        if (!isReadWrite(property))
            continue;
        const QString name = QString::fromLatin1(property.name());
        try {
            if (propertyKindOf(property) == PropertyKind::Unsupported)
                throw Exception(QCoreApplication::translate("Stelvane", "Unsupported property type: %1").arg(name));
            // For an object property this passes the pointer itself, not a clone. Properties are
            // written one by one with no rollback: if the third fails, the first two have already
            // changed in the target.
            property.write(target, property.read(source));
        } catch (...) {
            throw Exception(QCoreApplication::translate("Stelvane", "Can not copy property %1.%2")
                                .arg(ClassName(source), name),
                            std::current_exception());
        }
    }
    // Runs after the properties, so the target's own copying sees them already set and has the
    // last word.
    if (auto *copier = dynamic_cast<ICopyProperties *>(target))
        copier->CopyProperties(source);
}

QObject *CloneObject(const QObject *object)
{
    if (!object)
        return nullptr;
    QObject *clone = CreateInstance(object->metaObject());
    try {
        if (clone->metaObject() != object->metaObject()) {
            throw Exception(QCoreApplication::translate("Stelvane", "Error creating class: expected %1 actual %2")
                                .arg(ClassName(object), ClassName(clone)));
        }
        CopyObjectProperties(object, clone);
    } catch (...) {
        // Nobody else knows the new object yet, so it has to be deleted here when the class check
        // or the copy fails.
        delete clone;
        throw;
    }
    return clone;
}

bool SameObjectProperties(const QObject *a, const QObject *b)
{
    // Also covers two nulls, which count as equal; the next test then makes a single null
    // different from any object.
    if (a == b)
        return true;
    if (!a || !b || a->metaObject() != b->metaObject())
        return false;
    for (const QMetaProperty &property : PublishedProperties(a->metaObject())) {
        if (!sameProperty(a, b, property))
            return false;
    }
    if (const auto *listA = qobject_cast<const TJorvObjectListBase *>(a)) {
        // The static cast relies on the equal meta-objects checked above. Items are compared by
        // position, so two lists with the same items in another order are the same only if the
        // items that meet are equal.
        const auto *listB = static_cast<const TJorvObjectListBase *>(b);
        if (listA->Count() != listB->Count())
            return false;
        for (qsizetype i = 0; i < listA->Count(); ++i) {
            if (!SameObjectProperties(listA->At(i), listB->At(i)))
                return false;
        }
    }
    return true;
}

// Looks at properties only. Two object lists that differ just in their items add no name here,
// although SameObjectProperties returns false for them; likewise nothing is added when one object
// is null.
void ListDifferentProperties(const QObject *a, const QObject *b, QStringList &names)
{
    if (a == b || !a || !b)
        return;
    if (a->metaObject() != b->metaObject()) {
        names.append(QStringLiteral("ClassType"));
        return;
    }
    for (const QMetaProperty &property : PublishedProperties(a->metaObject())) {
        if (!sameProperty(a, b, property))
            names.append(QString::fromLatin1(property.name()));
    }
}

QMetaType GetPropertyTypeInfo(const QObject *object, const QString &propertyName)
{
    if (!object)
        return {};
    const QMetaProperty property = findProperty(object->metaObject(), propertyName);
    return property.isValid() ? property.metaType() : QMetaType();
}

TPropertyComparer::~TPropertyComparer() = default;

// A property that is missing, read-only or write-only counts as the same. The property is looked
// up in the source's class and then read from both objects, so the target has to have it too;
// SameObjectProperties and ListDifferentProperties ensure this by requiring equal classes first.
bool TPropertyComparer::SameProperty(const QObject *source, const QObject *target,
                                     const QString &propertyName) const
{
    const QMetaProperty property = findProperty(source->metaObject(), propertyName);
    if (!property.isValid() || !isReadWrite(property))
        return true;
    switch (propertyKindOf(property)) {
    case PropertyKind::Value:
    case PropertyKind::Event:
        return property.read(source) == property.read(target);
    case PropertyKind::Object:
        return SameObjectProperties(qvariant_cast<QObject *>(property.read(source)),
                                    qvariant_cast<QObject *>(property.read(target)));
    case PropertyKind::Unsupported:
        break;
    }
    throw Exception(QCoreApplication::translate("Stelvane", "Unsupported property type"));
}

const TPropertyComparer &TPropertyComparer::Default()
{
    // The address of this single instance also serves as the mark for "no comparer registered",
    // which RegisterComparer tests.
    static const TPropertyComparer instance;
    return instance;
}

const TPropertyComparer &TPropertyComparer::GetComparer(QMetaType type)
{
    for (const TPropertyComparer *comparer : comparers()) {
        if (comparer->GetTypeInfo() == type)
            return *comparer;
    }
    return Default();
}

void TPropertyComparer::RegisterComparer(const TPropertyComparer &comparer)
{
    // Getting the default back means the type is still free. Refusing a second comparer keeps the
    // result of GetComparer independent of registration order.
    if (&GetComparer(comparer.GetTypeInfo()) != &Default())
        throw Exception(QCoreApplication::translate("Stelvane", "Property comparer already registered"));
    comparers().push_back(&comparer);
}

} // namespace Jorv::System
