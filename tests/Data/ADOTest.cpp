// Other databases through unixODBC, with Debian's SQLite driver over files that the
// sqlite3 shell made: the shell's pragmas are the oracle of the schema model, and its
// reading of the file the oracle of what a transaction left.

#include "ODBCTestSupport.h"
#include "QtPrinters.h"

#include "Data/ADO/ADO.h"
#include "Data/ADO/Database.h"
#include "Data/ADO/Metadata.h"
#include "Data/DbCommon/TypeMapping.h"
#include "System/Platform/DateTime.h"

#include <sql.h>
#include <sqlext.h>

using namespace Jorv;
using namespace Jorv::ADO;

namespace {

// Gives each test its own SQLite file, filled by the shell, and an open ODBC connection to it. The
// order of the members matters: SourceFile is computed from Folder, and Db comes last so that it
// is destroyed before the folder and its file are removed.
class ADOSQLiteSource : public testing::Test
{
protected:
    QTemporaryDir Folder;
    QString SourceFile = Folder.filePath(QStringLiteral("src.db"));
    std::unique_ptr<TADODatabase> Db;

    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so no test meets a null Db.
        if (!ODBCTestSupport::SQLiteDriverInstalled())
            GTEST_SKIP() << "Debian's SQLite ODBC driver (libsqliteodbc) is not installed";
        // The shell fills the file before the connection opens. The schema covers a unique index
        // with a descending column, a two-column primary key, a view, and the tables a"b and x]y
        // whose names contain quote characters. The second order is null from total onwards.
        ODBCTestSupport::Cli(SourceFile, QStringLiteral(
                            "create table orders(id integer primary key, customer text not null, total real, "
                            "note varchar(40), picture blob, placed date);"
                            "create unique index orders_customer on orders(customer, placed desc);"
                            "create index orders_total on orders(total);"
                            "create table lines(order_id integer not null, line int not null, qty int, "
                            "primary key(order_id, line));"
                            "create table \"a\"\"b\"(v text); insert into \"a\"\"b\" values ('quote'), ('twice');"
                            "create table \"x]y\"(w text); insert into \"x]y\" values ('bracket');"
                            "create view v_orders as select id from orders;"
                            "insert into orders values (1, 'Ann', 12.5, 'first', x'00ff10', '2024-02-29'),"
                            " (2, 'Bob', null, null, null, null);"));
        Db = std::make_unique<TADODatabase>();
        Db->Connection()->SetConnectionString(ODBCTestSupport::SQLiteConnectionString(SourceFile));
        Db->SetConnected(true);
    }
};

// Returns the columns as "name:notnull" in declaration order, for example
// "order_id:1,line:1,qty:0" for lines. The table name is placed inside a single-quoted literal, so
// the caller must already have doubled any single quote in it.
QString PragmaColumns(const QString &File, const QString &Table)
{
    return ODBCTestSupport::Cli(File, QStringLiteral("select group_concat(name || ':' || \"notnull\", ',') from "
                                    "(select * from pragma_table_xinfo('%1') order by cid)")
                         .arg(Table));
}

// Builds the same "name:notnull" text from the model, so that the two sides can be compared as
// plain strings.
QString ModelColumns(const DbCommon::TBaseTableInfo &Table)
{
    QStringList parts;
    for (qsizetype i = 0; i < Table.Fields()->Count(); ++i) {
        const DbCommon::TBaseFieldInfo &field = *(*Table.Fields())[i];
        parts << field.FieldName() + u':' + (field.NotNull() ? u'1' : u'0');
    }
    return parts.join(u',');
}

// "name:unique:col col" per index, by name.
QString PragmaIndexes(const QString &File, const QString &Table)
{
    return ODBCTestSupport::Cli(File, QStringLiteral("select group_concat(d, ';') from (select l.name || ':' || l.\"unique\" || ':' || "
                                    "(select group_concat(x.name, ' ') from (select name from pragma_index_xinfo(l.name) "
                                    "where key = 1 order by seqno) x) d from pragma_index_list('%1') l order by l.name)")
                         .arg(Table));
}

