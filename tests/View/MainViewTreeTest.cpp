// The main window's schema tree over the schema tree's model and real databases made by
// the sqlite3 shell: node paths with commas and blanks across a rebuild and a restart,
// the notifications' effect on nodes, the current item and the selection, counts
// reaching the nodes, and the image cache.
#include "QtPrinters.h"

#include "SchemaTreeFixture.h"
#include "TestEventLoop.h"

#include "Common/MetadataList.h"
#include "Common/Settings.h"
#include "Common/TreeViewAdapterSQLiteMetadata.h"
#include "Controls/StatusBar.h"
#include "Data/QuoteTools.h"
#include "Controls/TreeList.h"
#include "UI/KeyValueSettingsIntf.h"
#include "UI/Scaling.h"
#include "UI/ViewFormVcl.h"
#include "View/MainView.h"
#include "View/MainViewTree.h"

#include <QTreeWidgetItemIterator>

using namespace SchemaTreeFixture;
using namespace Stelvane;

namespace {

// Each test gets its own database files, a model over them and a panel showing that model. Changes
// are made to the model or the metadata list and checked on the tree's nodes, which are found by
// path.
class MainViewTreeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here ends SetUp, and the test body is then not run.
        ASSERT_TRUE(folder.isValid());
        mainFile = folder.filePath(QStringLiteral("main.db"));
        otherFile = folder.filePath(QStringLiteral("other.db"));
        // The table name holds a comma and a blank, the two characters that a comma-separated path
        // has to quote.
        Shell(mainFile, QStringLiteral("create table \"order, lines\"(id integer primary key, \"Ship Date\" TEXT);"
                                       "create table b(x); create index b_x on b(x);"
                                       "create view v as select x from b;"));
        Shell(otherFile, QStringLiteral("create table items(x);"));
        // The quote style is shared by the whole process, so it is kept for TearDown. Brackets are
        // set because the expected paths and column texts below contain them.
        savedQuotes = Jorv::Data::GetIdentifierQuoteChars();
        Jorv::Data::SetIdentifierQuoteChars(Jorv::Data::qcBrackets);
        metadata = OpenInto(list, mainFile, QStringLiteral("shop, north"));
        model.SetMetadataList(&list);
        model.SetShowObjectDetails(true);
        MakePanel();
    }
    void TearDown() override
    {
        delete form.data();
        Jorv::Data::SetIdentifierQuoteChars(savedQuotes);
        TStelvaneSettings &settings = StelvaneSettings();
        // Tests that save the window state leave these values behind, and a later restore would
        // pick them up.
        static_cast<Jorv::UI::IKeyValueSettings &>(settings).SetValues(QStringLiteral("SelectedNode"), QString());
        settings.SetExpandedNodes({});
    }

    // Also stands for a restart: the old window goes and a new one is built over the same model,
    // so whatever it then restores comes from the settings. On the first call form is null, and
    // deleting null does nothing.
    void MakePanel()
    {
        delete form.data();
        form = new Jorv::UI::TViewForm;
        form->MakeMainWindow();
        form->resize(900, 600);
        panel = new TStelvaneMainViewPanel(form);
        panel->SetTreeViewAdapter(&model);
        panel->RefreshTree();
    }

    // Looks the node up anew on each call, so tests need not hold an item pointer across a
    // rebuild. Item goes one step further, to the model object behind the node.
    QTreeWidgetItem *Node(const QString &path) { return panel->FindNodeByPath(path); }
    QObject *Item(const QString &path) { return panel->ItemOfNode(Node(path)); }
    QStringList Texts()
    {
        QStringList texts;
        // The iterator also visits children of collapsed nodes, so the texts cover the whole tree
        // from top to bottom.
        for (QTreeWidgetItemIterator it(panel->Tree()); *it; ++it)
            texts << (*it)->text(0);
        return texts;
    }

    // Members are destroyed in reverse order: the model goes before the list it was given, and
    // both go before the folder that holds the database files.
    QTemporaryDir folder;
    QString mainFile;
    QString otherFile;
    TMetadataList list;
    Jorv::SQLite3::TDLSQLiteMetadata *metadata = nullptr;
    TTreeViewAdapterSQLiteMetadata model;
    QPointer<Jorv::UI::TViewForm> form;
    TStelvaneMainViewPanel *panel = nullptr; // Owned by the form.
    Jorv::Data::TQuoteChars savedQuotes{};
};

