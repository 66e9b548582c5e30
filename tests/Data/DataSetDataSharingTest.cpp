// A record that shows another's values without copying them: whatever happens to
// either record, the one that shares reads what a copy made by Assign at that moment
// would read, and the shared record is never changed through it.

#include "RecordStoreTestSupport.h"

#include "Data/ListData.h"
#include "System/Platform/Stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace RecordStoreTest;

namespace {

// A bookmark that can be made new, so that records of the store can be recycled.
class TSharingBookmark : public TBookmarkData
{
public:
    using TBookmarkData::TBookmarkData;
    bool Recycle() override { return true; }
};

class TSharingStore : public TDLListData
{
public:
    using TDLListData::TDLListData;
    TDLRecData *CreateRecData(TDLRecDataClass RecDataClass) override
    {
        return RecDataClass(this, NewBookmarkData<TSharingBookmark>);
    }
};

struct TSharingFixture
{
    TSharingFixture()
        : DataSet({{QStringLiteral("n"), ftLargeint, 0},
                   {QStringLiteral("s"), ftWideString, 20},
                   {QStringLiteral("b"), ftBlob, 0}}),
          Store(&DataSet)
    {}
    std::unique_ptr<TDLRecData> New()
    {
        return std::unique_ptr<TDLRecData>(Store.CreateRecData(NewRecData<TDLRecData>));
    }
    // A stored row: n = 7, s NULL, b = three bytes. Loaded, as a loader writes a row
    // (SetData, values held in the record's slots), with s a text of twelve units.
    std::unique_ptr<TDLRecData> Row(bool Loaded = false)
    {
        auto row = New();
        const qint64 n = 7;
        if (Loaded) {
            row->SetData(F(0), &n, sizeof n);
            row->SetHasData(F(0), true);
            const QByteArray s = QStringLiteral("twelve units").toUtf8();
            QByteArray wide;
            for (char c : s)
                wide.append(c).append('\0');
            row->SetData(F(1), wide.constData(), int(wide.size()));
            row->SetHasData(F(1), true);
        } else {
            row->SetField(F(0), &n);
        }
        row->SetRawData(F(2), QByteArrayLiteral("abc"));
        row->SetHasData(F(2), true);
        row->ClearModifiedFlag();
        return row;
    }
    TField *F(int i) const { return DataSet.Field(i); }

    TRecordsDataSet DataSet;
    TSharingStore Store;
};

// Everything a record holds of its fields, flags included.
QByteArray SharingStreamForm(const TDLRecData &Record)
{
    TMemoryStream stream;
    Record.SaveToStream(stream);
    stream.SetPosition(0);
    QByteArray bytes(int(stream.Size()), '\0');
    stream.ReadBuffer(bytes.data(), int(bytes.size()));
    return bytes;
}

struct TSharingCase
{
    const char *Name;
    // What happens after the sharing began; Row may be reset to end the row.
    std::function<void(TSharingFixture &, std::unique_ptr<TDLRecData> &Row, TDLRecData &Sharer)> Act;
    // What the row holds after Act as a stream form, or null when Act ended it.
    const char *RowAfter;
    // The sharer: true when it is expected to hold what it held at the start.
    bool SharerKeepsStart;
};

const QByteArray SharingNHex = QByteArrayLiteral("0700000000000000");

} // namespace

TEST(DataSetDataSharing, EitherRecordChangingLeavesTheOtherAsACopyWouldBe)
{
    const TSharingCase cases[] = {
        {"row rewritten", [](TSharingFixture &f, auto &row, TDLRecData &) {
             const qint64 n = 8;
             row->SetField(f.F(0), &n);
         }, "row", true},
        {"row's blobs discarded",
         [](TSharingFixture &, auto &row, TDLRecData &) { row->DiscardBlobs(); }, "row", true},
        {"row recycled", [](TSharingFixture &, auto &row, TDLRecData &) { EXPECT_TRUE(row->Recycle()); },
         "row", true},
        {"row freed", [](TSharingFixture &, auto &row, TDLRecData &) { row.reset(); }, nullptr, true},
        {"sharer edited", [](TSharingFixture &f, auto &, TDLRecData &sharer) {
             sharer.ClearModifiedFlag();
             sharer.SetText(f.F(1), QStringLiteral("edited"));
         }, "start", false},
        {"sharer initialised", [](TSharingFixture &, auto &, TDLRecData &sharer) { sharer.Init(); },
         "start", false},
    };
    for (const bool loaded : {false, true})
    for (const TSharingCase &c : cases) {
        SCOPED_TRACE(c.Name);
        SCOPED_TRACE(loaded ? "loaded" : "set");
        TSharingFixture f;
        auto row = f.Row(loaded);
        const QByteArray rowStart = SharingStreamForm(*row);
        auto copy = f.New();
        copy->Assign(*row);
        const QByteArray copyStart = SharingStreamForm(*copy);
        auto sharer = f.New();
        auto second = f.New();
        sharer->ShareValues(*row);
        second->ShareValues(*row);
        ASSERT_TRUE(sharer->SharesValues());
        EXPECT_EQ(SharingStreamForm(*sharer), copyStart);
        EXPECT_EQ(sharer->GetRawData(f.F(0)).toHex(), SharingNHex);

        // What the same action does to a row whose copy was taken by Assign.
        auto oracleRow = f.Row(loaded);
        auto oracleCopy = f.New();
        oracleCopy->Assign(*oracleRow);
        c.Act(f, oracleRow, *oracleCopy);

        c.Act(f, row, *sharer);
        EXPECT_FALSE(sharer->SharesValues() && !c.SharerKeepsStart);
        EXPECT_EQ(SharingStreamForm(*sharer), SharingStreamForm(*oracleCopy));
        if (c.SharerKeepsStart)
            EXPECT_EQ(SharingStreamForm(*sharer), copyStart);
        EXPECT_EQ(SharingStreamForm(*second), copyStart);
        if (c.RowAfter) {
            EXPECT_EQ(SharingStreamForm(*row), SharingStreamForm(*oracleRow));
            if (QByteArray(c.RowAfter) == "start")
                EXPECT_EQ(SharingStreamForm(*row), rowStart);
        }
        second.reset();
        sharer.reset();
        // The row outlives its sharers and may be shared again.
        if (row) {
            auto again = f.New();
            again->ShareValues(*row);
            EXPECT_EQ(SharingStreamForm(*again), [&] {
                auto fresh = f.New();
                fresh->Assign(*row);
                return SharingStreamForm(*fresh);
            }());
        }
    }
}

