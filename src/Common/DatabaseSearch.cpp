/*
 * Finds the cells of a connection's tables that match a search text. CollectTables comes first:
 * through DescribeTable it fills FTables with searchable columns and row keys, and since it reads
 * FOnlyColumns, that filter has to be set before it. Run then reads the text, mode and options,
 * builds the matcher, registers an SQL function if the matcher uses a regular expression, and
 * passes the tables one by one to SearchTable. That steps the SELECT made by BuildStatement and
 * Condition and hands the hits to the caller. Errors confined to one table go to FSkipped, which
 * CollectTables empties and Run only extends.
 */
#include "Common/DatabaseSearch.h"

#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/DriverCodes.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMap>
#include <QSet>

namespace Stelvane {

using Jorv::SQLite3::SQLiteDeterministic;
using Jorv::SQLite3::SQLiteDone;
using Jorv::SQLite3::SQLiteInterrupt;
using Jorv::SQLite3::SQLiteNull;
using Jorv::SQLite3::SQLiteOk;
using Jorv::SQLite3::SQLiteRow;
using Jorv::SQLite3::SQLiteTransient;
using Jorv::SQLite3::SQLiteUTF16;
using Jorv::SQLite3::TDLSQLiteDatabase;
using Jorv::SQLite3::TSQLite3Driver;

namespace {

constexpr int PreviewLength = 200;
// Units kept in front of a match, which leaves 140 of the 200 for the match itself and what
// follows it.
constexpr int PreviewLead = 60;
// BuildStatement has SQLite return at most this many characters of a matching value. A match that
// lies further in still counts as a hit, but SearchPreview cannot locate it and shows the start of
// the value.
constexpr int ValueCut = 1000000;
const char *const RegexFunction = "stelvane_find_regex";

QString Text16(const void *Text, int Bytes)
{
    if (!Text)
        return {};
    // SQLite counts bytes and QString counts UTF-16 units, hence the halving: 10 bytes are 5
    // units.
    return QString::fromUtf16(static_cast<const char16_t *>(Text), Bytes / 2);
}

QString ColumnText(TSQLite3Driver &Driver, sqlite3_stmt *Stmt, int Column)
{
    // The text is fetched before its length because this call may convert the value to UTF-16, and
    // the byte count must be that of the converted text. A NULL cell gives a null pointer and so
    // an empty string.
    const void *text = Driver.sqlite3_column_text16(Stmt, Column);
    return Text16(text, Driver.sqlite3_column_bytes16(Stmt, Column));
}

// A prepared statement that is finalized on every way out.
class TStatement
{
public:
    TStatement(TSQLite3Driver &Driver, sqlite3 *Db, const QString &SQL) : FDriver(Driver)
    {
        // The length is passed in bytes, two per UTF-16 unit. A failure is only remembered in
        // FCode; callers must ask Prepared() before they step the handle.
        FCode = Driver.sqlite3_prepare16_v2(Db, SQL.utf16(), int(SQL.size() * 2), &FStmt, nullptr);
    }
    ~TStatement() { Finalize(); }
    TStatement(const TStatement &) = delete;
    TStatement &operator=(const TStatement &) = delete;

