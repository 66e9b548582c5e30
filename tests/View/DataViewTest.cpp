// The data page's view offscreen over real files: text results in place of the grid,
// the state label that gives way on a narrow tool bar, Stop ending a load, JSONB cells
// as text on the bundled library and as BLOBs on Debian's, and the scroll position
// kept across a reload.

#include "View/DataView.h"

#include "BuildTree.h"
#include "Common/DataViewModel.h"
#include "Common/MetadataList.h"
#include "Common/Settings.h"
#include "Data/DbCommon/BaseMetadata.h"
#include "Data/SQLite3/DriverHack.h"
#include "Data/SQLite3/MetadataModel.h"
#include "PageBarTestSupport.h"
#include "ProgramRun.h"
#include "Controls/Labels.h"
#include "Controls/Panel.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/Fields.h"
#include "TestEventLoop.h"
#include "UI/OperationProgress.h"
#include "View/DBGrid.h"

#include <QApplication>
#include <QPushButton>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

using Jorv::SQLite3::TDLSQLDataSet;
using Jorv::SQLite3::TDLSQLiteDatabase;
using Jorv::SQLite3::TSQLite3Driver;
using Jorv::System::Tests::RunEventsUntil;
using Stelvane::TStelvaneDataView;

namespace {

TSQLite3Driver &LoadedDriver(const QString &library, const char *copyName)
{
    static QTemporaryDir folder;
    static std::map<QString, std::unique_ptr<TSQLite3Driver>> drivers;
    std::unique_ptr<TSQLite3Driver> &driver = drivers[library];
    if (!driver) {
        const QString copy = folder.filePath(QString::fromLatin1(copyName));
        QFile::copy(library, copy);
        driver = std::make_unique<TSQLite3Driver>();
        if (!driver->sqlite3drv_load_library(copy))
            ADD_FAILURE() << "cannot load " << library.toStdString();
    }
    return *driver;
}

TSQLite3Driver &BundledDriver()
{
    return LoadedDriver(BuildTreePath(BUNDLED_SQLITE_PATH), "libsqlite3mc-view.so");
}

// SQLite 3.40: no JSONB.
TSQLite3Driver &DebianDriver()
{
    return LoadedDriver(QStringLiteral("/lib/x86_64-linux-gnu/libsqlite3.so.0"), "libsqlite3-debian-view.so");
}

class DataView : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        FContainer = std::make_unique<QWidget>();
        FContainer->resize(1000, 500);
        FView = new TStelvaneDataView(FContainer.get());
        // The panel shows its text from the first report.
        FView->Progress()->SetDelay(0);
        FContainer->show();
    }
    void TearDown() override
    {
        if (FRows)
            FRows->Close();
        FContainer.reset();
        FRows.reset();
        FDb.reset();
    }

    TDLSQLDataSet &Open(const QString &setUp, const QString &select, TSQLite3Driver &driver)
    {
        const QString file = FFolder.filePath(QStringLiteral("view.db"));
        if (!QFile::exists(file)) {
            QFile empty(file); // SQLite takes an empty file for an empty database.
            EXPECT_TRUE(empty.open(QIODevice::WriteOnly));
        }
        FDb = std::make_unique<TDLSQLiteDatabase>();
        FDb->SetSQLite3Driver(&driver);
        FDb->SetFileName(file);
        FDb->Open();
        if (!setUp.isEmpty())
            FDb->Execute(setUp);
        FRows = std::make_unique<TDLSQLDataSet>();
        FRows->SetDatabase(FDb.get());
        FRows->SetSQLStr(select);
        FView->ShowProgressFor(FRows.get());
        FView->DataSource()->SetDataSet(FRows.get());
        FRows->Open();
        QApplication::processEvents();
        return *FRows;
    }

    QTemporaryDir FFolder;
    std::unique_ptr<QWidget> FContainer;
    TStelvaneDataView *FView = nullptr; // Owned by the container.
    std::unique_ptr<TDLSQLiteDatabase> FDb;
    std::unique_ptr<TDLSQLDataSet> FRows;
};

