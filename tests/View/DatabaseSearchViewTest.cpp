// The Find window offscreen: its scope list per target, the columns caption, a table
// search over a file made by the sqlite3 shell that leads back to the row, and the
// walk over a grid's rows with its 1000-hit stop and a close that waits for it.

#include "View/DatabaseSearchView.h"

#include "QtPrinters.h"
#include "SchemaTreeFixture.h"
#include "TestEventLoop.h"

#include "Common/MetadataList.h"
#include "Controls/Button.h"
#include "Controls/ComboBox.h"
#include "Controls/DBGrid.h"
#include "Controls/Labels.h"
#include "Data/MemDataSet.h"
#include "System/Platform/DataLink.h"
#include "System/Platform/Fields.h"

#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace SchemaTreeFixture;
using namespace Stelvane;
using Jorv::System::Tests::RunEventsUntil;

namespace {

// A grid over an in-memory dataset of Rows rows: "name" is "row N", "note" says "odd"
// on odd rows.
struct TGridFixture
{
    // The fields must exist before CreateDataSet, which takes its columns from them. First leaves
    // the dataset on record 1, the position that the grid tests later compare with.
    explicit TGridFixture(int Rows)
    {
        using namespace Jorv::System;
        for (const char *name : {"name", "note"}) {
            TField *field = CreateFieldOfClass(DefaultFieldClass(ftWideString), &dataSet);
            field->SetFieldName(QString::fromLatin1(name));
            field->SetFieldKind(fkData);
            field->SetSize(40);
            field->SetDataSet(&dataSet);
        }
        dataSet.CreateDataSet();
        dataSet.Open();
        dataSet.DisableControls();
        for (int i = 1; i <= Rows; ++i) {
            dataSet.Append();
            dataSet.FieldByName(u"name"_s)->SetAsString(u"row %1"_s.arg(i));
            dataSet.FieldByName(u"note"_s)->SetAsString(i % 2 ? u"odd"_s : u"even"_s);
            dataSet.Post();
        }
        dataSet.First();
        dataSet.EnableControls();
        source.SetDataSet(&dataSet);
        grid = new Jorv::Controls::TJorvDBGrid;
        grid->SetDataSource(&source);
    }
    // The destructor body runs before the members are destroyed, so the grid is gone before the
    // data source and dataset it is bound to. The QPointer turns the delete into a no-op if the
    // grid has already been deleted elsewhere.
    ~TGridFixture() { delete grid.data(); }

    Jorv::Data::TDLMemDataSet dataSet;
    Jorv::System::TDataSource source;
    QPointer<Jorv::Controls::TJorvDBGrid> grid;
};

class DatabaseSearchView : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        file = folder.filePath(u"shop.db"_s);
        // "apple" stands in three places: a name, the middle of a note, and the value in k. Table
        // k has no rowid and its primary key order (b, a) differs from its column order, so a
        // mix-up of the two shows in the key text. The null note gives the search a cell without
        // text.
        Shell(file, u"create table items(id integer primary key, name, note);"
                    "insert into items(name, note) values ('apple', 'red'), ('pear', 'green apple'), ('plum', null);"
                    "create table k(a, b, v, primary key (b, a)) without rowid;"
                    "insert into k values (1, 'x', 'apple pie');"_s);
        OpenInto(list, file, u"shop"_s);
    }
    void TearDown() override
    {
        // The window holds the address of list and a callback that captures this fixture, so it is
        // freed while both still exist. A TGridFixture local to a test is already destroyed by
        // now, which means the window outlives the grid it searched.
        TfrmDatabaseSearch::FreeDatabaseSearch();
        RunEventsUntil([] { return true; }, 0);
    }

    TfrmDatabaseSearch &Show(const TSearchTarget &target)
    {
        // The callback turns a jump to a row into one string, alias|schema|table|key fields|key
        // values, so a test can compare the whole history of jumps, in order, with a plain list.
        TfrmDatabaseSearch::ShowDatabaseSearch(&list, target, nullptr,
                                               [this](const QString &Alias, const QString &Schema,
                                                      const QString &Table, const QStringList &KeyFields,
                                                      const QStringList &KeyValues) {
                                                   navigated.append(QStringList{Alias, Schema, Table, KeyFields.join(u','),
                                                                                KeyValues.join(u',')}
                                                                        .join(u'|'));
                                               });
        return *TfrmDatabaseSearch::Instance();
    }

    static QStringList Scopes(TfrmDatabaseSearch &form)
    {
        QStringList items;
        for (int i = 0; i < form.ScopeCombo()->count(); ++i)
            items.append((i == form.ScopeCombo()->currentIndex() ? u"*"_s : QString()) + form.ScopeCombo()->itemText(i));
        return items;
    }

    // Runs a search to its end as the user does: Find, then the window's own timer.
    static void Find(TfrmDatabaseSearch &form, const QString &text)
    {
        form.SearchEdit()->setCurrentText(text);
        form.FindClick(nullptr);
        // For a pattern that is refused no search starts, so the wait ends at once. A failed
        // ASSERT here leaves just this helper: the calling test goes on.
        ASSERT_TRUE(RunEventsUntil([&] { return !form.Running(); }));
    }

    // Walks the window's own result dataset and leaves it at the end, so a test that acts on the
    // current hit has to position the dataset again afterwards.
    static QStringList Rows(TfrmDatabaseSearch &form)
    {
        QStringList rows;
        Jorv::Data::TDLMemDataSet &data = *form.DataSet();
        for (data.First(); !data.Eof(); data.Next())
            rows.append(QStringList{data.FieldByName(u"Table"_s)->AsString(), data.FieldByName(u"Key"_s)->AsString(),
                                    data.FieldByName(u"Column"_s)->AsString(), data.FieldByName(u"Value"_s)->AsString()}
                            .join(u'|'));
        return rows;
    }

    QTemporaryDir folder;
    QString file;
    TMetadataList list;
    QStringList navigated;
};

