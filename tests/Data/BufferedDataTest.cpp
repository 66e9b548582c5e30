// The windowed record stores: the window step, renumbering and both bookmark kinds.

#include "RecordStoreTestSupport.h"

#include "System/DataCompare.h"
#include "System/Platform/Exception.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <memory>

using namespace RecordStoreTest;

namespace {

// Drives the windowed record stores over a data set of generated rows and checks where windows
// land, how rows are renumbered and how bookmarks find their row again. The fixture joins three
// parts: the data set states the row count and key column, the store asks for a window of rows,
// and the loader fills it and notes the starting row in Offsets. Tests compare Offsets with an
// expected sequence to see when and from where a store loaded. Item numbers start at 0, while
// Index() and the row numbers inside bookmarks start at 1.
template <class TStore>
struct TBufferedFixture
{
    explicit TBufferedFixture(int rows, QList<TTestColumn> columns = {{QStringLiteral("k"), ftLargeint, 0}})
        : DataSet(std::move(columns)), Store(&DataSet), Loader(DataSet)
    {
        // The row count and the key column are set before a test asks for a window. The first
        // column is the key, so a fixture needs at least one column.
        DataSet.RowCount = rows;
        DataSet.Keys = DataSet.Field(0)->FieldName();
        Store.SetOnLoadRecords(Loader.Event());
    }
    // Declared first because the store and the loader are built from it: members are constructed
    // in this order and destroyed in reverse, so the data set outlives both.
    TRecordsDataSet DataSet;
    TStore Store;
    TWindowLoader Loader;
};

using TBufferedEditableFixture = TBufferedFixture<TDLBufferedEditableData>;
using TBufferedReadOnlyFixture = TBufferedFixture<TDLBufferedReadOnlyData>;

// Takes the row number within the whole result, not within the window. The item is dereferenced
// unchecked, so the row must exist. Generated keys equal the row number unless KeyShift is set.
qint64 bufferedKeyAt(TDLBufferedData &store, TField *field, int index)
{
    return BytesToInt64(store.GetItems(index)->GetRawData(field));
}

TEST(BufferedDataWindow, StepPlacesTheWindowByDirection)
{
    TBufferedReadOnlyFixture plain(100000);
    EXPECT_EQ(plain.Store.Offset(), 0);
    EXPECT_EQ(plain.Store.Limit(), 512);
    EXPECT_FALSE(plain.Store.SmartBuffering());
    EXPECT_EQ(plain.Store.LastRecNo(), 0);
    EXPECT_TRUE(plain.Store.EnsureInBuffer(1000));
    // Without smart buffering the window is centred on the wanted row: 1000 - 512 / 2 = 744.
    EXPECT_EQ(plain.Loader.Offsets, QList<qint64>{744});
    EXPECT_EQ(plain.Store.Held(), 512);
    EXPECT_EQ(plain.Store.LastRecNo(), 744 + 512);
    // Item 744 is the first row held, and its Index() is one higher because it counts from 1.
    EXPECT_EQ(plain.Store.GetItems(744)->Index(), 745);
    EXPECT_EQ(bufferedKeyAt(plain.Store, plain.DataSet.Field(0), 1000), 1000);

    TBufferedReadOnlyFixture smart(100000);
    smart.Store.SetSmartBuffering(true);
    for (const qint64 row : {0, 600, 2000, 1990, 1700})
        EXPECT_TRUE(smart.Store.EnsureInBuffer(row)) << row;
    // Row 600 lies in the block right after rows 0 to 511, so the window moves on to 512 without a
    // gap. Row 2000 is beyond the next block and starts its own window. Going back, 1990 is
    // centred (1990 - 256 = 1734), and 1700 then becomes the last row of its window (1700 - 511 =
    // 1189).
    EXPECT_EQ(smart.Loader.Offsets, (QList<qint64>{0, 512, 2000, 1734, 1189}));
    EXPECT_TRUE(smart.Store.IsInBuffer(1700) && !smart.Store.IsInBuffer(1701 + 511));

    TBufferedReadOnlyFixture back(100000);
    back.Store.SetSmartBuffering(true);
    back.Store.EnsureInBuffer(100);
    back.Store.EnsureInBuffer(10);
    // Stepping back from 100 to row 10 would put the start below zero, so it stops at 0.
    EXPECT_EQ(back.Loader.Offsets, (QList<qint64>{100, 0}));

    // Past the end of the result the window stays empty and the row is not held.
    TBufferedReadOnlyFixture shortResult(10);
    EXPECT_FALSE(shortResult.Store.EnsureInBuffer(50));
    EXPECT_EQ(shortResult.Store.GetItems(50), nullptr);
}

TEST(BufferedDataWindow, OffsetAppendInsertAndRenumbering)
{
    TBufferedEditableFixture fx(1000);
    // Written as try and catch rather than EXPECT_THROW because the message is checked too.
    try {
        fx.Store.SetOffset(-1);
        ADD_FAILURE() << "a negative offset was taken";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid offset"));
    }
    fx.Store.EnsureInBuffer(0);
    fx.Store.SetOffset(0);
    EXPECT_EQ(fx.Store.Held(), 512) << "the same offset keeps the rows";
    fx.Store.SetOffset(300);
    EXPECT_EQ(fx.Store.Held(), 0);
    TDLRecData *first = fx.Store.CreateRecData(NewRecData<TDLRecData>);
    // The window is empty but starts at 300, so the first appended row gets number 301.
    EXPECT_EQ(fx.Store.Append(first), 301);
    EXPECT_EQ(first->Index(), 301);

    fx.Store.SetOffset(0);
    fx.Store.EnsureInBuffer(0);
    TDLRecData *inserted = fx.Store.CreateRecData(NewRecData<TDLRecData>);
    // No loaded row has a negative key, so -5 tells the inserted row from its neighbours.
    inserted->SetRawData(fx.DataSet.Field(0), Int64ToBytes(-5));
    inserted->SetHasData(fx.DataSet.Field(0), true);
    fx.Store.Insert(5, inserted);
    EXPECT_EQ(fx.Store.GetItems(5), inserted);
    // Insertion shifts the later rows: the row with key 5 is now item 6 with Index() 7.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(fx.Store.GetItems(i)->Index(), i + 1);
    EXPECT_EQ(bufferedKeyAt(fx.Store, fx.DataSet.Field(0), 6), 5);
    TBookmarkRec rec;
    rec.GetFromPointer(inserted->BookmarkData()->GetBookmark());
    // The bookmark follows the renumbering: item 5 is row number 6.
    EXPECT_EQ(rec.RecNo(), 6u);

    fx.Store.Delete(5);
    EXPECT_EQ(bufferedKeyAt(fx.Store, fx.DataSet.Field(0), 5), 5);
    EXPECT_EQ(fx.Store.GetItems(5)->Index(), 6);

    // Only a result held whole sorts.
    EXPECT_FALSE(fx.Store.Sortable());
    // 512 rows are held out of 1000, so sorting is refused. Lowering RowCount to the held count
    // makes the window the whole result, and the descending sort then puts key 511 first.
    EXPECT_THROW(fx.Store.Sort(fx.DataSet.Field(0), true), EAssertionFailed);
    fx.DataSet.RowCount = fx.Store.Held();
    fx.Store.Sort(fx.DataSet.Field(0), false);
    EXPECT_EQ(bufferedKeyAt(fx.Store, fx.DataSet.Field(0), 0), 511);
}

TEST(BufferedDataReadOnlyBookmark, RowNumberFormAndShortArrays)
{
    TBufferedReadOnlyFixture fx(9);
    const QByteArray tenth = QByteArray::fromHex("0A000000");
    // The four bytes are a little-endian row number counted from 1, so 10 becomes index 9.
    // Decoding ignores the row count; BookmarkValid is what compares against it.
    EXPECT_EQ(fx.Store.GetBookmarkIndex(tenth), 9);
    EXPECT_FALSE(fx.Store.BookmarkValid(tenth)) << "9 rows have no tenth";
    fx.DataSet.RowCount = 10;
    EXPECT_TRUE(fx.Store.BookmarkValid(tenth));
    for (qsizetype n = 0; n < tenth.size(); ++n) {
        EXPECT_EQ(fx.Store.GetBookmarkIndex(tenth.left(n)), -1) << n;
        EXPECT_FALSE(fx.Store.BookmarkValid(tenth.left(n))) << n;
    }
    // Row number 0 has no index, as taking 1 from it overflows. 0x80000001 less 1 is 2147483648,
    // one more than an int holds, while 0x80000000 less 1 just fits.
    EXPECT_THROW(fx.Store.GetBookmarkIndex(QByteArray(4, '\0')), EIntOverflow);
    EXPECT_THROW(fx.Store.GetBookmarkIndex(QByteArray::fromHex("01000080")), ERangeError);
    EXPECT_EQ(fx.Store.GetBookmarkIndex(QByteArray::fromHex("00000080")), 2147483647);

    EXPECT_EQ(fx.Store.CompareBookmarks({}, {}), 0);
    EXPECT_EQ(fx.Store.CompareBookmarks({}, tenth), -1);
    EXPECT_EQ(fx.Store.CompareBookmarks(tenth, {}), 1);
    EXPECT_LT(fx.Store.CompareBookmarks(QByteArray::fromHex("09000000"), tenth), 0);

    fx.Store.EnsureInBuffer(0);
    TDLRecData *row = fx.Store.GetItems(3);
    EXPECT_EQ(row->BookmarkData()->GetBookmark(), QByteArray::fromHex("04000000"));
    EXPECT_THROW(row->BookmarkData()->SetBookmark(QByteArray(3, '\1')), EAssertionFailed);
    EXPECT_THROW(fx.Store.Delete(0), Exception);
}

TEST(BufferedDataEditableBookmark, FindsItsRowByNumberThenByKey)
{
    TBufferedEditableFixture fx(5000);
    fx.Store.EnsureInBuffer(700);
    const QByteArray bookmark = fx.Store.GetItems(700)->BookmarkData()->GetBookmark();
    // Marker, update count 0, row number 701, key length 13, key: marker, 1, 700.
    EXPECT_EQ(bookmark.toHex(' '),
              QByteArray::fromHex("E6A43D08" "00000000" "BD020000" "0D000000"
                                  "E6A43D08" "01" "BC02000000000000")
                  .toHex(' '));
    EXPECT_TRUE(fx.Store.BookmarkValid(bookmark));
    EXPECT_EQ(fx.Store.GetBookmarkIndex(bookmark), 700);

    // A row was inserted before it: after the update the key finds it one row on,
    // outside the window at that.
    fx.Store.RecordUpdated();
    fx.Loader.KeyShift = -1;
    // Moving the window away drops the held rows, so the key has to be looked up through fresh
    // loads.
    fx.Store.SetOffset(3000);
    EXPECT_EQ(fx.Store.GetBookmarkIndex(bookmark), 701);
    EXPECT_EQ(fx.Store.LastBookmarkIndex(), 701);
    // Made after the update, it resolves by its row number.
    const QByteArray fresh = fx.Store.GetItems(701)->BookmarkData()->GetBookmark();
    // Counted after the fresh bookmark was made, so a load caused by resolving it would show.
    const int loads = int(fx.Loader.Offsets.size());
    fx.Store.SetOffset(3000);
    EXPECT_EQ(fx.Store.GetBookmarkIndex(fresh), 701);
    EXPECT_EQ(fx.Loader.Offsets.size(), loads) << "the row number needs no load";

    // A key no row has.
    TBookmarkRec missing;
    missing.Encode(0, 1, QByteArray::fromHex("E6A43D08" "01" "FFFFFFFFFFFFFF7F"));
    EXPECT_EQ(fx.Store.GetBookmarkIndex(missing.Data()), -1);
}

// Every cut of an editable bookmark, and random arrays through both stores' decoders:
// short input is refused without reading past its end (the ASan pass runs it).
TEST(BufferedDataEditableBookmark, ShortAndRandomArraysAreInvalid)
{
    TBufferedEditableFixture editable(20);
    TBufferedReadOnlyFixture readOnly(20);
    editable.Store.EnsureInBuffer(0);
    const QByteArray bookmark = editable.Store.GetItems(4)->BookmarkData()->GetBookmark();
    ASSERT_TRUE(bookmark.startsWith(QByteArray::fromHex("E6A43D08")));
    for (qsizetype n = 0; n < bookmark.size(); ++n) {
        const QByteArray cut = bookmark.left(n);
        EXPECT_FALSE(editable.Store.BookmarkValid(cut)) << n;
        EXPECT_EQ(editable.Store.GetBookmarkIndex(cut), -1) << n;
        // The setters get the damaged bytes as well. They act on row 0, so the bookmark of row 4
        // must still resolve after the loop.
        editable.Store.GetItems(0)->BookmarkData()->SetBookmarkData(cut);
        editable.Store.GetItems(0)->BookmarkData()->SetBookmark(cut);
    }
    EXPECT_EQ(editable.Store.GetBookmarkIndex(bookmark), 4);

    // The fixed seed repeats the same arrays on each run.
    QRandomGenerator random(2727);
    for (int i = 0; i < 3000; ++i) {
        QByteArray bytes(random.bounded(41), Qt::Uninitialized);
        for (char &b : bytes)
            b = char(random.bounded(256));
        // Purely random bytes would hardly ever begin with the marker. About half of the longer
        // arrays therefore get a real one and a key length from -2 to 29, which may be negative or
        // exceed the bytes that follow.
        if (bytes.size() >= 16 && random.bounded(2) == 0) {
            bytes.replace(0, 4, QByteArray::fromHex("E6A43D08"));
            bytes.replace(12, 4, IntegerToBytes(random.bounded(-2, 30)));
        }
        const bool valid = editable.Store.BookmarkValid(bytes);
        const int index = editable.Store.GetBookmarkIndex(bytes);
        // One direction only: an invalid bookmark must not resolve, but a valid one may still find
        // no row.
        EXPECT_TRUE(valid || index == -1);
        editable.Store.CompareBookmarks(bytes, bookmark);
        TBookmarkRec rec;
        rec.GetFromPointer(bytes);
        EXPECT_LE(rec.Data().size(), bytes.size());
        try {
            // Under four bytes the answer may be -1; from four bytes on it is an index or one of
            // the two range exceptions.
            EXPECT_GE(readOnly.Store.GetBookmarkIndex(bytes), bytes.size() < 4 ? -1 : 0);
        } catch (const EIntOverflow &) {
        } catch (const ERangeError &) {
        }
        readOnly.Store.BookmarkValid(bytes);
        readOnly.Store.CompareBookmarks(bytes, bookmark);
    }
}

TEST(BufferedDataEditableBookmark, KeysThatShareAPrefixCompareUnequal)
{
    TBufferedEditableFixture fx(10);
    TBookmarkRec shorter;
    TBookmarkRec longer;
    shorter.Encode(1, 1, QByteArray::fromHex("0102"));
    longer.Encode(2, 1, QByteArray::fromHex("010203"));
    // Checked in both directions, since a comparison limited to the shared bytes would call the
    // two equal.
    EXPECT_LT(fx.Store.CompareBookmarks(shorter.Data(), longer.Data()), 0);
    EXPECT_GT(fx.Store.CompareBookmarks(longer.Data(), shorter.Data()), 0);
    TBookmarkRec ab;
    TBookmarkRec abc;
    ab.Encode(1, 1, QByteArray("ab"));
    abc.Encode(2, 1, QByteArray("abc"));
    EXPECT_NE(ab.CompareTo(abc), 0);
    TBookmarkRec sameKey;
    sameKey.Encode(5, 9, QByteArray("ab"));
    EXPECT_EQ(ab.CompareTo(sameKey), 0) << "under different update counts the key decides";
}

// Key values carry no length: two-column BLOB keys that concatenate alike match each
// other. The layout is fixed, so this stays; the test keeps it in view.
TEST(BufferedDataEditableBookmark, MultiColumnKeysThatConcatenateAlikeStillMatch)
{
    TBufferedEditableFixture fx(0, {{QStringLiteral("a"), ftBlob, 0}, {QStringLiteral("b"), ftBlob, 0}});
    fx.DataSet.Keys = QStringLiteral("a;\"b\"");
    const auto row = [&](const char *a, const char *b) {
        TDLRecData *r = fx.Store.CreateRecData(NewRecData<TDLRecData>);
        r->SetRawData(fx.DataSet.Field(0), QByteArray::fromHex(a));
        r->SetHasData(fx.DataSet.Field(0), true);
        r->SetRawData(fx.DataSet.Field(1), QByteArray::fromHex(b));
        r->SetHasData(fx.DataSet.Field(1), true);
        // These rows are not added to the store, so the caller owns them.
        return std::unique_ptr<TDLRecData>(r);
    };
    const auto first = row("AA", "01BB");
    const auto second = row("AA01", "BB");
    // AA + 01BB and AA01 + BB both run together as AA01BB, and they stay alike with a 01 byte
    // before each value. AA + BB lacks the middle byte and differs.
    EXPECT_EQ(fx.Store.KeyValueOf(first.get()), fx.Store.KeyValueOf(second.get()));
    EXPECT_NE(fx.Store.KeyValueOf(first.get()), fx.Store.KeyValueOf(row("AA", "BB").get()));
}

} // namespace
