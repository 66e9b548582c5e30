/*
 * Checks the parser's table names and parameters against the system SQLite library. A small
 * database class prepares each text without stepping it; an authorizer callback collects the
 * tables read during that prepare, and the bind-parameter calls give the numbered names. One test
 * feeds in combinations of clause shapes and skips those SQLite refuses, the other a fixed list
 * that SQLite must take. The table check runs one way: a read missing from the parser's list
 * fails, an extra name in that list does not.
 */
#include "QtPrinters.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/Parser.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <vector>

// SQLite as the judge of what the parser reports: the tables a query reads, as the
// authorizer sees them while SQLite prepares it, and the parameters, as SQLite numbers
// and names them.

using namespace Jorv::SQLite3;
using namespace Qt::StringLiterals;

namespace {

struct TTableRead
{
    // Database name as the authorizer gives it, here main or aux.
    QString Schema;
    QString Table;
};

// A database with a few tables in main and an attached one, that records every table
// read while a statement is prepared.
class TAuthorizedDatabase
{
public:
    // The authorizer is set last, so the setup statements leave nothing in FReads. The attach has
    // to run before the table in aux is created.
    TAuthorizedDatabase()
    {
        sqlite3_open(":memory:", &FDb);
        for (const char *sql : {"create table t1 (id, v)", "create table t2 (id, v)", "create table t3 (id, v)",
                                "create table t4 (id, v)", "create table [my t] (id, v)",
                                "attach ':memory:' as aux", "create table aux.t5 (id, v)"})
            sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr);
        sqlite3_set_authorizer(FDb, &TAuthorizedDatabase::Authorize, this);
    }
    ~TAuthorizedDatabase() { sqlite3_close(FDb); }
    // SQLite holds this object's address for the callback and the destructor closes FDb, so a copy
    // would close the same handle twice.
    TAuthorizedDatabase(const TAuthorizedDatabase &) = delete;
    TAuthorizedDatabase &operator=(const TAuthorizedDatabase &) = delete;

    // False when SQLite does not take SQL as one statement.
    bool Prepare(const QString &SQL, std::vector<TTableRead> *Reads = nullptr, QStringList *Params = nullptr)
    {
        // FReads describes the latest prepare only; without this, reads of earlier queries would
        // be expected of the next one.
        FReads.clear();
        sqlite3_stmt *stmt = nullptr;
        // The length is in bytes, and each UTF-16 unit takes two. A blank text gives SQLITE_OK
        // with a null statement, hence the second test below.
        const int rc = sqlite3_prepare16_v2(FDb, SQL.utf16(), int(SQL.size() * 2), &stmt, nullptr);
        if (rc != SQLITE_OK || !stmt)
            return false;
        if (Reads)
            *Reads = FReads;
        // Parameters are numbered from 1. One without a name, such as a bare "?", yields null and
        // is listed as "?", while "?1" keeps its digits.
        for (int i = 1; Params && i <= sqlite3_bind_parameter_count(stmt); ++i) {
            const char *name = sqlite3_bind_parameter_name(stmt, i);
            Params->append(name ? QString::fromUtf8(name) : u"?"_s);
        }
        // An unfinalized statement would make sqlite3_close refuse to close the database.
        sqlite3_finalize(stmt);
        return true;
    }

private:
    // Called by SQLite while it compiles, possibly several times for one table, as reads are
    // reported by column; repeats are kept. Answering SQLITE_OK throughout means it observes and
    // forbids nothing.
    static int Authorize(void *Self, int Action, const char *Table, const char *, const char *Schema,
                         const char *)
    {
        if (Action == SQLITE_READ && Table && std::strncmp(Table, "sqlite_", 7) != 0)
            static_cast<TAuthorizedDatabase *>(Self)->FReads.push_back(
                {QString::fromUtf8(Schema ? Schema : "main"), QString::fromUtf8(Table)});
        return SQLITE_OK;
    }

    sqlite3 *FDb = nullptr; // Owned.
    std::vector<TTableRead> FReads;
};

// An unqualified name stands for main only, so t5 alone does not match a read of aux.t5. Case is
// ignored because "T1" in a query is reported by SQLite under its declared name, t1.
bool Names(const QString &Reported, const TTableRead &Read)
{
    QString schema, table;
    Jorv::Data::SplitQualifiedName(Reported, schema, table);
    return table.compare(Read.Table, Qt::CaseInsensitive) == 0
           && (schema.isEmpty() ? Read.Schema == u"main"_s : schema.compare(Read.Schema, Qt::CaseInsensitive) == 0);
}

