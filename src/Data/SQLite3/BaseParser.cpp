#include "Data/SQLite3/BaseParser.h"

#include "System/Platform/Exception.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>
#include <QCoreApplication>

// The driver of the SQLite grammar: it owns the scanner and the statements of the
// last parse, runs the grammar's rules over the text in its source stream and gives
// them their primitives (advance, expect, report an error, the texts of nearby
// symbols, peeking). Syntax errors never stop a parse: each is recorded, unless
// another one was recorded less than two symbols before, and the rules go on, so a
// parse always ends with whatever statements the text allowed. The recorded errors
// turn into two texts: the listing of the whole source with a marker line under each
// error, and the short form of it that ends at the first error.
//
// The rules live in this class too, by subject: the statement list and the simple
// statements in BaseParserStatements.cpp, expressions, names and literals in
// BaseParserExpressions.cpp, queries and data changes in BaseParserQueries.cpp and
// schema definitions in BaseParserSchema.cpp.
//
// Example:
//     TSQLiteHelperParser parser;           // a subclass; the facade is another
//     parser.SetSQL(u"select 1 +"_s);       // writes the source stream and executes
//     parser.Successful();                  // false
//     parser.FriendlyErrorMessage();        // "    1  select 1 +\r\n*****  ...^ ...\r\n"

namespace Jorv::SQLite3 {

namespace {

constexpr int ErrorDistanceToRecord = 2;
constexpr int FriendlyLineLimit = 15;

struct TSymbolSet
{
    std::array<quint16, 12> Words{};

