// The JSON and JSONB questions, judged by the 3.52 shell; the re-indenter, judged by
// Python's json module; the verdict cache, watched through the connection's profile
// events; and a library older than JSONB, on which nothing about JSONB may raise.

#include "Data/SQLite3/Json.h"
#include "DatabaseTestSupport.h"
#include "ProgramRun.h"
#include "SQLiteOracle.h"
#include "System/Platform/JSON.h"
#include "System/Platform/Method.h"

#include <QFile>

#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Jorv::SQLite3;
using DatabaseTestSupport::NewConnection;
using DatabaseTestSupport::TLibrary;

namespace {

// Counts the statements a connection finishes.
class TStatementCounter : public QObject
{
public:
    void Count(QObject *, const QString &, quint64) { ++Statements; }
    int Statements = 0;
};

class JsonTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Db = NewConnection(QStringLiteral(":memory:"));
        Db->Open();
        Db->SetOnProfile(TProfileEvent(&Counter, &TStatementCounter::Count));
    }

    // One value the 3.52 shell prints for SQL; the exit code says whether it raised.
    static std::pair<int, QString> Shell(const QString &SQL)
    {
        const TProgramRun run = RunProgram(SQLiteOracle::Shell(SQLiteOracle::Source::Bundled),
                                           {QStringLiteral(":memory:"), SQL});
        return {run.ExitCode, QString::fromUtf8(run.Output).trimmed()};
    }

    TStatementCounter Counter;
    std::unique_ptr<TDLSQLiteDatabase> Db;
};

TEST_F(JsonTest, TextToJsonbMakesTheBytesOfTheShellsJsonb)
{
    const QByteArray bytes = TextToJsonb(Db.get(), QStringLiteral("{\"a\":[1,2]}"));
    const auto [code, hex] = Shell(QStringLiteral("select hex(jsonb('{\"a\":[1,2]}'));"));
    ASSERT_EQ(code, 0);
    EXPECT_EQ(QString::fromLatin1(bytes.toHex().toUpper()), hex);
}

struct TJsonbCase
{
    const char *Name;
    const char *BlobSQL; // an SQL expression of the BLOB
};

class JsonbQuestionsTest : public JsonTest, public testing::WithParamInterface<TJsonbCase>
{
};

TEST_P(JsonbQuestionsTest, AnswerAsTheShell)
{
    const QString blob = QString::fromLatin1(GetParam().BlobSQL);
    const auto [validCode, valid] = Shell(QStringLiteral("select json_valid(%1, 8);").arg(blob));
    const auto [hexCode, hex] = Shell(QStringLiteral("select hex(%1);").arg(blob));
    ASSERT_EQ(validCode, 0);
    ASSERT_EQ(hexCode, 0);
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    EXPECT_EQ(IsJsonbBlob(Db.get(), bytes), valid == QLatin1String("1"));

    const auto [textCode, text] = Shell(QStringLiteral("select json(%1);").arg(blob));
    if (textCode == 0)
        EXPECT_EQ(JsonbToText(Db.get(), bytes), text);
    else // SQLite's error reaches the caller.
        EXPECT_ANY_THROW(JsonbToText(Db.get(), bytes));
}

INSTANTIATE_TEST_SUITE_P(
    Blobs, JsonbQuestionsTest,
    testing::Values(TJsonbCase{"Object", "jsonb('{\"a\":[1,\"x\"],\"b\":null}')"},
                    TJsonbCase{"String", "jsonb('\"caf\u00e9\"')"},
                    TJsonbCase{"NotJsonb", "x'00FF'"}),
    [](const testing::TestParamInfo<TJsonbCase> &info) { return std::string(info.param.Name); });

