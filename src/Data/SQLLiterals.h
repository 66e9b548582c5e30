#pragma once

#include "System/Platform/DataSet.h"
#include "System/Platform/FieldType.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <QVariant>

namespace Jorv::Data {

// What the literal writer needs of a dataset field; the dataset layer implements it.
class ISQLLiteralField
{
public:
    virtual ~ISQLLiteralField() = default;

    virtual System::TFieldType DataType() const = 0;
    virtual bool IsNull() const = 0;
    // Text types give a QString, integer types an integer, Boolean a bool, floating
    // types a double, date and time types their TDateTime, byte types a QByteArray.
    virtual QVariant Value() const = 0;
    // The GUID as the field's dataset stores it, quoted as a literal when Quoted.
    virtual QString GetFieldGuidText(bool Quoted) const = 0;
    // True, with the literal, when the dataset renders the current value itself
    // because its storage class does not match the column's type.
    virtual bool TrySuspiciousValueAsSQL(QString &Literal) const = 0;
};

// ISQLLiteralField over a field of any dataset, for the exporters and the transfer
// into SQL scripts; a field of a TDLDataSet answers GUIDs and mismatched stored values
// through its dataset.
class TFieldSQLLiteral : public ISQLLiteralField
{
public:
    explicit TFieldSQLLiteral(System::TField &Field) : FField(Field) {}

    System::TFieldType DataType() const override { return FField.DataType(); }
    bool IsNull() const override { return FField.IsNull(); }
    QVariant Value() const override;
    QString GetFieldGuidText(bool Quoted) const override;
    bool TrySuspiciousValueAsSQL(QString &Literal) const override;

private:
    System::TField &FField; // Not owned.
};

QString BytesToHex(const QByteArray &Bytes);
// No bytes give the empty text literal ''.
QString BytesToBlobLiteral(const QByteArray &Bytes);
// No bytes give the empty BLOB literal x''.
QString BytesToBlobLiteralAlways(const QByteArray &Bytes);
// The 16 bytes in the memory order of the Windows GUID record.
QString GuidToBlobLiteral(const QUuid &Guid);
bool IsBlobLiteral(const QString &Text);
// Raises System::Exception for an odd number of digits or a character that is not one.
QByteArray HexToBytes(const QString &Text);
// What a typed key or value stands for, as SQLite reads it: an x'..' literal its
// bytes, a quoted token ('..', "..", `..` or [..]) the UTF-8 of its contents with
// doubled quotes undone, anything else its own UTF-8.
QByteArray SQLValueTextToBytes(const QString &Text);
QString FloatToSQLLiteral(double Value);
// False, with an empty literal, for a field type that has no literal form here.
bool FieldToSQLLiteral(const ISQLLiteralField &Field, QString &Literal);

} // namespace Jorv::Data
