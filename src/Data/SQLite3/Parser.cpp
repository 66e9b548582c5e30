#include "Data/SQLite3/Parser.h"

#include "Data/Expr.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/ScriptSplitter.h"

#include <QHash>

// The parser that the rest of the program uses: the grammar's parser with a second
// try on the compacted text when the first one fails (a text the grammar's scanner
// reads differently from SQLite, such as a "//" note, often parses once compacted),
// and a record of every token read, so that questions about keywords, parameters and
// positions need no second scan. The questions themselves are in ParserQuestions.cpp.
//
// The parse cache hands out parsers shared: a cached parser is parsed once, when it is
// made, and never again, so any number of threads may hold and ask it. A miss makes a
// new parser outside the lock and swaps it into an entry; whoever still holds the
// parser that was there keeps a parser whose answers have not changed.
//
// Example:
//     auto parser = TSQLiteParser::GetParser(u"  select a from t  "_s);
//     parser->GetSQL();              // "select a from t"
//     parser->GetFirstTableName();   // "t"

namespace Jorv::SQLite3 {

namespace {

bool IsBlankOrControl(QChar C)
{
    return C.unicode() <= u' ';
}

// Text without blanks and control characters at either end, as a view into it.
QStringView TrimmedView(const QString &Text)
{
    QStringView view(Text);
    while (!view.isEmpty() && IsBlankOrControl(view.front()))
        view = view.sliced(1);
    while (!view.isEmpty() && IsBlankOrControl(view.back()))
        view.chop(1);
    return view;
}

} // namespace

// --- Parsing ---------------------------------------------------------------------------

TSQLiteParser::TSQLiteParser(QObject *AOwner)
    : TSQLiteBaseParser(AOwner)
{}

TSQLiteParser::~TSQLiteParser() = default;

void TSQLiteParser::SetSQL(const QString &Value)
{
    if (Value == FSQL)
        return;
    FSQL = Value;
    FPreprocessedSQL = Value;
    ParseText(Value);
    // A token the scanner refused stays refused: compacting could only make it read as
    // other tokens (123abc as 123 and abc).
    if (Successful() || HasTokenSymbol(symInvalid, 0))
        return;
    const QString compacted = CompactSQLText(Value);
    if (compacted == Value)
        return; // the same text parses the same way again
    FPreprocessedSQL = compacted;
    ParseText(compacted);
}

void TSQLiteParser::ParseText(const QString &Text)
{
    SourceStream() = Text;
    Execute();
}

void TSQLiteParser::BeforeParse()
{
    TSQLiteBaseParser::BeforeParse();
    FLastPosition = -1;
    FTokens.clear();
    FTokensMade.store(false, std::memory_order_relaxed);
}

// Only how far the parse read is noted while it runs: the tokens themselves are read
// again from the text when someone asks for them. Most parses are never asked (a
// schema refresh, a script of half a million statements), and a list of every token
// with two texts each would cost more memory than the whole tree.
void TSQLiteParser::AfterAdvance()
{
    if (CurrentInputSymbol() == symEOF)
        return;
    const int position = GetScanner().NextSymbol().Pos;
    if (position > FLastPosition)
        FLastPosition = position;
}

const TTokenInfoList &TSQLiteParser::Tokens() const
{
    if (!FTokensMade.load(std::memory_order_acquire))
        MakeTokens();
    return FTokens;
}

// The scanner reads a text the same way every time, and the parse recorded every
// symbol it read once, in text order, as far as it read (peeking included): a second
// scan of the parsed text up to that point lists the same tokens.
void TSQLiteParser::MakeTokens() const
{
    std::lock_guard lock(FTokensLock);
    if (FTokensMade.load(std::memory_order_relaxed))
        return;
    TSQLiteBaseParserScanner scanner;
    scanner.Reset(FPreprocessedSQL);
    for (;;) {
        const int symbol = scanner.Get();
        const TSymbolPosition &at = scanner.NextSymbol();
        if (symbol == symEOF || at.Pos > FLastPosition)
            break;
        if (symbol <= MaxTerminalSymbol)
            FTokens.append({symbol, scanner.GetName(at), scanner.GetString(at), at.Pos, at.Len});
    }
    FTokensMade.store(true, std::memory_order_release);
}

// --- Parse cache -----------------------------------------------------------------------

std::shared_ptr<const ISQLiteParser> TSQLiteParser::GetParser(const QString &Text)
{
    return ParseCache().Get(Text);
}

TSQLiteStatementKind TSQLiteParser::GetStatementKind(const QString &Text)
{
    if (const TSQLiteStatementKinds *kinds = TSQLiteStatementKinds::Current()) {
        const QStringView trimmed = TrimmedView(Text);
        const TSQLiteStatementKind *kind
            = kinds->Find(trimmed.size() == Text.size() ? Text : trimmed.toString());
        if (kind)
            return *kind;
    }
    const auto parser = GetParser(Text);
    return {parser->GetMainSQLCommand(), parser->Successful()};
}

// --- Statement kinds of a scope --------------------------------------------------------

namespace {
thread_local TSQLiteStatementKinds *CurrentStatementKinds = nullptr;
} // namespace

TSQLiteStatementKinds::TSQLiteStatementKinds()
    : FOuter(CurrentStatementKinds)
{
    CurrentStatementKinds = this;
}

TSQLiteStatementKinds::~TSQLiteStatementKinds()
{
    CurrentStatementKinds = FOuter;
}

TSQLiteStatementKinds *TSQLiteStatementKinds::Current()
{
    return CurrentStatementKinds;
}

// A text recorded again has the same kind; only a repeat of the last one is passed
// over, which is what a script of one statement many times makes.
void TSQLiteStatementKinds::Record(const QString &Text, const ISQLiteParser &Parser)
{
    if (!FEntries.empty() && FEntries.back().Text == Text)
        return;
    FEntries.push_back({Text, {Parser.GetMainSQLCommand(), Parser.Successful()}});
    if (FIndexed)
        FIndex.insert(Text, qsizetype(FEntries.size()) - 1);
}

const TSQLiteStatementKind *TSQLiteStatementKinds::FoundAt(qsizetype Index) const
{
    FLastFound = Index;
    return &FEntries[size_t(Index)].Kind;
}

const TSQLiteStatementKind *TSQLiteStatementKinds::Find(const QString &Text) const
{
    const qsizetype count = qsizetype(FEntries.size());
    const qsizetype first = FLastFound < 0 ? count - 1 : FLastFound;
    for (const qsizetype guess : {first, first - 1}) {
        if (guess >= 0 && guess < count && FEntries[size_t(guess)].Text == Text)
            return FoundAt(guess);
    }
    if (!FIndexed) {
        FIndex.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            FIndex.insert(FEntries[size_t(i)].Text, i);
        FIndexed = true;
    }
    const auto it = FIndex.constFind(Text);
    return it == FIndex.cend() ? nullptr : FoundAt(it.value());
}

TSQLiteParseCache &ParseCache()
{
    static TSQLiteParseCache cache;
    return cache;
}

std::shared_ptr<const ISQLiteParser> TSQLiteParseCache::Get(const QString &Text)
{
    const QStringView trimmed = TrimmedView(Text);
    const size_t hash = qHash(trimmed);
    const bool mayHoldKey = MayHoldEncryptionKey(trimmed);
    TSQLiteStatementKinds *kinds = mayHoldKey ? nullptr : TSQLiteStatementKinds::Current();
    if (!mayHoldKey) {
        std::shared_ptr<const TSQLiteParser> cached;
        {
            std::lock_guard lock(FLock);
            const int index = IndexOf(trimmed, hash);
            if (index >= 0)
                cached = FEntries[size_t(index)].Parser;
        }
        if (cached) {
            if (kinds)
                kinds->Record(cached->SQL(), *cached);
            return cached;
        }
    }

    auto parser = std::make_shared<TSQLiteParser>();
    // A cached parser belongs to no thread: it takes no events, and it must not keep
    // the bookkeeping of the worker thread that happened to make it alive after that
    // thread has ended, to be torn down on whichever thread frees the parser.
    parser->moveToThread(nullptr);
    // Keeping the caller's string when nothing was trimmed lets a later lookup with the
    // same string find it equal without comparing characters.
    parser->SetSQL(trimmed.size() == Text.size() ? Text : trimmed.toString());
    if (mayHoldKey)
        return parser;
    if (kinds)
        kinds->Record(parser->SQL(), *parser);

    std::shared_ptr<const TSQLiteParser> replaced; // freed after the lock is let go
    std::lock_guard lock(FLock);
    const int index = IndexOf(trimmed, hash);
    if (index >= 0)
        return FEntries[size_t(index)].Parser; // parsed meanwhile by another thread
    if (FEntries.size() < size_t(MaxParsers)) {
        FEntries.push_back({hash, parser});
    } else {
        FRotatingIndex = (FRotatingIndex + 1) % int(FEntries.size());
        TEntry &entry = FEntries[size_t(FRotatingIndex)];
        replaced = std::exchange(entry.Parser, parser);
        entry.Hash = hash;
    }
    return parser;
}

int TSQLiteParseCache::IndexOf(QStringView Text, size_t Hash) const
{
    for (size_t i = 0; i < FEntries.size(); ++i) {
        const TEntry &entry = FEntries[i];
        if (entry.Hash == Hash && entry.Parser->SQL() == Text)
            return int(i);
    }
    return -1;
}

int TSQLiteParseCache::Count() const
{
    std::lock_guard lock(FLock);
    return int(FEntries.size());
}

std::shared_ptr<const ISQLiteParser> TSQLiteParseCache::Entry(int Index) const
{
    std::lock_guard lock(FLock);
    if (Index < 0 || size_t(Index) >= FEntries.size())
        return nullptr;
    return FEntries[size_t(Index)].Parser;
}

// --- Filters ---------------------------------------------------------------------------

// The filter is read by its own language, so that SQLite is handed the meaning the
// dataset's evaluator gives it; a filter naming one of Names stays with the evaluator.
QString ConvertFilterExpressionToSQLite(const QString &Filter, const QStringList &Names)
{
    QStringList identifiers;
    const QString sql = Data::FilterExpressionToSQL(Filter, &identifiers);
    for (const QString &identifier : identifiers) {
        if (Data::ContainsObjectName(Names, identifier))
            return QString();
    }
    return sql;
}

} // namespace Jorv::SQLite3
