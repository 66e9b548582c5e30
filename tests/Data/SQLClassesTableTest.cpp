#include "QtPrinters.h"

#include "SQLClassesTestSupport.h"
#include "SQLiteOracle.h"

#include "Data/SQLite3/ParserTools.h"
#include "Data/SQLite3/SQLClassesTable.h"

#include <gtest/gtest.h>

using namespace Jorv::SQLite3;
using namespace SQLClassesTest;

namespace {

// "DECIMAL(10, 2)" as words, size and scale.
void SetType(TTypeName &Type, const QString &Text)
{
    // Without a parenthesis this is -1, and left(-1) returns the whole string, so a plain type
    // such as double precision still gets split into its words.
    const qsizetype open = Text.indexOf(u'(');
    Type.Names() = Text.left(open).split(u' ', Qt::SkipEmptyParts);
    if (open < 0)
        return;
    // Expects the closing parenthesis to be the last character. For "DECIMAL(10, 2)" the part
    // after the opening one is "10, 2)", which is chopped to "10, 2" and split into "10" and " 2";
    // the blank goes with trimmed().
    const QStringList numbers = Text.mid(open + 1).chopped(1).split(u',');
    Type.SetSize(numbers[0].trimmed());
    // The first number fills both size and precision, so VARCHAR(100) sets both to 100 and leaves
    // the scale alone, while DECIMAL(10, 2) also sets the scale to 2.
    Type.SetPrecision(numbers[0].trimmed());
    if (numbers.size() > 1)
        Type.SetScale(numbers[1].trimmed());
}

std::unique_ptr<TCreateTableStmt> NewTable(const char *Name)
{
    auto table = std::make_unique<TCreateTableStmt>();
    table->SetTableName(QString::fromUtf8(Name));
    return table;
}

// An empty Type gives an empty word list, which makes an untyped column: it is written as [a] with
// no blank after the name.
std::unique_ptr<TColumnDef> NewColumn(const char *Name, const char *Type = "")
{
    auto column = std::make_unique<TColumnDef>();
    column->SetColumnName(QString::fromUtf8(Name));
    SetType(column->TypeName(), QString::fromUtf8(Type));
    return column;
}

// The table's list takes ownership, and the returned pointer is for setting more on the column in
// place. It must not be used once the table is gone.
TColumnDef *AddColumn(TCreateTableStmt &Table, const char *Name, const char *Type = "")
{
    return Table.ColumnDefs().Add(NewColumn(Name, Type));
}

// ExprSQL goes through Expr instead of being stored as plain text, so names come out in the
// writer's style: "qty >= 0" is written as [qty] >= 0. An empty Name writes no CONSTRAINT part.
std::unique_ptr<TCheckConstraint> Check(const char *ExprSQL, const char *Name = "")
{
    auto check = std::make_unique<TCheckConstraint>(QString::fromUtf8(Name));
    check->SetExpr(Expr(QString::fromUtf8(ExprSQL)));
    return check;
}

// Makes just the REFERENCES part with one parent column. It serves both column and table
// constraints, and actions or deferral are set on the result before it is moved into one of them.
std::unique_ptr<TForeignKeyClause> References(const char *Table, const char *Column)
{
    auto clause = std::make_unique<TForeignKeyClause>();
    clause->SetParentTable(QString::fromUtf8(Table));
    clause->ParentColumns() << QString::fromUtf8(Column);
    return clause;
}

// Wraps a clause into a table-level constraint and takes it over, so the clause has to be complete
// before the call; callers pass a moved pointer.
std::unique_ptr<TForeignKeyTableConstraint> ForeignKey(const char *Column, std::unique_ptr<TForeignKeyClause> Clause,
                                                       const char *Name = "")
{
    auto foreignKey = std::make_unique<TForeignKeyTableConstraint>(QString::fromUtf8(Name));
    foreignKey->Columns() << QString::fromUtf8(Column);
    foreignKey->SetForeignKeyClause(std::move(Clause));
    return foreignKey;
}

// Starts the constraint with one key column. A constraint over several columns gets the others
// through Columns().Add() on the result, as the child table below does.
std::unique_ptr<TUniqueTableConstraint> UniqueOn(std::unique_ptr<TIndexColumn> Column, const char *Name = "",
                                                 const char *ConflictClause = "")
{
    auto unique = std::make_unique<TUniqueTableConstraint>(QString::fromUtf8(Name));
    unique->Columns().Add(std::move(Column));
    unique->SetConflictClause(QString::fromUtf8(ConflictClause));
    return unique;
}

// Sets the table name and no action. The caller has to set one of the action flags, since the node
// writes nothing after the table name without one.
std::unique_ptr<TAlterTableStmt> Alter(const char *Table)
{
    auto alter = std::make_unique<TAlterTableStmt>();
    alter->SetTableName(QString::fromUtf8(Table));
    return alter;
}

// Column is the bare name, without quotes; the node adds the brackets. It is a QString so that
// names with blanks or SQL in them can be passed unchanged.
std::unique_ptr<TAlterTableStmt> DropColumn(const char *Table, const QString &Column)
{
    auto alter = Alter(Table);
    alter->SetIsDropColumn(true);
    alter->SetUseColumn(true);
    alter->SetColumnName(Column);
    return alter;
}

// ---------------------------------------------------------------------------------------
// CREATE TABLE and ALTER TABLE texts, in every style; SQLite prepares each.

const TGoldenCase CreateTableCases[] = {
    {"OneColumnStaysOnTheFirstLine",
     [] {
         // A lone column stays on the line of the opening parenthesis. From two columns on, as in
         // the next case, each gets its own indented line.
         auto table = NewTable("n");
         auto *id = AddColumn(*table, "id", "integer");
         id->SetPrimaryKey(true);
         id->SetPrimaryKeyAutoincrement(true);
         return table;
     },
     "CREATE TABLE [n]([id] integer PRIMARY KEY AUTOINCREMENT)"},
    {"TwoColumnsEachOnAnIndentedLine",
     [] {
         // The separator is a comma, a blank and a line break, so the blank at the end of the line
         // is part of the expected text. The second text given differs just in indentation, four
         // blanks instead of two.
         auto table = NewTable("n");
         AddColumn(*table, "id", "integer");
         AddColumn(*table, "name", "text");
         return table;
     },
     "CREATE TABLE [n](\n  [id] integer, \n  [name] text)", nullptr,
     "CREATE TABLE [n](\n    [id] integer, \n    [name] text)"},
    {"TableKeyAfterTheColumns",
     [] {
         auto table = NewTable("n");
         AddColumn(*table, "id", "integer");
         AddColumn(*table, "name", "text")->SetNotNull(true);
         // A key added to this list belongs to the table and is written after the columns, unlike
         // SetPrimaryKey on a column, which writes the words inside the column definition.
         table->PrimaryKeyColumns().Add(Key("id"));
         return table;
     },
     "CREATE TABLE [n](\n  [id] integer, \n  [name] text NOT NULL, \n  PRIMARY KEY([id]))", nullptr,
     "CREATE TABLE [n](\n    [id] integer, \n    [name] text NOT NULL, \n    PRIMARY KEY([id]))"},
    {"StrictAndWithoutRowid",
     [] {
         auto table = NewTable("n");
         AddColumn(*table, "id", "integer")->SetPrimaryKey(true);
         // When both options are set, STRICT is written first, with a comma before WITHOUT ROWID.
         table->SetStrict(true);
         table->SetWithoutRowid(true);
         return table;
     },
     "CREATE TABLE [n]([id] integer PRIMARY KEY) STRICT, WITHOUT ROWID"},
    {"WithoutRowidAlone",
     [] {
         auto table = NewTable("n");
         AddColumn(*table, "id", "integer")->SetPrimaryKey(true);
         table->SetWithoutRowid(true);
         return table;
     },
     "CREATE TABLE [n]([id] integer PRIMARY KEY) WITHOUT ROWID"},
    {"TempKeepsItsWordAndAnUntypedColumnHasNoBlank",
     [] {
         auto table = NewTable("n");
         // TEMP and TEMPORARY mean the same to SQLite but have separate flags here, so that a
         // statement keeps the word it was written with.
         table->SetTemp(true);
         AddColumn(*table, "a");
         return table;
     },
     "CREATE TEMP TABLE [n]([a])"},
    {"TemporaryKeepsItsWord",
     [] {
         auto table = NewTable("n");
         table->SetTemporary(true);
         AddColumn(*table, "a");
         return table;
     },
     "CREATE TEMPORARY TABLE [n]([a])"},
    {"IfNotExistsWithSchema",
     [] {
         auto table = NewTable("n");
         table->SetIfNotExists(true);
         table->SetDatabaseName(QStringLiteral("main"));
         AddColumn(*table, "a");
         return table;
     },
     "CREATE TABLE IF NOT EXISTS [main].[n]([a])"},
    {"TableKeyWithAutoincrement",
     [] {
         auto table = NewTable("n");
         AddColumn(*table, "id", "integer");
         table->PrimaryKeyColumns().Add(Key("id"));
         // On a table key the word goes inside the parentheses, after the column. The key also
         // starts a new line here although the only column stayed on the first one.
         table->SetPrimaryKeyAutoincrement(true);
         return table;
     },
     "CREATE TABLE [n]([id] integer, \n  PRIMARY KEY([id] AUTOINCREMENT))", nullptr,
     "CREATE TABLE [n]([id] integer, \n    PRIMARY KEY([id] AUTOINCREMENT))"},
    {"NamedTableKeyWithDirectionAndConflictClause",
     [] {
         auto table = NewTable("n");
         AddColumn(*table, "a", "integer");
         AddColumn(*table, "b", "text");
         table->PrimaryKeyColumns().Add(Key("a"));
         // The arguments are column, collation and direction. The empty collation is left out, and
         // desc is written as DESC here, while the direction of a column's own PRIMARY KEY keeps
         // its letter case.
         table->PrimaryKeyColumns().Add(Key("b", "", "desc"));
         table->SetPrimaryKeyConstraintName(QStringLiteral("pk"));
         table->SetPrimaryKeyConflictClause(QStringLiteral("rollback"));
         return table;
     },
     "CREATE TABLE [n](\n  [a] integer, \n  [b] text, \n  CONSTRAINT [pk] PRIMARY KEY([a], [b] DESC) ON CONFLICT ROLLBACK)",
     nullptr,
     "CREATE TABLE [n](\n    [a] integer, \n    [b] text, \n    CONSTRAINT [pk] PRIMARY KEY([a], [b] DESC) ON CONFLICT ROLLBACK)"},
    {"TableConstraintsComeOutByKind",
     [] {
         auto table = NewTable("n");
         AddColumn(*table, "a", "integer");
         AddColumn(*table, "b", "text");
         // Added as unique, check, foreign key, but written as foreign key, check, unique. The
         // node keeps a list for each kind, so the order between kinds is not preserved.
         table->UniqueConstraints().Add(UniqueOn(Key("b")));
         table->CheckConstraints().Add(Check("b <> ''"));
         table->ForeignKeys().Add(ForeignKey("a", References("t2", "a")));
         return table;
     },
     "CREATE TABLE [n](\n  [a] integer, \n  [b] text, \n  FOREIGN KEY([a]) REFERENCES [t2]([a]), \n  CHECK([b] <> ''), "
     "\n  UNIQUE([b]))",
     nullptr,
     "CREATE TABLE [n](\n    [a] integer, \n    [b] text, \n    FOREIGN KEY([a]) REFERENCES [t2]([a]), \n    "
     "CHECK([b] <> ''), \n    UNIQUE([b]))"},
    {"NamedTableConstraintsWithConflictClauses",
     [] {
         auto table = NewTable("n");
         AddColumn(*table, "a", "integer");
         AddColumn(*table, "b", "text");
         auto check = Check("a > 0", "ck");
         // The conflict clause is stored as a bare word; the writer adds ON CONFLICT and capitals,
         // so fail becomes ON CONFLICT FAIL.
         check->SetConflictClause(QStringLiteral("fail"));
         table->CheckConstraints().Add(std::move(check));
         // In a key column the collation is bracketed, COLLATE [nocase], whereas a column's own
         // COLLATE further below is written without brackets.
         table->UniqueConstraints().Add(UniqueOn(Key("b", "nocase"), "uq", "ignore"));
         table->ForeignKeys().Add(ForeignKey("a", References("t2", "a"), "fk"));
         return table;
     },
     "CREATE TABLE [n](\n  [a] integer, \n  [b] text, \n  CONSTRAINT [fk] FOREIGN KEY([a]) REFERENCES [t2]([a]), "
     "\n  CONSTRAINT [ck] CHECK([a] > 0) ON CONFLICT FAIL, \n  CONSTRAINT [uq] UNIQUE([b] COLLATE [nocase]) ON "
     "CONFLICT IGNORE)",
     nullptr,
     "CREATE TABLE [n](\n    [a] integer, \n    [b] text, \n    CONSTRAINT [fk] FOREIGN KEY([a]) REFERENCES "
     "[t2]([a]), \n    CONSTRAINT [ck] CHECK([a] > 0) ON CONFLICT FAIL, \n    CONSTRAINT [uq] UNIQUE([b] COLLATE "
     "[nocase]) ON CONFLICT IGNORE)"},
    {"ColumnConstraintsInTheirFixedOrder",
     [] {
         auto table = NewTable("n");
         auto *qty = AddColumn(*table, "qty", "integer");
         // The setters are called in the reverse of the written order. The text must still read
         // NOT NULL, DEFAULT, CHECK, so the order comes from the writer and not from the calls.
         qty->CheckConstraints().Add(Check("qty >= 0"));
         qty->SetDefaultValue(QStringLiteral("0"));
         qty->SetNotNull(true);
         return table;
     },
     "CREATE TABLE [n]([qty] integer NOT NULL DEFAULT 0 CHECK([qty] >= 0))"},
    // The direction after PRIMARY KEY is written as it was stored.
    {"EveryColumnConstraintNamed",
     [] {
         auto table = NewTable("n");
         auto *id = AddColumn(*table, "id", "integer");
         id->SetPrimaryKey(true);
         // A constraint name belongs to the one constraint that follows it, so each kind has its
         // own name setter and repeats the CONSTRAINT word in the text.
         id->SetPrimaryKeyConstraintName(QStringLiteral("pk"));
         id->SetPrimaryKeyOrderDir(QStringLiteral("desc"));
         id->SetPrimaryKeyConflictClause(QStringLiteral("replace"));
         auto *code = AddColumn(*table, "code", "text");
         code->SetNotNull(true);
         code->SetNotNullConstraintName(QStringLiteral("nn"));
         code->SetNotNullConflictClause(QStringLiteral("abort"));
         code->SetUnique(true);
         code->SetUniqueConstraintName(QStringLiteral("uq"));
         code->SetUniqueConflictClause(QStringLiteral("ignore"));
         code->SetDefaultValue(QStringLiteral("'a'"));
         code->SetDefaultConstraintName(QStringLiteral("df"));
         code->SetCollateValue(QStringLiteral("nocase"));
         code->SetCollateConstraintName(QStringLiteral("co"));
         return table;
     },
     "CREATE TABLE [n](\n  [id] integer CONSTRAINT [pk] PRIMARY KEY desc ON CONFLICT REPLACE, \n  [code] text "
     "CONSTRAINT [nn] NOT NULL ON CONFLICT ABORT CONSTRAINT [uq] UNIQUE ON CONFLICT IGNORE CONSTRAINT [df] DEFAULT "
     "'a' CONSTRAINT [co] COLLATE nocase)",
     nullptr,
     "CREATE TABLE [n](\n    [id] integer CONSTRAINT [pk] PRIMARY KEY desc ON CONFLICT REPLACE, \n    [code] text "
     "CONSTRAINT [nn] NOT NULL ON CONFLICT ABORT CONSTRAINT [uq] UNIQUE ON CONFLICT IGNORE CONSTRAINT [df] DEFAULT "
     "'a' CONSTRAINT [co] COLLATE nocase)"},
    {"GeneratedColumns",
     [] {
         auto table = NewTable("n");
         AddColumn(*table, "a", "integer");
         auto *stored = AddColumn(*table, "g", "integer");
         // The expression is stored as SQL text, hence the brackets typed here; the writer adds
         // just the surrounding parentheses and GENERATED ALWAYS AS.
         stored->SetGeneratedExpr(QStringLiteral("[a] * 2"));
         stored->SetGeneratedStorage(QStringLiteral("stored"));
         stored->SetGeneratedConstraintName(QStringLiteral("gc"));
         // No storage word is set, so none is written, and SQLite then treats the column as
         // VIRTUAL.
         AddColumn(*table, "h")->SetGeneratedExpr(QStringLiteral("[a] + 1"));
         return table;
     },
     "CREATE TABLE [n](\n  [a] integer, \n  [g] integer CONSTRAINT [gc] GENERATED ALWAYS AS ([a] * 2) STORED, \n  "
     "[h] GENERATED ALWAYS AS ([a] + 1))",
     nullptr,
     "CREATE TABLE [n](\n    [a] integer, \n    [g] integer CONSTRAINT [gc] GENERATED ALWAYS AS ([a] * 2) STORED, "
     "\n    [h] GENERATED ALWAYS AS ([a] + 1))"},
    {"ColumnReferencesWithRulesInFixedOrderThenChecks",
     [] {
         auto table = NewTable("n");
         auto *p = AddColumn(*table, "p", "integer");
         // The check is added before the reference but is written after it: a column's foreign
         // keys come first.
         p->CheckConstraints().Add(Check("p > 0", "ck"));
         auto clause = References("t2", "a");
         // The update rule is processed before the delete rule, yet ON DELETE is written first.
         // Actions are stored by kind and come out in capitals, set null as SET NULL.
         clause->ProcessRule({fkwOnUpdate, QStringLiteral("set null"), {}});
         clause->ProcessRule({fkwOnDelete, QStringLiteral("cascade"), {}});
         // A MATCH name travels in the third field of a rule, here with neither a delete nor an
         // update action.
         clause->ProcessRule({fkwUnknown, {}, QStringLiteral("simple")});
         clause->SetDeferrable(QStringLiteral("deferrable"));
         clause->SetInitially(QStringLiteral("deferred"));
         auto reference = std::make_unique<TForeignKeyColumnConstraint>(QStringLiteral("fk"));
         // The clause is moved into the constraint after its rules and deferral are set, and must
         // not be touched through the old pointer from here on.
         reference->SetForeignKeyClause(std::move(clause));
         p->ForeignKeys().Add(std::move(reference));
         return table;
     },
     "CREATE TABLE [n]([p] integer CONSTRAINT [fk] REFERENCES [t2]([a]) ON DELETE CASCADE ON UPDATE SET NULL MATCH "
     "SIMPLE DEFERRABLE INITIALLY DEFERRED CONSTRAINT [ck] CHECK([p] > 0))"},
    {"DefaultsParenthesizedOnlyWhereNeeded",
     [] {
         auto table = NewTable("n");
         // A bool argument writes the words TRUE or FALSE; a string argument is taken as SQL text.
         AddColumn(*table, "a")->SetDefaultValue(true);
         AddColumn(*table, "b")->SetDefaultValue(false);
         // An expression gets parentheses because SQLite's DEFAULT takes a bare literal or signed
         // number but not an operator. The next column already has them and must not get a second
         // pair.
         AddColumn(*table, "c")->SetDefaultValue(QStringLiteral("1 + 2"));
         AddColumn(*table, "d")->SetDefaultValue(QStringLiteral("(1 + 2)"));
         AddColumn(*table, "e")->SetDefaultValue(QStringLiteral("'x'"));
         AddColumn(*table, "f")->SetDefaultValue(QStringLiteral("-1"));
         // A null string means that there is no default, so the column is written as [g] alone.
         AddColumn(*table, "g")->SetDefaultValue(QString());
         AddColumn(*table, "h")->SetDefaultValue(QStringLiteral("current_timestamp"));
         // Without parentheses SQLite would read this as DEFAULT 5 followed by a separate NOT NULL
         // constraint, which changes the column. As (5 not null) it remains a single default
         // expression.
         AddColumn(*table, "i")->SetDefaultValue(QStringLiteral("5 not null"));
         return table;
     },
     "CREATE TABLE [n](\n  [a] DEFAULT TRUE, \n  [b] DEFAULT FALSE, \n  [c] DEFAULT (1 + 2), \n  [d] DEFAULT (1 + 2), "
     "\n  [e] DEFAULT 'x', \n  [f] DEFAULT -1, \n  [g], \n  [h] DEFAULT current_timestamp, \n  [i] DEFAULT (5 not null))",
     nullptr,
     "CREATE TABLE [n](\n    [a] DEFAULT TRUE, \n    [b] DEFAULT FALSE, \n    [c] DEFAULT (1 + 2), \n    [d] DEFAULT "
     "(1 + 2), \n    [e] DEFAULT 'x', \n    [f] DEFAULT -1, \n    [g], \n    [h] DEFAULT current_timestamp, \n    [i] "
     "DEFAULT (5 not null))"},
    // Type words keep their letter case; only a word that is not a plain name is quoted.
    {"TypeNamesAsWritten",
     [] {
         auto table = NewTable("n");
         AddColumn(*table, "a", "double precision");
         AddColumn(*table, "b", "VARCHAR(100)");
         AddColumn(*table, "c", "DECIMAL(10, 2)");
         AddColumn(*table, "d", "UNSIGNED BIG INT");
         // The hyphen makes this no plain name, so it is bracketed as one word. The four texts of
         // this case combine upper- or lower-case keywords with an indentation of two or four, and
         // the type words are the same in all four.
         AddColumn(*table, "e", "my-type");
         return table;
     },
     "CREATE TABLE [n](\n  [a] double precision, \n  [b] VARCHAR(100), \n  [c] DECIMAL(10, 2), \n  [d] UNSIGNED BIG "
     "INT, \n  [e] [my-type])",
     "create table [n](\n  [a] double precision, \n  [b] VARCHAR(100), \n  [c] DECIMAL(10, 2), \n  [d] UNSIGNED BIG "
     "INT, \n  [e] [my-type])",
     "CREATE TABLE [n](\n    [a] double precision, \n    [b] VARCHAR(100), \n    [c] DECIMAL(10, 2), \n    [d] "
     "UNSIGNED BIG INT, \n    [e] [my-type])",
     "create table [n](\n    [a] double precision, \n    [b] VARCHAR(100), \n    [c] DECIMAL(10, 2), \n    [d] "
     "UNSIGNED BIG INT, \n    [e] [my-type])"},
    {"NullAndNotNullTogetherWriteNull",
     [] {
         auto table = NewTable("n");
         auto *a = AddColumn(*table, "a");
         // Contradictory flags do not produce both constraints: NULL wins over NOT NULL, whatever
         // the order of the calls.
         a->SetNull(true);
         a->SetNotNull(true);
         return table;
     },
     "CREATE TABLE [n]([a] NULL)"},
    {"AsSelectWritesNothingElse",
     [] {
         auto table = NewTable("n");
         // The column remains in the node but is not written, since CREATE TABLE ... AS SELECT
         // takes its columns from the query.
         AddColumn(*table, "ignored");
         table->SetAsSelectStmt(Select(Core({QStringLiteral("a")}, From(Table(QStringLiteral("t"))))));
         return table;
     },
     "CREATE TABLE [n] AS SELECT [a]\nFROM   [t]"},
    {"NoColumnsWriteEmptyParentheses", [] { return NewTable("n"); }, "CREATE TABLE [n]()", nullptr, nullptr,
     nullptr, TCheck::None},
};

SQLCLASSES_GOLDEN_SUITE(SQLClassesCreateTableGoldenTest, CreateTableCases);

const TGoldenCase AlterTableCases[] = {
    {"RenameTable",
     [] {
         auto alter = Alter("t");
         alter->SetDatabaseName(QStringLiteral("main"));
         // One flag covers both kinds of renaming: with a new table name set the table is renamed,
         // and with old and new column names, as in the next cases, a column is.
         alter->SetIsRename(true);
         alter->SetNewTableName(QStringLiteral("x"));
         return alter;
     },
     "ALTER TABLE [main].[t] RENAME TO [x]"},
    {"RenameColumn",
     [] {
         auto alter = Alter("t");
         alter->SetIsRename(true);
         alter->SetUseColumn(true);
         alter->SetOldColumnName(QStringLiteral("b"));
         alter->SetNewColumnName(QStringLiteral("b2"));
         return alter;
     },
     "ALTER TABLE [t] RENAME COLUMN [b] TO [b2]"},
    {"RenameColumnWithoutTheWord",
     [] {
         // Leaving out SetUseColumn drops just the optional word COLUMN; the statement still
         // renames the column.
         auto alter = Alter("t");
         alter->SetIsRename(true);
         alter->SetOldColumnName(QStringLiteral("b"));
         alter->SetNewColumnName(QStringLiteral("b2"));
         return alter;
     },
     "ALTER TABLE [t] RENAME [b] TO [b2]"},
    {"AddColumn",
     [] {
         auto alter = Alter("t");
         alter->SetIsAddColumn(true);
         alter->SetUseColumn(true);
         // The column is built on its own with its constraints and then moved into the statement,
         // which writes it in the same form as in CREATE TABLE.
         auto column = NewColumn("z", "integer");
         column->SetNotNull(true);
         column->SetDefaultValue(QStringLiteral("0"));
         alter->SetColumnDef(std::move(column));
         return alter;
     },
     "ALTER TABLE [t] ADD COLUMN [z] integer NOT NULL DEFAULT 0"},
    {"AddWithoutAColumnWritesOnlyTheTable",
     [] {
         auto alter = Alter("t");
         // The flag without a column definition writes no ADD either; the text ends after the
         // table name and is not a complete statement, so SQLite does not check it.
         alter->SetIsAddColumn(true);
         return alter;
     },
     "ALTER TABLE [t]", nullptr, nullptr, nullptr, TCheck::None},
    {"DropColumnQuotesTheName", [] { return DropColumn("t", QStringLiteral("b")); },
     "ALTER TABLE [t] DROP COLUMN [b]"},
    {"DropWithoutTheWord",
     [] {
         auto alter = DropColumn("t", QStringLiteral("c"));
         // Switches off what DropColumn set, to show that the word COLUMN is optional here too.
         alter->SetUseColumn(false);
         return alter;
     },
     "ALTER TABLE [t] DROP [c]"},
    {"FirstFormThatAppliesWins",
     [] {
         auto alter = DropColumn("t", QStringLiteral("b"));
         // Both DROP forms are flagged now. The writer produces one action per statement, and
         // dropping the column comes before dropping the constraint.
         alter->SetIsDropConstraint(true);
         alter->SetConstraintName(QStringLiteral("ck"));
         return alter;
     },
     "ALTER TABLE [t] DROP COLUMN [b]"},
    // The constraint forms are unknown to the SQLite library that the tests run on.
    {"AddCheckConstraint",
     [] {
         auto alter = Alter("t");
         alter->SetIsAddConstraint(true);
         // The check brings its own name, so CONSTRAINT [ck] comes from the constraint node and
         // not from a name on the ALTER statement.
         alter->SetAddCheckConstraint(Check("a > 0", "ck"));
         return alter;
     },
     "ALTER TABLE [t] ADD CONSTRAINT [ck] CHECK([a] > 0)", nullptr, nullptr, nullptr, TCheck::None},
    {"DropConstraint",
     [] {
         auto alter = Alter("t");
         alter->SetIsDropConstraint(true);
         alter->SetConstraintName(QStringLiteral("ck"));
         return alter;
     },
     "ALTER TABLE [t] DROP CONSTRAINT [ck]", nullptr, nullptr, nullptr, TCheck::None},
    {"SetNotNullWithConflictClause",
     [] {
         auto alter = Alter("t");
         alter->SetIsSetNotNull(true);
         alter->SetUseColumn(true);
         alter->SetColumnName(QStringLiteral("a"));
         // Belongs to SET NOT NULL: fail is written after it as ON CONFLICT FAIL.
         alter->SetNotNullConflictClause(QStringLiteral("fail"));
         return alter;
     },
     "ALTER TABLE [t] ALTER COLUMN [a] SET NOT NULL ON CONFLICT FAIL", nullptr, nullptr, nullptr, TCheck::None},
    {"DropNotNull",
     [] {
         auto alter = Alter("t");
         alter->SetIsDropNotNull(true);
         // Without SetUseColumn the text says ALTER [a], not ALTER COLUMN [a]; the same flag
         // governs the word here as in the other column forms.
         alter->SetColumnName(QStringLiteral("a"));
         return alter;
     },
     "ALTER TABLE [t] ALTER [a] DROP NOT NULL", nullptr, nullptr, nullptr, TCheck::None},
};

SQLCLASSES_GOLDEN_SUITE(SQLClassesAlterTableGoldenTest, AlterTableCases);

// ---------------------------------------------------------------------------------------
// A later rule of a kind replaces the earlier one.

TEST(SQLClassesForeignKeyClauseTest, LaterRuleOfAKindReplacesTheEarlier)
{
    TForeignKeyClause clause;
    clause.ProcessRule({fkwOnDelete, QStringLiteral("CASCADE"), {}});
    clause.ProcessRule({fkwOnDelete, QStringLiteral("SET NULL"), {}});
    // One rule can carry an action and a MATCH name together, and both are stored.
    clause.ProcessRule({fkwOnUpdate, QStringLiteral("RESTRICT"), QStringLiteral("FULL")});
    // An unknown kind has no place for its action, so "ignored" is dropped. The rule's empty MATCH
    // name does not clear the earlier one either, which is why FULL is still expected below.
    clause.ProcessRule({fkwUnknown, QStringLiteral("ignored"), {}});
    EXPECT_EQ(clause.OnDeleteAction(), QStringLiteral("SET NULL"));
    EXPECT_EQ(clause.OnUpdateAction(), QStringLiteral("RESTRICT"));
    EXPECT_EQ(clause.MatchIdentifier(), QStringLiteral("FULL"));
}

// ---------------------------------------------------------------------------------------
// What SQLite makes of a generated table matches what the node describes.

struct TSchemaCase
{
    const char *Name;
    // Makes a new node for the test. It returns the node rather than text because the test also
    // reads the table name from it.
    std::function<std::unique_ptr<TCreateTableStmt>()> Build;
    const char *Schema;
    // name|type|notnull|default|pk|hidden, one row per column in order
    const char *Columns;
    // name|unique|origin of each index, and index name, column|desc|collation of its keys
    const char *Indexes;
    // Written as the index name, a blank, then the column fields: "sqlite_autoindex_child_1
    // pos|1|BINARY" is a descending key column with the default collation.
    const char *IndexKeys;
    // from|table|to|on update|on delete, by child column
    const char *ForeignKeys;
    // without rowid|strict
    const char *Shape;
};

// Makes GoogleTest name the case in its messages instead of dumping the pointers in the struct.
void PrintTo(const TSchemaCase &Case, std::ostream *os)
{
    *os << Case.Name;
}

// Covers the column-level features: an autoincrement key, a collated unique column, literal and
// computed defaults, both kinds of generated column and a check. The expected strings in the
// schema cases list these columns in this order, so adding or moving one means updating them.
std::unique_ptr<TCreateTableStmt> ParentTable()
{
    auto table = NewTable("parent");
    auto *id = AddColumn(*table, "id", "INTEGER");
    id->SetPrimaryKey(true);
    id->SetPrimaryKeyAutoincrement(true);
    auto *code = AddColumn(*table, "code", "TEXT");
    code->SetNotNull(true);
    code->SetUnique(true);
    code->SetCollateValue(QStringLiteral("NOCASE"));
    AddColumn(*table, "price", "DECIMAL(10, 2)")->SetDefaultValue(QStringLiteral("0"));
    AddColumn(*table, "flag", "BOOLEAN")->SetDefaultValue(true);
    auto *total = AddColumn(*table, "total");
    // A stored generated column is reported with hidden 3; label below has no storage word, is
    // virtual and is reported with 2.
    total->SetGeneratedExpr(QStringLiteral("[price] * 2"));
    total->SetGeneratedStorage(QStringLiteral("STORED"));
    AddColumn(*table, "label", "TEXT")->SetGeneratedExpr(QStringLiteral("upper([code])"));
    auto *rank = AddColumn(*table, "rank", "INTEGER");
    // Written as DEFAULT (1 + 2), but SQLite reports the default without the outer parentheses, so
    // the expected row says 1 + 2.
    rank->SetDefaultValue(QStringLiteral("1 + 2"));
    rank->CheckConstraints().Add(Check("rank > 0"));
    // How the schema reports the default (5 NOT NULL).
    AddColumn(*table, "spare")->SetDefaultValue(QStringLiteral("5 NOT NULL"));
    return table;
}

// Covers the table-level features: a two-column key with a descending part, a foreign key of each
// form, a two-column unique constraint and WITHOUT ROWID. It refers to parent, whose id column has
// to keep its name.
std::unique_ptr<TCreateTableStmt> ChildTable()
{
    auto table = NewTable("child");
    auto *parentId = AddColumn(*table, "parent_id", "INTEGER");
    parentId->SetNotNull(true);
    auto reference = std::make_unique<TForeignKeyColumnConstraint>();
    auto clause = References("parent", "id");
    // The actions are set directly here instead of through ProcessRule, which the golden cases
    // use.
    clause->SetOnDeleteAction(QStringLiteral("CASCADE"));
    clause->SetOnUpdateAction(QStringLiteral("SET NULL"));
    reference->SetForeignKeyClause(std::move(clause));
    parentId->ForeignKeys().Add(std::move(reference));
    AddColumn(*table, "pos", "INTEGER");
    AddColumn(*table, "tag", "TEXT");
    AddColumn(*table, "other", "INTEGER");
    table->PrimaryKeyColumns().Add(Key("parent_id"));
    // Never marked NOT NULL, pos is still reported with notnull 1, because SQLite enforces that on
    // the key columns of a WITHOUT ROWID table.
    table->PrimaryKeyColumns().Add(Key("pos", "", "DESC"));
    auto otherClause = References("parent", "id");
    otherClause->SetOnDeleteAction(QStringLiteral("SET DEFAULT"));
    otherClause->SetDeferrable(QStringLiteral("DEFERRABLE"));
    otherClause->SetInitially(QStringLiteral("DEFERRED"));
    table->ForeignKeys().Add(ForeignKey("other", std::move(otherClause), "fk_other"));
    table->CheckConstraints().Add(Check("pos >= 0"));
    auto unique = UniqueOn(Key("tag", "NOCASE"));
    // The second key column has to be added before the constraint is moved into the table on the
    // next line.
    unique->Columns().Add(Key("pos"));
    table->UniqueConstraints().Add(std::move(unique));
    table->SetWithoutRowid(true);
    return table;
}

// The flag selects between two cases with the same columns and keys. They differ in the Shape
// result alone, 0|1 against 1|1.
std::unique_ptr<TCreateTableStmt> StrictTable(bool WithoutRowid)
{
    auto table = NewTable("s");
    auto *key = AddColumn(*table, "k", "TEXT");
    key->SetPrimaryKey(true);
    key->SetPrimaryKeyConflictClause(QStringLiteral("REPLACE"));
    AddColumn(*table, "data", "BLOB")->SetNotNull(true);
    AddColumn(*table, "anything", "ANY");
    table->SetStrict(true);
    table->SetWithoutRowid(WithoutRowid);
    return table;
}

// Puts a unique column constraint and a collated table key in one table to show how SQLite numbers
// their automatic indexes, and checks that the collation of the key reaches the index.
std::unique_ptr<TCreateTableStmt> TempTable()
{
    auto table = NewTable("scratch");
    table->SetTemp(true);
    AddColumn(*table, "a", "TEXT")->SetDefaultValue(QStringLiteral("'x'"));
    AddColumn(*table, "b")->SetDefaultValue(QStringLiteral("-1.5"));
    auto *c = AddColumn(*table, "c", "INT");
    c->SetUnique(true);
    c->SetUniqueConflictClause(QStringLiteral("IGNORE"));
    table->PrimaryKeyColumns().Add(Key("a", "NOCASE"));
    return table;
}

// In a column row a minus sign means no default: "rank|INTEGER|0|1 + 2|0|0" is a nullable INTEGER
// with default 1 + 2, outside the key and not hidden. The parent table lists one index, for code,
// because an INTEGER PRIMARY KEY is the rowid itself and needs none. An empty string means that
// the query should return no rows.
const TSchemaCase SchemaCases[] = {
    {"ColumnsDefaultsGeneratedAndUnique", ParentTable, "main",
     "id|INTEGER|0|-|1|0; code|TEXT|1|-|0|0; price|DECIMAL(10, 2)|0|0|0|0; flag|BOOLEAN|0|TRUE|0|0; "
     "total||0|-|0|3; label|TEXT|0|-|0|2; rank|INTEGER|0|1 + 2|0|0; spare||0|5 NOT NULL|0|0",
     "sqlite_autoindex_parent_1|1|u", "sqlite_autoindex_parent_1 code|0|NOCASE", "", "0|0"},
    {"CompositeKeyForeignKeysWithoutRowid", ChildTable, "main",
     "parent_id|INTEGER|1|-|1|0; pos|INTEGER|1|-|2|0; tag|TEXT|0|-|0|0; other|INTEGER|0|-|0|0",
     "sqlite_autoindex_child_1|1|pk; sqlite_autoindex_child_2|1|u",
     "sqlite_autoindex_child_1 parent_id|0|BINARY; sqlite_autoindex_child_1 pos|1|BINARY; "
     "sqlite_autoindex_child_2 tag|0|NOCASE; sqlite_autoindex_child_2 pos|0|BINARY",
     "other|parent|id|NO ACTION|SET DEFAULT; parent_id|parent|id|SET NULL|CASCADE", "1|0"},
    // A STRICT table's key columns are NOT NULL, as in a WITHOUT ROWID table.
    {"Strict", [] { return StrictTable(false); }, "main", "k|TEXT|1|-|1|0; data|BLOB|1|-|0|0; anything|ANY|0|-|0|0",
     "sqlite_autoindex_s_1|1|pk", "sqlite_autoindex_s_1 k|0|BINARY", "", "0|1"},
    {"StrictWithoutRowid", [] { return StrictTable(true); }, "main",
     "k|TEXT|1|-|1|0; data|BLOB|1|-|0|0; anything|ANY|0|-|0|0", "sqlite_autoindex_s_1|1|pk",
     "sqlite_autoindex_s_1 k|0|BINARY", "", "1|1"},
    {"TempTableKeyWithCollation", TempTable, "temp", "a|TEXT|0|'x'|1|0; b||0|-1.5|0|0; c|INT|0|-|0|0",
     // The column constraints come first in the text, and SQLite numbers the indexes so.
     "sqlite_autoindex_scratch_1|1|u; sqlite_autoindex_scratch_2|1|pk",
     "sqlite_autoindex_scratch_1 c|0|BINARY; sqlite_autoindex_scratch_2 a|0|NOCASE", "", "0|0"},
};

// The rows of a query of one text column, joined by "; ".
QString JoinedRows(const TTestDatabase &Database, const QString &SQL)
{
    QString error;
    QStringList rows;
    for (const auto &row : Database.Rows(SQL, &error))
        rows << row[0].mid(2); // past the storage-class tag
    // This failure does not stop the caller, which still gets the joined rows; without the check a
    // failed query would look like an empty result and match an expected empty string.
    EXPECT_EQ(error, QString()) << SQL.toStdString();
    return rows.join(QStringLiteral("; "));
}

class SQLClassesCreateTableSchemaTest : public testing::TestWithParam<TSchemaCase>
{};

// Runs the written table and then compares five views of it with the case: columns, indexes, index
// keys, foreign keys and shape. Names in the expected strings depend on SQLite's own naming of
// automatic indexes.
TEST_P(SQLClassesCreateTableSchemaTest, SQLiteReadsTheTableTheNodeDescribes)
{
    const TSchemaCase &c = GetParam();
    TTestDatabase database{QString()};
    const std::unique_ptr<TCreateTableStmt> node = c.Build();
    const QString sql = node->Text();
    QString error;
    database.Rows(sql, &error);
    // Stops the case here, since the queries below would just report a missing table.
    ASSERT_EQ(error, QString()) << sql.toStdString();

    const QString table = node->TableName();
    const QString args = QStringLiteral("'%1', '%2'").arg(table, QString::fromUtf8(c.Schema));
    // table_xinfo is used because table_info leaves out generated columns. The ifnull is needed
    // since joining a NULL default with || would make the whole row NULL.
    EXPECT_EQ(JoinedRows(database, QStringLiteral("SELECT name || '|' || type || '|' || \"notnull\" || '|' || "
                                                  "ifnull(dflt_value, '-') || '|' || pk || '|' || hidden "
                                                  "FROM pragma_table_xinfo(%1) ORDER BY cid")
                                       .arg(args)),
              QString::fromUtf8(c.Columns))
        << sql.toStdString();
    // Sorted by name, so the expected string does not depend on the order in which SQLite lists
    // the indexes.
    EXPECT_EQ(JoinedRows(database, QStringLiteral("SELECT name || '|' || \"unique\" || '|' || origin "
                                                  "FROM pragma_index_list(%1) ORDER BY name")
                                       .arg(args)),
              QString::fromUtf8(c.Indexes));
    // Takes each index found on the table and lists its columns. index_xinfo also returns columns
    // that an index merely carries along, such as the rowid, and WHERE ix.key filters those out.
    EXPECT_EQ(JoinedRows(database, QStringLiteral("SELECT il.name || ' ' || ix.name || '|' || ix.desc || '|' || "
                                                  "ix.coll FROM pragma_index_list(%1) AS il, "
                                                  "pragma_index_xinfo(il.name, '%2') AS ix "
                                                  "WHERE ix.key ORDER BY il.name, ix.seqno")
                                       .arg(args, QString::fromUtf8(c.Schema))),
              QString::fromUtf8(c.IndexKeys));
    EXPECT_EQ(JoinedRows(database, QStringLiteral("SELECT \"from\" || '|' || \"table\" || '|' || \"to\" || '|' || "
                                                  "on_update || '|' || on_delete "
                                                  "FROM pragma_foreign_key_list(%1) ORDER BY \"from\"")
                                       .arg(args)),
              QString::fromUtf8(c.ForeignKeys));
    // table_list covers the schemas together, so the schema filter makes sure that the table was
    // made where the case expects it.
    EXPECT_EQ(JoinedRows(database, QStringLiteral("SELECT wr || '|' || strict FROM pragma_table_list('%1') "
                                                  "WHERE schema = '%2'")
                                       .arg(table, QString::fromUtf8(c.Schema))),
              QString::fromUtf8(c.Shape));
}

// The empty prefix leaves the suite name alone, and the case name becomes the test's suffix, so
// names must be unique and limited to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(, SQLClassesCreateTableSchemaTest, testing::ValuesIn(SchemaCases),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// The checks, which no pragma lists, hold: a row that breaks one is refused.
TEST(SQLClassesCreateTableEffectTest, ChecksAndAutoincrementTakeEffect)
{
    TTestDatabase database{QString()};
    QString error;
    database.Rows(ParentTable()->Text(), &error);
    ASSERT_EQ(error, QString());
    database.Rows(ChildTable()->Text(), &error);
    ASSERT_EQ(error, QString());
    // The rank of 0 breaks rank > 0. The row is refused as a whole, which leaves code 'a' free for
    // the later insert in spite of the unique constraint.
    database.Rows(QStringLiteral("INSERT INTO parent(code, rank) VALUES ('a', 0)"), &error);
    EXPECT_TRUE(error.contains(QStringLiteral("CHECK constraint failed"))) << error.toStdString();
    // Here pos is the offending value: -1 breaks the table-level check pos >= 0.
    database.Rows(QStringLiteral("INSERT INTO child(parent_id, pos, tag) VALUES (1, -1, 'x')"), &error);
    EXPECT_TRUE(error.contains(QStringLiteral("CHECK constraint failed"))) << error.toStdString();
    // With rank left out its default applies, and 1 + 2 gives 3, which passes the check; this also
    // shows that the default works as an expression.
    database.Rows(QStringLiteral("INSERT INTO parent(code) VALUES ('a')"), &error);
    EXPECT_EQ(error, QString());
    // SQLite records the last id here just for AUTOINCREMENT tables. A seq of 1 shows that the
    // refused insert used up no id.
    EXPECT_EQ(JoinedRows(database, QStringLiteral("SELECT name || '|' || seq FROM sqlite_sequence")),
              QStringLiteral("parent|1"));
}

// ---------------------------------------------------------------------------------------
// The name DROP COLUMN drops is a name like any other: one with a blank, a keyword, or
// SQL in it drops that column and does nothing else.

TEST(SQLClassesAlterTableTest, DropColumnDropsExactlyTheNamedColumn)
{
    // The second table is a witness: it has to be there still after a column with its DROP
    // statement in the name has been dropped.
    TTestDatabase database(QStringLiteral(
        "CREATE TABLE d(id, \"my col\", \"order\", \"b; DROP TABLE keep\"); CREATE TABLE keep(x);"));
    for (const QString &column : {QStringLiteral("my col"), QStringLiteral("order"),
                                  QStringLiteral("b; DROP TABLE keep")}) {
        const QString sql = DropColumn("d", column)->Text();
        char *error = nullptr;
        // sqlite3_exec runs the whole text, whereas preparing it would compile the first statement
        // alone. If the name were written without quotes, a second statement in it would run and
        // the check on keep would notice.
        EXPECT_EQ(sqlite3_exec(database.Handle(), sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK)
            << sql.toStdString() << ": " << (error ? error : "");
        // The message is allocated by SQLite and has to be released this way; on success the
        // pointer is null and the call does nothing.
        sqlite3_free(error);
    }
    // With three of the four columns gone, id must be the one left, so a wrong column dropped
    // shows up as well.
    EXPECT_EQ(JoinedRows(database, QStringLiteral("SELECT name FROM pragma_table_xinfo('d')")), QStringLiteral("id"));
    EXPECT_EQ(JoinedRows(database, QStringLiteral("SELECT name FROM sqlite_schema WHERE name = 'keep'")),
              QStringLiteral("keep"));
}

// SQLite keeps a temporary table or view in temp and refuses any other schema on its
// name, so one read with such a schema must come back without it; temp itself it takes.
TEST(SQLClassesTemporaryObjectTest, WrittenBackTheyAreMadeInTemp)
{
    struct
    {
        const char *SQL;
        const char *Name;
        // The schema expected after writing back. It differs from the one in the SQL for temporary
        // objects and equals it for the ordinary table and view at the end, which must keep their
        // schema.
        const char *MadeIn;
    } const cases[] = {
        {"CREATE TEMP TABLE main.t1(a)", "t1", "temp"},
        {"CREATE TEMPORARY TABLE aux.t2 AS SELECT 1 AS a", "t2", "temp"},
        {"CREATE TEMP VIEW main.v1 AS SELECT 1 AS a", "v1", "temp"},
        {"CREATE TEMPORARY VIEW IF NOT EXISTS [aux].v2(x) AS SELECT 1", "v2", "temp"},
        {"CREATE TEMP TABLE temp.t3(a)", "t3", "temp"},
        {"CREATE TEMP VIEW \"TEMP\".v3 AS SELECT 1", "v3", "temp"},
        {"CREATE TABLE main.t4(a)", "t4", "main"},
        {"CREATE VIEW aux.v4 AS SELECT 1", "v4", "aux"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.SQL);
        // A new database for each case, so neither objects nor the attached schema carry over.
        SQLiteOracle sqlite(SQLiteOracle::Source::Bundled);
        // The name aux has to exist, or the written CREATE VIEW aux.v4 would fail on an unknown
        // database.
        ASSERT_EQ(sqlite.Exec(QStringLiteral("ATTACH ':memory:' AS aux")), std::nullopt);
        QString error;
        // The statement is parsed rather than built, because the test is about what happens to a
        // schema name that was read from text.
        const std::unique_ptr<TSQLStmt> statement = ParseStatement(QString::fromUtf8(c.SQL), error);
        ASSERT_NE(statement, nullptr) << error.toStdString();
        const QString written = statement->Text();
        // Executing the text is the first half of the check: SQLite would refuse a temporary
        // object that still carried main or aux.
        ASSERT_EQ(sqlite.Exec(written), std::nullopt) << written.toStdString();
        // The second half asks SQLite where the object is. table_list includes views, so the same
        // query serves both kinds.
        const auto schema = sqlite.Query(
            QStringLiteral("SELECT schema FROM pragma_table_list WHERE name = '%1'").arg(QString::fromUtf8(c.Name)));
        ASSERT_TRUE(schema.has_value());
        EXPECT_EQ(schema->Text, QString::fromUtf8(c.MadeIn));
    }
}

} // namespace
