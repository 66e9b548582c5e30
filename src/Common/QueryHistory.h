#pragma once

#include "System/Platform/DateTime.h"
#include "System/Platform/Method.h"

#include <QObject>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

namespace Stelvane {

enum TQueryOutcome { qoSucceeded, qoFailed, qoCancelled };

// One run of SQL as the history keeps it.
class TQueryHistoryEntry
{
public:
    Jorv::System::TDateTime Time = 0;
    QString Database;
    QString FileName;
    QString SQL;
    qint64 DurationMs = 0;
    qint64 RowsAffected = 0;
    TQueryOutcome Outcome = qoSucceeded;
    QString ErrorMessage;
    bool Truncated = false;

    // One line of the history file, without its line feed: ASCII only.
    QString ToJSON() const;
    // Nothing for a line that is blank, not a JSON object, or has no string "sql".
    static std::unique_ptr<TQueryHistoryEntry> FromJSON(QByteArrayView line);
    static std::unique_ptr<TQueryHistoryEntry> FromJSON(const QString &line);
    std::unique_ptr<TQueryHistoryEntry> Clone() const;

    // The history window's filter: every word of the search text (split at blanks and
    // tabs) occurs in the SQL, the alias or the error text, letter case ignored.
    bool Matches(const QString &searchText) const;
};

// The runs of SQL, newest last, in memory and in a file of one JSON line per run that
// several processes may append to. A run costs one appended line; the file is
// rewritten only when it holds more than twice the entries kept, on Delete and on Clear.
class TQueryHistory : public QObject
{
    Q_OBJECT

public:
    // SQL texts longer than this are cut to it.
    static constexpr qsizetype MaxSQLLength = 262144;

    TQueryHistory(const QString &fileName, int maxEntries);
    ~TQueryHistory() override;

    const QString &FileName() const { return m_fileName; }
    int MaxEntries() const { return m_maxEntries; }
    void SetMaxEntries(int value);

    void Load();
    void Add(std::unique_ptr<TQueryHistoryEntry> entry);
    // Removes, from the file as it is now and from memory, every entry equal to one of
    // these (same alias and SQL, times less than a millisecond apart).
    void Delete(const std::vector<const TQueryHistoryEntry *> &entries);
    void Clear();

    qsizetype Count() const { return qsizetype(m_entries.size()); }
    // Raises ERangeError outside 0 .. Count() - 1.
    const TQueryHistoryEntry *GetItem(qsizetype index) const;

    Jorv::System::TNotifyEvent OnChange;

private:
    using TEntries = std::deque<std::unique_ptr<TQueryHistoryEntry>>;

    TEntries readFile();
    void writeFile(const TEntries &entries);
    void appendLine(const TQueryHistoryEntry &entry);
    void compact();
    void trim(TEntries &entries) const;
    void changed();

    QString m_fileName;
    int m_maxEntries;
    TEntries m_entries;
    qint64 m_lineCount = 0;
};

// The process's store on "QueryHistory.jsonl" of the user's settings folder, made and
// loaded on first use.
TQueryHistory &GetQueryHistory();

// Written by the settings. The maximum reaches the store when it exists and is kept for
// the store yet to be made (5000 until written).
void SetQueryHistoryMaxEntries(int value);
bool GetQueryHistoryEnabled();
void SetQueryHistoryEnabled(bool value);
bool GetQueryHistoryRecordsEncrypted();
void SetQueryHistoryRecordsEncrypted(bool value);

// The SQL with the key of every PRAGMA key, rekey, hexkey, hexrekey, textkey and
// textrekey and of every ATTACH ... KEY replaced by '***', and the value of every key
// parameter of a URI filename ('file:f.db?key=...') by ***, so that no key a user typed
// reaches the history file.
QString HideKeyLiterals(const QString &sql);

} // namespace Stelvane
