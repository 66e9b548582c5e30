// The value inspector over files the sqlite3 shell made: the report and the storage
// options a cell gets, the read-only cases, and what Apply writes, read back by the
// shell: the class and value stored, the other rows untouched, a row gone meanwhile,
// and a column named [x] beside a column x.
#include "ValueEditorFixture.h"

#include "Controls/Button.h"
#include "Controls/ComboBox.h"
#include "Controls/Labels.h"
#include "Controls/SynMemo.h"
#include "Data/SQLiteOracle.h"
#include "Data/SQLite3/Database.h"
#include "View/ValueInspector.h"

using namespace Stelvane;
using ValueEditorFixture::TValueEditorFixture;

namespace {

// Drives the inspector with no user present. Inspect replaces both the modal loop and the message
// boxes with lambdas, so a test body runs inside the open window, and the shell then reads the
// file to see what was really written. The parameterized fixtures below build on this one.
class ValueInspectorTest : public TValueEditorFixture
{
protected:
    // The runners are static and outlive the test, while their lambdas hold this fixture and
    // locals of Inspect that are gone once it returns. They are cleared before the base class
    // destroys the dataset.
    void TearDown() override
    {
        TfrmValueInspector::SetModalRunner({});
        TfrmValueInspector::SetMessageRunner({});
        TValueEditorFixture::TearDown();
    }
    // Opens SQL over the file Open made, in place of "select * from t".
    void Query(const QString &SQL)
    {
        // Only the query changes; the connection and the file stay as Open left them, so Open has
        // to run first.
        dataSet->Close();
        dataSet->SetSQLStr(SQL);
        dataSet->Open();
    }
    // Runs the inspector on the field with Act in place of the user; every message is
    // kept, and every question answered Yes.
    void Inspect(const char *FieldName, std::function<void(TfrmValueInspector &)> Act)
    {
        // Questions and plain messages land in separate lists, so a test can require that one was
        // asked and the other never shown. Yes to everything means that a write is held back only
        // by the inspector itself.
        TfrmValueInspector::SetMessageRunner([this](const QString &Text, bool Question) {
            (Question ? questions : messages) << Text;
            return Question ? int(Jorv::UI::mrYes) : int(Jorv::UI::mrOk);
        });
        // Stands in for the modal loop: Act plays the user, and the form's own result is handed
        // back as if the window had been closed. Act is captured by reference, which holds because
        // Inspect returns only after the runner has run.
        TfrmValueInspector::SetModalRunner([&](TfrmValueInspector &Form) {
            Act(Form);
            return Form.result();
        });
        TfrmValueInspector::Inspect(Field(FieldName), connection);
    }
    // The items keep the combo's order, so comparing this list checks the order of the options as
    // well as their presence.
    static QStringList ComboItems(TfrmValueInspector &Form)
    {
        QStringList items;
        for (int i = 0; i < Form.StorageCombo()->count(); ++i)
            items << Form.StorageCombo()->itemText(i);
        return items;
    }
    static void Choose(TfrmValueInspector &Form, const QString &Class)
    {
        // Class must be among the options offered at that moment. They depend on the text in the
        // editor, so the text has to be set before this is called.
        Form.StorageCombo()->setCurrentIndex(Form.StorageCombo()->findText(Class));
    }
    // Types Text as the value, stores it as Class and answers the window's result.
    static int Store(TfrmValueInspector &Form, const QString &Text, const QString &Class)
    {
        // The text goes in first because a change of text rebuilds the options: "abc" over a
        // number, for one, drops INTEGER. A class chosen earlier could be lost.
        Form.ValueMemo()->setText(Text);
        Choose(Form, Class);
        Form.Apply();
        // The result is mrOk after a successful write and 0 while the window stays open.
        return Form.result();
    }
    // Evaluates one SQL expression in the bundled library and returns its bytes as hex digits. A
    // query without a result gives a null string, which the caller would turn into x'', an empty
    // blob.
    static QString BundledHex(const QString &SQL)
    {
        SQLiteOracle bundled(SQLiteOracle::Source::Bundled);
        const std::optional<SQLiteOracle::Value> value = bundled.Query(QStringLiteral("select hex(%1)").arg(SQL));
        return value ? value->Text : QString();
    }
    QStringList questions;
};

// The inspector's own formatter builds the expected line, so these tests do not depend on how
// labels are laid out. The line break at the end pins the whole value: a Length of 3 does not
// match one of 30.
QString Line(const char *Label, const QString &Value)
{
    return TfrmValueInspector::ReportLine(QString::fromLatin1(Label), Value) + QStringLiteral("\r\n");
}

// The bytes 0 to Count - 1 as the hex editor shows them: HexPairs(3) is "00 01 02", and
// HexPairs(40) ends in "27". Count must not exceed 256, or a pair would grow to three digits.
QString HexPairs(int Count)
{
    QStringList pairs;
    for (int i = 0; i < Count; ++i)
        pairs << QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper();
    return pairs.join(u' ');
}

// ---- the report and the options

struct TReportCase
{
    const char *Name;
    const char *Table;  // the shell's table t, with its one column c
    const char *Value;  // SQL of c's value; jsonb(...) is made by the bundled library
    // Each is searched for as a substring, so an entry may be a full line or only the start of a
    // longer sentence.
    QStringList Lines;  // lines the report holds
    bool DateSection;
    // The storage combo's complete list, in order.
    QStringList Options;
    const char *Selected;
    // False in every case below: a cell that was only opened has no change to apply.
    bool ApplyOn;
    // QString("") is empty but not null, so the Null case does check that the editor is blank,
    // while QString() skips the check.
    QString Editor;     // the value editor's text; unchecked when null
    bool JsonPanel;
};

class ValueInspectorReportTest : public ValueInspectorTest, public testing::WithParamInterface<TReportCase>
{
};

TEST_P(ValueInspectorReportTest, ReportOptionsAndEditor)
{
    const TReportCase &c = GetParam();
    QString value = QString::fromLatin1(c.Value);
    // The JSONB bytes go into the insert as a blob literal, so the shell that makes the file needs
    // no jsonb function of its own.
    if (value.startsWith(QLatin1String("jsonb(")))
        value = QStringLiteral("x'%1'").arg(BundledHex(value));
    Open(QStringLiteral("%1; insert into t(c) values (%2);").arg(QString::fromLatin1(c.Table), value));
    Inspect("c", [&](TfrmValueInspector &Form) {
        const QString report = Form.ReportText();
        for (const QString &line : c.Lines)
            EXPECT_TRUE(report.contains(line)) << report.toStdString() << "\nlacks " << line.toStdString();
        EXPECT_EQ(report.contains(QStringLiteral("Read as a date")), c.DateSection) << report.toStdString();
        EXPECT_EQ(ComboItems(Form), c.Options);
        EXPECT_EQ(Form.StorageCombo()->currentText(), QString::fromLatin1(c.Selected));
        EXPECT_EQ(Form.ApplyButton()->isEnabled(), c.ApplyOn);
        if (!c.Editor.isNull()) {
            EXPECT_EQ(Form.ValueMemo()->text(), c.Editor);
        }
        Form.show();
        EXPECT_EQ(Form.JsonPanelShown(), c.JsonPanel);
        if (c.JsonPanel) {
            // The stored {"a":1} is binary; the panel shows it decoded and laid out, one member to
            // a line.
            EXPECT_EQ(Form.JsonMemo()->text(), QStringLiteral("{\r\n  \"a\": 1\r\n}"));
        }
        Form.hide();
    });
}

// BLOB is absent although an untyped column allows it: the editor holds "0" or "5" in these cases,
// and a single hex digit is not a whole byte.
const QStringList allOptions {"INTEGER", "REAL", "TEXT", "NULL"};

// The options follow from the text and the column's affinity. In an INTEGER column the text 5
// would be turned back into a number, so TEXT is not offered, while abc cannot be converted and
// stays TEXT. "a<TAB>b" offers BLOB because a and b are two hex digits with only white space
// between them. The report may differ from the editor: it spells out the tab, and it cuts forty
// bytes after 32, where the editor holds them all.
INSTANTIATE_TEST_SUITE_P(
    Cells, ValueInspectorReportTest,
    testing::Values(
        TReportCase{"Null", "create table t(c)", "null",
                    {Line("Contents", "(null - nothing is stored)"), Line("Storage class", "NULL")},
                    false, {"TEXT", "BLOB", "NULL"}, "NULL", false, QString(""), false},
        TReportCase{"Tenth", "create table t(c)", "0.1",
                    {Line("Exact value", "0.1"), Line("Storage class", "REAL"), Line("Affinity", "BLOB")},
                    true, {"REAL", "TEXT", "NULL"}, "REAL", false, QString("0.1"), false},
        TReportCase{"Third", "create table t(c real)", "1.0/3",
                    {Line("Exact value", "0.3333333333333333"), Line("Declared type", "REAL")},
                    true, {"REAL", "NULL"}, "REAL", false, QString(), false},
        TReportCase{"ZeroAsDates", "create table t(c)", "0",
                    {Line("Unix seconds", "1970-01-01 00:00:00.000"),
                     Line("Borland TDateTime", "1899-12-30 00:00:00.000")},
                    true, allOptions, "INTEGER", false, QString("0"), false},
        TReportCase{"Tab", "create table t(c text)", "'a' || char(9) || 'b'",
                    {Line("Contents", "a<TAB>b"), Line("Length", "3")},
                    false, {"TEXT", "BLOB", "NULL"}, "TEXT", false, QString("a\tb"), false},
        TReportCase{"FortyBytes", "create table t(c blob)", "x'000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F2021222324252627'",
                    {Line("First bytes", HexPairs(32) + " ..."), Line("Length", "40")},
                    false, {"TEXT", "BLOB", "NULL"}, "BLOB", false, HexPairs(40), false},
        TReportCase{"Jsonb", "create table t(c blob)", "jsonb('{\"a\":1}')",
                    {Line("Contents", "JSONB")}, false, {"TEXT", "BLOB", "NULL"}, "BLOB", false, QString(), true},
        TReportCase{"FiveUntyped", "create table t(c)", "5", {Line("Allowed", "INTEGER, REAL, TEXT, BLOB, NULL")},
                    true, allOptions, "INTEGER", false, QString("5"), false},
        TReportCase{"FiveInteger", "create table t(c integer)", "5", {Line("Affinity", "INTEGER")},
                    true, {"INTEGER", "NULL"}, "INTEGER", false, QString("5"), false},
        TReportCase{"TextInInteger", "create table t(c integer)", "'abc'",
                    {Line("Storage class", "TEXT"),
                     "Stored as TEXT, in a column declared INTEGER. SQLite allows this"},
                    false, {"TEXT", "NULL"}, "TEXT", false, QString("abc"), false}),
    [](const testing::TestParamInfo<TReportCase> &info) { return std::string(info.param.Name); });

// A STRICT table refuses a value that cannot become the declared type, where an ordinary column
// would keep "abc" as text. With INTEGER ruled out by the letters and TEXT by the table, NULL is
// all that remains.
TEST_F(ValueInspectorTest, LettersInAStrictIntColumnOfferOnlyNull)
{
    Open(QStringLiteral("create table t(c int) strict; insert into t values (5);"));
    Inspect("c", [&](TfrmValueInspector &Form) {
        EXPECT_TRUE(Form.ReportText().contains(Line("Strict", "yes - the declared type is enforced, not preferred")));
        EXPECT_FALSE(Form.ReportText().contains(QStringLiteral("Affinity")));
        EXPECT_EQ(ComboItems(Form), QStringList({"INTEGER", "NULL"}));
        Form.ValueMemo()->setText(QStringLiteral("abc"));
        EXPECT_EQ(ComboItems(Form), QStringList({"NULL"}));
        // The label still speaks of storing, unlike the "Storage class" of a read-only cell: the
        // combo is off only because one option leaves nothing to choose.
        EXPECT_EQ(Form.StorageLabel()->text(), QStringLiteral("Will be stored as"));
        EXPECT_FALSE(Form.StorageCombo()->isEnabled());
    });
}

// "01 0" has three hex digits, since the space does not count, and the last one is half a byte.
// BLOB leaves the list and the selection falls to TEXT.
TEST_F(ValueInspectorTest, AnOddCountOfHexDigitsOffersNoBlob)
{
    Open(QStringLiteral("create table t(c blob); insert into t values (x'0102');"));
    Inspect("c", [&](TfrmValueInspector &Form) {
        Form.ValueMemo()->setText(QStringLiteral("01 0"));
        EXPECT_EQ(ComboItems(Form), QStringList({"TEXT", "NULL"}));
        EXPECT_EQ(Form.StorageCombo()->currentText(), QStringLiteral("TEXT"));
    });
}

// ---- read-only cases

struct TReadOnlyCase
{
    const char *Name;
    const char *Query;
    // Whether the row is put into edit state before the inspector opens.
    bool Editing;
    // The exact text of WhyReadOnly, which must also close the report.
    const char *Reason;
};

class ValueInspectorReadOnlyTest : public ValueInspectorTest, public testing::WithParamInterface<TReadOnlyCase>
{
};

// Tries to write in spite of the refusal, by changing the text and by calling Apply directly, and
// then checks that no question was asked and that the file still holds 5.
TEST_P(ValueInspectorReadOnlyTest, ReasonAndNoWriting)
{
    const TReadOnlyCase &c = GetParam();
    // The rows of t and u share the key 1, so the join yields exactly one row and c is 5 in each
    // of the queries.
    Open(QStringLiteral("create table t(id integer primary key, c); insert into t values (1, 5);"
                        "create table u(k integer primary key, d); insert into u values (1, 'x');"
                        "create view v as select * from t;"));
    Query(QString::fromLatin1(c.Query));
    if (c.Editing)
        dataSet->Edit();
    Inspect("c", [&](TfrmValueInspector &Form) {
        EXPECT_FALSE(Form.CanWrite());
        EXPECT_EQ(Form.WhyReadOnly(), QString::fromLatin1(c.Reason));
        EXPECT_TRUE(Form.ReportText().endsWith(QString::fromLatin1(c.Reason) + QStringLiteral("\r\n")));
        EXPECT_TRUE(Form.ValueMemo()->isReadOnly());
        EXPECT_EQ(Form.StorageLabel()->text(), QStringLiteral("Storage class"));
        EXPECT_FALSE(Form.StorageCombo()->isEnabled());
        // Read-only stops typing, not a call from code. The text now differs from the stored 5, so
        // a disabled Apply button here is due to the read-only state and not to a lack of changes.
        Form.ValueMemo()->setText(QStringLiteral("6"));
        EXPECT_FALSE(Form.ApplyButton()->isEnabled());
        // Called past the disabled button, Apply has to refuse by itself.
        Form.Apply();
    });
    // Drops the pending edit unposted, so that the shell's answer below reflects only what the
    // inspector did.
    if (c.Editing)
        dataSet->Cancel();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(SchemaTreeFixture::Shell(file, QStringLiteral("select c from t")), QStringLiteral("5"));
}

// Shared by the join and the view: v reads a single table, yet it is refused with the same words.
const char *const severalTables = "The query draws on more than one table, or on a view, so there is no single row to "
                                  "update.\r\nThe value can only be read here.";

INSTANTIATE_TEST_SUITE_P(
    Queries, ValueInspectorReadOnlyTest,
    testing::Values(TReadOnlyCase{"Join", "select t.id, t.c, u.d from t, u where u.k = t.id", false, severalTables},
                    TReadOnlyCase{"View", "select * from v", false, severalTables},
                    TReadOnlyCase{"RowBeingEdited", "select * from t", true,
                                  "This row has changes that have not been posted yet, so the value cannot be "
                                  "written from here.\r\nPost or cancel the row first."}),
    [](const testing::TestParamInfo<TReadOnlyCase> &info) { return std::string(info.param.Name); });

// ---- Apply

struct TApplyCase
{
    const char *Name;
    const char *Schema; // table t with columns a, b, c; three rows, c of a = 2 is edited
};

class ValueInspectorApplyTest : public ValueInspectorTest, public testing::WithParamInterface<TApplyCase>
{
protected:
    // Leaves the dataset on the middle row, a = 2. With a neighbour on either side, a write that
    // hit the first row, the last row or all of them would show up in the shell's output.
    void OpenRows()
    {
        Open(QString::fromLatin1(GetParam().Schema)
             + QStringLiteral("; insert into t values (1, 1, 'one'), (2, 2, 'two'), (3, 3, 'three');"));
        // Without the order, "the second row" would not be a fixed one.
        Query(QStringLiteral("select * from t order by a"));
        dataSet->First();
        dataSet->Next();
    }
};

TEST_P(ValueInspectorApplyTest, IntegerStoredInItsRowOnly)
{
    OpenRows();
    int result = 0;
    Inspect("c", [&](TfrmValueInspector &Form) { result = Store(Form, QStringLiteral("42"), QStringLiteral("INTEGER")); });
    EXPECT_EQ(result, Jorv::UI::mrOk);
    ASSERT_EQ(questions.size(), 1);
    // Only the start of the question is compared; what follows the new value is left open.
    EXPECT_TRUE(questions.first().startsWith(QStringLiteral("Store this value as INTEGER?\r\n\r\nThe table will hold:  42")));
    EXPECT_EQ(SchemaTreeFixture::Shell(file, QStringLiteral("select typeof(c), c from t order by a")),
              QStringLiteral("text|one\ninteger|42\ntext|three"));
    EXPECT_EQ(Field("c")->AsString(), QStringLiteral("42")); // the row was read again
}

// The shell deletes the row while the window is open, so the update matches nothing. The inspector
// must say so and stay open, and must not bring the row back.
TEST_P(ValueInspectorApplyTest, ARowDeletedMeanwhileIsReportedAndTheWindowStays)
{
    OpenRows();
    // Starts at -1 so that the 0 expected below can only come from Store, not from a runner that
    // was never called.
    int result = -1;
    Inspect("c", [&](TfrmValueInspector &Form) {
        SchemaTreeFixture::Shell(file, QStringLiteral("delete from t where a = 2"));
        result = Store(Form, QStringLiteral("42"), QStringLiteral("INTEGER"));
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(messages, QStringList({"No row was updated: the row no longer exists or its key changed."}));
    EXPECT_EQ(SchemaTreeFixture::Shell(file, QStringLiteral("select c from t order by a")), QStringLiteral("one\nthree"));
}

// The two ways to find a row again. The first table declares no key, so only SQLite's rowid
// identifies a row, and "select *" does not return it. The second has no rowid, and a and b are
// needed together.
INSTANTIATE_TEST_SUITE_P(
    Tables, ValueInspectorApplyTest,
    testing::Values(TApplyCase{"RowID", "create table t(a, b, c)"},
                    TApplyCase{"WithoutRowIDTwoColumnKey", "create table t(a, b, c, primary key (a, b)) without rowid"}),
    [](const testing::TestParamInfo<TApplyCase> &info) { return std::string(info.param.Name); });

// The editor keeps "5" and only the class changes, which is enough to enable Apply. The column has
// no declared type, so SQLite leaves the text as it is; INTEGER affinity would turn it back into a
// number.
TEST_F(ValueInspectorTest, TheComboAloneStoresTheNumberAsText)
{
    Open(QStringLiteral("create table t(c); insert into t values (5);"));
    Inspect("c", [&](TfrmValueInspector &Form) {
        EXPECT_FALSE(Form.ApplyButton()->isEnabled());
        Choose(Form, QStringLiteral("TEXT"));
        EXPECT_TRUE(Form.ApplyButton()->isEnabled());
        Form.Apply();
    });
    EXPECT_EQ(SchemaTreeFixture::Shell(file, QStringLiteral("select typeof(c), c from t")), QStringLiteral("text|5"));
}

// A null shows as an empty editor, so the text is the same before and after and the class alone
// makes the change. The length of 0 tells the empty string from a null, whose length is null.
TEST_F(ValueInspectorTest, ANullChosenAsTextStoresTheEmptyString)
{
    Open(QStringLiteral("create table t(c); insert into t values (null);"));
    Inspect("c", [&](TfrmValueInspector &Form) {
        Choose(Form, QStringLiteral("TEXT"));
        EXPECT_TRUE(Form.ApplyButton()->isEnabled());
        Form.Apply();
    });
    EXPECT_EQ(SchemaTreeFixture::Shell(file, QStringLiteral("select typeof(c), length(c) from t")), QStringLiteral("text|0"));
}

// The value mixes CR LF and LF, while the editor shows CR LF throughout. Comparing the editor's
// text with the value would report a change nobody made, so the original is kept until the first
// edit.
TEST_F(ValueInspectorTest, MixedLineBreaksStayUntilTheTextIsEdited)
{
    Open(QStringLiteral("create table t(c); insert into t values ('a' || char(13, 10) || 'b' || char(10) || 'c');"));
    Inspect("c", [&](TfrmValueInspector &Form) {
        // Untouched, the text to store is the value itself, whatever the editor shows.
        EXPECT_EQ(Form.ValueMemo()->text(), QStringLiteral("a\r\nb\r\nc"));
        EXPECT_EQ(Form.TextToStore(), QStringLiteral("a\r\nb\nc"));
        EXPECT_FALSE(Form.ApplyButton()->isEnabled());
        Form.ValueMemo()->setText(QStringLiteral("a\r\nb\r\ncd"));
        Form.Apply();
    });
    ASSERT_EQ(questions.size(), 1);
    // After an edit the mixture cannot be restored, so the question warns of it. Both breaks are
    // then stored as 0D0A, the second of which was a lone 0A.
    EXPECT_TRUE(questions.first().endsWith(QStringLiteral("so every line will be stored with the editor's.")));
    EXPECT_EQ(SchemaTreeFixture::Shell(file, QStringLiteral("select hex(c) from t")), QStringLiteral("610D0A620D0A6364"));
}

// With LF as the only kind in the value, the editor's CR LF is turned back on storing, for the
// added line too: 61 0A 62 0A 63. Nothing is lost, so the question does not mention line endings.
TEST_F(ValueInspectorTest, ASingleKindOfLineBreakIsKeptInAnEdit)
{
    Open(QStringLiteral("create table t(c); insert into t values ('a' || char(10) || 'b');"));
    Inspect("c", [&](TfrmValueInspector &Form) { Store(Form, QStringLiteral("a\r\nb\r\nc"), QStringLiteral("TEXT")); });
    ASSERT_EQ(questions.size(), 1);
    EXPECT_FALSE(questions.first().contains(QStringLiteral("line endings")));
    EXPECT_EQ(SchemaTreeFixture::Shell(file, QStringLiteral("select hex(c) from t")), QStringLiteral("610A620A63"));
}

// SQLite reads an unquoted [x] as the quoted name x, so an update that used the field's name as it
// stands would write to the wrong column. Here x must keep 'a' while "[x]" takes 'z'.
TEST_F(ValueInspectorTest, AColumnNamedInBracketsIsNotTheBareColumn)
{
    Open(QStringLiteral("create table t(id integer primary key, x, \"[x]\"); insert into t values (1, 'a', 'b');"));
    Inspect("[x]", [&](TfrmValueInspector &Form) {
        Store(Form, QStringLiteral("z"), QStringLiteral("TEXT"));
    });
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(SchemaTreeFixture::Shell(file, QStringLiteral("select x, \"[x]\" from t")), QStringLiteral("a|z"));
}

// No class is chosen here: once "abc" rules out the numbers, the selection moves from INTEGER to
// TEXT by itself, and Apply stores that. Three hex digits make no whole bytes, so BLOB is not
// offered either.
TEST_F(ValueInspectorTest, LettersOverANumberAreStoredAsText)
{
    Open(QStringLiteral("create table t(c); insert into t values (5);"));
    Inspect("c", [&](TfrmValueInspector &Form) {
        Form.ValueMemo()->setText(QStringLiteral("abc"));
        EXPECT_EQ(ComboItems(Form), QStringList({"TEXT", "NULL"}));
        Form.Apply();
    });
    EXPECT_EQ(SchemaTreeFixture::Shell(file, QStringLiteral("select typeof(c), c from t")), QStringLiteral("text|abc"));
}

} // namespace
