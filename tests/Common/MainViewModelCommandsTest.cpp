// The main view model's schema, data, transaction and application commands, against
// files the sqlite3 shell reads back.

#include "MainViewModelTestSupport.h"
#include "OpenDatabasesTestSupport.h"

#include "Common/CompletionProposal.h"
#include "Common/DataViewModel.h"
#include "Common/DataWindows.h"
#include "Common/MetadataList.h"
#include "Controls/DBGrid.h"
#include "Data/DataSetData.h"
#include "Data/FieldClasses.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "Data/SQLite3/MetadataTables.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Collections.h"
#include "System/Platform/DataLink.h"
#include "UI/Actions.h"
#include "UI/Graphics.h"
#include "UI/SafeOpen.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QItemSelectionModel>

using namespace MainViewModelTest;
using OpenDatabasesTestSupport::SqliteShell;
using Stelvane::TStelvaneMainViewModel;

namespace {

// Calls the action's handler directly with the action as its sender. The enabled state is not
// looked at, so a test has to set up what the command needs. A failed ASSERT leaves this helper
// and not the test that called it.
void RunCommand(TStelvaneMainViewModel &main, const char *action)
{
    Jorv::UI::TJorvAction *item = main.Actions()->GetItemByName(QString::fromLatin1(action));
    ASSERT_NE(item, nullptr) << action;
    item->OnExecute()(item);
}

// A main view model with one database made by the shell open and current, and the
// schema tree's selection list.
class MainCommandsFixture : public MainViewModelFixture
{
protected:
    // Makes the file with the shell before the program opens it, and hands over the selection list
    // by address, so that later changes through Select reach the view model without another call.
    // It returns a reference, so it checks with EXPECT; ASSERT would need a void function.
    TTestMainViewModel &Open(const QString &sql)
    {
        File = Path(QStringLiteral("commands.db"));
        SqliteShell(File, sql);
        TTestMainViewModel &main = MakeMain();
        main.OpenDatabase(File, QStringLiteral("commands"), false);
        EXPECT_NE(main.CurrentMetadata(), nullptr);
        main.SetSelection(&Selected);
        return main;
    }
    // Dereferences the result at once, so call it after Open.
    Jorv::SQLite3::TDLSQLiteDatabaseExt &Connection() const
    {
        return *Stelvane::TMetadataList::ConnectionOf(Main->CurrentMetadata());
    }
    // A missing name is reported as a failure and gives null, so the test goes on with the null.
    QObject *Object(const QString &name) const
    {
        Jorv::DbCommon::TMetadataBaseItem *object = nullptr;
        EXPECT_TRUE(Main->CurrentMetadata()->FindObject(name, object)) << name.toStdString();
        return object;
    }
    // Refills the list that the view model already holds and keeps the given order, on which the
    // delete tests depend.
    void Select(const QStringList &names)
    {
        Selected.Clear();
        for (const QString &name : names)
            Selected.Add(Object(name));
    }
    // Names come sorted and joined by blanks, such as "a b kept"; an empty schema gives an empty
    // text. The shell reads the file from outside, so tables of an uncommitted transaction are
    // missing.
    QString Tables() const
    {
        return SqliteShell(File, QStringLiteral("select group_concat(name, ' ') from (select name from sqlite_master "
                                                "where type in ('table', 'view') order by name)"));
    }
    void TearDown() override
    {
        // The list points at metadata objects, so it is emptied before the base teardown can take
        // them away.
        Selected.Clear();
        MainViewModelFixture::TearDown();
    }

