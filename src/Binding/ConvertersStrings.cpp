/*
 * Copies between string lists and single strings, or from list to list, by comparing both sides as
 * text with CR LF line ends. Lists are joined by StringsText and rebuilt by StringsFromText, so a
 * list item that contains a line break arrives as several lines.
 */
#include "Binding/ConvertersStrings.h"

namespace Jorv::Binding {

namespace {

QStringList readStrings(const QObject *object, const QMetaProperty &property)
{
    return property.read(object).toStringList();
}

void writeStrings(QObject *object, const QMetaProperty &property, const QString &text)
{
    WriteGenericValue(object, property, StringsFromText(text));
}

QString withoutTrailingBlanks(const QString &text)
{
    qsizetype end = text.size();
    // Everything up to the space character is cut, which includes tabs, CR and LF, but only at the
    // end of the whole text: "a \r\n\r\n" becomes "a".
    while (end > 0 && text.at(end - 1) <= u' ')
        --end;
    return text.left(end);
}

} // namespace

bool TPropertyConverterStrings::Handles(const QMetaProperty &sourceType,
                                        const QMetaProperty &targetType) const
{
    return IsStringListProperty(sourceType) && IsStringListProperty(targetType);
}

void TPropertyConverterStrings::UpdateProperty(QObject *source,
                                               const QMetaProperty &sourceProperty,
                                               QObject *target,
                                               const QMetaProperty &targetProperty) const
{
    CheckTypes(sourceProperty, targetProperty);
    const QString sourceText = StringsText(readStrings(source, sourceProperty));
    const QString targetText = StringsText(readStrings(target, targetProperty));
    // Trailing blanks and empty last lines do not count as a difference: "a" against "a", ""
    // leaves the target alone. When something else differs, the source text is written with its
    // trailing part intact.
    if (withoutTrailingBlanks(sourceText) != withoutTrailingBlanks(targetText))
        writeStrings(target, targetProperty, sourceText);
}

bool TPropertyConverterStringsToString::Handles(const QMetaProperty &sourceType,
                                                const QMetaProperty &targetType) const
{
    return IsStringListProperty(sourceType) && IsStringProperty(targetType);
}

void TPropertyConverterStringsToString::UpdateProperty(QObject *source,
                                                       const QMetaProperty &sourceProperty,
                                                       QObject *target,
                                                       const QMetaProperty &targetProperty) const
{
    CheckTypes(sourceProperty, targetProperty);
    // The break after the last line is dropped, so "a" and "b" become "a\r\nb". An empty list and
    // a list of one empty line both give empty text.
    const QString text = StripTrailingLineBreak(StringsText(readStrings(source, sourceProperty)));
    if (text != targetProperty.read(target).toString())
        WriteGenericValue(target, targetProperty, text);
}

bool TPropertyConverterStringToStrings::Handles(const QMetaProperty &sourceType,
                                                const QMetaProperty &targetType) const
{
    return IsStringProperty(sourceType) && IsStringListProperty(targetType);
}

void TPropertyConverterStringToStrings::UpdateProperty(QObject *source,
                                                       const QMetaProperty &sourceProperty,
                                                       QObject *target,
                                                       const QMetaProperty &targetProperty) const
{
    CheckTypes(sourceProperty, targetProperty);
    const QString text = sourceProperty.read(source).toString();
    // The target list is brought to the same form that the opposite converter produces, so a text
    // that came from an equal list matches and is not written back.
    if (StripTrailingLineBreak(StringsText(readStrings(target, targetProperty))) != text)
        writeStrings(target, targetProperty, text);
}

} // namespace Jorv::Binding
