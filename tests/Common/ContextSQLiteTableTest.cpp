// The table designer's context on files made by Debian's sqlite3 shell: the checks of a
// design, the texts in their order, and the pick lists the open database fills.

#include "Common/ContextSQLiteTable.h"
#include "Common/ContextSQLiteView.h"
#include "Common/ContextSQLiteVirtualTable.h"
#include "Common/ViewModels.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "Data/SQLite3/MetadataTables.h"
#include "DesignTestSupport.h"

#include <QProcess>

using namespace Jorv::SQLite3;
using DesignTestSupport::DesignCopy;
using DesignTestSupport::TDesignBench;
using Stelvane::TSQLiteTableEditorContext;

namespace {

// Used in two ways: quoted whole inside the expected messages, and split at comma and space to
// give the expected pick list. Order and separator therefore matter to both tests.
const char *const tableContextStrictTypeList = "ANY, BLOB, INT, INTEGER, REAL, TEXT";

struct TTableChecks
{
    QStringList Errors;
    QStringList Warnings;
};

// Starts from two empty lists on every call, so messages of an earlier check can't mix in. Design
// may be a whole table or a single trigger; the tests pass both.
TTableChecks tableContextCheckDesign(TSQLiteTableEditorContext &Context, QObject *Design)
{
    TTableChecks checks;
    Context.Check(Design, checks.Errors, checks.Warnings);
    return checks;
}

QStringList tableContextItemsOf(const Jorv::ObjectEditor::TListItems &Items)
{
    return Items.Texts();
}

// Builds an index over one column and puts it into the design only, so the database file doesn't
// get it. Column is given by name and should exist in the table, or the check could have more to
// say than the test expects.
TSQLiteIndexInfo *tableContextAddIndex(TSQLiteTableInfo &Table, const QString &Name, const QString &Column)
{
    auto *index = new TSQLiteIndexInfo;
    index->SetIndexName(Name);
    auto *column = new TSQLiteIndexFieldInfo;
    column->SetFieldName(Column);
    index->IndexFields()->Add(column);
    Table.Indexes()->Add(index);
    return index;
}

// Fills in name, event and body, so that only the name or the WHEN expression is left to draw a
// message. An empty When stands for a trigger without a WHEN clause.
TSQLiteTriggerInfo *tableContextAddTrigger(TSQLiteTableInfo &Table, const QString &Name, const QString &When)
{
    auto *trigger = new TSQLiteTriggerInfo;
    trigger->SetTriggerName(Name);
    trigger->SetWhenClause(QStringLiteral("AFTER"));
    trigger->SetDatabaseEvent(QStringLiteral("INSERT"));
    trigger->SetTriggerBody(QStringLiteral("select 1;"));
    trigger->SetWhenExpression(When);
    Table.Triggers()->Add(trigger);
    return trigger;
}

class TableContextTest : public testing::Test
{
protected:
    // The schema serves particular tests: v and i1 are names already taken, s mixes types a STRICT
    // table accepts and refuses, and y, z and w spell a descending key in three ways. Adding a
    // table here also changes the parent table list that
    // KeyListsComeFromTheSchemaModelAndTheDesign expects.
    TableContextTest()
        : Bench("create table t(a);"
                "create table t1(a);"
                "create table t2(a, b);"
                "create view v as select 1 as one;"
                "create index i1 on t1(a);"
                "create table s(a int, b text, c VARCHAR(10), d);"
                "create table y(id integer primary key desc, v);"
                "create table z(id integer, v, primary key(id desc));"
                "create table w(id int primary key desc, v);")
    {
        // Binds the context to the bench's schema model. The taken names and the connection's
        // collations come from there; the tests with an unbound context show the fixed lists used
        // instead.
        Context.SetCurrentMetadata(Bench.Model.get());
    }

    // Gives a separate design that a test can change without touching the model's own table. The
    // check is an EXPECT because a function returning a value can't use ASSERT. An unknown name
    // records a failure and returns null, and the tests use the result directly, so Name must be a
    // table from the constructor.
    std::unique_ptr<TSQLiteTableInfo> Copy(const char *Name)
    {
        auto *table = Bench.Find<TSQLiteTableInfo>(QString::fromLatin1(Name));
        EXPECT_NE(table, nullptr) << Name;
        return table ? DesignCopy(table) : nullptr;
    }

