#pragma once

// What may stand at the caret of an SQL editor: the statement around the caret, its
// tokens before the caret and the token kinds a fixed table of patterns expects next.
// The completion popup (CompletionProposal.h) turns those kinds into proposals; this
// part knows nothing of widgets or of the schema.

#include "Data/SQLite3/TinyParser.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <bitset>
#include <initializer_list>
#include <span>

namespace Stelvane {

using Jorv::SQLite3::TSQLTokenType;

// One token as the completion keeps it: its kind, the clause it stands in, its text.
struct TSQLTokenItem
{
    TSQLTokenType FSQLToken = Jorv::SQLite3::stUnknown;
    TSQLTokenType FSection = Jorv::SQLite3::stUnknown;
    QString FValue;
};
using TSQLTokenItemArray = QList<TSQLTokenItem>;

// A set of token kinds, one bit per kind.
using TSQLTokenTypes = std::bitset<Jorv::SQLite3::SQLTokenTypeCount>;

TSQLTokenTypes SQLTokenTypes(std::initializer_list<TSQLTokenType> Kinds);
TSQLTokenTypes AllSQLTokenTypes();
// What a statement may start with: the expected kinds when nothing stands before the
// caret.
TSQLTokenTypes SQLStatementStarters();

// The kind that stands for "no condition" in a pattern's First and Last section.
inline constexpr TSQLTokenType AnySQLToken = static_cast<TSQLTokenType>(0xFF);

// Up to ten kinds, in the order written.
struct TSQLTokenKindList
{
    std::array<TSQLTokenType, 10> Items{};
    int Count = 0;

    constexpr TSQLTokenKindList(std::initializer_list<TSQLTokenType> Kinds)
    {
        for (TSQLTokenType kind : Kinds)
            Items[Count++] = kind;
    }
    constexpr std::span<const TSQLTokenType> View() const { return {Items.data(), std::size_t(Count)}; }
};

// One row of the pattern table: when the statement's first token is First, the last
// token stands in the clause LastSection and the last tokens are Tail, the kinds of
// Expected may come next. Row is the row's number in the table as first written; some
// rows stand earlier than their number, ahead of rows that would hide them.
struct TCompletionPattern
{
    int Row;
    TSQLTokenType First;
    TSQLTokenType LastSection;
    TSQLTokenKindList Tail;
    TSQLTokenKindList Expected;
};

// The 229 rows in the order they are tried.
std::span<const TCompletionPattern> CompletionPatterns();
// The row with that number; null for a number outside 1 to 229.
const TCompletionPattern *CompletionPatternByRow(int Row);

// An editor's text as its lines (split at CR LF, LF or CR) and the line and character
// (both from 1) of the caret at the UTF-16 offset Caret.
QStringList EditorLinesAndCaret(const QString &text, qsizetype caret, int &caretY, int &caretX);

// The text of the editor's lines before and after the caret at line CaretY and
// character CaretX (both from 1); lines are joined by CR LF.
void GetTextAroundCaret(const QStringList &Lines, int CaretY, int CaretX, QString &TextBefore,
                        QString &TextAfter);
// Cuts both texts down to the statement that holds the caret: TextBefore to its part
// before the caret (empty right after a complete statement), TextAfter to its rest.
void TrimToCurrentStatement(QString &TextBefore, QString &TextAfter);

// Where the statement before the caret started in a text before the caret: a later
// text that begins with the same characters up to there has the same statements up to
// there, so only the rest needs splitting.
struct TStatementBoundary
{
    QString Text;
    qsizetype Start = 0;
    // Whether the text before Start holds the words that make the splitter look for
    // trigger bodies.
    bool HasCreate = false;
    bool HasTrigger = false;
};
// The same cut, splitting TextBefore only from the boundary on when it still holds,
// and moving the boundary to the start of the statement before the caret.
void TrimToCurrentStatement(QString &TextBefore, QString &TextAfter, TStatementBoundary &Boundary);
TSQLTokenItemArray TokenizeForCompletion(const QString &Text);
// Whether the end of Tokens fits the pattern; on a match Result becomes Expected.
bool MatchTokenPattern(const TSQLTokenItemArray &Tokens, TSQLTokenType First, TSQLTokenType LastSection,
                       std::span<const TSQLTokenType> Tail, const TSQLTokenTypes &Expected,
                       TSQLTokenTypes &Result);
// The first row that matches Tokens; null when there are no tokens or none matches.
const TCompletionPattern *FindCompletionPattern(const TSQLTokenItemArray &Tokens);
// The starters without tokens, the first matching row's kinds, else every kind.
TSQLTokenTypes GetExpectedTokens(const TSQLTokenItemArray &Tokens);

// The state of one analysis: the current statement around the caret, its tokens before
// the caret and the fragment of a word typed before it. The popup keeps it between
// openings; each analysis overwrites it.
struct TCompletionContext
{
    QString FSQLBefore;
    QString FSQLAfter;
    TSQLTokenItemArray FTokensBefore;
    QString FCurrentInput;
    // Typing at the end of a long script changes only its last statement.
    TStatementBoundary FBoundary;

    // With the editor's lines and caret (from 1); FCurrentInput is set by the caller
    // beforehand. The last token is dropped while a word is being typed: the context
    // is what stands before that word.
    TSQLTokenTypes Analyze(const QStringList &Lines, int CaretY, int CaretX);
};

} // namespace Stelvane