    QString File;
    Jorv::System::TJorvObjectList<QObject> Selected{false};
};

// --- Delete ---------------------------------------------------------------------------

class DeleteObjects : public MainCommandsFixture
{
protected:
    // The drops in the order they ran.
    void RecordDrops()
    {
        // Needs Main, so call it after Open. The recorder takes the AfterExecute event of the
        // metadata list and from then on hears the statements that are run.
        FRecorder = std::make_unique<TRecorder>(&FDrops);
        Main->MetadataList()->SetAfterExecute(Jorv::SQLite3::TSQLEvent(FRecorder.get(), &TRecorder::Executed));
    }
    // Writes into the fixture's list through a pointer, so that list has to outlive it.
    struct TRecorder : QObject
    {
        explicit TRecorder(QStringList *drops) : Drops(drops) {}
        void Executed(QObject *, const QString &sql)
        {
            // A delete may also run savepoint statements; they are left out, so the size of the
            // list is the number of objects dropped.
            if (sql.startsWith(QLatin1String("drop"), Qt::CaseInsensitive))
                *Drops << sql;
        }
        QStringList *Drops;
    };
    QStringList FDrops;
    // Declared after FDrops and therefore destroyed before it, which keeps its pointer valid for
    // its whole life.
    std::unique_ptr<TRecorder> FRecorder;
};

// The selection names the parent first, the worst order. With foreign keys enforced, dropping a
// parent deletes its rows first, which fails while a child row still refers to them, so the order
// has to come from the references: v, child, parent.
TEST_F(DeleteObjects, DropsTheChildBeforeItsParentWhateverTheSelectionOrder)
{
    Open(QStringLiteral("pragma foreign_keys=on; create table parent(id integer primary key);"
                        "create table child(id integer primary key, p references parent(id));"
                        "create view v as select * from child;"
                        "insert into parent values (1); insert into child values (1, 1);"));
    Select({QStringLiteral("parent"), QStringLiteral("child"), QStringLiteral("v")});
    RecordDrops();
    TDialogAnswerer yes(QStringLiteral("Yes"));
    Main->DeleteSelectedObjects();
    // One question covers the three objects.
    EXPECT_EQ(yes.Asked(), 1);
    ASSERT_EQ(FDrops.size(), 3) << FDrops.join(u';').toStdString();
    // "view" occurs in the first statement only because of the object's kind, as the view itself
    // is just named v.
    EXPECT_TRUE(FDrops[0].contains(QLatin1String("view"))) << FDrops[0].toStdString();
    EXPECT_TRUE(FDrops[1].contains(QLatin1String("child"))) << FDrops[1].toStdString();
    EXPECT_TRUE(FDrops[2].contains(QLatin1String("parent"))) << FDrops[2].toStdString();
    EXPECT_EQ(Tables(), QString());
}

// Each table refers to the other, so no order of drops works. The failed delete may undo its own
// work but not the transaction that the user had already begun.
TEST_F(DeleteObjects, MutualReferencesDropNothingAndInATransactionOnlyTheSavepointIsUndone)
{
    Open(QStringLiteral("create table a(id integer primary key, b_id references b(id));"
                        "create table b(id integer primary key, a_id references a(id));"));
    Select({QStringLiteral("a"), QStringLiteral("b")});
    // The table made inside the transaction is the witness: it survives only if the failure does
    // not roll back everything.
    Connection().Execute(QStringLiteral("begin; create table kept(x);"));
    TDialogAnswerer yes(QStringLiteral("Yes"));
    try {
        Main->DeleteSelectedObjects();
        // Reached only when the call returns normally, which this test counts as a failure.
        ADD_FAILURE() << "no error";
    } catch (const std::exception &) {
        EXPECT_EQ(Jorv::System::ExceptionMessage(std::current_exception()).toStdString(),
                  "Could not delete all the selected objects.");
    }
    EXPECT_TRUE(Connection().InTransaction());
    // No savepoint may be left behind by the delete, or the user's own list of savepoints would
    // show it.
    EXPECT_EQ(Connection().SavepointCount(), 0);
    Connection().Execute(QStringLiteral("commit"));
    // "kept" is there after the commit, and a and b have not been touched.
    EXPECT_EQ(Tables(), QStringLiteral("a b kept"));
}

// The question must come before the first drop, so the answer No leaves the file as it was.
TEST_F(DeleteObjects, NoAnswerDropsNothing)
{
    Open(QStringLiteral("create table t(x);"));
    Select({QStringLiteral("t")});
    TDialogAnswerer no(QStringLiteral("No"));
    Main->DeleteSelectedObjects();
    EXPECT_EQ(no.Asked(), 1);
    EXPECT_EQ(Tables(), QStringLiteral("t"));
}

// --- Rename ---------------------------------------------------------------------------

struct TRenameCase
{
    const char *Name;
    const char *From;
    const char *To;
    // Makes the hook between the two rename statements throw, as if the second one had been
    // refused.
    bool FailSecondStep;
    // What Tables() must return afterwards: the new name, or the old one when the second step
    // fails.
    const char *Tables;
};

class RenameTable : public MainCommandsFixture, public testing::WithParamInterface<TRenameCase>
{
};

// SQLite compares table names without regard to letter case, so "Orders" cannot simply become
// "orders" while it holds that name. The rename passes through a temporary name in two statements,
// and a failure between them must bring back the old name.
TEST_P(RenameTable, EndsUnderTheNewNameOrTheOldWithNoTemporaryTableLeft)
{
    const TRenameCase &c = GetParam();
    // The arg call fills both places with the same name. It goes between double quotes as it is,
    // so From must not contain a double quote; the unusual names are in To.
    Open(QStringLiteral("create table \"%1\"(x); insert into \"%1\" values (7);").arg(QString::fromUtf8(c.From)));
    if (c.FailSecondStep)
        Main->BeforeSecondRenameStatement = [] { throw Jorv::System::ECustomException(QStringLiteral("refused")); };
    if (c.FailSecondStep)
        EXPECT_THROW(Main->RenameTableTo(QString::fromUtf8(c.From), QString::fromUtf8(c.To)), std::exception);
    else
        Main->RenameTableTo(QString::fromUtf8(c.From), QString::fromUtf8(c.To));
    EXPECT_EQ(Tables().toStdString(), c.Tables);
    // In LIKE an underscore matches any character, so each one is escaped to stand for itself. A
    // count of 0 shows that no temporary name is left.
    EXPECT_EQ(SqliteShell(File, QStringLiteral("select count(*) from sqlite_master where name like "
                                               "'\\_stelvane\\_temp\\_table\\_%' escape '\\'")),
              QStringLiteral("0"));
    // Holds after success and after failure alike; a transaction left open would block the user's
    // next begin.
    EXPECT_FALSE(Connection().InTransaction());
}

// A dot does not split the name into schema and table, and quotes, a bracket and a semicolon do
// not end it: the whole text is the new name. The last case repeats the first with a failing
// second step and expects "Orders" back.
INSTANTIATE_TEST_SUITE_P(
    Names, RenameTable,
    testing::Values(TRenameCase{"OnlyLetterCase", "Orders", "orders", false, "orders"},
                    TRenameCase{"ADotIsPartOfTheName", "t", "a.b", false, "a.b"},
                    TRenameCase{"QuotesStayInTheName", "t", "x\"]; drop table t; --", false, "x\"]; drop table t; --"},
                    TRenameCase{"FailedSecondStepKeepsTheOldName", "Orders", "orders", true, "Orders"}),
    [](const auto &info) { return std::string(info.param.Name); });

// --- Savepoints -------------------------------------------------------------------------

class Savepoints : public MainCommandsFixture
{
protected:
    // Starts with a marker entry, so the result tells three outcomes apart: the source replaced
    // the list, emptied it, or did nothing and left "untouched".
    QStringList Listed() const
    {
        QStringList names{QStringLiteral("untouched")};
        Stelvane::GetCompletionProposal().OnGetSavepoints()(nullptr, names);
        return names;
    }
};

// "a b" is the outer savepoint, so releasing it releases "second" with it. No begin came before,
// so in SQLite the first savepoint opened the transaction and releasing it commits and ends that
// transaction.
TEST_F(Savepoints, ANameWithABlankIsCreatedListedAndReleased)
{
    Open(QStringLiteral("create table t(x);"));
    Main->CreateSavepoint(QStringLiteral("a b"));
    Main->CreateSavepoint(QStringLiteral("second"));
    // Listed in the order of their creation, the outer one first.
    EXPECT_EQ(Listed(), (QStringList{QStringLiteral("a b"), QStringLiteral("second")}));
    Main->ReleaseSavepoint(QStringLiteral("a b"));
    EXPECT_EQ(Listed(), QStringList());
    EXPECT_FALSE(Connection().InTransaction());
}

TEST_F(Savepoints, ATypedNameIsOnlyAName)
{
    Open(QStringLiteral("create table t(x);"));
    // The quote and bracket would close a quoted name and the rest would run as a statement if the
    // text were pasted into the SQL unescaped.
    const QString typed = QStringLiteral("x\"]; drop table t; --");
    Main->CreateSavepoint(typed);
    EXPECT_EQ(Listed(), QStringList{typed});
    // Rolling back to a savepoint leaves it on the stack, so it can and must still be released
    // afterwards.
    Main->RollbackToSavepoint(typed);
    Main->ReleaseSavepoint(typed);
    EXPECT_FALSE(Connection().InTransaction());
    // The table is still there, so the drop inside the name was not run.
    EXPECT_EQ(Tables(), QStringLiteral("t"));
    // A typed name already in quotes is that name.
    Main->CreateSavepoint(QStringLiteral("\"q\"\"r\""));
    // The outer quotes are taken off and the doubled quote becomes one, so the seven typed
    // characters name the savepoint q"r.
    EXPECT_EQ(Listed(), QStringList{QStringLiteral("q\"r")});
    Main->ReleaseSavepoint(QStringLiteral("\"q\"\"r\""));
    EXPECT_EQ(Listed(), QStringList());
}

// --- Name sources -----------------------------------------------------------------------

TEST_F(MainCommandsFixture, NameSourcesWithoutADatabaseLeaveTheListAndViewColumnsComeAtOnce)
{
    MakeMain();
    Stelvane::TCompletionProposal &proposal = Stelvane::GetCompletionProposal();
    // Copies of the nine handlers are called in turn with no database open. Each must return
    // without touching the list, which the marker entry proves.
    for (const auto &source : {proposal.OnGetDatabases(), proposal.OnGetSavepoints(), proposal.OnGetCollations(),
                               proposal.OnGetFunctions(), proposal.OnGetPragmas(), proposal.OnGetTableNames(),
                               proposal.OnGetViewNames(), proposal.OnGetIndexNames(), proposal.OnGetTriggerNames()}) {
        QStringList names{QStringLiteral("untouched")};
        source(nullptr, names);
        EXPECT_EQ(names, QStringList{QStringLiteral("untouched")});
    }
    // Open makes a new main view model, so the first one goes before that. The pointer is cleared
    // so that it does not dangle in between.
    delete Main;
    Main = nullptr;

    // The recursion has no limit, so reading the rows of this view to the end would not finish.
    // The test can only complete if the column names come without that.
    Open(QStringLiteral("create table t(a, b);"
                        "create view endless as with recursive r(n) as (select 1 union all select n + 1 from r) "
                        "select n from r;"));
    QStringList fields;
    // Asked for anew after Open, so this is the handler that belongs to the second view model.
    proposal.OnGetFieldNames()(nullptr, QStringLiteral("endless"), fields);
    EXPECT_EQ(fields, QStringList{QStringLiteral("n")});
    QStringList tables;
    proposal.OnGetTableNames()(nullptr, tables);
    EXPECT_TRUE(tables.contains(QStringLiteral("t"))) << tables.join(u',').toStdString();
}

// --- Font sizes ---------------------------------------------------------------------------

TEST_F(MainViewModelFixture, FontSizesStepEachOnItsOwnAndStopAtFourAndThirty)
{
    TTestMainViewModel &main = MakeMain();
    Stelvane::TStelvaneSettings &settings = Stelvane::StelvaneSettings();
    Jorv::UI::TFont *fonts[] = {&settings.ApplicationFont(), &settings.MenuFont(), &settings.EditorFont()};
    // The fonts belong to settings shared by the whole process, so their sizes are put back at the
    // end for the tests that follow.
    int saved[3];
    for (int i = 0; i < 3; ++i)
        saved[i] = fonts[i]->Size();
    // Two steps up from 29, 30 and 10. The first goes to 30 and stops there, the second is already
    // at the limit, and the third reaches 12: a font at its limit does not hold back the others.
    fonts[0]->SetSize(29);
    fonts[1]->SetSize(30);
    fonts[2]->SetSize(10);
    RunCommand(main, "acIncreaseFontSize");
    RunCommand(main, "acIncreaseFontSize");
    EXPECT_EQ(fonts[0]->Size(), 30);
    EXPECT_EQ(fonts[1]->Size(), 30);
    EXPECT_EQ(fonts[2]->Size(), 12);
    // Two steps down from 5, 4 and 12. The first goes to 4 and stays, the second does not move,
    // and the third returns to 10.
    fonts[0]->SetSize(5);
    fonts[1]->SetSize(4);
    RunCommand(main, "acDecreaseFontSize");
    RunCommand(main, "acDecreaseFontSize");
    EXPECT_EQ(fonts[0]->Size(), 4);
    EXPECT_EQ(fonts[1]->Size(), 4);
    EXPECT_EQ(fonts[2]->Size(), 10);
    for (int i = 0; i < 3; ++i)
        fonts[i]->SetSize(saved[i]);
}

// --- Help and web pages ---------------------------------------------------------------------

TEST(MainHelp, APathWithABlankAndAHashOpensEscapedWithTheVersion)
{
    // Unescaped, the hash would start a fragment and the question mark a query, and the rest of
    // the path would be lost. They become %23 and %3F, the blank becomes %20, and the one real
    // query is the version.
    EXPECT_EQ(TStelvaneMainViewModel::HelpFileUrl(QStringLiteral("/opt/my tools/#1/help?/index.html"),
                                                  QStringLiteral("6.2.0.1"))
                  .toStdString(),
              "file:///opt/my%20tools/%231/help%3F/index.html?v=6.2.0.1");
}

TEST_F(MainViewModelFixture, TheHelpOpensTheEscapedFileAndAFileWebAddressNothing)
{
    QList<QUrl> opened;
    // Replaces the process-wide opener, so addresses are collected here and no browser or mail
    // program starts. Returning true reports success.
    Jorv::UI::SetUrlOpener([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    TTestMainViewModel &main = MakeMain();
    // Text that the user or a page supplies must not open local files, so the file scheme is
    // refused and the opener is not reached.
    main.OpenAddress(QStringLiteral("file:///etc/passwd"));
    EXPECT_TRUE(opened.isEmpty());
    main.OpenAddress(QStringLiteral("mailto:support@stelvane.org"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().scheme(), QStringLiteral("mailto"));
    // Without the installed help the home page opens.
    QList<QUrl> help;
    // The help file is itself a file address, which OpenAddress refuses, so the help has an opener
    // of its own.
    main.OpenHelpUrl = [&help](const QUrl &url) {
        help << url;
        return true;
    };
    RunCommand(main, "acHelpContents");
    // Whether the help is installed depends on the machine. If it is, one address reaches the help
    // opener; if not, the home page goes through the ordinary one.
    if (QFileInfo::exists(TStelvaneMainViewModel::HelpFileName()))
        EXPECT_EQ(help.size(), 1);
    else
        EXPECT_EQ(opened.last().host(), QStringLiteral("stelvane.org"));
    // The opener refers to a local list, so it has to be removed before the test returns.
    Jorv::UI::SetUrlOpener({});
}

// --- Cells and rows -------------------------------------------------------------------------

class GridCommands : public MainCommandsFixture
{
protected:
    // Wires the query through Source to the grid and makes the fields while the grid is bound,
    // then lets pending events run before the view model learns of grid and data set. Call it
    // after Open, as it uses the current connection.
    void ShowGrid(const QString &sql)
    {
        Jorv::Data::RegisterDataSetFieldClasses();
        DataSet.SetDatabase(&Connection());
        DataSet.SetSQLStr(sql);
        Source.SetDataSet(&DataSet);
        Grid.resize(600, 300);
        Grid.SetDataSource(&Source);
        Jorv::Controls::CreateDataSetFields(&DataSet, nullptr, {}, false);
        Grid.show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        Grid.ProcessMessageLoop();
        Main->SetCurrentGrid(&Grid);
        Main->SetCurrentDataSet(&DataSet);
    }
    // The three members live until the fixture is destroyed, which is after the database has gone.
    // So the grid is unhooked and the data set closed by hand before the base teardown runs.
    void TearDown() override
    {
        Grid.SetDataSource(nullptr);
        DataSet.Close();
        MainCommandsFixture::TearDown();
    }

    Jorv::SQLite3::TDLSQLDataSet DataSet;
    Jorv::System::TDataSource Source;
    Jorv::Controls::TJorvDBGrid Grid;
};

struct TCellTextCase
{
    const char *Name;
    const char *Column; // v has no declared type, n is INTEGER
    const char *Text;
    // Both rows in one text, such as "integer:42 integer:42". The type is included because '007'
    // as text and 7 as a number would otherwise be hard to tell apart.
    const char *Stored; // typeof and quote() of the stored value
};

class SetCellsToText : public GridCommands, public testing::WithParamInterface<TCellTextCase>
{
};

// The column comes from the selected field and the rows from the selection, so one text is written
// to the same column of two records.
TEST_P(SetCellsToText, StoresTheValueTheTextMeans)
{
    Open(QStringLiteral("create table t(id integer primary key, v, n integer);"
                        "insert into t values (1, 'x', 1), (2, 'y', 2);"));
    ShowGrid(QStringLiteral("select * from t"));
    const QString column = QString::fromLatin1(GetParam().Column);
    Grid.SetSelectedField(DataSet.FieldByName(column));
    QItemSelectionModel *selection = Grid.View()->selectionModel();
    // Choosing the field can leave a selection of its own, so it is cleared before the two whole
    // rows are added.
    selection->clearSelection();
    for (int row : {0, 1})
        selection->select(Grid.DataController()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Main->SetCellsToText(QString::fromUtf8(GetParam().Text));
    // The column name is filled in twice, for typeof and for quote. Reading from outside also
    // shows that both rows were posted and committed.
    EXPECT_EQ(SqliteShell(File, QStringLiteral("select group_concat(typeof(%1) || ':' || quote(%1), ' ') from t").arg(column))
                  .toStdString(),
              GetParam().Stored);
    // The text is remembered as it was typed, quotes included, and not as the value made from it,
    // so that it can be offered again unchanged.
    EXPECT_EQ(Jorv::UI::KeyValueSettings()->GetValues(QStringLiteral("LastSetCellValue")).toStdString(),
              GetParam().Text);
}

// NULL without quotes is the null value in either letter case, and with quotes it is a text of
// four letters. The column v has no declared type, so SQLite stores 007 as the text it is given,
// while n turns 42 into an integer.
INSTANTIATE_TEST_SUITE_P(
    Texts, SetCellsToText,
    testing::Values(TCellTextCase{"Null", "v", "NULL", "null:NULL null:NULL"},
                    TCellTextCase{"QuotedNull", "v", "'NULL'", "text:'NULL' text:'NULL'"},
                    TCellTextCase{"LeadingZero", "v", "007", "text:'007' text:'007'"},
                    TCellTextCase{"Integer", "n", "42", "integer:42 integer:42"},
                    TCellTextCase{"NullIntoInteger", "n", "null", "null:NULL null:NULL"}),
    [](const auto &info) { return std::string(info.param.Name); });

// Copying the key 5 would make the insert collide with its own source, so the clone leaves it
// null. On Post SQLite gives an integer primary key the next number after the largest, which is 6.
TEST_F(GridCommands, ACloneOfAnIntegerKeyRowLeavesTheKeyEmpty)
{
    Open(QStringLiteral("create table t(id integer primary key, v text, n int); insert into t values (5, 'five', 55);"));
    ShowGrid(QStringLiteral("select * from t"));
    Main->CloneRecord();
    // The clone waits as an unposted insert, so the user can still change or cancel it.
    EXPECT_EQ(DataSet.State(), Jorv::System::dsInsert);
    EXPECT_TRUE(DataSet.FieldByName(QStringLiteral("id"))->IsNull());
    EXPECT_EQ(DataSet.FieldByName(QStringLiteral("v"))->AsString(), QStringLiteral("five"));
    DataSet.Post();
    EXPECT_EQ(SqliteShell(File, QStringLiteral("select group_concat(id || '=' || v || '=' || n, ' ') from t")),
              QStringLiteral("5=five=55 6=five=55"));
}

// What Find and Find in Database hand the Find window: the target taken from the tree's
// item and the grid, the grid find controller, and the way back to a hit, which makes
// its table current in the data page.
class FindCommands : public GridCommands
{
protected:
    // Replaces the process-wide hook that shows the Find window with one that records its
    // arguments. The replacement refers to this fixture, so TearDown has to put the old one back.
    void SetUp() override
    {
        GridCommands::SetUp();
        Saved = Stelvane::DataWindows().ShowDatabaseSearch;
        Stelvane::DataWindows().ShowDatabaseSearch = [this](Stelvane::TMetadataList *, const Stelvane::TSearchTarget &Target,
                                                            Jorv::Controls::TDataSearch *DataSearch,
                                                            const Stelvane::TSearchNavigateEvent &Navigate) {
            Shown.push_back(Target);
            Search = DataSearch;
            Back = Navigate;
        };
    }
    void TearDown() override
    {
        // Restored first, before the objects that the replacement writes to begin to go.
        Stelvane::DataWindows().ShowDatabaseSearch = Saved;
        GridCommands::TearDown();
    }

    // Takes its type from the hook, so the two stay the same when the hook's signature changes.
    decltype(Stelvane::TDataWindows::ShowDatabaseSearch) Saved;
    // One entry for each time the window would have been shown, in order.
    std::vector<Stelvane::TSearchTarget> Shown;
    Jorv::Controls::TDataSearch *Search = nullptr;
    // The way back that the last call handed over; it is empty until a find command has run.
    Stelvane::TSearchNavigateEvent Back;
};

TEST_F(FindCommands, TheTargetFollowsTheTreeAndTheGridAndAHitLeadsToItsTable)
{
    Open(QStringLiteral("create table t(id integer primary key, v); insert into t values (1, 'a'), (2, 'b');"
                        "create table u(x);"));
    // A table as the current item gives the target its alias, schema and table name, and the
    // search prefers the table. No grid has been shown yet, so the target has none.
    Main->MetadataList()->SetCurrentItem(Object(QStringLiteral("t")));
    RunCommand(*Main, "acFindInDatabase");
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Alias, QStringLiteral("commands"));
    EXPECT_EQ(Shown[0].Schema, QStringLiteral("main"));
    EXPECT_EQ(Shown[0].Table, QStringLiteral("t"));
    EXPECT_EQ(Shown[0].Preferred, Stelvane::ssTable);
    EXPECT_FALSE(Shown[0].Grid);
    EXPECT_NE(Search, nullptr);

    // With the database itself as the current item there is no table to prefer, so the search
    // widens to the whole database.
    Main->MetadataList()->SetCurrentItem(Main->CurrentMetadata());
    RunCommand(*Main, "acFindInDatabase");
    ASSERT_EQ(Shown.size(), 2u);
    EXPECT_EQ(Shown[1].Table, QString());
    EXPECT_EQ(Shown[1].Preferred, Stelvane::ssDatabase);

    // A grid of query results: offered under a caption of its own, without the table.
    ShowGrid(QStringLiteral("select * from t"));
    // The tree stands on t, yet acFind takes the grid: query results need not belong to the table
    // in the tree, so the table name stays empty.
    Main->MetadataList()->SetCurrentItem(Object(QStringLiteral("t")));
    RunCommand(*Main, "acFind");
    ASSERT_EQ(Shown.size(), 3u);
    EXPECT_EQ(Shown[2].Grid.data(), &Grid);
    EXPECT_EQ(Shown[2].Preferred, Stelvane::ssGrid);
    EXPECT_EQ(Shown[2].Table, QString());
    EXPECT_TRUE(Shown[2].GridCaption == QStringLiteral("results") || Shown[2].GridCaption == QStringLiteral("SQL results"))
        << Shown[2].GridCaption.toStdString();

    // Moves away from t first, so that the jump below has something to change.
    Main->MetadataList()->SetCurrentItem(Object(QStringLiteral("u")));
    // Plays a hit chosen in the Find window, given by alias, schema, table, key columns and key
    // values: the row of t whose rowid is 2.
    Back(QStringLiteral("commands"), QStringLiteral("main"), QStringLiteral("t"), {QStringLiteral("rowid")},
         {QStringLiteral("2")});
    EXPECT_EQ(Main->MetadataList()->CurrentItem(), Object(QStringLiteral("t")));
    EXPECT_TRUE(qobject_cast<Stelvane::TStelvaneDataViewModel *>(Main->SelectedViewModel()));
    // A table that is gone leads nowhere.
    Back(QStringLiteral("commands"), QStringLiteral("main"), QStringLiteral("gone"), {}, {});
    EXPECT_EQ(Main->MetadataList()->CurrentItem(), Object(QStringLiteral("t")));
}

} // namespace

// --- The SQLite library ---------------------------------------------------------------------

namespace {

// The driver and its loaded library are shared by the whole process, so a switch made by one test
// reaches the next one unless TearDown reverses it.
class LibrarySwitch : public MainViewModelFixture
{
protected:
    static QString Bundled()
    {
        return BuildTreePath(BUNDLED_SQLITE_PATH);
    }
    static QString Debian() { return QStringLiteral("/usr/lib/x86_64-linux-gnu/libsqlite3.so.0"); }
    // Goes back through the view model while it exists, so that open databases are closed and
    // reopened properly, and then sets the driver itself.
    void TearDown() override
    {
        // The process's library goes back to the bundled one for the tests that follow.
        if (Main && Main->SQLiteLibrary() != Bundled()) {
            // Databases that are still open make the switch ask, and without an answer the
            // teardown would wait.
            TDialogAnswerer yes(QStringLiteral("Switch"));
            Main->SetSQLiteLibrary(Bundled());
        }
        MainViewModelFixture::TearDown();
        // Runs whether or not there was a view model, so the driver ends on the bundled library in
        // either case.
        Jorv::SQLite3::SQLite3Driver().sqlite3drv_load_library(Bundled());
    }
    // Looks the connection up by alias on each call. A switch reopens the databases, so a pointer
    // taken before it must not be used after it.
    static Jorv::SQLite3::TDLSQLiteDatabaseExt *ConnectionOf(TStelvaneMainViewModel &main, const char *alias)
    {
        return Stelvane::TMetadataList::ConnectionOf(main.MetadataList()->FindAlias(QString::fromLatin1(alias)));
    }
};

TEST_F(LibrarySwitch, ReopensEveryDatabaseWithItsAttachmentAndExtensionAndAMissingFileChangesNothing)
{
    // The switch needs a second real library, so the test is skipped where this one is not
    // installed.
    if (!QFileInfo::exists(Debian()))
        GTEST_SKIP() << "no Debian SQLite library";
    const QString first = Path(QStringLiteral("first.db"));
    const QString second = Path(QStringLiteral("second.db"));
    const QString third = Path(QStringLiteral("third.db"));
    SqliteShell(first, QStringLiteral("create table one(x); insert into one values (1);"));
    SqliteShell(second, QStringLiteral("create table two(x);"));
    SqliteShell(third, QStringLiteral("create table three(x); insert into three values (3);"));
    TTestMainViewModel &main = MakeMain();
    ASSERT_EQ(main.SQLiteLibrary(), Bundled());
    main.OpenDatabase(first, QStringLiteral("first"), false);
    // The attachment and the extension below belong to a connection and not to its file, so both
    // are lost on closing and must be restored by the switch.
    ConnectionOf(main, "first")->Attach(third, QStringLiteral("third"), {});
    main.OpenDatabase(second, QStringLiteral("second"), false);
    ConnectionOf(main, "second")->LoadExtension(OpenDatabasesTestSupport::PcreExtension(), {});
    // Run after each attempt. It expects both databases, the attached schema on the first and one
    // extension on the second, with the connections looked up afresh.
    auto reopened = [&main] {
        EXPECT_EQ(main.MetadataList()->Count(), 2);
        Jorv::SQLite3::TDLSQLiteDatabaseExt *one = ConnectionOf(main, "first");
        Jorv::SQLite3::TDLSQLiteDatabaseExt *two = ConnectionOf(main, "second");
        // Leaves the lambda, not the test, so the null pointers are not used but the steps after
        // it still run.
        ASSERT_TRUE(one && two);
        QStringList schemas;
        one->GetDatabaseNames(schemas);
        EXPECT_TRUE(schemas.contains(QStringLiteral("third"))) << schemas.join(u',').toStdString();
        EXPECT_EQ(two->Extensions().Count(), 1);
    };

    TDialogAnswerer yes(QStringLiteral("Switch"));
    // The file is looked for before anything is closed: the library stays, and the user is not
    // asked.
    main.SetSQLiteLibrary(Path(QStringLiteral("missing.so")));
    EXPECT_EQ(main.SQLiteLibrary(), Bundled());
    reopened();

    main.SetSQLiteLibrary(Debian());
    EXPECT_EQ(main.SQLiteLibrary(), Debian());
    // The setting and the driver are checked separately, because the setting alone would not show
    // which library is loaded.
    EXPECT_EQ(Jorv::SQLite3::SQLite3Driver().DLLFileName(), Debian());
    reopened();

    main.SetSQLiteLibrary(Bundled());
    EXPECT_EQ(Jorv::SQLite3::SQLite3Driver().DLLFileName(), Bundled());
    reopened();
    // Two questions for three calls: one for the Debian library and one for the way back.
    EXPECT_EQ(yes.Asked(), 2) << "each switch is asked for, the missing file is not";
}

// Only a switch to another library closes the databases, and only when the user says
// so; the connections stay as they are otherwise.
TEST_F(LibrarySwitch, KeepingTheLibraryOrNamingTheSameFileLeavesEveryConnection)
{
    if (!QFileInfo::exists(Debian()))
        GTEST_SKIP() << "no Debian SQLite library";
    const QString file = Path(QStringLiteral("keep.db"));
    SqliteShell(file, QStringLiteral("create table t(x);"));
    TTestMainViewModel &main = MakeMain();
    main.OpenDatabase(file, QStringLiteral("keep"), false);
    // Kept to compare addresses later: the same pointer means that the database was not closed and
    // reopened.
    Jorv::SQLite3::TDLSQLiteDatabaseExt *connection = ConnectionOf(main, "keep");
    ASSERT_NE(connection, nullptr);
    {
        TDialogAnswerer keep(QStringLiteral("Keep"));
        main.SetSQLiteLibrary(Debian());
        EXPECT_EQ(keep.Asked(), 1);
    }
    // After Keep, the view model, the stored setting and the driver must still agree; a setting
    // saved too early would switch the library at the next start.
    EXPECT_EQ(main.SQLiteLibrary(), Bundled());
    EXPECT_EQ(Stelvane::StelvaneBaseSettings()->SQLiteLibrary(), Bundled());
    EXPECT_EQ(Jorv::SQLite3::SQLite3Driver().DLLFileName(), Bundled());
    EXPECT_EQ(ConnectionOf(main, "keep"), connection);

    // The library in use by another name of its file: a link beside the test's files.
    const QString link = Path(QStringLiteral("libsqlite3-link.so"));
    ASSERT_TRUE(QFile::link(Bundled(), link));
    TDialogAnswerer asked(QStringLiteral("Keep"));
    // Path and link lead to the same file, so there is nothing to reload. The new name is taken
    // over without a question, and the connection stays.
    main.SetSQLiteLibrary(link);
    EXPECT_EQ(asked.Asked(), 0);
    EXPECT_EQ(main.SQLiteLibrary(), link);
    EXPECT_EQ(ConnectionOf(main, "keep"), connection);
}

// Two questions come here, one about the switch and one about the transaction. Accepting the first
// must not close anything until the second is answered.
TEST_F(LibrarySwitch, AnOpenTransactionAsksAndCancelKeepsLibraryAndTransaction)
{
    if (!QFileInfo::exists(Debian()))
        GTEST_SKIP() << "no Debian SQLite library";
    const QString file = Path(QStringLiteral("tx.db"));
    SqliteShell(file, QStringLiteral("create table t(x);"));
    TTestMainViewModel &main = MakeMain();
    main.OpenDatabase(file, QStringLiteral("tx"), false);
    Jorv::SQLite3::TDLSQLiteDatabaseExt *connection = ConnectionOf(main, "tx");
    connection->Execute(QStringLiteral("begin; insert into t values (1);"));
    TDialogAnswerer yes(QStringLiteral("Switch"));
    // Both answerers are alive at once, each for the question that has its button, so each count
    // must be 1.
    TDialogAnswerer cancel(QStringLiteral("Cancel"));
    main.SetSQLiteLibrary(Debian());
    EXPECT_EQ(yes.Asked(), 1);
    EXPECT_EQ(cancel.Asked(), 1);
    EXPECT_EQ(main.SQLiteLibrary(), Bundled());
    EXPECT_EQ(Stelvane::StelvaneBaseSettings()->SQLiteLibrary(), Bundled());
    EXPECT_EQ(Jorv::SQLite3::SQLite3Driver().DLLFileName(), Bundled());
    // Stops the test if the connection was replaced, since the lines below use the old pointer.
    ASSERT_EQ(ConnectionOf(main, "tx"), connection);
    EXPECT_TRUE(connection->InTransaction());
    // The commit brings the row into the file, so the transaction was not just open but still held
    // its insert.
    connection->Execute(QStringLiteral("commit"));
    EXPECT_EQ(SqliteShell(file, QStringLiteral("select count(*) from t")), QStringLiteral("1"));
}

} // namespace

// --- Schema objects through the clipboard ------------------------------------------------

namespace {

class CopySchemaObjects : public MainCommandsFixture
{
};

// A copy names objects of a single database. A mixed selection is refused as a whole and leaves
// the clipboard as it was, while a selection from one database gets as far as the question.
TEST_F(CopySchemaObjects, ObjectsOfTwoDatabasesLeaveTheClipboardAndOnesOfOneReachThePasteQuestion)
{
    Open(QStringLiteral("create table first_t(x);"));
    const QString other = Path(QStringLiteral("other.db"));
    SqliteShell(other, QStringLiteral("create table other_t(x);"));
    // Fetched before the second database is opened, since that one then becomes current.
    Jorv::DbCommon::TMetadataBaseItem *firstTable = nullptr;
    ASSERT_TRUE(Main->CurrentMetadata()->FindObject(QStringLiteral("first_t"), firstTable));
    Main->OpenDatabase(other, QStringLiteral("other"), false);
    Jorv::DbCommon::TMetadataBaseItem *otherTable = nullptr;
    ASSERT_TRUE(Main->MetadataList()->FindAlias(QStringLiteral("other"))->FindObject(QStringLiteral("other_t"), otherTable));

    // A marker: if the refused copy wrote or cleared anything, this text would be gone.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    Selected.Clear();
    Selected.Add(firstTable);
    Selected.Add(otherTable);
    RunCommand(*Main, "acCopyItem");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat(TStelvaneMainViewModel::SchemaObjectsClipboardFormat()));

    Selected.Clear();
    Selected.Add(firstTable);
    RunCommand(*Main, "acCopyItem");
    ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(TStelvaneMainViewModel::SchemaObjectsClipboardFormat()));
    // Pasted into the other database, the named table is found in its own and offered.
    ASSERT_EQ(Main->CurrentMetadata(), Main->MetadataList()->FindAlias(QStringLiteral("other")));
    TDialogAnswerer no(QStringLiteral("No"));
    RunCommand(*Main, "acPasteItem");
    EXPECT_EQ(no.Asked(), 1);
    // Answering No must leave the target without first_t.
    EXPECT_EQ(SqliteShell(other, QStringLiteral("select group_concat(name) from sqlite_master")), QStringLiteral("other_t"));
    // The clipboard is shared by the tests of the process, and objects left on it would enable the
    // paste in others.
    QGuiApplication::clipboard()->clear();
}

// The tables refer to each other, so neither can be filled first with its references already met.
// The gap between the keys 1 and 4, the null and the blob would show a copy that renumbers rows or
// converts values.
TEST_F(CopySchemaObjects, APasteThatIsConfirmedCopiesTheTablesWithTheirRowsAndRowIDs)
{
    Open(QStringLiteral("create table parent(id integer primary key, child_id references child(id));"
                                              "create table child(id integer primary key, parent_id references parent(id), v);"
                                              "insert into parent values (1, 7), (4, null);"
                                              "insert into child(rowid, parent_id, v) values (7, 1, x'00ff');"));
    const QString other = Path(QStringLiteral("other.db"));
    SqliteShell(other, QStringLiteral("create table other_t(x);"));
    Select({QStringLiteral("parent"), QStringLiteral("child")});
    RunCommand(*Main, "acCopyItem");
    // Opened after the copy, so the source is no longer current and the paste has to find it
    // through the clipboard.
    Main->OpenDatabase(other, QStringLiteral("other"), false);
    ASSERT_EQ(Main->CurrentMetadata(), Main->MetadataList()->FindAlias(QStringLiteral("other")));
    TDialogAnswerer yes(QStringLiteral("Yes"));
    RunCommand(*Main, "acPasteItem");
    EXPECT_EQ(yes.Asked(), 1);
    // One hash covers rowids, columns and values of both tables. The rows are ordered because the
    // hash depends on their sequence.
    const QString hash = QStringLiteral("select hex(sha3_query('select rowid, * from parent order by rowid; "
                                        "select rowid, * from child order by rowid'))");
    EXPECT_EQ(SqliteShell(other, hash), SqliteShell(File, hash));
    // The foreign key check returns a row for each broken reference, so "ok" alone means that the
    // integrity check passed and no reference is broken.
    EXPECT_EQ(SqliteShell(other, QStringLiteral("pragma integrity_check; pragma foreign_key_check")), QStringLiteral("ok"));
    QGuiApplication::clipboard()->clear();
}

} // namespace
