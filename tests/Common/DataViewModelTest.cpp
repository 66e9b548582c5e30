// The data page's model over real files made by Debian's sqlite3 shell: outside
// changes reach the page by the connection's counters, a reload finds the current row
// again, remembered column orders and pending locates, all checked against the file.

#include "Common/DataViewModel.h"

#include "Common/ColumnsCache.h"
#include "Common/MetadataList.h"
#include "Common/Settings.h"
#include "Data/DbCommon/BaseMetadata.h"
#include "Data/SQLite3/CursorPager.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "Data/SQLite3/MetadataModel.h"
#include "OpenDatabasesTestSupport.h"
#include "ProgramRun.h"
#include "System/Platform/Fields.h"
#include "TestEventLoop.h"
#include "UI/FormPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using Jorv::System::TField;
using Jorv::System::Tests::RunEventsFor;
using Jorv::System::Tests::RunEventsUntil;
using OpenDatabasesTestSupport::SqliteShell;
using Stelvane::TStelvaneDataViewModel;

namespace {

// Rows id 1..count with b = 'v<id>' and c = id * 2.
QString NumberedRowsSql(int count)
{
    return QStringLiteral("create table t(id integer primary key, b text, c integer);"
                          "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1)"
                          " insert into t select i, 'v' || i, i * 2 from n;")
        .arg(count);
}

// Another process writes, waiting while the page's cursor still reads; the window loop
// runs meanwhile, as in the program, so that the page's connection lets its idle
// statements go.
void OutsideWrite(const QString &file, const QString &sql)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-cmd"), QStringLiteral(".timeout 5000"), file, sql});
    ASSERT_TRUE(RunEventsUntil([&] { return shell.state() == QProcess::NotRunning || shell.waitForFinished(1); }));
    ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
}

class DataPage : public testing::Test
{
protected:
    void SetUp() override
    {
        OpenDatabasesTestSupport::ProcessDriver();
        ASSERT_TRUE(FFolder.isValid());
        FSavedAutoRefresh = Stelvane::StelvaneSettings().AutoRefreshData();
        Stelvane::StelvaneSettings().SetAutoRefreshData(true);
        TStelvaneDataViewModel::SetMainWindowActiveTest([] { return true; });
        TStelvaneDataViewModel::SetErrorPresenter([this](const QString &message) { FErrors << message; });
        FList = std::make_unique<Stelvane::TMetadataList>();
        FPage = std::make_unique<TStelvaneDataViewModel>();
    }
    void TearDown() override
    {
        FPage.reset();
        FList.reset();
        TStelvaneDataViewModel::SetMainWindowActiveTest({});
        TStelvaneDataViewModel::SetErrorPresenter({});
        Stelvane::StelvaneSettings().SetAutoRefreshData(FSavedAutoRefresh);
        Stelvane::StelvaneSettings().ColumnsCache().Clear();
    }

    // A file made by the shell, opened in the list; the page shows its table t.
    void OpenTable(const QString &sql, const QString &table = QStringLiteral("t"))
    {
        FFile = FFolder.filePath(QStringLiteral("page.db"));
        SqliteShell(FFile, sql);
        QStringList failures;
        FMetadata = FList->OpenDatabase(FFile, QStringLiteral("page"), false, {}, failures);
        ASSERT_NE(FMetadata, nullptr) << failures.join(u'\n').toStdString();
        Jorv::DbCommon::TMetadataBaseItem *item = nullptr;
        ASSERT_TRUE(FMetadata->FindObject(table, item));
        FPage->SetCurrentObject(item);
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(Rows().Active());
    }
    bool WaitIdle()
    {
        return RunEventsUntil([this] { return !FPage->RefreshPending() && !FPage->Refreshing(); });
    }
    Jorv::SQLite3::TDLTable &Rows() { return *FPage->DataSet(); }
    QString Value(const char *field) { return Rows().FieldByName(QString::fromLatin1(field))->AsString(); }
    QStringList VisibleFields()
    {
        QStringList names;
        for (int i = 0; i < Rows().Fields().Count(); ++i)
            if (Rows().Fields()[i]->Visible())
                names.append(Rows().Fields()[i]->FieldName());
        return names;
    }

    QTemporaryDir FFolder;
    QString FFile;
    bool FSavedAutoRefresh = true;
    std::unique_ptr<Stelvane::TMetadataList> FList;
    std::unique_ptr<TStelvaneDataViewModel> FPage;
    Jorv::SQLite3::TDLSQLiteMetadata *FMetadata = nullptr;
    QStringList FErrors; // what the page said it could not open
};

