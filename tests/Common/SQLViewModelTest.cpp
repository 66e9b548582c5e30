// The SQL page's model on real files: scripts run through the bundled library against
// files made by Debian's sqlite3 shell, which also reads the results back and says
// where an error lies; script files made by iconv and compared with cmp; the live
// result against changes by another process.

#include "Common/QueryHistory.h"
#include "Common/SQLViewModel.h"
#include "Common/Settings.h"
#include "Common/MetadataList.h"
#include "OpenDatabasesTestSupport.h"
#include "System/EncodingChsdet.h"
#include "System/StelvaneFolders.h"
#include "UI/ViewFormVcl.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using OpenDatabasesTestSupport::SqliteShell;
using Stelvane::TStelvaneSQLViewModel;

namespace {

TProgramRun SQLViewModelShellRun(const QString &program, const QStringList &arguments)
{
    return RunProgram(program, arguments);
}

// The page with its desktop replaced: dialogs and prompts answered from lists, and the
// main window always active.
class SQLPage : public testing::Test
{
protected:
    void SetUp() override
    {
        // The driver and the encoding detector are set up before a database or a script file is
        // opened. The two settings are read before they are changed, so that TearDown can put them
        // back for the tests that follow in the same process.
        OpenDatabasesTestSupport::ProcessDriver();
        Jorv::System::SetUpEncodingDetectorChsdet();
        ASSERT_TRUE(folder.isValid());
        historyWasOn = Stelvane::GetQueryHistoryEnabled();
        Stelvane::SetQueryHistoryEnabled(false);
        autoRefreshWas = Stelvane::StelvaneSettings().AutoRefreshData();
        Stelvane::StelvaneSettings().SetAutoRefreshData(true);
        auto &interaction = Stelvane::SQLPageInteraction();
        interaction.MessageDlg = [this](const QString &message, Jorv::Controls::TMsgDlgType,
                                        Jorv::Controls::TMsgDlgButtons) {
            messages.append(message);
            // Answers are used up in order; with none left, a dialog is answered with OK.
            return answers.isEmpty() ? int(Jorv::UI::mrOk) : answers.takeFirst();
        };
        interaction.InputQuery = [this](const QString &caption, const QString &prompt, QString &value) {
            // Noted before the value is replaced, so the last part shows what the prompt offered.
            prompts.append(caption + u" | "_s + prompt + u" | "_s + value);
            // An empty list means that the user cancels the prompt, and the offered value stays as
            // it was.
            if (typed.isEmpty())
                return false;
            value = typed.takeFirst();
            return true;
        };
        interaction.MainWindowActive = [] { return true; };
        interaction.ActiveFormName = [] { return QString(); };
        fileName = folder.filePath(u"t.db"_s);
        // The tests count from these two rows, 1 and 2.
        SqliteShell(fileName, u"create table t(a integer); insert into t values(1),(2);"_s);
        list = std::make_unique<Stelvane::TMetadataList>();
        QStringList failures;
        list->OpenDatabase(fileName, u"t"_s, false, {}, failures);
        ASSERT_TRUE(failures.isEmpty());
        page = std::make_unique<TStelvaneSQLViewModel>();
        page->SetMetadata(list->CurrentMetadata());
    }
    void TearDown() override
    {
        // The page goes before the list whose metadata it was given.
        page.reset();
        list.reset();
        // The handlers hold a pointer to this fixture, so they must be gone before it is.
        Stelvane::ResetSQLPageInteraction();
        Stelvane::SetQueryHistoryEnabled(historyWasOn);
        Stelvane::StelvaneSettings().SetAutoRefreshData(autoRefreshWas);
    }

    // Every row of the result, each row's values joined by "|".
    QStringList Rows()
    {
        QStringList rows;
        Jorv::SQLite3::TDLQuery *data = page->DataSet();
        // No open result gives an empty list, just as a result without rows does.
        if (!data->Active())
            return rows;
        // The walk moves the data set's current row and leaves it at the end. A test that cares
        // about the current row has to look at it before it calls Rows().
        for (data->First(); !data->Eof(); data->Next()) {
            QStringList values;
            for (int i = 0; i < data->Fields().Count(); ++i)
                if (data->Fields()[i]->Visible())
                    values.append(data->Fields()[i]->AsString());
            rows.append(values.join(u'|'));
        }
        return rows;
    }
    // The shell is another process with its own connection, so it sees only what the page has
    // committed.
    QString Shell(const QString &sql) { return SqliteShell(fileName, sql); }

