// The ALTER TABLE path and the quoting restore on real files. A fixture made by the
// sqlite3 shell is loaded into the schema items, the designer's copy is edited, the
// planner's script runs on the file through the program's connection, and the shell,
// in a process of its own, judges what is left: the schema text, pragma table_xinfo,
// the integrity check and the rows.

#include "DatabaseTestSupport.h"
#include "SQLGenCorpusLoader.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/EditorTable.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "System/Rtti.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace Jorv::SQLite3;
using DatabaseTestSupport::Cli;
using DatabaseTestSupport::NewConnection;
using DatabaseTestSupport::TLibrary;

// Doubles each single quote, so it's becomes 'it''s' and the name can stand in a WHERE clause as
// one SQL string. The replacement works on a copy because QString's replace changes the string it
// is called on.
QString AlterTestLiteral(const QString &Text)
{
    return u'\'' + QString(Text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// Reads the CREATE texts out of sqlite_master through the connection under test and has the corpus
// loader fill a table from them, so a test starts from what the file holds and not from hand-built
// items. The caller owns the result.
std::unique_ptr<TSQLiteTableInfo> AlterTestLoad(TDLSQLiteDatabase &Db, const QString &Name)
{
    SQLGenCorpus::TObjectItem item;
    item.Type = QStringLiteral("table");
    item.Schema = QStringLiteral("main");
    item.Name = Name;
    item.ShortName = Jorv::Data::QuoteIdentifierIfNeeded(Name);
    const QString literal = AlterTestLiteral(Name);
    // The comparison with = is case-sensitive here, so the name has to be spelled as the file
    // stores it.
    item.SQL = Db.GetStringValue(QStringLiteral("SELECT sql FROM main.sqlite_master WHERE type = 'table' AND name = ") + literal);
    for (const char *type : {"index", "trigger"}) {
        // Automatic indexes, such as those behind UNIQUE, have a NULL sql and are left out. Both
        // values go into one arg call, so a percent sign and digit inside the table's name would
        // not be taken for a placeholder.
        const QString tail = QStringLiteral(" FROM main.sqlite_master WHERE type = '%1' AND tbl_name = %2 AND sql IS NOT NULL ORDER BY rowid")
                                 .arg(QString::fromLatin1(type), literal);
        QStringList names;
        QStringList texts;
        // Names and texts come from two queries that share the same filter and the same ORDER BY
        // rowid. That shared order is what lets the loop below pair them by position.
        Db.GetValues(QStringLiteral("SELECT name") + tail, names);
        Db.GetValues(QStringLiteral("SELECT sql") + tail, texts);
        for (qsizetype i = 0; i < names.size(); ++i) {
            SQLGenCorpus::TDDLItem entry;
            entry.Type = QString::fromLatin1(type);
            entry.Schema = QStringLiteral("main");
            entry.Name = entry.ShortName = names.at(i);
            entry.SQL = texts.at(i);
            (entry.Type == QStringLiteral("index") ? item.Indexes : item.Triggers).push_back(entry);
        }
    }
    auto table = std::make_unique<TSQLiteTableInfo>();
    SQLGenCorpus::LoadTableInfo(*table, item);
    return table;
}

// The cast gives null for a field of another class, and the edits below dereference the result at
// once, so they have to name a column the fixture has.
TSQLiteFieldInfo *AlterTestField(TSQLiteTableInfo &Table, const char *Name)
{
    return qobject_cast<TSQLiteFieldInfo *>(Table.FieldByName(QString::fromLatin1(Name)));
}

// Hands out a bare pointer that nothing here deletes; each caller passes it straight to
// Fields()->Add or Insert.
TSQLiteFieldInfo *AlterTestNewField(const char *Name, const char *Type)
{
    auto *field = new TSQLiteFieldInfo;
    field->SetFieldName(QString::fromLatin1(Name));
    field->SetSQLType(QString::fromLatin1(Type));
    return field;
}

// The restore is read from process-wide settings; each test that turns it on puts
// them back.
class TAlterTestQuoting
{
public:
    // The initialiser list saves both settings before the body overwrites them. Brackets are set
    // even when the restore is off, because expected texts such as [d] depend on them.
    explicit TAlterTestQuoting(bool Restore)
        : FChars(Jorv::Data::GetIdentifierQuoteChars())
        , FRestore(Jorv::Data::RestoreQuotingStyle())
    {
        Jorv::Data::SetIdentifierQuoteChars(Jorv::Data::qcBrackets);
        Jorv::Data::SetRestoreQuotingStyle(Restore);
    }
    // As a destructor it also runs when a failed ASSERT leaves the test early, so the next test
    // does not inherit the settings.
    ~TAlterTestQuoting()
    {
        Jorv::Data::SetIdentifierQuoteChars(FChars);
        Jorv::Data::SetRestoreQuotingStyle(FRestore);
    }

private:
    Jorv::Data::TQuoteChars FChars;
    bool FRestore;
};

// One database file with everything needed to edit a table in it. The order of use is: construct,
// Load, change Dest, Items, Apply, then Shell to look at the result. ScriptRebuildsTable is asked
// only after Items, since it speaks of the script just planned.
class TAlterTestBench
{
public:
    TAlterTestBench(const QString &SetupSQL, TLibrary Library = TLibrary::Bundled)
    {
        File = Folder.filePath(QStringLiteral("alter.db"));
        // The shell creates and fills the file before the connection opens it, so the connection's
        // first look at the schema is already the complete one.
        const auto made = Cli(File, SetupSQL);
        EXPECT_EQ(made.ExitCode, 0) << made.Errors.toStdString();
        Db = NewConnection(File, Library);
        Db->Open();
    }

    void Load(const char *TableName)
    {
        // Tests edit Dest alone, and Source keeps the state that was loaded. The editor receives
        // plain pointers to both, so the bench has to keep them alive as long as it uses the
        // editor.
        Source = AlterTestLoad(*Db, QString::fromLatin1(TableName));
        Dest.reset(Jorv::System::CloneObject(Source.get()));
        Editor.SetDatabase(Db.get());
        Editor.SetSourceTableInfo(Source.get());
        Editor.SetDestTableInfo(Dest.get());
    }

    QStringList Items()
    {
        QStringList items;
        Editor.GetSQL(items);
        return items;
    }

    // As the design page runs a script: in one call, its savepoint rolled back and
    // released when it fails. The error, empty on success.
    QString Apply(const QString &Script, const QString &Savepoint = DesignSavepointName())
    {
        try {
            Db->Execute(Script);
            return {};
        } catch (const std::exception &error) {
            // The program's own exceptions carry their message as a QString; anything else is read
            // from what() as UTF-8.
            const auto *own = dynamic_cast<const Jorv::System::Exception *>(&error);
            // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE has to
            // follow or the transaction would stay open. The name must be that of a savepoint the
            // failed script opened; with another name this statement would itself throw out of the
            // handler.
            Db->Execute(QStringLiteral("ROLLBACK TO %1; RELEASE %1").arg(Savepoint));
            return own ? own->Message() : QString::fromUtf8(error.what());
        }
    }

    // The shell's output, failing the test on anything it writes to stderr.
    QString Shell(const QString &SQL) const
    {
        // The shell is a second process with its own view of the file, so it sees only what the
        // connection has committed. The output is returned even after a failed expectation, and
        // the caller's comparison still runs.
        const auto run = Cli(File, SQL);
        EXPECT_TRUE(run.Errors.isEmpty()) << run.Errors.toStdString() << " in " << SQL.toStdString();
        return run.Output;
    }

    // Members are destroyed from the last to the first: the editor goes before the tables and the
    // connection it points at, and the connection closes before the folder with its file is
    // removed. Keep this order when adding members.
    QTemporaryDir Folder;
    QString File;
    std::unique_ptr<TDLSQLiteDatabase> Db;
    std::unique_ptr<TSQLiteTableInfo> Source;
    std::unique_ptr<TSQLiteTableInfo> Dest;
    TSQLiteTableEditor Editor;
};

// Counts items, not occurrences: a single item that holds the needle three times adds one.
qsizetype AlterTestCount(const QStringList &Items, const QString &Needle)
{
    qsizetype count = 0;
    for (const QString &item : Items)
        count += item.contains(Needle, Qt::CaseInsensitive) ? 1 : 0;
    return count;
}

// The data serves particular checks. Row 2 has NULLs, which a faulty copy could turn into empty
// text or zero. The highest id is 7, so the next row inserted without an id gets 8. The index on c
// stands in the way of dropping that column.
const char *const AlterTestFixture = "CREATE TABLE t (\n"
                                     "  id INTEGER PRIMARY KEY,\n"
                                     "  a TEXT,\n"
                                     "  b INTEGER NOT NULL DEFAULT 0,\n"
                                     "  c REAL\n"
                                     ");\n"
                                     "CREATE INDEX t_c ON t (c);\n"
                                     "INSERT INTO t VALUES (1, 'x', 1, 2.5), (2, NULL, 2, NULL), (7, 'z', 3, -1);\n";

// --- Which changes are ALTER statements -------------------------------------------

struct AlterTestPathCase
{
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char *Name;
    std::function<void(TSQLiteTableInfo &)> Edit;
    // Words the script's statements hold in this order; empty for a rebuild.
    QStringList Statements;
    // The same edit on the old library: ALTER there too, or a rebuild.
    bool AlterOnOldLibrary = false;
};

// GoogleTest prints parameters through this operator, so a failure shows the case's name and not
// the raw bytes of the struct.
std::ostream &operator<<(std::ostream &Out, const AlterTestPathCase &Case)
{
    return Out << Case.Name;
}

class EditorTableAlterPath : public testing::TestWithParam<std::tuple<AlterTestPathCase, TLibrary>>
{};

// The table is judged twice: by the kind of script the planner chose, and by comparing the altered
// file with a fresh one built from the designer's table. The second check applies to ALTER scripts
// and rebuilds alike.
TEST_P(EditorTableAlterPath, TakesAlterWhereTheLibraryCanAndTheTableComesOutAsDesigned)
{
    const auto &[c, library] = GetParam();
    TAlterTestQuoting quoting(false);
    TAlterTestBench bench(QString::fromLatin1(AlterTestFixture), library);
    bench.Load("t");
    // Taken before the edit, to be compared afterwards. The quote function prints NULL for a null
    // and 'x' for text, so a null that became an empty string would show.
    const QString rows = bench.Shell(QStringLiteral("select id, quote(a), c from t order by id"));
    c.Edit(*bench.Dest);
    const QStringList items = bench.Items();
    const QString script = ScriptText(items);
    // An empty list means a rebuild with either library. DropNotNull, for example, lists a
    // statement but leaves AlterOnOldLibrary false, so ALTER is expected with the bundled library
    // and a rebuild with the old one.
    const bool expectAlter = !c.Statements.isEmpty() && (library == TLibrary::Bundled || c.AlterOnOldLibrary);

    EXPECT_EQ(bench.Editor.ScriptRebuildsTable(), !expectAlter) << script.toStdString();
    if (expectAlter) {
        // Shortens each statement to its kind. In ALTER TABLE t ADD COLUMN, words 3 and 4, counted
        // from zero, are ADD COLUMN, which gives ALTER ADD COLUMN; for DROP INDEX word 1 is
        // enough. This relies on a table name without blanks. Other items, such as the savepoint,
        // are passed over.
        QStringList statements;
        for (const QString &item : items)
            if (item.startsWith(QStringLiteral("ALTER"), Qt::CaseInsensitive)
                || item.startsWith(QStringLiteral("DROP"), Qt::CaseInsensitive)
                || item.startsWith(QStringLiteral("CREATE"), Qt::CaseInsensitive))
                statements << item.section(u' ', 0, 0) + u' '
                                  + item.section(u' ', item.startsWith(QStringLiteral("ALTER"), Qt::CaseInsensitive) ? 3 : 1,
                                                 item.startsWith(QStringLiteral("ALTER"), Qt::CaseInsensitive) ? 4 : 1);
        EXPECT_EQ(statements, c.Statements) << script.toStdString();
    }
    ASSERT_TRUE(bench.Apply(script).isEmpty()) << script.toStdString();

    EXPECT_EQ(bench.Shell(QStringLiteral("pragma integrity_check")), QStringLiteral("ok\n"));
    // SQLite's own description of the table it holds against the designer's table
    // built from scratch by the same shell.
    QTemporaryDir other;
    // The reference file lives in a folder of its own and is built from the CREATE text of Dest,
    // so it never went through an ALTER or a copy.
    const QString fresh = other.filePath(QStringLiteral("fresh.db"));
    ASSERT_EQ(Cli(fresh, GetCreateTableSQL(*bench.Dest)).ExitCode, 0);
    // Unlike table_info, table_xinfo also lists generated columns and marks them in hidden. The
    // cid column makes the comparison sensitive to order, which is what checks the column inserted
    // in the middle. The table's name is fixed as t, so no case here may rename the table.
    const QString xinfo = QStringLiteral("select cid, name, type, \"notnull\", quote(dflt_value), pk, hidden from pragma_table_xinfo('t')");
    EXPECT_EQ(bench.Shell(xinfo), Cli(fresh, xinfo).Output) << script.toStdString();
    // The query names a and c, so it can only run where both are still there; the cases that drop
    // or rename one of them skip the row check.
    if (bench.Dest->FieldByName(QStringLiteral("a")) && bench.Dest->FieldByName(QStringLiteral("c"))) {
        EXPECT_EQ(bench.Shell(QStringLiteral("select id, quote(a), c from t order by id")), rows);
    }
}

// The cases with an empty list are those the planner leaves to a rebuild. SQLite's ADD COLUMN can
// only append, and it has no ALTER form for changing a type. Where c is dropped, DROP INDEX has to
// come first, because SQLite refuses to drop an indexed column.
const AlterTestPathCase AlterTestPathCases[] = {
    {"AddNullableColumnAtTheEnd", [](TSQLiteTableInfo &t) { t.Fields()->Add(AlterTestNewField("d", "TEXT")); },
     {QStringLiteral("ALTER ADD COLUMN")}, true},
    {"AddColumnWithConstantDefault",
     [](TSQLiteTableInfo &t) {
         auto *field = AlterTestNewField("d", "INTEGER");
         // ADD COLUMN takes a NOT NULL column only with a default that is not null; here the 5
         // gives the three existing rows their value.
         field->SetNotNull(true);
         field->SetDefaultValue(QStringLiteral("5"));
         t.Fields()->Add(field);
     },
     {QStringLiteral("ALTER ADD COLUMN")}, true},
    {"DropColumnWithAPlainIndex",
     [](TSQLiteTableInfo &t) { t.Fields()->Delete(t.Fields()->IndexOf(t.FieldByName(QStringLiteral("c")))); },
     {QStringLiteral("DROP INDEX"), QStringLiteral("ALTER DROP COLUMN")}},
    {"DropUnindexedColumn", [](TSQLiteTableInfo &t) { t.Fields()->Delete(t.Fields()->IndexOf(t.FieldByName(QStringLiteral("a")))); },
     {QStringLiteral("ALTER DROP COLUMN")}},
    {"RenameColumn", [](TSQLiteTableInfo &t) { AlterTestField(t, "a")->SetFieldName(QStringLiteral("a2")); },
     {QStringLiteral("ALTER RENAME COLUMN")}, true},
    {"DropNotNull", [](TSQLiteTableInfo &t) { AlterTestField(t, "b")->SetNotNull(false); },
     {QStringLiteral("ALTER ALTER COLUMN")}},
    {"AddColumnInTheMiddle", [](TSQLiteTableInfo &t) { t.Fields()->Insert(1, AlterTestNewField("d", "TEXT")); }, {}},
    {"AddGeneratedColumn",
     [](TSQLiteTableInfo &t) {
         auto *field = AlterTestNewField("d", "INTEGER");
         field->SetGeneratedExpr(QStringLiteral("b * 2"));
         t.Fields()->Add(field);
     },
     {}},
    {"AddColumnDefaultingToTheTime",
     [](TSQLiteTableInfo &t) {
         auto *field = AlterTestNewField("d", "TEXT");
         // CURRENT_TIMESTAMP is not a constant, and SQLite refuses it in ADD COLUMN for a table
         // that has rows, as the fixture's does.
         field->SetDefaultValue(QStringLiteral("CURRENT_TIMESTAMP"));
         t.Fields()->Add(field);
     },
     {}},
    {"AddUniqueColumn",
     [](TSQLiteTableInfo &t) {
         auto *field = AlterTestNewField("d", "TEXT");
         // SQLite's ADD COLUMN does not accept a UNIQUE column.
         field->SetUnique(true);
         t.Fields()->Add(field);
     },
     {}},
    {"ChangeType", [](TSQLiteTableInfo &t) { AlterTestField(t, "a")->SetSQLType(QStringLiteral("BLOB")); }, {}},
};

// Combine runs each of the eleven cases with both libraries, 22 tests in all.
INSTANTIATE_TEST_SUITE_P(EditorTableAlter, EditorTableAlterPath,
                         testing::Combine(testing::ValuesIn(AlterTestPathCases),
                                          testing::Values(TLibrary::Bundled, TLibrary::Old)),
                         [](const testing::TestParamInfo<std::tuple<AlterTestPathCase, TLibrary>> &Info) {
                             // Yields names such as DropNotNull_Old; the library's suffix keeps
                             // the two runs of one case apart, since names have to be unique.
                             return std::string(std::get<0>(Info.param).Name)
                                    + (std::get<1>(Info.param) == TLibrary::Bundled ? "_Bundled" : "_Old");
                         });

// Dropping a column that a trigger names is left to the rebuild, which SQLite's DROP
// COLUMN would refuse.
TEST(EditorTableAlter, DropOfAColumnATriggerNamesRebuilds)
{
    // Without the trigger, dropping a with the bundled library is an ALTER, as the
    // DropUnindexedColumn case shows, so the trigger alone accounts for the rebuild. The script is
    // planned here but not run.
    TAlterTestBench bench(QString::fromLatin1(AlterTestFixture)
                          + QStringLiteral("CREATE TRIGGER t_upd AFTER UPDATE ON t BEGIN SELECT new.a; END;"));
    bench.Load("t");
    bench.Dest->Fields()->Delete(bench.Dest->Fields()->IndexOf(bench.Dest->FieldByName(QStringLiteral("a"))));
    const QString script = ScriptText(bench.Items());
    EXPECT_TRUE(bench.Editor.ScriptRebuildsTable()) << script.toStdString();
}

// --- The layout of a hand-written CREATE text ---------------------------------------

TEST(EditorTableAlter, AddedColumnStandsOnItsOwnLineAndTheFileStaysSound)
{
    TAlterTestQuoting quoting(false);
    TAlterTestBench bench(QString::fromLatin1(AlterTestFixture));
    bench.Load("t");
    bench.Dest->Fields()->Add(AlterTestNewField("d", "TEXT"));
    const QStringList items = bench.Items();
    const QString script = ScriptText(items);
    EXPECT_EQ(AlterTestCount(items, QStringLiteral("ADD COLUMN")), 1) << script.toStdString();
    // The single UPDATE is the patch of the stored CREATE text. ADD COLUMN by itself would leave
    // the new column on the same line as c.
    EXPECT_EQ(AlterTestCount(items, QStringLiteral("UPDATE")), 1) << script.toStdString();
    ASSERT_TRUE(bench.Apply(script).isEmpty()) << script.toStdString();

    // The comma has moved behind c REAL and the closing bracket keeps its own line. Only the new
    // name is in brackets; the names written by hand stay as they were.
    EXPECT_EQ(bench.Shell(QStringLiteral(".schema t")),
              QStringLiteral("CREATE TABLE t (\n"
                             "  id INTEGER PRIMARY KEY,\n"
                             "  a TEXT,\n"
                             "  b INTEGER NOT NULL DEFAULT 0,\n"
                             "  c REAL,\n"
                             "  [d] TEXT\n"
                             ");\n"
                             "CREATE INDEX t_c ON t (c);\n"));
    EXPECT_EQ(bench.Shell(QStringLiteral("pragma integrity_check")), QStringLiteral("ok\n"));
    // An insert without an id takes the highest one plus one, here 7 + 1 = 8, and b falls back on
    // its default 0, which satisfies NOT NULL.
    EXPECT_EQ(bench.Shell(QStringLiteral("insert into t (d) values ('new'); select id, d from t where d is not null")),
              QStringLiteral("8|new\n"));
    // The connection that ran it reads the patched schema too, with defensive mode
    // back on.
    EXPECT_EQ(bench.Db->GetStringValue(QStringLiteral("select count(*) from pragma_table_info('t')")), QStringLiteral("5"));
}

// A table written on one line keeps the text that SQLite's ADD COLUMN writes; the old
// library cannot reload its schema to check a patch, so it gets none either.
TEST(EditorTableAlter, NoLayoutPatchWhereItCannotBeWrittenSafely)
{
    // Each row lacks one condition for the patch: the first has the library for it but a one-line
    // text, the second has the layout but the old library.
    struct TRow
    {
        const char *Setup;
        TLibrary Library;
    } rows[] = {
        {"CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT);", TLibrary::Bundled},
        {"CREATE TABLE t (\n  id INTEGER PRIMARY KEY,\n  a TEXT\n);", TLibrary::Old},
    };
    for (const TRow &row : rows) {
        TAlterTestBench bench(QString::fromLatin1(row.Setup), row.Library);
        bench.Load("t");
        bench.Dest->Fields()->Add(AlterTestNewField("d", "TEXT"));
        const QStringList items = bench.Items();
        const QString script = ScriptText(items);
        EXPECT_FALSE(bench.Editor.ScriptRebuildsTable()) << script.toStdString();
        // A patch has to switch writable_schema on, so the word's absence from the script shows
        // that none was planned.
        EXPECT_EQ(AlterTestCount(items, QStringLiteral("writable_schema")), 0) << script.toStdString();
        ASSERT_TRUE(bench.Apply(script).isEmpty()) << script.toStdString();
        EXPECT_EQ(bench.Shell(QStringLiteral("select name from pragma_table_info('t')")), QStringLiteral("id\na\nd\n"));
    }
    // The two calls differ only in the library, which ties the missing patch in the second row to
    // this answer.
    EXPECT_TRUE(SchemaResetReloads(*NewConnection(QStringLiteral(":memory:"), TLibrary::Bundled)));
    EXPECT_FALSE(SchemaResetReloads(*NewConnection(QStringLiteral(":memory:"), TLibrary::Old)));
}

// A patch that SQLite cannot read fails the script inside its savepoint, however well
// the program's own parser thinks of it; the file is left as it was.
TEST(EditorTableAlter, SchemaPatchSQLiteRejectsFailsTheScriptAndLeavesTheFile)
{
    // Load is not called: the script is put together by hand, because the planner's own patches
    // are not meant to be broken like these.
    TAlterTestBench bench(QString::fromLatin1(AlterTestFixture));
    const QString before = bench.Shell(QStringLiteral(".schema"));
    const QString rows = bench.Shell(QStringLiteral("select * from t"));
    // The first text breaks off after a comma and is no complete statement. The second is valid
    // SQL but creates u, while the schema row it is written to belongs to t.
    const struct
    {
        const char *Name;
        const char *Text;
    } patches[] = {
        {"Unreadable", "CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT,"},
        {"AnotherTablesName", "CREATE TABLE u (id INTEGER PRIMARY KEY, a TEXT, b INTEGER NOT NULL DEFAULT 0, c REAL)"},
    };
    for (const auto &patch : patches) {
        QStringList items;
        // Same frame as a design script: savepoint, patch block, release. Apply rolls back to this
        // savepoint, so it has to be the first item.
        items << GetSavepointSQL(DesignSavepointName()) + QStringLiteral(";\r\n");
        AddWritableSchemaBlock(*bench.Db, items, QStringLiteral("main"),
                               {GetUpdateSchemaSQL(QStringLiteral("main"), QStringLiteral("table"), QStringLiteral("t"),
                                                   QString::fromLatin1(patch.Text))});
        // Makes sure the block added something; a script of savepoint and release alone would test
        // no patch.
        ASSERT_GT(items.size(), 1) << patch.Name;
        items << GetReleaseSQL(DesignSavepointName()) + QStringLiteral(";\r\n");
        // By the time Apply returns the message it has rolled back, so the checks that follow see
        // the state after the failure. Both patches use one bench, and anything left by the first
        // would disturb the second.
        EXPECT_FALSE(bench.Apply(ScriptText(items)).isEmpty()) << patch.Name;
        EXPECT_EQ(bench.Shell(QStringLiteral(".schema")), before) << patch.Name;
        EXPECT_EQ(bench.Shell(QStringLiteral("pragma integrity_check")), QStringLiteral("ok\n")) << patch.Name;
        EXPECT_EQ(bench.Shell(QStringLiteral("select * from t")), rows) << patch.Name;
        // Asked through the connection that ran the script, to show that it has not kept the
        // rejected schema in memory.
        EXPECT_EQ(bench.Db->GetStringValue(QStringLiteral("select count(*) from t")), QStringLiteral("3")) << patch.Name;
        // This setting belongs to the connection and not to the file, so rolling back the
        // savepoint does not restore it; it needs a check of its own.
        EXPECT_EQ(bench.Db->GetStringValue(QStringLiteral("pragma writable_schema")), QStringLiteral("0")) << patch.Name;
    }
}

// --- The quoting restore -------------------------------------------------------------

struct AlterTestRestoreCase
{
    const char *Name;
    std::function<void(TSQLiteTableInfo &)> Edit;
    // .schema as the shell shows it afterwards.
    const char *Expected;
};

std::ostream &operator<<(std::ostream &Out, const AlterTestRestoreCase &Case)
{
    return Out << Case.Name;
}

// There is no library parameter here; the bench's default, the bundled one, is used throughout.
class EditorTableAlterRestore : public testing::TestWithParam<AlterTestRestoreCase>
{};

// The letter a appears in every role the restore has to tell apart: a column of t, a column of
// another table, a quoted alias, a string literal and new.a in the trigger. Only references to
// what was renamed may change, and the comment behind the column has to survive.
const char *const AlterTestRestoreFixture =
    "CREATE TABLE t (\n"
    "  id INTEGER PRIMARY KEY,\n"
    "  a TEXT -- the one to rename\n"
    ");\n"
    "CREATE TABLE other (a TEXT);\n"
    "CREATE VIEW v AS SELECT id, a AS \"a\", 'a' FROM t WHERE a <> 'a';\n"
    "CREATE TRIGGER tr AFTER UPDATE OF a ON t BEGIN UPDATE t SET a = upper(new.a) WHERE id = new.id AND new.a <> 'a'; END;\n"
    "INSERT INTO t VALUES (1, 'x');\n";

// Runs two scripts in turn, each under its own savepoint: the design script with the rename, then
// the restore that corrects the stored texts.
TEST_P(EditorTableAlterRestore, PutsTheBracketsBackWhereSQLiteSubstitutedAndNowhereElse)
{
    const AlterTestRestoreCase &c = GetParam();
    TAlterTestQuoting quoting(true);
    TAlterTestBench bench(QString::fromLatin1(AlterTestRestoreFixture));
    bench.Load("t");
    c.Edit(*bench.Dest);
    const QStringList items = bench.Items();
    const QString script = ScriptText(items);
    ASSERT_FALSE(items.isEmpty());
    // The design script does not contain the restore itself, only a closing comment in its place.
    EXPECT_EQ(items.last(), GetQuotingRestoreComment()) << script.toStdString();
    ASSERT_TRUE(bench.Apply(script).isEmpty()) << script.toStdString();

    QStringList restore;
    // Asked for after the design script has run, because the texts to be corrected are those
    // SQLite's rename has written by then.
    bench.Editor.GetPostApplySQL(restore);
    const QString restoreScript = ScriptText(restore);
    ASSERT_FALSE(restore.isEmpty());
    // One UPDATE each for the table, the view and the trigger, and none for the table other. The
    // trigger's text contains the word UPDATE as well, but its item still counts once.
    EXPECT_EQ(AlterTestCount(restore, QStringLiteral("UPDATE ")), 3) << restoreScript.toStdString();
    // The restore opens a savepoint with another name, which Apply has to know to roll back the
    // right one on failure.
    ASSERT_TRUE(bench.Apply(restoreScript, QuotingRestoreSavepointName()).isEmpty()) << restoreScript.toStdString();

    // A new process reads the file.
    EXPECT_EQ(bench.Shell(QStringLiteral(".schema")), QString::fromLatin1(c.Expected));
    EXPECT_EQ(bench.Shell(QStringLiteral("pragma integrity_check")), QStringLiteral("ok\n"));
    // The third column is the string 'a'. Had it been turned into a column reference, the row
    // would not end in a.
    EXPECT_EQ(bench.Shell(QStringLiteral("select * from v")), QStringLiteral("1|x|a\n"));
}

// The comment after each view, listing id, a and 'a', is added by the shell's .schema and is not
// stored in the file. In the first case it still says a, because the alias keeps the view's column
// name although the column beneath is now b.
INSTANTIATE_TEST_SUITE_P(
    EditorTableAlter, EditorTableAlterRestore,
    testing::Values(
        AlterTestRestoreCase{
            "ColumnRename", [](TSQLiteTableInfo &t) { AlterTestField(t, "a")->SetFieldName(QStringLiteral("b")); },
            "CREATE TABLE t (\n"
            "  id INTEGER PRIMARY KEY,\n"
            "  [b] TEXT -- the one to rename\n"
            ");\n"
            "CREATE TABLE other (a TEXT);\n"
            "CREATE VIEW v AS SELECT id, [b] AS \"a\", 'a' FROM t WHERE [b] <> 'a'\n"
            "/* v(id,a,\"'a'\") */;\n"
            "CREATE TRIGGER tr AFTER UPDATE OF [b] ON t BEGIN UPDATE t SET [b] = upper(new.[b]) WHERE id = new.id AND new.[b] <> 'a'; END;\n"},
        AlterTestRestoreCase{
            "TableRename", [](TSQLiteTableInfo &t) { t.SetTableName(QStringLiteral("t2")); },
            "CREATE TABLE [t2] (\n"
            "  id INTEGER PRIMARY KEY,\n"
            "  a TEXT -- the one to rename\n"
            ");\n"
            "CREATE TABLE other (a TEXT);\n"
            "CREATE VIEW v AS SELECT id, a AS \"a\", 'a' FROM [t2] WHERE a <> 'a'\n"
            "/* v(id,a,\"'a'\") */;\n"
            "CREATE TRIGGER tr AFTER UPDATE OF a ON [t2] BEGIN UPDATE [t2] SET a = upper(new.a) WHERE id = new.id AND new.a <> 'a'; END;\n"}),
    [](const testing::TestParamInfo<AlterTestRestoreCase> &Info) { return std::string(Info.param.Name); });

// --- A rebuild that renames the table ------------------------------------------------

TEST(EditorTableAlter, RebuildThatRenamesTheTableCarriesTheViewsAlong)
{
    TAlterTestQuoting quoting(false);
    // The view and the foreign key both refer to t by name, and the test never edits them; they
    // have to follow the new name through the script alone.
    TAlterTestBench bench(QString::fromLatin1(AlterTestFixture)
                          + QStringLiteral("CREATE VIEW v AS SELECT id, a FROM t;"
                                           "CREATE TABLE child (id INTEGER REFERENCES t (id));"));
    bench.Load("t");
    bench.Dest->SetTableName(QStringLiteral("t2"));
    // The type change is what forces the rebuild, so that renaming and copying the table happen in
    // one script.
    AlterTestField(*bench.Dest, "a")->SetSQLType(QStringLiteral("BLOB"));
    const QString script = ScriptText(bench.Items());
    ASSERT_TRUE(bench.Editor.ScriptRebuildsTable()) << script.toStdString();
    ASSERT_TRUE(bench.Apply(script).isEmpty()) << script.toStdString();

    // Reading through the view proves that it finds the renamed table; the NULL in row 2 prints as
    // nothing after the bar.
    EXPECT_EQ(bench.Shell(QStringLiteral("select * from v order by id")), QStringLiteral("1|x\n2|\n7|z\n"));
    EXPECT_EQ(bench.Shell(QStringLiteral("select \"table\" from pragma_foreign_key_list('child')")), QStringLiteral("t2\n"));
    // Only t2 and its index t_c may match, which shows that the old t is gone and that the index
    // came along. The names v and child do not begin with t.
    EXPECT_EQ(bench.Shell(QStringLiteral("select name from sqlite_master where name like 't%' order by name")),
              QStringLiteral("t2\nt_c\n"));
    EXPECT_EQ(bench.Shell(QStringLiteral("pragma integrity_check")), QStringLiteral("ok\n"));
    // With this setting on, SQLite's RENAME leaves references in views and triggers alone. It is
    // kept per connection, so the connection that ran the script is asked, and it has to be off
    // again.
    EXPECT_EQ(bench.Db->GetStringValue(QStringLiteral("PRAGMA legacy_alter_table")), QStringLiteral("0"));
}

} // namespace
