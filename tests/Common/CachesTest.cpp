/*
 * Checks the column-list cache, which is keyed by alias and table, and the database item that is
 * written to JSON and read back. Each cache case applies one operation to a newly filled cache and
 * compares the keys that remain, in order. The JSON test first lets a python3 process parse the
 * serializer's text, so a second parser judges the format, then loads the same text into a new
 * item and serializes it again. It therefore needs python3 on the search path.
 */
#include "Common/ColumnsCache.h"
#include "Common/DbCache.h"

#include "System/JSONSerialization.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Stelvane;

namespace {

struct TColumnsCacheCase
{
    const char *Name;
    // Receives a cache that already holds main.t1, other.t1 and main.t2, in that order.
    std::function<void(TColumnsCache &)> Act;
    QStringList Remaining; // "alias.table" of the items left, in order
};

// Walks the cache by index, so comparing the result checks the order of the items as well as their
// presence.
QStringList columnsCacheKeys(const TColumnsCache &cache)
{
    QStringList keys;
    for (qsizetype i = 0; i < cache.Count(); ++i)
        keys.append(cache.Items(i)->AliasName() + u'.' + cache.Items(i)->TableName());
    return keys;
}

} // namespace

TEST(ColumnsCache, OperationsOnAFilledCache)
{
    const QStringList columns{QStringLiteral("id"), QStringLiteral("name")};
    // A pointer to this empty list and a null pointer are different requests: the first adds no
    // entry, the second removes one.
    const QStringList none;
    const TColumnsCacheCase cases[] = {
        {"empty list for a new table creates nothing",
         [&](TColumnsCache &c) { c.SetColumns(QStringLiteral("main"), QStringLiteral("new"), &none); },
         {QStringLiteral("main.t1"), QStringLiteral("other.t1"), QStringLiteral("main.t2")}},
        {"null list forgets the entry",
         [&](TColumnsCache &c) { c.SetColumns(QStringLiteral("main"), QStringLiteral("t1"), nullptr); },
         {QStringLiteral("other.t1"), QStringLiteral("main.t2")}},
        {"clearing an alias leaves the others",
         [&](TColumnsCache &c) { c.ClearAlias(QStringLiteral("main")); },
         {QStringLiteral("other.t1")}},
        {"clearing an alias in other case clears nothing",
         [&](TColumnsCache &c) { c.ClearAlias(QStringLiteral("MAIN")); },
         {QStringLiteral("main.t1"), QStringLiteral("other.t1"), QStringLiteral("main.t2")}},
        {"renaming an alias renames each of its items",
         [&](TColumnsCache &c) { c.RenameAlias(QStringLiteral("main"), QStringLiteral("m")); },
         {QStringLiteral("m.t1"), QStringLiteral("other.t1"), QStringLiteral("m.t2")}},
    };
    for (const TColumnsCacheCase &c : cases) {
        // A new cache for each case keeps one operation's effects out of the next.
        TColumnsCache cache;
        cache.SetColumns(QStringLiteral("main"), QStringLiteral("t1"), &columns);
        cache.SetColumns(QStringLiteral("other"), QStringLiteral("t1"), &columns);
        cache.SetColumns(QStringLiteral("main"), QStringLiteral("t2"), &columns);
        c.Act(cache);
        EXPECT_EQ(columnsCacheKeys(cache), c.Remaining) << c.Name;
    }
    // Table names match by exact case: Orders is stored, so a search for orders must return null.
    // The ASSERT guards the dereference that follows it.
    TColumnsCache cache;
    cache.SetColumns(QStringLiteral("main"), QStringLiteral("Orders"), &columns);
    EXPECT_EQ(cache.Find(QStringLiteral("main"), QStringLiteral("orders")), nullptr);
    ASSERT_NE(cache.Find(QStringLiteral("main"), QStringLiteral("Orders")), nullptr);
    EXPECT_EQ(cache.Find(QStringLiteral("main"), QStringLiteral("Orders"))->Columns(), columns);
}

// Python's json module reads what the serializer writes, and the item reads back.
TEST(DbCache, ItemRoundTripsThroughJSON)
{
    TDbCacheItem item;
    item.SetFileName(QStringLiteral("/data/main.db"));
    item.SetAliasName(QStringLiteral("main"));
    item.SetEncryptionKey(QStringLiteral("x'0102'"));
    item.SetOpenReadOnly(true);
    item.SetLayout(QStringLiteral("<layout/>"));
    // The order aux1, aux2 matters, because the Python output lists the aliases in that order.
    for (const char *alias : {"aux1", "aux2"}) {
        auto *attached = new TDbItem;
        attached->SetAliasName(QString::fromLatin1(alias));
        attached->SetFileName(QStringLiteral("/data/%1.db").arg(QString::fromLatin1(alias)));
        item.DbItems()->Add(attached);
    }
    auto extension = std::make_unique<Jorv::SQLite3::TSQLiteExtension>();
    extension->SetFileName(QStringLiteral("/ext/math.so"));
    extension->SetEntryPoint(QStringLiteral("sqlite3_math_init"));
    item.Extensions()->Add(extension);

    const QString json = Jorv::System::ObjectToJSON(&item);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json,sys\n"
                                 "d=json.loads(sys.stdin.read())\n"
                                 "v=d['Value']\n"
                                 "print(d['Type'])\n"
                                 "print(v['DbItems']['Type'], [i['Value']['AliasName'] for i in v['DbItems']['Value']['Items']])\n"
                                 "print(v['Extensions']['Type'], [i['Value']['EntryPoint'] for i in v['Extensions']['Value']['Items']])\n"
                                 "print(list(v)[:4])\n")});
    python.write(json.toUtf8());
    // The script's sys.stdin.read() returns only at end of input. Without closing the channel the
    // wait below, which has no time limit, would never end.
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(-1));
    // The last printed line checks property order too: Python keeps the keys of a JSON object as
    // they were read, so the first four must be written in this sequence.
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()),
              QStringLiteral("TDbCacheItem\n"
                             "TDbItemList ['aux1', 'aux2']\n"
                             "TExtensionList ['sqlite3_math_init']\n"
                             "['FileName', 'AliasName', 'EncryptionKey', 'OpenReadOnly']\n"))
        << QString::fromUtf8(python.readAllStandardError()).toStdString();

    TDbCacheItem read;
    Jorv::System::LoadObjectFromJSON(json, &read);
    EXPECT_EQ(read.DbItems()->Count(), 2);
    EXPECT_EQ(read.Extensions()->Count(), 1);
    // Serializing the loaded item again compares every written property at once, including those
    // the Python script does not print, such as the layout.
    EXPECT_EQ(Jorv::System::ObjectToJSON(&read), json);
}
