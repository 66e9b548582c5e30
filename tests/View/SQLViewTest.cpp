// The SQL page's view over files the sqlite3 shell made: the statement around the caret
// against SQLite's own idea of where statements end, the marking of an error's place, a
// run stopped with the Stop button, the results height it remembers, the text results,
// and the navigator's delete button.
#include "PageBarTestSupport.h"
#include "SchemaTreeFixture.h"

#include "Common/QueryHistory.h"
#include "Common/SQLViewModel.h"
#include "Controls/DBNavigator.h"
#include "Controls/Labels.h"
#include "Controls/PageControl.h"
#include "Controls/SynMemo.h"
#include "Data/FieldClasses.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "UI/KeyValueSettingsIntf.h"
#include "UI/OperationProgress.h"
#include "UI/ViewFormVcl.h"
#include "View/DBGrid.h"
#include "View/SQLView.h"
#include "View/SQLViewFactory.h"

#include <QApplication>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <thread>

using namespace Stelvane;

namespace {

// Each test gets a fresh page.db with three rows in t, its metadata in the list, and a shown view
// inside a container of 900 by 700. Tests drive the view directly or attach a result with
// OpenResult. Settle lets queued layout and signals finish before anything is measured.
class SQLViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Jorv::Data::RegisterDataSetFieldClasses();
        file = folder.filePath(QStringLiteral("page.db"));
        SchemaTreeFixture::Shell(file, QStringLiteral("create table t(id integer primary key, v text);"
                                                      "insert into t values (1, 'a'), (2, 'b'), (3, 'c');"));
        metadata = SchemaTreeFixture::OpenInto(list, file, QStringLiteral("page"));
        list.SetCurrentMetadata(metadata);
        container.resize(900, 700);
        view = new TStelvaneSQLView(&container);
        view->SetMetadataList(&list);
        // Shown and pumped here so that the layout has given the view its real size before a test
        // reads view->height().
        container.show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        if (dataSet)
            dataSet->Close();
        // The data set is the last member and so is destroyed before the container that owns the
        // view. Without this line the view's data source would still point at it then.
        view->DataSource()->SetDataSet(nullptr);
    }

    void OpenResult(const QString &sql)
    {
        dataSet = std::make_unique<Jorv::SQLite3::TDLSQLDataSet>();
        dataSet->SetDatabase(metadata->Database());
        dataSet->SetSQLStr(sql);
        // Attached before Open, so the view is already connected when the data set becomes active.
        view->DataSource()->SetDataSet(dataSet.get());
        dataSet->Open();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    void Settle()
    {
        // Handling one event can post others, for instance a layout after a resize. Several rounds
        // let such chains run out, but they do not wait for timers that are not yet due.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    // First member, so destroyed last: the folder with the database file is removed only after the
    // data set, the view and the metadata list are gone.
    QTemporaryDir folder;
    QString file;
    TMetadataList list;
    Jorv::SQLite3::TDLSQLiteMetadata *metadata = nullptr;
    QWidget container;
    TStelvaneSQLView *view = nullptr; // Owned by the container.
    std::unique_ptr<Jorv::SQLite3::TDLSQLDataSet> dataSet;
};

// ---- the statement around the caret

const QString &CaretScript()
{
    // Holds what breaks a simple split at semicolons: two inside a trigger body and one inside a
    // literal. The wide characters make byte and UTF-16 offsets differ, since the two take 6 bytes
    // in UTF-8 but 3 UTF-16 units.
    static const QString script = QStringLiteral(
        "select 'ä😀' as smile;\n"
        "create trigger tr after insert on t begin insert into l values(1); insert into l values(2); end;\n"
        "select ';' as semi, 2;");
    return script;
}

// Where SQLite says a statement is complete: after each ";" that ends a prefix it
// calls complete. The statement at a caret runs from the last such end at or before
// it to the next one.
QString StatementBySQLiteComplete(const QString &text, qsizetype caret)
{
    // Starts with 0, so a caret before the first semicolon has a statement start to fall on.
    QList<qsizetype> ends{0};
    // i is the length of a prefix, so its last character is at i - 1. The prefix is taken from the
    // start of the text each time, and SQLite answers no while the semicolon lies in a literal or
    // in an unfinished trigger.
    for (qsizetype i = 1; i <= text.size(); ++i)
        if (text.at(i - 1) == u';'
            && SchemaTreeFixture::BundledDriver().sqlite3_complete(text.left(i).toUtf8().constData()))
            ends << i;
    // A tail without a closing semicolon counts as a statement too and ends with the text.
    if (ends.last() != text.size())
        ends << text.size();
    qsizetype from = 0;
    // A caret standing on an end belongs to what follows. For "select 1;select 2;" the ends are 0,
    // 9 and 18: caret 8 gives 0 to 9, caret 9 gives 9 to 18, and caret 18 gives an empty string.
    for (const qsizetype end : ends)
        if (end <= caret)
            from = end;
    qsizetype to = text.size();
    for (const qsizetype end : ends)
        if (end > caret) {
            to = end;
            break;
        }
    return text.mid(from, to - from);
}

struct CaretCase
{
    // Becomes the last part of the test's name, so it must be unique within the list and made of
    // letters and digits only.
    const char *Name;
    // An empty marker stands for the end of the text, and Shift then counts from there.
    const char *Marker; // the caret stands before the first occurrence of it (UTF-8)
    int Shift;          // UTF-16 characters after the marker's start
};

class SQLViewCaretTest : public SQLViewTest, public testing::WithParamInterface<CaretCase>
{
};

TEST_P(SQLViewCaretTest, TheStatementAtTheCaretIsTheOneSQLiteCompletes)
{
    const QString text = CaretScript();
    view->SetSQL(text);
    const QString marker = QString::fromUtf8(GetParam().Marker);
    // "AtTheEnd" has an empty marker and shift 0, which gives text.size().
    // "BeforeTheLastSemicolon" has shift -1 and lands one character earlier.
    const qsizetype caret = marker.isEmpty() ? text.size() + GetParam().Shift : text.indexOf(marker) + GetParam().Shift;
    ASSERT_GE(caret, 0);
    view->SynMemo()->SetCaretPosition(caret);
    // The editor counts in bytes, so reading the caret back checks the conversion in both
    // directions before the statement itself is compared.
    ASSERT_EQ(view->SynMemo()->CaretPosition(), caret);
    const QString expected = StatementBySQLiteComplete(text, caret);
    EXPECT_EQ(view->CurrentSQLStatement(), expected);
    QString asked;
    // The same answer must come by the event handler with its output parameter as by the plain
    // getter.
    view->GetCurrentSQLStatement(nullptr, asked);
    EXPECT_EQ(asked, expected);
}

// Shifts count from the marker's own first character, blanks included. In " end;" 4 is just before
// the trigger's semicolon and 5 just after it, so the first case yields the whole trigger and the
// second the statement that follows. In "';' as semi" 1 and 2 lie on both sides of the quoted
// semicolon and must yield the same statement.
INSTANTIATE_TEST_SUITE_P(
    Carets, SQLViewCaretTest,
    testing::Values(CaretCase{"InTheFirst", "as smile", 0}, CaretCase{"AtTheStart", "select 'ä", 0},
                    CaretCase{"AfterTheFirstSemicolon", "\ncreate", 0},
                    CaretCase{"InTheTriggerHead", "after insert", 0},
                    CaretCase{"AfterASemicolonInTheTriggerBody", " insert into l values(2)", 0},
                    CaretCase{"AtTheTriggersEnd", " end;", 4},
                    CaretCase{"AfterTheTriggersSemicolon", " end;", 5},
                    CaretCase{"BeforeTheSemicolonInALiteral", "';' as semi", 1},
                    CaretCase{"AfterTheSemicolonInALiteral", "';' as semi", 2},
                    CaretCase{"InTheLastAfterABlank", " 2;", 1}, CaretCase{"AtTheEnd", "", 0},
                    CaretCase{"BeforeTheLastSemicolon", "", -1}),
    [](const testing::TestParamInfo<CaretCase> &info) { return info.param.Name; });

// The two arguments are the text before the caret and the text after it. The middle case is
// trimmed because the line break after the caret may come back as part of the result.
TEST(SQLViewStatement, TheCaretAfterTheLastSemicolonRunsNothing)
{
    EXPECT_EQ(CurrentSQLStatementAt(QStringLiteral("select 1;"), QString()), QString());
    EXPECT_EQ(CurrentSQLStatementAt(QStringLiteral("select 1;"), QStringLiteral("\n")).trimmed(), QString());
    EXPECT_EQ(CurrentSQLStatementAt(QString(), QString()), QString());
}

// ---- the statement the plan and the index advice take

struct ExplainCaretCase
{
    const char *Name;
    const char *Text;      // "|" marks the caret
    const char *Statement; // what is explained, trimmed
    int Line;              // the line its first word stands on
};

class SQLViewExplainCaretTest : public SQLViewTest, public testing::WithParamInterface<ExplainCaretCase>
{
};

// The statement around the caret, as Execute SQL (current statement) takes it; only
// where that finds nothing, after the last statement, the statement before the caret.
TEST_P(SQLViewExplainCaretTest, TheStatementAroundOrJustBeforeTheCaret)
{
    const ExplainCaretCase &c = GetParam();
    QString text = QString::fromUtf8(c.Text);
    // The bar's index is also the caret's offset once the bar is removed. Only the first bar is
    // looked for, so a case's text must not use one of its own ahead of the caret.
    const qsizetype caret = text.indexOf(u'|');
    text.remove(caret, 1);
    view->SetSQL(text);
    view->SynMemo()->SetCaretPosition(caret);
    ASSERT_EQ(view->SynMemo()->CaretPosition(), caret);
    QString sql;
    int line = 0;
    // Both output values start out wrong, line at 0 and isSelection at true, so the checks below
    // fail if the call leaves them untouched.
    bool isSelection = true;
    view->GetStatementAtCaret(sql, line, isSelection);
    EXPECT_EQ(sql.trimmed(), QString::fromUtf8(c.Statement));
    // The line the text begins on; the plan adds the line breaks it begins with.
    const qsizetype firstWord = sql.indexOf(sql.trimmed().left(1));
    EXPECT_EQ(line + int(QStringView(sql).left(firstWord).count(u'\n')), c.Line);
    EXPECT_FALSE(isSelection);
    // Where the current statement is one, the plan takes that very one.
    const QString current = view->CurrentSQLStatement();
    // A blank current statement is the case where the one before the caret is taken instead, so
    // the two cannot be equal there.
    if (!current.trimmed().isEmpty())
        EXPECT_EQ(sql, current);
}

// Going back to the statement before the caret happens only with nothing but blanks after the
// caret. As soon as another statement follows, it wins, even when the caret touches the previous
// semicolon or stands on the empty line between the two.
INSTANTIATE_TEST_SUITE_P(
    Carets, SQLViewExplainCaretTest,
    testing::Values(
        ExplainCaretCase{"Inside", "select * from t where a| = 1;", "select * from t where a = 1;", 1},
        ExplainCaretCase{"RightAfterTheLastSemicolon", "select * from t where a = 1;|",
                         "select * from t where a = 1;", 1},
        ExplainCaretCase{"AtTheEndAfterABlankLine", "select * from t where a = 1;\n\n|",
                         "select * from t where a = 1;", 1},
        ExplainCaretCase{"AfterTheLastOfTwoOnItsOwnLines", "select 1;\n\nselect * from t\n  where a = 1;\n  |",
                         "select * from t\n  where a = 1;", 3},
        ExplainCaretCase{"RightAfterASemicolonWithAnotherFollowing", "select 1;|\nselect 2;", "select 2;", 2},
        ExplainCaretCase{"BetweenTwoStatements", "select 1;\n|\nselect 2;", "select 2;", 3},
        ExplainCaretCase{"InTheSecondOfTwo", "select 1;\nselect\n  2|;", "select\n  2;", 2}),
    [](const testing::TestParamInfo<ExplainCaretCase> &info) { return info.param.Name; });

// With both halves blank there is no statement before the caret to go back to either. The first
// result may keep its whitespace, hence the trim, while two empty halves must give exactly an
// empty string.
TEST(SQLViewStatement, NothingToExplainInABlankText)
{
    qsizetype start = -1;
    EXPECT_EQ(SQLStatementToExplainAt(QStringLiteral("\n  "), QStringLiteral("\n"), start).trimmed(), QString());
    EXPECT_EQ(SQLStatementToExplainAt(QString(), QString(), start), QString());
}

// ---- the error's place

struct ErrorCase
{
    const char *Name;
    const char *Text;
    const char *Ran;     // what the model ran: the selection, or the whole text when empty
    int SelectOccurrence; // which occurrence of Ran is selected (0: nothing selected)
    int ExpectedAt;       // the UTF-16 offset in Text where the marked token must lie
};

class SQLViewErrorTest : public SQLViewTest, public testing::WithParamInterface<ErrorCase>
{
};

// The error offset is the one SQLite reports for the failing statement, as the model
// hands it on: 1-based within the text it ran.
TEST_P(SQLViewErrorTest, TheFailingTokenIsSelectedInTheOccurrenceThatRan)
{
    const ErrorCase &c = GetParam();
    const QString text = QString::fromUtf8(c.Text);
    // Looks at the first character only: an empty literal starts with its terminating zero, which
    // selects the whole text.
    const QString ran = c.Ran[0] ? QString::fromUtf8(c.Ran) : text;
    view->SetSQL(text);
    if (c.SelectOccurrence > 0) {
        // Starting at -1 makes the first search begin at 0, and each further search begins one
        // past the last hit. The statement is 24 characters long and a line break follows it, so
        // its second occurrence is found at 25.
        qsizetype at = -1;
        for (int i = 0; i < c.SelectOccurrence; ++i)
            at = text.indexOf(ran, at + 1);
        // SCI_SETSEL takes byte positions, so the UTF-16 offsets are converted first.
        const auto start = view->SynMemo()->BytePositionOf(at);
        const auto end = view->SynMemo()->BytePositionOf(at + ran.size());
        view->SynMemo()->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(start), long(end));
    } else {
        view->SynMemo()->SetCaretPosition(text.size());
    }
    // The position SQLite gives for the failing statement, within the text that ran.
    int position = 0;
    int length = 0;
    // Run alone, so the exception's offset counts from this statement's own start and not from the
    // start of the text that ran.
    const QString failing = QStringLiteral("select nosuchcol from t;");
    try {
        metadata->Database()->Execute(failing);
        FAIL() << "the statement ran";
    } catch (const Jorv::SQLite3::ESQLiteException &e) {
        // The index counts from 0 and the offset from 1, so the sum counts from 1. In the
        // wide-character case the statement starts at 14 and the column is its 8th character: 14 +
        // 8 = 22, which is offset 21 in the editor.
        position = int(ran.indexOf(failing)) + e.ErrorOffset;
        length = e.ErrorLength;
    }
    // Still 0 if no position was taken from the exception, and the marking would then be tested
    // with a meaningless place.
    ASSERT_GT(position, 0);
    view->SQLErrorPosition(nullptr, ran, position, length);
    Settle();
    EXPECT_EQ(view->SynMemo()->selectedText(), QStringLiteral("nosuchcol"));
    // The selection's start comes back in bytes. In the wide-character case that is 24, because
    // the two characters before it take three bytes more than UTF-16 units, and the conversion
    // must return 21.
    const auto start = view->SynMemo()->Utf16PositionOf(
        view->SynMemo()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
    EXPECT_EQ(start, c.ExpectedAt);
}

// The two cases with identical statements differ only in which one is selected, so a plain search
// for the text that ran would mark the first in both. The second line starts at 25, hence 25 + 7 =
// 32 against 7.
INSTANTIATE_TEST_SUITE_P(
    Errors, SQLViewErrorTest,
    testing::Values(ErrorCase{"WholeTextAfterWideCharacters", "select 'ä😀'; select nosuchcol from t;", "", 0, 21},
                    ErrorCase{"SecondOfTwoIdentical", "select nosuchcol from t;\nselect nosuchcol from t;",
                              "select nosuchcol from t;", 2, 32},
                    ErrorCase{"FirstOfTwoIdentical", "select nosuchcol from t;\nselect nosuchcol from t;",
                              "select nosuchcol from t;", 1, 7}),
    [](const testing::TestParamInfo<ErrorCase> &info) { return info.param.Name; });

TEST_F(SQLViewTest, AnErrorTextNoLongerInTheEditorSelectsNothing)
{
    view->SetSQL(QStringLiteral("select 1;"));
    view->SynMemo()->SetCaretPosition(3);
    // 8 and 9 are the true place of nosuchcol in that text, so the call is valid in itself. It is
    // the missing text that must leave both the selection and the caret at 3 alone.
    view->SQLErrorPosition(nullptr, QStringLiteral("select nosuchcol from t;"), 8, 9);
    Settle();
    EXPECT_EQ(view->SynMemo()->selectedText(), QString());
    EXPECT_EQ(view->SynMemo()->CaretPosition(), 3);
}

// ---- a run stopped

// Presses the Stop button from another thread after a delay, as a user would while
// SQLite works on the main thread: the press arrives through the progress panel's pump.
class TStopPress
{
public:
    // The thread starts at once, so the object must be created right before the blocking call it
    // is to stop. Posting only queues the events, and Qt deletes them after delivery, hence the
    // plain new. Both press and release are needed, because a button clicks on the release.
    TStopPress(QPushButton *button, std::chrono::milliseconds delay)
        : FThread([button, delay] {
              std::this_thread::sleep_for(delay);
              const QPointF centre(button->width() / 2.0, button->height() / 2.0);
              QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, centre, button->mapToGlobal(centre),
                                                                   Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
              QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, centre, button->mapToGlobal(centre),
                                                                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
          })
    {
    }
    // A std::thread that is still joinable when destroyed ends the program. Joining also makes the
    // end of the enclosing scope wait until both events are posted.
    ~TStopPress() { FThread.join(); }

private:
    std::thread FThread;
};

// Stands for a progress handler the connection had before the run. Its count shows whether it was
// called while the view's own handler was in place.
class TProgressSentinel : public QObject
{
public:
    void Progress(QObject *, bool &) { ++Calls; }
    int Calls = 0;
};

TEST_F(SQLViewTest, StopInterruptsTheRunAndTheConnectionGetsItsHandlerBack)
{
    Jorv::SQLite3::TDLSQLiteDatabase *connection = metadata->Database();
    TProgressSentinel sentinel;
    const Jorv::SQLite3::TProgressEvent before(&sentinel, &TProgressSentinel::Progress);
    // Set before QueryStarted, so that there is a handler to be put aside for the run and returned
    // by QueryStopped.
    connection->SetOnProgress(before);
    // Without a delay the panel does not hold back its appearance, so the Stop button is there
    // well before the press at 200 milliseconds.
    view->Progress()->SetDelay(0);
    view->QueryStarted(nullptr);
    EXPECT_TRUE(view->QueryInProgress());
    QString message;
    {
        TStopPress press(view->Progress()->StopButton(), std::chrono::milliseconds(200));
        try {
            // The recursion has no limit and so never ends by itself. Only the interrupt gets the
            // test past this call.
            connection->Execute(QStringLiteral(
                "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM c; select 1;"));
        } catch (const std::exception &e) {
            // Stays empty if nothing was thrown, and the check for "interrupted" then fails.
            message = QString::fromUtf8(e.what());
        }
    }
    view->QueryStopped(nullptr);
    EXPECT_TRUE(message.contains(QStringLiteral("interrupted"))) << message.toStdString();
    EXPECT_FALSE(view->QueryInProgress());
    EXPECT_TRUE(connection->OnProgress() == before);
    EXPECT_EQ(sentinel.Calls, 0);
    // The sentinel is local and dies with the test body, while the connection lives on into
    // TearDown and must not keep a handler that points to it.
    connection->SetOnProgress({});
}

// ---- the results

struct HeightCase
{
    const char *Name;
    const char *Stored;
    // True when the stored value is to be refused and half of the view's height used in its place.
    bool Half;
};

class SQLViewHeightTest : public SQLViewTest, public testing::WithParamInterface<HeightCase>
{
protected:
    void SetUp() override
    {
        SQLViewTest::SetUp();
        // The setting is shared beyond this fixture, so its value is kept here and put back in
        // TearDown, whatever the test stored.
        saved = Jorv::UI::KeyValueSettings()->GetValues(QStringLiteral("SQLResultsHeight"));
    }
    void TearDown() override
    {
        Jorv::UI::KeyValueSettings()->SetValues(QStringLiteral("SQLResultsHeight"), saved);
        SQLViewTest::TearDown();
    }
    QString saved;
};

TEST_P(SQLViewHeightTest, TheRememberedHeightFallsBackToHalfTheView)
{
    Jorv::UI::KeyValueSettings()->SetValues(QStringLiteral("SQLResultsHeight"), QString::fromLatin1(GetParam().Stored));
    // Taken before the results are raised. Half is an integer division of the whole view's height,
    // not of the space left for the editor.
    const int expected = GetParam().Half ? view->height() / 2 : QString::fromLatin1(GetParam().Stored).toInt();
    EXPECT_EQ(view->RememberedResultsHeight(), expected);
    view->ShowSQLResults(nullptr);
    Settle();
    EXPECT_EQ(view->BottomPanel()->height(), expected);
    EXPECT_EQ(view->Pages()->currentWidget(), view->ResultsTab());
}

// 5 and 5000 are valid numbers but do not fit a view inside a container 700 high. An empty value
// and one that is no number must take the same way out.
INSTANTIATE_TEST_SUITE_P(Heights, SQLViewHeightTest,
                         testing::Values(HeightCase{"Kept", "250", false}, HeightCase{"TooLow", "5", true},
                                         HeightCase{"TallerThanTheView", "5000", true},
                                         HeightCase{"Missing", "", true}, HeightCase{"NoNumber", "abc", true}),
                         [](const testing::TestParamInfo<HeightCase> &info) { return info.param.Name; });

TEST_F(SQLViewTest, AScriptOfInsertsLeavesTheBottomPanelAndAResultRaisesIt)
{
    view->QueryStarted(nullptr);
    // Run on the connection itself, so no data set is opened between start and stop. That is what
    // keeps the panel at height 0.
    metadata->Database()->Execute(QStringLiteral("insert into t values (4, 'd');"));
    view->QueryStopped(nullptr);
    Settle();
    EXPECT_EQ(view->BottomPanel()->height(), 0);
    // Another tab is put in front first, otherwise the check that the results tab is current could
    // pass without any switch.
    view->Pages()->setCurrentWidget(view->PlanTab());
    view->QueryStarted(nullptr);
    // Opened between QueryStarted and QueryStopped, so the result appears while the run is still
    // in progress.
    OpenResult(QStringLiteral("select * from t"));
    view->QueryStopped(nullptr);
    Settle();
    EXPECT_EQ(view->BottomPanel()->height(), view->RememberedResultsHeight());
    EXPECT_EQ(view->Pages()->currentWidget(), view->ResultsTab());
    EXPECT_TRUE(view->Navigator()->isVisible());
}

TEST_F(SQLViewTest, TextResultsHideTheGridAndTheNavigatorAndShowTheRows)
{
    OpenResult(QStringLiteral("select * from t order by id"));
    view->SetShowResults(Jorv::UI::srText);
    Settle();
    EXPECT_FALSE(view->Grid()->isVisible());
    EXPECT_FALSE(view->Navigator()->isVisible());
    EXPECT_TRUE(view->TextResults()->isVisible());
    const QString shown = view->TextResults()->toPlainText();
    for (const char *value : {"a", "b", "c"})
        EXPECT_TRUE(shown.contains(QLatin1String(value))) << shown.toStdString();
    // Switching back shows that the change to text keeps the data set attached: the grid and the
    // navigator return without a new run.
    view->SetShowResults(Jorv::UI::srGrid);
    Settle();
    EXPECT_TRUE(view->Grid()->isVisible());
    EXPECT_TRUE(view->Navigator()->isVisible());
    // The navigator depends on the current tab as well as on the kind of results, so leaving the
    // results tab hides it even in grid mode.
    view->Pages()->setCurrentWidget(view->PlanTab());
    EXPECT_FALSE(view->Navigator()->isVisible());
}

// ---- the texts for the model

TEST_F(SQLViewTest, SelectedSQLIsTheSelectionOrTheWholeTextAndRaisesChangeOnlyWhenItChanges)
{
    view->SetSQL(QStringLiteral("select 1;\nselect 2;"));
    EXPECT_EQ(view->SelectedSQL(), QStringLiteral("select 1;\nselect 2;"));
    // "select 1;" and the line break take bytes 0 to 9, so the second statement runs from 10 to
    // 19. The text is plain ASCII, so no conversion is needed.
    view->SynMemo()->SendScintilla(QsciScintillaBase::SCI_SETSEL, 10ul, 19l);
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // The selection was made by a message and not by a hand on the mouse. The event that would
    // come with real use is therefore sent to the viewport, where a scroll area receives its mouse
    // events.
    QCoreApplication::sendEvent(view->SynMemo()->viewport(), &move);
    EXPECT_EQ(view->SelectedSQL(), QStringLiteral("select 2;"));
    // Placing the caret drops the selection, so SelectedSQL must go back to the whole text after
    // the next mouse event.
    view->SynMemo()->SetCaretPosition(3);
    QCoreApplication::sendEvent(view->SynMemo()->viewport(), &move);
    EXPECT_EQ(view->SelectedSQL(), QStringLiteral("select 1;\nselect 2;"));
}

// ---- a script file dropped onto the editor

class TDropRecorder : public QObject
{
public:
    void Dropped(QObject *, const QString &fileName) { Files << fileName; }
    QStringList Files;
};

// Sends the enter event before the drop, as a real drag does. The events only point to the mime
// data, and sendEvent returns after they are handled, so the local object lives long enough.
void DropFilesOnEditor(QWidget *target, const QStringList &names)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &name : names)
        urls.append(QUrl::fromLocalFile(name));
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

