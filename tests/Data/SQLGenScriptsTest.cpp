// Generated scripts run in SQLite: a corpus made by the sqlite3 shell is read into the
// schema items and written again into a fresh file, which must describe the same
// schema and read back into the same items; temporary objects are created and dropped
// where SQLite keeps them; the one-column statements name exactly their column.

#include "DatabaseTestSupport.h"
#include "SQLGenCorpusLoader.h"

#include "Data/SQLite3/SQLGen.h"
#include "System/Rtti.h"

#include <gtest/gtest.h>

namespace {

using namespace Jorv::SQLite3;
using SQLClassesTest::Describe;
using SQLClassesTest::Exec;
using SQLClassesTest::Lines;
using SQLClassesTest::TTestDatabase;

// The sqlite3 shell runs this, so the texts the loader reads are the ones SQLite itself stored. It
// makes six tables, two views and two virtual tables, and the counts in the test below must change
// with it. parent holds both b and a column literally named [b]: a generator that took the
// brackets for quoting would make tr_b watch the wrong column. The fts5 and rtree modules must be
// present in the shell and in the SQLite that runs the generated script.
const char *const SQLGenCorpusSQL = R"(
CREATE TABLE parent (id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT NOT NULL UNIQUE COLLATE NOCASE,
  b INT, "[b]" TEXT DEFAULT 'x');
CREATE TABLE child (
  id INTEGER CONSTRAINT pk_child PRIMARY KEY DESC ON CONFLICT ROLLBACK,
  parent_id INTEGER CONSTRAINT fk_parent REFERENCES parent(id) ON DELETE CASCADE ON UPDATE SET NULL
    DEFERRABLE INITIALLY DEFERRED,
  code TEXT CONSTRAINT nn_code NOT NULL ON CONFLICT FAIL CONSTRAINT ck_code CHECK (length(code) > 1),
  qty REAL CONSTRAINT df_qty DEFAULT (1.5) CHECK (qty >= 0),
  total REAL GENERATED ALWAYS AS (qty * 2) STORED,
  label TEXT CONSTRAINT gen_label AS (upper(code)) VIRTUAL,
  flag BOOLEAN DEFAULT TRUE,
  CONSTRAINT uq_child UNIQUE (parent_id, code COLLATE NOCASE) ON CONFLICT IGNORE,
  CONSTRAINT ck_child CHECK (qty < 1000) ON CONFLICT ABORT,
  CONSTRAINT fk_code FOREIGN KEY (code, parent_id) REFERENCES parent(code, id) MATCH SIMPLE
    ON DELETE RESTRICT NOT DEFERRABLE
);
CREATE TABLE kv (k TEXT, v BLOB, PRIMARY KEY (k DESC)) WITHOUT ROWID;
CREATE TABLE strict_t (a INTEGER NOT NULL, b TEXT, c ANY, d INT REFERENCES parent) STRICT;
CREATE TABLE typed ("my col" UNSIGNED BIG INT, d DECIMAL(10, 2), v VARCHAR(20) COLLATE RTRIM,
  PRIMARY KEY ("my col" COLLATE BINARY));
CREATE TABLE both_kinds (a INT PRIMARY KEY, b TEXT) STRICT, WITHOUT ROWID;
CREATE INDEX ix_child_code ON child (code COLLATE NOCASE DESC, qty);
CREATE UNIQUE INDEX ix_partial ON child (parent_id) WHERE qty > 0;
CREATE INDEX ix_expr ON parent (lower(code), "[b]");
CREATE VIEW v_child (pid, c) AS SELECT parent_id, code FROM child WHERE qty > 0;
CREATE VIEW v_join AS SELECT p.id, c.code AS child_code FROM parent p JOIN child c ON c.parent_id = p.id;
CREATE TRIGGER tr_before BEFORE INSERT ON child FOR EACH ROW WHEN new.qty < 0
BEGIN SELECT RAISE(ABORT, 'negative'); END;
CREATE TRIGGER tr_after AFTER UPDATE OF qty, code ON child
BEGIN UPDATE parent SET b = b + 1 WHERE id = new.parent_id; END;
CREATE TRIGGER tr_b AFTER UPDATE OF "[b]" ON parent BEGIN UPDATE parent SET b = 0 WHERE id = new.id; END;
CREATE TRIGGER tr_instead INSTEAD OF DELETE ON v_child BEGIN DELETE FROM child WHERE parent_id = old.pid; END;
CREATE VIRTUAL TABLE docs USING fts5(title, body, tokenize = 'porter');
CREATE VIRTUAL TABLE boxes USING rtree(id, minx, maxx);
)";

