// A redesign must never drop, orphan or rewrite rows, nor leave keys, views or triggers
// on old names. The tables come from the schema model, as the design page hands them
// over; every outcome is judged on the file by the sqlite3 shell: the dump and digest
// of the file, the integrity and foreign key checks, and the views, triggers and keys
// put to work.

#include "DatabaseTestSupport.h"
#include "EditorTableTestSupport.h"

#include "Data/SQLite3/EditorTable.h"
#include "Data/SQLite3/MetadataModel.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "System/Rtti.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace Jorv::SQLite3;
using namespace EditorTableTestSupport;

// A parent whose rows three children reference, with a view, a trigger and a CHECK
// on its columns.
const char *const SafetyFamilySQL = R"(
CREATE TABLE p (id INTEGER PRIMARY KEY, code TEXT UNIQUE, name TEXT CHECK (length(name) > 0));
CREATE TABLE c_cascade (id INTEGER PRIMARY KEY, pid INTEGER REFERENCES p (id) ON DELETE CASCADE);
CREATE TABLE c_null (id INTEGER PRIMARY KEY, pid INTEGER REFERENCES p (id) ON DELETE SET NULL);
CREATE TABLE c_code (id INTEGER PRIMARY KEY, pcode TEXT REFERENCES p (code) ON DELETE CASCADE);
CREATE TABLE log (v);
CREATE VIEW pv AS SELECT id, name FROM p;
CREATE TRIGGER p_log AFTER INSERT ON p BEGIN INSERT INTO log VALUES (new.name); END;
INSERT INTO p VALUES (1, 'a', 'one'), (2, 'b', 'two');
INSERT INTO c_cascade VALUES (10, 1), (11, 2);
INSERT INTO c_null VALUES (20, 1), (21, 2);
INSERT INTO c_code VALUES (30, 'a'), (31, 'b');
)";

// Load turns this value into the SetAlwaysRebuildTables switch. AlterTable leaves the choice to
// the planner, which still rebuilds where a change needs it: the type changes below assert
// ScriptRebuildsTable in both modes. Rebuild forces the copy even where ALTER TABLE would do.
enum class TSafetyMode { AlterTable, Rebuild };

// The file, a connection with its schema model, the model's table as source and the
// designer's copy of it.
class TSafetyBench
{
public:
    // The shell writes the fixture and exits before the connection opens the file, so the two do
    // not meet over a lock. The model gets its database before Open. GoogleTest's ASSERT macros
    // cannot be used in a constructor, so a failed fixture is reported here and the test goes on.
    explicit TSafetyBench(const char *SetupSQL)
    {
        File = Folder.filePath(QStringLiteral("safety.db"));
        const auto made = Cli(File, QString::fromUtf8(SetupSQL));
        EXPECT_EQ(made.ExitCode, 0) << made.Errors.toStdString();
        Db = NewConnection(File);
        Model.SetDatabase(Db.get());
        Db->Open();
    }

    ~TSafetyBench()
    {
        Dest.reset();
        Model.SetDatabase(nullptr);
        // The switch is not a member of the editor but outlives the bench. Unless it is put back
        // here, a test after a Rebuild case would be planned in that mode too.
        SetAlwaysRebuildTables(false);
    }

    // Must run before Field, Script or Warnings, since those work on Dest and on the two tables
    // handed to the editor here. The switch is set first, so that whatever the editor plans from
    // now on follows the wanted mode.
    void Load(const QString &TableName, TSafetyMode Mode)
    {
        SetAlwaysRebuildTables(Mode == TSafetyMode::Rebuild);
        Jorv::DbCommon::TBaseTableInfo *found = nullptr;
        ASSERT_TRUE(Model.FindTable(TableName, found));
        auto *source = qobject_cast<TSQLiteTableInfo *>(found);
        ASSERT_NE(source, nullptr);
        // The bench owns the clone, while the source stays with the model and is just borrowed.
        // Tests edit the clone alone; the editor finds the change by holding it against the
        // untouched source, so editing the source instead would leave nothing to plan.
        Dest.reset(Jorv::System::CloneObject(source));
        Editor.SetSourceTableInfo(source);
        Editor.SetDestTableInfo(Dest.get());
    }

