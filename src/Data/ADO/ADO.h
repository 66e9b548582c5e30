#pragma once

// Rows of another database, read through ODBC, as the column and row interfaces that
// the SQLite connection's row insert reads: a forward-only result of one statement,
// the field and row objects over it, the mapping of ODBC SQL types to field types, and
// the error that carries the driver's diagnostics.

#include "Data/DbCommon/Intf.h"
#include "System/Platform/Exception.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace Jorv::ADO {

// A call of the ODBC driver manager or a driver that failed; the message holds every
// diagnostic record the call left, "[state] text" one a line.
class EODBCError : public System::Exception
{
public:
    using System::Exception::Exception;
};

// Raises EODBCError when Code is no success code. HandleType and Handle are those of
// the ODBC call (SQL_HANDLE_ENV, SQL_HANDLE_DBC, SQL_HANDLE_STMT); What leads the
// message when the driver left no diagnostics.
void CheckODBC(short Code, short HandleType, void *Handle, const QString &What);
// The diagnostics of the last call on the handle, one "[state] text" a line.
QString ODBCDiagnostics(short HandleType, void *Handle);

// The field type of an ODBC SQL type (SQL_INTEGER, SQL_WVARCHAR, ...). Precision and
// scale count as bytes, as they do for the exact numeric types; they decide between
// ftBCD and ftFMTBcd. Unsigned integer columns keep the type of their signed form,
// except that unsigned 8- and 16-bit columns read as ftWord.
System::TFieldType AdoTypeToFieldType(int SQLType, int Precision, int Scale, bool Unsigned = false);

// The environment and connection handles of one open connection. Freed when the last
// holder lets go, so that a result outlives the connection object that made it.
class TODBCConnectionObject
{
public:
    // Connects without prompting; EODBCError when the driver refuses.
    explicit TODBCConnectionObject(const QString &ConnectionString);
    ~TODBCConnectionObject();
    TODBCConnectionObject(const TODBCConnectionObject &) = delete;
    TODBCConnectionObject &operator=(const TODBCConnectionObject &) = delete;

    void *Environment() const { return FEnvironment; }
    void *Connection() const { return FConnection; }

private:
    void *FEnvironment = nullptr;
    void *FConnection = nullptr;
    bool FConnected = false;
};

using TODBCConnectionRef = std::shared_ptr<TODBCConnectionObject>;

// What the driver describes of one result column.
struct TODBCColumn
{
    QString Name;
    int SQLType = 0;
    qint64 Size = 0;
    int Precision = 0;
    int Scale = 0;
    bool Unsigned = false;
};

// One result read forward only: the current row's values are read as the cursor
// reaches it, long values in parts.
class TODBCRecordSet
{
public:
    // Runs SQL on a new statement of the connection.
    TODBCRecordSet(TODBCConnectionRef Connection, const QString &SQL);
    // A statement that a catalogue function (SQLTables, SQLColumns, ...) already
    // opened; the record set owns it from now on.
    TODBCRecordSet(TODBCConnectionRef Connection, void *Statement);
    ~TODBCRecordSet();
    TODBCRecordSet(const TODBCRecordSet &) = delete;
    TODBCRecordSet &operator=(const TODBCRecordSet &) = delete;

    // A statement on the connection, for a catalogue call; freed unless handed to the
    // record set's constructor.
    static void *AllocateStatement(const TODBCConnectionObject &Connection);

    int FieldCount() const { return int(FColumns.size()); }
    const TODBCColumn &Column(int Index) const { return FColumns.at(Index); }
    // -1 when no column has the name, letter case ignored.
    int IndexOf(const QString &Name) const;
    // The current row's value of the column; Null past the end.
    const System::Variant &Value(int Index) const { return FValues.at(Index); }

    // Only an empty result is at its beginning: the first row is current once the
    // statement ran.
    bool Bof() const { return FEof && FRow == 0; }
    bool Eof() const { return FEof; }
    // On a forward-only cursor the first row can be reached only while it is current.
    void MoveFirst();
    void MoveNext();

private:
    void Describe();
    void Fetch();
    System::Variant ReadValue(int Index);

    TODBCConnectionRef FConnection;
    void *FStatement = nullptr;
    std::vector<TODBCColumn> FColumns;
    QList<System::Variant> FValues;
    qint64 FRow = 0;
    bool FEof = true;
};

using TODBCRecordSetRef = std::shared_ptr<TODBCRecordSet>;

class TJorvAdoField : public DbCommon::IJorvField
{
public:
    TJorvAdoField(TODBCRecordSetRef RecordSet, int Index);

    const TODBCRecordSetRef &RecordSet() const { return FRecordSet; }
    int Index() const { return FIndex; }

    System::TFieldType GetDataType() const override;
    QString GetFieldName() const override;
    qint32 GetSize() const override;
    qint32 GetPrecision() const override;
    qint32 GetScale() const override;
    // Always false: rows are copied whatever the source declares.
    bool GetRequired() const override { return false; }
    System::Variant GetAsVariant() const override;

private:
    TODBCRecordSetRef FRecordSet;
    int FIndex;
};

class TJorvAdoDataSet : public DbCommon::IJorvDataSet
{
public:
    TJorvAdoDataSet() = default;
    explicit TJorvAdoDataSet(TODBCRecordSetRef RecordSet) : FRecordSet(std::move(RecordSet)) {}

    const TODBCRecordSetRef &RecordSet() const { return FRecordSet; }
    void SetRecordSet(TODBCRecordSetRef Value) { FRecordSet = std::move(Value); }
    int FieldCount() const { return GetFieldCount(); }

    std::shared_ptr<DbCommon::IJorvField> FieldByName(const QString &Name) const override;
    std::shared_ptr<DbCommon::IJorvField> GetFields(int Index) const override;
    int GetFieldCount() const override;
    void First() override;
    void Next() override;
    bool Bof() const override;
    bool Eof() const override;

private:
    TODBCRecordSetRef FRecordSet;
};

} // namespace Jorv::ADO
