/*
 * Checks how TDLBlobStream reads a BLOB or memo field and how written bytes get back into the
 * record. The fixture posts one row with "old" in b, so a test that writes has to call Edit first.
 * Written bytes stay in the stream until its destructor stores them, which is why streams are
 * closed in inner blocks before the field is compared.
 */
#include "QtPrinters.h"

#include "DLFieldsTestSupport.h"
#include "Data/Blobs.h"
#include "System/AppException.h"
#include "System/PlatformTestDataSet.h"
#include "System/Platform/Exception.h"

#include <gtest/gtest.h>

using namespace DLFieldsTest;
using namespace Qt::StringLiterals;

namespace {

class DLBlobStream : public testing::Test
{
protected:
    void SetUp() override
    {
        Blob = DataSet.Add<TBlobField>(u"b"_s, ftBlob);
        Memo = DataSet.Add<TBlobField>(u"m"_s, ftMemo);
        DataSet.Open();
        DataSet.Append();
        Blob->SetAsBytes(QByteArray("old"));
        DataSet.Post();
    }

    // An empty result means that nothing was thrown; an exception of another type passes through
    // and fails the test.
    static QString RaisedBy(const std::function<void()> &action)
    {
        try {
            action();
        } catch (const Jorv::System::Exception &error) {
            return error.Message();
        }
        return QString();
    }

    TListDataSet DataSet;
    TBlobField *Blob = nullptr;
    TBlobField *Memo = nullptr;
};

TEST_F(DLBlobStream, WritingNeedsAnEditableFieldInAnEditState)
{
    EXPECT_EQ(RaisedBy([&] { TDLBlobStream(Blob, bmWrite); }), u"Not editing "_s);
    EXPECT_EQ(RaisedBy([&] { TDLBlobStream(Blob, bmReadWrite); }), u"Not editing "_s);
    TDLBlobStream reader(Blob, bmRead);
    EXPECT_EQ(reader.ReadRest(), QByteArray("old"));

    Blob->SetDisplayLabel(u"Picture"_s);
    Blob->SetReadOnly(true);
    // In edit state the field's own read-only flag is what is left to refuse the stream.
    DataSet.Edit();
    EXPECT_EQ(RaisedBy([&] { TDLBlobStream(Blob, bmWrite); }), u"Field is ReadOnly Picture"_s);

    // A BLOB field of another dataset class is refused even for reading.
    PlatformTest::TTestRowsDataSet other({{u"b"_s, ftBlob, 0}}, {{Variant::Null()}});
    other.Open();
    EXPECT_THROW(TDLBlobStream(qobject_cast<TBlobField *>(other.Fields()[0]), bmRead),
                 EInvalidCast);
}

TEST_F(DLBlobStream, WrittenBytesReachTheRecordWhenTheStreamGoes)
{
    DataSet.Edit();
    {
        TDLBlobStream stream(Blob, bmWrite);
        // Opened for writing, the value is at once an empty BLOB, not null.
        EXPECT_FALSE(Blob->IsNull());
        EXPECT_EQ(Blob->AsBytes(), QByteArray());
        // The length is passed because the data begins with a zero byte.
        stream.WriteBuffer("\x00\x01new", 5);
        EXPECT_EQ(Blob->AsBytes(), QByteArray());
    }
    EXPECT_EQ(Blob->AsBytes(), QByteArray("\x00\x01new", 5));
    {
        TDLBlobStream stream(Blob, bmReadWrite);
        // This mode starts from the stored bytes, so writing at the end gives 5 + 1 = 6.
        stream.Seek(0, soEnd);
        stream.WriteBuffer("!", 1);
    }
    DataSet.Post();
    DataSet.First();
    EXPECT_EQ(Blob->AsBytes(), QByteArray("\x00\x01new!", 6));

    DataSet.Edit();
    { TDLBlobStream opened(Blob, bmWrite); }
    DataSet.Post();
    EXPECT_FALSE(Blob->IsNull());
    EXPECT_EQ(Blob->AsBytes(), QByteArray());
}

TEST_F(DLBlobStream, MemosGrowInSmallSteps)
{
    DataSet.Edit();
    TDLBlobStream memo(Memo, bmWrite);
    memo.WriteBuffer("x", 1);
    EXPECT_EQ(memo.Capacity(), 64);
    // 1 + 64 = 65 bytes no longer fit into 64, so the capacity goes to 128.
    memo.WriteBuffer(QByteArray(64, 'y').constData(), 64);
    EXPECT_EQ(memo.Capacity(), 128);
    TDLBlobStream blob(Blob, bmWrite);
    blob.WriteBuffer("x", 1);
    EXPECT_GT(blob.Capacity(), 128);
}

TEST(DLBlobStreamWriteBack, AFailedWriteBackIsReportedAndTheStreamEnds)
{
    QStringList reported;
    Jorv::System::SetAppExceptionHandler([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const Jorv::System::Exception &e) {
            reported.append(e.Message());
        }
    });
    auto dataSet = std::make_unique<TListDataSet>();
    auto *blob = dataSet->Add<TBlobField>(u"b"_s, ftBlob);
    dataSet->Open();
    dataSet->Append();
    auto stream = std::make_unique<TDLBlobStream>(blob, bmWrite);
    stream->WriteBuffer("lost", 4);
    // The dataset goes first, so the stream's destructor has no record left to write to; the error
    // must reach the handler and not leave the destructor.
    dataSet.reset();
    EXPECT_NO_THROW(stream.reset());
    // The handler refers to the local list, so it is removed before the list goes.
    Jorv::System::SetAppExceptionHandler({});
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains(u"is lost"_s)) << qPrintable(reported[0]);
}

} // namespace
