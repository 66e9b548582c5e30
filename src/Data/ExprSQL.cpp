#include "Data/Expr.h"

#include "Data/ExprRules.h"
#include "Data/ExprSQL.h"
#include "Data/QuoteTools.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

// The SQL text of a filter, written by the filter's own grammar so that SQLite gets
// the meaning the evaluator gives it. Every step that the filter groups from the left
// is put in parentheses, "*" and "/" need none (SQLite binds them as tightly), and a
// NOT that takes one factor is put in parentheses where it is the left side of a step.
// Only what the evaluator reads is written: whatever follows a complete expression is
// left out, something missing is written as NULL, a literal the evaluator reads as 0
// as 0. The blanks of the filter stay where they were, so a filter that spells out its
// grouping comes back as it is.

namespace Jorv::Data {

namespace {

using namespace ExprDetail;

// Part of the SQL text of a filter. Parentheses that grouping adds in front are only
// counted, so that a long chain of steps grows by appending.
struct TFilterSQLPiece
{
    enum TShape : quint8 {
        Operand,     // needs no parentheses anywhere
        Negation,    // NOT and its factor, which SQLite would let take more
        Step,        // an operator and its two sides
        Parenthesis, // "(" Expr ")"
    };
    TFilterSQLPiece() = default;
    TFilterSQLPiece(QString PieceLead, QString PieceBody)
        : Lead(std::move(PieceLead))
        , Body(std::move(PieceBody))
    {}

    QString Lead; // the blanks before its first token
    QString Body;
    int Opens = 0; // "(" between Lead and Body
    TShape Shape = Operand;
    bool CloseInserted = false; // a Parenthesis whose ")" the filter left out
    std::vector<TFilterSQLPiece> Items; // the list of an IN, while it is read

    // What the exact writing knows of the piece's value (TFilterSQLWriting::Checking).
    TFilterValueKind Kind = TFilterValueKind::Unknown;
    bool Exact = true;     // SQLite gives every row the evaluator's value
    double Magnitude = 0;  // bounds a number's absolute value
    bool AsciiOnly = false; // a text of ASCII characters only
    bool StringLiteral = false;
    QString Content; // a string literal's value

    void TakeFacts(const TFilterSQLPiece &Other)
    {
        Kind = Other.Kind;
        Exact = Other.Exact;
        Magnitude = Other.Magnitude;
        AsciiOnly = Other.AsciiOnly;
        StringLiteral = Other.StringLiteral;
        Content = Other.Content;
    }
    void Require(bool Holds) { Exact = Exact && Holds; }
};

QString SQLStringLiteral(const QString &Content)
{
    QString text = Content;
    text.replace(u'\'', QStringLiteral("''"));
    return u'\'' + text + u'\'';
}

using TKind = TFilterValueKind;

// Beyond this, integers are no longer exact in the doubles they meet, and SQLite turns
// an overflowing integer into a real where the evaluator raises.
constexpr double ExactIntegerLimit = 9007199254740992.0; // 2^53

bool IsNumberKind(TKind Kind)
{
    return Kind == TKind::Integer || Kind == TKind::Real;
}

bool IsAsciiText(QStringView Text)
{
    for (const QChar c : Text) {
        if (c.unicode() >= 128)
            return false;
    }
    return true;
}

// Where SQLite's number stays the evaluator's: an integer within 53 bits, a real that
// cannot overflow into infinities whose difference SQLite turns into NULL.
bool NumberStaysExact(TKind Kind, double Magnitude)
{
    if (Kind == TKind::Integer)
        return Magnitude < ExactIntegerLimit;
    if (Kind == TKind::Real)
        return Magnitude < 1e300;
    return true;
}

bool IsSQLWordChar(QChar C)
{
    return C.isLetterOrNumber() || C == u'_' || C == u'$' || C.unicode() >= 128;
}

// A blank keeps apart what SQLite would read as one token: two words, a number that
// ends in its point and a word, or two minus signs (a comment).
void AppendSQL(QString &Out, QStringView Piece)
{
    if (!Out.isEmpty() && !Piece.isEmpty()) {
        const QChar last = Out.back();
        const QChar first = Piece.front();
        if (((IsSQLWordChar(last) || last == u'.') && IsSQLWordChar(first))
            || (last == u'-' && first == u'-')
            || (last == u'/' && first == u'*'))
            Out += u' ';
    }
    Out += Piece;
}

QString RenderedSQL(const TFilterSQLPiece &Piece)
{
    return Piece.Lead + QString(Piece.Opens, u'(') + Piece.Body;
}

// Brackets and double quotes stay as they are when SQLite reads them as the same name
// the dataset looks up; any other name is quoted where it needs it.
QString SQLNameOf(QStringView Ident)
{
    const bool bracketed = Ident.size() >= 2 && Ident.front() == u'[' && Ident.back() == u']';
    const bool quoted = Ident.size() >= 2 && Ident.front() == u'"' && Ident.back() == u'"';
    const QString name = bracketed || quoted ? Ident.sliced(1, Ident.size() - 2).toString()
                                             : Ident.toString();
    if (name.isEmpty())
        return QStringLiteral("NULL"); // the dataset gives Null for an empty name
    if (quoted || (bracketed && !name.contains(u']')))
        return Ident.toString();
    return QuoteIdentifierIfNeeded(QuoteIdentifierAlways(name));
}

class TFilterSQLWriting
{
public:
    using TValue = TFilterSQLPiece;

