// The view and virtual table designers' apply on files made by Debian's sqlite3 shell,
// judged by the shell: a renamed view keeps its triggers, a failing view keeps the old
// one, a new view goes to its copy's database or the current one, a rebuilt virtual
// table keeps its rows, an index over external content is rebuilt from it, a missing
// module changes nothing, and a failure commits nothing the user did not.

#include "DesignTestSupport.h"

#include "Common/ChangeScriptLog.h"
#include "Common/ViewDesignViewModel.h"
#include "Data/QuoteTools.h"
#include "Common/VirtualTableDesignViewModel.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using DesignTestSupport::DesignCopy;
using DesignTestSupport::TDesignBench;
using Jorv::SQLite3::TSQLiteViewInfo;
using Jorv::SQLite3::TSQLiteVirtualTableInfo;

// The triggers pass inserts and deletes on the view through to t, so a test can tell from the rows
// of t whether they still work.
const char *const ObjectDesignViewSQL =
    "create table t(a, b); insert into t values(1, 2);"
    "create view v as select a, b from t;"
    "create trigger v_ins instead of insert on v begin insert into t values(new.a, new.b); end;"
    "create trigger v_del instead of delete on v begin delete from t where a = old.a; end;";

const QString ObjectDesignViewsAndTriggers = QStringLiteral(
    "select type || ' ' || name || ' ' || tbl_name from sqlite_master where type in ('view', 'trigger') order by name");

// A view designer with the model's view as Source and an editable copy as Target. Tests change
// Target only, then call Apply. Source is borrowed from the bench, so the bench has to be declared
// first and outlive this.
struct TViewDesign
{
    TViewDesign(TDesignBench &Bench, const QString &Name)
    {
        Source = Bench.Find<TSQLiteViewInfo>(Name);
        EXPECT_NE(Source, nullptr) << Name.toStdString();
        Designer.SetVisible(true);
        Designer.SetCurrentObject(Source);
        Target = DesignCopy(Source);
    }
    // Hands over the copy, writes the change script from it and only then applies, so changes to
    // Target must be finished before the call. Returns the text of what was raised, empty when
    // nothing was.
    QString Apply()
    {
        Designer.SetTarget(Target.get());
        Designer.ViewEditor().UpdateChangeScript();
        return TDesignBench::Raised([this] { Designer.EditorApply(nullptr, Source, Target.get()); });
    }

    Stelvane::TStelvaneViewDesignViewModel Designer;
    TSQLiteViewInfo *Source = nullptr;
    std::unique_ptr<TSQLiteViewInfo> Target;
};

TEST(ViewDesignApplyTest, RenamedViewTakesBothTriggersAlong)
{
    TDesignBench bench(QString::fromLatin1(ObjectDesignViewSQL));
    TViewDesign design(bench, QStringLiteral("v"));
    ASSERT_EQ(design.Target->Triggers()->Count(), 2);
    design.Target->SetViewName(QStringLiteral("v2"));

    EXPECT_EQ(design.Apply(), QString());

    // Sorted by name, v2 comes first because the digit 2 precedes the underscore. The third word
    // shows that both triggers now belong to v2.
    EXPECT_EQ(bench.Shell(ObjectDesignViewsAndTriggers), u"view v2 v2\ntrigger v_del v2\ntrigger v_ins v2");
    // Starting from the row 1|2, the insert trigger adds 3|4 and the delete trigger removes the
    // row with a = 1, which leaves 3|4.
    EXPECT_EQ(bench.Shell(QStringLiteral("insert into v2 values(3, 4); delete from v2 where a = 1; select * from t")), u"3|4");
    // Asks with a capital V: the log is found by name without regard to case.
    const QString log = Stelvane::FindLastChangeScript(QStringLiteral("main"), QStringLiteral("V2"));
    EXPECT_TRUE(log.startsWith(design.Target->ChangeScript())) << log.toStdString();
    EXPECT_TRUE(log.endsWith(u"-- This executed with no errors.\r\n"));
}

