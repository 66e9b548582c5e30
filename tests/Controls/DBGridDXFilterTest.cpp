// The grid's filter against the sqlite3 shell: what the filter row, the custom dialog
// and the builder filter for are the rows the shell gives for the same WHERE clause;
// values the user types stay values, and names that are keywords or hold blanks work.
#include "Controls/DBGridDX.h"
#include "Controls/DBGridDXFilterDialogs.h"
#include "Controls/DBGridDXFilterRow.h"
#include "Controls/DBGridDXFormatRules.h"
#include "DBGridTestSupport.h"
#include "QtPrinters.h"

#include <QBrush>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace Jorv;
using namespace Jorv::Controls;
using namespace DBGridTestSupport;

namespace {

// Built once per process: the static initializer runs the shell on the first call, and later calls
// return the same path. The folder is declared before the file because the lambda needs it;
// QTemporaryDir removes it when the statics are destroyed. All tests here share the table, so none
// may write to it.
const QString &FilterFixture()
{
    static QTemporaryDir folder;
    static const QString file = [] {
        const QString path = folder.filePath(QStringLiteral("filter.db"));
        // Column c holds '' in row 1 and NULL in row 2, so a filter that mixes the two up gives
        // different ids. The b of row 6 is an empty blob, which is still not NULL.
        Shell(path, QStringLiteral(
                        "create table f(id integer primary key, c text, \"order\" text, \"my col\" text, r real, b blob);"
                        "insert into f values (1, '', 'x', 'y', 2.5, x'01'), (2, null, 'z', 'y', 1.0, null),"
                        " (3, 'O''Brien', 'x', 'w', 2.5, null), (4, 'a', null, 'y', 3.25, x'02'),"
                        " (5, 'O''Brien', 'q', null, null, null), (6, 'OBrien', 'x', 'y y', 2.5, x'');"));
        return path;
    }();
    return file;
}

// The ids of the rows the grid's dataset holds, one a line, as the shell lists them.
QString GridIds(TGridOverSQL &Grid)
{
    QStringList ids;
    System::TDataSet &dataSet = Grid.DataSet;
    // Controls stay disabled while the loop moves the cursor, so the grid does not follow each
    // step. The break below leaves only the loop, so EnableControls is reached on that path too.
    dataSet.DisableControls();
    dataSet.First();
    while (!dataSet.Eof()) {
        ids << dataSet.FieldByName(QStringLiteral("id"))->AsString();
        dataSet.Next();
        // The table has six rows. A cursor that never reaches Eof would otherwise hang the run;
        // here it fails at the 1001st id and prints the first twenty.
        if (ids.size() > 1000) {
            ADD_FAILURE() << "the dataset never ends: " << ids.mid(0, 20).join(u',').toStdString();
            break;
        }
    }
    dataSet.First();
    dataSet.EnableControls();
    return ids.join(u'\n');
}

// The condition is pasted in as SQL, so callers quote names and double apostrophes themselves; "1"
// selects every row. The ids are compared as one string, so the order by here has to match that of
// the grid's query.
QString ShellIds(const char *Where)
{
    return Shell(FilterFixture(), QStringLiteral("select id from f where %1 order by id").arg(QLatin1String(Where)));
}

class DBGridDXFilter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_grid = std::make_unique<TGridOverSQL>(FilterFixture(), QStringLiteral("select * from f order by id"), 900, 300);
        m_grid->Grid.SetShowFilter(true);
        m_grid->Settle();
        // The handler is static, shared by all grids, and turns any error a grid reports from here
        // on into a failure of the running test. TearDown has to take it away again, or it would
        // stay for later tests.
        TJorvDBGridDX::SetDataErrorHandler([](const QString &Message) {
            ADD_FAILURE() << "error shown: " << Message.toStdString();
        });
    }
    void TearDown() override { TJorvDBGridDX::SetDataErrorHandler({}); }
    QComboBox *Editor(const char *FieldName) { return m_grid->Grid.FilterRow()->Editor(m_grid->Column(FieldName)); }
    // Types the text into the column's filter editor and presses Return.
    void Type(const char *FieldName, const QString &Text)
    {
        QComboBox *editor = Editor(FieldName);
        editor->lineEdit()->setFocus();
        // Selecting everything first makes the typed text replace what the editor held instead of
        // adding to it.
        editor->lineEdit()->selectAll();
        QTest::keyClicks(editor->lineEdit(), Text);
        QTest::keyClick(editor->lineEdit(), Qt::Key_Return);
        m_grid->Settle();
    }
    void Pick(const char *FieldName, QLatin1StringView Entry)
    {
        QComboBox *editor = Editor(FieldName);
        const int index = editor->findText(Entry);
        // Index 0 is the blank entry and -1 means not found, so both are refused. The assertion
        // returns from this helper only; the calling test goes on.
        ASSERT_GT(index, 0) << Entry.data();
        editor->setCurrentIndex(index);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is sent by hand.
        emit editor->activated(index);
        m_grid->Settle();
    }
    std::unique_ptr<TGridOverSQL> m_grid;
};

