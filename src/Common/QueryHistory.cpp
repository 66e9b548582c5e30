/*
 * Keeps SQL texts with their outcome in memory and in a file of one JSON object per line, oldest
 * first. A new entry has its keys hidden, joins the list and is appended to the file; the list is
 * trimmed at once, while the file may grow to twice the limit before it is rewritten. Other
 * processes may append to the same file, so a rewrite starts from the file's present content, not
 * from memory. m_lineCount follows the file's length and must be kept in step by code that reads
 * or writes it. GetQueryHistory creates and loads the process's store at first use.
 */
#include "Common/QueryHistory.h"

#include "Data/SQLite3/ParserTools.h"
#include "Data/SQLite3/ScriptSplitter.h"
#include "Data/SQLite3/TinyParser.h"
#include "System/Platform/Exception.h"
#include "System/Platform/JSON.h"
#include "System/Platform/PrivateFile.h"
#include "System/StelvaneFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace Stelvane {

using Jorv::System::TJSONValue;

namespace {

// --- The line format -----------------------------------------------------------------

QString OutcomeText(TQueryOutcome outcome)
{
    // FromJSON compares against these same words, so both must change together. A value that
    // matches no case also ends as "ok".
    switch (outcome) {
    case qoFailed:
        return QStringLiteral("error");
    case qoCancelled:
        return QStringLiteral("cancelled");
    case qoSucceeded:
        break;
    }
    return QStringLiteral("ok");
}

// Fixed separators and digits whatever the locale: other processes and versions read
// these lines back.
QString HistoryTimeText(Jorv::System::TDateTime time)
{
    const Jorv::System::TDateTimeParts p = Jorv::System::DecodeDateTime(time);
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", p.Year, p.Month, p.Day,
                             p.Hour, p.Minute, p.Second, p.MilliSecond);
}

// Characters first to last (1-based) as a number; anything else counts as 0.
int HistoryTimePart(const QString &text, int first, int last)
{
    // Turns 1-based inclusive positions into a 0-based start and a length: 6 to 7 becomes mid(5,
    // 2), the "05" of "2024-05-06". Beyond the end of the text mid gives an empty string, which is
    // no number, so missing milliseconds count as 0.
    bool ok = false;
    const int value = text.mid(first - 1, last - first + 1).toInt(&ok);
    return ok ? value : 0;
}

// Answers 0 for a text too short to reach the seconds or with an impossible date or time, so a
// damaged time does not cost the whole entry.
Jorv::System::TDateTime HistoryTimeFromText(const QString &text)
{
    if (text.size() < 19)
        return 0;
    // Kept apart because the sign of the date decides how they combine: 1899-12-29 06:00 has date
    // -1 and time 0.25 and must give -1.25, where plain adding would give -0.75.
    Jorv::System::TDateTime date = 0;
    Jorv::System::TDateTime timeOfDay = 0;
    if (!Jorv::System::TryEncodeDate(HistoryTimePart(text, 1, 4), HistoryTimePart(text, 6, 7),
                                     HistoryTimePart(text, 9, 10), date)
        || !Jorv::System::TryEncodeTime(HistoryTimePart(text, 12, 13),
                                        HistoryTimePart(text, 15, 16),
                                        HistoryTimePart(text, 18, 19),
                                        HistoryTimePart(text, 21, 23), timeOfDay))
        return 0;
    // Days before 1899-12-30 count backwards while the time of day still counts forwards.
    return date < 0 ? date - timeOfDay : date + timeOfDay;
}

QString HistoryString(const TJSONValue &line, const QString &name)
{
    const TJSONValue *value = line.Find(name);
    return value && value->IsString() ? value->Text() : QString();
}

// Tries a whole number first, since a double loses digits above 2^53. A form such as 1.5e3 fails
// there and comes out as 1500 by way of the double; 12.7 is cut to 12.
qint64 HistoryNumber(const TJSONValue &line, const QString &name)
{
    const TJSONValue *value = line.Find(name);
    if (!value || !value->IsNumber())
        return 0;
    bool ok = false;
    const qint64 whole = value->Text().toLongLong(&ok);
    if (ok)
        return whole;
    const double number = value->Text().toDouble(&ok);
    // The bound lies just below the largest qint64, about 9.22e18; casting a double beyond the
    // range would be undefined behaviour.
    if (!ok || !std::isfinite(number) || std::fabs(number) >= 9.2e18)
        return 0;
    return qint64(number);
}