TEST(ViewDesignApplyTest, FailingCreateLeavesTheOldViewAndRaisesSQLiteText)
{
    TDesignBench bench(QString::fromLatin1(ObjectDesignViewSQL));
    const QString schema = bench.Shell(QStringLiteral(".schema"));
    TViewDesign design(bench, QStringLiteral("v"));
    design.Target->SetViewName(QStringLiteral("v2"));
    // An expression that breaks off after the plus, so SQLite refuses the CREATE VIEW while
    // parsing it.
    design.Target->SetAsClause(QStringLiteral("select a +"));

    const QString raised = design.Apply();

    EXPECT_TRUE(raised.contains(u"syntax error")) << raised.toStdString();
    EXPECT_EQ(bench.Shell(QStringLiteral(".schema")), schema);
    // The savepoint of the failed apply must be gone too, not just its changes.
    EXPECT_FALSE(bench.Db->InTransaction());
    // Logged under the name the view still has.
    EXPECT_TRUE(design.Source->LastChangeScript().contains(u"\r\n-- Error: ")) << design.Source->LastChangeScript().toStdString();
    EXPECT_EQ(Stelvane::FindLastChangeScript(QStringLiteral("Main"), QStringLiteral("v")), design.Source->LastChangeScript());
}

// A new view's copy may belong to no schema model: it is created through the current
// one, and without that nowhere. A copy that has a model of its own goes there, whatever
// is current.
TEST(ViewDesignApplyTest, NewViewGoesToItsCopysOwnSchemaModelElseToTheCurrentOne)
{
    // InFirst and InSecond name the views expected in each file afterwards; an empty text means
    // that none was created.
    struct
    {
        const char *Name;
        bool OwnedByFirst;
        bool SecondIsCurrent;
        const char *InFirst;
        const char *InSecond;
    } const cases[] = {
        {"no model of its own, second current", false, true, "", "w"},
        {"no model of its own, none current", false, false, "", ""},
        {"first's, second current", true, true, "w", ""},
    };
    // Without a view group_concat yields null, which the shell prints as nothing, so the result
    // compares equal to the empty text.
    const QString views = QStringLiteral("select group_concat(name) from sqlite_master where type = 'view'");
    for (const auto &c : cases) {
        TDesignBench first(QStringLiteral("create table t(a);"));
        TDesignBench second(QStringLiteral("create table t(a);"));
        // Declared after the benches, so the copy is destroyed before the model that may own it.
        TSQLiteViewInfo copy;
        copy.SetViewName(QStringLiteral("w"));
        copy.SetAsClause(QStringLiteral("select a from t"));
        if (c.OwnedByFirst)
            copy.SetOwner(first.Model.get());
        Stelvane::TStelvaneViewDesignViewModel designer;
        designer.SetVisible(true);
        designer.SetCurrentMetadata(c.SecondIsCurrent ? second.Model.get() : nullptr);
        designer.SetTarget(&copy);
        designer.ViewEditor().UpdateChangeScript();
        // Without this check the case that creates the view nowhere would also pass on an empty
        // script.
        ASSERT_FALSE(copy.ChangeScript().isEmpty()) << c.Name;

        // The source is null because the view is new. Having no model to go to raises nothing
        // either.
        EXPECT_EQ(TDesignBench::Raised([&] { designer.EditorApply(nullptr, nullptr, &copy); }), QString()) << c.Name;

        EXPECT_EQ(first.Shell(views), QString::fromLatin1(c.InFirst)) << c.Name;
        EXPECT_EQ(second.Shell(views), QString::fromLatin1(c.InSecond)) << c.Name;
    }
}

// The counterpart for virtual tables. Here planning and applying are separate steps, so a test can
// look at the plan in between; Plan has to come after the last change to Target and before Apply.
struct TVirtualTableDesign
{
    TVirtualTableDesign(TDesignBench &Bench, const QString &Name)
    {
        Source = Bench.Find<TSQLiteVirtualTableInfo>(Name);
        EXPECT_NE(Source, nullptr) << Name.toStdString();
        Designer.SetVisible(true);
        Designer.SetCurrentObject(Source);
        Target = DesignCopy(Source);
    }
    void AddArgument(const QString &Argument)
    {
        // Arguments are kept one to a line, so a new column or option goes on a line of its own.
        Target->SetModuleArguments(Target->ModuleArguments() + QStringLiteral("\r\n") + Argument);
    }
    void Plan()
    {
        Designer.SetTarget(Target.get());
        Designer.VirtualTableEditor().UpdateChangeScript();
    }
    QString Apply()
    {
        return TDesignBench::Raised([this] { Designer.EditorApply(nullptr, Source, Target.get()); });
    }

    Stelvane::TStelvaneVirtualTableDesignViewModel Designer;
    TSQLiteVirtualTableInfo *Source = nullptr;
    std::unique_ptr<TSQLiteVirtualTableInfo> Target;
};

// Counts leftover working tables. An underscore is a wildcard in LIKE, hence the escapes, doubled
// for C++. The closing percent sign also catches the shadow tables that an FTS table keeps under
// its own name.
const QString ObjectDesignTempTables = QStringLiteral(
    "select count(*) from sqlite_master where name like '\\_stelvane\\_temp\\_table\\_%' escape '\\'");