TEST_F(DataPage, AnOutsideUpdateRefreshesInPlaceOnTheSameRowAndFields)
{
    OpenTable(NumberedRowsSql(100000));
    FPage->LocateAfterLoad({QStringLiteral("id")}, {QStringLiteral("4000")});
    ASSERT_EQ(Value("id").toStdString(), "4000");
    TField *b = Rows().FieldByName(QStringLiteral("b"));

    OutsideWrite(FFile, QStringLiteral("update t set b='x' where rowid=4000"));
    EXPECT_TRUE(RunEventsUntil([&] { return !Rows().IsEmpty() && b->AsString() == QLatin1String("x"); }));
    EXPECT_EQ(Rows().FieldByName(QStringLiteral("b")), b) << "an in-place refresh keeps the field objects";
    EXPECT_EQ(Value("id").toStdString(), "4000");
}

TEST_F(DataPage, ATableSelectedWhileTheMainWindowIsInactiveOpensOnceItIsActive)
{
    FFile = FFolder.filePath(QStringLiteral("page.db"));
    SqliteShell(FFile, NumberedRowsSql(100));
    QStringList failures;
    FMetadata = FList->OpenDatabase(FFile, QStringLiteral("page"), false, {}, failures);
    ASSERT_NE(FMetadata, nullptr) << failures.join(u'\n').toStdString();
    Jorv::DbCommon::TMetadataBaseItem *item = nullptr;
    ASSERT_TRUE(FMetadata->FindObject(QStringLiteral("t"), item));
    bool active = false;
    TStelvaneDataViewModel::SetMainWindowActiveTest([&] { return active; });
    FPage->SetCurrentObject(item);
    RunEventsFor(200);
    EXPECT_FALSE(Rows().Active());
    active = true;
    EXPECT_TRUE(RunEventsUntil([&] { return Rows().Active(); }));
    EXPECT_EQ(Value("id").toStdString(), "1");
}

// Without a window manager no window of the program may ever be active: a page restored
// at start-up opens anyway, but not under a dialog, such as the key prompt of a file.
TEST_F(DataPage, ATableOpensWhileNoWindowIsActiveButNotUnderADialog)
{
    FFile = FFolder.filePath(QStringLiteral("page.db"));
    SqliteShell(FFile, NumberedRowsSql(100));
    QStringList failures;
    FMetadata = FList->OpenDatabase(FFile, QStringLiteral("page"), false, {}, failures);
    ASSERT_NE(FMetadata, nullptr) << failures.join(u'\n').toStdString();
    Jorv::DbCommon::TMetadataBaseItem *item = nullptr;
    ASSERT_TRUE(FMetadata->FindObject(QStringLiteral("t"), item));
    TStelvaneDataViewModel::SetMainWindowActiveTest({});
    {
        QDialog prompt;
        prompt.setModal(true);
        prompt.show();
        ASSERT_EQ(QApplication::activeModalWidget(), &prompt);
        FPage->SetCurrentObject(item);
        RunEventsFor(200);
        EXPECT_FALSE(Rows().Active()) << "the pass waits for the dialog";
    }
    RunEventsFor(50);
    ASSERT_EQ(QApplication::activeModalWidget(), nullptr);
    const QWidget *main = Jorv::UI::ApplicationMainForm();
    ASSERT_FALSE(main && main->isActiveWindow()) << "no main window is the active one";
    EXPECT_TRUE(RunEventsUntil([&] { return Rows().Active(); }));
    EXPECT_EQ(Value("id").toStdString(), "1");
}

// A deleted table leaves the page at once, whatever the change detection does (here it
// is off); after a schema refresh that keeps the table, the page keeps showing it.
TEST_F(DataPage, ATableThatIsGoneClosesThePageAndAKeptOneStays)
{
    OpenTable(NumberedRowsSql(100));
    Stelvane::StelvaneSettings().SetAutoRefreshData(false);
    Jorv::DbCommon::TMetadataBaseItem *item = nullptr;

    // What the tree does after a schema refresh: the table of the same name is current.
    FMetadata->Database()->Execute(QStringLiteral("alter table t add column z"));
    FMetadata->Refresh();
    ASSERT_TRUE(FMetadata->FindObject(QStringLiteral("t"), item));
    FPage->SetCurrentObject(item);
    RunEventsFor(100);
    EXPECT_TRUE(RunEventsUntil([&] { return Rows().Active(); })) << "the table of the same name stays shown";

    FMetadata->Database()->Execute(QStringLiteral("drop table t"));
    FMetadata->Refresh();
    ASSERT_FALSE(FMetadata->FindObject(QStringLiteral("t"), item));
    EXPECT_TRUE(RunEventsUntil([&] { return !Rows().Active(); })) << "the page still shows the dropped table";
}