    // Looks the column up in the designer's copy under its present name. After a rename the old
    // name no longer finds it: once code has become ref, the next edit has to ask for ref.
    TSQLiteFieldInfo *Field(const char *Name) const { return EditorTableField(*Dest, Name); }

    // Asks the editor anew at each call, so the text belongs to the edits made so far. A script
    // fetched before a further edit would not contain it.
    QString Script()
    {
        QStringList items;
        Editor.GetSQL(items);
        return ScriptText(items);
    }

    // The warnings as the design page shows them before anything runs.
    QString Warnings()
    {
        // The script itself is thrown away here. GetSQL has to go through the current edits before
        // DependencyWarnings is read, or the warnings could belong to an earlier state of the
        // design.
        Script();
        return Editor.DependencyWarnings();
    }

    // Turns the outcome into text: an empty string means the script ran through, anything else is
    // the error message. A test can thus compare the message and go on to inspect the file after a
    // failure, which an escaping exception would prevent.
    QString Apply(const QString &Script)
    {
        try {
            RunDesignScript(*Db, Script, DesignSavepointName());
            return {};
        } catch (const std::exception &error) {
            // The cast yields null for exceptions from outside the program's own hierarchy. Those
            // have no Message, so their what() text is read as UTF-8 instead.
            const auto *own = dynamic_cast<const Jorv::System::Exception *>(&error);
            return own ? own->Message() : QString::fromUtf8(error.what());
        }
    }

    // Runs in a process with its own connection, so it sees what has been committed to the file
    // and not what Db holds in an open transaction. Values come back as SQL literals joined by
    // commas, for example 1,'a','one' or 20,NULL.
    QStringList Shell(const QString &SQL) const { return EditorTableShell(File, SQL); }
    // Schema and rows as SQL text. Comparing two dumps therefore catches a changed definition as
    // well as a lost or altered row, but not a change in how the pages are laid out; Digest covers
    // that.
    QString Dump() const { return DriverTestSupport::RunShell({File, QStringLiteral(".dump")}).Output; }
    // Hashes the raw bytes of the database file. Two files with the same dump can still differ in
    // free pages or header counters, so an equal digest is the stronger statement that a failed
    // script wrote nothing lasting.
    QByteArray Digest() const
    {
        QFile file(File);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
    }

    // After any script, failed or not: keys on, legacy renames off, and the design
    // savepoint no longer open.
    void ExpectConnectionRestored() const
    {
        EXPECT_EQ(Db->GetStringValue(QStringLiteral("PRAGMA foreign_keys")), QStringLiteral("1"));
        EXPECT_EQ(Db->GetStringValue(QStringLiteral("PRAGMA legacy_alter_table")), QStringLiteral("0"));
        // SQLite answers RELEASE with an error when no open savepoint has the given name, and that
        // error is the throw expected here.
        EXPECT_ANY_THROW(Db->Execute(QStringLiteral("RELEASE stelvane_apply_design_transaction")));
    }

    // Members are destroyed in reverse order of declaration. Folder comes first so that the
    // directory is removed last, after Db has closed its file; Model is declared after Db so that
    // it goes before the connection it was given.
    QTemporaryDir Folder;
    QString File;
    std::unique_ptr<TDLSQLiteDatabase> Db;
    TDLSQLiteMetadata Model;
    TSQLiteTableEditor Editor;
    std::unique_ptr<TSQLiteTableInfo> Dest;
};

// The leading letter keeps the rows of the three children apart, as in 'c',10,1 and 'n',20,1. The
// foreign key check returns no row when every reference has its parent, so an orphan would show up
// as an extra line in the comparison.
const QString SafetyChildRows = QStringLiteral(
    "select 'c', * from c_cascade; select 'n', * from c_null; select 'k', * from c_code; pragma foreign_key_check");

// --- A rebuild inside an open transaction -----------------------------------------------

struct SafetyTransactionCase
{
    const char *Name;
    TSafetyMode Mode;
    // Decides the expected outcome. With an open transaction the redesign has to be refused,
    // without one it has to succeed; the child rows must be the same in both cases.
    bool InTransaction;
};

