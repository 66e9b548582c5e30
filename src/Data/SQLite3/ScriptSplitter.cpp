#include "Data/SQLite3/ScriptSplitter.h"

#include "Data/SQLite3/TinyParser.h"

namespace Jorv::SQLite3 {

// Every SQL text a connection prepares is cut into statements here, so the common
// case must be cheap: a character scan that knows quotes and comments. Only a text
// that could hold a CREATE TRIGGER, whose body holds semicolons of its own, pays for
// the tokenizer. Results are cached by text, because the same texts come back all
// the time (a page re-running its script, a dataset refreshing its query).
//
//     QStringList statements;
//     SplitSQLScript(QStringLiteral("select 1; select 2"), statements);
//     // "select 1;" and " select 2"
//
// The character splitter loses nothing: its lines joined give the text back. The
// trigger splitter leaves out the blanks and comments between two statements, but
// keeps those before the first one and after the last one.

namespace {

// Token texts are SQL words, and SQLite folds only A to Z.
bool sameWord(const QString &text, QLatin1StringView upperWord)
{
    if (text.size() != upperWord.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= u'a' && c <= u'z')
            c -= u'a' - u'A';
        if (c != upperWord[i].unicode())
            return false;
    }
    return true;
}

bool couldHoldTrigger(const QString &text)
{
    return text.contains(QLatin1StringView("TRIGGER"), Qt::CaseInsensitive)
           && text.contains(QLatin1StringView("CREATE"), Qt::CaseInsensitive);
}

void splitScript(const QString &text, QStringList &statements)
{
    if (couldHoldTrigger(text))
        SplitScriptWithTriggers(text, statements);
    else
        SplitScriptSimple(text, statements);
}

// The state of the trigger-aware split: which statement is open, and whether it is
// the head or the body of a trigger.
class TriggerAwareSplit
{
public:
    TriggerAwareSplit(const QString &text, QStringList &statements)
        : m_text(text)
        , m_statements(statements)
    {
        m_tokenizer.SetText(text);
        m_count = m_tokenizer.TokenCount();
    }

    void Run()
    {
        for (qsizetype i = 0; i < m_count; ++i)
            step(i);
        if (m_first < m_count)
            add(m_count - 1);
        if (m_lastEnd < m_text.size())
            m_statements.append(m_text.mid(m_lastEnd));
    }

private:
    enum State { Plain, TriggerHead, TriggerBody };

    bool is(qsizetype i, const char *upperWord)
    {
        return i >= 0 && i < m_count
               && sameWord(m_tokenizer.Tokens(i)->FValue, QLatin1StringView(upperWord));
    }

    bool isSemicolon(qsizetype i) { return m_tokenizer.Tokens(i)->FTokenType == ttSemicolon; }

    bool startsTrigger(qsizetype i)
    {
        return i - m_first <= 2 && is(i, "TRIGGER")
               && (is(i - 1, "CREATE")
                   || (is(i - 2, "CREATE") && (is(i - 1, "TEMP") || is(i - 1, "TEMPORARY"))));
    }

    void step(qsizetype i)
    {
        if (startsTrigger(i))
            m_state = TriggerHead;
        switch (m_state) {
        case Plain:
            if (isSemicolon(i))
                add(i);
            break;
        case TriggerHead:
            if (is(i, "BEGIN"))
                m_state = TriggerBody;
            break;
        case TriggerBody:
            // END closes either a CASE or the body; only the body's END may be
            // followed by the ";" that ends the statement.
            if (is(i, "CASE"))
                ++m_caseDepth;
            if (is(i - 1, "END")) {
                if (isSemicolon(i) && m_caseDepth == 0)
                    add(i);
                if (m_caseDepth > 0)
                    --m_caseDepth;
            }
            break;
        }
    }

    void add(qsizetype last)
    {
        const TToken *lastToken = m_tokenizer.Tokens(last);
        const qsizetype start =
            m_statements.isEmpty() ? 0 : m_tokenizer.Tokens(m_first)->FStartPos - 1;
        const qsizetype end = lastToken->FStartPos - 1 + lastToken->FSize;
        if (end > start) {
            m_statements.append(m_text.mid(start, end - start));
            m_lastEnd = end;
        }
        m_first = last + 1;
        m_state = Plain;
    }

    const QString &m_text;
    QStringList &m_statements;
    TTokenizer m_tokenizer;
    qsizetype m_count = 0;
    qsizetype m_first = 0;    // the current statement's first token
    State m_state = Plain;
    int m_caseDepth = 0;
    qsizetype m_lastEnd = 0;  // just past the last added line
};

} // namespace

