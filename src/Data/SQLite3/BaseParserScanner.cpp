#include "Data/SQLite3/BaseParserScanner.h"

#include "System/Platform/Exception.h"

#include <QStringList>

#include <array>
#include <cstring>
#include <string_view>
#include <QCoreApplication>

// The scanner of the SQLite grammar: it turns an SQL text into symbols, one each time
// the parser asks, and records where each stands (line, column, offset, length).
//
// It reads top to bottom like SQLite's own tokenizer: a table gives every ASCII
// character its class, and one switch on the class of a symbol's first character
// scans the rest of it. Every code unit from 128 up behaves as a letter of a name. A
// 0 ends the text wherever it stands.
// The class table and the keyword table are built at compile time and shared by all
// scanners, so creating a parser costs nothing and a schema refresh that parses
// thousands of definitions does not rebuild them.
//
// Bad input never raises: what SQLite's tokenizer refuses is the invalid symbol, so
// that the grammar reports it where SQLite would and the text is never read as some
// other, valid SQL (123abc is refused, not the number 123 and the alias abc). That
// covers a number run into a name, an exponent without digits, a misplaced digit
// separator, a blob with an odd number of digits, "#" before a digit, a character no
// token starts with, and a quoted name, string, blob or parameter suffix that the text
// ends inside of.
//
// Example:
//     TSQLiteBaseParserScanner scanner;
//     scanner.Reset(u"select * from t"_s);
//     scanner.Get();   // symSELECT; NextSymbol() is line 1, column 1, length 6

