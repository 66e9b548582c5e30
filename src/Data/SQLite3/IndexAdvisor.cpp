/*
 * Runs SQLite's expert extension over some SQL and rewrites the indexes it suggests under readable
 * names. Analyze clears the earlier results, loads the names in use, then takes a TExpertSession
 * through configuration, SQL, analysis and reports, in that order. NormalizeIndexSQL parses each
 * reported index line, picks a free name and records it in FRenamed and FIndexSQL. ApplyRenames
 * then puts the new names into the plan text. These maps are shared by all statements of one run,
 * so an index suggested twice keeps one name.
 */
#include "Data/SQLite3/IndexAdvisor.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/DriverCodes.h"

#include <QCoreApplication>

#include <algorithm>

namespace Jorv::SQLite3 {

namespace {

QString IndexAdvisorText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

bool IndexAdvisorIsBlank(QChar C)
{
    return C == u' ' || C == u'\t' || C == u'\n' || C == u'\r';
}

void SkipIndexAdvisorBlanks(const QString &Text, qsizetype &Position)
{
    while (Position < Text.size() && IndexAdvisorIsBlank(Text.at(Position)))
        ++Position;
}

// The word at Position (blanks skipped first), compared without regard to case; the
// position moves past it when it matches.
bool MatchKeyword(const QString &Text, qsizetype &Position, QStringView Word)
{
    // Works on a copy of the position, so a failed match leaves the caller's position untouched,
    // even if blanks were skipped.
    qsizetype at = Position;
    SkipIndexAdvisorBlanks(Text, at);
    if (QStringView(Text).mid(at, Word.size()).compare(Word, Qt::CaseInsensitive) != 0)
        return false;
    Position = at + Word.size();
    return true;
}

QString TrimRightText(const QString &Text)
{
    qsizetype end = Text.size();
    while (end > 0 && Text.at(end - 1).isSpace())
        --end;
    return Text.left(end);
}

// Text the library made and handed over (an error message), as a QString; the
// library's copy is released.
QString TakeLibraryError(const TSQLite3Driver &Driver, char *&Error)
{
    if (!Error)
        return {};
    // The text is copied before the library frees it. Error is then set to null so that a second
    // call neither reads nor frees it again.
    const QString text = QString::fromUtf8(Error);
    Driver.sqlite3_free(Error);
    Error = nullptr;
    return text;
}

[[noreturn]] void RaiseLibraryError(const TSQLite3Driver &Driver, char *&Error, const char *Fallback)
{
    // The message is copied and released before the throw, since the caller's pointer is lost
    // afterwards. Fallback stands in for a missing or empty message.
    QString text = TakeLibraryError(Driver, Error);
    if (text.isEmpty())
        text = IndexAdvisorText(Fallback);
    throw ESQLiteIndexAdvisor(text);
}

// The advisor's object lives only inside one Analyze; this keeps its release on every
// path, an exception's too.
//
//     TExpertSession session(driver, handle);   // raises when the library refuses
//     driver.sqlite3_expert_sql(session.Expert(), ...);
class TExpertSession
{
public:
    TExpertSession(const TSQLite3Driver &Driver, sqlite3 *Handle) : FDriver(Driver)
    {
        char *error = nullptr;
        FExpert = FDriver.sqlite3_expert_new(Handle, &error);
        // A throw from the constructor skips the destructor, which fits, as there is no expert
        // object to destroy.
        if (!FExpert)
            RaiseLibraryError(FDriver, error, "Could not start the index advisor.");
        TakeLibraryError(FDriver, error);
    }
    ~TExpertSession() { FDriver.sqlite3_expert_destroy(FExpert); }
    TExpertSession(const TExpertSession &) = delete;
    TExpertSession &operator=(const TExpertSession &) = delete;