void SplitSQLScript(const QString &Text, QStringList &Statements)
{
    Statements.clear();
    if (Text.isEmpty())
        return;
    Statements = ScriptSplitCache().Statements(Text);
}

// A backquote quotes a name as a double quote does, and a line comment ends only at
// a line break: in both cases SQLite would otherwise see a different statement end
// than the one cut here.
void SplitScriptSimple(const QString &Text, QStringList &Statements)
{
    Statements.clear();
    const qsizetype length = Text.size();
    qsizetype start = 0;
    char16_t closingQuote = 0;  // none open
    auto at = [&](qsizetype i) { return i < length ? Text[i].unicode() : u'\0'; };

    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = Text[i].unicode();
        if (closingQuote) {
            if (c == closingQuote)
                closingQuote = 0;
            continue;
        }
        switch (c) {
        case u'"':
        case u'\'':
        case u'`':
            closingQuote = c;
            break;
        case u'[':
            closingQuote = u']';
            break;
        case u'-':
        case u'/':
            if (at(i + 1) == c) {
                while (i + 1 < length && at(i + 1) != u'\n' && at(i + 1) != u'\r')
                    ++i;
            } else if (c == u'/' && at(i + 1) == u'*') {
                const qsizetype close = Text.indexOf(QLatin1StringView("*/"), i + 2);
                i = close < 0 ? length : close + 1;
            }
            break;
        case u';':
            Statements.append(Text.mid(start, i + 1 - start));
            start = i + 1;
            break;
        default:
            break;
        }
    }
    if (start < length)
        Statements.append(Text.mid(start));
}

void SplitScriptWithTriggers(const QString &Text, QStringList &Statements)
{
    Statements.clear();
    TriggerAwareSplit(Text, Statements).Run();
}

// The form of a statement that the parser facade tries when the text as written does
// not parse: comments gone and every token set apart, 21 tokens to a line.
QString CompactSQLText(const QString &Text)
{
    constexpr int MaxTokensWithoutBreak = 20;
    TTokenizer tokenizer;
    tokenizer.SetText(Text);
    const qsizetype count = tokenizer.TokenCount();
    QString result;
    int sinceBreak = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const TToken *token = tokenizer.Tokens(i);
        result += token->FValue;
        ++sinceBreak;
        const bool dotFollows = i + 1 < count && tokenizer.Tokens(i + 1)->FTokenType == ttDot;
        if (token->FTokenType == ttDot || dotFollows)
            continue;
        if (sinceBreak > MaxTokensWithoutBreak) {
            result += QLatin1StringView("\r\n");
            sinceBreak = 0;
        } else {
            result += u' ';
        }
    }
    return result.trimmed();
}

// The cache's lock covers the lookup and the store, not the splitting: a long script
// split on one thread must not hold up the short statements of another. Two threads
// that miss the same text both split it, and the second finds the first's entry and
// stores nothing. Statement lists are handed out as copies; QStringList shares its
// data, so a copy costs a reference count.

QStringList TSplitCache::Statements(const QString &Text)
{
    {
        std::lock_guard guard(m_lock);
        if (const qsizetype i = indexOf(Text); i >= 0 && !m_entries[i].statements.isEmpty())
            return m_entries[i].statements;
    }
    QStringList statements;
    splitScript(Text, statements);

    std::lock_guard guard(m_lock);
    if (const qsizetype i = indexOf(Text); i >= 0) {
        Entry &entry = m_entries[i];
        if (entry.statements.isEmpty())
            entry.statements = statements;
        return entry.statements;
    }
    m_entries.push_back({Text, statements});
    if (static_cast<qsizetype>(m_entries.size()) > MaxEntries)
        m_entries.pop_front();
    return statements;
}

bool TSplitCache::Contains(const QString &Text) const
{
    std::lock_guard guard(m_lock);
    return indexOf(Text) >= 0;
}

qsizetype TSplitCache::Count() const
{
    std::lock_guard guard(m_lock);
    return static_cast<qsizetype>(m_entries.size());
}

// Texts are compared exactly: texts that differ in case or in blanks are different
// entries.
qsizetype TSplitCache::indexOf(const QString &text) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].text == text)
            return static_cast<qsizetype>(i);
    return -1;
}

TSplitCache &ScriptSplitCache()
{
    static TSplitCache cache;
    return cache;
}

} // namespace Jorv::SQLite3
