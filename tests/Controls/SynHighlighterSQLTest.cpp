/*
 * Checks the SQL highlighter at three depths: single lines per dialect, the word lists behind
 * keywords, tables and functions, and a full dump compared with what SQLite itself says of the
 * text. The scan helpers turn a line into kind and text pairs, starting from the range the
 * highlighter holds and leaving the new range in it, so a caller sets the range first and reads it
 * afterwards. The later tests also change keyword and function lists shared by all SQLite
 * highlighters, and put them back before they end.
 */
#include "Controls/SynHighlighterSQLite.h"
#include "Data/SQLite3/ScriptSplitter.h"
#include "BuildTree.h"

#include <QMetaEnum>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>

using namespace Jorv::Controls;
using TSQL = TJorvSynSQLSyn;

namespace {

struct SQLScanToken
{
    TSQL::TtkTokenKind Kind;
    QString Text;
    // Both kind and text must match; EXPECT_EQ on two token lists compares them element by element
    // through this operator.
    bool operator==(const SQLScanToken &other) const
    {
        return Kind == other.Kind && Text == other.Text;
    }
};

// GoogleTest picks this operator up to print tokens in a failure message, with the enum's key
// instead of a bare number.
std::ostream &operator<<(std::ostream &out, const SQLScanToken &token)
{
    return out << QMetaEnum::fromType<TSQL::TtkTokenKind>().valueToKey(token.Kind) << " \""
               << token.Text.toStdString() << '"';
}

// The line's tokens without the end-of-line token; the range is left in the highlighter.
QList<SQLScanToken> SQLScanLine(TSQL &highlighter, const QString &line)
{
    QList<SQLScanToken> tokens;
    highlighter.SetLine(line, 0);
    while (!highlighter.GetEol()) {
        // A tkNull token is dropped only when it stands at or past the end of the line. One that
        // turned up inside the text would be kept and make the comparison fail, not vanish
        // unnoticed.
        if (highlighter.GetTokenID() != TSQL::tkNull || highlighter.GetTokenPos() < line.size())
            tokens.append({highlighter.GetTokenID(), highlighter.GetToken()});
        highlighter.Next();
    }
    return tokens;
}

// Gives the kind of a word that scans as exactly one token. A word that splits into several, or
// gives none, comes back as tkNull, so a comparison with a real kind fails for it.
TSQL::TtkTokenKind SQLScanWordKind(TSQL &highlighter, const QString &word)
{
    const QList<SQLScanToken> tokens = SQLScanLine(highlighter, word);
    return tokens.size() == 1 ? tokens[0].Kind : TSQL::tkNull;
}

using K = TSQL;

} // namespace

