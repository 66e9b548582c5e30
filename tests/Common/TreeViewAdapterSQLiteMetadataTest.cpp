// The schema tree's model over real databases made by the sqlite3 shell: the children
// under each combination of options, the texts and icons, counts in the texts, the
// busy marks and the caches kept to the open databases.
#include "QtPrinters.h"

#include "SchemaTreeFixture.h"

#include "Common/MetadataList.h"
#include "Common/TreeViewAdapterSQLiteMetadata.h"
#include "Data/QuoteTools.h"
#include "System/Platform/Exception.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

using namespace SchemaTreeFixture;
using Stelvane::TMetadataList;
using Stelvane::TTreeViewAdapterSQLiteMetadata;

namespace {

// Checks the schema tree's model by walking it from its root through GetItem and GetItemCount and
// comparing the names found with written lists. SetUp makes two database files, opens one,
// attaches the other to it as aux and then gives the list to the model. The fixture is a QObject
// because the model's events are bound to its own methods, which collect the reported items in
// textChanges and paints. Tests clear these lists before a step to see what that step alone adds.
// The suite for the option combinations builds on the same fixture.
class SchemaTreeModel : public QObject, public testing::Test
{
protected:
    // The files must exist before one is opened and the other attached, and Refresh follows the
    // attach so that the objects of aux are read too.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        mainFile = folder.filePath(QStringLiteral("main.db"));
        otherFile = folder.filePath(QStringLiteral("other.db"));
        // The space in order lines forces quoting, fts5 adds its own docs_ tables, which are the
        // shadow tables, and analyze adds sqlite_stat1 to the system tables.
        Shell(mainFile, QStringLiteral(
                            "create table \"order lines\"(id integer primary key, \"Ship Date\" TEXT, qty int);"
                            "create table b(x);"
                            "create index b_x on b(x);"
                            "create trigger b_ins after insert on b begin select 1; end;"
                            "create view v as select x from b;"
                            "create virtual table docs using fts5(body);"
                            "analyze;"));
        Shell(otherFile, QStringLiteral("create table items(x);"));
        // The quote characters are global to the process, so the old ones are kept for TearDown.
        // Brackets are what make the expected names read [order lines].
        savedQuotes = Jorv::Data::GetIdentifierQuoteChars();
        Jorv::Data::SetIdentifierQuoteChars(Jorv::Data::qcBrackets);
        metadata = OpenInto(list, mainFile, QStringLiteral("shop"));
        metadata->Database()->Execute(QStringLiteral("attach '%1' as aux").arg(otherFile));
        metadata->Refresh();
        model.SetIsMinimized([this] { return minimized; });
        model.SetMetadataList(&list);
        model.SetOnTextChange({this, &SchemaTreeModel::TextChanged});
        model.SetOnPaintNow({this, &SchemaTreeModel::PaintNow});
    }
    // The model lets go of the list while textChanges and paints still exist. They are declared
    // after the model and so are destroyed before it.
    void TearDown() override
    {
        Jorv::Data::SetIdentifierQuoteChars(savedQuotes);
        model.SetMetadataList(nullptr);
    }

    // Joins the names in the model's order, so a comparison checks the order as well as the
    // contents. GetName gives the quoted form, as in [order lines], where GetText gives order
    // lines.
    std::string ChildNames(QObject *parent)
    {
        QStringList names;
        for (int i = 0; i < model.GetItemCount(parent); ++i)
            names << model.GetName(model.GetItem(parent, i));
        return names.join(u',').toStdString();
    }
    QObject *Child(QObject *parent, const QString &name)
    {
        for (int i = 0; i < model.GetItemCount(parent); ++i)
            if (model.GetName(model.GetItem(parent, i)) == name)
                return model.GetItem(parent, i);
        return nullptr;
    }

    void TextChanged(QObject *, QObject *item) { textChanges << item; }
    void PaintNow(QObject *, QObject *item) { paints << item; }

    QTemporaryDir folder;
    QString mainFile;
    QString otherFile;
    TMetadataList list;
    Jorv::SQLite3::TDLSQLiteMetadata *metadata = nullptr;
    TTreeViewAdapterSQLiteMetadata model;
    bool minimized = false;
    QList<QObject *> textChanges;
    QList<QObject *> paints;
    Jorv::Data::TQuoteChars savedQuotes{};
};