struct ScopeCase
{
    const char *Label;
    bool WithGrid;
    QString Alias;
    QString Table;
    TSearchScope Preferred;
    QStringList Expected; // the current entry marked with *
    bool ColumnsVisible;
};

// GoogleTest finds this overload through the argument's type and prints the label for a failing
// case instead of the raw bytes of the struct.
void PrintTo(const ScopeCase &c, std::ostream *os)
{
    *os << c.Label;
}

class DatabaseSearchViewScopes : public DatabaseSearchView, public testing::WithParamInterface<ScopeCase>
{};

TEST_P(DatabaseSearchViewScopes, TheScopeListFollowsTheTarget)
{
    const ScopeCase &c = GetParam();
    // Built for every case, but handed to the target just where WithGrid is set. Schema is filled
    // in even without a table, and must not add a scope by itself.
    TGridFixture grid(3);
    TSearchTarget target;
    target.Alias = c.Alias;
    target.Table = c.Table;
    target.Schema = u"main"_s;
    target.Preferred = c.Preferred;
    if (c.WithGrid) {
        target.Grid = grid.grid;
        target.GridCaption = u"items"_s;
    }
    TfrmDatabaseSearch &form = Show(target);
    EXPECT_EQ(Scopes(form), c.Expected);
    // isVisibleTo asks whether the button would show if the form did, so the answer does not
    // depend on the form being on screen.
    EXPECT_EQ(form.ColumnsButton()->isVisibleTo(&form), c.ColumnsVisible);
    EXPECT_EQ(form.ColumnsButton()->text(), u"All columns..."_s);
}

// The columns button is expected where the current scope is a grid or a table, and hidden for a
// whole database. PreferredMissing asks for the table scope without naming a table, so the list
// must fall back to the database entry.
INSTANTIATE_TEST_SUITE_P(
    Targets, DatabaseSearchViewScopes,
    testing::Values(ScopeCase{"OnlyAGrid", true, {}, {}, ssGrid, {u"*This grid (items)"_s}, true},
                    ScopeCase{"ATableSelected", false, u"shop"_s, u"items"_s, ssTable,
                              {u"*Table items"_s, u"Database shop"_s}, true},
                    ScopeCase{"ADatabaseSelected", false, u"shop"_s, {}, ssDatabase, {u"*Database shop"_s}, false},
                    ScopeCase{"AllThreeFromTheGrid", true, u"shop"_s, u"items"_s, ssGrid,
                              {u"*This grid (items)"_s, u"Table items"_s, u"Database shop"_s}, true},
                    ScopeCase{"PreferredMissing", false, u"shop"_s, {}, ssTable, {u"*Database shop"_s}, false}),
    [](const auto &info) { return std::string(info.param.Label); });

