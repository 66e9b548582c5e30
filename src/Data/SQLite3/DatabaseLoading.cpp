// Loading column values and rows of statements into the record objects of datasets.

#include "Data/SQLite3/Database.h"

#include "Data/DataSet.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/DataSetData.h"
#include "Data/SQLite3/DriverCodes.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/Fields.h"

#include <QDateTime>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <atomic>
#include <memory>
#include <typeinfo>

namespace Jorv::SQLite3 {

using System::TField;

namespace {

std::atomic<int> GMaxBlobSize{100000};

constexpr int LoadingStepsPerProgress{100};
// Below this size a value is always loaded whole, whatever MaxBlobSize says.
constexpr int LoadingLargeValueFloor = 256;
constexpr int LoadingPreviewBytes = 512;

// Record objects keep a pointer to their encoding, so it must outlive every record:
// one shared object per encoding SQLite can use.
const System::TEncoding *LoadingSharedEncoding(int CodePage)
{
    static const System::TEncoding utf16le = System::TEncoding::GetEncoding(1200);
    static const System::TEncoding utf16be = System::TEncoding::GetEncoding(1201);
    switch (CodePage) {
    case 1200: return &utf16le;
    case 1201: return &utf16be;
    default: return &System::TEncoding::UTF8();
    }
}

// The SQLite row behind RecData, or null. Asked for every column of every row: the
// exact class is told by its type, which spares the cast's walk of the hierarchy.
TDLSQLiteRecData *LoadingSQLiteRecord(Data::TDLRecData *RecData)
{
    if (RecData && typeid(*RecData) == typeid(TDLSQLiteRecData))
        return static_cast<TDLSQLiteRecData *>(RecData);
    return dynamic_cast<TDLSQLiteRecData *>(RecData);
}

bool LoadingIsLarge(int Bytes)
{
    return Bytes >= LoadingLargeValueFloor && Bytes > MaxBlobSize();
}

// Whether a value left out of the window can be read again when it is needed: an SQL
// dataset reads it by the row's key, or, without one, by running its statement again
// to that row. Every result keeps its window small that way, keyed or not.
bool LoadingCanReadAgain(const TField *Field)
{
    return Field && qobject_cast<const TDLSQLDataSet *>(Field->DataSet());
}

// The bytes of a memo preview: at most LoadingPreviewBytes, never ending inside a
// character.
int LoadingPreviewLength(const unsigned char *Text, int Bytes)
{
    if (Bytes <= LoadingPreviewBytes)
        return Bytes;
    int cut = LoadingPreviewBytes;
    while (cut > 0 && (Text[cut] & 0xC0) == 0x80)
        --cut;
    return cut;
}

// Widens Length bytes of ASCII into Wide and answers the units written, or -1 when a
// byte is not ASCII and the text needs a real UTF-8 decoder. Most values of most
// tables are ASCII, and this spares the decoder's set-up per value.
int LoadingWidenAscii(const unsigned char *Text, int Length, char16_t *Wide)
{
    for (int i = 0; i < Length; ++i) {
        if (Text[i] >= 0x80)
            return -1;
        Wide[i] = char16_t(Text[i]);
    }
    return Length;
}

// The dataset field filled by result column Column: the field of the column's
// definition, looked for by position first, as default fields are in column order.
// Index is the field's position among the dataset's fields.
TField *LoadingFieldOfColumn(Data::TDLDataSet &DataSet, int Column, int &Index)
{
    System::TFieldDefs &defs = DataSet.FieldDefs();
    if (Column >= defs.Count())
        return nullptr;
    const QString &name = defs[Column]->Name();
    if (Column < DataSet.FieldCount()) {
        TField *field = DataSet.Fields()[Column];
        // Asked for every column of every row: a field named from its definition
        // shares the name's bytes, which spares the compare without regard to case.
        const QString &fieldName = field->FieldName();
        if ((fieldName.constData() == name.constData() && fieldName.size() == name.size())
            || fieldName.compare(name, Qt::CaseInsensitive) == 0) {
            Index = Column;
            return field;
        }
    }
    TField *field = DataSet.FindField(name);
    if (field)
        Index = field->Index();
    return field;
}

} // namespace

int MaxBlobSize()
{
    return GMaxBlobSize.load(std::memory_order_relaxed);
}

void SetMaxBlobSize(int Value)
{
    GMaxBlobSize.store(Value, std::memory_order_relaxed);
}

Data::TDLRecDataClass TDLSQLiteDatabase::RecDataClass() const
{
    return Data::NewRecData<TDLSQLiteRecData>;
}

System::TFieldClass TDLSQLiteDatabase::GetFieldClass(System::TFieldType FieldType) const
{
    return System::DefaultFieldClass(FieldType);
}

// --- Columns ----------------------------------------------------------------------------

void TDLSQLiteDatabase::LoadColumn(sqlite3_stmt *Statement, int Column, TField *Field,
                                   Data::TDLRecData *RecData, bool LoadBlobs)
{
    // A row of this connection's own records takes each value in one write. Every
    // sqlite3_column_* call takes the connection's lock; the column's value object is
    // fetched under it once and read by the sqlite3_value_* calls, which take none.
    // That value is unprotected, which is safe here: a connection is used by one
    // thread, and the value stays valid until the statement is stepped again.
    TDLSQLiteRecData *record = LoadingSQLiteRecord(RecData);
    if (record && FSQLite3Driver->sqlite3_column_value) {
        LoadSQLiteValue(FSQLite3Driver->sqlite3_column_value(Statement, Column), Field, -1,
                        *record, LoadBlobs);
        return;
    }
    const int storageClass = FSQLite3Driver->sqlite3_column_type(Statement, Column);
    if (record)
        record->SetStorageClass(Field, storageClass);
    if (storageClass == SQLiteNull) {
        RecData->SetRawData(Field, QByteArray());
        RecData->SetHasData(Field, false);
        return;
    }
    RecData->SetHasData(Field, true);
    switch (storageClass) {
    case SQLiteInteger: LoadIntegerColumn(Statement, Column, Field, RecData); break;
    case SQLiteFloat: LoadFloatColumn(Statement, Column, Field, RecData); break;
    case SQLiteText: LoadTextColumn(Statement, Column, Field, RecData, LoadBlobs); break;
    case SQLiteBlob: LoadBlobColumn(Statement, Column, Field, RecData, LoadBlobs); break;
    default: break;
    }
}

void TDLSQLiteDatabase::LoadSQLiteValue(sqlite3_value *Value, TField *Field, int Index,
                                        TDLSQLiteRecData &Record, bool LoadBlobs)
{
    // The record is written by the field's position where the loader knows it.
    const auto load = [&](int StorageClass, const void *Buffer, int Size, bool Whole) {
        if (Index >= 0)
            Record.LoadValueAt(Index, StorageClass, Buffer, Size, Whole);
        else
            Record.LoadValue(Field, StorageClass, Buffer, Size, Whole);
    };
    const int storageClass = FSQLite3Driver->sqlite3_value_type(Value);
    switch (storageClass) {
    case SQLiteNull: load(storageClass, nullptr, 0, true); return;
    case SQLiteInteger: {
        const qint64 value = FSQLite3Driver->sqlite3_value_int64(Value);
        load(storageClass, &value, sizeof value, true);
        return;
    }
    case SQLiteFloat: {
        const double value = FSQLite3Driver->sqlite3_value_double(Value);
        load(storageClass, &value, sizeof value, true);
        return;
    }
    case SQLiteText: {
        const System::TFieldType type = Field->DataType();
        const bool memo = type == System::ftMemo || type == System::ftFmtMemo
                          || type == System::ftWideMemo;
        const bool utf8 = Record.Encoding() == &System::TEncoding::UTF8();
        // The whole text in the library's UTF-16. The length is asked after the text:
        // asking for the text may convert it.
        const auto loadUTF16 = [&] {
            const void *text = FSQLite3Driver->sqlite3_value_text16(Value);
            load(storageClass, text, FSQLite3Driver->sqlite3_value_bytes16(Value), true);
        };
        // Without a possible preview the UTF-8 length is not asked: in a UTF-16
        // database asking for it converts the text.
        if (!utf8 && !(!LoadBlobs && memo)) {
            loadUTF16();
            return;
        }
        const int bytes = FSQLite3Driver->sqlite3_value_bytes(Value);
        const bool preview = !LoadBlobs && memo && LoadingIsLarge(bytes) && LoadingCanReadAgain(Field);
        if (!utf8 && !preview) {
            loadUTF16();
            return;
        }
        const auto *text = FSQLite3Driver->sqlite3_value_text(Value);
        const int length = preview && text ? LoadingPreviewLength(text, bytes) : (text ? bytes : 0);
        // The database's own UTF-8, turned into the record's UTF-16 here rather than by
        // the library, which would allocate a copy per value; text that is no valid
        // UTF-8 is left to the library's conversion, as before.
        thread_local QVarLengthArray<char16_t, 256> wide;
        wide.resize(length + 1);
        int units = LoadingWidenAscii(text, length, wide.data());
        if (units < 0) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            auto *begin = reinterpret_cast<QChar *>(wide.data());
            const QChar *end = decoder.appendToBuffer(
                begin, QByteArrayView(reinterpret_cast<const char *>(text), length));
            if (decoder.hasError()) {
                if (preview) {
                    const QString cut
                        = QString::fromUtf8(reinterpret_cast<const char *>(text), length);
                    load(storageClass, cut.utf16(), int(cut.size() * sizeof(char16_t)), false);
                    return;
                }
                loadUTF16();
                return;
            }
            units = int(end - begin);
        }
        load(storageClass, wide.data(), int(units * sizeof(char16_t)), !preview);
        return;
    }
    case SQLiteBlob: {
        // Left out whatever the field's type: a column without a declared type is a
        // memo field, and its BLOBs are as large as any. The size is asked without the
        // bytes, so that a zeroblob is never made whole for it.
        const int bytes = FSQLite3Driver->sqlite3_value_bytes(Value);
        if (!LoadBlobs && LoadingIsLarge(bytes) && LoadingCanReadAgain(Field)) {
            load(storageClass, nullptr, 0, false);
            return;
        }
        load(storageClass, FSQLite3Driver->sqlite3_value_blob(Value), bytes, true);
        return;
    }
    default:
        Record.SetStorageClass(Field, storageClass);
        Record.SetHasData(Field, true);
        return;
    }
}