TEST(DataSetDataSharing, ASharerMovesFromRowToRowAndSharesNoSharer)
{
    TSharingFixture f;
    auto first = f.Row();
    auto next = f.Row();
    const qint64 n = 9;
    next->SetField(f.F(0), &n);
    auto sharer = f.New();
    sharer->ShareValues(*first);
    sharer->ShareValues(*next);
    EXPECT_EQ(sharer->GetRawData(f.F(0)).toHex(), QByteArrayLiteral("0900000000000000"));
    // The first row no longer has it among its sharers: freeing it leaves the sharer be.
    first.reset();
    EXPECT_TRUE(sharer->SharesValues());
    // A record that shares is copied, not shared, by a third.
    auto third = f.New();
    third->ShareValues(*sharer);
    EXPECT_FALSE(third->SharesValues());
    EXPECT_EQ(SharingStreamForm(*third), SharingStreamForm(*sharer));
    next.reset();
    EXPECT_FALSE(sharer->SharesValues());
    EXPECT_EQ(sharer->GetRawData(f.F(0)).toHex(), QByteArrayLiteral("0900000000000000"));
    EXPECT_EQ(sharer->GetRawData(f.F(2)), QByteArrayLiteral("abc"));
}

// Values a loader writes live in the record up to a size and in an array beyond it; each
// reads back the same through every reader, and through records that copy or share it.
TEST(DataSetDataSharing, LoadedValuesReadBackWhateverTheirSize)
{
    for (const int size : {1, 8, 23, 24, 25, 40}) {
        SCOPED_TRACE(size);
        TSharingFixture f;
        QByteArray bytes;
        for (int i = 0; i < size; ++i)
            bytes.append(char(i % 2 ? '\0' : 'a' + i % 26));
        auto row = f.New();
        row->SetData(f.F(1), bytes.constData(), int(bytes.size()));
        row->SetHasData(f.F(1), true);
        EXPECT_TRUE(row->GetFullData(f.F(1)));
        auto copy = f.New();
        copy->Assign(*row);
        auto sharer = f.New();
        sharer->ShareValues(*row);
        char16_t text[21] = {};
        EXPECT_TRUE(sharer->GetField(f.F(1), text));
        QByteArray letters = bytes;
        letters.replace('\0', "");
        EXPECT_EQ(QString::fromUtf16(text), QString::fromLatin1(letters).left(std::min(size / 2, 20)));
        EXPECT_EQ(SharingStreamForm(*sharer), SharingStreamForm(*copy));
        EXPECT_EQ(copy->GetRawData(f.F(1)).toHex(), bytes.toHex());
        // Written again after its bytes were handed out as an array: the array handed out
        // keeps the old value.
        const QByteArray handedOut = row->GetRawData(f.F(1));
        const qint64 n = 5;
        row->SetData(f.F(1), &n, sizeof n);
        EXPECT_EQ(handedOut, copy->GetRawData(f.F(1)));
        EXPECT_EQ(sharer->GetRawData(f.F(1)), copy->GetRawData(f.F(1)));
        EXPECT_EQ(row->GetRawData(f.F(1)).toHex(), QByteArrayLiteral("0500000000000000"));
        EXPECT_TRUE(row->Recycle());
        EXPECT_TRUE(row->GetRawData(f.F(1)).isNull());
        row->SetRawData(f.F(1), bytes);
        EXPECT_EQ(row->GetRawData(f.F(1)), bytes);
    }
}
