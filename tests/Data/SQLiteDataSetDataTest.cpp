// The SQLite record read as field types from values whose storage classes SQLite itself
// reports (a table of mixed typeof() made by the sqlite3 shell), and written by the
// storage settings.

#include "DatabaseTestSupport.h"
#include "RecordStoreTestSupport.h"

#include "Data/ListData.h"
#include "Data/SQLite3/DataSetData.h"
#include "Data/SQLite3/DataTypesStorage.h"
#include "System/Platform/DateTime.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Stream.h"
#include "System/Platform/TextEncoding.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstring>
#include <memory>

using namespace RecordStoreTest;
using namespace Jorv::SQLite3;

namespace {

// Passes whatever creator it is given on to the call, with a fresh piece of bookmark data for each
// record. A test therefore picks the record class through the function it hands in, here
// NewRecData of TDLSQLiteRecData.
class TSQLiteRecordStore : public TDLListData
{
public:
    using TDLListData::TDLListData;
    TDLRecData *CreateRecData(TDLRecDataClass RecDataClass) override
    {
        return RecDataClass(this, NewBookmarkData<TBookmarkData>);
    }
};

// The values go into a column declared without a type, so SQLite converts none of them and each
// row keeps the storage class of its literal: '12' stays text, 2.5 a float, 42 an integer. 1e19
// does not fit a 64-bit integer and is a float as well.
const char *const SQLiteRecordValues
    = "('12'), (2.5), (3.5), (1e19), ('maybe'), (9007199254740993), ('é'), ('true'), "
      "('5000000000'), ('abc'), (42), (12345), ('00112233-4455-6677-8899-aabbccddeeff'), "
      "(x'0102'), (NULL)";
// Row positions in the order of the values above, starting at 0, so rNull is 14 and rNull + 1 is
// the row count. A value added to the list needs its name at the same place here, or every later
// name points at the wrong row.
enum TSQLiteRecordRow { rText12, rHalf, rThreeHalf, rHuge, rMaybe, rBeyond53, rAcute, rTrue,
                        rFiveBillion, rAbc, r42, r12345, rGuidText, rBlob, rNull };

// Holds one record per inserted value, and gives every field of that record the same stored value.
// A test can thus read any storage class as any field type by picking a row and a field
// independently.
struct TSQLiteRecordFixture
{
    TSQLiteRecordFixture()
        : DataSet({{QStringLiteral("L"), ftLargeint, 0}, {QStringLiteral("B"), ftBoolean, 0},
                   {QStringLiteral("F"), ftFloat, 0}, {QStringLiteral("W"), ftWideString, 3},
                   {QStringLiteral("G"), ftGuid, 38}, {QStringLiteral("S"), ftWideString, 20}}),
          Store(&DataSet)
    {
        const QString file = Dir.filePath(QStringLiteral("mixed.db"));
        const auto run = DatabaseTestSupport::Cli(
            file, QStringLiteral("create table t(v); insert into t values %1;")
                      .arg(QString::fromUtf8(SQLiteRecordValues)));
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt *stmt = nullptr;
        // Rowid order is the order of insertion, and it ties a record's position in the store to
        // the enumeration.
        sqlite3_prepare_v2(db, "select v from t order by rowid", -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            auto *record = static_cast<TDLSQLiteRecData *>(Store.CreateRecData(NewRecData<TDLSQLiteRecData>));
            record->SetEncoding(&TEncoding::UTF8());
            // The type is asked before the value is fetched, because after a conversion such as
            // the one to UTF-16 below SQLite no longer defines what sqlite3_column_type answers.
            const int type = sqlite3_column_type(stmt, 0);
            QByteArray bytes;
            switch (type) {
            case SQLITE_INTEGER:
                bytes = Int64ToBytes(sqlite3_column_int64(stmt, 0));
                break;
            case SQLITE_FLOAT:
                bytes = DoubleToBytes(sqlite3_column_double(stmt, 0));
                break;
            case SQLITE_TEXT:
                // Pointer and length both ask for UTF-16, so they describe the same form of the
                // text; the length is in bytes, 4 for '12'.
                bytes = QByteArray(static_cast<const char *>(sqlite3_column_text16(stmt, 0)),
                                   sqlite3_column_bytes16(stmt, 0));
                break;
            case SQLITE_BLOB:
                bytes = QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, 0)),
                                   sqlite3_column_bytes(stmt, 0));
                break;
            }
            for (int i = 0; i < DataSet.FieldCount(); ++i) {
                // Bytes and storage class are stored as they came, whatever the type of the field;
                // conversion is left to GetField, which the tests examine. For a NULL the byte
                // array is empty and the flag on the next line marks the field as holding nothing.
                record->SetData(DataSet.Field(i), bytes.constData(), int(bytes.size()));
                record->SetHasData(DataSet.Field(i), type != SQLITE_NULL);
                record->SetStorageClass(DataSet.Field(i), type);
            }
            Store.Append(record);
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }

    // The unchecked cast holds because the constructor appends records of this class only.
    TDLSQLiteRecData *Row(int row) { return static_cast<TDLSQLiteRecData *>(Store.GetItems(row)); }
    TField *F(const char *name) { return DataSet.FieldByName(QString::fromLatin1(name)); }
    template <typename T>
    T Read(int row, const char *field)
    {
        // T must be the form GetField writes for that field: qint64 for L, quint8 for B, double
        // for F. A row without a value fails the expectation, so the NULL row is read through Row
        // instead.
        T value{};
        EXPECT_TRUE(Row(row)->GetField(F(field), &value));
        return value;
    }

    // The order of these members matters. Store is built from the address of DataSet, so DataSet
    // has to come first, and destruction in reverse order takes the store away before the data set
    // it points to.
    QTemporaryDir Dir;
    TRecordsDataSet DataSet;
    TSQLiteRecordStore Store;
};

