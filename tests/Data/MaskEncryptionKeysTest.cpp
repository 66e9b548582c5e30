/*
 * Checks that encryption keys are hidden in SQL texts and that texts holding them stay out of
 * shared caches. A table of statements goes through MaskEncryptionKeys, and each result is
 * compared with the exact text expected. Whenever masking changed a text, MayHoldEncryptionKey
 * must report that text too, since the caches rely on the two agreeing; the reverse isn't
 * required. Further tests mask a key quoted inside an error message, and look into the parse and
 * split caches after texts with and without keys have passed through them.
 */
#include "QtPrinters.h"

#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/ParserTools.h"
#include "Data/SQLite3/ScriptSplitter.h"

#include <gtest/gtest.h>

// Keys in statement texts: masked with asterisks of their length wherever the text
// goes to anything but SQLite, and never kept by the process-wide parse and split
// caches.

using namespace Jorv::SQLite3;
using namespace Qt::StringLiterals;

namespace {

// One row of the table. Masked equals SQL where nothing may be hidden, so such rows guard against
// masking too much.
struct MaskKeysCase
{
    // Becomes the last part of the test's name, so it has to be unique in the table and hold only
    // characters that GoogleTest accepts there.
    const char *Name;
    QString SQL;
    QString Masked;
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of the struct.
// It makes a failure show the case's name instead of the struct's raw bytes.
void PrintTo(const MaskKeysCase &c, std::ostream *os)
{
    *os << c.Name;
}

class MaskEncryptionKeysTest : public testing::TestWithParam<MaskKeysCase>
{};

TEST_P(MaskEncryptionKeysTest, MasksTheKeyInPlace)
{
    const QString masked = MaskEncryptionKeys(GetParam().SQL);
    EXPECT_EQ(masked, GetParam().Masked);
    // Equal length means that a position in the original text still points at the same place in
    // the masked one.
    EXPECT_EQ(masked.size(), GetParam().SQL.size());
    // What masks a key must also keep the text out of the process-wide caches.
    if (masked != GetParam().SQL)
        EXPECT_TRUE(MayHoldEncryptionKey(GetParam().SQL));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MaskEncryptionKeysTest,
    testing::Values(
        MaskKeysCase{"AttachStringKey", u"attach 'a.db' as aux key 'secret'"_s, u"attach 'a.db' as aux key ********"_s},
        MaskKeysCase{"AttachBlobKeyUpperCase", u"ATTACH DATABASE 'a.db' AS aux KEY x'00ff'"_s,
                     u"ATTACH DATABASE 'a.db' AS aux KEY *******"_s},
        MaskKeysCase{"AttachSchemaNamedKey", u"attach 'a.db' as key key 'k'"_s, u"attach 'a.db' as key key ***"_s},
        MaskKeysCase{"AttachFileExpressionWithAs", u"attach ('a' || 'b' as x) as aux key 'k'"_s,
                     u"attach ('a' || 'b' as x) as aux key ***"_s},
        MaskKeysCase{"AttachKeyExpression", u"attach 'a.db' as aux key 'a' || 'b'"_s, u"attach 'a.db' as aux key *** ** ***"_s},
        MaskKeysCase{"AttachWithoutKey", u"attach 'key.db' as aux"_s, u"attach 'key.db' as aux"_s},
        MaskKeysCase{"ExplainedAttach", u"explain query plan attach 'a.db' as aux key 'k'"_s,
                     u"explain query plan attach 'a.db' as aux key ***"_s},
        MaskKeysCase{"KeyPragma", u"pragma key = 'secret'"_s, u"pragma key = ********"_s},
        MaskKeysCase{"SchemaAndParentheses", u"PRAGMA main.ReKey('new');"_s, u"PRAGMA main.ReKey(*****);"_s},
        MaskKeysCase{"HexKeyDoubleQuoted", u"pragma hexkey=\"0011\""_s, u"pragma hexkey=******"_s},
        MaskKeysCase{"HexRekeyBare", u"pragma hexrekey = 41424344"_s, u"pragma hexrekey = ********"_s},
        MaskKeysCase{"TextKeyName", u"pragma textkey = abc"_s, u"pragma textkey = ***"_s},
        MaskKeysCase{"TextRekeySignedNumber", u"pragma textrekey = -5"_s, u"pragma textrekey = **"_s},
        MaskKeysCase{"QuotedPragmaName", u"pragma \"key\" = 'x'"_s, u"pragma \"key\" = ***"_s},
        MaskKeysCase{"NotAKeyPragma", u"pragma keys = 'x'; pragma cache_size = 5"_s, u"pragma keys = 'x'; pragma cache_size = 5"_s},
        MaskKeysCase{"ReadingTheKeyPragma", u"pragma key"_s, u"pragma key"_s},
        MaskKeysCase{"UnterminatedKey", u"pragma key = 'secr"_s, u"pragma key = *****"_s},
        MaskKeysCase{"KeyFollowedByJunk", u"attach 'a' as b key 'x' 'y'"_s, u"attach 'a' as b key *** ***"_s},
        MaskKeysCase{"UnclosedParenthesis", u"pragma rekey('x'"_s, u"pragma rekey(***"_s},
        MaskKeysCase{"CountsUtf16Units", u"pragma key = 'é😀'"_s, u"pragma key = *****"_s},
        MaskKeysCase{"LineBreakInKeyStays", u"pragma key = 'a\r\nb'"_s, u"pragma key = **\r\n**"_s},
        MaskKeysCase{"KeyTextsInStringsAndComments",
                     u"select 'pragma key = 1' as key; -- attach 'f' as a key 'c'\n"
                     "/* pragma rekey = 'd' */ attach 'f' as a key 'e'; pragma key = 'g'"_s,
                     u"select 'pragma key = 1' as key; -- attach 'f' as a key 'c'\n"
                     "/* pragma rekey = 'd' */ attach 'f' as a key ***; pragma key = ***"_s},
        MaskKeysCase{"NoKeyWordAtAll", u"select 1"_s, u"select 1"_s},
        MaskKeysCase{"SchemaKeyPragma", u"PRAGMA s.key='s3cret'"_s, u"PRAGMA s.key=********"_s},
        MaskKeysCase{"UriKey", u"ATTACH 'file:f3.db?key=s3cret' AS u"_s, u"ATTACH 'file:f3.db?key=******' AS u"_s},
        MaskKeysCase{"UriHexKeyUpperCaseAmongOtherParameters",
                     u"attach 'FILE:f3.db?mode=rwc&HEXKEY=00ff&cache=shared' as u"_s,
                     u"attach 'FILE:f3.db?mode=rwc&HEXKEY=****&cache=shared' as u"_s},
        MaskKeysCase{"UriTextKey", u"attach 'file:f.db?textkey=a%20b' as u"_s, u"attach 'file:f.db?textkey=*****' as u"_s},
        MaskKeysCase{"UriPercentEncodedName", u"attach 'file:f.db?%6Bey=abc' as u"_s, u"attach 'file:f.db?%6Bey=***' as u"_s},
        MaskKeysCase{"UriInDoubleQuotes", u"attach \"file:f.db?key=abc\" as u"_s, u"attach \"file:f.db?key=***\" as u"_s},
        MaskKeysCase{"UriKeyBeforeFragment", u"attach 'file:f.db?key=abc#k=x' as u"_s, u"attach 'file:f.db?key=***#k=x' as u"_s},
        MaskKeysCase{"UriKeyWithQuoteInIt", u"attach 'file:f.db?key=a''b' as u"_s, u"attach 'file:f.db?key=****' as u"_s},
        MaskKeysCase{"UriAndKeyClause", u"attach 'file:f.db?key=a' as u key 'b'"_s, u"attach 'file:f.db?key=*' as u key ***"_s},
        MaskKeysCase{"UriUnterminated", u"attach 'file:f.db?key=abc"_s, u"attach 'file:f.db?key=***"_s},
        MaskKeysCase{"VacuumIntoUri", u"vacuum into 'file:copy.db?hexkey=0a0b'"_s, u"vacuum into 'file:copy.db?hexkey=****'"_s},
        MaskKeysCase{"UriWithoutKey", u"attach 'file:f.db?mode=ro&keys=1' as u"_s, u"attach 'file:f.db?mode=ro&keys=1' as u"_s},
        MaskKeysCase{"NoUriNoKeyParameter", u"attach 'f.db?key=abc' as u"_s, u"attach 'f.db?key=abc' as u"_s},
        MaskKeysCase{"UriInCommentLeftAlone", u"select 1 -- attach 'file:f.db?key=abc' as u"_s,
                     u"select 1 -- attach 'file:f.db?key=abc' as u"_s},
        MaskKeysCase{"EveryFormInALongerScript",
                     u"select 1;\nATTACH 'f2.db' AS \"s\" KEY 'k1';\nPRAGMA rekey='k2';\npragma \"s\".key = 'k3';\n"
                     "attach 'file:f3.db?key=k4' as u;\nATTACH 'file:f4.db?hexkey=6b35' AS v;\nselect 2"_s,
                     u"select 1;\nATTACH 'f2.db' AS \"s\" KEY ****;\nPRAGMA rekey=****;\npragma \"s\".key = ****;\n"
                     "attach 'file:f3.db?key=**' as u;\nATTACH 'file:f4.db?hexkey=****' AS v;\nselect 2"_s}),
    [](const auto &info) { return std::string(info.param.Name); });

// The message isn't a statement, so the key is looked up in the SQL passed beside it. The value
// uriSecret9 has 10 characters and gives 10 asterisks, while the file name and the parameter's
// name stay readable.
TEST(MaskEncryptionKeysInMessageTest, PiecesOfAUriKeyQuotedByAMessageAreMasked)
{
    const QString sql = u"ATTACH 'file:f3.db?key=uriSecret9' AS u"_s;
    EXPECT_EQ(MaskEncryptionKeysInMessage(u"cannot open file:f3.db?key=uriSecret9"_s, sql),
              u"cannot open file:f3.db?key=**********"_s);
}

// Searches the text of every cached entry for a fragment, so a key is found even if it was kept as
// part of some other text. The cache is shared with other tests in the process, so the fragment
// has to be one that no other text uses.
bool ParseCacheHolds(const QString &Needle)
{
    for (int i = 0; i < ParseCache().Count(); ++i)
        if (ParseCache().Entry(i)->GetSQL().contains(Needle))
            return true;
    return false;
}

TEST(MaskEncryptionKeysCacheTest, TextsWithKeysAreParsedAndSplitButNotKept)
{
    const QString attach = u"attach 'a.db' as aux key 'cachedsecret1'"_s;
    const auto parser = TSQLiteParser::GetParser(attach);
    // The parser still has to give the key itself, without its quotes: keeping a text out of the
    // cache must not change what parsing it yields.
    EXPECT_EQ(parser->GetEncryptionKey(), QByteArray("cachedsecret1"));
    // A kept text is answered with the parser made before, so an unequal result means that the
    // text was parsed again.
    EXPECT_NE(TSQLiteParser::GetParser(attach), parser);
    EXPECT_FALSE(ParseCacheHolds(u"cachedsecret1"_s));
    // A text with a key word in it, but none of its own, is not kept either: the test
    // is meant to be cheap, not exact.
    const QString pragmaWord = u"select 1 as \"PRAGMA\", 2 as KEY"_s;
    EXPECT_NE(TSQLiteParser::GetParser(pragmaWord), TSQLiteParser::GetParser(pragmaWord));
    const QString plain = u"select 'kept in the cache'"_s;
    // The counterpart of the checks above: they would also pass with a cache that keeps nothing,
    // so an ordinary text has to give the same parser twice.
    EXPECT_EQ(TSQLiteParser::GetParser(plain), TSQLiteParser::GetParser(plain));

    // The key sits in the middle statement only, yet the script as a whole must not be kept. The
    // line break after a semicolon belongs to the next statement, so the pieces joined together
    // give the script back.
    const QString script = u"select 1;\npragma Key = 'cachedsecret2';\nselect 2"_s;
    const QStringList expected = {u"select 1;"_s, u"\npragma Key = 'cachedsecret2';"_s, u"\nselect 2"_s};
    // The script is split both by the cache itself and through SplitSQLScript before Contains is
    // asked, so neither way in may have stored it.
    EXPECT_EQ(ScriptSplitCache().Statements(script), expected);
    QStringList statements;
    SplitSQLScript(script, statements);
    EXPECT_EQ(statements, expected);
    EXPECT_FALSE(ScriptSplitCache().Contains(script));
    const QString plainScript = u"select 1;\nselect 2"_s;
    // The same call with a script free of keys must leave it in the cache, which shows that the
    // key made the difference above.
    SplitSQLScript(plainScript, statements);
    EXPECT_TRUE(ScriptSplitCache().Contains(plainScript));
}

} // namespace