TEST_F(DataPage, AnOutsideSchemaChangeReopensWithTheNewColumnAndKeepsTheSort)
{
    OpenTable(NumberedRowsSql(1000));
    Rows().SetOrderClause(QStringLiteral("order by b desc"));
    ASSERT_EQ(Value("b").toStdString(), "v999");

    OutsideWrite(FFile, QStringLiteral("alter table t add column z"));
    EXPECT_TRUE(RunEventsUntil([&] { return Rows().FindField(QStringLiteral("z")) != nullptr; }));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Rows().OrderClause().toStdString(), "order by b desc");
    Rows().First();
    EXPECT_EQ(Value("b").toStdString(), "v999");
}

TEST_F(DataPage, WithAutoRefreshOffOnlyRefreshShowsAnOutsideChange)
{
    OpenTable(NumberedRowsSql(100));
    Stelvane::StelvaneSettings().SetAutoRefreshData(false);
    OutsideWrite(FFile, QStringLiteral("update t set b='outside' where id=1"));
    // The connection notices the change at once; the page must not follow it.
    FMetadata->Database()->CheckForChanges();
    FPage->MetadataChange(FMetadata);
    RunEventsFor(350);
    EXPECT_FALSE(FPage->RefreshPending());
    EXPECT_EQ(Value("b").toStdString(), "v1");

    FPage->Refresh(nullptr);
    EXPECT_EQ(Value("b").toStdString(), "outside");
}

TEST_F(DataPage, AnEditOfARowDeletedElsewhereRaisesAtPostAndTheRowThenGoes)
{
    OpenTable(NumberedRowsSql(100000));
    FPage->LocateAfterLoad({QStringLiteral("id")}, {QStringLiteral("4001")});
    ASSERT_EQ(Value("id").toStdString(), "4001");
    Rows().Edit();
    Rows().FieldByName(QStringLiteral("b"))->SetAsString(QStringLiteral("lost edit"));
    OutsideWrite(FFile, QStringLiteral("delete from t where rowid=4001"));

    QString message;
    try {
        Rows().Post();
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    }
    EXPECT_EQ(message.toStdString(), "No row was updated: the row no longer exists or its key changed.");
    Rows().Cancel();
    EXPECT_TRUE(RunEventsUntil([&] { return Value("id") != QLatin1String("4001"); }));
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(Rows().Locate(QStringLiteral("id"), Jorv::System::Variant(qint64(4001)), {}));
    EXPECT_EQ(SqliteShell(FFile, QStringLiteral("select count(*) from t where b='lost edit'")).toStdString(), "0");
}

TEST_F(DataPage, ARememberedOrderOpensSoAndOneThatNoLongerFitsIsForgotten)
{
    FFile = FFolder.filePath(QStringLiteral("page.db"));
    SqliteShell(FFile, QStringLiteral("create table t(a, b, c); insert into t values(1, 2, 3);"));
    QStringList failures;
    FMetadata = FList->OpenDatabase(FFile, QStringLiteral("page"), false, {}, failures);
    ASSERT_NE(FMetadata, nullptr);
    Jorv::DbCommon::TMetadataBaseItem *item = nullptr;
    ASSERT_TRUE(FMetadata->FindObject(QStringLiteral("t"), item));
    FPage->SetCurrentObject(item);
    Stelvane::TColumnsCache &cache = Stelvane::StelvaneSettings().ColumnsCache();
    const QStringList order{QStringLiteral("c"), QStringLiteral("a")};
    cache.SetColumns(QStringLiteral("page"), Rows().TableName(), &order);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(VisibleFields(), order);

    OutsideWrite(FFile, QStringLiteral("alter table t drop column c"));
    EXPECT_TRUE(RunEventsUntil([&] { return VisibleFields() == QStringList{QStringLiteral("a"), QStringLiteral("b")}; }))
        << VisibleFields().join(u',').toStdString();
    EXPECT_EQ(cache.Find(QStringLiteral("page"), Rows().TableName()), nullptr);
}

