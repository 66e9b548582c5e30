// The view tools: path shortening in a fixed font, the dataset state label, the bar
// manager of a control's form, and a grid's sorting handed to its SQL dataset, checked
// against the rows the sqlite3 shell gives for the same ORDER BY.
#include "Controls/DBGridTestSupport.h"
#include "QtPrinters.h"
#include "UI/DX.h"
#include "UI/ToolsVcl.h"
#include "View/ViewTools.h"

#include <QDialog>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QTemporaryDir>

using namespace Jorv;
using namespace DBGridTestSupport;

namespace {

// ---- ShortenPath

struct TShortenCase
{
    const char *Name;
    // The width allowed is the width of this text plus Extra pixels.
    const char *FitsText;
    // Pixels added to the width of FitsText: 0 allows exactly that text, -1 leaves it one pixel
    // too wide, and 2 gives a little to spare.
    int Extra;
    const char *Expected;
};

class ShortenPathCase : public ::testing::TestWithParam<TShortenCase>
{};

TEST_P(ShortenPathCase, KeepsWhatFitsAndAlwaysTheFileName)
{
    const TShortenCase &c = GetParam();
    // In a fixed font each character is equally wide, so whether a candidate fits follows from its
    // length alone. The widths are measured at run time, so no pixel numbers are written into the
    // cases.
    const QFont font = QFont(QStringLiteral("DejaVu Sans Mono"), 10);
    const QFontMetrics metrics(font);
    // For noFolderFits this is the width of the 22 characters of ".../Databases/sales.db" less one
    // pixel. The last folder can no longer stay, and the result drops to ".../sales.db".
    const int width = metrics.horizontalAdvance(QString::fromUtf8(c.FitsText)) + c.Extra;
    EXPECT_EQ(Stelvane::ShortenPath(QStringLiteral("/home/u/Databases/sales.db"), u'/', metrics, width),
              QString::fromUtf8(c.Expected));
}

// The cases pin down both sides of each limit. A form that still holds a folder may fill the width
// exactly, as lastFolderFits shows. The form with only the ellipsis and the file name must be
// narrower than the width: in ellipsisReachesTheWidth it is exactly as wide and gives way to
// "sales.db".
INSTANTIATE_TEST_SUITE_P(
    ViewTools, ShortenPathCase,
    ::testing::Values(
        TShortenCase{"fits", "/home/u/Databases/sales.db", 0, "/home/u/Databases/sales.db"},
        TShortenCase{"lastFolderFits", ".../Databases/sales.db", 0, ".../Databases/sales.db"},
        TShortenCase{"twoFoldersFit", ".../u/Databases/sales.db", 0, ".../u/Databases/sales.db"},
        TShortenCase{"noFolderFits", ".../Databases/sales.db", -1, ".../sales.db"},
        TShortenCase{"ellipsisReachesTheWidth", ".../sales.db", 0, "sales.db"},
        TShortenCase{"fileNameAlone", "sales.db", 2, "sales.db"}),
    [](const auto &Info) { return std::string(Info.param.Name); });

TEST(ViewTools, ShortenPathKeepsADrivePartAndTheEmptyPath)
{
    const QFontMetrics metrics(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
    const QString path = QStringLiteral("C:\\a\\Databases\\sales.db");
    // The extra pixel is needed because a form without folders has to be narrower than the width,
    // not equal to it. The drive stays in front of the ellipsis, while both folders, "a" and
    // "Databases", are dropped.
    EXPECT_EQ(Stelvane::ShortenPath(path, u'\\', metrics, metrics.horizontalAdvance(QStringLiteral("C:\\...\\sales.db")) + 1),
              QStringLiteral("C:\\...\\sales.db"));
    // An empty path comes back empty even at a width of one pixel, where no text would fit.
    EXPECT_EQ(Stelvane::ShortenPath(QString(), u'/', metrics, 1), QString());
}

// ---- SetDataSetStatusHint and FindBarManager

TEST(ViewTools, StatusHintDescribesAnEditableKeysetDatasetAndClearsWhenClosed)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("hint.db"));
    DBGridTestSupport::Shell(file, QStringLiteral("create table t(id integer primary key, v text); insert into t values (1, 'a');"));
    SQLite3::TDLSQLiteDatabase database;
    database.SetSQLite3Driver(&GridDriver());
    database.SetFileName(file);
    database.Open();
    SQLite3::TDLSQLDataSet dataSet;
    dataSet.SetDatabase(&database);
    // Paging is chosen before Open, and the "fast scrolling" part of the label expected below
    // depends on it.
    dataSet.SetKeysetPaging(true);
    dataSet.SetSQLStr(QStringLiteral("select * from t"));
    dataSet.Open();
    QLabel label;
    Stelvane::SetDataSetStatusHint(&label, &dataSet);
    EXPECT_EQ(label.text(), QStringLiteral("editable \u00B7 fast scrolling"));
    EXPECT_TRUE(UI::GetControlHint(&label).contains(QStringLiteral("The scrollbar jumps straight to any row.")));
    dataSet.Close();
    // The second call gets a closed dataset and must wipe what the first one wrote, both the text
    // and the hint. Otherwise the label would go on describing rows that are no longer there.
    Stelvane::SetDataSetStatusHint(&label, &dataSet);
    EXPECT_EQ(label.text(), QString());
    EXPECT_EQ(UI::GetControlHint(&label), QString());
}