TEST_F(DataView, TextResultsReplaceGridAndNavigatorAndTheGridComesBackWhole)
{
    Open(QStringLiteral("create table t(name, n); insert into t values('alpha', 1), ('beta', 2);"),
         QStringLiteral("select * from t"), BundledDriver());
    FView->SetShowResults(Jorv::UI::srText);
    EXPECT_FALSE(FView->TextResults()->isHidden());
    EXPECT_TRUE(FView->Grid()->parentWidget()->isHidden());
    EXPECT_TRUE(FView->Navigator()->isHidden());
    const QString text = FView->TextResults()->toPlainText();
    EXPECT_TRUE(text.contains(QLatin1String("alpha")) && text.contains(QLatin1String("beta"))) << text.toStdString();

    FView->SetShowResults(Jorv::UI::srGrid);
    QApplication::processEvents();
    EXPECT_TRUE(FView->TextResults()->isHidden());
    EXPECT_FALSE(FView->Navigator()->isHidden());
    EXPECT_GT(FView->Grid()->width(), 900);
    EXPECT_GT(FView->Grid()->height(), 300);
}

TEST_F(DataView, TheStateLabelGivesWayOnANarrowToolBar)
{
    Open(QStringLiteral("create table t(x); insert into t values(1);"), QStringLiteral("select * from t"),
         BundledDriver());
    ASSERT_FALSE(FView->StateLabel()->text().isEmpty());
    FContainer->resize(2000, 400);
    QApplication::processEvents();
    EXPECT_FALSE(FView->StateLabel()->isHidden()) << FView->TopPanel()->width();
    FContainer->resize(FView->Navigator()->width() + 50, 400);
    QApplication::processEvents();
    EXPECT_TRUE(FView->StateLabel()->isHidden());
    FContainer->resize(2000, 400);
    QApplication::processEvents();
    EXPECT_FALSE(FView->StateLabel()->isHidden());
}

// From a page as narrow as the smallest main window leaves it to a wide one: while a
// scan runs, the navigator, Refresh and the progress panel with its Stop button stand
// whole inside the tool bar, on two rows where one is too short.
class DataViewBar : public DataView, public testing::WithParamInterface<int>
{};

TEST_P(DataViewBar, EveryControlStaysWholeInsideTheBarWhileAScanRuns)
{
    Open(QStringLiteral("create table t(x); insert into t values(1);"), QStringLiteral("select * from t"),
         BundledDriver());
    FContainer->resize(GetParam(), 400);
    FView->Progress()->BeginOperation();
    FView->Progress()->Report(QStringLiteral("Scanning..."));
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    ASSERT_TRUE(FView->Progress()->isVisible());
    PageBarTestSupport::ExpectControlsWholeInside(FView->TopPanel());
    QPushButton *stop = FView->Progress()->StopButton();
    EXPECT_TRUE(FView->TopPanel()->rect().contains(QRect(stop->mapTo(FView->TopPanel(), QPoint()), stop->size())));
    EXPECT_EQ(stop->width(), stop->minimumWidth());
    // Below the bar the grid keeps its place and its room.
    EXPECT_GE(FView->Grid()->geometry().top(), FView->TopPanel()->geometry().bottom());
    EXPECT_GT(FView->Grid()->height(), 200);
    FView->Progress()->EndOperation();
}

INSTANTIATE_TEST_SUITE_P(PageWidths, DataViewBar, testing::Values(520, 760, 1400),
                         [](const testing::TestParamInfo<int> &info) { return std::to_string(info.param); });

// Presses Stop at the first report of a load, as a user would, and passes every report
// on to the view.
class TStopAtFirstReport : public QObject
{
public:
    explicit TStopAtFirstReport(TStelvaneDataView *view) : FView(view) {}
    void Report(QObject *sender, qint64 rows, bool &cancel)
    {
        if (Reports++ == 0)
            FView->Progress()->Stop();
        FView->LoadProgress(sender, rows, cancel);
        AllCancelled = AllCancelled && cancel;
    }
    int Reports = 0;
    bool AllCancelled = true;

private:
    TStelvaneDataView *FView;
};

