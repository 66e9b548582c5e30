// The text tools of the table redesign, checked against what SQLite itself writes and
// accepts: a column added to a hand-written CREATE text, the quoting put back after
// SQLite's rename rewrite, and the names of the statements built from names only.

#include "SQLClassesTestSupport.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/SQLGen.h"
#include "Data/SQLite3/TinyParser.h"

#include <gtest/gtest.h>

namespace {

using namespace Jorv::SQLite3;
using SQLClassesTest::Exec;
using SQLClassesTest::Lines;
using SQLClassesTest::TTestDatabase;
using SQLClassesTest::Value;

// Sets the identifier quoting for the lifetime of the object and puts the former style back in the
// destructor, also when an ASSERT leaves the test early. The setting is shared, so later tests
// would otherwise see the changed style. It has to be a named local: a temporary would restore the
// style at the end of its own statement.
class SQLGenQuoteStyle
{
public:
    explicit SQLGenQuoteStyle(Jorv::Data::TQuoteChars Chars)
        : FSaved(Jorv::Data::GetIdentifierQuoteChars())
    {
        Jorv::Data::SetIdentifierQuoteChars(Chars);
    }
    ~SQLGenQuoteStyle() { Jorv::Data::SetIdentifierQuoteChars(FSaved); }

private:
    Jorv::Data::TQuoteChars FSaved;
};

// --- The table name of a CREATE TABLE text ----------------------------------------------

struct SQLGenTargetCase
{
    const char *Name;
    const char *SQL;
    const char *Target; // the token's text; null when there is none
};

class SQLGenCreateTarget : public testing::TestWithParam<SQLGenTargetCase>
{};

// The index answered is that of the table name's token, behind a schema if there is one, and -1
// when the text names no table. The token value keeps its quotes, so [t x] is expected with the
// brackets.
TEST_P(SQLGenCreateTarget, NamesTheTableToken)
{
    TTokenizer tokens;
    tokens.SetText(QString::fromUtf8(GetParam().SQL));
    const qsizetype index = tokens.FindCreateTargetIndex();
    if (!GetParam().Target) {
        EXPECT_EQ(index, -1);
        return;
    }
    ASSERT_GE(index, 0);
    EXPECT_EQ(tokens.Tokens(index)->FValue, QString::fromUtf8(GetParam().Target));
}

// A word such as TEMP may stand between CREATE and TABLE, but with A B C in between no target is
// found. Quoting decides what is a keyword: [TABLE] after TABLE is a name, while CREATE "TABLE"
// starts no table statement. A lone if is the table's name when NOT EXISTS does not follow, and
// main. with nothing after the dot gives main itself.
INSTANTIATE_TEST_SUITE_P(
    Texts, SQLGenCreateTarget,
    testing::Values(SQLGenTargetCase{"Plain", "CREATE TABLE t(a)", "t"},
                    SQLGenTargetCase{"LowerCase", "create table t(a)", "t"},
                    SQLGenTargetCase{"TempIfNotExistsSchema", "CREATE TEMP TABLE IF NOT EXISTS main.[t x] (a)", "[t x]"},
                    SQLGenTargetCase{"QuotedSchema", "CREATE TABLE \"aux\".\"t\"(a)", "\"t\""},
                    SQLGenTargetCase{"KeywordAsQuotedName", "CREATE TABLE [TABLE](a)", "[TABLE]"},
                    SQLGenTargetCase{"IfWithoutNotExists", "CREATE TABLE if(a)", "if"},
                    SQLGenTargetCase{"DotAtTheEnd", "CREATE TABLE main.", "main"},
                    SQLGenTargetCase{"QuotedKeywordIsNoKeyword", "CREATE \"TABLE\" t(a)", nullptr},
                    SQLGenTargetCase{"Index", "CREATE INDEX i ON t(a)", nullptr},
                    SQLGenTargetCase{"TableTooFarOn", "CREATE A B C TABLE t(a)", nullptr},
                    SQLGenTargetCase{"NothingAfterTable", "CREATE TABLE", nullptr},
                    SQLGenTargetCase{"NoCreate", "SELECT 1", nullptr}),
    [](const auto &Info) { return std::string(Info.param.Name); });

// --- A new last column in a hand-written layout ------------------------------------------

struct SQLGenInsertCase
{
    const char *Name;
    const char *CreateSQL;
    const char *ColumnDef;
    const char *Expected; // null when the text cannot take the column so
};

class SQLGenInsertColumn : public testing::TestWithParam<SQLGenInsertCase>
{};

TEST_P(SQLGenInsertColumn, KeepsTheLayout)
{
    const SQLGenInsertCase &c = GetParam();
    // Starts with text so that a refusal has to clear it; a call that just returned false would
    // leave stale behind.
    QString newText = QStringLiteral("stale");
    const bool inserted =
        InsertColumnIntoCreateSQL(QString::fromUtf8(c.CreateSQL), QString::fromUtf8(c.ColumnDef), newText);
    if (!c.Expected) {
        EXPECT_FALSE(inserted);
        EXPECT_TRUE(newText.isEmpty());
        return;
    }
    ASSERT_TRUE(inserted);
    EXPECT_EQ(newText, QString::fromUtf8(c.Expected));

    // SQLite reads the new text as the old table with one more column at the end.
    const TTestDatabase db(newText);
    // The lookup relies on each accepted text naming its table t and its new column added. The
    // rows come in table order, so the last one is the new column; Value takes off the type code
    // in front.
    const QStringList columns = Lines(db.Rows(QStringLiteral("SELECT name FROM pragma_table_info('t')")));
    ASSERT_FALSE(columns.isEmpty());
    EXPECT_EQ(Value(columns.last()), QStringLiteral("added"));
}

// The new column copies the line break and indent of the last column, so that column must begin
// its own line: "a INT, b TEXT" on one line is refused. It goes before table constraints, which
// SQLite wants after the columns, and the comma is put right after the previous definition, as in
// "b TEXT,". Commas inside NUMERIC(10, 2), the IN list or 'X,Y' split nothing. A column that
// leaves the text unparsable, like the open CHECK (, is refused too.
INSTANTIATE_TEST_SUITE_P(
    Texts, SQLGenInsertColumn,
    testing::Values(
        SQLGenInsertCase{"OneLine", "CREATE TABLE t (a INT, b TEXT)", "added INT", nullptr},
        SQLGenInsertCase{"TabIndentBeforeConstraintAndParen",
                         "CREATE TABLE t (\n\ta INT,\n\tb TEXT,\n\tPRIMARY KEY (a)\n)", "  added INT  ",
                         "CREATE TABLE t (\n\ta INT,\n\tb TEXT,\n\tadded INT,\n\tPRIMARY KEY (a)\n)"},
        SQLGenInsertCase{"CrLfAndBlanks", "CREATE TABLE t (\r\n  a INT,\r\n  b TEXT\r\n)", "added",
                         "CREATE TABLE t (\r\n  a INT,\r\n  b TEXT,\r\n  added\r\n)"},
        SQLGenInsertCase{"BareCarriageReturn", "CREATE TABLE t (\r a INT\r)", "added",
                         "CREATE TABLE t (\r a INT,\r added\r)"},
        SQLGenInsertCase{"NestedCommasAndComment",
                         "CREATE TABLE IF NOT EXISTS main.t (\n  a NUMERIC(10, 2) CHECK (a IN (1, 2)), -- money\n"
                         "  b TEXT DEFAULT (lower('X,Y'))\n) WITHOUT ROWID",
                         "added INT PRIMARY KEY",
                         "CREATE TABLE IF NOT EXISTS main.t (\n  a NUMERIC(10, 2) CHECK (a IN (1, 2)), -- money\n"
                         "  b TEXT DEFAULT (lower('X,Y')),\n  added INT PRIMARY KEY\n) WITHOUT ROWID"},
        SQLGenInsertCase{"LastColumnAfterTheFirstOnItsLine", "CREATE TABLE t (\n  a INT, b TEXT\n)", "added",
                         nullptr},
        SQLGenInsertCase{"OnlyConstraintsOnTheirLines", "CREATE TABLE t (a INT,\n  CHECK (a > 0)\n)", "added",
                         nullptr},
        SQLGenInsertCase{"ResultDoesNotParse", "CREATE TABLE t (\n  a INT\n)", "added INT CHECK (", nullptr},
        SQLGenInsertCase{"ListNeverCloses", "CREATE TABLE t (\n  a INT,\n  b", "added", nullptr},
        SQLGenInsertCase{"AsSelect", "CREATE TABLE t AS\nSELECT 1 AS a", "added", nullptr},
        SQLGenInsertCase{"VirtualTable", "CREATE VIRTUAL TABLE t USING fts5(\n  a\n)", "added", nullptr},
        SQLGenInsertCase{"EmptyColumn", "CREATE TABLE t (\n  a INT\n)", "  ", nullptr}),
    [](const auto &Info) { return std::string(Info.param.Name); });

// --- Quoting put back after SQLite's rename ---------------------------------------------

struct SQLGenRestoreCase
{
    const char *Name;
    const char *Setup;    // the objects before the rename
    // The ALTER TABLE that SQLite runs, with the new name quoted as the generated
    // renames have it: SQLite then writes every substitution in double quotes.
    const char *Rename;
    const char *Object;   // the object whose text is restored
    // Given raw, without quotes; places are found ignoring case, so a also finds `A`.
    const char *OldName;
    const char *NewName;
    const char *Expected; // null when the places cannot be told for sure
};

class SQLGenRestoreQuoting : public testing::TestWithParam<SQLGenRestoreCase>
{};

// Answers a null string when main has no object of that name. Object is placed between the
// apostrophes as it stands, so it must hold none itself.
QString SQLGenStoredText(const TTestDatabase &Db, const char *Object)
{
    const auto rows =
        Db.Rows(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(QString::fromUtf8(Object)));
    return rows.empty() ? QString() : Value(rows[0][0]);
}

TEST_P(SQLGenRestoreQuoting, AtSQLitesSubstitutionsOnly)
{
    const SQLGenRestoreCase &c = GetParam();
    const TTestDatabase db(QString::fromUtf8(c.Setup));
    // Has to be read before the ALTER runs, because SQLite overwrites the stored text and the old
    // one is needed to tell where the old name stood.
    const QString before = SQLGenStoredText(db, c.Object);
    ASSERT_EQ(Exec(db, QString::fromUtf8(c.Rename)), QString());
    const QString after = SQLGenStoredText(db, c.Object);

    QString restored = QStringLiteral("stale");
    const bool done = RestoreIdentifierQuoting(before, after, QString::fromUtf8(c.OldName),
                                               QString::fromUtf8(c.NewName), restored);
    if (!c.Expected) {
        EXPECT_FALSE(done) << after.toStdString();
        EXPECT_TRUE(restored.isEmpty());
        return;
    }
    ASSERT_TRUE(done) << after.toStdString();
    EXPECT_EQ(restored, QString::fromUtf8(c.Expected));
}

// SQLite turns [a], a and `A` alike into "x", and the restored text has [x] at all three: the
// places get the configured style, not the one each had before, so a bare a becomes bracketed too.
// A "x" inside a string literal was there before the rename and stays. In the view t.a becomes
// [t2].a, as the table name changes and the column does not. The text of u holds nothing of the
// rename, so it is refused.
INSTANTIATE_TEST_SUITE_P(
    Renames, SQLGenRestoreQuoting,
    testing::Values(
        SQLGenRestoreCase{"ColumnEverywhereItIsNamed",
                          "CREATE TABLE t ([a] INT CHECK (a > 0), b TEXT, UNIQUE (b, `A`))",
                          "ALTER TABLE t RENAME COLUMN a TO [x]", "t", "a", "x",
                          "CREATE TABLE t ([x] INT CHECK ([x] > 0), b TEXT, UNIQUE (b, [x]))"},
        SQLGenRestoreCase{"NewNameAlreadyInALiteral",
                          "CREATE TABLE t (a INT DEFAULT '\"x\"', b TEXT CHECK (b <> '\"x\" a'))",
                          "ALTER TABLE t RENAME COLUMN a TO [x]", "t", "a", "x",
                          "CREATE TABLE t ([x] INT DEFAULT '\"x\"', b TEXT CHECK (b <> '\"x\" a'))"},
        SQLGenRestoreCase{"TableInAView", "CREATE TABLE t (a INT); CREATE VIEW v AS SELECT t.a FROM t WHERE a > 0",
                          "ALTER TABLE t RENAME TO [t2]", "v", "t", "t2",
                          "CREATE VIEW v AS SELECT [t2].a FROM [t2] WHERE a > 0"},
        SQLGenRestoreCase{"ColumnInATriggerBody",
                          "CREATE TABLE t (a INT, b INT); CREATE TRIGGER tr AFTER UPDATE OF a ON t "
                          "BEGIN UPDATE t SET b = new.a; END",
                          "ALTER TABLE t RENAME COLUMN a TO \"new col\"", "tr", "a", "new col",
                          "CREATE TRIGGER tr AFTER UPDATE OF [new col] ON t BEGIN UPDATE t SET b = new.[new col]; END"},
        SQLGenRestoreCase{"TextUnchanged", "CREATE TABLE t (a INT); CREATE TABLE u (b INT)",
                          "ALTER TABLE t RENAME COLUMN a TO [x]", "u", "a", "x", nullptr}),
    [](const auto &Info) { return std::string(Info.param.Name); });

TEST(SQLGenRestoreQuotingText, RefusesWhatItCannotTellForSure)
{
    struct Case
    {
        const char *Name;
        const char *Before;
        const char *After;
        const char *OldName;
        const char *NewName;
    };
    const Case cases[] = {
        // The second "x" stands where the text before holds b, not a.
        {"SubstitutionWithoutTheOldName", "CREATE TABLE t (a INT, b INT)", "CREATE TABLE t (\"x\" INT, \"x\" INT)",
         "a", "x"},
        {"OldNameInBrackets", "CREATE TABLE t ([a]] INT)", "CREATE TABLE t (\"x\" INT)", "a]", "x"},
        {"NewNameWithDoubleQuote", "CREATE TABLE t (a INT)", "CREATE TABLE t (\"x\"\"y\" INT)", "a", "x\"y"},
        {"EmptyNewName", "CREATE TABLE t (a INT)", "CREATE TABLE t (\"\" INT)", "a", ""},
        {"BlankTextAfter", "CREATE TABLE t (a INT)", "  ", "a", "x"},
    };
    for (const Case &c : cases) {
        QString restored = QStringLiteral("stale");
        EXPECT_FALSE(RestoreIdentifierQuoting(QString::fromUtf8(c.Before), QString::fromUtf8(c.After),
                                              QString::fromUtf8(c.OldName), QString::fromUtf8(c.NewName), restored))
            << c.Name;
        EXPECT_TRUE(restored.isEmpty()) << c.Name;
    }

    // With double quotes configured, SQLite's own form is already the wanted one.
    const SQLGenQuoteStyle doubleQuotes(Jorv::Data::qcDoubleQuotes);
    QString restored;
    EXPECT_FALSE(RestoreIdentifierQuoting(QStringLiteral("CREATE TABLE t (a INT)"),
                                          QStringLiteral("CREATE TABLE t (\"x\" INT)"), QStringLiteral("a"),
                                          QStringLiteral("x"), restored));
}

TEST(SQLGenMatchRenamedIdentifier, QuotedOrBareBetweenNonIdentifierCharacters)
{
    struct Case
    {
        const char *Text;
        // Counted from 1, so position 2 in (Abc) is the A.
        qsizetype Position;
        const char *Name;
        // Length of the match with its quotes, 0 for no match: abc gives 3, [abc] gives 5.
        qsizetype Length;
    };
    // The characters around a bare name decide: a parenthesis or dot is a boundary, while x, _ and
    // $ belong to the identifier and spoil the match. A quoted match needs its own closing quote,
    // so [abc" gives 0. A text that is too short and a position past the end give 0 as well.
    const Case cases[] = {
        {"(Abc)", 2, "aBC", 3},     {"x.abc", 3, "abc", 3},      {"[abc] ", 1, "ABC", 5},
        {"`abc`", 1, "abc", 5},     {"\"abc\"", 1, "abc", 5},    {"[abc\"", 1, "abc", 0},
        {"xabc", 2, "abc", 0},      {"abc_", 1, "abc", 0},       {"$abc", 2, "abc", 0},
        {"ab", 1, "abc", 0},        {"abc", 4, "abc", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatchRenamedIdentifier(QString::fromUtf8(c.Text), c.Position, QString::fromUtf8(c.Name)), c.Length)
            << c.Text << " at " << c.Position;
    // SQLite counts characters beyond ASCII as part of an identifier, so the accented letter and
    // abc form one name, and abc alone is no match.
    EXPECT_EQ(MatchRenamedIdentifier(QStringLiteral("\u00e9abc"), 2, QStringLiteral("abc")), 0);
}

// --- Statements from names --------------------------------------------------------------

TEST(SQLGenNamedStatements, RunInSQLiteOnTheNamedObjects)
{
    const TTestDatabase db(QStringLiteral("CREATE TABLE src (b INT, \"[b]\" INT);"
                                          "INSERT INTO src VALUES (1, 2);"
                                          "CREATE TABLE dst (x INT, y INT);"));
    ASSERT_EQ(Exec(db, QStringLiteral("ATTACH ':memory:' AS aux; CREATE TABLE aux.t (a);"
                                      "CREATE TEMP TABLE tt (a)")),
              QString());

    // A column whose raw name looks quoted is a name of its own.
    TColumnMappingList mappings;
    // The first argument is the source column, the second the target. src holds b = 1 and [b] = 2,
    // so x gets 2 and y gets 1; with the brackets read as quotes, x would be 1.
    mappings.Add(new TColumnMapping(QStringLiteral("[b]"), QStringLiteral("x")));
    mappings.Add(new TColumnMapping(QStringLiteral("b"), QStringLiteral("y")));
    ASSERT_EQ(Exec(db, GetInsertSelectSQL(QStringLiteral("src"), QStringLiteral("dst"), mappings)), QString());
    EXPECT_EQ(Lines(db.Rows(QStringLiteral("SELECT x, y FROM dst"))), QStringList{QStringLiteral("1:2|1:1")});

    // The temp schema is recognised in capitals too and its schema table has a name of its own,
    // while an empty schema means main.
    EXPECT_EQ(GetSchemaTableSQLName(QStringLiteral("TEMP")), QStringLiteral("[sqlite_temp_master]"));
    EXPECT_EQ(GetSchemaTableSQLName(QString()), QStringLiteral("[main].[sqlite_master]"));
    for (const QString &schema : {QStringLiteral("TEMP"), QString(), QStringLiteral("aux")})
        EXPECT_EQ(db.PrepareError(QStringLiteral("SELECT name FROM ") + GetSchemaTableSQLName(schema)), QString())
            << schema.toStdString();

    // Names are read as SQL text here, so the blank in t 2 needs quotes, whereas the next two
    // calls take the schema and the raw name apart. RENAME TO accepts no schema in SQLite, so the
    // aux before the new name must not be written. The order counts: the table is called t 2 from
    // here on.
    EXPECT_EQ(Exec(db, GetRenameTableSQLByName(QStringLiteral("aux.t"), QStringLiteral("aux.\"t 2\""))), QString());
    EXPECT_EQ(Exec(db, GetDeleteFromSQL(QStringLiteral("aux"), QStringLiteral("t 2"))), QString());
    EXPECT_EQ(Exec(db, GetDropTableSQLByName(QStringLiteral("aux"), QStringLiteral("t 2"))), QString());
    EXPECT_EQ(Exec(db, GetDropTableSQLByName(QStringLiteral("temp"), QStringLiteral("tt"))), QString());
    EXPECT_TRUE(db.Rows(QStringLiteral("SELECT name FROM aux.sqlite_master UNION ALL "
                                       "SELECT name FROM temp.sqlite_master"))
                    .empty());
}

TEST(SQLGenNamedStatements, OneMappingWritesNoSeparator)
{
    TColumnMappingList mappings;
    mappings.Add(new TColumnMapping(QStringLiteral("a"), QStringLiteral("b")));
    // A name without a schema gets main, and aux.s keeps its own. No database is opened, so the
    // tables need not exist; the text is compared exactly, line breaks included.
    EXPECT_EQ(GetInsertSelectSQL(QStringLiteral("aux.s"), QStringLiteral("d"), mappings),
              QStringLiteral("INSERT INTO [main].[d]([b])\r\nSELECT [a]\r\nFROM [aux].[s]"));
}

} // namespace
