/*
 * Checks when the schema view model rebuilds its text and when it announces the change. Selecting
 * a model only queues a rebuild, which runs once the event loop is idle, while the refresh
 * notification rebuilds within the call. The fixture opens two databases with different object
 * names, so the text shows which one it came from. The tests select, let the loop run through
 * Idle(), then compare the observer's counts and the text.
 */
#include "Common/SchemaViewModel.h"

#include "Common/MetadataList.h"
#include "Common/Settings.h"
#include "OpenDatabasesTestSupport.h"
#include "TestEventLoop.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using Jorv::SQLite3::TDLSQLiteMetadata;
using Stelvane::TStelvaneSchemaViewModel;

namespace {

// Counts what the view model announces.
class SchemaAnnouncements : public QObject
{
public:
    int Schema = 0;
    int CurrentMetadata = 0;
    // The sender is ignored, and so are property names other than these two.
    void Changed(QObject *, const QString &name)
    {
        if (name == QLatin1String("Schema"))
            ++Schema;
        else if (name == QLatin1String("CurrentMetadata"))
            ++CurrentMetadata;
    }
};

class SchemaViewModelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        OpenDatabasesTestSupport::ProcessDriver();
        Stelvane::StelvaneSettings().SetSortDatabases(false);
        list = std::make_unique<Stelvane::TMetadataList>();
        first = Open(QStringLiteral("first.db"), QStringLiteral("create table alpha(a); create index alpha_a on alpha(a);"));
        second = Open(QStringLiteral("second.db"), QStringLiteral("create table beta(b); create view beta_view as select b from beta;"));
        vm = std::make_unique<TStelvaneSchemaViewModel>();
        // The observer joins after both databases are open, so the counts start at zero for the
        // test's own selections.
        vm->AddObserver(Jorv::System::TPropertyChangedEvent(&counts, &SchemaAnnouncements::Changed));
    }
    void TearDown() override
    {
        // The view model refers to metadata obtained from the list, so it goes before the list.
        vm.reset();
        list.reset();
    }
    // Builds the file with the sqlite3 shell, then opens it under its base name, so "first.db"
    // gets the alias "first". The pointer is borrowed from the list.
    TDLSQLiteMetadata *Open(const QString &name, const QString &sql)
    {
        const QString path = folder.filePath(name);
        OpenDatabasesTestSupport::SqliteShell(path, sql);
        QStringList failures;
        list->OpenDatabase(path, QFileInfo(path).baseName(), false, {}, failures);
        EXPECT_TRUE(failures.isEmpty());
        return list->CurrentMetadata();
    }
    // The condition is false for its first 20 calls and true at the 21st, which gives queued work
    // several turns of the loop without waiting for a particular event.
    static bool Idle()
    {
        int passes = 0;
        return Jorv::System::Tests::RunEventsUntil([&] { return ++passes > 20; });
    }

    QTemporaryDir folder;
    std::unique_ptr<Stelvane::TMetadataList> list;
    TDLSQLiteMetadata *first = nullptr;
    TDLSQLiteMetadata *second = nullptr;
    std::unique_ptr<TStelvaneSchemaViewModel> vm;
    SchemaAnnouncements counts;
};

TEST_F(SchemaViewModelTest, SeveralSelectionsBeforeIdleRebuildOnce)
{
    // The selection changes three times and the fourth call repeats it, hence a count of 3. The
    // single rebuild later shows the last choice, first.
    vm->SetCurrentMetadata(first);
    vm->SetCurrentMetadata(second);
    vm->SetCurrentMetadata(first);
    vm->SetCurrentMetadata(first); // the same model: nothing
    EXPECT_EQ(counts.CurrentMetadata, 3);
    EXPECT_EQ(counts.Schema, 0) << "nothing is built before the main thread is idle";
    Idle();
    EXPECT_EQ(counts.Schema, 1);
    EXPECT_TRUE(vm->Schema().contains(QStringLiteral("alpha_a"))) << vm->Schema().toStdString();
    EXPECT_FALSE(vm->Schema().contains(QStringLiteral("beta")));
    EXPECT_TRUE(vm->Schema().contains(QFileInfo(folder.filePath(QStringLiteral("first.db"))).fileName()));
}

TEST_F(SchemaViewModelTest, ARefreshRebuildsAtOnceAndAnUnchangedTextIsNotAnnounced)
{
    vm->SetCurrentMetadata(second);
    Idle();
    ASSERT_EQ(counts.Schema, 1);
    vm->MetadataAfterRefresh(nullptr);
    EXPECT_EQ(counts.Schema, 1) << "the same text keeps the memo where it was";
    // The table is created straight on the connection and no Idle() follows, so a count of 2 means
    // that the rebuild ran inside the call.
    second->Database()->Execute(QStringLiteral("create table gamma(g)"));
    vm->MetadataAfterRefresh(nullptr);
    EXPECT_EQ(counts.Schema, 2) << "a refresh rebuilds at once";
    EXPECT_TRUE(vm->Schema().contains(QStringLiteral("gamma")));
}

TEST_F(SchemaViewModelTest, APendingRebuildDiesWithTheViewModel)
{
    vm->SetCurrentMetadata(first);
    // Destroyed before the loop has turned, with the rebuild still queued. The observer outlives
    // it as a member of the fixture.
    vm.reset();
    EXPECT_TRUE(Idle()) << "the queued rebuild does not run on a destroyed view model";
    EXPECT_EQ(counts.Schema, 0);
}

TEST_F(SchemaViewModelTest, NoDatabaseGivesTheEmptyReport)
{
    vm->SetCurrentMetadata(first);
    // Fills the text first, so that the empty one below comes from the null selection and not from
    // the starting state.
    Idle();
    vm->SetCurrentMetadata(nullptr);
    Idle();
    EXPECT_EQ(vm->Schema(), QString());
    EXPECT_EQ(vm->Title(), QStringLiteral("Schema"));
}

} // namespace
