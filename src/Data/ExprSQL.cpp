#include "Data/Expr.h"

#include "Data/ExprRules.h"
#include "Data/QuoteTools.h"

#include <algorithm>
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
};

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
        return {lead, QStringLiteral("NULL")};
    }

    TValue Literal(const TDLExprToken &Token)
    {
        if (Token.Symbol != esIdent)
            return {Lead(Token), Text(Token).toString()};
        Identifiers.append(Text(Token).toString());
        return {Lead(Token), SQLNameOf(Text(Token))};
    }

    // A literal that does not fit is the 0 the evaluator takes instead.
    TValue Number(const TDLExprToken &Token, const Variant &, bool Read) const
    {
        return {Lead(Token), Read ? Text(Token).toString() : QStringLiteral("0")};
    }

    TValue Parenthesised(const TDLExprToken &Open, TValue Inner, const TOptionalToken &Close) const
    {
        TValue piece{Lead(Open), QStringLiteral("(")};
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
        AppendSQL(piece.Body, RenderedSQL(Operand));
        piece.Shape = Op.Symbol == esNOT ? TValue::Negation : TValue::Operand;
        return piece;
    }

    // SQLite binds "*" and "/" more tightly than every operator between terms, as the
    // filter does.
    TValue Product(TValue Left, const TDLExprToken &Op, TValue Right) const
    {
        AppendSQL(Left.Body, Word(Op));
        AppendSQL(Left.Body, RenderedSQL(Right));
        Left.Shape = TValue::Operand;
        return Left;
    }

    TValue Binary(TValue Left, const TDLExprToken &Op, TValue Right) const
    {
        return Joined(std::move(Left), {Word(Op), RenderedSQL(Right)});
    }

    // "= NULL" is true for Null, so it is IS NULL; "<> NULL" is IS NOT NULL.
    TValue NullComparison(TValue Left, const TDLExprToken &Op, TValue Right) const
    {
        const QString word = Op.Symbol == esEqual ? QStringLiteral("IS") : QStringLiteral("IS NOT");
        if (Right.Lead.isEmpty())
            Right.Lead = QStringLiteral(" ");
        return Joined(std::move(Left), {LeadOrBlank(Op) + word, RenderedSQL(Right)});
    }

    TValue IsNull(TValue Left, const TDLExprToken &Op, const TOptionalToken &NotWord,
                  const TOptionalToken &NullWord) const
    {
        return Joined(std::move(Left), {Word(Op), NotWord ? Word(*NotWord) : QString(),
                                        NullWord ? Word(*NullWord) : QStringLiteral(" NULL")});
    }

    TValue Like(TValue Left, const TDLExprToken *NotWord, const TOptionalToken &LikeWord,
                TValue Pattern) const
    {
        return Joined(std::move(Left), {NotWord ? Word(*NotWord) : QString(),
                                        LikeWord ? Word(*LikeWord) : QStringLiteral(" LIKE"),
                                        RenderedSQL(Pattern)});
    }

    TValue BetweenLow(const TValue &, const TDLExprToken &Op, TValue Low) const
    {
        TValue part{QString(), Word(Op)};
        AppendSQL(part.Body, RenderedSQL(Low));
        return part;
    }

    TValue BetweenHigh(TValue Left, TValue LowPart, const TOptionalToken &AndWord,
                       TValue High) const
    {
        return Joined(std::move(Left),
                      {LowPart.Body, AndWord ? Word(*AndWord) : QStringLiteral(" AND"),
                       RenderedSQL(High)});
    }

    TValue InStart(const TValue &, const TDLExprToken &Op) const { return {QString(), Word(Op)}; }

    void InItem(TValue &List, const TValue &, const TOptionalToken &Comma, TValue Item) const
    {
        if (Comma)
            Item.Lead = Word(*Comma) + Item.Lead;
        List.Items.push_back(std::move(Item));
    }

    // The list in parentheses. "x IN (1, 2)" reads as a first item "(1" that lacks its
    // ")", which the list's own ")" then stands for, so that text stays as it is.
    TValue InEnd(TValue Left, TValue List) const
    {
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
            text += u')';
        return Joined(std::move(Left), {List.Body, text});
    }

private:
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
        return Left;
    }

    QStringView FSource;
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
