#include "Data/SQLite3/SQLClassesLayout.h"

#include <QStringList>

namespace Jorv::SQLite3 {

// Small text routines with which the syntax tree lays out the SQL it writes:
// indentation of nested clauses and the parentheses around a column's default value.

QString SpaceString(qint32 N)
{
    return N > 0 ? QString(N, u' ') : QString();
}

namespace {

// Indenting a child text by its lines is a matter of layout only as long as every line
// break it touches lies between tokens. One inside a string literal is part of the
// value: indenting it would add blanks to the text that a trigger writes or a query
// compares with, and would grow them again on every round trip through the designer.
// So the lines are split only outside quoted stretches; a comment is skipped as a
// whole, so that a quote inside it opens nothing.
enum class TScanState : quint8 {
    Plain,
    Quoted,
    LineComment,
    BlockComment,
};

// The lines of Text, broken only where a line break stands between tokens.
QStringList SplitSQLLines(const QString &Text)
{
    QStringList lines;
    QString line;
    TScanState state = TScanState::Plain;
    QChar closingQuote;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        const QChar next = i + 1 < Text.size() ? Text[i + 1] : QChar();
        const bool lineBreak = c == u'\r' || c == u'\n';
        if (lineBreak && state != TScanState::Quoted) {
            if (c == u'\r' && next == u'\n')
                ++i;
            lines.append(line);
            line.clear();
            if (state == TScanState::LineComment)
                state = TScanState::Plain;
            continue;
        }
        line.append(c);
        switch (state) {
        case TScanState::Plain:
            if (c == u'\'' || c == u'"' || c == u'`') {
                state = TScanState::Quoted;
                closingQuote = c;
            } else if (c == u'[') {
                state = TScanState::Quoted;
                closingQuote = u']';
            } else if (c == u'-' && next == u'-') {
                state = TScanState::LineComment;
            } else if (c == u'/' && next == u'*') {
                state = TScanState::BlockComment;
                line.append(next);
                ++i;
            }
            break;
        case TScanState::Quoted:
            if (c == closingQuote)
                state = TScanState::Plain;
            break;
        case TScanState::BlockComment:
            if (c == u'*' && next == u'/') {
                line.append(next);
                ++i;
                state = TScanState::Plain;
            }
            break;
        case TScanState::LineComment:
            break;
        }
    }
    if (!line.isEmpty())
        lines.append(line);  // a line break at the end ends the last line, opens none
    return lines;
}

} // namespace

QString IndentText(const QString &Text, qint32 N, bool IndentFirst)
{
    const QStringList lines = SplitSQLLines(Text);
    const QString indent = SpaceString(N);
    QString result;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            result += QLatin1StringView("\r\n");
        if (i > 0 || IndentFirst)
            result += indent;
        result += lines[i];
    }
    return result;
}

namespace {

bool isNumberDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A sign and one number as SQLite's DEFAULT takes it bare: decimal with an optional
// fraction and exponent, or hexadecimal.
bool isSignedNumber(QStringView text)
{
    if (text.startsWith(u'+') || text.startsWith(u'-'))
        text = text.sliced(1);
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        for (QChar c : text.sliced(2))
            if (!isNumberDigit(c) && !(c >= u'a' && c <= u'f') && !(c >= u'A' && c <= u'F'))
                return false;
        return true;
    }
    qsizetype i = 0;
    bool digit = false;
    while (i < text.size() && isNumberDigit(text[i])) {
        digit = true;
        ++i;
    }
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && isNumberDigit(text[i])) {
            digit = true;
            ++i;
        }
    }
    if (!digit)
        return false;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        if (i == text.size())
            return false;
        while (i < text.size() && isNumberDigit(text[i]))
            ++i;
    }
    return i == text.size();
}

// One literal, such as 'it''s', and not two joined by an operator, such as
// 'a' || 'b': SQLite takes only the first bare and rejects the second.
bool isSingleQuotedLiteral(QStringView text)
{
    if (text.size() < 2)
        return false;
    const QChar quote = text.front();
    if (quote != u'"' && quote != u'\'' && quote != u'`')
        return false;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i] != quote)
            continue;
        if (i == text.size() - 1)
            return true;
        if (text[i + 1] != quote)
            return false;
        ++i;  // a doubled quote inside
    }
    return false;
}

// One word as SQLite spells a name or a keyword (letters, digits, "_" and any
// character beyond ASCII) or one name in brackets, blanks around it aside; or no text
// at all, which has nothing to wrap. "not 1" is two words and "~1" no word: SQLite
// takes neither bare.
bool isOneWordOrNothing(QStringView text)
{
    text = text.trimmed();
    if (text.startsWith(u'[') && text.indexOf(u']') == text.size() - 1)
        return true;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool wordCharacter = u >= 0x80 || u == u'_' || (u >= u'0' && u <= u'9')
                                   || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
        if (!wordCharacter)
            return false;
    }
    return true;
}

bool isWhollyParenthesized(QStringView text)
{
    text = text.trimmed();
    if (text.size() < 2 || text.front() != u'(' || text.back() != u')')
        return false;
    int depth = 1;
    QChar quote;  // the open quoted stretch's character, or none
    for (QChar c : text.sliced(1, text.size() - 2)) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')' && --depth == 0) {
            return false;
        }
    }
    return true;
}

} // namespace

// SQLite takes a number, a literal or a name bare after DEFAULT, but any other
// expression only in parentheses. Wrapping a bare name would turn it into a column
// reference, which SQLite rejects in a default, so names stay as they are.
QString ParenthesizeIfNeeded(const QString &Text)
{
    if (isSignedNumber(Text) || isSingleQuotedLiteral(Text) || isOneWordOrNothing(Text)
        || isWhollyParenthesized(Text))
        return Text;
    return u'(' + Text + u')';
}

} // namespace Jorv::SQLite3