// One combination of the four options with the children it must give. With both groupings on,
// Children holds two lists parted by a bar, first that of main and then that of aux; without a bar
// the whole text is the first list.
struct TreeChildrenCase
{
    bool GroupByType;
    bool GroupByAttached;
    bool SystemTables;
    bool ShadowTables;
    const char *Children; // of the database, or of its schema "main" when grouped by schema
};

class SchemaTreeChildren : public SchemaTreeModel,
                           public testing::WithParamInterface<TreeChildrenCase>
{};

TEST_P(SchemaTreeChildren, FollowTheOptions)
{
    const TreeChildrenCase &c = GetParam();
    model.SetGroupObjectsByType(c.GroupByType);
    model.SetGroupObjectsByAttached(c.GroupByAttached);
    model.SetShowSystemTables(c.SystemTables);
    model.SetShowShadowTables(c.ShadowTables);
    QObject *database = model.GetItem(model.GetRoot(), 0);
    ASSERT_EQ(model.GetText(database), QStringLiteral("shop"));
    QObject *set = database;
    // Grouping by schema adds a level under the database, so the comparison below moves down to
    // main, and aux is checked here. Without grouping by type aux has one child, whose name keeps
    // its prefix even under its own schema.
    if (c.GroupByAttached) {
        EXPECT_EQ(ChildNames(database), "main,aux");
        set = Child(database, QStringLiteral("main"));
        ASSERT_TRUE(set);
        EXPECT_EQ(model.GetIconName(set), QStringLiteral("pngFileAttach"));
        EXPECT_EQ(ChildNames(Child(database, QStringLiteral("aux"))),
                  c.GroupByType ? QString::fromLatin1(c.Children).section(u'|', 1).toStdString()
                                : std::string("aux.items"));
    }
    EXPECT_EQ(ChildNames(set), QString::fromLatin1(c.Children).section(u'|', 0, 0).toStdString());
    EXPECT_EQ(model.GetItem(set, model.GetItemCount(set)), nullptr);
}

// The ungrouped lists follow the order of the groups: tables, virtual tables, views, system
// tables, shadow tables, with the names sorted inside each. In the last case aux shows Virtual
// Tables and Views although it holds a single ordinary table, so empty groups are listed as well.
INSTANTIATE_TEST_SUITE_P(
    Options, SchemaTreeChildren,
    testing::Values(
        TreeChildrenCase{false, false, false, false,
                         "aux.items,b,[order lines],docs,v"},
        TreeChildrenCase{false, false, true, false,
                         "aux.items,b,[order lines],docs,v,aux.sqlite_master,sqlite_master,sqlite_stat1"},
        TreeChildrenCase{false, false, false, true,
                         "aux.items,b,[order lines],docs,v,docs_config,docs_content,docs_data,"
                         "docs_docsize,docs_idx"},
        TreeChildrenCase{true, false, false, false, "Tables,Virtual Tables,Views"},
        TreeChildrenCase{true, false, false, true, "Tables,Virtual Tables,Views,Shadow Tables"},
        TreeChildrenCase{true, false, true, true,
                         "Tables,Virtual Tables,Views,System Tables,Shadow Tables"},
        TreeChildrenCase{false, true, false, false, "b,[order lines],docs,v"},
        TreeChildrenCase{true, true, true, false,
                         "Tables,Virtual Tables,Views,System Tables|"
                         "Tables,Virtual Tables,Views,System Tables"}));

