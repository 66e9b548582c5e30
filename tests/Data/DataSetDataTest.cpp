// Record buffers, their byte and stream forms, the list store and the BLOB cache.

#include "RecordStoreTestSupport.h"

#include "Data/ListData.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Stream.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

using namespace RecordStoreTest;

namespace {

// A list store of plain records; bookmarks are not asked for.
class TRecordListStore : public TDLListData
{
public:
    using TDLListData::TDLListData;
    // The record comes back as a bare pointer. The caller either wraps it, as the fixture's New
    // does, or hands it to the store through Append or SetItems.
    TDLRecData *CreateRecData(TDLRecDataClass RecDataClass) override
    {
        return RecDataClass(this, NewBookmarkData<TBookmarkData>);
    }
};

// DataSet is declared before Store because the store is built over a pointer to it, and members
// are destroyed in reverse, so the store goes first. Records from New point at the store;
// declaring them after the fixture in a test makes them die before it.
struct TRecordFixture
{
    explicit TRecordFixture(QList<TTestColumn> columns)
        : DataSet(std::move(columns)), Store(&DataSet)
    {}
    std::unique_ptr<TDLRecData> New() { return std::unique_ptr<TDLRecData>(Store.CreateRecData(NewRecData<TDLRecData>)); }
    TField *F(int i) const { return DataSet.Field(i); }

