// The query builder over files the sqlite3 shell made: the SELECT it writes gives the
// rows the shell gives for the same query written by hand, in both quote styles and
// with odd names; its layout comes back as it went; the metadata provider's lists; the
// page model's layout per database, its files, and the columns pane's bounds rule.

#include "MainViewModelTestSupport.h"
#include "OpenDatabasesTestSupport.h"

#include "Common/MetadataList.h"
#include "Common/QueryBuilderViewModel.h"
#include "Common/SQLViewModel.h"
#include "Controls/QueryBuilderModel.h"
#include "Controls/QueryBuilderProviders.h"
#include "System/FileTools.h"
#include "System/Platform/Exception.h"
#include "UI/Actions.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>

using namespace Jorv::Controls;
using OpenDatabasesTestSupport::SqliteShell;

namespace {

// The names hold a blank, a double quote and a closing bracket, so wrong quoting shows as an SQL
// error. The rows tell the joins apart: customer 3 has no row in the second table, and row 13
// points to a customer 9 that does not exist. The amount 4.5 lies below the criterion > 5 used
// later, 9 and 12 above it.
const char *const queryBuilderSchema =
    "create table customer(id integer primary key, name text, \"a b\" text);"
    "create table \"x\"\"y\"(id integer primary key, cust integer, \"a]b\" text, amount real);"
    "insert into customer values(1, 'Ann', 'p'), (2, 'Bob', 'q'), (3, 'Cy', 'r');"
    "insert into \"x\"\"y\" values(10, 1, 'one', 4.5), (11, 1, 'two', 9), (12, 2, 'three', 12), (13, 9, 'orphan', 1);";

// Gives a test the shell-made file opened in a metadata list, with a provider reading from it. The
// same file is then queried through the shell, so the generated SQL is judged by a separate
// program.
class QueryBuilderFile : public testing::Test
{
protected:
    void SetUp() override
    {
        // The driver has to be loaded before the list can open a database.
        OpenDatabasesTestSupport::ProcessDriver();
        file = folder.filePath(QStringLiteral("qb.db"));
        SqliteShell(file, QString::fromLatin1(queryBuilderSchema));
        QStringList failures;
        list.OpenDatabase(file, QStringLiteral("qb"), false, {}, failures);
        ASSERT_TRUE(failures.isEmpty()) << failures.join(u' ').toStdString();
        // The provider needs both: tests below list objects with the metadata alone and read
        // column names with the connection alone.
        provider.SetMetadata(list.CurrentMetadata());
        provider.SetConnection(list.CurrentMetadata()->Database());
    }
    // Returns the alias the query gave the table. Joins and column checks take this alias, not the
    // table name, because one table can be added twice.
    QString Add(TQueryBuilderQuery &query, const QString &name)
    {
        return query.AddTable(QStringLiteral("main"), name, provider.ColumnNames(QStringLiteral("main"), name));
    }

