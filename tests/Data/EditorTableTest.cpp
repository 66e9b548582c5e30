// Redesigns applied to real files: a fixture made by the sqlite3 shell is loaded into
// the schema items, the copy is edited as the designer would, and the planner's script
// runs on the file. The shell then judges the result: the integrity check, the rows
// through the column mapping, pragma table_xinfo against the destination, and the views
// and the stored texts of what the design left alone.

#include "DatabaseTestSupport.h"
#include "EditorTableTestSupport.h"
#include "TestEventLoop.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/EditorTable.h"
#include "Data/SQLite3/MetadataModel.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "System/Rtti.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace {

using namespace Jorv::SQLite3;
using DatabaseTestSupport::Cli;
using DatabaseTestSupport::NewConnection;

// The rowids 1, 2 and 5 leave a gap, so a copy that numbered the rows afresh would be noticed. The
// comments inside the index and the trigger live in their stored text and would vanish if that
// text were generated anew. The second column of v has no alias, so its name depends on the
// expression.
const char *const EditorTableFixtureSQL = R"(
CREATE TABLE p (id INTEGER PRIMARY KEY);
INSERT INTO p VALUES (1), (2);
CREATE TABLE t (
  id INTEGER PRIMARY KEY,
  a TEXT,
  b INTEGER,
  c REAL
);
CREATE INDEX t_a ON t (
  a -- the index the lookups use
);
CREATE TRIGGER t_ins AFTER INSERT ON t
BEGIN
  -- keeps p in step
  INSERT OR IGNORE INTO p VALUES (new.b);
END;
CREATE VIEW v AS SELECT a, count(*) OVER () FROM t;
INSERT INTO t VALUES (1, 'x', 1, 2.5), (2, 'y', 2, NULL), (5, NULL, NULL, -1.5);
)";

using namespace EditorTableTestSupport;

// --- Redesigns on a file ------------------------------------------------------------

struct EditorTableCase
{
    const char *Name;
    std::function<void(TSQLiteTableInfo &)> Edit;
    // Runs on the bench's own connection and not through the shell, since a temporary object
    // exists just for the connection that made it.
    const char *ConnectionSQL = "";
    // The design renames the table: the view's text follows the new name.
    bool Renames = false;
    // The view still compiles afterwards.
    bool ViewWorks = true;
    // The indexes and triggers the design left alone, which keep their stored text.
    QStringList Untouched = {QStringLiteral("t_a"), QStringLiteral("t_ins")};
};

std::ostream &operator<<(std::ostream &Out, const EditorTableCase &Case)
{
    return Out << Case.Name;
}

class EditorTableRedesign : public testing::TestWithParam<EditorTableCase>
{};

// Each row of "select [rowid,] *" of the destination, as the source's rows give it
// through the mapping; an unmapped column holds NULL.
QStringList EditorTableExpectedRows(const TEditorTableBench &Bench, const QStringList &SourceColumns,
                                    const QStringList &SourceRows)
{
    const TSQLiteTableInfo &dest = *Bench.Dest;
    // Maps destination names to source names, both in lower case because SQLite compares
    // identifiers without regard to case. The rowid pair is no column and is kept apart as a flag.
    std::map<QString, QString> sourceOf;
    bool rowIdMapped = false;
    for (qsizetype i = 0; i < Bench.Editor.ColumnMapping().Count(); ++i) {
        const TColumnMapping *pair = Bench.Editor.ColumnMapping().Items(i);
        if (pair->IsRowID())
            rowIdMapped = true;
        else
            sourceOf[pair->DestField().toLower()] = pair->SourceField().toLower();
    }
    QStringList rows;
    for (const QString &line : SourceRows) {
        // A plain split works because no value in the fixture contains a comma; a row with one
        // would shift the values after it. The first value is the rowid, hence the offset of one
        // when the source columns are matched below.
        const QStringList values = line.split(u',');
        std::map<QString, QString> byName;
        for (qsizetype i = 0; i < SourceColumns.size(); ++i)
            byName[SourceColumns.at(i).toLower()] = values.at(i + 1);
        QStringList row;
        // A table without rowid is selected without that column, so its rows start with the first
        // field. If the rowid should have been mapped but was not, the question mark equals no
        // real value and the comparison fails.
        if (!dest.WithoutRowID())
            row << (rowIdMapped ? values.at(0) : QStringLiteral("?"));
        for (qsizetype i = 0; i < dest.Fields()->Count(); ++i) {
            // With a column n inserted after a, row 1 is expected as 1,1,'x',NULL,1,2.5: the
            // rowid, then id, a, the unmapped n, b and c.
            const auto found = sourceOf.find(dest.Fields()->At(i)->property("FieldName").toString().toLower());
            row << (found == sourceOf.end() ? QStringLiteral("NULL") : byName[found->second]);
        }
        rows << row.join(u',');
    }
    // The caller sorts the actual rows in the same way, so the comparison does not depend on the
    // order in which either query returned them. Both are sorted as text.
    rows.sort();
    return rows;
}

