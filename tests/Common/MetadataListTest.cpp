/*
 * Runs the list of open databases against real SQLite files that a shell helper writes into a
 * temporary folder. The fixture makes a list for the test; File writes a database, Open hands it
 * to the list and returns what the list then holds as current. The checks compare that pointer,
 * the count and the selection after opening, closing, sorting, refreshing, renaming and dropping.
 * Schema changes go through the connection that belongs to a model, and the list has to follow
 * them by itself. The sort setting and the logging switches belong to the process, so they are put
 * back after use.
 */
#include "Common/MetadataList.h"

#include "Common/Settings.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "Data/SQLite3/Driver.h"
#include "OpenDatabasesTestSupport.h"
#include "System/Logging.h"

#include <mutex>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

using namespace Qt::StringLiterals;
using Jorv::SQLite3::TDLSQLiteMetadata;
using OpenDatabasesTestSupport::SqliteShell;
using Stelvane::TMetadataList;

namespace {

class MetadataList : public testing::Test
{
protected:
    void SetUp() override
    {
        OpenDatabasesTestSupport::ProcessDriver();
        // A fatal failure here skips the test body but not TearDown, which then resets a list that
        // is still null.
        ASSERT_TRUE(folder.isValid());
        // The tests that pick databases by position count on the order of opening, so sorting has
        // to be off before the list exists.
        Stelvane::StelvaneSettings().SetSortDatabases(false);
        list = std::make_unique<TMetadataList>();
    }
    void TearDown() override
    {
        list.reset();
        Stelvane::StelvaneSettings().SetSortDatabases(false);
    }

    // Returns the full path of the new file. The default schema puts one row into t, which the row
    // count in the relay test includes.
    QString File(const QString &name, const QString &sql = u"create table t(x); insert into t values(1);"_s)
    {
        const QString path = folder.filePath(name);
        SqliteShell(path, sql);
        return path;
    }
    // Without an alias the base name of the file serves: "r.db" becomes "r", the name tests later
    // give to SelectItem. The result is the list's current database, which for a file already open
    // is the existing model and not a new one.
    TDLSQLiteMetadata *Open(const QString &fileName, const QString &alias = {})
    {
        QStringList failures;
        list->OpenDatabase(fileName, alias.isEmpty() ? QFileInfo(fileName).baseName() : alias, false, {}, failures);
        EXPECT_TRUE(failures.isEmpty());
        return list->CurrentMetadata();
    }
    QStringList AliasesInOrder() const { return list->Aliases(); }

    // Declared before the list, so the folder is destroyed after it even when TearDown did not
    // reset the list.
    QTemporaryDir folder;
    std::unique_ptr<TMetadataList> list;
};

// Linux names files by exact bytes: DB.db and db.db are two files, a link leads to its
// target.
TEST_F(MetadataList, FilesAreKnownByTheirCanonicalPath)
{
    const QString upper = File(u"DB.db"_s);
    const QString lower = File(u"db.db"_s);
    TDLSQLiteMetadata *first = Open(upper, u"upper"_s);
    TDLSQLiteMetadata *second = Open(lower, u"lower"_s);
    EXPECT_NE(first, second);
    EXPECT_EQ(list->Count(), 2);

    const QString link = folder.filePath(u"link.db"_s);
    ASSERT_TRUE(QFile::link(upper, link));
    // The link resolves to DB.db, which is open already. No third entry appears, the alias given
    // here makes no new one, and the selection moves back from the second database to the first.
    Open(link, u"ignored"_s);
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->CurrentMetadata(), first);
    // The "/./" makes the text differ from the path that was opened, so a plain string comparison
    // would not find it.
    EXPECT_EQ(list->FindAliasByFileName(folder.path() + u"/./DB.db"_s), first);
    EXPECT_EQ(list->GetMetadata(lower), second);
}