void TDLSQLiteDatabase::LoadIntegerColumn(sqlite3_stmt *Statement, int Column, TField *Field,
                                          Data::TDLRecData *RecData)
{
    const qint64 value = FSQLite3Driver->sqlite3_column_int64(Statement, Column);
    RecData->SetData(Field, &value, sizeof value);
}

void TDLSQLiteDatabase::LoadFloatColumn(sqlite3_stmt *Statement, int Column, TField *Field,
                                        Data::TDLRecData *RecData)
{
    const double value = FSQLite3Driver->sqlite3_column_double(Statement, Column);
    RecData->SetData(Field, &value, sizeof value);
}

void TDLSQLiteDatabase::LoadTextColumn(sqlite3_stmt *Statement, int Column, TField *Field,
                                       Data::TDLRecData *RecData, bool LoadBlobs)
{
    const System::TFieldType type = Field->DataType();
    const bool memo = type == System::ftMemo || type == System::ftFmtMemo
                      || type == System::ftWideMemo;
    // The UTF-8 length is asked only where a preview may stand for the value: every
    // call into the library takes the connection's lock.
    const int bytes
        = !LoadBlobs && memo ? FSQLite3Driver->sqlite3_column_bytes(Statement, Column) : 0;
    if (!LoadBlobs && memo && LoadingIsLarge(bytes) && LoadingCanReadAgain(Field)) {
        const auto *text = FSQLite3Driver->sqlite3_column_text(Statement, Column);
        const int cut = text ? LoadingPreviewLength(text, bytes) : 0;
        const QString preview = QString::fromUtf8(reinterpret_cast<const char *>(text), cut);
        RecData->SetData(Field, preview.utf16(), int(preview.size() * sizeof(char16_t)));
        RecData->SetFullData(Field, false);
        return;
    }
    const void *text = FSQLite3Driver->sqlite3_column_text16(Statement, Column);
    RecData->SetData(Field, text, FSQLite3Driver->sqlite3_column_bytes16(Statement, Column));
}

