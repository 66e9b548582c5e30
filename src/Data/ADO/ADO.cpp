/*
 * Runs a statement over ODBC and presents its rows through field and data set objects. The
 * connection object holds the environment and connection handles; a record set owns one statement
 * on it, describes the columns once and reads a whole row into Variants each time the cursor
 * moves. Field and data set objects keep no values: they share the record set and ask it for the
 * current row. Because a record set also shares its connection, the connection stays open as long
 * as a result needs it. CheckODBC turns a failed call into an EODBCError with the driver's
 * diagnostics.
 */
#include "Data/ADO/ADO.h"

#include "System/Platform/DateTime.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <limits>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

namespace Jorv::ADO {

using System::Variant;

namespace {

QString AdoText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

// The pointer leads into Text's own buffer, so it is valid only while Text lives and stays
// unchanged. The cast relies on SQLWCHAR being a 16-bit unit, which the assertion enforces at
// build time.
const SQLWCHAR *WideText(const QString &Text)
{
    static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));
    return reinterpret_cast<const SQLWCHAR *>(Text.utf16());
}

// Text in parts of this many UTF-16 units, binary values in parts of this many bytes.
constexpr SQLLEN PartChars = 8192;
constexpr SQLLEN PartBytes = 65536;

// ReadValue fetches these as 64-bit integers, and Describe keeps the unsigned flag for these
// alone.
bool IsIntegerType(int SQLType)
{
    return SQLType == SQL_SMALLINT || SQLType == SQL_TINYINT || SQLType == SQL_INTEGER || SQLType == SQL_BIGINT;
}

bool IsBinaryType(int SQLType)
{
    return SQLType == SQL_BINARY || SQLType == SQL_VARBINARY || SQLType == SQL_LONGVARBINARY;
}

// DECIMAL and NUMERIC count here too, so ReadValue delivers them as double although
// AdoTypeToFieldType gives them a BCD field type.
bool IsFloatType(int SQLType)
{
    return SQLType == SQL_REAL || SQLType == SQL_FLOAT || SQLType == SQL_DOUBLE || SQLType == SQL_DECIMAL
           || SQLType == SQL_NUMERIC;
}

} // namespace

// Reads the records numbered from 1 until the driver has no further one. A null handle gives an
// empty text, which makes CheckODBC fall back on its own message.
QString ODBCDiagnostics(short HandleType, void *Handle)
{
    QStringList lines;
    if (!Handle)
        return {};
    for (SQLSMALLINT record = 1;; ++record) {
        // An SQLSTATE has five characters; the sixth unit is for the terminating zero.
        SQLWCHAR state[6] = {};
        SQLINTEGER nativeError = 0;
        SQLWCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN code = SQLGetDiagRecW(HandleType, Handle, record, state, &nativeError, message,
                                              SQLSMALLINT(std::size(message)), &length);
        if (!SQL_SUCCEEDED(code))
            break;
        const QString stateText = QString::fromUtf16(reinterpret_cast<const char16_t *>(state), 5);
        // The driver reports the full length even when it had to cut the message, so the length is
        // limited to what the buffer holds: 3000 reported units give 1023.
        const qsizetype chars = std::min<qsizetype>(length, qsizetype(std::size(message)) - 1);
        lines << QStringLiteral("[%1] %2")
                     .arg(stateText, QString::fromUtf16(reinterpret_cast<const char16_t *>(message), chars));
    }
    return lines.join(u'\n');
}

void CheckODBC(short Code, short HandleType, void *Handle, const QString &What)
{
    // SQL_NO_DATA is an outcome, not an error: under ODBC 3 an UPDATE or DELETE that touches no
    // row returns it from SQLExecDirect. A caller that must tell it apart, as Fetch does, tests
    // for it first.
    if (SQL_SUCCEEDED(Code) || Code == SQL_NO_DATA)
        return;
    QString message = ODBCDiagnostics(HandleType, Handle);
    // With What "Connecting" and code -1 the untranslated message is "Connecting: the ODBC driver
    // gave no reason (code -1)".
    if (message.isEmpty())
        message = What + QStringLiteral(": ") + AdoText("the ODBC driver gave no reason (code %1)").arg(Code);
    throw EODBCError(message);
}

