// The column records of a prepared statement and the field definitions made from them:
// unique names, declared types mapped to field types, fields made before opening, and
// the required and generated columns of a table dataset.
#include "DatabaseStructureTestSupport.h"
#include "DatabaseTestSupport.h"

#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/Fields.h"

using namespace Jorv;
using namespace Jorv::SQLite3;
using namespace DatabaseTestSupport;
using namespace DatabaseStructureTestSupport;
using namespace Qt::StringLiterals;

namespace {

// Follows a SELECT from its prepared statement to field records, and from there to the definitions
// placed in a dataset, and compares both stages with expected values. The shell makes one fixture
// file on first use; the tests only read it, each through a connection of its own, so their order
// does not matter. FieldDefsRecords and FieldDefsInitialize stand for the two stages and share the
// same steps: create a handle, prepare it, ask the connection. What is required by the table
// itself is judged by the shell's answer, not the connection's.
const QString &FieldDefsFixture()
{
    // Must come before the path, whose initializer uses it. Being static, the folder stays until
    // the process ends, so the returned reference remains usable.
    static QTemporaryDir folder;
    static const QString file = [] {
        const QString path = folder.filePath(QStringLiteral("fielddefs.db"));
        // In table odd the quotes make the whole text, size and trailing word, one declared type;
        // unquoted, SQLite would reject the word after the size. The strict table has the six type
        // names that STRICT allows.
        const auto run = Cli(path, QStringLiteral(
            "create table t(a, b, c);"
            "create table typed(price DECIMAL(10,2), id GUID, name VARCHAR(20) NOT NULL, note TEXT);"
            "create table strict_types(i INT, j INTEGER, r REAL, t TEXT, x ANY, b BLOB) strict;"
            "create table orders(id INTEGER PRIMARY KEY, qty INTEGER NOT NULL, price REAL, "
            "total REAL GENERATED ALWAYS AS (qty * price));"
            "create table odd(x \"VARCHAR(20) UTF8\");"));
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        return path;
    }();
    return file;
}

// Each call opens a new connection, so a test may close its own without disturbing others.
std::unique_ptr<TDLSQLiteDatabase> FieldDefsConnection()
{
    auto db = NewConnection(FieldDefsFixture());
    db->Open();
    return db;
}

// The handle ends with the call and the records are returned by value. With a dataset given,
// fields already made in it take part in the result; without one, only the statement counts.
TFieldRecordArray FieldDefsRecords(TDLSQLiteDatabase &Db, const QString &SQL,
                                   System::TDataSet *DataSet = nullptr)
{
    const std::unique_ptr<TSQLHandle> handle = Db.CreateSQLHandle(SQL);
    Db.Prepare(*handle);
    TFieldRecordArray records;
    Db.GetFieldRecs(DataSet, *handle, records);
    return records;
}

// The statement is prepared but never stepped: definitions come from its columns, not from rows.
void FieldDefsInitialize(TDLSQLiteDatabase &Db, const QString &SQL, System::TDataSet &DataSet)
{
    const std::unique_ptr<TSQLHandle> handle = Db.CreateSQLHandle(SQL);
    Db.Prepare(*handle);
    Db.InitializeFieldDefs(*handle, DataSet);
}

// Casting to a reference throws if the definition is of another class. The result is valid only
// while the dataset keeps that definition.
const TSQLiteFieldDef &FieldDefsItem(System::TDataSet &DataSet, int Index)
{
    return dynamic_cast<const TSQLiteFieldDef &>(*DataSet.FieldDefs()[Index]);
}

TEST(DatabaseFieldDefs, NamesAreMadeUniqueWithoutRegardToCase)
{
    const auto db = FieldDefsConnection();
    struct TCase
    {
        const char *SQL;
        QStringList Names;
        QStringList Original;
    };
    // In the first row the third column collides with "a" despite its case; "A_1" would collide
    // with "a_1", so it becomes "A_2" in its own spelling. In the second row "a_1" is already
    // taken by an alias, so the last column gets "a_2". The original names stay without suffixes.
    const TCase cases[] = {
        {"select a, a, a as A from t", {u"a"_s, u"a_1"_s, u"A_2"_s}, {u"a"_s, u"a"_s, u"A"_s}},
        {"select a, a as a_1, a from t", {u"a"_s, u"a_1"_s, u"a_2"_s}, {u"a"_s, u"a_1"_s, u"a"_s}},
        {"select 1 + 1, a as \"x y\" from t", {u"1 + 1"_s, u"x y"_s}, {u"1 + 1"_s, u"x y"_s}},
    };
    for (const TCase &c : cases) {
        QStringList names;
        QStringList original;
        for (const TFieldRecord &record : FieldDefsRecords(*db, QString::fromLatin1(c.SQL))) {
            names.append(record.FieldName);
            original.append(record.OriginalFieldName);
        }
        EXPECT_EQ(names, c.Names) << c.SQL;
        EXPECT_EQ(original, c.Original) << c.SQL;
    }
}

// The record and the definition can differ in type and size, so each has its own expected columns.
// Precision and scale pass through unchanged and are listed once.
TEST(DatabaseFieldDefs, DeclaredTypesGiveTypesSizesAndScales)
{
    const auto db = FieldDefsConnection();
    struct TCase
    {
        const char *SQL;
        const char *FullSQLType;
        // The declared type without its size part: "DECIMAL(10,2)" gives "DECIMAL". An expression
        // such as 1+1 has no declared type, so both texts are empty and it is treated as text.
        const char *SQLType;
        System::TFieldType Type;
        int Size;
        int Precision;
        // -1 means that no scale was declared, which keeps it apart from a declared scale of 0.
        int Scale;
        // Text without a size is a wide string in the record but a memo in the definition;
        // VARCHAR(20) stays a string of 20.
        System::TFieldType DefType;
        // For DECIMAL(10,2) the record's size of 10 becomes 0 here, the 10 living on as precision.
        // A GUID gets 38: 32 hex digits, 4 hyphens and 2 braces.
        int DefSize;
    };
    using namespace System::FieldTypes;
    const TCase cases[] = {
        {"select 1+1", "", "", ftWideString, 0, 0, -1, ftWideMemo, 0},
        {"select price from typed", "DECIMAL(10,2)", "DECIMAL", ftFloat, 10, 10, 2, ftFloat, 0},
        {"select id from typed", "GUID", "GUID", ftGuid, 0, 0, -1, ftGuid, 38},
        {"select name from typed", "VARCHAR(20)", "VARCHAR", ftWideString, 20, 20, -1, ftWideString, 20},
        {"select note from typed", "TEXT", "TEXT", ftWideString, 0, 0, -1, ftWideMemo, 0},
        {"select i from strict_types", "INT", "INT", ftLargeint, 0, 0, -1, ftLargeint, 0},
        {"select j from strict_types", "INTEGER", "INTEGER", ftLargeint, 0, 0, -1, ftLargeint, 0},
        {"select r from strict_types", "REAL", "REAL", ftFloat, 0, 0, -1, ftFloat, 0},
        {"select t from strict_types", "TEXT", "TEXT", ftWideString, 0, 0, -1, ftWideMemo, 0},
        {"select x from strict_types", "ANY", "ANY", ftWideString, 0, 0, -1, ftWideMemo, 0},
        {"select b from strict_types", "BLOB", "BLOB", ftBlob, 0, 0, -1, ftBlob, 0},
    };
    for (const TCase &c : cases) {
        const QString sql = QString::fromLatin1(c.SQL);
        const TFieldRecordArray records = FieldDefsRecords(*db, sql);
        // Must stop the test, as first() on an empty list is not allowed.
        ASSERT_EQ(records.size(), 1) << c.SQL;
        const TFieldRecord &r = records.first();
        EXPECT_EQ(r.FullSQLType, QString::fromLatin1(c.FullSQLType)) << c.SQL;
        EXPECT_EQ(r.SQLType, QString::fromLatin1(c.SQLType)) << c.SQL;
        EXPECT_EQ(r.DataType, c.Type) << c.SQL;
        EXPECT_EQ(r.Size, c.Size) << c.SQL;
        EXPECT_EQ(r.Precision, c.Precision) << c.SQL;
        EXPECT_EQ(r.Scale, c.Scale) << c.SQL;
        EXPECT_FALSE(r.Generated) << c.SQL;

        // A new dataset for each case, so no definition from an earlier one can be counted.
        TClosedDataSet dataSet;
        FieldDefsInitialize(*db, sql, dataSet);
        ASSERT_EQ(dataSet.FieldDefs().Count(), 1);
        const TSQLiteFieldDef &def = FieldDefsItem(dataSet, 0);
        EXPECT_EQ(def.DataType(), c.DefType) << c.SQL;
        EXPECT_EQ(def.Size(), c.DefSize) << c.SQL;
        EXPECT_EQ(def.Precision(), c.Precision) << c.SQL;
        EXPECT_EQ(def.Scale(), c.Scale) << c.SQL;
        EXPECT_EQ(def.FullSQLType(), r.FullSQLType) << c.SQL;
        EXPECT_EQ(def.SQLType(), r.SQLType) << c.SQL;
        EXPECT_EQ(def.OriginalFieldName(), r.OriginalFieldName) << c.SQL;
    }
}

TEST(DatabaseFieldDefs, AFieldMadeBeforeOpeningKeepsItsType)
{
    const auto db = FieldDefsConnection();
    TClosedDataSet dataSet;
    // Named in capitals on purpose of the check: the column is "price", and the two must be
    // matched without regard to case.
    auto *price = dataSet.AddField<TScaledCurrencyField>(u"PRICE"_s);
    // Scale 4 and precision 12 differ from the declared 2 and 10, so the records show whose values
    // won.
    price->Scale = 4;
    price->SetPrecision(12);
    const TFieldRecordArray records = FieldDefsRecords(*db, u"select price, name from typed"_s,
                                                       &dataSet);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].DataType, System::ftCurrency);
    EXPECT_EQ(records[0].Scale, 4);
    EXPECT_EQ(records[0].Precision, 12);
    EXPECT_EQ(records[0].Size, 0);
    EXPECT_EQ(records[0].FullSQLType, u"DECIMAL(10,2)");
    // The full declared text is still reported, but its short name is left empty and the size
    // stays 0 for a column whose field already exists.
    EXPECT_TRUE(records[0].SQLType.isEmpty());
    // The other column still follows its declared type.
    EXPECT_EQ(records[1].DataType, System::ftWideString);
    EXPECT_EQ(records[1].Size, 20);
}