// GoogleTest prints parameters through this operator. Without it a failure message would show the
// struct as raw bytes.
std::ostream &operator<<(std::ostream &Out, const SafetyTransactionCase &Case)
{
    return Out << Case.Name;
}

class EditorTableTransaction : public testing::TestWithParam<SafetyTransactionCase>
{};

TEST_P(EditorTableTransaction, RebuildKeepsEveryChildRowOrIsRefused)
{
    const SafetyTransactionCase &c = GetParam();
    TSafetyBench bench(SafetyFamilySQL);
    const QString dumpBefore = bench.Dump();
    const QStringList childrenBefore = bench.Shell(SafetyChildRows);
    if (c.InTransaction)
        bench.Db->Execute(QStringLiteral("BEGIN"));
    bench.Load(QStringLiteral("p"), c.Mode);
    // ALTER TABLE in SQLite cannot change the type of a column, so this edit calls for a rebuild
    // in both modes. The ASSERT below checks that, since the refusal concerns rebuilds.
    bench.Field("name")->SetSQLType(QStringLiteral("VARCHAR(20)"));
    const QString warnings = bench.Warnings();
    const QString script = bench.Script();
    ASSERT_TRUE(bench.Editor.ScriptRebuildsTable()) << script.toStdString();

    const QString error = bench.Apply(script);
    if (c.InTransaction) {
        EXPECT_TRUE(error.contains(QStringLiteral("Commit or roll back the open transaction first"))) << error.toStdString();
        EXPECT_TRUE(warnings.contains(QStringLiteral("Commit or roll back"))) << warnings.toStdString();
        // The refusal must not end the transaction, which belongs to the caller and may hold work
        // of its own.
        EXPECT_TRUE(bench.Db->GetInTransaction());
        // Commits instead of rolling back on purpose: had the refused script written anything
        // inside this transaction, the commit would carry it into the file and the dump below
        // would differ.
        bench.Db->Execute(QStringLiteral("COMMIT"));
        EXPECT_EQ(bench.Dump(), dumpBefore);
    } else {
        EXPECT_TRUE(error.isEmpty()) << error.toStdString() << script.toStdString();
    }
    EXPECT_EQ(bench.Shell(SafetyChildRows), childrenBefore);
    EXPECT_EQ(bench.Shell(QStringLiteral("pragma integrity_check")), QStringList{QStringLiteral("'ok'")});
    bench.ExpectConnectionRestored();

    // The shell runs the same script inside a transaction of its own with keys on:
    // the script stops itself, and the commit after it never comes.
    const auto run = DriverTestSupport::RunShell(
        {QStringLiteral("-bail"), bench.File,
         QStringLiteral("PRAGMA foreign_keys=ON; BEGIN;\n") + script + QStringLiteral("COMMIT;")});
    // With -bail the shell stops at the first error, so COMMIT is not reached and closing the
    // connection rolls its transaction back. In the two cases without a transaction the script has
    // already been applied once, and this second run must still be stopped by the same message.
    EXPECT_TRUE(run.Errors.contains(QStringLiteral("Commit or roll back"))) << run.Errors.toStdString();
    EXPECT_EQ(bench.Shell(SafetyChildRows), childrenBefore);
}

INSTANTIATE_TEST_SUITE_P(EditorTable, EditorTableTransaction,
                         testing::Values(SafetyTransactionCase{"AlterModeInTransaction", TSafetyMode::AlterTable, true},
                                         SafetyTransactionCase{"RebuildModeInTransaction", TSafetyMode::Rebuild, true},
                                         SafetyTransactionCase{"AlterModeOutside", TSafetyMode::AlterTable, false},
                                         SafetyTransactionCase{"RebuildModeOutside", TSafetyMode::Rebuild, false}),
                         [](const testing::TestParamInfo<SafetyTransactionCase> &Info) {
                             // The returned text becomes part of the test's name. GoogleTest
                             // requires it to be unique within the suite and made of letters,
                             // digits and underscores, so a new case must not use spaces or dashes
                             // in its Name.
                             return std::string(Info.param.Name);
                         });

// --- A column rename through the rebuild -------------------------------------------------

