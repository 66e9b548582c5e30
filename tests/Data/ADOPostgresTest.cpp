// A PostgreSQL source through Debian's psqlODBC driver, on a cluster of the test's own
// reached by a private socket: what the SQLite driver cannot show (schemas, exact
// numerics, descending index columns, a source that takes only one quote style).

#include "ODBCTestSupport.h"
#include "QtPrinters.h"

#include "Data/ADO/ADO.h"
#include "Data/ADO/Database.h"
#include "Data/ADO/Metadata.h"
#include "Data/DbCommon/TypeMapping.h"

using namespace Jorv;
using namespace Jorv::ADO;

// All steps share one database object and run in order: the schema model is read first, then a
// result set, and last the quote styles, because the failed open at the end changes the quote
// state that earlier steps start from.
TEST(ADOPostgres, SchemasNumericsDescendingColumnsAndQuoteFallback)
{
    ODBCTestSupport::TPostgresCluster cluster;
    if (!cluster.Started())
        GTEST_SKIP() << cluster.SkipReason();
    // The value of big has 20 digits and exceeds the signed 64-bit maximum of 9223372036854775807,
    // so it needs an exact numeric type. Two schemas test qualified names, and the view is there
    // to be left out of the table list.
    cluster.Psql(QStringLiteral(
        "create schema sales;"
        "create table sales.orders(id integer primary key, amount numeric(19,4), big numeric(20,0), "
        "placed date not null, note varchar(30));"
        "create index orders_placed on sales.orders(placed desc, id);"
        "insert into sales.orders values (1, 12.3456, 12345678901234567890, '2024-02-29', 'first'),"
        " (2, null, null, '1999-12-31', null);"
        "create table public.plain(v text); insert into public.plain values ('p');"
        "create view public.v_plain as select v from public.plain;"));

    TADODatabase db;
    db.Connection()->SetConnectionString(cluster.ConnectionString());
    db.SetConnected(true);

    // The SQLite mappings are used on a PostgreSQL source on purpose, so the types checked below
    // are SQLite names: varchar(30) is expected as TEXT with size 30.
    DbCommon::TDLTypeMappings mappings;
    DbCommon::AddSQLiteTypeMappings(mappings);
    TADOMetadata model;
    model.SetTypeMappings(&mappings);
    model.SetDatabase(&db);
    model.Refresh();
    QStringList names;
    for (qsizetype i = 0; i < model.Tables()->Count(); ++i)
        names << (*model.Tables())[i]->TableName();
    // Sorting makes the check independent of the order in which the driver lists the tables.
    names.sort();
    // No views, no system tables.
    EXPECT_EQ(names.join(u','), QStringLiteral("public.plain,sales.orders"));

    DbCommon::TBaseTableInfo *found = nullptr;
    ASSERT_TRUE(model.FindTable(QStringLiteral("sales.orders"), found));
    auto *orders = static_cast<TADOTableInfo *>(found);
    EXPECT_EQ(orders->TableSchema(), QStringLiteral("sales"));
    QStringList columns;
    for (qsizetype i = 0; i < orders->Fields()->Count(); ++i) {
        const DbCommon::TBaseFieldInfo &field = *(*orders->Fields())[i];
        // Size, precision and scale are strings, and an absent one is empty, which is why the
        // slashes stay in the expected text: numeric(19,4) gives "amount REAL /19/4 0" and a date
        // gives "placed DATE // 1". The last digit is 1 for a not null column.
        columns << QStringLiteral("%1 %2 %3/%4/%5 %6")
                       .arg(field.FieldName(), field.SQLType(), field.Size(), field.Precision(), field.Scale())
                       .arg(field.NotNull() ? 1 : 0);
    }
    // Decimals arrive as floating-point columns.
    EXPECT_EQ(columns.join(u'\n'), QStringLiteral("id INTEGER /10/ 1\n"
                                                  "amount REAL /19/4 0\n"
                                                  "big REAL /20/ 0\n"
                                                  "placed DATE // 1\n"
                                                  "note TEXT 30// 0"));
    QStringList indexes;
    for (qsizetype i = 0; i < orders->Indexes()->Count(); ++i) {
        const DbCommon::TBaseIndexInfo &index = *(*orders->Indexes())[i];
        QStringList fields;
        for (qsizetype f = 0; f < index.IndexFields()->Count(); ++f)
            fields << (*index.IndexFields())[f]->FieldName() + u' ' + (*index.IndexFields())[f]->SortOrder();
        // An index without options leaves an empty middle part, hence the two spaces after
        // orders_placed in the expected text.
        indexes << index.IndexName() + u' ' + index.OptionsStr() + u' ' + fields.join(u',');
    }
    indexes.sort();
    EXPECT_EQ(indexes.join(u'\n'), QStringLiteral("orders_pkey PRIMARY KEY id ASC\n"
                                                  "orders_placed  placed DESC,id ASC"));

    const std::shared_ptr<DbCommon::IJorvDataSet> rows = db.OpenTableIntf(orders->SourceTableName());
    ASSERT_FALSE(rows->Eof());
    // The upper-case name finds the column amount, so the lookup ignores case. The model calls
    // both numerics REAL, but the result set tells them apart: numeric(19,4) is ftBCD and
    // numeric(20,0) is ftFMTBcd.
    EXPECT_EQ(rows->FieldByName(QStringLiteral("AMOUNT"))->GetDataType(), System::ftBCD);
    EXPECT_EQ(rows->FieldByName(QStringLiteral("big"))->GetDataType(), System::ftFMTBcd);
    EXPECT_EQ(rows->FieldByName(QStringLiteral("big"))->GetPrecision(), 20);
    EXPECT_EQ(rows->FieldByName(QStringLiteral("amount"))->GetScale(), 4);
    EXPECT_DOUBLE_EQ(rows->FieldByName(QStringLiteral("amount"))->GetAsVariant().ToQVariant().toDouble(), 12.3456);
    EXPECT_EQ(rows->FieldByName(QStringLiteral("note"))->GetAsVariant().ToQVariant().toString(), QStringLiteral("first"));
    EXPECT_EQ(db.GetRecordCount(orders->SourceTableName()), 2);

    // A missing table fails in all three styles and leaves the back quotes, which
    // PostgreSQL refuses: the next table is still opened, with double quotes again.
    EXPECT_THROW(db.OpenTableIntf(QStringLiteral("missing")), EODBCError);
    EXPECT_EQ(db.QuoteChars(), QStringLiteral("``"));
    const std::shared_ptr<DbCommon::IJorvDataSet> plain = db.OpenTableIntf(QStringLiteral("public.plain"));
    ASSERT_FALSE(plain->Eof());
    EXPECT_EQ(plain->GetFields(0)->GetAsVariant().ToQVariant().toString(), QStringLiteral("p"));
    // Opening starts with the back quotes left by the failure; PostgreSQL refuses them, and the
    // next switch wraps round to double quotes, where it stays because that attempt succeeds.
    EXPECT_EQ(db.QuoteChars(), QStringLiteral("\"\""));
}
