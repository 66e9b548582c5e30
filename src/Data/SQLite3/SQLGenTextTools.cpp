/*
 * Edits existing CREATE texts at single spots, so that the layout and comments around them
 * survive. Column insertion tokenizes the text, finds the last column definition and splices the
 * new one in behind it; the quoting restore walks the texts before and after a rename side by side
 * and rewrites the places where they part. Both clear their output first and fill it only after a
 * final parser check, so false leaves it empty. Token positions and MatchRenamedIdentifier count
 * from 1 while QString counts from 0, hence the steps of one between them.
 */
#include "Data/SQLite3/SQLGen.h"

#include "Data/SQLite3/ParserTools.h"
#include "Data/SQLite3/SQLClasses.h"
#include "Data/SQLite3/TinyParser.h"

#include <vector>

namespace Jorv::SQLite3 {

namespace {

// Only the first token of a list element is tested. These words are reserved in SQLite, so an
// unquoted column name cannot be one of them.
bool StartsTableConstraint(const TToken &Token)
{
    for (const char *word : {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"})
        if (Token.IsPlainKeyword(QLatin1StringView(word)))
            return true;
    return false;
}

// The first and last token of the last column definition in the parenthesised list
// that opens at OpenParen; false when the list has none or never closes.
bool FindLastColumnDefinition(TTokenizer &Tokens, qsizetype OpenParen, qsizetype &First, qsizetype &Last)
{
    First = Last = -1;
    int depth = 0;
    qsizetype elementStart = OpenParen + 1;
    for (qsizetype i = OpenParen; i < Tokens.TokenCount(); ++i) {
        const TToken &token = *Tokens.Tokens(i);
        // Both flags are taken before depth changes, so the closing parenthesis of the list is
        // still seen at depth 1. In (a INT, b DECIMAL(5,2), UNIQUE(a)) the comma between 5 and 2
        // is at depth 2 and splits nothing.
        const bool endsList = token.FTokenType == ttCloseParen && depth == 1;
        const bool endsElement = endsList || (token.FTokenType == ttComma && depth == 1);
        if (token.FTokenType == ttOpenParen)
            ++depth;
        else if (token.FTokenType == ttCloseParen)
            --depth;
        if (endsElement) {
            // A constraint leaves First and Last on the column before it; in the example above
            // they end up on b and the parenthesis behind 2. The first test skips an empty
            // element.
            if (i > elementStart && !StartsTableConstraint(*Tokens.Tokens(elementStart))) {
                First = elementStart;
                Last = i - 1;
            }
            elementStart = i + 1;
        }
        if (endsList)
            return First >= 0;
    }
    return false;
}

bool IsBlankOrTab(QChar C)
{
    return C == u' ' || C == u'\t';
}

} // namespace

bool IsParsableSQL(const QString &Text)
{
    return TryParseStatement(Text) != nullptr;
}

bool InsertColumnIntoCreateSQL(const QString &CreateSQL, const QString &ColumnDef, QString &NewText)
{
    NewText.clear();
    if (CreateSQL.trimmed().isEmpty() || ColumnDef.trimmed().isEmpty())
        return false;

    TTokenizer tokens;
    tokens.SetText(CreateSQL);
    const qsizetype target = tokens.FindCreateTargetIndex();
    // The list must open right behind the table name, which turns away CREATE TABLE .. AS SELECT.
    if (target < 0 || target + 1 >= tokens.TokenCount() || tokens.Tokens(target + 1)->FTokenType != ttOpenParen)
        return false;
    qsizetype first = -1;
    qsizetype last = -1;
    if (!FindLastColumnDefinition(tokens, target + 1, first, last))
        return false;

    // The new column takes the line layout of the last one, which must stand on a line
    // of its own: a one-line text is left to the caller's other means.
    const qsizetype columnStart = tokens.Tokens(first)->FStartPos - 1;
    qsizetype lineStart = columnStart;
    while (lineStart > 0 && IsBlankOrTab(CreateSQL[lineStart - 1]))
        --lineStart;
    // Nothing precedes the column but blanks, so there is no line break to copy and no character
    // at lineStart - 1 to read.
    if (lineStart == 0)
        return false;
    const QChar breakChar = CreateSQL[lineStart - 1];
    if (breakChar != u'\n' && breakChar != u'\r')
        return false;
    const QString indent = CreateSQL.mid(lineStart, columnStart - lineStart);
    // The break is copied as found, both characters of a CR LF pair included, so the text does not
    // get mixed line endings.
    const QString lineBreak = breakChar == u'\n' && lineStart >= 2 && CreateSQL[lineStart - 2] == u'\r'
                                  ? QStringLiteral("\r\n")
                                  : QString(breakChar);

    const TToken &lastToken = *tokens.Tokens(last);
    const qsizetype columnEnd = lastToken.FStartPos - 1 + lastToken.FSize;
    // The comma goes directly behind the last token: placed after a trailing "--" comment, it
    // would become part of that comment. What followed the old column, table constraints included,
    // now follows the new one.
    QString result = CreateSQL.left(columnEnd) + u',' + lineBreak + indent + ColumnDef.trimmed()
                     + CreateSQL.mid(columnEnd);
    if (!IsParsableSQL(result))
        return false;
    NewText = std::move(result);
    return true;
}

// SQLite takes every character above 127 as part of a name. The test works on UTF-16 units, so
// both halves of a surrogate pair pass.
bool IsIdentifierChar(QChar C)
{
    const char16_t c = C.unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'
           || c == u'$' || c > 127;
}

qsizetype MatchRenamedIdentifier(const QString &Text, qsizetype Position, const QString &Name)
{
    const qsizetype at = Position - 1;
    const qsizetype length = Name.size();
    if (at < 0 || length == 0 || at >= Text.size())
        return 0;

    // The quoted form is tried first and counts its delimiters: for the name abc, [abc] gives 5
    // and a bare abc gives 3.
    if (at + length + 2 <= Text.size()) {
        const QChar open = Text[at];
        const QChar close = open == u'[' ? QChar(u']') : open;
        if ((open == u'"' || open == u'[' || open == u'`') && Text[at + length + 1] == close
            && QStringView(Text).mid(at + 1, length).compare(Name, Qt::CaseInsensitive) == 0)
            return length + 2;
    }
    if (at + length > Text.size() || QStringView(Text).mid(at, length).compare(Name, Qt::CaseInsensitive) != 0)
        return 0;
    // A bare match must be a whole word, or id would be found inside grid or id2.
    if (at > 0 && IsIdentifierChar(Text[at - 1]))
        return 0;
    if (at + length < Text.size() && IsIdentifierChar(Text[at + length]))
        return 0;
    return length;
}

bool RestoreIdentifierQuoting(const QString &Before, const QString &After, const QString &OldName,
                              const QString &NewName, QString &Restored)
{
    Restored.clear();
    const QString substituted = DoubleQuoteIdentifier(NewName);
    const QString wanted = TSQLBuilder::GetAsIdentifier(NewName);
    // Quote characters inside a name would make the matched lengths unreliable, so such names are
    // refused. When the wanted form equals the substituted one there is nothing to restore.
    if (OldName.isEmpty() || NewName.isEmpty() || After.trimmed().isEmpty() || OldName.contains(u'"')
        || NewName.contains(u'"') || OldName.contains(u'[') || OldName.contains(u']') || OldName.contains(u'`')
        || wanted == substituted || Before == After)
        return false;

    // Both texts agree up to each place where SQLite put the double-quoted new name for
    // an appearance of the old one; the walk finds those places and nothing else. The
    // positions are 0-based here.
    std::vector<qsizetype> places;
    qsizetype i = 0;
    qsizetype j = 0;
    // The anchors mark the ends of the last replacement in each text; stepping back never crosses
    // them, so no stretch is matched twice.
    qsizetype anchorI = 0;
    qsizetype anchorJ = 0;
    for (;;) {
        while (i < Before.size() && j < After.size() && Before[i] == After[j]) {
            ++i;
            ++j;
        }
        if (i >= Before.size() && j >= After.size())
            break;
        bool found = false;
        // The texts can still agree for a few characters inside a replacement. With "ab" renamed
        // to "ac", both quoted, the walk stops at b against c, and only stepping back by 2 reaches
        // the opening quotes where both names match.
        for (qsizetype k = 0; k < substituted.size(); ++k) {
            if (j - k < anchorJ || i - k < anchorI)
                break;
            if (QStringView(After).mid(j - k).startsWith(substituted)) {
                const qsizetype matched = MatchRenamedIdentifier(Before, i - k + 1, OldName);
                if (matched > 0) {
                    places.push_back(j - k);
                    j = j - k + substituted.size();
                    i = i - k + matched;
                    anchorI = i;
                    anchorJ = j;
                    found = true;
                    break;
                }
            }
        }
        // A difference that no rename explains means the texts cannot be aligned, so the whole
        // restore is given up.
        if (!found)
            return false;
    }
    if (places.empty())
        return false;

    QString result = After;
    // Going from the last place to the first keeps the remaining offsets valid, since the wanted
    // form may differ in length from the substituted one.
    for (auto place = places.rbegin(); place != places.rend(); ++place)
        result.replace(*place, substituted.size(), wanted);
    // A failed parse counts against the edit only when After itself parses; otherwise it would say
    // nothing about the quoting.
    if (IsParsableSQL(After) && !IsParsableSQL(result))
        return false;
    Restored = std::move(result);
    return true;
}

} // namespace Jorv::SQLite3