// Each case: a dialect, the range a line starts in, its text, its tokens and the range
// it leaves open.
TEST(SynHighlighterSQLTest, TokensOfTheDialectsRules)
{
    struct Case
    {
        TSQL::TSQLDialect Dialect;
        // The state an earlier line would have left. Setting it directly lets a single line stand
        // for the middle or the end of a longer string or comment.
        TSQL::TRangeState Before;
        QString Line;
        QList<SQLScanToken> Tokens;
        // rsUnknown means nothing is left open, so only the cases that end inside a string or
        // comment have to name a range.
        TSQL::TRangeState After = TSQL::rsUnknown;
    };
    const QString dq = QStringLiteral("\"");
    const Case cases[] = {
        // Names in brackets, backquotes and double quotes, with blanks and doubled closers.
        {K::sqlSQLite, K::rsUnknown, QStringLiteral("[my ]]t] `a``b c` \"x \"\"y\"\"\""),
         {{K::tkDelimitedIdentifier, QStringLiteral("[my ]]t]")}, {K::tkSpace, QStringLiteral(" ")},
          {K::tkDelimitedIdentifier, QStringLiteral("`a``b c`")}, {K::tkSpace, QStringLiteral(" ")},
          {K::tkDelimitedIdentifier, QStringLiteral("\"x \"\"y\"\"\"")}}},
        {K::sqlSQLite, K::rsUnknown, QStringLiteral("[open"),
         {{K::tkDelimitedIdentifier, QStringLiteral("[open")}}},
        {K::sqlStandard, K::rsUnknown, QStringLiteral("[x]`y"),
         {{K::tkSymbol, QStringLiteral("[")}, {K::tkIdentifier, QStringLiteral("x")},
          {K::tkSymbol, QStringLiteral("]")}, {K::tkUnknown, QStringLiteral("`")},
          {K::tkIdentifier, QStringLiteral("y")}}},
        // Strings across lines; a doubled quote paints as one string.
        {K::sqlSQLite, K::rsUnknown, QStringLiteral("x 'it''s"),
         {{K::tkIdentifier, QStringLiteral("x")}, {K::tkSpace, QStringLiteral(" ")},
          {K::tkString, QStringLiteral("'it'")}, {K::tkString, QStringLiteral("'s")}},
         K::rsString},
        {K::sqlSQLite, K::rsString, QStringLiteral("  -- /* still text"),
         {{K::tkString, QStringLiteral("  -- /* still text")}}, K::rsString},
        {K::sqlSQLite, K::rsString, QStringLiteral("' x"),
         {{K::tkString, QStringLiteral("'")}, {K::tkSpace, QStringLiteral(" ")},
          {K::tkIdentifier, QStringLiteral("x")}}},
        {K::sqlMySQL, K::rsUnknown, QStringLiteral("'a\\'b' #c"),
         {{K::tkString, QStringLiteral("'a\\'b'")}, {K::tkSpace, QStringLiteral(" ")},
          {K::tkComment, QStringLiteral("#c")}}},
        {K::sqlSQLite, K::rsUnknown, QStringLiteral("'a\\'b"),
         {{K::tkString, QStringLiteral("'a\\'")}, {K::tkIdentifier, QStringLiteral("b")}}},
        // Block comments, conditional ones in MySQL only.
        {K::sqlSQLite, K::rsUnknown, QStringLiteral("a/* b */c /*/ d"),
         {{K::tkIdentifier, QStringLiteral("a")}, {K::tkComment, QStringLiteral("/* b */")},
          {K::tkIdentifier, QStringLiteral("c")}, {K::tkSpace, QStringLiteral(" ")},
          {K::tkComment, QStringLiteral("/*/ d")}},
         K::rsComment},
        {K::sqlSQLite, K::rsComment, QStringLiteral("e */f"),
         {{K::tkComment, QStringLiteral("e */")}, {K::tkIdentifier, QStringLiteral("f")}}},
        {K::sqlMySQL, K::rsUnknown, QStringLiteral("/*!40000 a"),
         {{K::tkConditionalComment, QStringLiteral("/*!40000 a")}}, K::rsConditionalComment},
        {K::sqlMySQL, K::rsConditionalComment, QStringLiteral("b */"),
         {{K::tkConditionalComment, QStringLiteral("b */")}}},
        {K::sqlSQLite, K::rsUnknown, QStringLiteral("/*!x*/"),
         {{K::tkComment, QStringLiteral("/*!x*/")}}},
        // "-" is part of a word in standard SQL, but "--" always starts a comment.
        {K::sqlStandard, K::rsUnknown, QStringLiteral("a-b c--d"),
         {{K::tkIdentifier, QStringLiteral("a-b")}, {K::tkSpace, QStringLiteral(" ")},
          {K::tkIdentifier, QStringLiteral("c")}, {K::tkComment, QStringLiteral("--d")}}},
        {K::sqlSQLite, K::rsUnknown, QStringLiteral("a-b"),
         {{K::tkIdentifier, QStringLiteral("a")}, {K::tkSymbol, QStringLiteral("-")},
          {K::tkIdentifier, QStringLiteral("b")}}},
        // Numbers: digits, dots and dashes; two dots or a letter end them; so does "--".
        {K::sqlSQLite, K::rsUnknown, QStringLiteral("1.5-2 3..4 5e3 6--c"),
         {{K::tkNumber, QStringLiteral("1.5-2")}, {K::tkSpace, QStringLiteral(" ")},
          {K::tkNumber, QStringLiteral("3")}, {K::tkSymbol, QStringLiteral(".")},
          {K::tkSymbol, QStringLiteral(".")}, {K::tkNumber, QStringLiteral("4")},
          {K::tkSpace, QStringLiteral(" ")}, {K::tkNumber, QStringLiteral("5")},
          {K::tkIdentifier, QStringLiteral("e3")}, {K::tkSpace, QStringLiteral(" ")},
          {K::tkNumber, QStringLiteral("6")}, {K::tkComment, QStringLiteral("--c")}}},
        // Two slashes are two symbols, except in Nexus.
        {K::sqlSQLite, K::rsUnknown, QStringLiteral("a//b /="),
         {{K::tkIdentifier, QStringLiteral("a")}, {K::tkSymbol, QStringLiteral("/")},
          {K::tkSymbol, QStringLiteral("/")}, {K::tkIdentifier, QStringLiteral("b")},
          {K::tkSpace, QStringLiteral(" ")}, {K::tkSymbol, QStringLiteral("/=")}}},
        {K::sqlNexus, K::rsUnknown, QStringLiteral("a//b"),
         {{K::tkIdentifier, QStringLiteral("a")}, {K::tkComment, QStringLiteral("//b")}}},
        // Parameters: only "@name" is an SQLite variable.
        {K::sqlSQLite, K::rsUnknown, QStringLiteral("@p1 :p2 $p3 ?4"),
         {{K::tkVariable, QStringLiteral("@p1")}, {K::tkSpace, QStringLiteral(" ")},
          {K::tkSymbol, QStringLiteral(":")}, {K::tkIdentifier, QStringLiteral("p2")},
          {K::tkSpace, QStringLiteral(" ")}, {K::tkUnknown, QStringLiteral("$")},
          {K::tkIdentifier, QStringLiteral("p3")}, {K::tkSpace, QStringLiteral(" ")},
          {K::tkSymbol, QStringLiteral("?")}, {K::tkNumber, QStringLiteral("4")}}},
        {K::sqlOracle, K::rsUnknown, QStringLiteral(":v@x"),
         {{K::tkVariable, QStringLiteral(":v")}, {K::tkSymbol, QStringLiteral("@")},
          {K::tkIdentifier, QStringLiteral("x")}}},
        {K::sqlMSSQL7, K::rsUnknown, QStringLiteral("@v @@ERROR"),
         {{K::tkVariable, QStringLiteral("@v")}, {K::tkSpace, QStringLiteral(" ")},
          {K::tkFunction, QStringLiteral("@@ERROR")}}},
        {K::sqlOracle, K::rsUnknown, QStringLiteral("rem a 'b"),
         {{K::tkComment, QStringLiteral("rem a 'b")}}},
        // Symbols with what they take.
        {K::sqlSQLite, K::rsUnknown, QStringLiteral("<<=<>||=>>=!"),
         {{K::tkSymbol, QStringLiteral("<<=")}, {K::tkSymbol, QStringLiteral("<")},
          {K::tkSymbol, QStringLiteral(">")}, {K::tkSymbol, QStringLiteral("||")},
          {K::tkSymbol, QStringLiteral("=>")}, {K::tkSymbol, QStringLiteral(">=")},
          {K::tkSymbol, QStringLiteral("!")}}},
        // Characters no rule takes; a character beyond the basic plane stays whole.
        {K::sqlSQLite, K::rsUnknown, QStringLiteral("\u00E9\U0001F600\\"),
         {{K::tkUnknown, QStringLiteral("\u00E9")}, {K::tkUnknown, QStringLiteral("\U0001F600")},
          {K::tkUnknown, QStringLiteral("\\")}}},
        {K::sqlSQLite, K::rsUnknown, QStringLiteral(" \t\r\n"),
         {{K::tkSpace, QStringLiteral(" \t\r\n")}}},
        {K::sqlSQLite, K::rsComment, QStringLiteral("\r\n"), {{K::tkSpace, QStringLiteral("\r\n")}},
         K::rsComment},
    };
    for (const Case &c : cases) {
        // A new highlighter for each case keeps the dialect and range of one case from leaking
        // into the next.
        TJorvSynSQLSyn highlighter;
        highlighter.SetSQLDialect(c.Dialect);
        // This has to come before the scan, which starts from the stored range; line number 0 does
        // not reset it.
        highlighter.SetRange(c.Before);
        EXPECT_EQ(SQLScanLine(highlighter, c.Line), c.Tokens) << c.Line.toStdString();
        EXPECT_EQ(highlighter.GetRange(), c.After) << c.Line.toStdString();
    }
}

