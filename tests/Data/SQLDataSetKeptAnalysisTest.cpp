// The connection keeps what a dataset found out about a select, so that the same text
// opens again without the analysis. Every case opens one text, changes the schema (on
// the connection, by the shell in another process, or inside a transaction that is
// rolled back) and opens the text again: the result must be what a connection that never
// saw the text makes of it, and show the shell's columns.
#include "DatabaseTestSupport.h"

#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/Fields.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

using namespace Jorv::SQLite3;
using namespace Jorv::System;
using namespace DatabaseTestSupport;
using namespace Qt::StringLiterals;

namespace {

// A dataset that may refuse its rewritten select, as a descendant could.
class KeptAnalysisDataSet : public TDLSQLDataSet
{
public:
    bool RefuseRewrite = false;

protected:
    bool AcceptsRewrittenSelect(const QString &SQL) override
    {
        return !RefuseRewrite && TDLSQLDataSet::AcceptsRewrittenSelect(SQL);
    }
};

// What an open made of its text: the statement, the visible columns, the keys and the
// read-only reason.
QString KeptAnalysisOutcome(TDLSQLiteDatabase &Db, const QString &SQL, bool RefuseRewrite = false)
{
    KeptAnalysisDataSet ds;
    ds.RefuseRewrite = RefuseRewrite;
    ds.SetDatabase(&Db);
    ds.SetSQLStr(SQL);
    ds.Open();
    QStringList columns;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        if (ds.Fields()[i]->Visible())
            columns.append(ds.Fields()[i]->FieldName());
    }
    const QString outcome = ds.CurrentSQL() + u'|' + columns.join(u',') + u'|' + ds.KeyFieldNames()
                            + u'|' + ds.OriginKeyFieldNames() + u'|' + ds.InternalTableName()
                            + u'|' + ds.CannotModifyReason();
    ds.Close();
    return outcome;
}

// The columns of t as the shell sees them.
QString KeptAnalysisShellColumns(const QString &File, const QString &Table)
{
    const DriverTestSupport::TShellRun run
        = Cli(File, u"select group_concat(name) from pragma_table_info('%1')"_s.arg(Table));
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    return run.Output.trimmed();
}

struct KeptAnalysisCase
{
    const char *Name;
    // The change between the two opens, given the connection and the file.
    std::function<void(TDLSQLiteDatabase &, const QString &)> Change;
    const char *ShellTable; // whose columns the second open shows; empty: temp's t
    const char *Columns;    // the visible columns of the second open
};

class SQLDataSetKeptAnalysis : public ::testing::TestWithParam<KeptAnalysisCase>
{};

} // namespace

TEST_P(SQLDataSetKeptAnalysis, ASchemaChangeBetweenTwoOpensOfOneTextShowsTheNewSchema)
{
    const KeptAnalysisCase &c = GetParam();
    QTemporaryDir folder;
    const QString file = folder.filePath(u"kept.db"_s);
    ASSERT_EQ(Cli(file, u"create table t(id integer primary key, a text);"
                        "insert into t values (1, 'one'), (2, 'two');"_s)
                  .ExitCode,
              0);
    const QString sql = u"select * from t"_s;
    auto db = NewConnection(file);
    db->Open();
    const QString before = KeptAnalysisOutcome(*db, sql);
    EXPECT_EQ(KeptAnalysisOutcome(*db, sql), before);

    c.Change(*db, file);
    const QString after = KeptAnalysisOutcome(*db, sql);
    EXPECT_NE(after, before);
    EXPECT_EQ(after.section(u'|', 1, 1), QString::fromLatin1(c.Columns));
    if (*c.ShellTable) {
        EXPECT_EQ(after.section(u'|', 1, 1),
                  KeptAnalysisShellColumns(file, QString::fromLatin1(c.ShellTable)));
    }

    // A connection that never opened the text.
    auto fresh = NewConnection(file);
    fresh->Open();
    if (!*c.ShellTable)
        fresh->Execute(u"create temp table t(x, y, z)"_s);
    EXPECT_EQ(after, KeptAnalysisOutcome(*fresh, sql));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SQLDataSetKeptAnalysis,
    ::testing::Values(
        KeptAnalysisCase{"AddColumnOnTheConnection",
                         [](TDLSQLiteDatabase &Db, const QString &) {
                             Db.Execute(u"alter table t add column b real"_s);
                         },
                         "t", "id,a,b"},
        KeptAnalysisCase{"AddColumnByTheShell",
                         [](TDLSQLiteDatabase &, const QString &File) {
                             ASSERT_EQ(Cli(File, u"alter table t add column c blob"_s).ExitCode, 0);
                         },
                         "t", "id,a,c"},
        // The rowid goes: no hidden key column, and the key is the primary key.
        KeptAnalysisCase{"WithoutRowid",
                         [](TDLSQLiteDatabase &Db, const QString &) {
                             Db.Execute(u"drop table t"_s);
                             Db.Execute(u"create table t(k text primary key, a) without rowid"_s);
                         },
                         "t", "k,a"},
        // A temp table hides the main one of its name; temp was not yet in use.
        KeptAnalysisCase{"TempTableHidesMain",
                         [](TDLSQLiteDatabase &Db, const QString &) {
                             Db.Execute(u"create temp table t(x, y, z)"_s);
                         },
                         "", "x,y,z"},
        // A rolled-back change gives the schema back its version number, which the
        // next change takes again.
        KeptAnalysisCase{"ChangeRolledBackThenAnother",
                         [](TDLSQLiteDatabase &Db, const QString &) {
                             Db.BeginTransaction();
                             Db.Execute(u"alter table t add column d"_s);
                             EXPECT_EQ(KeptAnalysisOutcome(Db, u"select * from t"_s).section(u'|', 1, 1),
                                       u"id,a,d");
                             Db.Rollback();
                             Db.Execute(u"alter table t add column e"_s);
                         },
                         "t", "id,a,e"}),
    [](const ::testing::TestParamInfo<KeptAnalysisCase> &Info) { return std::string(Info.param.Name); });

