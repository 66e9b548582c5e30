// Binding parameters to statements of the connection. SQLite judges what was bound:
// typeof, quote and hex of the bound value must equal those of the SQL literal that
// stands for the value the program means to store.

#include "QtPrinters.h"

#include "Data/DateTime.h"
#include "Data/SQLite3/DataTypesStorage.h"
#include "DatabaseTestSupport.h"
#include "SQLiteOracle.h"
#include "System/PlatformTestDataSet.h"
#include "System/Platform/Exception.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace Jorv::SQLite3;
using namespace Jorv::System;
using DatabaseTestSupport::NewConnection;

namespace {

// A single arg() call fills all three %1 marks, so one value is seen three ways. The integer 5
// gives "integer|5|35", the text '5' gives "text|'5'|35" and a blob of that byte gives
// "blob|X'35'|35". NULL gives "null|NULL|", which keeps it apart from an empty text.
const QString ParamsProbe = QStringLiteral("typeof(%1) || '|' || quote(%1) || '|' || hex(%1)");

// Gives each test its own folder, database file and open connection. The storage settings are
// shared by the whole process, so tests may change them freely only because the fixture puts them
// back.
class DatabaseParams : public testing::Test
{
protected:
    void SetUp() override
    {
        // Copied before the assertion below can fail: TearDown runs even after a failed SetUp and
        // would otherwise write back settings that were never read.
        Saved = SQLiteStorageSettings();
        const QString file = Dir.filePath(QStringLiteral("params.db"));
        ASSERT_EQ(DatabaseTestSupport::Cli(file, QStringLiteral("create table seed(a)")).ExitCode,
                  0);
        Db = NewConnection(file);
        Db->Open();
    }
    void TearDown() override { SQLiteStorageSettings() = Saved; }

    // What each parameter of SQL became, as the probe sees it, "|"-joined per column.
    QStringList Bound(const QString &SQL, const TParams &Params)
    {
        sqlite3_stmt *stmt = nullptr;
        // PrepareChecked hands the statement back through stmt; from here on this method owns it
        // and must finalize it on both ways out.
        Db->PrepareChecked(SQL, stmt);
        TSQLite3Driver &driver = *Db->SQLite3Driver();
        QStringList row;
        // Binding is expected to raise in several tests. The statement is finalized before the
        // exception goes on, or it would stay open on the connection.
        try {
            Db->BindParamsToStatement(stmt, &Params, SQL);
            // 100 is SQLITE_ROW. A select without a FROM clause yields one row, so a single step
            // is enough.
            EXPECT_EQ(driver.sqlite3_step(stmt), 100);
            // A NULL column comes back as a null pointer and ends up as an empty string. The text
            // is also read up to its first NUL character, so a value holding one has to be judged
            // by its hex.
            for (int i = 0; i < driver.sqlite3_column_count(stmt); ++i)
                row << QString::fromUtf16(
                    static_cast<const char16_t *>(driver.sqlite3_column_text16(stmt, i)));
        } catch (...) {
            driver.sqlite3_finalize(stmt);
            throw;
        }
        driver.sqlite3_finalize(stmt);
        return row;
    }

    // The parameter has no name, so it binds by its position, 1. The probe names ?1 three times,
    // and one parameter serves all three. If no row came back, value(0) gives an empty string and
    // the comparison fails instead of the test crashing.
    QString BoundOne(TFieldType Type, const Variant &Value)
    {
        TParams params;
        TParam *param = params.AddParam();
        param->SetDataType(Type);
        param->SetValue(Value);
        const QStringList row = Bound(QStringLiteral("select ") + ParamsProbe.arg(u"?1"), params);
        return row.value(0);
    }

    // The probe of a literal, by the same library the connection uses.
    static QString Literal(const QString &SQL)
    {
        // A literal the library cannot evaluate yields a text that no probe can produce, so a
        // mistake in an expected value shows up as a mismatch.
        SQLiteOracle oracle(SQLiteOracle::Source::Bundled);
        const auto value = oracle.Query(QStringLiteral("select ") + ParamsProbe.arg(SQL));
        return value ? value->Text : QStringLiteral("<no answer>");
    }