// Looks words up before and after names are added, so the second table shows which list wins when
// the same word stands in more than one.
TEST(SynHighlighterSQLTest, KeywordTableFirstKindWinsWithoutCaseAndNamesFollow)
{
    TJorvSynSQLiteSyn highlighter;
    struct Case { const char *Word; TSQL::TtkTokenKind Kind; };
    const Case before[] = {{"SeLeCt", K::tkKey}, {"integer", K::tkDatatype}, {"ABS", K::tkFunction},
                           {"json_each", K::tkFunction}, {"planets", K::tkIdentifier}};
    for (const Case &c : before)
        EXPECT_EQ(SQLScanWordKind(highlighter, QString::fromLatin1(c.Word)), c.Kind) << c.Word;

    // The names are chosen to clash: "select" is already a keyword, "text" a datatype, and
    // "planets" is given both as a table and as a function. Only "sha3" is free of any conflict.
    highlighter.SetTableNames({QStringLiteral("Planets"), QStringLiteral("select")});
    highlighter.SetFunctionNames({QStringLiteral("sha3"), QStringLiteral("planets"),
                                  QStringLiteral("text")});
    // Keyword and datatype keep their kinds, and "planets" paints as a table name, so tables win
    // over functions. The upper-case spellings show that added names match without regard to case.
    const Case after[] = {{"PLANETS", K::tkTableName}, {"select", K::tkKey}, {"SHA3", K::tkFunction},
                          {"text", K::tkDatatype}};
    for (const Case &c : after)
        EXPECT_EQ(SQLScanWordKind(highlighter, QString::fromLatin1(c.Word)), c.Kind) << c.Word;
    // An added function name counts as a keyword here, while a table name does not, although both
    // are painted in their own kind.
    EXPECT_TRUE(highlighter.IsKeyword(QStringLiteral("Sha3")));
    EXPECT_FALSE(highlighter.IsKeyword(QStringLiteral("planets")));

    // Another dialect has other words and other identifier characters.
    highlighter.SetSQLDialect(K::sqlOracle);
    EXPECT_EQ(SQLScanWordKind(highlighter, QStringLiteral("v$session")), K::tkIdentifier);
    EXPECT_EQ(SQLScanWordKind(highlighter, QStringLiteral("varchar2")), K::tkDatatype);
    // The table names outlive the change of dialect: the word lists are rebuilt with the names
    // given earlier.
    EXPECT_EQ(SQLScanWordKind(highlighter, QStringLiteral("PLANETS")), K::tkTableName);
}