TEST_F(JsonTest, JsonTextIsWhatJsonValidAccepts)
{
    EXPECT_TRUE(IsJsonText(Db.get(), QStringLiteral("{}")));
    EXPECT_FALSE(IsJsonText(Db.get(), QStringLiteral("{a:1}")));
    Counter.Statements = 0;
    EXPECT_FALSE(IsJsonText(Db.get(), QString()));
    EXPECT_FALSE(IsJsonbBlob(Db.get(), QByteArray()));
    EXPECT_EQ(Counter.Statements, 0) << "an empty value needs no query";
    EXPECT_FALSE(IsJsonText(nullptr, QStringLiteral("{}")));
}

// SQLite takes the one byte 00 for the JSONB of null; as a BLOB it is one zero byte,
// which shown as null could not be told from a NULL. Other one-byte JSONB stays JSONB.
TEST_F(JsonTest, OneZeroByteIsNotTakenForJsonbNull)
{
    const auto [code, valid] = Shell(QStringLiteral("select json_valid(x'00', 8), json_valid(x'01', 8);"));
    ASSERT_EQ(code, 0);
    ASSERT_EQ(valid, QStringLiteral("1|1"));
    EXPECT_FALSE(IsJsonbBlob(Db.get(), QByteArray(1, '\0')));
    EXPECT_TRUE(IsJsonbBlob(Db.get(), QByteArray(1, '\x01')));
    EXPECT_EQ(JsonbToText(Db.get(), QByteArray(1, '\x01')), QStringLiteral("true"));
}

