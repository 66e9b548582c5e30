// Tables of a database read through unixODBC (Debian's SQLite driver over a file the
// sqlite3 shell made) into an open SQLite database, judged by the shell: row counts
// and hashes of every table's columns, and the schema the options asked for.

#include "MigrationTestSupport.h"
#include "ODBCTestSupport.h"
#include "QtPrinters.h"

#include "Data/ADO/Database.h"
#include "Data/ADO/Metadata.h"
#include "Data/DbCommon/BaseMetadata.h"
#include "DataMigration/ADOToSQLiteDb.h"

using namespace Jorv;
using namespace Jorv::DataMigration;
using MigrationTestSupport::TOpenDatabase;
using MigrationTestSupport::Cli;

namespace {

// Columns as SQLite stores them, each of one storage class, so that the copy's
// hash equals the source's; a date column; a table of many rows; names to quote; long
// values.
const char *const ADOSourceSchema = R"(
create table Orders(id integer primary key, customer text not null, total real, note varchar(40),
  picture blob, placed date, extra text);
create index IX_Date on Orders(placed);
insert into Orders values (1, 'Ann', 12.5, 'first', x'00ff10', '2024-02-29', 'x'),
  (2, 'Bob', null, null, null, null, null), (3, 'Cy''s', -0.25, 'multi
line', x'', '1999-12-31', '');
create table lines(order_id integer not null, line int not null, qty int, primary key(order_id, line));
with recursive c(i) as (select 1 union all select i + 1 from c where i < 1234)
  insert into lines select i / 10, i % 10, i * 3 from c;
create table "a""b"(v text); insert into "a""b" values ('quote');
create table "x]y"(w text); insert into "x]y" values ('bracket');
create table longs(t text, b blob);
insert into longs values (replace(printf('%020000d', 0), '0', 'ä') || '€', randomblob(200001)), ('', x'');
)";

// The tests built on this fixture go the same way: SetUp has the shell write the source and
// destination files, OpenSource connects to the source and reads its schema, and Engine ties that
// schema to an open destination. The test then sets options on the engine, runs it, and judges the
// destination file by the shell. Log and Progress gather what the engine reports on the way.
class ADOToSQLiteDbRun : public testing::Test
{
protected:
    // The order of these members matters. The two paths are initialised from Folder, so it must
    // come first. Model is given pointers to Mappings and Source, so it stands after both and is
    // destroyed before them. The directory, destroyed last, goes only after the source connection
    // in it is gone.
    QTemporaryDir Folder;
    QString SourceFile = Folder.filePath(QStringLiteral("src.db"));
    QString DestFile = Folder.filePath(QStringLiteral("dst.db"));
    DbCommon::TDLTypeMappings Mappings;
    std::unique_ptr<ADO::TADODatabase> Source;
    std::unique_ptr<ADO::TADOMetadata> Model;
    QStringList Log;
    QStringList Progress;

    void SetUp() override
    {
        // A skip here returns from SetUp and keeps the test body from running, so no test meets a
        // Source or Model that was never made.
        if (!ODBCTestSupport::SQLiteDriverInstalled())
            GTEST_SKIP() << "Debian's SQLite ODBC driver (libsqliteodbc) is not installed";
        Cli(SourceFile, QString::fromUtf8(ADOSourceSchema));
        // The destination starts with a table of its own, so a run is into a database already in
        // use. None of the source tables exists there yet; a test that wants a clash has to create
        // one.
        Cli(DestFile, QStringLiteral("create table keep(k); insert into keep values (1);"));
    }

    // Extra is SQL for the source file, such as a table rename. It has to run before the
    // connection and the Refresh below, or the model would describe the schema as it was before
    // the change. Source and Model are null until this has been called.
    void OpenSource(const QString &Extra = {})
    {
        if (!Extra.isEmpty())
            Cli(SourceFile, Extra);
        Source = std::make_unique<ADO::TADODatabase>();
        Source->Connection()->SetConnectionString(ODBCTestSupport::SQLiteConnectionString(SourceFile));
        Source->SetConnected(true);
        // The mappings are filled before the model refreshes, so that they are in place when the
        // columns and their types are read.
        DbCommon::AddSQLiteTypeMappings(Mappings);
        Model = std::make_unique<ADO::TADOMetadata>();
        Model->SetTypeMappings(&Mappings);
        Model->SetDatabase(Source.get());
        Model->Refresh();
    }