    // Members are destroyed in reverse order: the provider goes before the list it reads from, and
    // the folder is removed last, after the list.
    QTemporaryDir folder;
    QString file;
    Stelvane::TMetadataList list;
    TJorvSQLiteMetadataProvider provider;
};

// --- Generated SQL against the shell ------------------------------------------------------

struct QBTGeneratedCase
{
    // Also the name of the test case, so it may hold only letters, digits and underscores.
    const char *Name;
    bool Brackets;
    bool Prefix;
    // Fills the query; its second argument adds a table by name and returns the alias.
    std::function<void(TQueryBuilderQuery &, const std::function<QString(const QString &)> &)> Build;
    // Ends with its own semicolon, while the test appends one to the generated SQL.
    const char *HandWritten;
};

class QueryBuilderSQL : public QueryBuilderFile, public testing::WithParamInterface<QBTGeneratedCase>
{};

// Runs both queries in the shell and compares the printed text, so row order counts and each case
// must sort fully or give one row. Column headings are not printed, so an output alias is only
// checked for being valid SQL.
TEST_P(QueryBuilderSQL, GivesTheRowsOfTheHandWrittenQuery)
{
    const QBTGeneratedCase &c = GetParam();
    TQueryBuilderQuery query;
    c.Build(query, [&](const QString &name) { return Add(query, name); });
    // The options start with double quotes; only the bracket cases replace them.
    TQueryBuilderSQLOptions options;
    if (c.Brackets) {
        options.QuoteBegin = QStringLiteral("[");
        options.QuoteEnd = QStringLiteral("]");
    }
    options.DatabasePrefix = c.Prefix;
    const QString sql = query.BuildSQL(options);
    const QString expected = SqliteShell(file, QString::fromLatin1(c.HandWritten));
    // A failed or rowless query prints nothing, and two empty answers would compare equal.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(SqliteShell(file, sql + u';'), expected) << sql.toStdString();
}

// Joins customers to their rows, keeps amounts above 5 and sorts them downwards. Of the three
// joined rows 4.5 drops out, which leaves Bob, three, 12 and then Ann, two, 9. A failed ASSERT
// here leaves only this function, not the test that called it.
void QBCustomerOrders(TQueryBuilderQuery &q, const std::function<QString(const QString &)> &add)
{
    const QString c = add(QStringLiteral("customer"));
    const QString x = add(QStringLiteral("x\"y"));
    ASSERT_TRUE(q.AddJoin({c, QStringLiteral("id"), x, QStringLiteral("cust")}));
    q.SetColumnChecked(c, QStringLiteral("name"), true);
    q.SetColumnChecked(x, QStringLiteral("a]b"), true);
    q.SetColumnChecked(x, QStringLiteral("amount"), true);
    // Columns stand in the order they were checked, so amount is at index 2. This is a copy: the
    // changes reach the query only through SetColumn.
    TQueryBuilderColumn amount = q.Columns()[2];
    amount.Alias = QStringLiteral("x\"total");
    amount.Criteria = QStringLiteral("> 5");
    amount.Sort = TQueryBuilderSort::Descending;
    q.SetColumn(2, amount);
}

// The oracle for all three join cases. The quote inside the name x"total is doubled, as SQL
// requires.
const char *const QBCustomerOrdersByHand =
    "select c.name, x.\"a]b\", x.amount as \"x\"\"total\" from customer c join \"x\"\"y\" x on c.id = x.cust "
    "where x.amount > 5 order by x.amount desc;";

// The same query runs in both quote styles because each has its own hard name. In double quotes an
// inner quote must be doubled; in SQLite a bracketed name ends at the first closing bracket and
// has no escape for it, which makes a]b the difficult column of the bracket cases.
INSTANTIATE_TEST_SUITE_P(
    Queries, QueryBuilderSQL,
    testing::Values(
        QBTGeneratedCase{"JoinInDoubleQuotes", false, false, QBCustomerOrders, QBCustomerOrdersByHand},
        QBTGeneratedCase{"JoinInBrackets", true, false, QBCustomerOrders, QBCustomerOrdersByHand},
        QBTGeneratedCase{"JoinWithMainPrefix", true, true, QBCustomerOrders, QBCustomerOrdersByHand},
        QBTGeneratedCase{"LeftOuterJoinKeepsCustomersWithoutRows", false, false,
                       [](TQueryBuilderQuery &q, const auto &add) {
                           const QString c = add(QStringLiteral("customer"));
                           const QString x = add(QStringLiteral("x\"y"));
                           // The first table is the side that is kept. Expected are p with 10 and
                           // 11, q with 12 and r with an empty id; an inner join would lose r, and
                           // the orphan row 13 appears in neither.
                           ASSERT_TRUE(q.AddJoin({c, QStringLiteral("id"), x, QStringLiteral("cust"),
                                                  TQueryBuilderJoinKind::LeftOuter}));
                           q.SetColumnChecked(c, QStringLiteral("a b"), true);
                           q.SetColumnChecked(x, QStringLiteral("id"), true);
                           TQueryBuilderColumn name = q.Columns()[0];
                           name.Sort = TQueryBuilderSort::Ascending;
                           q.SetColumn(0, name);
                           TQueryBuilderColumn id = q.Columns()[1];
                           id.Sort = TQueryBuilderSort::Ascending;
                           // Makes id the second sort key, after the name column with its default
                           // SortOrder. Both keys are needed for a fixed row order, since p has
                           // two rows.
                           id.SortOrder = 1;
                           q.SetColumn(1, id);
                       },
                       "select c.\"a b\", x.id from customer c left join \"x\"\"y\" x on x.cust = c.id "
                       "order by 1, 2;"},
        QBTGeneratedCase{"SelfJoinThroughASecondAlias", false, false,
                       [](TQueryBuilderQuery &q, const auto &add) {
                           const QString a = add(QStringLiteral("x\"y"));
                           const QString b = add(QStringLiteral("x\"y"));
                           // Two equal aliases would make every column of the join ambiguous.
                           ASSERT_NE(a, b);
                           ASSERT_TRUE(q.AddJoin({a, QStringLiteral("cust"), b, QStringLiteral("cust")}));
                           q.SetColumnChecked(a, QStringLiteral("id"), true);
                           q.SetColumnChecked(b, QStringLiteral("id"), true);
                           TQueryBuilderColumn first = q.Columns()[0];
                           // This criterion brings its own operator and applies to the first alias
                           // alone. Row 10 meets 10 and 11, which share customer 1, and row 12
                           // meets itself, so three rows come out.
                           first.Criteria = QStringLiteral("in (10, 12)");
                           first.Sort = TQueryBuilderSort::Ascending;
                           q.SetColumn(0, first);
                           TQueryBuilderColumn second = q.Columns()[1];
                           second.Sort = TQueryBuilderSort::Ascending;
                           second.SortOrder = 1;
                           q.SetColumn(1, second);
                       },
                       "select a.id, b.id from \"x\"\"y\" a join \"x\"\"y\" b on a.cust = b.cust "
                       "where a.id in (10, 12) order by 1, 2;"},
        QBTGeneratedCase{"StarAndBareValueCriterion", false, false,
                       [](TQueryBuilderQuery &q, const auto &add) {
                           const QString c = add(QStringLiteral("customer"));
                           // The star is checked like a column and takes index 0, which puts name
                           // at index 1 below.
                           q.SetColumnChecked(c, QStringLiteral("*"), true);
                           q.SetColumnChecked(c, QStringLiteral("name"), true);
                           TQueryBuilderColumn name = q.Columns()[1];
                           // A column without output still filters. With output on, Bob would be
                           // printed a second time after the three columns of the star.
                           name.Output = false;
                           // A bare value has no operator, so the builder has to compare with
                           // equals.
                           name.Criteria = QStringLiteral("'Bob'");
                           q.SetColumn(1, name);
                       },
                       "select * from customer where name = 'Bob';"}),
    [](const testing::TestParamInfo<QBTGeneratedCase> &info) { return std::string(info.param.Name); });

// A table name is outside input: whatever it holds, it stays one quoted name.
TEST_F(QueryBuilderFile, AHostileTableNameStaysOneName)
{
    // The shell needs the inner quote doubled; the table's real name has a single quote, then a
    // drop statement and a comment mark. The builder is given that real name below.
    SqliteShell(file, QStringLiteral("create table \"t\"\"; drop table customer; --\"(v); insert into \"t\"\"; drop table customer; --\" values(7);"));
    TQueryBuilderQuery query;
    const QString alias = Add(query, QStringLiteral("t\"; drop table customer; --"));
    query.SetColumnChecked(alias, QStringLiteral("v"), true);
    for (const bool brackets : {false, true}) {
        TQueryBuilderSQLOptions options;
        if (brackets) {
            options.QuoteBegin = QStringLiteral("[");
            options.QuoteEnd = QStringLiteral("]");
        }
        EXPECT_EQ(SqliteShell(file, query.BuildSQL(options) + u';'), QStringLiteral("7"));
    }
    // Had the name ended early in either quote style, the drop statement would have run and this
    // count would fail.
    EXPECT_EQ(SqliteShell(file, QStringLiteral("select count(*) from customer;")), QStringLiteral("3"));
}

// --- Layout -------------------------------------------------------------------------------

TEST_F(QueryBuilderFile, ASavedLayoutReadBackGivesTheSameQueryAndSQL)
{
    TQueryBuilderQuery query;
    QBCustomerOrders(query, [&](const QString &name) { return Add(query, name); });
    // Moves the table off its initial place, so that the comparison below also covers positions.
    query.MoveTable(QStringLiteral("customer"), QPoint(40, 70));
    TQueryBuilderQuery read;
    QString error;
    // Reading starts from an empty query, so whatever the layout fails to carry shows as a
    // difference.
    ASSERT_TRUE(read.FromLayout(query.ToLayout(), error)) << error.toStdString();
    EXPECT_EQ(read, query);
    EXPECT_EQ(read.BuildSQL({}), query.BuildSQL({}));
    EXPECT_EQ(read.ToLayout(), query.ToLayout());
}

// Reading a layout is all or nothing: a refusal gives an error text and changes neither tables,
// joins nor columns, even when the text is well formed up to the fault.
TEST_F(QueryBuilderFile, TextThatIsNoLayoutLeavesTheQueryAsItWas)
{
    TQueryBuilderQuery query;
    QBCustomerOrders(query, [&](const QString &name) { return Add(query, name); });
    const TQueryBuilderQuery before = query;
    QString brokenJoin = query.ToLayout();
    // Valid XML whose join names a column the table lacks. This relies on the attribute's exact
    // spelling in the layout; if that changes, nothing is replaced, the text is accepted and the
    // test fails.
    brokenJoin.replace(QStringLiteral("leftColumn=\"id\""), QStringLiteral("leftColumn=\"nope\""));
    for (const QString &text : {QStringLiteral("select 1"), QStringLiteral("<other/>"),
                                QStringLiteral("<StelvaneQueryBuilderLayout><Table"), brokenJoin}) {
        QString error;
        EXPECT_FALSE(query.FromLayout(text, error)) << text.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(query, before);
    }
}

// --- Metadata provider ----------------------------------------------------------------------

TEST(QueryBuilderProvider, ListsTablesAndViewsAsUserObjectsAndVirtualTablesAsSystemObjects)
{
    OpenDatabasesTestSupport::ProcessDriver();
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("lists.db"));
    // The names test the order. Case is ignored, so alpha comes before Zed and A before b, and the
    // underscore sorts ahead of the letters, as it does when names are compared in lower case. The
    // fts5 table also creates shadow tables of its own, such as docs_data.
    SqliteShell(file, QStringLiteral("create table b(x); create table \"A\"(x); create table \"_c\"(x);"
                                     "create virtual table docs using fts5(body);"
                                     "create view \"Zed\" as select 1; create view alpha as select 2;"));
    Stelvane::TMetadataList list;
    QStringList failures;
    list.OpenDatabase(file, QStringLiteral("lists"), false, {}, failures);
    ASSERT_TRUE(failures.isEmpty());
    TJorvSQLiteMetadataProvider provider;
    provider.SetMetadata(list.CurrentMetadata());
    // Loads the list anew at each call, so a changed provider setting shows in the next answer.
    // Each object is written as kind and name, in the order the provider gives.
    auto listed = [&provider] {
        QStringList names;
        for (const TQueryBuilderObject &object : provider.LoadMetadataObjects(QString())) {
            const char *kind = object.Kind == TQueryBuilderObjectKind::View ? "view"
                               : object.System                              ? "system"
                                                                            : "table";
            names << QString::fromLatin1(kind) + u':' + object.Name;
        }
        return names.join(u' ');
    };
    // Ordinary tables come first, then virtual ones, then views, each group sorted by itself. The
    // shadow tables of docs are left out by default.
    EXPECT_EQ(listed(), QStringLiteral("table:_c table:A table:b system:docs view:alpha view:Zed"));
    provider.SetShowShadowTables(true);
    const QString withShadows = listed();
    EXPECT_TRUE(withShadows.contains(QStringLiteral("table:docs_data"))) << withShadows.toStdString();
    EXPECT_TRUE(withShadows.contains(QStringLiteral("table:docs_config")));

