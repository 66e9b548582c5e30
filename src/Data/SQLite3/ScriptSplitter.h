#pragma once

// SQL scripts cut into statements: the splitters and their cache (ScriptSplitter.cpp),
// and SQLite's keyword and reserved-word lists, which the highlighter, the quoting and
// the grammar ask (ScriptSplitterKeywords.cpp).

#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <mutex>

namespace Jorv::SQLite3 {

// Fills Statements (cleared first) with the statements of Text, one a line, through
// the process-wide split cache. Safe to call from any thread.
void SplitSQLScript(const QString &Text, QStringList &Statements);
// The same split without the cache, for a short text that is split once: its look-ups
// in the cache would cost more than the split itself.
void SplitSQLScriptUncached(const QString &Text, QStringList &Statements);

// The two splitters behind SplitSQLScript; each clears Statements first.
void SplitScriptSimple(const QString &Text, QStringList &Statements);
void SplitScriptWithTriggers(const QString &Text, QStringList &Statements);

// Text as its tokens, separated by single blanks; comments dropped. Every token of
// SQLite's stays as written; a text where SQLite would not read the dropped parts as
// blanks and comments comes back unchanged.
QString CompactSQLText(const QString &Text);

// Whether Text may carry a database key: it holds "key" and "attach", "pragma" or
// "file:" (a URI filename, whose key parameters ATTACH and VACUUM INTO apply), or it
// holds "file:" and a "%" (a parameter name may be percent-escaped), in any case. Process-wide caches keep no such text, since a key must live no longer
// than the connection that uses it.
bool MayHoldEncryptionKey(QStringView Text);

// The last MaxEntries distinct texts split, oldest first out. A text that may carry a
// key is split every time and never kept.
class TSplitCache
{
public:
    static constexpr qsizetype MaxEntries = 64;

    // The statements of Text (not empty), split and cached when Text is not cached yet
    // and carries no key.
    QStringList Statements(const QString &Text);
    bool Contains(const QString &Text) const;
    qsizetype Count() const;

private:
    struct Entry
    {
        QString text;
        QStringList statements;
    };

    qsizetype indexOf(const QString &text) const;  // -1 when not cached

    mutable std::mutex m_lock;
    std::deque<Entry> m_entries;  // oldest first
};

TSplitCache &ScriptSplitCache();

// An unchanging list of SQL words, sorted and compared without the case of A to Z.
class TSQLWordList
{
public:
    explicit TSQLWordList(QStringList words);

    bool Contains(QStringView word) const;
    const QStringList &Words() const { return m_words; }
    qsizetype Count() const { return m_words.size(); }

private:
    QStringList m_words;
};

// A snapshot of the keyword list: a later refill does not change it.
std::shared_ptr<const TSQLWordList> SQLiteKeywords();
// Replaces the keyword list with the words a loaded library reports.
void SetSQLiteKeywords(const QStringList &Words);
void LoadDefaultSQLiteKeywords();
const TSQLWordList &SQLiteReservedWords();

bool IsSQLiteKeyword(QStringView Word);
bool IsSQLiteReservedWord(QStringView Word);

} // namespace Jorv::SQLite3