TEST(SynHighlighterSQLTest, AttributesPaintTheirKindsAndAssignTakesTheDialect)
{
    TJorvSynSQLSyn source;
    source.SetSQLDialect(K::sqlMySQL);
    source.KeyAttri()->SetForeground(0x800000);
    TJorvSynSQLiteSyn target;
    int changes = 0;
    // Connected just before Assign, so the counter sees that call alone. Dialect and attributes
    // both change, yet listeners must be told once.
    QObject::connect(&target, &TSynCustomHighlighter::HighlightChanged, [&] { ++changes; });
    target.Assign(source);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(target.SQLDialect(), K::sqlMySQL);
    EXPECT_EQ(target.KeyAttri()->Foreground(), 0x800000u);
    // "#" starts a comment in MySQL, so this shows that the copied dialect drives the scanner and
    // is not merely reported. value(0) also copes with an empty list, where an index would not.
    EXPECT_EQ(SQLScanLine(target, QStringLiteral("#x")).value(0).Kind, K::tkComment);

    // The painting of each kind, the unknown character in the identifier's colours.
    const QList<SQLScanToken> tokens = SQLScanLine(target, QStringLiteral("SELECT 'a' $"));
    target.SetLine(QStringLiteral("$"), 0);
    EXPECT_EQ(target.GetTokenAttribute(), target.IdentifierAttri());
    EXPECT_EQ(target.GetTokenAttribute()->Name(), QStringLiteral("Identifier"));
    // Stepping past the only token reaches the end of the line, where there is no kind and no
    // attribute. Code that paints has to expect the null pointer there.
    target.Next();
    EXPECT_EQ(target.GetTokenID(), K::tkNull);
    EXPECT_EQ(target.GetTokenAttribute(), nullptr);
    EXPECT_EQ(target.GetDefaultAttribute(TSynCustomHighlighter::SYN_ATTR_WHITESPACE), target.SpaceAttri());
    EXPECT_EQ(target.GetDefaultAttribute(6), nullptr);
    // The five are SELECT, a blank, 'a', a blank and $; blanks count as tokens.
    EXPECT_EQ(tokens.size(), 5);
}