// ---- the filter row's list

struct TEntryCase
{
    const char *Name;
    QLatin1StringView Entry;
    const char *Where;
};

class DBGridDXFilterEntry : public DBGridDXFilter, public ::testing::WithParamInterface<TEntryCase>
{};

TEST_P(DBGridDXFilterEntry, FiltersTheRowsTheShellFindsAndSaysWhatItFilters)
{
    const TEntryCase &c = GetParam();
    Pick("c", c.Entry);
    EXPECT_EQ(GridIds(*m_grid), ShellIds(c.Where)) << m_grid->DataSet.Filter().toStdString();
    EXPECT_TRUE(m_grid->DataSet.Filtered());
    const TJorvFilterItem *item = m_grid->Grid.FilterCriteria().ColumnItem(QStringLiteral("c"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->DisplayText, QString(c.Entry));
    EXPECT_TRUE(m_grid->Grid.FilterBar()->Text().contains(QString(c.Entry))) << m_grid->Grid.FilterBar()->Text().toStdString();
}

// "notEmpty" expects ids 3 to 6: NULL <> '' is not true in SQL, so row 2 drops out along with row
// 1. "notNull" keeps row 1 and drops only row 2. The names become part of the test names, where
// GoogleTest wants letters and digits.
INSTANTIATE_TEST_SUITE_P(DBGridDXFilter, DBGridDXFilterEntry,
                         ::testing::Values(TEntryCase{"empty", FilterEmptyEntry, "c = ''"},
                                           TEntryCase{"notEmpty", FilterNotEmptyEntry, "c <> ''"},
                                           TEntryCase{"null", FilterNullEntry, "c is null"},
                                           TEntryCase{"notNull", FilterNotNullEntry, "c is not null"}),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// ---- typed values

struct TTypedCase
{
    const char *Name;
    const char *Field;
    const char *Typed;
    const char *Where;
};

class DBGridDXFilterTyped : public DBGridDXFilter, public ::testing::WithParamInterface<TTypedCase>
{};

TEST_P(DBGridDXFilterTyped, ATypedValueIsALiteralOfItsColumn)
{
    const TTypedCase &c = GetParam();
    Type(c.Field, QString::fromUtf8(c.Typed));
    EXPECT_EQ(GridIds(*m_grid), ShellIds(c.Where)) << m_grid->DataSet.Filter().toStdString();
}

// Spliced in unescaped, the text of "notAnExpression" would read c = 'a' or 'x'='x' and match all
// six rows; as a literal it matches none. "order" and "my col" work in SQL only when quoted.
INSTANTIATE_TEST_SUITE_P(
    DBGridDXFilter, DBGridDXFilterTyped,
    ::testing::Values(TTypedCase{"quote", "c", "O'Brien", "c = 'O''Brien'"},
                      TTypedCase{"notAnExpression", "c", "a' or 'x'='x", "c = 'a'' or ''x''=''x'"},
                      TTypedCase{"keywordName", "order", "x", "\"order\" = 'x'"},
                      TTypedCase{"nameWithABlank", "my col", "y y", "\"my col\" = 'y y'"},
                      TTypedCase{"real", "r", "2.5", "r = 2.5"}),
    [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(DBGridDXFilter, AFloatIsWrittenWithAPointInAGermanLocale)
{
    // A default-constructed QLocale takes the current default, which is put back before the
    // checks. Type settles the grid before it returns, so the text is read while German is still
    // in force.
    const QLocale saved;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    Type("r", QStringLiteral("2,5"));
    QLocale::setDefault(saved);
    EXPECT_TRUE(m_grid->DataSet.Filter().contains(QStringLiteral("2.5"))) << m_grid->DataSet.Filter().toStdString();
    EXPECT_EQ(GridIds(*m_grid), ShellIds("r = 2.5"));
}

TEST_F(DBGridDXFilter, ClearingTheBarShowsEveryRowAgain)
{
    Type("c", QStringLiteral("O'Brien"));
    // Without this check a filter that never took effect would pass the rest of the test, since
    // all rows would be showing anyway.
    ASSERT_EQ(GridIds(*m_grid), ShellIds("c = 'O''Brien'")) << m_grid->DataSet.Filter().toStdString();
    m_grid->Grid.ClearFilter();
    m_grid->Settle();
    EXPECT_FALSE(m_grid->DataSet.Filtered());
    EXPECT_EQ(GridIds(*m_grid), ShellIds("1"));
    EXPECT_EQ(m_grid->Grid.FilterBar()->Text(), QString());
}

TEST_F(DBGridDXFilter, ABlobColumnOffersOnlyTheNullTests)
{
    QComboBox *blob = Editor("b");
    QStringList entries;
    for (int i = 0; i < blob->count(); ++i)
        entries << blob->itemText(i);
    // The first entry is the blank one, which is why Pick accepts only indexes above 0.
    EXPECT_EQ(entries, QStringList({QString(), QStringLiteral("(Null)"), QStringLiteral("(Not null)")}));
    EXPECT_FALSE(blob->isEditable());
    Pick("b", FilterNotNullEntry);
    // Gives ids 1, 4 and 6, the last through its empty blob.
    EXPECT_EQ(GridIds(*m_grid), ShellIds("b is not null"));
}

// ---- the dialogs

TEST_F(DBGridDXFilter, CustomEqualsWithAnEmptyBoxFiltersForTheEmptyString)
{
    TJorvFilterDialog dialog(&m_grid->Grid, m_grid->Column("c"));
    dialog.OperatorBox(0)->setCurrentIndex(dialog.OperatorBox(0)->findData(int(foEqual)));
    // An empty box under "equal" means the empty string, not a missing condition, and the item
    // then carries the same caption as the list's entry.
    dialog.ValueBox(0)->clear();
    dialog.Apply();
    m_grid->Settle();
    EXPECT_EQ(GridIds(*m_grid), ShellIds("c = ''"));
    EXPECT_EQ(m_grid->Grid.FilterCriteria().ColumnItem(QStringLiteral("c"))->DisplayText, QStringLiteral("(Empty)"));
}

TEST_F(DBGridDXFilter, CustomTwoConditionsJoinedByOr)
{
    TJorvFilterDialog dialog(&m_grid->Grid, m_grid->Column("c"));
    dialog.OperatorBox(0)->setCurrentIndex(dialog.OperatorBox(0)->findData(int(foLike)));
    dialog.ValueBox(0)->setText(QStringLiteral("O%"));
    // This operator stands for "is null" and needs no value, so the second box stays untouched.
    // The result is ids 2, 3, 5 and 6.
    dialog.OperatorBox(1)->setCurrentIndex(dialog.OperatorBox(1)->findData(int(foBlanks)));
    dialog.OrButton()->setChecked(true);
    dialog.Apply();
    m_grid->Settle();
    EXPECT_EQ(GridIds(*m_grid), ShellIds("c like 'O%' or c is null"));
}

TEST_F(DBGridDXFilter, TheBuilderJoinsGroupsAndCorrectsAnEmptyBox)
{
    TJorvFilterBuilderDialog builder(&m_grid->Grid);
    QTreeWidget *tree = builder.Tree();
    QTreeWidgetItem *root = tree->topLevelItem(0);
    // [order] = 'x' and ([my col] = 'y' or c = '')
    QTreeWidgetItem *first = builder.AddCondition(root);
    // In a condition, tree column 0 holds the field box and column 2 the value; in a group, column
    // 0 holds the box that joins its conditions, where index 1 is "or".
    auto *field = qobject_cast<QComboBox *>(tree->itemWidget(first, 0));
    field->setCurrentIndex(field->findData(QStringLiteral("order")));
    qobject_cast<QLineEdit *>(tree->itemWidget(first, 2))->setText(QStringLiteral("x"));
    QTreeWidgetItem *group = builder.AddGroup(root);
    qobject_cast<QComboBox *>(tree->itemWidget(group, 0))->setCurrentIndex(1);
    QTreeWidgetItem *second = builder.AddCondition(group);
    field = qobject_cast<QComboBox *>(tree->itemWidget(second, 0));
    field->setCurrentIndex(field->findData(QStringLiteral("my col")));
    qobject_cast<QLineEdit *>(tree->itemWidget(second, 2))->setText(QStringLiteral("y"));
    QTreeWidgetItem *third = builder.AddCondition(group);
    field = qobject_cast<QComboBox *>(tree->itemWidget(third, 0));
    field->setCurrentIndex(field->findData(QStringLiteral("c")));
    // The third condition's value was never filled in and has to become c = ''. The first
    // condition gives ids 1, 3 and 6, the group 1, 2 and 4, so only id 1 is left.
    builder.Apply();
    m_grid->Settle();
    EXPECT_EQ(GridIds(*m_grid), ShellIds("\"order\" = 'x' and (\"my col\" = 'y' or c = '')"))
        << m_grid->DataSet.Filter().toStdString();
}

TEST_F(DBGridDXFilter, ARuleColoursTheCellsItMatchesOnly)
{
    TJorvFormatRule rule;
    rule.FieldName = QStringLiteral("r");
    rule.Operator = foGreater;
    rule.Value = QStringLiteral("2.5");
    rule.Color = QColor(250, 200, 0);
    m_grid->Grid.FormatRules().Rules.push_back(rule);
    // Subtracting 1 turns ids into grid rows, which works because the ids run from 1 to 6 without
    // gaps. Only id 4 with 3.25 is over the limit, so row 3 alone is coloured; 2.5 itself and the
    // NULL are not.
    const QString over = Shell(FilterFixture(), QStringLiteral("select group_concat(id - 1) from f where r > 2.5"));
    for (int row = 0; row < 6; ++row) {
        const QVariant brush = m_grid->Cell(row, "r").data(Qt::BackgroundRole);
        const bool coloured = brush.isValid() && brush.value<QBrush>().color() == rule.Color;
        EXPECT_EQ(coloured, over.split(u',').contains(QString::number(row))) << row;
    }
}

TEST_F(DBGridDXFilter, ASortedGridStaysSortedWhenFiltered)
{
    // This grid replaces the one from SetUp because its query has no order by of its own: the
    // order must come from SetOrderClause. The filter row belongs to the grid, so it is switched
    // on again.
    m_grid = std::make_unique<TGridOverSQL>(FilterFixture(), QStringLiteral("select * from f"), 900, 300);
    m_grid->Grid.SetShowFilter(true);
    m_grid->Settle();
    m_grid->DataSet.SetOrderClause(QStringLiteral("order by [id] DESC"));
    Pick("c", FilterNotNullEntry);
    // ShellIds sorts upwards, so the shell is asked directly; the expected order is 6, 5, 4, 3, 1.
    EXPECT_EQ(GridIds(*m_grid), Shell(FilterFixture(), QStringLiteral("select id from f where c is not null order by id desc")));
}

} // namespace
