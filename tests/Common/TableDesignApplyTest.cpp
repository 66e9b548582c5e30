// The table designer's apply on files made by Debian's sqlite3 shell, judged by the
// shell: a rebuild that keeps the tables that refer to the table, a failing script
// that leaves file and connection as they were, a rename that another object breaks,
// and the foreign-key guard of rebuilds inside a transaction.

#include "DesignTestSupport.h"

#include "Common/ChangeScriptLog.h"
#include "Common/TableDesignViewModel.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/EditorTable.h"
#include "Data/SQLite3/MetadataTables.h"

#include <gtest/gtest.h>

namespace {

using DesignTestSupport::DesignCopy;
using DesignTestSupport::TDesignBench;
using Jorv::SQLite3::TSQLiteCheckConstraintInfo;
using Jorv::SQLite3::TSQLiteFieldInfo;
using Jorv::SQLite3::TSQLiteTableInfo;
using Stelvane::TStelvaneTableDesignViewModel;

// The designer over one table of a bench, with the copy the editor would edit.
struct TTableDesign
{
    TTableDesign(TDesignBench &Bench, const QString &Name)
    {
        // A missing table is reported with EXPECT, because ASSERT returns from the function and
        // cannot be used in a constructor.
        Source = Bench.Find<TSQLiteTableInfo>(Name);
        EXPECT_NE(Source, nullptr) << Name.toStdString();
        Designer.SetVisible(true);
        Designer.SetCurrentObject(Source);
        // The tests edit this copy; Source stays as the database has it, and the script is the
        // difference between the two.
        Target = DesignCopy(Source);
    }
    // The planner's script for the edited copy, computed now rather than when the
    // main thread is idle.
    void Plan()
    {
        // Hands the copy over after it was edited. Tests whose edit has to be followed step by
        // step call SetTarget themselves before it.
        Designer.SetTarget(Target.get());
        Designer.TableEditor().UpdateChangeScript();
    }
    // Gives the text of the error that EditorApply raised, or an empty string if it went through.
    // Plan has to be called first.
    QString Apply()
    {
        return TDesignBench::Raised([this] { Designer.EditorApply(nullptr, Source, Target.get()); });
    }
    // Looks the column up in the copy, not in Source, so that a change to it becomes part of the
    // script.
    TSQLiteFieldInfo *Field(const char *Name) const
    {
        return qobject_cast<TSQLiteFieldInfo *>(Target->FieldByName(QString::fromLatin1(Name)));
    }

