// The view writer: the statements of its script for each kind of change, one
// recomputation for a burst of edits, and a copy destroyed under it.

#include "EditorObjectsTestSupport.h"

#include "TestEventLoop.h"

#include "Data/SQLite3/EditorView.h"

#include <functional>

namespace {

using namespace EditorObjectsTestSupport;

// SQLite drops a view's triggers together with the view, so a script that recreates v has to bring
// both of these back. The NewView case below reaches them by index and needs exactly two.
const char *const EditorViewFixtureSQL =
    "create table t(a, b);"
    "create view v as select a, b from t;"
    "create trigger v_ins instead of insert on v begin insert into t values(new.a, new.b); end;"
    "create trigger v_del instead of delete on v begin delete from t where a = old.a; end;";

// One row of the parameterised test: Edit changes a clone of the loaded view, and Kinds lists the
// statement kinds expected of the resulting script, in order. An empty Kinds means that no script
// is expected.
struct TViewScriptCase
{
    const char *Name;
    // True leaves the editor without a source view, so the script has nothing to drop.
    bool NewView;
    std::function<void(TSQLiteViewInfo &)> Edit;
    QStringList Kinds;
};

// Order counts, as the lists are compared element by element: the triggers can only be created
// once the view exists again. The savepoint encloses the drop and all that follows it, so the
// recreation takes effect as a whole.
const QStringList EditorViewRecreate = {QStringLiteral("SAVEPOINT"), QStringLiteral("DROP VIEW"),
                                        QStringLiteral("CREATE VIEW"), QStringLiteral("CREATE TRIGGER"),
                                        QStringLiteral("CREATE TRIGGER"), QStringLiteral("RELEASE")};

class EditorViewScriptTest : public testing::TestWithParam<TViewScriptCase>
{
};

TEST_P(EditorViewScriptTest, ScriptRecreatesTheViewWithItsTriggers)
{
    const TViewScriptCase &c = GetParam();
    TEditorObjectsBench bench(EditorViewFixtureSQL);
    auto *source = bench.Find<TSQLiteViewInfo>("v");
    ASSERT_NE(source, nullptr);
    std::unique_ptr<TSQLiteViewInfo> dest(Jorv::System::CloneObject(source));
    // The edit is made before the editor knows the copy, so the script has to come from comparing
    // the two objects and not from a change notice.
    c.Edit(*dest);
    TSQLiteViewEditor editor;
    if (!c.NewView)
        editor.SetSourceViewInfo(source);
    editor.SetDestViewInfo(dest.get());
    // Computes the script at once, so this test needs no event loop.
    editor.UpdateChangeScript();

    QStringList items;
    editor.GetSQL(items);
    EXPECT_EQ(StatementKinds(items), c.Kinds);
    EXPECT_EQ(dest->ChangeScript(), ScriptText(items));
    // Every case leaves the copy different from the view in some property.
    EXPECT_TRUE(editor.Modified());
    // The script as the shell runs it on the file.
    if (!items.isEmpty()) {
        // The query is glued straight onto the script, so the script text has to end with a
        // finished statement. LogOnly yields no statements and skips the shell.
        const auto run = DatabaseTestSupport::Cli(bench.File, ScriptText(items)
                                                      + QStringLiteral("select group_concat(name, ' ') from "
                                                                       "(select name from sqlite_master where type "
                                                                       "in ('view', 'trigger') order by name);"));
        EXPECT_TRUE(run.Errors.isEmpty()) << run.Errors.toStdString();
    }
}

// Body, Rename and Columns all expect the full recreation, as SQLite has no statement that alters
// a view. LogOnly changes a property that is no part of the view's definition: the copy counts as
// modified, yet the script stays empty.
INSTANTIATE_TEST_SUITE_P(
    Changes, EditorViewScriptTest,
    testing::Values(
        TViewScriptCase{"Body", false, [](TSQLiteViewInfo &v) { v.SetAsClause(QStringLiteral("select a, b + 1 as b from t")); },
                        EditorViewRecreate},
        TViewScriptCase{"Rename", false, [](TSQLiteViewInfo &v) { v.SetViewName(QStringLiteral("v2")); }, EditorViewRecreate},
        TViewScriptCase{"Columns", false, [](TSQLiteViewInfo &v) { v.SetColumns({QStringLiteral("x"), QStringLiteral("y")}); },
                        EditorViewRecreate},
        TViewScriptCase{"LogOnly", false, [](TSQLiteViewInfo &v) { v.SetLastChangeScript(QStringLiteral("-- old")); }, {}},
        TViewScriptCase{"NewView", true,
                        [](TSQLiteViewInfo &v) {
                            // The original view and its triggers are still in the file when the
                            // script runs, so the new view and the trigger it keeps need names of
                            // their own.
                            v.SetViewName(QStringLiteral("w"));
                            v.Triggers()->Items(1)->SetTriggerName(QStringLiteral("w_del"));
                            // Deleting comes last because it moves the second trigger to index 0.
                            // One trigger remains, hence the single CREATE TRIGGER expected.
                            v.Triggers()->Delete(0);
                        },
                        {QStringLiteral("SAVEPOINT"), QStringLiteral("CREATE VIEW"), QStringLiteral("CREATE TRIGGER"),
                         QStringLiteral("RELEASE")}}),
    [](const testing::TestParamInfo<TViewScriptCase> &Info) { return std::string(Info.param.Name); });

TEST(EditorViewTest, BurstOfEditsIsRecomputedOnce)
{
    TEditorObjectsBench bench(EditorViewFixtureSQL);
    auto *source = bench.Find<TSQLiteViewInfo>("v");
    ASSERT_NE(source, nullptr);
    std::unique_ptr<TSQLiteViewInfo> dest(Jorv::System::CloneObject(source));
    TSQLiteViewEditor editor;
    editor.SetSourceViewInfo(source);
    editor.SetDestViewInfo(dest.get());
    // Lets any work queued by setting the two views finish before the counter is attached, so that
    // only the edits are counted.
    Jorv::System::Tests::RunEventsFor(20);
    ASSERT_FALSE(editor.Modified());
    TAnnouncementCounter scripts(*dest, "ChangeScript");
    // Every edit gives another script, so each recomputation would be announced.
    for (int i = 1; i <= 50; ++i)
        dest->SetAsClause(QStringLiteral("select a + %1 as a, b from t").arg(i));
    ASSERT_TRUE(Jorv::System::Tests::RunEventsUntil([&] { return editor.Modified(); }));
    // The wait above ends with the first recomputation; this further spell gives a second one time
    // to show up in the count.
    Jorv::System::Tests::RunEventsFor(50);
    EXPECT_EQ(scripts.Count, 1);
    // The last pass of the loop sets "select a + 50 as a, b from t", so the single recomputation
    // must have seen the final state and not the first edit.
    EXPECT_TRUE(dest->ChangeScript().contains(u"+ 50")) << dest->ChangeScript().toStdString();
}

TEST(EditorViewTest, CopyDestroyedUnderTheWriterIsLetGo)
{
    TEditorObjectsBench bench(EditorViewFixtureSQL);
    auto *source = bench.Find<TSQLiteViewInfo>("v");
    ASSERT_NE(source, nullptr);
    auto dest = std::unique_ptr<TSQLiteViewInfo>(Jorv::System::CloneObject(source));
    TSQLiteViewEditor editor;
    editor.SetSourceViewInfo(source);
    editor.SetDestViewInfo(dest.get());
    // No events run between this edit and the reset, so the copy goes away while its recomputation
    // may still be waiting.
    dest->SetAsClause(QStringLiteral("select 1 as a, 2 as b"));
    dest.reset();
    // The pointer has to be cleared by the destruction itself, before any events run.
    EXPECT_EQ(editor.DestViewInfo(), nullptr);
    editor.Refresh();
    Jorv::System::Tests::RunEventsFor(20);
    EXPECT_EQ(editor.DestViewInfo(), nullptr);
    // A new copy is taken as usual.
    std::unique_ptr<TSQLiteViewInfo> next(Jorv::System::CloneObject(source));
    editor.SetDestViewInfo(next.get());
    // No direct call to UpdateChangeScript here: the edit alone has to lead to a script through
    // the event loop. As next is declared after editor, it is also destroyed first, so the editor
    // must let go of a copy once more at the end of the test.
    next->SetViewName(QStringLiteral("v3"));
    EXPECT_TRUE(Jorv::System::Tests::RunEventsUntil([&] { return next->ChangeScript().contains(u"v3"); }));
}

} // namespace