// Steps are separated by commas, and a step that itself holds a comma or a blank stands in double
// quotes. The table's step uses its bracketed name, though the node's text shows it without
// brackets. Plain steps such as Columns stay bare.
const QString TreeTablePath = QStringLiteral("\"shop, north\",\"[order, lines]\"");
const QString TreeColumnsPath = QStringLiteral("\"shop, north\",\"[order, lines]\",Columns");

TEST_F(MainViewTreeTest, NodesFollowTheModelAndItsOptions)
{
    EXPECT_EQ(panel->ShowObjectDetails(), true) << "the option is bound from the model";
    EXPECT_EQ(panel->GroupObjectsByType(), false);
    EXPECT_EQ(Texts().first(), QStringLiteral("shop, north"));
    EXPECT_TRUE(Texts().contains(QStringLiteral("[Ship Date]: TEXT")));
    ASSERT_TRUE(Node(TreeColumnsPath));
    EXPECT_FALSE(panel->Tree()->topLevelItem(0)->isExpanded())
        << "a rebuild opens only what was open before it";

    // Grouping puts a Tables node between the database and its tables, so the same columns are now
    // found one step deeper.
    model.SetGroupObjectsByType(true);
    EXPECT_EQ(panel->GroupObjectsByType(), true);
    ASSERT_TRUE(Node(QStringLiteral("\"shop, north\",Tables,\"[order, lines]\",Columns")))
        << "the option's change rebuilt the tree";
}

TEST_F(MainViewTreeTest, PathsWithCommasAndBlanksSurviveARebuildAndARestart)
{
    ASSERT_TRUE(Node(TreeColumnsPath));
    // The whole chain down to Columns is opened, because each of these nodes has its own expanded
    // state to be kept.
    panel->Tree()->topLevelItem(0)->setExpanded(true);
    Node(TreeTablePath)->setExpanded(true);
    Node(TreeColumnsPath)->setExpanded(true);
    EXPECT_EQ(panel->NodePath(Node(TreeColumnsPath)), TreeColumnsPath);

    panel->RefreshTree();
    EXPECT_TRUE(Node(TreeTablePath)->isExpanded());
    EXPECT_TRUE(Node(TreeColumnsPath)->isExpanded());
    // This table was not opened, which shows that the rebuild restores single nodes and doesn't
    // simply expand everything.
    EXPECT_FALSE(Node(QStringLiteral("\"shop, north\",b"))->isExpanded());
    panel->Tree()->setCurrentItem(Node(TreeColumnsPath));
    EXPECT_EQ(panel->CurrentItem(), Item(TreeColumnsPath));

    panel->SaveWindowState();
    EXPECT_TRUE(StelvaneSettings().ExpandedNodes().contains(TreeColumnsPath));
    MakePanel();
    EXPECT_FALSE(Node(TreeColumnsPath)->isExpanded()) << "a new window starts collapsed";
    panel->RestoreWindowState();
    EXPECT_TRUE(Node(TreeTablePath)->isExpanded());
    EXPECT_TRUE(Node(TreeColumnsPath)->isExpanded());
    // The item belongs to the new window's tree, so the selection was found again by its stored
    // path and not by a kept pointer.
    EXPECT_EQ(panel->Tree()->currentItem(), Node(TreeColumnsPath));
    EXPECT_EQ(panel->CurrentItem(), Item(TreeColumnsPath));
}

TEST_F(MainViewTreeTest, AModifiedItemBelowTheTopChangesNoNodeButEmptiesTheSelection)
{
    QObject *table = Item(TreeTablePath);
    ASSERT_TRUE(table);
    // Two nodes are selected so that the later check covers more than the current one.
    Node(TreeTablePath)->setSelected(true);
    Node(QStringLiteral("\"shop, north\",b"))->setSelected(true);
    ASSERT_EQ(panel->Tree()->selectedItems().size(), 2);
    const QStringList before = Texts();
    QTreeWidgetItem *node = Node(TreeTablePath);
    // Announces a change although the table itself is untouched. The same node pointer afterwards
    // shows that the tree wasn't rebuilt, while the selection has been emptied.
    model.NotifyObservers(table, Jorv::System::vnModified);
    EXPECT_EQ(Texts(), before);
    EXPECT_EQ(Node(TreeTablePath), node);
    EXPECT_TRUE(panel->Tree()->selectedItems().isEmpty());
}

