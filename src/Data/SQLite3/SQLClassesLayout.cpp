#include "Data/SQLite3/SQLClassesLayout.h"

#include "Data/SQLite3/SQLClasses.h"

namespace Jorv::SQLite3 {

// Small text routines with which the syntax tree lays out the SQL it writes:
// indentation of nested clauses and the parentheses around a column's default value.

QString SpaceString(qint32 N)
{
    return N > 0 ? QString(N, u' ') : QString();
}


// The syntax tree's builder indents as it writes (line breaks inside string literals
// and block comments stay as they are); a text on its own goes through it the same way.
QString IndentText(const QString &Text, qint32 N, bool IndentFirst)
{
    TSQLBuilder builder;
    {
        const TSQLBuilder::TIndentedPart part(builder, N, IndentFirst);
        builder.Append(Text);
    }
    return builder.ToString();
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