    // Declared before the connection and therefore destroyed after it, so the connection is gone
    // before the folder is removed.
    QTemporaryDir Dir;
    std::unique_ptr<TDLSQLiteDatabase> Db;
    TSQLiteStorageSettings Saved;
};

// One row of the type table: Value is bound as Type and must look to SQLite just like Literal,
// which is SQL source in UTF-8.
struct TParamsTypeCase
{
    TFieldType Type;
    Variant Value;
    const char *Literal;
};

// Sets no storage settings itself: the rows for dates and GUIDs expect the forms that are in force
// when the test starts.
TEST_F(DatabaseParams, EveryTypeBindsTheStoredForm)
{
    // Each part of the moment has a different value, so swapped parts or lost milliseconds show in
    // the result.
    const TDateTime moment = Jorv::System::EncodeDateTime({2024, 1, 2, 3, 4, 5, 6});
    const QUuid guid(QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}"));
    // The unsigned rows use the top of their range, where a signed reading of the same width would
    // turn negative. ftCurrency rounds to four decimals, 1.23456 to 1.2346, and FromScaled(-12345)
    // stands for -1.2345. The GUID blob holds its first three groups with their bytes reversed, so
    // 00112233 becomes 33221100, while the last eight bytes keep their order.
    const TParamsTypeCase cases[] = {
        {ftString, QStringLiteral("Grüße 'x'"), "'Grüße ''x'''"},
        {ftMemo, QStringLiteral(""), "''"},
        {ftFixedChar, QStringLiteral("a\u0000b"), "'a' || char(0) || 'b'"},
        {ftWideString, QStringLiteral("\U0001F600"), "'\U0001F600'"},
        {ftFixedWideChar, QStringLiteral("w"), "'w'"},
        {ftWideMemo, QStringLiteral("m"), "'m'"},
        {ftSmallint, qint16(-7), "-7"},
        {ftInteger, qint32(2147483647), "2147483647"},
        {ftWord, quint16(65535), "65535"},
        {ftAutoInc, 5, "5"},
        {ftLongWord, quint32(4294967295u), "4294967295"},
        {ftShortint, qint8(-128), "-128"},
        {ftByte, quint8(255), "255"},
        {ftLargeint, QStringLiteral("-9223372036854775808"), "-9223372036854775808"},
        {ftBoolean, true, "1"},
        {ftBoolean, false, "0"},
        {ftFloat, 0.1, "0.1"},
        {ftFloat, 1e300, "1e300"},
        {ftCurrency, 1.23456, "1.2346"},
        {ftBCD, 2.5, "2.5"},
        {ftFMTBcd, TCurrency::FromScaled(-12345), "-1.2345"},
        {ftDate, Variant::FromDateTime(moment), "'2024-01-02'"},
        {ftTime, Variant::FromDateTime(moment), "'03:04:05.006'"},
        {ftDateTime, Variant::FromDateTime(moment), "'2024-01-02 03:04:05.006'"},
        {ftBlob, Variant::ByteArray(QByteArray("\x00\xff", 2)), "X'00FF'"},
        {ftVarBytes, Variant::ArrayOf({1, 2, 255}), "X'0102FF'"},
        {ftGraphic, Variant::ByteArray(QByteArray()), "X''"},
        {ftBlob, QStringLiteral(""), "NULL"},
        {ftBlob, QStringLiteral("ab"), "X'6162'"},
        {ftGuid, guid, "X'33221100554477668899AABBCCDDEEFF'"},
        {ftTimeStamp, Variant::Null(), "NULL"},
        {ftInteger, Variant(), "NULL"},
    };
    for (const TParamsTypeCase &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Type) << " " << c.Literal);
        EXPECT_EQ(BoundOne(c.Type, c.Value), Literal(QString::fromUtf8(c.Literal)));
    }
}

