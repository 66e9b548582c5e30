// The grid's column widths in a fixed font, offscreen: the bounds of a measured width,
// the rows measured when the columns are built, the stretch column, and widths kept by
// field name across re-runs of a query.
#include "Controls/DBGridDX.h"
#include "DBGridTestSupport.h"
#include "QtPrinters.h"

#include <QHeaderView>
#include <QTemporaryDir>

#include <set>

using namespace Jorv;
using namespace Jorv::Controls;
using namespace DBGridTestSupport;

namespace {

const QString &WidthFixture()
{
    static QTemporaryDir folder;
    static const QString file = [] {
        const QString path = folder.filePath(QStringLiteral("widths.db"));
        Shell(path, QStringLiteral(
                        "create table w(n integer, long text, b blob, s text, c text);"
                        "insert into w select value % 10, replace(zeroblob(500), x'00', 'W'), x'01', 'ab', 'cd'"
                        " from generate_series(1, 100);"));
        return path;
    }();
    return file;
}

// The first dataset record numbers the owner is asked about.
class TRecNoProbe : public QObject
{
public:
    std::set<int> Seen;
    void GetBlobText(QObject *, System::TField *Field, const System::Variant &, bool, QString &, bool &)
    {
        Seen.insert(Field->DataSet()->RecNo());
    }
};

class DBGridDXColumns : public ::testing::Test
{
protected:
    void Open(const QString &SQL, int Width = 1000)
    {
        m_grid = std::make_unique<TGridOverSQL>(WidthFixture(), SQL, Width, 300);
    }
    int Width(const char *FieldName) { return m_grid->Grid.View()->columnWidth(m_grid->Column(FieldName)); }
    int W() { return m_grid->Grid.View()->fontMetrics().horizontalAdvance(u'W'); }
    std::unique_ptr<TGridOverSQL> m_grid;
};

TEST_F(DBGridDXColumns, MeasuredWidthsKeepTheirBounds)
{
    Open(QStringLiteral("select n, long, b from w"));
    EXPECT_GE(Width("n"), 24);
    EXPECT_LE(Width("long"), 50 * W());
    EXPECT_GT(Width("long"), 40 * W()); // it did grow to its text, up to the bound
    EXPECT_GE(Width("b"), 5 * W());
}

TEST_F(DBGridDXColumns, BuildingMeasuresTheFirstFortyNineRowsOnly)
{
    Open(QStringLiteral("select n, b from w"));
    TRecNoProbe probe;
    m_grid->Grid.SetOnGetBlobDisplayText(TJorvGetBlobDisplayTextEvent(&probe, &TRecNoProbe::GetBlobText));
    m_grid->Grid.resize(600, 60); // a few rows painted, all of them among the first
    m_grid->DataSet.Close();
    m_grid->DataSet.Open();
    m_grid->Settle();
    ASSERT_FALSE(probe.Seen.empty());
    EXPECT_TRUE(probe.Seen.count(49));
    EXPECT_LT(*probe.Seen.rbegin(), 50);
    m_grid->Grid.SetOnGetBlobDisplayText({});
}

TEST_F(DBGridDXColumns, TheStretchColumnTakesTheRestOrItsNaturalWidth)
{
    // The stretch column's text is wider than a third of the grid.
    Open(QStringLiteral("select n, long, c from w"));
    TJorvDBGridDX &grid = m_grid->Grid;
    TJorvGridDBTableView *view = grid.View();
    grid.SetStretchColumn(1);
    view->setColumnWidth(0, 200);
    view->setColumnWidth(2, 200);
    grid.RebuildColumns();
    m_grid->Settle();
    const int client = view->width() - 2 * view->frameWidth();
    const int indicator = view->verticalHeader()->width();
    ASSERT_EQ(view->columnWidth(0) + view->columnWidth(2), 400);
    EXPECT_EQ(view->columnWidth(1), client - indicator - 400);

    view->setColumnWidth(0, 450);
    view->setColumnWidth(2, 450);
    grid.RebuildColumns();
    m_grid->Settle();
    ASSERT_EQ(view->columnWidth(0) + view->columnWidth(2), 900);
    ASSERT_GT(grid.StretchNaturalWidth(), client - indicator - 900);
    EXPECT_EQ(view->columnWidth(1), std::min(grid.StretchNaturalWidth(), client / 3));
}

TEST_F(DBGridDXColumns, ARerunKeepsAWidenedColumnAndARenameStartsAfresh)
{
    Open(QStringLiteral("select n, s from w"));
    const int measured = Width("s");
    m_grid->Grid.View()->setColumnWidth(m_grid->Column("s"), measured + 150);
    m_grid->DataSet.Close();
    m_grid->DataSet.Open();
    m_grid->Settle();
    EXPECT_EQ(Width("s"), measured + 150);

    m_grid->DataSet.Close();
    m_grid->DataSet.SetSQLStr(QStringLiteral("select n, s as t from w"));
    m_grid->DataSet.Open();
    m_grid->Settle();
    EXPECT_EQ(Width("t"), measured);
}

} // namespace