class EditorTableRenameThroughRebuild : public testing::TestWithParam<TSafetyMode>
{};

// Both renamed columns have users elsewhere in the fixture: c_code references code, while the view
// pv, the trigger p_log and the CHECK use name. Each of them is put to work afterwards, because a
// stale name in a view or trigger shows only when it is used.
TEST_P(EditorTableRenameThroughRebuild, KeysViewsTriggersAndChecksFollowTheNewNames)
{
    TSafetyBench bench(SafetyFamilySQL);
    bench.Load(QStringLiteral("p"), GetParam());
    // Each rename comes with a type change, which only the rebuild can make.
    bench.Field("code")->SetFieldName(QStringLiteral("ref"));
    bench.Field("ref")->SetSQLType(QStringLiteral("VARCHAR(8)"));
    bench.Field("name")->SetFieldName(QStringLiteral("title"));
    bench.Field("title")->SetSQLType(QStringLiteral("VARCHAR(20)"));
    const QString script = bench.Script();
    ASSERT_TRUE(bench.Editor.ScriptRebuildsTable());
    ASSERT_TRUE(bench.Apply(script).isEmpty()) << script.toStdString();
    bench.ExpectConnectionRestored();

    EXPECT_EQ(bench.Shell(QStringLiteral("pragma integrity_check; pragma foreign_key_check")),
              QStringList{QStringLiteral("'ok'")});
    EXPECT_EQ(bench.Shell(QStringLiteral("select name, type from pragma_table_xinfo('p')")),
              (QStringList{QStringLiteral("'id','INTEGER'"), QStringLiteral("'ref','VARCHAR(8)'"),
                           QStringLiteral("'title','VARCHAR(20)'")}));
    // VARCHAR(8) and VARCHAR(20) have TEXT affinity, as the old type had, so the copy must give
    // back the same text values.
    EXPECT_EQ(bench.Shell(QStringLiteral("select * from p")),
              (QStringList{QStringLiteral("1,'a','one'"), QStringLiteral("2,'b','two'")}));
    // The child's key names the new column: it takes inserts, and deletes cascade.
    EXPECT_EQ(bench.Shell(QStringLiteral("select \"to\" from pragma_foreign_key_list('c_code')")),
              QStringList{QStringLiteral("'ref'")});
    // Keys are switched on because SQLite leaves them off by default for a new connection.
    // Inserting 32 makes three rows in c_code; deleting p 1, whose ref is 'a', cascades to row 30
    // and leaves two. c_cascade loses row 10 and keeps one, and row 20 of c_null gets NULL. The
    // changes stay in the file, so the view below starts at row 2.
    EXPECT_EQ(bench.Shell(QStringLiteral("PRAGMA foreign_keys=ON; insert into c_code values (32, 'b'); "
                                         "delete from p where id = 1; select count(*) from c_code; "
                                         "select count(*) from c_cascade; select * from c_null order by id")),
              (QStringList{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("20,NULL"),
                           QStringLiteral("21,2")}));
    // The view selects, the trigger fires, the CHECK holds on the new name.
    EXPECT_EQ(bench.Shell(QStringLiteral("insert into p (id, ref, title) values (3, 'c', 'three'); "
                                         "select * from pv order by id; select v from log where v = 'three'")),
              (QStringList{QStringLiteral("2,'two'"), QStringLiteral("3,'three'"), QStringLiteral("'three'")}));
    // An empty title has length 0 and breaks the CHECK, which has to read title by now. RunShell
    // is called directly because the error output is wanted here, not the rows.
    const auto refused = DriverTestSupport::RunShell({bench.File, QStringLiteral("insert into p values (4, 'd', '')")});
    EXPECT_TRUE(refused.Errors.contains(QStringLiteral("CHECK constraint failed"))) << refused.Errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(EditorTable, EditorTableRenameThroughRebuild,
                         testing::Values(TSafetyMode::AlterTable, TSafetyMode::Rebuild),
                         [](const testing::TestParamInfo<TSafetyMode> &Info) {
                             return std::string(Info.param == TSafetyMode::Rebuild ? "Rebuild" : "AlterTable");
                         });

// Two columns that exchange their names, the ring the renames must break.
TEST(EditorTable, ColumnsThatExchangeNamesKeepTheirValuesAndUsers)
{
    TSafetyBench bench(R"(
CREATE TABLE s (id INTEGER PRIMARY KEY, a TEXT, b TEXT);
CREATE VIEW sv AS SELECT a FROM s;
INSERT INTO s VALUES (1, 'from a', 'from b');
)");
    bench.Load(QStringLiteral("s"), TSafetyMode::AlterTable);
    // The name x exists in the design alone and keeps the two columns apart while they trade
    // names. After the third step the first column is called b and the second a; the planner sees
    // just this end state against the source.
    bench.Field("a")->SetFieldName(QStringLiteral("x"));
    bench.Field("b")->SetFieldName(QStringLiteral("a"));
    bench.Field("x")->SetFieldName(QStringLiteral("b"));
    const QString script = bench.Script();
    ASSERT_TRUE(bench.Apply(script).isEmpty()) << script.toStdString();
    // The first column still holds 'from a', now under the name b. The view was made on that
    // column, so it must follow it and return 'from a'; had its text kept the name a, it would
    // return 'from b'.
    EXPECT_EQ(bench.Shell(QStringLiteral("select id, b, a from s; select * from sv")),
              (QStringList{QStringLiteral("1,'from a','from b'"), QStringLiteral("'from a'")}));
}

// --- Conflict clauses that would skip or replace rows -------------------------------------

struct SafetyConflictCase
{
    const char *Name;
    std::function<void(TSafetyBench &)> Edit;
    const char *Message;
    // Rebuild unless a case says otherwise, since it is the copying of rows into the new table
    // that would let a conflict clause act on them.
    TSafetyMode Mode = TSafetyMode::Rebuild;
};

std::ostream &operator<<(std::ostream &Out, const SafetyConflictCase &Case)
{
    return Out << Case.Name;
}

class EditorTableConflictClause : public testing::TestWithParam<SafetyConflictCase>
{};

TEST_P(EditorTableConflictClause, ChangeFailsAndLeavesTheFileAsItWas)
{
    const SafetyConflictCase &c = GetParam();
    // Rows 1 and 2 share 'x' in a, and row 2 has NULL in b, so each clause tried below meets one
    // offending row out of three. The rows of uc reference both 1 and 2: whichever of them a
    // clause dropped would leave an orphan.
    TSafetyBench bench(R"(
CREATE TABLE u (id INTEGER PRIMARY KEY, a TEXT, b TEXT);
CREATE TABLE uc (id INTEGER PRIMARY KEY, uid INTEGER REFERENCES u (id));
INSERT INTO u VALUES (1, 'x', 'k'), (2, 'x', NULL), (3, 'y', 'm');
INSERT INTO uc VALUES (10, 1), (11, 2);
)");
    const QString dumpBefore = bench.Dump();
    const QByteArray digestBefore = bench.Digest();
    bench.Load(QStringLiteral("u"), c.Mode);
    c.Edit(bench);
    const QString script = bench.Script();
    const QString error = bench.Apply(script);
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.Message))) << error.toStdString() << "\n" << script.toStdString();
    bench.ExpectConnectionRestored();
    EXPECT_EQ(bench.Dump(), dumpBefore);
    // The refused script must leave the file byte for byte as it was, not merely with the same
    // content.
    EXPECT_EQ(bench.Digest(), digestBefore);
}

