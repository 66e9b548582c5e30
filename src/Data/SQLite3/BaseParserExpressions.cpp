#include "Data/SQLite3/BaseParser.h"

#include "Data/SQLite3/SQLClassesSelect.h"
#include "Data/SQLite3/ScriptSplitter.h"

#include <algorithm>
#include <array>
#include <vector>

// The rules that read expressions and the small pieces every statement uses: names,
// literals, signed numbers, type names, ordering terms, indexed columns, calls with
// FILTER and OVER, window definitions and their frames, CASE, CAST and RAISE.
//
// An expression is not an operator tree: its TExpr lists the items in text order, and
// the right side of every operator is a nested TExpr holding the rest of the chain, so
// that writing the items back gives the same text. The grammar knows no precedence.
//
// An operand is prefix operators, a primary, then any number of tails and COLLATE
// clauses in any order (x ISNULL = 0, a COLLATE nocase IN (...)); a tail that has a
// right side ends the operand, and the right side takes the rest of the chain.
//
// A chain of operators nests one TExpr per operator, and read by one rule call per
// operator it would use stack in proportion to its length, which a generated script
// easily makes fatal. So one call of ParseChain reads a whole chain in a loop: where
// the recursive rule would call expr for a right-hand side, the loop makes a nested
// TExpr its new target and notes, on a list of its own, the operand that still has
// work once that side ends (an ESCAPE that follows). Real nesting (parentheses,
// arguments, CASE, a lower bound of BETWEEN) does recurse, and a depth guard bounds it.
//
// A COLLATE clause belongs to the expression unless FAcceptCollation is off, which an
// ordering term does so that its last COLLATE is the term's own. Only what follows
// the clause tells the two apart (a COLLATE nocase DESC, a COLLATE nocase || b), so
// such a chain reads the clause first and then decides. Sub-expressions (arguments,
// parentheses, lists, the lower bound of BETWEEN) always keep their clauses.
//
// SQLite reads a string in an expression as a value wherever it stands, and as a name
// only in front of a point ('t'.c); the operand rules do the same, so that 'abc' stays
// a string when the expression is written back rather than becoming a quoted name.
//
// Example (a + b * c):
//     a, "+", { b, "*", { c } }     where { } is a nested TExpr