// --- Keys kept out of the history -------------------------------------------------------

using Jorv::SQLite3::TToken;
using Jorv::SQLite3::TTokenizer;

// Strips one pair of matching quotes, so "key", 'key', `key` and [key] all give key. The length
// check keeps a lone quote character from serving as both ends.
QString HistoryUnquoted(const QString &word)
{
    if (word.size() >= 2) {
        const QChar open = word.front();
        const QChar close = word.back();
        if ((open == u'"' && close == u'"') || (open == u'\'' && close == u'\'')
            || (open == u'`' && close == u'`') || (open == u'[' && close == u']'))
            return word.mid(1, word.size() - 2);
    }
    return word;
}

bool IsKeyPragmaName(const TToken *token)
{
    static const QStringList names = {
        QStringLiteral("key"),     QStringLiteral("rekey"),   QStringLiteral("hexkey"),
        QStringLiteral("hexrekey"), QStringLiteral("textkey"), QStringLiteral("textrekey"),
    };
    return names.contains(HistoryUnquoted(token->FValue), Qt::CaseInsensitive);
}

struct THiddenSpan
{
    qsizetype First; // token indexes, inclusive
    qsizetype Last;
};

// Tokenizes the SQL once and finds the runs of tokens that hold a key. The spans are indexes into
// this object's own tokens, so they have a meaning only together with Token of the same finder.
class TKeyFinder
{
public:
    explicit TKeyFinder(const QString &sql) { m_tokens.SetText(sql); }

    std::vector<THiddenSpan> Find()
    {
        std::vector<THiddenSpan> spans;
        const qsizetype count = m_tokens.TokenCount();
        // Looks at each token, not just the first one, so a text with several statements has all
        // of them searched.
        for (qsizetype i = 0; i < count; ++i) {
            const TToken *token = m_tokens.Tokens(i);
            if (token->IsPlainKeyword(QStringLiteral("PRAGMA")))
                addPragmaValue(i + 1, spans);
            else if (token->IsPlainKeyword(QStringLiteral("ATTACH")))
                addAttachKey(i + 1, spans);
        }
        return spans;
    }

    const TToken *Token(qsizetype index) { return m_tokens.Tokens(index); }
    qsizetype TokenCount() { return m_tokens.TokenCount(); }

private:
    // Gives the index of the next semicolon, or the token count when the text ends first, so the
    // result serves directly as an exclusive end.
    qsizetype statementEnd(qsizetype from)
    {
        const qsizetype count = m_tokens.TokenCount();
        while (from < count && m_tokens.Tokens(from)->FTokenType != Jorv::SQLite3::ttSemicolon)
            ++from;
        return from;
    }

    void addSpan(qsizetype first, qsizetype end, std::vector<THiddenSpan> &spans)
    {
        if (end <= first)
            return;
        // A bound parameter is no key of the text: the key is not in the history.
        if (end - first == 1 && m_tokens.Tokens(first)->FTokenType == Jorv::SQLite3::ttParam)
            return;
        spans.push_back({first, end - 1});
    }

    // PRAGMA [schema.]name = value  or  PRAGMA [schema.]name(value)
    void addPragmaValue(qsizetype at, std::vector<THiddenSpan> &spans)
    {
        const qsizetype count = m_tokens.TokenCount();
        if (at + 1 < count && m_tokens.Tokens(at + 1)->FTokenType == Jorv::SQLite3::ttDot)
            at += 2;
        if (at + 1 >= count || !IsKeyPragmaName(m_tokens.Tokens(at)))
            return;
        const TToken *next = m_tokens.Tokens(at + 1);
        if (next->FTokenType == Jorv::SQLite3::ttOpenParen) {
            // Counts the nesting so that a parenthesis inside the value does not end the span
            // early. Without a matching close the loop stops at the semicolon or at the end of the
            // text, and everything up to there is hidden.
            int depth = 0;
            qsizetype close = at + 1;
            for (; close < count; ++close) {
                const auto type = m_tokens.Tokens(close)->FTokenType;
                if (type == Jorv::SQLite3::ttOpenParen)
                    ++depth;
                else if (type == Jorv::SQLite3::ttCloseParen && --depth == 0)
                    break;
                else if (type == Jorv::SQLite3::ttSemicolon)
                    break;
            }
            addSpan(at + 2, close, spans);
        } else if (next->FValue == QLatin1String("=")) {
            // The value runs to the end of the statement however many tokens it takes, so an
            // unquoted or malformed key is covered as well.
            addSpan(at + 2, statementEnd(at + 2), spans);
        }
    }

