#include "Data/SQLite3/SQLDataSet.h"

#include "Data/DateTime.h"
#include "Data/FloatField.h"
#include "Data/QuoteTools.h"
#include "Data/SQLLiterals.h"
#include "Data/SQLite3/DataSetData.h"
#include "Data/SQLite3/DataTypesStorage.h"
#include "Data/SQLite3/ValueInfo.h"
#include "System/DataConversion.h"
#include "System/Platform/NumberText.h"
#include "System/Platform/TextRoutines.h"

#include <algorithm>
#include <cstdlib>

#include <typeinfo>

namespace Jorv::SQLite3 {

// SQLite keeps each value in its own storage class whatever the column says, so a
// column declared INTEGER may hold text and an expression column has no declared type
// at all. These operations read a cell as SQLite stored it, for the grid, the viewers,
// the copy commands and the exporters; a field would convert it, and so hide it.

using System::TField;
using System::Variant;
using namespace System::FieldTypes;

namespace {

bool SQLValuesIsNumber(const Variant &Value)
{
    switch (Value.Type()) {
    case System::varShortInt:
    case System::varByte:
    case System::varSmallint:
    case System::varWord:
    case System::varInteger:
    case System::varLongWord:
    case System::varInt64:
    case System::varUInt64:
    case System::varSingle:
    case System::varDouble: return true;
    default: return false;
    }
}

bool SQLValuesIsFloat(const Variant &Value)
{
    return Value.Type() == System::varSingle || Value.Type() == System::varDouble;
}

// An integer shows as the integer it is unless a display format asks for formatting
// and a double holds it exactly.
bool SQLValuesKeepIntegerText(const Variant &Value, TField *Field)
{
    if (Value.Type() != System::varInt64)
        return false;
    const qint64 number = Value.AsInt64();
    const bool exact = IsSafeInteger(number);
    auto *numeric = qobject_cast<System::TNumericField *>(Field);
    const bool formatted = Field->DataType() != ftFloat
                           || (numeric && !numeric->DisplayFormat().isEmpty());
    return !(exact && formatted);
}

TDLSQLiteRecData *SQLValuesRecord(TDLSQLDataSet &DataSet)
{
    // Asked per cell: the exact class, the common case, skips the dynamic_cast.
    Data::TDLRecData *record = Data::GetActiveRecData(&DataSet);
    if (record && typeid(*record) == typeid(TDLSQLiteRecData))
        return static_cast<TDLSQLiteRecData *>(record);
    return dynamic_cast<TDLSQLiteRecData *>(record);
}

} // namespace

Variant TDLSQLDataSet::GetActualValue(TField *Field)
{
    if (TDLSQLiteRecData *record = SQLValuesRecord(*this))
        return record->GetActualValue(Field);
    return Field->Value();
}

Variant TDLSQLDataSet::GetFilterFieldValue(TField *Field)
{
    if (!Field->IsBlob())
        return TDLDataSet::GetFilterFieldValue(Field);
    if (TDLSQLiteRecData *record = SQLValuesRecord(*this))
        return record->GetActualValue(Field);
    return Variant::Null();
}

QString TDLSQLDataSet::GetActualDisplayValue(TField *Field)
{
    const Variant value = GetActualValue(Field);
    const bool plain = !value.IsArray() && !value.IsNull();
    QString text = plain ? value.AsString() : QString();
    const TFieldType type = Field->DataType();
    try {
        if ((type == ftDate || type == ftTime || type == ftDateTime) && SQLValuesIsNumber(value)) {
            const TNumTimeType numTimeType = SQLiteStorageSettings().NumTimeType;
            const System::TDateTime moment = SQLValuesIsFloat(value)
                                                 ? NumberToDateTime(value.AsDouble(), numTimeType)
                                                 : Int64ToDateTime(value.AsInt64(), numTimeType);
            text = type == ftDate   ? Data::DateToSQLText(moment)
                   : type == ftTime ? Data::TimeToSQLText(moment)
                                    : Data::DateTimeToSQLText(moment);
        }
    } catch (const std::exception &) {
        // A number no moment stands for shows as the number.
    }
    try {
        auto *floatField = qobject_cast<System::TFloatField *>(Field);
        if (type == ftFloat && floatField && floatField->Precision() > 0 && plain
            && !SQLValuesKeepIntegerText(value, Field)) {
            text = System::FormatFloat(floatField->DisplayFormat(), value.AsDouble());
        } else if (type == ftCurrency && floatField && floatField->Precision() > 0 && plain
                   && !SQLValuesKeepIntegerText(value, Field)) {
            auto *scaled = qobject_cast<Data::TDLCurrencyField *>(Field);
            const int decimals = scaled && scaled->Scale() >= 0
                                     ? scaled->Scale()
                                     : System::TFormatSettings::User().CurrencyDecimals;
            text = System::FloatToStrF(value.AsDouble(), System::ffCurrency,
                                       floatField->Precision(), decimals);
        } else if (type == ftGuid && value.IsArray()) {
            text = GuidToText(System::BytesToGuid(value.AsBytes()), true);
        }
    } catch (const std::exception &) {
        // Keep the text reached so far.
    }
    return text;
}

bool TDLSQLDataSet::IsSuspiciousValue(TField *Field)
{
    if (GetDeclaredType(Field).isEmpty())
        return false;
    TDLSQLiteRecData *record = SQLValuesRecord(*this);
    return record && record->IsSuspicious(Field);
}

bool TDLSQLDataSet::HasWholeValue(TField *Field)
{
    // Only a row found by a key of which the value is no part is read again for the
    // text of a cell: any other would run the whole statement again per cell drawn.
    if (HasFullData(Field))
        return true;
    const QString keys = OriginKeyFieldNames();
    if (keys.isEmpty())
        return false;
    const QStringList names = keys.split(u';');
    const bool keyHoldsValue = std::any_of(names.cbegin(), names.cend(), [Field](const QString &Name) {
        return Data::DequoteIdentifier(Name).compare(Field->FieldName(), Qt::CaseInsensitive) == 0;
    });
    return !keyHoldsValue && RequestFullData(Field);
}

bool TDLSQLDataSet::RenderFromStorageClass(TField *Field)
{
    if (IsSuspiciousValue(Field))
        return HasWholeValue(Field);
    if (!GetDeclaredType(Field).isEmpty())
        return false;
    TDLSQLiteRecData *record = SQLValuesRecord(*this);
    if (!record)
        return false;
    switch (record->GetStorageClass(Field)) {
    case SQLiteInteger:
    case SQLiteFloat:
    case SQLiteBlob: return HasWholeValue(Field);
    default: return false;
    }
}

bool TDLSQLDataSet::SuspiciousValueAsText(TField *Field, QString &Text)
{
    Text.clear();
    const bool render = RenderFromStorageClass(Field);
    if (render)
        Text = GetActualDisplayValue(Field);
    return render;
}

bool TDLSQLDataSet::SuspiciousValueAsSQL(TField *Field, QString &Literal)
{
    Literal.clear();
    if (!RenderFromStorageClass(Field))
        return false;
    TDLSQLiteRecData *record = SQLValuesRecord(*this);
    if (!record)
        return false;
    const QByteArray &bytes = record->GetRawData(Field);
    switch (record->GetStorageClass(Field)) {
    case SQLiteInteger: Literal = QString::number(System::BytesToInt64(bytes)); return true;
    case SQLiteFloat: Literal = Data::FloatToSQLLiteral(System::BytesToDouble(bytes)); return true;
    case SQLiteText: Literal = System::QuotedStr(System::BytesToUTF16String(bytes)); return true;
    case SQLiteBlob: Literal = Data::BytesToBlobLiteralAlways(bytes); return true;
    default: return false;
    }
}

bool TDLSQLDataSet::SuspiciousValueAsBytes(TField *Field, QByteArray &Bytes)
{
    Bytes.clear();
    if (!RenderFromStorageClass(Field))
        return false;
    TDLSQLiteRecData *record = SQLValuesRecord(*this);
    if (!record || record->GetStorageClass(Field) != SQLiteBlob)
        return false;
    Bytes = record->GetRawData(Field);
    return true;
}

bool TDLSQLDataSet::SuspiciousValueAsVariant(TField *Field, Variant &Value)
{
    Value = Variant::Null();
    const bool render = RenderFromStorageClass(Field);
    if (render)
        Value = GetActualValue(Field);
    return render;
}

QString TDLSQLDataSet::GetGUIDFieldAsString(TField *Field, bool Quote)
{
    if (Field->DataType() == ftGuid) {
        if (TDLSQLiteRecData *record = SQLValuesRecord(*this)) {
            switch (record->GetStorageClass(Field)) {
            case SQLiteText: {
                // The text as stored, so that it finds the row again character for
                // character whatever form it was written in.
                const QString stored = System::BytesToUTF16String(record->GetRawData(Field));
                return Quote ? System::QuotedStr(stored) : stored;
            }
            case SQLiteBlob: return Data::GuidToBlobLiteral(Field->AsGuid());
            default: break;
            }
        }
    }
    return TDLDataSet::GetGUIDFieldAsString(Field, Quote);
}

} // namespace Jorv::SQLite3
