#include "Data/SQLite3/TinyParser.h"

#include "System/Platform/Exception.h"

#include <limits>

namespace Jorv::SQLite3 {

// TTokenizer cuts SQL text into a flat token list without any grammar, for the code
// that needs to look at words and punctuation but not at the statement's structure:
// the script splitter, the compacting of a statement, the SQL page's dot commands.
// It never fails: any text gives some token list, so callers need no error path.
//
//     TTokenizer tokenizer;
//     tokenizer.SetText(QStringLiteral("select a.b from [t]"));
//     for (qsizetype i = 0; i < tokenizer.TokenCount(); ++i)
//         use(tokenizer.Tokens(i)->FValue);      // select, a, ., b, from, [t]
//
// The tokens are made on the first read after a new text, not when the text is set,
// because several users set a text and then look at it only in some cases. A
// subclass that labels the tokens overrides Tokenize (to run after the scan),
// CreateToken (to make its own token class) and Reset.
//
// Comments and white space give no tokens. Operator characters other than < = > |
// and / do not end a word ("a+b" is one token), which is all the splitter and its
// other users need, and it keeps the scan to one pass.

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(QChar c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isBlankChar(QChar c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

bool isComparison(QChar c)
{
    return c == u'<' || c == u'=' || c == u'>' || c == u'|';
}

bool isParamPrefix(QChar c)
{
    return c == u'$' || c == u':' || c == u'?' || c == u'@';
}

// One walk over the text. Each token goes to addToken(start, length, kind, quoted),
// start 0-based, with the parameter flag already applied to the kind.
template <class AddToken>
class TokenScanner
{
public:
    TokenScanner(QStringView text, AddToken &addToken)
        : m_text(text)
        , m_end(endOf(text))
        , m_addToken(addToken)
    {}

    void Run()
    {
        while (m_pos < m_end)
            step(m_text[m_pos]);
        finishWord();
    }

private:
    // A NUL character ends the text as its end does.
    static qsizetype endOf(QStringView text)
    {
        const qsizetype nul = text.indexOf(QChar(u'\0'));
        return nul < 0 ? text.size() : nul;
    }

    QChar at(qsizetype pos) const { return pos < m_end ? m_text[pos] : QChar(u'\0'); }

    bool pending() const { return m_wordStart >= 0; }

    void beginToken()
    {
        if (pending())
            return;
        m_wordStart = m_pos;
        m_isParam = false;
    }

    void emitToken(qsizetype start, qsizetype length, TTokenType kind, bool quoted)
    {
        m_addToken(start, length, m_isParam ? ttParam : kind, quoted);
        dropToken();
    }

    void dropToken()
    {
        m_wordStart = -1;
        m_isParam = false;
    }

    bool finishWord()
    {
        if (!pending())
            return false;
        emitToken(m_wordStart, m_pos - m_wordStart, ttUnknown, false);
        return true;
    }

    void step(QChar c)
    {
        switch (c.unicode()) {
        case u'\t':
        case u'\n':
        case u'\r':
        case u' ':
            if (!finishWord())
                while (m_pos < m_end && isBlankChar(m_text[m_pos]))
                    ++m_pos;
            return;
        case u'"':
        case u'`':
            quoted(c, ttUnknown);
            return;
        case u'\'':
            quoted(c, ttLiteral);
            return;
        case u'[':
            bracketed();
            return;
        case u'(':
            single(ttOpenParen);
            return;
        case u')':
            single(ttCloseParen);
            return;
        case u',':
            single(ttComma);
            return;
        case u';':
            single(ttSemicolon);
            return;
        case u'.':
            dot();
            return;
        case u'-':
            minus();
            return;
        case u'/':
            slash();
            return;
        default:
            break;
        }
        if (isComparison(c))
            comparison();
        else if (isParamPrefix(c))
            paramPrefix();
        else if (isDigit(c) && !pending())
            number();
        else
            wordCharacter(c);
    }

    // A quoted stretch with doubled quotes inside; unterminated, its quote character
    // starts an ordinary word instead.
    void quoted(QChar quote, TTokenType kind)
    {
        finishWord();
        beginToken();
        for (qsizetype q = m_pos + 1; q < m_end; ++q) {
            if (m_text[q] != quote)
                continue;
            if (at(q + 1) == quote) {
                ++q;
                continue;
            }
            m_pos = q + 1;
            emitToken(m_wordStart, m_pos - m_wordStart, kind, true);
            return;
        }
        ++m_pos;
    }

    // Brackets have no doubling, so once a "[" found no "]" up to the end, no later
    // one can: remembering that keeps a text full of "[" from being rescanned.
    void bracketed()
    {
        finishWord();
        beginToken();
        if (m_pos < m_unclosedBracketFrom) {
            const qsizetype close = m_text.first(m_end).indexOf(QChar(u']'), m_pos + 1);
            if (close >= 0) {
                m_pos = close + 1;
                emitToken(m_wordStart, m_pos - m_wordStart, ttUnknown, true);
                return;
            }
            m_unclosedBracketFrom = m_pos;
        }
        ++m_pos;
    }

    void single(TTokenType kind)
    {
        if (finishWord())
            return;
        emitToken(m_pos, 1, kind, false);
        ++m_pos;
    }

    void dot()
    {
        if (finishWord())
            return;
        if (isDigit(at(m_pos + 1))) {
            beginToken();
            while (m_pos < m_end && (m_text[m_pos] == u'.' || isDigit(m_text[m_pos])))
                ++m_pos;
            emitToken(m_wordStart, m_pos - m_wordStart, ttNumber, false);
            return;
        }
        emitToken(m_pos, 1, ttDot, false);
        ++m_pos;
    }

    void minus()
    {
        finishWord();
        beginToken();
        ++m_pos;
        if (at(m_pos) == u'-') {
            skipLineComment();
            dropToken();
        }
    }

    void slash()
    {
        finishWord();
        beginToken();
        ++m_pos;
        if (at(m_pos) == u'*') {
            const qsizetype close = m_text.first(m_end).indexOf(u"*/", m_pos + 1);
            m_pos = close < 0 ? m_end : close + 2;
            dropToken();
        } else if (at(m_pos) == u'/') {
            skipLineComment();
            dropToken();
        } else {
            emitToken(m_wordStart, 1, ttPredicate, false);
        }
    }

    // SQLite ends a line comment only at a line break, so a TAB must not end it here
    // either: the script splitter would otherwise see a ";" that SQLite treats as
    // commented out.
    void skipLineComment()
    {
        while (m_pos < m_end && m_text[m_pos] != u'\n' && m_text[m_pos] != u'\r')
            ++m_pos;
    }

    void comparison()
    {
        if (finishWord())
            return;
        beginToken();
        while (m_pos < m_end && isComparison(m_text[m_pos]))
            ++m_pos;
        emitToken(m_wordStart, m_pos - m_wordStart, ttPredicate, false);
    }

    void paramPrefix()
    {
        if (pending()) {
            ++m_pos;
            return;
        }
        beginToken();
        ++m_pos;
        m_isParam = true;
    }

    void number()
    {
        beginToken();
        const bool leadingZero = m_text[m_pos] == u'0';
        ++m_pos;
        if (leadingZero && (at(m_pos) == u'x' || at(m_pos) == u'X')) {
            ++m_pos;
            while (m_pos < m_end && (m_text[m_pos] == u'.' || isHexDigit(m_text[m_pos])))
                ++m_pos;
        } else {
            while (m_pos < m_end && (m_text[m_pos] == u'.' || isDigit(m_text[m_pos])))
                ++m_pos;
            skipExponent();
        }
        emitToken(m_wordStart, m_pos - m_wordStart, ttNumber, false);
    }

    // An exponent counts only when digits follow: "1e" and "1end" keep their letters
    // as the next word.
    void skipExponent()
    {
        if (at(m_pos) != u'e' && at(m_pos) != u'E')
            return;
        qsizetype digits = m_pos + 1;
        if (at(digits) == u'+' || at(digits) == u'-')
            ++digits;
        if (!isDigit(at(digits)))
            return;
        m_pos = digits;
        while (m_pos < m_end && isDigit(m_text[m_pos]))
            ++m_pos;
    }

    void wordCharacter(QChar c)
    {
        beginToken();
        ++m_pos;
        if (c.isHighSurrogate() && m_pos < m_end && m_text[m_pos].isLowSurrogate())
            ++m_pos;
    }

    QStringView m_text;
    qsizetype m_end;
    AddToken &m_addToken;
    qsizetype m_pos = 0;
    qsizetype m_wordStart = -1;  // the pending word's start, or -1 for none
    bool m_isParam = false;
    qsizetype m_unclosedBracketFrom = std::numeric_limits<qsizetype>::max();
};

} // namespace

TToken *TTokenList::GetToken(qsizetype index) const
{
    checkIndex(index);
    return m_items[static_cast<size_t>(index)].get();
}

void TTokenList::SetToken(qsizetype index, std::unique_ptr<TToken> value)
{
    checkIndex(index);
    m_items[static_cast<size_t>(index)] = std::move(value);
}

void TTokenList::Add(std::unique_ptr<TToken> token)
{
    m_items.push_back(std::move(token));
}

void TTokenList::Delete(qsizetype index)
{
    checkIndex(index);
    m_items.erase(m_items.begin() + index);
}

void TTokenList::checkIndex(qsizetype index) const
{
    if (index < 0 || index >= Count())
        throw System::EListError::IndexOutOfBounds(index);
}

TTokenizer::TTokenizer()
{
    Reset();
}

TTokenizer::~TTokenizer() = default;

void TTokenizer::SetText(const QString &Value)
{
    if (Value == FText)
        return;
    FText = Value;
    Reset();
}

qsizetype TTokenizer::GetTokenCount()
{
    CheckInitialized();
    return FTokens.Count();
}

TToken *TTokenizer::GetTokens(qsizetype index)
{
    CheckInitialized();
    return FTokens.GetToken(index);
}

void TTokenizer::DeleteToken(qsizetype index)
{
    FTokens.Delete(index);
}

void TTokenizer::CheckInitialized()
{
    if (!FInitialized)
        Initialize();
}

void TTokenizer::Initialize()
{
    FTokens.Clear();
    FInitialized = true;
    if (!FText.isEmpty())
        Tokenize();
}

void TTokenizer::Tokenize()
{
    auto addToken = [this](qsizetype start, qsizetype length, TTokenType kind, bool quoted) {
        std::unique_ptr<TToken> token = CreateToken();
        token->FValue = FText.mid(start, length);
        token->FIsIdent = quoted;
        token->FTokenType = kind;
        token->FStartPos = static_cast<qint32>(start + 1);
        token->FSize = static_cast<qint32>(length);
        FTokens.Add(std::move(token));
    };
    TokenScanner<decltype(addToken)>(FText, addToken).Run();
}

bool TToken::IsPlainKeyword(const QString &Word) const
{
    return FTokenType == ttUnknown && !FIsIdent && FValue.compare(Word, Qt::CaseInsensitive) == 0;
}

qsizetype TTokenizer::FindCreateTargetIndex()
{
    const qsizetype count = GetTokenCount();
    auto isKeyword = [this, count](qsizetype index, const char *word) {
        return index < count && GetTokens(index)->IsPlainKeyword(QLatin1StringView(word));
    };
    if (!isKeyword(0, "CREATE"))
        return -1;
    // TEMP, VIRTUAL and the like may stand between CREATE and TABLE.
    qsizetype table = -1;
    for (qsizetype i = 1; i <= 3 && table < 0; ++i)
        if (isKeyword(i, "TABLE"))
            table = i;
    if (table < 0)
        return -1;
    qsizetype target = table + 1;
    if (isKeyword(target, "IF") && isKeyword(target + 1, "NOT") && isKeyword(target + 2, "EXISTS"))
        target += 3;
    if (target >= count)
        return -1;
    if (target + 2 < count && GetTokens(target + 1)->FTokenType == ttDot)
        target += 2;
    return target;
}

std::unique_ptr<TToken> TTokenizer::CreateToken()
{
    return std::make_unique<TToken>();
}

void TTokenizer::Reset()
{
    FInitialized = false;
}

} // namespace Jorv::SQLite3