System::TFieldType AdoTypeToFieldType(int SQLType, int Precision, int Scale, bool Unsigned)
{
    using namespace System;
    // Only the low byte of each counts, so a scale of -1 becomes 255 and selects ftFMTBcd below.
    const int precision = Precision & 0xFF;
    const int scale = Scale & 0xFF;
    switch (SQLType) {
    case SQL_SMALLINT:
    case SQL_TINYINT: return Unsigned ? ftWord : ftSmallint;
    case SQL_INTEGER: return ftInteger;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: return ftFloat;
    case SQL_DATE:
    case SQL_TYPE_DATE: return ftDate;
    case SQL_TIME:
    case SQL_TYPE_TIME: return ftTime;
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP: return ftDateTime;
    case SQL_WVARCHAR: return ftWideString;
    case SQL_WCHAR: return ftFixedWideChar;
    case SQL_WLONGVARCHAR: return ftWideMemo;
    case SQL_BIT: return ftBoolean;
    case SQL_DECIMAL:
    // DECIMAL(19,4) still gives ftBCD; DECIMAL(20,4) and DECIMAL(10,5) each cross one of the
    // limits and give ftFMTBcd.
    case SQL_NUMERIC: return scale > 4 || precision >= 20 ? ftFMTBcd : ftBCD;
    case SQL_BIGINT: return ftLargeint;
    case SQL_GUID: return ftGuid;
    case SQL_BINARY: return ftBytes;
    case SQL_VARBINARY: return ftVarBytes;
    case SQL_LONGVARBINARY: return ftBlob;
    case SQL_CHAR: return ftFixedChar;
    case SQL_VARCHAR: return ftString;
    case SQL_LONGVARCHAR: return ftMemo;
    default: return ftUnknown;
    }
}

// --- TODBCConnectionObject --------------------------------------------------------------

TODBCConnectionObject::TODBCConnectionObject(const QString &ConnectionString)
{
    // The destructor does not run for an object whose constructor throws, so the handler below has
    // to free whatever was allocated by then. Each handle is therefore stored in its member as
    // soon as it exists.
    try {
        SQLHENV env = SQL_NULL_HENV;
        CheckODBC(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_HANDLE_ENV, nullptr,
                  AdoText("Allocating the ODBC environment"));
        FEnvironment = env;
        // The version has to be set before a connection handle is allocated from the environment;
        // the driver manager refuses the allocation otherwise.
        CheckODBC(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                  SQL_HANDLE_ENV, env, AdoText("Choosing ODBC 3"));
        SQLHDBC dbc = SQL_NULL_HDBC;
        CheckODBC(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_HANDLE_ENV, env,
                  AdoText("Allocating the ODBC connection"));
        FConnection = dbc;
        SQLSMALLINT outLength = 0;
        if (ConnectionString.contains(QStringLiteral("FILEDSN="), Qt::CaseInsensitive)) {
            // unixODBC reads a file data source only in the narrow form of the call.
            const QByteArray text = ConnectionString.toUtf8();
            SQLCHAR out[2048];
            CheckODBC(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR *>(const_cast<char *>(text.constData())),
                                       SQLSMALLINT(text.size()), out, SQLSMALLINT(std::size(out)), &outLength,
                                       SQL_DRIVER_NOPROMPT),
                      SQL_HANDLE_DBC, dbc, AdoText("Connecting"));
        } else {
            SQLWCHAR out[1024];
            CheckODBC(SQLDriverConnectW(dbc, nullptr, const_cast<SQLWCHAR *>(WideText(ConnectionString)),
                                        SQLSMALLINT(ConnectionString.size()), out, SQLSMALLINT(std::size(out)),
                                        &outLength, SQL_DRIVER_NOPROMPT),
                      SQL_HANDLE_DBC, dbc, AdoText("Connecting"));
        }
        FConnected = true;
    } catch (...) {
        // The connection handle belongs to the environment and has to go first. No disconnect is
        // needed, since connecting is the last step that can throw.
        if (FConnection)
            SQLFreeHandle(SQL_HANDLE_DBC, FConnection);
        if (FEnvironment)
            SQLFreeHandle(SQL_HANDLE_ENV, FEnvironment);
        throw;
    }
}

