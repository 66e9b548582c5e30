// The query dataset: statements run in order and judged by the sqlite3 shell, the
// parameters nobody set, the filter put into the SQL where SQLite accepts it, and a
// detail query that follows its master through the detail link.

#include "Data/BufferedData.h"
#include "Data/SQLite3/Query.h"
#include "DatabaseTestSupport.h"
#include "System/Platform/DataLink.h"
#include "System/Platform/Exception.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace Jorv::SQLite3;
using namespace Jorv::System;
using DatabaseTestSupport::Cli;
using DatabaseTestSupport::NewConnection;

namespace {

class QueryTest : public testing::Test
{
protected:
    // A file made by the shell from Script, and an open connection on it.
    void MakeFile(const QString &Script)
    {
        File = Dir.filePath(QStringLiteral("query.db"));
        const auto run = Cli(File, Script);
        ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        Db = NewConnection(File);
        Db->Open();
    }

    std::unique_ptr<TDLQuery> NewQuery(const QString &SQL)
    {
        auto query = std::make_unique<TDLQuery>();
        query->SetDatabase(Db.get());
        query->SetSQLText(SQL);
        return query;
    }

    // Field Name of every row from the current one on, as text.
    static QStringList QueryColumn(TDataSet &DataSet, const QString &Name)
    {
        QStringList values;
        for (DataSet.First(); !DataSet.Eof(); DataSet.Next())
            values << DataSet.FieldByName(Name)->AsString();
        return values;
    }