    // ATTACH [DATABASE] file AS name KEY value
    void addAttachKey(qsizetype at, std::vector<THiddenSpan> &spans)
    {
        const qsizetype end = statementEnd(at);
        for (qsizetype i = at; i < end; ++i) {
            // A database may itself be named key: in ATTACH 'a.db' AS key KEY 'x' the first KEY
            // follows AS and is passed over, and the second one starts the value.
            const bool isAlias = i > at && m_tokens.Tokens(i - 1)->IsPlainKeyword(QStringLiteral("AS"));
            if (!isAlias && m_tokens.Tokens(i)->IsPlainKeyword(QStringLiteral("KEY"))) {
                addSpan(i + 1, end, spans);
                return;
            }
        }
    }

    TTokenizer m_tokens;
};

} // namespace

QString HideKeyLiterals(const QString &sql)
{
    if (!Jorv::SQLite3::MayHoldEncryptionKey(sql))
        return sql;
    TKeyFinder finder(sql);
    const std::vector<THiddenSpan> spans = finder.Find();
    struct TReplacement
    {
        qsizetype Start, End;
        QString Text;
    };
    std::vector<TReplacement> replacements;
    for (const THiddenSpan &span : spans) {
        const TToken *first = finder.Token(span.First);
        const TToken *last = finder.Token(span.Last);
        replacements.push_back({first->FStartPos - 1, last->FStartPos - 1 + last->FSize, QStringLiteral("'***'")});
    }
    // The key parameters of a URI filename, in quoted tokens outside the spans above.
    const qsizetype keyedCount = qsizetype(replacements.size());
    for (qsizetype i = 0; i < finder.TokenCount(); ++i) {
        const TToken *token = finder.Token(i);
        if (!token->FIsIdent)
            continue;
        const qsizetype start = token->FStartPos - 1;
        bool inside = false;
        // Compares with the key spans only, not with the replacements this loop adds. A token
        // inside a span is replaced already; a second replacement there would overlap the first.
        for (qsizetype k = 0; k < keyedCount && !inside; ++k)
            inside = start >= replacements[k].Start && start < replacements[k].End;
        if (inside)
            continue;
        for (const Jorv::SQLite3::TTextSpan &value : Jorv::SQLite3::URIKeyValueSpans(token->FValue))
            replacements.push_back({start + value.Pos, start + value.Pos + value.Len, QStringLiteral("***")});
    }
    // Replacing from the back keeps the positions still to be used valid, since the asterisks may
    // be shorter or longer than the text they replace.
    std::sort(replacements.begin(), replacements.end(),
              [](const TReplacement &a, const TReplacement &b) { return a.Start > b.Start; });
    QString result = sql;
    for (const TReplacement &replacement : replacements)
        result.replace(replacement.Start, replacement.End - replacement.Start, replacement.Text);
    return result;
}

// --- Entries ---------------------------------------------------------------------------

QString TQueryHistoryEntry::ToJSON() const
{
    TJSONValue line = TJSONValue::Object();
    line.AddPair(QStringLiteral("time"), TJSONValue::String(HistoryTimeText(Time)));
    line.AddPair(QStringLiteral("db"), TJSONValue::String(Database));
    line.AddPair(QStringLiteral("file"), TJSONValue::String(FileName));
    line.AddPair(QStringLiteral("ms"), TJSONValue::Number(DurationMs));
    line.AddPair(QStringLiteral("changes"), TJSONValue::Number(RowsAffected));
    line.AddPair(QStringLiteral("outcome"), TJSONValue::String(OutcomeText(Outcome)));
    // This pair and "truncated" are written only when set; FromJSON reads their absence as empty
    // and false.
    if (!ErrorMessage.isEmpty())
        line.AddPair(QStringLiteral("error"), TJSONValue::String(ErrorMessage));
    if (Truncated)
        line.AddPair(QStringLiteral("truncated"), TJSONValue::Boolean(true));
    line.AddPair(QStringLiteral("sql"), TJSONValue::String(SQL));
    return line.ToJSON();
}