// The questions run on statements the connection keeps: they are not its users' open
// statements, a failing one leaves the next answer right, and a closed and reopened
// connection prepares them again.
TEST_F(JsonTest, KeptQuestionsAreTheConnectionsOwnAndOutliveAReopen)
{
    const QByteArray jsonb = TextToJsonb(Db.get(), QStringLiteral("[1,2]"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(IsJsonbBlob(Db.get(), jsonb));
        EXPECT_FALSE(IsJsonbBlob(Db.get(), QByteArray("\x00\xFF", 2)));
    }
    EXPECT_ANY_THROW(JsonbToText(Db.get(), QByteArray("\x00\xFF", 2)));
    EXPECT_EQ(JsonbToText(Db.get(), jsonb), QStringLiteral("[1,2]"));
    EXPECT_EQ(Db->OpenStatementCount(), 0);
    Db->Close();
    Db->Open();
    EXPECT_TRUE(IsJsonbBlob(Db.get(), jsonb));
    EXPECT_EQ(JsonbToText(Db.get(), jsonb), QStringLiteral("[1,2]"));
    EXPECT_EQ(Db->OpenStatementCount(), 0);
}

// Each text of the corpus, re-indented, must still be the same JSON value.
TEST(FormatJsonTextTest, KeepsTheValueOfEveryText)
{
    const QStringList corpus = {
        QStringLiteral("{\"a\":1}"),
        QStringLiteral("{\"s\":\"{not [an] object}\",\"q\":\"say \\\"hi\\\", ok\"}"),
        QStringLiteral("[ ]"),
        QStringLiteral("{\"e\":[ \t ],\"o\":{  },\"n\":[1,-2.5e3,true,false,null]}"),
        QStringLiteral("[[[]],{\"k\":{\"k\":[{\"\\\\\":\"\\\\\"}]}}]"),
        QStringLiteral("  {\r\n\"x\" :\t\"tab\\tinside\" }  "),
        QStringLiteral("\"caf\u00e9 \\u00e9\""),
    };
    QTemporaryDir dir;
    QByteArray script = "import json,sys\nok=True\npairs=json.load(open(sys.argv[1],encoding='utf-8'))\n"
                        "for a,b in pairs:\n    ok = ok and json.loads(a)==json.loads(b)\n"
                        "print('same' if ok else 'different')\n";
    QString pairs = QStringLiteral("[");
    for (const QString &text : corpus) {
        const QString formatted = FormatJsonText(text, 2);
        auto quote = [](const QString &s) {
            return Jorv::System::TJSONValue::String(s).ToJSON();
        };
        if (pairs.size() > 1)
            pairs += u',';
        pairs += u'[' + quote(text) + u',' + quote(formatted) + u']';
    }
    pairs += u']';
    QFile file(dir.filePath(QStringLiteral("pairs.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pairs.toUtf8());
    file.close();
    const TProgramRun run = RunProgram(QStringLiteral("python3"),
                                       {QStringLiteral("-c"), QString::fromUtf8(script), file.fileName()});
    EXPECT_EQ(QString::fromUtf8(run.Output).trimmed(), QStringLiteral("same")) << run.Errors.toStdString();
}

TEST(FormatJsonTextTest, PutsOneMemberOnALineAndEmptyBracketsTogether)
{
    EXPECT_EQ(FormatJsonText(QStringLiteral("{\"a\":1}"), 2), QStringLiteral("{\r\n  \"a\": 1\r\n}"));
    EXPECT_EQ(FormatJsonText(QStringLiteral("[ ]"), 2), QStringLiteral("[]"));
    EXPECT_EQ(FormatJsonText(QStringLiteral("[\"{\\\"\"]"), 2),
              QStringLiteral("[\r\n  \"{\\\"\"\r\n]"));
    EXPECT_EQ(FormatJsonText(QString(), 2), QString());
}

TEST_F(JsonTest, CachedBlobRunsNoQueryAndTheLimitEmptiesTheCache)
{
    TJsonbVerdictCache cache;
    const QByteArray jsonb = TextToJsonb(Db.get(), QStringLiteral("{\"a\":[1,2]}"));
    QString text;
    EXPECT_TRUE(cache.Lookup(Db.get(), jsonb, true, false, text));
    EXPECT_EQ(text, QStringLiteral("{\"a\":[1,2]}"));
    Counter.Statements = 0;
    text.clear();
    EXPECT_TRUE(cache.Lookup(Db.get(), jsonb, true, false, text));
    EXPECT_EQ(text, QStringLiteral("{\"a\":[1,2]}"));
    EXPECT_EQ(Counter.Statements, 0);

    // Formatted text is another kind: computed once, then cached in place.
    EXPECT_TRUE(cache.Lookup(Db.get(), jsonb, true, true, text));
    EXPECT_EQ(text, FormatJsonText(QStringLiteral("{\"a\":[1,2]}"), 2));
    EXPECT_EQ(Counter.Statements, 1);

    for (int i = cache.Count(); i < TJsonbVerdictCache::MaxVerdicts; ++i)
        cache.Lookup(Db.get(), QByteArray::number(i) + "-not-jsonb", false, false, text);
    EXPECT_EQ(cache.Count(), TJsonbVerdictCache::MaxVerdicts);
    cache.Lookup(Db.get(), QByteArrayLiteral("the 1025th"), false, false, text);
    EXPECT_EQ(cache.Count(), 1);

    // Too big to keep: asked every time.
    const QByteArray big(TJsonbVerdictCache::MaxCachedBytes + 1, 'x');
    Counter.Statements = 0;
    cache.Lookup(Db.get(), big, false, false, text);
    cache.Lookup(Db.get(), big, false, false, text);
    EXPECT_EQ(Counter.Statements, 2);
    EXPECT_EQ(cache.Count(), 1);
}

TEST(JsonOldLibraryTest, NoBlobIsJsonbAndNothingRaises)
{
    auto db = NewConnection(QStringLiteral(":memory:"), TLibrary::Old);
    db->Open();
    ASSERT_FALSE(SupportsJsonb(db.get()));
    const QByteArray bytes = QByteArray::fromHex("8C1761");
    EXPECT_FALSE(IsJsonbBlob(db.get(), bytes));
    EXPECT_EQ(JsonbToText(db.get(), bytes), QString());
    EXPECT_TRUE(TextToJsonb(db.get(), QStringLiteral("[1]")).isEmpty());
    TJsonbVerdictCache cache;
    QString text;
    EXPECT_FALSE(cache.Lookup(db.get(), bytes, true, false, text));
}

} // namespace