TEST_F(DataPage, SwitchingRecordNumbersReopensWithTheColumnOnTheSameRow)
{
    OpenTable(NumberedRowsSql(300));
    FPage->LocateAfterLoad({QStringLiteral("id")}, {QStringLiteral("250")});
    FPage->SetShowRecordNumbers(true);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(VisibleFields().first().toStdString(), Jorv::Data::RecNoFieldName.toStdString());
    EXPECT_EQ(Value("id").toStdString(), "250");
}

// ---- locating a row once the table is loaded

TEST_F(DataPage, ASingleIntegerKeyIsFoundByAKeysetSeekWithoutAScan)
{
    OpenTable(NumberedRowsSql(1000000));
    ASSERT_NE(Rows().Pager(), nullptr);
    FPage->LocateAfterLoad({QStringLiteral("id")}, {QStringLiteral("987654")});
    EXPECT_EQ(Value("id").toStdString(), "987654");
    EXPECT_EQ(Rows().RecNo(), 987654);
    const Jorv::SQLite3::TPagerStats &stats = Rows().Pager()->Stats();
    EXPECT_GE(stats.KeysetSeeks, 1);
    EXPECT_LE(stats.Windows, 8);
    EXPECT_LT(stats.RowsDiscarded, 5000) << "no scan up to the row";
}

struct TLocateCase
{
    const char *Name;
    const char *Sql;
    const char *Field;
    const char *Key;
    // The value of column b on the row the page stands on afterwards.
    const char *ExpectedB;
};

class PendingLocate : public DataPage, public testing::WithParamInterface<TLocateCase>
{
};

TEST_P(PendingLocate, FallsBackToAnOrdinaryLocate)
{
    OpenTable(QString::fromLatin1(GetParam().Sql));
    FPage->LocateAfterLoad({QString::fromLatin1(GetParam().Field)}, {QString::fromLatin1(GetParam().Key)});
    EXPECT_EQ(Value("b").toStdString(), GetParam().ExpectedB);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PendingLocate,
    testing::Values(
        // The key reads as an integer, but the rowid it seeks is another row's.
        TLocateCase{"IntegerTextOfANonRowidKey",
                    "create table t(name varchar(10) primary key, b); insert into t values('7', 'seven'),"
                    " ('42', 'forty-two'), ('1', 'one');",
                    "name", "42", "forty-two"},
        // Beyond the keyset: nothing matches, the page stays on the first row.
        TLocateCase{"KeyOutsideTheKeyset",
                    "create table t(id integer primary key, b); insert into t values(1, 'first'), (2, 'second');",
                    "id", "5000000", "first"},
        // Not an integer: read as a real in the invariant format.
        TLocateCase{"RealKeyInTheInvariantFormat",
                    "create table t(r real, b); insert into t values(1.5, 'one and a half'), (2.5, 'two and a half');",
                    "r", "2.5", "two and a half"},
        // A field the table does not have: the locate is dropped.
        TLocateCase{"UnknownField",
                    "create table t(id integer primary key, b); insert into t values(1, 'first'), (2, 'second');",
                    "nosuch", "2", "first"}),
    [](const testing::TestParamInfo<TLocateCase> &info) { return std::string(info.param.Name); });

// A key of two fields, as the search window hands over a hit in a table whose key has
// several columns: the page stands on the row that matches both, beyond the first window.
struct TTwoFieldLocateCase
{
    const char *Name;
    const char *Sql;
    const char *Fields[2];
    const char *Keys[2];
    const char *ExpectedB;
};

class TwoFieldLocate : public DataPage, public testing::WithParamInterface<TTwoFieldLocateCase>
{
};

TEST_P(TwoFieldLocate, FindsTheRowThatMatchesBoth)
{
    const TTwoFieldLocateCase &c = GetParam();
    OpenTable(QString::fromLatin1(c.Sql));
    FPage->LocateAfterLoad({QString::fromLatin1(c.Fields[0]), QString::fromLatin1(c.Fields[1])},
                           {QString::fromLatin1(c.Keys[0]), QString::fromLatin1(c.Keys[1])});
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Value("b").toStdString(), c.ExpectedB);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TwoFieldLocate,
    testing::Values(
        TTwoFieldLocateCase{"CompositeKeyWithoutRowid",
                            "create table t(k text, n integer, b text, primary key(k, n)) without rowid;"
                            "with recursive s(i) as (select 1 union all select i + 1 from s where i < 3000)"
                            " insert into t select 'k' || (i % 7), i, 'b' || i from s;",
                            {"k", "n"}, {"k1", "2500"}, "b2500"},
        TTwoFieldLocateCase{"RowidAndText",
                            "create table t(id integer primary key, b text);"
                            "with recursive s(i) as (select 1 union all select i + 1 from s where i < 3000)"
                            " insert into t select i, 'b' || i from s;",
                            {"id", "b"}, {"2999", "b2999"}, "b2999"},
        TTwoFieldLocateCase{"TextAndReal",
                            "create table t(k text, r real, b text, primary key(k, r));"
                            "insert into t values('x', 1.5, 'first'), ('x', 2.5, 'second'), ('y', 2.5, 'third');",
                            {"k", "r"}, {"y", "2.5"}, "third"},
        TTwoFieldLocateCase{"NoRowMatchesBoth",
                            "create table t(k text, n integer, b text, primary key(k, n));"
                            "insert into t values('x', 1, 'first'), ('y', 2, 'second');",
                            {"k", "n"}, {"x", "2"}, "first"}),
    [](const testing::TestParamInfo<TTwoFieldLocateCase> &info) { return std::string(info.param.Name); });