    TStelvaneTableDesignViewModel Designer;
    // Null when the design is for a table that does not exist yet, as in the guard test.
    TSQLiteTableInfo *Source = nullptr;
    std::unique_ptr<TSQLiteTableInfo> Target;
};

// c refers to p with ON DELETE CASCADE: if a rebuild dropped p with foreign keys on, the rows 10
// and 11 of c would vanish. other has no link to p but brings an index, to show that bystanders
// are left alone.
const char *const TableDesignFamilySQL =
    "create table p(id integer primary key, v text);"
    "create table c(id integer primary key, pid integer references p(id) on delete cascade, note text);"
    "create table other(x, y); create index other_x on other(x);"
    "insert into p values(1, 'a'), (2, 'b');"
    "insert into c values(10, 1, 'x'), (11, 2, 'y');"
    "insert into other values(1, 2);";

TEST(TableDesignApplyTest, RebuildKeepsTheReferringTablesAndLogsItsSuccess)
{
    // Off, so the rebuild must follow from the change itself: SQLite has no ALTER TABLE form that
    // changes a column's type.
    Jorv::SQLite3::SetAlwaysRebuildTables(false);
    TDesignBench bench(QString::fromLatin1(TableDesignFamilySQL));
    const QString others = bench.Shell(QStringLiteral(".dump c other"));
    TTableDesign design(bench, QStringLiteral("p"));
    design.Field("v")->SetSQLType(QStringLiteral("INTEGER"));
    design.Plan();
    ASSERT_TRUE(design.Designer.TableEditor().ScriptRebuildsTable());

    EXPECT_EQ(design.Apply(), QString());

    // integrity_check prints ok and foreign_key_check prints a line per violation, so a bare ok
    // means that both found nothing.
    EXPECT_EQ(bench.Shell(QStringLiteral("pragma integrity_check; pragma foreign_key_check;")), u"ok");
    // The same dump as before means that no row was cascaded away and that c still names p in its
    // REFERENCES clause.
    EXPECT_EQ(bench.Shell(QStringLiteral(".dump c other")), others);
    EXPECT_EQ(bench.Shell(QStringLiteral("select type from pragma_table_info('p') where name = 'v'")), u"INTEGER");
    const QString log = design.Source->LastChangeScript();
    EXPECT_TRUE(log.endsWith(u"-- This executed with no errors.\r\n")) << log.toStdString();
    EXPECT_FALSE(log.contains(Jorv::SQLite3::GetQuotingRestoreComment()));
    // Asked for as P although the table is p: the log is found regardless of case.
    EXPECT_EQ(Stelvane::FindLastChangeScript(QStringLiteral("main"), QStringLiteral("P")), log);
    // The script switched foreign keys off for the copy; the user's connection has
    // them as before.
    EXPECT_EQ(bench.Db->GetStringValue(QStringLiteral("pragma foreign_keys")), u"1");
    EXPECT_EQ(bench.Db->GetStringValue(QStringLiteral("pragma legacy_alter_table")), u"0");
    EXPECT_FALSE(bench.Db->InTransaction());
}

// The parameter is the state of foreign keys on the user's connection; the rebuild has to restore
// off as well as on.
class TableDesignFailureTest : public testing::TestWithParam<bool>
{
};

TEST_P(TableDesignFailureTest, FailingRebuildLeavesFileAndConnectionAsTheyWere)
{
    const bool foreignKeys = GetParam();
    // The flag is process-wide and matters while the script is planned. It is switched off right
    // after Plan, before the ASSERT that could leave the test early.
    Jorv::SQLite3::SetAlwaysRebuildTables(true);
    // The check added below is a > 5. Row 7 satisfies it and row 1 does not, so the script fails
    // while it copies the rows, with the rebuild half done.
    TDesignBench bench(QStringLiteral("create table t(a integer, b text); insert into t values(1, 'one'), (7, 'seven');"));
    bench.Db->Execute(foreignKeys ? QStringLiteral("pragma foreign_keys = on") : QStringLiteral("pragma foreign_keys = off"));
    const QString schema = bench.Shell(QStringLiteral(".schema t"));
    const QString rows = bench.Shell(QStringLiteral("select * from t"));
    TTableDesign design(bench, QStringLiteral("t"));
    auto *check = new TSQLiteCheckConstraintInfo;
    check->SetExpression(QStringLiteral("a > 5"));
    design.Target->CheckConstraints()->Add(check);
    design.Plan();
    Jorv::SQLite3::SetAlwaysRebuildTables(false);
    ASSERT_TRUE(design.Designer.TableEditor().ScriptRebuildsTable());

    const QString raised = design.Apply();

    EXPECT_TRUE(raised.startsWith(u"CHECK constraint failed")) << raised.toStdString();
    EXPECT_EQ(bench.Shell(QStringLiteral(".schema t")), schema);
    EXPECT_EQ(bench.Shell(QStringLiteral("select * from t")), rows);
    EXPECT_EQ(bench.Db->GetStringValue(QStringLiteral("pragma writable_schema")), u"0");
    EXPECT_EQ(bench.Db->GetStringValue(QStringLiteral("pragma foreign_keys")), foreignKeys ? u"1" : u"0");
    EXPECT_EQ(bench.Db->GetStringValue(QStringLiteral("pragma legacy_alter_table")), u"0");
    EXPECT_FALSE(bench.Db->InTransaction());
    // The script, then the error as comment lines.
    const QString log = design.Source->LastChangeScript();
    // The line break in front makes sure that the error starts a line of its own, and a position
    // above 0 that the script comes before it.
    const qsizetype error = log.indexOf(QStringLiteral("\r\n-- Error: CHECK constraint failed"));
    ASSERT_GT(error, 0) << log.toStdString();
    // error + 2 skips the carriage return and line feed. Each remaining line has to be a comment,
    // even when the message covers several lines.
    for (const QString &line : log.mid(error + 2).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        EXPECT_TRUE(line.startsWith(u"-- ")) << line.toStdString();
    EXPECT_EQ(Stelvane::FindLastChangeScript(QStringLiteral("Main"), QStringLiteral("t")), log);
}

INSTANTIATE_TEST_SUITE_P(ForeignKeys, TableDesignFailureTest, testing::Bool());

TEST(TableDesignApplyTest, RenameThatABrokenViewStopsExplainsAndChangesNothing)
{
    // v reads d, which is then dropped. Neither has to do with t, but SQLite checks the whole
    // schema when a table is renamed and stops at the broken view.
    TDesignBench bench(QStringLiteral("create table t(a); create table d(x); create view v as select x from d; drop table d;"));
    const QString schema = bench.Shell(QStringLiteral(".schema"));
    TTableDesign design(bench, QStringLiteral("t"));
    design.Target->SetTableName(QStringLiteral("t2"));
    design.Plan();

    const QString raised = design.Apply();

    EXPECT_TRUE(raised.startsWith(u"This change was not applied, because another object in the database no longer works:"))
        << raised.toStdString();
    EXPECT_TRUE(raised.contains(u"error in view v")) << raised.toStdString();
    EXPECT_EQ(bench.Shell(QStringLiteral(".schema")), schema);
    // The log keeps SQLite's own text, under the name the table still has.
    EXPECT_TRUE(Stelvane::FindLastChangeScript(QStringLiteral("Main"), QStringLiteral("t")).contains(u"-- Error: error in view v"));
}

// The file's SHA-256, as sha256sum computes it.
QString TableDesignFileDigest(const QString &File)
{
    const TProgramRun run = RunProgram(QStringLiteral("sha256sum"), {File});
    // sha256sum prints the digest, then the file name; the part before the first space is the
    // digest.
    return QString::fromLatin1(run.Output).section(u' ', 0, 0);
}

// SQLite's own DROP COLUMN refuses to drop a column that a view or trigger uses; a
// rebuild that drops it is refused the same way, inside its savepoint, and names the
// view. The trigger uses the column in its WHERE, which SQLite checks too.
TEST(TableDesignApplyTest, RebuildThatWouldBreakAViewAndATriggerIsRefusedNamingTheView)
{
    Jorv::SQLite3::SetAlwaysRebuildTables(true);
    // The trigger is on log, not on t, and reads b in its WHERE alone, so it does not show up as
    // an object of the table being rebuilt.
    TDesignBench bench(QStringLiteral("create table t(a integer, b text); insert into t values(1, 'one'), (2, 'two');"
                                      "create view v as select a, b from t;"
                                      "create table log(x);"
                                      "create trigger tr after insert on log begin update t set a = a where b = new.x; end;"));
    const QString dump = bench.Shell(QStringLiteral(".dump"));
    // The dump compares the content, the digest every byte: a refused change must not even leave
    // rewritten pages behind.
    const QString digest = TableDesignFileDigest(bench.File);
    // 64 hexadecimal digits. An empty result from a failed sha256sum would make the later
    // comparison of digests pass without meaning.
    ASSERT_EQ(digest.size(), 64);
    TTableDesign design(bench, QStringLiteral("t"));
    // The designer gets the copy before the column is deleted, so that it sees the deletion
    // happen.
    design.Designer.SetTarget(design.Target.get());
    design.Target->Fields()->Delete(design.Target->Fields()->IndexOf(design.Target->FieldByName(QStringLiteral("b"))));
    design.Plan();
    Jorv::SQLite3::SetAlwaysRebuildTables(false);
    ASSERT_TRUE(design.Designer.TableEditor().ScriptRebuildsTable());
    // The warning is there after planning, before anything has run; Apply then refuses on its own
    // account.
    EXPECT_TRUE(design.Target->ChangeWarnings().contains(u"Column b is used by view v.")) << design.Target->ChangeWarnings().toStdString();

    const QString raised = design.Apply();

    EXPECT_TRUE(raised.startsWith(u"This change was not applied, because it would break another object in the database:"))
        << raised.toStdString();
    EXPECT_TRUE(raised.contains(u"error in view v")) << raised.toStdString();
    EXPECT_TRUE(raised.contains(u"no such column: b")) << raised.toStdString();
    EXPECT_EQ(bench.Shell(QStringLiteral(".dump")), dump);
    EXPECT_EQ(TableDesignFileDigest(bench.File), digest);
    EXPECT_FALSE(bench.Db->InTransaction());
    EXPECT_EQ(bench.Db->GetStringValue(QStringLiteral("pragma legacy_alter_table")), u"0");

    // With the view gone the trigger is named, and SQLite's own DROP COLUMN agrees.
    bench.Db->Execute(QStringLiteral("drop view v"));
    // Runs SQLite's own DROP COLUMN on the same file. It fails, so the file is unchanged for the
    // second design, and its message serves as the reference.
    const TProgramRun drop = RunProgram(QStringLiteral("sqlite3"), {bench.File, QStringLiteral("alter table t drop column b")});
    const QString cli = QString::fromUtf8(drop.Errors);
    TTableDesign again(bench, QStringLiteral("t"));
    again.Designer.SetTarget(again.Target.get());
    again.Target->Fields()->Delete(again.Target->Fields()->IndexOf(again.Target->FieldByName(QStringLiteral("b"))));
    Jorv::SQLite3::SetAlwaysRebuildTables(true);
    again.Plan();
    Jorv::SQLite3::SetAlwaysRebuildTables(false);
    const QString trigger = again.Apply();
    EXPECT_TRUE(trigger.contains(u"error in trigger tr")) << trigger.toStdString();
    EXPECT_TRUE(cli.contains(u"error in trigger tr")) << cli.toStdString();
    // Still two columns: neither the shell nor the rebuild has removed b.
    EXPECT_EQ(bench.Shell(QStringLiteral("select count(*) from pragma_table_info('t')")), u"2");
}

// Dropping a column nothing uses still rebuilds as before; the check leaves no table.
TEST(TableDesignApplyTest, RebuildThatBreaksNothingIsAppliedAndLeavesNoCheckTable)
{
    Jorv::SQLite3::SetAlwaysRebuildTables(true);
    TDesignBench bench(QStringLiteral("create table t(a integer, b text); insert into t values(1, 'one');"
                                      "create view v as select a from t;"));
    TTableDesign design(bench, QStringLiteral("t"));
    design.Designer.SetTarget(design.Target.get());
    design.Target->Fields()->Delete(design.Target->Fields()->IndexOf(design.Target->FieldByName(QStringLiteral("b"))));
    design.Plan();
    Jorv::SQLite3::SetAlwaysRebuildTables(false);

    EXPECT_EQ(design.Apply(), QString());

    // The first line is the row read through the view, the rest the names in the schema. With t
    // and v alone there, no temporary or check table is left.
    EXPECT_EQ(bench.Shell(QStringLiteral("select a from v; select name from sqlite_master order by name;")), u"1\nt\nv");
    EXPECT_EQ(bench.Shell(QStringLiteral("pragma integrity_check")), u"ok");
}

// A rebuild in an attached schema whose name looks quoted works in that schema: its
// temporary table, the copy of the rows and the check of its views.
TEST(TableDesignApplyTest, RebuildInASchemaNamedLikeAQuotedNameStaysInIt)
{
    Jorv::SQLite3::SetAlwaysRebuildTables(true);
    // The main database has a table t with the same columns, so a script that lost its schema name
    // would rebuild the wrong table without an error.
    TDesignBench bench(QStringLiteral("create table t(a integer, b text);"));
    const QString other = bench.Folder.filePath(QStringLiteral("other.db"));
    OpenDatabasesTestSupport::SqliteShell(other, QStringLiteral("create table t(a integer, b text); insert into t values(1, 'one');"
                                                                "create view v as select a from t;"));
    // The brackets belong to the schema's name; the double quotes are the quoting. Code that took
    // [s] for a quoted s would look for a schema that does not exist.
    bench.Db->Execute(QStringLiteral("attach '%1' as \"[s]\"").arg(other));
    // The schema was attached behind the model's back, so the model has to be refreshed before the
    // table can be found in it.
    bench.Model->Refresh();
    TTableDesign design(bench, QStringLiteral("\"[s]\".t"));
    ASSERT_NE(design.Source, nullptr);
    design.Designer.SetTarget(design.Target.get());
    design.Target->Fields()->Delete(design.Target->Fields()->IndexOf(design.Target->FieldByName(QStringLiteral("b"))));
    design.Plan();
    Jorv::SQLite3::SetAlwaysRebuildTables(false);

    EXPECT_EQ(design.Apply(), QString());

    EXPECT_EQ(OpenDatabasesTestSupport::SqliteShell(other, QStringLiteral("select * from v; select name from pragma_table_info('t');")),
              u"1\na");
    // The table of the same name in main still has its column b.
    EXPECT_EQ(bench.Shell(QStringLiteral("select name from pragma_table_info('t')")), u"a\nb");
}

// The quoting settings are process-wide; the test puts them back.
class TTableDesignBrackets
{
public:
    // Both settings are read in the initialiser list before the body changes them. The destructor
    // puts them back even when an ASSERT leaves the test early.
    TTableDesignBrackets()
        : FChars(Jorv::Data::GetIdentifierQuoteChars())
        , FRestore(Jorv::Data::RestoreQuotingStyle())
    {
        Jorv::Data::SetIdentifierQuoteChars(Jorv::Data::qcBrackets);
        Jorv::Data::SetRestoreQuotingStyle(true);
    }
    ~TTableDesignBrackets()
    {
        Jorv::Data::SetIdentifierQuoteChars(FChars);
        Jorv::Data::SetRestoreQuotingStyle(FRestore);
    }

private:
    Jorv::Data::TQuoteChars FChars;
    bool FRestore;
};

TEST(TableDesignApplyTest, RenamedColumnGetsItsQuotingBackAndTheLogSaysSo)
{
    // Has to exist before the design is planned and until the end of the test, because the quoting
    // is used while planning and while applying.
    const TTableDesignBrackets brackets;
    TDesignBench bench(QStringLiteral("create table t(id integer primary key, a text);"
                                      "create view v as select id, a from t; insert into t values(1, 'x');"));
    TTableDesign design(bench, QStringLiteral("t"));
    // The planner follows a column's rename only while it watches the copy.
    design.Designer.SetTarget(design.Target.get());
    design.Field("a")->SetFieldName(QStringLiteral("b"));
    design.Plan();
    // At planning time the script has just this comment in place of the restoring statements,
    // which depend on what SQLite writes when it renames the column.
    ASSERT_TRUE(design.Target->ChangeScript().contains(Jorv::SQLite3::GetQuotingRestoreComment()))
        << design.Target->ChangeScript().toStdString();

    EXPECT_EQ(design.Apply(), QString());

    // The new name is in brackets, and the rest of the statement is as it was typed.
    EXPECT_EQ(bench.Shell(QStringLiteral("select sql from sqlite_master where name = 't'")),
              u"CREATE TABLE t(id integer primary key, [b] text)");
    EXPECT_EQ(bench.Shell(QStringLiteral("select * from v")), u"1|x");
    const QString log = design.Source->LastChangeScript();
    EXPECT_FALSE(log.contains(Jorv::SQLite3::GetQuotingRestoreComment())) << log.toStdString();
    // The log runs in this order: the script, its success line, this heading, the restoring
    // script, a second success line. The comment from the plan must not be in it any more.
    const qsizetype header = log.indexOf(
        u"-- This executed with no errors.\r\n\r\n-- The change script above has been applied. Now the quoting style "
        "has to be\r\n-- restored in the CREATE statements SQLite rewrote while applying it:\r\n\r\n");
    ASSERT_GT(header, 0) << log.toStdString();
    // Looked for after the heading only, so the savepoint is known to belong to the restoring
    // script.
    EXPECT_TRUE(log.mid(header).contains(Jorv::SQLite3::QuotingRestoreSavepointName()));
    EXPECT_TRUE(log.endsWith(u"-- This executed with no errors.\r\n"));
}

TEST(TableDesignApplyTest, AnUnchangedCopyRunsNothing)
{
    TDesignBench bench(QString::fromLatin1(TableDesignFamilySQL));
    TTableDesign design(bench, QStringLiteral("p"));
    // A marker: if it is still there after Apply, no new log was written.
    design.Source->SetLastChangeScript(QStringLiteral("-- earlier"));
    design.Plan();
    ASSERT_TRUE(design.Target->ChangeScript().isEmpty());
    // SQLite raises schema_version with every change of the schema, so the same number afterwards
    // shows that none was made.
    const QString version = bench.Db->GetStringValue(QStringLiteral("pragma schema_version"));
    EXPECT_EQ(design.Apply(), QString());
    EXPECT_EQ(bench.Db->GetStringValue(QStringLiteral("pragma schema_version")), version);
    EXPECT_EQ(design.Source->LastChangeScript(), u"-- earlier");
}

// --- The foreign-key guard --------------------------------------------------------

enum class TGuardPlan { Rebuild, Alter, Rename, New };

struct TGuardCase
{
    // False makes the test switch foreign keys off on the bench's connection.
    bool ForeignKeys;
    bool InTransaction;
    TGuardPlan Plan;
    // Whether c and cn get a row that refers to key 1; the constraints are there in both cases.
    bool ChildHasRows;
};

std::string GuardCaseName(const testing::TestParamInfo<TGuardCase> &Info)
{
    // Indexed by the value of TGuardPlan, so the order has to follow the enumeration. Keys on, in
    // a transaction, Rebuild and child rows give KeysOnInTransactionRebuildChildRows.
    static const char *const plans[] = {"Rebuild", "Alter", "Rename", "New"};
    const TGuardCase &c = Info.param;
    return std::string(c.ForeignKeys ? "KeysOn" : "KeysOff") + (c.InTransaction ? "InTransaction" : "Autocommit")
           + plans[int(c.Plan)] + (c.ChildHasRows ? "ChildRows" : "ChildEmpty");
}

std::vector<TGuardCase> GuardCases()
{
    std::vector<TGuardCase> cases;
    // All combinations: 2 * 2 * 4 * 2 = 32 cases, of which the test expects just one to be
    // refused.
    for (bool keys : {true, false})
        for (bool transaction : {true, false})
            for (TGuardPlan plan : {TGuardPlan::Rebuild, TGuardPlan::Alter, TGuardPlan::Rename, TGuardPlan::New})
                for (bool rows : {true, false})
                    cases.push_back({keys, transaction, plan, rows});
    return cases;
}

class TableDesignGuardTest : public testing::TestWithParam<TGuardCase>
{
};

TEST_P(TableDesignGuardTest, OnlyARebuildOfAReferencedTableWithRowsInsideATransactionIsRefused)
{
    const TGuardCase c = GetParam();
    Jorv::SQLite3::SetAlwaysRebuildTables(false);
    // cn refers to pn, a table the new-table design creates.
    TDesignBench bench(QString::fromLatin1(
        "create table p(id integer primary key, v text);"
        "create table c(id integer primary key, pid integer references p(id));"
        "create table cn(id integer primary key, pid integer references pn(id));"
        "insert into p values(1, 'a');")
        + (c.ChildHasRows ? QStringLiteral("insert into c values(1, 1); insert into cn values(1, 1);") : QString()));
    if (!c.ForeignKeys)
        bench.Db->Execute(QStringLiteral("pragma foreign_keys = off"));
    const QString dump = bench.Shell(QStringLiteral(".dump"));

    TTableDesign design(bench, QStringLiteral("p"));
    // A query whose answer shows that the plan took effect: INTEGER for a changed or added column,
    // TABLE for a renamed or new table.
    QString oracle;
    switch (c.Plan) {
    case TGuardPlan::Rebuild:
        design.Field("v")->SetSQLType(QStringLiteral("INTEGER"));
        oracle = QStringLiteral("select type from pragma_table_info('p') where name = 'v'");
        break;
    case TGuardPlan::Alter: {
        // A plain added column needs no rebuild, so it has to go through in a transaction even
        // when rows refer to p.
        auto *field = new TSQLiteFieldInfo;
        field->SetFieldName(QStringLiteral("w"));
        field->SetSQLType(QStringLiteral("INTEGER"));
        design.Target->Fields()->Add(field);
        oracle = QStringLiteral("select type from pragma_table_info('p') where name = 'w'");
        break;
    }
    case TGuardPlan::Rename:
        design.Target->SetTableName(QStringLiteral("p2"));
        oracle = QStringLiteral("select upper(type) from sqlite_master where name = 'p2'");
        break;
    case TGuardPlan::New:
        // Without a current object the designer plans a new table. The target is still the copy of
        // p, now under the name pn, and Source is null, so Apply is given no original.
        design.Designer.SetCurrentObject(nullptr);
        design.Source = nullptr;
        design.Target->SetTableName(QStringLiteral("pn"));
        oracle = QStringLiteral("select upper(type) from sqlite_master where name = 'pn'");
        break;
    }
    design.Plan();
    // A new table counts as a rebuild for the planner too, so the guard cannot go by this answer
    // alone.
    ASSERT_EQ(design.Designer.TableEditor().ScriptRebuildsTable(), c.Plan == TGuardPlan::Rebuild || c.Plan == TGuardPlan::New);
    // Opened after planning and just before Apply, as a user's own transaction would be.
    if (c.InTransaction)
        bench.Db->Execute(QStringLiteral("begin"));

    const QString raised = design.Apply();

    // The shell reads the file over its own connection, so the changes have to be committed before
    // it can see them.
    if (bench.Db->InTransaction())
        bench.Db->Execute(QStringLiteral("commit"));
    // Each condition is needed: with keys off, outside a transaction, with another plan or with no
    // referring rows, the same call has to succeed.
    const bool guarded = c.ForeignKeys && c.InTransaction && c.Plan == TGuardPlan::Rebuild && c.ChildHasRows;
    // Inside a transaction foreign keys stay on, so dropping the old table runs the
    // ON DELETE actions of the referring rows; with no such rows there are none, and
    // the referring table's keys name the rebuilt table afterwards.
    if (guarded) {
        EXPECT_EQ(raised, u"The current table has foreign key references and cannot be restructured while a "
                          "transaction is in progress.");
        EXPECT_EQ(bench.Shell(QStringLiteral(".dump")), dump);
    } else {
        EXPECT_EQ(raised, QString());
        EXPECT_EQ(bench.Shell(oracle), c.Plan == TGuardPlan::Rename || c.Plan == TGuardPlan::New ? u"TABLE" : u"INTEGER");
        EXPECT_EQ(bench.Shell(QStringLiteral("pragma integrity_check")), u"ok");
    }
    // Checked whether the change was applied or refused: the user's foreign-key setting has to be
    // as it was.
    EXPECT_EQ(bench.Db->GetStringValue(QStringLiteral("pragma foreign_keys")), c.ForeignKeys ? u"1" : u"0");
}

INSTANTIATE_TEST_SUITE_P(Plans, TableDesignGuardTest, testing::ValuesIn(GuardCases()), GuardCaseName);

} // namespace