TEST(DatabaseFieldDefs, ATableDatasetMarksRequiredAndGeneratedColumns)
{
    const auto db = FieldDefsConnection();
    // This dataset carries the name of its table, which is what lets the columns be compared with
    // the table's own.
    TClosedTableDataSet table(u"orders"_s);
    // The star includes the generated column total, and rowid is added in front, so both kinds of
    // column that cannot be written as ordinary ones are present.
    FieldDefsInitialize(*db, u"select rowid as rowid, * from orders"_s, table);
    QStringList readOnly;
    QStringList required;
    for (int i = 0; i < table.FieldDefs().Count(); ++i) {
        const System::TFieldDef &def = *table.FieldDefs()[i];
        if (def.Attributes().testFlag(System::faReadonly))
            readOnly.append(def.Name());
        if (def.Required())
            required.append(def.Name());
    }
    // The rowid and the generated column are not in the table's column list; judged by
    // the shell's table_info, which lists exactly the columns a row is written by.
    const auto run = Cli(FieldDefsFixture(), u"select name from pragma_table_info('orders') "
                                             u"where \"notnull\" = 1;"_s);
    EXPECT_EQ(readOnly, (QStringList{u"rowid"_s, u"total"_s}));
    // Only qty qualifies: id is a primary key but is not declared NOT NULL, and table_info reports
    // it so.
    EXPECT_EQ(required, run.Output.split(u'\n', Qt::SkipEmptyParts));

    // Any other dataset marks nothing generated.
    TClosedDataSet query;
    FieldDefsInitialize(*db, u"select rowid as rowid, * from orders"_s, query);
    for (int i = 0; i < query.FieldDefs().Count(); ++i)
        EXPECT_FALSE(query.FieldDefs()[i]->Attributes().testFlag(System::faReadonly));
}