    // Declared before Context so that it is built first and destroyed last; Context is given a
    // pointer to the model held here.
    TDesignBench Bench;
    TSQLiteTableEditorContext Context;
};

TEST_F(TableContextTest, AStrictTableNamesOnlyTheColumnsWithoutAStrictType)
{
    auto design = Copy("s");
    design->SetStrict(true);
    // The blanks and the mixed case are deliberate: " Text " still counts as TEXT, so column b
    // must not show up among the errors below.
    qobject_cast<TSQLiteFieldInfo *>(design->Fields()->Items(1))->SetSQLType(QStringLiteral(" Text "));
    const TTableChecks checks = tableContextCheckDesign(Context, design.get());
    // Columns a (int) and b pass, c has a type outside the list, and d has none and gets its own
    // wording. Both values go into one arg call, which fills the two places in a single pass, so a
    // percent sign within a type would not be taken for a place marker.
    EXPECT_EQ(checks.Errors,
              QStringList({QStringLiteral("Column c is declared %1. A STRICT table accepts only %2.")
                               .arg(design->Fields()->Items(2)->SQLType(), QLatin1StringView(tableContextStrictTypeList)),
                           QStringLiteral("Column d has no type. A STRICT table accepts only %1.")
                               .arg(QLatin1StringView(tableContextStrictTypeList))}));
    // The expected text above takes the type from the design itself and would agree with any
    // spelling. This line pins down that the declared upper case survived.
    EXPECT_TRUE(design->Fields()->Items(2)->SQLType().startsWith(u"VARCHAR")) << "written as declared";
    EXPECT_FALSE(Context.IsValid(design.get()));
}

TEST_F(TableContextTest, ColumnsNamedAlikeGiveOneError)
{
    auto design = Copy("t2");
    // The names become a, A and a. They are compared without regard to case, and the three
    // together give one message instead of one per pair.
    design->Fields()->Items(0)->SetFieldName(QStringLiteral("a"));
    design->Fields()->Items(1)->SetFieldName(QStringLiteral("A"));
    auto *third = new TSQLiteFieldInfo;
    third->SetFieldName(QStringLiteral("a"));
    design->Fields()->Add(third);
    EXPECT_EQ(tableContextCheckDesign(Context, design.get()).Errors, QStringList{QStringLiteral("Duplicate column names: a")});

    // With no columns left the duplicate message must go too, leaving only the one about the
    // missing columns.
    design->Fields()->Clear();
    EXPECT_EQ(tableContextCheckDesign(Context, design.get()).Errors, QStringList{QStringLiteral("No declared columns.")});
}

// SQLite's own answers for the two claims of the messages.
TEST_F(TableContextTest, TheDescendingKeyMessagesHoldOnTheLibrary)
{
    QProcess shell;
    // Runs on an in-memory database, so the statement that has to fail leaves the bench's file
    // alone.
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral(":memory:"),
                                            QStringLiteral("create table x(id integer primary key desc autoincrement)")});
    // The exit code and the error output mean something only once the process has ended, so a
    // shell that is missing or hangs stops the test here.
    ASSERT_TRUE(shell.waitForFinished(30000));
    EXPECT_NE(shell.exitCode(), 0);
    EXPECT_TRUE(shell.readAllStandardError().contains("AUTOINCREMENT"));
    // The insert leaves id out. Were id an alias for the rowid, it would read back as 1 and the
    // answer would be 0|1; here id stays null while the rowid is 1, which gives 1|1.
    EXPECT_EQ(Bench.Shell(QStringLiteral("insert into y(v) values(1); select id is null, rowid from y;")),
              QStringLiteral("1|1"));
}

// One row of the key tests: the table to copy, whether AUTOINCREMENT is set on its key column, and
// which of the two messages must appear.
struct TableDescendingKeyCase
{
    const char *Table;
    bool Autoincrement;
    bool Warning;
    bool Error;
};

class DescendingKeyTest : public TableContextTest, public testing::WithParamInterface<TableDescendingKeyCase>
{};