TEST(VirtualTableDesignApplyTest, Fts4GivenAColumnKeepsEveryRow)
{
    TDesignBench bench(QStringLiteral(
        "create virtual table ft using fts4(a, b);"
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000) "
        "insert into ft(a, b) select 'alpha ' || i, 'beta ' || i from n;"));
    // Taken before the change, to be compared with the same search on the rebuilt index.
    const QString matches = bench.Shell(QStringLiteral("select count(*) from ft where ft match 'alpha'"));
    TVirtualTableDesign design(bench, QStringLiteral("ft"));
    design.AddArgument(QStringLiteral("c"));
    design.Plan();
    // The plan already settles the temporary name, before anything has run.
    EXPECT_TRUE(design.Target->OldTableName().contains(u"_stelvane_temp_table_1")) << design.Target->OldTableName().toStdString();

    EXPECT_EQ(design.Apply(), QString());

    EXPECT_EQ(bench.Shell(QStringLiteral("select count(*) from ft")), u"1000");
    EXPECT_EQ(bench.Shell(QStringLiteral("select count(*) from ft where ft match 'alpha'")), matches);
    EXPECT_EQ(bench.Shell(ObjectDesignTempTables), u"0");
    // The integrity check raises an error if the index and the stored rows disagree. The 3 are a,
    // b and the new c; table_info leaves out the hidden columns of a virtual table.
    EXPECT_EQ(bench.Shell(QStringLiteral("insert into ft(ft) values('integrity-check'); select count(*) from pragma_table_info('ft')")), u"3");
    // The log shows the copy between the two parts of the script.
    const QString log = design.Source->LastChangeScript();
    const QString mark = QStringLiteral("-- Prompt for column mapping and then copy data from old table\r\n");
    const qsizetype at = log.indexOf(mark);
    // Fatal, because the position is used below to cut out the text after the mark.
    ASSERT_GE(at, 0) << log.toStdString();
    const QString rest = log.mid(at + mark.size()).trimmed();
    EXPECT_TRUE(rest.startsWith(u"INSERT INTO ")) << log.toStdString();
    // The rows must be copied before the old table is dropped, or they would be lost.
    EXPECT_LT(rest.indexOf(u"INSERT INTO "), rest.indexOf(u"DROP TABLE IF EXISTS"));
    EXPECT_TRUE(log.endsWith(u"-- This executed with no errors.\r\n"));
}

TEST(VirtualTableDesignApplyTest, ExternalContentIndexIsRebuiltFromItsContent)
{
    // An index with external content stores no text of its own; the "rebuild" command fills it
    // from docs. The rows get ids 1 to 4, and "red" is in 1 and 3.
    TDesignBench bench(QStringLiteral(
        "create table docs(id integer primary key, body text);"
        "insert into docs(body) values('red apple'), ('green apple'), ('red car'), ('blue car');"
        "create virtual table fx using fts5(body, content='docs', content_rowid='id');"
        "insert into fx(fx) values('rebuild');"));
    const QString red = bench.Shell(QStringLiteral("select rowid from fx where fx match 'red' order by rowid"));
    TVirtualTableDesign design(bench, QStringLiteral("fx"));
    // An option and not a column: the table's definition changes while its columns stay as they
    // are.
    design.AddArgument(QStringLiteral("prefix=2"));
    design.Plan();

    EXPECT_EQ(design.Apply(), QString());

    // The name is quoted by the program's own function, so the check does not depend on the
    // quoting style.
    const QString rebuild = QStringLiteral("INSERT INTO %1(fx) VALUES('rebuild');").arg(Jorv::Data::RequoteQualifiedName(QStringLiteral("fx")));
    EXPECT_TRUE(design.Source->LastChangeScript().contains(rebuild))
        << design.Source->LastChangeScript().toStdString();
    EXPECT_EQ(bench.Shell(QStringLiteral("select rowid from fx where fx match 'red' order by rowid")), red);
    // Only the two rows with "red" have a word beginning with "re"; "green" does not count.
    EXPECT_EQ(bench.Shell(QStringLiteral("select count(*) from fx where fx match 're*'")), u"2");
    EXPECT_EQ(bench.Shell(ObjectDesignTempTables), u"0");
}

