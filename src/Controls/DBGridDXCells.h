#pragma once

// The rules by which the data grid shows a cell, apart from the grid itself: the
// length limit, search-highlight ranges, the contrast colour of a highlight, hint
// wrapping, link markers and the row-height cap.

#include <QColor>
#include <QList>
#include <QString>

namespace Jorv::Controls {

// The text that ends a cut cell text.
inline constexpr QLatin1StringView CellTextCutMark("(...)");
inline constexpr QLatin1StringView NullCellText("(null)");
inline constexpr QLatin1StringView BlobCellLabel("(blob)");
// At most this many bytes of a value are read to tell whether it is a picture.
inline constexpr int PictureSampleSize = 128;
// The width at which hints wrap.
inline constexpr int HintWrapWidth = 80;

// Text cut to Limit characters followed by "(...)" when it is longer and Limit is above
// 0; otherwise unchanged. A long text is always cut, whatever line breaks it holds: a
// huge multi-line value would otherwise be painted and measured whole.
QString CutCellText(const QString &Text, int Limit);

// One highlighted stretch of a cell text: start (from 0) and length in UTF-16 units.
struct THighlightRange
{
    int Start = 0;
    int Length = 0;
    bool operator==(const THighlightRange &) const = default;
};
using THighlightRanges = QList<THighlightRange>;

// Where Highlight occurs in Text. Literal search unless WholeWords or Regex: then a
// regular expression (with WholeWords "\b" + the escaped text + "\b"), matched
// case-insensitively unless MatchCase; empty matches and an invalid expression give
// nothing.
THighlightRanges HighlightRanges(const QString &Text, const QString &Highlight, bool MatchCase,
                                 bool WholeWords, bool Regex);

// Light yellow: the highlight colour when the view's style gives none.
inline constexpr QRgb DefaultHighlightColor = 0xFFFFFF80;
// White on a dark colour ((R*299 + G*587 + B*114) / 1000 below 128), else black.
QColor HighlightTextColor(const QColor &Highlight);

// The hint text wrapped at HintWrapWidth: at the 80th counted character of a line, its
// last blank becomes CR LF; blanks do not count and lines without blanks stay whole.
QString WrapHintText(const QString &Text);

// How long a hint of Text stays: 100 ms per character, between HidePause and ten times
// HidePause.
int HintShowingTime(const QString &WrappedText, int HidePause);

// A text holds a link when it begins with "\\" or holds "://", "www.", "mailto:",
// "callto:" or "notes:" in any letter case. Such a cell is shown as a link; what a
// click opens is decided by the safe-open routine (UI/SafeOpen.h).
bool TextHoldsLink(const QString &Text);

// The height of a cell under a line limit: Height unchanged unless Limit and
// LineHeight are above 0 and Limit lines are lower than Height; then at most one line
// (OneLineHeight, at least LineHeight) plus LineHeight for every further line.
int CapCellHeight(int Height, int LineHeight, int Limit, int OneLineHeight);

} // namespace Jorv::Controls
