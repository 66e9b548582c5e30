#include "Data/Expr.h"

#include "Data/ExprRules.h"
#include "Data/Like.h"
#include "System/Platform/DateTime.h"
#include "System/Platform/Exception.h"

// The filter language of the datasets. A dataset hands its filter text to TDLExpr for
// every row it tests, and the value is computed while the text is parsed: there is no
// syntax tree to keep, and a row costs one scan of a short text.
//
// The grammar is written once, in TFilterRules (ExprRules.h), and does two jobs through
// the actions it is given: TFilterEvaluation here computes the value of a row,
// TFilterSQLWriting (ExprSQL.cpp) writes the text SQLite must get to accept exactly the
// rows the evaluator accepts. Every
// operator between terms has the same precedence and they group from the left
// ("a = 1 AND b = 2" is "((a = 1) AND b) = 2"); stored filters rely on that, so the SQL
// text spells the grouping out instead of leaving it to SQLite's precedence.
//
// Syntax errors never stop a run. They are recorded when at least two symbols were
// read since the previous one, and the parse goes on with Null where something was
// missing; whatever follows a complete expression is not read, and that it is there is
// recorded too ("EOF expected"). The case-insensitive option makes two texts compare in
// lower case and LIKE ignore letter case; without it both mind case.
//
// Example:
//     TDLExpr expr;
//     expr.SetOnGetIdentifier({&row, &TRow::Lookup});
//     expr.SetExpression(u"(Status = 1) AND (Kind IN 2, 3)"_s);
//     expr.Execute();
//     expr.Value();   // True, False or Null
//
//     FilterExpressionToSQL(u"Status = 1 AND Kind = 2"_s);   // "((Status = 1) AND Kind) = 2"