namespace Jorv::SQLite3 {

namespace {

// --- Symbols ---------------------------------------------------------------------------

constexpr std::array<std::string_view, MaxTerminalSymbol + 1> Spellings = {
    "EOF", "ident", "integer_literal", "floating_point_literal", "string_literal",
    "blob_literal", "bind_param", ";", "EXPLAIN", "QUERY", "PLAN", "ALTER", "TABLE", ".",
    "RENAME", "ADD", "CONSTRAINT", "CHECK", "(", ")", "COLUMN", "DROP", "ANALYZE",
    "ATTACH", "DATABASE", "AS", "KEY", "BEGIN", "DEFERRED", "IMMEDIATE", "EXCLUSIVE",
    "TRANSACTION", "PRIMARY", "ASC", "DESC", "AUTOINCREMENT", "NOT", "NULL", "UNIQUE",
    "DEFAULT", "TRUE", "FALSE", "COLLATE", "GENERATED", "ALWAYS", "STORED", "VIRTUAL",
    "COMMIT", "END", "ON", "CONFLICT", "ROLLBACK", "ABORT", "FAIL", "IGNORE", "REPLACE",
    "UNION", "ALL", "INTERSECT", "EXCEPT", "CREATE", "TEMP", "TEMPORARY", "INDEX", "IF",
    "EXISTS", ",", "WHERE", "STRICT", "WITHOUT", "ROWID", "WITH", "RECURSIVE",
    "MATERIALIZED", "TRIGGER", "BEFORE", "AFTER", "INSTEAD", "OF", "DELETE", "INSERT",
    "UPDATE", "FOR", "EACH", "ROW", "STATEMENT", "WHEN", "*", "RETURNING", "FROM", "ORDER",
    "BY", "LIMIT", "OFFSET", "DO", "NOTHING", "SET", "OR", "INTO", "VALUES", "=", "VIEW",
    "USING", "DETACH", "REFERENCES", "DEFERRABLE", "INITIALLY", "CASCADE", "RESTRICT",
    "NO", "ACTION", "MATCH", "NATURAL", "CROSS", "INNER", "LEFT", "RIGHT", "FULL", "OUTER",
    "JOIN", "CURRENT_TIME", "CURRENT_DATE", "CURRENT_TIMESTAMP", "NULLS", "FIRST", "LAST",
    "PRAGMA", "INDEXED", "RAISE", "REINDEX", "RELEASE", "SAVEPOINT", "TO", "SELECT",
    "DISTINCT", "GROUP", "HAVING", "WINDOW", "+", "-", "FOREIGN", "VACUUM", "AND", "CAST",
    "CASE", "THEN", "ELSE", "~", "ISNULL", "NOTNULL", "IS", "==", "!=", "<>", "LIKE",
    "GLOB", "REGEXP", "ESCAPE", "BETWEEN", "IN", "<", "<=", ">", ">=", "<<", ">>", "&",
    "|", "/", "%", "||", "->", "->>", "FILTER", "OVER", "UNBOUNDED", "PRECEDING",
    "FOLLOWING", "CURRENT", "PARTITION", "RANGE", "ROWS", "GROUPS", "EXCLUDE", "OTHERS",
    "TIES", "???",
};

// Keywords are the symbols past the token classes whose spelling is a word.
constexpr bool IsKeywordSpelling(int Symbol)
{
    if (Symbol <= symBindParam || Symbol >= symInvalid)
        return false;
    const char first = Spellings[Symbol][0];
    return first >= 'A' && first <= 'Z';
}

constexpr char16_t FoldedLetter(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

// --- Keyword table ---------------------------------------------------------------------

constexpr int KeywordSlots = 512; // a power of two, well above the 153 keywords
constexpr int MaxKeywordLength = 17; // CURRENT_TIMESTAMP

constexpr unsigned KeywordHash(unsigned Hash, char16_t FoldedChar)
{
    return Hash * 31u + FoldedChar;
}

struct TKeywordTable
{
    std::array<qint16, KeywordSlots> Slots{}; // symbol numbers; 0 is a free slot
    int Count = 0;
};

constexpr TKeywordTable BuildKeywordTable()
{
    TKeywordTable table;
    for (int symbol = 0; symbol <= MaxTerminalSymbol; ++symbol) {
        if (!IsKeywordSpelling(symbol))
            continue;
        unsigned hash = 0;
        for (char c : Spellings[symbol])
            hash = KeywordHash(hash, char16_t(c));
        unsigned slot = hash & (KeywordSlots - 1);
        while (table.Slots[slot] != 0)
            slot = (slot + 1) & (KeywordSlots - 1);
        table.Slots[slot] = qint16(symbol);
        ++table.Count;
    }
    return table;
}

constexpr TKeywordTable Keywords = BuildKeywordTable();
static_assert(Keywords.Count == 153, "every word symbol is a keyword, and there are 153");

// --- Spellings as text -----------------------------------------------------------------

// Every keyword and punctuation spelling in UTF-16, each followed by a 0, with a hash
// table over the exact texts: a symbol written as spelled here is handed out as a
// string that points into this table.
constexpr int FirstSpelledSymbol = symSemicolon;
constexpr int SpellingSlots = 512;

constexpr std::size_t SpellingCharCount()
{
    std::size_t count = 0;
    for (int symbol = FirstSpelledSymbol; symbol < symInvalid; ++symbol)
        count += Spellings[symbol].size() + 1;
    return count;
}

struct TSpellingTable
{
    std::array<char16_t, SpellingCharCount()> Chars{};
    std::array<quint16, MaxTerminalSymbol + 1> Offsets{};
    std::array<qint16, SpellingSlots> Slots{}; // symbol numbers; 0 is a free slot
};

constexpr TSpellingTable BuildSpellingTable()
{
    TSpellingTable table;
    std::size_t next = 0;
    for (int symbol = FirstSpelledSymbol; symbol < symInvalid; ++symbol) {
        table.Offsets[symbol] = quint16(next);
        unsigned hash = 0;
        for (char c : Spellings[symbol]) {
            table.Chars[next++] = char16_t(c);
            hash = KeywordHash(hash, char16_t(c));
        }
        table.Chars[next++] = 0;
        unsigned slot = hash & (SpellingSlots - 1);
        while (table.Slots[slot] != 0)
            slot = (slot + 1) & (SpellingSlots - 1);
        table.Slots[slot] = qint16(symbol);
    }
    return table;
}

constexpr TSpellingTable SpellingTable = BuildSpellingTable();

// Whether a spelling starts with the character: a letter or a punctuation mark, never
// a digit or a quote, so that values skip the table at once.
constexpr std::array<bool, 128> SpellingStarts = [] {
    std::array<bool, 128> starts{};
    for (int symbol = FirstSpelledSymbol; symbol < symInvalid; ++symbol)
        starts[std::size_t(Spellings[symbol][0])] = true;
    return starts;
}();

// The table's own characters when Text is spelled exactly as a keyword or punctuation.
const char16_t *ExactSpelling(const char16_t *Text, int Length)
{
    if (Length > MaxKeywordLength || Text[0] >= 128 || !SpellingStarts[Text[0]])
        return nullptr;
    unsigned hash = 0;
    for (int i = 0; i < Length; ++i) {
        if (Text[i] >= 128)
            return nullptr;
        hash = KeywordHash(hash, Text[i]);
    }
    for (unsigned slot = hash & (SpellingSlots - 1); SpellingTable.Slots[slot] != 0;
         slot = (slot + 1) & (SpellingSlots - 1)) {
        const int symbol = SpellingTable.Slots[slot];
        const std::string_view spelling = Spellings[symbol];
        if (int(spelling.size()) != Length)
            continue;
        bool same = true;
        for (int i = 0; i < Length && same; ++i)
            same = Text[i] == char16_t(spelling[i]);
        if (same)
            return SpellingTable.Chars.data() + SpellingTable.Offsets[symbol];
    }
    return nullptr;
}

// --- Character classes -----------------------------------------------------------------

// The classes follow what SQLite's own tokenizer makes of each character, so that text
// SQLite refuses never reads as some other, valid SQL here.
enum TCharClass : quint8 {
    En, // 0: the text ends
    Bl, // blank, tab, line feed, form feed, carriage return: they start a blank run
    Vt, // vertical tab: a blank inside a run of blanks, refused anywhere else
    Lt, // a letter other than X, "_", and every code unit from 128 up
    Xx, // X: a name, or with a quote after it a blob
    Dg, // a digit
    Dl, // $: a parameter; inside a name or parameter, part of it
    Pr, // : @ #: a parameter
    Bg, // !: only in "!="
    Qm, // ?  a numbered parameter
    Qt, // " ` [: a quoted name
    Sq, // '  a string
    Dt, // .  a point, or a number
    Mi, // -  minus, "->", "->>" or a comment
    Sl, // /  slash or a comment
    Ls, // <
    Gt, // >
    Eq, // =
    Pi, // |
    Sg, // ; , ( ) * + % & ~: one character, one symbol
    Il, // ] \ ^ { } DEL and the other control characters: no token starts with them
};

//                                     0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F
constexpr TCharClass CharClasses[128] = {
    /* 0x00 */                         En, Il, Il, Il, Il, Il, Il, Il, Il, Bl, Bl, Vt, Bl, Bl, Il, Il,
    /* 0x10 */                         Il, Il, Il, Il, Il, Il, Il, Il, Il, Il, Il, Il, Il, Il, Il, Il,
    /* 0x20  !"#$%&'()*+,-./ */        Bl, Bg, Qt, Pr, Dl, Sg, Sg, Sq, Sg, Sg, Sg, Sg, Sg, Mi, Dt, Sl,
    /* 0x30 0123456789:;<=>? */        Dg, Dg, Dg, Dg, Dg, Dg, Dg, Dg, Dg, Dg, Pr, Sg, Ls, Eq, Gt, Qm,
    /* 0x40 @ABCDEFGHIJKLMNO */        Pr, Lt, Lt, Lt, Lt, Lt, Lt, Lt, Lt, Lt, Lt, Lt, Lt, Lt, Lt, Lt,
    /* 0x50 PQRSTUVWXYZ[\]^_ */        Lt, Lt, Lt, Lt, Lt, Lt, Lt, Lt, Xx, Lt, Lt, Qt, Il, Il, Il, Lt,
    /* 0x60 `abcdefghijklmno */        Qt, Lt, Lt, Lt, Lt, Lt, Lt, Lt, Lt, Lt, Lt, Lt, Lt, Lt, Lt, Lt,
    /* 0x70 pqrstuvwxyz{|}~  */        Lt, Lt, Lt, Lt, Lt, Lt, Lt, Lt, Xx, Lt, Lt, Il, Pi, Il, Sg, Il,
};

constexpr TCharClass ClassOf(char16_t c)
{
    return c < 128 ? CharClasses[c] : Lt;
}

// What may follow the first character of a name or of a parameter's prefix: letters,
// digits, "_", "$" and every code unit from 128 up. A number that runs into one of
// them is refused as a whole, as 123abc is.
constexpr bool IsIdChar(char16_t c)
{
    switch (ClassOf(c)) {
    case Lt: case Xx: case Dg: case Dl:
        return true;
    default:
        return false;
    }
}

// Inside the parenthesised suffix of a parameter every blank ends it as refused.
constexpr bool IsSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

constexpr bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

constexpr bool IsHexDigit(char16_t c)
{
    return IsDigit(c) || (FoldedLetter(c) >= u'A' && FoldedLetter(c) <= u'F');
}

constexpr int SingleCharSymbol(char16_t c)
{
    switch (c) {
    case u';': return symSemicolon;
    case u',': return symComma;
    case u'(': return symOpenParen;
    case u')': return symCloseParen;
    case u'*': return symStar;
    case u'+': return symPlus;
    case u'%': return symPercent;
    case u'&': return symBitAnd;
    case u'~': return symTilde;
    default: return symInvalid;
    }
}

constexpr int BookmarkFields = 15;

} // namespace

QString SymbolSpelling(int Symbol)
{
    if (Symbol < 0 || Symbol > MaxTerminalSymbol)
        return QString();
    const std::string_view spelling = Spellings[Symbol];
    return QString::fromLatin1(spelling.data(), qsizetype(spelling.size()));
}

bool IsKeywordSymbol(int Symbol)
{
    return IsKeywordSpelling(Symbol);
}

TSQLiteBaseParserScanner::TSQLiteBaseParserScanner() = default;

void TSQLiteBaseParserScanner::Reset(const QString &Source)
{
    FSource = Source;
    FText = reinterpret_cast<const char16_t *>(FSource.constData());
    FEnd = 0;
    const int length = int(FSource.size());
    while (FEnd < length && FText[FEnd] != 0)
        ++FEnd;
    FState = TState();
    FLastCommentList.clear();
}

// Moves past one character that may end a line: a carriage return does, and so does a
// line feed that does not complete a CR LF pair.
void TSQLiteBaseParserScanner::StepOver()
{
    const char16_t c = FText[FState.Position++];
    if (c == u'\r') {
        ++FState.Line;
        FState.LineStart = FState.Position;
    } else if (c == u'\n') {
        if (FState.Position < 2 || FText[FState.Position - 2] != u'\r')
            ++FState.Line;
        FState.LineStart = FState.Position;
    }
}

// A vertical tab is a blank only where a run of blanks is already under way (after a
// line comment the line feed has started one); SQLite refuses it anywhere else.
bool TSQLiteBaseParserScanner::AtBlank() const
{
    switch (ClassOf(CharAt(FState.Position))) {
    case Bl:
        return true;
    case Vt: {
        const int before = FState.Position - 1;
        return before >= 0 && (ClassOf(FText[before]) == Bl || ClassOf(FText[before]) == Vt);
    }
    default:
        return false;
    }
}

int TSQLiteBaseParserScanner::Get()
{
    for (;;) {
        while (AtBlank())
            StepOver();
        const char16_t c = CharAt(FState.Position);
        const char16_t after = CharAt(FState.Position + 1);
        if (c == u'-' && after == u'-')
            SkipComment(true);
        // "/*" as the last two characters opens no comment: SQLite reads "/" and "*".
        else if (c == u'/' && after == u'*' && CharAt(FState.Position + 2) != 0)
            SkipComment(false);
        else
            break;
    }
    FState.LastSymbol = FState.CurrentSymbol;
    FState.CurrentSymbol = FState.NextSymbol;
    TSymbolPosition &next = FState.NextSymbol;
    next.Pos = FState.Position;
    next.Line = FState.Line;
    next.Col = FState.Position - FState.LineStart + 1;
    const int symbol = ScanSymbol();
    next.Len = FState.Position - next.Pos;
    return symbol;
}

// A line comment takes its line feed with it; a block comment that is not closed runs
// to the end of the text.
void TSQLiteBaseParserScanner::SkipComment(bool LineComment)
{
    const int start = FState.Position;
    const int line = FState.Line;
    FState.Position += 2;
    for (;;) {
        const char16_t c = CharAt(FState.Position);
        if (c == 0)
            break;
        if (!LineComment && c == u'*' && CharAt(FState.Position + 1) == u'/') {
            FState.Position += 2;
            break;
        }
        StepOver();
        if (LineComment && c == u'\n')
            break;
    }
    FLastCommentList.append({QString(reinterpret_cast<const QChar *>(FText + start),
                                     FState.Position - start),
                             line});
}

int TSQLiteBaseParserScanner::ScanSymbol()
{
    int &position = FState.Position;
    const char16_t c = CharAt(position);
    switch (ClassOf(c)) {
    case En:
        return symEOF;
    case Lt:
        return ScanName();
    case Xx:
        return CharAt(position + 1) == u'\'' ? ScanBlob() : ScanName();
    case Dg:
        return ScanNumber();
    case Bg:
        if (CharAt(position + 1) != u'=')
            break;
        position += 2;
        return symNotEqual;
    case Dl:
    case Pr:
        return ScanParameter();
    case Qm:
        ++position;
        while (IsDigit(CharAt(position)))
            ++position;
        return symBindParam;
    case Qt:
        if (c == u'[')
            return ScanQuoted(u']');
        if (c == u'"')
            return ScanQuoted(u'"');
        return ScanQuoted(u'`');
    case Sq:
        return ScanString();
    case Dt:
        if (IsDigit(CharAt(position + 1)))
            return ScanNumber();
        ++position;
        return symPoint;
    case Mi:
        ++position;
        if (CharAt(position) != u'>')
            return symMinus;
        ++position;
        if (CharAt(position) != u'>')
            return symArrow;
        ++position;
        return symLongArrow;
    case Sl:
        ++position;
        return symSlash;
    case Ls:
        switch (CharAt(++position)) {
        case u'=': ++position; return symLessEqual;
        case u'>': ++position; return symLessGreater;
        case u'<': ++position; return symShiftLeft;
        default: return symLess;
        }
    case Gt:
        switch (CharAt(++position)) {
        case u'=': ++position; return symGreaterEqual;
        case u'>': ++position; return symShiftRight;
        default: return symGreater;
        }
    case Eq:
        if (CharAt(++position) != u'=')
            return symEqual;
        ++position;
        return symEqualEqual;
    case Pi:
        if (CharAt(++position) != u'|')
            return symBitOr;
        ++position;
        return symConcat;
    case Sg:
        ++position;
        return SingleCharSymbol(c);
    case Bl: // blanks were skipped before the symbol started
    case Vt:
    case Il:
        break;
    }
    ++position;
    return symInvalid;
}

int TSQLiteBaseParserScanner::ScanName()
{
    int &position = FState.Position;
    const int start = position++;
    while (IsIdChar(CharAt(position)))
        ++position;
    return KeywordOrIdent(start);
}

int TSQLiteBaseParserScanner::KeywordOrIdent(int Start) const
{
    const int length = FState.Position - Start;
    if (length > MaxKeywordLength)
        return symIdent;
    unsigned hash = 0;
    for (int i = Start; i < FState.Position; ++i) {
        if (FText[i] >= 128)
            return symIdent;
        hash = KeywordHash(hash, FoldedLetter(FText[i]));
    }
    for (unsigned slot = hash & (KeywordSlots - 1); Keywords.Slots[slot] != 0;
         slot = (slot + 1) & (KeywordSlots - 1)) {
        const int symbol = Keywords.Slots[slot];
        const std::string_view spelling = Spellings[symbol];
        if (int(spelling.size()) != length)
            continue;
        bool same = true;
        for (int i = 0; i < length && same; ++i)
            same = FoldedLetter(FText[Start + i]) == char16_t(spelling[i]);
        if (same)
            return symbol;
    }
    return symIdent;
}

// Digits, hexadecimal after 0x, a fraction and an exponent. A "_" may stand between two
// digits of a run and nowhere else; a misplaced one still belongs to the number, so
// that the whole of 1__0 is refused rather than read as 1 and a name. The exponent is
// taken only when a digit follows "E" or its sign: 1e+ is the refused 1e and a "+".
// A number that runs into a letter, "_", "$" or any code unit from 128 up is refused
// together with the whole word.
int TSQLiteBaseParserScanner::ScanNumber()
{
    int &position = FState.Position;
    bool wellFormed = true;
    const auto readRun = [this, &position, &wellFormed](bool (*isDigit)(char16_t)) {
        bool afterDigit = false;
        for (;;) {
            const char16_t c = CharAt(position);
            if (isDigit(c)) {
                afterDigit = true;
            } else if (c == u'_') {
                wellFormed = wellFormed && afterDigit && isDigit(CharAt(position + 1));
                afterDigit = false;
            } else {
                return;
            }
            ++position;
        }
    };
    const auto finish = [this, &position, &wellFormed](int Symbol) {
        if (!IsIdChar(CharAt(position)))
            return wellFormed ? Symbol : int(symInvalid);
        while (IsIdChar(CharAt(position)))
            ++position;
        return int(symInvalid);
    };

    if (CharAt(position) == u'0' && FoldedLetter(CharAt(position + 1)) == u'X') {
        position += 2;
        if (!IsHexDigit(CharAt(position))) {
            wellFormed = false;
            return finish(symInvalid);
        }
        readRun(IsHexDigit);
        return finish(symIntegerLiteral);
    }
    bool isFloat = false;
    readRun(IsDigit);
    if (CharAt(position) == u'.') {
        isFloat = true;
        ++position;
        readRun(IsDigit);
    }
    if (FoldedLetter(CharAt(position)) == u'E') {
        const char16_t sign = CharAt(position + 1);
        const int digit = position + ((sign == u'+' || sign == u'-') ? 2 : 1);
        if (IsDigit(CharAt(digit))) {
            isFloat = true;
            position = digit;
            readRun(IsDigit);
        }
    }
    return finish(isFloat ? symFloatingPointLiteral : symIntegerLiteral);
}

// ":", "@", "$" or "#" and a name of letters, digits, "_", "$" and code units from 128
// up, which may be empty only where "::" follows; then "::" and further names any
// number of times, and an optional suffix in parentheses without blanks. A "#" before
// a digit is SQLite's own register notation, which no statement text may use.
int TSQLiteBaseParserScanner::ScanParameter()
{
    int &position = FState.Position;
    const bool isRegister = CharAt(position) == u'#' && IsDigit(CharAt(position + 1));
    ++position;
    int nameChars = 0;
    for (;;) {
        const char16_t c = CharAt(position);
        if (IsIdChar(c)) {
            ++nameChars;
            ++position;
        } else if (c == u':' && CharAt(position + 1) == u':') {
            position += 2;
        } else if (c == u'(' && nameChars > 0) {
            return ScanParameterSuffix(isRegister);
        } else {
            break;
        }
    }
    return nameChars == 0 || isRegister ? symInvalid : symBindParam;
}

// The suffix runs to the first ")"; a blank, or the end of the text, before it leaves
// the parameter refused.
int TSQLiteBaseParserScanner::ScanParameterSuffix(bool Refused)
{
    int &position = FState.Position;
    ++position;
    for (;;) {
        const char16_t c = CharAt(position);
        if (c == 0 || IsSpace(c))
            return symInvalid;
        ++position;
        if (c == u')')
            return Refused ? symInvalid : symBindParam;
    }
}

// A quoted name keeps its quotes. Inside double quotes or back quotes a doubled quote
// stands for one and continues the name, as in SQLite: the schema SQLite stores for a
// table named odd "name" reads CREATE TABLE "odd ""name""". Line breaks and "[" stand
// inside any quoted name, as SQLite reads and stores them.
int TSQLiteBaseParserScanner::ScanQuoted(char16_t Closer)
{
    int &position = FState.Position;
    ++position;
    for (;;) {
        const char16_t c = CharAt(position);
        if (c == 0)
            return symInvalid;
        if (c == Closer) {
            ++position;
            if (Closer != u']' && CharAt(position) == Closer) {
                ++position;
                continue;
            }
            return symIdent;
        }
        StepOver();
    }
}

int TSQLiteBaseParserScanner::ScanString()
{
    int &position = FState.Position;
    ++position;
    for (;;) {
        const char16_t c = CharAt(position);
        if (c == 0)
            return symInvalid;
        if (c == u'\'') {
            ++position;
            if (CharAt(position) != u'\'')
                return symStringLiteral;
            ++position;
            continue;
        }
        StepOver();
    }
}

// Everything up to the closing quote belongs to the blob, so that x'4G' is refused as
// one token; only an even number of hexadecimal digits makes a blob.
int TSQLiteBaseParserScanner::ScanBlob()
{
    int &position = FState.Position;
    position += 2;
    int digits = 0;
    bool allHex = true;
    for (;;) {
        const char16_t c = CharAt(position);
        if (c == 0)
            return symInvalid;
        if (c == u'\'')
            break;
        allHex = allHex && IsHexDigit(c);
        ++digits;
        StepOver();
    }
    ++position;
    return allHex && digits % 2 == 0 ? symBlobLiteral : symInvalid;
}

// A keyword or punctuation written as the grammar spells it is handed out as a string
// over the table of spellings, which needs no heap at all; other texts get a string of
// their own, shared with the text handed out last time at the same slot of a small
// table when they are equal (names and small values repeat: a dump names its table
// in every row). A string that shares the source's characters instead would be
// cheaper still, but Qt keeps the room before a string's characters when it grows a
// copy of it, so that appending to one piece of a large text would allocate as much
// as the text up to that piece.
QString TSQLiteBaseParserScanner::GetName(const TSymbolPosition &Symbol) const
{
    QString name = GetString(Symbol);
    const char16_t *text = reinterpret_cast<const char16_t *>(name.constData());
    const qsizetype length = name.size();
    qsizetype firstSmall = 0;
    while (firstSmall < length && FoldedLetter(text[firstSmall]) == text[firstSmall])
        ++firstSmall;
    if (firstSmall == length)
        return name; // already in upper case
    for (qsizetype i = firstSmall; i < length; ++i)
        name[i] = QChar(FoldedLetter(name[i].unicode()));
    return name;
}

QString TSQLiteBaseParserScanner::GetString(const TSymbolPosition &Symbol) const
{
    const int start = qBound(0, Symbol.Pos, int(FSource.size()));
    const int length = qBound(0, Symbol.Len, int(FSource.size()) - start);
    const char16_t *text = reinterpret_cast<const char16_t *>(FSource.constData()) + start;
    if (length == 0)
        return QString(QLatin1StringView(""));
    if (const char16_t *spelling = ExactSpelling(text, length))
        return QString::fromRawData(reinterpret_cast<const QChar *>(spelling), length);
    if (length > MaxRecentTextLength)
        return QString(reinterpret_cast<const QChar *>(text), length);
    // A few characters choose the slot; the comparison below decides.
    const unsigned hash = unsigned(length) * 0x9E37u ^ text[0] * 31u ^ text[length - 1] * 131u
                          ^ text[length / 2] * 7u;
    QString &recent = FRecentTexts[(hash ^ (hash >> 8)) & (RecentTextSlots - 1)];
    if (recent.size() != length
        || std::memcmp(recent.constData(), text, size_t(length) * sizeof(char16_t)) != 0)
        recent = QString(reinterpret_cast<const QChar *>(text), length);
    return recent;
}

QString TSQLiteBaseParserScanner::GetStringInPlace(const TSymbolPosition &Symbol) const
{
    const int start = qBound(0, Symbol.Pos, int(FSource.size()));
    const int length = qBound(0, Symbol.Len, int(FSource.size()) - start);
    return QString::fromRawData(FSource.constData() + start, length);
}

QString TSQLiteBaseParserScanner::Bookmark() const
{
    QStringList fields;
    fields.reserve(BookmarkFields);
    for (int value : {FState.Position, FState.Line, FState.LineStart})
        fields.append(QString::number(value));
    for (const TSymbolPosition *symbol :
         {&FState.LastSymbol, &FState.CurrentSymbol, &FState.NextSymbol}) {
        for (int value : {symbol->Line, symbol->Col, symbol->Len, symbol->Pos})
            fields.append(QString::number(value));
    }
    return fields.join(u' ');
}

void TSQLiteBaseParserScanner::GoToBookmark(const QString &Bookmark)
{
    const QStringList fields = Bookmark.split(u' ', Qt::SkipEmptyParts);
    if (fields.size() != BookmarkFields)
        throw System::EConvertError(QCoreApplication::translate("Stelvane", "'%1' is not a scanner bookmark").arg(Bookmark));
    std::array<int, BookmarkFields> values{};
    for (int i = 0; i < BookmarkFields; ++i) {
        bool ok = false;
        values[i] = fields[i].toInt(&ok);
        if (!ok)
            throw System::EConvertError(
                QCoreApplication::translate("Stelvane", "'%1' is not a scanner bookmark").arg(Bookmark));
    }
    if (values[0] < 0 || values[0] > FEnd || values[2] < 0 || values[2] > values[0])
        throw System::EConvertError(
            QCoreApplication::translate("Stelvane", "'%1' lies outside the text being scanned").arg(Bookmark));
    TState state;
    state.Position = values[0];
    state.Line = values[1];
    state.LineStart = values[2];
    int next = 3;
    for (TSymbolPosition *symbol : {&state.LastSymbol, &state.CurrentSymbol, &state.NextSymbol}) {
        symbol->Line = values[next++];
        symbol->Col = values[next++];
        symbol->Len = values[next++];
        symbol->Pos = values[next++];
    }
    FState = state;
}

} // namespace Jorv::SQLite3
