// The connection's loading of column values and rows into the records of an SQL
// dataset. The values are made by the sqlite3 shell, which also says what each one is
// (typeof, hex) and which rows a window holds (limit and offset).

#include "DatabaseLoadingTestSupport.h"

#include "System/DataConversion.h"

#include <gtest/gtest.h>

using namespace DatabaseLoadingTest;
using DriverTestSupport::RaisedBy;

namespace {

// id 6 is 200,000 bytes whose 513th byte is the second byte of "é".
const QString LoadingValuesSQL = QStringLiteral(
    "create table v(id integer primary key, x);"
    "insert into v values (1, null), (2, 5), (3, 2.5),"
    " (4, printf('%.*c', 255, 'a')), (5, printf('%.*c', 256, 'a')),"
    " (6, printf('%.*c', 511, 'a') || 'é' || printf('%.*c', 199487, 'b')),"
    " (7, printf('%.*c', 300, 'a')), (8, randomblob(300000)), (9, randomblob(255)),"
    " (10, 'Grüße ✓ 𝄞');");

// The list follows the order of SQLite's type codes, which start at 1, so index + 1 is the code:
// "text" has index 2 and gives 3. An unknown name has index -1 and gives 0, which is none of the
// codes.
int LoadingStorageClassOf(const QString &TypeOf)
{
    static const QStringList names{QStringLiteral("integer"), QStringLiteral("real"),
                                   QStringLiteral("text"), QStringLiteral("blob"),
                                   QStringLiteral("null")};
    return int(names.indexOf(TypeOf)) + 1;
}

struct TLoadingColumnCase
{
    const char *Name;
    int Id;
    TFieldType Type;
    bool Keyed;
    bool LoadBlobs;
    // Handed to SetMaxBlobSize before the load. It is not the only limit: with 100, a memo of 255
    // bytes is still stored whole, while one of 256 bytes is marked as a preview even though the
    // preview holds all its bytes.
    int MaxBlob;
    // -1: the whole value; otherwise the UTF-8 bytes of the preview (0 for a BLOB left out).
    int PreviewBytes;
};

// Row 6 shows where a long memo is cut. It has 511 bytes of "a", then the two bytes of "é" as
// bytes 512 and 513, then 199,487 bytes of "b", 200,000 in all. A cut after 512 bytes would split
// the "é", so the preview ends at 511. Long BLOBs get no preview at all, even in a memo field.
const TLoadingColumnCase LoadingColumnCases[] = {
    {"NULL in a text field", 1, ftWideString, true, false, 100000, -1},
    {"integer in a text field", 2, ftWideString, true, false, 100000, -1},
    {"float in a text field", 3, ftWideString, true, false, 100000, -1},
    {"255-byte memo above MaxBlobSize", 4, ftWideMemo, true, false, 100, -1},
    {"256-byte memo above MaxBlobSize", 5, ftWideMemo, true, false, 100, 256},
    {"300-byte memo above MaxBlobSize", 7, ftMemo, true, false, 100, 300},
    {"300-byte memo without key", 7, ftWideMemo, false, false, 100, 300},
    {"300-byte memo loaded whole", 7, ftWideMemo, true, true, 100, -1},
    {"300-byte text in a string field", 7, ftWideString, true, false, 100, -1},
    {"300-byte memo below MaxBlobSize", 7, ftWideMemo, true, false, 100000, -1},
    {"200,000-byte memo cut before a character", 6, ftWideMemo, true, false, 100000, 511},
    {"300,000-byte BLOB left out", 8, ftBlob, true, false, 100000, 0},
    {"300,000-byte graphic left out", 8, ftGraphic, true, false, 100000, 0},
    {"300,000-byte BLOB without key", 8, ftBlob, false, false, 100000, 0},
    {"300,000-byte BLOB loaded whole", 8, ftBlob, true, true, 100000, -1},
    {"300,000-byte BLOB in a memo field", 8, ftWideMemo, true, false, 100000, 0},
    {"255-byte BLOB above MaxBlobSize", 9, ftBlob, true, false, 100, -1},
    {"text beyond ASCII in a string field", 10, ftWideString, true, false, 100000, -1},
};

// Reads the columns the longer way, through the required entry points alone, as with a
// library that lacks the value object's entry point.
class TLoadingWithoutValueObjects
{
public:
    // The entry point is saved before the body clears it. With Active false nothing changes, and
    // the destructor writes the same pointer back.
    explicit TLoadingWithoutValueObjects(TSQLite3Driver &Driver, bool Active)
        : FDriver(Driver), FSaved(Driver.sqlite3_column_value)
    {
        if (Active)
            FDriver.sqlite3_column_value = nullptr;
    }
    // The driver is shared by all the cases, so the pointer is put back at the end of each one,
    // also when an ASSERT leaves the test early.
    ~TLoadingWithoutValueObjects() { FDriver.sqlite3_column_value = FSaved; }
    TLoadingWithoutValueObjects(const TLoadingWithoutValueObjects &) = delete;
    TLoadingWithoutValueObjects &operator=(const TLoadingWithoutValueObjects &) = delete;

private:
    TSQLite3Driver &FDriver;
    decltype(TSQLite3Driver::sqlite3_column_value) FSaved;
};

TEST(DatabaseLoadingColumn, StoresEachValueByItsStorageClass)
{
    TLoadingMaxBlobSizeGuard maxBlobSize;
    TLoadingDatabase fx(LoadingValuesSQL);
    // id | typeof | hex | quote, per row
    QHash<int, QStringList> oracle;
    // The shell separates columns with "|", which none of the values contains. The row with 5
    // arrives as "2|integer|35|5": index 1 is the type, 2 the bytes in hex, 3 the literal.
    for (const QString &line :
         fx.Cli(QStringLiteral("select id, typeof(x), hex(x), quote(x) from v")).split(u'\n'))
        oracle.insert(line.section(u'|', 0, 0).toInt(), line.split(u'|'));

    // Each case runs both ways and must give the same record, so a change to one way of reading
    // cannot drift from the other unnoticed.
    for (const bool longerWay : {false, true})
    for (const TLoadingColumnCase &c : LoadingColumnCases) {
        SCOPED_TRACE(c.Name);
        SCOPED_TRACE(longerWay ? "through the required entry points" : "through value objects");
        TLoadingWithoutValueObjects way(*fx.Db->SQLite3Driver(), longerWay);
        SetMaxBlobSize(c.MaxBlob);
        TLoadingDataSet ds;
        ds.FieldDefs().Add(QStringLiteral("id"), ftLargeint);
        // The string field is declared with size 20, yet one case expects a text of 300 bytes
        // whole: the declared size must not shorten what is loaded.
        ds.FieldDefs().Add(QStringLiteral("x"), c.Type, c.Type == ftWideString ? 20 : 0);
        if (c.Keyed)
            ds.SetKeys(QStringLiteral("id"), QStringLiteral("id"));
        ds.Open();
        TField *x = ds.FieldByName(QStringLiteral("x"));
        std::unique_ptr<TDLRecData> record(ds.NewRecData());
        auto *sqliteRecord = static_cast<TDLSQLiteRecData *>(record.get());

        sqlite3_stmt *stmt = nullptr;
        fx.Db->PrepareChecked(QStringLiteral("select x from v where id = %1").arg(c.Id), stmt);
        TSQLite3Driver &driver = *fx.Db->SQLite3Driver();
        // 100 is SQLITE_ROW. LoadColumn reads from the statement's current row, so the statement
        // has to stand on one before the call.
        ASSERT_EQ(driver.sqlite3_step(stmt), 100);
        fx.Db->LoadColumn(stmt, 0, x, record.get(), c.LoadBlobs);
        // SQLite's pointers to the column's data end with the statement. The checks come after
        // this, so the record must hold its own copy of the value.
        driver.sqlite3_finalize(stmt);

        const QStringList &shell = oracle.value(c.Id);
        const int storageClass = LoadingStorageClassOf(shell.at(1));
        const QByteArray stored = QByteArray::fromHex(shell.at(2).toLatin1());
        EXPECT_EQ(sqliteRecord->GetStorageClass(x), storageClass);
        EXPECT_EQ(record->GetHasData(x), storageClass != SQLiteNull);
        // Being whole is independent of having data: a NULL has none and still counts as fully
        // loaded, so nothing needs to be read again.
        EXPECT_EQ(record->GetFullData(x), c.PreviewBytes < 0);
        QByteArray expected;
        // The expected bytes follow the storage class and not the field's type: the 5 in a text
        // field is kept as a 64-bit integer, not as the text "5".
        switch (storageClass) {
        case SQLiteInteger: expected = Int64ToBytes(shell.at(3).toLongLong()); break;
        case SQLiteFloat: expected = DoubleToBytes(shell.at(3).toDouble()); break;
        case SQLiteText:
            // The preview length counts UTF-8 bytes, so the cut is made before the conversion to
            // UTF-16.
            expected = UTF16StringToBytes(QString::fromUtf8(
                c.PreviewBytes < 0 ? stored : stored.left(c.PreviewBytes)));
            break;
        case SQLiteBlob: expected = c.PreviewBytes < 0 ? stored : QByteArray(); break;
        default: break;
        }
        EXPECT_EQ(record->GetRawData(x).size(), expected.size());
        // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both values on failure, up to
        // 300,000 bytes each.
        EXPECT_TRUE(record->GetRawData(x) == expected);
    }
}

// --- Windows of rows --------------------------------------------------------------------

struct TLoadingWindowFixture
{
    TLoadingDatabase Base{QStringLiteral(
        "create table n(id integer primary key, a text);"
        "with recursive c(i) as (select 1 union all select i + 1 from c where i < 1000)"
        " insert into n select i, 'row ' || i from c;")};
    TLoadingDataSet DataSet;