namespace Jorv::SQLite3 {


struct TSQLiteBaseParser::TPendingTail
{
    TExpr *Expr = nullptr; // Not owned: an operand of the chain, waiting for its right side.
    bool EscapeMayFollow = false;
};

struct TSQLiteBaseParser::TChain
{
    // The lower bound of BETWEEN: its AND is the BETWEEN's, and an OR cannot stand there.
    bool StopsBeforeAndOr = false;
    // Not owned. Where a COLLATE clause that ends the chain goes while FAcceptCollation
    // is off; without it such a clause is left where it stands.
    QString *TrailingCollation = nullptr;
    std::vector<TPendingTail> Pending;
};

// Switches COLLATE clauses on for a sub-expression and back to the surrounding
// expression's choice afterwards.
class TSQLiteBaseParser::TNestedCollation
{
public:
    explicit TNestedCollation(TSQLiteBaseParser &Parser)
        : FParser(Parser)
        , FSaved(Parser.FAcceptCollation)
    {
        FParser.FAcceptCollation = true;
    }
    ~TNestedCollation() { FParser.FAcceptCollation = FSaved; }
    TNestedCollation(const TNestedCollation &) = delete;
    TNestedCollation &operator=(const TNestedCollation &) = delete;

private:
    TSQLiteBaseParser &FParser;
    bool FSaved;
};

namespace {

// The symbol set of InSymbolSet that starts an operator tail.
constexpr int OperatorTailSymbols = 1;

TExpr *AddNestedExpr(TSQLList &Target)
{
    return Target.Items().Add(std::make_unique<TExpr>());
}

template <class T>
void AddNode(TSQLList &Target, std::unique_ptr<T> Node)
{
    if (Node)
        Target.Items().Add(std::move(Node));
}

bool IsBinaryOperator(int Symbol)
{
    switch (Symbol) {
    case symStar: case symSlash: case symPercent: case symLess: case symLessEqual:
    case symGreater: case symGreaterEqual: case symShiftLeft: case symShiftRight:
    case symBitAnd: case symBitOr: case symConcat: case symArrow: case symLongArrow:
    case symEqual: case symEqualEqual: case symNotEqual: case symLessGreater:
        return true;
    default:
        return false;
    }
}

// Every reserved word is a keyword of the scanner, so only a keyword's symbol can be
// one; whether it is, is asked once per symbol.
bool IsReservedSymbol(int Symbol)
{
    static const std::array<bool, MaxTerminalSymbol + 1> reserved = [] {
        std::array<bool, MaxTerminalSymbol + 1> table{};
        for (int symbol = 0; symbol <= MaxTerminalSymbol; ++symbol)
            table[symbol] = IsKeywordSymbol(symbol) && IsSQLiteReservedWord(SymbolSpelling(symbol));
        return table;
    }();
    return reserved[Symbol];
}

} // namespace

// --- Lookahead tests -------------------------------------------------------------------

bool TSQLiteBaseParser::IsUsableName(int Symbol, const TSymbolPosition &Where) const
{
    if (IsKeywordSymbol(Symbol))
        return !IsReservedSymbol(Symbol);
    return (Symbol == symIdent || Symbol == symStringLiteral)
           && IsValidIdentifier(FScanner.GetStringInPlace(Where));
}

bool TSQLiteBaseParser::NameAhead()
{
    if (FLookaheadUsable < 0)
        FLookaheadUsable = IsUsableName(FCurrentInputSymbol, FScanner.NextSymbol()) ? 1 : 0;
    return FLookaheadUsable == 1;
}

bool TSQLiteBaseParser::OperandNameAhead()
{
    if (!NameAhead())
        return false;
    switch (FCurrentInputSymbol) {
    case symSELECT: case symWITH: case symVALUES: case symALL: case symCAST: case symCASE:
    case symDISTINCT: case symEXISTS: case symNOT: case symNULL: case symRAISE: case symTRUE:
    case symFALSE:
        return false;
    case symStringLiteral: {
        TPeeked after;
        PeekAhead(1, &after);
        return after.Symbol == symPoint;
    }
    default:
        return true;
    }
}

bool TSQLiteBaseParser::TypeWordAhead()
{
    if (!NameAhead())
        return false;
    switch (FCurrentInputSymbol) {
    case symCONSTRAINT: case symREFERENCES: case symUNIQUE: case symNOT: case symNULL:
    case symPRIMARY: case symCHECK: case symDEFAULT: case symCOLLATE: case symTRUE:
    case symFALSE: case symGENERATED: case symAS:
        return false;
    default:
        return true;
    }
}

bool TSQLiteBaseParser::CallAhead()
{
    if (!NameAhead())
        return false;
    TPeeked after;
    PeekAhead(1, &after);
    return after.Symbol == symOpenParen;
}

bool TSQLiteBaseParser::SchemaCallAhead()
{
    if (!NameAhead())
        return false;
    TPeeked after[3];
    PeekAhead(3, after);
    return after[0].Symbol == symPoint && IsUsableName(after[1].Symbol, after[1].Where)
           && after[2].Symbol == symOpenParen;
}

bool TSQLiteBaseParser::StarColumnAhead()
{
    if (!NameAhead())
        return false;
    TPeeked after[2];
    PeekAhead(2, after);
    return after[0].Symbol == symPoint && after[1].Symbol == symStar;
}

// TRUE and FALSE are names to SQLite only where a column is called so, and values
// elsewhere; read as an expression they are written back bare and mean what they meant.
bool TSQLiteBaseParser::PlainColumnAhead(int *SymbolAfter)
{
    if (!NameAhead() || FCurrentInputSymbol == symTRUE || FCurrentInputSymbol == symFALSE)
        return false;
    TPeeked after;
    PeekAhead(1, &after);
    if (SymbolAfter)
        *SymbolAfter = after.Symbol;
    switch (after.Symbol) {
    case symCOLLATE: case symASC: case symDESC: case symAUTOINCREMENT: case symCloseParen:
    case symComma:
        return true;
    default:
        return false;
    }
}

bool TSQLiteBaseParser::SubqueryAhead() const
{
    return FCurrentInputSymbol == symSELECT || FCurrentInputSymbol == symVALUES
           || FCurrentInputSymbol == symWITH;
}

bool TSQLiteBaseParser::CollateAhead() const
{
    return FCurrentInputSymbol == symCOLLATE && FAcceptCollation;
}

bool TSQLiteBaseParser::CurrentTimeAhead() const
{
    return FCurrentInputSymbol == symCURRENT_TIMESTAMP || FCurrentInputSymbol == symCURRENT_DATE
           || FCurrentInputSymbol == symCURRENT_TIME;
}

bool TSQLiteBaseParser::BoundWordAhead() const
{
    return FCurrentInputSymbol == symUNBOUNDED || FCurrentInputSymbol == symCURRENT;
}

bool TSQLiteBaseParser::BaseWindowAhead()
{
    if (!NameAhead())
        return false;
    switch (FCurrentInputSymbol) {
    case symPARTITION: case symORDER: case symRANGE: case symROWS: case symGROUPS:
        return false;
    default:
        return true;
    }
}

// --- Items -----------------------------------------------------------------------------

void TSQLiteBaseParser::AddCurrent(TSQLList &Target, SQLClasses::TSQLToken Kind)
{
    Target.Add(Kind, LookAheadString());
    Get();
}

bool TSQLiteBaseParser::AddIf(TSQLList &Target, int Symbol, SQLClasses::TSQLToken Kind)
{
    if (FCurrentInputSymbol != Symbol)
        return false;
    AddCurrent(Target, Kind);
    return true;
}

void TSQLiteBaseParser::ExpectAdd(TSQLList &Target, int Symbol, SQLClasses::TSQLToken Kind)
{
    if (!AddIf(Target, Symbol, Kind))
        SynError(Symbol);
}

// --- Expressions -----------------------------------------------------------------------

std::unique_ptr<TExpr> TSQLiteBaseParser::expr()
{
    return ParseChain(false, nullptr);
}

// An expression up to an AND or OR of its own: what the lower bound of BETWEEN takes.
std::unique_ptr<TExpr> TSQLiteBaseParser::operand()
{
    return ParseChain(true, nullptr);
}

// Reads an expression without a rule call per operator (see the comment at the top).
std::unique_ptr<TExpr> TSQLiteBaseParser::ParseChain(bool StopsBeforeAndOr, QString *TrailingCollation)
{
    auto root = std::make_unique<TExpr>();
    const TDepthGuard depth(*this);
    if (depth.TooDeep())
        return root;
    TChain chain{StopsBeforeAndOr, TrailingCollation, {}};
    TExpr *target = root.get();
    while (target) {
        for (;;) {
            if (FCurrentInputSymbol == symNOT)
                AddCurrent(*target, SQLClasses::TSQLToken::stKeyword);
            else if (FCurrentInputSymbol == symPlus || FCurrentInputSymbol == symMinus
                     || FCurrentInputSymbol == symTilde)
                AddCurrent(*target, SQLClasses::TSQLToken::stOperator);
            else
                break;
        }
        ReadPrimary(*target);
        const TTailEnd tail = ReadTails(*target, chain);
        if (tail == TTailEnd::RightExpr || tail == TTailEnd::RightExprWithEscape) {
            chain.Pending.push_back({target, tail == TTailEnd::RightExprWithEscape});
            target = AddNestedExpr(*target);
            continue;
        }
        TExpr *next = FinishOperand(*target, chain);
        while (!next && !chain.Pending.empty()) {
            const TPendingTail waiting = chain.Pending.back();
            chain.Pending.pop_back();
            if (waiting.EscapeMayFollow && FCurrentInputSymbol == symESCAPE) {
                AddCurrent(*waiting.Expr, SQLClasses::TSQLToken::stKeyword);
                chain.Pending.push_back({waiting.Expr, false});
                next = AddNestedExpr(*waiting.Expr);
            } else {
                next = FinishOperand(*waiting.Expr, chain);
            }
        }
        target = next;
    }
    return root;
}

void TSQLiteBaseParser::ReadPrimary(TExpr &Expr)
{
    const TNestedCollation nested(*this);
    if (!OperandNameAhead())
        operand_inner(Expr);
    else if (CallAhead())
        function_call(Expr);
    else if (CurrentTimeAhead())
        AddCurrent(Expr, SQLClasses::TSQLToken::stKeyword);
    else
        column_ref(Expr);
}

// The tails and COLLATE clauses of an operand, up to the first tail with a right side,
// whose expression the caller reads.
TSQLiteBaseParser::TTailEnd TSQLiteBaseParser::ReadTails(TExpr &Expr, TChain &Chain)
{
    for (;;) {
        switch (ReadTailHead(Expr)) {
        case TTailEnd::Complete:
            break;
        case TTailEnd::None:
            if (!ReadCollateClause(Expr, Chain))
                return TTailEnd::Complete;
            break;
        case TTailEnd::Invalid:
            // The operand ends at a misplaced NOT; only a COLLATE clause still joins it.
            ReadCollateClause(Expr, Chain);
            return TTailEnd::Complete;
        case TTailEnd::RightExpr:
            return TTailEnd::RightExpr;
        case TTailEnd::RightExprWithEscape:
            return TTailEnd::RightExprWithEscape;
        }
    }
}

// One operator tail of an operand, as far as its right-hand expression, which the
// caller reads; nothing is consumed when no tail starts here.
TSQLiteBaseParser::TTailEnd TSQLiteBaseParser::ReadTailHead(TExpr &Expr)
{
    const bool negated = AddIf(Expr, symNOT, SQLClasses::TSQLToken::stKeyword);
    switch (FCurrentInputSymbol) {
    case symNULL: case symTRUE: case symFALSE:
        AddCurrent(Expr, SQLClasses::TSQLToken::stKeyword);
        return TTailEnd::Complete;
    case symLIKE: case symGLOB: case symMATCH: case symREGEXP:
        AddCurrent(Expr, SQLClasses::TSQLToken::stKeyword);
        return TTailEnd::RightExprWithEscape;
    case symDISTINCT:
        AddCurrent(Expr, SQLClasses::TSQLToken::stKeyword);
        ExpectAdd(Expr, symFROM, SQLClasses::TSQLToken::stKeyword);
        return TTailEnd::RightExprWithEscape;
    case symBETWEEN: {
        AddCurrent(Expr, SQLClasses::TSQLToken::stKeyword);
        {
            const TNestedCollation nested(*this);
            Expr.Items().Add(operand());
        }
        ExpectAdd(Expr, symAND, SQLClasses::TSQLToken::stKeyword);
        return TTailEnd::RightExpr;
    }
    case symIN:
        ReadInTail(Expr);
        return TTailEnd::Complete;
    default:
        break;
    }
    if (negated) {
        SynError(193);
        return TTailEnd::Invalid;
    }
    if (FCurrentInputSymbol == symISNULL || FCurrentInputSymbol == symNOTNULL) {
        AddCurrent(Expr, SQLClasses::TSQLToken::stKeyword);
        return TTailEnd::Complete;
    }
    if (FCurrentInputSymbol == symIS) {
        AddCurrent(Expr, SQLClasses::TSQLToken::stKeyword);
        AddIf(Expr, symNOT, SQLClasses::TSQLToken::stKeyword);
        if (AddIf(Expr, symDISTINCT, SQLClasses::TSQLToken::stKeyword))
            ExpectAdd(Expr, symFROM, SQLClasses::TSQLToken::stKeyword);
        return TTailEnd::RightExpr;
    }
    if (IsBinaryOperator(FCurrentInputSymbol)) {
        AddCurrent(Expr, SQLClasses::TSQLToken::stOperator);
        return TTailEnd::RightExpr;
    }
    return TTailEnd::None;
}

// Gives whether the clause joined the expression.
bool TSQLiteBaseParser::ReadCollateClause(TExpr &Expr, TChain &Chain)
{
    if (CollateAhead()) {
        AddCurrent(Expr, SQLClasses::TSQLToken::stKeyword);
        Expr.Add(SQLClasses::TSQLToken::stCollateOption, name());
        return true;
    }
    if (FCurrentInputSymbol != symCOLLATE || !Chain.TrailingCollation)
        return false;
    const QString word = LookAheadString();
    Get();
    const QString collation = name();
    if (ContinuesChain(Chain)) {
        Expr.Add(SQLClasses::TSQLToken::stKeyword, word);
        Expr.Add(SQLClasses::TSQLToken::stCollateOption, collation);
        return true;
    }
    // Nothing of the chain follows, so the chain ends here and the clause is the caller's.
    *Chain.TrailingCollation = collation;
    return false;
}

// Whether the current symbol carries the chain on: a tail, a COLLATE clause, an
// operator that FinishOperand takes, or the ESCAPE of a LIKE still open.
bool TSQLiteBaseParser::ContinuesChain(const TChain &Chain) const
{
    switch (FCurrentInputSymbol) {
    case symCOLLATE: case symPlus: case symMinus:
        return true;
    case symAND: case symOR:
        return !Chain.StopsBeforeAndOr;
    case symESCAPE:
        return std::any_of(Chain.Pending.begin(), Chain.Pending.end(),
                           [](const TPendingTail &Waiting) { return Waiting.EscapeMayFollow; });
    default:
        return InSymbolSet(OperatorTailSymbols, FCurrentInputSymbol);
    }
}

// The end of an operand: as the expression it begins, an AND, OR, "+" or "-" whose
// right side is the next target.
TExpr *TSQLiteBaseParser::FinishOperand(TExpr &Expr, const TChain &Chain)
{
    if (!Chain.StopsBeforeAndOr && (FCurrentInputSymbol == symAND || FCurrentInputSymbol == symOR)) {
        AddCurrent(Expr, SQLClasses::TSQLToken::stKeyword);
        return AddNestedExpr(Expr);
    }
    if (FCurrentInputSymbol == symPlus || FCurrentInputSymbol == symMinus) {
        AddCurrent(Expr, SQLClasses::TSQLToken::stOperator);
        return AddNestedExpr(Expr);
    }
    return nullptr;
}

void TSQLiteBaseParser::ReadInTail(TExpr &Expr)
{
    const TNestedCollation nested(*this);
    AddCurrent(Expr, SQLClasses::TSQLToken::stKeyword);
    if (FCurrentInputSymbol == symOpenParen) {
        AddCurrent(Expr, SQLClasses::TSQLToken::stOpenParen);
        if (FCurrentInputSymbol != symCloseParen) {
            if (SubqueryAhead()) {
                AddNode(Expr, select_or_with());
            } else {
                Expr.Items().Add(expr());
                while (AddIf(Expr, symComma, SQLClasses::TSQLToken::stComma))
                    Expr.Items().Add(expr());
            }
        }
        ExpectAdd(Expr, symCloseParen, SQLClasses::TSQLToken::stCloseParen);
    } else if (CallAhead()) {
        function_call(Expr);
    } else {
        Expr.Add(SQLClasses::TSQLToken::stIdentifier, name());
        if (AddIf(Expr, symPoint, SQLClasses::TSQLToken::stDot))
            Expr.Add(SQLClasses::TSQLToken::stIdentifier, name());
    }
}

void TSQLiteBaseParser::operand_inner(TExpr &Expr)
{
    switch (FCurrentInputSymbol) {
    case symIntegerLiteral:
        AddCurrent(Expr, SQLClasses::TSQLToken::stIntegerLiteral);
        break;
    case symFloatingPointLiteral:
        AddCurrent(Expr, SQLClasses::TSQLToken::stFloatingPointLiteral);
        break;
    case symBindParam:
        AddCurrent(Expr, SQLClasses::TSQLToken::stBindParam);
        break;
    case symStringLiteral: case symBlobLiteral: case symNULL: case symCURRENT_TIME:
    case symCURRENT_DATE: case symCURRENT_TIMESTAMP:
        AddNode(Expr, literal_value());
        break;
    case symTRUE: case symFALSE:
        AddCurrent(Expr, SQLClasses::TSQLToken::stKeyword);
        break;
    case symOpenParen:
        ReadParenthesised(Expr);
        break;
    case symEXISTS:
        ReadExists(Expr);
        break;
    case symRAISE:
        AddNode(Expr, raise_function());
        break;
    case symCAST:
        ReadCast(Expr);
        break;
    case symCASE:
        ReadCase(Expr);
        break;
    default:
        SynError(190);
        break;
    }
}

// A parenthesised expression, a row value or a scalar subquery.
void TSQLiteBaseParser::ReadParenthesised(TExpr &Expr)
{
    AddCurrent(Expr, SQLClasses::TSQLToken::stOpenParen);
    ReadSubqueryOrExpr(Expr);
    while (AddIf(Expr, symComma, SQLClasses::TSQLToken::stComma))
        ReadSubqueryOrExpr(Expr);
    ExpectAdd(Expr, symCloseParen, SQLClasses::TSQLToken::stCloseParen);
}

void TSQLiteBaseParser::ReadSubqueryOrExpr(TSQLList &Target)
{
    if (SubqueryAhead())
        AddNode(Target, select_or_with());
    else
        Target.Items().Add(expr());
}

void TSQLiteBaseParser::ReadExists(TExpr &Expr)
{
    AddCurrent(Expr, SQLClasses::TSQLToken::stKeyword);
    ExpectAdd(Expr, symOpenParen, SQLClasses::TSQLToken::stOpenParen);
    AddNode(Expr, select_or_with());
    ExpectAdd(Expr, symCloseParen, SQLClasses::TSQLToken::stCloseParen);
}

void TSQLiteBaseParser::ReadCase(TExpr &Expr)
{
    AddCurrent(Expr, SQLClasses::TSQLToken::stKeyword);
    if (FCurrentInputSymbol != symWHEN)
        Expr.Items().Add(expr());
    do {
        ExpectAdd(Expr, symWHEN, SQLClasses::TSQLToken::stKeyword);
        Expr.Items().Add(expr());
        ExpectAdd(Expr, symTHEN, SQLClasses::TSQLToken::stKeyword);
        Expr.Items().Add(expr());
    } while (FCurrentInputSymbol == symWHEN);
    if (AddIf(Expr, symELSE, SQLClasses::TSQLToken::stKeyword))
        Expr.Items().Add(expr());
    ExpectAdd(Expr, symEND, SQLClasses::TSQLToken::stKeyword);
}

// The type words become one item; the sizes are taken as they come, whatever they are,
// up to the closing parenthesis or the end of the text.
void TSQLiteBaseParser::ReadCast(TExpr &Expr)
{
    AddCurrent(Expr, SQLClasses::TSQLToken::stKeyword);
    ExpectAdd(Expr, symOpenParen, SQLClasses::TSQLToken::stOpenParen);
    Expr.Items().Add(expr());
    ExpectAdd(Expr, symAS, SQLClasses::TSQLToken::stKeyword);
    // SQLite takes an empty type, CAST(x AS ), and gives the value no affinity.
    if (FCurrentInputSymbol != symCloseParen) {
        QString type = name();
        while (TypeWordAhead())
            type += u' ' + name();
        Expr.Add(SQLClasses::TSQLToken::stIdentifier, type);
    }
    if (AddIf(Expr, symOpenParen, SQLClasses::TSQLToken::stOpenParen)) {
        while (FCurrentInputSymbol != symEOF) {
            const bool closing = FCurrentInputSymbol == symCloseParen;
            AddCurrent(Expr, closing                                    ? SQLClasses::TSQLToken::stCloseParen
                             : FCurrentInputSymbol == symComma ? SQLClasses::TSQLToken::stComma
                                                               : SQLClasses::TSQLToken::stNumber);
            if (closing)
                break;
        }
    }
    ExpectAdd(Expr, symCloseParen, SQLClasses::TSQLToken::stCloseParen);
}

// --- Calls, names and literals ---------------------------------------------------------

void TSQLiteBaseParser::function_call(TSQLList &Target)
{
    Target.Add(SQLClasses::TSQLToken::stFunction, name());
    ExpectAdd(Target, symOpenParen, SQLClasses::TSQLToken::stOpenParen);
    if (!AddIf(Target, symStar, SQLClasses::TSQLToken::stAll)) {
        AddIf(Target, symDISTINCT, SQLClasses::TSQLToken::stKeyword);
        // An aggregate may be ordered without arguments of its own: count(ORDER BY a).
        if (FCurrentInputSymbol != symCloseParen && FCurrentInputSymbol != symORDER) {
            Target.Items().Add(expr());
            while (AddIf(Target, symComma, SQLClasses::TSQLToken::stComma))
                Target.Items().Add(expr());
        }
        if (AddIf(Target, symORDER, SQLClasses::TSQLToken::stKeyword)) {
            ExpectAdd(Target, symBY, SQLClasses::TSQLToken::stKeyword);
            AddNode(Target, ordering_term());
            while (AddIf(Target, symComma, SQLClasses::TSQLToken::stComma))
                AddNode(Target, ordering_term());
        }
    }
    ExpectAdd(Target, symCloseParen, SQLClasses::TSQLToken::stCloseParen);
    if (AddIf(Target, symFILTER, SQLClasses::TSQLToken::stKeyword)) {
        ExpectAdd(Target, symOpenParen, SQLClasses::TSQLToken::stOpenParen);
        ExpectAdd(Target, symWHERE, SQLClasses::TSQLToken::stKeyword);
        Target.Items().Add(expr());
        ExpectAdd(Target, symCloseParen, SQLClasses::TSQLToken::stCloseParen);
    }
    if (AddIf(Target, symOVER, SQLClasses::TSQLToken::stKeyword)) {
        if (NameAhead())
            Target.Add(SQLClasses::TSQLToken::stIdentifier, name());
        else
            AddNode(Target, window_defn());
    }
}

void TSQLiteBaseParser::column_ref(TSQLList &Target)
{
    Target.Add(SQLClasses::TSQLToken::stIdentifier, name());
    for (int part = 2; part <= 3 && AddIf(Target, symPoint, SQLClasses::TSQLToken::stDot); ++part)
        Target.Add(SQLClasses::TSQLToken::stIdentifier, name());
}

// Takes the current symbol whatever it is; one that cannot be a name is reported where
// it stands.
QString TSQLiteBaseParser::name()
{
    const QString text = LookAheadString();
    if (!NameAhead())
        SynError(1);
    Get();
    return text;
}

std::unique_ptr<TSQLItem> TSQLiteBaseParser::literal_value()
{
    SQLClasses::TSQLToken kind;
    switch (FCurrentInputSymbol) {
    case symStringLiteral:
        kind = SQLClasses::TSQLToken::stStringLiteral;
        break;
    case symBlobLiteral:
        kind = SQLClasses::TSQLToken::stBlobLiteral;
        break;
    case symNULL: case symCURRENT_TIME: case symCURRENT_DATE: case symCURRENT_TIMESTAMP:
        kind = SQLClasses::TSQLToken::stKeyword;
        break;
    default:
        SynError(214);
        return nullptr;
    }
    auto item = std::make_unique<TSQLItem>(kind, LookAheadString());
    Get();
    return item;
}

QString TSQLiteBaseParser::signed_number()
{
    QString number;
    if (FCurrentInputSymbol == symPlus || FCurrentInputSymbol == symMinus) {
        number = LookAheadString();
        Get();
    }
    if (FCurrentInputSymbol == symIntegerLiteral || FCurrentInputSymbol == symFloatingPointLiteral) {
        number += LookAheadString();
        Get();
    } else {
        SynError(215);
    }
    return number;
}

void TSQLiteBaseParser::type_name(TTypeNameParts &Type)
{
    Type.Names.append(name());
    while (TypeWordAhead())
        Type.Names.append(name());
    if (FCurrentInputSymbol != symOpenParen)
        return;
    Get();
    Type.Size = signed_number();
    Type.Precision = Type.Size;
    if (FCurrentInputSymbol == symComma) {
        Get();
        Type.Scale = signed_number();
    }
    Expect(symCloseParen);
}

// --- Ordering, indexed columns, windows, RAISE -----------------------------------------

std::unique_ptr<TOrderingTerm> TSQLiteBaseParser::ordering_term()
{
    auto term = std::make_unique<TOrderingTerm>();
    QString collation;
    FAcceptCollation = false;
    term->SetExpr(ParseChain(false, &collation));
    FAcceptCollation = true;
    term->SetCollate(collation);
    if (FCurrentInputSymbol == symASC || FCurrentInputSymbol == symDESC) {
        term->SetOrderDir(LookAheadString());
        Get();
    }
    if (FCurrentInputSymbol == symNULLS) {
        Get();
        if (FCurrentInputSymbol == symFIRST || FCurrentInputSymbol == symLAST) {
            term->SetNullsOrder(LookAheadString());
            Get();
        } else {
            SynError(208);
        }
    }
    return term;
}

// A name followed by COLLATE may still start an expression (s COLLATE nocase = 1,
// s COLLATE nocase COLLATE binary): the chain is read as an ordering term reads it, so
// that only a last clause that ends it is the column's collation, and a chain that
// stayed a bare name is the plain column after all.
TIndexedColumnParts TSQLiteBaseParser::indexed_column()
{
    TIndexedColumnParts column;
    int after = symEOF;
    if (PlainColumnAhead(&after)) {
        if (after != symCOLLATE) {
            column.ColumnName = name();
        } else {
            const bool accepted = FAcceptCollation;
            FAcceptCollation = false;
            std::unique_ptr<TExpr> chain = ParseChain(false, &column.Collation);
            FAcceptCollation = accepted;
            const auto *single = chain->Items().Count() == 1
                                     ? dynamic_cast<const TSQLItem *>(chain->Items()[0])
                                     : nullptr;
            if (single && single->SQLToken() == SQLClasses::TSQLToken::stIdentifier)
                column.ColumnName = single->Value();
            else
                column.Expr = std::move(chain);
        }
    } else {
        column.Expr = expr();
    }
    if (FCurrentInputSymbol == symCOLLATE) {
        Get();
        column.Collation = name();
    }
    if (FCurrentInputSymbol == symASC || FCurrentInputSymbol == symDESC) {
        column.OrderWord = LookAheadString();
        Get();
    }
    return column;
}

std::unique_ptr<TWindowDefn> TSQLiteBaseParser::window_defn()
{
    auto window = std::make_unique<TWindowDefn>();
    ExpectAdd(*window, symOpenParen, SQLClasses::TSQLToken::stOpenParen);
    if (BaseWindowAhead())
        window->Add(SQLClasses::TSQLToken::stIdentifier, name());
    if (AddIf(*window, symPARTITION, SQLClasses::TSQLToken::stKeyword)) {
        ExpectAdd(*window, symBY, SQLClasses::TSQLToken::stKeyword);
        window->Items().Add(expr());
        while (AddIf(*window, symComma, SQLClasses::TSQLToken::stComma))
            window->Items().Add(expr());
    }
    if (AddIf(*window, symORDER, SQLClasses::TSQLToken::stKeyword)) {
        ExpectAdd(*window, symBY, SQLClasses::TSQLToken::stKeyword);
        AddNode(*window, ordering_term());
        while (AddIf(*window, symComma, SQLClasses::TSQLToken::stComma))
            AddNode(*window, ordering_term());
    }
    if (FCurrentInputSymbol == symRANGE || FCurrentInputSymbol == symROWS
        || FCurrentInputSymbol == symGROUPS) {
        AddCurrent(*window, SQLClasses::TSQLToken::stKeyword);
        if (AddIf(*window, symBETWEEN, SQLClasses::TSQLToken::stKeyword)) {
            frame_limit(*window);
            ExpectAdd(*window, symAND, SQLClasses::TSQLToken::stKeyword);
        }
        frame_limit(*window);
        if (AddIf(*window, symEXCLUDE, SQLClasses::TSQLToken::stKeyword)) {
            if (AddIf(*window, symNO, SQLClasses::TSQLToken::stKeyword))
                ExpectAdd(*window, symOTHERS, SQLClasses::TSQLToken::stKeyword);
            else if (AddIf(*window, symCURRENT, SQLClasses::TSQLToken::stKeyword))
                ExpectAdd(*window, symROW, SQLClasses::TSQLToken::stKeyword);
            else if (!AddIf(*window, symGROUP, SQLClasses::TSQLToken::stKeyword)
                     && !AddIf(*window, symTIES, SQLClasses::TSQLToken::stKeyword))
                SynError(195);
        }
    }
    ExpectAdd(*window, symCloseParen, SQLClasses::TSQLToken::stCloseParen);
    return window;
}

void TSQLiteBaseParser::frame_limit(TWindowDefn &Window)
{
    if (BoundWordAhead()) {
        if (AddIf(Window, symUNBOUNDED, SQLClasses::TSQLToken::stKeyword)) {
            if (!AddIf(Window, symPRECEDING, SQLClasses::TSQLToken::stKeyword)
                && !AddIf(Window, symFOLLOWING, SQLClasses::TSQLToken::stKeyword))
                SynError(188);
        } else {
            AddCurrent(Window, SQLClasses::TSQLToken::stKeyword);
            ExpectAdd(Window, symROW, SQLClasses::TSQLToken::stKeyword);
        }
        return;
    }
    Window.Items().Add(expr());
    if (!AddIf(Window, symPRECEDING, SQLClasses::TSQLToken::stKeyword)
        && !AddIf(Window, symFOLLOWING, SQLClasses::TSQLToken::stKeyword))
        SynError(187);
}

std::unique_ptr<TRaise> TSQLiteBaseParser::raise_function()
{
    Expect(symRAISE);
    auto raise = std::make_unique<TRaise>();
    Expect(symOpenParen);
    switch (FCurrentInputSymbol) {
    case symIGNORE:
        raise->SetRaiseKind(LookAheadString());
        Get();
        break;
    case symROLLBACK: case symABORT: case symFAIL:
        raise->SetRaiseKind(LookAheadString());
        Get();
        Expect(symComma);
        raise->SetErrorMessage(expr()->GetText());
        break;
    default:
        SynError(197);
        break;
    }
    Expect(symCloseParen);
    return raise;
}

} // namespace Jorv::SQLite3
