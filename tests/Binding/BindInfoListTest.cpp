/*
 * Checks the table that holds binding records by source object. A record goes into a bucket
 * computed from the source's address, and lookups by source and property name answer the newest
 * record first. The table owns its records and deletes them on removal, but a pin delays the
 * deletion until the last pin is gone.
 */
#include "QtPrinters.h"
#include "Binding/Base.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <cstdint>

using namespace Jorv::Binding;

namespace {

// Keeps the order of the list, so the comparisons check order as well as content.
QStringList BindInfoNames(const TSourceBindInfoList &list)
{
    QStringList names;
    for (qsizetype i = 0; i < list.Count(); ++i)
        names.append(list.Items(i)->SourcePropertyName());
    return names;
}

TEST(BindInfoListTest, FilterAndFindFirstAnswerTheLatestRecordsOfTheSource)
{
    QObject source;
    QObject other;
    TBindInfoList table;
    for (const char *name : {"Caption", "Width", "caption", ""})
        table.Add(new TSourceBindInfo(&source, QString::fromLatin1(name)));
    table.Add(new TSourceBindInfo(&other, QStringLiteral("Caption")));

    EXPECT_EQ(BindInfoNames(*table.Filter(&source, QStringLiteral("CAPTION"))),
              QStringList({"caption", "Caption"}));
    // A null name matches every record of the source and still leaves out those of other.
    EXPECT_EQ(BindInfoNames(*table.Filter(&source, QString())),
              QStringList({"", "caption", "Width", "Caption"}));
    EXPECT_TRUE(table.Filter(&source, QStringLiteral("Height"))->IsEmpty());

    EXPECT_EQ(table.FindFirst(&source, QStringLiteral("Caption"))->SourcePropertyName(), "caption");
    EXPECT_EQ(table.FindFirst(&source, QString())->SourcePropertyName(), "");
    EXPECT_EQ(table.FindFirst(&other, QStringLiteral("Width")), nullptr);
    EXPECT_EQ(table.Count(), 5);
}

TEST(BindInfoListTest, RemovalSparesAPinnedRecordUntilItsLastPinGoes)
{
    QObject source;
    TBindInfoList table;
    auto *info = new TSourceBindInfo(&source, QStringLiteral("Caption"));
    table.Add(info);
    QPointer<TSourceBindInfo> alive = info;
    {
        TBindInfoPin outer(info);
        {
            TBindInfoPin inner(info);
            // Empties the table at once, but the pinned record is merely marked as retired and
            // stays alive.
            table.RemoveReference(&source);
            EXPECT_EQ(table.Count(), 0);
            EXPECT_TRUE(info->IsRetired());
        }
        // The inner pin is gone, the outer one still holds.
        EXPECT_TRUE(alive);
    }
    EXPECT_FALSE(alive);

    // An unpinned record goes at once; one that is only extracted stays.
    auto *removed = new TSourceBindInfo(&source, QStringLiteral("Width"));
    auto *extracted = new TSourceBindInfo(&source, QStringLiteral("Height"));
    table.Add(removed);
    table.Add(extracted);
    alive = removed;
    EXPECT_EQ(table.Remove(removed), 0);
    EXPECT_FALSE(alive);
    // Extract hands the record back to the caller, who then has to delete it.
    EXPECT_EQ(table.Extract(extracted), extracted);
    EXPECT_EQ(table.Count(), 0);
    delete extracted;
}

TEST(BindInfoListTest, RecordsLiveInTheBucketOfBitsFourToElevenOfTheSourceAddress)
{
    // 0x12ABCD0 shifted right by 4 is 0x12ABCD, and its low eight bits are 0xCD.
    EXPECT_EQ(TSourceBindInfo::HashOf(reinterpret_cast<QObject *>(std::uintptr_t(0x12ABCD0))), 0xCD);
    QObject source;
    TBindInfoList table;
    table.Add(new TSourceBindInfo(&source, QStringLiteral("Caption")));
    const int bucket = int((reinterpret_cast<std::uintptr_t>(&source) >> 4) & 0xFF);
    EXPECT_EQ(table.Bucket(bucket).Count(), 1);
}

} // namespace