// Restores the process-wide storage settings a test changes.
struct TSQLiteRecordSettingsGuard
{
    // The copy is taken when the guard is created and written back in the destructor, so the
    // settings return even when a failed ASSERT leaves the test early.
    TSQLiteStorageSettings Saved = SQLiteStorageSettings();
    ~TSQLiteRecordSettingsGuard() { SQLiteStorageSettings() = Saved; }
};

// Suspicion belongs to the pair of value and field, not to the value alone or to a failed
// conversion: '12' is flagged as a Largeint although it reads as 12, while 'true' is not flagged
// as a Boolean.
TEST(SQLiteDataSetDataRecord, GetFieldConvertsByStorageClass)
{
    TSQLiteRecordFixture fx;
    ASSERT_EQ(fx.Store.Count(), rNull + 1);
    // The numbers are SQLite's own type codes: 1 integer, 2 float, 3 text, 4 blob, 5 NULL.
    EXPECT_EQ(fx.Row(rText12)->GetStorageClass(fx.F("L")), 3);
    EXPECT_EQ(fx.Row(rHuge)->GetStorageClass(fx.F("L")), 2);

    struct TLargeintCase { int Row; qint64 Value; bool Suspicious; };
    // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. What has no 64-bit integer
    // value, 1e19 or 'abc', gives 0 with the flag raised, and '5000000000' shows that digits
    // beyond 32 bits survive.
    for (const TLargeintCase &c : {TLargeintCase{rText12, 12, true}, TLargeintCase{rHalf, 2, true},
                                   TLargeintCase{rThreeHalf, 4, true}, TLargeintCase{rHuge, 0, true},
                                   TLargeintCase{rFiveBillion, 5000000000, true},
                                   TLargeintCase{rAbc, 0, true}, TLargeintCase{r42, 42, false}}) {
        EXPECT_EQ(fx.Read<qint64>(c.Row, "L"), c.Value) << c.Row;
        EXPECT_EQ(fx.Row(c.Row)->IsSuspicious(fx.F("L")), c.Suspicious) << c.Row;
    }

    // A word that is no truth value reads as false and is flagged. A number other than zero, such
    // as 3.5, reads as true, yet a fraction in a Boolean field is flagged too.
    EXPECT_FALSE(fx.Read<quint8>(rMaybe, "B"));
    EXPECT_TRUE(fx.Row(rMaybe)->IsSuspicious(fx.F("B")));
    EXPECT_TRUE(fx.Read<quint8>(rTrue, "B"));
    EXPECT_FALSE(fx.Row(rTrue)->IsSuspicious(fx.F("B")));
    EXPECT_TRUE(fx.Read<quint8>(rThreeHalf, "B"));
    EXPECT_TRUE(fx.Row(rHalf)->IsSuspicious(fx.F("B")));

    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold; it would become
    // 9007199254740992. 42 converts exactly and raises no flag.
    EXPECT_TRUE(fx.Row(rBeyond53)->IsSuspicious(fx.F("F")));
    EXPECT_FALSE(fx.Row(r42)->IsSuspicious(fx.F("F")));
    EXPECT_EQ(fx.Read<double>(r42, "F"), 42.0);
    EXPECT_EQ(fx.Read<double>(rText12, "F"), 12.0);
    EXPECT_TRUE(fx.Row(rText12)->IsSuspicious(fx.F("F")));

    // Field W is three characters wide, so the buffer has room for three and a terminator, 8 bytes
    // in all. It starts out filled with ones, so the closing zero has to come from GetField. The
    // five digits are cut to 123 and the loss is flagged.
    char16_t wide[4] = {1, 1, 1, 1};
    ASSERT_TRUE(fx.Row(r12345)->GetField(fx.F("W"), wide)) << "data size 8: three characters";
    EXPECT_EQ(QString::fromUtf16(wide), QStringLiteral("123"));
    EXPECT_TRUE(fx.Row(r12345)->IsSuspicious(fx.F("W")));
    char16_t text[21] = {};
    fx.Row(rAcute)->GetField(fx.F("S"), text);
    EXPECT_EQ(QString::fromUtf16(text), QStringLiteral("é"));

    // The result is the 16 bytes of the GUID. The stored text has lower-case digits and no braces,
    // and still equals the braced upper-case form.
    QByteArray guid(16, '\0');
    fx.Row(rGuidText)->GetField(fx.F("G"), guid.data());
    EXPECT_EQ(BytesToGuid(guid), QUuid(QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}")));
    EXPECT_FALSE(fx.Row(rGuidText)->IsSuspicious(fx.F("G")));
    EXPECT_TRUE(fx.Row(rAbc)->IsSuspicious(fx.F("G")));
    EXPECT_TRUE(fx.Row(rBlob)->IsSuspicious(fx.F("L")));

    // A null buffer only asks whether there is a value. The NULL row answers no, and a missing
    // value is not suspicious.
    EXPECT_FALSE(fx.Row(rNull)->GetField(fx.F("L"), nullptr));
    EXPECT_FALSE(fx.Row(rNull)->IsSuspicious(fx.F("L")));
    EXPECT_TRUE(fx.Row(rNull)->GetActualValue(fx.F("L")).IsNull());
    // The actual value goes by the storage class and not by the field type, so 2.5 comes back
    // whole from the field that reads it as 2.
    EXPECT_EQ(fx.Row(rHalf)->GetActualValue(fx.F("L")).AsDouble(), 2.5);
}

TEST(SQLiteDataSetDataRecord, NativeDataIsInTheDatabasesEncoding)
{
    TSQLiteRecordFixture fx;
    // The same é in two forms: native data is in the database's encoding, here UTF-8 with c3 a9,
    // while raw data is the UTF-16 the record keeps, e9 00.
    EXPECT_EQ(fx.Row(rAcute)->GetNativeData(fx.F("S")).toHex(' '), QByteArray("c3 a9"));
    EXPECT_EQ(fx.Row(rAcute)->GetRawData(fx.F("S")).toHex(' '), QByteArray("e9 00"));
    TDLSQLiteRecData *empty = fx.Row(rNull);
    // The way back starts from a field that is NULL: the UTF-8 bytes are converted to UTF-16, the
    // storage class turns from NULL to text, and the field counts as modified.
    empty->SetNativeData(fx.F("S"), QByteArray::fromHex("C3A9"));
    EXPECT_EQ(empty->GetRawData(fx.F("S")).toHex(' '), QByteArray("e9 00"));
    EXPECT_EQ(empty->GetStorageClass(fx.F("S")), 3);
    EXPECT_TRUE(empty->GetModified(fx.F("S")));
}

TEST(SQLiteDataSetDataRecord, WritesFollowTheStorageSettings)
{
    // Stands before the first change of the settings, since it can only restore what it saw when
    // it was created.
    const TSQLiteRecordSettingsGuard guard;
    TSQLiteRecordFixture fx;
    TDLSQLiteRecData *row = fx.Row(rNull);
    TRecordsDataSet dates({{QStringLiteral("D"), ftDateTime, 0}, {QStringLiteral("G"), ftGuid, 38}});
    TSQLiteRecordStore store(&dates);
    // This record is not appended to a store, so the pointer here owns it; being declared last, it
    // goes before the store and data set it was made with.
    std::unique_ptr<TDLSQLiteRecData> record(
        static_cast<TDLSQLiteRecData *>(store.CreateRecData(NewRecData<TDLSQLiteRecData>)));

    // Both settings are needed: the first chooses a number over text, the second chooses which
    // number, here milliseconds since 1970.
    SQLiteStorageSettings().TimeType = ttNumeric;
    SQLiteStorageSettings().NumTimeType = ntUnixTimeMilliSec;
    TDateTimeParts parts;
    parts.Year = 1970, parts.Month = 1, parts.Day = 2, parts.Hour = 12, parts.MilliSecond = 750;
    const TDateTime moment = EncodeDateTime(parts);
    record->SetField(dates.Field(0), &moment);
    EXPECT_EQ(record->GetStorageClass(dates.Field(0)), 1);
    // SQLite's own count of the same moment.
    const auto oracle = DatabaseTestSupport::Cli(
        QStringLiteral(":memory:"),
        QStringLiteral("select cast(round((julianday('1970-01-02 12:00:00.750') - 2440587.5) "
                       "* 86400000) as integer);"));
    // The moment is 36 hours and 750 milliseconds after the start of 1970, so both sides should be
    // 129600750. In the query, 2440587.5 is the Julian day of that start and 86400000 the
    // milliseconds of a day.
    EXPECT_EQ(BytesToInt64(record->GetRawData(dates.Field(0))), oracle.Output.trimmed().toLongLong());
    double back = 0;
    record->GetField(dates.Field(0), &back);
    EXPECT_NEAR(back, moment, 1e-9);

    SQLiteStorageSettings().GuidType = gtText;
    const QUuid guid(QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}"));
    record->SetField(dates.Field(1), GuidToBytes(guid).constData());
    EXPECT_EQ(record->GetStorageClass(dates.Field(1)), 3);
    EXPECT_EQ(record->GetAsString(dates.Field(1)), QStringLiteral("00112233-4455-6677-8899-AABBCCDDEEFF"));

    // Writing a null pointer stores NULL: the class becomes 5 and the value is gone, but the field
    // still counts as modified, so the change is not lost.
    record->SetField(dates.Field(1), nullptr);
    EXPECT_EQ(record->GetStorageClass(dates.Field(1)), 5);
    EXPECT_FALSE(record->GetHasData(dates.Field(1)));
    EXPECT_TRUE(record->GetModified(dates.Field(1)));

    // A text read from the platform's string buffer goes back as the same text.
    char16_t text[21] = {};
    fx.Row(rAcute)->GetField(fx.F("S"), text);
    row->SetField(fx.F("S"), text);
    EXPECT_EQ(row->GetAsString(fx.F("S")), QStringLiteral("é"));
    EXPECT_EQ(row->GetStorageClass(fx.F("S")), 3);

    // A plain record of the base class is refused as a source with an exception, even though it
    // was made for the same store.
    TDLRecData plain(&fx.Store, NewBookmarkData<TBookmarkData>);
    EXPECT_THROW(row->Assign(plain), EInvalidCast);
}

TEST(SQLiteDataSetDataRecord, MemoFieldsAreReadThroughBlobStreams)
{
    // The test program registers the program's field classes, as the program does.
    TRecordsDataSet memos({{QStringLiteral("M"), ftWideMemo, 0}});
    TSQLiteRecordStore store(&memos);
    std::unique_ptr<TDLSQLiteRecData> record(
        static_cast<TDLSQLiteRecData *>(store.CreateRecData(NewRecData<TDLSQLiteRecData>)));
    // The three calls build an integer in a memo field by hand: the bytes, the fact that there is
    // a value, and the storage class that says how to read the bytes.
    record->SetRawData(memos.Field(0), Int64ToBytes(-17));
    record->SetHasData(memos.Field(0), true);
    record->SetStorageClass(memos.Field(0), 1);
    // Asking whether it holds a value (a NULL test) is answered; reading it is refused.
    EXPECT_TRUE(record->GetField(memos.Field(0), nullptr));
    QByteArray buffer(64, '\0');
    // The exception is caught by hand because its message is compared as well; ADD_FAILURE covers
    // the case that nothing is thrown.
    try {
        record->GetField(memos.Field(0), buffer.data());
        ADD_FAILURE() << "a memo was read through GetField";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field M is a TDLWideMemoField: blob data is not kept in "
                                              "the record buffer and cannot be read through "
                                              "GetFieldData. Read it with CreateBlobStream."));
    }
    // The blob route converts by storage class too: the integer -17 arrives as its text in UTF-16.
    EXPECT_EQ(BytesToUTF16String(record->GetBlobData(memos.Field(0))), QStringLiteral("-17"));
    // Without a value the refusal is not reached, so even a call with a real buffer just answers
    // false.
    record->SetHasData(memos.Field(0), false);
    EXPECT_FALSE(record->GetField(memos.Field(0), buffer.data()));
}

} // namespace

