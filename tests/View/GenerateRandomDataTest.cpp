// The random data generator over files the sqlite3 shell made, with the shell as the
// judge of what was written: the row count and the kinds of values, the progress steps,
// the failure cap, a Cancel click seen during the run, the savepoint inside a user's
// transaction, and the count box's rules.
#include "ValueEditorFixture.h"

#include "Controls/Button.h"
#include "Controls/Edit.h"
#include "Controls/Labels.h"
#include "Controls/ProgressBar.h"
#include "Data/SQLite3/Query.h"
#include "View/GenerateRandomData.h"

#include <QMouseEvent>
#include <QRegularExpression>

using namespace Stelvane;
using ValueEditorFixture::TValueEditorFixture;

namespace {

class GenerateRandomDataTest : public TValueEditorFixture
{
protected:
    void TearDown() override
    {
        TfrmGenerateRandomData::SetModalRunner({});
        TValueEditorFixture::TearDown();
    }

    // Runs the dialog on Table with Count in the box and Start clicked once; Before
    // sees the shown dialog first.
    bool Generate(const QString &Table, int Count,
                  const std::function<void(TfrmGenerateRandomData &)> &Before = {})
    {
        TfrmGenerateRandomData::SetModalRunner([&](TfrmGenerateRandomData &Form) {
            Form.show();
            QObject::connect(Form.ProgressBar(), &QProgressBar::valueChanged, [this](int Value) {
                progress << Value;
            });
            if (Before)
                Before(Form);
            Form.StartButton()->click();
            label = Form.ProgressLabel()->text();
            closeEnabled = Form.CloseButton()->isEnabled();
            startCaption = Form.StartButton()->text();
            Form.done(Jorv::UI::mrCancel);
            return int(Jorv::UI::mrCancel);
        });
        int count = Count;
        return TfrmGenerateRandomData::Execute(count, Table, connection);
    }

