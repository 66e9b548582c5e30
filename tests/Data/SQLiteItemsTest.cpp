/*
 * Exercises the object descriptions of SQLite tables, views and virtual tables: how they are
 * cloned and compared, how GeneratedSQL follows their edits, and which properties clear others.
 * Several tests run the generated script on an in-memory database, so the text must be valid
 * SQLite and not merely look right. A recorder notes change notices in order, which shows when a
 * script is recomputed and how BeginUpdate and EndUpdate hold that back until the outermost end.
 * The clone and edit tests share one table that a helper fills with nearly every kind of property.
 */
#include "QtPrinters.h"

#include "Data/SQLite3/SQLGen.h"
#include "SQLiteItemsTestSupport.h"
#include "System/Rtti.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <memory>

using namespace Jorv::SQLite3;
using namespace SQLiteItemsTestSupport;
using Jorv::System::CloneObject;
using Jorv::System::ListDifferentProperties;
using Jorv::System::SameObjectProperties;

namespace {

// Records what an item announces, and for "GeneratedSQL" the text it then holds.
class SQLiteItemsRecorder : public QObject
{
public:
    // Holds every notice in order of arrival. The scripts list grows only with GeneratedSQL
    // notices, so its size counts the recomputations.
    QStringList names;
    QStringList scripts;

    void Watch(Jorv::System::TNotifyPropertyChanged &Item)
    {
        // Only notices from here on are recorded, so a test sets up its item first and then starts
        // watching.
        Item.AddObserver({this, &SQLiteItemsRecorder::Changed});
    }

private:
    void Changed(QObject *Sender, const QString &Name)
    {
        // The text is read from the sender during the notice, not later. That shows the new script
        // is already in place when it is announced, and it keeps the earlier scripts that a later
        // reading would miss.
        names.append(Name);
        if (Name == QLatin1String("GeneratedSQL"))
            scripts.append(Sender->property("GeneratedSQL").toString());
    }
};

// Runs a script on a fresh in-memory database of the linked SQLite and answers its
// error, or nothing. Check gives the first column of the first row of a query after it.
struct SQLiteItemsDatabase
{
    sqlite3 *db = nullptr;
    // The connection lasts as long as this object, so what Run creates can still be queried by
    // Check; a second object starts with an empty database.
    SQLiteItemsDatabase() { sqlite3_open(":memory:", &db); }
    ~SQLiteItemsDatabase() { sqlite3_close(db); }