// Joins the generated scripts into one text that runs from top to bottom. A virtual table's CREATE
// comes back without a terminator, so one is added here, while the table and view scripts end
// their own statements. Views come last, after the tables their queries read.
QString SQLGenScriptOf(const SQLGenCorpus::TSchema &Schema)
{
    QString script;
    for (const auto &table : Schema.VirtualTables)
        script += GetCreateVirtualTableSQL(*table) + QStringLiteral(";\r\n\r\n");
    for (const auto &table : Schema.Tables)
        script += GetTableScript(*table) + QStringLiteral("\r\n\r\n");
    for (const auto &view : Schema.Views)
        script += GetViewScript(*view) + QStringLiteral("\r\n\r\n");
    return script;
}

// Returns the first item whose name equals Name, compared with case, or null when there is none.
// The pointer is borrowed from the vector and dies with it.
template <class T, class F>
const T *SQLGenFind(const std::vector<std::unique_ptr<T>> &Items, const QString &Name, F NameOf)
{
    for (const auto &item : Items)
        if (NameOf(*item) == Name)
            return item.get();
    return nullptr;
}

// Matches items by name and not by position, since the copy is filled in another order than the
// source: virtual tables first. Equal sizes plus a partner for each expected item make the match
// complete as long as names are unique. A failed ASSERT leaves just this helper, so the calling
// test goes on with its next check.
template <class T, class F>
void SQLGenExpectSameItems(const std::vector<std::unique_ptr<T>> &Expected, const std::vector<std::unique_ptr<T>> &Actual,
                           F NameOf)
{
    ASSERT_EQ(Expected.size(), Actual.size());
    for (const auto &item : Expected) {
        const T *other = SQLGenFind(Actual, NameOf(*item), NameOf);
        ASSERT_NE(other, nullptr) << NameOf(*item).toStdString();
        QStringList differences;
        // The list of differing properties serves the failure message; the verdict comes from
        // SameObjectProperties below.
        Jorv::System::ListDifferentProperties(item.get(), other, differences);
        EXPECT_TRUE(Jorv::System::SameObjectProperties(item.get(), other))
            << NameOf(*item).toStdString() << " differs in " << differences.join(u", ").toStdString();
    }
}

TEST(SQLGenCorpus, ScriptsRecreateEveryObjectOfAShellMadeDatabase)
{
    const TTestDatabase source(QString{});
    // The shell writes fixture.db in the folder of source, and LoadSchema(source) then finds these
    // objects, so the name here has to stay that of the file source has open.
    const auto run = DatabaseTestSupport::Cli(source.FolderPath() + QStringLiteral("/fixture.db"),
                                              QString::fromUtf8(SQLGenCorpusSQL));
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();

    const SQLGenCorpus::TSchema loaded = SQLGenCorpus::LoadSchema(source);
    // AUTOINCREMENT on parent makes SQLite add sqlite_sequence, and fts5 and rtree add shadow
    // tables. The six are the tables of the corpus alone, so a loader that let one of the others
    // through fails here, before its CREATE text could reach the script.
    ASSERT_EQ(loaded.Tables.size(), 6u);
    ASSERT_EQ(loaded.Views.size(), 2u);
    ASSERT_EQ(loaded.VirtualTables.size(), 2u);

    const QString script = SQLGenScriptOf(loaded);
    const TTestDatabase copy(QString{});
    ASSERT_EQ(Exec(copy, script), QString()) << script.toStdString();
    EXPECT_EQ(Describe(copy), Describe(source)) << script.toStdString();

    // What the description does not show (collations, CHECK and generated expressions,
    // conflict clauses, trigger bodies) reads back into the same items.
    const SQLGenCorpus::TSchema reloaded = SQLGenCorpus::LoadSchema(copy);
    SQLGenExpectSameItems(loaded.Tables, reloaded.Tables, [](const TSQLiteTableInfo &T) { return QString(T.TableName()); });
    SQLGenExpectSameItems(loaded.VirtualTables, reloaded.VirtualTables,
                          [](const TSQLiteVirtualTableInfo &T) { return QString(T.TableName()); });
    for (const auto &view : loaded.Views) {
        const auto *other = SQLGenFind(reloaded.Views, view->ViewName(),
                                       [](const TSQLiteViewInfo &V) { return QString(V.ViewName()); });
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(GetViewScript(*other), GetViewScript(*view));
    }
}