    explicit TFilterSQLWriting(QStringView Source)
        : FSource(Source)
    {}

    // The exact writing: the kinds of the named columns come from Columns, texts are
    // compared with an explicit collation (a column's own would change the meaning),
    // and every piece says whether SQLite gives the evaluator's value for it.
    TFilterSQLWriting(QStringView Source, bool CaseInsensitive, const TFilterColumnLookup &Columns)
        : FSource(Source)
        , FChecking(true)
        , FCaseInsensitive(CaseInsensitive)
        , FColumns(&Columns)
    {}

    QStringList Identifiers;

    QStringView Text(const TDLExprToken &Token) const
    {
        return FSource.sliced(Token.Pos, Token.Len);
    }

    TValue Missing(const TDLExprToken &At) const
    {
        QString lead = Lead(At);
        if (lead.isEmpty() && At.Pos > 0)
            lead = QStringLiteral(" ");
        TValue piece{lead, QStringLiteral("NULL")};
        piece.Kind = TKind::Null;
        return piece;
    }

    TValue Literal(const TDLExprToken &Token)
    {
        TValue piece;
        if (Token.Symbol != esIdent) {
            piece = {Lead(Token), Text(Token).toString()};
            switch (Token.Symbol) {
            case esString: {
                QString content = Text(Token).sliced(1, Token.Len - 2).toString();
                content.replace(QStringLiteral("''"), QStringLiteral("'"));
                piece.Kind = TKind::Text;
                piece.AsciiOnly = IsAsciiText(content);
                piece.StringLiteral = true;
                piece.Content = content;
                break;
            }
            case esTRUE:
            case esFALSE: piece.Kind = TKind::Boolean; break;
            default: piece.Kind = TKind::Null; break;
            }
            return piece;
        }
        Identifiers.append(Text(Token).toString());
        piece = {Lead(Token), SQLNameOf(Text(Token))};
        if (piece.Body == QLatin1String("NULL")) {
            piece.Kind = TKind::Null;
        } else if (FChecking) {
            const TFilterColumnFacts facts = (*FColumns)(Text(Token).toString());
            piece.Kind = facts.Kind;
            piece.Magnitude = facts.Magnitude;
            piece.AsciiOnly = facts.AsciiOnly;
            piece.Exact = facts.Kind != TKind::Unknown && NumberStaysExact(facts.Kind, facts.Magnitude);
        }
        return piece;
    }

    // A literal that does not fit is the 0 the evaluator takes instead.
    TValue Number(const TDLExprToken &Token, const Variant &Value, bool Read) const
    {
        TValue piece{Lead(Token), Read ? Text(Token).toString() : QStringLiteral("0")};
        piece.Kind = Token.Symbol == esInteger ? TKind::Integer : TKind::Real;
        piece.Magnitude = std::fabs(Value.AsDouble());
        return piece;
    }