    // Without metadata the provider answers with an empty list, while Connect throws because it
    // has no connection to work with.
    TJorvSQLiteMetadataProvider empty;
    EXPECT_TRUE(empty.LoadMetadataObjects(QString()).isEmpty());
    try {
        empty.Connect();
        ADD_FAILURE() << "no exception";
    } catch (const Jorv::System::Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Connection object is not specified (property Connection is not assigned)"));
    }
}

// --- Columns pane bounds ----------------------------------------------------------------------

struct QBTBoundsCase
{
    // Height is the room for the whole page and Current the pane's height now. Stored is the
    // height remembered for the pane and Forced the one last set by the rule itself; 0 means none
    // in both.
    const char *Name;
    int Height;
    int Current;
    int Stored;
    int Forced;
    int Expected; // -1: the pane keeps its height
};

class QueryBuilderPaneBounds : public testing::TestWithParam<QBTBoundsCase>
{};

// The rule returns no value when the pane should be left alone; value_or turns that into -1, which
// is not a height.
TEST_P(QueryBuilderPaneBounds, GivesTheWantedHeight)
{
    const QBTBoundsCase &c = GetParam();
    EXPECT_EQ(ColumnsPaneBoundsHeight(c.Height, c.Current, c.Stored, c.Forced).value_or(-1), c.Expected);
}

