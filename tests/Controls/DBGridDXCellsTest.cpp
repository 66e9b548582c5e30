// The grid's cell rules that need no grid: highlight ranges, contrast colours, hint
// wrapping, the length limit, the row-height cap, and which links a click may open.
#include "Controls/DBGridDXCells.h"
#include "UI/SafeOpen.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace Jorv;
using namespace Jorv::Controls;

namespace Jorv::Controls {
// Lets a failed comparison print ranges as "(0,2)". It must be in the namespace of
// THighlightRange, because GoogleTest finds it through the argument's type.
void PrintTo(const THighlightRange &Range, std::ostream *Out)
{
    *Out << "(" << Range.Start << "," << Range.Length << ")";
}
} // namespace Jorv::Controls

namespace {

// Expected lists start and length of each stretch in text order. An empty list means that nothing
// is painted.
struct THighlightCase
{
    const char *Name;
    const char *Text;
    const char *Highlight;
    bool MatchCase;
    bool WholeWords;
    bool Regex;
    THighlightRanges Expected;
};

class HighlightRangesCase : public ::testing::TestWithParam<THighlightCase>
{
};

TEST_P(HighlightRangesCase, FindsTheStretchesToPaint)
{
    const THighlightCase &c = GetParam();
    EXPECT_EQ(HighlightRanges(QString::fromUtf8(c.Text), QString::fromUtf8(c.Highlight), c.MatchCase,
                              c.WholeWords, c.Regex),
              c.Expected);
}

// In "aaa" the search for "aa" goes on behind the first match, so the overlapping one at 1 is not
// found. As a whole word, "ab" is found in "abab ab" at 5 only. Plain text is escaped even when
// matched as a whole word, so "a.b" doesn't hit "axb". A pattern that matches nothing but empty
// stretches, or isn't a valid expression, gives an empty list.
INSTANTIATE_TEST_SUITE_P(
    DBGridDXCells, HighlightRangesCase,
    ::testing::Values(
        THighlightCase{"OccurrencesSideBySide", "abab ab", "ab", false, false, false, {{0, 2}, {2, 2}, {5, 2}}},
        THighlightCase{"NoOverlaps", "aaa", "aa", false, false, false, {{0, 2}}},
        THighlightCase{"WholeWordsOnly", "abab ab", "ab", false, true, false, {{5, 2}}},
        THighlightCase{"AnyCaseWithoutMatchCase", "Abc aBC", "abc", false, false, false, {{0, 3}, {4, 3}}},
        THighlightCase{"MatchCaseKeepsCase", "Abc abc", "abc", true, false, false, {{4, 3}}},
        THighlightCase{"RegexAnyCase", "x1 X22 y", "x\\d+", false, false, true, {{0, 2}, {3, 3}}},
        THighlightCase{"RegexMatchCase", "x1 X22", "x\\d+", true, false, true, {{0, 2}}},
        THighlightCase{"WholeWordsEscapesTheText", "a.b axb a.b", "a.b", false, true, false, {{0, 3}, {8, 3}}},
        THighlightCase{"EmptyMatchesGiveNothing", "abc", "x*", false, false, true, {}},
        THighlightCase{"BadRegexGivesNothing", "a(b", "(", false, false, true, {}},
        THighlightCase{"EmptyHighlight", "abc", "", false, false, false, {}},
        THighlightCase{"EmptyText", "", "a", false, false, false, {}}),
    [](const auto &Info) { return std::string(Info.param.Name); });

// The text is black on a light colour and white on a dark one; the cases lie at the extremes,
// around the threshold and on single channels.
TEST(DBGridDXCells, HighlightTextContrastsWithItsColour)
{
    EXPECT_EQ(HighlightTextColor(Qt::black), QColor(Qt::white));
    EXPECT_EQ(HighlightTextColor(QColor::fromRgba(DefaultHighlightColor)), QColor(Qt::black));
    // The brightness threshold: 128 is light, 127 dark.
    EXPECT_EQ(HighlightTextColor(QColor(128, 128, 128)), QColor(Qt::black));
    EXPECT_EQ(HighlightTextColor(QColor(127, 127, 127)), QColor(Qt::white));
    // Blue weighs least: pure blue is dark, pure green light.
    EXPECT_EQ(HighlightTextColor(QColor(0, 0, 255)), QColor(Qt::white));
    EXPECT_EQ(HighlightTextColor(QColor(0, 255, 0)), QColor(Qt::black));
}

// The texts are QStrings, unlike in the other case types, because most are built from repeated
// letters.
struct THintCase
{
    const char *Name;
    QString Text;
    QString Expected;
};

class HintWrapCase : public ::testing::TestWithParam<THintCase>
{
};

TEST_P(HintWrapCase, WrapsAtTheLastBlankBeforeTheWidth)
{
    // Compared as standard strings, so that a failure prints the line breaks and letters readably.
    EXPECT_EQ(WrapHintText(GetParam().Text).toStdString(), GetParam().Expected.toStdString());
}

// A different letter for each stretch makes it visible in a failure where the break was put.
QString Letters(int Count, char Letter = 'a')
{
    return QString(Count, QChar::fromLatin1(Letter));
}

// The break replaces the blank with a carriage return and line feed, and counting starts anew
// after it. In LongTextBreaksTwice the first b is the 80th counted character and breaks at the
// blank before it; 79 b later the first c does the same. A line break already in the text resets
// the count too, so 70 letters followed by 71 stay whole.
INSTANTIATE_TEST_SUITE_P(
    DBGridDXCells, HintWrapCase,
    ::testing::Values(
        THintCase{"ShortTextStays", QStringLiteral("a b c"), QStringLiteral("a b c")},
        // 79 letters and a blank, then more: the 80th counted character breaks at the blank.
        THintCase{"BreaksAtTheEightiethCharacter", Letters(79) + u' ' + Letters(5, 'b'),
                  Letters(79) + QStringLiteral("\r\n") + Letters(5, 'b')},
        // Exactly 79 counted characters with a blank among them: nothing to break.
        THintCase{"SeventyNineCountedStay", Letters(40) + u' ' + Letters(39, 'b'),
                  Letters(40) + u' ' + Letters(39, 'b')},
        THintCase{"BlanksDoNotCount", Letters(40) + QStringLiteral("     ") + Letters(39, 'b'),
                  Letters(40) + QStringLiteral("     ") + Letters(39, 'b')},
        THintCase{"NoBlankNoBreak", Letters(200), Letters(200)},
        THintCase{"LineBreakStartsCountingAgain", Letters(70) + u'\n' + Letters(70, 'b') + u' ' + u'c',
                  Letters(70) + u'\n' + Letters(70, 'b') + u' ' + u'c'},
        THintCase{"LongTextBreaksTwice", Letters(79) + u' ' + Letters(79, 'b') + u' ' + Letters(3, 'c'),
                  Letters(79) + QStringLiteral("\r\n") + Letters(79, 'b') + QStringLiteral("\r\n")
                      + Letters(3, 'c')}),
    [](const auto &Info) { return std::string(Info.param.Name); });

TEST(DBGridDXCells, HintShowsLongerForLongerTextWithinItsPauses)
{
    // The time is 100 for each character, held between two bounds: 2 characters would give 200 and
    // are raised to 2500, 30 give 3000, and 1000 would give 100000 and are held at 25000.
    EXPECT_EQ(HintShowingTime(QStringLiteral("ab"), 2500), 2500);
    EXPECT_EQ(HintShowingTime(Letters(30), 2500), 3000);
    EXPECT_EQ(HintShowingTime(Letters(1000), 2500), 25000);
}

TEST(DBGridDXCells, LongTextsAreAlwaysCutAtTheLimit)
{
    // The limit counts the kept characters only; the mark is added after them, so the result is
    // longer than the limit. A text of exactly 10 characters is left alone.
    EXPECT_EQ(CutCellText(QStringLiteral("abcdefghijkl"), 10), QStringLiteral("abcdefghij(...)"));
    EXPECT_EQ(CutCellText(QStringLiteral("abcdefghij"), 10), QStringLiteral("abcdefghij"));
    // A blank, a carriage return and a line feed within the limit do not spare the text.
    QString multiLine = QStringLiteral("a b\r\nc");
    multiLine += QString(5 * 1024 * 1024, u'x');
    EXPECT_EQ(CutCellText(multiLine, 1024).size(), 1024 + CellTextCutMark.size());
    // Zero or a negative limit means no limit at all.
    EXPECT_EQ(CutCellText(multiLine, 0), multiLine);
    EXPECT_EQ(CutCellText(multiLine, -1), multiLine);
}

TEST(DBGridDXCells, LineLimitCapsTheCellHeight)
{
    // One line's cell is 21 high: 15 for the line and 6 around it. Ten lines need 156, and a limit
    // of two brings that down to 21 + 15 = 36.
    const int line = 15, oneLine = 21;
    // Two lines allowed for ten: one line's height plus one line more.
    EXPECT_EQ(CapCellHeight(10 * line + 6, line, 2, oneLine), oneLine + line);
    // Within the limit, or without one, the height stays.
    EXPECT_EQ(CapCellHeight(2 * line + 6, line, 16, oneLine), 2 * line + 6);
    // A limit of 0 switches the cap off, and so does a line height of 0 in the next check.
    EXPECT_EQ(CapCellHeight(10 * line + 6, line, 0, oneLine), 10 * line + 6);
    EXPECT_EQ(CapCellHeight(10 * line + 6, 0, 2, oneLine), 10 * line + 6);
}

// This only tells whether a text looks like a link; callto: counts here, yet clicking it opens
// nothing, as the link cases below show. The marker must be complete: "www" needs its dot and
// "http:" both slashes, and a double backslash inside a word doesn't count.
TEST(DBGridDXCells, LinkMarkersInAnyCase)
{
    for (const char *text : {"see WWW.x.org", "https://a", "MailTo:x@y", "callto:1", "notes:x", "\\\\srv\\share"})
        EXPECT_TRUE(TextHoldsLink(QString::fromUtf8(text))) << text;
    for (const char *text : {"plain", "www x", "a\\\\b", "http:/x"})
        EXPECT_FALSE(TextHoldsLink(QString::fromUtf8(text))) << text;
}

struct TLinkCase
{
    const char *Name;
    const char *Text;
    // Must not be null, since the test looks at its first character to choose the branch.
    const char *Opens; // empty: nothing opens
};

// Replaces the URL opener for the length of one test, so that links are recorded in m_opened
// instead of being opened.
class CellLinkCase : public ::testing::TestWithParam<TLinkCase>
{
protected:
    void SetUp() override
    {
        UI::SetUrlOpener([this](const QUrl &Url) {
            m_opened.append(Url);
            // Reports success, as an opener that had opened the link would.
            return true;
        });
    }
    // The recorder holds a pointer to this fixture, so it is taken out before the fixture is
    // destroyed.
    void TearDown() override { UI::SetUrlOpener({}); }
    QList<QUrl> m_opened;
};

TEST_P(CellLinkCase, OpensOnlyOneWebOrMailLink)
{
    const TLinkCase &c = GetParam();
    // What was found is passed on in every case, even for a text without a usable link; both steps
    // together decide whether the opener is called.
    UI::SafeOpenUrl(UI::FindLinkUrl(QString::fromUtf8(c.Text)));
    if (*c.Opens) {
        // The count is asserted first, because front() on an empty list is undefined.
        ASSERT_EQ(m_opened.size(), 1);
        EXPECT_EQ(m_opened.front(), QUrl(QString::fromUtf8(c.Opens)));
    } else {
        EXPECT_TRUE(m_opened.isEmpty()) << m_opened.value(0).toString().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    DBGridDXCells, CellLinkCase,
    ::testing::Values(TLinkCase{"TokenOfALongerText", "see https://a.b/x y", "https://a.b/x"},
                      TLinkCase{"WwwGetsHttp", "WWW.x.org", "http://WWW.x.org"},
                      TLinkCase{"SentenceEndIsNotPartOfIt", "go to www.x.org.", "http://www.x.org"},
                      TLinkCase{"MailAddress", "write to mailto:a@b.c now", "mailto:a@b.c"},
                      TLinkCase{"LocalFile", "file:///etc/passwd", ""},
                      TLinkCase{"NetworkShare", "\\\\srv\\share\\x", ""},
                      TLinkCase{"Script", "javascript:x", ""},
                      TLinkCase{"Handler", "callto:1", ""},
                      TLinkCase{"SchemeInsideAWord", "xhttps://a.b", ""},
                      TLinkCase{"HostMissing", "http:// x", ""}),
    [](const auto &Info) { return std::string(Info.param.Name); });

} // namespace