TEST_F(DataView, AfterStopEveryLoadReportCancelsAndTheDatasetIsAborted)
{
    TDLSQLDataSet &rows = Open({}, QStringLiteral("select 1"), BundledDriver());
    rows.Close();
    TStopAtFirstReport stopper(FView);
    rows.SetOnLoadProgress(Jorv::SQLite3::TDataSetLoadProgressEvent(&stopper, &TStopAtFirstReport::Report));
    // Millions of steps before the first row: the load reports while SQLite works.
    rows.SetSQLStr(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 50000000)"
                                  " select max(i) from n"));
    try {
        rows.Open();
    } catch (const std::exception &) {
        // An interrupted open may raise; the dataset's state is what counts.
    }
    EXPECT_GE(stopper.Reports, 1);
    EXPECT_TRUE(stopper.AllCancelled);
    EXPECT_TRUE(rows.Aborted() || rows.LoadCancelled());
}

TEST_F(DataView, AReportWithoutRowsSaysScanningAndAfterStopEveryReportCancels)
{
    bool cancel = true;
    FView->LoadBegin(nullptr);
    FView->LoadProgress(nullptr, -1, cancel);
    EXPECT_EQ(FView->Progress()->Text().toStdString(), "Scanning...");
    EXPECT_FALSE(cancel);
    FView->Progress()->Stop();
    for (const qint64 rows : {qint64(-1), qint64(512), qint64(1024)}) {
        cancel = false;
        FView->LoadProgress(nullptr, rows, cancel);
        EXPECT_TRUE(cancel) << rows;
    }
    FView->LoadEnd(nullptr);
}

struct TJsonbCase
{
    const char *Name;
    bool Bundled;
    bool ShowJsonbAsText;
    bool Formatted;
    const char *Expected;
};

class JsonbCells : public DataView, public testing::WithParamInterface<TJsonbCase>
{
};

