// Cells of the SQL dataset read as SQLite stored them, judged by the shell's quote() of
// the same stored values.
#include "DatabaseTestSupport.h"

#include "Data/SQLLiterals.h"
#include "Data/SQLite3/DataTypesStorage.h"
#include "Data/SQLite3/SQLDataSet.h"

#include <QTemporaryDir>

using namespace Jorv;
using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;

namespace {

QString ValuesShell(const QString &File, const QString &SQL)
{
    const auto run = Cli(File, SQL);
    EXPECT_EQ(run.ExitCode, 0) << SQL.toStdString() << ": " << run.Errors.toStdString();
    return run.Output.trimmed();
}

// One row whose values do not fit their columns' declared types, or need their stored
// form to be read right: text in an INTEGER column, an integer beyond 2^53 in a DECIMAL
// column, a GUID stored as lower-case text, a Julian day in a DATETIME column, and a
// GUID as a BLOB.
const QString &ValuesFixture()
{
    static QTemporaryDir folder;
    static const QString file = [] {
        const QString path = folder.filePath(QStringLiteral("values.db"));
        ValuesShell(path, QStringLiteral(
                              "create table v(n integer, d decimal, g guid, t datetime, gb guid);"
                              "insert into v values ('abc', 9007199254740993,"
                              " '6f9619ff-8b86-d011-b42d-00c04fc964ff', 2451545.0,"
                              " x'FF1996F6868B11D0B42D00C04FC964FF');"));
        return path;
    }();
    return file;
}

class SQLDataSetValues : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = SQLiteStorageSettings();
        SQLiteStorageSettings().NumTimeType = ntJulianDay;
        m_db = NewConnection(ValuesFixture());
        m_db->Open();
        m_dataSet.SetDatabase(m_db.get());
    }
    void TearDown() override
    {
        m_dataSet.Close();
        SQLiteStorageSettings() = m_saved;
    }

    void OpenOn(const QString &SQL)
    {
        m_dataSet.SetSQLStr(SQL);
        m_dataSet.Open();
        ASSERT_FALSE(m_dataSet.Eof());
    }
    System::TField *Field(const char *Name) { return m_dataSet.FieldByName(QString::fromLatin1(Name)); }

    TSQLiteStorageSettings m_saved;
    std::unique_ptr<TDLSQLiteDatabase> m_db;
    TDLSQLDataSet m_dataSet;
};

} // namespace

// What an exporter writes for a cell must be the value SQLite holds, whatever the
// column's type made of it.
TEST_F(SQLDataSetValues, LiteralsQuoteAsTheStoredValues)
{
    OpenOn(QStringLiteral("select n, d, g, gb from v"));
    for (const char *column : {"n", "d", "g", "gb"}) {
        QString literal;
        ASSERT_TRUE(Data::FieldToSQLLiteral(Data::TFieldSQLLiteral(*Field(column)), literal)) << column;
        EXPECT_EQ(ValuesShell(ValuesFixture(), QStringLiteral("select quote(%1) from v;").arg(literal)),
                  ValuesShell(ValuesFixture(),
                              QStringLiteral("select quote(%1) from v;").arg(QString::fromLatin1(column))))
            << column << ": " << literal.toStdString();
    }
}

TEST_F(SQLDataSetValues, MismatchedValuesRenderAsStored)
{
    OpenOn(QStringLiteral("select n, d, g, t from v"));
    QString text;
    EXPECT_TRUE(m_dataSet.IsSuspiciousValue(Field("n")));
    EXPECT_TRUE(m_dataSet.SuspiciousValueAsSQL(Field("n"), text));
    EXPECT_EQ(text, u"'abc'");
    EXPECT_TRUE(m_dataSet.SuspiciousValueAsText(Field("n"), text));
    EXPECT_EQ(text, u"abc");

    EXPECT_EQ(m_dataSet.GetActualDisplayValue(Field("d")), u"9007199254740993");
    EXPECT_TRUE(m_dataSet.SuspiciousValueAsText(Field("d"), text));
    EXPECT_EQ(text, u"9007199254740993");

    EXPECT_EQ(m_dataSet.GetGUIDFieldAsString(Field("g"), false),
              u"6f9619ff-8b86-d011-b42d-00c04fc964ff");
    EXPECT_EQ(m_dataSet.GetGUIDFieldAsString(Field("g"), true),
              u"'6f9619ff-8b86-d011-b42d-00c04fc964ff'");

    // A number in a date-time column is no mismatch: it shows as the moment.
    EXPECT_FALSE(m_dataSet.IsSuspiciousValue(Field("t")));
    EXPECT_FALSE(m_dataSet.SuspiciousValueAsText(Field("t"), text));
    EXPECT_EQ(m_dataSet.GetActualDisplayValue(Field("t")), u"2000-01-01 12:00:00.000");
}

// A column without a declared type shows integers, reals and BLOBs as stored; its text
// goes through the field like any text.
TEST_F(SQLDataSetValues, ExpressionColumnsRenderByStorageClass)
{
    OpenOn(QStringLiteral("select x'0102' as b, 'txt' as s, 7 as i, null as z from v"));
    QByteArray bytes;
    EXPECT_TRUE(m_dataSet.SuspiciousValueAsBytes(Field("b"), bytes));
    EXPECT_EQ(bytes, QByteArray::fromHex("0102"));
    QString literal;
    EXPECT_TRUE(m_dataSet.SuspiciousValueAsSQL(Field("b"), literal));
    EXPECT_EQ(literal, u"x'0102'");
    EXPECT_FALSE(m_dataSet.RenderFromStorageClass(Field("s")));
    EXPECT_FALSE(m_dataSet.SuspiciousValueAsSQL(Field("s"), literal));
    EXPECT_TRUE(m_dataSet.RenderFromStorageClass(Field("i")));
    EXPECT_FALSE(m_dataSet.SuspiciousValueAsBytes(Field("i"), bytes));
    System::Variant value;
    EXPECT_TRUE(m_dataSet.SuspiciousValueAsVariant(Field("i"), value));
    EXPECT_EQ(value.AsInt64(), 7);
    EXPECT_FALSE(m_dataSet.RenderFromStorageClass(Field("z")));
}