// The dump of a real database, as Debian's sqlite3 writes it, scanned line by line with
// each line's range handed to the next: nothing is lost, and the range after a line
// agrees with SQLite's own view of the text so far (inside a string or comment no
// statement can be complete).
TEST(SynHighlighterSQLTest, ADumpScansLosslesslyAndItsRangeAgreesWithSQLite)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("scan.db"));
    const QString schema = QStringLiteral(
        "CREATE TABLE [order items] (\"the \"\"id\"\"\" INTEGER PRIMARY KEY, -- the key\n"
        "  `my ``col``` TEXT /* a block\n   comment over lines */, [x y] BLOB);\n"
        "INSERT INTO [order items] VALUES (1, 'it''s', x'00ff');\n"
        "CREATE VIEW \"v w\" AS SELECT 'first line\n  -- not a comment\nlast ''line''' AS s\n"
        "  FROM [order items] WHERE `my ``col``` <> '/*';\n"
        "CREATE TRIGGER t AFTER INSERT ON [order items] BEGIN SELECT 1.5-2; END;\n");
    QProcess cli;
    cli.start(QStringLiteral("sqlite3"), {file});
    cli.write(schema.toUtf8());
    // The shell reads statements until its input ends, so without this the wait below would run
    // into its timeout.
    cli.closeWriteChannel();
    ASSERT_TRUE(cli.waitForFinished());
    cli.start(QStringLiteral("sqlite3"), {file, QStringLiteral(".dump")});
    ASSERT_TRUE(cli.waitForFinished());
    const QString dump = QString::fromUtf8(cli.readAllStandardOutput());
    // Makes sure the dump holds the multi-line string. An empty dump would pass the lossless check
    // below without testing anything.
    ASSERT_TRUE(dump.contains(QStringLiteral("last ''line''"))) << dump.toStdString();

    void *debian = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(debian, nullptr);
    // sqlite3_complete tells whether a text ends in a finished statement. The pointer belongs to
    // the loaded library, so it must not be called after the dlclose at the end.
    const auto complete = reinterpret_cast<int (*)(const char *)>(dlsym(debian, "sqlite3_complete"));
    ASSERT_NE(complete, nullptr);

    TJorvSynSQLiteSyn highlighter;
    const QStringList lines = dump.split(u'\n');
    QString sofar;
    int stringLines = 0;
    int commentLines = 0;
    for (const QString &line : lines) {
        QString joined;
        // The range is not reset between lines, so the state left by the previous line is the one
        // this line starts with.
        highlighter.SetLine(line, 0);
        while (!highlighter.GetEol()) {
            joined += highlighter.GetToken();
            highlighter.Next();
        }
        EXPECT_EQ(joined, line);
        // The newline that split removed goes back in, since SQLite needs it to see where a "--"
        // comment ends.
        sofar += line + u'\n';
        const int range = highlighter.GetRange();
        stringLines += range == K::rsString;
        commentLines += range == K::rsComment;
        // The check works in one direction only. An open range rules out a complete statement, but
        // a closed one does not promise completeness, as a line may simply end in the middle of a
        // statement.
        if (range != K::rsUnknown) {
            EXPECT_FALSE(complete(sofar.toUtf8().constData())) << line.toStdString();
        }
    }
    EXPECT_EQ(highlighter.GetRange(), K::rsUnknown);
    EXPECT_TRUE(complete(sofar.toUtf8().constData()));
    // The view's string covers three lines and is open after the first two, which gives 2. The
    // block comment in the table covers two lines and is open after the first, which gives 1.
    EXPECT_GE(stringLines, 2);
    EXPECT_GE(commentLines, 1);

    // The middle line of the string is a string from end to end.
    highlighter.SetRange(K::rsString);
    EXPECT_EQ(SQLScanLine(highlighter, QStringLiteral("  -- not a comment")),
              (QList<SQLScanToken> {{K::tkString, QStringLiteral("  -- not a comment")}}));
    dlclose(debian);
}

namespace {

// The keyword names a library reports, read through its own C API.
QStringList SQLScanLibraryKeywords(void *library)
{
    using TCount = int (*)();
    using TName = int (*)(int, const char **, int *);
    const auto count = reinterpret_cast<TCount>(dlsym(library, "sqlite3_keyword_count"));
    const auto name = reinterpret_cast<TName>(dlsym(library, "sqlite3_keyword_name"));
    QStringList words;
    // A library without these functions yields an empty list, which the caller's check on the
    // number of keywords turns into a failure.
    if (!count || !name)
        return words;
    for (int i = 0, n = count(); i < n; ++i) {
        const char *text = nullptr;
        int size = 0;
        // The name comes back as a pointer and a length without a closing zero, so the size has to
        // be passed on. A result of 0 means success.
        if (name(i, &text, &size) == 0)
            words.append(QString::fromLatin1(text, size));
    }
    return words;
}

} // namespace