TEST_F(SQLViewTest, OneDroppedFileIsHandedOnAndTwoAreIgnored)
{
    TDropRecorder recorder;
    view->SetOnDropFile(TFileEvent(&recorder, &TDropRecorder::Dropped));
    // Neither file is created: the test is about the names handed on, not about reading the
    // scripts.
    const QString one = folder.filePath(QStringLiteral("one.sql"));
    const QString two = folder.filePath(QStringLiteral("two.sql"));
    // The pair is dropped first, so the final comparison also proves that nothing of it was
    // recorded later.
    DropFilesOnEditor(view->SynMemo(), {one, two});
    EXPECT_TRUE(recorder.Files.isEmpty());
    DropFilesOnEditor(view->SynMemo(), {one});
    EXPECT_EQ(recorder.Files, QStringList{one});
}

// ---- the navigator's delete button

class TDeleteAnswer
{
public:
    // The question is a modal dialog that blocks the click which opens it, so the answer has to
    // come from a timer firing inside the dialog's own event loop. Create the object before the
    // click. The timer is a member and stops with it, so the captured pointer is not used
    // afterwards.
    TDeleteAnswer()
    {
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // Ticks before the dialog opens and after it closes find no modal widget and do
            // nothing.
            if (!dialog)
                return;
            // The texts are collected before the dialog is ended. They are appended, so a second
            // question would show up in Asked as well.
            for (QLabel *label : dialog->findChildren<QLabel *>())
                Asked += label->text();
            dialog->done(Jorv::UI::mrYes);
        });
        FTimer.start(20);
    }
    QString Asked;