    // The handle is checked as well because SQLite reports success with a null statement for text
    // that holds no SQL, such as an empty string.
    bool Prepared() const { return FCode == SQLiteOk && FStmt; }
    sqlite3_stmt *Handle() const { return FStmt; }
    void Finalize()
    {
        if (FStmt)
            FDriver.sqlite3_finalize(FStmt);
        FStmt = nullptr;
    }

private:
    TSQLite3Driver &FDriver;
    sqlite3_stmt *FStmt = nullptr;
    int FCode = 0;
};

// The function's way to the matcher of the search running on this thread: searches on
// other threads and connections each have their own.
struct TRegexContext
{
    TSQLite3Driver *Driver;
    const TValueMatcher *Matcher;
};
// Set by TRegexRegistration and read by FindRegex. SQLite calls the function on the thread that
// steps the statement, so the slot filled by Run is the one found there.
thread_local TRegexContext *RegexSlot = nullptr;

// Called by SQLite for each value to be tested; the result is 1 for a match and 0 otherwise.
// Without a slot no result is set, which SQLite treats as NULL, so the condition does not hold.
void FindRegex(sqlite3_context *Context, int, sqlite3_value **Args)
{
    TRegexContext *slot = RegexSlot;
    if (!slot)
        return;
    TSQLite3Driver &driver = *slot->Driver;
    // NULL is answered before the text is read; otherwise it would reach the matcher as an empty
    // string, which a pattern such as "^$" matches.
    if (driver.sqlite3_value_type(Args[0]) == SQLiteNull) {
        driver.sqlite3_result_int(Context, 0);
        return;
    }
    int result = 0;
    // An exception must not travel through SQLite's C frames, so a failure in here counts as no
    // match.
    try {
        const void *text = driver.sqlite3_value_text16(Args[0]);
        const int units = driver.sqlite3_value_bytes16(Args[0]) / 2;
        // The string only refers to SQLite's buffer and saves a copy per cell. It must not outlive
        // this call, since the buffer belongs to the argument.
        const QString value = text ? QString::fromRawData(static_cast<const QChar *>(text), units) : QString();
        result = slot->Matcher->IsMatch(value) ? 1 : 0;
    } catch (...) {
        result = 0;
    }
    driver.sqlite3_result_int(Context, result);
}

// Puts the function on the connection for the life of the object.
class TRegexRegistration
{
public:
    TRegexRegistration(TSQLite3Driver &Driver, sqlite3 *Db, const TValueMatcher &Matcher)
        : FDriver(Driver), FDb(Db), FContext{&Driver, &Matcher}
    {
        // SQLite is given no user data; the context is reached through the slot, which points into
        // this object. The object therefore cannot be copied, must be destroyed on the thread that
        // created it, and may exist only once per thread at a time, because the destructor empties
        // the slot instead of restoring an earlier value.
        RegexSlot = &FContext;
        FDriver.sqlite3_create_function_v2(FDb, RegexFunction, 1, SQLiteUTF16 | SQLiteDeterministic, nullptr,
                                           &FindRegex, nullptr, nullptr, nullptr);
    }
    ~TRegexRegistration()
    {
        // Registering the same name, argument count and encoding with null callbacks removes the
        // function. The statements that use it must be finalized by then, as SQLite refuses the
        // change while statements are running; SearchTable finalizes its own before it returns.
        FDriver.sqlite3_create_function_v2(FDb, RegexFunction, 1, SQLiteUTF16, nullptr, nullptr, nullptr,
                                           nullptr, nullptr);
        RegexSlot = nullptr;
    }
    TRegexRegistration(const TRegexRegistration &) = delete;
    TRegexRegistration &operator=(const TRegexRegistration &) = delete;

private:
    TSQLite3Driver &FDriver;
    sqlite3 *FDb;
    TRegexContext FContext;
};

// Makes the wildcards of LIKE literal, with the backslash as escape character: "50%_a" becomes
// "50\%\_a". It works only together with the "escape '\'" clause that Condition writes.
QString LikeEscaped(const QString &Text)
{
    QString escaped;
    escaped.reserve(Text.size() * 2);
    for (const QChar c : Text) {
        if (c == u'%' || c == u'_' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

} // namespace

QString SearchQuotedName(const QString &Name)
{
    QString doubled = Name;
    doubled.replace(u'"', QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

QString SearchQuotedText(const QString &Text)
{
    QString doubled = Text;
    doubled.replace(u'\'', QStringLiteral("''"));
    return u'\'' + doubled + u'\'';
}

// --- The hit -----------------------------------------------------------------------------

QString TSearchHit::KeyText() const
{
    QStringList entries;
    for (qsizetype i = 0; i < KeyColumns.size(); ++i) {
        // value(i) yields an empty string if there are fewer values than columns, where at(i)
        // would be out of range.
        const QString value = KeyValues.value(i);
        entries.append(IsRowID ? value : KeyColumns.at(i) + u'=' + value);
    }
    return entries.join(QStringLiteral(", "));
}

// --- The matcher -------------------------------------------------------------------------

TValueMatcher::TValueMatcher(const QString &AText, TSearchMode AMode, bool AMatchCase, bool AWholeWords)
    : FText(AText)
    , FUpperText(AText.toUpper())
    , FMode(AMode)
    , FMatchCase(AMatchCase)
    , FWholeWords(AWholeWords && AMode != smWholeValue)
    , FUseRegex(AMode == smRegex || FWholeWords)
{
    // The plain modes need no pattern; Find compares strings for them.
    if (!FUseRegex)
        return;
    QString pattern;
    switch (FMode) {
    case smStartsWith: pattern = u'^' + QRegularExpression::escape(FText); break;
    case smRegex: pattern = FText; break;
    default: pattern = QRegularExpression::escape(FText); break;
    }
    // A word boundary goes only where the mode leaves that end open: "a.b" becomes "\ba\.b\b" for
    // contains and "^a\.b\b" for starts with. A user's expression is grouped first, because in
    // "\bx|y\b" each boundary would apply to one alternative only.
    if (FWholeWords) {
        if (FMode == smRegex) {
            pattern = QStringLiteral("\\b(?:") + pattern + QStringLiteral(")\\b");
        } else {
            pattern += QStringLiteral("\\b");
            if (FMode == smContains)
                pattern.prepend(QStringLiteral("\\b"));
        }
    }
    FRegex.setPattern(pattern);
    FRegex.setPatternOptions(FMatchCase ? QRegularExpression::NoPatternOption
                                        : QRegularExpression::CaseInsensitiveOption);
    // Checked here so that Run fails before it has registered the function or touched a table.
    if (!FRegex.isValid())
        throw ESearchPattern(QCoreApplication::translate("Stelvane", "Not a valid regular expression: ")
                             + FRegex.errorString());
    FRegex.optimize();
}

// An empty search text matches nothing, whatever the mode. A regular expression can match with
// length 0, so success is told by the return value or by Index, not by Len.
bool TValueMatcher::Find(const QString &Value, int &Index, int &Len) const
{
    Index = 0;
    Len = 0;
    if (FText.isEmpty())
        return false;
    if (FUseRegex) {
        const QRegularExpressionMatch match = FRegex.match(Value);
        if (!match.hasMatch())
            return false;
        // Qt counts from 0 and callers expect 1-based positions: a match at the very start gives
        // 1, which keeps 0 free for "no match".
        Index = int(match.capturedStart()) + 1;
        Len = int(match.capturedLength());
        return true;
    }
    switch (FMode) {
    case smWholeValue:
        if (FMatchCase ? Value == FText : Value.toUpper() == FUpperText) {
            Index = 1;
            Len = int(Value.size());
            return true;
        }
        return false;
    case smStartsWith: {
        const QString start = Value.left(FText.size());
        if (FMatchCase ? start == FText : start.toUpper() == FUpperText) {
            Index = 1;
            Len = int(FText.size());
            return true;
        }
        return false;
    }
    default: {
        const qsizetype at = FMatchCase ? Value.indexOf(FText) : Value.toUpper().indexOf(FUpperText);
        if (at < 0)
            return false;
        Index = int(at) + 1;
        Len = int(FText.size());
        return true;
    }
    }
}

bool TValueMatcher::IsMatch(const QString &Value) const
{
    int index = 0;
    int len = 0;
    return Find(Value, index, len);
}

// Places a window of the value around the first match. With a match at 100, start becomes 40,
// units 40 to 239 are taken, and the trailing ellipsis appears if the value has 240 units or more.
// If Find sees no match although SQLite did, for instance because the two fold letter case
// differently, index stays 0 and the window begins at the first unit.
QString SearchPreview(const TValueMatcher &Matcher, const QString &Value)
{
    int index = 0;
    int len = 0;
    Matcher.Find(Value, index, len);
    qsizetype start = 1;
    QString preview;
    if (index > PreviewLead) {
        start = index - PreviewLead;
        preview = QChar(0x2026);
    }
    preview += Value.mid(start - 1, PreviewLength);
    if (Value.size() >= start + PreviewLength)
        preview += QChar(0x2026);
    // Tabs and line breaks become spaces one for one, so the preview stays on a single line and
    // keeps its length.
    for (QChar &c : preview)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return preview;
}

// --- The search --------------------------------------------------------------------------

TDatabaseSearch::TDatabaseSearch(TDLSQLiteDatabase *Database) : FDatabase(Database) {}

TDatabaseSearch::~TDatabaseSearch() = default;

// SQLite keeps only the outcome of the latest call on the connection, so this must be asked right
// after the failure, before anything else uses the handle.
QString TDatabaseSearch::ErrorMessage() const
{
    TSQLite3Driver &driver = *FDatabase->SQLite3Driver();
    const void *message = driver.sqlite3_errmsg16(FDatabase->Handle());
    return message ? QString::fromUtf16(static_cast<const char16_t *>(message)) : QString();
}

// Tests whether SQLite accepts a statement without running it. It serves as a probe for features
// and for columns; the statement is finalized before the result is returned.
bool TDatabaseSearch::CanPrepare(const QString &SQL) const
{
    return TStatement(*FDatabase->SQLite3Driver(), FDatabase->Handle(), SQL).Prepared();
}

void TDatabaseSearch::Skip(const TSearchTable &Table, const QString &Reason)
{
    FSkipped.append(Table.Schema + u'.' + Table.Table + QStringLiteral(": ") + Reason);
}

// A schema whose table list cannot be read ends the whole call with an exception, while a table
// that cannot be described is only noted in FSkipped. With OnlyTable given, only the first schema
// is looked at, and the shadow table test is left out, so a shadow table can be searched by naming
// it.
void TDatabaseSearch::CollectTables(const QStringList &Schemas, const QString &OnlyTable)
{
    FTables.clear();
    FSkipped.clear();
    TSQLite3Driver &driver = *FDatabase->SQLite3Driver();
    for (const QString &schema : Schemas) {
        struct TName
        {
            QString Name;
            bool IsVirtual;
        };
        QList<TName> names;
        {
            // The underscore is a wildcard in LIKE, so it is escaped; without that, a user's table
            // called "sqliteXdata" would be taken for an internal one and left out.
            TStatement stmt(driver, FDatabase->Handle(),
                            QStringLiteral("select name, case when sql like 'create virtual%' then 1 else 0 end as v "
                                           "from %1.sqlite_master where type = 'table' and name not like "
                                           "'sqlite\\_%' escape '\\' order by name collate nocase")
                                .arg(SearchQuotedName(schema)));
            if (!stmt.Prepared())
                throw Jorv::System::Exception(ErrorMessage());
            int code = 0;
            // All names are read before any table is described, so this statement is finalized
            // before the further queries run.
            while ((code = driver.sqlite3_step(stmt.Handle())) == SQLiteRow)
                names.append({ColumnText(driver, stmt.Handle(), 0), driver.sqlite3_column_int(stmt.Handle(), 1) == 1});
            if (code != SQLiteDone)
                throw Jorv::System::Exception(ErrorMessage());
        }
        for (const TName &name : std::as_const(names)) {
            if (!OnlyTable.isEmpty()) {
                if (name.Name.compare(OnlyTable, Qt::CaseInsensitive) != 0)
                    continue;
            } else if (FDatabase->IsShadowTable(SearchQuotedName(schema) + u'.' + SearchQuotedName(name.Name))) {
                continue;
            }
            try {
                DescribeTable(schema, name.Name, name.IsVirtual);
            } catch (const std::exception &e) {
                const auto *own = dynamic_cast<const Jorv::System::Exception *>(&e);
                FSkipped.append(schema + u'.' + name.Name + QStringLiteral(": ")
                                + (own ? own->Message() : QString::fromLocal8Bit(e.what())));
            }
        }
        if (!OnlyTable.isEmpty())
            break;
    }
}

void TDatabaseSearch::DescribeTable(const QString &Schema, const QString &Name, bool IsVirtual)
{
    TSQLite3Driver &driver = *FDatabase->SQLite3Driver();
    auto table = std::make_unique<TSearchTable>();
    table->Schema = Schema;
    table->Table = Name;
    table->IsVirtual = IsVirtual;
    QSet<QString> allNames; // folded: SQLite's names ignore ASCII case
    QMap<int, QString> primaryKey;
    {
        TStatement stmt(driver, FDatabase->Handle(),
                        QStringLiteral("select name, hidden, pk from pragma_table_xinfo(%1, %2)")
                            .arg(SearchQuotedText(Name), SearchQuotedText(Schema)));
        if (!stmt.Prepared())
            throw Jorv::System::Exception(ErrorMessage());
        int code = 0;
        while ((code = driver.sqlite3_step(stmt.Handle())) == SQLiteRow) {
            const QString column = ColumnText(driver, stmt.Handle(), 0);
            const int hidden = ColumnText(driver, stmt.Handle(), 1).toInt();
            const int pk = ColumnText(driver, stmt.Handle(), 2).toInt();
            // Hidden columns are recorded too: whatever its kind, a column named "rowid" takes
            // that name away from the real row id.
            allNames.insert(column.toLower());
            if (hidden == 1)
                continue;
            // The filter limits only what is searched. Key columns are collected below regardless,
            // so a hit can still be traced to its row.
            if (FOnlyColumns.isEmpty() || FOnlyColumns.contains(column, Qt::CaseInsensitive))
                table->Columns.append(column);
            // pk is the 1-based place in the primary key and 0 for other columns. The map sorts by
            // it, so primary key (b, a) yields b before a, whatever order the table declares them
            // in.
            if (pk > 0)
                primaryKey.insert(pk, column);
        }
        if (code != SQLiteDone)
            throw Jorv::System::Exception(ErrorMessage());
    }
    // SQLite knows the row id under three names, and a real column of the same name hides it. With
    // a column "rowid" the key becomes "_rowid_"; if all three are taken, the table is searched
    // without a key.
    for (const char *rowid : {"rowid", "_rowid_", "oid"}) {
        if (!allNames.contains(QLatin1String(rowid))) {
            table->KeyColumns = {QLatin1String(rowid)};
            break;
        }
    }
    // A table without a row id is recognized by SQLite refusing to select one. The name stays
    // unquoted on purpose: SQLite may read an unknown name in double quotes as a text literal, and
    // the probe would then succeed. Virtual tables are not probed here; SearchTable deals with
    // them.
    if (!IsVirtual && !table->KeyColumns.isEmpty()
        && !CanPrepare(QStringLiteral("select %1 from %2.%3").arg(table->KeyColumns.first(), SearchQuotedName(Schema), SearchQuotedName(Name)))) {
        table->WithoutRowID = true;
        table->KeyColumns = primaryKey.values();
    }
    // BuildStatement needs at least one column, or its WHERE clause would be empty, so a table
    // with nothing to search is dropped.
    if (!table->Columns.isEmpty())
        FTables.push_back(std::move(table));
}

// Builds the SQL test for one column. ?1 is the search text, ?2 the LIKE pattern and ?3 the text
// as a number; SearchTable binds them under these numbers. FMatcher must already exist.
QString TDatabaseSearch::Condition(const QString &Column, bool NumericWhole) const
{
    const QString c = SearchQuotedName(Column);
    QString condition;
    if (FMatcher->UseRegex()) {
        // A blob that holds binary JSON is turned into JSON text first, so the expression sees
        // readable text instead of raw bytes.
        const QString value = FJsonb ? QStringLiteral("case when typeof(%1) = 'blob' and json_valid(%1, 8) then json(%1) else %1 end").arg(c) : c;
        return QString::fromLatin1(RegexFunction) + u'(' + value + u')';
    }
    switch (FMode) {
    case smContains: condition = FMatchCase ? QStringLiteral("instr(%1, ?1) > 0") : QStringLiteral("%1 like ?2 escape '\\'"); break;
    case smStartsWith:
        condition = FMatchCase ? QStringLiteral("substr(%1, 1, length(?1)) = ?1") : QStringLiteral("%1 like ?2 escape '\\'");
        break;
    default:
        condition = FMatchCase ? QStringLiteral("%1 = ?1") : QStringLiteral("%1 = ?1 collate nocase");
        condition = condition.arg(c);
        // In a column without a numeric type, a stored number 42 does not equal the text '42', so
        // a text that reads as a number is also compared as one.
        return NumericWhole ? QStringLiteral("(%1 or %2 = ?3)").arg(condition, c) : condition;
    }
    return condition.arg(c);
}

// The result columns are the keys followed by a flag and a value for each searched column. With
// key rowid and columns a and b that is rowid, flag a, value a, flag b, value b. SearchTable
// relies on this order.
QString TDatabaseSearch::BuildStatement(const TSearchTable &Table, bool NumericWhole) const
{
    QString list;
    // Row id names are written bare for the reason given in DescribeTable: in quotes, a missing
    // one could pass as text and the statement would not fail. Primary-key columns are real names
    // and need the quotes.
    for (const QString &key : Table.KeyColumns)
        list += (Table.WithoutRowID ? SearchQuotedName(key) : key) + QStringLiteral(", ");
    QStringList pairs;
    QStringList conditions;
    for (const QString &column : Table.Columns) {
        const QString c = SearchQuotedName(column);
        const QString value = FJsonb ? QStringLiteral("case when typeof(%1) = 'blob' and json_valid(%1, 8) then json(%1) else %1 end").arg(c) : c;
        const QString condition = Condition(column, NumericWhole);
        // The value is selected only where its own condition holds, so a row that matched in one
        // column does not carry the contents of its other columns along.
        pairs.append(QStringLiteral("(%1), case when (%1) then substr(%2, 1, %3) end").arg(condition, value).arg(ValueCut));
        conditions.append(condition);
    }
    return QStringLiteral("select %1%2 from %3.%4 where %5")
        .arg(list, pairs.join(QStringLiteral(", ")), SearchQuotedName(Table.Schema), SearchQuotedName(Table.Table),
             conditions.join(QStringLiteral(" or ")));
}

void TDatabaseSearch::Run(const TSearchHitEvent &OnHit, const TSearchProgress &OnProgress)
{
    FHitCount = 0;
    FLimitReached = false;
    FStopped = false;
    if (FText.isEmpty())
        return;
    TSQLite3Driver &driver = *FDatabase->SQLite3Driver();
    // The two-argument json_valid is missing from older SQLite libraries; there the statement does
    // not prepare and blobs are left as they are.
    FJsonb = CanPrepare(QStringLiteral("select json_valid(x'00', 8)"));
    // Released first so that, if the new pattern is invalid and the constructor throws, no matcher
    // of an earlier run remains.
    FMatcher.reset();
    FMatcher = std::make_unique<TValueMatcher>(FText, FMode, FMatchCase, FWholeWords);
    // Declared outside the loop so that the function stays registered for all tables and is
    // removed on every way out, including an exception from OnHit. FMatcher is a member and
    // outlives it.
    std::unique_ptr<TRegexRegistration> regex;
    if (FMatcher->UseRegex())
        regex = std::make_unique<TRegexRegistration>(driver, FDatabase->Handle(), *FMatcher);
    const int count = int(FTables.size());
    for (int i = 0; i < count; ++i) {
        TSearchTable &table = *FTables[size_t(i)];
        if (OnProgress && !OnProgress(i, count, table.Table)) {
            FStopped = true;
            break;
        }
        SearchTable(table, OnHit);
        if (FStopped || FLimitReached)
            break;
    }
}

void TDatabaseSearch::SearchTable(TSearchTable &Table, const TSearchHitEvent &OnHit)
{
    TSQLite3Driver &driver = *FDatabase->SQLite3Driver();
    bool numericWhole = false;
    double number = 0;
    // The C locale makes the decimal point a dot regardless of the user's settings. If the text is
    // no number, numericWhole becomes false and ?3 is neither written nor bound.
    if (FMode == smWholeValue)
        number = QLocale::c().toDouble(FText.trimmed(), &numericWhole);

    auto stmt = std::make_unique<TStatement>(driver, FDatabase->Handle(), BuildStatement(Table, numericWhole));
    if (!stmt->Prepared() && !Table.KeyColumns.isEmpty()) {
        // A virtual table whose module cannot hand out a rowid is still searched,
        // without a way back to its rows.
        Table.KeyColumns.clear();
        stmt = std::make_unique<TStatement>(driver, FDatabase->Handle(), BuildStatement(Table, numericWhole));
    }
    if (!stmt->Prepared()) {
        Skip(Table, ErrorMessage());
        return;
    }
    sqlite3_stmt *handle = stmt->Handle();
    // Not every statement uses both texts; for a number it does not contain, SQLite returns an
    // error that is ignored here. SQLiteTransient makes SQLite take its own copy.
    driver.sqlite3_bind_text16(handle, 1, FText.utf16(), int(FText.size() * 2), SQLiteTransient);
    const QString like = FMode == smStartsWith ? LikeEscaped(FText) + u'%' : u'%' + LikeEscaped(FText) + u'%';
    driver.sqlite3_bind_text16(handle, 2, like.utf16(), int(like.size() * 2), SQLiteTransient);
    if (numericWhole)
        driver.sqlite3_bind_double(handle, 3, number);

    const int keys = int(Table.KeyColumns.size());
    int code = 0;
    while ((code = driver.sqlite3_step(handle)) == SQLiteRow) {
        QStringList keyValues;
        for (int k = 0; k < keys; ++k)
            keyValues.append(ColumnText(driver, handle, k));
        for (int c = 0; c < Table.Columns.size(); ++c) {
            // Skips columns that did not match in this row. A condition that came out NULL, as for
            // a NULL cell, reads as 0 too. For the second column (c = 1) with one key, the flag is
            // at 3 and the value at 4.
            if (driver.sqlite3_column_int(handle, keys + 2 * c) == 0)
                continue;
            auto hit = std::make_unique<TSearchHit>();
            hit->Schema = Table.Schema;
            hit->Table = Table.Table;
            hit->Column = Table.Columns.at(c);
            hit->KeyColumns = Table.KeyColumns;
            hit->IsRowID = !Table.WithoutRowID;
            hit->KeyValues = keyValues;
            hit->Preview = SearchPreview(*FMatcher, ColumnText(driver, handle, keys + 2 * c + 1));
            ++FHitCount;
            OnHit(std::move(hit));
            // Checked after each hit, so the search can end in the middle of a row. The limit
            // counts as reached with the last allowed hit, even if no further match exists.
            if (FMaxHits > 0 && FHitCount >= FMaxHits) {
                FLimitReached = true;
                return;
            }
        }
    }
    // An interrupt from outside ends the whole run as stopped. Other errors affect this table
    // only: it is listed as skipped, though hits found before the error have already been handed
    // out.
    if (code != SQLiteDone && !FStopped) {
        if (code == SQLiteInterrupt)
            FStopped = true;
        else
            Skip(Table, ErrorMessage());
    }
}

} // namespace Stelvane
