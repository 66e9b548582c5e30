/*
 * Checks how TIniFile reads texts, integers and booleans from real files. Each test hands its
 * content to a fixture, which writes the bytes into a temporary folder, and then reads one or more
 * keys through a TIniFile on that path. Tables of cases cover the text and integer rules, from
 * quotes, blanks and encodings to number ranges. The defaults passed in are chosen so that a
 * fallback can be told from a value that was read.
 */
#include "System/Platform/IniFile.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace Jorv::System;

namespace {

const QString Default = QStringLiteral("<default>");

// An INI file in a temporary folder; null content means no file at all.
class IniFixture
{
public:
    explicit IniFixture(const std::optional<QByteArray> &content)
    {
        // Set before the early return, so that the case without content still names a path, one
        // where no file exists.
        m_fileName = m_dir.filePath(QStringLiteral("test.ini"));
        if (!content)
            return;
        QFile file(m_fileName);
        // Opened without the Text flag, so no line ending is translated: the CR, CRLF and UTF-16
        // cases need their bytes on disk exactly as given. The local QFile closes on leaving the
        // constructor, before anything reads.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*content);
    }
    // The fixture must outlive the reads, because its QTemporaryDir deletes the folder when
    // destroyed.
    TIniFile Ini() const { return TIniFile(m_fileName); }

private:
    QTemporaryDir m_dir;
    QString m_fileName;
};

QByteArray Utf16WithBom(const QString &text)
{
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    // encode() returns a lazy proxy; the conversion to QByteArray happens at this return, while
    // the encoder still exists.
    return encoder.encode(text);
}

struct StringCase
{
    const char *name;
    std::optional<QByteArray> content;
    const char *section;
    const char *key;
    QString expected;
};

class IniStringTest : public testing::TestWithParam<StringCase>
{};

TEST_P(IniStringTest, ReadsLikeTheWindowsProfileFunctions)
{
    const StringCase &c = GetParam();
    IniFixture fixture(c.content);
    EXPECT_EQ(fixture.Ini().ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                       Default),
              c.expected);
}

// Blanks around a value go first, then one matching pair of quotes, so K=" x " keeps its inner
// blanks. Only the first section of a name is searched: with K in a second [S], the default comes
// back. The UTF-8 literal is split before its "e" because \x9Fe would be read as one longer
// hexadecimal escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniStringTest,
    testing::Values(
        StringCase{"Plain", "[Settings]\nPortable=1\n", "Settings", "Portable", "1"},
        StringCase{"NamesIgnoreCase", "[sETTINGS]\nPORTABLE=1\n", "Settings", "portable", "1"},
        StringCase{"BlanksAroundNamesAndValue", "  [ Settings ]  \n\t Portable  =   a b \t\n",
                   "Settings", "Portable", "a b"},
        StringCase{"DoubleQuotesRemoved", "[S]\nK=\" x \"\n", "S", "K", " x "},
        StringCase{"SingleQuotesRemoved", "[S]\nK='x'\n", "S", "K", "x"},
        StringCase{"UnmatchedQuotesKept", "[S]\nK=\"x'\n", "S", "K", "\"x'"},
        StringCase{"BackslashesAndCommasLiteral", "[S]\nK=C:\\a\\n, b\n", "S", "K",
                   "C:\\a\\n, b"},
        StringCase{"SemicolonInValueKept", "[S]\nK=1 ; note\n", "S", "K", "1 ; note"},
        StringCase{"CommentLineSkipped", "[S]\n;K=1\nK=2\n", "S", "K", "2"},
        StringCase{"LaterEqualsBelongToValue", "[S]\nK=a=b\n", "S", "K", "a=b"},
        StringCase{"KeyOfOtherSectionIgnored", "[Other]\nK=1\n[S]\nJ=2\n", "S", "K", Default},
        StringCase{"KeyBeforeAnySectionIgnored", "K=1\n[S]\n", "S", "K", Default},
        StringCase{"FirstEntryWins", "[S]\nK=1\nK=2\n", "S", "K", "1"},
        StringCase{"FirstSectionWins", "[S]\nJ=1\n[S]\nK=2\n", "S", "K", Default},
        StringCase{"EmptyValueIsNotTheDefault", "[S]\nK=\n", "S", "K", ""},
        StringCase{"CrLfLines", "[S]\r\nK=1\r\n", "S", "K", "1"},
        StringCase{"CrLines", "[S]\rK=1\r", "S", "K", "1"},
        StringCase{"Utf8WithBom", "\xEF\xBB\xBF[S]\nK=Gr\xC3\xBC\xC3\x9F" "e\n", "S", "K",
                   QStringLiteral(u"Grüße")},
        StringCase{"Utf16WithBom", Utf16WithBom(QStringLiteral(u"[S]\r\nK=Grüße\r\n")), "S",
                   "K", QStringLiteral(u"Grüße")},
        StringCase{"MissingFile", std::nullopt, "S", "K", Default}),
    [](const auto &info) { return std::string(info.param.name); });

