#include "QtPrinters.h"

#include "System/GUIDVariant.h"
#include "System/Platform/Exception.h"

#include <gtest/gtest.h>

namespace Jorv::System::Tests {

namespace {

const QUuid GuidVariantSample(QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}"));

} // namespace

TEST(GUIDVariantTypeTest, CastsFromTheBracedTextAndBackToUpperCaseText)
{
    Variant guid;
    GUIDVariantType.Cast(guid, Variant(QStringLiteral("{00112233-4455-6677-8899-aabbccddeeff}")));
    ASSERT_EQ(guid.Type(), GUIDVariantType.VarType());
    EXPECT_EQ(guid.AsGuid(), GuidVariantSample);

    Variant text;
    GUIDVariantType.CastTo(text, guid, varString);
    EXPECT_EQ(text.Type(), varString);
    EXPECT_EQ(text.AsString(), QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}"));

    // A GUID variant cast again stays the same GUID; a text that is no GUID, in the
    // unbraced form too, raises the conversion error.
    Variant again;
    GUIDVariantType.Cast(again, guid);
    EXPECT_EQ(again.AsGuid(), GuidVariantSample);
    for (const Variant &noGuid :
         {Variant(QStringLiteral("00112233-4455-6677-8899-AABBCCDDEEFF")), Variant(42)})
        EXPECT_THROW(GUIDVariantType.Cast(again, noGuid), EConvertError)
            << noGuid.AsString().toStdString();
    // The text of a GUID is no number.
    EXPECT_THROW(GUIDVariantType.CastTo(text, guid, varInteger), EConvertError);
    // A source of another kind converts by the variant's own rules.
    GUIDVariantType.CastTo(text, Variant(7), varString);
    EXPECT_EQ(text.AsString(), QStringLiteral("7"));
}

TEST(GUIDVariantTypeTest, ComparesTheRecordBytesAndOnlyGuids)
{
    // Data1 is little-endian in the record: 01000000 starts with the byte 00, 00000001
    // with the byte 01, so the text order and the byte order disagree here.
    const Variant high(QUuid(QStringLiteral("{00000001-0000-0000-0000-000000000000}")));
    const Variant low(QUuid(QStringLiteral("{01000000-0000-0000-0000-000000000000}")));
    EXPECT_EQ(GUIDVariantType.Compare(low, high), vrLessThan);
    EXPECT_EQ(GUIDVariantType.Compare(high, low), vrGreaterThan);
    EXPECT_EQ(GUIDVariantType.Compare(high, high), vrEqual);
    EXPECT_THROW(GUIDVariantType.Compare(high, Variant(high.AsString())), EInvalidCast);

    Variant copy;
    GUIDVariantType.Copy(copy, low, false);
    EXPECT_EQ(copy.Type(), varGuid);
    EXPECT_EQ(GUIDVariantType.Compare(copy, low), vrEqual);
    GUIDVariantType.Clear(copy);
    EXPECT_TRUE(copy.IsEmpty());
}

} // namespace Jorv::System::Tests
