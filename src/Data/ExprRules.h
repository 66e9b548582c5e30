#pragma once

#include "Data/Expr.h"
#include "System/Platform/FormatSettings.h"
#include "System/Platform/NumberText.h"

#include <optional>
#include <utility>

// The filter language's driver and grammar, which the evaluator (Expr.cpp) and the
// writer of SQL text (ExprSQL.cpp) share. Nothing else includes this.

namespace Jorv::Data::ExprDetail {

using System::Variant;

// The text up to a code unit 0, which ends a filter as its end does.
inline QStringView ReadableFilterPart(const QString &Text)
{
    const qsizetype end = Text.indexOf(QChar(u'\0'));
    return end < 0 ? QStringView(Text) : QStringView(Text).first(end);
}

// The symbols of one parse, the error record and the nesting bound. An error is
// recorded only when at least two symbols were read since the previous one, recorded
// or not; a parse starts as if two had been, so its first error is always recorded.
class TFilterDriver
{
public:
    TFilterDriver(TDLExprScanner &Scanner, QStringView Source, QList<TCocoError> &Errors)
        : FScanner(Scanner)
        , FErrors(Errors)
    {
        FScanner.Reset(Source);
        Get();
    }

    int Symbol() const { return FNext.Symbol; }
    const TDLExprToken &Next() const { return FNext; }

    void Get()
    {
        FLast = FNext;
        FNext = FScanner.Get();
        ++FErrorDistance;
    }

    // The token, read, when the next one has that symbol.
    std::optional<TDLExprToken> Accept(int Symbol)
    {
        if (FNext.Symbol != Symbol)
            return std::nullopt;
        const TDLExprToken token = FNext;
        Get();
        return token;
    }

    // Accept, recording that the symbol was expected when it is not there.
    std::optional<TDLExprToken> Expect(int Symbol)
    {
        std::optional<TDLExprToken> token = Accept(Symbol);
        if (!token)
            SynError(Symbol);
        return token;
    }

    // At the next token.
    void SynError(int Code) { Record(Code, FNext, QString(), 0, false); }
    // At the token read last.
    void SemError(int Code, const QString &Data) { Record(Code, FLast, Data, 1, false); }

    bool EndedTooDeep() const { return FEndedTooDeep; }

    // One level of parentheses. Past MaxFilterDepth the error is recorded and the rest
    // of the text is skipped, so that every level still open finds the end at once.
    class TNesting
    {
    public:
        explicit TNesting(TFilterDriver &Driver)
            : FDriver(Driver)
        {
            if (++FDriver.FDepth <= MaxFilterDepth || FDriver.FEndedTooDeep)
                return;
            FDriver.Record(SQLite3::ExprTooDeepError, FDriver.FNext, QString(), 0, true);
            FDriver.FEndedTooDeep = true;
            while (FDriver.Symbol() != esEOF)
                FDriver.Get();
        }
        ~TNesting() { --FDriver.FDepth; }
        TNesting(const TNesting &) = delete;
        TNesting &operator=(const TNesting &) = delete;

        bool TooDeep() const { return FDriver.FEndedTooDeep; }

    private:
        TFilterDriver &FDriver;
    };

private:
    void Record(int Code, const TDLExprToken &At, const QString &Data, int Type, bool Always)
    {
        if (FEndedTooDeep)
            return;
        if (Always || FErrorDistance >= 2)
            FErrors.append({Code, At.Col, At.Line, Data, Type});
        FErrorDistance = 0;
    }

    TDLExprScanner &FScanner;
    QList<TCocoError> &FErrors;
    TDLExprToken FNext;
    TDLExprToken FLast;
    int FErrorDistance = 2;
    int FDepth = 0;
    bool FEndedTooDeep = false;
};

inline bool IsExprOperator(int Symbol)
{
    switch (Symbol) {
    case esEqual:
    case esGreater:
    case esLess:
    case esNotEqual:
    case esGreaterEqual:
    case esLessEqual:
    case esAND:
    case esOR:
    case esIS:
    case esNOT:
    case esLIKE:
    case esPlus:
    case esMinus:
    case esBETWEEN:
    case esIN:
        return true;
    default:
        return false;
    }
}

inline bool StartsFactor(int Symbol)
{
    switch (Symbol) {
    case esIdent:
    case esInteger:
    case esFloat:
    case esString:
    case esNULL:
    case esTRUE:
    case esFALSE:
    case esOpen:
        return true;
    default:
        return false;
    }
}

using TOptionalToken = std::optional<TDLExprToken>;

//   Expr   = Term { ExprOperator RightSide }
//   Term   = Factor { ("*" | "/") Factor } | NOT Factor | "+" Factor | "-" Factor
//   Factor = ident | int | float | string | NULL | TRUE | FALSE | "(" Expr ")"
//
// Every right side is a Term; IS takes [NOT] NULL, NOT takes LIKE and a Term, BETWEEN a
// Term, AND and a Term, IN a list of Terms separated by commas. TActions has a value
// type and one member per construct; each is called as soon as its construct is read.
template <class TActions>
class TFilterRules
{
public:
    using TValue = typename TActions::TValue;

