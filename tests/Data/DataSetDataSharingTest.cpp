// A record that shows another's values without copying them: whatever happens to
// either record, the one that shares reads what a copy made by Assign at that moment
// would read, and the shared record is never changed through it.

#include "RecordStoreTestSupport.h"

#include "Data/ListData.h"
#include "System/Platform/Stream.h"

#include <gtest/gtest.h>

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
    // A stored row: n = 7, s NULL, b = three bytes.
    std::unique_ptr<TDLRecData> Row()
    {
        auto row = New();
        const qint64 n = 7;
        row->SetField(F(0), &n);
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
    for (const TSharingCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TSharingFixture f;
        auto row = f.Row();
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
        auto oracleRow = f.Row();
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