TEST_F(SchemaTreeModel, TextsNamesAndIconsOfObjectsAndTheirDetails)
{
    model.SetGroupObjectsByType(true);
    QObject *database = model.GetItem(model.GetRoot(), 0);
    QObject *tables = Child(database, QStringLiteral("Tables"));
    QObject *lines = Child(tables, QStringLiteral("[order lines]"));
    ASSERT_TRUE(lines);
    EXPECT_EQ(model.GetText(lines), QStringLiteral("order lines"));
    EXPECT_EQ(model.GetIconName(lines), QStringLiteral("pngTable"));
    EXPECT_EQ(model.GetItemCount(lines), 0) << "no details without ShowObjectDetails";

    model.SetShowObjectDetails(true);
    // The groups stand under the table even though it has no index and no trigger.
    EXPECT_EQ(ChildNames(lines), "Columns,Indexes,Triggers");
    // A column is named by its bracketed name and the type as declared, in the case it was
    // written. The primary key clause is no part of the type.
    EXPECT_EQ(ChildNames(Child(lines, QStringLiteral("Columns"))),
              "[id]: integer,[Ship Date]: TEXT,[qty]: int");
    QObject *b = Child(tables, QStringLiteral("b"));
    EXPECT_EQ(ChildNames(Child(b, QStringLiteral("Indexes"))), "[b_x]");
    EXPECT_EQ(ChildNames(Child(b, QStringLiteral("Triggers"))), "[b_ins]");
    EXPECT_EQ(model.GetIconName(Child(b, QStringLiteral("Triggers"))), QStringLiteral("pngTrigger"));
    QObject *v = Child(Child(database, QStringLiteral("Views")), QStringLiteral("v"));
    EXPECT_EQ(ChildNames(v), "Columns,Triggers");
    EXPECT_EQ(model.GetIconName(v), QStringLiteral("pngView"));
    QObject *docs = Child(Child(database, QStringLiteral("Virtual Tables")), QStringLiteral("docs"));
    EXPECT_EQ(model.GetIconName(docs), QStringLiteral("pngVirtualTable"));
    EXPECT_EQ(model.GetItemCount(docs), 0);

    EXPECT_EQ(model.GetIconName(database), QStringLiteral("pngDatabaseConnected"));
    metadata->Database()->Close();
    EXPECT_EQ(model.GetIconName(database), QStringLiteral("pngDatabaseAccessError"));

    // For an object that is not part of the tree the readers answer with nothing, but SetRoot
    // refuses it with an exception.
    QObject stranger;
    EXPECT_EQ(model.GetText(&stranger), QString());
    EXPECT_EQ(model.GetIconName(&stranger), QString());
    EXPECT_EQ(model.GetItemCount(&stranger), 0);
    EXPECT_THROW(model.SetRoot(&stranger), Jorv::System::EInvalidCast);
}

TEST_F(SchemaTreeModel, CountsShowInTextsAndGoWhenSwitchedOff)
{
    model.SetShowRecordCounts(true);
    QObject *lines = Child(model.GetItem(model.GetRoot(), 0), QStringLiteral("[order lines]"));
    ASSERT_TRUE(lines);
    // The count is matched to its item by database name and quoted object name. Zero is shown like
    // any other count, not taken for unknown.
    model.RecordCount(nullptr, QStringLiteral("shop"), QStringLiteral("[order lines]"), 0);
    EXPECT_EQ(model.GetText(lines), QStringLiteral("order lines (0)"));
    ASSERT_FALSE(textChanges.isEmpty());
    EXPECT_EQ(textChanges.last(), lines);
    // A count beyond 32 bits is shown as it came.
    model.RecordCount(nullptr, QStringLiteral("shop"), QStringLiteral("[order lines]"), 3000000000LL);
    EXPECT_EQ(model.GetText(lines), QStringLiteral("order lines (3000000000)"));

    textChanges.clear();
    model.SetShowRecordCounts(false);
    EXPECT_EQ(model.GetText(lines), QStringLiteral("order lines"));
    EXPECT_EQ(model.CachedCountEntries(), 0);
    // Every table, view and virtual table was told to show itself again.
    EXPECT_EQ(textChanges.size(), metadata->Tables()->Count() + metadata->Views()->Count()
                                      + metadata->VirtualTables()->Count());
}

