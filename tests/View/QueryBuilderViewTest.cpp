// The query builder page bound to its model over a file the sqlite3 shell made: the
// backtick names it reads, the SQL it hands on, the layout it restores and captures,
// and the sizes it keeps out of the settings while too small.

#include "SchemaTreeFixture.h"

#include "Common/QueryBuilderViewModel.h"
#include "Common/Settings.h"
#include "Controls/PageControl.h"
#include "Controls/QueryBuilder.h"
#include "Controls/QueryBuilderDiagram.h"
#include "Controls/ToggleSwitch.h"
#include "UI/KeyValueSettingsIntf.h"
#include "View/QueryBuilderView.h"
#include "View/QueryBuilderViewFactory.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QDeadlineTimer>
#include <QTableWidget>

#include <memory>

using namespace Stelvane;

namespace {

// --- Backticks ------------------------------------------------------------------------------

struct QBBacktickCase
{
    // Becomes the last part of the test's name through the generator below, so it has to be unique
    // in the table and made of letters, digits or underscores.
    const char *Name;
    const char *Text;
    const char *Expected;
};

class BackticksToBracketsTable : public testing::TestWithParam<QBBacktickCase>
{};

TEST_P(BackticksToBracketsTable, RewritesEachBacktickName)
{
    EXPECT_EQ(BackticksToBrackets(QString::fromUtf8(GetParam().Text)), QString::fromUtf8(GetParam().Expected));
}

// A name goes into brackets unless it holds a closing bracket, which would end it early; then
// double quotes are used, and a quote inside is doubled, so x"] becomes "x""]". A rewritten text
// ends in one extra space, even where the last name had no backticks. Text without backticks comes
// back untouched, double spaces included.
INSTANTIATE_TEST_SUITE_P(
    Texts, BackticksToBracketsTable,
    testing::Values(QBBacktickCase{"Brackets", "select `a b` from `t`", "select [a b] from [t] "},
                    QBBacktickCase{"NoBackticksUnchanged", "select  \"a\"  from t", "select  \"a\"  from t"},
                    QBBacktickCase{"ClosingBracketInDoubleQuotes", "select `a]b` from t", "select \"a]b\" from t "},
                    QBBacktickCase{"DoubledBacktickMadeOne", "select `a``b` from t", "select [a`b] from t "},
                    QBBacktickCase{"QuoteInsideDoubled", "select `x\"]` from t", "select \"x\"\"]\" from t "}),
    [](const testing::TestParamInfo<QBBacktickCase> &info) { return std::string(info.param.Name); });

TEST(BackticksToBracketsShell, TheRewrittenNamesRunOnTheTable)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("ticks.db"));
    // The three columns hold 1, 2 and 3, so a name rewritten to the wrong column shows up as a
    // different digit.
    SchemaTreeFixture::Shell(file, QStringLiteral("create table t(\"a]b\", \"a`b\", \"x\"\"]\"); insert into t values(1, 2, 3);"));
    for (const char *sql : {"select `a]b` from t", "select `a``b` from t", "select `x\"]` from t"}) {
        // SQLite reads backtick names itself, so the original statement supplies the expected
        // output.
        const QString plain = SchemaTreeFixture::Shell(file, QString::fromUtf8(sql) + u';');
        EXPECT_EQ(SchemaTreeFixture::Shell(file, BackticksToBrackets(QString::fromUtf8(sql)) + u';'), plain) << sql;
        // Without this, two statements that both failed and printed nothing would count as equal.
        EXPECT_FALSE(plain.isEmpty());
    }
}

// --- The page -------------------------------------------------------------------------------

