// The virtual table writer: the two parts of its script for a rename, a rebuild and a
// new table, the free name of the table that waits during a rebuild, one recomputation
// for a burst of edits, and a copy destroyed under it.

#include "EditorObjectsTestSupport.h"

#include "TestEventLoop.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/EditorVirtualTable.h"

#include <functional>

namespace {

using namespace EditorObjectsTestSupport;

// A plain table already holds the first free name.
const char *const EditorVirtualTableFixtureSQL =
    "create virtual table ft using fts5(a, b);"
    "create table _stelvane_temp_table_1(x);";

// One row of the parameterised test. FirstPart and SecondPart are the statement kinds expected
// before and after the point where rows are copied, and both are empty when no script is due.
struct TVirtualTableScriptCase
{
    const char *Name;
    bool NewTable;
    std::function<void(TSQLiteVirtualTableInfo &)> Edit;
    QStringList FirstPart;
    QStringList SecondPart;
    // The bare name of the table that waits during a rebuild; the test adds the schema and the
    // quoting. An empty string means that no table waits.
    const char *OldTableName;
};

class EditorVirtualTableScriptTest : public testing::TestWithParam<TVirtualTableScriptCase>
{
};

// Edits a clone of ft, computes the script directly and checks it twice: as the editor hands it
// out in two parts, and as it is stored on the copy, in parts and joined.
TEST_P(EditorVirtualTableScriptTest, ScriptIsSplitWhereTheRowsAreCarriedOver)
{
    const TVirtualTableScriptCase &c = GetParam();
    TEditorObjectsBench bench(EditorVirtualTableFixtureSQL);
    auto *source = bench.Find<TSQLiteVirtualTableInfo>("ft");
    ASSERT_NE(source, nullptr);
    std::unique_ptr<TSQLiteVirtualTableInfo> dest(Jorv::System::CloneObject(source));
    c.Edit(*dest);
    TSQLiteVirtualTableEditor editor;
    // With no source set, the editor has no table to rename or drop and writes a plain creation.
    if (!c.NewTable)
        editor.SetSourceTableInfo(source);
    editor.SetDestTableInfo(dest.get());
    editor.UpdateChangeScript();

    QStringList first;
    QStringList second;
    QString oldName;
    editor.GetSplitSQL(first, second, oldName);
    EXPECT_EQ(StatementKinds(first), c.FirstPart);
    EXPECT_EQ(StatementKinds(second), c.SecondPart);
    // QuoteQualifiedName is called only for a non-empty name, so the cases without a rebuild
    // compare against an empty string and not against a bare schema prefix.
    const QString expectedOld = *c.OldTableName ? Jorv::Data::QuoteQualifiedName(QStringLiteral("main"), QString::fromLatin1(c.OldTableName)) : QString();
    EXPECT_EQ(oldName, expectedOld);
    EXPECT_EQ(dest->OldTableName(), oldName);
    EXPECT_EQ(dest->ChangeScript1(), ScriptText(first));
    EXPECT_EQ(dest->ChangeScript2(), ScriptText(second));
    // The joined script is the first part followed directly by the second, so the savepoint opened
    // in one is released in the other.
    EXPECT_EQ(dest->ChangeScript(), ScriptText(first + second));
    // Every case leaves the copy different from the table in some property.
    EXPECT_TRUE(editor.Modified());
    if (!first.isEmpty()) {
        // Both parts as the shell runs them, with no copy between them.
        const auto run = DatabaseTestSupport::Cli(bench.File, dest->ChangeScript());
        EXPECT_TRUE(run.Errors.isEmpty()) << run.Errors.toStdString() << dest->ChangeScript().toStdString();
    }
}

// The old table is renamed out of the way first, which frees its name for the new one. The entry
// starting with "--" is an SQL comment that closes the first part, where the rows are to be
// carried over.
const QStringList EditorVirtualTableRebuildFirst = {QStringLiteral("SAVEPOINT"), QStringLiteral("ALTER TABLE"),
                                                    QStringLiteral("CREATE VIRTUAL"), QStringLiteral("--")};
// The old table is dropped only in the second part, because until then it still holds the rows to
// copy. The savepoint stays open between the parts, so both have to run on the same connection.
const QStringList EditorVirtualTableRebuildSecond = {QStringLiteral("DROP TABLE"), QStringLiteral("RELEASE")};

// A rename alone needs one ALTER TABLE and no waiting table. Changed arguments or another module
// force a rebuild, and there the waiting table gets number 2 because the fixture already holds
// _stelvane_temp_table_1. LogOnly touches nothing that belongs to the table's definition and
// expects two empty parts. NewTable takes the name fn, since ft is still in the file.
INSTANTIATE_TEST_SUITE_P(
    Changes, EditorVirtualTableScriptTest,
    testing::Values(
        TVirtualTableScriptCase{"Rename", false, [](TSQLiteVirtualTableInfo &t) { t.SetTableName(QStringLiteral("fr")); },
                                {QStringLiteral("SAVEPOINT"), QStringLiteral("ALTER TABLE")}, {QStringLiteral("RELEASE")},
                                ""},
        TVirtualTableScriptCase{"Arguments", false,
                                [](TSQLiteVirtualTableInfo &t) { t.SetModuleArguments(t.ModuleArguments() + QStringLiteral("\r\nc")); },
                                EditorVirtualTableRebuildFirst, EditorVirtualTableRebuildSecond,
                                "_stelvane_temp_table_2"},
        TVirtualTableScriptCase{"ModuleAndName", false,
                                [](TSQLiteVirtualTableInfo &t) {
                                    t.SetModuleName(QStringLiteral("fts4"));
                                    // Changing the name along with the module adds no second ALTER
                                    // TABLE: the new table is created under its final name
                                    // straight away.
                                    t.SetTableName(QStringLiteral("f4"));
                                },
                                EditorVirtualTableRebuildFirst, EditorVirtualTableRebuildSecond,
                                "_stelvane_temp_table_2"},
        TVirtualTableScriptCase{"LogOnly", false,
                                [](TSQLiteVirtualTableInfo &t) { t.SetLastChangeScript(QStringLiteral("-- old")); }, {}, {}, ""},
        TVirtualTableScriptCase{"NewTable", true, [](TSQLiteVirtualTableInfo &t) { t.SetTableName(QStringLiteral("fn")); },
                                {QStringLiteral("SAVEPOINT"), QStringLiteral("CREATE VIRTUAL")}, {QStringLiteral("RELEASE")},
                                ""}),
    [](const testing::TestParamInfo<TVirtualTableScriptCase> &Info) { return std::string(Info.param.Name); });

TEST(EditorVirtualTableTest, BurstOfEditsIsRecomputedOnce)
{
    TEditorObjectsBench bench(EditorVirtualTableFixtureSQL);
    auto *source = bench.Find<TSQLiteVirtualTableInfo>("ft");
    ASSERT_NE(source, nullptr);
    std::unique_ptr<TSQLiteVirtualTableInfo> dest(Jorv::System::CloneObject(source));
    TSQLiteVirtualTableEditor editor;
    editor.SetSourceTableInfo(source);
    editor.SetDestTableInfo(dest.get());
    // Work queued by setting the two tables has to finish here, or its announcement could be
    // counted with those of the edits.
    Jorv::System::Tests::RunEventsFor(20);
    ASSERT_FALSE(editor.Modified());
    TAnnouncementCounter scripts(*dest, "ChangeScript");
    for (int i = 1; i <= 50; ++i)
        dest->SetTableName(QStringLiteral("ft_%1").arg(i));
    ASSERT_TRUE(Jorv::System::Tests::RunEventsUntil([&] { return editor.Modified(); }));
    // Gives a surplus recomputation time to appear; without it the count would be read right after
    // the first one.
    Jorv::System::Tests::RunEventsFor(50);
    EXPECT_EQ(scripts.Count, 1);
    // The loop ends with ft_50, and no earlier name contains that text, so finding it shows that
    // the script was made after the last edit.
    EXPECT_TRUE(dest->ChangeScript().contains(u"ft_50")) << dest->ChangeScript().toStdString();
}

TEST(EditorVirtualTableTest, CopyDestroyedUnderTheWriterIsLetGo)
{
    TEditorObjectsBench bench(EditorVirtualTableFixtureSQL);
    auto *source = bench.Find<TSQLiteVirtualTableInfo>("ft");
    ASSERT_NE(source, nullptr);
    auto dest = std::unique_ptr<TSQLiteVirtualTableInfo>(Jorv::System::CloneObject(source));
    TSQLiteVirtualTableEditor editor;
    editor.SetSourceTableInfo(source);
    editor.SetDestTableInfo(dest.get());
    // Changes the copy just before it is destroyed, with no events in between, so a recomputation
    // may still be queued for an object that no longer exists.
    dest->SetModuleName(QStringLiteral("fts4"));
    dest.reset();
    EXPECT_EQ(editor.DestTableInfo(), nullptr);
    // Asks for a recomputation with no copy set; neither this call nor the events run after it may
    // reach for the destroyed table.
    editor.Refresh();
    Jorv::System::Tests::RunEventsFor(20);
    EXPECT_EQ(editor.DestTableInfo(), nullptr);
}

} // namespace