// At a height of 400 a pane of 280 stays and one of 320 is too tall. A pane that is too tall takes
// the stored height if that fits, else 150. A pane still at its forced height was not resized by
// the user, so at 800 it returns to the stored 350, while at 400 the answer is still 150 and
// nothing changes.
INSTANTIATE_TEST_SUITE_P(
    Heights, QueryBuilderPaneBounds,
    testing::Values(QBTBoundsCase{"TooTallTakesTheStoredHeight", 400, 350, 250, 0, 250},
                    QBTBoundsCase{"TooTallWithAStoredHeightOverTheLimit", 400, 350, 350, 0, 150},
                    QBTBoundsCase{"TooTallWithoutAStoredHeight", 400, 320, 0, 0, 150},
                    QBTBoundsCase{"TheUsersOwnHeightStays", 400, 280, 250, 0, -1},
                    QBTBoundsCase{"AForcedHeightFollowsTheResize", 800, 150, 350, 150, 350},
                    QBTBoundsCase{"AForcedHeightThatIsWantedStays", 400, 150, 350, 150, -1},
                    QBTBoundsCase{"BelowTwoHundredNothing", 199, 190, 0, 0, -1}),
    [](const testing::TestParamInfo<QBTBoundsCase> &info) { return std::string(info.param.Name); });