QString ModelIndexes(const DbCommon::TBaseTableInfo &Table, const QString &Skip)
{
    QStringList parts;
    for (qsizetype i = 0; i < Table.Indexes()->Count(); ++i) {
        const DbCommon::TBaseIndexInfo &index = *(*Table.Indexes())[i];
        if (index.IndexName() == Skip)
            continue;
        QStringList columns;
        for (qsizetype c = 0; c < index.IndexFields()->Count(); ++c)
            columns << (*index.IndexFields())[c]->FieldName();
        parts << index.IndexName() + u':' + (index.Options().testFlag(System::ixUnique) ? u'1' : u'0') + u':'
                     + columns.join(u' ');
    }
    // The oracle orders by index name, while the model keeps its own order, so the parts are
    // sorted before joining.
    parts.sort();
    return parts.join(u';');
}

} // namespace

TEST_F(ADOSQLiteSource, ModelMatchesTheShellsPragmas)
{
    TADOMetadata model;
    DbCommon::TDLTypeMappings mappings;
    DbCommon::AddSQLiteTypeMappings(mappings);
    model.SetTypeMappings(&mappings);
    model.SetDatabase(Db.get());
    model.Refresh();

    QStringList names;
    for (qsizetype i = 0; i < model.Tables()->Count(); ++i)
        names << (*model.Tables())[i]->TableName();
    // Views never; the shell's order of the catalogue.
    EXPECT_EQ(names.join(u','), ODBCTestSupport::Cli(SourceFile, QStringLiteral("select group_concat(name, ',') from (select name from "
                                                              "sqlite_schema where type = 'table' order by rowid)")));
    // The names matched the catalogue above, order included, so this loop covers every table in
    // the file, those with quote characters in their names too.
    for (qsizetype i = 0; i < model.Tables()->Count(); ++i) {
        const auto &table = static_cast<const TADOTableInfo &>(*(*model.Tables())[i]);
        const QString name = table.TableName();
        SCOPED_TRACE(name.toStdString());
        const QString sqlName = QString(name).replace(u'\'', QStringLiteral("''"));
        EXPECT_EQ(ModelColumns(table), PragmaColumns(SourceFile, sqlName));
        // The driver lists an INTEGER PRIMARY KEY, which SQLite keeps as the row id and
        // not in an index, as sqlite_autoindex_0.
        EXPECT_EQ(ModelIndexes(table, QStringLiteral("sqlite_autoindex_0")), PragmaIndexes(SourceFile, sqlName));
    }

    DbCommon::TBaseTableInfo *orders = nullptr;
    ASSERT_TRUE(model.FindTable(QStringLiteral("orders"), orders));
    QStringList types;
    // A declared length is kept in the full type: varchar(40) becomes TEXT(40), while a plain text
    // column stays TEXT.
    for (qsizetype i = 0; i < orders->Fields()->Count(); ++i)
        types << (*orders->Fields())[i]->FullSQLType();
    EXPECT_EQ(types.join(u','), QStringLiteral("INTEGER,TEXT,REAL,TEXT(40),BLOB,DATE"));
    // The driver reports no DESC: both columns read ASC.
    const DbCommon::TBaseIndexInfo *primary = nullptr;
    QStringList orders_customer;
    for (qsizetype i = 0; i < orders->Indexes()->Count(); ++i) {
        const DbCommon::TBaseIndexInfo *index = (*orders->Indexes())[i];
        // The primary key is found by its option flag and not by its name, so the name check below
        // is a separate statement about the driver.
        if (index->Options().testFlag(System::ixPrimary))
            primary = index;
        if (index->IndexName() == QStringLiteral("orders_customer"))
            for (qsizetype c = 0; c < index->IndexFields()->Count(); ++c)
                orders_customer << (*index->IndexFields())[c]->SortOrder();
    }
    ASSERT_TRUE(primary);
    EXPECT_EQ(primary->IndexName(), QStringLiteral("sqlite_autoindex_0"));
    EXPECT_EQ(orders_customer.join(u','), QStringLiteral("ASC,ASC"));

    // A refresh after the source lost a table drops it and keeps the other objects.
    DbCommon::TBaseTableInfo *lines = nullptr;
    ASSERT_TRUE(model.FindTable(QStringLiteral("lines"), lines));
    // The connection is closed while the shell, another process, drops the table, and is opened
    // again before the refresh reads the catalogue.
    Db->SetConnected(false);
    ODBCTestSupport::Cli(SourceFile, QStringLiteral("drop table orders"));
    Db->SetConnected(true);
    model.Refresh();
    DbCommon::TBaseTableInfo *again = nullptr;
    EXPECT_FALSE(model.FindTable(QStringLiteral("orders"), again));
    ASSERT_TRUE(model.FindTable(QStringLiteral("lines"), again));
    // Compares addresses, not contents: the refresh has to keep the existing object for a table
    // that is still there, so that pointers held across a refresh remain valid. The pointer to
    // orders, by contrast, must not be used after it.
    EXPECT_EQ(again, lines);
}