TEST_P(JsonbCells, ShowAsTextOnlyWhereTheLibraryKnowsJsonb)
{
    const TJsonbCase &c = GetParam();
    // The bundled library writes the JSONB value; Debian's reads the same file.
    Open(QStringLiteral("create table t(j blob); insert into t values(jsonb('[1,2]'));"), QStringLiteral("select 1"),
         BundledDriver());
    FRows->Close();
    FDb->Close();
    TDLSQLDataSet &rows = Open({}, QStringLiteral("select j from t"), c.Bundled ? BundledDriver() : DebianDriver());
    FView->SetShowJsonbAsText(c.ShowJsonbAsText);
    FView->SetFormatJsonbText(c.Formatted);
    QString text;
    EXPECT_NO_THROW(text = FView->Grid()->BlobCellText(rows.FieldByName(QStringLiteral("j"))));
    EXPECT_EQ(text.toStdString(), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, JsonbCells,
    testing::Values(TJsonbCase{"BundledAsText", true, true, false, "[1,2]"},
                    TJsonbCase{"BundledIndented", true, true, true, "[\r\n  1,\r\n  2\r\n]"},
                    TJsonbCase{"BundledSwitchedOff", true, false, false, "(blob)"},
                    TJsonbCase{"DebianKeepsTheBlob", false, true, false, "(blob)"}),
    [](const testing::TestParamInfo<TJsonbCase> &info) { return std::string(info.param.Name); });

// The page as the program binds it: the model's pass around an outside update of the
// focused row, near the start and beyond the grid's first span of rows.
TEST_F(DataView, AnOutsideUpdateOfTheFocusedRowShowsAtItsOldDistanceFromTheTop)
{
    const QString file = FFolder.filePath(QStringLiteral("page.db"));
    const TProgramRun made = RunProgram(
        QStringLiteral("sqlite3"),
        {file, QStringLiteral("create table t(id integer primary key, v); with recursive n(i) as (select 1 union all"
                              " select i + 1 from n where i < 100000) insert into t select i, 'v' || i from n;")});
    ASSERT_EQ(made.ExitCode, 0);
    if (!Jorv::SQLite3::SQLite3DriverList().HasDriver())
        Jorv::SQLite3::SQLite3DriverList().SetDriverClass(&Jorv::SQLite3::TSQLite3DriverHackExtensions::Create);
    if (!Jorv::SQLite3::SQLite3Driver().DriverLoaded())
        Jorv::SQLite3::SQLite3Driver().sqlite3drv_load_library(BuildTreePath(BUNDLED_SQLITE_PATH));
    Stelvane::TStelvaneDataViewModel::SetMainWindowActiveTest([] { return true; });
    // A read of the grid that meets the writer's lock reports instead of asking.
    QStringList dataErrors;
    Jorv::Controls::TJorvDBGridDX::SetDataErrorHandler([&](const QString &message) { dataErrors.append(message); });
    const bool autoRefresh = Stelvane::StelvaneSettings().AutoRefreshData();
    Stelvane::StelvaneSettings().SetAutoRefreshData(true);
    {
        Stelvane::TMetadataList list;
        Stelvane::TStelvaneDataViewModel page;
        FView->DataSource()->SetDataSet(page.DataSet());
        FView->ShowProgressFor(page.DataSet());
        page.SetOnBeforeRefresh(Jorv::System::TNotifyEvent(FView, &TStelvaneDataView::RefreshBegins));
        page.SetOnAfterRefresh(Jorv::System::TNotifyEvent(FView, &TStelvaneDataView::RefreshEnds));
        QStringList failures;
        Jorv::SQLite3::TDLSQLiteMetadata *metadata = list.OpenDatabase(file, QStringLiteral("page"), false, {}, failures);
        ASSERT_NE(metadata, nullptr);
        Jorv::DbCommon::TMetadataBaseItem *item = nullptr;
        ASSERT_TRUE(metadata->FindObject(QStringLiteral("t"), item));
        page.SetCurrentObject(item);
        ASSERT_TRUE(RunEventsUntil([&] { return page.DataSet()->Active() && !page.RefreshPending(); }));
        QApplication::processEvents();

        Jorv::SQLite3::TDLTable &rows = *page.DataSet();
        auto *view = FView->Grid()->View();
        for (const int id : {1500, 80000}) {
            SCOPED_TRACE(id);
            // The user goes down to the id and scrolls so that it stands 4 rows below the top.
            rows.MoveBy(id - rows.RecNo());
            QApplication::processEvents();
            view->ScrollToRecord(id - 5);
            view->SyncWithDataSet();
            view->setCurrentIndex(view->IndexOfRecord(id - 1, 1));
            ASSERT_EQ(FView->Grid()->SaveScrollPosition(), 4);
            ASSERT_EQ(rows.FieldByName(QStringLiteral("id"))->AsLargeInt(), id);

            QProcess shell;
            shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-cmd"), QStringLiteral(".timeout 5000"), file,
                                                    QStringLiteral("update t set v='outside' where id=%1").arg(id)});
            ASSERT_TRUE(RunEventsUntil([&] { return shell.state() == QProcess::NotRunning || shell.waitForFinished(1); }));
            ASSERT_EQ(shell.exitCode(), 0);
            EXPECT_TRUE(RunEventsUntil([&] {
                return rows.FieldByName(QStringLiteral("v"))->AsString() == QLatin1String("outside")
                       && FView->SavedScrollPosition() < 0 && !page.Refreshing();
            }));
            EXPECT_EQ(rows.FieldByName(QStringLiteral("id"))->AsLargeInt(), id);
            EXPECT_EQ(view->FocusedRecord(), id - 1);
            EXPECT_EQ(FView->Grid()->SaveScrollPosition(), 4);
            // The focused row of the view shows the new value.
            const auto &columns = FView->Grid()->Columns();
            const auto v = std::find_if(columns.begin(), columns.end(), [](const auto &column) {
                return column.Field && column.Field->FieldName() == QLatin1String("v");
            });
            ASSERT_NE(v, columns.end());
            EXPECT_EQ(view->IndexOfRecord(id - 1, int(v - columns.begin())).data().toString(), QStringLiteral("outside"));
        }
        FView->DataSource()->SetDataSet(nullptr);
    }
    Jorv::Controls::TJorvDBGridDX::SetDataErrorHandler({});
    Stelvane::StelvaneSettings().SetAutoRefreshData(autoRefresh);
    Stelvane::TStelvaneDataViewModel::SetMainWindowActiveTest({});
    // A read of the grid meeting the writer's lock may report; a lost row may not.
    for (const QString &message : std::as_const(dataErrors))
        EXPECT_FALSE(message.contains(QStringLiteral("Bookmark"))) << message.toStdString();
}

} // namespace