    TValue Parenthesised(const TDLExprToken &Open, TValue Inner, const TOptionalToken &Close) const
    {
        TValue piece{Lead(Open), QStringLiteral("(")};
        piece.TakeFacts(Inner);
        AppendSQL(piece.Body, RenderedSQL(Inner));
        if (Close) {
            AppendSQL(piece.Body, Word(*Close));
        } else {
            piece.Body += u')';
            piece.CloseInserted = true;
        }
        piece.Shape = TValue::Parenthesis;
        return piece;
    }

    TValue Unary(const TDLExprToken &Op, TValue Operand) const
    {
        TValue piece{Lead(Op), Text(Op).toString()};
        piece.TakeFacts(Operand);
        if (Op.Symbol == esNOT)
            piece.Require(Operand.Kind == TKind::Boolean || Operand.Kind == TKind::Null);
        else if (Op.Symbol == esMinus)
            piece.Require(IsNumberKind(Operand.Kind) || Operand.Kind == TKind::Null);
        piece.StringLiteral = false;
        AppendSQL(piece.Body, RenderedSQL(Operand));
        piece.Shape = Op.Symbol == esNOT ? TValue::Negation : TValue::Operand;
        return piece;
    }

    // SQLite binds "*" and "/" more tightly than every operator between terms, as the
    // filter does. The evaluator's "/" is a real division; SQLite's divides integers
    // as integers, so the exact writing makes the left side a real first.
    TValue Product(TValue Left, const TDLExprToken &Op, TValue Right) const
    {
        const bool divides = Op.Symbol == esSlash;
        const TValue facts = Arithmetic(Left, divides ? TArithmetic::Divide : TArithmetic::Multiply, Right);
        if (FChecking && divides)
            Left.Body = QStringLiteral("CAST(") + Left.Body + QStringLiteral(" AS REAL)");
        AppendSQL(Left.Body, Word(Op));
        AppendSQL(Left.Body, RenderedSQL(Right));
        Left.TakeFacts(facts);
        Left.Shape = TValue::Operand;
        return Left;
    }

    TValue Binary(TValue Left, const TDLExprToken &Op, TValue Right) const
    {
        TValue facts;
        QString right = RenderedSQL(Right);
        switch (Op.Symbol) {
        case esAND:
        case esOR:
            facts = Logic(Left, Right);
            break;
        case esPlus:
            facts = Arithmetic(Left, TArithmetic::Add, Right);
            break;
        case esMinus:
            facts = Arithmetic(Left, TArithmetic::Subtract, Right);
            break;
        default:
            facts = Comparison(Left, Right, Op.Symbol == esEqual || Op.Symbol == esNotEqual);
            if (FChecking && Left.Kind == TKind::Text && Right.Kind == TKind::Text)
                right += Collation();
            break;
        }
        TValue joined = Joined(std::move(Left), {Word(Op), right});
        joined.TakeFacts(facts);
        return joined;
    }

    // "= NULL" is true for Null, so it is IS NULL; "<> NULL" is IS NOT NULL.
    TValue NullComparison(TValue Left, const TDLExprToken &Op, TValue Right) const
    {
        const QString word = Op.Symbol == esEqual ? QStringLiteral("IS") : QStringLiteral("IS NOT");
        if (Right.Lead.isEmpty())
            Right.Lead = QStringLiteral(" ");
        const bool exact = Left.Exact && Right.Exact;
        TValue joined = Joined(std::move(Left), {LeadOrBlank(Op) + word, RenderedSQL(Right)});
        joined.Kind = TKind::Boolean;
        joined.Exact = exact;
        return joined;
    }

    TValue IsNull(TValue Left, const TDLExprToken &Op, const TOptionalToken &NotWord,
                  const TOptionalToken &NullWord) const
    {
        const bool exact = Left.Exact;
        TValue joined =
            Joined(std::move(Left), {Word(Op), NotWord ? Word(*NotWord) : QString(),
                                     NullWord ? Word(*NullWord) : QStringLiteral(" NULL")});
        joined.Kind = TKind::Boolean;
        joined.Exact = exact;
        return joined;
    }