class QueryBuilderPage : public testing::Test
{
protected:
    // Builds two database files, opens both into the list, binds the page and ends with page.db as
    // the current database. In its data only t.id 1 has partners in u: the rows x and y match,
    // while z points to a missing id 3 and b has no partner, so an inner join gives two rows.
    void SetUp() override
    {
        file = folder.filePath(QStringLiteral("page.db"));
        SchemaTreeFixture::Shell(file, QStringLiteral("create table t(id integer primary key, v);"
                                                      "create table u(t_id, w, \"a]b\");"
                                                      "insert into t values(1, 'a'), (2, 'b');"
                                                      "insert into u values(1, 'x', 5), (1, 'y', 6), (3, 'z', 7);"));
        other = folder.filePath(QStringLiteral("other.db"));
        SchemaTreeFixture::Shell(other, QStringLiteral("create table o(k);"));
        metadata = SchemaTreeFixture::OpenInto(list, file, QStringLiteral("page"));
        otherMetadata = SchemaTreeFixture::OpenInto(list, other, QStringLiteral("other"));
        container = std::make_unique<Jorv::Controls::TJorvTabSheet>();
        vm = std::make_unique<TStelvaneQueryBuilderViewModel>();
        vm->SetViewContainer(container.get());
        TStelvaneQueryBuilderViewFactory().BindViewModelToView(vm.get(), nullptr, container.get());
        view = container->findChild<TStelvaneQueryBuilderView *>();
        // The builder is taken from the view on the next line, so a missing view has to stop the
        // setup here.
        ASSERT_NE(view, nullptr);
        builder = view->QueryBuilder();
        container->resize(900, 600);
        container->show();
        Switch(metadata);
    }
    // The container, and the view in it, must go before the view model. Left to the destructor the
    // order would be the other way round, since vm is declared after container and members are
    // destroyed in reverse.
    void TearDown() override
    {
        container.reset();
        vm.reset();
    }
    // Model and view are each told about the database, and the test goes on only when the diagram
    // belonging to it has been restored.
    void Switch(Jorv::SQLite3::TDLSQLiteMetadata *database)
    {
        vm->SetCurrentMetadata(database);
        view->SetCurrentMetadata(database);
        WaitForRestore();
    }
    // The restore is queued through the scheduler's thread back to this one.
    void WaitForRestore()
    {
        // Events are handled at least once before the flags are read, in passes of up to 20 ms,
        // until nothing is pending and the layout counts as restored. After 10 seconds the loop
        // gives up and the assertions report it. ASSERT macros return from the function they stand
        // in, so this method has to be void.
        QDeadlineTimer deadline(10000);
        do
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        while ((view->LayoutPending() || !view->LayoutRestored()) && !deadline.hasExpired());
        ASSERT_TRUE(view->LayoutRestored());
        ASSERT_FALSE(view->LayoutPending());
    }

    // Declared first and so destroyed last, which keeps the database files on disk until the list
    // declared after it is gone.
    QTemporaryDir folder;
    QString file;
    QString other;
    TMetadataList list;
    Jorv::SQLite3::TDLSQLiteMetadata *metadata = nullptr;
    Jorv::SQLite3::TDLSQLiteMetadata *otherMetadata = nullptr;
    std::unique_ptr<Jorv::Controls::TJorvTabSheet> container;
    std::unique_ptr<TStelvaneQueryBuilderViewModel> vm;
    // View and builder are borrowed from the container's tree and are dangling once TearDown() has
    // reset it.
    TStelvaneQueryBuilderView *view = nullptr;
    Jorv::Controls::TJorvQueryBuilder *builder = nullptr;
};