// The SQL dataset's fields of a result of one table are required where the table's
// column is NOT NULL, as the shell's table_info says; a result of two tables, which an
// outer join may fill with NULLs, marks none.
TEST(DatabaseFieldDefs, TheFieldsOfAResultOfOneTableAreRequiredWhereItsColumnsAreNotNull)
{
    const auto db = FieldDefsConnection();
    const auto shell = Cli(FieldDefsFixture(), u"select name from pragma_table_info('orders') where \"notnull\" = 1;"
                                               u"select name from pragma_table_info('typed') where \"notnull\" = 1;"_s);
    ASSERT_EQ(shell.ExitCode, 0);
    const QStringList expected = shell.Output.split(u'\n', Qt::SkipEmptyParts);
    // Ties the literal names used below to the shell's answer; if the fixture changes, the test
    // stops here.
    ASSERT_EQ(expected, (QStringList{u"qty"_s, u"name"_s}));
    // Opens a new dataset for each query and lists only visible fields, under the names they have
    // in the result.
    const auto requiredOf = [&](const QString &SQL) {
        TDLSQLDataSet dataSet;
        dataSet.SetDatabase(db.get());
        dataSet.SetSQLStr(SQL);
        dataSet.Open();
        QStringList required;
        for (int i = 0; i < dataSet.FieldCount(); ++i)
            if (dataSet.Fields()[i]->Required() && dataSet.Fields()[i]->Visible())
                required.append(dataSet.Fields()[i]->FieldName());
        return required;
    };
    EXPECT_EQ(requiredOf(u"select * from orders"_s), QStringList{u"qty"_s});
    // The alias shows that the constraint is found through the column's origin, while the field is
    // reported as "n".
    EXPECT_EQ(requiredOf(u"select note, name as n from main.typed"_s), QStringList{u"n"_s});
    // "on 0" matches nothing, so the join would fill all columns of typed with NULL. Even qty,
    // which the join cannot make NULL, goes unmarked. The table is empty, so the decision rests on
    // the statement and not on rows.
    EXPECT_EQ(requiredOf(u"select * from orders left join typed on 0"_s), QStringList());
}