namespace Jorv::Data {

using System::Variant;

namespace {

using namespace ExprDetail;

// The content of a string literal: without its quotes, each pair of quotes one quote.
QString FilterStringContent(QStringView Literal)
{
    QString content = Literal.sliced(1, Literal.size() - 2).toString();
    content.replace(QStringLiteral("''"), QStringLiteral("'"));
    return content;
}

// Texts compare, and LIKE matches, without regard to case with the option set.
Qt::CaseSensitivity FilterTextCase(const TDLExpr &Owner)
{
    return Owner.CaseInsensitive() ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

// Null when either side is; otherwise the variants' own comparison. With Case
// insensitive, two texts are compared in lower case.
Variant FilterRelation(int Symbol, const Variant &LeftValue, const Variant &RightValue,
                       Qt::CaseSensitivity Case)
{
    if (LeftValue.IsNull() || RightValue.IsNull())
        return Variant::Null();
    const bool lower = Case == Qt::CaseInsensitive && LeftValue.Type() == System::varString
                       && RightValue.Type() == System::varString;
    const Variant Left = lower ? Variant(LeftValue.AsString().toLower()) : LeftValue;
    const Variant Right = lower ? Variant(RightValue.AsString().toLower()) : RightValue;
    switch (Symbol) {
    case esEqual:
        return Left == Right;
    case esNotEqual:
        return System::VarCompareValue(Left, Right) != System::vrEqual;
    case esGreater:
        return Left > Right;
    case esLess:
        return Left < Right;
    case esGreaterEqual:
        return Left >= Right;
    default:
        return Left <= Right;
    }
}

// Null for a divisor that is zero; one that reads as no number is not zero, and its
// division raises.
Variant FilterDivision(const Variant &Left, const Variant &Right)
{
    if (Right.IsEmpty())
        return Variant::Null(); // Empty divides as zero
    if (!Right.IsNull()) {
        bool zero = false;
        try {
            zero = Right.AsDouble() == 0;
        } catch (const System::Exception &) {
        }
        if (zero)
            return Variant::Null();
    }
    return Left / Right;
}

class TFilterEvaluation
{
public:
    using TValue = Variant;

    TFilterEvaluation(const TDLExpr &Owner, QStringView Source)
        : FOwner(Owner)
        , FSource(Source)
    {}

    QStringView Text(const TDLExprToken &Token) const
    {
        return FSource.sliced(Token.Pos, Token.Len);
    }

    Variant Missing(const TDLExprToken &) const { return Variant::Null(); }

    Variant Literal(const TDLExprToken &Token) const
    {
        switch (Token.Symbol) {
        case esIdent:
            return FOwner.IdentifierValue(Text(Token).toString());
        case esString:
            return FilterStringContent(Text(Token));
        case esTRUE:
            return true;
        case esFALSE:
            return false;
        default:
            return Variant::Null();
        }
    }

    Variant Number(const TDLExprToken &, Variant Value, bool) const { return Value; }

    Variant Parenthesised(const TDLExprToken &, Variant Inner, const TOptionalToken &) const
    {
        return Inner;
    }

    Variant Unary(const TDLExprToken &Op, Variant Operand) const
    {
        if (Op.Symbol == esNOT)
            return System::VarNot(Operand);
        if (Op.Symbol == esMinus)
            return -Operand;
        return Operand;
    }

    Variant Product(Variant Left, const TDLExprToken &Op, Variant Right) const
    {
        return Op.Symbol == esStar ? Left * Right : FilterDivision(Left, Right);
    }

    Variant Binary(Variant Left, const TDLExprToken &Op, Variant Right) const
    {
        switch (Op.Symbol) {
        case esAND:
            return System::VarAnd(Left, Right);
        case esOR:
            return System::VarOr(Left, Right);
        case esPlus:
            return Left + Right;
        case esMinus:
            return Left - Right;
        default:
            FOwner.ReadDate(Left, Right);
            FOwner.ReadDate(Right, Left);
            return FilterRelation(Op.Symbol, Left, Right, FilterTextCase(FOwner));
        }
    }

    Variant NullComparison(Variant Left, const TDLExprToken &Op, Variant) const
    {
        return Left.IsNull() == (Op.Symbol == esEqual);
    }

    Variant IsNull(Variant Left, const TDLExprToken &, const TOptionalToken &NotWord,
                   const TOptionalToken &) const
    {
        return Left.IsNull() != NotWord.has_value();
    }

    Variant Like(Variant Left, const TDLExprToken *NotWord, const TOptionalToken &,
                 Variant Pattern) const
    {
        if (Left.IsNull() || Pattern.IsNull())
            return Variant::Null();
        return FOwner.MatchesLike(Left, Pattern) != (NotWord != nullptr);
    }

    Variant BetweenLow(const Variant &Left, const TDLExprToken &, Variant Low) const
    {
        FOwner.ReadDate(Left, Low);
        return FilterRelation(esGreaterEqual, Left, Low, FilterTextCase(FOwner));
    }

    Variant BetweenHigh(Variant Left, Variant LowTest, const TOptionalToken &, Variant High) const
    {
        FOwner.ReadDate(Left, High);
        return System::VarAnd(LowTest, FilterRelation(esLessEqual, Left, High, FilterTextCase(FOwner)));
    }

    Variant InStart(const Variant &, const TDLExprToken &) const { return false; }

    void InItem(Variant &Found, const Variant &Left, const TOptionalToken &, Variant Item) const
    {
        FOwner.ReadDate(Left, Item);
        Found = System::VarOr(Found, FilterRelation(esEqual, Left, Item, FilterTextCase(FOwner)));
    }

    Variant InEnd(Variant, Variant Found, const TOptionalToken &) const { return Found; }

private:
    const TDLExpr &FOwner;
    QStringView FSource;
};

// The first character that is not a lower-case letter a to z.
void TakeFormatSeparator(const QString &Format, QChar &Separator)
{
    for (const QChar c : Format) {
        if (c < u'a' || c > u'z') {
            Separator = c;
            return;
        }
    }
}

QString FilterValueText(const Variant &Value)
{
    if (Value.IsNull())
        return QStringLiteral("(null)");
    try {
        return Value.AsString();
    } catch (const System::Exception &) {
        return u'(' + Value.TypeName() + u')';
    }
}

QString FilterSymbolSpelling(int Symbol)
{
    static const char *const spellings[] = {
        "=", ">", "<", "<>", ">=", "<=", "AND", "OR", "IS", "NOT", "NULL", "LIKE",
        "+", "-", "BETWEEN", "IN", ",", "*", "/", "TRUE", "FALSE", "(", ")",
    };
    return QString::fromLatin1(spellings[Symbol - esEqual]);
}

} // namespace

// --- The evaluator ---------------------------------------------------------------------

TDLExpr::TDLExpr(QObject *AOwner)
    : QObject(AOwner)
    , FScanner(this)
{
    const System::TFormatSettings &user = System::TFormatSettings::User();
    FDateSeparator = user.DateSeparator;
    FTimeSeparator = user.TimeSeparator;
    FDecimalSeparator = user.DecimalSeparator;
}

TDLExpr::~TDLExpr() = default;

void TDLExpr::SetExpression(const QString &Value)
{
    FExpression = Value;
    FSourceStream = Value;
}

void TDLExpr::SetDateFormat(const QString &Value)
{
    FDateFormat = Value;
    TakeFormatSeparator(Value, FDateSeparator);
}

void TDLExpr::SetTimeFormat(const QString &Value)
{
    FTimeFormat = Value;
    TakeFormatSeparator(Value, FTimeSeparator);
}

void TDLExpr::Execute()
{
    FErrorList.clear();
    FListStream.clear();
    FBeforeParse(this);
    Parse();
    FAfterParse(this);
    if (FGenListWhen == SQLite3::glAlways
        || (FGenListWhen == SQLite3::glOnError && !FErrorList.isEmpty()))
        WriteListing(ReadableFilterPart(FSourceStream));
    if (FClearSourceStream)
        FSourceStream.clear();
    if (FErrorList.isEmpty())
        FOnSuccess(this);
    else
        FOnFailure(this, int(FErrorList.size()));
}

// Value is Null while the run goes on, so that a run that raises leaves no value of
// an earlier one behind.
void TDLExpr::Parse()
{
    FValue = Variant::Null();
    const QStringView source = ReadableFilterPart(FSourceStream);
    TFilterDriver driver(FScanner, source, FErrorList);
    TFilterEvaluation evaluation(*this, source);
    TFilterRules<TFilterEvaluation> rules(driver, evaluation);
    FValue = rules.Start();
    FListStream += FilterValueText(FValue) + QStringLiteral("\r\n");
}

QString TDLExpr::ErrorStr(int ErrorCode, const QString &Data) const
{
    switch (ErrorCode) {
    case esEOF:
        return QStringLiteral("EOF expected");
    case esIdent:
        return QStringLiteral("ident expected");
    case esInteger:
        return QStringLiteral("int expected");
    case esFloat:
        return QStringLiteral("float expected");
    case esString:
        return QStringLiteral("string expected");
    case esNoSymbol:
        return QStringLiteral("not expected");
    case ExprInvalidFactorError:
        return QStringLiteral("invalid Factor");
    case ExprInvalidTermError:
        return QStringLiteral("invalid Term");
    case SQLite3::ExprTooDeepError:
        return QStringLiteral("expression nested too deeply (more than %1 levels)")
            .arg(MaxFilterDepth);
    default:
        break;
    }
    if (ErrorCode >= esEqual && ErrorCode <= esClose)
        return u'"' + FilterSymbolSpelling(ErrorCode) + QStringLiteral("\" expected");
    if (FOnCustomError.IsAlive()) {
        QString message;
        FOnCustomError(const_cast<TDLExpr *>(this), ErrorCode, Data, message);
        return message;
    }
    QString text = QStringLiteral("Error: ") + QString::number(ErrorCode);
    if (!Data.trimmed().isEmpty())
        text += QStringLiteral(" (") + Data + u')';
    return text;
}

System::Variant TDLExpr::IdentifierValue(const QString &Ident) const
{
    Variant value = Variant::Null();
    FOnGetIdentifier(Ident, value);
    return value;
}

// A handler reads the case-insensitive option itself.
bool TDLExpr::MatchesLike(const Variant &Source, const Variant &Pattern) const
{
    if (FOnCustomLike.IsAlive()) {
        bool matches = false;
        FOnCustomLike(Source, Pattern, matches);
        return matches;
    }
    return LikeMatch(Source.AsString(), Pattern.AsString(), u'%', u'_', FilterTextCase(*this));
}

void TDLExpr::ReadDate(const Variant &A, Variant &B) const
{
    if (A.Type() != System::varDate || B.Type() != System::varString || FDateFormat.isEmpty()
        || FTimeFormat.isEmpty())
        return;
    System::TFormatSettings settings = System::TFormatSettings::User();
    settings.ShortDateFormat = FDateFormat;
    settings.DateSeparator = FDateSeparator;
    settings.ShortTimeFormat = FTimeFormat;
    settings.TimeSeparator = FTimeSeparator;
    settings.DecimalSeparator = FDecimalSeparator;
    B = Variant::FromDateTime(System::StrToDateTime(B.AsString(), settings));
}

// The listing's layout is free; this one gives the text and one line per error.
void TDLExpr::WriteListing(QStringView Source)
{
    FListStream += Source.toString() + QStringLiteral("\r\n");
    for (const TCocoError &error : FErrorList)
        FListStream += QStringLiteral("*****  line %1, column %2: %3\r\n")
                           .arg(error.Line)
                           .arg(error.Col)
                           .arg(ErrorStr(error.ErrorCode, error.Data));
}

} // namespace Jorv::Data