TEST(VirtualTableDesignApplyTest, MissingModuleRollsBackToTheOldTable)
{
    TDesignBench bench(QStringLiteral("create virtual table ft using fts4(a); insert into ft values('one'), ('two');"));
    const QString schema = bench.Shell(QStringLiteral(".schema"));
    TVirtualTableDesign design(bench, QStringLiteral("ft"));
    // No module has this name, so creating the replacement fails after the plan was made without
    // complaint.
    design.Target->SetModuleName(QStringLiteral("fts9"));
    design.Plan();

    const QString raised = design.Apply();

    EXPECT_TRUE(raised.contains(u"no such module: fts9")) << raised.toStdString();
    EXPECT_EQ(bench.Shell(QStringLiteral(".schema")), schema);
    EXPECT_EQ(bench.Shell(QStringLiteral("select a from ft order by a")), u"one\ntwo");
    EXPECT_FALSE(bench.Db->InTransaction());
    EXPECT_TRUE(design.Source->LastChangeScript().contains(u"-- Error: no such module: fts9"));
}

TEST(VirtualTableDesignApplyTest, ColumnNamedWithBracketsIsCarriedIntoItsOwnColumn)
{
    // The two names differ only by brackets, which SQLite also accepts as quotes. A copy that
    // stripped them would take both for x and mix up the values.
    TDesignBench bench(QStringLiteral(
        "create virtual table fq using fts4(x, \"[x]\"); insert into fq(x, \"[x]\") values('plain', 'bracket');"));
    TVirtualTableDesign design(bench, QStringLiteral("fq"));
    design.AddArgument(QStringLiteral("y"));
    design.Plan();

    EXPECT_EQ(design.Apply(), QString());

    // Both old values stand in their own columns, and y is null because the old table had nothing
    // for it; "is null" prints 1.
    EXPECT_EQ(bench.Shell(QStringLiteral("select x, \"[x]\", y is null from fq")), u"plain|bracket|1");
}

// A failed apply undoes its savepoint. Outside a transaction the savepoint began one,
// and releasing it would commit: the file must keep every byte. Inside the user's own
// transaction that transaction stays open with what it had done.
TEST(ObjectDesignApplyTest, FailureLeavesTheFileByteForByteOrTheUsersTransactionOpen)
{
    // Both failing applies build their designer inside the function, so it is gone before the
    // bench is looked at again.
    const std::function<QString(TDesignBench &)> failingView = [](TDesignBench &Bench) {
        TViewDesign design(Bench, QStringLiteral("v"));
        design.Target->SetAsClause(QStringLiteral("select a +"));
        return design.Apply();
    };
    const std::function<QString(TDesignBench &)> failingVirtualTable = [](TDesignBench &Bench) {
        TVirtualTableDesign design(Bench, QStringLiteral("ft"));
        design.Target->SetModuleName(QStringLiteral("fts9"));
        design.Plan();
        return design.Apply();
    };
    struct
    {
        const char *Name;
        // Refers to one of the two functions above, which outlive the table of cases.
        const std::function<QString(TDesignBench &)> &Apply;
        bool InTransaction;
    } const cases[] = {
        {"view", failingView, false},
        {"view in a transaction", failingView, true},
        {"virtual table", failingVirtualTable, false},
        {"virtual table in a transaction", failingVirtualTable, true},
    };
    for (const auto &c : cases) {
        TDesignBench bench(QString::fromLatin1(ObjectDesignViewSQL)
                           + QStringLiteral("create virtual table ft using fts4(a); insert into ft values('one');"));
        // Read once the shell has built the file and before anything else is executed on it.
        const QByteArray bytes = bench.FileBytes();
        // Leaves the transaction open on purpose, with the row 5|6 not yet committed.
        if (c.InTransaction)
            bench.Db->Execute(QStringLiteral("begin; insert into t values(5, 6);"));

        // The apply has to fail; otherwise the checks below would say nothing about undoing it.
        EXPECT_NE(c.Apply(bench), QString()) << c.Name;

        EXPECT_EQ(bench.Db->InTransaction(), c.InTransaction) << c.Name;
        if (c.InTransaction) {
            // Asked through the bench's own connection, since the uncommitted row is not visible
            // to another one.
            EXPECT_EQ(bench.Db->GetStringValue(QStringLiteral("select count(*) from t where a = 5")), u"1") << c.Name;
            // Takes back the user's row, so the file can be compared with its first state in this
            // case as well.
            bench.Db->Execute(QStringLiteral("rollback"));
        }
        // Compared inside EXPECT_TRUE, so a mismatch prints the case name and not the bytes of two
        // whole files.
        EXPECT_TRUE(bench.FileBytes() == bytes) << c.Name;
    }
}

} // namespace