// Only "sql" is required. Other members that are missing or of the wrong type fall back to an
// empty string, 0 or false. nullptr means that the line holds no entry, and readFile passes over
// it.
std::unique_ptr<TQueryHistoryEntry> TQueryHistoryEntry::FromJSON(QByteArrayView line)
{
    line = line.trimmed();
    if (line.isEmpty())
        return nullptr;
    const std::optional<TJSONValue> value = TJSONValue::Parse(line);
    if (!value || !value->IsObject())
        return nullptr;
    const TJSONValue *sql = value->Find(QStringLiteral("sql"));
    if (!sql || !sql->IsString())
        return nullptr;
    auto entry = std::make_unique<TQueryHistoryEntry>();
    entry->SQL = sql->Text();
    entry->Time = HistoryTimeFromText(HistoryString(*value, QStringLiteral("time")));
    entry->Database = HistoryString(*value, QStringLiteral("db"));
    entry->FileName = HistoryString(*value, QStringLiteral("file"));
    entry->ErrorMessage = HistoryString(*value, QStringLiteral("error"));
    entry->DurationMs = HistoryNumber(*value, QStringLiteral("ms"));
    entry->RowsAffected = HistoryNumber(*value, QStringLiteral("changes"));
    const TJSONValue *truncated = value->Find(QStringLiteral("truncated"));
    entry->Truncated = truncated && truncated->IsBoolean() && truncated->AsBoolean();
    // "ok", a missing outcome and an unknown word all leave the Outcome the entry was created
    // with.
    const QString outcome = HistoryString(*value, QStringLiteral("outcome"));
    if (outcome == QLatin1String("error"))
        entry->Outcome = qoFailed;
    else if (outcome == QLatin1String("cancelled"))
        entry->Outcome = qoCancelled;
    return entry;
}

std::unique_ptr<TQueryHistoryEntry> TQueryHistoryEntry::FromJSON(const QString &line)
{
    // The temporary UTF-8 bytes live until the call has returned, long enough for the view on
    // them.
    return FromJSON(QByteArrayView(line.toUtf8()));
}

std::unique_ptr<TQueryHistoryEntry> TQueryHistoryEntry::Clone() const
{
    return std::make_unique<TQueryHistoryEntry>(*this);
}

// Each word of the search must occur somewhere in the SQL, the database or the error message, in
// whatever order and as part of a longer word too. An empty search matches every entry.
bool TQueryHistoryEntry::Matches(const QString &searchText) const
{
    static const QRegularExpression blanks(QStringLiteral("[ \t]"));
    const QLocale locale;
    // The line breaks keep a word that has none itself from matching across the end of one field
    // and the start of the next.
    const QString searched = locale.toLower(SQL + u'\n' + Database + u'\n' + ErrorMessage);
    const QStringList words = locale.toLower(searchText).split(blanks, Qt::SkipEmptyParts);
    for (const QString &word : words) {
        if (!searched.contains(word))
            return false;
    }
    return true;
}

namespace {

// Times are in days and the file keeps them to the millisecond, so an entry read back may differ
// from the one in memory by a fraction of one. A difference of 0.4 ms is the same entry, 5 ms is
// another run of the same SQL.
bool SameHistoryEntry(const TQueryHistoryEntry &a, const TQueryHistoryEntry &b)
{
    constexpr double millisecondsPerDay = 86400000.0;
    return std::fabs(a.Time - b.Time) * millisecondsPerDay < 1.0 && a.Database == b.Database
           && a.SQL == b.SQL;
}

} // namespace

// --- The store -------------------------------------------------------------------------

TQueryHistory::TQueryHistory(const QString &fileName, int maxEntries)
    : m_fileName(fileName)
    , m_maxEntries(qMax(1, maxEntries))
{}

TQueryHistory::~TQueryHistory() = default;