TEST_F(QueryBuilderPage, AJoinBuiltInTheDiagramReachesTheModelAndRunsInTheShell)
{
    // AddTable returns the name by which the later calls refer to the table in the diagram.
    const QString t = builder->AddTable(QStringLiteral("main"), QStringLiteral("t"));
    const QString u = builder->AddTable(QStringLiteral("main"), QStringLiteral("u"));
    ASSERT_TRUE(builder->AddJoin({t, QStringLiteral("id"), u, QStringLiteral("t_id")}));
    builder->SetColumnChecked(t, QStringLiteral("v"), true);
    builder->SetColumnChecked(u, QStringLiteral("w"), true);
    // A column name with a closing bracket in it puts the quoting to the test, above all once the
    // bracket style is chosen below.
    builder->SetColumnChecked(u, QStringLiteral("a]b"), true);
    // The expected rows come from a join written by hand and run on the same file, so the
    // generated SQL is judged by its result and may differ in wording.
    const QString byHand =
        SchemaTreeFixture::Shell(file, QStringLiteral("select t.v, u.w, u.\"a]b\" from t join u on u.t_id = t.id;"));
    EXPECT_EQ(SchemaTreeFixture::Shell(file, vm->SQL() + u';'), byHand) << vm->SQL().toStdString();
    // Quote style and capitalization may change only how the statement is written. The builder's
    // text has to show the new style, while the model's SQL has to return the same rows after each
    // change.
    view->SetQuoteChars(qcBrackets);
    EXPECT_TRUE(builder->SQL().contains(QStringLiteral("[u].[w]"))) << builder->SQL().toStdString();
    EXPECT_EQ(SchemaTreeFixture::Shell(file, vm->SQL() + u';'), byHand);
    view->SetCapitalization(cpLowerCase);
    EXPECT_TRUE(builder->SQL().startsWith(QStringLiteral("select"))) << builder->SQL().toStdString();
    EXPECT_EQ(SchemaTreeFixture::Shell(file, vm->SQL() + u';'), byHand);
}

TEST_F(QueryBuilderPage, ASchemaQualifiedStarLosesItsSchemaOnTheWayToTheModel)
{
    builder->SetShowDatabasePrefix(true);
    QApplication::processEvents();
    EXPECT_EQ(Jorv::UI::KeyValueSettings()->GetValues(QStringLiteral("QueryBuilder.ShowDatabasePrefix")), QStringLiteral("1"));
    const QString t = builder->AddTable(QStringLiteral("main"), QStringLiteral("t"));
    builder->SetColumnChecked(t, QStringLiteral("*"), true);
    // Quote characters are stripped so that the check holds for whichever quote style the builder
    // writes.
    QString written = builder->SQL();
    written.remove(u'"').remove(u'[').remove(u']');
    EXPECT_TRUE(written.contains(QStringLiteral("main.t.*"))) << written.toStdString();
    // The parser's formatter writes names in the program's own quote style.
    const QString sql = vm->SQL().simplified().toLower().remove(u'"').remove(u'[').remove(u']');
    // The builder wrote main.t.* but the model holds t.*, while the table after "from" keeps its
    // schema. The shell run below shows that the shortened star still returns the whole table.
    EXPECT_TRUE(sql.startsWith(QStringLiteral("select t.*"))) << sql.toStdString();
    EXPECT_TRUE(sql.contains(QStringLiteral("from main.t"))) << sql.toStdString();
    EXPECT_EQ(SchemaTreeFixture::Shell(file, vm->SQL()), SchemaTreeFixture::Shell(file, QStringLiteral("select * from t;")));
    // Switching back checks that the setting follows in both directions, and leaves it off for
    // tests that run later.
    builder->SetShowDatabasePrefix(false);
    EXPECT_EQ(Jorv::UI::KeyValueSettings()->GetValues(QStringLiteral("QueryBuilder.ShowDatabasePrefix")), QStringLiteral("0"));
}

TEST_F(QueryBuilderPage, EachDatabaseShowsItsOwnDiagramAgain)
{
    builder->AddTable(QStringLiteral("main"), QStringLiteral("t"));
    // Capturing hands the diagram's current layout to the model, which then holds the same text as
    // the builder.
    view->CaptureLayout();
    const QString first = builder->LayoutText();
    EXPECT_EQ(vm->Layout(), first);
    Switch(otherMetadata);
    // The second database has no diagram yet, so an empty query shows that table t did not stay
    // behind from the first.
    EXPECT_TRUE(builder->Query().IsEmpty());
    builder->AddTable(QStringLiteral("main"), QStringLiteral("o"));
    view->CaptureLayout();
    Switch(metadata);
    // Equal layout text covers the whole diagram, and the checks after it make sure that o from
    // the other database is not in it.
    EXPECT_EQ(builder->LayoutText(), first);
    ASSERT_EQ(builder->Query().Tables().size(), 1);
    EXPECT_EQ(builder->Query().Tables()[0].Name, QStringLiteral("t"));
}