TEST_F(DatabaseParams, GuidsBindByTheGuidType)
{
    // Given in lower case on purpose: the text forms below expect upper case, so the binding has
    // to format the GUID anew and not pass the text through.
    const QString text = QStringLiteral("{00112233-4455-6677-8899-aabbccddeeff}");
    const struct
    {
        TGuidType Type;
        const char *Literal;
    } cases[] = {
        {gtBlob, "X'33221100554477668899AABBCCDDEEFF'"},
        {gtText, "'00112233-4455-6677-8899-AABBCCDDEEFF'"},
        {gtTextWithBraces, "'{00112233-4455-6677-8899-AABBCCDDEEFF}'"},
    };
    for (const auto &c : cases) {
        // Read when the value is bound, so the change takes effect on the connection that is
        // already open.
        SQLiteStorageSettings().GuidType = c.Type;
        EXPECT_EQ(BoundOne(ftGuid, text), Literal(QString::fromLatin1(c.Literal)));
    }
    // The setting is still gtTextWithBraces here, so a malformed GUID raises even when the stored
    // form is text.
    EXPECT_THROW(BoundOne(ftGuid, QStringLiteral("00112233")), EConvertError);
}

TEST_F(DatabaseParams, UnsupportedTypesRaiseWithTheTypeName)
{
    // A real value is needed to raise: the type table above binds a Null of this same type as
    // NULL.
    const ESQLiteException e = DriverTestSupport::RaisedBy(
        [&] { BoundOne(ftTimeStamp, Variant::FromDateTime(1.5)); });
    EXPECT_TRUE(e.Message().startsWith(u"Unsupported field type in BindParams: ftTimeStamp"))
        << e.Message().toStdString();
}

TEST_F(DatabaseParams, ItemsFindTheirParametersByNameOrPosition)
{
    // SQLite numbers :id as 2, one past ?1, so the statement has parameters 1 to 5. Nothing binds
    // ?3, because the third item is named :nope; it stays NULL and reads as empty. The bare "?" is
    // the fourth item and fills ?4, and "?5" is the sixth item yet fills ?5 with its value 6.
    TParams params;
    const auto add = [&](const char *name, const Variant &value) {
        TParam *param = params.AddParam();
        param->SetName(QString::fromLatin1(name));
        param->SetDataType(ftLargeint);
        param->SetValue(value);
    };
    add("", 1);       // position 1
    add(":id", 2);    // wherever :id stands
    add(":nope", 3);  // no such parameter: passed over
    add("?", 4);      // its own position, 4
    add("abc", 5);    // no prefix: passed over
    add("?5", 6);
    add("?9", 7);     // beyond the statement's parameters
    const QStringList row = Bound(QStringLiteral("select ?1, :id, ?3, ?4, ?5"), params);
    EXPECT_EQ(row, QStringList({"1", "2", "", "4", "6"}));

    // Three items for two placeholders: the surplus one is passed over without an error.
    TParams positional;
    for (int i = 1; i <= 3; ++i) {
        TParam *param = positional.AddParam();
        param->SetDataType(ftInteger);
        param->SetValue(i);
    }
    EXPECT_EQ(Bound(QStringLiteral("select ?, ?"), positional), QStringList({"1", "2"}));

    // What follows the question mark must be a number, so this name raises instead of being passed
    // over.
    TParams bad;
    bad.AddParam()->SetName(QStringLiteral("?x"));
    EXPECT_THROW(Bound(QStringLiteral("select ?"), bad), EConvertError);
}

TEST_F(DatabaseParams, ParameterNamesOfTheFirstStatement)
{
    // The old entry shows that the list is replaced, not added to.
    QStringList names{QStringLiteral("stale")};
    // The bare ? is parameter 4 and ?7 is parameter 7, which leaves 5 and 6 as gaps. The list
    // still has an entry for each, so the index of a name plus one is its parameter number.
    Db->GetParamNames(QStringLiteral("select :a, @b, $c, ?, ?7; select :other"), names);
    // SQLite names a bare "?" by nothing, and counts ?7 as the seventh parameter.
    EXPECT_EQ(names, QStringList({":a", "@b", "$c", "", "", "", "?7"}));
    // SQL that does not compile empties the list and raises nothing.
    Db->GetParamNames(QStringLiteral("select from"), names);
    EXPECT_TRUE(names.isEmpty());
    TParams params;
    Db->CreateParams(QStringLiteral("select :x, :y"), params);
    ASSERT_EQ(params.Count(), 2);
    EXPECT_EQ(params.Items(1)->Name(), ":y");
    EXPECT_EQ(params.Items(1)->DataType(), ftUnknown);
    // A closed connection cannot prepare the statement; the call then leaves the list empty and
    // raises nothing.
    Db->Close();
    Db->GetParamNames(QStringLiteral("select :a"), names);
    EXPECT_TRUE(names.isEmpty());
}