TEST(ViewTools, BarManagerOfTheControlsOwnFormAndNoneOnADialog)
{
    QWidget form;
    UI::TJorvBarManager *manager = UI::GetBarManager(&form);
    // The inner widget sits two levels below the form, so the manager is found only if the search
    // climbs past the direct parent.
    auto *inner = new QWidget(new QWidget(&form));
    EXPECT_EQ(Stelvane::FindBarManager(inner), manager);
    // The dialog is a child of the form, so a search that followed parents without regard to
    // windows would reach the form's manager. The null result shows that it ends at the dialog.
    // Being declared after the form, the dialog is also destroyed before it, so the form never
    // deletes an object on the stack.
    QDialog dialog(&form);
    auto *onDialog = new QLabel(&dialog);
    EXPECT_EQ(Stelvane::FindBarManager(onDialog), nullptr);
}

// ---- ApplyGridSortOrder

const QString &SortFile()
{
    // The folder is static so that the database outlives the single test, and it is set up before
    // the file name because the lambda below builds the path from it.
    static QTemporaryDir folder;
    // Runs on the first call only; later tests get the same file and must not change its rows.
    static const QString file = [] {
        const QString path = folder.filePath(QStringLiteral("sort.db"));
        // Each value of A occurs twice, so a sort by A alone leaves ties that B has to settle.
        // Column c holds a null, an empty text and a doubled quote that stands for one, and the
        // last column has a bracket in its name.
        DBGridTestSupport::Shell(path, QStringLiteral(
                        "create table t(A integer, B text, c text, \"a]b\" integer);"
                        "insert into t values (2, 'y', 'x', 5), (1, 'z', 'O''Brien', 3), (2, 'a', null, 9),"
                        " (3, 'm', '', 1), (1, 'b', 'q', 7), (3, 'c', 'O''Brien', 2);"));
        return path;
    }();
    return file;
}

// The dataset's rows as the shell lists them: values joined by "|", NULL as nothing.
QString RowsOf(System::TDataSet &DataSet)
{
    QStringList rows;
    DataSet.First();
    while (!DataSet.Eof()) {
        QStringList values;
        // Hidden fields are left out because the shell would not list them. The row with the null
        // gives "2|a||9", the same as an empty text would.
        for (int i = 0; i < DataSet.FieldCount(); ++i)
            if (DataSet.Fields()[i]->Visible())
                values << DataSet.Fields()[i]->AsString();
        rows << values.join(u'|');
        DataSet.Next();
    }
    // Leaves the dataset on its first row, so a test can read the rows several times and go on
    // using the grid.
    DataSet.First();
    return rows.join(u'\n');
}

class ViewToolsSorting : public ::testing::Test
{
protected:
    void Open(const QString &SQL)
    {
        m_grid = std::make_unique<TGridOverSQL>(SortFile(), SQL);
        m_grid->Grid.SetSorting(true);
        // The handler is shared by all grids. Here it turns any message the grid would show into a
        // test failure, which is how the limit test proves that no error came up.
        Controls::TJorvDBGridDX::SetDataErrorHandler([](const QString &Message) {
            ADD_FAILURE() << "error shown: " << Message.toStdString();
        });
    }
    // Takes the handler out again, so that it does not stay in force for grids outside this
    // fixture.
    void TearDown() override { Controls::TJorvDBGridDX::SetDataErrorHandler({}); }
    // A click on the header of the column, as the user makes it.
    void ClickHeader(const char *FieldName, bool Shift = false)
    {
        // The order matters: the grid first changes its own list of sorted columns, and only then
        // is that list handed to the dataset.
        m_grid->Grid.SortByColumn(m_grid->Column(FieldName), Shift);
        Stelvane::ApplyGridSortOrder(&m_grid->Grid);
    }
    std::unique_ptr<TGridOverSQL> m_grid;
};

