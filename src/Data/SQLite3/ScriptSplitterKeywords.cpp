#include "Data/SQLite3/ScriptSplitter.h"

#include <algorithm>

namespace Jorv::SQLite3 {

// The two word lists of SQLite. The keyword list decides what the highlighter shows
// as a keyword and which names the SQL builder and the grid's filter quote; the
// driver replaces it with the list of the library it loads. The reserved words are
// the keywords that SQLite never takes as a bare name; the grammar asks them.
//
// Words are compared with only A to Z folded, as SQLite compares them, so that a
// word counts as a keyword exactly when SQLite would read it as one.
//
// The keyword list is read from worker threads while the main thread may refill it,
// so it is never changed in place: a refill builds a new list and swaps the shared
// pointer under a lock, and a reader keeps the snapshot it took for as long as it
// needs it.

namespace {

// The keywords of SQLite 3.40.
constexpr const char *DefaultKeywords[] = {
    "ABORT", "ACTION", "ADD", "AFTER", "ALL", "ALTER", "ALWAYS", "ANALYZE", "AND", "AS",
    "ASC", "ATTACH", "AUTOINCREMENT", "BEFORE", "BEGIN", "BETWEEN", "BY", "CASCADE", "CASE",
    "CAST", "CHECK", "COLLATE", "COLUMN", "COMMIT", "CONFLICT", "CONSTRAINT", "CREATE",
    "CROSS", "CURRENT", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "DATABASE",
    "DEFAULT", "DEFERRABLE", "DEFERRED", "DELETE", "DESC", "DETACH", "DISTINCT", "DO",
    "DROP", "EACH", "ELSE", "END", "ESCAPE", "EXCEPT", "EXCLUDE", "EXCLUSIVE", "EXISTS",
    "EXPLAIN", "FAIL", "FILTER", "FIRST", "FOLLOWING", "FOR", "FOREIGN", "FROM", "FULL",
    "GENERATED", "GLOB", "GROUP", "GROUPS", "HAVING", "IF", "IGNORE", "IMMEDIATE", "IN",
    "INDEX", "INDEXED", "INITIALLY", "INNER", "INSERT", "INSTEAD", "INTERSECT", "INTO", "IS",
    "ISNULL", "JOIN", "KEY", "LAST", "LEFT", "LIKE", "LIMIT", "MATCH", "MATERIALIZED",
    "NATURAL", "NO", "NOT", "NOTHING", "NOTNULL", "NULL", "NULLS", "OF", "OFFSET", "ON", "OR",
    "ORDER", "OTHERS", "OUTER", "OVER", "PARTITION", "PLAN", "PRAGMA", "PRECEDING", "PRIMARY",
    "QUERY", "RAISE", "RANGE", "RECURSIVE", "REFERENCES", "REGEXP", "REINDEX", "RELEASE",
    "RENAME", "REPLACE", "RESTRICT", "RETURNING", "RIGHT", "ROLLBACK", "ROW", "ROWS",
    "SAVEPOINT", "SELECT", "SET", "TABLE", "TEMP", "TEMPORARY", "THEN", "TIES", "TO",
    "TRANSACTION", "TRIGGER", "UNBOUNDED", "UNION", "UNIQUE", "UPDATE", "USING", "VACUUM",
    "VALUES", "VIEW", "VIRTUAL", "WHEN", "WHERE", "WINDOW", "WITH", "WITHOUT",
};

constexpr const char *ReservedWords[] = {
    "ADD", "ALL", "ALTER", "AND", "AS", "AUTOINCREMENT", "BETWEEN", "CASE", "CHECK",
    "COLLATE", "COMMIT", "CONSTRAINT", "CREATE", "DEFAULT", "DEFERRABLE", "DELETE",
    "DISTINCT", "DROP", "ELSE", "ESCAPE", "EXCEPT", "EXISTS", "FOREIGN", "FROM", "GROUP",
    "HAVING", "IN", "INDEX", "INSERT", "INTERSECT", "INTO", "IS", "ISNULL", "JOIN", "LIMIT",
    "NOT", "NOTHING", "NOTNULL", "NULL", "ON", "OR", "ORDER", "PRIMARY", "REFERENCES",
    "RETURNING", "SELECT", "SET", "TABLE", "THEN", "TO", "TRANSACTION", "UNION", "UNIQUE",
    "UPDATE", "USING", "VALUES", "WHEN", "WHERE",
};

char16_t foldCase(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'a' && u <= u'z' ? char16_t(u - (u'a' - u'A')) : u;
}

bool lessFolded(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t ca = foldCase(a[i]);
        const char16_t cb = foldCase(b[i]);
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

bool sameFolded(QStringView a, QStringView b)
{
    return !lessFolded(a, b) && !lessFolded(b, a);
}

template <size_t N>
QStringList wordsOf(const char *const (&words)[N])
{
    QStringList list;
    list.reserve(N);
    for (const char *word : words)
        list.append(QLatin1StringView(word));
    return list;
}

std::shared_ptr<const TSQLWordList> defaultKeywords()
{
    static const auto list = std::make_shared<const TSQLWordList>(wordsOf(DefaultKeywords));
    return list;
}

struct KeywordSlot
{
    std::mutex lock;
    std::shared_ptr<const TSQLWordList> current = defaultKeywords();
};

KeywordSlot &keywordSlot()
{
    static KeywordSlot slot;
    return slot;
}

void swapKeywords(std::shared_ptr<const TSQLWordList> list)
{
    KeywordSlot &slot = keywordSlot();
    std::lock_guard guard(slot.lock);
    slot.current.swap(list);
    // The replaced list goes with the last snapshot of it, after the lock is released.
}

} // namespace

TSQLWordList::TSQLWordList(QStringList words)
    : m_words(std::move(words))
{
    std::sort(m_words.begin(), m_words.end(), lessFolded);
    m_words.erase(std::unique(m_words.begin(), m_words.end(), sameFolded), m_words.end());
}

bool TSQLWordList::Contains(QStringView word) const
{
    const auto it = std::lower_bound(m_words.cbegin(), m_words.cend(), word,
                                     [](const QString &a, QStringView b) { return lessFolded(a, b); });
    return it != m_words.cend() && sameFolded(*it, word);
}

std::shared_ptr<const TSQLWordList> SQLiteKeywords()
{
    KeywordSlot &slot = keywordSlot();
    std::lock_guard guard(slot.lock);
    return slot.current;
}

void SetSQLiteKeywords(const QStringList &Words)
{
    swapKeywords(std::make_shared<const TSQLWordList>(Words));
}

void LoadDefaultSQLiteKeywords()
{
    swapKeywords(defaultKeywords());
}

const TSQLWordList &SQLiteReservedWords()
{
    static const TSQLWordList list(wordsOf(ReservedWords));
    return list;
}

bool IsSQLiteKeyword(QStringView Word)
{
    return SQLiteKeywords()->Contains(Word);
}

bool IsSQLiteReservedWord(QStringView Word)
{
    return SQLiteReservedWords().Contains(Word);
}

} // namespace Jorv::SQLite3