private:
    QTimer FTimer;
};

TEST_F(SQLViewTest, TheDeleteButtonAsksAndDeletesTheSelectedRows)
{
    OpenResult(QStringLiteral("select * from t"));
    QItemSelectionModel *selection = view->Grid()->View()->selectionModel();
    // Rows 0 and 2 hold ids 1 and 3, so exactly id 2 must remain. Leaving a gap shows that the
    // selected rows are deleted and not a range. The Rows flag widens the index in column 0 to the
    // whole row.
    for (const int row : {0, 2})
        selection->select(view->Grid()->DataController()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Settle();
    TDeleteAnswer yes;
    view->Navigator()->Buttons()->Delete()->Control()->click();
    EXPECT_TRUE(yes.Asked.contains(QStringLiteral("Delete the 2 selected records?"))) << yes.Asked.toStdString();
    // The sqlite3 shell reads the file on its own connection, so the rows must be gone from the
    // database and not just from the grid.
    EXPECT_EQ(SchemaTreeFixture::Shell(file, QStringLiteral("select group_concat(id) from t")), QStringLiteral("2"));
    EXPECT_FALSE(view->Navigator()->Buttons()->Filter()->Control()->isVisibleTo(view->Navigator()));
    EXPECT_EQ(view->Navigator()->Buttons()->Delete()->Hint(), QStringLiteral("Delete selected records"));
}

// From a page as narrow as the smallest main window leaves it to a wide one: the
// navigator, the three buttons, the progress panel of a run, the result's state and
// the script's name all stand inside the button row, the labels shortened at worst.
class SQLViewBarTest : public SQLViewTest, public testing::WithParamInterface<int>
{};

TEST_P(SQLViewBarTest, TheButtonsAndTheLabelsStayInsideTheRowAtEveryWidth)
{
    OpenResult(QStringLiteral("select * from t"));
    view->SetFileNameCaption(QStringLiteral("<Untitled>"));
    // Resized only after the result and the file name are set, so the row is laid out with all its
    // texts in place.
    container.resize(GetParam(), 700);
    Settle();
    // An empty label would fit at any width and prove nothing.
    ASSERT_FALSE(view->StateLabel()->text().isEmpty());
    QWidget *bar = view->ExecuteButton()->parentWidget();
    PageBarTestSupport::ExpectControlsWholeInside(bar);
    // Too little room may shorten the labels but must not hide them, which the check of positions
    // alone might not notice.
    EXPECT_TRUE(view->FileNameLabel()->isVisibleTo(bar));
    EXPECT_TRUE(view->StateLabel()->isVisibleTo(bar));

    // The progress panel takes room from the same row, so everything is measured again while it is
    // shown. With a delay of 0 it does not have to wait for a long operation.
    view->Progress()->SetDelay(0);
    view->Progress()->BeginOperation();
    view->Progress()->Report(QStringLiteral("Executing..."));
    Settle();
    ASSERT_TRUE(view->Progress()->isVisible());
    PageBarTestSupport::ExpectControlsWholeInside(bar);
    view->Progress()->EndOperation();
}

// Each test is named after its width and not its index, so a failure tells which page size broke.
INSTANTIATE_TEST_SUITE_P(PageWidths, SQLViewBarTest, testing::Values(520, 760, 1400),
                         [](const testing::TestParamInfo<int> &info) { return std::to_string(info.param); });

// ---- the page model and its view bound as the program binds them

class SQLPageViewTest : public SQLViewTest
{
protected:
    // The base class has already made its own view in container. The one tested here is a second
    // view, made by the factory inside pageContainer and bound to the page model.
    void SetUp() override
    {
        SQLViewTest::SetUp();
        auto &interaction = Stelvane::SQLPageInteraction();
        // Takes the place of the message box, which would otherwise block the test. The text is
        // recorded and OK is returned. The lambda keeps a pointer to the fixture, so TearDown must
        // take it out again.
        interaction.MessageDlg = [this](const QString &message, Jorv::Controls::TMsgDlgType,
                                        Jorv::Controls::TMsgDlgButtons) {
            messages.append(message);
            return int(Jorv::UI::mrOk);
        };
        interaction.MainWindowActive = [] { return true; };
        interaction.ActiveFormName = [] { return QString(); };
        historyWas = GetQueryHistoryEnabled();
        page = std::make_unique<TStelvaneSQLViewModel>();
        TStelvaneSQLViewFactory().BindViewModelToView(page.get(), nullptr, &pageContainer);
        pageView = pageContainer.findChild<TStelvaneSQLView *>();
        // If this fails, SetUp returns here and the test body is skipped, but TearDown still runs.
        ASSERT_NE(pageView, nullptr);
        pageView->SetMetadataList(&list);
        page->SetMetadata(metadata);
        pageContainer.resize(900, 700);
        pageContainer.show();
        Settle();
    }
    void TearDown() override
    {
        SetQueryHistoryEnabled(historyWas);
        // The model goes first, while its view, the metadata and the interaction hooks it was
        // bound to still exist. The base TearDown comes last for the same reason.
        page.reset();
        Stelvane::ResetSQLPageInteraction();
        SQLViewTest::TearDown();
    }
    // Takes UTF-16 offsets and converts them to the editor's bytes. The mouse release afterwards
    // is what ends a selection made by hand, and SelectedSQL is read from the model only after it.
    void SelectInEditor(qsizetype from, qsizetype to)
    {
        Jorv::Controls::TJorvSynMemo *memo = pageView->SynMemo();
        memo->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(memo->BytePositionOf(from)),
                            long(memo->BytePositionOf(to)));
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(memo->viewport(), &release);
    }

    Jorv::Controls::TJorvTabSheet pageContainer;
    std::unique_ptr<TStelvaneSQLViewModel> page;
    TStelvaneSQLView *pageView = nullptr; // Owned by the page container.
    QStringList messages;
    bool historyWas = false;
};