    TRecordsDataSet DataSet;
    TRecordListStore Store;
};

// Adjacent literals join before the call, so a stream can be written in pieces that show its
// parts: "03" "04000000" is one string of five bytes.
QByteArray recordHex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// The golden stream form: a field untouched since Init, then an ftInteger 1 with
// has-data and full-data set.
const QByteArray RecordGoldenStream = recordHex("0000000000" "03" "04000000" "01000000");

// A field takes one flags byte, a four-byte little-endian length and then its bytes. Field a is 00
// and length 0, five bytes; field b is 03, length 4 and the value 1, nine bytes, so the golden
// stream has 14.
TEST(DataSetDataRecord, StreamFormIsGoldenAndReadsBack)
{
    TRecordFixture fx({{QStringLiteral("a"), ftWideString, 10}, {QStringLiteral("b"), ftInteger, 0}});
    auto record = fx.New();
    record->SetRawData(fx.F(1), IntegerToBytes(1));
    record->SetHasData(fx.F(1), true);
    TMemoryStream stream;
    record->SaveToStream(stream);
    EXPECT_EQ(stream.Bytes(), RecordGoldenStream);

    auto copy = fx.New();
    // The copy starts with a text in the field that the stream holds as empty. Loading must clear
    // it, not merely skip a field of length 0.
    copy->SetText(fx.F(0), QStringLiteral("stale"));
    // Saving left the position at the end, so the stream is wound back before it is read.
    stream.SetPosition(0);
    copy->LoadFromStream(stream);
    EXPECT_FALSE(copy->GetHasData(fx.F(0)));
    EXPECT_TRUE(copy->GetRawData(fx.F(0)).isEmpty());
    EXPECT_TRUE(copy->GetHasData(fx.F(1)) && copy->GetFullData(fx.F(1)));
    // Loading brings back the has-data and full-data flags but does not count as an edit.
    EXPECT_FALSE(copy->GetModified(fx.F(1)));
    EXPECT_EQ(copy->GetRawData(fx.F(1)), IntegerToBytes(1));
}

// Every cut of the golden stream, lengths that lie and random bytes: a short or lying
// stream is refused with a stream error, never read past its end (the ASan pass runs it).
TEST(DataSetDataRecord, LoadFromStreamRefusesShortAndLyingStreams)
{
    TRecordFixture fx({{QStringLiteral("a"), ftWideString, 10}, {QStringLiteral("b"), ftInteger, 0}});
    auto record = fx.New();
    // Loads bytes into the one shared record and returns how far the stream was read, so callers
    // can check both refusal and the exact number of bytes taken. The record is reused after
    // failed loads, which must leave it fit for the next one.
    const auto load = [&](const QByteArray &bytes) {
        TMemoryStream stream;
        stream.WriteBuffer(bytes.constData(), bytes.size());
        stream.SetPosition(0);
        record->LoadFromStream(stream);
        return stream.Position();
    };
    // The cuts run from 0 to 13 bytes. The one of 5 bytes ends exactly after the first field, so
    // it is refused for lacking the second field rather than for a broken one.
    for (qsizetype n = 0; n < RecordGoldenStream.size(); ++n)
        EXPECT_THROW(load(RecordGoldenStream.left(n)), EStreamError) << "prefix of " << n << " bytes";
    EXPECT_EQ(load(RecordGoldenStream), RecordGoldenStream.size());

    // FFFFFFFF read as a signed 32-bit number is -1, and FFFFFF7F in the next check is 2147483647.
    // The ten zero digits that follow are a whole empty second field, so the length is the only
    // thing wrong.
    EXPECT_THROW(load(recordHex("01" "FFFFFFFF" "0000000000")), EStreamError) << "negative length";
    EXPECT_THROW(load(recordHex("01" "FFFFFF7F" "0000000000")), EStreamError) << "huge length";
    EXPECT_THROW(load(recordHex("01" "05000000" "4142" "0000000000")), EStreamError)
        << "length beyond the bytes left";

    // The fixed seed gives the same 2000 streams on each run, so a failure can be repeated.
    QRandomGenerator random(27);
    for (int i = 0; i < 2000; ++i) {
        // bounded(41) yields 0 to 40, so empty streams occur too. The array is uninitialised only
        // until the loop below fills it.
        QByteArray bytes(random.bounded(41), Qt::Uninitialized);
        for (char &b : bytes)
            b = char(random.bounded(256));
        // Small lengths now and then, so that some arrays are whole records.
        if (bytes.size() >= 5 && random.bounded(2) == 0)
            bytes.replace(1, 4, IntegerToBytes(random.bounded(6)));
        // Both outcomes are accepted: the load ends within the bytes given, or it throws
        // EStreamError. An exception of another type leaves the try block and fails the test.
        try {
            EXPECT_LE(load(bytes), bytes.size());
        } catch (const EStreamError &) {
        }
    }
}

struct TRecordBytesCase
{
    const char *Name;
    TFieldType Type;
    int Size;
    QByteArray Bytes;
    // Only this many bytes of the buffer are compared; what GetField does beyond them is not
    // checked.
    QByteArray Expected; // the buffer GetField fills, up to its length
};

class DataSetDataRecordBytes : public testing::TestWithParam<TRecordBytesCase>
{};

TEST_P(DataSetDataRecordBytes, GetFieldReadsTheByteForm)
{
    const TRecordBytesCase &c = GetParam();
    TRecordFixture fx({{QStringLiteral("f"), c.Type, c.Size}});
    auto record = fx.New();
    // SetRawData stores the bytes as given, without fitting them to the field type, which is how a
    // value of the wrong width gets into the record.
    record->SetRawData(fx.F(0), c.Bytes);
    record->SetHasData(fx.F(0), true);
    // The filler 55 differs from the zeros many cases expect, so a GetField that left the buffer
    // alone would be caught. 64 bytes is more than the longest form here needs.
    QByteArray buffer(64, '\x55');
    ASSERT_TRUE(record->GetField(fx.F(0), buffer.data()));
    EXPECT_EQ(buffer.left(c.Expected.size()).toHex(' '), c.Expected.toHex(' '));
}

// Short integers are widened with zeros, not by sign: FF FF FF becomes 16777215, not -1. An
// integer that is too long, or a float, boolean or GUID of the wrong width, reads as zero. Text is
// cut to the field's size and terminated: twelve units in a field of size 4 give "abcd" and a zero
// unit, ten bytes.
INSTANTIATE_TEST_SUITE_P(
    Forms, DataSetDataRecordBytes,
    testing::Values(
        TRecordBytesCase{"IntegerOfTwoBytes", ftInteger, 0, recordHex("3412"), recordHex("34120000")},
        TRecordBytesCase{"IntegerOfFiveBytes", ftInteger, 0, recordHex("0102030405"), recordHex("00000000")},
        TRecordBytesCase{"LargeintOfThreeBytes", ftLargeint, 0, recordHex("FFFFFF"),
                         recordHex("FFFFFF0000000000")},
        TRecordBytesCase{"FloatOfSevenBytes", ftFloat, 0, recordHex("01020304050607"),
                         recordHex("0000000000000000")},
        TRecordBytesCase{"BooleanOfTwoBytes", ftBoolean, 0, recordHex("0101"), recordHex("00")},
        TRecordBytesCase{"GuidOfFifteenBytes", ftGuid, 38, QByteArray(15, '\x11'), QByteArray(16, '\0')},
        // Data size 10: four units and the terminator.
        TRecordBytesCase{"WideStringCut", ftWideString, 4, QByteArray("a\0b\0c\0d\0e\0f\0g\0h\0i\0j\0k\0l\0", 24),
                         QByteArray("a\0b\0c\0d\0\0\0", 10)},
        TRecordBytesCase{"WideStringStopsAtZero", ftWideString, 8, QByteArray("a\0\0\0b\0", 6),
                         QByteArray("a\0\0\0", 4)},
        TRecordBytesCase{"StringCutAndTerminated", ftString, 3, QByteArray("abcdef"), QByteArray("abc\0", 4)}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(DataSetDataRecord, FlagsAndTheRowNumberColumn)
{
    // The row-number column is named in lower case here, so its special treatment must not depend
    // on the case of the name.
    TRecordFixture fx({{QStringLiteral("v"), ftLargeint, 0}, {RecNoFieldName.toLower(), ftLargeint, 0}});
    auto record = fx.New();
    EXPECT_FALSE(record->GetHasData(fx.F(0)));
    EXPECT_TRUE(record->GetHasData(fx.F(1))) << "the row-number column always has data";
    EXPECT_FALSE(record->GetFullData(fx.F(0)) || record->GetModified(fx.F(0)));

    // A null buffer writes NULL: there is no data, yet the field counts as modified and fully
    // known, which sets it apart from one that was never loaded.
    record->SetField(fx.F(0), nullptr);
    EXPECT_FALSE(record->GetHasData(fx.F(0)));
    EXPECT_TRUE(record->GetModified(fx.F(0)));
    EXPECT_TRUE(record->GetFullData(fx.F(0)));
    EXPECT_TRUE(record->GetRawData(fx.F(0)).isEmpty());

    const qint64 v = 99;
    record->SetField(fx.F(1), &v);
    EXPECT_TRUE(record->GetRawData(fx.F(1)).isEmpty()) << "SetField ignores the row-number column";
    // The row-number column has no stored value; its bytes are made from the record's index, 7
    // becoming eight little-endian bytes. Changing the index does not mark the column modified.
    record->SetIndex(7);
    EXPECT_EQ(record->Index(), 7);
    EXPECT_EQ(record->GetRawData(fx.F(1)), recordHex("0700000000000000"));
    EXPECT_FALSE(record->GetModified(fx.F(1)));

    record->ClearModifiedFlag();
    EXPECT_FALSE(record->GetModified(fx.F(0)));
}

// Bookmark objects of a record made by NewRecData: in the record's block while one fits
// there, else on the heap; one whose making fails leaves no record behind.
struct TRecordBlockBookmark : TBookmarkData
{
    // The throw comes before the count goes up. The destructor does not run for an object whose
    // constructor threw, so Alive stays balanced.
    explicit TRecordBlockBookmark(TDLRecData *record) : TBookmarkData(record)
    {
        if (FailNext)
            throw EAssertionFailed(QStringLiteral("refused"));
        ++Alive;
    }
    ~TRecordBlockBookmark() override { --Alive; }
    // Both statics are shared with the derived large bookmark, so one counter serves all the
    // cases. A test that sets FailNext must clear it again, or later bookmarks would be refused as
    // well.
    static inline int Alive = 0;
    static inline bool FailNext = false;
};

struct TRecordLargeBookmark : TRecordBlockBookmark
{
    using TRecordBlockBookmark::TRecordBlockBookmark;
    // Makes the object too big for the room kept in the record's block, which forces the heap
    // path.
    char Padding[256] = {};
};

class TRecordBlockStore : public TDLListData
{
public:
    TRecordBlockStore(TDataSet *dataSet, TBookmarkDataClass bookmarks)
        : TDLListData(dataSet), Bookmarks(bookmarks)
    {}
    TDLRecData *CreateRecData(TDLRecDataClass RecDataClass) override
    {
        return RecDataClass(this, Bookmarks);
    }
    TBookmarkDataClass Bookmarks;
};

TEST(DataSetDataRecord, RecordsAndBookmarksOfOneBlock)
{
    struct TCase
    {
        const char *Name;
        TBookmarkDataClass Bookmarks;
        bool Fails;
    };
    const TCase cases[] = {
        {"fits the block", NewBookmarkData<TRecordBlockBookmark>, false},
        {"larger than the room", NewBookmarkData<TRecordLargeBookmark>, false},
        {"refused", NewBookmarkData<TRecordBlockBookmark>, true},
    };
    TRecordsDataSet dataSet({{QStringLiteral("a"), ftWideString, 10}, {QStringLiteral("b"), ftLargeint, 0}});
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TRecordBlockStore store(&dataSet, c.Bookmarks);
        // Set on each pass, before a record is created, because the bookmark is made during
        // CreateRecData.
        TRecordBlockBookmark::FailNext = c.Fails;
        if (c.Fails) {
            EXPECT_THROW(store.CreateRecData(NewRecData<TDLRecData>), EAssertionFailed);
            TRecordBlockBookmark::FailNext = false;
            EXPECT_EQ(TRecordBlockBookmark::Alive, 0);
            continue;
        }
        {
            // The inner scope ends the record before Alive is checked against 0, so the check
            // covers bookmarks in the block as well as those on the heap.
            std::unique_ptr<TDLRecData> record(store.CreateRecData(NewRecData<TDLRecData>));
            ASSERT_NE(record->BookmarkData(), nullptr);
            EXPECT_EQ(record->BookmarkData()->RecData(), record.get());
            EXPECT_EQ(record->FieldCount(), 2);
            record->SetAsString(dataSet.Field(0), QStringLiteral("a value longer than a slot holds"));
            EXPECT_EQ(record->GetAsString(dataSet.Field(0)), QStringLiteral("a value longer than a slot holds"));
            // The room is the first bookmark's: a second one goes to the heap.
            std::unique_ptr<TBookmarkData> second = NewBookmarkData<TRecordBlockBookmark>(record.get());
            // Two are alive: the record's own bookmark, of either type, and this separate one.
            // Releasing the second must leave the first untouched.
            EXPECT_EQ(TRecordBlockBookmark::Alive, 2);
            second.reset();
            EXPECT_EQ(TRecordBlockBookmark::Alive, 1);
        }
        EXPECT_EQ(TRecordBlockBookmark::Alive, 0);
    }
}

TEST(DataSetDataRecord, MisuseIsRefused)
{
    TRecordFixture fx({{QStringLiteral("v"), ftLargeint, 0}});
    // Fields are found by name, so the field of another dataset is refused here because this store
    // has no column called "elsewhere".
    TRecordsDataSet other({{QStringLiteral("elsewhere"), ftLargeint, 0}});
    auto record = fx.New();
    EXPECT_THROW(record->GetHasData(other.Field(0)), ERangeError);
    EXPECT_THROW(TDLRecData(&fx.Store, nullptr), EAssertionFailed);
    EXPECT_THROW(record->CompareTo(nullptr, fx.F(0)), EAssertionFailed);

    // A record whose destruction has begun says so.
    struct TDyingRecord : TDLRecData
    {
        using TDLRecData::TDLRecData;
        // Marks the record as destroyed while the C++ object still exists, so the call to Init
        // that follows is well defined and its check can be observed.
        void Die() { MarkDestroyed(); }
    };
    TDyingRecord dying(&fx.Store, NewBookmarkData<TBookmarkData>);
    dying.Die();
    try {
        dying.Init();
        ADD_FAILURE() << "a destroyed record was used";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error 223. Accessing destroyed object."));
    }
}

// The store maps names to positions when it is made; a field object it has already
// looked up is found by its name as it is now, never by what an earlier lookup found.
TEST(DataSetDataRecord, FieldLookupFollowsTheFieldsCurrentName)
{
    TRecordFixture fx({{QStringLiteral("a"), ftLargeint, 0}, {QStringLiteral("b"), ftLargeint, 0}});
    auto record = fx.New();
    // Only the first position gets data, so GetHasData tells which position a field was resolved
    // to. The two checks below also make the store look up both field objects before they are
    // renamed.
    record->SetHasData(fx.F(0), true);
    ASSERT_TRUE(record->GetHasData(fx.F(0)));
    ASSERT_FALSE(record->GetHasData(fx.F(1)));

    TField *b = fx.F(1);
    b->SetFieldName(QStringLiteral("c"));
    EXPECT_THROW(record->GetHasData(b), ERangeError) << "a name the store never knew";
    // The names are now swapped: the object that was b is called a and must reach position 0, and
    // the former a must reach position 1. A result remembered by object alone would give the
    // opposite.
    fx.F(0)->SetFieldName(QStringLiteral("b"));
    b->SetFieldName(QStringLiteral("a"));
    EXPECT_TRUE(record->GetHasData(b)) << "renamed to a: the first position";
    EXPECT_FALSE(record->GetHasData(fx.F(0))) << "renamed to b: the second position";
    EXPECT_EQ(fx.Store.GetFieldIndex(b), 0);
    EXPECT_EQ(fx.Store.GetFieldIndex(nullptr), -1);

    // Many field objects, so that some share a slot of the lookup cache: each still
    // finds its own position.
    QList<TTestColumn> columns;
    for (int i = 0; i < 300; ++i)
        columns.append({QStringLiteral("f%1").arg(i), ftLargeint, 0});
    TRecordFixture wide(columns);
    // The second round asks again after other fields have taken shared slots, so an entry left by
    // a different field must not be mistaken for the right one.
    for (int round = 0; round < 2; ++round)
        for (int i = 299; i >= 0; --i)
            ASSERT_EQ(wide.Store.GetFieldIndex(wide.F(i)), i) << "round " << round;
}

TEST(DataSetDataRecord, CompareToOrdersNullsFirstAndNumbersByValue)
{
    TRecordFixture fx({{QStringLiteral("i"), ftInteger, 0}, {QStringLiteral("c"), ftCurrency, 0},
                       {QStringLiteral("s"), ftWideString, 10}});
    auto a = fx.New();
    auto b = fx.New();
    EXPECT_EQ(a->CompareTo(b.get(), fx.F(0)), 0) << "two NULLs";
    const qint32 zero = 0;
    b->SetField(fx.F(0), &zero);
    EXPECT_EQ(a->CompareTo(b.get(), fx.F(0)), -1) << "NULL before 0";
    EXPECT_EQ(b->CompareTo(a.get(), fx.F(0)), 1);

    // Currency bytes are ten-thousandths: -1.5 sorts before 0.5 (their bytes would not).
    a->SetRawData(fx.F(1), CurrencyToBytes(TCurrency::FromScaled(-15000)));
    // The scaled value -15000 is -1.5 and 5000 is 0.5. Only the sign of the result is checked
    // here, whereas the integer checks above expect exactly -1 and 1.
    a->SetHasData(fx.F(1), true);
    b->SetRawData(fx.F(1), CurrencyToBytes(TCurrency::FromScaled(5000)));
    b->SetHasData(fx.F(1), true);
    EXPECT_LT(a->CompareTo(b.get(), fx.F(1)), 0);
    EXPECT_GT(b->CompareTo(a.get(), fx.F(1)), 0);
}

// Names match without regard to case: b at position 1 of the source fills B at position 0 of the
// destination. Columns found on one side only are passed over, so c stays without data.
TEST(DataSetDataRecord, CopyFromCopiesByNameAndMarksModified)
{
    TRecordFixture from({{QStringLiteral("a"), ftLargeint, 0}, {QStringLiteral("b"), ftWideString, 10}});
    TRecordFixture to({{QStringLiteral("B"), ftWideString, 10}, {QStringLiteral("c"), ftLargeint, 0}});
    auto source = from.New();
    source->SetText(from.F(1), QStringLiteral("xy"));
    // With the source's flags cleared, a modified flag on the destination can only come from
    // CopyFrom itself.
    source->ClearModifiedFlag();
    auto dest = to.New();
    dest->CopyFrom(source.get());
    EXPECT_EQ(dest->GetAsString(to.F(0)), QStringLiteral("xy"));
    EXPECT_TRUE(dest->GetHasData(to.F(0)) && dest->GetModified(to.F(0)) && dest->GetFullData(to.F(0)));
    EXPECT_FALSE(dest->GetHasData(to.F(1)));

    auto assigned = from.New();
    assigned->Assign(*source);
    EXPECT_EQ(assigned->GetRawData(from.F(1)).constData(), source->GetRawData(from.F(1)).constData())
        << "Assign shares the value bytes";
    // Field a was never given a value, yet Assign marks it modified too.
    EXPECT_TRUE(assigned->GetModified(from.F(0)));
}

// --- the list store ------------------------------------------------------------------

TEST(DataSetDataListStore, SortPutsNullsFirstAndReplacedRowsAreFreed)
{
    TRecordFixture fx({{QStringLiteral("i"), ftInteger, 0}, {QStringLiteral("d"), ftFloat, 0}});
    // Builds a row whose first field is NULL when v is empty. The pointer is not held by a smart
    // pointer, because the store takes the row over and frees it.
    const auto row = [&](std::optional<qint32> v, double d) {
        TDLRecData *r = fx.Store.CreateRecData(NewRecData<TDLRecData>);
        r->SetField(fx.F(0), v ? &*v : nullptr);
        r->SetField(fx.F(1), &d);
        return r;
    };
    EXPECT_EQ(fx.Store.Append(row(3, 0)), 1);
    fx.Store.Append(row(std::nullopt, 0));
    EXPECT_EQ(fx.Store.Append(row(1, 0)), 3);
    const auto order = [&] {
        QStringList items;
        for (int i = 0; i < fx.Store.Count(); ++i) {
            TDLRecData *r = fx.Store.GetItems(i);
            items << (r->GetHasData(fx.F(0)) ? QString::number(BytesToInteger(r->GetRawData(fx.F(0))))
                                             : QStringLiteral("NULL"));
        }
        return items.join(u' ');
    };
    fx.Store.Sort(fx.F(0), true);
    EXPECT_EQ(order(), QStringLiteral("NULL 1 3"));
    fx.Store.Sort(fx.F(0), false);
    EXPECT_EQ(order(), QStringLiteral("3 1 NULL"));
    // Sorting by no field leaves both the order and the remembered sort field as they were.
    fx.Store.Sort(nullptr, true);
    EXPECT_EQ(order(), QStringLiteral("3 1 NULL"));
    EXPECT_EQ(fx.Store.SortField(), fx.F(0));

    // A comparison that is no order (NaN) must not run the sort out of its list.
    for (int i = 0; i < 200; ++i)
        fx.Store.Append(row(i % 7, i % 3 ? std::nan("") : double(i)));
    fx.Store.Sort(fx.F(1), true);
    EXPECT_EQ(fx.Store.Count(), 203);

    struct TCountedRecord : TDLRecData
    {
        // The record keeps a reference to the counter, so the counter must outlive it; here the
        // record is replaced, and thus freed, within the test.
        TCountedRecord(TDLDataSetData *store, int &freed)
            : TDLRecData(store, NewBookmarkData<TBookmarkData>), Freed(freed) {}
        ~TCountedRecord() override { ++Freed; }
        int &Freed;
    };
    int freed = 0;
    // The first call frees an ordinary row, which is not counted. The second replaces the counted
    // record, so freed becomes 1.
    fx.Store.SetItems(0, new TCountedRecord(&fx.Store, freed));
    fx.Store.SetItems(0, row(5, 0));
    EXPECT_EQ(freed, 1);
    EXPECT_THROW(fx.Store.GetItems(fx.Store.Count()), EListError);
    EXPECT_THROW(fx.Store.SetItems(0, nullptr), EAssertionFailed);
}

// Base is the type given by TDLDataSetData and Windowed the one given by TDLBufferedData. In the
// table below they differ only for ftInteger, which the buffered store widens to ftLargeint.
struct TRecordFallbackCase
{
    TFieldType Requested;
    TFieldType Base;
    TFieldType Windowed;
};

TEST(DataSetDataStore, SupportedTypesAndTheirFallbacks)
{
    const TRecordFallbackCase cases[] = {
        {ftSmallint, ftLargeint, ftLargeint}, {ftInteger, ftInteger, ftLargeint},
        {ftAutoInc, ftLargeint, ftLargeint},  {ftFMTBcd, ftFloat, ftFloat},
        {ftFmtMemo, ftBlob, ftBlob},          {ftOraBlob, ftBlob, ftBlob},
        {ftVariant, ftBlob, ftBlob},          {ftOraClob, ftMemo, ftMemo},
        {ftDataSet, ftUnknown, ftUnknown},    {ftIDispatch, ftUnknown, ftUnknown},
        {ftFixedChar, ftWideString, ftWideString}, {ftTimeStamp, ftWideString, ftWideString},
        {ftGuid, ftGuid, ftGuid},             {ftWideMemo, ftWideMemo, ftWideMemo},
    };
    for (const TRecordFallbackCase &c : cases) {
        EXPECT_EQ(TDLDataSetData::DataTypeToSupportedDataType(c.Requested), c.Base) << int(c.Requested);
        EXPECT_EQ(TDLBufferedData::DataTypeToSupportedDataType(c.Requested), c.Windowed) << int(c.Requested);
    }
    TRecordsDataSet dataSet({{QStringLiteral("v"), ftLargeint, 0}});
    // The base store can be constructed, but GetCount has no implementation there and throws,
    // while Append reports failure with -1 instead.
    TDLDataSetData abstractStore(&dataSet);
    EXPECT_THROW(abstractStore.GetCount(), EAbstractError);
    EXPECT_EQ(abstractStore.Append(nullptr), -1);
}

// --- the BLOB cache --------------------------------------------------------------------

// BLOB bytes that take no memory: untouched zero pages behind a raw-data array.
struct TRecordZeroPages
{
    explicit TRecordZeroPages(qsizetype size) : Memory(static_cast<char *>(std::calloc(size, 1))) {}
    ~TRecordZeroPages() { std::free(Memory); }
    // fromRawData does not copy, so the pages must outlive the arrays made here, and size must not
    // exceed what was allocated. That is why the test declares the pages before its records.
    QByteArray Bytes(qsizetype size) const { return QByteArray::fromRawData(Memory, size); }
    char *Memory;
};

constexpr qsizetype RecordMiB = 1024 * 1024;

TEST(DataSetDataBlobCache, TrimDropsTheOldestRecordsOverTheLimit)
{
    const TRecordZeroPages pages(300 * RecordMiB);
    TRecordFixture fx({{QStringLiteral("b"), ftBlob, 0}, {QStringLiteral("m"), ftMemo, 0}});
    // The cache belongs to the thread, not to the fixture. The exact totals checked below hold
    // only if no other live record on this thread has BLOB bytes in it.
    const auto cache = TBlobCache::ForThisThread();
    auto first = fx.New();
    auto second = fx.New();
    first->SetRawData(fx.F(0), pages.Bytes(200 * RecordMiB));
    first->SetHasData(fx.F(0), true);
    second->SetRawData(fx.F(1), pages.Bytes(200 * RecordMiB));
    EXPECT_FALSE(cache->Contains(second.get())) << "memo text does not count";
    // The BLOBs now add up to 200 + 100 = 300 MiB, over the limit, so the older record gives up
    // its bytes. It keeps has-data but loses full-data: the value is known to exist and has to be
    // fetched again.
    second->SetRawData(fx.F(0), pages.Bytes(100 * RecordMiB));
    EXPECT_TRUE(first->GetRawData(fx.F(0)).isEmpty());
    EXPECT_FALSE(first->GetFullData(fx.F(0)));
    EXPECT_TRUE(first->GetHasData(fx.F(0)));
    EXPECT_FALSE(cache->Contains(first.get()));
    EXPECT_EQ(second->GetRawData(fx.F(0)).size(), 100 * RecordMiB);

    // A sum equal to the limit stays; one record over it loses its bytes at once.
    auto exact = fx.New();
    // Together with the 100 MiB of the second record this comes to exactly the limit, so nothing
    // is dropped.
    exact->SetRawData(fx.F(0), pages.Bytes(TBlobCache::Limit - 100 * RecordMiB));
    EXPECT_EQ(second->GetRawData(fx.F(0)).size(), 100 * RecordMiB);
    EXPECT_EQ(cache->TotalBytes(), TBlobCache::Limit);
    auto huge = fx.New();
    // This record exceeds the limit by itself, so dropping the older ones is not enough and it
    // loses its own bytes too, leaving the cache empty.
    huge->SetRawData(fx.F(0), pages.Bytes(TBlobCache::Limit + 1));
    EXPECT_TRUE(huge->GetRawData(fx.F(0)).isEmpty());
    EXPECT_TRUE(second->GetRawData(fx.F(0)).isEmpty());
    EXPECT_EQ(cache->Count(), 0);
    // Freeing a record the cache has already dropped must not subtract its size a second time.
    second.reset();
    EXPECT_EQ(cache->TotalBytes(), 0);
}

} // namespace