// A loader that knows each field's position writes what one that names the field writes,
// whole or in part; a position the record lacks is refused.
TEST(SQLiteDataSetDataRecord, LoadValueAtWritesAsLoadValueDoes)
{
    TSQLiteRecordFixture fx;
    // Turns a record into the bytes SaveToStream writes, so one comparison covers everything that
    // is saved.
    const auto streamForm = [](const TDLRecData &record) {
        TMemoryStream stream;
        record.SaveToStream(stream);
        // Writing leaves the position at the end, so it must go back to the start before the bytes
        // can be read.
        stream.SetPosition(0);
        QByteArray bytes(int(stream.Size()), '\0');
        stream.ReadBuffer(bytes.data(), int(bytes.size()));
        return bytes;
    };
    for (int row = 0; row < fx.Store.Count(); ++row) {
        for (const bool whole : {true, false}) {
            SCOPED_TRACE(row);
            std::unique_ptr<TDLSQLiteRecData> byName(
                static_cast<TDLSQLiteRecData *>(fx.Store.CreateRecData(NewRecData<TDLSQLiteRecData>)));
            std::unique_ptr<TDLSQLiteRecData> byIndex(
                static_cast<TDLSQLiteRecData *>(fx.Store.CreateRecData(NewRecData<TDLSQLiteRecData>)));
            for (int i = 0; i < fx.DataSet.FieldCount(); ++i) {
                TField *field = fx.DataSet.Field(i);
                const QByteArray bytes = fx.Row(row)->GetRawData(field);
                const int storageClass = fx.Row(row)->GetStorageClass(field);
                byName->LoadValue(field, storageClass, bytes.constData(), int(bytes.size()), whole);
                // Here i is the field's position in the data set, so both calls address the same
                // field with the same bytes.
                byIndex->LoadValueAt(i, storageClass, bytes.constData(), int(bytes.size()), whole);
                EXPECT_EQ(byIndex->GetStorageClass(field), storageClass);
            }
            EXPECT_EQ(streamForm(*byIndex), streamForm(*byName));
            // -1 and the field count are the nearest positions outside the valid range. The
            // comparison after the two refused calls shows that they left the record as it was.
            EXPECT_THROW(byIndex->LoadValueAt(-1, SQLiteInteger, "12345678", 8, true), ERangeError);
            EXPECT_THROW(byIndex->LoadValueAt(fx.DataSet.FieldCount(), SQLiteNull, nullptr, 0, true),
                         ERangeError);
            EXPECT_EQ(streamForm(*byIndex), streamForm(*byName));
        }
    }
}
