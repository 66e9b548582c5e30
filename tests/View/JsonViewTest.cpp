// The JSON editor over files the sqlite3 shell made, on the bundled library and on
// Debian's older one: its validity verdict against each library's own json_valid over
// JSONTestSuite's parsing cases, the formatter against json(), what confirming writes
// (JSONB bytes as the library makes them, NULL for blank text, the value's own line
// breaks), and what a library without JSONB answers and shows.
#include "ValueEditorFixture.h"

#include "BuildTree.h"
#include "Controls/SynMemo.h"
#include "Data/SQLiteOracle.h"
#include "Data/SQLite3/Json.h"
#include "System/Platform/DataLink.h"
#include "View/DBGrid.h"
#include "View/JsonView.h"
#include "View/MemoView.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Stelvane;
using Jorv::Controls::TJorvSynMemo;
using ValueEditorFixture::TLibrary;
using ValueEditorFixture::TValueEditorFixture;

namespace {

// Adds the JSON editor to the fixture, with a helper that runs it on a field and one that takes
// expected JSONB bytes from the bundled library.
class JsonViewTest : public TValueEditorFixture
{
protected:
    void TearDown() override
    {
        // The static runner would otherwise keep lambdas that refer to the finished test's locals.
        TfrmJsonView::SetModalRunner({});
        TValueEditorFixture::TearDown();
    }
    // Runs the editor on the field in the form DetectStorage finds, with Act in place
    // of the user.
    void Edit(const char *FieldName, std::function<int(TfrmJsonView &)> Act)
    {
        // DetectStorage may overwrite this through its reference. Its answer is not checked here,
        // so a test can also open a value that is not recognised as JSON.
        TJsonFieldStorage storage = jfText;
        TfrmJsonView::DetectStorage(Field(FieldName), connection, storage);
        TfrmJsonView::SetModalRunner(std::move(Act));
        TfrmJsonView::EditJson(Field(FieldName), connection, storage);
    }
    // Evaluates an SQL expression on the bundled library and returns its bytes as hex. Expected
    // JSONB thus comes from SQLite itself and not from the editor under test. A failed query gives
    // an empty string.
    static QString BundledHex(const QString &SQL)
    {
        SQLiteOracle bundled(SQLiteOracle::Source::Bundled);
        const std::optional<SQLiteOracle::Value> value = bundled.Query(QStringLiteral("select hex(%1)").arg(SQL));
        return value ? value->Text : QString();
    }
};

// ---- JSONTestSuite

struct TCorpusCase
{
    QString Name;
    QString Input;
};

// Returns an empty list when the script cannot be opened; the caller's check of the case count
// turns that into a failure.
std::vector<TCorpusCase> JsonTestSuiteCases()
{
    QFile file(BuildTreePath(JSON_TEST_SUITE_DIR "/parsing.js"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray script = file.readAll();
    // The module exports one array literal, written as JSON.
    const QByteArray array = script.mid(script.indexOf('['));
    std::vector<TCorpusCase> cases;
    for (const QJsonValue entry : QJsonDocument::fromJson(array).array()) {
        const QJsonObject object = entry.toObject();
        cases.push_back({object.value(QLatin1String("name")).toString(), object.value(QLatin1String("input")).toString()});
    }
    return cases;
}

// The text as an SQL expression: a quoted string, with char(0) for each NUL.
QString JsonCorpusLiteral(const QString &Text)
{
    // A NUL inside a quoted literal would end the statement early. The text is split there, so a,
    // NUL, b becomes 'a' || char(0) || 'b', and single quotes are doubled. Empty text gives one
    // empty literal.
    QStringList parts;
    for (QString part : Text.split(QChar(0)))
        parts << u'\'' + part.replace(u'\'', QStringLiteral("''")) + u'\'';
    return parts.join(QStringLiteral(" || char(0) || "));
}

// The parameter is the library the connection loads, so the whole corpus runs once on each.
class JsonViewCorpusTest : public JsonViewTest, public testing::WithParamInterface<TLibrary>
{
};

TEST_P(JsonViewCorpusTest, VerdictIsTheLibrarysJsonValid)
{
    Open(QStringLiteral("create table t(u text);"), GetParam());
    // The oracle uses the same library as the connection, since the verdict has to match that
    // library's own json_valid.
    SQLiteOracle oracle(GetParam() == TLibrary::Bundled ? SQLiteOracle::Source::Bundled : SQLiteOracle::Source::Debian);
    const std::vector<TCorpusCase> cases = JsonTestSuiteCases();
    // Without a fixed count, a missing or cut-off corpus would leave the loop with nothing to do
    // and the test would pass.
    ASSERT_EQ(cases.size(), 318u);
    int formatted = 0;
    for (const TCorpusCase &c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        const std::optional<SQLiteOracle::Value> valid =
            oracle.Query(QStringLiteral("select json_valid(%1)").arg(JsonCorpusLiteral(c.Input)));
        ASSERT_TRUE(valid) << oracle.LastError().toStdString();
        const QString verdict = TfrmJsonView::ValidityText(connection, c.Input);
        // Empty input has no verdict in the editor, although json_valid does not accept it.
        if (c.Input.isEmpty())
            EXPECT_EQ(verdict, QString());
        else
            EXPECT_EQ(verdict, valid->Integer ? QStringLiteral("Valid JSON") : QStringLiteral("Not valid JSON"));
        // Input that is not valid has no minified form to compare, so it ends at the verdict.
        if (!valid->Integer)
            continue;
        // Indenting changes the layout only: both minify to the same text.
        const QString indented = Jorv::SQLite3::FormatJsonText(c.Input, 2);
        const std::optional<SQLiteOracle::Value> before =
            oracle.Query(QStringLiteral("select json(%1)").arg(JsonCorpusLiteral(c.Input)));
        const std::optional<SQLiteOracle::Value> after =
            oracle.Query(QStringLiteral("select json(%1)").arg(JsonCorpusLiteral(indented)));
        ASSERT_TRUE(before && after);
        EXPECT_EQ(after->Text, before->Text) << indented.toStdString();
        ++formatted;
    }
    // A floor for the cases that got as far as the formatter, so that skipping nearly all of them
    // cannot pass unnoticed.
    EXPECT_GT(formatted, 90);
}

INSTANTIATE_TEST_SUITE_P(Libraries, JsonViewCorpusTest, testing::Values(TLibrary::Bundled, TLibrary::Debian),
                         [](const testing::TestParamInfo<TLibrary> &info) {
                             return std::string(info.param == TLibrary::Bundled ? "Bundled" : "Debian");
                         });

// ---- what the cell holds

struct TStorageCase
{
    const char *Name;
    const char *Column;
    const char *Value; // SQL of the value; JSONB literals come from the bundled library
    // What DetectStorage returns: whether the value is taken as JSON. A NULL BLOB counts too.
    bool Detected;
    // Not the same as Detected: the plain word in a text column is not detected as JSON but can
    // still be edited.
    bool Editable;
    // Compared just for rows that are detected; in the others it is a filler.
    TJsonFieldStorage Storage;
};

class JsonViewStorageTest : public JsonViewTest, public testing::WithParamInterface<TStorageCase>
{
};

TEST_P(JsonViewStorageTest, DetectAndCanEditOnTheBundledLibrary)
{
    const TStorageCase &c = GetParam();
    QString value = QString::fromLatin1(c.Value);
    // A jsonb(...) value is evaluated on the bundled library and inserted as a hex literal, so the
    // shell that makes the file need not know the function.
    if (value.startsWith(QLatin1String("jsonb(")))
        value = QStringLiteral("x'%1'").arg(BundledHex(value));
    Open(QStringLiteral("create table t(u text, b blob, n integer); insert into t(%1) values (%2);")
             .arg(QString::fromLatin1(c.Column), value));
    // Starts as jfBinary, so a detected jfText row passes only if DetectStorage really sets it.
    TJsonFieldStorage storage = jfBinary;
    EXPECT_EQ(TfrmJsonView::DetectStorage(Field(c.Column), connection, storage), c.Detected);
    if (c.Detected) {
        EXPECT_EQ(storage, c.Storage);
    }
    // CanEdit takes the same storage variable and may set it, so it runs after the check of
    // DetectStorage's result.
    EXPECT_EQ(TfrmJsonView::CanEdit(Field(c.Column), connection, storage), c.Editable);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, JsonViewStorageTest,
    testing::Values(TStorageCase{"PlainWordInText", "u", "'word'", false, true, jfText},
                    TStorageCase{"ObjectInText", "u", "'{\"a\":1}'", true, true, jfText},
                    TStorageCase{"NullBlob", "b", "null", true, true, jfBinary},
                    TStorageCase{"JsonbBlob", "b", "jsonb('[1,2]')", true, true, jfBinary},
                    TStorageCase{"JsonTextInBlob", "b", "cast('{\"a\":1}' as blob)", true, true, jfText},
                    TStorageCase{"BytesInBlob", "b", "x'00FF10'", false, false, jfText},
                    TStorageCase{"Integer", "n", "5", false, false, jfText}),
    [](const testing::TestParamInfo<TStorageCase> &info) { return std::string(info.param.Name); });

// ---- writing back on the bundled library

TEST_F(JsonViewTest, TypedJsonInANullBlobIsStoredAsTheLibrarysJsonb)
{
    Open(QStringLiteral("create table t(u text, b blob); insert into t(b) values (null);"));
    QString storagePanel;
    Edit("b", [&](TfrmJsonView &Form) {
        storagePanel = Form.StatusText(3);
        Form.SynMemo()->setText(QStringLiteral("[1,2]"));
        // Confirm does the work of the OK button and leaves its outcome in result(), which the
        // runner hands on as the modal result.
        Form.Confirm();
        return Form.result();
    });
    EXPECT_EQ(storagePanel, QStringLiteral("Stored as JSONB"));
    // Compares type and bytes together: the same JSON stored as text would fail on both parts.
    EXPECT_EQ(Stored(QStringLiteral("select typeof(b) || '|' || hex(b) from t")),
              QStringLiteral("blob|") + BundledHex(QStringLiteral("jsonb('[1,2]')")));
}

// JSONB carries no layout, so the editor shows text it indented itself. Confirming that untouched
// text must not count as a change, although it differs from the stored bytes.
TEST_F(JsonViewTest, JsonbOpensIndentedAndUnchangedWritesNothing)
{
    const QString hex = BundledHex(QStringLiteral("jsonb('{\"a\":[1,2],\"e\":{}}')"));
    Open(QStringLiteral("create table t(u text, b blob); insert into t(b) values (x'%1');").arg(hex));
    QString shown;
    Edit("b", [&](TfrmJsonView &Form) {
        shown = Form.SynMemo()->text();
        Form.Confirm();
        return Form.result();
    });
    // Two spaces per level and CRLF line ends. The array is opened out with one element per line,
    // while the empty object stays on one line as {}.
    EXPECT_EQ(shown, QStringLiteral("{\r\n  \"a\": [\r\n    1,\r\n    2\r\n  ],\r\n  \"e\": {}\r\n}"));
    EXPECT_EQ(dataSet->State(), Jorv::System::dsBrowse);
    EXPECT_EQ(Stored(QStringLiteral("select hex(b) from t")), hex);
}

TEST_F(JsonViewTest, InvalidTextKeepsTheWindowOpenWithTheWarning)
{
    Open(QStringLiteral("create table t(u text, b blob); insert into t(u) values ('[1]');"));
    CatchMessages();
    // Starts at -1, so the 0 expected below shows both that the runner ran and that Confirm set no
    // result.
    int firstResult = -1;
    Edit("u", [&](TfrmJsonView &Form) {
        // An unquoted key is legal in JSON5 but not in strict JSON, so this also shows that the
        // editor asks for the strict form.
        Form.SynMemo()->setText(QStringLiteral("{a:1}"));
        Form.Confirm();
        firstResult = Form.result();
        Form.FormatText();
        return int(Jorv::UI::mrCancel);
    });
    EXPECT_EQ(firstResult, 0) << "the window stays open";
    // Confirm and FormatText each warn once, and with the same text.
    ASSERT_EQ(messages.size(), 2) << "OK and Format both warn";
    EXPECT_TRUE(messages[0].startsWith(QLatin1String("This is not valid JSON, so SQLite would not store it as JSON.")));
    EXPECT_EQ(messages[1], messages[0]);
    EXPECT_EQ(Stored(QStringLiteral("select u from t")), QStringLiteral("[1]"));
}

struct TJsonWriteCase
{
    const char *Name;
    const char *Column;
    const char *Value;
    // Changes the editor's text the way a user would; the test itself calls Confirm afterwards.
    std::function<void(TfrmJsonView &)> Act; // before OK
    // hex of NULL is an empty string, so a NULL cell reads null| with nothing after the bar.
    const char *Expected;                    // typeof|hex after the post
};

class JsonViewWriteTest : public JsonViewTest, public testing::WithParamInterface<TJsonWriteCase>
{
};

// Each case goes the whole way: the shell stores the value, Act changes it in the editor, Confirm
// writes it, and the shell reads type and bytes back.
TEST_P(JsonViewWriteTest, StoresWhatTheShellReads)
{
    const TJsonWriteCase &c = GetParam();
    QString value = QString::fromLatin1(c.Value);
    if (value.startsWith(QLatin1String("jsonb(")))
        value = QStringLiteral("x'%1'").arg(BundledHex(value));
    Open(QStringLiteral("create table t(u text, b blob); insert into t(%1) values (%2);")
             .arg(QString::fromLatin1(c.Column), value));
    Edit(c.Column, [&](TfrmJsonView &Form) {
        c.Act(Form);
        Form.Confirm();
        return Form.result();
    });
    EXPECT_EQ(Stored(QStringLiteral("select typeof(%1) || '|' || hex(%1) from t").arg(QString::fromLatin1(c.Column))),
              QString::fromLatin1(c.Expected));
}

// The line break cases start from values that use lone line feeds. Pasting [1,CRLF3] into such a
// value must store 5B312C 0A 335D, with no 0D, so an edit does not change the value's own kind of
// line end. Blank text becomes NULL for both text and JSONB.
INSTANTIATE_TEST_SUITE_P(
    Cells, JsonViewWriteTest,
    testing::Values(
        TJsonWriteCase{"BlankTextIsNull", "u", "'[1]'", [](TfrmJsonView &F) { F.SynMemo()->setText(QStringLiteral("  \n ")); },
                       "null|"},
        TJsonWriteCase{"BlankJsonbIsNull", "b", "jsonb('[1]')", [](TfrmJsonView &F) { F.SynMemo()->clear(); }, "null|"},
        // {"a":1,<LF>"b":2} formatted: five lines, each ended by a lone line feed.
        TJsonWriteCase{"FormattedLineFeedText", "u", "'{\"a\":1,' || char(10) || '\"b\":2}'",
                       [](TfrmJsonView &F) { F.FormatText(); }, "text|7B0A20202261223A20312C0A20202262223A20320A7D"},
        TJsonWriteCase{"PastedCrLfBecomesTheValuesLineFeed", "u", "'[1,' || char(10) || '2]'",
                       [](TfrmJsonView &F) { F.SynMemo()->setText(QStringLiteral("[1,\r\n3]")); }, "text|5B312C0A335D"},
        // Through the BLOB field's string setter: the text's bytes, still a BLOB.
        TJsonWriteCase{"JsonTextInBlobIsWrittenAsItsString", "b", "cast('{\"a\":1}' as blob)",
                       [](TfrmJsonView &F) { F.SynMemo()->setText(QStringLiteral("{\"a\":2}")); }, "blob|7B2261223A327D"}),
    [](const testing::TestParamInfo<TJsonWriteCase> &info) { return std::string(info.param.Name); });

// ---- the grid's edit button

struct TRouteCase
{
    const char *Name;
    const char *Column;
    const char *Value;
    // Names the editor and, for JSON, the storage it was opened with. The words are set by the
    // runners in the test.
    const char *Opened; // "text", "json text" or "json binary"
};

class ValueEditorRouteTest : public JsonViewTest, public testing::WithParamInterface<TRouteCase>
{
};

// Shows a real grid on the one-row table, selects the cell and clicks its edit button. The
// replaced runners note which editor came up and cancel at once, so the test does not wait on a
// modal window.
TEST_P(ValueEditorRouteTest, EditButtonOpensTheEditorOfTheValue)
{
    const TRouteCase &c = GetParam();
    QString value = QString::fromLatin1(c.Value);
    if (value.startsWith(QLatin1String("jsonb(")))
        value = QStringLiteral("x'%1'").arg(BundledHex(value));
    Open(QStringLiteral("create table t(u text, b blob); insert into t(%1) values (%2);")
             .arg(QString::fromLatin1(c.Column), value));
    // Declared before the grid so that it is destroyed after it; the grid keeps a pointer to the
    // source.
    Jorv::System::TDataSource source;
    source.SetDataSet(dataSet.get());
    TSQLiteDBGrid grid;
    grid.SetMetadataList(&list);
    grid.SetDataSource(&source);
    grid.resize(400, 200);
    grid.show();
    // Several rounds, because handling show and layout events can post further ones. The grid
    // should be settled before a cell is made current.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    grid.ProcessMessageLoop();
    // The columns follow the order of create table: u is 0 and b is 1.
    const int column = qstrcmp(c.Column, "u") == 0 ? 0 : 1;
    grid.View()->setCurrentIndex(grid.DataController()->index(0, column));
    // The view's current cell and the grid's selected field are set to the same column, so the
    // edit button cannot act on a different one.
    grid.SetSelectedField(Field(c.Column));
    // Stays empty if neither editor opens, which matches no expected value.
    QString opened;
    TfrmJsonView::SetModalRunner([&](TfrmJsonView &Form) {
        opened = Form.Storage() == jfBinary ? QStringLiteral("json binary") : QStringLiteral("json text");
        return int(Jorv::UI::mrCancel);
    });
    TfrmMemoView::SetModalRunner([&](TfrmMemoView &) {
        opened = QStringLiteral("text");
        return int(Jorv::UI::mrCancel);
    });
    grid.EditButtonClick();
    // JsonViewTest::TearDown resets the JSON form's runner. This one is cleared here because its
    // lambda refers to the local opened.
    TfrmMemoView::SetModalRunner({});
    EXPECT_EQ(opened, QString::fromLatin1(c.Opened));
}

// A NULL in the text column goes to the plain text editor, and JSON text kept in a BLOB opens the
// JSON editor as text, not as JSONB.
INSTANTIATE_TEST_SUITE_P(
    Cells, ValueEditorRouteTest,
    testing::Values(TRouteCase{"PlainText", "u", "'word'", "text"},
                    TRouteCase{"NullText", "u", "null", "text"},
                    TRouteCase{"JsonText", "u", "'[1,{\"a\":null}]'", "json text"},
                    TRouteCase{"JsonbBlob", "b", "jsonb('{\"a\":1}')", "json binary"},
                    TRouteCase{"JsonTextInBlob", "b", "cast('[1]' as blob)", "json text"}),
    [](const testing::TestParamInfo<TRouteCase> &info) { return std::string(info.param.Name); });

// ---- a library older than JSONB

TEST_F(JsonViewTest, DebiansLibraryNeitherReadsNorWritesJsonb)
{
    // Made by the bundled library, since the one under test has no JSONB function.
    const QString hex = BundledHex(QStringLiteral("jsonb('[1,2]')"));
    Open(QStringLiteral("create table t(u text, b blob); insert into t(u, b) values ('[1,2]', x'%1');"
                        "insert into t(u, b) values ('word', null);")
             .arg(hex),
         TLibrary::Debian);
    TJsonFieldStorage storage = jfText;
    // The first row holds real JSONB, which this library cannot turn into text, so editing is
    // refused. Checking plain JSON text still works, as the next two lines show.
    EXPECT_FALSE(TfrmJsonView::CanEdit(Field("b"), connection, storage));
    EXPECT_EQ(TfrmJsonView::ValidityText(connection, QStringLiteral("[1,2]")), QStringLiteral("Valid JSON"));
    EXPECT_EQ(TfrmJsonView::ValidityText(connection, QStringLiteral("word")), QStringLiteral("Not valid JSON"));

    // On to the row whose BLOB is NULL. There is nothing to decode, so it can be edited as binary
    // even here, and the missing JSONB support shows up at the write.
    dataSet->Next();
    ASSERT_TRUE(TfrmJsonView::CanEdit(Field("b"), connection, storage));
    ASSERT_EQ(storage, jfBinary);
    CatchMessages();
    QString validity;
    TfrmJsonView::SetModalRunner([&](TfrmJsonView &Form) {
        Form.SynMemo()->setText(QStringLiteral("[1,2]"));
        QCoreApplication::processEvents(); // the status follows the change
        validity = Form.StatusText(4);
        Form.Confirm();
        return Form.result();
    });
    TfrmJsonView::EditJson(Field("b"), connection, storage);
    EXPECT_EQ(validity, QStringLiteral("Valid JSON"));
    // The text is valid JSON, so this single message is about the library and not about the text.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QLatin1String("JSONB needs SQLite 3.45 or later.")));
    // The refused write must not leave the dataset in edit mode, and the cell keeps its NULL.
    EXPECT_EQ(dataSet->State(), Jorv::System::dsBrowse);
    EXPECT_EQ(Stored(QStringLiteral("select count(*) from t where b is null")), QStringLiteral("1"));
}

} // namespace