    constexpr TSymbolSet(std::initializer_list<int> Symbols)
    {
        for (int symbol : Symbols)
            Words[symbol / 16] |= quint16(1u << (symbol % 16));
    }
    constexpr bool Contains(int Symbol) const
    {
        return Symbol >= 0 && Symbol < 192 && (Words[Symbol / 16] & (1u << (Symbol % 16))) != 0;
    }
};

constexpr TSymbolSet SymbolSets[] = {
    {symEOF},
    {symNOT, symNULL, symTRUE, symFALSE, symStar, symEqual, symMATCH, symDISTINCT, symISNULL,
     symNOTNULL, symIS, symEqualEqual, symNotEqual, symLessGreater, symLIKE, symGLOB,
     symREGEXP, symBETWEEN, symIN, symLess, symLessEqual, symGreater, symGreaterEqual,
     symShiftLeft, symShiftRight, symBitAnd, symBitOr, symSlash, symPercent, symConcat,
     symArrow, symLongArrow},
    {symNATURAL, symCROSS, symINNER, symLEFT, symRIGHT, symFULL, symOUTER, symJOIN},
    {symComma, symNATURAL, symCROSS, symINNER, symLEFT, symRIGHT, symFULL, symOUTER, symJOIN},
    {symREPLACE, symWITH, symDELETE, symINSERT, symUPDATE, symVALUES, symSELECT},
    {symCONSTRAINT, symCHECK, symAS, symPRIMARY, symNOT, symNULL, symUNIQUE, symDEFAULT,
     symCOLLATE, symGENERATED, symREFERENCES},
    {symEXPLAIN, symALTER, symDROP, symANALYZE, symATTACH, symBEGIN, symCOMMIT, symEND,
     symROLLBACK, symREPLACE, symCREATE, symWITH, symDELETE, symINSERT, symUPDATE, symVALUES,
     symDETACH, symPRAGMA, symREINDEX, symRELEASE, symSAVEPOINT, symSELECT, symVACUUM},
};

// The rules that found no fitting alternative, for the errors 187 to 232.
constexpr const char *RuleErrorNames[] = {
    "frame_limit_expr", "frame_limit_no_expr", "frame_limit_no_expr", "operand_inner",
    "expr_current_time", "operand", "operand", "operand", "window_defn", "select_core",
    "raise_function", "join_constraint", "join_op", "join_op", "deferrable_clause",
    "deferrable_clause", "foreign_key_rule", "foreign_key_rule", "foreign_key_rule",
    "foreign_key_rule", "upsert_clause", "ordering_term", "table_constraint",
    "create_trigger_stmt", "create_table_stmt", "create_table_stmt", "compound_operator",
    "literal_value", "signed_number", "column_constraint", "column_constraint",
    "conflict_clause", "expr", "expr", "with_stmt", "update_stmt", "insert_stmt",
    "insert_stmt", "explain_stmt", "drop_stmt", "create_stmt", "create_stmt", "commit_stmt",
    "attach_stmt", "alter_table_stmt", "sql_stmt",
};
constexpr int FirstRuleError = MaxTerminalSymbol + 1;
constexpr int LastRuleError = FirstRuleError + int(std::size(RuleErrorNames)) - 1;
static_assert(LastRuleError == 232);
static_assert(ExprTooDeepError == LastRuleError + 1);

QString RightAligned(int Number)
{
    return QString::number(Number).rightJustified(5, u' ');
}

// The lines of a text, as views into it; CR, LF and CR LF each end one, and an empty
// last line after a final line end is not one.
std::vector<QStringView> SourceLines(QStringView Text)
{
    std::vector<QStringView> lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < Text.size()) {
        const QChar c = Text[i];
        if (c != u'\r' && c != u'\n') {
            ++i;
            continue;
        }
        lines.push_back(Text.mid(start, i - start));
        i += (c == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') ? 2 : 1;
        start = i;
    }
    if (start < Text.size())
        lines.push_back(Text.mid(start));
    return lines;
}

// The part of a source that the scanner reads: a 0 ends it.
QStringView ScannedText(const QString &Source)
{
    qsizetype end = 0;
    while (end < Source.size() && Source[end] != QChar(0))
        ++end;
    return QStringView(Source).left(end);
}

// The marker under a source line: blanks, or a tab where the line has one, up to the
// column of the error.
QString MarkerLine(QStringView SourceLine, const TCocoError &Error)
{
    QString marker = QStringLiteral("*****  ");
    for (int i = 0; i < Error.Col - 1; ++i)
        marker += (i < SourceLine.size() && SourceLine[i] == u'\t') ? u'\t' : u' ';
    marker += QStringLiteral("^ ");
    marker += TSQLiteBaseParser::ErrorStr(Error.ErrorCode, Error.Data);
    marker += QStringLiteral("\r\n");
    return marker;
}

} // namespace

TSQLiteBaseParser::TSQLiteBaseParser(QObject *AOwner)
    : QObject(AOwner)
{}

TSQLiteBaseParser::~TSQLiteBaseParser() = default;

// --- One parse -------------------------------------------------------------------------

void TSQLiteBaseParser::Execute()
{
    FErrorList.clear();
    FListStream.clear();
    BeforeParse();
    Parse();
    if (FGenListWhen == glAlways || (FGenListWhen == glOnError && !FErrorList.isEmpty()))
        WriteListing();
    if (FClearSourceStream)
        FSourceStream.clear();
}

void TSQLiteBaseParser::Parse()
{
    FErrDist = ErrorDistanceToRecord;
    FDepth = 0;
    FEndedTooDeep = false;
    FScanner.Reset(FSourceStream);
    FCurrentInputSymbol = symEOF; // nothing of the last parse is consumed by the first Get
    Get();
    TopRule();
}

void TSQLiteBaseParser::BeforeParse()
{
    FSQLList.Clear();
    FAcceptCollation = true;
}

// --- Symbols ---------------------------------------------------------------------------

// A rule that takes any token (the arguments of a virtual table, the sizes of a CAST
// type) would pass on what the scanner refused as text of its own, so consuming the
// invalid symbol reports it where it stands. Every other rule reports it by its own
// error, which the error distance then keeps from being reported twice.
void TSQLiteBaseParser::Get()
{
    if (FCurrentInputSymbol == symInvalid)
        SynError(symInvalid);
    Advance(false);
}

void TSQLiteBaseParser::Advance(bool Peeking)
{
    for (;;) {
        if (!Peeking)
            HandOverComments();
        FCurrentInputSymbol = FScanner.Get();
        FLookaheadUsable = -1;
        if (FCurrentInputSymbol <= MaxTerminalSymbol) {
            ++FErrDist;
            break;
        }
    }
    AfterAdvance();
}

void TSQLiteBaseParser::HandOverComments()
{
    QList<TSQLComment> &comments = FScanner.LastCommentList();
    if (comments.isEmpty())
        return;
    if (FInternalGrammarComment)
        FInternalGrammarComment(*this, comments);
    comments.clear();
}

void TSQLiteBaseParser::Expect(int Symbol)
{
    if (FCurrentInputSymbol == Symbol)
        Get();
    else
        SynError(Symbol);
}

void TSQLiteBaseParser::SynError(int ErrorCode)
{
    if (FEndedTooDeep)
        return;
    if (FErrDist >= ErrorDistanceToRecord) {
        const TSymbolPosition &at = FScanner.NextSymbol();
        FErrorList.append({ErrorCode, at.Col, at.Line, QString(), 0});
    }
    FErrDist = 0;
}

void TSQLiteBaseParser::SemError(int ErrorCode, const QString &Data)
{
    if (FEndedTooDeep)
        return;
    if (FErrDist >= ErrorDistanceToRecord) {
        const TSymbolPosition &at = FScanner.CurrentSymbol();
        FErrorList.append({ErrorCode, at.Col, at.Line, Data, 1});
    }
    FErrDist = 0;
}

void TSQLiteBaseParser::PeekAhead(int Count, TPeeked *Peeked)
{
    const TSQLiteBaseParserScanner::TState state = FScanner.State();
    const int symbol = FCurrentInputSymbol;
    const qint8 usable = FLookaheadUsable;
    const qsizetype comments = FScanner.LastCommentList().size();
    for (int i = 0; i < Count; ++i) {
        Advance(true);
        Peeked[i] = {FCurrentInputSymbol, FScanner.NextSymbol()};
    }
    FScanner.LastCommentList().resize(comments);
    FScanner.SetState(state);
    FCurrentInputSymbol = symbol;
    FLookaheadUsable = usable;
}

QString TSQLiteBaseParser::Bookmark() const
{
    return QString::number(FCurrentInputSymbol) + u' ' + FScanner.Bookmark();
}

void TSQLiteBaseParser::GoToBookmark(const QString &Bookmark)
{
    const qsizetype blank = Bookmark.indexOf(u' ');
    bool ok = false;
    const int symbol = Bookmark.left(blank).toInt(&ok);
    if (!ok || blank < 0)
        throw System::EConvertError(QCoreApplication::translate("Stelvane", "'%1' is not a parser bookmark").arg(Bookmark));
    FScanner.GoToBookmark(Bookmark.mid(blank + 1));
    FCurrentInputSymbol = symbol;
    FLookaheadUsable = -1;
}

bool TSQLiteBaseParser::InSymbolSet(int SetIndex, int Symbol)
{
    if (SetIndex < 0 || SetIndex >= int(std::size(SymbolSets)))
        return false;
    return SymbolSets[SetIndex].Contains(Symbol);
}

// --- Nesting ---------------------------------------------------------------------------

TSQLiteBaseParser::TDepthGuard::TDepthGuard(TSQLiteBaseParser &Parser)
    : FParser(Parser)
{
    ++FParser.FDepth;
    if (FParser.FEndedTooDeep) {
        FTooDeep = true;
    } else if (FParser.FDepth > MaxExprDepth) {
        FParser.SynError(ExprTooDeepError);
        FParser.EndParseAfterTooDeep();
        FTooDeep = true;
    }
}

// Past the depth limit the rest of the text is read without rules, so that every rule
// still open sees the end of the text and returns at once, and nothing more is
// reported: the errors that would follow say nothing about the text.
void TSQLiteBaseParser::EndParseAfterTooDeep()
{
    FEndedTooDeep = true;
    while (FCurrentInputSymbol != symEOF)
        Get();
}

// --- Error texts -----------------------------------------------------------------------

QString TSQLiteBaseParser::ErrorStr(int ErrorCode, const QString &Data)
{
    if (ErrorCode >= 0 && ErrorCode <= symBindParam)
        return SymbolSpelling(ErrorCode) + QStringLiteral(" expected");
    if (ErrorCode > symBindParam && ErrorCode < symInvalid)
        return u'"' + SymbolSpelling(ErrorCode) + QStringLiteral("\" expected");
    if (ErrorCode == symInvalid)
        return QStringLiteral("not expected");
    if (ErrorCode >= FirstRuleError && ErrorCode <= LastRuleError)
        return QStringLiteral("invalid ")
               + QLatin1StringView(RuleErrorNames[ErrorCode - FirstRuleError]);
    if (ErrorCode == ExprTooDeepError)
        return QStringLiteral("expression nested too deeply (more than %1 levels)").arg(MaxExprDepth);
    QString text = QStringLiteral("Error: ") + QString::number(ErrorCode);
    if (!Data.trimmed().isEmpty())
        text += QStringLiteral(" (") + Data + u')';
    return text;
}

// Every source line, numbered, with a marker line under it for each error on it; the
// errors at the end of the text on the line after the last one follow that line. The
// errors are put in line order first (keeping their recording order on each line), so
// that a script of many lines and many errors is listed in one pass over both.
void TSQLiteBaseParser::WriteListing()
{
    const QStringView text = ScannedText(FSourceStream);
    const std::vector<QStringView> lines = SourceLines(text);
    const int lineCount = int(lines.size());
    const auto listedLine = [lineCount](const TCocoError &Error) { return std::min(Error.Line, lineCount); };
    std::vector<const TCocoError *> errors;
    errors.reserve(size_t(FErrorList.size()));
    for (const TCocoError &error : FErrorList)
        errors.push_back(&error);
    std::stable_sort(errors.begin(), errors.end(), [&listedLine](const TCocoError *A, const TCocoError *B) {
        return listedLine(*A) < listedLine(*B);
    });

    QString listing;
    listing.reserve(text.size() + qsizetype(lineCount) * 9 + 64);
    auto error = errors.cbegin();
    for (int number = 1; number <= lineCount; ++number) {
        const QStringView line = lines[size_t(number - 1)];
        listing += RightAligned(number);
        listing += QStringLiteral("  ");
        listing += line;
        listing += QStringLiteral("\r\n");
        while (error != errors.cend() && listedLine(**error) < number)
            ++error; // on no line: listed nowhere
        for (; error != errors.cend() && listedLine(**error) == number; ++error)
            listing += MarkerLine(line, **error);
    }
    if (lines.empty()) {
        for (const TCocoError &each : FErrorList)
            listing += MarkerLine(QStringView(), each);
    }
    const int count = int(FErrorList.size());
    listing += QStringLiteral("\r\n") + RightAligned(count) + QStringLiteral(" error");
    if (count != 1)
        listing += QStringLiteral("s\r\n");
    FListStream = listing;
}

QString TSQLiteBaseParser::FriendlyErrorMessage() const
{
    const std::vector<QStringView> lines = SourceLines(FListStream);
    size_t firstError = 0;
    while (firstError < lines.size() && !lines[firstError].startsWith(QLatin1StringView("****")))
        ++firstError;
    if (firstError == lines.size())
        return QString();
    const size_t first = firstError + 1 > size_t(FriendlyLineLimit) ? firstError + 1 - FriendlyLineLimit : 0;
    QString result;
    for (size_t i = first; i <= firstError; ++i) {
        result += lines[i];
        result += QStringLiteral("\r\n");
    }
    return result;
}

} // namespace Jorv::SQLite3