    // The evaluator hands LIKE to the dataset, which matches the texts of both sides
    // with SQLite's LIKE, or with GLOB and the pattern turned into one where letter
    // case counts. The exact writing does the same for a pattern written as a string;
    // a real's text is not SQLite's, and a pattern from a column could not be turned.
    TValue Like(TValue Left, const TDLExprToken *NotWord, const TOptionalToken &LikeWord,
                TValue Pattern) const
    {
        TValue facts;
        facts.Kind = TKind::Boolean;
        facts.Exact = Left.Exact && Pattern.Exact
                      && (Left.Kind == TKind::Text || Left.Kind == TKind::Integer
                          || Left.Kind == TKind::Null)
                      && (Pattern.StringLiteral || Pattern.Kind == TKind::Null);
        QString word = LikeWord ? Word(*LikeWord) : QStringLiteral(" LIKE");
        QString pattern = RenderedSQL(Pattern);
        if (FChecking && !FCaseInsensitive && Pattern.StringLiteral) {
            word = LikeWord ? Lead(*LikeWord) + QStringLiteral("GLOB") : QStringLiteral(" GLOB");
            pattern = Pattern.Lead + SQLStringLiteral(LikePatternToGlob(Pattern.Content));
        }
        TValue joined = Joined(std::move(Left), {NotWord ? Word(*NotWord) : QString(), word, pattern});
        joined.TakeFacts(facts);
        return joined;
    }

    TValue BetweenLow(const TValue &Left, const TDLExprToken &Op, TValue Low) const
    {
        TValue part{QString(), Word(Op)};
        AppendSQL(part.Body, RenderedSQL(Low));
        part.TakeFacts(Comparison(Left, Low, false));
        return part;
    }

    TValue BetweenHigh(TValue Left, TValue LowPart, const TOptionalToken &AndWord,
                       TValue High) const
    {
        TValue facts = Comparison(Left, High, false);
        facts.Exact = facts.Exact && LowPart.Exact;
        TValue joined = Joined(std::move(Left),
                               {LowPart.Body, AndWord ? Word(*AndWord) : QStringLiteral(" AND"),
                                RenderedSQL(High)});
        joined.TakeFacts(facts);
        return joined;
    }

    TValue InStart(const TValue &, const TDLExprToken &Op) const
    {
        TValue list{QString(), Word(Op)};
        list.Kind = TKind::Boolean;
        return list;
    }

    void InItem(TValue &List, const TValue &Left, const TOptionalToken &Comma, TValue Item) const
    {
        List.Exact = List.Exact && Comparison(Left, Item, true).Exact;
        if (Comma)
            Item.Lead = Word(*Comma) + Item.Lead;
        List.Items.push_back(std::move(Item));
    }

    // The list in parentheses. "x IN (1, 2)" reads as a first item "(1" that lacks its
    // ")", which the list's own ")" then stands for, so that text stays as it is. A
    // text on the left carries the collation, which SQLite takes from there for IN.
    TValue InEnd(TValue Left, TValue List, const TOptionalToken &Close) const
    {
        if (FChecking && Left.Kind == TKind::Text)
            Left.Body += Collation();
        const bool exact = Left.Exact && List.Exact;
        std::vector<TValue> &items = List.Items;
        TValue &first = items.front();
        const bool oneGroup = first.Shape == TValue::Parenthesis
                              && (items.size() == 1 || first.CloseInserted);
        QString text;
        if (oneGroup) {
            if (items.size() > 1)
                first.Body.chop(1);
            text = RenderedSQL(first);
        } else {
            text = first.Lead + u'(' + QString(first.Opens, u'(') + first.Body;
        }
        for (std::size_t i = 1; i < items.size(); ++i)
            AppendSQL(text, RenderedSQL(items[i]));
        if (!oneGroup || items.size() > 1)
            text += Close ? Word(*Close) : QStringLiteral(")");
        TValue joined = Joined(std::move(Left), {List.Body, text});
        joined.Kind = TKind::Boolean;
        joined.Exact = exact;
        return joined;
    }

private:
    enum class TArithmetic { Add, Subtract, Multiply, Divide };

