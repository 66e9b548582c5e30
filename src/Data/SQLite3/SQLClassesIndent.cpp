#include "Data/SQLite3/SQLClassesIndent.h"

#include "Data/SQLite3/SQLClassesLayout.h"

#include <QStringList>

// Indenting a child text by its lines is a matter of layout only as long as every line
// break it touches lies between tokens. One inside a string literal is part of the
// value: indenting it would add blanks to the text that a trigger writes or a partial
// index compares with, and would grow them again on every round trip through the
// designer. So the lines are split only outside quoted stretches; a comment is skipped
// as a whole, so that a quote inside it opens nothing.

namespace Jorv::SQLite3 {

namespace {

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

QString IndentSQLText(const QString &Text, qint32 N, bool IndentFirst)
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

void AppendAlignedSQL(TSQLBuilder &Builder, const QString &ChildText)
{
    Builder.Append(IndentSQLText(ChildText, Builder.CurrentCol(), false));
}

} // namespace Jorv::SQLite3