// Runs the same checks for both libraries, each in two passes: first with the keyword list as it
// stands, then with that list replaced by what the library reports. The highlighter is made inside
// the pass, after the refill, so that it is built from the list under test.
TEST(SynHighlighterSQLTest, EveryKeywordOfBothLibrariesAndEveryBuiltInFunctionScan)
{
    const QString bundledPath = BuildTreePath(BUNDLED_SQLITE_PATH);
    const std::pair<const char *, QByteArray> libraries[] = {
        {"bundled", bundledPath.toUtf8()}, {"Debian", QByteArrayLiteral("libsqlite3.so.0")}};
    const QStringList functions = SQLiteDefaultFunctionNames().split(u',');
    for (const auto &[label, path] : libraries) {
        void *library = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << label << ": " << dlerror();
        const QStringList keywords = SQLScanLibraryKeywords(library);
        // Without a lower bound, a short or empty list would let the keyword loop below pass
        // having checked next to nothing.
        ASSERT_GT(keywords.size(), 100) << label;
        // As the landed list stands, and as the driver refills it from this library.
        for (const bool refilled : {false, true}) {
            if (refilled)
                Jorv::SQLite3::SetSQLiteKeywords(keywords);
            TJorvSynSQLiteSyn highlighter;
            for (const QString &keyword : keywords)
                EXPECT_EQ(SQLScanWordKind(highlighter, keyword), K::tkKey) << label << ' '
                    << keyword.toStdString();
            for (const QString &function : functions) {
                const bool keyword = keywords.contains(function, Qt::CaseInsensitive);
                // A name found in both lists must come out as a keyword, so the expected kind
                // depends on the keywords of the library at hand.
                EXPECT_EQ(SQLScanWordKind(highlighter, function), keyword ? K::tkKey : K::tkFunction)
                    << label << ' ' << function.toStdString();
            }
        }
        // The keyword list is shared, so it goes back to its defaults here. Otherwise the first
        // pass for the next library, and later tests, would work with this library's words.
        Jorv::SQLite3::LoadDefaultSQLiteKeywords();
        dlclose(library);
    }
    EXPECT_EQ(functions.size(), 113);
}

// The function list's writer replaces it inside one bracket: each SQLite highlighter
// rebuilds once, and a function an extension brought paints as a function while a
// keyword of the same name ("regexp") stays a keyword.
TEST(SynHighlighterSQLTest, TheFunctionListRebuildsEachHighlighterOncePerBracket)
{
    // The function list is shared by the whole program. The copy is put back on the last line,
    // which is reached even after a failed check because the test uses EXPECT and not ASSERT.
    const QStringList saved = FunctionList().Strings();
    auto first = std::make_unique<TJorvSynSQLiteSyn>();
    auto second = std::make_unique<TJorvSynSQLiteSyn>();
    // Made and destroyed before the update, so the list changes at a time when one of its former
    // highlighters no longer exists.
    auto gone = std::make_unique<TJorvSynSQLiteSyn>();
    gone.reset();
    int firstRebuilds = 0;
    int secondRebuilds = 0;
    QObject::connect(first.get(), &TSynCustomHighlighter::HighlightChanged, [&] { ++firstRebuilds; });
    QObject::connect(second.get(), &TSynCustomHighlighter::HighlightChanged, [&] { ++secondRebuilds; });

    FunctionList().BeginUpdate();
    FunctionList().Assign(SQLiteDefaultFunctionNames().split(u','));
    FunctionList().Add(QStringLiteral("regexp"));
    FunctionList().Add(QStringLiteral("sha3_query"));
    FunctionList().Add(QStringLiteral("nocase"));
    // Assign and three Adds have run by now, but nothing may be rebuilt until the bracket closes.
    EXPECT_EQ(firstRebuilds, 0);
    FunctionList().EndUpdate();
    EXPECT_EQ(firstRebuilds, 1);
    EXPECT_EQ(secondRebuilds, 1);

    for (TJorvSynSQLiteSyn *highlighter : {first.get(), second.get()}) {
        EXPECT_EQ(SQLScanWordKind(*highlighter, QStringLiteral("SHA3_QUERY")), K::tkFunction);
        EXPECT_EQ(SQLScanWordKind(*highlighter, QStringLiteral("regexp")), K::tkKey);
        // The 113 default functions and the three added names make 116. "regexp" is counted as
        // well, although it paints as a keyword.
        EXPECT_EQ(highlighter->FunctionNames().size(), 116);
    }
    // A highlighter made now starts with the list as it stands.
    TJorvSynSQLiteSyn later;
    EXPECT_EQ(SQLScanWordKind(later, QStringLiteral("nocase")), K::tkFunction);

    FunctionList().Assign(saved);
}