    QString Collation() const
    {
        return FCaseInsensitive ? QStringLiteral(" COLLATE NOCASE") : QStringLiteral(" COLLATE BINARY");
    }

    // Numbers only; a Null side gives Null in both languages. Integers stay integers
    // except in a division, and the magnitude bound follows the operation.
    static TValue Arithmetic(const TValue &Left, TArithmetic Op, const TValue &Right)
    {
        TValue facts;
        facts.Exact = Left.Exact && Right.Exact;
        if (Left.Kind == TKind::Null || Right.Kind == TKind::Null) {
            facts.Kind = TKind::Null;
            return facts;
        }
        if (!IsNumberKind(Left.Kind) || !IsNumberKind(Right.Kind)) {
            facts.Exact = false;
            return facts;
        }
        const bool integers = Left.Kind == TKind::Integer && Right.Kind == TKind::Integer;
        switch (Op) {
        case TArithmetic::Add:
        case TArithmetic::Subtract:
            facts.Kind = integers ? TKind::Integer : TKind::Real;
            facts.Magnitude = Left.Magnitude + Right.Magnitude;
            break;
        case TArithmetic::Multiply:
            facts.Kind = integers ? TKind::Integer : TKind::Real;
            facts.Magnitude = Left.Magnitude * Right.Magnitude;
            break;
        case TArithmetic::Divide:
            // A quotient has no bound: a small divisor makes it as large as it likes.
            facts.Kind = TKind::Real;
            facts.Magnitude = std::numeric_limits<double>::infinity();
            facts.Exact = facts.Exact && Left.Magnitude < 1e300 && Right.Magnitude < 1e300;
            return facts;
        }
        facts.Exact = facts.Exact && NumberStaysExact(facts.Kind, facts.Magnitude)
                      && NumberStaysExact(Left.Kind, Left.Magnitude)
                      && NumberStaysExact(Right.Kind, Right.Magnitude);
        return facts;
    }

    // Three-valued logic of Booleans agrees; the evaluator's NOT, AND and OR of numbers
    // work bit by bit.
    static TValue Logic(const TValue &Left, const TValue &Right)
    {
        TValue facts;
        facts.Kind = TKind::Boolean;
        const auto logical = [](TKind Kind) { return Kind == TKind::Boolean || Kind == TKind::Null; };
        facts.Exact = Left.Exact && Right.Exact && logical(Left.Kind) && logical(Right.Kind);
        return facts;
    }

    // Numbers with numbers and Booleans with Booleans compare alike; texts are equal
    // or not alike, but the evaluator orders them by the locale; a Null side gives
    // Null. A case-insensitive comparison of texts is SQLite's only for ASCII.
    TValue Comparison(const TValue &Left, const TValue &Right, bool Equality) const
    {
        TValue facts;
        facts.Kind = TKind::Boolean;
        facts.Exact = Left.Exact && Right.Exact;
        if (Left.Kind == TKind::Null || Right.Kind == TKind::Null)
            return facts;
        const bool numbers = IsNumberKind(Left.Kind) && IsNumberKind(Right.Kind);
        const bool booleans = Left.Kind == TKind::Boolean && Right.Kind == TKind::Boolean;
        const bool texts = Left.Kind == TKind::Text && Right.Kind == TKind::Text && Equality
                           && (!FCaseInsensitive || (Left.AsciiOnly && Right.AsciiOnly));
        facts.Exact = facts.Exact && (numbers || booleans || texts);
        if (numbers && (Left.Kind != Right.Kind))
            facts.Exact = facts.Exact
                          && NumberStaysExact(TKind::Integer, Left.Kind == TKind::Integer
                                                                  ? Left.Magnitude
                                                                  : Right.Magnitude);
        return facts;
    }

