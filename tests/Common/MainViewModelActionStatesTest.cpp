// The main view model's one update of its actions: enabled states, visibility,
// captions and shortcuts in the states the user meets, and the one command each shared
// key runs there.

#include "MainViewModelTestSupport.h"
#include "OpenDatabasesTestSupport.h"

#include "Controls/DBGrid.h"
#include "Controls/DBGridDXFilterRow.h"
#include "Controls/TreeList.h"
#include "Data/DataSetData.h"
#include "Data/FieldClasses.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Collections.h"
#include "System/Platform/DataLink.h"
#include "UI/Actions.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include <functional>

using namespace MainViewModelTest;
using OpenDatabasesTestSupport::SqliteShell;
using Stelvane::TStelvaneMainViewModel;

namespace {

// What one action should show; Shortcut "-" for no key, "" for not checked.
struct TExpectedAction
{
    // Has to match an action's name for GetItemByName; the test stops at the first name that is
    // not found.
    const char *Name;
    bool Enabled;
    bool Visible;
    const char *Caption; // "" for not checked
    const char *Shortcut;
};

// The command a shared key runs in the state: "" for none.
struct TExpectedKey
{
    // Text that QKeySequence parses, such as "Ctrl+C" or "Del".
    const char *Key;
    const char *Runs;
};

// One state of the program together with what its actions and keys should do there.
// ShowWhatTheStateAllows runs once for each row of the table below.
struct TStateCase
{
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores, as GoogleTest demands.
    const char *Name;
    // The word that ActionStates::Setup branches on. A word that no branch knows leaves the file
    // database open without selecting or focusing anything.
    const char *Setup;
    std::vector<TExpectedAction> Actions;
    std::vector<TExpectedKey> Keys;
};

// Builds one state around a real main view model. The window, data set, grid and selection list
// live here because the view model is handed their addresses or reads the focus inside them, so
// they have to last until TearDown has unhooked them.
class ActionStates : public MainViewModelFixture, public testing::WithParamInterface<TStateCase>
{
protected:
    // Takes the state apart from the user side inwards: the view model lets go of the grid, the
    // grid lets go of its source, and then the objects themselves go. The base fixture's part
    // comes last.
    void TearDown() override
    {
        // The view model was given a plain pointer, so it is taken back while the grid still
        // exists. Both are checked because most states make no grid.
        if (Main && Grid)
            Main->SetCurrentGrid(nullptr);
        // Cuts the link to Source before the data set behind it is destroyed on the next line.
        if (Grid)
            Grid->SetDataSource(nullptr);
        DataSet.reset();
        Grid.reset();
        // The tree of the "tree" state is a child of this window and is deleted with it.
        Window.reset();
        Selected.Clear();
        MainViewModelFixture::TearDown();
    }

    // Makes the database current under the alias "states". The ASSERT macros return from the
    // function they stand in, so the helpers that use them must return void.
    void OpenDatabase(const QString &fileName)
    {
        Main->OpenDatabase(fileName, QStringLiteral("states"), false);
        ASSERT_NE(Main->CurrentMetadata(), nullptr);
    }
    // Dereferences the result at once, so a database must be open and current before the call.
    Jorv::SQLite3::TDLSQLiteDatabaseExt &Connection() const
    {
        return *Stelvane::TMetadataList::ConnectionOf(Main->CurrentMetadata());
    }
    // A table picked in the tree is known to the view model in two ways, as an entry of the
    // selection list and as the current item of the metadata list. Both are set here, or captions
    // and enabled states could disagree.
    void SelectTable(const QString &name)
    {
        Jorv::DbCommon::TMetadataBaseItem *object = nullptr;
        ASSERT_TRUE(Main->CurrentMetadata()->FindObject(name, object));
        Selected.Clear();
        Selected.Add(object);
        Main->SetSelection(&Selected);
        Main->MetadataList()->SetCurrentItem(object);
    }
    void Focus(QWidget *widget)
    {
        // A widget reports focus only while its window is the active one, so the window is
        // activated before the widget asks for focus.
        QApplication::setActiveWindow(widget->window());
        widget->setFocus();
        // Focus may arrive in a later turn of the event loop; this polls until it does or the time
        // runs out.
        QTRY_VERIFY(widget->hasFocus());
    }
    void ShowGridWithFilterRow() { ShowGrid(true); }
    // Chains table t through DataSet and Source to the grid and opens it, then tells the view
    // model about the grid and moves the focus. With filterRow the focus lands in the filter row,
    // without it on a cell of the first record.
    void ShowGrid(bool filterRow)
    {
        Jorv::Data::RegisterDataSetFieldClasses();
        DataSet = std::make_unique<Jorv::SQLite3::TDLSQLDataSet>();
        DataSet->SetDatabase(&Connection());
        DataSet->SetSQLStr(QStringLiteral("select * from t"));
        Source.SetDataSet(DataSet.get());
        Grid = std::make_unique<Jorv::Controls::TJorvDBGrid>();
        Grid->resize(600, 300);
        Grid->SetDataSource(&Source);
        Grid->SetShowFilter(filterRow);
        DataSet->Open();
        Grid->show();
        // Events handled in one round can post further ones, so several rounds run before the view
        // and the filter row are asked for.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        Grid->ProcessMessageLoop();
        Main->SetCurrentGrid(Grid.get());
        Main->SetCurrentDataSet(DataSet.get());
        if (!filterRow) {
            // The current index is set before the view gets the focus, so that the state has a
            // focused cell and not just a focused view.
            Grid->View()->setCurrentIndex(Grid->View()->IndexOfRecord(0, 1));
            Focus(Grid->View());
            return;
        }
        // The line edit inside the first filter editor takes the keys, so it gets the focus. The
        // check after it confirms that the grid itself counts this as its filter row being
        // focused.
        Focus(Grid->FilterRow()->Editor(0)->lineEdit());
        ASSERT_TRUE(Grid->IsFilterRowFocused());
    }

