/*
 * Chooses a converter for a pair of Qt properties and supplies the reading, comparing and writing
 * that converters share. FindPropertyConverter takes both property descriptions and returns a
 * converter, whose UpdateProperty reads both sides and writes the target when they differ. Values
 * travel as a QVariant with enumerations turned into key names, as a QObject pointer, or as a
 * qint64 ordinal. The generic and ordinal writers call each other, split by whether the property
 * is an enumeration or set. The list of converters is shared by registration and lookup.
 */
#include "Binding/Converters.h"

#include "Binding/ConvertersEnumToOrdinal.h"
#include "Binding/ConvertersInterfaces.h"
#include "Binding/ConvertersObjects.h"
#include "Binding/ConvertersSetToInteger.h"
#include "Binding/ConvertersStrings.h"
#include "Binding/Exceptions.h"
#include "Binding/PropertyReaders.h"
#include "System/Platform/ClassRegistry.h"
#include "System/Platform/Exception.h"
#include "System/Rtti.h"

#include <QMetaEnum>
#include <QRegularExpression>

#include <cstring>
#include <vector>
#include <QCoreApplication>

namespace Jorv::Binding {

// Converters are searched from the last registered to the first, so the specific ones
// come after the generic base. The program's own converters are registered together
// with the base, in a fixed order, the first time anyone asks: the library is linked
// statically, and a converter unit that registered itself at start-up would be left out
// whenever nothing else in it is referenced.

namespace {

std::vector<const TPropertyConverter *> &converterRegistry()
{
    // The list is filled on first use, so a registration made from another unit's start-up code
    // still finds the built-in entries in place ahead of its own.
    static std::vector<const TPropertyConverter *> registered{
        &TPropertyConverter::Of<TPropertyConverter>(),
        &TPropertyConverter::Of<TPropertyConverterEnumToOrdinal>(),
        &TPropertyConverter::Of<TPropertyConverterOrdinalToEnum>(),
        &TPropertyConverter::Of<TPropertyConverterSetToInteger>(),
        &TPropertyConverter::Of<TPropertyConverterIntegerToSet>(),
        &TPropertyConverter::Of<TPropertyConverterObject>(),
        &TPropertyConverter::Of<TPropertyConverterStrings>(),
        &TPropertyConverter::Of<TPropertyConverterStringsToString>(),
        &TPropertyConverter::Of<TPropertyConverterStringToStrings>(),
        &TPropertyConverter::Of<TPropertyConverterInterface>(),
    };
    return registered;
}

bool isEmptyValue(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// Two generic values are the same when the source's, converted to the target's type,
// equals the target's. A source value that does not convert differs, and writing it
// reports why.
bool sameGenericValue(const QVariant &source, const QVariant &target)
{
    const bool sourceEmpty = isEmptyValue(source);
    const bool targetEmpty = isEmptyValue(target);
    // Two empty values are the same, and an empty one differs from a filled one, so conversion is
    // tried only when both sides hold something.
    if (sourceEmpty || targetEmpty)
        return sourceEmpty == targetEmpty;
    // convert changes the variant in place, hence the copy. An int 5 against a target text "5"
    // becomes "5" and counts as the same; the text "abc" against an int target fails to convert
    // and counts as different.
    QVariant converted = source;
    if (converted.metaType() != target.metaType() && !converted.convert(target.metaType()))
        return false;
    return converted == target;
}

[[noreturn]] void raiseDoesNotFit(const QObject *object, const QMetaProperty &property,
                                  const QVariant &value)
{
    // The four texts go into one arg call, which replaces the markers in a single pass, so a value
    // that itself contains "%2" appears unchanged in the message.
    throw System::EConvertError(
        QCoreApplication::translate("Stelvane", "\"%1\" does not fit property %2 (%3) of class %4: give a value of "
                       "the property's type")
            .arg(GenericValueText(value), QString::fromLatin1(property.name()),
                 PropertyTypeName(property), System::ClassName(object)));
}

// The integer stored in an enumeration or set value, whatever its size.
qint64 storedOrdinal(const QVariant &value)
{
    const QMetaType type = value.metaType();
    const bool isUnsigned = type.flags().testFlag(QMetaType::IsUnsignedEnumeration);
    const void *data = value.constData();
    switch (type.sizeOf()) {
    case 1: {
        quint8 v;
        std::memcpy(&v, data, 1);
        // The cast through the signed type of the same width extends the sign: a byte FF gives -1
        // for a signed enumeration and 255 for an unsigned one.
        return isUnsigned ? qint64(v) : qint64(qint8(v));
    }
    case 2: {
        quint16 v;
        std::memcpy(&v, data, 2);
        return isUnsigned ? qint64(v) : qint64(qint16(v));
    }
    case 4: {
        quint32 v;
        std::memcpy(&v, data, 4);
        return isUnsigned ? qint64(v) : qint64(qint32(v));
    }
    default: {
        qint64 v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
    }
}

QVariant enumerationValue(QMetaType type, qint64 ordinal)
{
    QVariant value(type);
    // The smaller size keeps the copy inside both the value and the ordinal. A one-byte type takes
    // the low byte alone, so 258 is stored as 2.
    const qsizetype size = qMin<qsizetype>(type.sizeOf(), sizeof ordinal);
    // Little-endian: the low bytes come first.
    std::memcpy(value.data(), &ordinal, size_t(size));
    return value;
}

} // namespace

TPropertyConverter::~TPropertyConverter() = default;

bool TPropertyConverter::Handles(const QMetaProperty &, const QMetaProperty &) const
{
    return true;
}

void TPropertyConverter::UpdateProperty(QObject *source, const QMetaProperty &sourceProperty,
                                        QObject *target,
                                        const QMetaProperty &targetProperty) const
{
    // The target's kind alone picks this branch; ReadObject gives null for a source value that is
    // no QObject pointer.
    if (IsObjectProperty(targetProperty)) {
        QObject *sourceObject = ReadObject(source, sourceProperty);
        QObject *targetObject = ReadObject(target, targetProperty);
        // The reference is handed over, not the object copied: an equal object already
        // in place stays.
        if (!System::SameObjectProperties(sourceObject, targetObject))
            WriteObject(target, targetProperty, sourceObject);
        return;
    }
    // Both sides are read in generic form, so an enumeration meets a string property by its key: a
    // source at Red equals a target text "Red" and nothing is written.
    const QVariant sourceValue = ReadGenericValue(source, sourceProperty);
    if (!sameGenericValue(sourceValue, ReadGenericValue(target, targetProperty)))
        WriteGenericValue(target, targetProperty, sourceValue);
}

void TPropertyConverter::CheckTypes(const QMetaProperty &sourceType,
                                    const QMetaProperty &targetType) const
{
    // Handles is virtual, so a derived converter is tested by its own rule; the base's rule
    // accepts everything and never raises here.
    if (!Handles(sourceType, targetType)) {
        throw EBindingException(QCoreApplication::translate("Stelvane", "Unhandled conversion from %1 to %2")
                                    .arg(PropertyTypeName(sourceType),
                                         PropertyTypeName(targetType)));
    }
}

void RegisterPropertyConverter(const TPropertyConverter &converter)
{
    // converterRegistry builds the built-in list first if nobody has asked for it yet, so the new
    // entry lands behind it. Duplicates are not detected; a second registration moves the
    // converter to the front of the search.
    converterRegistry().push_back(&converter);
}

const TPropertyConverter &FindPropertyConverter(const QMetaProperty &sourceProperty,
                                                const QMetaProperty &targetProperty)
{
    const auto &registered = converterRegistry();
    // For an enumeration into an int, the entries after EnumToOrdinal all decline and it accepts
    // before the base is asked. An int into an int is declined by every built-in specific
    // converter and ends at the base.
    for (auto it = registered.rbegin(); it != registered.rend(); ++it) {
        if ((*it)->Handles(sourceProperty, targetProperty))
            return **it;
    }
    // The base entry accepts every pair and is never removed, so the loop returns there at the
    // latest; this line only completes the function.
    return TPropertyConverter::Of<TPropertyConverter>();
}

bool IsEnumerationProperty(const QMetaProperty &property)
{
    // Qt reports a set as an enumeration type too, so the flag test is what keeps the two kinds
    // apart.
    return property.isEnumType() && !property.isFlagType();
}

bool IsSetProperty(const QMetaProperty &property)
{
    return property.isFlagType();
}

bool IsIntegerProperty(const QMetaProperty &property)
{
    // Enumerations and sets are turned away first, so a property is never both an integer and one
    // of those. Types not listed below, such as bool, char and double, are left to the generic
    // rule.
    if (property.isEnumType())
        return false;
    switch (property.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool IsObjectProperty(const QMetaProperty &property)
{
    return property.metaType().flags().testFlag(QMetaType::PointerToQObject);
}

bool IsStringListProperty(const QMetaProperty &property)
{
    return property.metaType().id() == QMetaType::QStringList;
}

bool IsStringProperty(const QMetaProperty &property)
{
    const int id = property.metaType().id();
    return id == QMetaType::QString || id == QMetaType::QByteArray;
}

QString PropertyTypeName(const QMetaProperty &property)
{
    // Each qualifier is removed wherever it stands, also inside template arguments:
    // "QList<Ns::TItem*>" becomes "QList<TItem*>". The pattern is static so that it is built once.
    static const QRegularExpression qualifier(QStringLiteral("\\b\\w+::"));
    QString name = QString::fromLatin1(property.metaType().name());
    return name.remove(qualifier);
}

QVariant ReadGenericValue(const QObject *object, const QMetaProperty &property)
{
    const QVariant value = ReadPropertyValue(object, property);
    // The validity test must come before storedOrdinal, which reads the raw bytes of the value.
    if (!property.isEnumType() || !value.isValid())
        return value;
    const QMetaEnum enumeration = property.enumerator();
    const qint64 ordinal = storedOrdinal(value);
    if (property.isFlagType())
        return QString::fromLatin1(enumeration.valueToKeys(int(ordinal)));
    // An ordinal without a key has no name to give, so the number itself is returned below.
    if (const char *key = enumeration.valueToKey(int(ordinal)))
        return QString::fromLatin1(key);
    return ordinal;
}

QString GenericValueText(const QVariant &value)
{
    if (isEmptyValue(value))
        return {};
    return value.toString();
}

void WriteGenericValue(QObject *object, const QMetaProperty &property, const QVariant &value)
{
    if (property.isEnumType() && value.isValid()) {
        qint64 ordinal = 0;
        bool ok = false;
        const int typeId = value.metaType().id();
        if (typeId == QMetaType::QString || typeId == QMetaType::QByteArray) {
            const QByteArray keys = value.toString().trimmed().toLatin1();
            // A set with no bits may read as empty text when it has no key for zero. Blank text is
            // therefore accepted here and leaves the ordinal at 0.
            if (property.isFlagType() && keys.isEmpty()) {
                ok = true;
            } else {
                const QMetaEnum enumeration = property.enumerator();
                ordinal = property.isFlagType() ? enumeration.keysToValue(keys.constData(), &ok)
                                                : enumeration.keyToValue(keys.constData(), &ok);
            }
        } else {
            // A value that is not text is taken as the ordinal itself. It is not checked against
            // the enumeration's keys, so a number without a key is passed on.
            ordinal = value.toLongLong(&ok);
        }
        if (!ok)
            raiseDoesNotFit(object, property, value);
        WriteOrdinal(object, property, ordinal);
        return;
    }
    // A failed convert spoils the variant it works on, so a copy is converted and the message
    // shows the value as given. An invalid value skips conversion and goes to write as it is, and
    // a QVariant property takes any type unconverted.
    QVariant typed = value;
    const QMetaType type = property.metaType();
    if (typed.isValid() && type != QMetaType::fromType<QVariant>() && typed.metaType() != type
        && !typed.convert(type))
        raiseDoesNotFit(object, property, value);
    if (!property.write(object, typed))
        raiseDoesNotFit(object, property, value);
}

QObject *ReadObject(const QObject *object, const QMetaProperty &property)
{
    const QVariant value = property.read(object);
    if (!value.metaType().flags().testFlag(QMetaType::PointerToQObject))
        return nullptr;
    // The variant stores the pointer, so constData is the address of that pointer. Reading it as
    // QObject * relies on QObject being the first base class, as moc requires.
    return *static_cast<QObject *const *>(value.constData());
}

void WriteObject(QObject *target, const QMetaProperty &property, QObject *value)
{
    // Qt converts an empty QObject * to no narrower pointer type, so emptying a
    // property of a derived class needs an empty value of its own type.
    QVariant typed = value ? QVariant::fromValue(value) : QVariant(property.metaType());
    // For a filled reference, convert checks the object's class and fails when it does not inherit
    // the property's class. An empty value already has the right type and passes through.
    if (!typed.convert(property.metaType()) || !property.write(target, typed)) {
        throw System::EConvertError(
            QCoreApplication::translate("Stelvane", "An object of class %1 does not fit property %2 (%3) of class %4: "
                           "bind a property of a matching class")
                .arg(System::ClassName(value), QString::fromLatin1(property.name()),
                     PropertyTypeName(property), System::ClassName(target)));
    }
}

qint64 ReadOrdinal(const QObject *object, const QMetaProperty &property)
{
    // Read straight from the property; unlike ReadGenericValue, this does not go through
    // ReadPropertyValue.
    const QVariant value = property.read(object);
    if (property.isEnumType())
        return storedOrdinal(value);
    return value.toLongLong();
}

void WriteOrdinal(QObject *object, const QMetaProperty &property, qint64 value)
{
    if (property.isEnumType()) {
        if (!property.write(object, enumerationValue(property.metaType(), value)))
            raiseDoesNotFit(object, property, value);
        return;
    }
    // WriteGenericValue narrows the qint64 to the property's own integer type. It calls back into
    // WriteOrdinal only for enumerations and sets, which returned above, so the two cannot loop.
    WriteGenericValue(object, property, QVariant::fromValue(value));
}

QString StringsText(const QStringList &lines)
{
    QString text;
    // The lines "a" and "b" give "a\r\nb\r\n". An empty list gives empty text, while a list of one
    // empty line gives "\r\n", so the two stay distinct.
    for (const QString &line : lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return text;
}

QStringList StringsFromText(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        // CR LF counts as one break; without this skip each pair would add an empty line. In
        // "a\r\n\nb" the LF at index 2 is skipped, the one at 3 ends an empty line, and the result
        // is "a", "", "b".
        if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // Text after the last break is a line of its own. After a final break start equals size and
    // nothing is added, so "a\r\n" gives one line and empty text gives none.
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

QString StripTrailingLineBreak(const QString &text)
{
    // One pair is removed at most, so "a\r\n\r\n" keeps its first break; a lone CR or LF at the
    // end stays.
    if (text.endsWith(QStringLiteral("\r\n")))
        return text.left(text.size() - 2);
    return text;
}

} // namespace Jorv::Binding