    TLoadingWindowFixture()
    {
        DataSet.FieldDefs().Add(QStringLiteral("id"), ftLargeint);
        DataSet.FieldDefs().Add(QStringLiteral("a"), ftWideString, 20);
        DataSet.Open();
    }
    // The ids in the store, in store order.
    QStringList StoredIds()
    {
        QStringList ids;
        TField *id = DataSet.FieldByName(QStringLiteral("id"));
        // Reads the store's records directly, so the dataset's current row is neither used nor
        // moved.
        for (int i = 0; i < DataSet.StoreCount(); ++i)
            ids.append(QString::number(BytesToInt64(DataSet.StoreRow(i)->GetRawData(id))));
        return ids;
    }
};

struct TLoadingWindowCase
{
    const char *Name;
    const char *SQL;
    int Stepped; // rows a window before this one stepped already
    int Offset;
    int Limit;
    const char *Oracle; // the rows the shell says the window holds
    bool Eof;
};

// The table has 1000 rows. From offset 512 a window of 512 would need 1024, so it gets the last
// 488 and reaches the end; a window of 100 stops at row 612 and does not.
const TLoadingWindowCase LoadingWindowCases[] = {
    {"first window of many", "select id, a from n", 0, 0, 512,
     "select id from n limit 512", false},
    {"result smaller than the window", "select id, a from n where id <= 10", 0, 0, 512,
     "select id from n where id <= 10", true},
    {"second window from a fresh statement", "select id, a from n", 0, 512, 512,
     "select id from n limit 512 offset 512", true},
    {"second window after the first", "select id, a from n", 512, 512, 100,
     "select id from n limit 100 offset 512", false},
};

TEST(DatabaseLoadingRecords, WindowHoldsTheRowsOfItsRange)
{
    for (const TLoadingWindowCase &c : LoadingWindowCases) {
        SCOPED_TRACE(c.Name);
        // Each case needs its own store and statement, because a window leaves rows in the one and
        // a position in the other.
        TLoadingWindowFixture fx;
        TSQLiteSQLHandle handle(QString::fromLatin1(c.SQL), fx.Base.Db.get());
        fx.Base.Db->Prepare(handle);
        // Brings the statement to row 512, as a first window would. The store must afterwards hold
        // only ids 513 to 612, so the next load replaces these rows and does not add to them.
        if (c.Stepped > 0)
            fx.Base.Db->LoadRecords(&fx.DataSet, &handle, 0, c.Stepped);

        fx.Base.Db->LoadRecords(&fx.DataSet, &handle, c.Offset, c.Limit);

        EXPECT_EQ(fx.StoredIds(), fx.Base.Cli(QString::fromLatin1(c.Oracle)).split(u'\n'));
        const qint64 rows = fx.Base.Cli(QStringLiteral("select count(*) from (%1)")
                                            .arg(QString::fromLatin1(c.SQL)))
                                .toLongLong();
        // The loop stops at the window's last row, so no row after it is stepped.
        EXPECT_EQ(handle.LastSteppedRecNo(), std::min<qint64>(rows, c.Offset + c.Limit));
        EXPECT_EQ(fx.DataSet.EofReached(), c.Eof);
        EXPECT_FALSE(fx.DataSet.Aborted());
        EXPECT_NE(fx.Base.Db->GetLastLockTime(), 0);
    }
}

struct TLoadingProgressStop : QObject
{
    int Calls = 0;
    void Progress(QObject *, bool &Continue)
    {
        ++Calls;
        // Clearing the flag is how a handler asks the load to stop.
        Continue = false;
    }
};

TEST(DatabaseLoadingRecords, ProgressHandlerThatStopsMarksTheLoadAborted)
{
    TLoadingWindowFixture fx;
    TLoadingProgressStop stop;
    fx.Base.Db->SetOnProgress(TProgressEvent(&stop, &TLoadingProgressStop::Progress));
    TSQLiteSQLHandle handle(QStringLiteral("select id, a from n"), fx.Base.Db.get());
    fx.Base.Db->Prepare(handle);

    fx.Base.Db->LoadRecords(&fx.DataSet, &handle, 0, 1000);

    EXPECT_GE(stop.Calls, 1);
    EXPECT_TRUE(fx.DataSet.Aborted());
    // A stopped load is not a finished one: rows remain, so the end must not be reported.
    EXPECT_FALSE(fx.DataSet.EofReached());
    // The handler stops at its first call, so this bound means that it has to be asked within the
    // first hundred of the 1000 rows.
    EXPECT_LE(fx.DataSet.StoreCount(), 100);
}

TEST(DatabaseLoadingRecords, StatementFailingAtItsThirdRowRaisesWithTwoRowsLoaded)
{
    TLoadingWindowFixture fx;
    // abs() of the smallest integer overflows: SQLite fails the step of row 3 only.
    const QString sql = QStringLiteral(
        "select id, case id when 3 then abs(-9223372036854775807 - 1) else a end from n");
    // The shell confirms first that SQLite fails on this statement. The smallest integer is
    // written as a subtraction because 9223372036854775808 does not fit a 64-bit integer and would
    // be read as a float, whose abs() does not overflow.
    const QString shell = DatabaseTestSupport::Cli(fx.Base.File, sql + u';').Errors;
    ASSERT_TRUE(shell.contains(QStringLiteral("integer overflow"))) << shell.toStdString();
    TSQLiteSQLHandle handle(sql, fx.Base.Db.get());
    fx.Base.Db->Prepare(handle);

    const ESQLiteException e
        = RaisedBy([&] { fx.Base.Db->LoadRecords(&fx.DataSet, &handle, 0, 512); });

    EXPECT_TRUE(e.Message().contains(QStringLiteral("integer overflow")))
        << e.Message().toStdString();
    EXPECT_EQ(e.GetParam(QStringLiteral("SQL")), sql);
    // The rows read before the failure stay in the store; the error does not empty it.
    EXPECT_EQ(fx.StoredIds(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // The failure releases the statement, so the handle has to be prepared again before another
    // load.
    EXPECT_FALSE(handle.Prepared());
    EXPECT_NE(fx.Base.Db->GetLastLockTime(), 0);
}

// --- One field read again ---------------------------------------------------------------

struct TLoadingFieldFixture
{
    TLoadingMaxBlobSizeGuard MaxBlobSize;
    // The first body has 1000 + 3 characters, and its "end" is missing from any preview. The
    // second is short enough to be loaded whole.
    TLoadingDatabase Base{QStringLiteral(
        "create table m(id integer primary key, body text);"
        "insert into m values (1, printf('%.*c', 1000, 'x') || 'end'), (2, 'short');")};
    TLoadingDataSet DataSet;

    explicit TLoadingFieldFixture(bool Keyed)
    {
        // Must be set before the load below, which is when the long body is cut down to its
        // preview.
        SetMaxBlobSize(300);
        const QString sql = QStringLiteral("select id, body from m");
        TFieldInfoRecs fields;
        TTableInfoRecs tables;
        Base.Db->GetFieldInfoFromSQL(sql, fields, tables, nullptr);
        DataSet.SetInfoRecs(fields, tables);
        DataSet.FieldDefs().Add(QStringLiteral("id"), ftLargeint);
        DataSet.FieldDefs().Add(QStringLiteral("body"), ftWideMemo);
        if (Keyed)
            DataSet.SetKeys(QStringLiteral("id"), QStringLiteral("id"));
        DataSet.Open();
        // The handle ends with the constructor, so a later LoadField cannot go on with this
        // statement and has to run a query of its own.
        TSQLiteSQLHandle handle(sql, Base.Db.get());
        Base.Db->Prepare(handle);
        Base.Db->LoadRecords(&DataSet, &handle, 0, 512);
        // Makes the row with id 1 the active record, which is the one BodyWhole looks at.
        DataSet.First();
    }
    TField *Body() const { return DataSet.FieldByName(QStringLiteral("body")); }
    bool BodyWhole() { return GetActiveRecData(&DataSet)->GetFullData(Body()); }
};

TEST(DatabaseLoadingField, ReplacesThePreviewWithTheWholeValue)
{
    TLoadingFieldFixture fx(true);
    ASSERT_FALSE(fx.BodyWhole());
    EXPECT_EQ(fx.Body()->AsString().size(), 512);

    fx.Base.Db->LoadField(&fx.DataSet, fx.Body());

    EXPECT_TRUE(fx.BodyWhole());
    EXPECT_EQ(fx.Body()->AsString(), fx.Base.Cli(QStringLiteral("select body from m where id = 1")));
}

TEST(DatabaseLoadingField, RowDeletedMeanwhileKeepsThePreview)
{
    TLoadingFieldFixture fx(true);
    // The row is deleted by another process, so the read by key finds nothing. That must neither
    // raise an error nor empty the field.
    fx.Base.Cli(QStringLiteral("delete from m where id = 1"));

    fx.Base.Db->LoadField(&fx.DataSet, fx.Body());

    EXPECT_FALSE(fx.BodyWhole());
    EXPECT_EQ(fx.Body()->AsString(), QString(512, u'x'));
}

TEST(DatabaseLoadingField, DataSetWithoutKeyLoadsNothing)
{
    TLoadingFieldFixture fx(false);
    // Without a key the value is shortened all the same, so that every window stays
    // small; the connection reads by key only, so nothing is read again here.
    ASSERT_FALSE(fx.BodyWhole());
    // Makes a forbidden read visible: had the value been fetched again, the field would show
    // "changed" instead of the 512 characters of the preview.
    fx.Base.Cli(QStringLiteral("update m set body = 'changed' where id = 1"));

    fx.Base.Db->LoadField(&fx.DataSet, fx.Body());

    EXPECT_FALSE(fx.BodyWhole());
    EXPECT_EQ(fx.Body()->AsString(), QString(512, u'x'));
}

} // namespace