// A dataset that refuses the rewritten text opens the text as written, also after
// another dataset had the rewrite kept; and the kept rewrite still serves the next.
TEST(SQLDataSetKeptAnalysisRewrite, ARefusedRewriteIsNeitherTakenFromNorLeftInTheKeptAnalyses)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(u"rewrite.db"_s);
    ASSERT_EQ(Cli(file, u"create table t(id, a);"_s).ExitCode, 0);
    const QString sql = u"select * from t"_s;
    auto db = NewConnection(file);
    db->Open();

    const QString rewritten = KeptAnalysisOutcome(*db, sql);
    EXPECT_TRUE(rewritten.contains(u"_rowid_"_s)) << rewritten.toStdString();
    const QString asWritten = KeptAnalysisOutcome(*db, sql, true);
    EXPECT_TRUE(asWritten.startsWith(sql + u'|')) << asWritten.toStdString();
    EXPECT_EQ(KeptAnalysisOutcome(*db, sql), rewritten);

    auto fresh = NewConnection(file);
    fresh->Open();
    EXPECT_EQ(KeptAnalysisOutcome(*fresh, sql, true), asWritten);
    EXPECT_EQ(KeptAnalysisOutcome(*fresh, sql), rewritten);
}

// The same schema name over a detach and another attach: the second open shows the
// columns of the file attached now, as a connection that never saw the text does.
TEST(SQLDataSetKeptAnalysisAttach, ASchemaDetachedAndAttachedAgainShowsTheFileAttachedNow)
{
    const struct
    {
        const char *Name;
        const char *Reattached;   // the file attached again as aux
        const char *WhileDetached; // run by the shell on a.db while aux is detached
        const char *Columns;
    } cases[] = {
        {"AnotherFile", "b.db", "", "r,s,t"},
        {"SameFileChangedMeanwhile", "a.db", "alter table u add column c;", "p,q,c"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir folder;
        const QString main = folder.filePath(u"main.db"_s);
        const QString a = folder.filePath(u"a.db"_s);
        const QString b = folder.filePath(u"b.db"_s);
        ASSERT_EQ(Cli(main, u"create table t(id);"_s).ExitCode, 0);
        ASSERT_EQ(Cli(a, u"create table u(p, q);"_s).ExitCode, 0);
        ASSERT_EQ(Cli(b, u"create table u(r, s, t);"_s).ExitCode, 0);
        const QString sql = u"select * from aux.u"_s;
        auto db = NewConnection(main);
        db->Open();
        db->Attach(a, u"aux"_s, {});
        const QString before = KeptAnalysisOutcome(*db, sql);
        EXPECT_EQ(before.section(u'|', 1, 1), u"p,q"_s);
        // What the connection keeps to compare schema versions is none of its users'
        // open statements.
        QList<TOpenStatement> open;
        db->GetOpenStatements(open);
        EXPECT_EQ(db->OpenStatementCount(), 0);
        EXPECT_TRUE(open.isEmpty());
        EXPECT_EQ(KeptAnalysisOutcome(*db, sql), before);

        db->Detach(u"aux"_s);
        if (*c.WhileDetached)
            ASSERT_EQ(Cli(a, QString::fromLatin1(c.WhileDetached)).ExitCode, 0);
        const QString reattached = folder.filePath(QString::fromLatin1(c.Reattached));
        db->Attach(reattached, u"aux"_s, {});
        const QString after = KeptAnalysisOutcome(*db, sql);
        EXPECT_EQ(after.section(u'|', 1, 1), QString::fromLatin1(c.Columns));

        auto fresh = NewConnection(main);
        fresh->Open();
        fresh->Attach(reattached, u"aux"_s, {});
        EXPECT_EQ(after, KeptAnalysisOutcome(*fresh, sql));

        // Closed and opened again, the connection reads the schemas anew.
        db->Close();
        db->Open();
        db->Attach(reattached, u"aux"_s, {});
        EXPECT_EQ(KeptAnalysisOutcome(*db, sql), after);
    }
}