TEST_P(DescendingKeyTest, OnlyAColumnKeyOfTypeIntegerIsReported)
{
    const TableDescendingKeyCase &c = GetParam();
    auto design = Copy(c.Table);
    // Guards the Items(0) below; a table whose key was not read would otherwise be indexed out of
    // range.
    ASSERT_EQ(design->PrimaryKeyColumns()->Count(), 1);
    // Set on the design alone. SQLite refuses the combination for y, so a stored table could not
    // supply that case.
    design->PrimaryKeyColumns()->Items(0)->SetAutoincrement(c.Autoincrement);
    const TTableChecks checks = tableContextCheckDesign(Context, design.get());
    const QString warning = QStringLiteral("Column id: an INTEGER PRIMARY KEY declared DESC is not an alias for the "
                                           "rowid (an SQLite quirk); without DESC it would be.");
    const QString error = QStringLiteral("Column id: SQLite does not allow AUTOINCREMENT with PRIMARY KEY DESC. "
                                         "Remove DESC: a rowid table keeps its rows in key order either way.");
    // Looks for the exact text but allows other messages beside it; the full lists are printed
    // when the expectation fails.
    EXPECT_EQ(checks.Warnings.contains(warning), c.Warning) << checks.Warnings.join(u'\n').toStdString();
    EXPECT_EQ(checks.Errors.contains(error), c.Error) << checks.Errors.join(u'\n').toStdString();
    // Only errors make a design invalid. The first case, y without AUTOINCREMENT, has a warning
    // and must still be valid.
    EXPECT_EQ(Context.IsValid(design.get()), !c.Error);
}

// For y, AUTOINCREMENT turns the warning into the error; the two don't appear together. In z the
// DESC stands in a table constraint, where id remains an alias for the rowid, so neither message
// applies. In w the type is INT, which is no alias with or without DESC.
INSTANTIATE_TEST_SUITE_P(Keys, DescendingKeyTest,
                         testing::Values(TableDescendingKeyCase{"y", false, true, false},
                                         TableDescendingKeyCase{"y", true, false, true},
                                         TableDescendingKeyCase{"z", false, false, false},
                                         TableDescendingKeyCase{"z", true, false, false},
                                         TableDescendingKeyCase{"w", false, false, false}));

TEST_F(TableContextTest, NamesTakenInTheDatabaseAreErrors)
{
    // Two clashes at once: the new table name v belongs to the view and i1 to an index on t1. Only
    // the first is reported.
    auto renamed = Copy("t2");
    renamed->SetTableName(QStringLiteral("v"));
    tableContextAddIndex(*renamed, QStringLiteral("i1"), QStringLiteral("a"));
    EXPECT_EQ(tableContextCheckDesign(Context, renamed.get()).Errors,
              QStringList{QStringLiteral("The database already has an object named v.")})
        << "a clash of the table's own name stops the name checks";

    // The same index without the renaming, so the check now gets as far as the index name.
    auto indexed = Copy("t2");
    tableContextAddIndex(*indexed, QStringLiteral("i1"), QStringLiteral("a"));
    EXPECT_EQ(tableContextCheckDesign(Context, indexed.get()).Errors,
              QStringList{QStringLiteral("The database already has an object named i1.")});

    // Here i1 is in the database because this very table owns it, so finding the name there is no
    // clash.
    auto keeps = Copy("t1");
    EXPECT_TRUE(tableContextCheckDesign(Context, keeps.get()).Errors.isEmpty()) << "an index keeping its stored name";

    // Indexes and triggers share one set of names, compared without regard to case. The index x
    // and the trigger X collide, and the message uses the spelling that came first.
    auto twice = Copy("t2");
    tableContextAddIndex(*twice, QStringLiteral("x"), QStringLiteral("a"));
    tableContextAddTrigger(*twice, QStringLiteral("X"), QString());
    EXPECT_EQ(tableContextCheckDesign(Context, twice.get()).Errors,
              QStringList{QStringLiteral("More than one index or trigger here is named x.")});
}

// One WHEN expression with the error and the warning it must give when the trigger is checked by
// itself.
struct TriggerWhenCase
{
    const char *When;
    const char *Error;   // Empty: none.
    const char *Warning; // Empty: none.
};

class TriggerWhenTest : public TableContextTest, public testing::WithParamInterface<TriggerWhenCase>
{};

TEST_P(TriggerWhenTest, OnlySyntaxErrorsWarnAndATextGoingOnBlocks)
{
    const TriggerWhenCase &c = GetParam();
    auto design = Copy("t2");
    TSQLiteTriggerInfo *trigger = tableContextAddTrigger(*design, QStringLiteral("tr"), QString::fromUtf8(c.When));
    // The trigger is checked alone first, which gives the bare message. Checking the whole table
    // below must give the same error with the trigger's name in front.
    const TTableChecks checks = tableContextCheckDesign(Context, trigger);
    // An empty C string is tested by its first character and becomes an empty list, not a list
    // holding one empty text.
    EXPECT_EQ(checks.Errors, *c.Error ? QStringList{QString::fromUtf8(c.Error)} : QStringList());
    EXPECT_EQ(checks.Warnings, *c.Warning ? QStringList{QString::fromUtf8(c.Warning)} : QStringList());
    const TTableChecks table = tableContextCheckDesign(Context, design.get());
    EXPECT_EQ(table.Errors, *c.Error ? QStringList{QStringLiteral("Trigger tr: ") + QString::fromUtf8(c.Error)}
                                     : QStringList());
    // Follows the error alone: "a > > 1" only warns, so the table stays valid, while "1;" makes it
    // invalid.
    EXPECT_EQ(Context.IsValid(design.get()), !*c.Error);
}