namespace {

TEST_F(DBGridDXColumns, APaintedRowWidensItsColumnWhenAskedTo)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("late.db"));
    Shell(file, QStringLiteral("create table l(id integer, v text);"
                               "insert into l select value, 'ab' from generate_series(1, 80);"
                               "update l set v = replace(zeroblob(30), x'00', 'W') where id = 70;"));
    m_grid = std::make_unique<TGridOverSQL>(file, QStringLiteral("select * from l order by id"), 600, 300);
    const int built = Width("v");
    m_grid->Grid.SetAdjustColumnByText(true);
    m_grid->ShowRow(69);
    m_grid->Grid.View()->viewport()->repaint();
    m_grid->Settle();
    // The first 49 rows hold "ab" only: the build left the column narrow.
    EXPECT_LT(built, m_grid->Grid.View()->fontMetrics().horizontalAdvance(QString(10, u'W')));
    EXPECT_GT(Width("v"), 3 * built);
}

} // namespace

namespace {

TEST_F(DBGridDXColumns, WrappedHeadersCountTheWidestWordAndGrowTall)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("wrap.db"));
    Shell(file, QStringLiteral("create table h(\"a rather long caption of words\" integer); insert into h values (1);"));
    m_grid = std::make_unique<TGridOverSQL>(file, QStringLiteral("select * from h"), 600, 300);
    const int whole = Width("a rather long caption of words");
    const int height = m_grid->Grid.View()->horizontalHeader()->height();
    m_grid->Grid.SetWrapHeaders(true);
    // Stored widths only grow while the fields stay: a field of another type starts afresh.
    m_grid->DataSet.Close();
    m_grid->DataSet.SetSQLStr(QStringLiteral(
        "select cast(\"a rather long caption of words\" as text) as \"a rather long caption of words\" from h"));
    m_grid->DataSet.Open();
    m_grid->Settle();
    EXPECT_LT(Width("a rather long caption of words"), whole);
    EXPECT_GT(m_grid->Grid.View()->horizontalHeader()->height(), height);
}

// The ink of a header section's caption: pixels of the header's text colour, or near
// it, within the section above the filter row.
int CaptionInk(QHeaderView *Header, int Section)
{
    const QImage shot = Header->viewport()->grab().toImage();
    const QColor text = Header->palette().color(QPalette::ButtonText);
    const int left = Header->sectionViewportPosition(Section);
    int ink = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = left; x < left + Header->sectionSize(Section) && x < shot.width(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            ink += std::abs(pixel.lightness() - text.lightness()) < 60 ? 1 : 0;
        }
    return ink;
}

// Wrapped captions are painted: every line of a caption broken at its blanks shows,
// with about as much ink as the caption on one line.
TEST_F(DBGridDXColumns, WrappedCaptionsPaintTheirWords)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("wrapink.db"));
    Shell(file, QStringLiteral("create table h(\"a rather long caption of words\" integer); insert into h values (1);"));
    m_grid = std::make_unique<TGridOverSQL>(file, QStringLiteral("select * from h"), 600, 300);
    QHeaderView *header = m_grid->Grid.View()->horizontalHeader();
    const int oneLine = CaptionInk(header, 0);
    ASSERT_GT(oneLine, 20);
    m_grid->Grid.SetWrapHeaders(true);
    // A field of another type starts its stored width afresh, at the widest word.
    m_grid->DataSet.Close();
    m_grid->DataSet.SetSQLStr(QStringLiteral(
        "select cast(\"a rather long caption of words\" as text) as \"a rather long caption of words\" from h"));
    m_grid->DataSet.Open();
    m_grid->Settle();
    ASSERT_GT(header->height(), header->fontMetrics().height() * 2);
    EXPECT_GT(CaptionInk(header, 0), oneLine * 3 / 4);
}

} // namespace
