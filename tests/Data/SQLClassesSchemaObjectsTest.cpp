/*
 * Pins down the SQL text that the statement nodes for indexes, views, triggers and virtual tables
 * write, and what their setters keep or drop. Small builders make a node with fixed names; tables
 * of golden cases then vary its properties and list the expected text per style, while the
 * separate tests cover line width, literals and bodies read back. Several tests also run the
 * generated DDL in a TTestDatabase and compare rows whose values carry SQLite's type code, so
 * "1:7" is the integer 7 and "3:t" the text t. Text() itself ends lines with "\r\n", as the direct
 * comparisons show; the golden texts are written with "\n".
 */
#include "QtPrinters.h"

#include "SQLClassesTestSupport.h"

#include "Data/SQLite3/SQLClassesDataChange.h"
#include "Data/SQLite3/SQLClassesSchemaObjects.h"

#include <gtest/gtest.h>

using namespace Jorv::SQLite3;
using namespace SQLClassesTest;

namespace {

// Plain column names go through Key(). An empty list leaves the index without columns, which lets
// a case add an expression column of its own or test the empty form. No condition is set here, yet
// Where() of the result is already an object that tokens can be added to.
std::unique_ptr<TCreateIndexStmt> Index(const QString &Name, std::initializer_list<const char *> Columns)
{
    auto index = std::make_unique<TCreateIndexStmt>();
    index->SetIndexName(Name);
    index->SetTableName(QStringLiteral("t"));
    for (const char *column : Columns)
        index->Columns().Add(Key(column));
    return index;
}

// The SELECT follows the column list: no name or one name selects a, two names select a and b.
// SQLite refuses to read a view whose column list and SELECT differ in number, so a list of three
// names would need a third selected column here.
std::unique_ptr<TCreateViewStmt> View(const QStringList &Columns)
{
    auto view = std::make_unique<TCreateViewStmt>();
    view->SetViewName(QStringLiteral("vv"));
    view->SetColumns(Columns);
    QStringList selected{QStringLiteral("a")};
    if (Columns.size() > 1)
        selected << QStringLiteral("b");
    view->SetSelectStmt(Select(Core(selected, From(Table(QStringLiteral("t"))))));
    return view;
}

std::unique_ptr<TSQLStmt> SelectOne()
{
    // The 1 is passed as a result column and there is no source, so the text is "SELECT 1" without
    // FROM. It needs no table, which makes it a filler for trigger bodies on whatever table.
    return Select(Core({QStringLiteral("1")}));
}

// WhenClause is the time word (BEFORE, AFTER, INSTEAD OF or empty), not the WHEN condition; that
// one is set with SetWhenExpression().
std::unique_ptr<TCreateTriggerStmt> Trigger(const char *WhenClause, const char *Event, const char *TableName = "t")
{
    auto trigger = std::make_unique<TCreateTriggerStmt>();
    trigger->SetTriggerName(QStringLiteral("trg"));
    trigger->SetWhenClause(QString::fromUtf8(WhenClause));
    trigger->SetDatabaseEvent(QString::fromUtf8(Event));
    trigger->SetTableName(QString::fromUtf8(TableName));
    // SQLite takes no trigger with an empty body, so the node starts with one statement.
    // SetTriggerBody() replaces it, while Statements().Add() puts further statements after it.
    trigger->Statements().Add(SelectOne());
    return trigger;
}

// The database name is the same for each combination of flags; what changes is where it is
// written. An ordinary trigger puts it before its own name, a temporary one before the table,
// because SQLite does not allow a schema on the name of a temporary trigger other than temp.
std::unique_ptr<TCreateTriggerStmt> QualifiedTrigger(bool Temp, bool Temporary)
{
    auto trigger = Trigger("AFTER", "INSERT");
    trigger->SetDatabaseName(QStringLiteral("main"));
    trigger->SetTemp(Temp);
    trigger->SetTemporary(Temporary);
    return trigger;
}

// Arguments are raw text for the module: they are written without brackets or quotes, unlike the
// table and module names.
std::unique_ptr<TCreateVirtualTableStmt> VirtualTable(const char *Module, const QStringList &Arguments)
{
    auto table = std::make_unique<TCreateVirtualTableStmt>();
    table->SetTableName(QStringLiteral("vt"));
    table->SetModuleName(QString::fromUtf8(Module));
    table->Arguments() = Arguments;
    return table;
}

// Used where a second statement is wanted that spreads over several lines, so that nested
// indentation and the break between statements show up.
std::unique_ptr<TDeleteStmt> DeleteWhereAIsOne(const char *TableName)
{
    auto target = std::make_unique<TQualifiedTableName>();
    target->SetTableName(QString::fromUtf8(TableName));
    auto statement = std::make_unique<TDeleteStmt>();
    statement->SetQualifiedTableName(std::move(target));
    statement->SetWhereExpression(Expr(QStringLiteral("a = 1")));
    return statement;
}

// ---------------------------------------------------------------------------------------
// Texts in every style; SQLite prepares each.

const TGoldenCase IndexCases[] = {
    {"OneColumnOnOneLine",
     [] {
         auto index = Index(QStringLiteral("ix"), {"a"});
         index->SetUnique(true);
         return index;
     },
     "CREATE UNIQUE INDEX [ix] ON [t]([a])"},
    {"IfNotExistsWithSchema",
     [] {
         auto index = Index(QStringLiteral("ix"), {"a"});
         index->SetIfNotExists(true);
         index->SetDatabaseName(QStringLiteral("main"));
         return index;
     },
     "CREATE INDEX IF NOT EXISTS [main].[ix] ON [t]([a])"},
    {"SeveralColumnsEachOnALine",
     [] {
         // A second column is enough to leave the one-line form, although this text would fit well
         // within 80 characters. The direction is given in lower case and comes out as DESC, so it
         // follows the keyword case of the style.
         auto index = Index(QStringLiteral("ix"), {"a"});
         index->Columns().Add(Key("b", "", "desc"));
         return index;
     },
     "CREATE INDEX [ix]\nON [t](\n  [a], \n  [b] DESC)", nullptr, "CREATE INDEX [ix]\nON [t](\n    [a], \n    [b] DESC)"},
    {"WhereAlwaysTakesTheLongForm",
     [] {
         // The condition is short on purpose: the line breaks come from there being a WHERE at
         // all, not from the length of the text.
         auto index = Index(QStringLiteral("ix"), {"a"});
         index->SetWhere(Expr(QStringLiteral("a > 0")));
         return index;
     },
     "CREATE INDEX [ix]\nON [t]([a])\nWHERE\n  [a] > 0", nullptr, "CREATE INDEX [ix]\nON [t]([a])\nWHERE\n    [a] > 0"},
    {"EmptyWhereIsNone", [] { return Index(QStringLiteral("ix"), {"a"}); }, "CREATE INDEX [ix] ON [t]([a])"},
    {"BlankWhereIsNone",
     [] {
         auto index = Index(QStringLiteral("ix"), {"a"});
         // The token is added to the condition the index already has, without SetWhere(). A
         // condition of nothing but blanks must count as empty, or the text would end in a bare
         // WHERE that SQLite rejects.
         index->Where()->Add(SQLClasses::TSQLToken::stNone, QStringLiteral("  "));
         return index;
     },
     "CREATE INDEX [ix] ON [t]([a])"},
    {"AbsentWhereIsNone",
     [] {
         auto index = Index(QStringLiteral("ix"), {"a"});
         // Takes away the condition object itself, so writing the text has to cope with a null
         // Where() as well as with an empty one.
         index->SetWhere(nullptr);
         return index;
     },
     "CREATE INDEX [ix] ON [t]([a])"},
    {"LongConditionAlignedUnderItsStart",
     [] {
         auto index = Index(QStringLiteral("ix"), {"a"});
         // The AND and OR lines stand two columns right of the condition's start, whatever the
         // indent: the condition starts at column 2 and continues at 4, or starts at 4 and
         // continues at 6 in the wide style.
         index->SetWhere(Expr(LongCondition));
         return index;
     },
     "CREATE INDEX [ix]\nON [t]([a])\nWHERE\n  [col_one] = 1\n    AND [col_two] = 2\n    OR [col_three] = 3\n    AND "
     "[col_four] = 4",
     nullptr,
     "CREATE INDEX [ix]\nON [t]([a])\nWHERE\n    [col_one] = 1\n      AND [col_two] = 2\n      OR [col_three] = 3\n "
     "     AND [col_four] = 4"},
    {"ExpressionWithCollation",
     [] {
         auto index = Index(QStringLiteral("ix"), {});
         // The middle argument is the column name, empty because the expression takes its place.
         // The lower-case text is spelled out since the function name follows the keyword case
         // while the collation name in brackets keeps its own.
         index->Columns().Add(std::make_unique<TIndexColumn>(Expr(QStringLiteral("lower(name)")), QString(),
                                                             QStringLiteral("NOCASE")));
         return index;
     },
     "CREATE INDEX [ix] ON [t](LOWER ([name]) COLLATE [NOCASE])",
     "create index [ix] on [t](lower ([name]) collate [NOCASE])"},
    {"NoColumnTakesTheLongForm", [] { return Index(QStringLiteral("ix"), {}); }, "CREATE INDEX [ix]\nON [t]()",
     nullptr, nullptr, nullptr, TCheck::None},
};

// The last case has no column, which is no valid index for SQLite; that is why it carries
// TCheck::None and pins the text alone.
SQLCLASSES_GOLDEN_SUITE(SQLClassesCreateIndexGoldenTest, IndexCases);

// After the builder come up to four texts: upper-case keywords with a two-space indent, lower-case
// with two, upper-case with four, lower-case with four. The raw SELECT case below fills in all
// four, because the given text must keep its case while the keywords around it change.
const TGoldenCase ViewCases[] = {
    {"OneColumnDirectlyInParentheses", [] { return View({QStringLiteral("x")}); },
     "CREATE VIEW [vv]([x])\nAS\nSELECT [a]\nFROM   [t]"},
    {"SeveralColumnsEachOnALine", [] { return View({QStringLiteral("x"), QStringLiteral("y")}); },
     "CREATE VIEW [vv](\n  [x], \n  [y])\nAS\nSELECT \n       [a], \n       [b]\nFROM   [t]", nullptr,
     "CREATE VIEW [vv](\n    [x], \n    [y])\nAS\nSELECT \n       [a], \n       [b]\nFROM   [t]"},
    {"TempIfNotExists",
     [] {
         auto view = View({});
         view->SetTemp(true);
         view->SetIfNotExists(true);
         return view;
     },
     "CREATE TEMP VIEW IF NOT EXISTS [vv]\nAS\nSELECT [a]\nFROM   [t]"},
    {"TemporaryWithoutSchema",
     [] {
         auto view = View({});
         // With both flags set the longer word wins and TEMP is not written a second time.
         view->SetTemporary(true);
         view->SetTemp(true);
         return view;
     },
     "CREATE TEMPORARY VIEW [vv]\nAS\nSELECT [a]\nFROM   [t]"},
    {"RawSelectEndsWithAnIndentedLine",
     [] {
         auto view = View({});
         view->SetDatabaseName(QStringLiteral("main"));
         // This replaces the parsed SELECT that View() set. The text is written as given, then a
         // line break and one indent follow, two or four spaces by style; the break keeps whatever
         // comes next off the last line of the raw text.
         view->SetSelectSQL(QStringLiteral("SELECT a FROM t"));
         return view;
     },
     "CREATE VIEW [main].[vv]\nAS\nSELECT a FROM t\n  ", "create view [main].[vv]\nas\nSELECT a FROM t\n  ",
     "CREATE VIEW [main].[vv]\nAS\nSELECT a FROM t\n    ", "create view [main].[vv]\nas\nSELECT a FROM t\n    "},
};

SQLCLASSES_GOLDEN_SUITE(SQLClassesCreateViewGoldenTest, ViewCases);

// As Trigger() supplies "SELECT 1", the cases that set no body of their own expect exactly that
// statement between BEGIN and END.
const TGoldenCase TriggerCases[] = {
    {"BodyIndentedStatementsEndInSemicolons",
     [] {
         auto trigger = Trigger("AFTER", "INSERT");
         trigger->SetTriggerAction(QStringLiteral("FOR EACH ROW"));
         // The DELETE has inner indentation of its own, and the body adds one step to each of its
         // lines: [t2] stands at column 4 with a two-space indent and at column 8 with a
         // four-space one.
         trigger->Statements().Add(DeleteWhereAIsOne("t2"));
         return trigger;
     },
     "CREATE TRIGGER [trg] AFTER INSERT ON [t] FOR EACH ROW\nBEGIN\n  SELECT 1;\n  DELETE FROM\n    [t2]\n  WHERE\n    "
     "[a] = 1;\nEND",
     nullptr,
     "CREATE TRIGGER [trg] AFTER INSERT ON [t] FOR EACH ROW\nBEGIN\n    SELECT 1;\n    DELETE FROM\n        [t2]\n    "
     "WHERE\n        [a] = 1;\nEND"},
    {"ParsedBodyFollowsTheStyle",
     [] {
         auto trigger = Trigger("BEFORE", "DELETE");
         // Both lower-case statements can be parsed, so they are written from nodes: keywords take
         // the case of the style, and the missing last semicolon is added.
         trigger->SetTriggerBody(QStringLiteral("select 1;\nselect 2"));
         return trigger;
     },
     "CREATE TRIGGER [trg] BEFORE DELETE ON [t]\nBEGIN\n  SELECT 1;\n  SELECT 2;\nEND", nullptr,
     "CREATE TRIGGER [trg] BEFORE DELETE ON [t]\nBEGIN\n    SELECT 1;\n    SELECT 2;\nEND"},
    {"UnparsedBodyWrittenIndentedAsGiven",
     [] {
         auto trigger = Trigger("BEFORE", "DELETE");
         // One statement that cannot be parsed keeps the whole body raw. "SELECT 1" therefore
         // stays in upper case even in the lower-case style, and just the indent changes. SQLite
         // would refuse the misspelled word, hence TCheck::None.
         trigger->SetTriggerBody(QStringLiteral("SELECT 1;\nSELEKT 2;"));
         return trigger;
     },
     "CREATE TRIGGER [trg] BEFORE DELETE ON [t]\nBEGIN\n  SELECT 1;\n  SELEKT 2;\nEND",
     "create trigger [trg] before delete on [t]\nbegin\n  SELECT 1;\n  SELEKT 2;\nend",
     "CREATE TRIGGER [trg] BEFORE DELETE ON [t]\nBEGIN\n    SELECT 1;\n    SELEKT 2;\nEND",
     "create trigger [trg] before delete on [t]\nbegin\n    SELECT 1;\n    SELEKT 2;\nend", TCheck::None},
    {"OrdinaryTriggerQualifiesItsName", [] { return QualifiedTrigger(false, false); },
     "CREATE TRIGGER [main].[trg] AFTER INSERT ON [t]\nBEGIN\n  SELECT 1;\nEND", nullptr,
     "CREATE TRIGGER [main].[trg] AFTER INSERT ON [t]\nBEGIN\n    SELECT 1;\nEND"},
    {"TemporaryTriggerQualifiesTheTable", [] { return QualifiedTrigger(false, true); },
     "CREATE TEMPORARY TRIGGER [trg] AFTER INSERT ON [main].[t]\nBEGIN\n  SELECT 1;\nEND", nullptr,
     "CREATE TEMPORARY TRIGGER [trg] AFTER INSERT ON [main].[t]\nBEGIN\n    SELECT 1;\nEND"},
    {"TempTriggerQualifiesTheTable", [] { return QualifiedTrigger(true, false); },
     "CREATE TEMP TRIGGER [trg] AFTER INSERT ON [main].[t]\nBEGIN\n  SELECT 1;\nEND", nullptr,
     "CREATE TEMP TRIGGER [trg] AFTER INSERT ON [main].[t]\nBEGIN\n    SELECT 1;\nEND"},
    {"UpdateOfListsItsColumns",
     [] {
         // Time word and event are given in lower case to show that they are written in the case
         // of the style instead of as passed in.
         auto trigger = Trigger("before", "update of");
         trigger->Columns() << QStringLiteral("a") << QStringLiteral("b");
         return trigger;
     },
     "CREATE TRIGGER [trg] BEFORE UPDATE OF [a], [b] ON [t]\nBEGIN\n  SELECT 1;\nEND", nullptr,
     "CREATE TRIGGER [trg] BEFORE UPDATE OF [a], [b] ON [t]\nBEGIN\n    SELECT 1;\nEND"},
    {"InsteadOfWithWhen",
     [] {
         // SQLite accepts INSTEAD OF for views alone, so this case is the one that names v rather
         // than the default table t.
         auto trigger = Trigger("INSTEAD OF", "DELETE", "v");
         trigger->SetIfNotExists(true);
         trigger->SetWhenExpression(Expr(QStringLiteral("old.a > 0")));
         return trigger;
     },
     "CREATE TRIGGER IF NOT EXISTS [trg] INSTEAD OF DELETE ON [v] WHEN [old].[a] > 0\nBEGIN\n  SELECT 1;\nEND", nullptr,
     "CREATE TRIGGER IF NOT EXISTS [trg] INSTEAD OF DELETE ON [v] WHEN [old].[a] > 0\nBEGIN\n    SELECT 1;\nEND"},
    {"WithoutWhenClause", [] { return Trigger("", "UPDATE"); },
     "CREATE TRIGGER [trg] UPDATE ON [t]\nBEGIN\n  SELECT 1;\nEND", nullptr,
     "CREATE TRIGGER [trg] UPDATE ON [t]\nBEGIN\n    SELECT 1;\nEND"},
};

SQLCLASSES_GOLDEN_SUITE(SQLClassesCreateTriggerGoldenTest, TriggerCases);

// One argument stays on the line, two or more get a line each, and with none the parentheses go as
// well.
const TGoldenCase VirtualTableCases[] = {
    {"SeveralArgumentsEachOnALine", [] { return VirtualTable("fts5", {QStringLiteral("a"), QStringLiteral("b")}); },
     "CREATE VIRTUAL TABLE [vt] USING [fts5](\n  a, \n  b)", nullptr,
     "CREATE VIRTUAL TABLE [vt] USING [fts5](\n    a, \n    b)"},
    {"OneArgumentOnTheLine", [] { return VirtualTable("fts5", {QStringLiteral("content")}); },
     "CREATE VIRTUAL TABLE [vt] USING [fts5](content)"},
    {"NoArgumentsNoParentheses",
     [] {
         auto table = VirtualTable("fts5", {});
         table->SetIfNotExists(true);
         table->SetDatabaseName(QStringLiteral("main"));
         return table;
     },
     "CREATE VIRTUAL TABLE IF NOT EXISTS [main].[vt] USING [fts5]"},
};

SQLCLASSES_GOLDEN_SUITE(SQLClassesCreateVirtualTableGoldenTest, VirtualTableCases);

// ---------------------------------------------------------------------------------------
// An index stays on one line up to the line width.

TEST(SQLClassesCreateIndexTest, OneLineUpToTheLineWidth)
{
    // The fixed part of the text, "CREATE INDEX [" and "] ON [t]([a])", is 14 + 13 = 27
    // characters. A name of 53 thus gives 80 and stays on one line, and one of 54 gives 81 and
    // breaks before ON.
    struct
    {
        const char *Name;
        int NameLength;
        bool OneLine;
    } const cases[] = {{"Exactly80", 53, true}, {"Exactly81", 54, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString name(c.NameLength, u'x');
        const QString oneLine = QStringLiteral("CREATE INDEX [%1] ON [t]([a])").arg(name);
        const QString text = Index(name, {"a"})->Text();
        EXPECT_EQ(text, c.OneLine ? oneLine : QStringLiteral("CREATE INDEX [%1]\r\nON [t]([a])").arg(name));
        // Guards the name lengths in the table: if the fixed text changed, the two cases would no
        // longer sit on either side of the limit.
        EXPECT_EQ(oneLine.size(), c.OneLine ? 80 : 81);
        // EXPLAIN makes SQLite compile the statement without creating the index. An empty string
        // means that it was accepted.
        EXPECT_EQ(GoldenDatabase().PrepareError(QStringLiteral("EXPLAIN ") + text), QString());
    }
}

// A long WHEN condition continues under its first character.
TEST(SQLClassesCreateTriggerTest, LongWhenConditionAligned)
{
    auto trigger = Trigger("AFTER", "INSERT");
    trigger->SetWhenExpression(Expr(QStringLiteral("new.col_one = 1 AND new.col_two = 2 OR new.col_three = 3")));
    // "CREATE TRIGGER [trg] AFTER INSERT ON [t] WHEN " is 46 characters long, so the condition
    // starts at column 46; its AND and OR lines stand two columns further right. A longer trigger
    // or table name would shift this number.
    const QString under = QString(46, u' ') + QStringLiteral("  ");
    EXPECT_EQ(trigger->Text(), QStringLiteral("CREATE TRIGGER [trg] AFTER INSERT ON [t] WHEN [new].[col_one] = 1\r\n")
                                   + under + QStringLiteral("AND [new].[col_two] = 2\r\n") + under
                                   + QStringLiteral("OR [new].[col_three] = 3\r\nBEGIN\r\n  SELECT 1;\r\nEND"));
    EXPECT_EQ(GoldenDatabase().PrepareError(QStringLiteral("EXPLAIN ") + trigger->Text()), QString());
}

// ---------------------------------------------------------------------------------------
// Generated DDL run by SQLite.

// TEMP and TEMPORARY are one word to SQLite: both triggers go into the temp schema, on
// the table of the schema named, and fire.
TEST(SQLClassesCreateTriggerTest, TempAndTemporaryTriggersWithSchemaAreTaken)
{
    struct
    {
        const char *Name;
        bool Temp;
        bool Temporary;
    } const cases[] = {{"Temp", true, false}, {"Temporary", false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A new database for each case, because both triggers are named trg and each expects a
        // single row in the table fired.
        TTestDatabase database(QStringLiteral("CREATE TABLE t(a); CREATE TABLE fired(n);"));
        auto trigger = QualifiedTrigger(c.Temp, c.Temporary);
        // The trigger copies the inserted value, so the row found below proves that it fired and
        // for which row.
        trigger->SetTriggerBody(QStringLiteral("INSERT INTO fired VALUES (new.a);"));
        QString error;
        database.Rows(trigger->Text(), &error);
        ASSERT_EQ(error, QString()) << trigger->Text().toStdString();
        // The trigger is looked up in the temp schema, not in main. That tbl_name is t shows it
        // was attached to the table whose schema the text named.
        EXPECT_EQ(database.Rows(QStringLiteral("SELECT tbl_name FROM sqlite_temp_schema WHERE name = 'trg'")),
                  (std::vector<std::vector<QString>>{{QStringLiteral("3:t")}}));
        database.Rows(QStringLiteral("INSERT INTO t VALUES (7)"), &error);
        EXPECT_EQ(database.Rows(QStringLiteral("SELECT n FROM fired")),
                  (std::vector<std::vector<QString>>{{QStringLiteral("1:7")}}));
    }
}

// Indenting the body must not reach into its literals: the text a trigger writes is the
// text it was given, line breaks and all, however often it is regenerated.
TEST(SQLClassesCreateTriggerTest, BodyLiteralsKeepTheirLineBreaks)
{
    TTestDatabase database(QStringLiteral("CREATE TABLE t(a); CREATE TABLE log(msg);"));
    // The literal mixes "\n", "\r\n", leading blanks and brackets: what re-indenting, unifying
    // line ends or quoting names would change if it reached inside the quotes.
    const QString message = QStringLiteral("'first line\nsecond line\r\n  third [line]'");
    auto trigger = Trigger("AFTER", "INSERT");
    trigger->Statements().Clear();
    // The apostrophe in the leading comment must not be taken for the start of a literal;
    // otherwise the inside and outside of the real literal would be swapped.
    trigger->SetTriggerBody(QStringLiteral("-- it's logged\nINSERT INTO log VALUES (%1);").arg(message));
    // A second trigger takes the body that the first one wrote, so the literal goes through
    // writing and parsing twice before SQLite sees it.
    auto regenerated = Trigger("AFTER", "INSERT");
    regenerated->SetTriggerBody(trigger->TriggerBody());
    QString error;
    database.Rows(regenerated->Text(), &error);
    ASSERT_EQ(error, QString()) << regenerated->Text().toStdString();
    database.Rows(QStringLiteral("INSERT INTO t VALUES (1)"), &error);
    // SQLite does the comparison itself: 1 means that the stored text equals the original literal,
    // line breaks included.
    EXPECT_EQ(database.Rows(QStringLiteral("SELECT msg = %1 FROM log").arg(message)),
              (std::vector<std::vector<QString>>{{QStringLiteral("1:1")}}));
}

TEST(SQLClassesCreateVirtualTableTest, ModulesTakeTheirArguments)
{
    TTestDatabase database{QString()};
    // fts5 takes free column names, while rtree wants an id followed by pairs of bounds, so three
    // arguments are the fewest it accepts. Both modules must be present in the SQLite library the
    // test runs with.
    const std::unique_ptr<TCreateVirtualTableStmt> tables[] = {
        VirtualTable("fts5", {QStringLiteral("title"), QStringLiteral("body")}),
        VirtualTable("rtree", {QStringLiteral("id"), QStringLiteral("minX"), QStringLiteral("maxX")}),
    };
    // VirtualTable() names its table vt; the second one needs another name to live in the same
    // database.
    tables[1]->SetTableName(QStringLiteral("box"));
    for (const auto &table : tables) {
        QString error;
        database.Rows(table->Text(), &error);
        EXPECT_EQ(error, QString()) << table->Text().toStdString();
    }
    EXPECT_EQ(database.Rows(QStringLiteral("SELECT group_concat(name) FROM pragma_table_info('vt')")),
              (std::vector<std::vector<QString>>{{QStringLiteral("3:title,body")}}));
    EXPECT_EQ(database.Rows(QStringLiteral("SELECT group_concat(name) FROM pragma_table_info('box')")),
              (std::vector<std::vector<QString>>{{QStringLiteral("3:id,minX,maxX")}}));
}

// A raw SELECT that ends in a line comment does not swallow the ";" of a script.
TEST(SQLClassesCreateViewTest, RawSelectEndingInACommentEndsItsStatement)
{
    TTestDatabase database(QStringLiteral("CREATE TABLE t(a);"));
    TSQLStmtList script;
    auto view = View({});
    view->SetSelectSQL(QStringLiteral("SELECT a FROM t -- every row"));
    script.Add(std::move(view));
    // A second statement has to follow the view: without it, a semicolon lost in the comment would
    // go unnoticed at the end of the script.
    script.Add(DeleteWhereAIsOne("t"));
    char *error = nullptr;
    // The script is run as one string, so SQLite itself has to find where the view ends and the
    // DELETE begins.
    EXPECT_EQ(sqlite3_exec(database.Handle(), script.Text().toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    // sqlite3_free() does nothing for a null pointer, so this also holds when no error was
    // reported.
    sqlite3_free(error);
    // The count is 0 because t is empty. What matters is that the view exists and can be read.
    EXPECT_EQ(database.Rows(QStringLiteral("SELECT count(*) FROM vv")),
              (std::vector<std::vector<QString>>{{QStringLiteral("1:0")}}));
}

// ---------------------------------------------------------------------------------------
// What the setters keep and what they drop.

TEST(SQLClassesCreateViewTest, ParsedAndRawSelectReplaceEachOther)
{
    auto view = View({});
    TSQLStmt *select = view->SelectStmt();
    // The view still owns this node, so for a moment there are two owners. The setter has to
    // recognise its own node: freeing the old one first would leave it holding a dead pointer.
    view->SetSelectStmt(std::unique_ptr<TSQLStmt>(select)); // the same node again
    EXPECT_EQ(view->SelectStmt(), select);

    // From here on the view holds raw text and no node, so the pointer taken above must not be
    // used again. The next step goes the other way and empties the raw text.
    view->SetSelectSQL(QStringLiteral("SELECT 1"));
    EXPECT_EQ(view->SelectStmt(), nullptr);
    view->SetSelectStmt(SelectOne());
    EXPECT_EQ(view->SelectSQL(), QString());
    EXPECT_EQ(view->Text(), QStringLiteral("CREATE VIEW [vv]\r\nAS\r\nSELECT 1"));
}

TEST(SQLClassesIndexColumnTest, ExpressionTextAndCopies)
{
    // The column carries both an expression and a name. While there is an expression it is what
    // gets written; the name serves once the expression is gone.
    TIndexColumn column(Expr(QStringLiteral("lower(name)")), QStringLiteral("name"));
    const TExpr *expression = column.Expr();
    column.SetExprText(column.ExprText());
    EXPECT_EQ(column.Expr(), expression) << "the same text keeps the expression";

    // A copy has nodes of its own: a different pointer with the same text, so the two columns can
    // be changed and destroyed independently.
    const TIndexColumn copy(column);
    ASSERT_NE(copy.Expr(), nullptr);
    EXPECT_NE(copy.Expr(), column.Expr());
    EXPECT_EQ(copy.Text(), column.Text());

    column.SetExprText(QStringLiteral("upper(name)"));
    EXPECT_EQ(column.Text(), QStringLiteral("UPPER ([name])"));
    const TIndexColumn parsedCopy(column);
    ASSERT_NE(parsedCopy.Expr(), nullptr);
    EXPECT_EQ(parsedCopy.Expr()->RawText(), QString()) << "the copy parses the text again";
    EXPECT_EQ(parsedCopy.Text(), QStringLiteral("UPPER ([name])"));

    column.SetExprText(QStringLiteral("a, b"));
    EXPECT_EQ(column.Text(), QStringLiteral("a, b")) << "not one expression: kept as given";
    // An empty text removes the expression, and the column falls back to the name given to the
    // constructor.
    column.SetExprText(QString());
    EXPECT_EQ(column.Expr(), nullptr);
    EXPECT_EQ(column.Text(), QStringLiteral("[name]"));
}

TEST(SQLClassesTriggerBodyTest, ParsedBodyBecomesStatements)
{
    auto trigger = Trigger("AFTER", "INSERT");
    trigger->SetTriggerBody(QStringLiteral("insert into log values (new.a); delete from t2 where a = 1;"));
    EXPECT_TRUE(trigger->HasValidBody());
    // Two and not three: the parsed body replaced the "SELECT 1" that Trigger() had added. This is
    // an ASSERT because the lines below index into the list.
    ASSERT_EQ(trigger->Statements().Count(), 2);
    EXPECT_EQ(trigger->Statements()[0]->SQLCommand(), scInsert);
    EXPECT_EQ(trigger->Statements()[1]->SQLCommand(), scDelete);
}

TEST(SQLClassesTriggerBodyTest, UnparsedBodyIsKeptUntilAStatementComes)
{
    auto trigger = Trigger("AFTER", "INSERT");
    // The first statement is valid and the second is not, which shows that parsing a body is all
    // or nothing: no statement of it reaches the list.
    trigger->SetTriggerBody(QStringLiteral("insert into log values (1);\nsyntax error;"));
    EXPECT_FALSE(trigger->HasValidBody());
    EXPECT_TRUE(trigger->Statements().IsEmpty()) << "the statements before the error are not kept";
    EXPECT_EQ(trigger->TriggerBody(), QStringLiteral("insert into log values (1);\nsyntax error;\r\n"));

    // Adding and deleting leaves the list as empty as it was, yet the raw body does not come back.
    // With neither statements nor raw text, the body reads as a lone line break.
    trigger->Statements().Add(SelectOne());
    trigger->Statements().Delete(0);
    EXPECT_EQ(trigger->TriggerBody(), QStringLiteral("\r\n")) << "a change to the statements drops the raw body";
}

// The designer reads a body and sets it again whenever the trigger is edited; a body it
// could not parse must come back as it was, not one line longer each time.
TEST(SQLClassesTriggerBodyTest, UnparsedBodyReadAndSetAgainStaysAsItIs)
{
    // The bodies differ in how they end: no line break, either kind, a blank line more, or a line
    // comment. Reading adds a line break where none is, and setting the result again must not add
    // another.
    const QString bodies[] = {
        QStringLiteral("SELEKT 1;"),
        QStringLiteral("SELEKT 1;\n"),
        QStringLiteral("SELEKT 1;\r\n"),
        QStringLiteral("SELEKT 1;\r\n\r\n"),
        QStringLiteral("SELEKT 1; -- a note"),
    };
    for (const QString &body : bodies) {
        SCOPED_TRACE(body.toStdString());
        auto trigger = Trigger("AFTER", "INSERT");
        trigger->SetTriggerBody(body);
        ASSERT_FALSE(trigger->HasValidBody());
        const QString read = trigger->TriggerBody();
        const QString text = trigger->Text();
        // The first trip shows whether reading and setting changes the body at all, the second
        // whether a change would add up. Both compare with the values taken before the loop.
        for (int trip = 0; trip < 2; ++trip) {
            trigger->SetTriggerBody(trigger->TriggerBody());
            EXPECT_EQ(trigger->TriggerBody(), read);
            EXPECT_EQ(trigger->Text(), text);
        }
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\nEND"))) << "a line comment must not take END with it";
    }
}

// What the trigger writes from a body it parsed, SQLite takes and runs.
TEST(SQLClassesTriggerBodyTest, ParsedBodyRunsInSQLite)
{
    TTestDatabase database(QStringLiteral("CREATE TABLE t(a); CREATE TABLE log(n, note);"));
    auto trigger = Trigger("AFTER", "INSERT");
    // The literal holds a doubled quote and "--", and a real comment follows the first statement,
    // so splitting the body has to tell these apart.
    trigger->SetTriggerBody(QStringLiteral("insert into log select new.a * 2, 'it''s -- not a comment' "
                                           "where new.a > 0; -- a note\nupdate log set n = n + 1;"));
    ASSERT_TRUE(trigger->HasValidBody());
    QString error;
    database.Rows(trigger->Text(), &error);
    ASSERT_EQ(error, QString()) << trigger->Text().toStdString();
    database.Rows(QStringLiteral("INSERT INTO t VALUES (5)"), &error);
    // Inserting 5 makes the first statement store 5 * 2 = 10 and the second raise it to 11, so the
    // value proves that both ran, in this order.
    EXPECT_EQ(database.Rows(QStringLiteral("SELECT n, note FROM log")),
              (std::vector<std::vector<QString>>{{QStringLiteral("1:11"), QStringLiteral("3:it's -- not a comment")}}));
}

} // namespace