INSTANTIATE_TEST_SUITE_P(
    EditorTable, EditorTableConflictClause,
    testing::Values(
        SafetyConflictCase{"UniqueIgnore",
                           [](TSafetyBench &b) {
                               // Copying under IGNORE would take row 1, then skip row 2 without an
                               // error because 'x' is already there. That silent loss is the one
                               // row the message counts.
                               b.Field("a")->SetUnique(true);
                               b.Field("a")->SetUniqueConflictClause(QStringLiteral("IGNORE"));
                           },
                           "would drop 1 of the 3 rows of table u through UNIQUE ON CONFLICT IGNORE of column a"},
        SafetyConflictCase{"UniqueReplace",
                           [](TSafetyBench &b) {
                               // REPLACE loses a row as well, but the other one: row 2 would
                               // delete row 1 to take its place. The count is the same, while the
                               // clause named in the message differs.
                               b.Field("a")->SetUnique(true);
                               b.Field("a")->SetUniqueConflictClause(QStringLiteral("REPLACE"));
                           },
                           "would drop 1 of the 3 rows of table u through UNIQUE ON CONFLICT REPLACE of column a"},
        SafetyConflictCase{"NotNullIgnore",
                           [](TSafetyBench &b) {
                               // The value at fault is the NULL in row 2, which IGNORE would
                               // answer by skipping the whole row.
                               b.Field("b")->SetNotNull(true);
                               b.Field("b")->SetNotNullConflictClause(QStringLiteral("IGNORE"));
                           },
                           "would drop 1 of the 3 rows of table u through NOT NULL ON CONFLICT IGNORE of column b"},
        SafetyConflictCase{"NotNullReplaceWithDefault",
                           [](TSafetyBench &b) {
                               b.Field("b")->SetNotNull(true);
                               b.Field("b")->SetNotNullConflictClause(QStringLiteral("REPLACE"));
                               // With a default, NOT NULL ON CONFLICT REPLACE stores that default
                               // in place of NULL. Row 2 would survive with 'z', so the message
                               // speaks of a replaced value and not of a dropped row. Without a
                               // default SQLite treats the clause as ABORT.
                               b.Field("b")->SetDefaultValue(QStringLiteral("'z'"));
                           },
                           "would replace NULL with the default of column b in 1 rows of table u"},
        // ALTER TABLE takes the NOT NULL alone and refuses it over a NULL, whatever the
        // clause; the UNIQUE needs the rebuild in either mode.
        SafetyConflictCase{"NotNullIgnoreByAlter",
                           [](TSafetyBench &b) {
                               b.Field("b")->SetNotNull(true);
                               b.Field("b")->SetNotNullConflictClause(QStringLiteral("IGNORE"));
                           },
                           "constraint failed", TSafetyMode::AlterTable},
        SafetyConflictCase{"UniqueIgnoreInAlterMode",
                           [](TSafetyBench &b) {
                               b.Field("a")->SetUnique(true);
                               b.Field("a")->SetUniqueConflictClause(QStringLiteral("IGNORE"));
                           },
                           "would drop 1 of the 3 rows of table u through UNIQUE ON CONFLICT IGNORE of column a",
                           TSafetyMode::AlterTable}),
    [](const testing::TestParamInfo<SafetyConflictCase> &Info) { return std::string(Info.param.Name); });

