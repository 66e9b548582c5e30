/*
 * Carries values from dataset fields into parameter lists, and from those lists into prepared
 * SQLite statements. On the first leg FillParam gives a parameter its type and value, either just
 * as the row was read or reshaped by the shared storage settings. On the second, BindParams
 * matches list items to parameter numbers, binds them through the driver by data type, and then
 * records the key bound to an ATTACH statement. Binding and key recording resolve names through
 * the same ParamsBindIndex, so they agree on which item fills which parameter. CreateParams starts
 * from SQL text instead and builds a list whose names that resolution understands.
 */
#include "Data/SQLite3/Database.h"

#include "Data/DateTime.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/DataTypesStorage.h"
#include "Data/SQLite3/DriverCodes.h"
#include "Data/SQLite3/ParserTools.h"
#include "System/Platform/DataSet.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"
#include "System/Platform/Guid.h"
#include "System/Platform/NumberText.h"

#include <QMetaEnum>
#include <QCoreApplication>

#include <optional>

namespace Jorv::SQLite3 {

using namespace System;

namespace {

// Null for a null field, and also for a field whose dataset is absent or of another class, since
// dynamic_cast passes null through. Callers use the result as the test for "this value came
// straight from SQLite".
const IDLSQLDataSet *SQLDataSetOf(const TField *Field)
{
    return Field ? dynamic_cast<const IDLSQLDataSet *>(Field->DataSet()) : nullptr;
}

// Two routes: a field of an SQL dataset is copied as SQLite held it, any other field takes its
// declared type and then the storage settings. Field must not be null, because the second route
// dereferences it.
void FillParam(const TField *Field, TParam *Param, bool OldValue)
{
    if (const IDLSQLDataSet *dataSet = SQLDataSetOf(Field)) {
        // Bound again as it was read, so the row it came from is found again.
        const Variant value = OldValue ? dataSet->GetActualOldValue(Field)
                                       : dataSet->GetActualValue(Field);
        // The type comes from the value itself, not from the field's declaration: an integer held
        // in a text column goes out as ftLargeint and so compares as an integer again.
        Param->SetDataType(DataTypeOfVariant(value));
        Param->SetValue(value);
        Param->SetSize(Field->DataSize());
        return;
    }
    Param->SetDataType(Field->DataType());
    Param->SetValue(OldValue ? Field->OldValue() : Field->Value());
    Param->SetSize(Field->DataSize());
    // Has to follow SetValue, as it reads the value just stored and may replace both it and the
    // type.
    ApplyStorageSettingsToParam(Field, Param);
}

// Appends one parameter per name in the order of Names and sets no names on them. Items with an
// empty name bind by their place in Params, so that order has to match the order of the
// placeholders in the SQL.
void AddFieldParams(const TDataSet *DataSet, const QString &Names, TParams &Params, bool OldValue)
{
    QStringList names;
    Data::SplitIdentifierList(Names, names, u';');
    for (const QString &name : names) {
        TField *field = DataSet->FieldByName(name);
        TParam *param = Params.AddParam();
        FillParam(field, param, OldValue);
    }
}

// The parameter the item at Position of a list binds to; 0 for none. A name that is
// no number after its "?" raises EConvertError.
int ParamsBindIndex(TSQLite3Driver &Driver, sqlite3_stmt *AStmt, const QString &Name,
                    int Position, int Count)
{
    // List positions start at 0 and SQLite's parameter numbers at 1, so the first item binds
    // parameter 1. The result may exceed Count here; the binding loop drops such an item.
    if (Name.isEmpty())
        return Position + 1;
    // The prefix is part of the name SQLite knows, so it is passed along. SQLite answers 0 for a
    // name the statement does not contain.
    if (Name.startsWith(u':') || Name.startsWith(u'@') || Name.startsWith(u'$'))
        return Driver.sqlite3_bind_parameter_index(AStmt, Name.toUtf8().constData());
    // A name without a prefix matches nothing: an item called "id" does not bind ":id".
    if (!Name.startsWith(u'?'))
        return 0;
    if (Name.size() == 1)
        return Position + 1;
    // Read as 64 bits and range-checked before narrowing to int. With Count 5, "?3" gives 3 while
    // "?12" gives 0.
    const qint64 number = StrToInt64(Name.mid(1));
    return number >= 1 && number <= Count ? int(number) : 0;
}

// The key the library applies for a value bound to an ATTACH's KEY clause: the UTF-8
// of a text, a BLOB's bytes; a null array for NULL, which reads as no KEY clause (no
// key of its own). It refuses numbers; nothing for those, and for kinds no one gives
// a key as.
std::optional<QByteArray> AttachKeyBytes(const TParam &Param)
{
    // A null array inside the optional, which is a different answer from std::nullopt: the first
    // says "no key", the second "not a kind of value that can be a key".
    if (Param.IsNull())
        return QByteArray();
    const Variant &value = Param.Value();
    // Keeps an empty but present value apart from NULL, since callers tell the two by isNull() and
    // a conversion may return a null array for empty text.
    const auto nonNull = [](QByteArray bytes) {
        return bytes.isNull() ? QByteArray("", 0) : bytes;
    };
    switch (Param.DataType()) {
    case ftString:
    case ftMemo:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftWideMemo: return nonNull(value.AsString().toUtf8());
    case ftVarBytes:
    case ftBlob:
    case ftGraphic: {
        const QByteArray bytes = value.IsArray()           ? value.AsBytes()
                                 : value.Type() == varString ? value.AsString().toUtf8()
                                                             : value.AsBytes();
        // Follows BindParamsToStatement, which binds NULL for a non-array value without bytes
        // under a blob type. The two have to change together, or the recorded key would differ
        // from the bound one.
        if (!value.IsArray() && bytes.isEmpty())
            return QByteArray();
        return nonNull(bytes);
    }
    default: return std::nullopt;
    }
}

// Serves the error text for unsupported types. A value the enum does not name yields an empty
// string, because valueToKey then returns null.
QString FieldTypeName(TFieldType Type)
{
    return QString::fromLatin1(QMetaEnum::fromType<TFieldType>().valueToKey(Type));
}

} // namespace

// --- Values and fields ------------------------------------------------------------------

Variant VarRecToVariantText(const TVarRec &Value)
{
    // One overload per kind of argument, picked by std::visit. An unrelated pointer kind added to
    // TVarRec without its own overload would quietly take the const void * one and come out as
    // empty text.
    struct TTextOf
    {
        Variant operator()(qint32 v) const { return QString::number(v); }
        Variant operator()(qint64 v) const { return QString::number(v); }
        // True is written as "-1", not "1", so text that is compared with stored booleans has to
        // allow for it.
        Variant operator()(bool v) const { return v ? QStringLiteral("-1") : QStringLiteral("0"); }
        Variant operator()(char v) const { return QString(QChar::fromLatin1(v)); }
        Variant operator()(QChar v) const { return QString(v); }
        // Narrowed to double before formatting, so digits beyond double precision are dropped.
        Variant operator()(long double v) const { return FloatToStr(double(v)); }
        Variant operator()(TCurrency v) const { return CurrToStr(v); }
        Variant operator()(const char *v) const
        {
            return v ? QString::fromLocal8Bit(v) : QString();
        }
        Variant operator()(const QByteArray &v) const { return QString::fromLocal8Bit(v); }
        Variant operator()(const char16_t *v) const
        {
            return v ? QString::fromUtf16(v) : QString();
        }
        Variant operator()(const QString &v) const { return v; }
        // Passed through unchanged, so the result is not text when the argument was a Variant
        // holding something else.
        Variant operator()(const Variant &v) const { return v; }
        // Pointers, objects, classes and interfaces have no text form; they give an empty string
        // rather than an address.
        Variant operator()(const void *) const { return QString(); }
        Variant operator()(const QObject *) const { return QString(); }
        Variant operator()(const QMetaObject *) const { return QString(); }
        Variant operator()(const IInterface *) const { return QString(); }
    };
    return std::visit(TTextOf{}, Value);
}

// Reduces a value to one of the four types that BindParamsToStatement sends as BLOB, 64-bit
// integer, double or text. A varByte 7 becomes ftLargeint and a varCurrency becomes ftFloat; a
// kind not listed, strings included, becomes ftWideString.
TFieldType DataTypeOfVariant(const Variant &Value)
{
    switch (Value.Type()) {
    case varArray: return ftBlob;
    case varShortInt:
    case varByte:
    case varSmallint:
    case varWord:
    case varInteger:
    case varLongWord:
    case varInt64:
    case varUInt64: return ftLargeint;
    case varSingle:
    case varDouble:
    case varCurrency: return ftFloat;
    default: return ftWideString;
    }
}

// Uses the byte layout of GuidToRecordBytes, the same one BindParamsToStatement writes under
// gtBlob, so GUIDs stored by either route compare equal.
Variant GuidToByteArrayVariant(const QUuid &Guid)
{
    return Variant::ByteArray(GuidToRecordBytes(Guid));
}

QString GetFieldOrigin(const TField *Field)
{
    return Field->Origin().isEmpty() ? Field->FieldName() : Field->Origin();
}

// False for a null field: the && stops before GetFieldOrigin would dereference it. Case is
// ignored, so origin "Id" with field name "ID" does not differ, while "id" with "id_1" does.
bool FieldOriginDiffers(const TField *Field)
{
    return SQLDataSetOf(Field)
           && GetFieldOrigin(Field).compare(Field->FieldName(), Qt::CaseInsensitive) != 0;
}

void ApplyStorageSettingsToParam(const TField *Field, TParam *Param)
{
    // A value read from SQLite already has its stored form, and converting it again could stop it
    // matching its row. NULL has nothing to convert.
    if (!Param || Param->IsNull() || SQLDataSetOf(Field))
        return;
    const TSQLiteStorageSettings &settings = SQLiteStorageSettings();
    switch (Field->DataType()) {
    case ftGuid: {
        // The GUID is worked out in full before the parameter is touched, so text that cannot be
        // parsed raises with Param unchanged. An array is taken as record bytes, anything else as
        // text.
        const Variant &value = Param->Value();
        QUuid guid;
        if (value.IsArray())
            guid = RecordBytesToGuid(value.AsBytes());
        else if (!TryStringToGuid(value.AsString(), guid))
            throw EConvertError(QCoreApplication::translate("Stelvane", "'%1' is not a valid GUID value for field '%2'")
                                    .arg(value.AsString(), Field->FieldName()));
        if (settings.GuidType == gtBlob) {
            Param->SetDataType(ftBlob);
            Param->SetValue(GuidToByteArrayVariant(guid));
            Param->SetSize(16);
        } else {
            Param->SetDataType(ftString);
            Param->SetValue(GuidToText(guid, settings.GuidType == gtTextWithBraces));
        }
        break;
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
        // The data type must follow the converted value. Left as ftDateTime, the parameter would
        // be written by BindParamsToStatement as SQL date text whatever the settings say.
        const Variant stored
            = DateTimeToStoredValue(Param->Value().AsDateTime(), Field->DataType(), settings);
        Param->SetDataType(stored.Type() == varString ? ftString
                           : stored.Type() == varDouble ? ftFloat
                                                        : ftLargeint);
        Param->SetValue(stored);
        break;
    }
    default: break;
    }
}

void AssignFieldValueToParam(const TField *Field, TParam *Param)
{
    FillParam(Field, Param, false);
}

void AssignFieldOldValueToParam(const TField *Field, TParam *Param)
{
    FillParam(Field, Param, true);
}

// Params is not cleared, so this call followed by AddFieldOldValueParams builds a single list, new
// values first and old values after them, as an UPDATE with a WHERE clause would need.
void AddFieldValueParams(const TDataSet *DataSet, const QString &Names, TParams &Params)
{
    AddFieldParams(DataSet, Names, Params, false);
}

void AddFieldOldValueParams(const TDataSet *DataSet, const QString &Names, TParams &Params)
{
    AddFieldParams(DataSet, Names, Params, true);
}

// --- Parameter lists and binding --------------------------------------------------------

void TDLSQLiteDatabase::GetParamNames(const QString &SQL, QStringList &ParamNames)
{
    // Cleared before the connection check, so a closed connection or SQL that does not prepare
    // leaves an empty list, not the previous names.
    ParamNames.clear();
    if (!GetConnected())
        return;
    sqlite3_stmt *stmt = nullptr;
    const int code = PrepareStatement(SQL, stmt);
    if (code == SQLiteOk && stmt) {
        const int count = FSQLite3Driver->sqlite3_bind_parameter_count(stmt);
        // SQLite numbers parameters from 1 and returns null for a nameless one, which becomes an
        // empty name. For "a = :x and b = ?" the list is ":x" and "", and ParamsBindIndex maps the
        // empty entry back to 2 by its position.
        for (int i = 1; i <= count; ++i)
            ParamNames.append(
                QString::fromUtf8(FSQLite3Driver->sqlite3_bind_parameter_name(stmt, i)));
    }
    if (stmt)
        FSQLite3Driver->sqlite3_finalize(stmt);
}

// Creates one item per parameter number, so a name used twice in the SQL gets one item. Names keep
// their ":", "@", "$" or "?", which binding relies on.
void TDLSQLiteDatabase::CreateParams(const QString &SQL, TParams &Params)
{
    Params.Clear();
    QStringList names;
    GetParamNames(SQL, names);
    for (const QString &name : names)
        Params.AddParam()->SetName(name);
}

// A null handle raises, but a handle of another class, or one without a prepared statement, is
// passed over silently.
void TDLSQLiteDatabase::BindParams(TSQLHandle *SQLHandle, const TParams &Params)
{
    if (!SQLHandle)
        throw EAssertionFailed(QStringLiteral("BindParams needs a statement handle"));
    auto *handle = dynamic_cast<TSQLiteSQLHandle *>(SQLHandle);
    if (handle && handle->Handle()) {
        BindParamsToStatement(handle->Handle(), &Params, handle->CurrentStatement());
        NoteBoundAttachKey(handle->Handle(), Params, handle->CurrentStatement());
    }
}

void TDLSQLiteDatabase::BindParamsToStatement(sqlite3_stmt *AStmt, const TParams *Params,
                                              const QString &AStatementText)
{
    if (!AStmt || !Params)
        return;
    TSQLite3Driver &driver = *FSQLite3Driver;
    const int count = driver.sqlite3_bind_parameter_count(AStmt);
    for (int i = 0; i < Params->Count(); ++i) {
        const TParam &param = *Params->Items(i);
        const int index = ParamsBindIndex(driver, AStmt, param.Name(), i, count);
        // Drops names the statement lacks and surplus items: in a statement with two parameters,
        // the nameless item at position 3 would get number 4 and is skipped.
        if (index < 1 || index > count)
            continue;
        int code = 0;
        if (param.IsNull()) {
            code = driver.sqlite3_bind_null(AStmt, index);
        } else {
            const Variant &value = param.Value();
            // The length is in bytes, two per UTF-16 unit, so "abc" passes 6. SQLiteTransient
            // makes SQLite copy the text at once, which is needed because callers pass
            // temporaries.
            const auto bindText = [&](const QString &text) {
                return driver.sqlite3_bind_text16(AStmt, index, text.utf16(), int(text.size() * 2),
                                                  SQLiteTransient);
            };
            switch (param.DataType()) {
            case ftString:
            case ftMemo:
            case ftFixedChar:
            case ftWideString:
            case ftFixedWideChar:
            case ftWideMemo: code = bindText(value.AsString()); break;
            case ftSmallint:
            case ftInteger:
            case ftWord:
            case ftAutoInc:
            case ftLongWord:
            case ftShortint:
            case ftByte:
            case ftLargeint: code = driver.sqlite3_bind_int64(AStmt, index, value.AsInt64()); break;
            case ftBoolean:
                code = driver.sqlite3_bind_int(AStmt, index, value.AsBoolean() ? 1 : 0);
                break;
            case ftFloat: code = driver.sqlite3_bind_double(AStmt, index, value.AsDouble()); break;
            case ftCurrency:
                code = driver.sqlite3_bind_double(AStmt, index, value.AsCurrency().ToDouble());
                break;
            case ftBCD:
            case ftFMTBcd:
                // Only a currency value goes through the currency type: a decimal read
                // as a double keeps its digits past the fourth and its range past the
                // currency's.
                code = driver.sqlite3_bind_double(
                    AStmt, index, value.Type() == varCurrency ? value.AsCurrency().ToDouble() : value.AsDouble());
                break;
            // Date types reach this point only if the storage settings were not applied;
            // ApplyStorageSettingsToParam would have changed the type to text, float or integer.
            case ftDate: code = bindText(Data::DateToSQLText(value.AsDateTime())); break;
            case ftTime: code = bindText(Data::TimeToSQLText(value.AsDateTime())); break;
            case ftDateTime: code = bindText(Data::DateTimeToSQLText(value.AsDateTime())); break;
            case ftBytes:
            case ftVarBytes:
            case ftBlob:
            case ftGraphic: {
                // An array is bound as it is, even empty (a zero-length BLOB); other
                // values by their bytes, none of which is NULL.
                const QByteArray bytes = value.IsArray()           ? value.AsBytes()
                                         : value.Type() == varString ? value.AsString().toUtf8()
                                                                     : value.AsBytes();
                if (!value.IsArray() && bytes.isEmpty()) {
                    code = driver.sqlite3_bind_null(AStmt, index);
                    break;
                }
                // A null pointer would bind NULL instead of the empty BLOB.
                static const char noBytes = 0;
                code = driver.sqlite3_bind_blob(AStmt, index,
                                                bytes.isEmpty() ? &noBytes : bytes.constData(),
                                                int(bytes.size()), SQLiteTransient);
                break;
            }
            case ftGuid: {
                QUuid guid;
                if (!TryStringToGuid(value.AsString(), guid))
                    throw EConvertError(
                        QCoreApplication::translate("Stelvane", "'%1' is not a valid GUID: write it as "
                                       "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}")
                            .arg(value.AsString()));
                // Writes the same three forms as ApplyStorageSettingsToParam, so a GUID given
                // directly finds rows that were written from a field.
                switch (SQLiteStorageSettings().GuidType) {
                case gtText: code = bindText(GuidToText(guid, false)); break;
                case gtTextWithBraces: code = bindText(GuidToText(guid, true)); break;
                case gtBlob: {
                    const QByteArray bytes = GuidToRecordBytes(guid);
                    code = driver.sqlite3_bind_blob(AStmt, index, bytes.constData(),
                                                    int(bytes.size()), SQLiteTransient);
                    break;
                }
                }
                break;
            }
            default:
                throw CreateError(QCoreApplication::translate("Stelvane", "Unsupported field type in BindParams: ")
                                      + FieldTypeName(param.DataType()),
                                  false);
            }
        }
        // Checked inside the loop, so a failing code is reported before a later item can overwrite
        // it.
        CheckResult(code, AStatementText);
    }
}

// Bound after BindParamsToStatement, with its reading of names and positions: the
// last item that binds the KEY clause's parameter is the one SQLite holds.
void TDLSQLiteDatabase::NoteBoundAttachKey(sqlite3_stmt *AStmt, const TParams &Params,
                                           const QString &AStatementText)
{
    // Reset before anything else, so the key of an earlier ATTACH does not survive a statement
    // that binds none.
    FBoundAttachKey.reset();
    const QString parameter = AttachKeyParameter(AStatementText);
    if (parameter.isEmpty() || !AStmt)
        return;
    TSQLite3Driver &driver = *FSQLite3Driver;
    const int count = driver.sqlite3_bind_parameter_count(AStmt);
    // A nameless "?" takes the number after the highest so far; the KEY clause ends
    // the statement, so its "?" is the last parameter.
    const int keyIndex = parameter == u"?"
                             ? count
                             : driver.sqlite3_bind_parameter_index(AStmt, parameter.toUtf8().constData());
    if (keyIndex < 1)
        return;
    // A parameter no item binds is NULL.
    std::optional<QByteArray> key = QByteArray();
    // No break on a match, because a later bind of the same parameter replaces the earlier one.
    // For "attach ? as x key ?" keyIndex is 2, and the nameless item at position 1 supplies the
    // key.
    for (int i = 0; i < Params.Count(); ++i)
        if (ParamsBindIndex(driver, AStmt, Params.Items(i)->Name(), i, count) == keyIndex)
            key = AttachKeyBytes(*Params.Items(i));
    // An unusable kind leaves the field empty. A null array is still stored, recording that this
    // statement was bound without a key.
    if (key)
        FBoundAttachKey.emplace(AStatementText, *key);
}

} // namespace Jorv::SQLite3