void TDLSQLiteDatabase::LoadBlobColumn(sqlite3_stmt *Statement, int Column, TField *Field,
                                       Data::TDLRecData *RecData, bool LoadBlobs)
{
    const int bytes = FSQLite3Driver->sqlite3_column_bytes(Statement, Column);
    if (!LoadBlobs && LoadingIsLarge(bytes) && LoadingCanReadAgain(Field)) {
        RecData->SetRawData(Field, QByteArray());
        RecData->SetFullData(Field, false);
        return;
    }
    RecData->SetData(Field, FSQLite3Driver->sqlite3_column_blob(Statement, Column), bytes);
}

// --- Rows -------------------------------------------------------------------------------

void TDLSQLiteDatabase::LoadRecord(Data::TDLDataSet *DataSet, sqlite3_stmt *Statement,
                                   bool LoadBlobs)
{
    std::unique_ptr<Data::TDLRecData> record(DataSet->NewRecData());
    TDLSQLiteRecData *sqliteRecord = LoadingSQLiteRecord(record.get());
    if (sqliteRecord)
        sqliteRecord->SetEncoding(
            LoadingSharedEncoding(FEncoding ? FEncoding->CodePage() : GetEncoding().CodePage()));
    const int fieldCount = DataSet->FieldCount();
    QVarLengthArray<bool, 32> filled(fieldCount, false);
    const int columns = FSQLite3Driver->sqlite3_column_count(Statement);
    for (int i = 0; i < columns; ++i) {
        int index = -1;
        if (TField *field = LoadingFieldOfColumn(*DataSet, i, index)) {
            const bool placed = index >= 0 && index < fieldCount;
            if (sqliteRecord && FSQLite3Driver->sqlite3_column_value && placed)
                LoadSQLiteValue(FSQLite3Driver->sqlite3_column_value(Statement, i), field, index,
                                *sqliteRecord, LoadBlobs);
            else
                LoadColumn(Statement, i, field, record.get(), LoadBlobs);
            if (placed)
                filled[index] = true;
        }
    }
    // Fields no column fills (calculated ones) read as present but empty; a new record
    // holds no bytes and no full-data flag yet.
    for (int i = 0; i < fieldCount; ++i)
        if (!filled[i])
            record->SetHasData(DataSet->Fields()[i], true);
    DataSet->AddRecordToStore(record.release(), true);
}

