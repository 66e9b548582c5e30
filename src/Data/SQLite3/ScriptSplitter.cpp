#include "Data/SQLite3/ScriptSplitter.h"

#include "Data/SQLite3/TinyParser.h"
#include "System/UnicodeTools.h"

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
    return System::ContainsAsciiWordNoCase(text, QLatin1StringView("trigger"))
           && System::ContainsAsciiWordNoCase(text, QLatin1StringView("create"));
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

// --- Compacting ---------------------------------------------------------------------

bool isDigitCharacter(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The characters SQLite reads as part of a name, a keyword or a number's tail.
bool isSQLiteWordCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return u >= 0x80 || u == u'_' || u == u'$' || isDigitCharacter(c)
           || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool isPunctuation(const TToken &token)
{
    switch (token.FTokenType) {
    case ttComma:
    case ttSemicolon:
    case ttOpenParen:
    case ttCloseParen:
        return true;
    default:
        return false;
    }
}

bool startsNumber(const QString &text)
{
    return !text.isEmpty()
           && (isDigitCharacter(text[0])
               || (text[0] == u'.' && text.size() > 1 && isDigitCharacter(text[1])));
}

// :name, @name, $name: SQLite reads name(anything) right after one as part of it.
bool isNamedParameter(const TToken &token)
{
    return token.FTokenType == ttParam && token.FValue.size() > 1 && token.FValue[0] != u'?';
}

// One token of SQLite's, made of one or more tokens here that touch in the text.
class TSQLiteTokenRun
{
public:
    void Start(const TToken &Token)
    {
        m_last = &Token;
        m_count = 1;
        m_number = startsNumber(Token.FValue);
        m_suffixOpen = false;
    }

    bool IsNumber() const { return m_number; }

    // Whether Next, when it touches the run, is still part of SQLite's token; it then
    // joins the run.
    bool Continues(const TToken &Next)
    {
        if (m_last->FStartPos + m_last->FSize != Next.FStartPos)
            return false;
        if (!joins(Next))
            return false;
        m_last = &Next;
        ++m_count;
        return true;
    }

private:
    bool joins(const TToken &Next)
    {
        if (m_suffixOpen) {
            m_suffixOpen = Next.FTokenType != ttCloseParen;
            return true;
        }
        if (m_count == 1 && isNamedParameter(*m_last) && Next.FTokenType == ttOpenParen) {
            m_suffixOpen = true;
            return true;
        }
        if (isPunctuation(*m_last) || isPunctuation(Next))
            return false;
        // Nothing is written next to a dot, so the run may as well go on.
        if (m_last->FTokenType == ttDot || Next.FTokenType == ttDot)
            return true;
        const QChar last = m_last->FValue.back();
        const QChar first = Next.FValue.front();
        if ((last == u'!' && first == u'=') || (last == u'-' && first == u'>'))
            return true;  // != and the JSON arrows -> and ->>
        if (m_count == 1 && Next.FTokenType == ttLiteral && Next.FIsIdent
            && m_last->FValue.compare(QLatin1StringView("x"), Qt::CaseInsensitive) == 0)
            return true;  // a blob literal
        if (m_last->FIsIdent || Next.FIsIdent)
            return false;  // a closing quote ends SQLite's token, an opening one starts one
        if (isSQLiteWordCharacter(last) && isSQLiteWordCharacter(first))
            return true;
        // 1_000.5 and 1_0e-3: digit separators, which cut the number here
        return m_number
               && (first == u'.'
                   || ((last == u'e' || last == u'E') && (first == u'+' || first == u'-')));
    }

    const TToken *m_last = nullptr;  // Not owned.
    int m_count = 0;
    bool m_number = false;
    bool m_suffixOpen = false;  // a parameter's (...) that SQLite reads up to its ")"
};

// No blank around a dot, unless the text had one between the dot and a number, which
// would otherwise become part of the number.
bool needsSeparator(const TToken &Before, const TToken &After, bool BeforeIsNumber)
{
    const bool apart = Before.FStartPos + Before.FSize != After.FStartPos;
    if (After.FTokenType == ttDot)
        return apart && BeforeIsNumber;
    if (Before.FTokenType == ttDot)
        return apart && isDigitCharacter(After.FValue.front());
    return true;
}

// Whether SQLite reads Gap, text that this tokenizer skipped, as blanks and comments
// alone. AtEnd: nothing follows the gap.
bool isBlanksAndCommentsToSQLite(QStringView Gap, bool AtEnd)
{
    qsizetype i = 0;
    while (i < Gap.size()) {
        const QChar c = Gap[i];
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            ++i;
        } else if (Gap.sliced(i).startsWith(u"--")) {
            const qsizetype lineFeed = Gap.indexOf(u'\n', i);
            if (lineFeed < 0)
                return AtEnd;  // SQLite's comment would go on into the next token
            i = lineFeed + 1;
        } else if (Gap.sliced(i).startsWith(u"//")) {
            // The program's own line comment, which the parser reaches only through
            // this text.
            i += 2;
            while (i < Gap.size() && Gap[i] != u'\n' && Gap[i] != u'\r')
                ++i;
        } else if (Gap.sliced(i).startsWith(u"/*")) {
            if (AtEnd && i + 2 == Gap.size())
                return false;  // a lone /* at the end is no comment to SQLite
            const qsizetype close = Gap.indexOf(u"*/", i + 2);
            if (close < 0)
                return AtEnd;
            i = close + 2;
        } else {
            return false;
        }
    }
    return true;
}

