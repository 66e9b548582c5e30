// The design page in the real main window, offscreen: the designer forms of a file made
// by Debian's sqlite3 shell, their kept page, read-only shadow tables, the constraint-name
// switch with an edit pending, the apply bracket of the open-database list, and what a
// click costs the database while the designer is hidden.

#include "Binding/Action.h"
#include "Common/DesignViewModel.h"
#include "Common/MetadataList.h"
#include "Common/MainViewModelTestSupport.h"
#include "Common/OpenDatabasesTestSupport.h"
#include "Common/Settings.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/EditorTable.h"
#include "Data/SQLite3/MetadataTables.h"
#include "ObjectEditor/VclHelper.h"
#include "UI/KeyValueSettingsIntf.h"
#include "UI/ViewFactory.h"
#include "View/DesignView.h"
#include "View/MainView.h"
#include "View/MainViewFactory.h"
#include "View/ObjectDesignView.h"
#include "View/PageViewFactories.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QStringList>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Stelvane;
using Jorv::SQLite3::TSQLiteTableInfo;

namespace {

// Bound beside the open-database list: what the list's flag reads when the event reaches it.
class TApplySpy : public QObject
{
    Q_OBJECT

public:
    explicit TApplySpy(TMetadataList *List) : FList(List) {}
    QList<bool> ApplyingSeen;
    // Bound by name, so it must stay invokable and take the three objects the two events pass.
    Q_INVOKABLE void Seen(QObject *, QObject *, QObject *) { ApplyingSeen << FList->ApplyingChanges(); }

private:
    TMetadataList *FList;
};

// Every statement the connection runs, as SQLite reports it when it ends.
class TStatementLog : public QObject
{
public:
    // The handler found here is put back by the destructor, so the log must end before the
    // database does, and two logs on one database must end in reverse order.
    explicit TStatementLog(Jorv::SQLite3::TDLSQLiteDatabase *Database)
        : FDatabase(Database), FSaved(Database->OnProfile())
    {
        Database->SetOnProfile(Jorv::SQLite3::TProfileEvent(this, &TStatementLog::Ran));
    }
    ~TStatementLog() override { FDatabase->SetOnProfile(FSaved); }
    void Ran(QObject *, const QString &SQL, quint64) { Statements << SQL; }
    // Counts statements, not occurrences: one that names Part twice counts once.
    qsizetype Containing(const QString &Part) const
    {
        return std::count_if(Statements.cbegin(), Statements.cend(),
                             [&](const QString &sql) { return sql.contains(Part, Qt::CaseInsensitive); });
    }
    QStringList Statements;

private:
    Jorv::SQLite3::TDLSQLiteDatabase *FDatabase;
    Jorv::SQLite3::TProfileEvent FSaved;
};

class DesignPageTest : public MainViewModelTest::MainViewModelFixture
{
protected:
    void SetUp() override
    {
        MainViewModelFixture::SetUp();
        // The designer keeps its tab in the stored key values. The old value is saved and the key
        // emptied before a form is built, so a tab left by an earlier run cannot decide where a
        // test starts.
        FSavedTabIndex = Jorv::UI::KeyValueSettings()->GetValues(QStringLiteral("TableDesign_TabIndex"));
        FSavedConstraintNames = StelvaneSettings().ShowConstraintNames();
        Jorv::UI::KeyValueSettings()->SetValues(QStringLiteral("TableDesign_TabIndex"), QString());
        // Both registrations come before CreateView, which finds the window's view through them.
        RegisterMainViewFactory();
        RegisterPageViewFactories();
        File = Path(QStringLiteral("design.db"));
        // The fts5 table brings its own shadow tables, f_data among them, which the read-only test
        // selects.
        OpenDatabasesTestSupport::SqliteShell(File, QStringLiteral("create table t(a, b); insert into t values(null, 1);"
                                                                   "create table t2(x);"
                                                                   "create view v as select a from t;"
                                                                   "create virtual table f using fts5(body);"));
        MakeMain();
        QObject *view = nullptr;
        Jorv::UI::TViewFactory::CreateView(Main, view);
        Form = qobject_cast<QWidget *>(view);
        ASSERT_NE(Form, nullptr);
        Main->OpenDatabase(File, QStringLiteral("design"), false);
        ASSERT_NE(Main->CurrentMetadata(), nullptr);
    }
    void TearDown() override
    {
        // The window goes before the view models it is bound to. The two settings come back last,
        // so nothing stored under them while closing stays behind.
        delete Form.data();
        MainViewModelFixture::TearDown();
        Jorv::UI::KeyValueSettings()->SetValues(QStringLiteral("TableDesign_TabIndex"), FSavedTabIndex);
        StelvaneSettings().SetShowConstraintNames(FSavedConstraintNames);
    }