// The cursor moves only forwards, so the checks follow it in order: column facts first, then row
// one, row two, the end, and last the refused step back.
TEST_F(ADOSQLiteSource, RowsArriveWithTheirTypesAndValues)
{
    const std::shared_ptr<DbCommon::IJorvDataSet> rows = Db->OpenTableIntf(QStringLiteral("orders"));
    ASSERT_EQ(rows->GetFieldCount(), 6);
    EXPECT_FALSE(rows->Bof());
    // The six columns have indexes 0 to 5. An index on either side of that range, like an unknown
    // name, gives a null pointer and no exception, so callers must test the result.
    EXPECT_EQ(rows->GetFields(6), nullptr);
    EXPECT_EQ(rows->GetFields(-1), nullptr);
    EXPECT_EQ(rows->FieldByName(QStringLiteral("nothing")), nullptr);
    const std::shared_ptr<DbCommon::IJorvField> customer = rows->FieldByName(QStringLiteral("CUSTOMER"));
    ASSERT_TRUE(customer);
    // The lookup ignores case, but the field reports the spelling of the source.
    EXPECT_EQ(customer->GetFieldName(), QStringLiteral("customer"));
    // The column is declared not null, yet the field of the result set reports it as not required.
    // The constraint is visible in the schema model only.
    EXPECT_FALSE(customer->GetRequired());
    EXPECT_EQ(rows->GetFields(0)->GetDataType(), System::ftInteger);
    EXPECT_EQ(rows->GetFields(2)->GetDataType(), System::ftFloat);
    EXPECT_EQ(rows->GetFields(4)->GetDataType(), System::ftBytes);
    EXPECT_EQ(rows->GetFields(5)->GetDataType(), System::ftDate);

    // Allowed here because no row has been left yet; after the cursor has moved on, the same call
    // throws.
    rows->First();
    EXPECT_EQ(customer->GetAsVariant().ToQVariant().toString(), QStringLiteral("Ann"));
    EXPECT_EQ(rows->GetFields(0)->GetAsVariant().ToQVariant().toLongLong(), 1);
    EXPECT_DOUBLE_EQ(rows->GetFields(2)->GetAsVariant().ToQVariant().toDouble(), 12.5);
    EXPECT_EQ(rows->GetFields(4)->GetAsVariant().AsBytes(), QByteArray::fromHex("00ff10"));
    System::TDateTimeParts date = System::DecodeDateTime(rows->GetFields(5)->GetAsVariant().AsDateTime());
    // Packs the date into one number: 2024 * 10000 + 2 * 100 + 29 = 20240229, so one comparison
    // covers year, month and day.
    EXPECT_EQ(date.Year * 10000 + date.Month * 100 + date.Day, 20240229);
    rows->Next();
    EXPECT_FALSE(rows->Eof());
    // Columns 2 to 5 are total, note, picture and placed, all null in Bob's row. This covers null
    // for a number, a text, a blob and a date.
    for (int i = 2; i < 6; ++i)
        EXPECT_TRUE(rows->GetFields(i)->GetAsVariant().IsNull()) << i;
    // Standing on the last row is not yet the end; Eof turns true only with the Next that steps
    // past it.
    rows->Next();
    EXPECT_TRUE(rows->Eof());
    // Forward only: back to the first row is refused with a reason.
    EXPECT_THROW(rows->First(), EODBCError);
    EXPECT_EQ(Db->GetRecordCount(QStringLiteral("orders")), 2);
}

