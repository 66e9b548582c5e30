/*
 * Checks the program's own field classes: which class each field type gets, how texts, memos,
 * floats and money are stored and shown, and whether the SQL literals made from fields read back
 * as the stored values. Registration of the classes happens once before the tests, and the tests'
 * datasets rely on it to create fields of those classes. Most tests add fields to a list-store
 * dataset, open it, append a row and read the fields back, some of them after a post. The last
 * test uses SQLite both as the source of a row and as the judge of the literals.
 */
#include "QtPrinters.h"

#include "DLFieldsTestSupport.h"
#include "Data/Blobs.h"
#include "Data/DateTime.h"
#include "Data/FieldClasses.h"
#include "Data/FloatField.h"
#include "Data/SQLLiterals.h"
#include "Data/SQLite3/DataTypesStorage.h"
#include "DatabaseTestSupport.h"
#include "Data/WideStringField.h"
#include "System/Platform/NumberText.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>

using namespace DLFieldsTest;
using namespace Qt::StringLiterals;

namespace {

// The program registers its field classes at start-up; so does this test program,
// before any test runs, for every dataset the tests make.
class DLFieldsClassesEnvironment : public testing::Environment
{
public:
    void SetUp() override { RegisterDataSetFieldClasses(); }
};

// Initialised before main runs, which is early enough for GoogleTest to call its SetUp ahead of
// the tests. GoogleTest owns the object and deletes it, so nothing here may do so.
[[maybe_unused]] testing::Environment *const dlFieldsEnvironment =
    testing::AddGlobalTestEnvironment(new DLFieldsClassesEnvironment);

TEST(DLFields, TheProgramsClassesAreTheDefaults)
{
    // Classes are compared by the address of their meta-object, and several types share one class,
    // such as the three blob types. A mismatch prints the type's number, since the loop gives no
    // other hint of which entry failed.
    const std::pair<TFieldType, const QMetaObject *> table[] = {
        {ftBlob, &TDLBlobField::staticMetaObject},
        {ftTypedBinary, &TDLBlobField::staticMetaObject},
        {ftOraBlob, &TDLBlobField::staticMetaObject},
        {ftGraphic, &TDLGraphicField::staticMetaObject},
        {ftMemo, &TDLMemoField::staticMetaObject},
        {ftWideMemo, &TDLWideMemoField::staticMetaObject},
        {ftOraClob, &TDLWideMemoField::staticMetaObject},
        {ftString, &TDLStringField::staticMetaObject},
        {ftWideString, &TDLWideStringField::staticMetaObject},
        {ftFloat, &TDLFloatField::staticMetaObject},
        {ftCurrency, &TDLCurrencyField::staticMetaObject},
        {ftDate, &TDLDateField::staticMetaObject},
        {ftDateTime, &TDLDateTimeField::staticMetaObject},
    };
    for (const auto &[type, expected] : table)
        EXPECT_EQ(DefaultFieldClass(type), expected) << int(type);
    TDLGraphicField graphic;
    EXPECT_EQ(graphic.DataType(), ftGraphic);
}

// ---- strings

class DLFieldsStrings : public testing::TestWithParam<TFieldType>
{
protected:
    // Runs afresh for each test and each type. Fields have to be added before Open, and the
    // declared size of 5 is deliberately smaller than the long text used below.
    void SetUp() override
    {
        Text = DataSet.Add(u"t"_s, GetParam(), 5);
        Other = DataSet.Add(u"n"_s, ftInteger);
        DataSet.Open();
    }

    // Posts the row and reads it back from the store.
    void PostAndReread()
    {
        // Moving to the first and then the last row makes the fields read the posted record and
        // not the buffer that was just edited. Last ends on the appended row, the only one here.
        DataSet.Post();
        DataSet.First();
        DataSet.Last();
    }

    TListDataSet DataSet;
    TField *Text = nullptr;
    TField *Other = nullptr;
};

TEST_P(DLFieldsStrings, ALongTextIsStoredWhole)
{
    DataSet.Append();
    Text->SetAsString(u"0123456789"_s);
    EXPECT_EQ(Text->AsString(), u"0123456789"_s);
    PostAndReread();
    EXPECT_EQ(Text->AsString(), u"0123456789"_s);
    EXPECT_EQ(Text->AsVariant(), Variant(u"0123456789"_s));
    // Ten UTF-16 units take 20 bytes and a terminator 2 more, so 22 is the least that holds the
    // text. The declared size of 5 would give only 12.
    EXPECT_GE(Text->DataSize(), 22);
}

TEST_P(DLFieldsStrings, TextOutsideLatin1SurvivesAPost)
{
    DataSet.Append();
    // The "ü" exists in Latin-1 but the check mark does not, so a detour through 8-bit text would
    // lose it, above all for ftString.
    Text->SetAsString(u"Zür✓"_s);
    PostAndReread();
    EXPECT_EQ(Text->AsString(), u"Zür✓"_s);
}

TEST_P(DLFieldsStrings, TheEmptyTextIsAValue)
{
    DataSet.Append();
    // Writing another field first shows that a row with data still leaves the untouched text Null.
    Other->SetAsInteger(1);
    EXPECT_TRUE(Text->IsNull());
    // Even a null QString counts as a value when it is assigned; only Clear makes the field Null
    // again. Both states have to survive a post, so each is read back from the store.
    Text->SetAsString(QString());
    EXPECT_FALSE(Text->IsNull());
    PostAndReread();
    EXPECT_FALSE(Text->IsNull());
    EXPECT_EQ(Text->AsVariant(), Variant(QString()));
    DataSet.Edit();
    Text->Clear();
    PostAndReread();
    EXPECT_TRUE(Text->IsNull());
    EXPECT_TRUE(Text->AsVariant().IsNull());
}

// Runs each parameterised test once per type. The generator's names become the end of the test
// names, where GoogleTest allows no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Types, DLFieldsStrings, testing::Values(ftString, ftWideString),
                         [](const testing::TestParamInfo<TFieldType> &info) {
                             return info.param == ftString ? "String" : "WideString";
                         });