    // Makes the named object the current one, as a click in the list would, and runs the events
    // waiting then, so the designer can follow before this returns. ASSERT cannot be used in a
    // function that returns a value, so an unknown name is recorded as a failure and the test goes
    // on.
    Jorv::DbCommon::TMetadataBaseItem *Select(const QString &Name)
    {
        Jorv::DbCommon::TMetadataBaseItem *object = nullptr;
        EXPECT_TRUE(Main->CurrentMetadata()->FindObject(Name, object)) << Name.toStdString();
        Main->MetadataList()->SetCurrentItem(object);
        QApplication::processEvents();
        return object;
    }
    TStelvaneDesignViewModel *Page() const
    {
        for (qsizetype i = 0; i < Main->ViewModels()->Count(); ++i)
            if (auto *vm = qobject_cast<TStelvaneDesignViewModel *>(Main->ViewModels()->Items(i)))
                return vm;
        return nullptr;
    }
    // The designers for tables, views and virtual tables share one class and one container and
    // differ in Identifier. Hidden ones are found too. Page() must not be null.
    TStelvaneObjectDesignView *Designer(const char *Identifier) const
    {
        QWidget *container = qobject_cast<QWidget *>(Page()->ViewContainer());
        for (auto *view : container->findChildren<TStelvaneObjectDesignView *>())
            if (view->Identifier() == QLatin1StringView(Identifier))
                return view;
        return nullptr;
    }
    static Jorv::ObjectEditor::TVclHelper *Helper(TStelvaneObjectDesignView *View)
    {
        return qobject_cast<Jorv::ObjectEditor::TVclHelper *>(View->EditorHelper());
    }

    QString File;
    QPointer<QWidget> Form;
    QString FSavedTabIndex;
    bool FSavedConstraintNames = true;
};

TEST_F(DesignPageTest, ASelectedTableShowsItsFormAndAViewHidesIt)
{
    ASSERT_NE(Page(), nullptr);
    EXPECT_NE(qobject_cast<QWidget *>(Page()->ViewContainer())->findChild<TStelvaneDesignView *>(), nullptr);
    TStelvaneObjectDesignView *table = Designer("TableDesign");
    TStelvaneObjectDesignView *view = Designer("ViewDesign");
    ASSERT_NE(table, nullptr);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(Designer("VirtualTableDesign"), nullptr);
    QObject *t = Select(QStringLiteral("t"));
    EXPECT_EQ(table->Source(), t);
    auto *copy = qobject_cast<TSQLiteTableInfo *>(table->Target());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, t) << "the form edits a copy";
    EXPECT_EQ(copy->TableName(), QStringLiteral("t"));
    // This is the designer's own flag; QWidget::isVisible(), which the last test asks, also needs
    // every parent shown.
    EXPECT_TRUE(table->Visible());
    EXPECT_FALSE(view->Visible());

    Select(QStringLiteral("v"));
    EXPECT_TRUE(view->Visible());
    EXPECT_FALSE(table->Visible());
    EXPECT_NE(view->Source(), nullptr);
}

