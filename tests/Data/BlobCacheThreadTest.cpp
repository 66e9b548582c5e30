// Each thread's BLOB cache trims only the rows of that thread's datasets; a record may
// still be freed on another thread than the one that registered it.

#include "RecordStoreTestSupport.h"

#include "Data/ListData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>

using namespace RecordStoreTest;

namespace {

class TBlobThreadStore : public TDLListData
{
public:
    using TDLListData::TDLListData;
    TDLRecData *CreateRecData(TDLRecDataClass RecDataClass) override
    {
        return RecDataClass(this, NewBookmarkData<TBookmarkData>);
    }
};

constexpr qsizetype BlobThreadMiB = 1024 * 1024;

TEST(BlobCacheThread, TrimOnOneThreadNeverTouchesAnotherThreadsRecords)
{
    // Zero pages behind raw-data arrays: the sizes count, the memory is never touched.
    char *pages = static_cast<char *>(std::calloc(200 * BlobThreadMiB, 1));
    ASSERT_NE(pages, nullptr);
    TRecordsDataSet firstDataSet({{QStringLiteral("b"), ftBlob, 0}});
    TBlobThreadStore firstStore(&firstDataSet);
    std::unique_ptr<TDLRecData> firstRecord(firstStore.CreateRecData(NewRecData<TDLRecData>));
    firstRecord->SetRawData(firstDataSet.Field(0), QByteArray::fromRawData(pages, 200 * BlobThreadMiB));

    std::thread other([&] {
        TRecordsDataSet secondDataSet({{QStringLiteral("b"), ftBlob, 0}});
        TBlobThreadStore secondStore(&secondDataSet);
        std::unique_ptr<TDLRecData> record(secondStore.CreateRecData(NewRecData<TDLRecData>));
        record->SetRawData(secondDataSet.Field(0), QByteArray::fromRawData(pages, 100 * BlobThreadMiB));
        EXPECT_EQ(record->GetRawData(secondDataSet.Field(0)).size(), 100 * BlobThreadMiB);
        EXPECT_EQ(TBlobCache::ForThisThread()->TotalBytes(), 100 * BlobThreadMiB);
        // A 200 MiB row of this thread pushes this thread's own row out.
        std::unique_ptr<TDLRecData> more(secondStore.CreateRecData(NewRecData<TDLRecData>));
        more->SetRawData(secondDataSet.Field(0), QByteArray::fromRawData(pages, 200 * BlobThreadMiB));
        EXPECT_TRUE(record->GetRawData(secondDataSet.Field(0)).isEmpty());
    });
    other.join();
    EXPECT_EQ(firstRecord->GetRawData(firstDataSet.Field(0)).size(), 200 * BlobThreadMiB)
        << "another thread's trim took this thread's BLOB";

    // Registered here, freed on another thread: it leaves this thread's cache.
    const auto cache = TBlobCache::ForThisThread();
    std::thread([&] { firstRecord.reset(); }).join();
    EXPECT_EQ(cache->TotalBytes(), 0);
    EXPECT_EQ(cache->Count(), 0);
    std::free(pages);
}

} // namespace
