/*
 * Computes how a cell's text is cut, highlighted, wrapped and capped in height, from arguments
 * alone. The functions share no state and need no order of calls. Lengths and positions count
 * UTF-16 units, and limits of 0 or below switch a cut or cap off.
 */
#include "Controls/DBGridDXCells.h"

#include <QRegularExpression>

#include <algorithm>

namespace Jorv::Controls {

QString CutCellText(const QString &Text, int Limit)
{
    if (Limit <= 0 || Text.size() <= Limit)
        return Text;
    // The mark comes on top of the limit: 12 characters with Limit 10 become 10 plus "(...)", 15
    // in all.
    return Text.left(Limit) + CellTextCutMark;
}

THighlightRanges HighlightRanges(const QString &Text, const QString &Highlight, bool MatchCase,
                                 bool WholeWords, bool Regex)
{
    THighlightRanges ranges;
    if (Text.isEmpty() || Highlight.isEmpty())
        return ranges;
    if (!Regex && !WholeWords) {
        const Qt::CaseSensitivity sensitivity = MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        // Resuming behind each hit keeps ranges apart: "aa" in "aaaa" gives 0 and 2. An empty
        // Highlight would never advance, hence the early return.
        for (qsizetype at = Text.indexOf(Highlight, 0, sensitivity); at >= 0;
             at = Text.indexOf(Highlight, at + Highlight.size(), sensitivity))
            ranges.append({int(at), int(Highlight.size())});
        return ranges;
    }
    // Regex wins over WholeWords when both are set.
    const QString pattern = Regex ? Highlight
                                  : QStringLiteral("\\b") + QRegularExpression::escape(Highlight)
                                        + QStringLiteral("\\b");
    QRegularExpression expression(pattern, MatchCase ? QRegularExpression::NoPatternOption
                                                     : QRegularExpression::CaseInsensitiveOption);
    if (!expression.isValid())
        return ranges;
    QRegularExpressionMatchIterator matches = expression.globalMatch(Text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // A pattern such as "a*" also matches nothing at all; those hits have no width to paint.
        if (match.capturedLength() >= 1)
            ranges.append({int(match.capturedStart()), int(match.capturedLength())});
    }
    return ranges;
}

QColor HighlightTextColor(const QColor &Highlight)
{
    const QColor rgb = Highlight.toRgb();
    // The weights add up to 1000, so the result stays within 0 to 255; 0xFFFF80 gives 240 and
    // black text.
    const int brightness = (rgb.red() * 299 + rgb.green() * 587 + rgb.blue() * 114) / 1000;
    return brightness < 128 ? QColor(Qt::white) : QColor(Qt::black);
}

QString WrapHintText(const QString &Text)
{
    QString result = Text;
    int counted = 0;
    qsizetype lastBlank = -1;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar c = result.at(i);
        if (c == u'\r' || c == u'\n') {
            counted = 0;
            lastBlank = -1;
            continue;
        }
        if (c == u' ') {
            lastBlank = i;
            continue;
        }
        ++counted;
        // A word longer than the width breaks at the first blank after it, once another character
        // follows.
        if (counted >= HintWrapWidth && lastBlank >= 0) {
            result.replace(lastBlank, 1, QStringLiteral("\r\n"));
            // The scan goes on behind the new line break.
            i = lastBlank + 1;
            counted = 0;
            lastBlank = -1;
        }
    }
    return result;
}

int HintShowingTime(const QString &WrappedText, int HidePause)
{
    const qint64 time = qint64(WrappedText.size()) * 100;
    // With HidePause 2500, 10 characters give 2500 ms and 40 give 4000. HidePause must not be
    // negative, or the bounds would cross.
    return int(std::clamp<qint64>(time, HidePause, qint64(HidePause) * 10));
}

bool TextHoldsLink(const QString &Text)
{
    if (Text.startsWith(QLatin1String("\\\\")))
        return true;
    static const QLatin1StringView markers[] = {
        QLatin1StringView("://"), QLatin1StringView("www."), QLatin1StringView("mailto:"),
        QLatin1StringView("callto:"), QLatin1StringView("notes:")};
    return std::any_of(std::begin(markers), std::end(markers), [&](QLatin1StringView marker) {
        return Text.contains(marker, Qt::CaseInsensitive);
    });
}

int CapCellHeight(int Height, int LineHeight, int Limit, int OneLineHeight)
{
    if (Limit <= 0 || LineHeight <= 0 || qint64(Limit) * LineHeight >= Height)
        return Height;
    const int capped = std::max(OneLineHeight, LineHeight) + LineHeight * (Limit - 1);
    // Height 100, LineHeight 16, Limit 3, OneLineHeight 20 gives 20 + 32 = 52; a Height of 50
    // stays 50.
    return std::min(Height, capped);
}

} // namespace Jorv::Controls
