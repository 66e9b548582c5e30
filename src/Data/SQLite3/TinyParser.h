#pragma once

// The light tokenizer: SQL text cut into a flat token list without any grammar
// (TinyParser.cpp), and the statement classifier TSQLParser built on it, which labels
// each token for the completion (TinyParserClassifier.h/.cpp).

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace Jorv::SQLite3 {

enum TTokenType : std::uint8_t {
    ttUnknown,    // words, keywords, quoted names and anything not listed below
    ttPredicate,  // comparison and other operators
    ttNumber,
    ttComma,
    ttDot,
    ttOpenParen,
    ttCloseParen,
    ttSemicolon,
    ttParam,
    ttLiteral,    // string literals
};

class TToken
{
public:
    virtual ~TToken() = default;

    TTokenType FTokenType = ttUnknown;
    bool FIsIdent = false;  // written in quotes of any kind, single quotes included
    QString FValue;         // exactly as in the source, quotes included
    qint32 FStartPos = 0;   // 1-based, in UTF-16 units
    qint32 FSize = 0;       // in UTF-16 units

    // A bare word (not in quotes) equal to Word, letter case ignored.
    bool IsPlainKeyword(const QString &Word) const;
};

// The tokens in source order; the list owns them.
class TTokenList
{
public:
    qsizetype Count() const { return static_cast<qsizetype>(m_items.size()); }
    TToken *GetToken(qsizetype index) const;
    // Frees the token it replaces.
    void SetToken(qsizetype index, std::unique_ptr<TToken> value);
    void Add(std::unique_ptr<TToken> token);
    void Delete(qsizetype index);
    void Clear() { m_items.clear(); }

private:
    void checkIndex(qsizetype index) const;

    std::vector<std::unique_ptr<TToken>> m_items;
};

class TTokenizer
{
public:
    TTokenizer();
    virtual ~TTokenizer();
    TTokenizer(const TTokenizer &) = delete;
    TTokenizer &operator=(const TTokenizer &) = delete;

    const QString &Text() const { return FText; }
    void SetText(const QString &Value);

    qsizetype TokenCount() { return GetTokenCount(); }
    TToken *Tokens(qsizetype index) { return GetTokens(index); }
    qsizetype GetTokenCount();
    TToken *GetTokens(qsizetype index);

    void DeleteToken(qsizetype index);

    // In a CREATE TABLE text, the index of the token that names the table, past its
    // schema and dot; -1 when the text does not start as CREATE ... TABLE.
    qsizetype FindCreateTargetIndex();

protected:
    void CheckInitialized();
    void Initialize();

    virtual void Tokenize();
    virtual std::unique_ptr<TToken> CreateToken();
    virtual void Reset();

    QString FText;
    bool FInitialized = false;
    TTokenList FTokens;
};

} // namespace Jorv::SQLite3

// The rest of the unit: the statement classifier TSQLParser, built on TTokenizer.
#include "Data/SQLite3/TinyParserClassifier.h"