struct IntegerCase
{
    const char *name;
    const char *value;
    int expected;
};

// No case in the table stores 42, so this result can only mean that the value was refused.
constexpr int DefaultInteger = 42;

class IniIntegerTest : public testing::TestWithParam<IntegerCase>
{};

TEST_P(IniIntegerTest, WholeNumbersOnlyElseTheDefault)
{
    const IntegerCase &c = GetParam();
    IniFixture fixture(QByteArray("[S]\nK=") + c.value + '\n');
    EXPECT_EQ(fixture.Ini().ReadInteger(QStringLiteral("S"), QStringLiteral("K"), DefaultInteger),
              c.expected);
}

// Hexadecimal input may fill all 32 bits, so 0xFFFFFFFF reads as -1, while 0x100000000 needs a
// 33rd bit and gives the default, as does decimal 2147483648. The smallest value is written as a
// subtraction because 2147483648 by itself does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniIntegerTest,
    testing::Values(IntegerCase{"Decimal", "1", 1}, IntegerCase{"Negative", "-7", -7},
                    IntegerCase{"Plus", "+7", 7}, IntegerCase{"Zero", "0", 0},
                    IntegerCase{"Hex", "0x1F", 31}, IntegerCase{"HexUpperPrefix", "0XfF", 255},
                    IntegerCase{"HexAllBitsIsMinusOne", "0xFFFFFFFF", -1},
                    IntegerCase{"Largest", "2147483647", 2147483647},
                    IntegerCase{"Smallest", "-2147483648", -2147483647 - 1},
                    IntegerCase{"TooLarge", "2147483648", DefaultInteger},
                    IntegerCase{"HexTooLarge", "0x100000000", DefaultInteger},
                    IntegerCase{"Word", "yes", DefaultInteger},
                    IntegerCase{"TrailingText", "12abc", DefaultInteger},
                    IntegerCase{"Fraction", "1.0", DefaultInteger},
                    IntegerCase{"PrefixOnly", "0x", DefaultInteger},
                    IntegerCase{"SignOnly", "-", DefaultInteger},
                    IntegerCase{"Empty", "", DefaultInteger},
                    IntegerCase{"Quoted", "\"5\"", 5}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(IniBoolTest, AnyIntegerButZeroIsTrue)
{
    IniFixture fixture(QByteArray("[S]\nOne=1\nTwo=2\nZero=0\nWord=true\n"));
    const TIniFile ini = fixture.Ini();
    const QString s = QStringLiteral("S");
    // The defaults here are the opposite of the expected answers, so each result must come from
    // the file.
    EXPECT_TRUE(ini.ReadBool(s, QStringLiteral("One"), false));
    EXPECT_TRUE(ini.ReadBool(s, QStringLiteral("Two"), false));
    EXPECT_FALSE(ini.ReadBool(s, QStringLiteral("Zero"), true));
    // Not an integer, so the default answers.
    EXPECT_FALSE(ini.ReadBool(s, QStringLiteral("Word"), false));
    // The same key is asked with both defaults: "true" is a word, not an integer, so the answer
    // changes with the default.
    EXPECT_TRUE(ini.ReadBool(s, QStringLiteral("Word"), true));
    EXPECT_TRUE(ini.ReadBool(s, QStringLiteral("Missing"), true));
}

} // namespace