TEST_F(DatabaseParams, ExecuteBindsThroughTheSameRules)
{
    TParams params;
    TParam *param = params.CreateParam(ftGuid, QStringLiteral(":g"));
    param->SetValue(QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}"));
    // Set after the parameter got its value: the stored form is chosen when the statement is
    // bound.
    SQLiteStorageSettings().GuidType = gtText;
    // The insert can be prepared only once the create has run, so the statements go one after the
    // other, and :g must reach the second one.
    Db->Execute(QStringLiteral("create table t(g); insert into t values (:g)"), params);
    Db->Close();
    const auto run = DatabaseTestSupport::Cli(Dir.filePath(QStringLiteral("params.db")),
                                              QStringLiteral("select typeof(g), g from t"));
    EXPECT_EQ(run.Output.trimmed(), "text|00112233-4455-6677-8899-AABBCCDDEEFF");
}

// --- Parameters filled from fields ------------------------------------------------------

// A dataset that answers for its fields as the SQL dataset does: with the values as
// SQLite stored them.
class TParamsSQLDataSet : public PlatformTest::TTestRowsDataSet, public IDLSQLDataSet
{
public:
    using TTestRowsDataSet::TTestRowsDataSet;
    // Differs from the field's own value "five" in both type and content, so a test can tell which
    // of the two was bound.
    Variant GetActualValue(const TField *) const override { return qint64(5); }
    Variant GetActualOldValue(const TField *) const override { return QStringLiteral("old"); }
};

