#pragma once

#include "Data/DataSetData.h"
#include "Data/SQLite3/DriverCodes.h"
#include "System/Platform/TextEncoding.h"
#include "System/Platform/Variant.h"

namespace Jorv::SQLite3 {

using Data::TBookmarkDataClass;
using Data::TDLDataSetData;
using Data::TDLRecData;
using System::TField;
using System::TFieldType;

// The class in which the program writes a value of the field type itself.
int DefaultStorageClass(TFieldType DataType);

// A row of an SQL dataset: each value's bytes in the form of its SQLite storage class,
// converted to the field's type only when the platform reads the field. The storage
// class of each field is the record's tag of that field.
class TDLSQLiteRecData : public TDLRecData
{
public:
    TDLSQLiteRecData(TDLDataSetData *ADataSetData, TBookmarkDataClass BookmarkDataClass);
    TDLSQLiteRecData(TDLDataSetData *ADataSetData, TBookmarkDataClass BookmarkDataClass,
                     const TBlock &Block);

    // The database's text encoding; not owned.
    const System::TEncoding *Encoding() const { return FEncoding; }
    void SetEncoding(const System::TEncoding *Value) { FEncoding = Value; }

    void SetIndex(qint64 Value) override;
    void CopyField(const TDLRecData &Source, TField *DestField, TField *SourceField) override;
    // Text in the database's encoding; other classes as stored.
    QByteArray GetNativeData(TField *Field) override;
    void SetNativeData(TField *Field, const QByteArray &Value) override;
    void Init() override;
    bool Recycle() override;
    void Assign(const TDLRecData &Buffer) override;
    void ShareValues(TDLRecData &Source) override;
    bool GetField(TField *Field, void *Buffer) override;
    void SetField(TField *Field, const void *Buffer) override;
    QByteArray GetBlobData(TField *Field) override;
    void SetBlobData(TField *Field, const QByteArray &Value) override;
    void SetText(TField *Field, const QString &Value) override;

    int GetStorageClass(TField *Field) const;
    void SetStorageClass(TField *Field, int Value);
    // A value read from a statement, in one pass over the field: its storage class,
    // whether it is there (not NULL), its bytes (none for NULL) and, unless Whole, that
    // the bytes are only part of it. The row-number field takes the flags alone.
    void LoadValue(TField *Field, int StorageClass, const void *Buffer, int Size, bool Whole);
    // LoadValue of the field at Index (its position among the dataset's fields), for a
    // loader that maps its columns to positions once per window.
    void LoadValueAt(int Index, int StorageClass, const void *Buffer, int Size, bool Whole);
    System::Variant GetActualValue(TField *Field) const;
    // The stored value does not fit the field's type, so a viewer should show it as stored.
    bool IsSuspicious(TField *Field) const;

    // Reading by position, for a writer that walks every row of a store: the position
    // of a field is the same in every record of one store (DataSetData), so it is
    // looked up once, not per cell. The bytes stay valid until the field is written.
    int FieldPosition(TField *Field) const
    {
        CheckValid();
        return FieldIndex(Field);
    }
    quint8 FlagsAtPosition(int Index) const { return FlagsAt(Index); }
    int StorageClassAt(int Index) const { return TagAt(Index); }
    qint64 IntegerAt(int Index) const { return Int64At(Index); }
    double RealAt(int Index) const { return DoubleAt(Index); }
    QByteArrayView StoredBytesAt(int Index) const { return ViewAt(Index); }
    // The same bytes as an array, kept by the record (a BLOB's already is one).
    const QByteArray &StoredArrayAt(int Index) const { return BytesAt(Index); }

protected:
    System::TCurrency CurrencyValue(TField *Field) override;

private:
    void loadValueAt(int Index, bool RecNo, int StorageClass, const void *Buffer, int Size,
                     bool Whole);
    QString storedText(int Index) const;
    // The integer and float classes as text in the user's number format.
    QString numberText(int Index) const;

    const System::TEncoding *FEncoding = nullptr; // Not owned.
};

} // namespace Jorv::SQLite3
