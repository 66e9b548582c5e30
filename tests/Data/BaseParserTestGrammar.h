#pragma once

// A stand-in for the statement rules, so that the driver and the expression rules run
// as the program runs them: "SELECT expr" is a statement, anything else starts none.
// A test can also point the first statement at one of the smaller rules.

#include "QtPrinters.h"

#include "Data/SQLite3/BaseParser.h"
#include "Data/SQLite3/SQLClassesSelect.h"

#include <memory>

namespace BaseParserTest {

using namespace Jorv::SQLite3;

class TExprStmt : public TSQLStmt
{
public:
    explicit TExprStmt(std::unique_ptr<TExpr> Expr)
        : TSQLStmt(scSelect)
        , FExpr(std::move(Expr))
    {}

    TExpr *Expr() const { return FExpr.get(); }
    QString GetText() const override { return QStringLiteral("SELECT ") + FExpr->GetText(); }

private:
    std::unique_ptr<TExpr> FExpr;
};

enum class TRule { SelectExpr, OrderingTerm, IndexedColumn, TypeName, SignedNumber, Raise };

class TTestGrammar : public TSQLiteBaseParser
{
public:
    explicit TTestGrammar(TRule Rule = TRule::SelectExpr)
        : FRule(Rule)
    {}

    void ParseText(const QString &Text)
    {
        SourceStream() = Text;
        Execute();
    }
    // The expression of the first statement, or null.
    TExpr *FirstExpr() const
    {
        return SQLList().IsEmpty() ? nullptr : static_cast<TExprStmt *>(SQLList()[0])->Expr();
    }
    // The codes of the recorded errors, in order.
    std::vector<int> ErrorCodes() const
    {
        std::vector<int> codes;
        for (const TCocoError &error : ErrorList())
            codes.push_back(error.ErrorCode);
        return codes;
    }
    QString FirstErrorText() const
    {
        return ErrorList().isEmpty() ? QString()
                                     : ErrorStr(ErrorList()[0].ErrorCode, ErrorList()[0].Data);
    }

    int Parses = 0;
    std::unique_ptr<TOrderingTerm> Term;
    TIndexedColumnParts Column;
    TTypeNameParts Type;
    QString Number;
    std::unique_ptr<TRaise> Raise;

    using TSQLiteBaseParser::Bookmark;
    using TSQLiteBaseParser::Get;
    using TSQLiteBaseParser::GoToBookmark;
    using TSQLiteBaseParser::LexString;
    using TSQLiteBaseParser::LookAheadName;
    using TSQLiteBaseParser::LookAheadString;
    using TSQLiteBaseParser::CurrentInputSymbol;

protected:
    void BeforeParse() override
    {
        TSQLiteBaseParser::BeforeParse();
        ++Parses;
    }

    std::unique_ptr<TSQLStmt> sql_stmt() override
    {
        switch (FRule) {
        case TRule::SelectExpr:
            if (CurrentInputSymbol() != symSELECT)
                return TSQLiteBaseParser::sql_stmt();
            Get();
            return std::make_unique<TExprStmt>(expr());
        case TRule::OrderingTerm:
            Term = ordering_term();
            break;
        case TRule::IndexedColumn:
            Column = indexed_column();
            break;
        case TRule::TypeName:
            type_name(Type);
            break;
        case TRule::SignedNumber:
            Number = signed_number();
            break;
        case TRule::Raise:
            Raise = raise_function();
            break;
        }
        return nullptr;
    }

private:
    TRule FRule;
};

} // namespace BaseParserTest