TODBCConnectionObject::~TODBCConnectionObject()
{
    if (FConnected) {
        // An open transaction ends without its changes, as when the connection breaks.
        SQLEndTran(SQL_HANDLE_DBC, FConnection, SQL_ROLLBACK);
        // ODBC requires this order: end the transaction, disconnect, free the connection handle,
        // then free the environment.
        SQLDisconnect(FConnection);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, FConnection);
    SQLFreeHandle(SQL_HANDLE_ENV, FEnvironment);
}

// --- TODBCRecordSet ---------------------------------------------------------------------

void *TODBCRecordSet::AllocateStatement(const TODBCConnectionObject &Connection)
{
    // The caller owns the returned handle until it passes it to a TODBCRecordSet constructor.
    SQLHSTMT statement = SQL_NULL_HSTMT;
    CheckODBC(SQLAllocHandle(SQL_HANDLE_STMT, Connection.Connection(), &statement), SQL_HANDLE_DBC,
              Connection.Connection(), AdoText("Allocating an ODBC statement"));
    return statement;
}

namespace {

// A statement of the connection that ran SQL on a forward-only cursor; freed when the
// SQL fails.
void *ExecuteOnNewStatement(const TODBCConnectionObject &Connection, const QString &SQL)
{
    void *statement = TODBCRecordSet::AllocateStatement(Connection);
    try {
        // The result is not checked: forward-only is also the ODBC default, so a driver that
        // rejects the call still uses such a cursor.
        SQLSetStmtAttr(statement, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), 0);
        // The SQL itself serves as What, so a failure without diagnostics at least shows the
        // statement.
        CheckODBC(SQLExecDirectW(statement, const_cast<SQLWCHAR *>(WideText(SQL)), SQLINTEGER(SQL.size())),
                  SQL_HANDLE_STMT, statement, SQL);
    } catch (...) {
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        throw;
    }
    return statement;
}

} // namespace

// Connection is copied rather than moved into the delegated call, because the order in which
// arguments are evaluated is unspecified and the other argument still dereferences it.
TODBCRecordSet::TODBCRecordSet(TODBCConnectionRef Connection, const QString &SQL)
    : TODBCRecordSet(Connection, ExecuteOnNewStatement(*Connection, SQL))
{}

// Takes over Statement even when it throws, so the caller must not free the handle afterwards. On
// return the first row is already current, or Eof is true for an empty result.
TODBCRecordSet::TODBCRecordSet(TODBCConnectionRef Connection, void *Statement)
    : FConnection(std::move(Connection)), FStatement(Statement)
{
    try {
        Describe();
        Fetch();
    } catch (...) {
        SQLFreeHandle(SQL_HANDLE_STMT, FStatement);
        FStatement = nullptr;
        throw;
    }
}

TODBCRecordSet::~TODBCRecordSet()
{
    // This runs before the members are destroyed, so the statement is freed while FConnection
    // still keeps its connection open.
    if (FStatement)
        SQLFreeHandle(SQL_HANDLE_STMT, FStatement);
}