TEST_F(DatabaseSearchView, ADatabaseSearchListsTheHitsAndLeadsBackToTheRow)
{
    TSearchTarget target;
    target.Alias = u"shop"_s;
    TfrmDatabaseSearch &form = Show(target);
    Find(form, u"apple"_s);
    EXPECT_EQ(form.Grid()->DataSource()->DataSet()->FieldByName(u"Key"_s)->DisplayName(), u"rowid"_s);
    // Hits from items carry the bare rowid as their key. For k the key names its parts in primary
    // key order, hence "b=x, a=1" although a is declared first.
    EXPECT_EQ(Rows(form), (QStringList{u"items|1|name|apple"_s, u"items|2|note|green apple"_s,
                                       u"k|b=x, a=1|v|apple pie"_s}));
    EXPECT_EQ(form.Status()->text(), u"3 found in 2 tables"_s);
    EXPECT_TRUE(form.GoButton()->isEnabled());
    // The last hit is the one in k, so the first jump passes the fields b,a with the values x,1.
    // First and Next then reach the second hit, rowid 2 of items. The target named no schema, yet
    // both jumps carry main.
    form.DataSet()->Last();
    form.GoToRowClick(nullptr);
    form.DataSet()->First();
    form.DataSet()->Next();
    form.GoToRowClick(nullptr);
    EXPECT_EQ(navigated, (QStringList{u"shop|main|k|b,a|x,1"_s, u"shop|main|items|rowid|2"_s}));

    // An invalid pattern starts nothing: the results stay.
    form.ModeCombo()->setCurrentIndex(smRegex);
    // The unclosed group makes the expression invalid. The three rows counted below are those of
    // the previous search, so the pattern must be checked before the old results are cleared.
    Find(form, u"(apple"_s);
    EXPECT_TRUE(form.Status()->text().startsWith(u"Not a valid regular expression: "_s));
    EXPECT_EQ(Rows(form).size(), 3);
    form.ModeCombo()->setCurrentIndex(smContains);
}

TEST_F(DatabaseSearchView, AGridWalkStopsAtItsThousandthHit)
{
    // Half of the 2500 rows are odd, which gives 1250 possible hits, enough to pass the limit of
    // 1000.
    TGridFixture grid(2500);
    TSearchTarget target;
    target.Grid = grid.grid;
    target.GridCaption = u"results"_s;
    target.Preferred = ssGrid;
    TfrmDatabaseSearch &form = Show(target);
    Find(form, u"odd"_s);
    EXPECT_EQ(form.DataSet()->FieldByName(u"Key"_s)->DisplayName(), u"RecNo"_s);
    EXPECT_EQ(form.Hits().size(), 1000u);
    EXPECT_EQ(form.Status()->text(), u"Stopped at the first 1000 matches -- narrow the search to see the rest"_s);
    ASSERT_FALSE(Rows(form).isEmpty());
    EXPECT_EQ(Rows(form).first(), u"results|1|note|odd"_s);
    // The nth hit is on row 2n - 1, so the thousandth is on record 1999 and the walk must not have
    // added anything from beyond it.
    EXPECT_EQ(form.Hits().back()->GridRecNo, 1999);
    // The searched grid went to the first hit.
    EXPECT_EQ(grid.dataSet.RecNo(), 1);

    // With the search limited to name, "row 25" matches row 25, rows 250 to 259 and row 2500: 1 +
    // 10 + 1 = 12. This stays under the limit, so the status counts all 2500 rows as searched.
    form.ChosenColumns() = {u"name"_s};
    Find(form, u"row 25"_s);
    EXPECT_EQ(form.Status()->text(), u"12 found in 2500 rows"_s);
}

// Closing while the grid is walked: the walk ends first, then the window goes.
TEST_F(DatabaseSearchView, ClosingDuringAGridWalkEndsTheWalkFirst)
{
    // The row count keeps the walk busy long enough for the close to arrive in the middle of it.
    TGridFixture grid(200000);
    TSearchTarget target;
    target.Grid = grid.grid;
    target.GridCaption = u"results"_s;
    target.Preferred = ssGrid;
    QPointer<TfrmDatabaseSearch> form = &Show(target);
    // The timer is set before FindClick, so it fires once events are processed after the walk has
    // begun. An ASSERT failing in here leaves the lambda, not the test.
    QTimer::singleShot(0, form.data(), [&] {
        ASSERT_TRUE(form->Running());
        form->done(0);
        EXPECT_TRUE(form) << "the close waits for the walk";
    });
    // The text matches no row, so the stop at 1000 hits cannot end the walk before the close does.
    form->SearchEdit()->setCurrentText(u"no such text"_s);
    form->FindClick(nullptr);
    // The test never deletes the form: the QPointer turns null when the window, once the walk has
    // ended, destroys itself.
    EXPECT_TRUE(RunEventsUntil([&] { return form.isNull(); }));
    EXPECT_EQ(grid.dataSet.RecNo(), 1) << "the grid is back where it was";
}

} // namespace