TEST(DLFields, StringFieldsOfOtherDatasetsKeepThePlatformsRules)
{
    TDLStringField field;
    field.SetSize(5);
    // Without a dataset the data path is the platform's, which needs one.
    EXPECT_THROW(field.SetAsString(u"0123456789"_s), EDatabaseError);
}

// ---- memos

TEST(DLFields, MemosShowTheirWholeTextAndOddBytesAreDropped)
{
    TListDataSet dataSet;
    auto *memo = dataSet.Add(u"m"_s, ftMemo);
    auto *wide = dataSet.Add(u"w"_s, ftWideMemo);
    auto *blob = dataSet.Add(u"b"_s, ftBlob);
    dataSet.Open();
    dataSet.Append();
    EXPECT_TRUE(memo->IsNull());
    EXPECT_TRUE(memo->AsVariant().IsNull());
    EXPECT_EQ(memo->DisplayText(), QString());
    memo->SetAsString(u"line one\nline two"_s);
    EXPECT_EQ(memo->DisplayText(), u"line one\nline two"_s);
    EXPECT_EQ(memo->AsVariant(), Variant(u"line one\nline two"_s));
    const QString units = u"ab"_s;
    // The two UTF-16 units take 4 bytes and the extra one makes 5. Reading them as text uses whole
    // units only, so it gives "ab" and drops the fifth byte.
    QByteArray odd(reinterpret_cast<const char *>(units.utf16()), 4);
    odd.append('\x41');
    wide->SetAsBytes(odd);
    EXPECT_EQ(wide->AsWideString(), u"ab"_s);
    EXPECT_EQ(wide->Text(), u"ab"_s);
    blob->SetAsBytes(odd);
    EXPECT_EQ(blob->AsWideString(), u"ab"_s);
    // The bytes themselves are not shortened: as a variant the blob still gives all 5, so the odd
    // byte is left out only when text is asked for.
    EXPECT_EQ(blob->AsVariant().AsBytes(), odd);
    dataSet.Post();
    blob->DataSet()->Edit();
    blob->Clear();
    EXPECT_TRUE(blob->IsNull());
    EXPECT_TRUE(blob->AsVariant().IsNull());
}

// ---- floats and money

TEST(DLFields, ScalesAreKeptInTheirRanges)
{
    // A new float field reports -1, but setting -1 gives 0, so the initial state cannot be
    // restored through the setter. Values above the precision are cut to it.
    TDLFloatField number;
    EXPECT_EQ(number.Scale(), -1);
    number.SetScale(-1);
    EXPECT_EQ(number.Scale(), 0);
    number.SetScale(40);
    EXPECT_EQ(number.Scale(), number.Precision());
    TDLCurrencyField money;
    // Unlike the float field, the money field keeps a negative scale; only the upper limit is
    // shared.
    money.SetScale(-3);
    EXPECT_EQ(money.Scale(), -3);
    money.SetScale(40);
    EXPECT_EQ(money.Scale(), money.Precision());
    EXPECT_EQ(money.GetScale(), money.Precision());
}