TEST(DatabaseFieldDefs, FailuresPassOut)
{
    const auto db = FieldDefsConnection();
    // Starts with one stale record, so the later count of 2 also shows that the list is replaced
    // and not extended.
    TFieldRecordArray records{TFieldRecord()};
    EXPECT_TRUE(DriverTestSupport::RaisedBy([&] {
                    db->GetFieldsFromSQL(u"select nosuch from t"_s, records);
                }).Message().contains(u"no such column"));
    // Only the first statement is described: its columns a and b make 2, and the second statement
    // adds none.
    db->GetFieldsFromSQL(u"select a, b from t; select 1"_s, records);
    EXPECT_EQ(records.size(), 2);
    try {
        // Reading the size of "VARCHAR(20) UTF8" must raise an error, not yield 20 with the rest
        // ignored.
        db->GetFieldsFromSQL(u"select x from odd"_s, records);
        ADD_FAILURE() << "a size followed by a word was read";
    } catch (const System::Exception &e) {
        EXPECT_EQ(e.Message(), u"Error reading field size");
    }

    // The platform's plain definitions cannot hold what SQLite says of a column.
    struct TPlainFieldDefsDataSet : System::TDataSet
    {
        using System::TDataSet::TDataSet;
        System::TRecBuf AllocRecBuf() override { return nullptr; }
        void FreeRecBuf(System::TRecBuf &) override {}
        System::TGetResult GetRecord(System::TRecBuf, System::TGetMode, bool) override
        {
            return System::grEOF;
        }
        void InternalOpen() override {}
        void InternalClose() override {}
        bool IsCursorOpen() const override { return false; }
        void InternalFirst() override {}
        void InternalLast() override {}
        // Leaves the definitions to the base class, so they are not of the SQLite class that
        // InitializeFieldDefs needs.
        void InternalInitFieldDefs() override {}
    } plain;
    EXPECT_THROW(FieldDefsInitialize(*db, u"select a from t"_s, plain), System::EInvalidCast);

    // Comes last because everything above needs the open connection. "select 1" uses no table, so
    // only the missing connection can fail it.
    db->Close();
    EXPECT_EQ(DriverTestSupport::RaisedBy([&] { db->GetFieldsFromSQL(u"select 1"_s, records); })
                  .Message(),
              u"Database not connected.");
}

TEST(DatabaseFieldDefs, EmptyStringOptionsMeanMemos)
{
    TDLSQLiteDatabase db;
    // An empty set is not kept as given but stored as soUseMemo. The connection is never opened,
    // so the option needs neither file nor driver.
    db.SetStringOptions({});
    EXPECT_EQ(db.StringOptions(), TStringOptions(soUseMemo));
    // A set that is not empty replaces the old one whole; soUseMemo does not linger beside it.
    db.SetStringOptions(soUseDefaultSize);
    EXPECT_EQ(db.StringOptions(), TStringOptions(soUseDefaultSize));
}

} // namespace