    // Needs OpenSource first, since it hands over the Model pointer. The engine gets bare pointers
    // to Model and to the database in Dest, so the caller declares Dest before the engine and lets
    // the engine go first. Options are changed on the returned engine, before Execute.
    std::unique_ptr<TADOToSQLiteDb> Engine(TOpenDatabase &Dest)
    {
        auto engine = std::make_unique<TADOToSQLiteDb>();
        engine->InitGlobalOptions();
        engine->SetSourceMetadata(Model.get());
        engine->SetDestDatabase(Dest.Db.get());
        // The detail options are initialised only when both the source metadata and the
        // destination are set; the PostgreSQL test keeps the same order. The option cases change
        // the object list after this call.
        engine->InitDetailOptions();
        engine->OnLog = [this](TDataMigrationService *, const QString &Msg) { Log << Msg; };
        engine->OnTableProgress = [this](TDataMigrationService *, const QString &Table, qint64 Records, qint64 Total) {
            Progress << QStringLiteral("%1 %2/%3").arg(Table).arg(Records).arg(Total);
        };
        return engine;
    }

    // The shell's count and hash of a table's columns, in a fixed order.
    static QString Contents(const QString &File, const QString &Table)
    {
        const QString quoted = QStringLiteral("\"%1\"").arg(QString(Table).replace(u'"', QStringLiteral("\"\"")));
        const int columns = Cli(File, QStringLiteral("select count(*) from pragma_table_info('%1')")
                                          .arg(QString(Table).replace(u'\'', QStringLiteral("''"))))
                                .toInt();
        // Sorting by every column position, "1,2,3" for lines, makes the hash independent of the
        // order in which the rows were stored. Rows that still tie are equal in all columns, so
        // their order makes no difference.
        QStringList order;
        for (int i = 1; i <= columns; ++i)
            order << QString::number(i);
        const QString query = QStringLiteral("select * from %1 order by %2").arg(quoted, order.join(u','));
        // The whole query becomes a string literal inside another statement, so its single quotes
        // are doubled once more. The answer is the row count, a space and the hash in hex, which
        // lets a wrong count show at a glance when a comparison fails.
        return Cli(File, QStringLiteral("select (select count(*) from %1) || ' ' || hex(sha3_query('%2'))")
                             .arg(quoted, QString(query).replace(u'\'', QStringLiteral("''"))));
    }

    // Lists the full type of every source column, table by table. The option cases take it before
    // and after a run to show that the source model is left as it was.
    QStringList ColumnTypes() const
    {
        QStringList types;
        for (qsizetype t = 0; t < Model->Tables()->Count(); ++t) {
            const DbCommon::TBaseTableInfo &table = *(*Model->Tables())[t];
            for (qsizetype i = 0; i < table.Fields()->Count(); ++i)
                types << (*table.Fields())[i]->FullSQLType();
        }
        return types;
    }
};

} // namespace