    QTemporaryDir folder;
    QString fileName;
    std::unique_ptr<Stelvane::TMetadataList> list;
    std::unique_ptr<TStelvaneSQLViewModel> page;
    QStringList messages;
    QList<int> answers;
    QStringList prompts;
    QStringList typed;
    bool historyWasOn = true;
    bool autoRefreshWas = true;
};

// --- The run --------------------------------------------------------------------------

TEST_F(SQLPage, OnlyTheLastStatementWithRowsIsShownAndEveryStatementRuns)
{
    page->RunScript(u"select 1; select 2;"_s);
    EXPECT_EQ(Rows(), QStringList{u"2"_s});

    page->RunScript(u"select * from t; insert into t values(3);"_s);
    // The select stands before the insert, so its rows are those of that moment: 1 and 2, although
    // the table holds three afterwards.
    EXPECT_EQ(Rows(), (QStringList{u"1"_s, u"2"_s}));
    EXPECT_EQ(Shell(u"select count(*) from t"_s), u"3"_s);
    EXPECT_TRUE(page->QueryStatus().startsWith(u"Query executed in "_s)) << page->QueryStatus().toStdString();
    EXPECT_TRUE(messages.isEmpty());
}

// The result statement runs once: a result that writes (RETURNING) writes once, and the
// schema change of a DDL statement before it reaches the connection.
TEST_F(SQLPage, TheResultStatementRunsOnce)
{
    // Kept for the comparison at the end: the create table has to change the version the
    // connection reports.
    const QString schemaBefore = list->CurrentMetadata()->Database()->SchemaVersion();
    page->RunScript(u"create table u(x); insert into t values(3) returning a;"_s);
    EXPECT_EQ(Rows(), QStringList{u"3"_s});
    // A second run of the insert would make this 2.
    EXPECT_EQ(Shell(u"select count(*) from t where a = 3"_s), u"1"_s);
    EXPECT_EQ(page->RowsAffectedStatus(), u"1 row affected, 1 total"_s);
    EXPECT_NE(list->CurrentMetadata()->Database()->SchemaVersion(), schemaBefore);
    EXPECT_TRUE(messages.isEmpty());
}

// A script longer than the parser's cache, its result first, so that choosing it parses
// every other statement long before it runs: the steps after each statement still see
// what it was (the commit ends what was pending, the new table reaches the schema model).
TEST_F(SQLPage, ALongScriptKeepsTheStepsAfterEachStatement)
{
    // With the 100 inserts and the two closing lines this makes 106 statements. The count from t
    // stays 2, since the rest of the script writes only to u.
    QString script = u"select count(*) from t;\nbegin;\nsavepoint a;\ncreate table u(x);\n"_s;
    for (int i = 1; i <= 100; ++i)
        script += u"insert into u values(%1);\n"_s.arg(i);
    script += u"release a;\ncommit;\n"_s;
    page->RunScript(script);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(Rows(), QStringList{u"2"_s});
    // Only the inserts count; begin, savepoint, create table, release and commit add nothing.
    EXPECT_EQ(page->RowsAffectedStatus(), u"100 rows affected, 100 total"_s);
    Jorv::SQLite3::TDLSQLiteDatabase *db = list->CurrentMetadata()->Database();
    EXPECT_FALSE(db->GetInTransaction());
    EXPECT_FALSE(db->HasPendingChanges());
    EXPECT_EQ(Shell(u"select count(*) from u"_s), u"100"_s);
    QStringList tables;
    // The list comes from the page's schema model, not from the file, so u is in it only if the
    // model was brought up to date after the create table.
    Jorv::DbCommon::TBaseTableInfoList *known = list->CurrentMetadata()->GetTables();
    for (qsizetype i = 0; i < known->Count(); ++i)
        tables.append(known->Items(i)->Name());
    EXPECT_TRUE(tables.contains(u"u"_s)) << tables.join(u' ').toStdString();
}

TEST_F(SQLPage, EmptyTextOrNoDatabaseOnlyRaisesStartAndStop)
{
    int started = 0;
    int stopped = 0;
    // The page's events take an object and one of its methods, so each event gets an object of its
    // own with a pointer to the counter it raises.
    struct TCounter : QObject
    {
        int *count = nullptr;
        void Count(QObject *) { ++*count; }
    } onStart, onStop;
    onStart.count = &started;
    onStop.count = &stopped;
    page->SetOnQueryStarted(Jorv::System::TNotifyEvent(&onStart, &TCounter::Count));
    page->SetOnQueryStopped(Jorv::System::TNotifyEvent(&onStop, &TCounter::Count));
    // An empty string leaves the status empty, while a text of blanks counts as a run and reports
    // its time and zero rows.
    page->RunScript(QString());
    EXPECT_EQ(page->QueryStatus(), QString());
    page->RunScript(u"   \n  "_s);
    EXPECT_TRUE(page->QueryStatus().startsWith(u"Query executed in "_s));
    EXPECT_EQ(page->RowsAffectedStatus(), u"0 rows affected, 0 total"_s);
    page->SetMetadata(nullptr);
    page->RunScript(u"insert into t values(5);"_s);
    // Three calls, for the empty text, the blanks and the insert without a database, each raise
    // both events once. The insert had nothing to run on, so the table keeps its two rows.
    EXPECT_EQ(started, 3);
    EXPECT_EQ(stopped, 3);
    EXPECT_EQ(Shell(u"select count(*) from t"_s), u"2"_s);
}

// The first error stops the run; the place the page reports is where the sqlite3
// shell's "^--- error here" points, whatever text stands before the statement.
class SQLPageErrorPosition : public SQLPage, public testing::WithParamInterface<const char16_t *>
{};

TEST_P(SQLPageErrorPosition, FirstErrorStopsTheRunAndMarksTheShellsPlace)
{
    const QString script = QString::fromUtf16(GetParam());
    struct TPositions : QObject
    {
        QString text;
        int position = 0;
        int length = 0;
        void Error(QObject *, const QString &sql, int pos, int len)
        {
            text = sql;
            position = pos;
            length = len;
        }
    } positions;
    page->SetOnSQLErrorPosition(Stelvane::TSQLErrorPositionEvent(&positions, &TPositions::Error));
    page->RunScript(script);

    // 1 and 2 come from SetUp and the last 1 from the insert before the error. What ran before the
    // error stays, and the 3 after it is never written.
    EXPECT_EQ(Shell(u"select group_concat(a) from t"_s), u"1,2,1"_s);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(u"no such column: nosuchcol"_s)) << messages.first().toStdString();
    ASSERT_EQ(positions.text, script);
    // The reported position counts from 1, mid() from 0.
    EXPECT_EQ(script.mid(positions.position - 1, positions.length), u"nosuchcol"_s);

