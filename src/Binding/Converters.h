#pragma once

// The converters that copy one published property into another, and their registry.
// The converters of each kind of pair are units of their own beside it:
// ConvertersEnumToOrdinal, ConvertersSetToInteger, ConvertersStrings, ConvertersObjects
// and ConvertersInterfaces.

#include <QMetaProperty>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace Jorv::Binding {

// Copies the value of one published property into another. Converters have no state:
// each class has one instance that lives as long as the program, and the registry holds
// references to those.
class TPropertyConverter
{
public:
    virtual ~TPropertyConverter();

    // Whether this converter can copy from a property described like Source into one
    // described like Target. The base takes every pair.
    virtual bool Handles(const QMetaProperty &sourceType, const QMetaProperty &targetType) const;
    // The base copies by the generic rule: object references when they differ by their
    // properties, any other value by its text or value when it differs.
    virtual void UpdateProperty(QObject *source, const QMetaProperty &sourceProperty,
                                QObject *target, const QMetaProperty &targetProperty) const;

    // Raises EBindingException when this converter does not handle the pair.
    void CheckTypes(const QMetaProperty &sourceType, const QMetaProperty &targetType) const;

    // The one instance of a converter class.
    template <class Converter>
    static const TPropertyConverter &Of()
    {
        static const Converter instance;
        return instance;
    }
};

// Appends a converter; later ones are tried first. The converter must live as long as
// the program (TPropertyConverter::Of).
void RegisterPropertyConverter(const TPropertyConverter &converter);
template <class Converter>
void RegisterPropertyConverter()
{
    RegisterPropertyConverter(TPropertyConverter::Of<Converter>());
}

// The most recently registered converter that handles the pair; the base converter,
// registered first, handles every pair.
const TPropertyConverter &FindPropertyConverter(const QMetaProperty &sourceProperty,
                                                const QMetaProperty &targetProperty);

// --- Property kinds, as the converters tell them apart

bool IsEnumerationProperty(const QMetaProperty &property); // Q_ENUM
bool IsSetProperty(const QMetaProperty &property);         // Q_FLAG
bool IsIntegerProperty(const QMetaProperty &property);
bool IsObjectProperty(const QMetaProperty &property);      // a QObject pointer
bool IsStringListProperty(const QMetaProperty &property);
bool IsStringProperty(const QMetaProperty &property);
// The type name as messages write it: without namespaces.
QString PropertyTypeName(const QMetaProperty &property);

// --- Generic values

// The property's value, enumerations and sets by their names ("Red", "Bold|Italic"),
// read through a registered reader where there is one (PropertyReaders.h).
QVariant ReadGenericValue(const QObject *object, const QMetaProperty &property);
// The text of a generic value; empty when there is none.
QString GenericValueText(const QVariant &value);
// Writes a value after converting it to the property's type (names for enumerations
// and sets); raises EConvertError when it does not fit.
void WriteGenericValue(QObject *object, const QMetaProperty &property, const QVariant &value);

// --- Object references

// The object a property holds; null when it holds none or is no object property.
QObject *ReadObject(const QObject *object, const QMetaProperty &property);
// Raises EConvertError when the object is not of the property's class.
void WriteObject(QObject *object, const QMetaProperty &property, QObject *value);

// --- Ordinal values of enumerations, sets and integers

qint64 ReadOrdinal(const QObject *object, const QMetaProperty &property);
void WriteOrdinal(QObject *object, const QMetaProperty &property, qint64 value);

// --- String lists as text

// Every line followed by CR LF.
QString StringsText(const QStringList &lines);
// The lines of a text broken at CR LF, CR or LF; a final line break ends the last line.
QStringList StringsFromText(const QString &text);
// The text without one final CR LF.
QString StripTrailingLineBreak(const QString &text);

} // namespace Jorv::Binding