TEST_F(QueryBuilderPage, ALoadedLayoutFileGivesTheSameSQLAndSavedHoldsUntilTheDiagramChanges)
{
    const QString t = builder->AddTable(QStringLiteral("main"), QStringLiteral("t"));
    builder->SetColumnChecked(t, QStringLiteral("v"), true);
    view->CaptureLayout();
    const QString sql = vm->SQL();
    const QString saved = folder.filePath(QStringLiteral("layout.xml"));
    ASSERT_TRUE(vm->Save(saved));
    builder->Clear();
    view->CaptureLayout();
    // The model has to be empty before the load, or the SQL compared afterwards could be left over
    // from before the file was read.
    EXPECT_TRUE(vm->SQL().isEmpty());
    vm->Load(saved);
    // Loading queues a restore just as a change of database does, so the diagram can be checked
    // only after the wait.
    WaitForRestore();
    EXPECT_EQ(vm->SQL(), sql);
    // Capturing an unchanged diagram must not mark the file as out of date; checking one more
    // column and capturing again must.
    view->CaptureLayout();
    EXPECT_TRUE(vm->Saved());
    builder->SetColumnChecked(t, QStringLiteral("id"), true);
    view->CaptureLayout();
    EXPECT_FALSE(vm->Saved());
}

TEST_F(QueryBuilderPage, AStatementLoadedIntoTheBuilderShowsItsTablesAndJoin)
{
    // The statement mixes backtick names, plain names and an alias with a space, so it has to be
    // made readable for the parser before tables and join can be taken from it.
    view->LoadIntoSQLBuilder(nullptr, QStringLiteral("select `t`.`v`, u.w as `the w` from `t` join u on u.t_id = t.id "
                                                     "where t.v <> 'b' order by u.w desc"));
    ASSERT_EQ(builder->Query().Tables().size(), 2);
    ASSERT_EQ(builder->Query().Joins().size(), 1);
    // With "order by" in both statements the order of the rows counts too: y has to come before x.
    const QString byHand = SchemaTreeFixture::Shell(
        file, QStringLiteral("select t.v, u.w from t join u on u.t_id = t.id where t.v <> 'b' order by u.w desc;"));
    EXPECT_EQ(SchemaTreeFixture::Shell(file, vm->SQL() + u';'), byHand) << vm->SQL().toStdString();
    // A statement the builder refuses must leave the diagram as it was, so its layout text is kept
    // for comparison before the call that throws.
    const QString before = builder->LayoutText();
    EXPECT_THROW(view->LoadIntoSQLBuilder(nullptr, QStringLiteral("select count(*) from t")), Jorv::System::Exception);
    EXPECT_EQ(builder->LayoutText(), before);
}

TEST(QueryBuilderSizes, ASmallBuilderWritesNoSizes)
{
    auto settings = Jorv::UI::KeyValueSettings();
    // The settings are shared with other tests, so the keys are emptied first; a value found later
    // was then written by this builder.
    for (const char *key : {"QueryBuilder.SelectColumnWidth", "QueryBuilder.MetadataTreeWidth", "QueryBuilder.ColumnsPaneHeight"})
        settings->SetValues(QString::fromLatin1(key), QString());
    QWidget host;
    host.resize(800, 800);
    // The host widget is the parent and deletes the builder when it goes out of scope.
    auto *small = new Jorv::Controls::TJorvQueryBuilder(&host);
    small->setGeometry(0, 0, 199, 400);
    host.show();
    QApplication::processEvents();
    // Makes sure that showing the host did not widen the builder, since the check depends on it
    // being this narrow.
    ASSERT_EQ(small->width(), 199);
    small->SaveColumnWidths();
    small->SaveSplitterPositions();
    for (const char *key : {"QueryBuilder.SelectColumnWidth", "QueryBuilder.MetadataTreeWidth", "QueryBuilder.ColumnsPaneHeight"})
        EXPECT_TRUE(settings->GetValues(QString::fromLatin1(key)).isEmpty()) << key;
    // Only the width changes, from 199 to 400, while the height stays at 400, so it is the width
    // that decides whether sizes are written.
    small->setGeometry(0, 0, 400, 400);
    QApplication::processEvents();
    small->SaveColumnWidths();
    small->SaveSplitterPositions();
    EXPECT_FALSE(settings->GetValues(QStringLiteral("QueryBuilder.SelectColumnWidth")).isEmpty());
    EXPECT_FALSE(settings->GetValues(QStringLiteral("QueryBuilder.ColumnsPaneHeight")).isEmpty());
}