// A semicolon that ends the expression is an error even with nothing after it, as in "1;". In the
// last case the semicolons stand inside a string literal and a comment, where they end nothing, so
// no message is due.
INSTANTIATE_TEST_SUITE_P(
    Expressions, TriggerWhenTest,
    testing::Values(TriggerWhenCase{"new.a > 1", "", ""},
                    TriggerWhenCase{"a > > 1", "", "WHEN Expression: near \">\": syntax error"},
                    // The incomplete expression passes its own test; the trigger's statement
                    // then fails where the body begins (BEGIN reads as a column name).
                    TriggerWhenCase{"a >", "", "near \"SELECT\": syntax error"},
                    TriggerWhenCase{"1; drop table t", "WHEN Expression: Unexpected text after the expression.", ""},
                    TriggerWhenCase{"1;", "WHEN Expression: Unexpected text after the expression.", ""},
                    TriggerWhenCase{"'a;b' = new.a -- ; a comment", "", ""}));

TEST_F(TableContextTest, ACheckThatClosesTheStatementBlocksApply)
{
    auto design = Copy("t2");
    auto *check = new TSQLiteCheckConstraintInfo;
    // The first parenthesis closes the CHECK, the second the column list, and the semicolon ends
    // the CREATE TABLE. What follows would be a statement of its own, with the comment marks
    // hiding the leftover parentheses.
    check->SetExpression(QStringLiteral("1)); drop table t; --"));
    design->CheckConstraints()->Add(check);
    const TTableChecks checks = tableContextCheckDesign(Context, design.get());
    EXPECT_TRUE(checks.Errors.contains(QStringLiteral("Unexpected text after the expression.")))
        << checks.Errors.join(u'\n').toStdString();
    EXPECT_FALSE(Context.IsValid(design.get()));
    // The count is still 1, so checking the design did not carry out the DROP contained in its
    // text.
    EXPECT_EQ(Bench.Shell(QStringLiteral("select count(*) from sqlite_schema where name = 't';")),
              QStringLiteral("1"));
}

TEST_F(TableContextTest, ATriggerWithoutItsPartsGivesTheThreeErrorsInOrder)
{
    auto design = Copy("t2");
    auto *trigger = new TSQLiteTriggerInfo;
    design->Triggers()->Add(trigger);
    // The lists are compared as wholes, so the order name, event, body is part of what is tested,
    // as is the absence of any message about the WHEN expression that was never set.
    const TTableChecks checks = tableContextCheckDesign(Context, trigger);
    EXPECT_EQ(checks.Errors, QStringList({QStringLiteral("Trigger name is blank."),
                                          QStringLiteral("Trigger has no database event."),
                                          QStringLiteral("Trigger body is empty.")}));
    EXPECT_TRUE(checks.Warnings.isEmpty());
}

TEST_F(TableContextTest, ValidateListsErrorsBeforeWarnings)
{
    // The trigger supplies a warning and the renamed second column an error, so the expected order
    // can't come about by chance from one kind alone.
    auto design = Copy("t2");
    tableContextAddTrigger(*design, QStringLiteral("tr"), QStringLiteral("a > > 1"));
    design->Fields()->Items(1)->SetFieldName(QStringLiteral("A"));
    // Validate must replace what the list held; the old line is missing from the expected result.
    QStringList lines{QStringLiteral("old line")};
    Context.Validate(design.get(), lines);
    EXPECT_EQ(lines, QStringList({QStringLiteral("Duplicate column names: a"),
                                  QStringLiteral("Trigger tr: WHEN Expression: near \">\": syntax error")}));
    EXPECT_EQ(Context.GetValidatorRows(), 3);
}