    // Turns the case's word into a state. Call it after MakeMain, as it works on Main. "none"
    // stops before a file is made, "memory" makes the file but leaves it closed, and the others
    // open it first and add to it.
    void Setup(const std::string &what)
    {
        // Objects copied by an earlier test would enable their paste.
        QGuiApplication::clipboard()->clear();
        const QString file = Path(QStringLiteral("states.db"));
        if (what == "none")
            return;
        SqliteShell(file, QStringLiteral("create table t(id integer primary key, v); insert into t values (1, 'a');"));
        if (what == "memory") {
            Main->OpenDatabaseCore(QStringLiteral(":memory:"), QStringLiteral("memory"), false, {});
            // Static because the view model receives its address and still needs it after Setup
            // has returned, when the actions are updated.
            static Stelvane::TSQLiteExtensionInfo spatialite(
                QStringLiteral("/usr/lib/x86_64-linux-gnu/mod_spatialite.so"), {}, false, false);
            Main->SetCurrentExtensionObject(&spatialite);
            return;
        }
        OpenDatabase(file);
        if (what == "tree") {
            SelectTable(QStringLiteral("t"));
            // The window must be shown before Focus is called, since a hidden widget cannot take
            // the focus.
            Window = std::make_unique<QWidget>();
            auto *tree = new Jorv::Controls::TJorvTreeList(Window.get());
            Window->show();
            Focus(tree);
        } else if (what == "grid") {
            // Tables stay selected in the tree, and copied objects are on the clipboard.
            SelectTable(QStringLiteral("t"));
            // The clipboard takes ownership of the object, so it is not deleted here. Its content
            // is what could enable acPasteItem, which this state expects enabled but without a
            // key.
            auto *objects = new QMimeData;
            objects->setData(QStringLiteral("application/x-stelvane-schema-objects"), QByteArray("t"));
            QGuiApplication::clipboard()->setMimeData(objects);
            ShowGrid(false);
        } else if (what == "filter") {
            ShowGridWithFilterRow();
        } else if (what == "savepoints") {
            // The explicit transaction comes first, so the savepoint is nested in it and commit,
            // rollback, release and rollback to the savepoint are all possible at once.
            Connection().Execute(QStringLiteral("begin"));
            Connection().Execute(QStringLiteral("savepoint one"));
        } else if (what == "designer") {
            // Selected so that the disabled actions still have a table to name: the case expects
            // "Empty Table t" although acEmptyTable is disabled.
            SelectTable(QStringLiteral("t"));
            Main->SetDesignModified(true);
        }
    }

    // The first enabled, visible action carrying the key, in list order: the one its
    // dispatcher runs.
    QString Runs(const QKeySequence &key) const
    {
        // A disabled or hidden action does not hold up a later one with the same key. Without a
        // database acFind carries Ctrl+F but is disabled, so the search goes on and finds nothing.
        for (qsizetype i = 0; i < Main->Actions()->Count(); ++i) {
            Jorv::UI::TJorvAction *action = Main->Actions()->Items(i);
            if (action->Shortcut() == key && action->Enabled() && action->Visible())
                return action->Name();
        }
        // Converts to an empty string, which is how the table writes "no command".
        return {};
    }