// --- Temporary objects -------------------------------------------------------------------

struct SQLGenTempCase
{
    const char *Name;
    // Creates the items and answers the CREATE script and the DROP of the object.
    std::function<std::pair<QString, QString>()> Scripts;
    // Text that the row built in the test must contain: kind, name and owning table, such as
    // "trigger tr on t", not the kind alone.
    const char *Type;
    const char *ObjectName;
};

// Builds an AFTER INSERT trigger marked temporary. WhenClause holds the timing word here, not a
// WHEN condition, and a case that needs another timing overwrites it. The object is created on the
// heap and callers put it into a Triggers() list; nothing here deletes it.
TSQLiteTriggerInfo *SQLGenTempTrigger(const char *Name)
{
    auto *trigger = new TSQLiteTriggerInfo;
    trigger->SetTriggerName(QString::fromUtf8(Name));
    trigger->SetIsTemporary(true);
    trigger->SetDatabaseEvent(QStringLiteral("INSERT"));
    trigger->SetWhenClause(QStringLiteral("AFTER"));
    trigger->SetTriggerBody(QStringLiteral("SELECT 1;"));
    return trigger;
}

// Name is the raw column name, so "[Note]" means a column whose name has brackets in it. The type
// starts as TEXT, and callers set another one where it matters.
TSQLiteFieldInfo *SQLGenField(const char *Name)
{
    auto *field = new TSQLiteFieldInfo;
    field->SetFieldName(QString::fromUtf8(Name));
    field->SetSQLType(QStringLiteral("TEXT"));
    return field;
}

class SQLGenTempObjects : public testing::TestWithParam<SQLGenTempCase>
{};