    // The shell on a copy of the file as it was: its excerpt begins at the failing
    // statement, its caret under the failing token.
    const QString copy = folder.filePath(u"copy.db"_s);
    // The shell runs the script's first insert too, so it gets a copy and leaves the page's file
    // alone.
    ASSERT_TRUE(QFile::copy(fileName, copy));
    const TProgramRun run = SQLViewModelShellRun(u"sqlite3"_s, {copy, script});
    const QStringList lines = QString::fromUtf8(run.Errors).split(u'\n');
    qsizetype caretLine = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].contains(u"^--- error here"_s))
            caretLine = i;
    // The excerpt is the line above the caret. -1 means that the shell marked no error, and 0
    // would leave no line above to read.
    ASSERT_GT(caretLine, 0) << run.Errors.toStdString();
    // Excerpt and caret line are both indented by two characters; taking two off each makes the
    // caret's column an offset into the excerpt.
    const QString excerpt = lines[caretLine - 1].mid(2);
    const qsizetype caret = lines[caretLine].indexOf(u'^') - 2;
    // The shell prints line breaks as blanks, one for one.
    const qsizetype statementStart = QString(script).replace(u'\n', u' ').replace(u'\r', u' ').indexOf(excerpt);
    ASSERT_GE(statementStart, 0);
    // In the first script the failing statement starts at index 25 and nosuchcol stands 7 further
    // on, at 32, so the page has to report 33.
    EXPECT_EQ(positions.position - 1, statementStart + caret);
}

// The scripts differ in what precedes the error: a statement on the same line, a letter outside
// ASCII, a comment with line breaks, and the same with CR LF. The ä takes two bytes in UTF-8 but
// one position in a QString, so an offset counted in bytes would be one too far.
INSTANTIATE_TEST_SUITE_P(
    Scripts, SQLPageErrorPosition,
    testing::Values(u"insert into t values(1); select nosuchcol from t; insert into t values(3);",
                    u"select 'ä';\ninsert into t values(1);\nselect nosuchcol from t; insert into t values(3);",
                    u"insert into t values(1);\n-- a comment\nselect\n  nosuchcol from t;\ninsert into t values(3);",
                    u"insert into t values(1);\r\n-- a comment\r\nselect\r\n  nosuchcol from t;\r\ninsert into t values(3);"));