TEST_F(DesignPageTest, TheKeptPageReturnsAfterARebuildAndShadowTablesAreReadOnly)
{
    TStelvaneObjectDesignView *table = Designer("TableDesign");
    Select(QStringLiteral("t"));
    Helper(table)->SetTabIndex(2);
    EXPECT_EQ(Jorv::UI::KeyValueSettings()->GetValues(QStringLiteral("TableDesign_TabIndex")), QStringLiteral("2"));

    // A QPointer turns null when its object is deleted, which tells a rebuilt helper from a reused
    // one even if the new one got the same address.
    const QPointer<QObject> before = table->EditorHelper();
    QObject *shadow = Select(QStringLiteral("f_data"));
    EXPECT_TRUE(table->ReadOnly());
    EXPECT_TRUE(before.isNull()) << "a read-only form is a new form";
    EXPECT_EQ(table->Source(), shadow);
    // The new helper starts on the tab stored through the one before it.
    EXPECT_EQ(table->EditorTabIndex(), 2);
    auto *name = table->EditorHelper()->ViewModel()->GetPropertyByName(QStringLiteral("TableName"));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->IsTrue(QStringLiteral("ReadOnly")));

    Select(QStringLiteral("t"));
    EXPECT_FALSE(table->ReadOnly());
    table->ResetTab(nullptr);
    EXPECT_EQ(table->EditorTabIndex(), 0);
}

TEST_F(DesignPageTest, TheConstraintNameSwitchKeepsAPendingEdit)
{
    // On first, so that switching off below is a change whatever was stored before.
    StelvaneSettings().SetShowConstraintNames(true);
    TStelvaneObjectDesignView *table = Designer("TableDesign");
    Select(QStringLiteral("t"));
    auto *copy = qobject_cast<TSQLiteTableInfo *>(table->Target());
    ASSERT_NE(copy, nullptr);
    // The rename is made in the copy and not applied, which is what makes the edit pending.
    copy->SetTableName(QStringLiteral("t_renamed"));
    const QPointer<QObject> helper = table->EditorHelper();

    StelvaneSettings().SetShowConstraintNames(false);
    EXPECT_FALSE(table->ShowConstraintNames());
    EXPECT_EQ(table->EditorHelper(), helper.data()) << "no rebuild while an edit is pending";
    EXPECT_EQ(qobject_cast<TSQLiteTableInfo *>(table->Target())->TableName(), QStringLiteral("t_renamed"));

    // With another table selected the rebuild that was put off takes place, and the new form lacks
    // the constraint-name property.
    Select(QStringLiteral("t2"));
    EXPECT_EQ(table->EditorHelper()->ViewModel()->GetPropertyByName(QStringLiteral("PrimaryKeyConstraintName")),
              nullptr);
    EXPECT_TRUE(helper.isNull()) << "rebuilt for the next table";
}