TEST_F(MetadataList, InMemoryDatabasesAreNeverTheSameOne)
{
    // SQLite gives each connection to ":memory:" a database of its own, so joining two of them by
    // name would show one database's schema for the other.
    TDLSQLiteMetadata *first = Open(u":memory:"_s, u"memory"_s);
    TDLSQLiteMetadata *second = Open(u":MEMORY:"_s, u"memory(1)"_s);
    EXPECT_NE(first, second);
    EXPECT_EQ(list->Count(), 2);
    // A lookup by this name returns null instead of picking one of the open ones.
    EXPECT_EQ(list->GetMetadata(u":memory:"_s), nullptr);
}

// A file that is no database fails with code 26 and leaves nothing behind: no model,
// no connection, the selection as it was.
TEST_F(MetadataList, AFailedOpenLeavesTheListAsItWas)
{
    TDLSQLiteMetadata *kept = Open(File(u"kept.db"_s));
    const QString text = folder.filePath(u"notes.db"_s);
    {
        // The block closes the file before the open below, so all its bytes are written by then.
        // It must not be empty: SQLite takes an empty file as a new database, while 4096 times "x"
        // lacks the header it looks for.
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    QStringList failures;
    try {
        list->OpenDatabase(text, u"notes"_s, false, {}, failures);
        // Reached only when nothing was thrown. The error arrives as an exception, not as an entry
        // in failures.
        FAIL() << "opened a file that is no database";
    } catch (const Jorv::SQLite3::ESQLiteException &error) {
        EXPECT_EQ(error.GetParam(u"ErrorCode"_s), u"26"_s);
    }
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(list->CurrentMetadata(), kept);
    EXPECT_EQ(list->GetMetadata(text), nullptr);
}

// One row of the close test. Name becomes the suffix of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct TCloseCase
{
    const char *Name;
    int Closed;         // position of the database closed, of a, b, c
    const char *Expect; // alias then current
};

class MetadataListClose : public MetadataList, public testing::WithParamInterface<TCloseCase>
{};

TEST_P(MetadataListClose, TheDatabaseAboveBecomesCurrent)
{
    const QStringList names{u"a"_s, u"b"_s, u"c"_s};
    for (const QString &name : names)
        Open(File(name + u".db"_s), name);
    // Opening c last leaves it current, so the database to close has to be selected first;
    // CloseCurrentDatabase takes no argument.
    list->SetCurrentMetadata(list->Items(GetParam().Closed));
    list->CloseCurrentDatabase();
    // Fatal, because the next check reads through the pointer.
    ASSERT_NE(list->CurrentMetadata(), nullptr);
    EXPECT_EQ(list->CurrentMetadata()->AliasName(), QString::fromLatin1(GetParam().Expect));
    EXPECT_EQ(list->CurrentItem(), list->CurrentMetadata());
    EXPECT_EQ(list->Count(), 2);
}

// With a, b, c open, closing position 2 selects b and closing position 1 selects a. Position 0 has
// nothing above it, so b, which moves up into its place, is selected.
INSTANTIATE_TEST_SUITE_P(Positions, MetadataListClose,
                         testing::Values(TCloseCase{"first", 0, "b"}, TCloseCase{"middle", 1, "a"},
                                         TCloseCase{"last", 2, "b"}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(MetadataList, ClosingTheOnlyDatabaseClearsTheSelectionAndItsLayouts)
{
    Open(File(u"only.db"_s), u"only"_s);
    std::shared_ptr<Stelvane::ILayoutCache> cache = Stelvane::LayoutCache();
    ASSERT_NE(cache, nullptr);
    // A database has two layouts, one under its alias and one under the key made from the alias.
    // The third entry belongs to no open database and shows that closing clears only the closed
    // one's keys.
    cache->SetLayout(u"only"_s, u"builder"_s);
    cache->SetLayout(Stelvane::DiagramLayoutKey(u"only"_s), u"diagram"_s);
    cache->SetLayout(u"other"_s, u"kept"_s);
    list->CloseCurrentDatabase();
    EXPECT_EQ(list->CurrentItem(), nullptr);
    EXPECT_EQ(list->CurrentMetadata(), nullptr);
    EXPECT_TRUE(cache->GetLayout(u"only"_s).isEmpty());
    EXPECT_TRUE(cache->GetLayout(Stelvane::DiagramLayoutKey(u"only"_s)).isEmpty());
    EXPECT_EQ(cache->GetLayout(u"other"_s), u"kept"_s);
    // The local pointer still holds the cache here, yet asking for it must throw: access ends with
    // the list, not with the last holder.
    list.reset();
    EXPECT_THROW(Stelvane::LayoutCache(), Jorv::System::Exception);
}

TEST_F(MetadataList, SortsByAliasOnlyWhenTheSettingIsOn)
{
    Open(File(u"1.db"_s), u"b"_s);
    Open(File(u"2.db"_s), u"A"_s);
    Open(File(u"3.db"_s), u"c"_s);
    EXPECT_EQ(AliasesInOrder(), (QStringList{u"b"_s, u"A"_s, u"c"_s}));
    Stelvane::StelvaneSettings().SetSortDatabases(true);
    // Called by hand for the databases already open; the rename below needs no such call. Renaming
    // A to d moves it from first to last.
    list->AlphaSort();
    EXPECT_EQ(AliasesInOrder(), (QStringList{u"A"_s, u"b"_s, u"c"_s}));
    // A rename sorts again.
    TMetadataList::ConnectionOf(list->FindAlias(u"A"_s))->SetAliasName(u"d"_s);
    EXPECT_EQ(AliasesInOrder(), (QStringList{u"b"_s, u"c"_s, u"d"_s}));
}

// The selection follows the owner chain: a column selects its table as the object and
// the table's database as the database.
TEST_F(MetadataList, AColumnSelectsItsTableAndDatabase)
{
    TDLSQLiteMetadata *metadata = Open(File(u"s.db"_s, u"create table t(x, y); create index ix on t(y);"_s));
    Jorv::DbCommon::TBaseTableInfo *table = nullptr;
    ASSERT_TRUE(metadata->FindTable(u"t"_s, table));
    // Item 1 is the second column, y. Its owners lead up to the table and from there to the
    // database.
    list->SetCurrentItem(table->Fields()->Items(1));
    EXPECT_EQ(list->CurrentObject(), table);
    EXPECT_EQ(list->CurrentMetadata(), metadata);
    list->SetCurrentItem(table->Indexes());
    EXPECT_EQ(list->CurrentObject(), table);
    // The collection of tables belongs to the database and to no table, so the object falls
    // through to the database and there is no name to save.
    list->SetCurrentItem(metadata->Tables());
    EXPECT_EQ(list->CurrentObject(), metadata);
    EXPECT_EQ(list->CurrentMetadata(), metadata);
    QString alias, item;
    list->GetCurrentItemName(alias, item);
    EXPECT_TRUE(alias.isEmpty() && item.isEmpty());
}

// After a schema change the table selected before is selected again under its name;
// when it is gone, the database itself is.
TEST_F(MetadataList, ARefreshSelectsTheSavedNameOrTheDatabase)
{
    TDLSQLiteMetadata *metadata = Open(File(u"r.db"_s, u"create table t(x); create table u(y);"_s));
    list->SelectItem(u"r"_s, u"t"_s);
    QString alias, item;
    list->GetCurrentItemName(alias, item);
    ASSERT_EQ(item, u"t"_s);

    int uiUpdates = 0;
    struct TCounter : QObject
    {
        int *Count;
        void Begin(QObject *) { ++*Count; }
    } counter;
    // The handler writes through this pointer, so it has to be set before the handler is attached.
    counter.Count = &uiUpdates;
    list->SetOnBeginUIUpdate(Jorv::System::TNotifyEvent(&counter, &TCounter::Begin));

    auto *connection = TMetadataList::ConnectionOf(metadata);
    // No refresh is asked for: executing the statement on the connection is enough to bring the
    // model and the selection up to date.
    connection->Execute(u"alter table t add column z"_s);
    list->GetCurrentItemName(alias, item);
    EXPECT_EQ(alias, u"r"_s);
    EXPECT_EQ(item, u"t"_s);
    Jorv::DbCommon::TBaseTableInfo *table = nullptr;
    // The table is looked up again and not kept from before the change, because a refresh may
    // replace the objects of the model.
    ASSERT_TRUE(metadata->FindTable(u"t"_s, table));
    EXPECT_EQ(list->CurrentItem(), table);
    EXPECT_EQ(table->Fields()->Count(), 2);
    EXPECT_GE(uiUpdates, 1);

    connection->Execute(u"drop table t"_s);
    EXPECT_EQ(list->CurrentItem(), metadata);
    EXPECT_EQ(list->CurrentMetadata(), metadata);
}

// A designer's change script holds the refresh back; once it is done the table is
// selected under its new name, a temporary one in "temp".
TEST_F(MetadataList, ADesignerRenameSelectsTheNewName)
{
    TDLSQLiteMetadata *metadata = Open(File(u"d.db"_s, u"create table t(x);"_s));
    auto *connection = TMetadataList::ConnectionOf(metadata);
    connection->Execute(u"create temp table tt(y)"_s);
    // Two passes: t becomes renamed, and temp.tt becomes tt2. The old name carries its schema,
    // while the new one is bare, as RENAME TO takes no schema.
    for (const auto &[before, after, temporary] :
         {std::tuple{u"t"_s, u"renamed"_s, false}, std::tuple{u"temp.tt"_s, u"tt2"_s, true}}) {
        list->SelectItem(u"d"_s, before);
        // The two editor calls bracket the script. ApplyingChanges holds in between, and the
        // second call reads the new name and the temporary flag from the target.
        list->EditorBeforeApplyChanges(nullptr, nullptr, nullptr);
        EXPECT_TRUE(list->ApplyingChanges());
        connection->Execute(u"alter table "_s + before + u" rename to "_s + after);
        Jorv::SQLite3::TSQLiteTableInfo target;
        target.SetTableName(after);
        target.SetIsTemporary(temporary);
        list->EditorAfterApplyChanges(nullptr, nullptr, &target);
        EXPECT_FALSE(list->ApplyingChanges());
        Jorv::DbCommon::TBaseTableInfo *table = nullptr;
        ASSERT_TRUE(metadata->FindTable((temporary ? u"temp."_s : QString()) + after, table)) << after.toStdString();
        EXPECT_EQ(list->CurrentItem(), table) << after.toStdString();
    }
}

// A refresh that changed nothing keeps the selection and tells the views nothing.
TEST_F(MetadataList, AnUnchangedRefreshLeavesTheSelectionAlone)
{
    TDLSQLiteMetadata *metadata = Open(File(u"u.db"_s));
    list->SelectItem(u"u"_s, u"t"_s);
    QObject *selected = list->CurrentItem();
    int uiUpdates = 0;
    struct TCounter : QObject
    {
        int *Count;
        void Begin(QObject *) { ++*Count; }
    } counter;
    // Attached after SelectItem, so updates caused by the selection itself are not counted.
    counter.Count = &uiUpdates;
    list->SetOnBeginUIUpdate(Jorv::System::TNotifyEvent(&counter, &TCounter::Begin));
    metadata->Refresh();
    EXPECT_EQ(uiUpdates, 0);
    EXPECT_EQ(list->CurrentItem(), selected);
}

TEST_F(MetadataList, FreeingTheCurrentItemClearsIt)
{
    Open(File(u"f.db"_s));
    // An object without an owner belongs to no database. The list has to notice its destruction,
    // or CurrentItem would return a dangling pointer; it does not fall back to the open database
    // as it does for a dropped table.
    auto *loose = new QObject;
    list->SetCurrentItem(loose);
    EXPECT_EQ(list->CurrentItem(), loose);
    delete loose;
    EXPECT_EQ(list->CurrentItem(), nullptr);
    EXPECT_EQ(list->CurrentMetadata(), nullptr);
}

TEST_F(MetadataList, RelaysTheStatementsOfEveryConnection)
{
    TDLSQLiteMetadata *a = Open(File(u"a.db"_s));
    TDLSQLiteMetadata *b = Open(File(u"b.db"_s));
    struct TRecorder : QObject
    {
        QStringList Lines;
        void Ran(QObject *sender, const QString &sql)
        {
            Lines.append(static_cast<Jorv::SQLite3::TDLSQLiteDatabase *>(sender)->AliasName() + u": "_s + sql);
        }
    } recorder;
    // Set once on the list after both databases are open, so it must reach connections that
    // already exist.
    list->SetAfterExecute(Jorv::SQLite3::TSQLEvent(&recorder, &TRecorder::Ran));
    TMetadataList::ConnectionOf(a)->Execute(u"insert into t values(2)"_s);
    TMetadataList::ConnectionOf(b)->Execute(u"insert into t values(3)"_s);
    EXPECT_EQ(recorder.Lines, (QStringList{u"a: insert into t values(2)"_s, u"b: insert into t values(3)"_s}));
    // The row from File plus the inserted one make 2. The shell reads the file itself, so the
    // insert was committed.
    EXPECT_EQ(SqliteShell(folder.filePath(u"b.db"_s), u"select count(*) from t"_s), u"2"_s);
}

// Opening reads the schema once, and a reconnect fills the emptied model again. Names
// that differ from the key's only by case or quoting still find the table they name.
TEST_F(MetadataList, AnOpenReadsTheSchemaOnceAndAReconnectReadsItAgain)
{
    // Counts log messages by their prefix, in which "many" is the alias taken from many.db.
    // Changing the file name or the message text makes the count stay 0.
    struct TRefreshLog : Jorv::System::ILogger
    {
        std::mutex Lock;
        int Refreshes = 0;
        void Log(const QString &msg, const QString &) override
        {
            std::lock_guard guard(Lock);
            Refreshes += msg.startsWith(u"metadata refresh many:"_s) ? 1 : 0;
        }
        void CheckStartupTime(std::chrono::milliseconds) override {}
    };
    auto log = std::make_shared<TRefreshLog>();
    const bool wasActive = Jorv::System::TLogging::Active();
    const bool sinksWereActive = Jorv::System::TLogging::SinksActive();
    // Logging has to be on before the open, or the first refresh goes uncounted.
    Jorv::System::TLogging::RegisterLogger(log);
    Jorv::System::TLogging::SetActive(true);
    Jorv::System::TLogging::SetSinksActive(true);
    QString sql = u"create table t0(id integer primary key);"_s;
    // Odd tables name their parent in upper case without a column, as t1 does with T0; even ones
    // quote it and name the column, as t2 does with "t1"(id).
    for (int i = 1; i < 60; ++i)
        sql += (i % 2 ? u"create table t%1(id integer primary key, p references T%2);"_s
                      : u"create table t%1(id integer primary key, p references \"t%2\"(id));"_s)
                   .arg(i)
                   .arg(i - 1);
    TDLSQLiteMetadata *metadata = Open(File(u"many.db"_s, sql));
    const int afterOpen = log->Refreshes;
    auto *connection = TMetadataList::ConnectionOf(metadata);
    connection->SetConnected(false);
    const qsizetype whileClosed = metadata->Tables()->Count();
    connection->SetConnected(true);
    const int afterReconnect = log->Refreshes;
    // Restored before the first check, since a fatal one leaves the test early and would keep the
    // logger registered for later tests.
    Jorv::System::TLogging::UnregisterLogger(log);
    Jorv::System::TLogging::SetActive(wasActive);
    Jorv::System::TLogging::SetSinksActive(sinksWereActive);

    EXPECT_EQ(afterOpen, 1);
    EXPECT_EQ(whileClosed, 0);
    EXPECT_EQ(afterReconnect, 2);
    ASSERT_EQ(metadata->UserTables()->Count(), 60);
    // Covers the unquoted form (1), the quoted form (2) and the end of the chain (59). The
    // reference must be the very object FindTable returns, not an equal one.
    for (const int i : {1, 2, 59}) {
        Jorv::DbCommon::TBaseTableInfo *table = nullptr;
        Jorv::DbCommon::TBaseTableInfo *parent = nullptr;
        ASSERT_TRUE(metadata->FindTable(u"t%1"_s.arg(i), table));
        ASSERT_TRUE(metadata->FindTable(u"t%1"_s.arg(i - 1), parent));
        ASSERT_EQ(table->References()->Count(), 1) << i;
        EXPECT_EQ(table->References()->At(0), parent) << i;
    }
}

} // namespace