TEST_F(SQLPageViewTest, RunningTheWholeTextMarksTheFailingColumn)
{
    pageView->SetSQL(QStringLiteral("select 'ä😀'; select nosuchcol from t;"));
    pageView->SynMemo()->SetCaretPosition(pageView->SQL().size());
    page->ExecuteSQL();
    Settle();
    // Exactly one message: the error is reported once, and marking its place adds no further
    // dialog.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(pageView->SynMemo()->selectedText(), QStringLiteral("nosuchcol"));
}

TEST_F(SQLPageViewTest, RunningTheSecondOfTwoIdenticalStatementsMarksTheSecond)
{
    const QString statement = QStringLiteral("select nosuchcol from t;");
    pageView->SetSQL(statement + u'\n' + statement);
    // With 24 characters per statement this selects 25 to 49, the second copy without the line
    // break before it.
    SelectInEditor(statement.size() + 1, 2 * statement.size() + 1);
    // Makes sure the selection has reached the model. Otherwise the whole text would run and the
    // first copy would fail.
    ASSERT_EQ(page->SelectedSQL(), statement);
    page->ExecuteSQL();
    Settle();
    // The marked word alone is the same in both copies, so the start is checked too: 24 + 1 + 7 =
    // 32.
    EXPECT_EQ(pageView->SynMemo()->selectedText(), QStringLiteral("nosuchcol"));
    EXPECT_EQ(pageView->SynMemo()->Utf16PositionOf(
                  pageView->SynMemo()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART)),
              statement.size() + 1 + 7);
}