// The rows affected are what SQLite's total changes say, also for rows a trigger
// writes: the same script in one shell session answers the same count.
class SQLPageRowsAffected : public SQLPage, public testing::WithParamInterface<const char16_t *>
{};

TEST_P(SQLPageRowsAffected, EqualTheShellsTotalChanges)
{
    const QString script = QString::fromUtf16(GetParam());
    const QString copy = folder.filePath(u"copy.db"_s);
    // Copied before the page runs the script, so that both start from the same two rows.
    ASSERT_TRUE(QFile::copy(fileName, copy));
    // A script can print rows of its own, as select * from t does; only the last line is the
    // count.
    const QString shellCount = SqliteShell(copy, script + u"\nselect total_changes();"_s).split(u'\n').last();
    page->RunScript(script);
    // One row has its own wording. arg() fills both places of %1, and the two numbers agree
    // because each test runs one script on a fresh connection.
    const QString expected = shellCount == u"1"_s ? u"1 row affected, %1 total"_s : u"%1 rows affected, %1 total"_s;
    EXPECT_EQ(page->RowsAffectedStatus(), expected.arg(shellCount));
}

// The trigger script counts 4: two rows in t and the two the trigger writes to log. The last one
// counts 3: the update turns 1 and 2 into 2 and 3, and the delete then takes one row.
INSTANTIATE_TEST_SUITE_P(
    Scripts, SQLPageRowsAffected,
    testing::Values(u"insert into t values(3);", u"insert into t values(3),(4),(5);", u"select * from t;",
                    u"create table log(x); create trigger tr after insert on t begin insert into log values(new.a); end;"
                    u" insert into t values(7),(8);",
                    u"update t set a = a + 1; delete from t where a = 3;"));

TEST_F(SQLPage, KeysNeverReachTheHistoryFile)
{
    Stelvane::SetQueryHistoryEnabled(true);
    const QString keyed = folder.filePath(u"keyed.db"_s);
    // SQLite takes an empty file for a database with nothing in it yet, so no key is in force
    // before the first script gives one.
    QFile(keyed).open(QIODevice::WriteOnly);
    QStringList failures;
    list->OpenDatabase(keyed, u"keyed"_s, false, {}, failures);
    ASSERT_TRUE(failures.isEmpty());
    page->SetMetadata(list->CurrentMetadata());
    page->RunScript(u"PRAGMA key='s3cret';\ncreate table k(x);"_s);
    // The unknown column raises an error, so that the text of a message is checked for the key as
    // well.
    page->RunScript(u"PRAGMA key='s3cret'; select nosuch;"_s);
    Stelvane::SetQueryHistoryEnabled(false);
    QFile history(Stelvane::GetQueryHistory().FileName());
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    const QByteArray content = history.readAll();
    // Shows that the script was written to the history at all; without this, the check for the key
    // would also pass on an empty file.
    EXPECT_TRUE(content.contains("create table k(x)"));
    EXPECT_FALSE(content.contains("s3cret"));
    for (const QString &message : messages)
        EXPECT_FALSE(message.contains(u"s3cret"_s)) << message.toStdString();
}

// A new key for an attached file makes the schema refresh at the run's end fail: the
// error reaches the caller (it once ended the program, raised from a destructor), and
// the update of the schema ended all the same, so the next run refreshes again.
TEST_F(SQLPage, ARefreshThatFailsAsTheRunEndsReachesTheCaller)
{
    const QString other = folder.filePath(u"other.db"_s);
    // Writes a copy of the page's database under the key given in the URI, so that the attach
    // below needs that key.
    page->RunScript(u"VACUUM INTO 'file:%1?key=first';"_s.arg(other));
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_ANY_THROW(page->RunScript(u"ATTACH '%1' AS s KEY 'first'; PRAGMA s.key='second';"_s.arg(other)));
    // The same page goes on after the exception. Detaching the file takes the changed key out of
    // the way, and the new table gives the refresh something to find.
    page->RunScript(u"DETACH s; create table after_refresh(a);"_s);
    EXPECT_EQ(Shell(u"select name from sqlite_master where name = 'after_refresh'"_s), u"after_refresh"_s);
    Jorv::DbCommon::TMetadataBaseItem *object = nullptr;
    // FindObject looks in the schema model, so this holds only if the refresh took place again;
    // the shell's answer above proves just that the table was created.
    EXPECT_TRUE(list->CurrentMetadata()->FindObject(u"after_refresh"_s, object) && object);
}

// --- Parameters and extended commands --------------------------------------------------

