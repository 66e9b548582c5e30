/*
 * Tests the dependency sort of schema items and the lists that a schema model keeps over a real
 * SQLite file. For the sort, each case's text labels become items and its arrows become entries in
 * their References; the list is then sorted in place and read back through the object names. For
 * the model, a fixture creates a small database and a model that reads from it, but loads nothing,
 * so the tests call Refresh themselves. They then follow how the full table list, its user and
 * system parts, the views and the counters react to refreshing, removing, extracting, load errors
 * and clearing.
 */
#include "QtPrinters.h"

#include "Data/DbCommon/BaseMetadata.h"
#include "SQLiteOracle.h"
#include "SchemaItemsTestSupport.h"
#include "System/Platform/Exception.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <map>
#include <memory>
#include <vector>

using namespace Jorv::DbCommon;
using namespace SchemaItemsTestSupport;

namespace {

// --- Dependency order --------------------------------------------------------------

// Items given as "kind:name" (table, view, index, trigger, item) and dependencies as
// "dependent>dependency".
struct BaseMetadataSortCase
{
    const char *name;
    QStringList items;
    QStringList dependencies;
    QStringList expected;
    // The expected return value of the sort: false when a cycle leaves no order that satisfies
    // every dependency.
    bool settled;
};

// GoogleTest finds this function by the argument's type and prints the case name in messages
// instead of the raw bytes of the struct.
void PrintTo(const BaseMetadataSortCase &c, std::ostream *os)
{
    *os << c.name;
}

class BaseMetadataSortTest : public testing::TestWithParam<BaseMetadataSortCase>
{};

// The class of the item decides its rank in the sort, so each kind gets its real type and its own
// name setter. An unknown kind, such as "item", gives a plain base item and its name is ignored.
std::unique_ptr<TMetadataBaseItem> baseMetadataMakeItem(const QString &kind, const QString &name)
{
    if (kind == "table") {
        auto table = std::make_unique<TSchemaItemsTable>();
        table->SetTableName(name);
        return table;
    }
    if (kind == "view") {
        auto view = std::make_unique<TSchemaItemsView>();
        view->SetViewName(name);
        return view;
    }
    if (kind == "index") {
        auto index = std::make_unique<TBaseIndexInfo>();
        index->SetIndexName(name);
        return index;
    }
    if (kind == "trigger") {
        auto trigger = std::make_unique<TBaseTriggerInfo>();
        trigger->SetTriggerName(name);
        return trigger;
    }
    return std::make_unique<TMetadataBaseItem>();
}

TEST_P(BaseMetadataSortTest, PutsDependenciesFirst)
{
    const BaseMetadataSortCase &c = GetParam();
    std::vector<std::unique_ptr<TMetadataBaseItem>> owned;
    std::map<QString, TMetadataBaseItem *> byLabel;
    // The list is created as non-owning: the items belong to the vector above, and a list that
    // deleted them too would free them twice.
    TCloneableItemList list(false);
    for (const QString &label : c.items) {
        // The kind is the text before the first colon and the name all that follows, so "item:"
        // gives the kind item with an empty name.
        owned.push_back(baseMetadataMakeItem(label.section(u':', 0, 0), label.section(u':', 1)));
        // The label is kept as the object name because the kinds store their names in different
        // properties; the sorted order is read back from it.
        owned.back()->setObjectName(label);
        byLabel[label] = owned.back().get();
        list.Add(owned.back().get());
    }
    for (const QString &dependency : c.dependencies) {
        // For "view:a>table:z" the view gets the table in its References. Using at() makes a
        // misspelt label throw instead of adding a null item.
        byLabel.at(dependency.section(u'>', 0, 0))
            ->References()
            ->Add(byLabel.at(dependency.section(u'>', 1)));
    }

    // Sorts the list in place, so the order read below is the result even when the call returns
    // false.
    EXPECT_EQ(SortMetadataItemsByDependency(list), c.settled);

    QStringList order;
    for (qsizetype i = 0; i < list.Count(); ++i)
        order.append(list.At(i)->objectName());
    EXPECT_EQ(order, c.expected);
}

// Without dependencies the rank is plain item, table, view, index, trigger, then the name without
// quotes and case. In the name case _x comes last, which fits comparison in upper case: C is 67
// and _ is 95, while a lower-case c is 99 and would come after it. In the cycle case both views
// stay in the list, after the table and in name order.
INSTANTIATE_TEST_SUITE_P(
    Cases, BaseMetadataSortTest,
    testing::Values(
        BaseMetadataSortCase{"EmptyListIsSettled", {}, {}, {}, true},
        BaseMetadataSortCase{"SingleItem", {"table:t"}, {}, {"table:t"}, true},
        BaseMetadataSortCase{
            "KindsThenNames",
            {"trigger:tr", "index:ix", "view:v", "table:b", "item:", "table:A"},
            {},
            {"item:", "table:A", "table:b", "view:v", "index:ix", "trigger:tr"},
            true},
        BaseMetadataSortCase{"NamesDequotedAndFoldedAToZ",
                             {"table:[c]", "table:\"B\"", "table:a", "table:_x"},
                             {},
                             {"table:a", "table:\"B\"", "table:[c]", "table:_x"},
                             true},
        BaseMetadataSortCase{"ViewAfterTheTableItReadsWhateverTheNames",
                             {"view:a", "table:z"},
                             {"view:a>table:z"},
                             {"table:z", "view:a"},
                             true},
        BaseMetadataSortCase{"ViewAfterTheViewItReads",
                             {"view:a", "view:b", "view:c"},
                             {"view:a>view:c", "view:c>view:b"},
                             {"view:b", "view:c", "view:a"},
                             true},
        BaseMetadataSortCase{"TableAfterItsParentTable",
                             {"table:child", "table:mid", "table:parent"},
                             {"table:child>table:mid", "table:mid>table:parent"},
                             {"table:parent", "table:mid", "table:child"},
                             true},
        BaseMetadataSortCase{"CycleIsReported",
                             {"view:a", "view:b", "table:t"},
                             {"view:a>view:b", "view:b>view:a"},
                             {"table:t", "view:a", "view:b"},
                             false}),
    [](const auto &info) { return std::string(info.param.name); });

// --- The model, on a real file ------------------------------------------------------

class BaseMetadataModelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_db = std::make_unique<SQLiteOracle>(SQLiteOracle::Source::Debian,
                                              m_folder.filePath("model.db"));
        // Table b is created before a so that load order and alphabetical order differ. The
        // autoincrement column makes SQLite add sqlite_sequence, the one system table here. Exec
        // gives a value that tests true on failure, hence ASSERT_FALSE.
        for (const char *sql : {"create table b(x primary key, y)",
                                "create table a(x integer primary key autoincrement)",
                                "insert into a default values", "create index ix on b(y)",
                                "create view v as select * from a"})
            ASSERT_FALSE(m_db->Exec(sql)) << sql;
        m_model = std::make_unique<TSchemaItemsFileModel>(*m_db);
    }

    // Keeps the order of the list, so comparisons with the result check the order as well as the
    // contents.
    QStringList Names(const TBaseTableInfoList *list)
    {
        QStringList names;
        for (qsizetype i = 0; i < list->Count(); ++i)
            names.append(list->Items(i)->TableName());
        return names;
    }

    // The order of the members matters in destruction: the model goes first, then the database it
    // reads from, then the folder that holds the file.
    QTemporaryDir m_folder;
    std::unique_ptr<SQLiteOracle> m_db;
    std::unique_ptr<TSchemaItemsFileModel> m_model;
};

