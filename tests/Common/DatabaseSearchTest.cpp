// The database search on files made by Debian's sqlite3 shell: the shell's own counts
// (LIKE, instr, NOCASE, and REGEXP through Debian's sqlite3-pcre) are what every mode
// is held to, table by table and column by column.

#include "Common/DatabaseSearch.h"

#include "OpenDatabasesTestSupport.h"
#include "QtPrinters.h"
#include "Data/SQLite3/Database.h"

#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace Stelvane;
using Jorv::SQLite3::TDLSQLiteDatabase;
using OpenDatabasesTestSupport::SqliteShell;

namespace {

// Texts, numbers, NULLs and BLOBs; a WITHOUT ROWID table keyed by (k2, k1); tables that
// take the names rowid and _rowid_ (keyed by oid) and all three (no key); a view and
// an attached file.
const QString Fixture = uR"(
create table t(id integer primary key, a text, b, c);
insert into t(a, b, c) values
  ('Alpha beta', 12, null), ('alphabet', 12.0, 'x'), ('50% off', '12', x'414243'),
  ('a_b', ' 12 ', 'ALPHA'), ('Ünïcode ÄB', 'ab\cd', null), (null, 'beta', 'Alpha'),
  ('tab	and
line', 'word alpha-beta', 'alpha_beta'), ('100%', 'a%b', 'A_B'), ('beta Alpha', 7, 'ab');
create table w(k1, k2, v, primary key (k2, k1)) without rowid;
insert into w values (1, 'b', 'alpha'), (2, 'a', 'Alpha beta'), (3, 'c', 'gamma'), (1, 'a', 'ALPHABET');
create table r("rowid" text, "_rowid_" text, v);
insert into r values ('alpha', 'x', 1), ('y', 'alpha', 12), ('z', 'z', 'beta');
create table r3(rowid, _rowid_, oid, v);
insert into r3 values ('alpha', 1, 2, 'beta'), ('b', 1, 2, 'alpha beta');
create view vw as select a from t;
)"_s;

// Doubled quotes stand for single ones, so the table is called odd "name" and its second column y
// "z". Both names must be quoted again wherever they go into SQL.
const QString AttachedFixture = uR"(
create table "odd ""name"""(x, "y ""z""");
insert into "odd ""name""" values ('alpha', 'Beta'), ('12', 12), (null, '50%');
)"_s;

// Every searched column, as the shell names it.
struct TColumn
{
    // The names are kept bare, as the search reports them in its hits; Name adds the quotes for
    // SQL.
    QString Schema;
    QString Table;
    QString Column;
};
// The shell counts just what is listed here. A column added to either fixture must be added here
// too, or the search will report hits that the shell never counted. The view vw is left out
// because views are not searched.
const QList<TColumn> Columns = {
    {u"main"_s, u"r"_s, u"rowid"_s},   {u"main"_s, u"r"_s, u"_rowid_"_s}, {u"main"_s, u"r"_s, u"v"_s},
    {u"main"_s, u"r3"_s, u"rowid"_s},  {u"main"_s, u"r3"_s, u"_rowid_"_s}, {u"main"_s, u"r3"_s, u"oid"_s},
    {u"main"_s, u"r3"_s, u"v"_s},      {u"main"_s, u"t"_s, u"id"_s},     {u"main"_s, u"t"_s, u"a"_s},
    {u"main"_s, u"t"_s, u"b"_s},       {u"main"_s, u"t"_s, u"c"_s},      {u"main"_s, u"w"_s, u"k1"_s},
    {u"main"_s, u"w"_s, u"k2"_s},      {u"main"_s, u"w"_s, u"v"_s},      {u"att"_s, u"odd \"name\""_s, u"x"_s},
    {u"att"_s, u"odd \"name\""_s, u"y \"z\""_s},
};

// Quotes an identifier for SQL: odd "name" becomes "odd ""name""". The result is for statements;
// comparisons with hits need the bare name.
QString Name(const QString &Name)
{
    QString doubled = Name;
    doubled.replace(u'"', u"\"\""_s);
    return u'"' + doubled + u'"';
}

// Quotes a text value for SQL by doubling its single quotes: 's' becomes '''s'''.
QString Text(const QString &Text)
{
    QString doubled = Text;
    doubled.replace(u'\'', u"''"_s);
    return u'\'' + doubled + u'\'';
}