TEST_F(DesignPageTest, ApplyRunsInsideTheListsBracketAlsoWhenItFails)
{
    TStelvaneObjectDesignView *table = Designer("TableDesign");
    // The window has bound the list to the same two events before the spy is added, so the flag
    // the spy reads is the one the list's own handlers have just set.
    TApplySpy spy(Main->MetadataList());
    Jorv::Binding::ActionBinding().Add(table, QStringLiteral("BeforeApplyChanges"), &spy, QStringLiteral("Seen"));
    Jorv::Binding::ActionBinding().Add(table, QStringLiteral("AfterApplyChanges"), &spy, QStringLiteral("Seen"));
    Select(QStringLiteral("t"));
    auto *copy = qobject_cast<TSQLiteTableInfo *>(table->Target());
    ASSERT_NE(copy, nullptr);
    copy->SetTableName(QStringLiteral("t_done"));
    // The designer writes its script on a deferred pass; the test does not wait for it.
    Page()->TableDesignViewModel()->TableEditor().UpdateChangeScript();
    // Without a script Apply would have nothing to run and the rest would prove nothing.
    ASSERT_FALSE(copy->ChangeScript().isEmpty());
    table->EditorHelper()->Apply(nullptr);
    EXPECT_FALSE(Main->MetadataList()->ApplyingChanges());
    // The shell is another process, so it sees the rename only once it is committed. In LIKE the
    // underscore stands for any one character, which takes in t2 as well as t_done.
    EXPECT_EQ(OpenDatabasesTestSupport::SqliteShell(File, QStringLiteral("select name from sqlite_schema where name like 't_%' order by 1;")),
              QStringLiteral("t2\nt_done"));

    Select(QStringLiteral("t_done"));
    // The target is fetched again, since the earlier pointer belongs to the selection before the
    // rename.
    copy = qobject_cast<TSQLiteTableInfo *>(table->Target());
    ASSERT_NE(copy, nullptr);
    copy->SetTableName(QStringLiteral("t2")); // taken: SQLite refuses the rename
    Page()->TableDesignViewModel()->TableEditor().UpdateChangeScript();
    ASSERT_FALSE(copy->ChangeScript().isEmpty());
    EXPECT_ANY_THROW(table->EditorHelper()->Apply(nullptr));
    EXPECT_FALSE(Main->MetadataList()->ApplyingChanges()) << "the closing half ran after the failure";
    // Two events for each of two applies: true at Before, false at After, also for the rename that
    // SQLite refused.
    EXPECT_EQ(spy.ApplyingSeen, QList<bool>({true, false, true, false}))
        << "both applies opened the list's bracket first and closed it last";
}

// A click on a table while the Data page is in front: the hidden designer gets the
// table, but an unchanged design asks no table for its foreign keys, and a table
// opened before is read from what the schema already holds.
TEST_F(DesignPageTest, AClickWithTheDesignerHiddenReadsNoForeignKeysAndNoSchemaAgain)
{
    Jorv::SQLite3::TDLSQLiteDatabase *database = Main->CurrentMetadata()->Database();
    // Twenty tables refer to t, so a design that looked for references to it would leave
    // foreign_key_list statements in the log.
    for (int i = 0; i < 20; ++i)
        database->Execute(QStringLiteral("create table c%1(id integer primary key, p references t(a))").arg(i));
    QApplication::processEvents();
    TStelvaneObjectDesignView *table = Designer("TableDesign");
    // The creates' change notice and each open's key analysis see the new schema once and
    // forget what was read before; on a busy machine that comes later than a click, so
    // each table is opened until both opens ran after it. The log is for the clicks after.
    for (int round = 0; round < 2; ++round) {
        // The round ends on t, so the first logged click, on t2, is a real change of selection.
        for (const QString &name : {QStringLiteral("t2"), QStringLiteral("t")}) {
            Select(name);
            // qWait runs the event loop all the while, so deferred and timed work gets its turn
            // before the log starts.
            QTest::qWait(400);
        }
    }
    ASSERT_FALSE(table->isVisible());

    TStatementLog log(database);
    Select(QStringLiteral("t2"));
    QApplication::processEvents();
    // Shows that the hidden designer did follow the click; otherwise an empty log would prove
    // nothing.
    EXPECT_EQ(table->Source()->property("TableName").toString(), QStringLiteral("t2"));
    Select(QStringLiteral("t"));
    QApplication::processEvents();
    ASSERT_NE(table->Target(), nullptr);
    EXPECT_EQ(log.Containing(QStringLiteral("foreign_key_list")), 0) << log.Statements.join(u'\n').toStdString();
    // SQLite knows the schema table by both names, so both are counted.
    EXPECT_EQ(log.Containing(QStringLiteral("sqlite_master")) + log.Containing(QStringLiteral("sqlite_schema")), 0)
        << log.Statements.join(u'\n').toStdString();
}

} // namespace

#include "ObjectDesignViewTest.moc"