TEST_F(DatabaseParams, FieldsOfOtherDatasetsBindByTheStorageSettings)
{
    Jorv::Data::RegisterDateTimeFieldClasses();
    const QList<PlatformTest::TTestColumn> columns = {
        {QStringLiteral("dt"), ftDateTime, 0},
        {QStringLiteral("g"), ftGuid, 38},
    };
    const TDateTime moment = Jorv::System::EncodeDateTime({2024, 1, 2, 3, 4, 5, 6});
    // This dataset does not implement IDLSQLDataSet, so its fields have no stored values to offer
    // and are converted by the storage settings.
    PlatformTest::TTestRowsDataSet dataSet(
        columns, {{Variant::FromDateTime(moment),
                   QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}")}});
    dataSet.Open();
    // Builds the parameters anew on each call, so settings changed between calls are taken up.
    const auto bindField = [&](const char *name) {
        TParams params;
        AddFieldValueParams(&dataSet, QString::fromLatin1(name), params);
        return Bound(QStringLiteral("select ") + ParamsProbe.arg(u"?1"), params).value(0);
    };
    // 2440587.5 is the Julian day of the Unix epoch and 86400000 the milliseconds of a day. The
    // product of floating-point numbers may miss the whole number slightly, hence the round before
    // the cast.
    const QString cliMilliSeconds
        = DatabaseTestSupport::Cli(QStringLiteral(":memory:"),
                                   QStringLiteral("select cast(round((julianday('2024-01-02 "
                                                  "03:04:05.006') - 2440587.5) * 86400000) as "
                                                  "integer)"))
              .Output.trimmed();
    // Whole seconds drop the .006 and give 1704164645. The moment is exact to the millisecond, so
    // the microseconds are the milliseconds with three zeros appended.
    const struct
    {
        TTimeType TimeType;
        TNumTimeType NumTimeType;
        QString Literal;
    } dates[] = {
        {ttText, ntJulianDay, QStringLiteral("'2024-01-02 03:04:05.006'")},
        {ttTextISO8601, ntJulianDay, QStringLiteral("'2024-01-02T03:04:05.006'")},
        {ttNumeric, ntJulianDay, QStringLiteral("julianday('2024-01-02 03:04:05.006')")},
        {ttNumeric, ntUnixTimeSec, QStringLiteral("unixepoch('2024-01-02 03:04:05.006')")},
        {ttNumeric, ntUnixTimeMilliSec, cliMilliSeconds},
        {ttNumeric, ntUnixTimeMicroSec, cliMilliSeconds + QStringLiteral("000")},
    };
    for (const auto &c : dates) {
        SCOPED_TRACE(c.Literal.toStdString());
        SQLiteStorageSettings().TimeType = c.TimeType;
        SQLiteStorageSettings().NumTimeType = c.NumTimeType;
        EXPECT_EQ(bindField("dt"), Literal(c.Literal));
    }
    // Pins the shell's arithmetic itself, since two rows of the table take their expected value
    // from it.
    ASSERT_EQ(cliMilliSeconds, "1704164645006");

    SQLiteStorageSettings().GuidType = gtBlob;
    EXPECT_EQ(bindField("g"), Literal(QStringLiteral("X'33221100554477668899AABBCCDDEEFF'")));
    SQLiteStorageSettings().GuidType = gtText;
    EXPECT_EQ(bindField("g"), Literal(QStringLiteral("'00112233-4455-6677-8899-AABBCCDDEEFF'")));
    EXPECT_THROW(bindField("missing"), EDatabaseError);
}

TEST_F(DatabaseParams, FieldsOfTheSQLDatasetBindTheirStoredValues)
{
    TParamsSQLDataSet dataSet({{QStringLiteral("a"), ftWideString, 20}},
                              {{QStringLiteral("five")}});
    dataSet.Open();
    TField *field = dataSet.FieldByName(QStringLiteral("a"));
    TParams params;
    AddFieldValueParams(&dataSet, QStringLiteral("a"), params);
    // The name comes in quotes, as it would stand in SQL, and still finds the field a.
    AddFieldOldValueParams(&dataSet, QStringLiteral("\"a\""), params);
    ASSERT_EQ(params.Count(), 2);
    // The field is declared ftWideString, but the type follows the stored value 5, an integer.
    EXPECT_EQ(params.Items(0)->DataType(), ftLargeint);
    EXPECT_EQ(params.Items(1)->DataType(), ftWideString);
    EXPECT_EQ(Bound(QStringLiteral("select typeof(?1), ?2"), params),
              QStringList({"integer", "old"}));
    EXPECT_FALSE(FieldOriginDiffers(field));
    // The column b of this origin is not the field's name a, which is what makes the origin
    // differ.
    field->SetOrigin(QStringLiteral("t.b"));
    EXPECT_EQ(GetFieldOrigin(field), "t.b");
    EXPECT_TRUE(FieldOriginDiffers(field));
}

TEST(DatabaseParamsValues, TypesOfStoredValuesAndTextsOfConstants)
{
    // Integers of any width here become ftLargeint, and floating-point and currency values
    // ftFloat. The remaining kinds tried, among them Null, dates and booleans, fall back to
    // ftWideString.
    EXPECT_EQ(DataTypeOfVariant(Variant::ByteArray("x")), ftBlob);
    EXPECT_EQ(DataTypeOfVariant(quint8(1)), ftLargeint);
    EXPECT_EQ(DataTypeOfVariant(quint64(1)), ftLargeint);
    EXPECT_EQ(DataTypeOfVariant(1.5f), ftFloat);
    EXPECT_EQ(DataTypeOfVariant(TCurrency::FromScaled(1)), ftFloat);
    for (const Variant &v : {Variant(QStringLiteral("5")), Variant::Null(), Variant(),
                             Variant::FromDateTime(1), Variant(true)})
        EXPECT_EQ(DataTypeOfVariant(v), ftWideString);

    // The constants become text: true reads "-1", 1 shifted left by 40 reads 1099511627776, and
    // the currency scaled by 10000 reads 1.2345.
    const struct
    {
        TVarRec Constant;
        const char *Text;
    } cases[] = {
        {qint32(-5), "-5"},          {qint64(1) << 40, "1099511627776"},
        {true, "-1"},                {false, "0"},
        {'c', "c"},                  {QChar(u'ü'), "ü"},
        {1.5L, "1.5"},               {TCurrency::FromScaled(12345), "1.2345"},
        {"zero", "zero"},            {QByteArray("ansi"), "ansi"},
        {u"wide", "wide"},           {QStringLiteral("text"), "text"},
        {static_cast<const void *>(nullptr), ""}, {static_cast<const QObject *>(nullptr), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VarRecToVariantText(c.Constant).AsString(), QString::fromUtf8(c.Text)) << c.Text;
    // A constant that is already a Variant keeps its own type and is not turned into text.
    EXPECT_EQ(VarRecToVariantText(Variant(qint64(7))).Type(), varInt64);
}

} // namespace