TEST_F(BaseMetadataModelTest, RefreshSplitsTablesInLoadOrder)
{
    m_model->Refresh();
    EXPECT_EQ(Names(m_model->Tables()), (QStringList{"b", "a", "sqlite_sequence"}));
    EXPECT_EQ(Names(m_model->UserTables()), (QStringList{"b", "a"}));
    EXPECT_EQ(Names(m_model->SystemTables()), QStringList{"sqlite_sequence"});
    // Comparing the meta-object checks the exact class of the list; a base class or another
    // subclass would have a different one.
    EXPECT_EQ(m_model->SystemTables()->metaObject(), &TSystemTableInfoList::staticMetaObject);
    ASSERT_EQ(m_model->Views()->Count(), 1);
    EXPECT_EQ(m_model->Tables()->Items(0)->Owner(), m_model.get());

    // A change of the flag shows only at the next rebuild of the lists.
    m_model->Tables()->Items(0)->SetIsSystemTable(true);
    EXPECT_EQ(Names(m_model->UserTables()), (QStringList{"b", "a"}));
    m_model->UpdateTableLists();
    EXPECT_EQ(Names(m_model->UserTables()), QStringList{"a"});
    // Both parts follow the order of the full list, so b, now marked as a system table, stands
    // before sqlite_sequence.
    EXPECT_EQ(Names(m_model->SystemTables()), (QStringList{"b", "sqlite_sequence"}));
}