TEST_F(MainViewTreeTest, RemovingTheCurrentNodeEmptiesTheCurrentItemAndOnlyThen)
{
    auto *other = OpenInto(list, otherFile, QStringLiteral("other"));
    ASSERT_TRUE(Node(QStringLiteral("other"))) << "an added database joins the tree";
    // A database added to a living tree arrives expanded, unlike the nodes of a first build, which
    // start collapsed.
    EXPECT_TRUE(Node(QStringLiteral("other"))->isExpanded());
    QObject *table = Item(TreeTablePath);
    panel->SetCurrentItem(table);
    EXPECT_EQ(panel->Tree()->currentItem(), Node(TreeTablePath));

    // Deletes the database that doesn't hold the current table, so neither the current item nor
    // its node may move.
    list.DeleteDatabase(list.IndexOf(other));
    EXPECT_FALSE(Node(QStringLiteral("other")));
    EXPECT_EQ(panel->CurrentItem(), table);
    EXPECT_EQ(panel->Tree()->currentItem(), Node(TreeTablePath));

    // Now the database node itself is current. It is the only one left, at index 0, so deleting it
    // must empty the current item, the tree and the selection together.
    panel->SetCurrentItem(metadata);
    list.DeleteDatabase(0);
    EXPECT_EQ(panel->CurrentItem(), nullptr);
    EXPECT_EQ(panel->Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(panel->Selection()->Count(), 0);
}

TEST_F(MainViewTreeTest, CountsAndBusyMarksReachTheirNodes)
{
    model.SetShowRecordCounts(true);
    // The count is above 2147483647, the largest signed 32-bit value, so it arrives whole only if
    // each step on the way keeps 64 bits. The node is addressed by database name and bracketed
    // table name.
    model.RecordCount(nullptr, QStringLiteral("shop, north"), QStringLiteral("[order, lines]"), 3000000000LL);
    EXPECT_EQ(Node(TreeTablePath)->text(0), QStringLiteral("order, lines (3000000000)"));
    // Switching the option off must take the number away from a node that already shows it.
    model.SetShowRecordCounts(false);
    EXPECT_EQ(Node(TreeTablePath)->text(0), QStringLiteral("order, lines"));
}

TEST_F(MainViewTreeTest, EqualIconNamesShareOneImage)
{
    QTreeWidgetItem *b = Node(QStringLiteral("\"shop, north\",b"));
    QTreeWidgetItem *lines = Node(TreeTablePath);
    ASSERT_TRUE(b && lines);
    EXPECT_FALSE(b->icon(0).isNull()) << "the program ships its tree icons";
    // Equal cache keys mean that both nodes use the same icon data, not two loaded copies.
    EXPECT_EQ(b->icon(0).cacheKey(), lines->icon(0).cacheKey());
    const QStringList keys = panel->TreeImageKeys();
    // A key is the icon's name, an underscore and the size. It occurs once although several tables
    // use it, and the set comparison below rules out duplicates among the other keys as well.
    EXPECT_EQ(keys.count(QStringLiteral("pngTable_%1").arg(Jorv::UI::SmallIconSize())), 1);
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());

    // Each object has its own image list and size, so both hand out index 0 for the same name and
    // differ only in the key.
    TSchemaTreeNodes larger(24);
    TSchemaTreeNodes smaller(16);
    EXPECT_EQ(larger.ImageIndex(QStringLiteral("pngTable")), 0);
    EXPECT_EQ(smaller.ImageIndex(QStringLiteral("pngTable")), 0);
    EXPECT_EQ(larger.ImageKeys(), QStringList{"pngTable_24"});
    EXPECT_EQ(smaller.ImageKeys(), QStringList{"pngTable_16"});
    // An unknown picture gives -1 and adds no key, so the indexes already handed out stay as they
    // were.
    EXPECT_EQ(smaller.ImageIndex(QStringLiteral("pngNoSuchPicture")), -1);
    EXPECT_EQ(smaller.ImageKeys(), QStringList{"pngTable_16"}) << "a picture that fails is not kept";
}

TEST_F(MainViewTreeTest, ARebuildWithoutAModelChangesNothing)
{
    panel->SetTreeViewAdapter(nullptr);
    // Taken after the model is removed, so the comparison shows the effect of the refresh alone.
    const QStringList before = Texts();
    // The status text is compared too, because a refresh that stops early must not leave a
    // progress message behind.
    const QString message = panel->StatusBar()->currentMessage();
    panel->RefreshTree();
    EXPECT_EQ(Texts(), before);
    EXPECT_EQ(panel->StatusBar()->currentMessage(), message);
}

} // namespace