// Queries built from the shapes of FROM clauses, WHERE clauses and compounds that the
// walk of the tables visits, with {A} and {B} standing for tables.
QStringList GeneratedQueries()
{
    // The 11 FROM shapes, 4 WHERE clauses, 3 compounds and 3 by 2 tables make 792 texts. Where {B}
    // does not occur, the same text comes up once for each second table.
    const QStringList froms = {
        u"{A}"_s,
        u"{A} x"_s,
        u"{A} as x join {B} y on x.id = y.id"_s,
        u"{A}, {B}"_s,
        u"{A} left join {B} using (id)"_s,
        u"({A} join {B} using (id))"_s,
        u"(({A}) cross join {B})"_s,
        u"(select id, v from {A}) s"_s,
        u"(select x.* from {A} x cross join {B}) s"_s,
        u"{A} natural join (select * from {B}) q"_s,
        u"(select * from (select * from {B} where id in (select id from {A})))"_s,
    };
    const QStringList wheres = {
        QString(),
        u" where v > 1"_s,
        u" where id in (select id from t3)"_s,
        u" where v not in (select v from {B} union select v from t3)"_s,
    };
    const QStringList compounds = {
        QString(),
        u" union select * from t4"_s,
        u" except select * from t4 where id in (select id from {B})"_s,
    };
    const QStringList firstTables = {u"t1"_s, u"[my t]"_s, u"\"T1\""_s};
    const QStringList secondTables = {u"t2"_s, u"aux.t5"_s};
    QStringList queries;
    for (const QString &from : froms)
        for (const QString &where : wheres)
            for (const QString &compound : compounds)
                for (const QString &a : firstTables)
                    for (const QString &b : secondTables) {
                        QString query = u"select * from "_s + from + where + compound;
                        // Replaces every occurrence in place; no table name contains a
                        // placeholder, so the order of the two does not matter.
                        queries.append(query.replace(u"{A}"_s, a).replace(u"{B}"_s, b));
                    }
    return queries;
}

TEST(ParserOracleTest, TableNamesHoldEveryTableSQLiteReads)
{
    TAuthorizedDatabase db;
    int checked = 0;
    size_t readsSeen = 0;
    for (const QString &query : GeneratedQueries()) {
        std::vector<TTableRead> reads;
        if (!db.Prepare(query, &reads))
            continue; // a compound whose column counts differ
        ++checked;
        readsSeen += reads.size();
        const auto parser = TSQLiteParser::GetParser(query);
        ASSERT_TRUE(parser->Successful()) << query.toStdString();
        QStringList tables;
        parser->GetTableNames(tables);
        for (const TTableRead &read : reads) {
            const bool listed = std::any_of(tables.begin(), tables.end(),
                                            [&](const QString &Table) { return Names(Table, read); });
            EXPECT_TRUE(listed) << query.toStdString() << ": " << read.Schema.toStdString() << "."
                                << read.Table.toStdString() << " not in " << tables.join(u", "_s).toStdString();
        }
    }
    // Guards against a run that passes because SQLite refused nearly everything.
    EXPECT_GE(checked, 300);
    EXPECT_GE(readsSeen, size_t(checked)); // every query reads at least one table
}

// SQLite gives repeated names one number; each bare "?" has one of its own.
QStringList DistinctParams(const QStringList &Params)
{
    QStringList distinct;
    for (const QString &param : Params) {
        // For ":a, ?, :a, @a" this leaves ":a, ?, @a": the prefix is part of the name, and the
        // comparison is case-sensitive, so :Aa and :aA stay apart.
        if (param == u"?"_s || !distinct.contains(param))
            distinct.append(param);
    }
    return distinct;
}

TEST(ParserOracleTest, ParamsAreThoseSQLiteNumbers)
{
    TAuthorizedDatabase db;
    // Explicit numbers here first appear in rising order without gaps, so order of appearance
    // equals SQLite's numbering. A lone "?3" would make SQLite count three parameters, two of them
    // nameless.
    const QStringList texts = {
        u"select ?"_s,
        u"select ?, ?"_s,
        u"select ?1, ?2, ?3"_s,
        u"select ?1, ?, :a"_s,
        u"select :a, @b, $c from t1"_s,
        u"select * from t1 where id = :id and v like @pat || $suffix"_s,
        u"select :a, ?, :a, @a"_s,
        u"select ?1, ?2, ?1, ?3"_s,
        u"select :Aa, :aA, :aa"_s,
        u"select :a_1, $b2, @c_ from t1 where v in (select :a_1)"_s,
        u"insert into t1 values (:id, :v) on conflict do update set v = :v"_s,
    };
    for (const QString &text : texts) {
        QStringList expected;
        ASSERT_TRUE(db.Prepare(text, nullptr, &expected)) << text.toStdString();
        const auto parser = TSQLiteParser::GetParser(text);
        QStringList params;
        parser->GetParams(params);
        EXPECT_EQ(DistinctParams(params), expected) << text.toStdString();
    }
}

} // namespace