    static QStringList QueryCliLines(const QString &File, const QString &SQL)
    {
        const auto run = Cli(File, SQL);
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        return run.Output.split(u'\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir Dir;
    QString File;
    std::unique_ptr<TDLSQLiteDatabase> Db;
};

// Each statement reads what the one before wrote, so any other order leaves other
// rows; the shell runs the same script on a file of its own.
TEST_F(QueryTest, ExecSQLRunsEveryStatementInOrder)
{
    const QString schema = QStringLiteral("create table log(n integer primary key, v text);");
    const QString script = QStringLiteral("insert into log(v) values (:v);\n"
                                          "update log set v = v || :v || 'b';\n"
                                          "insert into log(v) select v || 'c' from log;");
    MakeFile(schema);
    auto query = NewQuery(script);
    query->ParamByName(QStringLiteral(":v"))->SetValue(Variant(QStringLiteral("x")));
    query->ExecSQL();

    const QString oracle = Dir.filePath(QStringLiteral("oracle.db"));
    QString literal = script;
    literal.replace(QStringLiteral(":v"), QStringLiteral("'x'"));
    ASSERT_EQ(Cli(oracle, schema + literal).ExitCode, 0);
    const QString rows = QStringLiteral("select n, v from log order by n");
    EXPECT_EQ(QueryCliLines(File, rows), QueryCliLines(oracle, rows));
    EXPECT_EQ(QueryCliLines(File, rows).size(), 2);
}

// Without a master, a parameter nobody set stops the run before SQLite sees it (an
// open binds NULL for it); the parameters of an earlier text never stand in for those
// of the current one.
TEST_F(QueryTest, ExecSQLRefusesAParameterNobodySet)
{
    MakeFile(QStringLiteral("create table log(n integer primary key, v text);"));
    auto query = NewQuery(QStringLiteral("select * from log where n = :n"));
    ASSERT_EQ(query->ParamCount(), 1);

    query->SetSQLText(QStringLiteral("insert into log(v) values (:v)"));
    try {
        query->ExecSQL();
        ADD_FAILURE() << "ExecSQL ran with :v unset";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Required param not set: :v"));
    }
    EXPECT_EQ(QueryCliLines(File, QStringLiteral("select count(*) from log")),
              QStringList{QStringLiteral("0")});

    query->ParamByName(QStringLiteral(":v"))->SetValue(Variant(QStringLiteral("set")));
    query->ExecSQL();
    EXPECT_EQ(QueryCliLines(File, QStringLiteral("select v from log")),
              QStringList{QStringLiteral("set")});

    // Opening binds NULL for it instead.
    ASSERT_EQ(Cli(File, QStringLiteral("insert into log(v) values (null), (null)")).ExitCode, 0);
    auto rows = NewQuery(QStringLiteral("select n from log where v is :v"));
    rows->Open();
    EXPECT_EQ(QueryColumn(*rows, QStringLiteral("n")),
              QueryCliLines(File, QStringLiteral("select n from log where v is null")));
}

struct TQueryShapeCase
{
    const char *Name;
    const char *SQL;
    TQueryFilterShape Shape;
};

void PrintTo(const TQueryShapeCase &Case, std::ostream *Out)
{
    *Out << Case.SQL;
}

class QueryFilterShape : public QueryTest, public testing::WithParamInterface<TQueryShapeCase>
{};

// Whether SQLite takes a WHERE clause after the text, or only around it.
TEST_P(QueryFilterShape, FollowsWhatSQLitePrepares)
{
    MakeFile(QStringLiteral("create table t(a integer, b text); create table u(a integer);"));
    auto query = NewQuery(QString::fromUtf8(GetParam().SQL));
    EXPECT_EQ(query->GetFilterShape(), GetParam().Shape);
}

const TQueryShapeCase QueryShapeCases[] = {
    {"PlainSelect", "select * from t", qfsAppendWhere},
    {"TrailingSemicolon", "select * from t ;", qfsAppendWhere},
    {"Union", "select a from t union select a from u", qfsWrap},
    {"OwnWhere", "select * from t where a > 1", qfsWrap},
    {"OrderAndLimit", "select * from t order by a limit 3", qfsWrap},
    {"TwoStatements", "select * from t; select * from u", qfsNone},
    {"Explain", "explain select * from t", qfsNone},
    {"Pragma", "pragma table_info(t)", qfsNone},
};

INSTANTIATE_TEST_SUITE_P(Cases, QueryFilterShape, testing::ValuesIn(QueryShapeCases),
                         [](const auto &info) { return std::string(info.param.Name); });

struct TQueryFilterCase
{
    const char *Name;
    const char *SQL;
    TQueryFilterShape Form; // how the filter went into the text the query opened
};

void PrintTo(const TQueryFilterCase &Case, std::ostream *Out)
{
    *Out << Case.SQL;
}

class QueryFilteredOpen : public QueryTest, public testing::WithParamInterface<TQueryFilterCase>
{};

// The rows a filtered query shows are those the shell selects with the filter as an
// outer WHERE, whether SQLite or the dataset applied it.
TEST_P(QueryFilteredOpen, ShowsTheRowsTheShellSelects)
{
    QString fixture = QStringLiteral("create table t(a integer, b text); create table u(a integer);"
                                     "insert into t values (1, 'x'), (2, 'y'), (3, 'z'), (4, 'x');"
                                     "insert into u values (5), (2), (6);");
    MakeFile(fixture);
    const QString sql = QString::fromUtf8(GetParam().SQL);
    auto query = NewQuery(sql);
    query->SetFilterText(QStringLiteral("a > 1"));
    static_cast<TDataSet &>(*query).SetFiltered(true); // protected in the SQL dataset
    query->Open();

    QStringList expected = QueryCliLines(
        File, QStringLiteral("select a from (%1) where a > 1").arg(StripTrailingSemicolons(sql)));
    QStringList shown = QueryColumn(*query, QStringLiteral("a"));
    expected.sort();
    shown.sort();
    EXPECT_EQ(shown, expected);
    const QString opened = query->SQLStr();
    if (GetParam().Form == qfsWrap)
        EXPECT_TRUE(opened.startsWith(QStringLiteral("SELECT * FROM (") + sql)) << opened.toStdString();
    else
        EXPECT_TRUE(opened.startsWith(sql) && opened.contains(QStringLiteral(" WHERE ")))
            << opened.toStdString();
}

const TQueryFilterCase QueryFilterCases[] = {
    {"PlainSelect", "select * from t", qfsAppendWhere},
    {"Union", "select a from t union select a from u", qfsWrap},
    {"OwnWhere", "select a, b from t where b <> 'z'", qfsWrap},
    {"CompoundWithOrder", "select a from t union all select a from u order by 1 desc", qfsWrap},
};

INSTANTIATE_TEST_SUITE_P(Cases, QueryFilteredOpen, testing::ValuesIn(QueryFilterCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// A text of two statements is never filtered in SQL: the dataset filters the rows.
TEST_F(QueryTest, TwoStatementsAreNotFilteredInSQL)
{
    MakeFile(QStringLiteral("create table t(a integer); insert into t values (1), (2), (3);"));
    auto query = NewQuery(QStringLiteral("select a from t; select a from t"));
    query->SetFilterText(QStringLiteral("a > 1"));
    static_cast<TDataSet &>(*query).SetFiltered(true); // protected in the SQL dataset
    EXPECT_TRUE(query->GetFilteredSQL().isEmpty());
}

// A detail query over items follows a master query over orders: per order it shows as
// many rows as the shell counts, also past one window of rows and for an order without
// items; a master that would link back is refused, and a master source that goes away
// leaves the detail without a master.
TEST_F(QueryTest, DetailFollowsItsMasterThroughTheLink)
{
    MakeFile(QStringLiteral(
        "create table orders(id integer primary key, name text);"
        "create table items(id integer primary key, order_id integer, what text);"
        "insert into orders values (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd');"
        "insert into items(order_id, what) values (1, 'p'), (1, 'q'), (1, 'r'), (4, 's');"
        "with recursive k(n) as (select 1 union all select n + 1 from k where n < 600)"
        " insert into items(order_id, what) select 3, 'bulk' from k;"));
    auto master = NewQuery(QStringLiteral("select id from orders order by id"));
    auto detail = NewQuery(QStringLiteral("select * from items where order_id = :id"));
    auto source = std::make_unique<TDataSource>();
    source->SetDataSet(master.get());
    detail->SetDataSource(source.get());
    master->Open();
    detail->Open();

    QStringList shown;
    for (master->First(); !master->Eof(); master->Next())
        shown << master->FieldByName(QStringLiteral("id"))->AsString() + u'|'
                     + QString::number(QueryColumn(*detail, QStringLiteral("id")).size());
    EXPECT_EQ(shown, QueryCliLines(File, QStringLiteral(
                                             "select o.id, count(i.id) from orders o left join"
                                             " items i on i.order_id = o.id group by o.id"
                                             " order by o.id")));

    TDataSource backToDetail;
    backToDetail.SetDataSet(detail.get());
    EXPECT_THROW(master->SetDataSource(&backToDetail), Exception);

    source.reset();
    EXPECT_EQ(detail->DataSource(), nullptr);
}

// A link's buffers reach a window back once the dataset has stepped into the next one:
// the position of each of their records comes from its bookmark, as RecNo gives it,
// without reading the window before again (which RecNo does, moving the cursor there).
TEST_F(QueryTest, ActiveRecNoOfABufferAWindowBackReadsNothingAgain)
{
    MakeFile(QStringLiteral("create table t(id integer primary key);"
                            "insert into t select value from generate_series(1, 2000);"));
    auto query = NewQuery(QStringLiteral("select id from t order by id"));
    TDataSource source;
    source.SetDataSet(query.get());
    TDataLink link;
    link.SetDataSource(&source);
    link.SetBufferCount(25);
    query->Open();
    query->MoveBy(SQLDataSetWindowSize + 8);
    auto *store = dynamic_cast<Jorv::Data::TDLBufferedData *>(query->Recs());
    ASSERT_NE(store, nullptr);
    const int offset = store->Offset();
    ASSERT_EQ(offset, SQLDataSetWindowSize);
    ASSERT_EQ(link.RecordCount(), 25);
    QList<int> positions, ids;
    for (int i = 0; i < link.RecordCount(); ++i) {
        link.SetActiveRecord(i);
        positions << query->ActiveRecNo();
        ids << int(query->FieldByName(QStringLiteral("id"))->AsInteger());
    }
    EXPECT_EQ(positions, ids);
    EXPECT_EQ(ids.front(), SQLDataSetWindowSize + 9 - 24);
    EXPECT_EQ(store->Offset(), offset);
    // RecNo agrees for the first of them, which lies in the window before.
    link.SetActiveRecord(0);
    EXPECT_EQ(query->RecNo(), ids.front());
}

} // namespace