// Makes a text literal inside a LIKE pattern: 50% becomes 50\% and b\c becomes b\\c. The statement
// has to say escape '\', because SQLite's LIKE has no escape character by default.
QString LikeText(const QString &Text)
{
    QString escaped;
    for (const QChar c : Text) {
        if (c == u'%' || c == u'_' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

using TCounts = QMap<QString, int>;

// Holds two counters for the same cells: ShellCounts asks the sqlite3 program, SearchCounts runs
// the search under test. Both return counts keyed by schema.table.column and leave out columns
// without a match, so a test can compare the two maps directly.
class DatabaseSearchFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        OpenDatabasesTestSupport::ProcessDriver();
        // Both files are complete before the connection opens or attaches them.
        SqliteShell(File(u"main.db"_s), Fixture);
        SqliteShell(File(u"a.db"_s), AttachedFixture);
        db = std::make_unique<TDLSQLiteDatabase>();
        db->SetSQLite3Driver(&OpenDatabasesTestSupport::ProcessDriver());
        db->SetFileName(File(u"main.db"_s));
        db->Open();
        db->Attach(File(u"a.db"_s), u"att"_s, {});
    }

    QString File(const QString &name) const { return folder.filePath(name); }

    // The shell's count of the cells the condition (with C for the column) holds for.
    TCounts ShellCounts(const QString &condition, const QString &extension = {}) const
    {
        // Builds one select per column and joins them with union all, so a single shell run counts
        // all columns.
        QStringList parts;
        for (const TColumn &c : Columns) {
            // The replacement is case-sensitive and reaches into quoted texts as well. A condition
            // must therefore use a capital C for the column alone; a search text containing one
            // would be altered.
            QString where = condition;
            where.replace(u"C"_s, Name(c.Column));
            // The four values are filled in by one call on purpose. A condition such as C like
            // '%12%' contains %12, which a chain of separate arg calls would take for another
            // place marker.
            parts.append(u"select %1, count(*) from %2.%3 where %4"_s.arg(
                Text(c.Schema + u'.' + c.Table + u'.' + c.Column), Name(c.Schema), Name(c.Table), where));
        }
        // The arg call applies to the attach statement before the selects are appended, so percent
        // signs in the conditions are not read as markers.
        QString sql = u"attach %1 as att; "_s.arg(Text(File(u"a.db"_s))) + parts.join(u" union all "_s) + u';';
        QStringList args{File(u"main.db"_s), sql};
        // The extension has to be loaded before the statements run, and the shell expects its
        // options ahead of the file name.
        if (!extension.isEmpty())
            args = QStringList{u"-cmd"_s, u".load "_s + extension} + args;
        const TProgramRun run = RunProgram(u"sqlite3"_s, args);
        EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        TCounts counts;
        const QString output = QString::fromUtf8(run.Output);
        for (const QString &line : output.split(u'\n', Qt::SkipEmptyParts)) {
            // A line looks like main.t.b|3. Splitting at the last bar keeps the whole label
            // together even if a name contains a bar.
            const qsizetype bar = line.lastIndexOf(u'|');
            // Zero counts are dropped, because the search has no entry for a column without hits
            // and the maps would otherwise differ.
            if (const int n = line.mid(bar + 1).toInt())
                counts[line.left(bar)] = n;
        }
        return counts;
    }

    // Runs a prepared search over both schemas. The hits stay in the fixture after the search
    // object is gone, until the next call clears them.
    TCounts SearchCounts(TDatabaseSearch &search)
    {
        TCounts counts;
        hits.clear();
        // Zero lifts the limit; a search that stopped early could not match the shell's full
        // counts.
        search.SetMaxHits(0);
        search.CollectTables({u"main"_s, u"att"_s}, QString());
        search.Run([&](std::unique_ptr<TSearchHit> hit) {
            // Counting comes before the move, since the pointer is empty afterwards.
            ++counts[hit->Schema + u'.' + hit->Table + u'.' + hit->Column];
            hits.push_back(std::move(hit));
        }, {});
        return counts;
    }

    // Each call sets up its own search object, so no option carries over from one search to the
    // next.
    TCounts Search(const QString &text, TSearchMode mode, bool matchCase, bool wholeWords = false)
    {
        TDatabaseSearch search(db.get());
        search.SetText(text);
        search.SetMode(mode);
        search.SetMatchCase(matchCase);
        search.SetWholeWords(wholeWords);
        return SearchCounts(search);
    }

    // Declared before the connection, so the connection is closed before the directory and its
    // files are removed.
    QTemporaryDir folder;
    std::unique_ptr<TDLSQLiteDatabase> db;
    std::vector<std::unique_ptr<TSearchHit>> hits;
};

// --- Plain modes against the shell's LIKE, instr and NOCASE ------------------------------

struct PlainCase
{
    const char *Label;
    // The text as a user would type it. Quoting and LIKE escapes are added when the shell's
    // condition is built.
    QString Text;
    TSearchMode Mode;
    bool MatchCase;
};

void PrintTo(const PlainCase &c, std::ostream *os)
{
    *os << c.Label;
}

// Restates a search mode as SQL for the shell. LIKE ignores the case of ASCII letters, so the
// case-sensitive variants use instr and substr instead. A NULL cell makes each of these conditions
// NULL and is not counted.
QString ShellCondition(const PlainCase &c)
{
    switch (c.Mode) {
    case smContains:
        return c.MatchCase ? u"instr(C, %1) > 0"_s.arg(Text(c.Text))
                           : u"C like %1 escape '\\'"_s.arg(Text(u'%' + LikeText(c.Text) + u'%'));
    case smStartsWith:
        return c.MatchCase ? u"substr(C, 1, length(%1)) = %1"_s.arg(Text(c.Text))
                           : u"C like %1 escape '\\'"_s.arg(Text(LikeText(c.Text) + u'%'));
    // Stands for smWholeValue, the remaining mode among the plain cases.
    default:
        return c.MatchCase ? u"C = %1"_s.arg(Text(c.Text)) : u"C = %1 collate nocase"_s.arg(Text(c.Text));
    }
}

// Adds a parameter to the fixture; each case gets its own files and connection.
class DatabaseSearchPlainModes : public DatabaseSearchFixture, public testing::WithParamInterface<PlainCase>
{};

TEST_P(DatabaseSearchPlainModes, CountsPerTableAndColumnEqualTheShells)
{
    const PlainCase &c = GetParam();
    // The expected counts come from the shell at run time, so changes to fixture rows need no new
    // numbers here.
    const TCounts expected = ShellCounts(ShellCondition(c));
    EXPECT_FALSE(expected.isEmpty()) << "a case that finds nothing proves little";
    // Comparing whole maps also catches a hit in a column where the shell counts none, not just a
    // wrong number.
    EXPECT_EQ(Search(c.Text, c.Mode, c.MatchCase), expected);
    // Views are never searched, whatever they show.
    for (const auto &hit : hits)
        EXPECT_NE(hit->Table, u"vw"_s);
}

// The percent, underscore and backslash cases check that these characters are taken literally. For
// "%" the shell finds '50% off' and '100%' in t.a, 'a%b' in t.b and '50%' in the attached table, 4
// cells in all. Read as a wildcard, it would match each cell that is not NULL.
INSTANTIATE_TEST_SUITE_P(
    Cases, DatabaseSearchPlainModes,
    testing::Values(PlainCase{"ContainsAnyCase", u"alpha"_s, smContains, false},
                    PlainCase{"ContainsMatchCase", u"Alpha"_s, smContains, true},
                    PlainCase{"ContainsPercentLiterally", u"%"_s, smContains, false},
                    PlainCase{"ContainsUnderscoreLiterally", u"_"_s, smContains, false},
                    PlainCase{"ContainsBackslash", u"b\\c"_s, smContains, false},
                    PlainCase{"ContainsNumberInText", u"12"_s, smContains, false},
                    PlainCase{"WholeValueAnyCase", u"alpha"_s, smWholeValue, false},
                    PlainCase{"WholeValueMatchCase", u"Alpha"_s, smWholeValue, true},
                    PlainCase{"StartsWithAnyCase", u"alpha"_s, smStartsWith, false},
                    PlainCase{"StartsWithMatchCase", u"ALPHA"_s, smStartsWith, true},
                    PlainCase{"StartsWithPercent", u"50%"_s, smStartsWith, false}),
    [](const auto &info) { return std::string(info.param.Label); });

// The number 12 is found through its value, while the text keeps its blanks for the
// texts: " 12 " finds 12, 12.0 and the text " 12 ", not the text "12".
TEST_F(DatabaseSearchFixture, AWholeValueWithBlanksFindsTheNumber)
{
    const TCounts expected = ShellCounts(u"(C = ' 12 ' collate nocase or C = 12.0)"_s);
    // The three cells of t.b are 12, 12.0 and ' 12 '. The text '12' is left out: it lacks the
    // blanks, and in a column without a type SQLite does not treat a text as equal to a number.
    EXPECT_EQ(expected.value(u"main.t.b"_s), 3);
    EXPECT_EQ(Search(u" 12 "_s, smWholeValue, false), expected);
}

TEST_F(DatabaseSearchFixture, KeysFindTheRowsAgain)
{
    // The counts are not needed here; the call fills hits, which the rest of the test reads.
    Search(u"alpha"_s, smContains, false);
    QMap<QString, QStringList> keys; // table -> key texts in hit order
    QMap<QString, QStringList> keyColumns;
    for (const auto &hit : hits) {
        keys[hit->Table].append(hit->KeyText());
        keyColumns[hit->Table] = hit->KeyColumns;
    }
    // The primary key in key order, each column with its value, rows in key order.
    EXPECT_EQ(keyColumns.value(u"w"_s), (QStringList{u"k2"_s, u"k1"_s}));
    // A WITHOUT ROWID table is stored in primary key order, which is the order of the shell's
    // answer: k2=a, k1=1, then k2=a, k1=2, then k2=b, k1=1. The rows were inserted in a different
    // order.
    EXPECT_EQ(keys.value(u"w"_s),
              SqliteShell(File(u"main.db"_s), u"select 'k2=' || k2 || ', k1=' || k1 from w where v like '%alpha%'"_s)
                  .split(u'\n'));
    // The table has ordinary columns called rowid and _rowid_, so oid is the one name left that
    // still reaches the row id.
    EXPECT_EQ(keyColumns.value(u"r"_s), QStringList{u"oid"_s});
    EXPECT_EQ(keys.value(u"r"_s), (QStringList{u"1"_s, u"2"_s}));
    // With all three names taken by columns the row id cannot be addressed. The two hits are still
    // reported, each with an empty key.
    EXPECT_EQ(keyColumns.value(u"r3"_s), QStringList());
    EXPECT_EQ(keys.value(u"r3"_s), (QStringList{QString(), QString()}));
    // The key is called rowid although the table declares id as integer primary key. Both names
    // give the same value, so the keys can be compared with the shell's id.
    EXPECT_EQ(keyColumns.value(u"t"_s), QStringList{u"rowid"_s});
    QStringList tKeys = keys.value(u"t"_s);
    // A row yields one hit per matching column. Row 7 has alpha in both b and c, so its key
    // appears twice, while the shell's select returns the row once.
    tKeys.removeDuplicates();
    EXPECT_EQ(tKeys.join(u'\n'),
              SqliteShell(File(u"main.db"_s), u"select id from t where a like '%alpha%' or b like '%alpha%' "
                                               "or c like '%alpha%'"_s));
    // The attached schema's table keeps its own name and schema.
    EXPECT_EQ(keys.value(u"odd \"name\""_s), QStringList{u"1"_s});
}

TEST_F(DatabaseSearchFixture, OnlyColumnsAndTheLimit)
{
    TDatabaseSearch search(db.get());
    search.SetText(u"alpha"_s);
    // The capital V selects the columns called v, so column names are matched without regard to
    // case.
    search.OnlyColumns() = {u"V"_s};
    search.CollectTables({u"main"_s}, QString());
    QStringList tables;
    for (const auto &table : search.Tables())
        tables.append(table->Table + u':' + table->Columns.join(u','));
    // t has no column v and is not searched at all.
    EXPECT_EQ(tables, (QStringList{u"r:v"_s, u"r3:v"_s, u"w:v"_s}));

    TDatabaseSearch limited(db.get());
    limited.SetText(u"a"_s);
    // The fixtures hold far more than five cells with an "a", so the limit is certain to end this
    // run.
    limited.SetMaxHits(5);
    limited.CollectTables({u"main"_s, u"att"_s}, QString());
    int reported = 0;
    limited.Run([&](std::unique_ptr<TSearchHit>) { ++reported; }, {});
    EXPECT_EQ(reported, 5);
    // The search's own count agrees with the number of hits handed over: the limit is neither
    // passed nor missed by one.
    EXPECT_EQ(limited.HitCount(), 5);
    EXPECT_TRUE(limited.LimitReached());
    // Reaching the limit and being stopped are reported separately, so a caller can tell the two
    // endings apart.
    EXPECT_FALSE(limited.Stopped());

    // No search text is set. The run must finish without a hit and with neither ending flagged.
    TDatabaseSearch empty(db.get());
    empty.CollectTables({u"main"_s}, QString());
    empty.Run([&](std::unique_ptr<TSearchHit>) { ADD_FAILURE(); }, {});
    EXPECT_EQ(empty.HitCount(), 0);
    EXPECT_FALSE(empty.Stopped() || empty.LimitReached());
}

TEST_F(DatabaseSearchFixture, AProgressAnswerOfStopEndsTheRun)
{
    TDatabaseSearch search(db.get());
    search.SetText(u"alpha"_s);
    search.CollectTables({u"main"_s}, QString());
    QStringList seen;
    search.Run([](std::unique_ptr<TSearchHit>) {},
               [&](int index, int count, const QString &table) {
                   // The call comes with a zero-based index, the number of tables and the name of
                   // the table.
                   seen.append(u"%1/%2 %3"_s.arg(index).arg(count).arg(table));
                   // True means go on. Index 0 gives true and index 1 gives false, so neither t
                   // nor w is announced.
                   return index < 1;
               });
    EXPECT_EQ(seen, (QStringList{u"0/4 r"_s, u"1/4 r3"_s}));
    EXPECT_TRUE(search.Stopped());
}

// A table that fails while it is searched is summed up with SQLite's reason; hits found
// before the failure stay, and the other tables are still searched. The regular
// expression's function is gone from the connection after the run.
TEST_F(DatabaseSearchFixture, ATableThatFailsIsSkippedWithItsReason)
{
    // The second row's generated value fails when it is read; SQLite would refuse the
    // row if the expression were there when it was written.
    SqliteShell(File(u"main.db"_s), u"create table g(a, b generated always as (a) virtual);"
                                     "insert into g(a) values ('1'), ('{x'); pragma writable_schema = on;"
                                     "update sqlite_schema set sql = replace(sql, 'as (a)', 'as (json(a))') "
                                     "where name = 'g';"_s);
    TDatabaseSearch search(db.get());
    search.SetText(u"1"_s);
    // This mode depends on a function registered on the connection, which the last check of the
    // test looks for.
    search.SetMode(smRegex);
    search.SetMaxHits(0);
    search.CollectTables({u"main"_s}, QString());
    QStringList found;
    search.Run([&](std::unique_ptr<TSearchHit> hit) { found.append(hit->Table + u'.' + hit->Column); }, {});
    // The row '{x' is not valid JSON, so reading its column b fails. The entry consists of schema,
    // table and SQLite's message.
    EXPECT_EQ(search.Skipped(), QStringList{u"main.g: malformed JSON"_s});
    // The row '1' comes first and is readable, so its hit was handed over before the failure.
    EXPECT_TRUE(found.contains(u"g.a"_s));
    EXPECT_TRUE(found.contains(u"t.b"_s)) << "the tables after g are searched too";
    EXPECT_FALSE(search.Stopped());
    EXPECT_FALSE(db->IsPreparableSQL(u"select stelvane_find_regex('a')"_s));
}

// Names whose own characters look like quotes, brackets, blanks, line breaks or "=":
// a schema, a table and a column of that name, each searched as itself.
struct HostileName
{
    const char *Label;
    // The bare name. Brackets, quotes and blanks in it are characters of the name and not SQL
    // quoting.
    QString Name;
};

void PrintTo(const HostileName &c, std::ostream *os)
{
    *os << c.Label;
}

// Builds its own two files instead of using the shared fixture, because the schema, table and
// column names change with each case.
class DatabaseSearchHostileNames : public testing::TestWithParam<HostileName>
{};

TEST_P(DatabaseSearchHostileNames, EveryNameIsSearchedAsItself)
{
    OpenDatabasesTestSupport::ProcessDriver();
    QTemporaryDir folder;
    // The quoted form goes into statements, while the bare GetParam().Name goes to the search and
    // is expected back in the hits.
    const QString n = Name(GetParam().Name);
    const QString main = folder.filePath(u"main.db"_s);
    const QString other = folder.filePath(u"other.db"_s);
    SqliteShell(main, u"create table t(v); insert into t values ('alpha');"_s);
    // Each %1 is replaced by the same quoted name, giving a table with a column named like itself.
    // The value alpha occurs in that column in rows 1 and 3 and in v in row 2, one hit per row.
    SqliteShell(other, u"create table %1(%1, v); insert into %1 values ('alpha', 'x'), ('beta', 'alpha'), "
                       "('alphabet', null);"_s.arg(n));
    TDLSQLiteDatabase db;
    db.SetSQLite3Driver(&OpenDatabasesTestSupport::ProcessDriver());
    db.SetFileName(main);
    db.Open();
    db.Execute(u"attach %1 as %2"_s.arg(Text(other), n));
    // The text alpha has no special characters, so both modes must give the same hits, although
    // they go about matching differently.
    for (const TSearchMode mode : {smContains, smRegex}) {
        TDatabaseSearch search(&db);
        search.SetText(u"alpha"_s);
        search.SetMode(mode);
        search.CollectTables({u"main"_s, GetParam().Name}, QString());
        QStringList found;
        search.Run([&](std::unique_ptr<TSearchHit> hit) {
            found.append(hit->Schema + u'|' + hit->Table + u'|' + hit->Column + u'|' + hit->KeyText());
        }, {});
        const QString name = GetParam().Name;
        // The order is part of the check: schemas in the order they were passed, then rows by row
        // id. The trailing number is the key text.
        EXPECT_EQ(found, (QStringList{u"main|t|v|1"_s, name + u'|' + name + u'|' + name + u"|1"_s,
                                      name + u'|' + name + u"|v|2"_s, name + u'|' + name + u'|' + name + u"|3"_s}))
            << "mode " << mode;
        // A name that was quoted wrongly could make its table fail and be skipped, so the list of
        // skipped tables must stay empty.
        EXPECT_TRUE(search.Skipped().isEmpty()) << search.Skipped().join(u'\n').toStdString();
    }
    // The shell opens other.db directly, so the table needs no schema name. Its 3 rows are the
    // three hits expected above for that schema.
    EXPECT_EQ(SqliteShell(other, u"select count(*) from %1 where %1 like '%alpha%' or v like '%alpha%'"_s.arg(n)),
              u"3"_s);
}

// The labels become test names, where the characters of the names themselves would not be allowed.
INSTANTIATE_TEST_SUITE_P(
    Names, DatabaseSearchHostileNames,
    testing::Values(HostileName{"Bracketed", u"[x]"_s}, HostileName{"DoubleQuoted", u"\"q\""_s},
                    HostileName{"ClosingBracketInside", u"a]b"_s}, HostileName{"DoubleQuoteInside", u"a\"b"_s},
                    HostileName{"Blanks", u" a b "_s}, HostileName{"LineBreaks", u"a\r\nb\nc"_s},
                    HostileName{"Equals", u"a=b"_s}, HostileName{"BacktickQuoted", u"`t`"_s},
                    HostileName{"SingleQuoted", u"'s'"_s}),
    [](const auto &info) { return std::string(info.param.Label); });

// --- Regular expressions and whole words against sqlite3-pcre ----------------------------

struct RegexCase
{
    const char *Label;
    // What is given to the search. The flags below change its meaning, whereas the shell's pattern
    // spells everything out.
    QString Text;
    TSearchMode Mode;
    bool MatchCase;
    // Adds word boundaries around the text, in the plain modes as well as for regular expressions.
    bool WholeWords;
    QString Pcre; // the shell's pattern
};

void PrintTo(const RegexCase &c, std::ostream *os)
{
    *os << c.Label;
}

// Uses the same files as the plain modes, but the expected counts come from the shell's regexp
// operator.
class DatabaseSearchPatterns : public DatabaseSearchFixture, public testing::WithParamInterface<RegexCase>
{};

TEST_P(DatabaseSearchPatterns, CountsEqualTheShellsRegexp)
{
    const RegexCase &c = GetParam();
    // NULL cells are ruled out explicitly, so the result does not depend on what the extension's
    // function answers for them.
    const TCounts expected = ShellCounts(u"C is not null and C regexp %1"_s.arg(Text(c.Pcre)),
                                         OpenDatabasesTestSupport::PcreExtension());
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(Search(c.Text, c.Mode, c.MatchCase, c.WholeWords), expected);
}

// The shell's patterns write out what the flags mean: (?i) when case is ignored, \b for word
// edges. In RegexWholeWords the group matters: \balpha|beta\b without it would accept alphabet,
// since each boundary would bind to one alternative. An underscore is a word character, so a_b as
// a whole word matches 'a_b' and 'A_B' but not the middle of 'alpha_beta'.
INSTANTIATE_TEST_SUITE_P(
    Cases, DatabaseSearchPatterns,
    testing::Values(RegexCase{"Class", u"[0-9]+%"_s, smRegex, true, false, u"[0-9]+%"_s},
                    RegexCase{"Anchors", u"^a.*a$"_s, smRegex, true, false, u"^a.*a$"_s},
                    RegexCase{"AnyCaseAnchor", u"^alpha"_s, smRegex, false, false, u"(?i)^alpha"_s},
                    RegexCase{"InlineCase", u"(?i)beta$"_s, smRegex, true, false, u"(?i)beta$"_s},
                    RegexCase{"WordBoundary", u"\\bbeta\\b"_s, smRegex, true, false, u"\\bbeta\\b"_s},
                    RegexCase{"Alternatives", u"gamma|_b"_s, smRegex, true, false, u"gamma|_b"_s},
                    RegexCase{"RegexWholeWords", u"alpha|beta"_s, smRegex, false, true, u"(?i)\\b(?:alpha|beta)\\b"_s},
                    RegexCase{"ContainsWholeWords", u"alpha"_s, smContains, false, true, u"(?i)\\balpha\\b"_s},
                    RegexCase{"ContainsWholeWordsMatchCase", u"Alpha"_s, smContains, true, true, u"\\bAlpha\\b"_s},
                    RegexCase{"StartsWithWholeWords", u"alpha"_s, smStartsWith, false, true, u"(?i)^alpha\\b"_s},
                    RegexCase{"WholeWordsOfPunctuation", u"a_b"_s, smContains, false, true, u"(?i)\\ba_b\\b"_s}),
    [](const auto &info) { return std::string(info.param.Label); });

TEST_F(DatabaseSearchFixture, AnInvalidPatternFailsBeforeAnyTable)
{
    TDatabaseSearch search(db.get());
    // The open parenthesis is never closed, so the pattern cannot be compiled.
    search.SetText(u"(a"_s);
    search.SetMode(smRegex);
    search.CollectTables({u"main"_s}, QString());
    bool progressed = false;
    try {
        // The progress callback records that it was called and returns true to go on. The error
        // has to come before the first table is announced, which leaves the flag false.
        search.Run([](std::unique_ptr<TSearchHit>) {}, [&](int, int, const QString &) { return progressed = true; });
        ADD_FAILURE() << "no error";
    } catch (const ESearchPattern &e) {
        EXPECT_TRUE(e.Message().startsWith(u"Not a valid regular expression: "_s)) << e.Message().toStdString();
        // The prefix checked above is 32 characters long, so a longer message proves that a reason
        // follows it.
        EXPECT_GT(e.Message().size(), 32);
    }
    EXPECT_FALSE(progressed);
    // Whole words escape the text: the same text is no pattern there.
    EXPECT_NO_THROW(TValueMatcher(u"(a"_s, smContains, false, true));
}

// A BLOB holding JSONB is matched and previewed as its JSON text.
TEST_F(DatabaseSearchFixture, AJsonbCellMatchesAsJson)
{
    db->Execute(u"create table j(v)"_s);
    db->Execute(u"insert into j values (jsonb('{\"name\":\"alpha\"}')), ('plain')"_s);
    TDatabaseSearch search(db.get());
    // The quotes and the colon are present in the JSON text but not in this form in the stored
    // bytes, so a match shows that the cell was converted first.
    search.SetText(u"\"name\":\"alpha\""_s);
    search.SetMode(smRegex);
    // Limits the search to table j, so cells of the fixture cannot add hits.
    search.CollectTables({u"main"_s}, u"j"_s);
    std::vector<std::unique_ptr<TSearchHit>> found;
    search.Run([&](std::unique_ptr<TSearchHit> hit) { found.push_back(std::move(hit)); }, {});
    // Must be fatal, because the next line reads the first element. The row 'plain' does not
    // match, which leaves one hit.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->Preview, u"{\"name\":\"alpha\"}"_s);
}

// --- The matcher and the preview -----------------------------------------------------------

struct PreviewCase
{
    const char *Label;
    // The length of the generated value in characters.
    int Length;
    int MatchAt; // 1-based; 0: no match
    QString Expected; // [a,b] stands for characters a to b of the value, 1-based
};

void PrintTo(const PreviewCase &c, std::ostream *os)
{
    *os << c.Label;
}

// Needs neither a database nor files: the preview is worked out from a matcher and a string.
class SearchPreviewCases : public testing::TestWithParam<PreviewCase>
{};

// A value of digits cycling 0-9 with one "X" at the match.
TEST_P(SearchPreviewCases, CutsAroundTheMatch)
{
    const PreviewCase &c = GetParam();
    QString value;
    // Characters count from 1, so the digit at position 23 is 3 and a wrongly cut range shows up
    // as shifted digits. With MatchAt 0 no X is placed and the matcher finds nothing.
    for (int i = 1; i <= c.Length; ++i)
        value += i == c.MatchAt ? u'X' : QChar(u'0' + i % 10);
    // The lower-case x finds the X because case is ignored.
    const TValueMatcher matcher(u"x"_s, smContains, false, false);
    QString expected = c.Expected;
    // Expands the bracketed range. For "…[40,239]…" the numbers are 40 and 239, so the bracket is
    // replaced by value.mid(39, 200), the 200 characters from the 40th on. The marks outside the
    // bracket stay as they are.
    const qsizetype open = expected.indexOf(u'[');
    const qsizetype close = expected.indexOf(u']');
    const QStringList range = expected.mid(open + 1, close - open - 1).split(u',');
    const int from = range[0].toInt();
    const int to = range[1].toInt();
    expected.replace(open, close - open + 1, value.mid(from - 1, to - from + 1));
    EXPECT_EQ(SearchPreview(matcher, value), expected);
}

// A preview shows up to 200 characters and starts 60 before the match: a match at 100 gives 40 to
// 239. A match at 60 would start at 0, so it starts at 1 without a leading mark; from 61 on the
// mark is there. A match at 240 of 250 starts at 180 and runs to the end, so it has no trailing
// mark. One character too many, as with 201, is enough for a trailing mark.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchPreviewCases,
    testing::Values(PreviewCase{"MatchAt100Of300", 300, 100, u"…[40,239]…"_s},
                    PreviewCase{"MatchAt60StartsAtOne", 300, 60, u"[1,200]…"_s},
                    PreviewCase{"MatchAt61", 300, 61, u"…[1,200]…"_s},
                    PreviewCase{"Exactly200", 200, 5, u"[1,200]"_s},
                    PreviewCase{"Exactly201", 201, 5, u"[1,200]…"_s},
                    PreviewCase{"NearTheEnd", 250, 240, u"…[180,250]"_s},
                    PreviewCase{"NoMatchStartsAtOne", 300, 0, u"[1,200]…"_s}),
    [](const auto &info) { return std::string(info.param.Label); });