TEST_F(QueryBuilderPage, TheContextMenuGetsThePageItemsOnlyWithADatabase)
{
    const QString t = builder->AddTable(QStringLiteral("main"), QStringLiteral("t"));
    // The menu is built anew on each call and so reflects the database set at that moment. Joining
    // the texts with a bar checks their order as well; separators are left out.
    auto captions = [this, &t] {
        QStringList texts;
        for (QAction *action : builder->BuildPopupMenu(t)->actions())
            if (!action->isSeparator())
                texts << action->text();
        return texts.join(u'|');
    };
    EXPECT_EQ(captions(), QStringLiteral("Remove table|Build SQL|Build and Execute SQL|Rearrange layout"));
    // Only the view loses its database here while the model keeps its own, so the page's items
    // depend on what the view was given.
    view->SetCurrentMetadata(nullptr);
    EXPECT_EQ(captions(), QStringLiteral("Remove table"));
}

// A right click on a join's line or on the diagram's free space opens a menu too, with
// the page's items after the object's own; without a database the free space has none.
TEST_F(QueryBuilderPage, AJoinsLineAndTheFreeSpaceHaveMenusWithThePageItems)
{
    // Fixed positions keep the tables apart, so that the join's line runs through open space and
    // the point chosen below stays free.
    const QString t = builder->AddTable(QStringLiteral("main"), QStringLiteral("t"), QPoint(10, 10));
    const QString u = builder->AddTable(QStringLiteral("main"), QStringLiteral("u"), QPoint(300, 40));
    ASSERT_TRUE(builder->AddJoin({t, QStringLiteral("id"), u, QStringLiteral("t_id")}));
    QApplication::processEvents();
    Jorv::Controls::TJorvQueryBuilderDiagram *diagram = builder->Diagram();
    const QList<QPoint> line = diagram->LinkLine(builder->Query().Joins().at(0));
    ASSERT_EQ(line.size(), 4);
    // The line has four points, and the middle of its second segment lies halfway between the two
    // tables' ends of it, where a click can only mean the join.
    const QPoint onLine = (line.at(1) + line.at(2)) / 2;
    // LinkAt answers with the join's index, 0 for the only one here, or -1 where no line passes.
    EXPECT_EQ(diagram->LinkAt(onLine), 0);
    const QPoint free(250, 400);
    EXPECT_EQ(diagram->LinkAt(free), -1);
    // Sends the click straight to the diagram and returns the captions of the menu it opened, or
    // an empty string if none is showing. sendEvent returns once the event has been handled, so
    // the menu can be read at once.
    auto rightClick = [&](const QPoint &at) {
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, diagram->mapToGlobal(at));
        QCoreApplication::sendEvent(diagram, &click);
        QStringList texts;
        QMenu *menu = builder->PopupMenu();
        // A menu object may still be there from an earlier click, so only a visible one counts as
        // opened. Closing it afterwards keeps it from being taken for the result of the next
        // click.
        if (menu && menu->isVisible()) {
            for (QAction *action : menu->actions())
                if (!action->isSeparator())
                    texts << action->text();
            menu->close();
        }
        return texts.join(u'|');
    };
    EXPECT_EQ(rightClick(onLine), QStringLiteral("Keep all rows of t|Remove join|Build SQL|Build and Execute SQL|"
                                                 "Rearrange layout"));
    EXPECT_EQ(rightClick(free), QStringLiteral("Build SQL|Build and Execute SQL|Rearrange layout"));
    view->SetCurrentMetadata(nullptr);
    EXPECT_EQ(rightClick(free), QString());
}

} // namespace