// Fills FColumns from the statement's metadata. A statement without a result set, such as an
// UPDATE, reports zero columns and leaves the list empty, which Fetch takes as the end.
void TODBCRecordSet::Describe()
{
    SQLSMALLINT count = 0;
    CheckODBC(SQLNumResultCols(FStatement, &count), SQL_HANDLE_STMT, FStatement, AdoText("Counting result columns"));
    FColumns.clear();
    // ODBC numbers columns from 1, while FColumns and the Index parameters count from 0.
    for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(count); ++i) {
        SQLWCHAR name[512] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT dataType = 0;
        SQLULEN columnSize = 0;
        SQLSMALLINT decimalDigits = 0;
        SQLSMALLINT nullable = 0;
        CheckODBC(SQLDescribeColW(FStatement, i, name, SQLSMALLINT(std::size(name)), &nameLength, &dataType,
                                  &columnSize, &decimalDigits, &nullable),
                  SQL_HANDLE_STMT, FStatement, AdoText("Describing a result column"));
        TODBCColumn column;
        column.Name = QString::fromUtf16(reinterpret_cast<const char16_t *>(name),
                                         std::min<qsizetype>(nameLength, qsizetype(std::size(name)) - 1));
        column.SQLType = dataType;
        column.Size = qint64(columnSize);
        SQLLEN number = 0;
        // The attribute calls may fail without harm to the result: precision then stays 0, scale
        // falls back on the decimal digits from SQLDescribeColW, and the column counts as signed.
        if (SQL_SUCCEEDED(SQLColAttributeW(FStatement, i, SQL_DESC_PRECISION, nullptr, 0, nullptr, &number)))
            column.Precision = int(number);
        number = 0;
        if (SQL_SUCCEEDED(SQLColAttributeW(FStatement, i, SQL_DESC_SCALE, nullptr, 0, nullptr, &number)))
            column.Scale = int(number);
        else
            column.Scale = decimalDigits;
        number = SQL_FALSE;
        // ODBC drivers report non-numeric columns as unsigned too, hence the additional test of
        // the type.
        if (SQL_SUCCEEDED(SQLColAttributeW(FStatement, i, SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &number)))
            column.Unsigned = number == SQL_TRUE && IsIntegerType(dataType);
        FColumns.push_back(column);
    }
}