bool onlyBlanksAndCommentsBetween(TTokenizer &Tokenizer, const QString &Text)
{
    const qsizetype nul = Text.indexOf(QChar(u'\0'));
    const QStringView text = QStringView(Text).first(nul < 0 ? Text.size() : nul);
    qsizetype gapStart = 0;
    for (qsizetype i = 0; i < Tokenizer.TokenCount(); ++i) {
        const TToken &token = *Tokenizer.Tokens(i);
        const qsizetype start = token.FStartPos - 1;
        if (!isBlanksAndCommentsToSQLite(text.sliced(gapStart, start - gapStart), false))
            return false;
        gapStart = start + token.FSize;
    }
    return isBlanksAndCommentsToSQLite(text.sliced(gapStart), true);
}

} // namespace

void SplitSQLScript(const QString &Text, QStringList &Statements)
{
    Statements.clear();
    if (Text.isEmpty())
        return;
    Statements = ScriptSplitCache().Statements(Text);
}

void SplitSQLScriptUncached(const QString &Text, QStringList &Statements)
{
    Statements.clear();
    if (!Text.isEmpty())
        splitScript(Text, Statements);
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
//
// It must mean to SQLite what the text meant, or a text that SQLite rejects would
// parse here as something else. Two things stand in the way. This tokenizer cuts some
// of SQLite's tokens in two (x'41' is a blob to SQLite, x '41' a column and a string;
// a!=b compares, a! = b is nothing; 12abc is an error, 12 abc a number with an alias),
// so pieces that touch in the text stay together unless SQLite is known to start a
// new token between them: writing them as they were written is always safe. And it
// skips a lone /* at the end, which SQLite reads as two operators, and ends a --
// comment at a CR where SQLite goes on to the LF; a text with either is left as it
// is. A // comment, which is the program's own and not SQLite's, is dropped: reading
// the text without it is what this form is for.
//
//     CompactSQLText("select x'41' ,a!=b -- c")   // "select x'41' , a!= b"
QString CompactSQLText(const QString &Text)
{
    constexpr int MaxTokensWithoutBreak = 20;
    TTokenizer tokenizer;
    tokenizer.SetText(Text);
    const qsizetype count = tokenizer.TokenCount();
    if (!onlyBlanksAndCommentsBetween(tokenizer, Text))
        return Text;

    QString result;
    result.reserve(Text.size());
    TSQLiteTokenRun run;
    int sinceBreak = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const TToken &token = *tokenizer.Tokens(i);
        if (i == 0) {
            run.Start(token);
        } else if (!run.Continues(token)) {
            const TToken &before = *tokenizer.Tokens(i - 1);
            if (needsSeparator(before, token, run.IsNumber())) {
                if (sinceBreak > MaxTokensWithoutBreak) {
                    result += QLatin1StringView("\r\n");
                    sinceBreak = 0;
                } else {
                    result += u' ';
                }
            }
            run.Start(token);
        }
        result += token.FValue;
        ++sinceBreak;
    }
    return result;
}

// The cache's lock covers the lookup and the store, not the splitting: a long script
// split on one thread must not hold up the short statements of another. Two threads
// that miss the same text both split it, and the second finds the first's entry and
// stores nothing. Statement lists are handed out as copies; QStringList shares its
// data, so a copy costs a reference count.

// Asked several times of every statement a script runs, so it folds A to Z by
// arithmetic; the answer is the one Qt's case-insensitive search gives.
bool MayHoldEncryptionKey(QStringView Text)
{
    using System::ContainsAsciiWordNoCase;
    // A URI's parameter names may be percent-escaped ("%6Bey"), so "file:" with a "%"
    // counts without the word.
    const bool uri = ContainsAsciiWordNoCase(Text, QLatin1StringView("file:"));
    if (uri && Text.contains(u'%'))
        return true;
    return ContainsAsciiWordNoCase(Text, QLatin1StringView("key"))
           && (uri || ContainsAsciiWordNoCase(Text, QLatin1StringView("attach"))
               || ContainsAsciiWordNoCase(Text, QLatin1StringView("pragma")));
}

QStringList TSplitCache::Statements(const QString &Text)
{
    if (MayHoldEncryptionKey(Text)) {
        QStringList statements;
        splitScript(Text, statements);
        return statements;
    }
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