TEST_F(SchemaTreeModel, CachesFollowTheOpenDatabases)
{
    auto *other = OpenInto(list, otherFile, QStringLiteral("other"));
    model.SetShowRecordCounts(true);
    model.RecordCount(nullptr, QStringLiteral("shop"), QStringLiteral("b"), 4);
    model.RecordCount(nullptr, QStringLiteral("other"), QStringLiteral("items"), 2);
    // There is no table called gone in that database. Nothing recorded under the name may stay
    // behind once the database leaves.
    model.RecordCount(nullptr, QStringLiteral("other"), QStringLiteral("gone"), 2);
    model.CheckBusy();
    EXPECT_EQ(model.CachedBusyEntries(), 2);

    QList<Jorv::System::TJorvCollectionNotification> relayed;
    struct TRelay : QObject
    {
        QList<Jorv::System::TJorvCollectionNotification> *Seen;
        void Notify(QObject *, QObject *, Jorv::System::TJorvCollectionNotification action)
        {
            Seen->append(action);
        }
    } relay;
    relay.Seen = &relayed;
    // The observer joins after the second database is open, so it sees just the two notifications
    // of the removal below.
    model.Jorv::UI::TTreeViewAdapter::AddObserver(
        Jorv::UI::TTreeViewAdapterNotifyEvent(&relay, &TRelay::Notify));

    list.DeleteDatabase(list.IndexOf(other));
    // The removal is reported while the database is still listed: it counts as gone.
    EXPECT_EQ(model.CachedCountEntries(), 1);
    EXPECT_EQ(model.CachedBusyEntries(), 1);
    EXPECT_EQ(relayed, (QList<Jorv::System::TJorvCollectionNotification>{
                           Jorv::System::vnRemoved, Jorv::System::vnListModified}));
}

TEST_F(SchemaTreeModel, BusyMarksChangeOnlyWhenTheStateDoes)
{
    QObject *database = model.GetItem(model.GetRoot(), 0);
    // The first check brings the noted states up to date and may report changes. The second one,
    // with nothing changed between, must stay silent.
    model.CheckBusy();
    textChanges.clear();
    model.CheckBusy();
    EXPECT_TRUE(textChanges.isEmpty());

    Jorv::SQLite3::TDLSQLiteDatabase &db = *metadata->Database();
    // While minimised CheckBusy does nothing, so the paint that follows can only come from the
    // hold itself.
    minimized = true;
    // The statement's hold paints the mark at once and notes it.
    db.Execute(QStringLiteral("begin immediate"));
    EXPECT_EQ(paints, QList<QObject *>{database});
    EXPECT_EQ(model.GetIconName(database), QStringLiteral("pngDatabaseBusy"));
    model.CheckBusy();
    minimized = false;
    model.CheckBusy();
    EXPECT_TRUE(textChanges.isEmpty()) << "the mark is shown already";
    // The rollback is a statement too and takes a hold of its own, while the mark is still shown.
    db.Execute(QStringLiteral("rollback"));
    EXPECT_EQ(paints.size(), 1) << "a database marked busy is not painted again";
    minimized = true;
    model.CheckBusy();
    EXPECT_TRUE(textChanges.isEmpty()) << "no check while the window is minimised";
    minimized = false;
    model.CheckBusy();
    EXPECT_EQ(textChanges, QList<QObject *>{database});
    EXPECT_EQ(model.GetIconName(database), QStringLiteral("pngDatabaseConnected"));

    // The first hold paints the busy mark at once; nested holds do not again.
    paints.clear();
    db.BeginHold();
    db.BeginHold();
    EXPECT_EQ(paints, QList<QObject *>{database});
    db.EndHold();
    db.EndHold();
    // Cleared after the last EndHold, so whatever the loop below collects was reported from the
    // event loop and not by EndHold itself.
    textChanges.clear();
    // The model was made moments ago, and its periodic check comes half a second after.
    const QDeadlineTimer soon(300);
    while (textChanges.isEmpty() && !soon.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(textChanges, QList<QObject *>{database}) << "the mark goes on the first turn after the work";
    EXPECT_EQ(model.GetIconName(database), QStringLiteral("pngDatabaseConnected"));
}

// The hook is static and so shared by the whole process. The inner block ends the life of second
// before the last check, and the hook is then empty although the fixture's own model still exists.
TEST_F(SchemaTreeModel, TheHoldHookIsRemovedWithItsModel)
{
    {
        TTreeViewAdapterSQLiteMetadata second;
        EXPECT_TRUE(Jorv::SQLite3::TDLSQLiteDatabase::HoldBeginHook().IsAssigned());
    }
    EXPECT_FALSE(Jorv::SQLite3::TDLSQLiteDatabase::HoldBeginHook().IsAssigned());
}

} // namespace