    QString Lead(const TDLExprToken &Token) const
    {
        return FSource.sliced(Token.BlankStart, Token.Pos - Token.BlankStart).toString();
    }
    QString LeadOrBlank(const TDLExprToken &Token) const
    {
        const QString lead = Lead(Token);
        return lead.isEmpty() ? QStringLiteral(" ") : lead;
    }
    QString Word(const TDLExprToken &Token) const { return Lead(Token) + Text(Token).toString(); }

    // A step: Left in parentheses when it is a step itself or a NOT, then the rest.
    static TValue Joined(TValue Left, std::initializer_list<QString> Rest)
    {
        if (Left.Shape == TValue::Step || Left.Shape == TValue::Negation) {
            ++Left.Opens;
            Left.Body += u')';
        }
        for (const QString &part : Rest)
            AppendSQL(Left.Body, part);
        Left.Shape = TValue::Step;
        Left.CloseInserted = false;
        Left.Items.clear();
        Left.StringLiteral = false;
        return Left;
    }

    QStringView FSource;
    bool FChecking = false;
    bool FCaseInsensitive = false;
    const TFilterColumnLookup *FColumns = nullptr;
};

// SQLite's parser takes about 90 levels of parentheses with its default stack, less
// inside a query that has nesting of its own.
constexpr int MaxSQLNesting = 64;

// The deepest parentheses of an SQL text, those in strings and quoted names aside.
int SQLNestingDepth(QStringView SQL)
{
    int depth = 0;
    int deepest = 0;
    QChar closing; // of the string or name being read
    for (const QChar c : SQL) {
        if (!closing.isNull()) {
            if (c == closing)
                closing = QChar();
        } else if (c == u'\'' || c == u'"') {
            closing = c;
        } else if (c == u'[') {
            closing = u']';
        } else if (c == u'(') {
            deepest = std::max(deepest, ++depth);
        } else if (c == u')') {
            --depth;
        }
    }
    return deepest;
}

} // namespace

QString LikePatternToGlob(const QString &Pattern)
{
    QString glob;
    glob.reserve(Pattern.size());
    for (const QChar c : Pattern) {
        switch (c.unicode()) {
        case u'%': glob += u'*'; break;
        case u'_': glob += u'?'; break;
        case u'*': glob += QStringLiteral("[*]"); break;
        case u'?': glob += QStringLiteral("[?]"); break;
        case u'[': glob += QStringLiteral("[[]"); break;
        default: glob += c; break;
        }
    }
    return glob;
}

QString FilterExpressionToExactSQL(const QString &Filter, bool CaseInsensitive,
                                   const TFilterColumnLookup &Columns)
{
    if (Filter.isEmpty())
        return QString();
    const QStringView source = ReadableFilterPart(Filter);
    TDLExprScanner scanner;
    QList<TCocoError> errors;
    TFilterDriver driver(scanner, source, errors);
    TFilterSQLWriting writing(source, CaseInsensitive, Columns);
    TFilterRules<TFilterSQLWriting> rules(driver, writing);
    const TFilterSQLPiece result = rules.Start();
    // A row passes when the value is the Boolean True; SQLite would take any number
    // but 0 as well.
    if (driver.EndedTooDeep() || !result.Exact
        || (result.Kind != TKind::Boolean && result.Kind != TKind::Null))
        return QString();
    QString sql = RenderedSQL(result);
    return SQLNestingDepth(sql) > MaxSQLNesting ? QString() : sql;
}

QString FilterExpressionToSQL(const QString &Filter, QStringList *Identifiers)
{
    if (Filter.isEmpty())
        return QString();
    const QStringView source = ReadableFilterPart(Filter);
    TDLExprScanner scanner;
    QList<TCocoError> errors;
    TFilterDriver driver(scanner, source, errors);
    TFilterSQLWriting writing(source);
    TFilterRules<TFilterSQLWriting> rules(driver, writing);
    const TFilterSQLPiece result = rules.Start();
    if (Identifiers)
        *Identifiers = writing.Identifiers;
    if (driver.EndedTooDeep())
        return QStringLiteral("NULL");
    QString sql = RenderedSQL(result);
    return SQLNestingDepth(sql) > MaxSQLNesting ? QString() : sql;
}

} // namespace Jorv::Data