// Quote characters inside a name are doubled, so that the name stays one name.
TEST_F(ADOSQLiteSource, NamesWithQuoteCharactersAreReadWhole)
{
    // The names are given as quoted identifiers, in which a doubled quote stands for one: "a""b"
    // means the table a"b. Opening and counting must both undo that and quote the name again.
    for (const auto &[name, first, count] :
         {std::tuple{QStringLiteral("\"a\"\"b\""), QStringLiteral("quote"), 2}, {QStringLiteral("\"x]y\""), QStringLiteral("bracket"), 1}}) {
        SCOPED_TRACE(name.toStdString());
        const std::shared_ptr<DbCommon::IJorvDataSet> rows = Db->OpenTableIntf(name);
        ASSERT_FALSE(rows->Eof());
        EXPECT_EQ(rows->GetFields(0)->GetAsVariant().ToQVariant().toString(), first);
        EXPECT_EQ(Db->GetRecordCount(name), count);
        // Still the first style, which shows that the name was accepted at once and no fallback to
        // another style took place.
        EXPECT_EQ(Db->QuoteChars(), QStringLiteral("\"\""));
    }
    // QuoteName takes a bare name, wraps it in the current style and doubles its closing
    // character: a"b becomes "a""b", and in the bracket style x]y becomes [x]]y].
    EXPECT_EQ(Db->QuoteName(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
    Db->SwitchQuoteChars();
    EXPECT_EQ(Db->QuoteName(QStringLiteral("x]y")), QStringLiteral("[x]]y]"));
    Db->SwitchQuoteChars();
    // QuoteTableName takes a qualified name that may already be quoted. It splits at the dot,
    // removes the old quotes and quotes each part anew, so the back quote inside t`u is doubled.
    EXPECT_EQ(Db->QuoteTableName(QStringLiteral("s.\"t`u\"")), QStringLiteral("`s`.`t``u`"));
    // The third switch closes the circle: double quotes, brackets, back quotes and double quotes
    // again.
    Db->SwitchQuoteChars();
    EXPECT_EQ(Db->QuoteChars(), QStringLiteral("\"\""));
}

TEST_F(ADOSQLiteSource, AMissingTableFailsThreeTimesAndTheNextTableStillOpens)
{
    // The catch block checks the message, which has to name the table. Without an exception,
    // ADD_FAILURE records the failure and lets the remaining checks run.
    try {
        Db->OpenTableIntf(QStringLiteral("missing"));
        ADD_FAILURE() << "a missing table opened";
    } catch (const EODBCError &error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("missing"))) << error.Message().toStdString();
    }
    // Each failed attempt moves on to the next style, and the last one tried stays set, since no
    // attempt succeeded.
    EXPECT_EQ(Db->QuoteChars(), QStringLiteral("``"));
    // Unlike opening, counting a missing table does not throw but gives 0, so a count of 0 does
    // not prove that the table exists.
    EXPECT_EQ(Db->GetRecordCount(QStringLiteral("missing")), 0);
    const std::shared_ptr<DbCommon::IJorvDataSet> rows = Db->OpenTableIntf(QStringLiteral("\"x]y\""));
    EXPECT_FALSE(rows->Eof());
}

// The shell serves as a second reader of the file: being another process, it sees only what was
// committed.
TEST_F(ADOSQLiteSource, TransactionsEndAsAskedAndCountOneLevel)
{
    TADOConnection &connection = *Db->Connection();
    // A commit without an open transaction must be harmless and leave the level at 0, not take it
    // to -1.
    connection.CommitTrans();
    EXPECT_EQ(connection.TransactionLevel(), 0);
    // The return value is the new nesting level.
    EXPECT_EQ(connection.BeginTrans(), 1);
    EXPECT_TRUE(Db->InTransaction());
    Db->ExecuteCommand(QStringLiteral("insert into lines values (1, 1, 5)"));
    Db->Rollback();
    EXPECT_FALSE(Db->InTransaction());
    Db->BeginTransaction();
    Db->ExecuteCommand(QStringLiteral("insert into lines values (1, 2, 7)"));
    Db->Commit();
    EXPECT_EQ(ODBCTestSupport::Cli(SourceFile, QStringLiteral("select group_concat(line || '=' || qty) from lines")), QStringLiteral("2=7"));
    // After a transaction autocommit is back on.
    Db->ExecuteCommand(QStringLiteral("insert into lines values (1, 3, 9)"));
    EXPECT_EQ(ODBCTestSupport::Cli(SourceFile, QStringLiteral("select count(*) from lines")), QStringLiteral("2"));
}