TEST_F(ViewToolsSorting, TwoColumnsSortLikeTheShell)
{
    Open(QStringLiteral("select * from t"));
    // The first click sorts A ascending, the second turns it to descending, and the click with
    // Shift adds B as a second key instead of replacing A. Column B then reads c, m, a, y, b, z:
    // the two rows with A = 3 come first, each pair in order of B.
    ClickHeader("A");
    ClickHeader("A");
    ClickHeader("B", true);
    EXPECT_EQ(m_grid->Grid.OrderClause(), QStringLiteral("order by [A] DESC, [B]"));
    EXPECT_EQ(m_grid->DataSet.OrderClause(), m_grid->Grid.OrderClause());
    EXPECT_EQ(RowsOf(m_grid->DataSet), DBGridTestSupport::Shell(SortFile(), QStringLiteral("select * from t order by A desc, B")));
    EXPECT_TRUE(m_grid->Grid.View()->horizontalHeader()->isSortIndicatorShown());
}

TEST_F(ViewToolsSorting, ANameWithABracketIsWrittenInDoubleQuotes)
{
    Open(QStringLiteral("select * from t"));
    ClickHeader("a]b");
    // Names normally go into brackets, but [a]b] would end at the first closing bracket, so this
    // name needs the other way of quoting.
    EXPECT_EQ(m_grid->Grid.OrderClause(), QStringLiteral("order by \"a]b\""));
    EXPECT_EQ(RowsOf(m_grid->DataSet), DBGridTestSupport::Shell(SortFile(), QStringLiteral("select * from t order by \"a]b\"")));
}

TEST_F(ViewToolsSorting, AQueryWithItsOwnLimitEndsUnsortedWithoutAnError)
{
    Open(QStringLiteral("select * from t limit 10"));
    // Read before the click, since it is the order the rows must have again once the sort has been
    // given up.
    const QString unsorted = RowsOf(m_grid->DataSet);
    ClickHeader("A");
    // SQL wants ORDER BY ahead of LIMIT, so a clause placed after this query would not parse. The
    // grid, the dataset and the header indicator must all return to unsorted together, or the
    // header would claim an order the rows do not have.
    EXPECT_TRUE(m_grid->Grid.SortedColumns().empty());
    EXPECT_EQ(m_grid->Grid.OrderClause(), QString());
    EXPECT_EQ(m_grid->DataSet.OrderClause(), QString());
    EXPECT_FALSE(m_grid->Grid.View()->horizontalHeader()->isSortIndicatorShown());
    EXPECT_EQ(RowsOf(m_grid->DataSet), unsorted);
}

TEST_F(ViewToolsSorting, ARefreshKeepsTheOrderOnlyWhenAskedAndAReopenDropsTheIndicator)
{
    Open(QStringLiteral("select * from t"));
    ClickHeader("A");
    ClickHeader("A");
    // With this set, the refresh runs the query again with the same ORDER BY, and the grid's own
    // clause stays in step with it.
    m_grid->DataSet.SetKeepOrderClause(true);
    m_grid->DataSet.Refresh();
    m_grid->Settle();
    EXPECT_EQ(RowsOf(m_grid->DataSet), DBGridTestSupport::Shell(SortFile(), QStringLiteral("select * from t order by A desc")));
    EXPECT_EQ(m_grid->Grid.OrderClause(), QStringLiteral("order by [A] DESC"));

    // The setting is still on here, yet closing and opening drops the clause. It covers a refresh
    // only, and the grid has to forget its sorted column as well.
    m_grid->DataSet.Close();
    m_grid->DataSet.Open();
    m_grid->Settle();
    EXPECT_EQ(m_grid->DataSet.OrderClause(), QString());
    EXPECT_TRUE(m_grid->Grid.SortedColumns().empty());
    EXPECT_FALSE(m_grid->Grid.View()->horizontalHeader()->isSortIndicatorShown());
}

} // namespace