    QList<int> progress;
    QString label;
    bool closeEnabled = false;
    QString startCaption;
};

// A left click on the button, waiting in the queue until the run lets the button's
// events through.
void PostClick(QWidget *Button)
{
    const QPointF at = QPointF(Button->rect().center());
    const QPointF global = QPointF(Button->mapToGlobal(at.toPoint()));
    QCoreApplication::postEvent(Button, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(Button, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
}

} // namespace

TEST_F(GenerateRandomDataTest, FillsEveryColumnByItsTypeAndReportsEachHundredRows)
{
    Open(QStringLiteral("create table t(id integer primary key, s varchar(10), r real, b blob, d date);"));
    ASSERT_TRUE(Generate(QStringLiteral("t"), 250));

    EXPECT_EQ(Stored(QStringLiteral("select count(*) from t;")), QStringLiteral("250"));
    // Every row has every column: ten letters, an amount in hundredths, 10000 letters
    // and a date within the last 30000 days.
    EXPECT_EQ(Stored(QStringLiteral("select count(*) from t where length(s) = 10 and s not glob '*[^a-z]*' "
                                    "and typeof(r) in ('real', 'integer') and r between 0 and 9999.99 "
                                    "and abs(round(r * 100) - r * 100) < 1e-6 and length(b) = 10000 and d is not null;")),
              QStringLiteral("250"));
    EXPECT_EQ(progress, (QList<int>{100, 200, 250}));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Generating\\.\\.\\. 250/250  Time: \\d+ ms$")).match(label).hasMatch())
        << label.toStdString();
    EXPECT_TRUE(closeEnabled);
    EXPECT_EQ(startCaption, QStringLiteral("Start"));
    // Released, not left open: the shell could not have read the rows otherwise, and
    // the connection is out of any transaction.
    EXPECT_FALSE(connection->GetInTransaction());
}

TEST_F(GenerateRandomDataTest, UniqueColumnOfOneLetterStopsPastThreeTimesTheCountOfFailures)
{
    Open(QStringLiteral("create table t(n int); create table x(u varchar(1) unique);"));
    ASSERT_TRUE(Generate(QStringLiteral("x"), 30));

    const int rows = Stored(QStringLiteral("select count(*) from x;")).toInt();
    EXPECT_GE(rows, 1);
    EXPECT_LE(rows, 26);
    EXPECT_EQ(Stored(QStringLiteral("select count(*) from x where length(u) = 1 and u between 'a' and 'z';")),
              QString::number(rows));
    // No step of 100 rows or of the whole count was reached: only the time follows.
    EXPECT_TRUE(label.startsWith(QStringLiteral("  Time: "))) << label.toStdString();
}

TEST_F(GenerateRandomDataTest, RowsThatAllFailEndTheRunWithNothingWritten)
{
    Open(QStringLiteral("create table t(s varchar(5) check (s = 'never'));"));
    EXPECT_FALSE(Generate(QStringLiteral("t"), 50));

    EXPECT_EQ(Stored(QStringLiteral("select count(*) from t;")), QStringLiteral("0"));
    EXPECT_EQ(label, QStringLiteral("Unable to generate random data."));
    EXPECT_FALSE(connection->GetInTransaction());
}

TEST_F(GenerateRandomDataTest, RowsInsideTheUsersTransactionGoWithItsRollback)
{
    Open(QStringLiteral("create table t(id integer primary key, s varchar(4));"));
    connection->Execute(QStringLiteral("begin"));
    ASSERT_TRUE(Generate(QStringLiteral("t"), 5));
    // The savepoint nested in the user's transaction, which is still open.
    ASSERT_TRUE(connection->GetInTransaction());
    Jorv::SQLite3::TDLQuery inside;
    inside.SetDatabase(connection);
    inside.SetSQLText(QStringLiteral("select count(*) from t"));
    inside.Open();
    EXPECT_EQ(inside.Fields()[0]->AsString(), QStringLiteral("5"));
    inside.Close();
    connection->Execute(QStringLiteral("rollback"));

    EXPECT_EQ(Stored(QStringLiteral("select count(*) from t;")), QStringLiteral("0"));
}

TEST_F(GenerateRandomDataTest, CancelSeenAtTheFirstStepKeepsTheRowsSoFar)
{
    Open(QStringLiteral("create table t(id integer primary key, s varchar(3), q integer);"));
    const bool modified = Generate(QStringLiteral("t"), 5000, [](TfrmGenerateRandomData &Form) {
        // Waits for the run, which passes the Start button's clicks at each step.
        PostClick(Form.StartButton());
    });

    EXPECT_TRUE(modified);
    EXPECT_EQ(Stored(QStringLiteral("select count(*) from t;")), QStringLiteral("100"));
    EXPECT_EQ(progress, (QList<int>{100}));
    EXPECT_FALSE(connection->GetInTransaction());
}

TEST_F(GenerateRandomDataTest, TableOfAnAttachedDatabaseIsWrittenByItsSchema)
{
    Open(QStringLiteral("create table t(s varchar(2));"));
    const QString other = folder.filePath(QStringLiteral("other.db"));
    SchemaTreeFixture::Shell(other, QStringLiteral("create table t(s varchar(2));"));
    connection->Execute(QStringLiteral("attach '%1' as other").arg(other));
    ASSERT_TRUE(Generate(QStringLiteral("\"other\".\"t\""), 3));

    EXPECT_EQ(SchemaTreeFixture::Shell(other, QStringLiteral("select count(*) from t;")), QStringLiteral("3"));
    EXPECT_EQ(Stored(QStringLiteral("select count(*) from t;")), QStringLiteral("0"));
}

// The count box: what enables Start and what the dialog hands back on close.
struct TCountBoxCase
{
    const char *Text;
    bool StartEnabled;
    int HandedBack;
};

class GenerateRandomDataCountBoxTest : public GenerateRandomDataTest,
                                       public testing::WithParamInterface<TCountBoxCase>
{};

TEST_P(GenerateRandomDataCountBoxTest, EnablesStartForPositiveIntegersOnly)
{
    Open(QStringLiteral("create table t(s varchar(2));"));
    const TCountBoxCase &c = GetParam();
    bool enabled = false;
    QString shown;
    TfrmGenerateRandomData::SetModalRunner([&](TfrmGenerateRandomData &Form) {
        Form.show();
        shown = Form.RecordCountEdit()->text();
        Form.RecordCountEdit()->setText(QString::fromLatin1(c.Text));
        enabled = Form.StartButton()->isEnabled();
        Form.done(Jorv::UI::mrCancel);
        return int(Jorv::UI::mrCancel);
    });
    int count = 7;
    EXPECT_FALSE(TfrmGenerateRandomData::Execute(count, QStringLiteral("t"), connection));

    EXPECT_EQ(shown, QStringLiteral("7"));
    EXPECT_EQ(enabled, c.StartEnabled);
    EXPECT_EQ(count, c.HandedBack);
}

INSTANTIATE_TEST_SUITE_P(Texts, GenerateRandomDataCountBoxTest,
                         testing::Values(TCountBoxCase{"250", true, 250}, TCountBoxCase{"1", true, 1},
                                         TCountBoxCase{"0", false, 0}, TCountBoxCase{"-3", false, -3},
                                         TCountBoxCase{"ten", false, 0}, TCountBoxCase{"", false, 0}));