// The store keeps ownership. Adding entries does not move the object, but the pointer is dead once
// the entry is trimmed or after Load, Delete or Clear.
const TQueryHistoryEntry *TQueryHistory::GetItem(qsizetype index) const
{
    if (index < 0 || index >= Count())
        throw Jorv::System::ERangeError(
            QCoreApplication::translate("Stelvane", "Argument out of range"));
    return m_entries[size_t(index)].get();
}

void TQueryHistory::changed()
{
    OnChange(this);
}

// Drops from the front, where the oldest entries are. The limit is at least 1, so the newest entry
// stays.
void TQueryHistory::trim(TEntries &entries) const
{
    while (qsizetype(entries.size()) > m_maxEntries)
        entries.pop_front();
}

// Recounts m_lineCount as it reads. Lines that give no entry and entries trimmed afterwards count
// too, because the number decides when the file is worth rewriting.
TQueryHistory::TEntries TQueryHistory::readFile()
{
    TEntries entries;
    m_lineCount = 0;
    QFile file(m_fileName);
    if (!file.exists())
        return entries;
    // An unreadable file gives what was read up to the failure.
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray line;
        bool first = true;
        while (!file.atEnd()) {
            line = file.readLine();
            // An empty result together with an error means the read failed; a blank line still
            // carries its line break.
            if (line.isEmpty() && file.error() != QFileDevice::NoError)
                break;
            ++m_lineCount;
            QByteArrayView text(line);
            // A UTF-8 byte order mark can stand only at the start of the file; left in place, it
            // would come before the first line's JSON.
            if (first && text.startsWith("\xEF\xBB\xBF"))
                text = text.sliced(3);
            first = false;
            if (auto entry = TQueryHistoryEntry::FromJSON(text))
                entries.push_back(std::move(entry));
        }
    }
    trim(entries);
    return entries;
}

void TQueryHistory::writeFile(const TEntries &entries)
{
    QString reason;
    if (!Jorv::System::MakePrivateFolder(QFileInfo(m_fileName).path(), &reason))
        throw Jorv::System::EInOutError(reason);
    QByteArray bytes;
    for (const auto &entry : entries) {
        bytes += entry->ToJSON().toLatin1(); // the lines are ASCII
        bytes += '\n';
    }
    if (!Jorv::System::ReplacePrivateFile(m_fileName, bytes, &reason))
        throw Jorv::System::EInOutError(reason);
    // Set only after the replacement succeeded; on an error the count still describes the old
    // file.
    m_lineCount = qint64(entries.size());
}

void TQueryHistory::appendLine(const TQueryHistoryEntry &entry)
{
    QString reason;
    if (!Jorv::System::MakePrivateFolder(QFileInfo(m_fileName).path(), &reason))
        throw Jorv::System::EInOutError(reason);
    // Entry and line break go out in one call, so that the next line, perhaps from another
    // process, starts on its own.
    if (!Jorv::System::AppendToPrivateFileExclusive(m_fileName, entry.ToJSON().toLatin1() + '\n',
                                                    &reason))
        throw Jorv::System::EInOutError(reason);
    ++m_lineCount;
}

// Rewrites from the file and not from m_entries, so lines appended by other processes survive
// within the limit. Lines that cannot be parsed are dropped.
void TQueryHistory::compact()
{
    writeFile(readFile());
}

void TQueryHistory::Load()
{
    m_entries = readFile();
    changed();
}

// Takes ownership of the entry, which must not be null. A file error is swallowed here, so
// recording a query does not fail for want of a file.
void TQueryHistory::Add(std::unique_ptr<TQueryHistoryEntry> entry)
{
    // Hiding comes before cutting, so the tokenizer sees the whole statement and the length limit
    // applies to the text that is really stored.
    entry->SQL = HideKeyLiterals(entry->SQL);
    if (entry->SQL.size() > MaxSQLLength) {
        entry->SQL.truncate(MaxSQLLength);
        entry->Truncated = true;
    }
    // The reference outlives the move below, which hands over the pointer and leaves the object
    // where it is.
    const TQueryHistoryEntry &added = *entry;
    m_entries.push_back(std::move(entry));
    // The line is written before the list is trimmed, which may free the entry when the
    // store keeps a single one.
    try {
        appendLine(added);
        if (m_lineCount > 2 * qint64(m_maxEntries))
            compact();
    } catch (const Jorv::System::EInOutError &) {
        // Kept in memory only: another process holds the file, or it cannot be written.
        // The next compaction or Delete brings file and memory together again.
    }
    trim(m_entries);
    changed();
}