TEST_F(SQLPage, SetParamBindsWithoutAskingAndResetMakesThePromptAsk)
{
    page->RunScript(u".SET PARAM :x = 5\nselect typeof(:x), :x;"_s);
    EXPECT_TRUE(prompts.isEmpty());
    // A number from a .SET PARAM line is bound as a real even when it is whole. A typed answer of
    // 12, below, is bound as an integer.
    EXPECT_EQ(Rows(), QStringList{u"real|5"_s});

    typed = {u"12"_s};
    // Both commands also work with a semicolon at the end, and .reset in small letters.
    page->RunScript(u".SET PARAM :x = 5;\n.reset params;\nselect typeof(:x);"_s);
    ASSERT_EQ(prompts.size(), 1);
    // Nothing stands after the last bar: after the reset, the prompt does not offer the 5 that was
    // set before.
    EXPECT_EQ(prompts.first(), u"Missing parameter value | Please enter the value for :x: | "_s);
    EXPECT_EQ(Rows(), QStringList{u"integer"_s});

    // The next run offers the answer typed last.
    page->RunScript(u"select :x;"_s);
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_TRUE(prompts.last().endsWith(u"| 12"_s)) << prompts.last().toStdString();
}

TEST_F(SQLPage, ADotLineSplitsAStatementAndBadLinesStopTheRun)
{
    // One semicolon too many, an unknown command, and a .reset that does not say what to reset.
    for (const QString &line : {u".SET PARAM :x = 1;;"_s, u".FOO BAR"_s, u".reset"_s}) {
        messages.clear();
        page->RunScript(u"insert into t values(10);\n"_s + line + u"\ninsert into t values(11);"_s);
        EXPECT_EQ(messages, QStringList{u"Extended syntax error"_s}) << line.toStdString();
    }
    // Each of the three runs inserts its 10 before the bad line and stops there, so there are
    // three 10s and no 11.
    EXPECT_EQ(Shell(u"select group_concat(a) from t"_s), u"1,2,10,10,10"_s);

    // A six-token line of another form passes without effect.
    messages.clear();
    page->RunScript(u".SET PARAMS :x = 1\ninsert into t values(12);"_s);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(Shell(u"select max(a) from t"_s), u"12"_s);
}

TEST_F(SQLPage, CancellingAPromptStopsBeforeTheStatement)
{
    page->RunScript(u"insert into t values(20); insert into t values(21); insert into t values(:v); insert into t values(22);"_s);
    EXPECT_EQ(prompts.size(), 1);
    EXPECT_TRUE(messages.isEmpty());
    // No answer is queued, so the prompt for :v is cancelled. The two rows before it stay, and
    // neither its own statement nor the one after it runs.
    EXPECT_EQ(Shell(u"select group_concat(a) from t"_s), u"1,2,20,21"_s);
}

TEST_F(SQLPage, ExplainRunsWithoutPrompts)
{
    page->RunScript(u"explain query plan select * from t where a = :v;"_s);
    // An unbound parameter is NULL to SQLite, so the plan can be made without a value. A prompt
    // would have been cancelled here, as no answer is queued.
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_FALSE(Rows().isEmpty());
}

struct TTypedAnswer
{
    const char16_t *Typed;
    const char16_t *TypeAndValue; // typeof and quote() of the bound value
};

class SQLPageTypedAnswer : public SQLPage, public testing::WithParamInterface<TTypedAnswer>
{};

TEST_P(SQLPageTypedAnswer, BindsTheValueTheTextStandsFor)
{
    // One answer is enough although :v stands twice in the statement: the page asks once for each
    // name. A second prompt would find the list empty and cancel the run.
    typed = {QString::fromUtf16(GetParam().Typed)};
    page->RunScript(u"select typeof(:v) || ' ' || quote(:v);"_s);
    EXPECT_EQ(Rows(), QStringList{QString::fromUtf16(GetParam().TypeAndValue)});
}

// Quotes make text of anything, even of NULL, and 0012 stays text, which keeps its zeros. Only the
// outer quotes are taken off: 'a''b' binds a''b with both inner quotes, and quote() doubles each
// of them to 'a''''b'. An empty answer is an empty text, not NULL.
INSTANTIATE_TEST_SUITE_P(Answers, SQLPageTypedAnswer,
                         testing::Values(TTypedAnswer{u"NULL", u"null NULL"}, TTypedAnswer{u"null", u"null NULL"},
                                         TTypedAnswer{u"'NULL'", u"text 'NULL'"},
                                         TTypedAnswer{u"'a''b'", u"text 'a''''b'"},
                                         TTypedAnswer{u"0012", u"text '0012'"}, TTypedAnswer{u"12", u"integer 12"},
                                         TTypedAnswer{u"1.5", u"real 1.5"},
                                         TTypedAnswer{u"x'00FF'", u"blob X'00FF'"},
                                         TTypedAnswer{u"", u"text ''"}, TTypedAnswer{u"abc", u"text 'abc'"}));