// --- Page model ----------------------------------------------------------------------------

class QueryBuilderPageModel : public testing::Test
{
protected:
    void SetUp() override
    {
        OpenDatabasesTestSupport::ProcessDriver();
        // Two databases are open at once under different aliases, because the model keeps one
        // layout for each.
        for (const char *alias : {"one", "two"}) {
            const QString file = folder.filePath(QString::fromLatin1(alias) + QStringLiteral(".db"));
            SqliteShell(file, QStringLiteral("create table t(a);"));
            QStringList failures;
            list.OpenDatabase(file, QString::fromLatin1(alias), false, {}, failures);
            ASSERT_TRUE(failures.isEmpty());
        }
    }
    Jorv::SQLite3::TDLSQLiteMetadata *Database(const char *alias)
    {
        return list.FindAlias(QString::fromLatin1(alias));
    }
    // Builds layout text without a database. The table need not exist, as the model only stores
    // and returns the text; this is why the tests can use a table u that no file has.
    static QString LayoutWith(const QString &table)
    {
        TQueryBuilderQuery query;
        query.AddTable(QStringLiteral("main"), table, {QStringLiteral("a")});
        return query.ToLayout();
    }

    // The model is declared last and so destroyed first, while the list that owns its current
    // metadata still exists.
    QTemporaryDir folder;
    Stelvane::TMetadataList list;
    Stelvane::TStelvaneQueryBuilderViewModel model;
};