    std::unique_ptr<QWidget> Window;
    std::unique_ptr<Jorv::SQLite3::TDLSQLDataSet> DataSet;
    Jorv::System::TDataSource Source;
    std::unique_ptr<Jorv::Controls::TJorvDBGrid> Grid;
    Jorv::System::TJorvObjectList<QObject> Selected{false};
};

// Calls UpdateActions directly after Setup, so the checks need not wait for the update that the
// view model would run later from the event loop.
TEST_P(ActionStates, ShowWhatTheStateAllows)
{
    const TStateCase &c = GetParam();
    TTestMainViewModel &main = MakeMain();
    Setup(c.Setup);
    main.UpdateActions();
    for (const TExpectedAction &expected : c.Actions) {
        Jorv::UI::TJorvAction *action = main.Actions()->GetItemByName(QString::fromLatin1(expected.Name));
        // Stops here because the lines below dereference the action.
        ASSERT_NE(action, nullptr) << expected.Name;
        EXPECT_EQ(action->Enabled(), expected.Enabled) << expected.Name;
        EXPECT_EQ(action->Visible(), expected.Visible) << expected.Name;
        if (*expected.Caption)
            EXPECT_EQ(action->Caption().toStdString(), expected.Caption) << expected.Name;
        // "-" is turned into an empty text before the comparison: for acCopyItem in the grid state
        // it demands that the action has no shortcut.
        if (*expected.Shortcut)
            EXPECT_EQ(action->Shortcut().toString().toStdString(),
                      std::string(expected.Shortcut) == "-" ? "" : expected.Shortcut)
                << expected.Name;
    }
    // Checked apart from the single shortcuts, because what a key does depends on the order and
    // state of the whole list.
    for (const TExpectedKey &key : c.Keys)
        EXPECT_EQ(Runs(QKeySequence(QString::fromLatin1(key.Key))).toStdString(), key.Runs) << key.Key;
}

// The cases show keys moving between actions. With the tree focused, Ctrl+C belongs to acCopyItem;
// with a grid cell focused, acCopyItem stays enabled but gives the key to acCopyRecords. In the
// filter row no action takes Del, Ctrl+C or Ctrl+V, which leaves them to the line edit being typed
// in.
INSTANTIATE_TEST_SUITE_P(
    States, ActionStates,
    testing::Values(
        TStateCase{"NoDatabase",
                   "none",
                   {{"acNewTable", false, true, "", ""},
                    {"acDataTransfer", false, true, "", ""},
                    {"acFileClose", false, true, "", ""},
                    {"acBeginTransaction", false, true, "", ""},
                    {"acDeleteItem_Menu", false, true, "Delete", ""},
                    {"acRenameTable", false, true, "Rename Table", ""},
                    {"acEmptyTable", false, true, "Empty Table", ""},
                    {"acFileOpen", true, true, "", ""},
                    {"acFileNew", true, true, "", ""},
                    {"acFileOpenDemo", true, true, "", ""},
                    {"acNewSQLTab", true, true, "", ""},
                    {"acLoadExtension", true, true, "", ""},
                    {"acFind", false, true, "", "Ctrl+F"}},
                   {{"Del", ""}, {"Ctrl+C", ""}, {"Ctrl+V", ""}, {"Ctrl+F", ""}}},
        TStateCase{"TableSelectedTreeFocused",
                   "tree",
                   {{"acDeleteItem", true, true, "Delete Table t", "Del"},
                    {"acDeleteItem_Menu", true, true, "Delete Table t", ""},
                    {"acRenameTable", true, true, "Rename Table t", ""},
                    {"acEmptyTable", true, true, "Empty Table t", ""},
                    {"acReindexTable", true, true, "Reindex Table t", ""},
                    {"acCopyItem", true, true, "", "Ctrl+C"},
                    {"acFindInDatabase", true, true, "", "Ctrl+F"},
                    {"acDataTransfer", true, true, "", ""},
                    {"acFind", false, true, "", "-"},
                    {"acCommit", false, true, "", ""},
                    {"acBeginTransaction", true, true, "", ""}},
                   {{"Del", "acDeleteItem"}, {"Ctrl+C", "acCopyItem"}, {"Ctrl+V", ""}, {"Ctrl+F", "acFindInDatabase"}}},
        TStateCase{"GridCellFocusedTableSelected",
                   "grid",
                   {{"acCopyRecords", true, true, "", "Ctrl+C"},
                    {"acPasteRecords", true, true, "", "Ctrl+V"},
                    {"acDeleteSelectedRows", true, true, "", "Del"},
                    {"acCopyItem", true, true, "", "-"},
                    {"acPasteItem", true, true, "", "-"}},
                   {{"Del", "acDeleteSelectedRows"}, {"Ctrl+C", "acCopyRecords"}, {"Ctrl+V", "acPasteRecords"}}},
        TStateCase{"FilterRowFocused",
                   "filter",
                   {{"acDeleteSelectedRows", false, false, "", "-"},
                    {"acCopyRecords", false, false, "", "-"},
                    {"acPasteRecords", false, false, "", "-"},
                    {"acSetCellsToNull", false, false, "", ""},
                    {"acTextEditor", false, false, "", ""},
                    {"acDeleteItem", false, true, "", "-"},
                    {"acCutText", false, true, "", "-"},
                    {"acSelectColumns", true, true, "", ""},
                    {"acFind", false, true, "", "Ctrl+F"}},
                   {{"Del", ""}, {"Ctrl+C", ""}, {"Ctrl+V", ""}, {"Ctrl+F", ""}}},
        TStateCase{"TransactionWithSavepoints",
                   "savepoints",
                   {{"acBeginTransaction", false, true, "", ""},
                    {"acCommit", true, true, "", ""},
                    {"acRollback", true, true, "", ""},
                    {"acReleaseSavepoint", true, true, "", ""},
                    {"acRollbackToSavepoint", true, true, "", ""},
                    {"acSavepoint", true, true, "", ""}},
                   {{"Del", ""}, {"Ctrl+V", ""}}},
        TStateCase{"DesignerModified",
                   "designer",
                   {{"acNewTable", false, true, "", ""},
                    {"acFileOpen", false, true, "", ""},
                    {"acNewSQLTab", false, true, "", ""},
                    {"acDeleteItem_Menu", false, true, "", ""},
                    {"acBeginTransaction", false, true, "", ""},
                    {"acEmptyTable", false, true, "Empty Table t", ""}},
                   {{"Del", ""}, {"Ctrl+C", ""}}},
        TStateCase{"InMemoryDatabase",
                   "memory",
                   {{"acNewTable", true, true, "", ""},
                    {"acUnloadExtension", true, true, "", ""},
                    {"acExtensionForDatabase", false, true, "Load With This Database", ""},
                    {"acFileDetach", false, true, "", ""}},
                   {{"Del", ""}}}),
    [](const auto &info) { return std::string(info.param.Name); });

class ActionUpdates : public MainViewModelFixture
{
};

// Seven setter calls follow each other without a turn of the event loop, and together they may
// cost one update.
TEST_F(ActionUpdates, ManyChangesInOneTurnGiveOneUpdate)
{
    TTestMainViewModel &main = MakeMain();
    // Building the view model can leave an update pending; it has to be over before the count is
    // taken, or it would be counted too.
    QTRY_VERIFY(!main.ActionUpdatePending());
    const int before = main.ActionUpdateCount();
    main.SetSQL(QStringLiteral("select 1"));
    main.SetSelectedSQL(QStringLiteral("select 1"));
    main.SetCurrentSQLLine(QStringLiteral("select 1"));
    // Set and set back: the pair ends where it began, and neither half may add an update of its
    // own.
    main.SetIsGridEditing(true);
    main.SetIsGridEditing(false);
    main.SetDesignModified(true);
    main.SetDesignModified(false);
    // No event has been handled since the count was taken, so a higher number here would mean that
    // a setter updated the actions on the spot.
    EXPECT_EQ(main.ActionUpdateCount(), before);
    QTRY_VERIFY(!main.ActionUpdatePending());
    // The polling above ran the event loop, and the seven changes have merged into one update.
    EXPECT_EQ(main.ActionUpdateCount(), before + 1);
    EXPECT_EQ(main.QueryStatus().toStdString(), "Ready");
}

// Reads the status straight after the setter, without running the event loop, so the text must not
// depend on the deferred update.
TEST_F(ActionUpdates, TheDesignersChangesShowInTheStatus)
{
    TTestMainViewModel &main = MakeMain();
    main.SetDesignModified(true);
    EXPECT_EQ(main.QueryStatus().toStdString(), "Modified - click apply to save changes.");
}

TEST_F(ActionUpdates, AnInMemoryDatabaseHasNoFile)
{
    TTestMainViewModel &main = MakeMain();
    main.OpenDatabaseCore(QStringLiteral(":memory:"), QStringLiteral("memory"), false, {});
    // Polled because the text may follow in a later turn of the event loop. The alias still names
    // the database while the file shows as none.
    QTRY_COMPARE(main.FileDescription(), QStringLiteral("File: <none>"));
    EXPECT_EQ(main.DatabaseDescription().toStdString(), "Database: memory");
}

} // namespace
