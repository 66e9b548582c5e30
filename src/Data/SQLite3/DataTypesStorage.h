#pragma once

#include "System/Platform/DateTime.h"
#include "System/Platform/FieldType.h"
#include "System/Platform/Variant.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

namespace Jorv::SQLite3 {

// The storage choices have a namespace of their own so that the settings file can
// store them by their names. Properties spell them with that scope.
namespace StorageTypes {
Q_NAMESPACE

// How dates, times and date-times are written.
enum TTimeType { ttTextISO8601, ttText, ttNumeric };

// The number a date-time is stored as under ttNumeric, and how a stored number is read.
enum TNumTimeType {
    ntJulianDay,        // REAL, Julian day number
    ntUnixTimeSec,      // INTEGER, seconds since 1970-01-01 00:00:00
    ntUnixTimeMilliSec, // INTEGER, milliseconds since then
    ntUnixTimeMicroSec, // INTEGER, microseconds since then
    ntBorland,          // REAL, the TDateTime itself
    ntMicrosoftTicks,   // INTEGER, 100-nanosecond ticks since 0001-01-01 00:00:00
};

// How GUIDs are written; every form is read back whatever the setting.
enum TGuidType {
    gtBlob,           // 16 bytes in the GUID record's layout
    gtText,           // 36 upper-case characters without braces
    gtTextWithBraces, // 38 characters
};
Q_ENUM_NS(TTimeType)
Q_ENUM_NS(TNumTimeType)
Q_ENUM_NS(TGuidType)

} // namespace StorageTypes
using StorageTypes::TGuidType;
using StorageTypes::TNumTimeType;
using StorageTypes::TTimeType;
using enum StorageTypes::TGuidType;
using enum StorageTypes::TNumTimeType;
using enum StorageTypes::TTimeType;

// SQLite has no date, GUID or Boolean storage class: these choices say how the program
// stores them. Changes take effect for later reads and writes; values already stored
// stay as they are.
struct TSQLiteStorageSettings
{
    TNumTimeType NumTimeType = ntJulianDay;
    TTimeType TimeType = ttText;
    TGuidType GuidType = gtBlob;
    // Word lists: items separated by ";".
    QString BooleanTrueValues = QStringLiteral("1;true;t");
    QString BooleanFalseValues = QStringLiteral("0;false;f");
};

// The one value of the process, read and written on the main thread. The application's
// main view model writes it from the settings.
TSQLiteStorageSettings &SQLiteStorageSettings();

// --- Date-time values ---------------------------------------------------------------------

// A stored REAL, resp. INTEGER, in a date-time column read by the numeric type. Real
// Unix values are read to the whole second (rounded half to even). EIntOverflow where
// the moment leaves the 64-bit counts.
System::TDateTime NumberToDateTime(double Value, TNumTimeType NumTimeType);
System::TDateTime Int64ToDateTime(qint64 Value, TNumTimeType NumTimeType);

// The number a moment is stored as: a double for ntJulianDay and ntBorland, a 64-bit
// integer for the others. The Unix counts start from the moment rounded to the
// millisecond (seconds rounded down, as unixepoch() gives them). Binding and the record
// writes both use this, so a value written either way reads back the same. EIntOverflow
// beyond 64 bits.
System::Variant DateTimeToStoredNumber(System::TDateTime Value, TNumTimeType NumTimeType);
// The TEXT of a date (ftDate), time (ftTime) or date-time (any other type) under
// ttTextISO8601 or ttText.
QString DateTimeToStoredText(System::TDateTime Value, System::TFieldType DataType,
                             TTimeType TimeType);
// The stored form under the settings: the text above, or under ttNumeric the number.
System::Variant DateTimeToStoredValue(System::TDateTime Value, System::TFieldType DataType,
                                      const TSQLiteStorageSettings &Settings);

// Reads a stored or typed date-time text: a number in the user's regional format (read
// by the numeric type), or an ISO-8601-like date, time or date-time ("2024-01-15",
// "20240115 10:30", "2024-01-15T10:30:45.123Z", "10:30:45.5"; a time-zone offset is
// dropped, not applied). The Try form answers false for a text that is neither; the
// other gives 0 then, so a caller cannot tell it from 1899-12-30 00:00:00.000.
bool TryTextToDateTime(const QString &Text, TNumTimeType NumTimeType, System::TDateTime &Value);
System::TDateTime TextToDateTime(const QString &Text, TNumTimeType NumTimeType);

// One way of reading a number as a moment, as the value inspector lists them.
struct TDateReading
{
    QString Name;
    QString Text; // DateTimeToSQLText of the moment; empty when not Valid
    bool Valid = false;
};
using TDateReadings = QList<TDateReading>;

// The six readings of a number, one per TNumTimeType in its order. An integer is read
// as a stored INTEGER, anything else as a stored REAL. A reading that overflows, or
// gives a moment outside the years 1 to 9999, is not Valid.
TDateReadings GetDateReadings(double Value, bool IsInteger);

// --- GUIDs --------------------------------------------------------------------------------

// "{...}" with upper-case digits, or without the braces.
QString GuidToText(const QUuid &Guid, bool WithBraces);
// A byte array of the GUID record for gtBlob, else the text.
System::Variant GuidToStoredValue(const QUuid &Guid, TGuidType GuidType);
// Any of the three forms: a TEXT of 36 characters gets braces, any other TEXT is read
// in the braced form (digits of either case), a BLOB of 16 bytes by the record layout.
// Everything else, NULL included, reads as the zero GUID.
QUuid StoredValueToGuid(const System::Variant &Value);

// --- Booleans -----------------------------------------------------------------------------

// Whether an item of the ";" list has the word, without regard to case. Items are not
// trimmed.
bool IsInWordList(const QString &WordList, const QString &Word);
// Whether the trimmed text is one of the settings' Boolean words, and which.
bool TryStrToStorageBool(const QString &Text, bool &Value);

} // namespace Jorv::SQLite3