TEST_F(ADOToSQLiteDbRun, EveryTableArrivesWithItsRows)
{
    OpenSource();
    {
        // The block ends the life of the engine and of the open database before the shell reads
        // the file.
        TOpenDatabase dest(DestFile);
        std::unique_ptr<TADOToSQLiteDb> engine = Engine(dest);
        engine->Options().SetIncludeConstraints(true);
        engine->Execute();
        // No transaction may be left open after the run, and foreign key enforcement must be on.
        EXPECT_FALSE(dest.Db->InTransaction());
        EXPECT_EQ(dest.Db->GetStringValue(QStringLiteral("pragma foreign_keys")), QStringLiteral("1"));
    }
    // Values longer than one part of a read, and text beyond ASCII.
    for (const QString &table : {QStringLiteral("Orders"), QStringLiteral("lines"), QStringLiteral("a\"b"),
                                 QStringLiteral("x]y"), QStringLiteral("longs")})
        EXPECT_EQ(Contents(DestFile, table), Contents(SourceFile, table)) << table.toStdString();
    EXPECT_EQ(Cli(DestFile, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    // The key and NOT NULL came along; the key's index was not made a second time.
    EXPECT_EQ(Cli(DestFile, QStringLiteral("select group_concat(name || ':' || pk || \"notnull\", ',') from "
                                           "pragma_table_info('lines')")),
              QStringLiteral("order_id:11,line:21,qty:00"));
    EXPECT_EQ(Cli(DestFile, QStringLiteral("select group_concat(name) from pragma_index_list('Orders')")),
              QStringLiteral("IX_Date"));
    // The recursive query makes rows for i from 1 to 1234, which gives the total. One report must
    // come part way, at 1200, and one must carry the full count.
    EXPECT_TRUE(Progress.contains(QStringLiteral("lines 1234/1234"))) << Progress.join(u'\n').toStdString();
    EXPECT_TRUE(Progress.contains(QStringLiteral("lines 1200/1234"))) << Progress.join(u'\n').toStdString();
    EXPECT_TRUE(Log.contains(QStringLiteral("Create indexes: Orders"))) << Log.join(u'\n').toStdString();
}

// A table that fails is rolled back to its savepoint, released, and skipped; the next
// one is copied and the run's savepoint commits.
TEST_F(ADOToSQLiteDbRun, AFailingTableIsSkippedWithContinueOnError)
{
    OpenSource();
    // The source has a table of this name too, and no option asks for the old one to be dropped,
    // so copying lines must fail. Its single row shows afterwards whether the user's table was
    // left alone.
    Cli(DestFile, QStringLiteral("create table lines(x); insert into lines values ('mine');"));
    {
        TOpenDatabase dest(DestFile);
        std::unique_ptr<TADOToSQLiteDb> engine = Engine(dest);
        engine->Options().SetContinueOnError(true);
        QStringList errors;
        engine->OnTransferError = [&](TDataMigrationService *, const QString &Error) { errors << Error; };
        engine->Execute();
        EXPECT_FALSE(dest.Db->InTransaction());
        // With ContinueOnError a skipped table is not reported through OnTransferError; the check
        // on the log below looks for its name there instead.
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    }
    EXPECT_EQ(Cli(DestFile, QStringLiteral("select group_concat(x) from lines")), QStringLiteral("mine"));
    EXPECT_EQ(Contents(DestFile, QStringLiteral("x]y")), Contents(SourceFile, QStringLiteral("x]y")));
    EXPECT_TRUE(Log.join(u'\n').contains(QStringLiteral("lines"))) << Log.join(u'\n').toStdString();
}

namespace {

// The cases are written as aggregates, so the order of the fields is the order of the values in
// each case. Options is called without a check and must hold a function, if only an empty lambda;
// Copies may be left as {}.
struct TADOOptionCase
{
    // Becomes the last part of the test's name, so it must be unique and made of characters
    // googletest accepts there, with no spaces or dots.
    const char *Name;
    // Run on the source before it is read.
    const char *SourceSQL;
    std::function<void(TADOToSQLiteDbOptions &)> Options;
    // Changes the destination copies (as the field mapping does) before the run.
    std::function<void(TObjectOptionList &)> Copies;
    // The shell's answer on the destination, and what it must be.
    const char *Query;
    // Compared as text with the shell's whole answer, so separators and the order of the columns
    // count.
    const char *Expected;
};

class ADOToSQLiteDbOptionsCase : public ADOToSQLiteDbRun, public testing::WithParamInterface<TADOOptionCase>
{};

// Finds a field in the destination's copy of a table, by exact table name. Listed objects that are
// not tables give null from the cast and are passed over. The result is null when no table
// matches.
DbCommon::TBaseFieldInfo *CopyField(TObjectOptionList &List, const QString &Table, const QString &Field)
{
    for (qsizetype i = 0; i < List.Count(); ++i) {
        auto *table = qobject_cast<DbCommon::TBaseTableInfo *>(List.Items(i)->Dest());
        if (table && table->TableName() == Table)
            return table->FieldByName(Field);
    }
    return nullptr;
}

// Changes the type in the destination copy alone, leaving the source column as text. The result of
// CopyField is used unchecked, so this suits only a source that still has Orders with its extra
// column.
void VariantExtra(TObjectOptionList &List)
{
    CopyField(List, QStringLiteral("Orders"), QStringLiteral("extra"))->SetSQLType(QStringLiteral("VARIANT"));
}

} // namespace

TEST_P(ADOToSQLiteDbOptionsCase, GivesTheAskedSchema)
{
    const TADOOptionCase &c = GetParam();
    OpenSource(QString::fromUtf8(c.SourceSQL));
    // Taken after OpenSource, which may have changed the schema, and before the engine exists, so
    // that any change the run makes to the model shows in the last check.
    const QStringList typesBefore = ColumnTypes();
    {
        TOpenDatabase dest(DestFile);
        std::unique_ptr<TADOToSQLiteDb> engine = Engine(dest);
        // A type that the user mapped to a variant has no STRICT type but ANY.
        dest.Db->TypeMappings().AddTypeMapping(QStringLiteral("VARIANT"), System::ftVariant);
        // The options are set first, then the object copies, and both before Execute, which is
        // what acts on them.
        c.Options(engine->Options());
        if (c.Copies)
            c.Copies(engine->Options().ObjectOptions());
        engine->Execute();
    }
    EXPECT_EQ(Cli(DestFile, QString::fromUtf8(c.Query)), QString::fromUtf8(c.Expected));
    // The new types belong to the destination copies; even a case that turned extra into VARIANT
    // must leave the source model's types unchanged.
    EXPECT_EQ(ColumnTypes(), typesBefore);
}

// In the strict cases the leading 1 or 0 is SQLite's own strict flag for the table, and "extra="
// with nothing after it is a column without a type. The dbo cases search for '%rders', which finds
// the table whether or not its prefix was removed. In "lines_sqlite_autoindex_lines_1:1:c" the 1
// means unique and the c means that a CREATE INDEX statement made the index, not a key.
INSTANTIATE_TEST_SUITE_P(
    Cases, ADOToSQLiteDbOptionsCase,
    testing::Values(
        TADOOptionCase{"StrictTable", "",
                       [](TADOToSQLiteDbOptions &O) { O.SetColumnTypeStyle(SQLite3::ctsStrictTable); }, VariantExtra,
                       "select (select strict from pragma_table_list where name = 'Orders') || ' ' || "
                       "(select group_concat(type, ',') from pragma_table_info('Orders'))",
                       "1 INTEGER,TEXT,REAL,TEXT,BLOB,TEXT,ANY"},
        TADOOptionCase{"StrictTypesLeaveAnyUntyped", "",
                       [](TADOToSQLiteDbOptions &O) { O.SetColumnTypeStyle(SQLite3::ctsStrictTypes); },
                       VariantExtra,
                       "select (select strict from pragma_table_list where name = 'Orders') || ' ' || "
                       "(select group_concat(name || '=' || type, ',') from pragma_table_info('Orders'))",
                       "0 id=INTEGER,customer=TEXT,total=REAL,note=TEXT,picture=BLOB,placed=TEXT,extra="},
        TADOOptionCase{"DescriptiveSizedKeepsSizesAndWritesFloat", "",
                       [](TADOToSQLiteDbOptions &) {}, {},
                       "select group_concat(type, ',') from pragma_table_info('Orders')",
                       "INTEGER,TEXT,FLOAT,TEXT(40),BLOB,DATE,TEXT"},
        TADOOptionCase{"DescriptiveDropsSizes", "",
                       [](TADOToSQLiteDbOptions &O) { O.SetColumnTypeStyle(SQLite3::ctsDescriptive); }, {},
                       "select group_concat(type, ',') from pragma_table_info('Orders')",
                       "INTEGER,TEXT,REAL,TEXT,BLOB,DATE,TEXT"},
        TADOOptionCase{"LowerDboPrefixRemoved", "alter table Orders rename to \"dbo.Orders\"",
                       [](TADOToSQLiteDbOptions &O) { O.SetRemoveDBOPrefix(true); }, {},
                       "select group_concat(name, ',') from sqlite_schema where type = 'table' and name like '%rders'",
                       "Orders"},
        TADOOptionCase{"UpperDboPrefixRemoved", "alter table Orders rename to \"DBO.Orders\"",
                       [](TADOToSQLiteDbOptions &O) { O.SetRemoveDBOPrefix(true); }, {},
                       "select group_concat(name, ',') from sqlite_schema where type = 'table' and name like '%rders'",
                       "Orders"},
        TADOOptionCase{"DboWithoutDotStays", "alter table Orders rename to dboOrders",
                       [](TADOToSQLiteDbOptions &O) { O.SetRemoveDBOPrefix(true); }, {},
                       "select group_concat(name, ',') from sqlite_schema where type = 'table' and name like '%rders'",
                       "dboOrders"},
        TADOOptionCase{"PrefixIndexName", "",
                       [](TADOToSQLiteDbOptions &O) {
                           // The table's name and an underscore go in front: IX_Date on Orders
                           // becomes Orders_IX_Date.
                           O.SetPrefixIndexName(true);
                           O.SetIncludeConstraints(true);
                       },
                       {}, "select group_concat(name, ',') from pragma_index_list('Orders')", "Orders_IX_Date"},
        // The driver's name for the key's index is one SQLite keeps to itself: the
        // plain index gets the table's prefix.
        TADOOptionCase{"WithoutConstraintsTheKeyIndexIsPlain", "",
                       [](TADOToSQLiteDbOptions &) {}, {},
                       "select (select group_concat(name || ':' || pk || \"notnull\", ',') from pragma_table_info('lines')) "
                       "|| ' ' || (select group_concat(l.name || ':' || l.\"unique\" || ':' || l.origin, ',') from "
                       "pragma_index_list('lines') l)",
                       "order_id:00,line:00,qty:00 lines_sqlite_autoindex_lines_1:1:c"},
        TADOOptionCase{"DropAndEmptyDestination", "",
                       [](TADOToSQLiteDbOptions &O) {
                           // Both options are on while the destination has no lines table, so the
                           // run must manage with nothing to drop or empty and still deliver all
                           // 1234 rows.
                           O.SetDropDestination(true);
                           O.SetEmptyDestination(true);
                       },
                       {}, "select count(*) from lines", "1234"}),
    [](const testing::TestParamInfo<TADOOptionCase> &info) { return std::string(info.param.Name); });

// A PostgreSQL source on a cluster of the test's own: a table of another schema keeps
// that schema in its name at the destination, and exact numerics arrive as numbers.
TEST(ADOToSQLiteDbPostgres, ASchemaQualifiedTableArrivesWithItsNumbers)
{
    // Declared first and so destroyed last: the server outlives the connection and the model that
    // use it.
    ODBCTestSupport::TPostgresCluster cluster;
    if (!cluster.Started())
        GTEST_SKIP() << cluster.SkipReason();
    // The big value has 20 digits and is above the largest signed 64-bit integer,
    // 9223372036854775807, so it cannot arrive as an SQLite integer. The nulls check that a
    // missing number stays missing and does not become 0.
    cluster.Psql(QStringLiteral("create schema sales;"
                                "create table sales.orders(id integer primary key, amount numeric(19,4), "
                                "big numeric(20,0), note text);"
                                "insert into sales.orders values (1, 12.3456, 12345678901234567890, 'first'),"
                                " (2, -0.5, 7, null), (3, null, null, 'third');"));
    ADO::TADODatabase source;
    source.Connection()->SetConnectionString(cluster.ConnectionString());
    source.SetConnected(true);
    DbCommon::TDLTypeMappings mappings;
    DbCommon::AddSQLiteTypeMappings(mappings);
    ADO::TADOMetadata model;
    model.SetTypeMappings(&mappings);
    model.SetDatabase(&source);
    model.Refresh();

    QTemporaryDir folder;
    const QString destFile = folder.filePath(QStringLiteral("dst.db"));
    Cli(destFile, QStringLiteral("create table keep(k);"));
    {
        TOpenDatabase dest(destFile);
        TADOToSQLiteDb engine;
        engine.InitGlobalOptions();
        // Without this the key would not be carried over, and the last check expects id to have
        // key position 1.
        engine.Options().SetIncludeConstraints(true);
        engine.SetSourceMetadata(&model);
        engine.SetDestDatabase(dest.Db.get());
        engine.InitDetailOptions();
        engine.Execute();
    }
    // "sales.orders" is one quoted name with a dot in it, not a table in an attached schema.
    // quote() shows the storage class: text stands in quotes, and 7 comes back as 7.0 because it
    // is stored as a floating-point number. The 20-digit value keeps only a double's precision, so
    // its last digits differ from the source.
    EXPECT_EQ(Cli(destFile, QStringLiteral("select group_concat(id || ':' || quote(amount) || ':' || quote(big) || ':' || "
                                           "quote(note), ' ') from (select * from \"sales.orders\" order by id)")),
              QStringLiteral("1:12.3456:1.23456789012345671677e+19:'first' 2:-0.5:7.0:NULL 3:NULL:NULL:'third'"));
    // Both numerics are declared FLOAT, without the precision and scale they had in the source.
    EXPECT_EQ(Cli(destFile, QStringLiteral("select group_concat(name || ' ' || type || ' ' || pk, ',') from "
                                           "pragma_table_info('sales.orders')")),
              QStringLiteral("id INTEGER 1,amount FLOAT 0,big FLOAT 0,note TEXT 0"));
}
