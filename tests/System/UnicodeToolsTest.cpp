#include "System/UnicodeTools.h"

#include <gtest/gtest.h>

#include <array>

// The word search that stands in for Qt's case-insensitive search on hot paths: Qt's
// own search is the oracle, with every UTF-16 unit in place of each letter of the
// words the program looks for, so that a character outside A to Z that folds into it
// (the Kelvin sign, the long s) cannot be missed.

using Jorv::System::ContainsAsciiWordNoCase;
using namespace Qt::StringLiterals;

namespace {

constexpr std::array UnicodeToolsWords{"key",      "attach",  "pragma", "writable_schema",
                                       "encoding", "trigger", "create", "icu_load_collation"};

TEST(UnicodeToolsTest, WordSearchFindsWhatQtsCaseInsensitiveSearchFinds)
{
    for (const char *word : UnicodeToolsWords) {
        const QLatin1StringView needle(word);
        for (qsizetype at = 0; at < needle.size(); ++at) {
            QString text = u"x "_s + QString(needle) + u" y"_s;
            for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
                text[2 + at] = QChar(char16_t(unit));
                const bool qt = QStringView(text).contains(needle, Qt::CaseInsensitive);
                if (ContainsAsciiWordNoCase(text, needle) != qt) {
                    ADD_FAILURE() << word << " with U+" << std::hex << unsigned(unit) << " at " << at
                                  << ": Qt says " << qt;
                    break;
                }
            }
        }
    }
}

// The shapes around the match: at either end, cut short, overlapping starts, and the
// few characters that fold into a letter.
TEST(UnicodeToolsTest, WordSearchEdges)
{
    struct TCase
    {
        QString Text;
        const char *Word;
        bool Found;
    };
    const TCase cases[] = {
        {u"key"_s, "key", true},
        {u"PRAGMA KEY"_s, "key", true},
        {u"ke"_s, "key", false},
        {u"kkey"_s, "key", true},
        {u"k e y"_s, "key", false},
        {QString(), "key", false},
        {u"any"_s, "", true},
        {u"\u212Aey"_s, "key", true},
        {u"\u0130cu_load_collation"_s, "icu_load_collation", false},
        {u"writable_\u017Fchema"_s, "writable_schema", true},
        {u"attac"_s, "attach", false},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(ContainsAsciiWordNoCase(c.Text, QLatin1StringView(c.Word)), c.Found)
            << c.Text.toStdString() << " / " << c.Word;
        EXPECT_EQ(QStringView(c.Text).contains(QLatin1StringView(c.Word), Qt::CaseInsensitive), c.Found)
            << c.Text.toStdString() << " / " << c.Word;
    }
}

// The connection looked for two of the words in a lower-case copy of the statement;
// the search must agree with that too.
TEST(UnicodeToolsTest, WordSearchAgreesWithALowerCaseCopy)
{
    for (const char *word : {"encoding", "icu_load_collation"}) {
        const QLatin1StringView needle(word);
        for (qsizetype at = 0; at < needle.size(); ++at) {
            QString text = QString(needle);
            for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
                text[at] = QChar(char16_t(unit));
                const bool lower = text.toLower().contains(needle);
                if (ContainsAsciiWordNoCase(text, needle) != lower) {
                    ADD_FAILURE() << word << " with U+" << std::hex << unsigned(unit) << " at " << at;
                    break;
                }
            }
        }
    }
}

} // namespace