    sqlite3expert *Expert() const { return FExpert; }
    // The report belongs to the advisor's object; it is copied at once.
    QString Report(int Statement, int Kind) const
    {
        const char *text = FDriver.sqlite3_expert_report(FExpert, Statement, Kind);
        return text ? QString::fromUtf8(text) : QString();
    }

private:
    // Held by reference, so the driver must outlive the session, whose destructor still calls it.
    const TSQLite3Driver &FDriver;
    sqlite3expert *FExpert = nullptr;
};

} // namespace

TSQLiteIndexAdvisor::TSQLiteIndexAdvisor(TDLSQLiteDatabase &Database) : FDatabase(Database) {}

TSQLiteIndexAdvisor::~TSQLiteIndexAdvisor() = default;

bool TSQLiteIndexAdvisor::Supported(const TSQLite3Driver *Driver)
{
    return Driver && Driver->sqlite3drv_supports_expert();
}

void TSQLiteIndexAdvisor::ClearResults()
{
    FAdvice.clear();
    FRenamed.clear();
    FIndexSQL.clear();
}

void TSQLiteIndexAdvisor::LoadUsedNames()
{
    FUsedNames.clear();
    // Names of every kind are read, not just those of indexes, because SQLite refuses an index
    // named like an existing table. An empty schema gives no text, and the list stays empty.
    const QString names
        = FDatabase.GetStringValue(QStringLiteral("select group_concat(name, char(10)) from main.sqlite_master"));
    if (!names.isEmpty())
        FUsedNames = names.split(u'\n');
}

void TSQLiteIndexAdvisor::Analyze(const QString &SQL)
{
    // Cleared before the checks below, so a refused or failed run does not leave the results of an
    // earlier one on show.
    ClearResults();
    const TSQLite3Driver *driver = FDatabase.SQLite3Driver();
    // Supported also refuses a null driver, so the pointer can be dereferenced from here on.
    if (!Supported(driver))
        throw ESQLiteIndexAdvisor(
            IndexAdvisorText("This SQLite library does not include the index advisor (ext/expert)."));
    if (!FDatabase.GetConnected())
        throw ESQLiteIndexAdvisor(IndexAdvisorText("The database is not open."));
    LoadUsedNames();

    TExpertSession session(*driver, FDatabase.Handle());
    driver->sqlite3_expert_config(session.Expert(), ExpertConfigSample, FSamplePercent);
    char *error = nullptr;
    // The UTF-8 temporary lives until the end of this condition, so its pointer is valid during
    // the call and no longer.
    if (driver->sqlite3_expert_sql(session.Expert(), SQL.toUtf8().constData(), &error) != SQLiteOk)
        RaiseLibraryError(*driver, error, "The SQL could not be analysed.");
    TakeLibraryError(*driver, error);
    if (driver->sqlite3_expert_analyze(session.Expert(), &error) != SQLiteOk)
        RaiseLibraryError(*driver, error, "The analysis did not complete.");
    TakeLibraryError(*driver, error);

    const int count = driver->sqlite3_expert_count(session.Expert());
    for (int i = 0; i < count; ++i) {
        FAdvice.push_back(std::make_unique<TIndexAdvice>());
        TIndexAdvice &advice = *FAdvice.back();
        advice.FSQL = session.Report(i, ExpertReportSQL).trimmed();
        const QStringList lines = session.Report(i, ExpertReportIndexes).split(u'\n');
        for (const QString &line : lines) {
            if (line.trimmed().isEmpty())
                continue;
            QString advisorName;
            advice.FIndexes.append(NormalizeIndexSQL(line, advisorName));
        }
        // Must follow the loop over the index lines, which fills FRenamed; a plan rewritten
        // earlier could keep the advisor's names. Only the right end is trimmed, so any
        // indentation at the start survives.
        advice.FPlan = TrimRightText(ApplyRenames(session.Report(i, ExpertReportPlan)));
    }
}

void TSQLiteIndexAdvisor::GetAllIndexes(QStringList &List) const
{
    // Indexes keep the order in which they were first suggested. An index shared by two statements
    // has identical text in both, because NormalizeIndexSQL returns the recorded statement, so a
    // plain text comparison is enough to list it once.
    List.clear();
    for (const auto &advice : FAdvice)
        for (const QString &index : advice->Indexes())
            if (!List.contains(index))
                List.append(index);
}

// Reads one quoted or bare name and leaves Position just after it. For "a""b" DESC the name is a"b
// and Position is 6, the blank before DESC. At the end of the text the name is empty.
QString TSQLiteIndexAdvisor::ReadNameToken(const QString &Text, qsizetype &Position)
{
    SkipIndexAdvisorBlanks(Text, Position);
    if (Position >= Text.size())
        return {};
    const QChar open = Text.at(Position);
    if (open == u'"' || open == u'\'' || open == u'`' || open == u'[') {
        const QChar close = open == u'[' ? QChar(u']') : open;
        QString name;
        qsizetype at = Position + 1;
        // If the closing quote is missing, the rest of the text becomes the name and Position ends
        // at the text's size.
        while (at < Text.size()) {
            const QChar c = Text.at(at);
            if (c == close) {
                // A doubled quote stands for one inside the name; "]" cannot be doubled.
                if (close != u']' && at + 1 < Text.size() && Text.at(at + 1) == close) {
                    name += c;
                    at += 2;
                    continue;
                }
                ++at;
                break;
            }
            name += c;
            ++at;
        }
        Position = at;
        return name;
    }
    const qsizetype start = Position;
    while (Position < Text.size()) {
        const QChar c = Text.at(Position);
        // A bare name also ends at punctuation, so t1(a) gives t1 and leaves Position on the
        // bracket that NormalizeIndexSQL looks for next.
        if (IndexAdvisorIsBlank(c) || c == u'(' || c == u')' || c == u',' || c == u';')
            break;
        ++Position;
    }
    return Text.mid(start, Position - start);
}

// Splits at commas outside quotes and trims each part: a, "b,c" DESC gives the two parts a and
// "b,c" DESC.
QStringList TSQLiteIndexAdvisor::SplitTopLevelCommas(const QString &Text)
{
    QStringList parts;
    QChar closing; // null outside a quoted stretch
    qsizetype start = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (!closing.isNull()) {
            // A doubled quote closes the stretch here and the next character opens it again, so it
            // needs no case of its own.
            if (c == closing)
                closing = QChar();
        } else if (c == u'"' || c == u'\'' || c == u'`') {
            closing = c;
        } else if (c == u'[') {
            closing = u']';
        } else if (c == u',') {
            parts.append(Text.mid(start, i - start).trimmed());
            start = i + 1;
        }
    }
    // An empty last part is dropped, while an empty part between two commas is kept, so empty text
    // gives an empty list.
    const QString rest = Text.mid(start).trimmed();
    if (!rest.isEmpty())
        parts.append(rest);
    return parts;
}