TEST_F(SQLPage, ABadHexAnswerReachesTheCaller)
{
    // Three hex digits do not make whole bytes.
    typed = {u"x'0F0'"_s};
    try {
        page->RunScript(u"select :v;"_s);
        FAIL() << "no error";
    } catch (const Jorv::System::Exception &e) {
        EXPECT_EQ(e.Message(), u"Conversion error hex to string"_s);
    }
    // The status is set even though the exception left RunScript, so the run was brought to its
    // end on the way out.
    EXPECT_TRUE(page->QueryStatus().startsWith(u"Query executed in "_s));
}

// Script numbers read the same in every locale; typed answers follow the user's.
TEST_F(SQLPage, SetParamNumbersIgnoreTheLocaleAndAnswersFollowIt)
{
    // A default-constructed QLocale is a copy of the current default, kept here to be put back.
    const QLocale was;
    QLocale::setDefault(QLocale(u"de_DE"_s));
    // German writes the decimal sign as a comma, so a reading by the user's locale would not take
    // 1.5 for one and a half.
    page->RunScript(u".SET PARAM :x = 1.5\nselect typeof(:x) || ' ' || :x;"_s);
    EXPECT_EQ(Rows(), QStringList{u"real 1.5"_s});
    typed = {u"2,5"_s};
    page->RunScript(u"select typeof(:y) || ' ' || :y;"_s);
    // The typed comma was read as the decimal sign. SQLite joins the text itself and writes a
    // point in every locale.
    EXPECT_EQ(Rows(), QStringList{u"real 2.5"_s});
    // The default locale belongs to the whole process, so tests that run later would see it. The
    // checks above are EXPECTs, which let a failing test still reach this line.
    QLocale::setDefault(was);
}

// --- Script files ---------------------------------------------------------------------

class SQLPageFiles : public SQLPage
{
protected:
    // The text made into a file by iconv, with a byte-order mark first when given.
    QString MakeFile(const QString &name, const QString &text, const char *encoding, const QByteArray &bom = {})
    {
        const QString utf8 = folder.filePath(name + u".utf8"_s);
        QFile source(utf8);
        EXPECT_TRUE(source.open(QIODevice::WriteOnly));
        source.write(text.toUtf8());
        // Closed first, so that all the bytes are in the file when iconv reads it.
        source.close();
        const TProgramRun run = SQLViewModelShellRun(u"iconv"_s, {u"-f"_s, u"UTF-8"_s, u"-t"_s, QString::fromLatin1(encoding), utf8});
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        const QString path = folder.filePath(name);
        QFile target(path);
        EXPECT_TRUE(target.open(QIODevice::WriteOnly));
        // iconv writes no byte-order mark for UTF-16LE, so the mark has to be put in front here.
        target.write(bom + run.Output);
        return path;
    }
    bool SameBytes(const QString &a, const QString &b)
    {
        // cmp returns 0 only for equal files; a file it cannot read counts as different.
        return SQLViewModelShellRun(u"cmp"_s, {a, b}).ExitCode == 0;
    }
};

struct TScriptFile
{
    const char *Encoding;
    // Empty for a file without a byte-order mark.
    QByteArray Bom;
};

class SQLPageFileEncoding : public SQLPageFiles, public testing::WithParamInterface<TScriptFile>
{};

TEST_P(SQLPageFileEncoding, OpensRightAndSavesTheSameBytes)
{
    // Two of the four files carry no byte-order mark, so Open has to find their encoding from the
    // bytes of this text. The œ exists in Windows-1252 but not in Latin-1.
    const QString text = u"-- Données élémentaires, première requête: déjà vérifiée\n"
                         u"select 'français', 'été', 'à côté', 'garçon', 'cœur';\n"
                         u"-- Fenêtre, tâche, hôpital, naïve, Noël, forêt, théâtre\n"_s;
    const QString original = MakeFile(u"script.sql"_s, text, GetParam().Encoding, GetParam().Bom);
    page->Open(original);
    EXPECT_EQ(page->SQL(), text);
    EXPECT_TRUE(page->Saved());
    EXPECT_EQ(page->FileNameCaption(), u"script.sql"_s);
    EXPECT_EQ(page->FileNameHint(), original);
    EXPECT_EQ(page->Title(), u"script.sql"_s);

    const QString copy = folder.filePath(u"copy.sql"_s);
    EXPECT_TRUE(page->SaveAs(copy));
    // Equal bytes mean that the save used the encoding found on opening and kept the byte-order
    // mark, or its absence.
    EXPECT_TRUE(SameBytes(original, copy));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(page->FileName(), copy);
    // The file used last stands first in the list, and that is now the copy.
    EXPECT_EQ(Stelvane::StelvaneSettings().RecentSQLScripts().value(0), copy);
}