TEST_F(BaseMetadataModelTest, RemovedTableLeavesEveryList)
{
    m_model->Refresh();
    TBaseTableInfo *b = m_model->Tables()->Items(0);
    // A QPointer turns null when its object is destroyed, which shows that RemoveTable deletes the
    // table and does not merely unlink it. The raw pointer b must not be used after that call.
    QPointer<TBaseTableInfo> watch(b);
    EXPECT_EQ(m_model->RemoveTable(b), 0);
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(Names(m_model->Tables()), (QStringList{"a", "sqlite_sequence"}));
    EXPECT_EQ(Names(m_model->UserTables()), QStringList{"a"});
    EXPECT_EQ(Names(m_model->SystemTables()), QStringList{"sqlite_sequence"});

    auto *table = m_model->Tables()->Items(0);
    // Extract unlinks the table without deleting it and clears its owner, so the caller must take
    // it over, here with a unique_ptr. The user list follows at once, without the UpdateTableLists
    // that a changed flag needs.
    std::unique_ptr<TBaseTableInfo> extracted(m_model->Tables()->Extract(table));
    EXPECT_EQ(extracted->Owner(), nullptr);
    EXPECT_EQ(Names(m_model->UserTables()), QStringList());
}

TEST_F(BaseMetadataModelTest, RefreshRaisesTheCollectedErrorsOnce)
{
    const QString header =
        QStringLiteral("The following errors were encountered while refreshing schema: \r\n\r\n");
    struct Case
    {
        QStringList errors;
        QString message; // empty: nothing raised
    };
    const Case cases[] = {
        {{}, {}},
        {{"table x: no such module"}, header + "table x: no such module\r\n"},
        {{"first", "second"}, header + "first\r\nsecond\r\n"},
    };
    // One model serves all the cases. The message for the third holds only its own two errors,
    // which shows that those of the second were not carried over, and the steady counts show that
    // a refresh replaces the loaded items instead of adding to them.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.errors.join(u',').toStdString());
        m_model->FailWith = [&](QStringList &errors) { errors.append(c.errors); };
        // Stays empty unless Refresh throws, so the first case checks that no exception comes
        // without errors.
        QString message;
        try {
            m_model->Refresh();
        } catch (const Jorv::System::Exception &e) {
            message = e.Message();
        }
        EXPECT_EQ(message, c.message);
        // What could be loaded stays loaded.
        EXPECT_EQ(m_model->Tables()->Count(), 3);
        EXPECT_EQ(m_model->Views()->Count(), 1);
    }
}

// Fills every counter and changes both switches before calling Clear, so that each zero or default
// afterwards is the work of Clear and not the starting state.
TEST_F(BaseMetadataModelTest, ClearEmptiesAndResetsTheSwitches)
{
    EXPECT_EQ(m_model->IndexCount(), 0);
    m_model->Refresh();
    auto *index = m_model->Tables()->Items(0)->CreateIndexInfo();
    m_model->Tables()->Items(0)->Indexes()->Add(index);
    m_model->Tables()->Items(1)->Triggers()->Add(new TBaseTriggerInfo);
    // Makes an item of one list point to an item of another, so that Clear has to take down
    // objects that are linked to each other.
    m_model->Views()->Items(0)->References()->Add(m_model->Tables()->Items(1));
    // The count is 1 although the file has indexes of its own: this model's Refresh loads none,
    // and only the one added above counts.
    EXPECT_EQ(m_model->IndexCount(), 1);
    EXPECT_EQ(m_model->TriggerCount(), 1);

    m_model->SetIgnoreRefreshErrors(false);
    m_model->SetIncludeSystemTables(true);
    m_model->Clear();
    EXPECT_TRUE(m_model->IgnoreRefreshErrors());
    EXPECT_FALSE(m_model->IncludeSystemTables());
    EXPECT_EQ(m_model->Tables()->Count(), 0);
    EXPECT_EQ(m_model->UserTables()->Count(), 0);
    EXPECT_EQ(m_model->SystemTables()->Count(), 0);
    EXPECT_EQ(m_model->Views()->Count(), 0);
    // Indexes belong to their tables, so the count drops to 0 with the tables.
    EXPECT_EQ(m_model->IndexCount(), 0);
}

} // namespace