TEST_F(TableContextTest, TheTypeListOfAStrictTableIsTheSixNames)
{
    auto design = Copy("s");
    design->SetStrict(true);
    // The caller owns the view model that comes back, hence the unique_ptr.
    std::unique_ptr<Jorv::ObjectEditor::TObjectViewModel> vm(
        Context.CreateViewModel(&TSQLiteFieldInfo::staticMetaObject));
    ASSERT_NE(vm, nullptr);
    auto *sqlType = vm->GetPropertyByName(QStringLiteral("SQLType"));
    ASSERT_TRUE(sqlType->OnGetItems.IsAssigned());
    Jorv::ObjectEditor::TListItems items;
    // Calls the property's handler directly, with the field whose table decides the list. The
    // STRICT flag is read from the design, since the stored table s is not STRICT.
    sqlType->OnGetItems(&Context, design->Fields()->Items(0), items);
    EXPECT_EQ(tableContextItemsOf(items), QString::fromLatin1(tableContextStrictTypeList).split(QStringLiteral(", ")));

    // The same handler and the same list object again: changing the flag alone must change the
    // result, with no new view model.
    design->SetStrict(false);
    sqlType->OnGetItems(&Context, design->Fields()->Items(0), items);
    QStringList sorted = tableContextItemsOf(items);
    // An empty list would also pass the comparison with its sorted copy, so it is ruled out first.
    EXPECT_FALSE(sorted.isEmpty());
    EXPECT_FALSE(sorted.contains(QString())) << "no empty entry";
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(tableContextItemsOf(items), sorted);
}

TEST_F(TableContextTest, CollationsAreTheConnectionsAfterAnEmptyEntry)
{
    // Turned off so that only SQLite's own three collations are expected from the connection.
    Bench.Db->SetAutoInstallGenericCollations(false);
    auto design = Copy("t2");
    Jorv::ObjectEditor::TListItems items;
    Context.GetCollations(nullptr, design->Fields()->Items(0), items);
    EXPECT_EQ(tableContextItemsOf(items),
              QStringList({QString(), QStringLiteral("BINARY"), QStringLiteral("NOCASE"), QStringLiteral("RTRIM")}));

    // Without metadata there is no connection to ask, and a fixed list takes over, which lacks
    // RTRIM. The items of the first call must be gone as well.
    TSQLiteTableEditorContext unbound;
    TSQLiteTableInfo lone;
    auto *field = new TSQLiteFieldInfo;
    lone.Fields()->Add(field);
    unbound.GetCollations(nullptr, field, items);
    EXPECT_EQ(tableContextItemsOf(items), QStringList({QString(), QStringLiteral("BINARY"), QStringLiteral("NOCASE")}));
}

TEST_F(TableContextTest, KeyListsComeFromTheSchemaModelAndTheDesign)
{
    auto design = Copy("t2");
    auto *foreignKey = new TSQLiteForeignKeyInfo;
    design->ForeignKeys()->Add(foreignKey);
    Jorv::ObjectEditor::TListItems items;
    Context.GetParentTables(nullptr, foreignKey, items);
    // Every table the schema model holds, in its order, without a schema prefix.
    EXPECT_EQ(tableContextItemsOf(items).join(u',').toStdString(), "s,sqlite_master,t,t1,t2,w,y,z");
    foreignKey->SetParentTableName(QStringLiteral("s"));
    Context.GetParentKey(nullptr, foreignKey, items);
    EXPECT_EQ(tableContextItemsOf(items), QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                           QStringLiteral("d")}));
    // A parent table the model doesn't know gives an empty list; the columns of s from the call
    // before must not remain.
    foreignKey->SetParentTableName(QStringLiteral("brand_new"));
    Context.GetParentKey(nullptr, foreignKey, items);
    EXPECT_TRUE(tableContextItemsOf(items).isEmpty());
    // Exists only in the design, which shows that the child key list is read from there and not
    // from the stored t2.
    auto *added = new TSQLiteFieldInfo;
    added->SetFieldName(QStringLiteral("unsaved"));
    design->Fields()->Add(added);
    Context.GetChildKey(nullptr, foreignKey, items);
    EXPECT_EQ(tableContextItemsOf(items), QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("unsaved")}));

    TSQLiteTriggerInfo *trigger = tableContextAddTrigger(*design, QStringLiteral("tr"), QString());
    Context.GetTriggerColumns(nullptr, trigger, items);
    EXPECT_TRUE(tableContextItemsOf(items).isEmpty()) << "only for UPDATE OF";
    // Lower case on purpose: the event is recognised without regard to case. The three columns are
    // a, b and the unsaved one.
    trigger->SetDatabaseEvent(QStringLiteral("update of"));
    Context.GetTriggerColumns(nullptr, trigger, items);
    EXPECT_EQ(tableContextItemsOf(items).size(), 3);
}