// Table t with columns a and b gives idx_t_a_b; if that is taken, idx_t_a_b_2 is tried, then
// idx_t_a_b_3. Letter case is ignored because SQLite ignores it in index names. The chosen name
// joins FUsedNames, so later indexes of the same run avoid it too.
QString TSQLiteIndexAdvisor::MakeIndexName(const QString &Table, const QStringList &Columns)
{
    const QString base = QStringLiteral("idx_") + Table + u'_' + Columns.join(u'_');
    QString name = base;
    for (int suffix = 2; FUsedNames.contains(name, Qt::CaseInsensitive); ++suffix)
        name = base + u'_' + QString::number(suffix);
    FUsedNames.append(name);
    return name;
}

// Expects CREATE INDEX name ON table(columns). A line of another shape comes back trimmed, without
// its final semicolon, and is not recorded, so ApplyRenames leaves its name alone in the plan.
QString TSQLiteIndexAdvisor::NormalizeIndexSQL(const QString &Line, QString &AdvisorName)
{
    QString text = Line.trimmed();
    if (text.endsWith(u';'))
        text.chop(1);
    AdvisorName.clear();
    qsizetype at = 0;
    if (!MatchKeyword(text, at, u"CREATE") || !MatchKeyword(text, at, u"INDEX"))
        return text;
    AdvisorName = ReadNameToken(text, at);
    if (!MatchKeyword(text, at, u"ON"))
        return text;
    const QString table = ReadNameToken(text, at);
    SkipIndexAdvisorBlanks(text, at);
    if (at >= text.size() || text.at(at) != u'(')
        return text;
    const qsizetype close = text.lastIndexOf(u')');
    // This also covers a missing closing bracket, where lastIndexOf gives -1.
    if (close <= at)
        return text;
    // Without this lookup, an index reported for a second statement would find its own new name
    // taken and be listed again with the suffix _2.
    if (const auto known = FRenamed.constFind(AdvisorName); known != FRenamed.constEnd())
        return FIndexSQL.value(known.value());

    QStringList parts = SplitTopLevelCommas(text.mid(at + 1, close - at - 1));
    QStringList columnNames;
    for (QString &part : parts) {
        qsizetype position = 0;
        const QString column = ReadNameToken(part, position);
        columnNames.append(column);
        // The text after the name is kept as it stands: in b DESC the name ends at position 1, and
        // the blank and DESC are appended to the quoted column.
        part = Data::QuoteRawIdentifierIfNeeded(column) + part.mid(position);
    }
    const QString newName = MakeIndexName(table, columnNames);
    const QString statement = QStringLiteral("CREATE INDEX ") + Data::QuoteRawIdentifierIfNeeded(newName)
                              + QStringLiteral(" ON ") + Data::QuoteRawIdentifierIfNeeded(table) + u'('
                              + parts.join(QStringLiteral(", ")) + u')';
    FRenamed.insert(AdvisorName, newName);
    FIndexSQL.insert(newName, statement);
    return statement;
}

QString TSQLiteIndexAdvisor::ApplyRenames(const QString &Text) const
{
    // The longer names first, so that no name is replaced inside a longer one.
    QStringList names = FRenamed.keys();
    // Names of equal length may come in any order, since two different ones cannot contain each
    // other.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    QString result = Text;
    for (const QString &name : std::as_const(names))
        result.replace(name, FRenamed.value(name), Qt::CaseSensitive);
    return result;
}

} // namespace Jorv::SQLite3