// pragma table_xinfo as the destination describes itself.
QStringList EditorTableExpectedXInfo(const TSQLiteTableInfo &Dest)
{
    QStringList rows;
    for (qsizetype i = 0; i < Dest.Fields()->Count(); ++i) {
        const auto *field = static_cast<const TSQLiteFieldInfo *>(Dest.Fields()->At(i));
        int pk = 0;
        for (qsizetype k = 0; k < Dest.PrimaryKeyColumns()->Count(); ++k)
            if (Jorv::Data::SameIdentifier(Dest.PrimaryKeyColumns()->Items(k)->FieldName(), field->FieldName()))
                pk = int(k) + 1;
        // SQLite makes the key of a WITHOUT ROWID table NOT NULL.
        const bool notNull = field->NotNull() || (Dest.WithoutRowID() && pk > 0);
        // The id column of the fixture gives 'id','INTEGER',0,1,0, and with WITHOUT ROWID
        // 'id','INTEGER',1,1,0. The last value is the hidden flag, which is 0 for ordinary
        // columns, so generated columns do not fit this expectation.
        rows << QStringLiteral("'%1','%2',%3,%4,0").arg(field->FieldName(), field->FullSQLType()).arg(notNull ? 1 : 0).arg(pk);
    }
    return rows;
}