TEST(ValueMatcher, FoldsAllOfUnicodeAndBlanksControlCharacters)
{
    int index = 0;
    int len = 0;
    EXPECT_TRUE(TValueMatcher(u"äb"_s, smContains, false, false).Find(u"Ünïcode ÄB"_s, index, len));
    // Positions are 1-based: the seven letters of the first word and the blank come first, so Ä is
    // character 9.
    EXPECT_EQ(index, 9);
    EXPECT_EQ(len, 2);
    EXPECT_TRUE(TValueMatcher(u"ünï"_s, smStartsWith, false, false).IsMatch(u"ÜNÏcode"_s));
    // The same texts as the line before; matching case is what turns the answer around.
    EXPECT_FALSE(TValueMatcher(u"ünï"_s, smStartsWith, true, false).IsMatch(u"ÜNÏcode"_s));
    EXPECT_TRUE(TValueMatcher(u"ÄB"_s, smWholeValue, false, true).IsMatch(u"äb"_s));
    // A matcher without a text matches nothing, rather than everything.
    EXPECT_FALSE(TValueMatcher(QString(), smContains, false, false).IsMatch(u"x"_s));
    // Positions count UTF-16 units: the emoji takes two.
    EXPECT_TRUE(TValueMatcher(u"b"_s, smRegex, false, false).Find(u"😀b"_s, index, len));
    EXPECT_EQ(index, 3);
    // Each control character becomes one blank, so the tab gives one and the carriage return with
    // line feed gives two. The length of the text does not change.
    EXPECT_EQ(SearchPreview(TValueMatcher(u"x"_s, smContains, false, false), u"a\tx\r\ny"_s), u"a x  y"_s);

    TSearchHit hit;
    hit.KeyColumns = {u"k2"_s, u"k1"_s};
    // Names and values are paired by position. The null value prints as nothing after its equals
    // sign.
    hit.KeyValues = {u"a"_s, QString()};
    EXPECT_EQ(hit.KeyText(), u"k2=a, k1="_s);
    // For a row id the column names are left out and just the values are joined, so the null
    // second value leaves a trailing comma and blank.
    hit.IsRowID = true;
    EXPECT_EQ(hit.KeyText(), u"a, "_s);
}

} // namespace