    // An empty answer means success. A failure without a message still answers "error", so it
    // cannot pass for success.
    QString Run(const QString &Script)
    {
        char *error = nullptr;
        if (sqlite3_exec(db, Script.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK)
            return {};
        // The message belongs to SQLite's allocator; it is copied first and then released with
        // sqlite3_free.
        const QString message = QString::fromUtf8(error);
        sqlite3_free(error);
        return message.isEmpty() ? QStringLiteral("error") : message;
    }

    // A query that fails, finds no row or yields NULL gives an empty string, so an expected value
    // should be one that is not empty.
    QString Check(const QString &Query)
    {
        sqlite3_stmt *stmt = nullptr;
        QString value;
        if (sqlite3_prepare_v2(db, Query.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        // Finalizing ends the life of the column text, which has been copied by then. After a
        // failed prepare the statement is null, which sqlite3_finalize accepts.
        sqlite3_finalize(stmt);
        return value;
    }
};

// A table that uses every property a clone must carry.
std::unique_ptr<TSQLiteTableInfo> SQLiteItemsFullTable()
{
    // The design has to stay one that SQLite accepts, because tests run its script as it is and
    // after each single edit.
    auto table = std::make_unique<TSQLiteTableInfo>();
    table->SetTableName(QStringLiteral("t"));
    TSQLiteFieldInfo *a = AddColumn(*table, QStringLiteral("a"));
    a->SetNotNull(true);
    a->SetNotNullConstraintName(QStringLiteral("nn"));
    a->SetNotNullConflictClause(QStringLiteral("ABORT"));
    a->SetDefaultValue(QStringLiteral("1"));
    a->SetDefaultConstraintName(QStringLiteral("df"));
    auto *positive = new TSQLiteCheckConstraintInfo;
    positive->SetConstraintName(QStringLiteral("positive"));
    positive->SetExpression(QStringLiteral("a > 0"));
    a->CheckConstraints()->Add(positive);
    // The space in the name means that expressions further down have to write it as [my b].
    TSQLiteFieldInfo *b = AddColumn(*table, QStringLiteral("my b"), QStringLiteral("TEXT"));
    b->SetUnique(true);
    b->SetUniqueConstraintName(QStringLiteral("ub"));
    b->SetUniqueConflictClause(QStringLiteral("IGNORE"));
    b->SetCollateValue(QStringLiteral("NOCASE"));
    b->SetCollateConstraintName(QStringLiteral("cb"));
    // No key, index or trigger of this table names c, so the edit cases can take it out and still
    // have a script that runs.
    TSQLiteFieldInfo *c = AddColumn(*table, QStringLiteral("c"), QStringLiteral("TEXT"));
    c->SetGeneratedExpr(QStringLiteral("upper([my b])"));
    c->SetGeneratedStorage(QStringLiteral("VIRTUAL"));
    c->SetGeneratedConstraintName(QStringLiteral("gc"));

    SetPrimaryKey(*table, {QStringLiteral("a")});
    // SQLite takes AUTOINCREMENT only on a single INTEGER key column of a table with rowids, which
    // rules out a second key column here.
    table->PrimaryKeyColumns()->Items(0)->SetAutoincrement(true);
    table->SetPrimaryKeyConstraintName(QStringLiteral("pk"));
    table->SetPrimaryKeyConflictClause(QStringLiteral("FAIL"));
    // A single key column could stand at its column; this asks for a separate constraint,
    // something a clone must carry over as well.
    table->SetPrimaryKeyOnTable(true);

    TSQLiteUniqueConstraintInfo *unique = AddUnique(*table, {QStringLiteral("my b"), QStringLiteral("a")});
    unique->SetConstraintName(QStringLiteral("u2"));
    unique->SetConflictClause(QStringLiteral("REPLACE"));
    unique->Fields()->Items(0)->SetCollate(QStringLiteral("BINARY"));
    unique->Fields()->Items(1)->SetSortOrder(QStringLiteral("DESC"));
    auto *check = new TSQLiteCheckConstraintInfo;
    check->SetExpression(QStringLiteral("a < 1000"));
    check->SetConflictClause(QStringLiteral("ROLLBACK"));
    table->CheckConstraints()->Add(check);
    // There is no table p in the test database. SQLite accepts a foreign key to a missing table
    // when the table is created, so the script runs all the same.
    TSQLiteForeignKeyInfo *key =
        AddForeignKey(*table, {QStringLiteral("a")}, QStringLiteral("p"), {QStringLiteral("x")});
    key->SetConstraintName(QStringLiteral("fk"));
    key->SetOnDeleteAction(QStringLiteral("CASCADE"));
    key->SetOnUpdateAction(QStringLiteral("SET NULL"));
    key->SetDeferrable(QStringLiteral("DEFERRABLE"));
    key->SetInitially(QStringLiteral("DEFERRED"));
    key->SetOnTable(true);

    TSQLiteIndexInfo *index = AddIndex(*table, QStringLiteral("ix"), {QStringLiteral("a")});
    index->SetUnique(true);
    index->SetWhere(QStringLiteral("a > 1"));
    index->IndexFields()->Items(0)->SetSortOrder(QStringLiteral("DESC"));
    // An index entry can be an expression instead of a column. It is the second entry, where the
    // clone test looks for it.
    auto *lower = new TSQLiteIndexFieldInfo;
    lower->SetExpression(QStringLiteral("lower([my b])"));
    index->IndexFields()->Add(lower);
    TSQLiteTriggerInfo *trigger = AddTrigger(*table, QStringLiteral("tr"), {QStringLiteral("a")});
    trigger->SetWhenExpression(QStringLiteral("new.a > 5"));
    trigger->SetTriggerAction(QStringLiteral("FOR EACH ROW"));

    // In a strict table SQLite accepts only a few column types, so an edit of a type must choose
    // one of them.
    table->SetStrict(true);
    table->SetChangeScript(QStringLiteral("-- change"));
    table->SetLastChangeScript(QStringLiteral("-- last"));
    table->SetOriginalName(QStringLiteral("t0"));
    table->SetSQL(QStringLiteral("CREATE TABLE t (a)"));
    table->SetIsShadow(true);
    table->SetChangeWarnings(QStringLiteral("warned"));
    return table;
}

TEST(SQLiteItemsClone, CarriesTheWholeDesignAndComparesEqual)
{
    const auto table = SQLiteItemsFullTable();
    SQLiteItemsDatabase sqlite;
    // The source script is run first: equal scripts of source and clone would prove little if
    // neither were valid.
    ASSERT_EQ(sqlite.Run(table->GeneratedSQL()), QString()) << table->GeneratedSQL().toStdString();

    const std::unique_ptr<TSQLiteTableInfo> clone(CloneObject(table.get()));

    EXPECT_TRUE(SameObjectProperties(table.get(), clone.get()));
    // The key's placement is no published property, yet the script depends on it.
    EXPECT_EQ(clone->GeneratedSQL(), table->GeneratedSQL());
    EXPECT_EQ(clone->OriginalName(), "t0");
    EXPECT_TRUE(clone->PrimaryKeyOnTable());
    // The source has a value for SQL, IsShadow and ChangeWarnings, but the clone does not take
    // them over. The comparison above still calls the two the same, so these three do not count as
    // differences.
    EXPECT_EQ(clone->SQL(), QString());
    EXPECT_FALSE(clone->IsShadow());
    EXPECT_EQ(clone->ChangeWarnings(), QString());

    // Setting the parent table empties the parent key; the key is copied after it.
    const TSQLiteForeignKeyInfo *key = clone->ForeignKeys()->Items(0);
    EXPECT_EQ(key->ParentKey(), QStringList{"x"});
    EXPECT_TRUE(key->OnTable());
    const auto *lower =
        static_cast<const TSQLiteIndexFieldInfo *>(clone->Indexes()->Items(0)->IndexFields()->Items(1));
    EXPECT_EQ(lower->Expression(), "lower([my b])");
    EXPECT_EQ(lower->FieldName(), QString());

    // The clone's items are its own and belong to it.
    EXPECT_NE(key, table->ForeignKeys()->Items(0));
    EXPECT_EQ(key->Owner(), clone.get());
    EXPECT_EQ(clone->PrimaryKeyColumns()->Items(0)->Owner(), clone.get());
    const TSQLiteUniqueConstraintInfo *unique = clone->UniqueConstraints()->Items(0);
    EXPECT_EQ(unique->Owner(), clone.get());
    // Ownership follows the nesting: the constraint belongs to the table, its columns to the
    // constraint. The key columns checked above belong to the table directly.
    EXPECT_EQ(unique->Fields()->Items(0)->Owner(), unique);
    const auto *a = static_cast<const TSQLiteFieldInfo *>(clone->Fields()->Items(0));
    EXPECT_EQ(a->Owner(), clone.get());
    EXPECT_EQ(a->CheckConstraints()->Items(0)->Owner(), a);

    // Identifiers compare as identifiers; anything else by value, down the lists.
    clone->SetTableName(QStringLiteral("[t]"));
    // [t] and t are the same identifier, so the rename makes no difference to the comparison, and
    // the original name stays as it was.
    EXPECT_TRUE(SameObjectProperties(table.get(), clone.get()));
    EXPECT_EQ(clone->OriginalName(), "t0");
    // In a key list the letter case counts: A is not a. The difference is reported under the
    // table's own property, ForeignKeys, and not under the nested ChildKey.
    clone->ForeignKeys()->Items(0)->SetChildKey({QStringLiteral("A")});
    QStringList differences;
    ListDifferentProperties(table.get(), clone.get(), differences);
    EXPECT_EQ(differences, QStringList{"ForeignKeys"});
    // The source is untouched by edits of the clone.
    EXPECT_EQ(table->ForeignKeys()->Items(0)->ChildKey(), QStringList{"a"});
}

// Each edit, however deep in the design, reaches GeneratedSQL outside a bracket.
struct SQLiteItemsEditCase
{
    const char *name;
    // An edit must change the script and leave a design SQLite still accepts, since the test
    // checks both.
    std::function<void(TSQLiteTableInfo &)> edit;
};

void PrintTo(const SQLiteItemsEditCase &c, std::ostream *os)
{
    *os << c.name;
}

class SQLiteItemsEditTest : public testing::TestWithParam<SQLiteItemsEditCase>
{};

TEST_P(SQLiteItemsEditTest, RegeneratesTheScript)
{
    const auto table = SQLiteItemsFullTable();
    // Read before the edit to have something to compare with. Afterwards the stored script must
    // differ from it, and it must also equal what GetTableScript makes from the current design, so
    // a script that is changed but out of date fails too.
    const QString before = table->GeneratedSQL();
    GetParam().edit(*table);
    EXPECT_NE(table->GeneratedSQL(), before);
    EXPECT_EQ(table->GeneratedSQL(), GetTableScript(*table));
    SQLiteItemsDatabase sqlite;
    EXPECT_EQ(sqlite.Run(table->GeneratedSQL()), QString()) << table->GeneratedSQL().toStdString();
}

// The cast is unchecked: T has to be the class the column was created with, TSQLiteFieldInfo for
// the table used here.
template <class T>
T *SQLiteItemsField(TSQLiteTableInfo &Table, int Index)
{
    return static_cast<T *>(Table.Fields()->Items(Index));
}

// The positions follow the order in which the full table was built: columns 0, 1 and 2 are a, my b
// and c, and the other lists start with the item added first.
INSTANTIATE_TEST_SUITE_P(
    SQLiteItems, SQLiteItemsEditTest,
    testing::Values(
        SQLiteItemsEditCase{"TableName", [](TSQLiteTableInfo &t) { t.SetTableName(QStringLiteral("t2")); }},
        SQLiteItemsEditCase{"ColumnType",
                            [](TSQLiteTableInfo &t) { t.Fields()->Items(1)->SetSQLType(QStringLiteral("ANY")); }},
        SQLiteItemsEditCase{"ColumnCheckExpression",
                            [](TSQLiteTableInfo &t) {
                                SQLiteItemsField<TSQLiteFieldInfo>(t, 0)->CheckConstraints()->Items(0)->SetExpression(
                                    QStringLiteral("a > 1"));
                            }},
        SQLiteItemsEditCase{"UniqueColumnCollation",
                            [](TSQLiteTableInfo &t) {
                                // Entry 0 of the constraint is my b, which was given BINARY, so
                                // RTRIM is a real change two lists below the table.
                                t.UniqueConstraints()->Items(0)->Fields()->Items(0)->SetCollate(QStringLiteral("RTRIM"));
                            }},
        SQLiteItemsEditCase{"TableCheck",
                            [](TSQLiteTableInfo &t) {
                                t.CheckConstraints()->Items(0)->SetExpression(QStringLiteral("a < 10"));
                            }},
        SQLiteItemsEditCase{"ForeignKeyAction",
                            [](TSQLiteTableInfo &t) {
                                t.ForeignKeys()->Items(0)->SetOnDeleteAction(QStringLiteral("RESTRICT"));
                            }},
        SQLiteItemsEditCase{"KeyColumnOrder",
                            [](TSQLiteTableInfo &t) {
                                t.PrimaryKeyColumns()->Items(0)->SetSortOrder(QStringLiteral("DESC"));
                            }},
        SQLiteItemsEditCase{"IndexCondition",
                            [](TSQLiteTableInfo &t) {
                                static_cast<TSQLiteIndexInfo *>(t.Indexes()->Items(0))->SetWhere(QStringLiteral("a > 2"));
                            }},
        SQLiteItemsEditCase{"TriggerCondition",
                            [](TSQLiteTableInfo &t) {
                                static_cast<TSQLiteTriggerInfo *>(t.Triggers()->Items(0))
                                    ->SetWhenExpression(QStringLiteral("new.a > 6"));
                            }},
        // The script is remade once the column has left the list, not while it is
        // still in it.
        SQLiteItemsEditCase{"RemoveColumn",
                            [](TSQLiteTableInfo &t) { t.Fields()->Remove(t.Fields()->Items(2)); }},
        SQLiteItemsEditCase{"ExtractColumn",
                            [](TSQLiteTableInfo &t) {
                                // Extract hands the column over to the caller, and the pointer
                                // deletes it once it has left the list.
                                std::unique_ptr<Jorv::DbCommon::TBaseFieldInfo> taken(
                                    t.Fields()->Extract(t.Fields()->Items(2)));
                            }},
        SQLiteItemsEditCase{"WithoutRowID", [](TSQLiteTableInfo &t) {
                                // AUTOINCREMENT needs a rowid table.
                                t.PrimaryKeyColumns()->Items(0)->SetAutoincrement(false);
                                t.SetWithoutRowID(true);
                            }}));

TEST(SQLiteItemsGeneratedSQL, FollowsEachChangeOutsideABracketAfterItsOwnNotice)
{
    TSQLiteTableInfo table;
    table.SetTableName(QStringLiteral("t"));
    AddColumn(table, QStringLiteral("a"));
    SetPrimaryKey(table, {QStringLiteral("a")});
    SQLiteItemsRecorder recorder;
    // Watching starts after the setup, so the list of names holds nothing but the notices of the
    // edit under test.
    recorder.Watch(table);

    table.SetWithoutRowID(true);
    EXPECT_EQ(recorder.names, QStringList({"WithoutRowID", "GeneratedSQL"}));
    EXPECT_TRUE(table.GeneratedSQL().contains(QLatin1String("WITHOUT ROWID"))) << table.GeneratedSQL().toStdString();
    // Setting the value it already has is no change: nothing is announced, and the count stays at
    // the two names from before.
    table.SetWithoutRowID(true);
    EXPECT_EQ(recorder.names.size(), 2);

    SQLiteItemsDatabase sqlite;
    ASSERT_EQ(sqlite.Run(table.GeneratedSQL()), QString());
    EXPECT_EQ(sqlite.Check("select wr from pragma_table_list where name = 't'"), "1");
}

TEST(SQLiteItemsGeneratedSQL, TenEditsInABracketRecomputeAtTheOutermostPointsOnly)
{
    TSQLiteTableInfo table;
    table.SetTableName(QStringLiteral("t"));
    TSQLiteFieldInfo *a = AddColumn(table, QStringLiteral("a"));
    SetPrimaryKey(table, {QStringLiteral("a")});
    // Stored without notice: the script is stale until something recomputes it.
    table.SetPrimaryKeyOnTable(true);
    // The clone carries the new key placement and its script is made afresh, so this is the text
    // the table ought to have. The ASSERT below confirms that its stored text lags behind, without
    // which the next step would test nothing.
    const std::unique_ptr<TSQLiteTableInfo> asAtBegin(CloneObject(&table));
    const QString beginScript = GetTableScript(*asAtBegin);
    ASSERT_NE(table.GeneratedSQL(), beginScript);

    SQLiteItemsRecorder recorder;
    recorder.Watch(table);
    // The outermost begin brings a stale script up to date before any edit, which is the first
    // recorded script.
    table.BeginUpdate();
    ASSERT_EQ(recorder.scripts, QStringList{beginScript});
    ASSERT_EQ(recorder.names, QStringList({"Fields", "GeneratedSQL"}));
    // Only the names are cleared. The scripts keep counting from the one made at the begin, so the
    // outermost end must bring the total to 2.
    recorder.names.clear();
    table.BeginUpdate();

    // The rename must also reach the primary key, which still named a; the table_info check below
    // sees k as the key.
    a->SetFieldName(QStringLiteral("k"));
    a->SetNotNull(true);
    AddColumn(table, QStringLiteral("b"), QStringLiteral("TEXT"));
    AddColumn(table, QStringLiteral("c"), QStringLiteral("REAL"));
    AddIndex(table, QStringLiteral("ixb"), {QStringLiteral("b")});
    AddUnique(table, {QStringLiteral("c")});
    AddForeignKey(table, {QStringLiteral("b")}, QStringLiteral("p"), {QStringLiteral("x")});
    table.SetStrict(true);
    // The key stands in a table constraint, where an INTEGER key with DESC is still the rowid.
    // Written at the column, the same DESC would give the key an index of its own, and the index
    // list below would have a third entry.
    table.PrimaryKeyColumns()->Items(0)->SetSortOrder(QStringLiteral("DESC"));
    table.SetTableName(QStringLiteral("t2"));

    // Closes the nested bracket only; the first one is still open, so no script may appear yet.
    table.EndUpdate();
    EXPECT_EQ(recorder.scripts, QStringList{beginScript}) << "the inner end recomputed";
    // The lists' held reports come out at the outermost end only, then the script.
    EXPECT_FALSE(recorder.names.contains(QLatin1String("PrimaryKeyColumns")));
    recorder.names.clear();
    table.EndUpdate();
    EXPECT_EQ(recorder.scripts.size(), 2);
    EXPECT_EQ(table.GeneratedSQL(), GetTableScript(table));
    EXPECT_TRUE(recorder.names.contains(QLatin1String("Fields")));
    EXPECT_TRUE(recorder.names.contains(QLatin1String("PrimaryKeyColumns")));
    // Ten edits give one script notice, and it comes last, after the lists have reported, so an
    // observer of the script finds the lists already settled.
    EXPECT_EQ(recorder.names.filter(QStringLiteral("GeneratedSQL")).size(), 1);
    EXPECT_EQ(recorder.names.constLast(), "GeneratedSQL");

    // An end without a begin leaves no bracket open behind it.
    table.EndUpdate();
    // A single edit outside any bracket has to recompute at once. The third script shows that the
    // surplus end did not upset the nesting.
    table.SetStrict(false);
    EXPECT_EQ(recorder.scripts.size(), 3);

    SQLiteItemsDatabase sqlite;
    // This is the script from the outermost end, made while the table was still strict. The
    // table's own text has since lost STRICT, so it would fail the check for strict below.
    ASSERT_EQ(sqlite.Run(recorder.scripts.at(1)), QString()) << recorder.scripts.at(1).toStdString();
    // Each entry reads name, type, NOT NULL flag and position in the primary key.
    EXPECT_EQ(sqlite.Check("select group_concat(name || ':' || type || ':' || \"notnull\" || ':' || pk) "
                           "from pragma_table_info('t2')"),
              "k:INTEGER:1:1,b:TEXT:0:0,c:REAL:0:0");
    EXPECT_EQ(sqlite.Check("select strict from pragma_table_list where name = 't2'"), "1");
    // The created index and the UNIQUE constraint's; the key is the rowid.
    EXPECT_EQ(sqlite.Check("select group_concat(origin) from "
                           "(select origin from pragma_index_list('t2') order by origin)"),
              "c,u");
    EXPECT_EQ(sqlite.Check("select \"table\" || ':' || \"from\" || '>' || \"to\" "
                           "from pragma_foreign_key_list('t2')"),
              "p:b>x");
}

TEST(SQLiteItemsGeneratedSQL, ViewsAndVirtualTablesKeepTheirsTheSameWay)
{
    TSQLiteViewInfo view;
    view.SetViewName(QStringLiteral("v"));
    view.SetAsClause(QStringLiteral("SELECT 1 AS x"));
    SQLiteItemsRecorder viewRecorder;
    viewRecorder.Watch(view);
    view.SetAsClause(QStringLiteral("SELECT 2 AS x"));
    EXPECT_EQ(viewRecorder.names, QStringList({"AsClause", "GeneratedSQL"}));
    view.BeginUpdate();
    view.SetAsClause(QStringLiteral("SELECT 3 AS x"));
    view.SetColumns({QStringLiteral("y")});
    // Still the one script of the edit before the bracket: the begin found it current and added
    // none, unlike the stale table in the test above.
    EXPECT_EQ(viewRecorder.scripts.size(), 1);
    view.EndUpdate();
    EXPECT_EQ(viewRecorder.scripts.size(), 2);
    EXPECT_EQ(view.GeneratedSQL(), GetViewScript(view));

    TSQLiteVirtualTableInfo virtualTable;
    virtualTable.SetTableName(QStringLiteral("docs"));
    virtualTable.SetModuleName(QStringLiteral("fts5"));
    SQLiteItemsRecorder tableRecorder;
    tableRecorder.Watch(virtualTable);
    virtualTable.BeginUpdate();
    // The arguments are separated by line breaks and become the columns title and body, as the
    // last check of this test confirms.
    virtualTable.SetModuleArguments(QStringLiteral("title\nbody"));
    virtualTable.Fields()->Add(new Jorv::DbCommon::TBaseFieldInfo);
    virtualTable.SetChangeScript(QStringLiteral("-- change"));
    EXPECT_TRUE(tableRecorder.scripts.isEmpty());
    virtualTable.EndUpdate();
    // Three edits of different kinds in the bracket, one of them adding to a list, come to a
    // single recomputation.
    EXPECT_EQ(tableRecorder.scripts.size(), 1);

    SQLiteItemsDatabase sqlite;
    ASSERT_EQ(sqlite.Run(view.GeneratedSQL()), QString()) << view.GeneratedSQL().toStdString();
    // The view returns 3, the value from the last clause set inside the bracket.
    EXPECT_EQ(sqlite.Check("select * from v"), "3");
    // This needs a linked SQLite with the fts5 module, otherwise creating the table fails.
    ASSERT_EQ(sqlite.Run(virtualTable.GeneratedSQL()), QString()) << virtualTable.GeneratedSQL().toStdString();
    EXPECT_EQ(sqlite.Check("select group_concat(name) from pragma_table_info('docs')"), "title,body");
}

// --- Rules of single properties -----------------------------------------------------

TEST(SQLiteItemsProperties, OneEditClearsWhatNoLongerFits)
{
    TSQLiteForeignKeyInfo key;
    key.SetParentTableName(QStringLiteral("p"));
    key.SetParentKey({QStringLiteral("x")});
    // Naming the same parent table again is no change and leaves the parent key alone. Only a
    // different table empties it, since its columns would belong to the old one.
    key.SetParentTableName(QStringLiteral("p"));
    EXPECT_EQ(key.ParentKey(), QStringList{"x"});
    key.SetParentTableName(QStringLiteral("q"));
    EXPECT_TRUE(key.ParentKey().isEmpty());

    TSQLiteIndexFieldInfo column;
    column.SetFieldName(QStringLiteral("a"));
    // Column name and expression exclude each other, and the one set last wins. An empty
    // expression is no expression, so it does not push the name out.
    column.SetExpression(QString());
    EXPECT_EQ(column.FieldName(), "a");
    column.SetExpression(QStringLiteral("lower(a)"));
    EXPECT_EQ(column.FieldName(), QString());
    column.SetFieldName(QStringLiteral("b"));
    EXPECT_EQ(column.Expression(), QString());

    TSQLiteTriggerInfo trigger;
    trigger.SetDatabaseEvent(QStringLiteral("UPDATE OF"));
    trigger.SetColumns({QStringLiteral("a")});
    // The event is compared without regard to letter case, so this is no change and the columns
    // stay. Plain UPDATE takes no column list, and switching to it clears the list.
    trigger.SetDatabaseEvent(QStringLiteral("update of"));
    EXPECT_EQ(trigger.Columns(), QStringList{"a"});
    trigger.SetDatabaseEvent(QStringLiteral("UPDATE"));
    EXPECT_TRUE(trigger.Columns().isEmpty());
}

TEST(SQLiteItemsProperties, UniqueIndexIsAnOption)
{
    TSQLiteIndexInfo index;
    SQLiteItemsRecorder recorder;
    recorder.Watch(index);
    index.SetUnique(true);
    // Uniqueness is kept as a bit of Options, so the notice carries that name and not "Unique".
    EXPECT_EQ(recorder.names, QStringList{"Options"});
    EXPECT_TRUE(index.Unique());
    EXPECT_EQ(index.OptionsStr(), "UNIQUE");
    // Both bits are now set, and the text shows only the stronger one: a primary key is unique
    // anyway.
    index.SetOptions(index.Options() | Jorv::System::ixPrimary);
    EXPECT_EQ(index.OptionsStr(), "PRIMARY KEY");

    // The display puts brackets around a name that needs them, here because of the space, while an
    // expression is shown as written.
    AddColumnsTo<TSQLiteIndexFieldInfo>(*index.IndexFields(), {QStringLiteral("my col")});
    auto *expression = new TSQLiteIndexFieldInfo;
    expression->SetExpression(QStringLiteral("lower(b)"));
    index.IndexFields()->Add(expression);
    EXPECT_EQ(index.IndexFieldsDisplay(), "[my col], lower(b)");
}

// A primary key can stand at its column only with one column, no collation of its own and no
// request for a table constraint. For a foreign key the test checks the last condition and the
// number of child columns.
TEST(SQLiteItemsProperties, KeysStandAtTheirColumnOnlyWhenPlain)
{
    TSQLiteTableInfo table;
    // A key without columns is no constraint at all and answers false.
    EXPECT_FALSE(table.PrimaryKeyIsTableConstraint());
    SetPrimaryKey(table, {QStringLiteral("a")});
    EXPECT_FALSE(table.PrimaryKeyIsTableConstraint());
    table.PrimaryKeyColumns()->Items(0)->SetCollate(QStringLiteral("NOCASE"));
    EXPECT_TRUE(table.PrimaryKeyIsTableConstraint());
    table.PrimaryKeyColumns()->Items(0)->SetCollate(QString());
    table.SetPrimaryKeyOnTable(true);
    EXPECT_TRUE(table.PrimaryKeyIsTableConstraint());
    table.SetPrimaryKeyOnTable(false);
    SetPrimaryKey(table, {QStringLiteral("b")});
    EXPECT_TRUE(table.PrimaryKeyIsTableConstraint());

    TSQLiteForeignKeyInfo key;
    key.SetChildKey({QStringLiteral("a")});
    EXPECT_FALSE(key.IsTableConstraint());
    key.SetOnTable(true);
    EXPECT_TRUE(key.IsTableConstraint());
    key.SetOnTable(false);
    key.SetChildKey({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_TRUE(key.IsTableConstraint());
}

TEST(SQLiteItemsProperties, ClearKeepsTheDesignersTexts)
{
    const auto table = SQLiteItemsFullTable();
    // Clear empties the lists and resets the settings of the primary key, but options such as
    // Strict and the texts about the change survive.
    table->Clear();
    // No count can be negative, so a sum of zero means that all seven lists are empty.
    EXPECT_EQ(table->Fields()->Count() + table->Indexes()->Count() + table->Triggers()->Count()
                  + table->ForeignKeys()->Count() + table->UniqueConstraints()->Count()
                  + table->CheckConstraints()->Count() + table->PrimaryKeyColumns()->Count(),
              0);
    EXPECT_FALSE(table->PrimaryKeyOnTable());
    EXPECT_EQ(table->PrimaryKeyConstraintName(), QString());
    EXPECT_TRUE(table->Strict());
    EXPECT_EQ(table->OriginalName(), "t0");
    EXPECT_EQ(table->ChangeScript(), "-- change");

    TSQLiteViewInfo view;
    view.SetColumns({QStringLiteral("x")});
    view.SetAsClause(QStringLiteral("SELECT 1"));
    view.Triggers()->Add(new TSQLiteTriggerInfo);
    // A view keeps its column names but loses its query and its triggers.
    view.Clear();
    EXPECT_EQ(view.Columns(), QStringList{"x"});
    EXPECT_EQ(view.AsClause(), QString());
    EXPECT_EQ(view.Triggers()->Count(), 0);
}

TEST(SQLiteItemsProperties, VirtualTables)
{
    QStringList errors;
    // A null pointer is accepted and adds no error.
    ValidateVirtualTableInfo(nullptr, errors);
    EXPECT_TRUE(errors.isEmpty());
    TSQLiteVirtualTableInfo virtualTable;
    // A name of blanks counts as missing. Both errors come from one call, so checking does not
    // stop at the first.
    virtualTable.SetTableName(QStringLiteral("  "));
    ValidateVirtualTableInfo(&virtualTable, errors);
    EXPECT_EQ(errors, QStringList({"A virtual table name is required.", "A module name is required."}));

    // Virtual tables keep the base rank, so their DDL comes before every table's.
    TSQLiteTableInfo table;
    table.SetTableName(QStringLiteral("a"));
    // The names are chosen against the expected order: by name alone a would come before z, so
    // only the rank can put the virtual table first.
    virtualTable.SetTableName(QStringLiteral("z"));
    EXPECT_LT(Jorv::DbCommon::CompareMetadataItems(&virtualTable, &table), 0);
    EXPECT_EQ(virtualTable.Name(), "z");
}

} // namespace
