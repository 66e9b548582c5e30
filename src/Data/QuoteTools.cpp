#include "Data/QuoteTools.h"

#include "System/Platform/TextRoutines.h"
#include "System/UnicodeTools.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <string_view>
#include <vector>

namespace Jorv::Data {

using System::SameTextFast;

// Every name that generated SQL carries goes through these routines, so they decide
// whether a name in the SQL means the object it was meant to mean.
//
// Two kinds of text come in. SQL text (what the user typed, what the parser kept)
// may already be quoted, and its quotes are syntax: QuoteIdentifier leaves a quoted
// name alone. A raw name (what sqlite_master or a pragma reports, or what a split
// below gives out) is the name itself, and quote characters in it are part of it: a
// table may really be called [x]. Raw names go through QuoteIdentifierAlways, which
// never takes quotes away; passing one to QuoteIdentifier would turn the table [x]
// into the table x, so that "DROP TABLE" drops the wrong one.
//
// Brackets cannot carry "]" inside (SQLite ends the name at the first one), so a name
// with a bracket in it is written in double quotes, which can carry anything. A name
// is never written in single quotes: SQLite reads those as a string wherever a string
// may stand.
//
// The routines that split, dequote and quote again (RequoteQualifiedName and its
// kin, the *IfNeeded routines, the main-schema routines) quote the parts they took
// apart as raw names, for the same reason; only a part that was a bare "*" stays one.
//
// The quote style is one process-wide value that the main thread sets and any thread
// that builds SQL reads. It is held as an atomic enumeration rather than a string, so
// a reader gets either the old or the new pair whole; each routine reads it once, so
// one name is never written half in one style and half in the other.

namespace {

std::atomic<TQuoteChars> QuoteStyle{qcBrackets};
std::atomic<bool> RestoreQuoting{false};

const QString &PairOf(TQuoteChars Style)
{
    static const QString Brackets = QStringLiteral("[]");
    static const QString DoubleQuotes = QStringLiteral("\"\"");
    return Style == qcDoubleQuotes ? DoubleQuotes : Brackets;
}

const QString &DoubleQuotePair()
{
    return PairOf(qcDoubleQuotes);
}

bool IsLetter(QChar C)
{
    return C.isLetter();
}

// Only ASCII digits below U+0100; above, any decimal digit.
bool IsAsciiDigit(QChar C)
{
    if (C.unicode() <= 0xFF)
        return C >= u'0' && C <= u'9';
    return C.category() == QChar::Number_DecimalDigit;
}

// Whether Text is wholly one quoted name: it opens with Open, and the first Close
// that is not doubled (when doubling is allowed) is its last character.
bool IsEnclosedIn(const QString &Text, QChar Open, QChar Close, bool AllowDoubled)
{
    const qsizetype length = Text.size();
    if (length < 2 || Text[0] != Open)
        return false;
    const qsizetype last = length - 1;
    qsizetype i = 1;
    while (i < length) {
        if (Text[i] != Close) {
            ++i;
            continue;
        }
        if (!AllowDoubled || i == last)
            break;
        if (Text[i + 1] == Close) {
            i += 2;
            continue;
        }
        break;
    }
    return i == last;
}

bool IsEnclosedInSingleQuotes(const QString &Name)
{
    return IsEnclosedIn(Name, u'\'', u'\'', true);
}

QString EncloseInQuotes(const QString &Text, const QString &Pair)
{
    const QChar open = Pair[0];
    const QChar close = Pair[1];
    if (open != close)
        return open + Text + close;
    QString result;
    result.reserve(Text.size() + 2);
    result += open;
    for (const QChar c : Text) {
        if (c == open)
            result += open;
        result += c;
    }
    result += close;
    return result;
}

QString QuoteAlwaysWith(const QString &Name, const QString &Pair)
{
    if (Pair[0] == u'[' && (Name.contains(u'[') || Name.contains(u']')))
        return EncloseInQuotes(Name, DoubleQuotePair());
    return EncloseInQuotes(Name, Pair);
}

QString UndoubledInner(const QString &Name, QChar Quote)
{
    QString result;
    result.reserve(Name.size() - 2);
    const qsizetype end = Name.size() - 1;
    for (qsizetype i = 1; i < end; ++i) {
        result += Name[i];
        if (Name[i] == Quote && i + 1 < end && Name[i + 1] == Quote)
            ++i;
    }
    return result;
}

// The words that SQLite does not read as a name wherever a generated statement puts
// one: its reserved words (a column or table of that name cannot be written bare),
// the words that read as a value (NULL, TRUE, FALSE and the CURRENT_ clock values,
// which SQLite takes for the value even where a name may stand), CAST and RAISE,
// which open an expression, IF, which CREATE TABLE reads as IF NOT EXISTS, and the
// join and LIKE words, which SQLite takes for an operator or a join after a table or a
// result column, so that they cannot stand as a bare alias. The other keywords reach
// the grammar as names through SQLite's fallback and stay bare. Measured against
// SQLite 3.53 and 3.40 (the same list); sorted, upper case.
constexpr std::string_view WordsThatCannotStandBare[] = {
    "ADD", "ALL", "ALTER", "AND", "AS", "AUTOINCREMENT", "BETWEEN", "CASE", "CAST", "CHECK",
    "COLLATE", "COMMIT", "CONSTRAINT", "CREATE", "CROSS", "CURRENT_DATE", "CURRENT_TIME",
    "CURRENT_TIMESTAMP", "DEFAULT", "DEFERRABLE", "DELETE", "DISTINCT", "DROP", "ELSE",
    "ESCAPE", "EXCEPT", "EXISTS", "FALSE", "FOREIGN", "FROM", "FULL", "GLOB", "GROUP",
    "HAVING", "IF", "IN", "INDEX", "INDEXED", "INNER", "INSERT", "INTERSECT", "INTO", "IS",
    "ISNULL", "JOIN", "LEFT", "LIKE", "LIMIT", "MATCH", "NATURAL", "NOT", "NOTHING",
    "NOTNULL", "NULL", "ON", "OR", "ORDER", "OUTER", "PRIMARY", "RAISE", "REFERENCES",
    "REGEXP", "RETURNING", "RIGHT", "SELECT", "SET", "TABLE", "THEN", "TO", "TRANSACTION",
    "TRUE", "UNION", "UNIQUE", "UPDATE", "USING", "VALUES", "WHEN", "WHERE",
};

constexpr bool IsSortedUpperCase()
{
    for (size_t i = 0; i + 1 < std::size(WordsThatCannotStandBare); ++i)
        if (!(WordsThatCannotStandBare[i] < WordsThatCannotStandBare[i + 1]))
            return false;
    return true;
}
static_assert(IsSortedUpperCase());

// SQLite folds only A to Z when it matches a keyword.
bool CannotStandBare(const QString &Name)
{
    constexpr size_t longest = sizeof("CURRENT_TIMESTAMP") - 1;
    if (Name.size() < 2 || size_t(Name.size()) > longest)
        return false;
    char upper[longest];
    for (qsizetype i = 0; i < Name.size(); ++i) {
        char16_t c = Name[i].unicode();
        if (c >= u'a' && c <= u'z')
            c -= u'a' - u'A';
        if (!((c >= u'A' && c <= u'Z') || c == u'_'))
            return false;
        upper[i] = char(c);
    }
    const std::string_view word(upper, size_t(Name.size()));
    return std::binary_search(std::begin(WordsThatCannotStandBare),
                              std::end(WordsThatCannotStandBare), word);
}

// A raw name that SQLite reads as this very name when it is written without quotes.
bool StandsBare(const QString &Raw)
{
    return IsPlainIdentifier(Raw) && !CannotStandBare(Raw);
}

bool IsStar(const QString &Written)
{
    return System::Trim(Written) == u"*";
}

// One part of a dotted name: the name itself and the text it was written as.
struct TNamePart
{
    QString Raw;
    QString Written;
};

TNamePart ReadNamePart(const QString &Text, qsizetype &Position)
{
    const qsizetype length = Text.size();
    const qsizetype start = std::max<qsizetype>(Position, 1);
    qsizetype i = start;
    QChar close; // of the open quote; none while it is null
    while (i <= length) {
        const QChar c = Text[i - 1];
        if (!close.isNull()) {
            if (c == close)
                close = QChar();
        } else if (c == u'.') {
            break;
        } else if (c == u'"' || c == u'\'' || c == u'`') {
            close = c;
        } else if (c == u'[') {
            close = u']';
        }
        ++i;
    }
    TNamePart part;
    part.Written = Text.mid(start - 1, i - start);
    part.Raw = DequoteIdentifier(part.Written);
    if (i <= length)
        ++i; // the dot
    Position = i;
    return part;
}

// Up to Count parts, filled from the right as they are read: with fewer parts than
// slots the leading slots stay empty.
std::vector<TNamePart> SplitParts(const QString &Text, int Count)
{
    std::vector<TNamePart> parts(Count);
    qsizetype position = 1;
    int read = 0;
    while (position <= Text.size() && read < Count) {
        TNamePart part = ReadNamePart(Text, position);
        for (int i = 0; i + 1 < Count; ++i)
            parts[i] = std::move(parts[i + 1]);
        parts[Count - 1] = std::move(part);
        ++read;
    }
    return parts;
}

QString QuotePart(const TNamePart &Part, const QString &Pair)
{
    return IsStar(Part.Written) ? Part.Written : QuoteAlwaysWith(Part.Raw, Pair);
}

QString QuotePartIfNeeded(const TNamePart &Part, const QString &Pair)
{
    return StandsBare(Part.Raw) ? Part.Raw : QuotePart(Part, Pair);
}

QString JoinQualified(const QString &Schema, const QString &Name)
{
    return Schema.isEmpty() ? Name : Schema + u'.' + Name;
}

QString RequoteWith(const QString &Text, const QString &Pair)
{
    const std::vector<TNamePart> parts = SplitParts(Text, 2);
    const QString schema = parts[0].Raw.isEmpty() ? QString() : QuotePart(parts[0], Pair);
    return JoinQualified(schema, QuotePart(parts[1], Pair));
}

QString RequoteIfNeededWith(const QString &Text, const QString &Pair)
{
    const std::vector<TNamePart> parts = SplitParts(Text, 2);
    const QString schema = parts[0].Raw.isEmpty() ? QString() : QuotePartIfNeeded(parts[0], Pair);
    return JoinQualified(schema, QuotePartIfNeeded(parts[1], Pair));
}

bool IsEmptyName(const QString &Name)
{
    return SameIdentifier(Name, QString());
}

QString MainSchema()
{
    return QStringLiteral("main");
}

} // namespace

QString IdentifierQuoteChars()
{
    return PairOf(QuoteStyle.load());
}

TQuoteChars GetIdentifierQuoteChars()
{
    return QuoteStyle.load();
}

void SetIdentifierQuoteChars(TQuoteChars QuoteChars)
{
    QuoteStyle.store(QuoteChars == qcDoubleQuotes ? qcDoubleQuotes : qcBrackets);
}

bool RestoreQuotingStyle()
{
    return RestoreQuoting.load();
}

void SetRestoreQuotingStyle(bool Value)
{
    RestoreQuoting.store(Value);
}

bool IsPlainIdentifier(const QString &Name)
{
    if (Name.isEmpty() || IsAsciiDigit(Name[0]))
        return false;
    for (const QChar c : Name) {
        if (!IsLetter(c) && !IsAsciiDigit(c) && c != u'_')
            return false;
    }
    return true;
}

bool IsQuotedIdentifier(const QString &Name)
{
    return IsEnclosedIn(Name, u'[', u']', false) || IsEnclosedIn(Name, u'"', u'"', true)
           || IsEnclosedIn(Name, u'`', u'`', true) || IsEnclosedInSingleQuotes(Name);
}

QString QuoteIdentifierAlways(const QString &Name)
{
    return QuoteAlwaysWith(Name, IdentifierQuoteChars());
}

QString QuoteRawIdentifierIfNeeded(const QString &Name)
{
    return StandsBare(Name) ? Name : QuoteIdentifierAlways(Name);
}

QString QuoteIdentifier(const QString &Name)
{
    if (IsStar(Name))
        return Name;
    if (IsEnclosedInSingleQuotes(Name))
        return QuoteIdentifierAlways(DequoteIdentifier(Name));
    if (IsQuotedIdentifier(Name))
        return Name;
    return QuoteIdentifierAlways(Name);
}

QString DequoteIdentifier(const QString &Name)
{
    if (IsEnclosedIn(Name, u'[', u']', false))
        return Name.mid(1, Name.size() - 2);
    for (const QChar quote : {QChar(u'"'), QChar(u'`'), QChar(u'\'')}) {
        if (IsEnclosedIn(Name, quote, quote, true))
            return UndoubledInner(Name, quote);
    }
    return Name;
}

QString QuoteIdentifierIfNeeded(const QString &Name)
{
    if (!IsQuotedIdentifier(Name))
        return StandsBare(Name) ? Name : QuoteIdentifier(Name);
    const QString raw = DequoteIdentifier(Name);
    return StandsBare(raw) ? raw : QuoteIdentifierAlways(raw);
}

QString QuoteNonEmptyIdentifierIfNeeded(const QString &Name)
{
    if (DequoteIdentifier(Name).isEmpty())
        return QString();
    return QuoteIdentifierIfNeeded(Name);
}

QString ExtractNamePart(const QString &Text, qsizetype &Position)
{
    return ReadNamePart(Text, Position).Raw;
}

void SplitQualifiedName(const QString &Text, QString &Schema, QString &Name)
{
    std::vector<TNamePart> parts = SplitParts(Text, 2);
    Schema = std::move(parts[0].Raw);
    Name = std::move(parts[1].Raw);
}

void SplitThreePartName(const QString &Text, QString &First, QString &Second, QString &Third)
{
    std::vector<TNamePart> parts = SplitParts(Text, 3);
    First = std::move(parts[0].Raw);
    Second = std::move(parts[1].Raw);
    Third = std::move(parts[2].Raw);
}

QString QuoteQualifiedName(const QString &Schema, const QString &Name)
{
    return JoinQualified(IsEmptyName(Schema) ? QString() : QuoteIdentifier(Schema),
                         QuoteIdentifier(Name));
}

QString QuoteObjectName(const QString &Schema, const QString &Name)
{
    return QuoteQualifiedName(Schema, Name);
}

QString QuoteThreePartName(const QString &First, const QString &Second, const QString &Third)
{
    return JoinQualified(IsEmptyName(First) ? QString() : QuoteIdentifier(First),
                         QuoteObjectName(Second, Third));
}

QString QuoteQualifiedNameIfNeeded(const QString &Schema, const QString &Name)
{
    return JoinQualified(IsEmptyName(Schema) ? QString() : QuoteIdentifierIfNeeded(Schema),
                         QuoteIdentifierIfNeeded(Name));
}

QString QuoteRawQualifiedName(const QString &Schema, const QString &Name)
{
    return JoinQualified(Schema.isEmpty() ? QString() : QuoteIdentifierAlways(Schema),
                         QuoteIdentifierAlways(Name));
}

QString QuoteRawQualifiedNameIfNeeded(const QString &Schema, const QString &Name)
{
    return JoinQualified(Schema.isEmpty() ? QString() : QuoteRawIdentifierIfNeeded(Schema),
                         QuoteRawIdentifierIfNeeded(Name));
}

QString RequoteQualifiedName(const QString &Text)
{
    return RequoteWith(Text, IdentifierQuoteChars());
}

QString RequoteObjectName(const QString &Text)
{
    return RequoteQualifiedName(Text);
}

QString RequoteQualifiedNameIfNeeded(const QString &Text)
{
    return RequoteIfNeededWith(Text, IdentifierQuoteChars());
}

QString SchemaOrMain(const QString &Schema)
{
    return Schema.isEmpty() ? MainSchema() : Schema;
}

QString QualifyWithMainSchema(const QString &Text)
{
    std::vector<TNamePart> parts = SplitParts(Text, 2);
    if (parts[0].Raw.isEmpty())
        parts[0] = TNamePart{MainSchema(), MainSchema()};
    const QString pair = IdentifierQuoteChars();
    return JoinQualified(QuotePartIfNeeded(parts[0], pair), QuotePartIfNeeded(parts[1], pair));
}

QString RemoveMainSchema(const QString &Text)
{
    const std::vector<TNamePart> parts = SplitParts(Text, 2);
    if (!SameTextFast(parts[0].Raw, MainSchema()))
        return Text;
    return QuotePartIfNeeded(parts[1], IdentifierQuoteChars());
}

bool HasTableQualifier(const QString &Text)
{
    return !SplitParts(Text, 3)[1].Raw.isEmpty();
}

bool SameIdentifier(const QString &A, const QString &B)
{
    return SameTextFast(A, B) || SameTextFast(DequoteIdentifier(A), DequoteIdentifier(B));
}

bool SameObjectName(const QString &A, const QString &B)
{
    if (SameTextFast(A, B))
        return true;
    const QString pair = IdentifierQuoteChars();
    return SameTextFast(RequoteWith(A, pair), RequoteWith(B, pair));
}

bool SameQualifiedName(const QString &A, const QString &B, bool CaseSensitive)
{
    if (!CaseSensitive)
        return SameObjectName(A, B);
    if (A == B)
        return true;
    const QString pair = IdentifierQuoteChars();
    return RequoteWith(A, pair) == RequoteWith(B, pair);
}

bool ContainsIdentifier(const QStringList &List, const QString &Name)
{
    for (const QString &line : List) {
        if (SameIdentifier(line, Name))
            return true;
    }
    return false;
}

bool ContainsObjectName(const QStringList &List, const QString &Name)
{
    for (const QString &line : List) {
        if (SameObjectName(line, Name))
            return true;
    }
    return false;
}

int CompareDequotedText(const QStringList &List, qsizetype Index1, qsizetype Index2)
{
    return System::CompareText(DequoteIdentifier(List.at(Index1)),
                               DequoteIdentifier(List.at(Index2)));
}

// Only double quotes and brackets protect a separator: these lists are typed by
// users and written by the program, which never uses the other two styles in them.
QString ExtractListItem(const QString &Text, qsizetype &Position, QChar Separator)
{
    const qsizetype length = Text.size();
    const qsizetype start = std::max<qsizetype>(Position, 1);
    qsizetype i = start;
    int depth = 0;
    while (i <= length) {
        const QChar c = Text[i - 1];
        if (c == Separator && depth <= 0)
            break;
        if (c == u'"')
            depth = depth == 0 ? 1 : depth - 1;
        else if (c == u'[')
            ++depth;
        else if (c == u']')
            --depth;
        ++i;
    }
    const QString item = DequoteIdentifier(System::Trim(Text.mid(start - 1, i - start)));
    if (i <= length)
        ++i; // the separator
    Position = i;
    return item;
}

void SplitIdentifierList(const QString &Text, QStringList &List, QChar Separator)
{
    List.clear();
    qsizetype position = 1;
    while (position <= Text.size())
        List.append(ExtractListItem(Text, position, Separator));
}

void QuoteStrings(QStringList &List)
{
    for (QString &line : List)
        line = QuoteIdentifier(line);
}

void QuoteStringsIfNeeded(QStringList &List)
{
    for (QString &line : List)
        line = QuoteIdentifierIfNeeded(line);
}

void DequoteStrings(QStringList &List)
{
    for (QString &line : List)
        line = DequoteIdentifier(line);
}

QString JoinIdentifierList(const QStringList &List, bool QuoteAlways, QChar Separator)
{
    const QString separator = Separator == u',' ? QStringLiteral(", ") : QString(Separator);
    QString result;
    for (qsizetype i = 0; i < List.size(); ++i) {
        if (i > 0)
            result += separator;
        result += QuoteAlways ? QuoteIdentifier(List[i]) : QuoteIdentifierIfNeeded(List[i]);
    }
    return result;
}

} // namespace Jorv::Data
