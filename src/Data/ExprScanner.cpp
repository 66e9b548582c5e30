#include "Data/Expr.h"

#include <array>

// The filter language's tokens. Classes of the characters below 128 come from one
// table made at compile time; every character from 128 on is a letter to the language.
// A token that the text ends inside (a string, a quoted or bracketed name) is the end
// of the text, so the filter reads as if it stopped before it.

namespace Jorv::Data {

namespace {

// --- Characters ------------------------------------------------------------------------

enum TFilterCharClass : quint8 {
    fcIdentStart = 1, // begins a plain identifier
    fcIdentChar = 2,  // goes on with one
    fcNameChar = 4,   // stands inside brackets or double quotes
};

constexpr std::array<quint8, 128> MakeFilterCharClasses()
{
    std::array<quint8, 128> classes{};
    for (int c = 0; c < 128; ++c) {
        const bool digit = c >= '0' && c <= '9';
        const bool identChar = c == '!' || c == '#' || c == '$' || digit
                               || (c >= '@' && c <= '{') || c >= '}';
        quint8 bits = 0;
        if (identChar)
            bits |= fcIdentChar;
        if (identChar && !digit && c != '[')
            bits |= fcIdentStart;
        if (c != '\r' && c != '"' && c != '\'' && c != '[' && c != ']')
            bits |= fcNameChar;
        classes[std::size_t(c)] = bits;
    }
    return classes;
}

// Every character past ASCII is all three.
constexpr std::array<quint8, 128> FilterCharClasses = MakeFilterCharClasses();

bool FilterCharIs(QChar C, TFilterCharClass Class)
{
    return C.unicode() >= 128 || (FilterCharClasses[C.unicode()] & Class) != 0;
}

bool IsFilterDigit(QChar C)
{
    return C >= u'0' && C <= u'9';
}

// --- Tokens ----------------------------------------------------------------------------

struct TFilterScanned
{
    int Symbol;
    qsizetype End;
};

qsizetype SkipFilterIdentChars(QStringView S, qsizetype I)
{
    while (I < S.size() && FilterCharIs(S[I], fcIdentChar))
        ++I;
    return I;
}

qsizetype SkipFilterDigits(QStringView S, qsizetype I)
{
    while (I < S.size() && IsFilterDigit(S[I]))
        ++I;
    return I;
}

TFilterScanned PlainFilterIdentifier(QStringView S, qsizetype Start, qsizetype End)
{
    return {TDLExprScanner::KeywordSymbol(S.sliced(Start, End - Start)), End};
}

// A float from I on: an exponent when an upper-case E stands there, which then needs
// its digits.
TFilterScanned FloatWithExponent(QStringView S, qsizetype I)
{
    if (I >= S.size() || S[I] != u'E')
        return {esFloat, I};
    qsizetype j = I + 1;
    if (j < S.size() && (S[j] == u'+' || S[j] == u'-'))
        ++j;
    if (j >= S.size() || !IsFilterDigit(S[j]))
        return {esNoSymbol, j};
    return {esFloat, SkipFilterDigits(S, j)};
}

TFilterScanned ScanFilterNumber(QStringView S, qsizetype Start)
{
    const qsizetype i = SkipFilterDigits(S, Start);
    if (i < S.size() && S[i] == u'.')
        return FloatWithExponent(S, SkipFilterDigits(S, i + 1));
    if (i < S.size() && S[i] == u'E')
        return FloatWithExponent(S, i);
    return {esInteger, i};
}

// "[name]" keeps its brackets. While only identifier characters follow the "[", the
// token is an identifier whatever comes (so "[abc]def" is one); a blank or another
// name character commits it to a name that a "]" must close.
TFilterScanned ScanBracketed(QStringView S, qsizetype Start)
{
    qsizetype i = Start + 1;
    while (i < S.size() && FilterCharIs(S[i], fcIdentChar) && S[i] != u'[' && S[i] != u']')
        ++i;
    if (i >= S.size())
        return {esIdent, i};
    if (S[i] == u']' || S[i] == u'[')
        return {esIdent, SkipFilterIdentChars(S, i + 1)};
    if (!FilterCharIs(S[i], fcNameChar))
        return {esIdent, i}; // a carriage return or a quote
    for (; i < S.size(); ++i) {
        if (S[i] == u']')
            return {esIdent, i + 1};
        if (!FilterCharIs(S[i], fcNameChar))
            return {esNoSymbol, i};
    }
    return {esEOF, i};
}

TFilterScanned ScanQuotedName(QStringView S, qsizetype Start)
{
    qsizetype i = Start + 1;
    while (i < S.size() && FilterCharIs(S[i], fcNameChar))
        ++i;
    if (i >= S.size())
        return {esEOF, i};
    if (S[i] == u'"' && i > Start + 1)
        return {esIdent, i + 1};
    return {esNoSymbol, i == Start + 1 ? i + 1 : i};
}

TFilterScanned ScanFilterString(QStringView S, qsizetype Start)
{
    for (qsizetype i = Start + 1; i < S.size(); ++i) {
        if (S[i] == u'\r')
            return {esNoSymbol, i};
        if (S[i] != u'\'')
            continue;
        if (i + 1 < S.size() && S[i + 1] == u'\'')
            ++i;
        else
            return {esString, i + 1};
    }
    return {esEOF, S.size()};
}

TFilterScanned ScanFilterOperator(QStringView S, qsizetype Start)
{
    const QChar next = Start + 1 < S.size() ? S[Start + 1] : QChar();
    switch (S[Start].unicode()) {
    case u'=':
        return {esEqual, Start + 1};
    case u'<':
        if (next == u'>')
            return {esNotEqual, Start + 2};
        if (next == u'=')
            return {esLessEqual, Start + 2};
        return {esLess, Start + 1};
    case u'>':
        if (next == u'=')
            return {esGreaterEqual, Start + 2};
        return {esGreater, Start + 1};
    case u'+':
        return {esPlus, Start + 1};
    case u'-':
        return {esMinus, Start + 1};
    case u'*':
        return {esStar, Start + 1};
    case u'/':
        return {esSlash, Start + 1};
    case u'(':
        return {esOpen, Start + 1};
    case u')':
        return {esClose, Start + 1};
    case u',':
        return {esComma, Start + 1};
    case u'.':
        if (IsFilterDigit(next))
            return FloatWithExponent(S, SkipFilterDigits(S, Start + 1));
        break;
    default:
        break;
    }
    return {esNoSymbol, Start + 1};
}

TFilterScanned ScanFilterToken(QStringView S, qsizetype Start)
{
    const QChar c = S[Start];
    if (FilterCharIs(c, fcIdentStart))
        return PlainFilterIdentifier(S, Start, SkipFilterIdentChars(S, Start + 1));
    if (IsFilterDigit(c))
        return ScanFilterNumber(S, Start);
    switch (c.unicode()) {
    case u'[':
        return ScanBracketed(S, Start);
    case u'"':
        return ScanQuotedName(S, Start);
    case u'\'':
        return ScanFilterString(S, Start);
    default:
        return ScanFilterOperator(S, Start);
    }
}

} // namespace

TDLExprScanner::TDLExprScanner(TDLExpr *Owner)
    : FOwner(Owner)
{}

void TDLExprScanner::Reset(QStringView Source)
{
    FSource = Source;
    FPos = 0;
    FLine = 1;
    FLineStart = 0;
}

TDLExprToken TDLExprScanner::Get()
{
    TDLExprToken token;
    token.BlankStart = FPos;
    while (FPos < FSource.size() && FSource[FPos] == u' ')
        ++FPos;
    token.Pos = FPos;
    token.Line = FLine;
    token.Col = int(FPos - FLineStart) + 1;
    if (FPos >= FSource.size())
        return token;
    const TFilterScanned scanned = ScanFilterToken(FSource, FPos);
    token.Symbol = scanned.Symbol;
    token.Len = scanned.End - FPos;
    // Strings and names may hold line feeds; later tokens count their lines.
    for (qsizetype i = FPos; i < scanned.End; ++i) {
        if (FSource[i] == u'\n') {
            ++FLine;
            FLineStart = i + 1;
        }
    }
    FPos = scanned.Symbol == esEOF ? FSource.size() : scanned.End;
    if (token.Symbol == esEOF)
        token.Len = 0;
    return token;
}

int TDLExprScanner::KeywordSymbol(QStringView Text)
{
    struct TKeyword
    {
        QLatin1StringView Word;
        int Symbol;
    };
    static constexpr TKeyword keywords[] = {
        {QLatin1StringView("AND"), esAND},         {QLatin1StringView("OR"), esOR},
        {QLatin1StringView("IS"), esIS},           {QLatin1StringView("NOT"), esNOT},
        {QLatin1StringView("NULL"), esNULL},       {QLatin1StringView("LIKE"), esLIKE},
        {QLatin1StringView("BETWEEN"), esBETWEEN}, {QLatin1StringView("IN"), esIN},
        {QLatin1StringView("TRUE"), esTRUE},       {QLatin1StringView("FALSE"), esFALSE},
    };
    if (Text.size() > 7)
        return esIdent;
    for (const TKeyword &keyword : keywords) {
        if (keyword.Word.size() != Text.size())
            continue;
        bool same = true;
        for (qsizetype i = 0; same && i < Text.size(); ++i) {
            char16_t c = Text[i].unicode();
            if (c >= u'a' && c <= u'z')
                c = char16_t(c - (u'a' - u'A'));
            same = c == char16_t(keyword.Word[i].unicode());
        }
        if (same)
            return keyword.Symbol;
    }
    return esIdent;
}

} // namespace Jorv::Data