void TQueryHistory::SetMaxEntries(int value)
{
    value = qMax(1, value);
    if (value == m_maxEntries)
        return;
    m_maxEntries = value;
    // Listeners are told only when entries really went; raising the limit brings none back from
    // the file.
    if (qsizetype(m_entries.size()) > m_maxEntries) {
        trim(m_entries);
        changed();
    }
    if (m_lineCount > 2 * qint64(m_maxEntries)) {
        try {
            // A failure may be ignored: m_lineCount stays high, so a later Add tries again.
            compact();
        } catch (const Jorv::System::EInOutError &) {
        }
    }
}

// Matches by value, because the entries reread from the file are new objects. The whole list is
// replaced, so pointers into the store, those passed in included, are dead afterwards.
void TQueryHistory::Delete(const std::vector<const TQueryHistoryEntry *> &entries)
{
    std::vector<std::unique_ptr<TQueryHistoryEntry>> copies;
    copies.reserve(entries.size());
    for (const TQueryHistoryEntry *entry : entries)
        copies.push_back(entry->Clone());
    // The file as it is now: lines other processes appended meanwhile stay.
    TEntries current = readFile();
    // Runs backwards so that an erase does not shift entries still to be checked; with three
    // entries at is 2, 1, 0. The break is needed because after the erase current[at] is another
    // entry or none. Every matching line goes, duplicates included.
    for (auto at = current.size(); at-- > 0;) {
        for (const auto &copy : copies) {
            if (SameHistoryEntry(*current[at], *copy)) {
                current.erase(current.begin() + qsizetype(at));
                break;
            }
        }
    }
    // Comes before m_entries is replaced: a write error reaches the caller, unlike in Add, and the
    // list in memory stays as it was.
    writeFile(current);
    m_entries = std::move(current);
    changed();
}

// Removes the file as a whole, so unlike Delete it does not spare lines other processes appended.
void TQueryHistory::Clear()
{
    m_entries.clear();
    if (QFile::exists(m_fileName))
        QFile::remove(m_fileName);
    m_lineCount = 0;
    changed();
}

// --- The process's store ----------------------------------------------------------------

namespace {

// MaxEntries is kept beside the store so that a limit set before the first use applies when the
// store is created. The two flags are only held here: Add does not consult them, so a caller has
// to ask before recording.
struct TQueryHistoryProcessState
{
    std::unique_ptr<TQueryHistory> Store;
    int MaxEntries = 5000;
    bool Enabled = true;
    bool RecordsEncrypted = false;
};

TQueryHistoryProcessState &QueryHistoryProcessState()
{
    static TQueryHistoryProcessState state;
    return state;
}

} // namespace

TQueryHistory &GetQueryHistory()
{
    TQueryHistoryProcessState &state = QueryHistoryProcessState();
    if (!state.Store) {
        const QString file = QDir(Jorv::System::GetUserDataFolder())
                                 .filePath(QStringLiteral("Settings/QueryHistory.jsonl"));
        state.Store = std::make_unique<TQueryHistory>(file, state.MaxEntries);
        state.Store->Load();
    }
    return *state.Store;
}

// Does not create the store. Values below 1 are kept here as given; the store raises them to 1
// itself.
void SetQueryHistoryMaxEntries(int value)
{
    TQueryHistoryProcessState &state = QueryHistoryProcessState();
    state.MaxEntries = value;
    if (state.Store)
        state.Store->SetMaxEntries(value);
}

bool GetQueryHistoryEnabled()
{
    return QueryHistoryProcessState().Enabled;
}

void SetQueryHistoryEnabled(bool value)
{
    QueryHistoryProcessState().Enabled = value;
}

bool GetQueryHistoryRecordsEncrypted()
{
    return QueryHistoryProcessState().RecordsEncrypted;
}

void SetQueryHistoryRecordsEncrypted(bool value)
{
    QueryHistoryProcessState().RecordsEncrypted = value;
}

} // namespace Stelvane
