#include "Data/SQLite3/Extensions.h"
#include "System/JSONSerialization.h"
#include "System/Platform/Exception.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace Jorv::SQLite3;
using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<TSQLiteExtension> ExtensionsTestItem(const QString &File, const QString &Entry,
                                                     bool Auto)
{
    auto extension = std::make_unique<TSQLiteExtension>();
    extension->SetFileName(File);
    extension->SetEntryPoint(Entry);
    extension->SetAuto(Auto);
    return extension;
}

// file|entry point|auto, one line per item.
QStringList ExtensionsTestLines(const TExtensionList &List)
{
    QStringList lines;
    for (qsizetype i = 0; i < List.Count(); ++i) {
        const TSQLiteExtension *item = List.Items(i);
        lines.append(item->FileName() + u'|' + item->EntryPoint() + u'|'
                     + (item->Auto() ? u"auto"_s : u"manual"_s));
    }
    return lines;
}

void ExtensionsTestFill(TExtensionList &List)
{
    static int address = 0;
    const auto add = [&List](std::unique_ptr<TSQLiteExtension> Item) {
        Item->ExtensionHandle = &address;
        Item->EntryPointAddr = &address;
        List.Add(Item);
    };
    add(ExtensionsTestItem(u"/usr/lib/a.so"_s, u"a_init"_s, true));
    add(ExtensionsTestItem(u"/usr/lib/b.so"_s, QString(), false));
    add(ExtensionsTestItem(u"/usr/lib/a.so"_s, u"a_init"_s, false));
}

} // namespace

TEST(ExtensionListTest, AssignCopiesFilesEntryPointsAndAutoButNoHandles)
{
    TExtensionList source;
    ExtensionsTestFill(source);
    TExtensionList target;
    auto stale = ExtensionsTestItem(u"/old.so"_s, QString(), false);
    target.Add(stale);
    target.Assign(source);
    EXPECT_EQ(ExtensionsTestLines(target), ExtensionsTestLines(source));
    ASSERT_EQ(target.Count(), 3);
    for (qsizetype i = 0; i < target.Count(); ++i) {
        EXPECT_NE(target.Items(i), source.Items(i));
        EXPECT_EQ(target.Items(i)->ExtensionHandle, nullptr);
        EXPECT_EQ(target.Items(i)->EntryPointAddr, nullptr);
    }
}

TEST(ExtensionListTest, FindsByEntryPointAddressAndDeletes)
{
    int first = 0;
    int second = 0;
    TExtensionList list;
    auto a = ExtensionsTestItem(u"a.so"_s, QString(), true);
    a->EntryPointAddr = &first;
    auto b = ExtensionsTestItem(u"b.so"_s, QString(), true);
    b->EntryPointAddr = &second;
    list.Add(a);
    list.Add(b);
    EXPECT_EQ(list.FindByEntryPointAddr(&second), list.Items(1));
    EXPECT_EQ(list.FindByEntryPointAddr(&list), nullptr);
    list.Delete(0);
    EXPECT_EQ(ExtensionsTestLines(list), QStringList{u"b.so||auto"_s});
    EXPECT_EQ(list.FindByEntryPointAddr(&first), nullptr);
    EXPECT_THROW(list.Delete(1), Jorv::System::EListError);
}

TEST(ExtensionListTest, SerializerWritesAndReadsTheItemsBack)
{
    TExtensionList written;
    ExtensionsTestFill(written);
    const QString json = Jorv::System::ObjectToJSON(&written);

    TExtensionList read;
    auto stale = ExtensionsTestItem(u"/old.so"_s, QString(), false);
    read.Add(stale);
    Jorv::System::LoadObjectFromJSON(json, &read);
    EXPECT_EQ(ExtensionsTestLines(read), ExtensionsTestLines(written));
    ASSERT_EQ(read.Count(), 3);
    EXPECT_EQ(read.Items(0)->ExtensionHandle, nullptr);
}

TEST(ExtensionListTest, ObjectListTakesOnlyExtensions)
{
    TExtensionList list;
    Jorv::System::IObjectList &items = list;
    EXPECT_EQ(items.Add(ExtensionsTestItem(u"a.so"_s, u"x"_s, false).release()), 0);
    // An equal one and an object of another class are freed by the list (ASan sees a
    // leak otherwise).
    EXPECT_EQ(items.Add(ExtensionsTestItem(u"a.so"_s, u"X"_s, false).release()), -1);
    EXPECT_THROW(items.Add(new QObject), Jorv::System::EInvalidCast);
    EXPECT_THROW(items.SetItem(0, new QObject), Jorv::System::EInvalidCast);
    items.SetItem(0, ExtensionsTestItem(u"b.so"_s, QString(), true).release());
    EXPECT_EQ(ExtensionsTestLines(list), QStringList{u"b.so||auto"_s});
    EXPECT_EQ(items.GetItem(0), list.Items(0));
    items.Clear();
    EXPECT_EQ(items.GetCount(), 0);
}
