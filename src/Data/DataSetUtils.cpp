/*
 * Helpers that turn field values and variants into lists, read numbers typed with group
 * separators, and shorten text for display. The number readers try the plain conversion first and
 * accept separators only after checking the grouping, TryStrToFloatLenient by way of
 * TryStrToInt64Grouped. The functions keep no state between calls.
 */
#include "Data/DataSetUtils.h"

#include "Data/QuoteTools.h"
#include "System/Platform/NumberText.h"

#include <QStringList>

namespace Jorv::Data {

using System::Variant;

TVariantArray GetFieldValuesArray(const System::TDataSet &DataSet, const QString &FieldNames)
{
    QStringList names;
    SplitIdentifierList(FieldNames, names, u';');
    TVariantArray values;
    values.reserve(names.size());
    // A name without a field raises out of the loop, so the caller gets one value per name or no
    // list at all.
    for (const QString &name : std::as_const(names))
        values.append(DataSet.FieldByName(name)->Value());
    return values;
}

TVariantArray VariantToArray(const Variant &Value)
{
    TVariantArray values;
    // LocateRecord compares the number of values with the number of fields, so a plain Null finds
    // no row for a single key field.
    if (Value.IsNull())
        return values;
    if (!Value.IsArray()) {
        values.append(Value);
        return values;
    }
    // Key arrays start at 0; an array that starts later has nothing below its low
    // bound, and reading there would raise where callers expect a plain answer.
    for (int index = qMax(0, Value.LowBound()); index <= Value.HighBound(); ++index)
        values.append(Value.Element(index));
    return values;
}

QString VariantToTextOrEmpty(const Variant &Value)
{
    if (Value.IsNull() || Value.IsEmpty())
        return QString();
    return Value.AsString();
}

bool TryStrToInt64Grouped(const QString &Text, qint64 &Value,
                          const System::TFormatSettings &Settings)
{
    if (System::TryStrToInt64(Text, Value))
        return true;
    const QChar separator = Settings.ThousandSeparator;
    // In "1,234,567" the separators stand at 1 and 5: 5-1-1 and 9-5-1 both give 3, so the digits
    // are read as 1234567. "1,23" leaves a group of 2 and is refused. The part before the first
    // separator may have another length.
    const qsizetype first = Text.indexOf(separator);
    if (first < 0)
        return false;
    // Every group after the first separator is exactly three characters long.
    qsizetype previous = first;
    for (qsizetype next = Text.indexOf(separator, first + 1); next >= 0;
         next = Text.indexOf(separator, next + 1)) {
        if (next - previous - 1 != 3)
            return false;
        previous = next;
    }
    // No separator follows the last group, so the loop has not measured it.
    if (Text.size() - previous - 1 != 3)
        return false;
    QString digits = Text;
    digits.remove(separator);
    return System::TryStrToInt64(digits, Value);
}

namespace {

bool utilsInParentheses(const QString &Text)
{
    return Text.size() >= 2 && Text.startsWith(u'(') && Text.endsWith(u')');
}

} // namespace

bool TryStrToFloatLenient(const QString &Text, double &Value,
                          const System::TFormatSettings &Settings)
{
    if (System::TryStrToFloat(Text, Value, Settings))
        return true;
    // This copy serves the grouping check alone; the value is read from plain. "(1,234.50)" is
    // checked as "1,234", becomes "(1234.50)" and ends as -1234.5.
    QString integerPart = Text;
    if (utilsInParentheses(integerPart))
        integerPart = integerPart.mid(1, integerPart.size() - 2);
    const qsizetype decimal = integerPart.indexOf(Settings.DecimalSeparator);
    if (decimal >= 0)
        integerPart.truncate(decimal);
    qint64 integerValue = 0;
    if (!TryStrToInt64Grouped(integerPart, integerValue, Settings))
        return false;
    QString plain = Text;
    plain.remove(Settings.ThousandSeparator, Qt::CaseInsensitive);
    if (System::TryStrToFloat(plain, Value, Settings))
        return true;
    if (!utilsInParentheses(plain))
        return false;
    // Accounting style: a negative amount stands in parentheses.
    if (!System::TryStrToFloat(plain.mid(1, plain.size() - 2), Value, Settings))
        return false;
    Value = -Value;
    return true;
}

bool IsWhitespaceChar(QChar Char)
{
    // Other Unicode spaces, such as the no-break space, count as text and stay in a summary.
    return Char == u'\t' || Char == u'\n' || Char == u'\r' || Char == u' ';
}

QString LongestLine(const QString &Text)
{
    qsizetype bestStart = 0;
    // Starting at -1 lets even an empty first line count as the best so far.
    qsizetype bestLength = -1;
    qsizetype start = 0;
    // Runs one past the end so that the last line is measured too. "ab" CR LF "cde" yields lengths
    // 2, 0 and 3, the 0 being the gap between CR and LF.
    for (qsizetype i = 0; i <= Text.size(); ++i) {
        if (i < Text.size() && Text[i] != u'\r' && Text[i] != u'\n')
            continue;
        if (i - start > bestLength) {
            bestStart = start;
            bestLength = i - start;
        }
        start = i + 1;
    }
    if (bestLength == Text.size())
        return Text;
    return Text.mid(bestStart, bestLength);
}

namespace {

bool utilsIsPlainLine(const QString &Text)
{
    // True when SingleLineSummary would change nothing but the length, which lets it return the
    // text untouched.
    if (!Text.isEmpty() && (Text.front() == u' ' || Text.back() == u' '))
        return false;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c == u'\t' || c == u'\n' || c == u'\r')
            return false;
        if (c == u' ' && i > 0 && Text[i - 1] == u' ')
            return false;
    }
    return true;
}

} // namespace

QString SingleLineSummary(const QString &Text, int MaxLength)
{
    const bool limited = MaxLength > 0;
    if ((!limited || Text.size() <= MaxLength) && utilsIsPlainLine(Text))
        return Text;

    QString summary;
    summary.reserve(limited ? qMin<qsizetype>(Text.size(), MaxLength) : Text.size());
    bool blankPending = false;
    bool cut = false;
    for (const QChar c : Text) {
        if (IsWhitespaceChar(c)) {
            // The blank is written when the next word begins, so blanks at either end disappear
            // and a run becomes one.
            blankPending = !summary.isEmpty();
            continue;
        }
        // Cut is set when a further visible character does not fit; trailing blanks alone add no
        // dots, so "ab" plus blanks at limit 2 stays "ab".
        if (limited && summary.size() + (blankPending ? 1 : 0) >= MaxLength) {
            cut = true;
            break;
        }
        if (blankPending)
            summary.append(u' ');
        blankPending = false;
        summary.append(c);
    }
    if (!cut)
        return summary;
    const QString ellipsis = QStringLiteral("...");
    // There is no room for text beside the dots: limit 2 gives "..".
    if (MaxLength <= 3)
        return ellipsis.left(MaxLength);
    // At limit 9, "alpha beta gamma" leaves "alpha " as head; dropping the blank gives "alpha...",
    // one below the limit.
    QString head = summary.left(MaxLength - 3);
    while (!head.isEmpty() && IsWhitespaceChar(head.back()))
        head.chop(1);
    return head + ellipsis;
}

} // namespace Jorv::Data