// When several columns share a name, as a join can produce, the first one is found.
int TODBCRecordSet::IndexOf(const QString &Name) const
{
    for (int i = 0; i < FieldCount(); ++i)
        if (FColumns.at(size_t(i)).Name.compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Replaces the values of the previous row, so references obtained from Value do not survive a move
// of the cursor.
void TODBCRecordSet::Fetch()
{
    FValues.clear();
    // Without a result set there is no cursor to fetch from, and SQLFetch would report an error.
    if (FColumns.empty()) {
        FEof = true;
        return;
    }
    const SQLRETURN code = SQLFetch(FStatement);
    if (code == SQL_NO_DATA) {
        FEof = true;
        // One Null for each column keeps Value valid for every column index after the end.
        for (size_t i = 0; i < FColumns.size(); ++i)
            FValues.append(Variant::Null());
        return;
    }
    CheckODBC(code, SQL_HANDLE_STMT, FStatement, AdoText("Reading a row"));
    FEof = false;
    // SQLGetData reads the columns of a row in ascending order, each once.
    for (int i = 0; i < FieldCount(); ++i)
        FValues.append(ReadValue(i));
}

// Picks the C type to fetch by the column's SQL type. For the fixed-size types one call is enough;
// binary and text values are collected in a loop. A NULL is recognised by the indicator, as the
// value buffer is then not filled.
Variant TODBCRecordSet::ReadValue(int Index)
{
    const TODBCColumn &column = FColumns.at(size_t(Index));
    const SQLUSMALLINT number = SQLUSMALLINT(Index + 1);
    const QString what = AdoText("Reading column %1").arg(column.Name);
    SQLLEN indicator = 0;
    const auto check = [&](SQLRETURN code) { CheckODBC(code, SQL_HANDLE_STMT, FStatement, what); };
    if (column.SQLType == SQL_BIT) {
        unsigned char value = 0;
        check(SQLGetData(FStatement, number, SQL_C_BIT, &value, sizeof value, &indicator));
        return indicator == SQL_NULL_DATA ? Variant::Null() : Variant(value != 0);
    }
    if (IsIntegerType(column.SQLType)) {
        if (column.Unsigned && column.SQLType == SQL_BIGINT) {
            // Above the signed range the value stays exact as text.
            SQLUBIGINT value = 0;
            check(SQLGetData(FStatement, number, SQL_C_UBIGINT, &value, sizeof value, &indicator));
            if (indicator == SQL_NULL_DATA)
                return Variant::Null();
            // 9223372036854775807 still becomes a qint64; 9223372036854775808 becomes the text of
            // its digits.
            return value > SQLUBIGINT(std::numeric_limits<qint64>::max()) ? Variant(QString::number(value))
                                                                           : Variant(qint64(value));
        }
        SQLBIGINT value = 0;
        check(SQLGetData(FStatement, number, SQL_C_SBIGINT, &value, sizeof value, &indicator));
        return indicator == SQL_NULL_DATA ? Variant::Null() : Variant(qint64(value));
    }
    if (IsFloatType(column.SQLType)) {
        double value = 0;
        check(SQLGetData(FStatement, number, SQL_C_DOUBLE, &value, sizeof value, &indicator));
        return indicator == SQL_NULL_DATA ? Variant::Null() : Variant(value);
    }
    if (column.SQLType == SQL_TYPE_DATE || column.SQLType == SQL_DATE || column.SQLType == SQL_TYPE_TIME
        || column.SQLType == SQL_TIME || column.SQLType == SQL_TYPE_TIMESTAMP || column.SQLType == SQL_TIMESTAMP) {
        SQL_TIMESTAMP_STRUCT value{};
        check(SQLGetData(FStatement, number, SQL_C_TYPE_TIMESTAMP, &value, sizeof value, &indicator));
        if (indicator == SQL_NULL_DATA)
            return Variant::Null();
        System::TDateTimeParts parts;
        // Converting a time to a timestamp makes the driver fill in the current date, so a pure
        // time column leaves the date parts at their defaults.
        if (column.SQLType != SQL_TYPE_TIME && column.SQLType != SQL_TIME) {
            parts.Year = value.year;
            parts.Month = value.month;
            parts.Day = value.day;
        }
        parts.Hour = value.hour;
        parts.Minute = value.minute;
        parts.Second = value.second;
        // The fraction counts billionths of a second: 123456789 gives 123 milliseconds.
        parts.MilliSecond = int(value.fraction / 1000000);
        return Variant::FromDateTime(System::EncodeDateTime(parts));
    }
    if (IsBinaryType(column.SQLType)) {
        QByteArray bytes;
        // Each call continues where the last one stopped, and the indicator tells what was left
        // before the call. For 150000 bytes it reads 150000, 84464 and 18928, so the parts are
        // 65536, 65536 and 18928 bytes long. SQL_SUCCESS marks the last part; a cut one returns
        // SQL_SUCCESS_WITH_INFO.
        for (;;) {
            QByteArray part(PartBytes, Qt::Uninitialized);
            const SQLRETURN code = SQLGetData(FStatement, number, SQL_C_BINARY, part.data(), PartBytes, &indicator);
            if (code == SQL_NO_DATA)
                break;
            check(code);
            if (indicator == SQL_NULL_DATA)
                return Variant::Null();
            const SQLLEN got = indicator == SQL_NO_TOTAL || indicator > PartBytes ? PartBytes : indicator;
            bytes.append(part.constData(), got);
            if (code == SQL_SUCCESS)
                break;
        }
        return Variant::ByteArray(bytes);
    }
    // All remaining types arrive here, GUIDs and types unknown to AdoTypeToFieldType included; the
    // driver converts them to text.
    QString text;
    for (;;) {
        // The extra unit holds the terminating zero that the driver writes after each part. A text
        // of 20000 units comes as 8192, 8192 and 3616; one of exactly 8192 fits in a single call.
        std::vector<SQLWCHAR> part(size_t(PartChars) + 1);
        const SQLLEN bufferBytes = SQLLEN(part.size() * sizeof(SQLWCHAR));
        const SQLRETURN code = SQLGetData(FStatement, number, SQL_C_WCHAR, part.data(), bufferBytes, &indicator);
        if (code == SQL_NO_DATA)
            break;
        check(code);
        if (indicator == SQL_NULL_DATA)
            return Variant::Null();
        // A part that did not fit fills the buffer but for its terminating zero.
        const SQLLEN gotBytes
            = indicator == SQL_NO_TOTAL || indicator >= bufferBytes ? bufferBytes - SQLLEN(sizeof(SQLWCHAR)) : indicator;
        text.append(QString::fromUtf16(reinterpret_cast<const char16_t *>(part.data()),
                                       qsizetype(gotBytes / SQLLEN(sizeof(SQLWCHAR)))));
        if (code == SQL_SUCCESS)
            break;
    }
    return Variant(text);
}

// Does nothing while the first row is current, so a loop may begin with First on a fresh result;
// an empty result passes too.
void TODBCRecordSet::MoveFirst()
{
    if (FRow != 0)
        throw EODBCError(AdoText("The rows can be read only once, from the first to the last: "
                                 "open the table again to start over"));
}

void TODBCRecordSet::MoveNext()
{
    if (FEof)
        throw EODBCError(AdoText("There is no row after the last one"));
    // Counting the step before the fetch keeps Bof false at the end of a result that had rows:
    // after three rows FRow is 3 and FEof is true.
    ++FRow;
    Fetch();
}

// --- TJorvAdoField ----------------------------------------------------------------------

TJorvAdoField::TJorvAdoField(TODBCRecordSetRef RecordSet, int Index)
    : FRecordSet(std::move(RecordSet)), FIndex(Index)
{}

System::TFieldType TJorvAdoField::GetDataType() const
{
    const TODBCColumn &column = FRecordSet->Column(FIndex);
    return AdoTypeToFieldType(column.SQLType, column.Precision, column.Scale, column.Unsigned);
}

QString TJorvAdoField::GetFieldName() const
{
    return FRecordSet->Column(FIndex).Name;
}

qint32 TJorvAdoField::GetSize() const
{
    // A size above the qint32 range is cut to 2147483647; one so large that it turned negative as
    // qint64 gives 0.
    return qint32(std::clamp<qint64>(FRecordSet->Column(FIndex).Size, 0, std::numeric_limits<qint32>::max()));
}

qint32 TJorvAdoField::GetPrecision() const
{
    return FRecordSet->Column(FIndex).Precision;
}

qint32 TJorvAdoField::GetScale() const
{
    return FRecordSet->Column(FIndex).Scale;
}

Variant TJorvAdoField::GetAsVariant() const
{
    // Reads the row that is current at the time of the call, so a field object fetched once can be
    // used for the whole loop over the rows.
    return FRecordSet->Value(FIndex);
}

// --- TJorvAdoDataSet --------------------------------------------------------------------

std::shared_ptr<DbCommon::IJorvField> TJorvAdoDataSet::FieldByName(const QString &Name) const
{
    // An unknown name and a data set without a record set both give a null pointer instead of an
    // exception.
    const int index = FRecordSet ? FRecordSet->IndexOf(Name) : -1;
    return index < 0 ? nullptr : std::make_shared<TJorvAdoField>(FRecordSet, index);
}

std::shared_ptr<DbCommon::IJorvField> TJorvAdoDataSet::GetFields(int Index) const
{
    if (Index < 0 || Index >= GetFieldCount())
        return nullptr;
    return std::make_shared<TJorvAdoField>(FRecordSet, Index);
}

int TJorvAdoDataSet::GetFieldCount() const
{
    return FRecordSet ? FRecordSet->FieldCount() : 0;
}

void TJorvAdoDataSet::First()
{
    // The cursor methods from here on dereference the record set, so one must have been set before
    // they are called; the field lookups above do without.
    FRecordSet->MoveFirst();
}

void TJorvAdoDataSet::Next()
{
    FRecordSet->MoveNext();
}

bool TJorvAdoDataSet::Bof() const
{
    return FRecordSet->Bof();
}

bool TJorvAdoDataSet::Eof() const
{
    return FRecordSet->Eof();
}

} // namespace Jorv::ADO