// Needs no installed driver: the connection string names one that does not exist, and the error
// text has to carry that name so that the user can see what is wrong.
TEST(ADOConnection, AFailedConnectStaysClosedAndSaysWhy)
{
    ODBCTestSupport::ConfigFolder();
    TADODatabase db;
    db.Connection()->SetConnectionString(QStringLiteral("DRIVER={No Such Driver};Database=x"));
    try {
        db.SetConnected(true);
        ADD_FAILURE() << "connected";
    } catch (const EODBCError &error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("No Such Driver"))) << error.Message().toStdString();
    }
    EXPECT_FALSE(db.GetConnected());
    // Counting on a closed database gives 0 and does not throw.
    EXPECT_EQ(db.GetRecordCount(QStringLiteral("t")), 0);
}

namespace {

// One row of the type table. Name becomes the suffix of the test's name, so it must be unique and
// consist of letters, digits and underscores.
struct TAdoTypeCase
{
    const char *Name;
    int SQLType;
    int Precision;
    int Scale;
    System::TFieldType Expected;
};

class ADOTypeMapping : public testing::TestWithParam<TAdoTypeCase>
{};

} // namespace

// Calls the mapping function directly, so these cases run without a driver or a database.
TEST_P(ADOTypeMapping, MapsTheSQLType)
{
    const TAdoTypeCase &c = GetParam();
    EXPECT_EQ(AdoTypeToFieldType(c.SQLType, c.Precision, c.Scale), c.Expected);
}

// The first three cases mark the limits of ftBCD: 19 digits with 4 decimals still fit, while 20
// digits, or 5 decimals with only 10 digits, are enough for ftFMTBcd. A type code that the
// function does not know gives ftUnknown instead of an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, ADOTypeMapping,
    testing::Values(TAdoTypeCase{"Decimal19_4", SQL_DECIMAL, 19, 4, System::ftBCD},
                    TAdoTypeCase{"Numeric20_0", SQL_NUMERIC, 20, 0, System::ftFMTBcd},
                    TAdoTypeCase{"Numeric10_5", SQL_NUMERIC, 10, 5, System::ftFMTBcd},
                    // Precision counts as a byte: 276 is 20.
                    TAdoTypeCase{"NumericPrecisionAsByte", SQL_NUMERIC, 276, 0, System::ftFMTBcd},
                    TAdoTypeCase{"TinyInt", SQL_TINYINT, 0, 0, System::ftSmallint},
                    TAdoTypeCase{"BigInt", SQL_BIGINT, 0, 0, System::ftLargeint},
                    TAdoTypeCase{"Real", SQL_REAL, 0, 0, System::ftFloat},
                    TAdoTypeCase{"Timestamp", SQL_TYPE_TIMESTAMP, 0, 0, System::ftDateTime},
                    TAdoTypeCase{"WideVarChar", SQL_WVARCHAR, 0, 0, System::ftWideString},
                    TAdoTypeCase{"WideLongVarChar", SQL_WLONGVARCHAR, 0, 0, System::ftWideMemo},
                    TAdoTypeCase{"LongVarBinary", SQL_LONGVARBINARY, 0, 0, System::ftBlob},
                    TAdoTypeCase{"Guid", SQL_GUID, 0, 0, System::ftGuid},
                    TAdoTypeCase{"Bit", SQL_BIT, 0, 0, System::ftBoolean},
                    TAdoTypeCase{"Unknown", 12345, 0, 0, System::ftUnknown}),
    [](const testing::TestParamInfo<TAdoTypeCase> &info) { return std::string(info.param.Name); });