    TFilterRules(TFilterDriver &Driver, TActions &Actions)
        : D(Driver)
        , A(Actions)
    {}

    // Whatever follows a complete expression is not read; that it is there is
    // recorded ("EOF expected"), so that a filter never means less without a word.
    TValue Start()
    {
        TValue value = Expr();
        if (D.EndedTooDeep())
            return A.Missing(D.Next());
        if (D.Symbol() != esEOF)
            D.SynError(esEOF);
        return value;
    }

private:
    TValue Expr()
    {
        TValue value = Term();
        while (IsExprOperator(D.Symbol()))
            value = Step(std::move(value));
        return value;
    }

    TValue Step(TValue Left)
    {
        const TDLExprToken op = D.Next();
        D.Get();
        switch (op.Symbol) {
        case esEqual:
        case esNotEqual: {
            const bool againstNull = D.Symbol() == esNULL;
            TValue right = Term();
            if (againstNull)
                return A.NullComparison(std::move(Left), op, std::move(right));
            return A.Binary(std::move(Left), op, std::move(right));
        }
        case esIS: {
            const TOptionalToken notWord = D.Accept(esNOT);
            const TOptionalToken nullWord = D.Expect(esNULL);
            return A.IsNull(std::move(Left), op, notWord, nullWord);
        }
        case esNOT: {
            const TOptionalToken likeWord = D.Expect(esLIKE);
            TValue pattern = Term();
            return A.Like(std::move(Left), &op, likeWord, std::move(pattern));
        }
        case esLIKE: {
            TValue pattern = Term();
            return A.Like(std::move(Left), nullptr, op, std::move(pattern));
        }
        case esBETWEEN: {
            TValue low = Term();
            TValue lowTest = A.BetweenLow(Left, op, std::move(low));
            const TOptionalToken andWord = D.Expect(esAND);
            TValue high = Term();
            return A.BetweenHigh(std::move(Left), std::move(lowTest), andWord, std::move(high));
        }
        // "x IN (1, 2)" reads as a first item "(1" that lacks its ")": the ")" after
        // the list stands for it, so that what follows the list is read too.
        case esIN: {
            TValue found = A.InStart(Left, op);
            const bool listOpens = D.Symbol() == esOpen;
            bool firstLeftOpen = false;
            TOptionalToken comma;
            do {
                FGroupLeftOpen = false;
                TValue item = Term();
                if (!comma)
                    firstLeftOpen = listOpens && FGroupLeftOpen;
                A.InItem(found, Left, comma, std::move(item));
                comma = D.Accept(esComma);
            } while (comma);
            const TOptionalToken close = firstLeftOpen ? D.Accept(esClose) : std::nullopt;
            return A.InEnd(std::move(Left), std::move(found), close);
        }
        default: {
            TValue right = Term();
            return A.Binary(std::move(Left), op, std::move(right));
        }
        }
    }

    TValue Term()
    {
        const TDLExprToken first = D.Next();
        if (first.Symbol == esNOT || first.Symbol == esPlus || first.Symbol == esMinus) {
            D.Get();
            TValue operand = Factor();
            return A.Unary(first, std::move(operand));
        }
        if (!StartsFactor(first.Symbol)) {
            D.SynError(ExprInvalidTermError);
            return A.Missing(first);
        }
        TValue value = Factor();
        while (D.Symbol() == esStar || D.Symbol() == esSlash) {
            const TDLExprToken op = D.Next();
            D.Get();
            TValue right = Factor();
            value = A.Product(std::move(value), op, std::move(right));
        }
        return value;
    }

    TValue Factor()
    {
        const TDLExprToken token = D.Next();
        switch (token.Symbol) {
        case esIdent:
        case esString:
        case esNULL:
        case esTRUE:
        case esFALSE:
            D.Get();
            return A.Literal(token);
        case esInteger: {
            D.Get();
            const QStringView text = A.Text(token);
            bool fits = false;
            const qint32 value = text.toInt(&fits);
            if (!fits)
                D.SemError(ExprNumberError, text.toString());
            return A.Number(token, fits ? Variant(value) : Variant(qint32(0)), fits);
        }
        case esFloat: {
            D.Get();
            const QString text = A.Text(token).toString();
            double value = 0;
            const bool read =
                System::TryStrToFloat(text, value, System::TFormatSettings::Invariant());
            if (!read)
                D.SemError(ExprNumberError, text);
            return A.Number(token, Variant(read ? value : 0.0), read);
        }
        case esOpen: {
            D.Get();
            const TFilterDriver::TNesting nesting(D);
            if (nesting.TooDeep())
                return A.Missing(D.Next());
            TValue inner = Expr();
            const TOptionalToken close = D.Expect(esClose);
            FGroupLeftOpen = !close.has_value();
            return A.Parenthesised(token, std::move(inner), close);
        }
        default:
            D.SynError(ExprInvalidFactorError);
            return A.Missing(token);
        }
    }

    TFilterDriver &D;
    TActions &A;
    bool FGroupLeftOpen = false; // the last "(" group read lacked its ")"
};

} // namespace Jorv::Data::ExprDetail
