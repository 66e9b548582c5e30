#pragma once

#include "System/Platform/DataSet.h"
#include "System/Platform/FormatSettings.h"
#include "System/Platform/Variant.h"

#include <QList>
#include <QString>

namespace Jorv::Data {

using TVariantArray = QList<System::Variant>;

// The current values of the fields named in FieldNames (separated by ";", items
// possibly quoted), in the order of the list. EDatabaseError for a name the dataset
// has no field of.
TVariantArray GetFieldValuesArray(const System::TDataSet &DataSet, const QString &FieldNames);
// Null gives no values, a variant array its elements from index 0 up to its high
// bound, any other value one element.
TVariantArray VariantToArray(const System::Variant &Value);
// The value's text; empty for Null and Empty.
QString VariantToTextOrEmpty(const System::Variant &Value);

// A 64-bit integer, also with the settings' thousands separator between groups of
// exactly three digits.
bool TryStrToInt64Grouped(const QString &Text, qint64 &Value,
                          const System::TFormatSettings &Settings);
// A number with the settings' decimal separator; also with thousands separators in a
// correctly grouped integer part, and in parentheses for a negative amount.
bool TryStrToFloatLenient(const QString &Text, double &Value,
                          const System::TFormatSettings &Settings);

// TAB, LF, CR or blank.
bool IsWhitespaceChar(QChar Char);
// The first of the longest lines (lines end at every CR and every LF).
QString LongestLine(const QString &Text);
// The text on one line: whitespace runs become one blank, and a text longer than
// MaxLength is cut with "...". No limit when MaxLength is 0 or less.
QString SingleLineSummary(const QString &Text, int MaxLength);

} // namespace Jorv::Data