// A change of database puts the old layout away and brings back the new one's. A database seen for
// the first time starts empty, and so does the model without a database.
TEST_F(QueryBuilderPageModel, EachDatabaseGetsItsOwnLayoutBack)
{
    model.SetCurrentMetadata(Database("one"));
    model.SetLayout(LayoutWith(QStringLiteral("t")));
    model.SetCurrentMetadata(Database("two"));
    EXPECT_TRUE(model.Layout().isEmpty());
    model.SetLayout(LayoutWith(QStringLiteral("u")));
    model.SetCurrentMetadata(Database("one"));
    EXPECT_EQ(model.Layout(), LayoutWith(QStringLiteral("t")));
    model.SetCurrentMetadata(Database("two"));
    EXPECT_EQ(model.Layout(), LayoutWith(QStringLiteral("u")));
    model.SetCurrentMetadata(nullptr);
    EXPECT_TRUE(model.Layout().isEmpty());
}

TEST_F(QueryBuilderPageModel, SaveAndLoadKeepTheLayoutAndSetSaved)
{
    model.SetCurrentMetadata(Database("one"));
    model.SetLayout(LayoutWith(QStringLiteral("t")));
    EXPECT_FALSE(model.Saved());
    // Neither folder exists yet, so Save has to create both.
    const QString file = folder.filePath(QStringLiteral("new/folder/layout.xml"));
    EXPECT_TRUE(model.Save(file));
    // A change after saving must clear Saved again; loading the file then brings back both the old
    // text and the flag.
    model.SetLayout(LayoutWith(QStringLiteral("u")));
    EXPECT_FALSE(model.Saved());
    model.Load(file);
    EXPECT_TRUE(model.Saved());
    EXPECT_EQ(model.Layout(), LayoutWith(QStringLiteral("t")));
    // Loading also updates the shared layout cache, under the database's alias and without a
    // change of database.
    EXPECT_EQ(Stelvane::LayoutCache()->GetLayout(QStringLiteral("one")), LayoutWith(QStringLiteral("t")));
}

TEST_F(QueryBuilderPageModel, AFileThatIsNoLayoutIsRefusedAndTheLayoutStays)
{
    model.SetCurrentMetadata(Database("one"));
    model.SetLayout(LayoutWith(QStringLiteral("t")));
    const QString other = folder.filePath(QStringLiteral("notes.xml"));
    // Well-formed XML with a foreign root element, so it is the layout check that must refuse it
    // and not the XML reader.
    Jorv::System::WriteTextFile(QStringLiteral("<notes>hello</notes>"), other, nullptr);
    EXPECT_THROW(model.Load(other), Jorv::System::Exception);
    EXPECT_EQ(model.Layout(), LayoutWith(QStringLiteral("t")));
    // The layout was never saved, and a failed load must not mark it as saved.
    EXPECT_FALSE(model.Saved());
}