INSTANTIATE_TEST_SUITE_P(Encodings, SQLPageFileEncoding,
                         testing::Values(TScriptFile{"UTF-16LE", QByteArray("\xFF\xFE", 2)},
                                         TScriptFile{"UTF-8", QByteArray()},
                                         TScriptFile{"UTF-8", QByteArray("\xEF\xBB\xBF", 3)},
                                         TScriptFile{"WINDOWS-1252", QByteArray()}));

TEST_F(SQLPageFiles, TextTheEncodingCannotHoldAsksForUTF8)
{
    const QString text = u"-- Données élémentaires, première requête: déjà vérifiée, à côté du garçon\n"
                         u"select 'français', 'été', 'Noël', 'forêt', 'théâtre', 'hôpital';\n"_s;
    const QString original = MakeFile(u"west.sql"_s, text, "WINDOWS-1252");
    page->Open(original);
    ASSERT_EQ(page->SQL(), text);
    // Windows-1252 has no Cyrillic letters, so the edited text no longer fits the file's encoding.
    const QString edited = text + u"select 'Ж';\n"_s;
    page->SetSQL(edited);
    EXPECT_EQ(page->FileNameCaption(), u"*west.sql"_s);
    EXPECT_EQ(page->FileNameHint(), u"*"_s + original);

    const QByteArray before = [&] { QFile f(original); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // No refuses the change to UTF-8: the save reports failure, the page stays modified, and the
    // file must keep its bytes.
    answers = {Jorv::UI::mrNo};
    EXPECT_FALSE(page->Save());
    EXPECT_EQ(messages.size(), 1);
    EXPECT_FALSE(page->Saved());
    QFile unchanged(original);
    ASSERT_TRUE(unchanged.open(QIODevice::ReadOnly));
    EXPECT_EQ(unchanged.readAll(), before);

    answers = {Jorv::UI::mrYes};
    EXPECT_TRUE(page->Save());
    EXPECT_TRUE(page->Saved());
    // iconv stops with an error at bytes that are not valid UTF-8, so converting from UTF-8 to
    // itself checks the encoding and gives back the text.
    const TProgramRun back = SQLViewModelShellRun(u"iconv"_s, {u"-f"_s, u"UTF-8"_s, u"-t"_s, u"UTF-8"_s, original});
    EXPECT_EQ(back.ExitCode, 0);
    EXPECT_EQ(QString::fromUtf8(back.Output), edited);
}

TEST_F(SQLPageFiles, ASettingsFolderFileOpensUntitledAndStaysOutOfTheRecentList)
{
    const QString settings = QDir(Jorv::System::GetUserDataFolder()).filePath(u"Settings"_s);
    ASSERT_TRUE(QDir().mkpath(settings));
    // The file lies in the real settings folder, not in the temporary one, so the test has to
    // remove it itself.
    const QString tab = QDir(settings).filePath(u"SQLViewModelTest_tab.sql"_s);
    {
        // The inner block closes the file, so its text is on disk before the page opens it.
        QFile file(tab);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("select 'kept tab';\n");
    }
    const QStringList recentBefore = Stelvane::StelvaneSettings().RecentSQLScripts();
    page->Open(tab);
    // Removed before the checks: the page has read the text already, and a failing check cannot
    // leave the file behind.
    QFile::remove(tab);
    EXPECT_EQ(page->SQL(), u"select 'kept tab';\n"_s);
    EXPECT_EQ(page->FileName(), QString());
    EXPECT_EQ(page->FileNameCaption(), u"<Untitled>"_s);
    EXPECT_TRUE(page->Saved());
    EXPECT_EQ(Stelvane::StelvaneSettings().RecentSQLScripts(), recentBefore);
}

TEST_F(SQLPageFiles, UntitledCaptionFollowsTheTextAndClosingAsks)
{
    EXPECT_EQ(page->FileNameCaption(), u"<Untitled>"_s);
    // An untitled page without text closes without a question; the two messages counted below both
    // come from the later calls.
    EXPECT_TRUE(page->CanClose());
    page->SetSQL(u"select 1;"_s);
    EXPECT_EQ(page->FileNameCaption(), u"*<Untitled>"_s);
    EXPECT_EQ(page->FileNameHint(), QString());
    // Cancel keeps the page open, and No lets it close without saving.
    answers = {Jorv::UI::mrCancel, Jorv::UI::mrNo};
    EXPECT_FALSE(page->CanClose());
    EXPECT_TRUE(page->CanClose());
    EXPECT_EQ(messages, (QStringList{u"Save SQL script?"_s, u"Save SQL script?"_s}));
    // Text of blanks alone counts as no text, so the star goes away again.
    page->SetSQL(u"  "_s);
    EXPECT_EQ(page->FileNameCaption(), u"<Untitled>"_s);
}

// A dropped file would replace unsaved text: the page asks first, and Cancel keeps it.
TEST_F(SQLPageFiles, DroppingAFileOnAModifiedPageAsks)
{
    const QString dropped = MakeFile(u"dropped.sql"_s, u"select 'dropped';\n"_s, "UTF-8");
    page->SetSQL(u"select 'mine';"_s);
    answers = {Jorv::UI::mrCancel};
    page->DropFile(nullptr, dropped);
    EXPECT_EQ(page->SQL(), u"select 'mine';"_s);
    // No gives up the unsaved text, and the dropped file takes its place.
    answers = {Jorv::UI::mrNo};
    page->DropFile(nullptr, dropped);
    EXPECT_EQ(page->SQL(), u"select 'dropped';\n"_s);
    // One question for each drop, also for the one that was cancelled.
    EXPECT_EQ(messages.size(), 2);
}

// --- The live result ------------------------------------------------------------------

TEST_F(SQLPage, AnOutsideInsertShowsOnTheSameRow)
{
    page->SetSelected(true);
    page->RunScript(u"select * from t order by a;"_s);
    ASSERT_EQ(Rows(), (QStringList{u"1"_s, u"2"_s}));
    // Rows() has left the data set at its end, so the current row is set anew, to the one with 2.
    page->DataSet()->Last();
    // The timeout lets the shell wait up to three seconds for a lock the page may hold, instead of
    // failing at once.
    const TProgramRun run = SQLViewModelShellRun(u"sqlite3"_s, {u"-cmd"_s, u".timeout 3000"_s, fileName,
                                                                u"insert into t values(9)"_s});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    // Nothing is timed here: the wait only ends a run that would otherwise hang.
    QDeadlineTimer deadline(10000);
    // The refresh happens in the event loop, so events have to be processed while waiting for the
    // third row.
    while (page->DataSet()->RecordCount() != 3 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Checked before Rows(), which would move the current row. It must still be the 2 and not the
    // new last row, 9.
    EXPECT_EQ(page->DataSet()->FieldByName(u"a"_s)->AsString(), u"2"_s);
    EXPECT_EQ(Rows(), (QStringList{u"1"_s, u"2"_s, u"9"_s}));
}

// A result that writes never runs again by itself: reopening "pragma journal_mode =
// delete" would undo another program's switch to WAL.
TEST_F(SQLPage, AResultThatWritesIsNeverRerun)
{
    page->SetSelected(true);
    page->RunScript(u"pragma journal_mode = delete;"_s);
    ASSERT_EQ(Rows(), QStringList{u"delete"_s});
    // The shell changes the journal mode and also inserts a row, so the page has a real change in
    // the file to notice.
    const TProgramRun run = SQLViewModelShellRun(
        u"sqlite3"_s, {u"-cmd"_s, u".timeout 3000"_s, fileName, u"pragma journal_mode = wal; insert into t values(9);"_s});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    // The check is called directly instead of waiting for the page to make it, so the test needs
    // no event loop.
    list->CurrentMetadata()->Database()->CheckForChanges();
    page->CheckResultsOutdated();
    EXPECT_FALSE(page->RefreshPending());
    EXPECT_EQ(Shell(u"pragma journal_mode"_s), u"wal"_s);

    // The same change does reopen a query.
    page->RunScript(u"select count(*) from t;"_s);
    SqliteShell(fileName, u"insert into t values(10)"_s);
    list->CurrentMetadata()->Database()->CheckForChanges();
    page->CheckResultsOutdated();
    // Shows that an outside change is noticed in this setup, so that the false above comes from
    // the kind of statement and not from a change that went unseen.
    EXPECT_TRUE(page->RefreshPending());
}

} // namespace