TEST(DLFields, FloatAndMoneyTextsFollowScaleAndFormats)
{
    const TFormatSettings &user = TFormatSettings::User();
    // Expected texts are built with the user's own separator, so the test does not depend on the
    // machine's locale.
    const QString point = QString(user.DecimalSeparator);
    TListDataSet dataSet;
    auto *number = dataSet.Add<TDLFloatField>(u"f"_s, ftFloat);
    auto *money = dataSet.Add<TDLCurrencyField>(u"c"_s, ftCurrency);
    dataSet.Open();
    dataSet.Append();
    EXPECT_EQ(number->DisplayText(), QString());

    number->SetAsFloat(1.5e-7);
    EXPECT_EQ(number->DisplayText(), u"1"_s + point + u"5E-7"_s);
    number->SetScale(2); // at least two exponent digits
    EXPECT_EQ(number->DisplayText(), u"1"_s + point + u"5E-07"_s);
    // A display format takes over from the scale: 0.00000015 shown with three decimals is all
    // zeros. The edit format set next acts on Text, the editing form, separately from DisplayText.
    number->SetDisplayFormat(u"0.000"_s);
    EXPECT_EQ(number->DisplayText(), u"0"_s + point + u"000"_s);
    number->SetEditFormat(u"0.0E+00"_s);
    EXPECT_EQ(number->Text(), u"1"_s + point + u"5E-07"_s);

    money->SetAsFloat(1234.5678);
    // Editing text: fixed with the scale, or the locale's currency decimals.
    EXPECT_EQ(money->Text(), FloatToStrF(1234.5678, ffFixed, 15, user.CurrencyDecimals, user));
    // An explicit scale replaces the locale's decimals in both forms: 1234.5678 rounds to
    // 1234.568. The editing text has no thousands separator, while the display text uses the
    // locale's currency layout.
    money->SetScale(3);
    EXPECT_EQ(money->Text(), u"1234"_s + point + u"568"_s);
    EXPECT_EQ(money->DisplayText(), FloatToStrF(1234.5678, ffCurrency, 15, 3, user));
}

} // namespace

// ---- literals of a row the sqlite3 shell made

namespace {

QString dlFieldsCliLine(const QString &file, const QString &sql)
{
    // A plain expectation is used because GoogleTest's fatal assertions work only in functions
    // that return void.
    const DriverTestSupport::TShellRun run = DatabaseTestSupport::Cli(file, sql);
    EXPECT_EQ(run.ExitCode, 0) << qPrintable(run.Errors);
    return run.Output.trimmed();
}

TEST(DLFields, LiteralsOfARowReadBackAsTheStoredValues)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(u"t.db"_s);
    // Each value tests one hazard: a Null, an apostrophe beside a character outside Latin-1, an
    // integer one past 2^53 in size that a double cannot hold, and a blob with a zero byte and the
    // byte of an apostrophe.
    dlFieldsCliLine(file, u"create table t(n text, s text, i integer, b boolean, d date, x blob);"
                          "insert into t values(null, 'it''s ✓', -9007199254740993, 1, "
                          "'2024-02-29', x'00ff27');"_s);

    // The row as SQLite holds it, into a dataset of the program's fields.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt *row = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "select n, s, i, b, d, x from t", -1, &row, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(row), SQLITE_ROW);
    TListDataSet dataSet;
    const QStringList names = {u"n"_s, u"s"_s, u"i"_s, u"b"_s, u"d"_s, u"x"_s};
    const TFieldType types[] = {ftWideString, ftWideString, ftLargeint, ftBoolean, ftDate, ftBlob};
    for (int i = 0; i < names.size(); ++i)
        dataSet.Add(names[i], types[i], types[i] == ftWideString ? 20 : 0);
    dataSet.Open();
    dataSet.Append();
    // Column numbers follow the select list. Column 0 is skipped on purpose, so n stays Null in
    // the appended row.
    dataSet.FieldByName(u"s"_s)->SetAsString(
        QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(row, 1))));
    dataSet.FieldByName(u"i"_s)->SetAsLargeInt(sqlite3_column_int64(row, 2));
    dataSet.FieldByName(u"b"_s)->SetAsBoolean(sqlite3_column_int(row, 3) != 0);
    TDateTime date = 0;
    ASSERT_TRUE(Jorv::SQLite3::TryTextToDateTime(
        QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(row, 4))),
        Jorv::SQLite3::ntJulianDay, date));
    dataSet.FieldByName(u"d"_s)->SetAsDateTime(date);
    // Takes the length from SQLite because the blob begins with a zero byte. The bytes are copied
    // here, before the statement is finalized and its pointers become invalid.
    dataSet.FieldByName(u"x"_s)->SetAsBytes(
        QByteArray(static_cast<const char *>(sqlite3_column_blob(row, 5)), sqlite3_column_bytes(row, 5)));
    // The statement goes first: sqlite3_close refuses to close a connection that still has an open
    // statement.
    sqlite3_finalize(row);
    sqlite3_close(db);
    dataSet.Post();
    dataSet.First();

    for (const QString &name : names) {
        QString literal;
        ASSERT_TRUE(FieldToSQLLiteral(TFieldSQLLiteral(*dataSet.FieldByName(name)), literal))
            << qPrintable(name);
        // SQLite describes the stored column and then the bare literal in the same way, and the
        // two answers must match. For i that is "integer|-9007199254740993"; typeof also catches a
        // literal that looks right but has become another type.
        const QString stored =
            dlFieldsCliLine(file, u"select typeof(%1), quote(%1) from t"_s.arg(name));
        ASSERT_FALSE(stored.isEmpty());
        EXPECT_EQ(dlFieldsCliLine(file, u"select typeof(%1), quote(%1)"_s.arg(literal)), stored)
            << qPrintable(name) << ": " << qPrintable(literal);
    }
}

} // namespace