// The source's rows, the view and the stored texts are read before the edit, as the script
// replaces them in the file. The expected rows are worked out after the script was planned,
// because they depend on the editor's column mapping.
TEST_P(EditorTableRedesign, LeavesTheDesignedTableWithAllItsRows)
{
    const EditorTableCase &c = GetParam();
    TEditorTableBench bench(EditorTableFixtureSQL, c.ConnectionSQL);
    bench.Load(QStringLiteral("t"));
    const QStringList sourceColumns = {QStringLiteral("id"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    const QStringList sourceRows = bench.Shell(QStringLiteral("select rowid, * from t"));
    const QStringList viewBefore = bench.Shell(QStringLiteral("select sql from sqlite_master where name = 'v'; select name from pragma_table_info('v')"));
    // Read through the bench's connection and not by the shell, because the temporary trigger
    // t_upd of one case is invisible to any other connection.
    std::map<QString, QString> storedBefore;
    for (const QString &name : c.Untouched)
        storedBefore[name] = bench.Db->GetStringValue(
            EditorTableStoredTextSQL + EditorTableLiteral(name));

    c.Edit(*bench.Dest);
    const QString script = bench.Script();
    ASSERT_TRUE(bench.Apply(script).isEmpty()) << script.toStdString();

    const QString destName = Jorv::Data::DequoteIdentifier(bench.Dest->TableName());
    EXPECT_EQ(bench.Shell(QStringLiteral("pragma integrity_check")), QStringList{QStringLiteral("'ok'")});
    QStringList rows = bench.Shell(QStringLiteral("select %1* from %2")
                                       .arg(bench.Dest->WithoutRowID() ? QString() : QStringLiteral("rowid, "),
                                            Jorv::Data::QuoteIdentifierAlways(destName)));
    rows.sort();
    EXPECT_EQ(rows, EditorTableExpectedRows(bench, sourceColumns, sourceRows)) << script.toStdString();
    EXPECT_EQ(bench.Shell(QStringLiteral("select name, type, \"notnull\", pk, hidden from pragma_table_xinfo(%1)")
                              .arg(EditorTableLiteral(destName))),
              EditorTableExpectedXInfo(*bench.Dest));
    const QStringList viewAfter = !c.ViewWorks ? viewBefore : bench.Shell(QStringLiteral("select sql from sqlite_master where name = 'v'; select name from pragma_table_info('v')"));
    // The first line is the view's SQL, which a rename is allowed to change. From the second line
    // on come the column names, which must stay the same even then.
    if (c.Renames)
        EXPECT_EQ(viewAfter.mid(1), viewBefore.mid(1));
    else
        EXPECT_EQ(viewAfter, viewBefore);
    for (const auto &[name, text] : storedBefore)
        EXPECT_EQ(bench.Db->GetStringValue(
                      EditorTableStoredTextSQL + EditorTableLiteral(name)),
                  text)
            << name.toStdString();
    // The connection's switches are back where the design page found them.
    EXPECT_EQ(bench.Db->GetStringValue(QStringLiteral("PRAGMA foreign_keys")), QStringLiteral("1"));
    EXPECT_EQ(bench.Db->GetStringValue(QStringLiteral("PRAGMA legacy_alter_table")), QStringLiteral("0"));
}

// Cases that rename the table give an empty Untouched list, since the stored texts of its index
// and trigger have to name the new table. A case that changes t_a leaves that index out of the
// list and keeps the rest.
INSTANTIATE_TEST_SUITE_P(
    EditorTable, EditorTableRedesign,
    testing::Values(
        EditorTableCase{"AddColumnInTheMiddle",
                        [](TSQLiteTableInfo &t) { t.Fields()->Insert(2, EditorTableNewField("n", "TEXT")); }},
        EditorTableCase{"DropColumn", [](TSQLiteTableInfo &t) { EditorTableDropField(t, "c"); }},
        EditorTableCase{"ChangeType", [](TSQLiteTableInfo &t) { EditorTableField(t, "a")->SetSQLType(QStringLiteral("BLOB")); }},
        EditorTableCase{"RenameByCaseOnly", [](TSQLiteTableInfo &t) { t.SetTableName(QStringLiteral("T")); }, "", true, true, {}},
        EditorTableCase{"RowidToWithoutRowid", [](TSQLiteTableInfo &t) { t.SetWithoutRowID(true); }},
        EditorTableCase{"AddForeignKey",
                        [](TSQLiteTableInfo &t) {
                            // The fixture satisfies this key: b holds 1 and 2, both present in p,
                            // and the NULL in row 5 refers to nothing and is exempt.
                            auto *key = new TSQLiteForeignKeyInfo;
                            key->SetChildKey({QStringLiteral("b")});
                            key->SetParentTableName(QStringLiteral("p"));
                            key->SetParentKey({QStringLiteral("id")});
                            t.ForeignKeys()->Add(key);
                        }},
        // The rebuild renames the table last, so the view follows it.
        EditorTableCase{"RenamePlusIndexChange",
                        [](TSQLiteTableInfo &t) {
                            t.SetTableName(QStringLiteral("t2"));
                            // The fixture has one index, so position 0 is t_a, and its single
                            // field is a. A second index in the fixture would make this depend on
                            // the order in which indexes are loaded.
                            static_cast<TSQLiteIndexInfo *>(t.Indexes()->At(0))->IndexFields()->At(0)->setProperty("SortOrder", QStringLiteral("DESC"));
                        },
                        "", true, true, {}},
        EditorTableCase{"TableWithATemporaryTrigger",
                        [](TSQLiteTableInfo &t) { EditorTableDropField(t, "c"); },
                        "CREATE TEMP TRIGGER t_upd AFTER UPDATE ON t BEGIN SELECT 1; END",
                        false,
                        true,
                        {QStringLiteral("t_a"), QStringLiteral("t_ins"), QStringLiteral("t_upd")}},
        EditorTableCase{"IndexSortOrderOnly",
                        [](TSQLiteTableInfo &t) {
                            static_cast<TSQLiteIndexInfo *>(t.Indexes()->At(0))->IndexFields()->At(0)->setProperty("SortOrder", QStringLiteral("DESC"));
                        },
                        "", false, true, {QStringLiteral("t_ins")}},
        EditorTableCase{"ViewWithUnaliasedCountOver",
                        [](TSQLiteTableInfo &t) {
                            // NUMERIC stores 1 and 2 as integers just as INTEGER did, so the rows
                            // read the same after the copy. The type change asks for a rebuild
                            // while v, with its unnamed window column, depends on the table.
                            EditorTableField(t, "b")->SetSQLType(QStringLiteral("NUMERIC"));
                            t.Fields()->Add(EditorTableNewField("d", "TEXT"));
                        }}),
    [](const testing::TestParamInfo<EditorTableCase> &Info) { return std::string(Info.param.Name); });

// --- What a rebuild must not lose ---------------------------------------------------

struct EditorTableSequenceCase
{
    const char *Name;
    // Appended to the setup, so the rows are gone before the table is loaded while sqlite_sequence
    // still remembers 5.
    const char *Deletion;
};

std::ostream &operator<<(std::ostream &Out, const EditorTableSequenceCase &Case)
{
    return Out << Case.Name;
}

class EditorTableSequence : public testing::TestWithParam<EditorTableSequenceCase>
{};

// AUTOINCREMENT promises not to reuse an id, and the highest one ever given is kept in
// sqlite_sequence, not in the rows. After the deletion the rows reach 2 or are gone, so a rebuild
// that relied on the copied rows would lose the 5.
TEST_P(EditorTableSequence, RebuildKeepsTheAutoincrementSequence)
{
    const QString setup = QStringLiteral("CREATE TABLE s (id INTEGER PRIMARY KEY AUTOINCREMENT, a TEXT);"
                                         "INSERT INTO s (a) VALUES ('1'), ('2'), ('3'), ('4'), ('5');")
                          + QString::fromLatin1(GetParam().Deletion);
    TEditorTableBench bench(setup.toUtf8().constData());
    bench.Load(QStringLiteral("s"));
    bench.Dest->Fields()->Insert(1, EditorTableNewField("n", "TEXT"));
    const QString script = bench.Script();
    ASSERT_TRUE(bench.Editor.ScriptRebuildsTable());
    ASSERT_TRUE(bench.Apply(script).isEmpty()) << script.toStdString();
    // The single line also shows that no entry stays behind under a working name the rebuild may
    // have used.
    EXPECT_EQ(bench.Shell(QStringLiteral("select name, seq from sqlite_sequence")), QStringList{QStringLiteral("'s',5")})
        << script.toStdString();
    // The next id must be 6. A sequence restarted from the remaining rows would give 3 in the
    // first case and 1 in the second.
    EXPECT_EQ(bench.Shell(QStringLiteral("insert into s (a) values ('6'); select max(id) from s")), QStringList{QStringLiteral("6")});
}

INSTANTIATE_TEST_SUITE_P(EditorTable, EditorTableSequence,
                         testing::Values(EditorTableSequenceCase{"HighestRowsDeleted", "DELETE FROM s WHERE id > 2;"},
                                         EditorTableSequenceCase{"AllRowsDeleted", "DELETE FROM s;"}),
                         [](const testing::TestParamInfo<EditorTableSequenceCase> &Info) {
                             return std::string(Info.param.Name);
                         });

TEST(EditorTable, ForeignKeyOverAViolatingRowFailsAndLeavesTheTable)
{
    // Inserting b = 7 makes the trigger t_ins add 7 to p, so that parent is deleted again
    // afterwards. Row 9 is then the one row that breaks the key about to be added.
    TEditorTableBench bench((QByteArray(EditorTableFixtureSQL) + "INSERT INTO t VALUES (9, 'z', 7, 0); DELETE FROM p WHERE id = 7;").constData());
    bench.Load(QStringLiteral("t"));
    const QString state = QStringLiteral("select type, name, sql from sqlite_master order by name; select rowid, * from t");
    const QStringList before = bench.Shell(state);
    auto *key = new TSQLiteForeignKeyInfo;
    key->SetChildKey({QStringLiteral("b")});
    // No parent columns are set, so the key refers to the primary key of p, which is how SQLite
    // reads REFERENCES without a column list.
    key->SetParentTableName(QStringLiteral("p"));
    bench.Dest->ForeignKeys()->Add(key);

    const QString error = bench.Apply(bench.Script());
    EXPECT_TRUE(error.contains(QStringLiteral("Rows of table t break its foreign keys"))) << error.toStdString();
    EXPECT_EQ(bench.Shell(state), before);
    // The temporary schema belongs to the connection and does not show in the shell's view of the
    // file, so it is checked separately: the failed script must not leave helper objects there.
    EXPECT_EQ(bench.Db->GetStringValue(QStringLiteral("SELECT count(*) FROM temp.sqlite_master")), QStringLiteral("0"));
}

// The page hands over the schema model's table, whose model knows the connection.
TEST(EditorTable, ModelsTableIsRebuiltOnItsModelsConnection)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("model.db"));
    ASSERT_EQ(Cli(file, QString::fromUtf8(EditorTableFixtureSQL)).ExitCode, 0);
    auto db = NewConnection(file);
    TDLSQLiteMetadata model;
    model.SetDatabase(db.get());
    db->Open();
    Jorv::DbCommon::TBaseTableInfo *found = nullptr;
    ASSERT_TRUE(model.FindTable(QStringLiteral("t"), found));
    auto *source = qobject_cast<TSQLiteTableInfo *>(found);
    ASSERT_NE(source, nullptr);
    // Declared after the model, so a test that ends early at an ASSERT destroys the copy first,
    // then the model, then the connection.
    std::unique_ptr<TSQLiteTableInfo> dest(Jorv::System::CloneObject(source));
    TSQLiteTableEditor editor;
    editor.SetSourceTableInfo(source);
    editor.SetDestTableInfo(dest.get());
    EditorTableDropField(*dest, "c");

    // DROP COLUMN would do; the rebuild is what needs the connection most.
    SetAlwaysRebuildTables(true);
    QStringList items;
    editor.GetSQL(items);
    // The script is already text by now, so the switch goes back before the first check that
    // follows instead of at the end of the test, and later tests are planned as usual.
    SetAlwaysRebuildTables(false);
    EXPECT_TRUE(editor.ScriptRebuildsTable());
    // The editor was given two tables and no connection, so it must have reached this one through
    // the source table.
    EXPECT_EQ(editor.Database(), db.get());
    db->Execute(ScriptText(items));
    // The lines hold rowid, id, a and b. Row 5 keeps its number, and its two NULLs are a and b, as
    // c has been dropped.
    EXPECT_EQ(EditorTableShell(file, QStringLiteral("select rowid, * from t order by rowid")),
              (QStringList{QStringLiteral("1,1,'x',1"), QStringLiteral("2,2,'y',2"), QStringLiteral("5,5,NULL,NULL")}));
    dest.reset();
    model.SetDatabase(nullptr);
}

