#include "Data/Like.h"

// The matcher walks text and pattern once and keeps a single point to return to: the
// last many-wildcard met, with the text position it stood at. On a mismatch that
// wildcard takes one more character and matching goes on from there. An earlier
// wildcard never needs to be revisited, because whatever it could take the later one
// can take as well, so the time stays within text length times pattern length and
// nothing is allocated.
//
// Example:
//     LikeMatch(u"Abc"_s, u"a_C"_s, u'%', u'_');    // true: case is ignored
//     LikeMatch(u"a'b"_s, u"a''b"_s, u'%', u'_');   // true: '' stands for '

namespace Jorv::Data {

namespace {

// Latin letters directly, everything past ASCII by Unicode's rules.
QChar LikeUpper(QChar C)
{
    const char16_t code = C.unicode();
    if (code >= u'a' && code <= u'z')
        return QChar(char16_t(code - (u'a' - u'A')));
    if (code >= 128)
        return C.toUpper();
    return C;
}

struct TLikeToken
{
    enum TKind : quint8 { Literal, Many, One };
    TKind Kind = Literal;
    QChar Char;           // a literal's character
    qsizetype Length = 1; // in the pattern
};

TLikeToken LikeTokenAt(QStringView Pattern, qsizetype Index, QChar Many, QChar One,
                       QChar Escape)
{
    const QChar c = Pattern[Index];
    if (!Escape.isNull() && c == Escape && Index + 1 < Pattern.size())
        return {TLikeToken::Literal, Pattern[Index + 1], 2};
    if (c == Many)
        return {TLikeToken::Many, c, 1};
    if (c == One)
        return {TLikeToken::One, c, 1};
    return {TLikeToken::Literal, c, 1};
}

} // namespace

bool LikeMatch(const QString &Text, const QString &Pattern, QChar Many, QChar One,
               Qt::CaseSensitivity Case)
{
    QString reduced = Pattern;
    reduced.replace(QStringLiteral("''"), QStringLiteral("'"));
    return MatchLikePattern(Text, reduced, Many, One, QChar(), Case);
}

bool MatchLikePattern(QStringView Text, QStringView Pattern, QChar Many, QChar One,
                      QChar Escape, Qt::CaseSensitivity Case)
{
    const auto same = [Case](QChar A, QChar B) {
        return Case == Qt::CaseSensitive ? A == B : LikeUpper(A) == LikeUpper(B);
    };
    qsizetype t = 0;
    qsizetype p = 0;
    qsizetype lastMany = -1; // pattern position of the last many-wildcard
    qsizetype manyFrom = 0;  // the text position it took characters from
    while (t < Text.size()) {
        if (p < Pattern.size()) {
            const TLikeToken token = LikeTokenAt(Pattern, p, Many, One, Escape);
            if (token.Kind == TLikeToken::One
                || (token.Kind == TLikeToken::Literal
                    && same(token.Char, Text[t]))) {
                ++t;
                p += token.Length;
                continue;
            }
            if (token.Kind == TLikeToken::Many) {
                lastMany = p;
                manyFrom = t;
                p += token.Length;
                continue;
            }
        }
        if (lastMany < 0)
            return false;
        p = lastMany + 1;
        t = ++manyFrom;
    }
    while (p < Pattern.size()
           && LikeTokenAt(Pattern, p, Many, One, Escape).Kind == TLikeToken::Many)
        ++p;
    return p == Pattern.size();
}

} // namespace Jorv::Data
