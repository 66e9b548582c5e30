/*
 * Turns moments, GUIDs and Boolean words into forms a SQLite column can hold, and back. A moment
 * is written as a number or a text as the settings say. A text being read is tried as a number
 * first and only then as a date, whose spellings are brought to one form and taken off the front
 * part by part. The Boolean reader looks up the shared settings itself, while the other
 * conversions get their choices as arguments.
 */
#include "Data/SQLite3/DataTypesStorage.h"

#include "Data/DateTime.h"
#include "System/Platform/Exception.h"
#include "System/Platform/FormatSettings.h"
#include "System/Platform/Guid.h"
#include "System/Platform/NumberText.h"
#include "System/UnicodeTools.h"

#include <cmath>
#include <optional>

namespace Jorv::SQLite3 {

using System::TDateTime;

TSQLiteStorageSettings &SQLiteStorageSettings()
{
    static TSQLiteStorageSettings settings;
    return settings;
}

// --- Date-time values ---------------------------------------------------------------------

TDateTime NumberToDateTime(double Value, TNumTimeType NumTimeType)
{
    // Real Unix values lose their fraction here: 2500.0 under ntUnixTimeMilliSec becomes 2.5 and
    // is rounded to 2 seconds, while the integer 2500 goes through Int64ToDateTime in
    // milliseconds. A value outside the enumeration falls through to the last return and counts as
    // a TDateTime.
    switch (NumTimeType) {
    case ntJulianDay: return Data::JulianDayToDateTime(Value);
    case ntUnixTimeSec: return Data::UnixSecondsToDateTime(Data::RoundToInt64(Value));
    case ntUnixTimeMilliSec: return Data::UnixSecondsToDateTime(Data::RoundToInt64(Value / 1e3));
    case ntUnixTimeMicroSec: return Data::UnixSecondsToDateTime(Data::RoundToInt64(Value / 1e6));
    case ntBorland: return Value;
    case ntMicrosoftTicks: return Data::TicksToDateTime(Data::RoundToInt64(Value));
    }
    return Value;
}

TDateTime Int64ToDateTime(qint64 Value, TNumTimeType NumTimeType)
{
    switch (NumTimeType) {
    // A whole Julian day number falls on noon, so the INTEGER 2451545 is 2000-01-01 12:00.
    case ntJulianDay: return Data::JulianDayToDateTime(double(Value));
    case ntUnixTimeSec: return Data::UnixSecondsToDateTime(Value);
    case ntUnixTimeMilliSec: return Data::UnixMilliSecondsToDateTime(Value);
    case ntUnixTimeMicroSec: return Data::UnixMicroSecondsToDateTime(Value);
    case ntBorland: return double(Value);
    case ntMicrosoftTicks: return Data::TicksToDateTime(Value);
    }
    return double(Value);
}

System::Variant DateTimeToStoredNumber(TDateTime Value, TNumTimeType NumTimeType)
{
    switch (NumTimeType) {
    case ntJulianDay: return Data::DateTimeToJulianDay(Value);
    case ntUnixTimeSec: return Data::DateTimeToUnixSeconds(Value);
    case ntUnixTimeMilliSec: return Data::DateTimeToUnixMilliSeconds(Value);
    case ntUnixTimeMicroSec: return Data::DateTimeToUnixMicroSeconds(Value);
    case ntBorland: return Value;
    case ntMicrosoftTicks: return Data::DateTimeToTicks(Value);
    }
    return Value;
}

QString DateTimeToStoredText(TDateTime Value, System::TFieldType DataType, TTimeType TimeType)
{
    // Dates and times have one text form each; TimeType matters only for the other types.
    switch (DataType) {
    case System::ftDate: return Data::DateToSQLText(Value);
    case System::ftTime: return Data::TimeToSQLText(Value);
    default:
        return TimeType == ttTextISO8601 ? Data::DateTimeToISO8601Text(Value)
                                         : Data::DateTimeToSQLText(Value);
    }
}

System::Variant DateTimeToStoredValue(TDateTime Value, System::TFieldType DataType,
                                      const TSQLiteStorageSettings &Settings)
{
    if (Settings.TimeType == ttNumeric)
        return DateTimeToStoredNumber(Value, Settings.NumTimeType);
    return DateTimeToStoredText(Value, DataType, Settings.TimeType);
}

namespace {

// Numbers in stored texts, and each part of a date text, are read the way the user
// writes numbers.
std::optional<double> StorageTextNumber(const QString &Text)
{
    double value = 0;
    // With a decimal comma in the user's format, "2,5" is a number here and "2.5" need not be.
    if (!System::TryStrToFloat(Text, value, System::TFormatSettings::User()))
        return std::nullopt;
    return value;
}

bool IsDigitIn(QChar Char, char16_t Low, char16_t High)
{
    return Char.unicode() >= Low && Char.unicode() <= High;
}

// The text as the date and time readers below take it: without a final Z, with the
// dashes of a compact date, without a time-zone offset, with the point of a fraction
// written without one, with blanks for T.
QString PreparedDateText(QString Text)
{
    if (Text.endsWith(u'Z') || Text.endsWith(u'z'))
        Text.chop(1);
    // Only the leading digits are tested, roughly, for a year, month and day: "20240115 10:30"
    // becomes "2024-01-15 10:30". A bare "20240115" does not get this far, because
    // TryTextToDateTime has already taken it as a number.
    if (Text.size() >= 8 && IsDigitIn(Text[0], u'1', u'2') && IsDigitIn(Text[1], u'0', u'9')
        && IsDigitIn(Text[2], u'0', u'9') && IsDigitIn(Text[3], u'0', u'9')
        && IsDigitIn(Text[4], u'0', u'1') && IsDigitIn(Text[5], u'0', u'9')
        && IsDigitIn(Text[6], u'0', u'3') && IsDigitIn(Text[7], u'0', u'9')) {
        // The later dash goes in first, so that index 4 still points behind the year.
        Text.insert(6, u'-');
        Text.insert(4, u'-');
    }
    // Index 10 is the eleventh character: the offset can only follow a whole date.
    qsizetype i = Text.size() - 1;
    // Walks back over the digits and colons of a possible offset. In "2024-01-15T10:30:45+02:00"
    // it stops at the plus sign, index 19, and the text is cut there; the lower limit keeps the
    // dashes of the date from being taken for a sign.
    while (i >= 10 && (Text[i].isDigit() || Text[i] == u':'))
        --i;
    if (i >= 10 && (Text[i] == u'+' || Text[i] == u'-'))
        Text.truncate(i);
    // "10:30:45123" has a digit in the third place after its last colon and becomes
    // "10:30:45.123". With the point already there, that place holds no digit and nothing is
    // inserted.
    const qsizetype colon = Text.lastIndexOf(u':');
    if (colon >= 0 && Text.size() - colon - 1 > 2 && Text[colon + 3].isDigit())
        Text.insert(colon + 3, u'.');
    Text.replace(u'T', u' ');
    return Text;
}

// Takes the number of the first Width characters off the front of Text, and the
// separator after it, which must stand right there or nowhere.
bool TakeNumber(QString &Text, qsizetype Width, QChar Separator, double &Part)
{
    // With Width 2 and a colon, "30:45" gives 30 and leaves "45", "30" gives 30 and leaves
    // nothing, and "3:45" is refused.
    const qsizetype separator = Text.indexOf(Separator);
    if (separator != Width && separator != -1)
        return false;
    const std::optional<double> value = StorageTextNumber(Text.left(Width));
    if (!value)
        return false;
    Part = *value;
    Text.remove(0, separator == Width ? Width + 1 : Width);
    return true;
}

// The date part: the separators must stand where the text form puts them.
bool TakeDatePart(QString &Text, qsizetype Width, double &Part)
{
    // The character after the part is dropped unseen. ReadDateText therefore checks the dash
    // itself before it takes the year and the month; after the day it is normally the blank.
    const std::optional<double> value = StorageTextNumber(Text.left(Width));
    if (!value)
        return false;
    Part = *value;
    Text.remove(0, Width + 1);
    return true;
}

bool ReadDateText(QString Text, TDateTime &Value)
{
    // Year, month, day, hour, minutes, seconds, milliseconds.
    double parts[7] = {};
    // Parts that the text lacks stay 0. "2024-01-15 10:30:45.5" fills the array with 2024, 1, 15,
    // 10, 30, 45 and 500.
    const bool hasDate = Text.contains(u'-');
    if (hasDate) {
        if (Text.indexOf(u'-') != 4 || !TakeDatePart(Text, 4, parts[0]))
            return false;
        if (Text.indexOf(u'-') != 2 || !TakeDatePart(Text, 2, parts[1]))
            return false;
        if (!TakeDatePart(Text, 2, parts[2]))
            return false;
    }
    Text = Text.trimmed();
    if (!Text.isEmpty()) {
        // The colon is demanded here because TakeNumber would accept an hour without one; a lone
        // "10" is no time.
        if (Text.indexOf(u':') != 2 || !TakeNumber(Text, 2, u':', parts[3]))
            return false;
        if (!TakeNumber(Text, 2, u':', parts[4]))
            return false;
        Text = Text.trimmed();
    }
    if (!Text.isEmpty()) {
        if (!TakeNumber(Text, 2, u'.', parts[5]))
            return false;
        Text = Text.trimmed();
        // A fraction of a second, read to the millisecond: 5 is 500, 05 is 50.
        if (!Text.isEmpty()) {
            // Digits after the third are cut off, not rounded.
            const std::optional<double> milliseconds
                = StorageTextNumber(Text.left(3).leftJustified(3, u'0'));
            if (!milliseconds)
                return false;
            parts[6] = *milliseconds;
        }
    }
    int whole[7] = {};
    for (int i = 0; i < 7; ++i) {
        // The parts come from a general number reader, which also takes signs and fractions, so
        // they are rounded and bounded before they are narrowed to int. The calendar and clock
        // limits are left to the encoders below.
        const qint64 rounded = Data::RoundToInt64(parts[i]);
        if (rounded < 0 || rounded > 65535)
            return false;
        whole[i] = int(rounded);
    }
    TDateTime date = 0;
    TDateTime time = 0;
    if (hasDate && !System::TryEncodeDate(whole[0], whole[1], whole[2], date))
        return false;
    if (!System::TryEncodeTime(whole[3], whole[4], whole[5], whole[6], time))
        return false;
    Value = hasDate ? System::EncodeDateTime({whole[0], whole[1], whole[2], whole[3], whole[4],
                                              whole[5], whole[6]})
                    : time;
    return true;
}

} // namespace

bool TryTextToDateTime(const QString &Text, TNumTimeType NumTimeType, TDateTime &Value)
{
    // The number comes first, so "2024" is a count in NumTimeType and not a year. Conversions that
    // throw, for instance on overflow, end as false, and Value is then left as the caller had it.
    try {
        const QString trimmed = Text.trimmed();
        if (trimmed.isEmpty())
            return false;
        if (const std::optional<double> number = StorageTextNumber(trimmed)) {
            Value = NumberToDateTime(*number, NumTimeType);
            return true;
        }
        return ReadDateText(PreparedDateText(trimmed), Value);
    } catch (const std::exception &) {
        return false;
    }
}

TDateTime TextToDateTime(const QString &Text, TNumTimeType NumTimeType)
{
    TDateTime value = 0;
    return TryTextToDateTime(Text, NumTimeType, value) ? value : 0;
}

TDateReadings GetDateReadings(double Value, bool IsInteger)
{
    // Indexed by TNumTimeType: a new enumerator needs its name at the same place, and the loop's
    // upper end moved.
    static const char *const names[] = {"Julian Day",        "Unix seconds",
                                        "Unix milliseconds", "Unix microseconds",
                                        "Borland TDateTime", "Microsoft Ticks"};
    // The text forms would show the nearest end of the calendar for anything beyond it.
    const TDateTime first = System::EncodeDate(1, 1, 1) - 1;
    // Both comparisons below are strict, so the added day lets in all of 9999-12-31.
    const TDateTime last = System::EncodeDate(9999, 12, 31) + 1;
    TDateReadings readings;
    for (int type = ntJulianDay; type <= ntMicrosoftTicks; ++type) {
        TDateReading reading;
        reading.Name = QString::fromLatin1(names[type]);
        try {
            const auto numTimeType = TNumTimeType(type);
            const TDateTime moment = IsInteger
                                         ? Int64ToDateTime(Data::RoundToInt64(Value), numTimeType)
                                         : NumberToDateTime(Value, numTimeType);
            if (moment > first && moment < last) {
                reading.Text = Data::DateTimeToSQLText(moment);
                reading.Valid = true;
            }
        } catch (const std::exception &) {
        }
        // Appended even when the conversion threw or left the calendar, so that a reading's index
        // is still its TNumTimeType.
        readings.append(reading);
    }
    return readings;
}

// --- GUIDs --------------------------------------------------------------------------------

QString GuidToText(const QUuid &Guid, bool WithBraces)
{
    const QString braced = Guid.toString(QUuid::WithBraces).toUpper();
    return WithBraces ? braced : braced.mid(1, braced.size() - 2);
}

System::Variant GuidToStoredValue(const QUuid &Guid, TGuidType GuidType)
{
    switch (GuidType) {
    case gtBlob: return System::Variant::ByteArray(System::GuidToRecordBytes(Guid));
    case gtText: return GuidToText(Guid, false);
    case gtTextWithBraces: return GuidToText(Guid, true);
    }
    return GuidToText(Guid, true);
}

QUuid StoredValueToGuid(const System::Variant &Value)
{
    // The zero GUID also stands for an unreadable value; a caller that must tell them apart has to
    // look at the value itself.
    QUuid guid;
    switch (Value.Type()) {
    case System::varString: {
        const QString text = Value.AsString();
        if (!System::TryStringToGuid(text.size() == 36 ? u'{' + text + u'}' : text, guid))
            return {};
        return guid;
    }
    case System::varArray: {
        const QByteArray bytes = Value.AsBytes();
        return bytes.size() == 16 ? System::RecordBytesToGuid(bytes) : QUuid();
    }
    case System::varGuid: return Value.AsGuid();
    default: return {};
    }
}

// --- Booleans -----------------------------------------------------------------------------

bool IsInWordList(const QString &WordList, const QString &Word)
{
    // Rules of a locale can call texts of different lengths equal, which the size test rules out.
    // Empty items are kept by the split, so an empty Word would match the gap in "1;;t";
    // TryStrToStorageBool turns empty words away beforehand.
    for (const QString &item : WordList.split(u';'))
        if (item.size() == Word.size() && System::SameTextByLocale(item, Word))
            return true;
    return false;
}

bool TryStrToStorageBool(const QString &Text, bool &Value)
{
    const QString word = Text.trimmed();
    if (word.isEmpty())
        return false;
    const TSQLiteStorageSettings &settings = SQLiteStorageSettings();
    // The true words are searched first, so a word in both lists means true. Value is untouched
    // when neither list has it.
    if (IsInWordList(settings.BooleanTrueValues, word)) {
        Value = true;
        return true;
    }
    if (IsInWordList(settings.BooleanFalseValues, word)) {
        Value = false;
        return true;
    }
    return false;
}

} // namespace Jorv::SQLite3