TEST_F(DataPage, ALocateAskedRightAfterSelectingATableIsAppliedByTheOpeningPass)
{
    FFile = FFolder.filePath(QStringLiteral("page.db"));
    SqliteShell(FFile, NumberedRowsSql(20000));
    QStringList failures;
    FMetadata = FList->OpenDatabase(FFile, QStringLiteral("page"), false, {}, failures);
    ASSERT_NE(FMetadata, nullptr);
    Jorv::DbCommon::TMetadataBaseItem *item = nullptr;
    ASSERT_TRUE(FMetadata->FindObject(QStringLiteral("t"), item));
    FPage->SetCurrentObject(item);
    FPage->LocateAfterLoad({QStringLiteral("id")}, {QStringLiteral("15000")});
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Value("id").toStdString(), "15000");
}

// A table whose name looks quoted is that table, not the one its dequoted spelling
// names.
TEST_F(DataPage, ATableNamedLikeAQuotedNameShowsItsOwnRows)
{
    OpenTable(QStringLiteral("create table x(a); insert into x values ('plain');"
                             "create table \"[x]\"(a); insert into \"[x]\" values ('bracketed');"),
              QStringLiteral("\"[x]\""));
    EXPECT_EQ(Value("a"), SqliteShell(FFile, QStringLiteral("select a from \"[x]\"")));
    EXPECT_EQ(Value("a"), u"bracketed");
}

// A view that SQLite refuses to read (it calls load_extension, which SQLite never runs
// from inside the schema) opens as no rows, and the page says SQLite's own words once,
// as the shell does, however often the database changes afterwards.
TEST_F(DataPage, AViewSQLiteRefusesToReadSaysWhyOnce)
{
    FFile = FFolder.filePath(QStringLiteral("page.db"));
    SqliteShell(FFile, QStringLiteral("create table t(a); create view v as select load_extension('nosuch') as x;"));
    const TProgramRun shell = RunProgram(QStringLiteral("sqlite3"), {FFile, QStringLiteral("select * from v")});
    ASSERT_NE(shell.ExitCode, 0);
    ASSERT_TRUE(shell.Errors.contains("unsafe use of load_extension()")) << shell.Errors.toStdString();
    QStringList failures;
    FMetadata = FList->OpenDatabase(FFile, QStringLiteral("page"), false, {}, failures);
    ASSERT_NE(FMetadata, nullptr);
    Jorv::DbCommon::TMetadataBaseItem *item = nullptr;
    ASSERT_TRUE(FMetadata->FindObject(QStringLiteral("v"), item));
    FPage->SetCurrentObject(item);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(RunEventsUntil([this] { return !FErrors.isEmpty(); }));
    EXPECT_FALSE(Rows().Active());
    EXPECT_TRUE(FErrors.first().startsWith(u"unsafe use of load_extension()")) << FErrors.first().toStdString();

    OutsideWrite(FFile, QStringLiteral("insert into t values (1)"));
    FPage->Refresh(nullptr);
    ASSERT_TRUE(WaitIdle());
    RunEventsFor(200);
    EXPECT_EQ(FErrors.size(), 1) << FErrors.join(u'\n').toStdString();

    // Another object that opens, then the view again: said again.
    ASSERT_TRUE(FMetadata->FindObject(QStringLiteral("t"), item));
    FPage->SetCurrentObject(item);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(Rows().Active());
    ASSERT_TRUE(FMetadata->FindObject(QStringLiteral("v"), item));
    FPage->SetCurrentObject(item);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(RunEventsUntil([this] { return FErrors.size() == 2; }));
}

} // namespace