// --- Recomputing once the main thread is idle ---------------------------------------

// Queued calls need an application object.
class EditorTableIdle : public DatabaseTestSupport::TWithCoreApplication<>
{
};

TEST_F(EditorTableIdle, DroppingAColumnAViewUsesWarnsAndARevertedDesignIsNoChange)
{
    TEditorTableBench bench(EditorTableFixtureSQL);
    bench.Load(QStringLiteral("t"));
    int announced = 0;
    struct TCounter : QObject
    {
        int *Count;
        void Seen(QObject *, const QString &Name)
        {
            // The table announces other properties through the same event, such as the ones being
            // edited. Counting just this name makes the number that of published scripts.
            if (Name == QStringLiteral("ChangeScript"))
                ++*Count;
        }
    } counter;
    counter.Count = &announced;
    bench.Dest->AddObserver(Jorv::System::TPropertyChangedEvent(&counter, &TCounter::Seen));
    using Jorv::System::Tests::RunEventsUntil;

    // An edit taken back is no change.
    EditorTableField(*bench.Dest, "a")->SetSQLType(QStringLiteral("BLOB"));
    // Modified does not follow the edit at once but after the queued recomputation, so the test
    // has to run the event loop until the flag turns.
    ASSERT_TRUE(RunEventsUntil([&] { return bench.Editor.Modified(); }));
    EditorTableField(*bench.Dest, "a")->SetSQLType(QStringLiteral("TEXT"));
    ASSERT_TRUE(RunEventsUntil([&] { return !bench.Editor.Modified(); }));
    EXPECT_TRUE(bench.Dest->ChangeScript().isEmpty());
    EXPECT_TRUE(bench.Script().isEmpty());

    // A burst of edits is one recomputation.
    announced = 0;
    // These two edits cancel out, so dropping a is the one real change left. The three run without
    // returning to the event loop, which is what lets them share one recomputation; waiting in
    // between would raise the count.
    EditorTableField(*bench.Dest, "b")->SetSQLType(QStringLiteral("TEXT"));
    EditorTableField(*bench.Dest, "b")->SetSQLType(QStringLiteral("INTEGER"));
    EditorTableDropField(*bench.Dest, "a");
    ASSERT_TRUE(RunEventsUntil([&] { return bench.Editor.Modified(); }));
    EXPECT_EQ(announced, 1);
    // The view v selects a, so the drop has to be reported. Column b was edited as well but ended
    // as it began, and it gets no line.
    EXPECT_EQ(bench.Dest->ChangeWarnings(), QStringLiteral("Column a is used by view v.\r\n"));
}

} // namespace