// --- Parent keys, changed values and quoted names -----------------------------------------

struct SafetyParentKeyCase
{
    const char *Name;
    std::function<void(TSafetyBench &)> Edit;
    // Expected twice: in the warnings before the script runs, and in the error when it is run all
    // the same. The wording must therefore agree in both places.
    const char *Warning;
};

std::ostream &operator<<(std::ostream &Out, const SafetyParentKeyCase &Case)
{
    return Out << Case.Name;
}

class EditorTableParentKey : public testing::TestWithParam<SafetyParentKeyCase>
{};

TEST_P(EditorTableParentKey, WarnsAndFailsWhenAChildWouldLoseItsParentKey)
{
    const SafetyParentKeyCase &c = GetParam();
    // Each mode gets a bench of its own inside the loop, so the second starts from a fresh file,
    // and the destructor of the first has already put the global switch back.
    for (const TSafetyMode mode : {TSafetyMode::AlterTable, TSafetyMode::Rebuild}) {
        TSafetyBench bench(SafetyFamilySQL);
        const QString dumpBefore = bench.Dump();
        bench.Load(QStringLiteral("p"), mode);
        c.Edit(bench);
        const QString warnings = bench.Warnings();
        EXPECT_TRUE(warnings.contains(QString::fromUtf8(c.Warning))) << warnings.toStdString();
        const QString error = bench.Apply(bench.Script());
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.Warning))) << error.toStdString();
        bench.ExpectConnectionRestored();
        EXPECT_EQ(bench.Dump(), dumpBefore);
    }
}