void TDLSQLiteDatabase::LoadRecords(TDLSQLDataSet *DataSet, TSQLiteSQLHandle *SQLHandle,
                                    int Offset, int Limit)
{
    if (Data::TDLDataSetData *store = DataSet->Recs())
        store->Clear();
    bool continueLoading = true;
    const QString statementText = SQLHandle->CurrentStatement();
    // The after-statement step runs however the loop ends, an error included; its own
    // failure must not hide the error that ended the loop.
    struct TAfterLoad
    {
        TDLSQLiteDatabase &Database;
        const QString &SQL;
        bool Failed = true;
        ~TAfterLoad()
        {
            if (Failed) {
                try {
                    Database.StatementExecuted(SQL);
                } catch (...) {
                }
            }
            Database.FLastLockMSecs = QDateTime::currentMSecsSinceEpoch();
        }
    } afterLoad{*this, statementText};

    if (sqlite3_stmt *statement = SQLHandle->Handle()) {
        BeforeStatement(statementText);
        const qint64 end = qint64(Offset) + Limit;
        for (;;) {
            const int code = FSQLite3Driver->sqlite3_step(statement);
            if (code == SQLiteDone) {
                DataSet->MarkEofReached();
                break;
            }
            if (++FStepCounter >= LoadingStepsPerProgress) {
                FStepCounter = 0;
                DoOnProgress(continueLoading);
            }
            if (!continueLoading || code == SQLiteInterrupt) {
                DataSet->MarkAborted();
                break;
            }
            if (code == SQLiteMisuse)
                break;
            if (code != SQLiteRow) {
                SQLHandle->Finalize();
                CheckResult(code, statementText);
                break;
            }
            const qint64 row = SQLHandle->LastSteppedRecNo();
            if (row >= Offset && row < end)
                LoadRecord(DataSet, statement, false);
            SQLHandle->SetLastSteppedRecNo(row + 1);
            if (DataSet->LastRecNo() < row + 1)
                DataSet->SetLastRecNo(int(row + 1));
            if (row + 1 >= end)
                break;
        }
    }
    afterLoad.Failed = false;
    StatementExecuted(statementText);
}

void TDLSQLiteDatabase::LoadField(TDLSQLDataSet *DataSet, TField *Field)
{
    CheckConnected();
    Data::TDLRecData *active = Data::GetActiveRecData(DataSet);
    if (!active)
        return;
    const TFieldInfoRecs &fieldInfos = DataSet->FieldInfoRecs();
    const TTableInfoRecs &tableInfos = DataSet->TableInfoRecs();
    const TFieldInfoRec *info = nullptr;
    for (const TFieldInfoRec &rec : fieldInfos) {
        if (rec.FinalName.compare(Field->FieldName(), Qt::CaseInsensitive) == 0) {
            info = &rec;
            break;
        }
    }
    if (!info || info->TableIndex < 0 || info->TableIndex >= tableInfos.size())
        return;
    const TTableInfoRec &table = tableInfos.at(info->TableIndex);
    System::TParams params;
    const QString where = GetKeyWhereClause(DataSet, params);
    if (where.isEmpty())
        return;
    const QString sql = QStringLiteral("select %1 from %2 %3")
                            .arg(Data::RequoteObjectName(info->FieldName),
                                 Data::QuoteQualifiedName(table.DatabaseName, table.TableName),
                                 where);
    const std::unique_ptr<TSQLHandle> handle = CreateSQLHandle(sql);
    Prepare(*handle);
    BindParams(handle.get(), params);
    auto &sqliteHandle = static_cast<TSQLiteSQLHandle &>(*handle);
    sqlite3_stmt *statement = sqliteHandle.Handle();
    // A row deleted meanwhile keeps what was loaded of it.
    if (statement && FSQLite3Driver->sqlite3_step(statement) == SQLiteRow) {
        LoadColumn(statement, 0, Field, active, true);
        DataSet->DataEvent(System::deFieldChange, qintptr(Field));
    }
}

} // namespace Jorv::SQLite3
