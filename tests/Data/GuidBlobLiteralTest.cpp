#include "QtPrinters.h"

#include "Data/SQLLiterals.h"
#include "SQLiteOracle.h"
#include "System/Platform/Guid.h"

#include <gtest/gtest.h>

namespace {

// SQLite reads the literal back into the bytes of the GUID record, and those bytes give
// the GUID again.
TEST(GuidBlobLiteralTest, SQLiteReadsTheRecordBytesBack)
{
    SQLiteOracle sqlite;
    for (const char *text :
         {"{00112233-4455-6677-8899-AABBCCDDEEFF}", "{FFEEDDCC-BBAA-9988-7766-554433221100}"}) {
        const QUuid guid(QString::fromLatin1(text));
        const auto stored
            = sqlite.Query(QStringLiteral("select ") + Jorv::Data::GuidToBlobLiteral(guid));
        ASSERT_TRUE(stored.has_value()) << sqlite.LastError().toStdString();
        EXPECT_EQ(stored->Blob, Jorv::System::GuidToRecordBytes(guid)) << text;
        EXPECT_EQ(Jorv::System::RecordBytesToGuid(stored->Blob), guid) << text;
    }
}

} // namespace
