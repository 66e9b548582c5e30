// The record navigator over a file the sqlite3 shell made: a handler that clears
// Continue keeps the button's own work from running, one that leaves it lets it run,
// and the buttons follow the dataset's state.
#include "DBGridTestSupport.h"

#include "Controls/DBNavigator.h"
#include "Data/FieldClasses.h"
#include "UI/ImageToolsIntf.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QToolButton>

using namespace DBGridTestSupport;
using Jorv::Controls::TJorvDBNavigator;

namespace {

class TClickHandler : public QObject
{
public:
    void Click(QObject *, int index, bool &continueDefault)
    {
        Pressed << index;
        if (index == StopAt)
            continueDefault = false;
    }
    QList<int> Pressed;
    int StopAt = -1;
};

class DBNavigatorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Jorv::Data::RegisterDataSetFieldClasses();
        file = folder.filePath(QStringLiteral("nav.db"));
        Shell(file, QStringLiteral("create table t(id integer primary key, v text);"
                                   "insert into t values (1, 'old'), (2, 'two');"));
        database.SetSQLite3Driver(&GridDriver());
        database.SetFileName(file);
        database.Open();
        dataSet.SetDatabase(&database);
        dataSet.SetSQLStr(QStringLiteral("select * from t"));
        source.SetDataSet(&dataSet);
        navigator.SetDataSource(&source);
        navigator.SetOnButtonClick(Jorv::Controls::TNavigatorButtonClickEvent(&handler, &TClickHandler::Click));
        dataSet.Open();
    }
    void TearDown() override
    {
        navigator.SetDataSource(nullptr);
        dataSet.Close();
    }
    void Press(int index) { navigator.Buttons()->Button(index)->Control()->click(); }
    void EditFirstRow(const QString &value)
    {
        dataSet.First();
        dataSet.Edit();
        dataSet.FieldByName(QStringLiteral("v"))->SetAsString(value);
    }

    QTemporaryDir folder;
    QString file;
    Jorv::SQLite3::TDLSQLiteDatabase database;
    Jorv::SQLite3::TDLSQLDataSet dataSet;
    Jorv::System::TDataSource source;
    TJorvDBNavigator navigator;
    TClickHandler handler;
};

TEST_F(DBNavigatorTest, AHandlerClearingContinueStopsThePostAndLeavingItLetsItRun)
{
    EditFirstRow(QStringLiteral("new"));
    handler.StopAt = Jorv::Controls::nbPost;
    Press(Jorv::Controls::nbPost);
    EXPECT_EQ(handler.Pressed, QList<int>{Jorv::Controls::nbPost});
    EXPECT_EQ(dataSet.State(), Jorv::System::dsEdit);
    EXPECT_EQ(Shell(file, QStringLiteral("select v from t where id = 1")), QStringLiteral("old"));
    handler.StopAt = -1;
    Press(Jorv::Controls::nbPost);
    EXPECT_EQ(dataSet.State(), Jorv::System::dsBrowse);
    EXPECT_EQ(Shell(file, QStringLiteral("select v from t where id = 1")), QStringLiteral("new"));
}

TEST_F(DBNavigatorTest, TheButtonsFollowTheStateAndTheOrderIsTheToolkits)
{
    using namespace Jorv::Controls;
    EXPECT_EQ(TJorvDBNavigator::ButtonCount(), 14);
    EXPECT_FALSE(navigator.Buttons()->Append()->Control()->isHidden());
    dataSet.First();
    EXPECT_FALSE(navigator.Buttons()->Button(nbFirst)->Enabled());
    EXPECT_TRUE(navigator.Buttons()->Button(nbNext)->Enabled());
    EXPECT_FALSE(navigator.Buttons()->Button(nbPost)->Enabled());
    Press(nbLast);
    EXPECT_EQ(dataSet.FieldByName(QStringLiteral("id"))->AsInteger(), 2);
    EXPECT_FALSE(navigator.Buttons()->Button(nbNext)->Enabled());
    Press(nbAppend);
    EXPECT_EQ(dataSet.State(), Jorv::System::dsInsert);
    EXPECT_TRUE(navigator.Buttons()->Button(nbPost)->Enabled());
    EXPECT_TRUE(navigator.Buttons()->Button(nbCancel)->Enabled());
    EXPECT_FALSE(navigator.Buttons()->Button(nbAppend)->Enabled());
    Press(nbCancel);
    EXPECT_EQ(dataSet.State(), Jorv::System::dsBrowse);
    EXPECT_EQ(handler.Pressed, (QList<int>{nbLast, nbAppend, nbCancel}));
    EXPECT_EQ(Shell(file, QStringLiteral("select count(*) from t")), QStringLiteral("2"));
}

// A button's glyph comes at the size asked for, as an icon of the three shipped sizes
// would give it: the smallest of 16, 24 and 32 pixels that covers the request, else 32.
TEST_F(DBNavigatorTest, AButtonsGlyphComesFromTheSmallestSizeThatCoversTheRequest)
{
    const QIcon icon = navigator.Buttons()->Button(Jorv::Controls::nbNext)->Control()->icon();
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{{16, 16}, {24, 24}, {32, 32}}));
    struct
    {
        int asked;
        int drawn; // the shipped size the pixmap comes from
        int given;
    } const cases[] = {{16, 16, 16}, {20, 24, 20}, {24, 24, 24}, {32, 32, 32}, {48, 32, 32}};
    for (const auto &c : cases) {
        const QImage given = icon.pixmap(c.asked).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(given.size(), QSize(c.given, c.given)) << c.asked;
        // Pixel for pixel where no scaling was asked for.
        if (c.asked != c.drawn)
            continue;
        QImage glyph;
        Jorv::UI::ImageTools()->LoadBitmapFromRCData(glyph, QStringLiteral("pngNavNext_%1").arg(c.drawn));
        // As a pixmap holds it: premultiplied, which rounds some half-transparent pixels.
        const QImage asPixmap = QPixmap::fromImage(glyph).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(given, asPixmap) << c.asked;
    }
}

} // namespace