// The module list of the library in use, as Python's sqlite3 module (on the same
// Debian library, without the shell's own modules) reads it.
QStringList tableContextPythonModuleNames()
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sqlite3;"
                                 "c=sqlite3.connect(':memory:');"
                                 "print('\\n'.join(sorted(r[0] for r in c.execute("
                                 "\"select name from pragma_module_list where name not like 'pragma\\\\_%' "
                                 "escape '\\\\'\"))))")});
    python.waitForFinished(30000);
    // Dropping empty parts removes the one after print's last line break. If Python can't run, the
    // result is an empty list, which the caller has to test for.
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

TEST_F(TableContextTest, ModulesComeFromTheConnectionOrTheFourCommonOnes)
{
    // Not bound to a schema model at first, so the list is the empty entry and four fixed names.
    Stelvane::TSQLiteVirtualTableEditorContext context;
    Jorv::ObjectEditor::TListItems items;
    context.GetModules(nullptr, nullptr, items);
    EXPECT_EQ(tableContextItemsOf(items), QStringList({QString(), QStringLiteral("fts3"), QStringLiteral("fts4"),
                                           QStringLiteral("fts5"), QStringLiteral("rtree")}));

    // The same file on Debian's library, which Python's module reads too.
    static TSQLite3Driver debian;
    // The driver is static and may already be loaded if the test runs again in the same process.
    // It also outlives the local database that uses it.
    if (!debian.DriverLoaded())
        ASSERT_TRUE(debian.sqlite3drv_load_library(QStringLiteral("/usr/lib/x86_64-linux-gnu/libsqlite3.so.0")));
    TDLSQLiteDatabase db;
    db.SetSQLite3Driver(&debian);
    db.SetFileName(Bench.File);
    db.SetAliasName(QStringLiteral("Debian"));
    TDLSQLiteMetadata model;
    model.SetDatabase(&db);
    db.Open();
    context.SetCurrentMetadata(&model);
    context.GetModules(nullptr, nullptr, items);
    const QStringList expected = QStringList{QString()} + tableContextPythonModuleNames();
    // One entry would be just the empty one, meaning Python delivered nothing to compare with.
    ASSERT_GT(expected.size(), 1);
    EXPECT_EQ(tableContextItemsOf(items).join(u',').toStdString(), expected.join(u',').toStdString());
    // The context was declared before the model and outlives it, so it lets go of the model before
    // the database closes and both are destroyed.
    context.SetCurrentMetadata(nullptr);
    db.Close();

    TSQLiteVirtualTableInfo blank;
    QStringList lines;
    context.Validate(&blank, lines);
    EXPECT_EQ(lines, QStringList({QStringLiteral("A virtual table name is required."),
                                  QStringLiteral("A module name is required.")}));
    EXPECT_FALSE(context.IsValid(&blank));
    EXPECT_EQ(context.GetValidatorRows(), 2);
}

TEST_F(TableContextTest, ViewTriggersListTheViewsColumnsWhateverTheEvent)
{
    auto *view = Bench.Find<TSQLiteViewInfo>(QStringLiteral("v"));
    ASSERT_NE(view, nullptr);
    auto design = DesignCopy(view);
    // An INSERT trigger on a table gets no column list; on a view the same event must still list
    // the view's column, one.
    auto *trigger = new TSQLiteTriggerInfo;
    trigger->SetTriggerName(QStringLiteral("vt"));
    trigger->SetWhenClause(QStringLiteral("INSTEAD OF"));
    trigger->SetDatabaseEvent(QStringLiteral("INSERT"));
    trigger->SetTriggerBody(QStringLiteral("select 1;"));
    trigger->SetWhenExpression(QStringLiteral("1; drop table t"));
    design->Triggers()->Add(trigger);
    Stelvane::TSQLiteViewEditorContext context;
    Jorv::ObjectEditor::TListItems items;
    context.GetTriggerColumns(nullptr, trigger, items);
    EXPECT_EQ(tableContextItemsOf(items), QStringList{QStringLiteral("one")});
    // Validate puts errors and warnings into one list, so IsValid is needed to show that this
    // message blocks.
    QStringList lines;
    context.Validate(design.get(), lines);
    EXPECT_EQ(lines, QStringList{QStringLiteral("Trigger vt: WHEN Expression: Unexpected text after the expression.")});
    EXPECT_FALSE(context.IsValid(design.get()));
}

} // namespace
