#pragma once

#include "System/Platform/FieldType.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Jorv::DbCommon {

using System::TFieldType;
using System::TFieldTypes;

// The meta-enum name without its "ft": ftWideString gives "WideString".
QString FieldTypeName(TFieldType DataType);
// The inverse, without regard to the case of A to Z; ftUnknown when no name fits.
TFieldType FieldTypeFromName(const QString &Name);

// A declared type as AddTypeMapping stores it: A to Z in upper case, every other
// character as it is (SQLite folds only those letters in type names).
QString UpperDeclaredType(const QString &DeclaredType);

bool IsIntegerFieldType(TFieldType DataType);
// Equal, both of the string kinds, or both integers.
bool AreCompatibleFieldTypes(TFieldType A, TFieldType B);

// A declared SQL type name (upper case when added through AddTypeMapping) and the
// field type that a column of that type gets.
class TDLTypeMapping
{
public:
    TDLTypeMapping(const QString &DeclaredType, TFieldType DataType);

    const QString &DeclaredType() const { return FDeclaredType; }
    TFieldType DataType() const { return FDataType; }

private:
    QString FDeclaredType;
    TFieldType FDataType;
};

// The mappings in the order added; every search gives the first hit in that order.
class TDLTypeMappings
{
public:
    TDLTypeMappings() = default;
    TDLTypeMappings(const TDLTypeMappings &) = delete;
    TDLTypeMappings &operator=(const TDLTypeMappings &) = delete;

    qsizetype Count() const { return FItems.size(); }
    const TDLTypeMapping &Items(qsizetype Index) const;
    void Delete(qsizetype Index);
    void Clear() { FItems.clear(); }

    // Appends the mapping as it stands: not upper-cased, not checked for a duplicate.
    void Add(const TDLTypeMapping &Mapping) { FItems.append(Mapping); }
    // Upper-cases the declared type; EAssertionFailed when it is mapped already.
    void AddTypeMapping(const QString &DeclaredType, TFieldType DataType);
    // Null when there is none.
    const TDLTypeMapping *FindDeclaredType(const QString &DeclaredType) const;
    const TDLTypeMapping *FindDataType(TFieldType DataType) const;

    // The built-in name; Legacy writes floats as FLOAT rather than REAL.
    static QString DefaultDataTypeToSQLStr(TFieldType DataType, bool Legacy);
    QString DataTypeToSQLStr(TFieldType DataType, bool Legacy) const;
    // With "(size)" or "(size,scale)" when Size, and Scale, are above 0.
    QString DataTypeToSQLStr(TFieldType DataType, int Size, int Scale) const;

    // "DECIMAL(10, 2)" gives "DECIMAL", "10" and " 2". Raises System::Exception "Error
    // reading field size" when the first ")" is not the last character.
    static void SQLStrToDataType(const QString &DeclaredType, QString &Name, QString &Size,
                                 QString &Scale);
    // DataType is left as the caller passed it when neither the name nor its fallback
    // is mapped.
    void SQLStrToDataType(const QString &DeclaredType, TFieldType &DataType, QString &Size,
                          QString &Scale) const;
    // A missing size gives 0, a missing scale -1.
    void SQLStrToDataType(const QString &DeclaredType, TFieldType &DataType, int &Size,
                          int &Scale) const;

    // Appends, without clearing List.
    void GetDeclaredTypes(QStringList &List) const;
    TFieldTypes GetDataTypes() const;
    bool SupportsDataType(TFieldType DataType) const;
    void Assign(const TDLTypeMappings &Source);

private:
    QList<TDLTypeMapping> FItems;
};

// Clears Mappings and appends the built-in mappings of SQLite declared types.
void AddSQLiteTypeMappings(TDLTypeMappings &Mappings);
// The built-in mappings, filled on first use and never changed afterwards, so any
// thread may read them.
const TDLTypeMappings &DefaultTypeMappings();

} // namespace Jorv::DbCommon