// A foreign key needs parent columns that are the primary key or have a unique index. The key of
// c_code points at p.code, which is unique only through its column constraint, so taking away the
// column or just the UNIQUE breaks it.
INSTANTIATE_TEST_SUITE_P(
    EditorTable, EditorTableParentKey,
    testing::Values(SafetyParentKeyCase{"DropReferencedColumn",
                                        [](TSafetyBench &b) { EditorTableDropField(*b.Dest, "code"); },
                                        "Column code of table p is the parent key of a foreign key of table c_code"},
                    SafetyParentKeyCase{"DropTheUniqueItNeeds",
                                        [](TSafetyBench &b) { b.Field("code")->SetUnique(false); },
                                        "The foreign key of table c_code needs the primary key or a UNIQUE "
                                        "constraint on code of table p"}),
    [](const testing::TestParamInfo<SafetyParentKeyCase> &Info) { return std::string(Info.param.Name); });

// INTEGER affinity converts text that looks like a number. '00501' becomes 501, '1e3' becomes
// 1000, ' 12 ' becomes 12, and the twenty-digit number exceeds 64 bits and becomes a
// floating-point value. 'abc' stays text and NULL stays NULL, which gives the four changes.
TEST(EditorTable, TypeChangeWarnsOfTheValuesItRewritesBeforeAnythingRuns)
{
    TSafetyBench bench(R"(
CREATE TABLE n (id INTEGER PRIMARY KEY, v TEXT);
INSERT INTO n VALUES (1, '00501'), (2, '1e3'), (3, ' 12 '), (4, '12345678901234567890'), (5, 'abc'), (6, NULL);
)");
    const QString dumpBefore = bench.Dump();
    bench.Load(QStringLiteral("n"), TSafetyMode::AlterTable);
    bench.Field("v")->SetSQLType(QStringLiteral("INTEGER"));
    EXPECT_EQ(bench.Warnings(), QStringLiteral("4 values of v will change (for example '00501' becomes 501)\r\n"));
    EXPECT_EQ(bench.Dump(), dumpBefore);
    // What the warning counted is what the copy stores.
    ASSERT_TRUE(bench.Apply(bench.Script()).isEmpty());
    // Counts by storage class, because the declared type does not tell what a row holds: 'abc'
    // remains text in an INTEGER column and is left out, as is the NULL.
    EXPECT_EQ(bench.Shell(QStringLiteral("select count(*) from n where typeof(v) <> 'text' and v is not null")),
              QStringList{QStringLiteral("4")});
}

// Both names contain a space, so a script that wrote them without quotes would fail to parse or
// act on another name.
TEST(EditorTable, QuotedIndexAndTriggerNamesSurviveARebuild)
{
    TSafetyBench bench(R"(
CREATE TABLE q (id INTEGER PRIMARY KEY, a TEXT);
CREATE INDEX "my idx" ON q (a);
CREATE TRIGGER "my trg" AFTER INSERT ON q BEGIN UPDATE q SET a = upper(a) WHERE id = new.id; END;
INSERT INTO q VALUES (1, 'x');
)");
    bench.Load(QStringLiteral("q"), TSafetyMode::AlterTable);
    bench.Field("a")->SetSQLType(QStringLiteral("VARCHAR(9)"));
    const QString script = bench.Script();
    ASSERT_TRUE(bench.Editor.ScriptRebuildsTable());
    ASSERT_TRUE(bench.Apply(script).isEmpty()) << script.toStdString();
    // The trigger existed when the fixture inserted 'x', so row 1 held 'X' before the rebuild and
    // must still hold it. The new row's 'y' turning into 'Y' shows that the recreated trigger
    // fires, not just that its name is listed.
    EXPECT_EQ(bench.Shell(QStringLiteral("select name from pragma_index_list('q'); "
                                         "select name from sqlite_master where type = 'trigger'; "
                                         "insert into q values (2, 'y'); select a from q order by id")),
              (QStringList{QStringLiteral("'my idx'"), QStringLiteral("'my trg'"), QStringLiteral("'X'"),
                           QStringLiteral("'Y'")}));
}

} // namespace