TEST_F(SQLPageViewTest, StopEndsTheRunWithSQLitesMessageAndAFailedHistoryEntry)
{
    Jorv::SQLite3::TDLSQLiteDatabase *connection = metadata->Database();
    TProgressSentinel sentinel;
    const Jorv::SQLite3::TProgressEvent before(&sentinel, &TProgressSentinel::Progress);
    connection->SetOnProgress(before);
    pageView->Progress()->SetDelay(0);
    // Switched on just for this run. TearDown puts back the value found at the start.
    SetQueryHistoryEnabled(true);
    // The history is shared and may already hold entries, so the test compares with this count and
    // not with zero.
    const qsizetype entriesBefore = GetQueryHistory().Count();
    pageView->SetSQL(QStringLiteral(
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM c; select 1;"));
    {
        TStopPress press(pageView->Progress()->StopButton(), std::chrono::milliseconds(200));
        // Blocks until the query is interrupted. The press arrives because events are handled
        // during the run.
        page->ExecuteSQL();
    }
    SetQueryHistoryEnabled(false);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QStringLiteral("interrupted"))) << messages.first().toStdString();
    EXPECT_TRUE(connection->OnProgress() == before);
    EXPECT_FALSE(pageView->QueryInProgress());
    // A stopped run is recorded as well, and as one entry although the script has two statements.
    ASSERT_EQ(GetQueryHistory().Count(), entriesBefore + 1);
    EXPECT_EQ(GetQueryHistory().GetItem(GetQueryHistory().Count() - 1)->Outcome, qoFailed);
    // Removes the pointer to the local sentinel before it goes out of scope.
    connection->SetOnProgress({});
}

} // namespace