// Runs the generated CREATE, looks the object up in temp, runs the DROP and looks again. The
// lookup in temp.sqlite_master is what proves the place, as a script that wrote to main could run
// without an error too.
TEST_P(SQLGenTempObjects, AreCreatedAndDroppedInTemp)
{
    // The attached aux gives names such as aux.tt a real schema to land in, so an object created
    // there by its name, against the temporary flag, shows up in the last check.
    const TTestDatabase db(QStringLiteral("CREATE TABLE t (a INT); CREATE VIEW v AS SELECT a FROM t;"
                                          "ATTACH ':memory:' AS aux; CREATE TABLE aux.t2 (a INT);"));
    const auto [create, drop] = GetParam().Scripts();
    const QString inTemp = QStringLiteral("SELECT type || ' ' || name || ' on ' || tbl_name FROM temp.sqlite_master "
                                          "WHERE name = '%1'")
                               .arg(QString::fromUtf8(GetParam().ObjectName));
    ASSERT_EQ(Exec(db, create), QString()) << create.toStdString();
    const QStringList created = Lines(db.Rows(inTemp));
    ASSERT_EQ(created.size(), 1) << create.toStdString();
    EXPECT_TRUE(created[0].contains(QString::fromUtf8(GetParam().Type))) << created[0].toStdString();
    ASSERT_EQ(Exec(db, drop), QString()) << drop.toStdString();
    EXPECT_TRUE(db.Rows(inTemp).empty()) << drop.toStdString();
    EXPECT_TRUE(db.Rows(QStringLiteral("SELECT name FROM aux.sqlite_master WHERE name <> 't2'")).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Objects, SQLGenTempObjects,
    testing::Values(
        SQLGenTempCase{"TriggerOnAMainTable",
                       [] {
                           TSQLiteTableInfo table;
                           table.SetTableName(QStringLiteral("t"));
                           table.Fields()->Add(SQLGenField("a"));
                           // The table stays in main while its trigger is temporary: SQLite keeps
                           // such a trigger in temp, with tbl_name still t, so the DROP has to
                           // reach into temp as well.
                           table.Triggers()->Add(SQLGenTempTrigger("tr"));
                           const auto &trigger = *qobject_cast<TSQLiteTriggerInfo *>(table.Triggers()->Items(0));
                           return std::pair{GetCreateTriggerSQL(table, trigger), GetDropTriggerSQL(table, trigger)};
                       },
                       "trigger tr on t", "tr"},
        SQLGenTempCase{"TriggerOnAMainView",
                       [] {
                           TSQLiteViewInfo view;
                           view.SetViewName(QStringLiteral("v"));
                           view.SetAsClause(QStringLiteral("SELECT a FROM t"));
                           view.Triggers()->Add(SQLGenTempTrigger("tr"));
                           auto &trigger = *view.Triggers()->Items(0);
                           // SQLite accepts no BEFORE or AFTER trigger on a view, so the AFTER set
                           // by the helper is replaced.
                           trigger.SetWhenClause(QStringLiteral("INSTEAD OF"));
                           // The drop is asked for with main, the schema of the view, but the
                           // trigger lives in temp. The trigger's temporary flag has to outweigh
                           // the schema given, since dropping [main].[tr] would find nothing.
                           return std::pair{GetCreateViewTriggerSQL(view, trigger),
                                            GetDropTriggerSQLIn(QStringLiteral("main"), trigger)};
                       },
                       "trigger tr on v", "tr"},
        SQLGenTempCase{"TableNamedWithAnotherSchema",
                       [] {
                           TSQLiteTableInfo table;
                           // SQLite refuses CREATE TEMP TABLE with a schema other than temp before
                           // the name, so the aux prefix must not reach the script: the expected
                           // result is tt in temp.
                           table.SetTableName(QStringLiteral("aux.tt"));
                           table.SetIsTemporary(true);
                           table.Fields()->Add(SQLGenField("a"));
                           return std::pair{GetCreateTableSQL(table), GetDropTableSQL(table)};
                       },
                       "table tt on tt", "tt"},
        SQLGenTempCase{"TableWithItsIndexAndTrigger",
                       [] {
                           TSQLiteTableInfo table;
                           table.SetTableName(QStringLiteral("aux.tt"));
                           table.SetIsTemporary(true);
                           table.Fields()->Add(SQLGenField("a"));
                           auto *index = new TSQLiteIndexInfo;
                           index->SetIndexName(QStringLiteral("ix"));
                           auto *column = new TSQLiteIndexFieldInfo;
                           column->SetFieldName(QStringLiteral("a"));
                           index->IndexFields()->Add(column);
                           table.Indexes()->Add(index);
                           auto *trigger = SQLGenTempTrigger("trt");
                           // The table is temporary but this trigger is not marked so. The whole
                           // script still has to run, although the lookup by name is for the index
                           // alone.
                           trigger->SetIsTemporary(false);
                           table.Triggers()->Add(trigger);
                           // The index goes first because dropping the table takes its indexes
                           // along, and DROP INDEX would then fail on a missing name.
                           return std::pair{GetTableScript(table),
                                            GetDropIndexSQL(table, *index) + u';' + GetDropTableSQL(table)};
                       },
                       "index ix on tt", "ix"},
        SQLGenTempCase{"ViewNamedWithAnotherSchema",
                       [] {
                           TSQLiteViewInfo view;
                           view.SetViewName(QStringLiteral("aux.vv"));
                           view.SetIsTemporary(true);
                           view.SetAsClause(QStringLiteral("SELECT a FROM t"));
                           return std::pair{GetCreateViewSQL(view), GetDropViewSQL(view)};
                       },
                       "view vv on vv", "vv"}),
    [](const auto &Info) { return std::string(Info.param.Name); });

// --- One column, one constraint --------------------------------------------------------

TEST(SQLGenColumnStatements, NameTheirColumnExactly)
{
    // A column literally named [b] beside b: each statement must reach only its own.
    const TTestDatabase db(QStringLiteral("CREATE TABLE t (b INT, \"[b]\" INT, c INT); INSERT INTO t VALUES (1, 2, 3)"));
    const SQLGenCorpus::TSchema schema = SQLGenCorpus::LoadSchema(db);
    ASSERT_EQ(schema.Tables.size(), 1u);
    TSQLiteTableInfo &table = *schema.Tables[0];

    // Columns are passed by raw name. Were [b] read as a quoted b, this would drop the plain b,
    // and the row check below would see 2 in place of 1.
    ASSERT_EQ(Exec(db, GetDropColumnSQL(table, QStringLiteral("[b]"))), QString());
    ASSERT_EQ(Exec(db, GetRenameColumnSQL(table, QStringLiteral("c"), QStringLiteral("[c]"))), QString());
    TSQLiteFieldInfo added;
    // SQLite ends a bracketed name at the first closing bracket and has no escape for it, so d]
    // needs another kind of quoting.
    added.SetFieldName(QStringLiteral("d]"));
    added.SetSQLType(QStringLiteral("UNSIGNED BIG INT"));
    added.SetDefaultValue(QStringLiteral("7"));
    ASSERT_EQ(Exec(db, GetAddColumnSQL(table, added)), QString()) << GetAddColumnSQL(table, added).toStdString();
    // Each cell reads as SQLite's type code, a colon and the value: 3 for text, 1 for an integer.
    // Cells are joined by a bar.
    EXPECT_EQ(Lines(db.Rows(QStringLiteral("SELECT name, type FROM pragma_table_info('t')"))),
              (QStringList{QStringLiteral("3:b|3:INT"), QStringLiteral("3:[c]|3:INT"),
                           QStringLiteral("3:d]|3:UNSIGNED BIG INT")}));
    // The row began as 1, 2, 3; the drop removed the 2, the rename kept the 3, and the added
    // column shows its default 7 for a row that existed before it.
    EXPECT_EQ(Lines(db.Rows(QStringLiteral("SELECT * FROM t"))), QStringList{QStringLiteral("1:1|1:3|1:7")});

    // The ALTER forms that SQLite does not run yet still parse as written.
    auto *check = new TSQLiteCheckConstraintInfo;
    check->SetConstraintName(QStringLiteral("ck b"));
    check->SetExpression(QStringLiteral("b > 0"));
    table.CheckConstraints()->Add(check);
    for (const QString &sql : {GetAlterColumnNotNullSQL(table, QStringLiteral("b"), true, QStringLiteral("FAIL")),
                               GetAlterColumnNotNullSQL(table, QStringLiteral("b"), false),
                               GetAddCheckConstraintSQL(table, *check),
                               GetDropConstraintSQL(table, QStringLiteral("ck b"))})
        EXPECT_TRUE(IsParsableSQL(sql)) << sql.toStdString();
    EXPECT_EQ(GetAlterTablePrefix(table), QStringLiteral("ALTER TABLE [main].[t]"));

    ASSERT_EQ(Exec(db, GetDeleteTableRowsSQL(table)), QString());
    EXPECT_TRUE(db.Rows(QStringLiteral("SELECT * FROM t")).empty());
}

TEST(SQLGenCreateTable, KeysAndSchemasAsSQLiteTakesThem)
{
    struct Case
    {
        const char *Name;
        const char *TableName;
        bool Temporary;
        const char *KeyType;
        bool KeyOnTable;
        const char *Schema; // where SQLite must have put the table
        bool Sequence;      // AUTOINCREMENT written
    };
    // SQLite allows AUTOINCREMENT on an INTEGER PRIMARY KEY alone. So "integer" must get it in
    // spite of its lower case, while "INT" must go without although the key asks for it, or the
    // CREATE would fail. The bare t and temp.t both end in temp when marked temporary.
    const Case cases[] = {
        {"AutoincrementOnInteger", "t", false, "integer", false, "main", true},
        {"NoAutoincrementOnInt", "t", false, "INT", false, "main", false},
        {"KeyOnTableHasNoColumnKey", "t", false, "INTEGER", true, "main", true},
        {"TemporaryBareName", "t", true, "INTEGER", false, "temp", true},
        {"TemporaryInTemp", "temp.t", true, "INTEGER", false, "temp", true},
        {"AttachedSchema", "aux.t", false, "INTEGER", false, "aux", true},
    };
    for (const Case &c : cases) {
        const TTestDatabase db(QStringLiteral("ATTACH ':memory:' AS aux"));
        TSQLiteTableInfo table;
        table.SetTableName(QString::fromUtf8(c.TableName));
        table.SetIsTemporary(c.Temporary);
        table.SetPrimaryKeyOnTable(c.KeyOnTable);
        auto *id = SQLGenField("id");
        id->SetSQLType(QString::fromUtf8(c.KeyType));
        table.Fields()->Add(id);
        auto *key = new TSQLitePrimaryKeyFieldInfo;
        // Written ID while the column is id: the generator has to match them without regard to
        // case, or the column form would carry no key at all.
        key->SetFieldName(QStringLiteral("ID"));
        key->SetAutoincrement(true);
        table.PrimaryKeyColumns()->Add(key);

        const QString sql = GetCreateTableSQL(table);
        ASSERT_EQ(Exec(db, sql), QString()) << c.Name << ": " << sql.toStdString();
        EXPECT_EQ(Lines(db.Rows(QStringLiteral("SELECT schema FROM pragma_table_list WHERE name = 't'"))),
                  QStringList{QStringLiteral("3:") + QString::fromUtf8(c.Schema)})
            << c.Name << ": " << sql.toStdString();
        EXPECT_EQ(sql.contains(QStringLiteral("AUTOINCREMENT")), c.Sequence) << c.Name;
        EXPECT_EQ(sql.count(QStringLiteral("PRIMARY KEY")), 1) << c.Name << ": " << sql.toStdString();
        if (c.KeyOnTable) {
            EXPECT_TRUE(sql.contains(QStringLiteral("PRIMARY KEY([ID] AUTOINCREMENT)"))) << sql.toStdString();
        }
    }
}

TEST(SQLGenBaseTable, CopiesNamesTypesAndTheKeyUnderAnotherName)
{
    TSQLiteTableInfo table;
    table.SetTableName(QStringLiteral("dbo.Orders"));
    auto *id = SQLGenField("Id");
    id->SetSQLType(QStringLiteral("UNSIGNED BIG INT"));
    id->SetNotNull(true);
    table.Fields()->Add(id);
    table.Fields()->Add(SQLGenField("[Note]"));
    auto *secondary = new TSQLiteIndexInfo;
    secondary->SetIndexName(QStringLiteral("by note"));
    secondary->SetOptions(Jorv::System::ixUnique);
    auto *note = new TSQLiteIndexFieldInfo;
    note->SetFieldName(QStringLiteral("[Note]"));
    note->SetSortOrder(QStringLiteral("DESC"));
    secondary->IndexFields()->Add(note);
    table.Indexes()->Add(secondary);
    auto *key = new TSQLiteIndexInfo;
    // The key index has no name and is added second; it is recognised by its ixPrimary option, not
    // by name or place.
    key->SetOptions(Jorv::System::ixPrimary);
    auto *keyField = new TSQLiteIndexFieldInfo;
    keyField->SetFieldName(QStringLiteral("Id"));
    key->IndexFields()->Add(keyField);
    table.Indexes()->Add(key);
    ASSERT_EQ(FindPrimaryKeyIndex(table), key);

    const TTestDatabase db(QString{});
    ASSERT_EQ(Exec(db, GetBaseCreateTableSQL(table, false, QStringLiteral("orders"))), QString());
    ASSERT_EQ(Exec(db, GetBaseCreateIndexSQL(table, *secondary, QStringLiteral("orders"))), QString());
    EXPECT_EQ(Lines(db.Rows(QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info('orders')"))),
              (QStringList{QStringLiteral("3:Id|3:UNSIGNED BIG INT|1:1|1:1"), QStringLiteral("3:[Note]|3:TEXT|1:0|1:0")}));
    // A primary key of a type other than INTEGER makes SQLite build an automatic index for it. Its
    // origin is pk, so the filter on c leaves the index made by CREATE INDEX.
    EXPECT_EQ(Lines(db.Rows(QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list('orders') WHERE origin = 'c'"))),
              QStringList{QStringLiteral("3:by note|1:1")});
}

} // namespace
