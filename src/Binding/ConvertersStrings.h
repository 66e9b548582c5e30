#pragma once

#include "Binding/Converters.h"

namespace Jorv::Binding {

// One string list into another, by their texts: lists whose texts differ only in
// trailing blanks and line breaks are left alone.
class TPropertyConverterStrings : public TPropertyConverter
{
public:
    bool Handles(const QMetaProperty &sourceType, const QMetaProperty &targetType) const override;
    void UpdateProperty(QObject *source, const QMetaProperty &sourceProperty, QObject *target,
                        const QMetaProperty &targetProperty) const override;
};

// A string list into a string property: the list's text without its final CR LF.
class TPropertyConverterStringsToString : public TPropertyConverter
{
public:
    bool Handles(const QMetaProperty &sourceType, const QMetaProperty &targetType) const override;
    void UpdateProperty(QObject *source, const QMetaProperty &sourceProperty, QObject *target,
                        const QMetaProperty &targetProperty) const override;
};

// A string into a string-list property: the string becomes the list's text.
class TPropertyConverterStringToStrings : public TPropertyConverter
{
public:
    bool Handles(const QMetaProperty &sourceType, const QMetaProperty &targetType) const override;
    void UpdateProperty(QObject *source, const QMetaProperty &sourceProperty, QObject *target,
                        const QMetaProperty &targetProperty) const override;
};

} // namespace Jorv::Binding