TEST_F(QueryBuilderPageModel, SavingWhereNoFolderCanBeMadeSaysWhich)
{
    // A plain file stands where a folder is needed, so creating the subfolder fails even for a
    // user with full rights.
    const QString blocker = folder.filePath(QStringLiteral("plain-file"));
    Jorv::System::WriteTextFile(QStringLiteral("x"), blocker, nullptr);
    // Caught by hand, not with EXPECT_THROW, because the message is checked too: it must name the
    // folder that could not be made, not the layout file.
    try {
        model.Save(blocker + QStringLiteral("/sub/layout.xml"));
        ADD_FAILURE() << "no exception";
    } catch (const Jorv::System::Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Failed to create folder: "))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral("sub")));
    }
}

} // namespace

// --- The main window's commands ---------------------------------------------------------------

namespace {

class QueryBuilderCommands : public MainViewModelTest::MainViewModelFixture
{};

// Follows the SQL from the builder page through the main window's actions to a new SQL tab. Both
// commands must copy the text unchanged, and the rows in the tab must match the shell's answer on
// the same file.
TEST_F(QueryBuilderCommands, BuildAndExecuteOpensASQLTabWithTheSQLAndItsRows)
{
    const QString file = Path(QStringLiteral("commands.db"));
    SqliteShell(file, QString::fromLatin1(queryBuilderSchema));
    MainViewModelTest::TTestMainViewModel &main = MakeMain();
    main.OpenDatabase(file, QStringLiteral("commands"), false);
    ASSERT_NE(main.CurrentMetadata(), nullptr);
    Jorv::UI::TJorvAction *open = main.Actions()->GetItemByName(QStringLiteral("acViewQueryBuilderTab"));
    ASSERT_NE(open, nullptr);
    // OnExecute returns the handler, which is then called with its own action as the sender. The
    // builder page becomes the selected view model.
    open->OnExecute()(open);
    auto *builder = qobject_cast<Stelvane::TStelvaneQueryBuilderViewModel *>(main.SelectedViewModel());
    ASSERT_NE(builder, nullptr);

    TJorvSQLiteMetadataProvider provider;
    provider.SetConnection(main.CurrentMetadata()->Database());
    TQueryBuilderQuery query;
    QBCustomerOrders(query, [&](const QString &name) {
        return query.AddTable(QStringLiteral("main"), name, provider.ColumnNames(QStringLiteral("main"), name));
    });
    const QString sql = query.BuildSQL({});
    // The commands take their text from the view model, so the test sets it directly in place of
    // the visual builder.
    builder->SetSQL(sql);

    for (const char *command : {"acBuildSQL", "acBuildAndExecuteSQL"}) {
        // Read again for each command, since the first one has already added a page.
        const qsizetype pagesBefore = main.SQLPages().size();
        Jorv::UI::TJorvAction *action = main.Actions()->GetItemByName(QString::fromLatin1(command));
        ASSERT_NE(action, nullptr) << command;
        action->OnExecute()(action);
        ASSERT_EQ(main.SQLPages().size(), pagesBefore + 1) << command;
        Stelvane::TStelvaneSQLViewModel *page = main.SQLPages().last();
        EXPECT_EQ(page->SQL(), sql) << command;
        // Only the second command runs the query, so there are rows to compare for that one alone.
        if (qstrcmp(command, "acBuildAndExecuteSQL") != 0)
            continue;
        Jorv::SQLite3::TDLQuery *data = page->DataSet();
        ASSERT_TRUE(data->Active());
        QStringList rows;
        // Writes the rows as the shell prints them, with a bar between fields and a line break
        // between rows: Bob|three|12, then Ann|two|9.
        for (data->First(); !data->Eof(); data->Next()) {
            QStringList values;
            for (int i = 0; i < data->Fields().Count(); ++i)
                values << data->Fields()[i]->AsString();
            rows << values.join(u'|');
        }
        // The grid writes reals without a needless ".0"; the shell is asked for the same.
        EXPECT_EQ(rows.join(u'\n'),
                  SqliteShell(file, QStringLiteral("select c.name, x.\"a]b\", printf('%g', x.amount) from customer c "
                                                   "join \"x\"\"y\" x on c.id = x.cust where x.amount > 5 "
                                                   "order by x.amount desc;")));
    }
}

} // namespace
