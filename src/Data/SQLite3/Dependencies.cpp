/*
 * Finds out which tables, columns and functions a SQL statement touches by preparing it under an
 * authorizer, and builds from that an index of the views and triggers that use a table or column.
 * The scan methods turn their request into SQL text for Scan, which installs the callback,
 * prepares, and removes the callback again; in between, the callback appends to the scanner's
 * entry list. The map lists the views and tables of a schema, scans them one by one with its own
 * scanner and copies the wanted entries into usages before the next scan clears them. Its lookups
 * read only those copies, so Build has to run first.
 */
#include "Data/SQLite3/Dependencies.h"

#include "Data/QuoteTools.h"
#include "Data/RecordSet.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/DriverCodes.h"
#include "System/Platform/Exception.h"

#include <algorithm>
#include <QCoreApplication>

// Parsing view and trigger texts would have to repeat SQLite's name resolution (aliases,
// CTEs, views over views, the columns an UPDATE OF fires on). SQLite tells it instead:
// while it compiles a statement it asks the authorizer about every table and column
// it touches, also those inside the views it expands and the triggers the statement
// would fire, and names that view or trigger. Nothing is stepped, so a scanned DROP
// or DELETE changes nothing.
//
// Installing or removing an authorizer expires the connection's prepared statements:
// a statement in the middle of its rows runs on, the others are prepared again at
// their next step, so an open cursor keeps its remaining rows.

namespace Jorv::SQLite3 {

namespace {

// The names the scanner quotes come from the schema table or the table_info pragma,
// or from a caller that read them there: raw names, whose quote characters are part
// of the name.
QString DependenciesQualifiedName(const QString &DatabaseName, const QString &Name)
{
    const QString name = Data::QuoteIdentifierAlways(Name);
    // Without a schema the name stays bare, and SQLite searches temp, then main, then the attached
    // databases for it.
    return DatabaseName.isEmpty() ? name : Data::QuoteIdentifierAlways(DatabaseName) + u'.' + name;
}

// Doubles each single quote and wraps the result, so it's becomes 'it''s' and stays one literal
// inside the SQL.
QString DependenciesStringLiteral(const QString &Text)
{
    QString doubled = Text;
    doubled.replace(u'\'', QStringLiteral("''"));
    return u'\'' + doubled + u'\'';
}

bool DependenciesSameText(const QString &A, const QString &B)
{
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

// The first spelling wins: with Users in the list, a later users is dropped.
void DependenciesAddName(QStringList &List, const QString &Name)
{
    if (!Name.isEmpty() && !List.contains(Name, Qt::CaseInsensitive))
        List.append(Name);
}

// SQLite passes a null pointer for an argument the action does not use. It becomes an empty string
// here, which is what the later isEmpty tests look for.
QString DependenciesFromUtf8(const char *Text)
{
    return Text ? QString::fromUtf8(Text) : QString();
}

} // namespace

TSQLiteDependencyKind DependencyKindOfAction(int ActionCode)
{
    // The ranges rely on SQLite numbering these actions in blocks: creates are 1 to 8, drops 10 to
    // 17, and 26 to 30 run from ALTER TABLE over REINDEX and ANALYZE to the virtual table actions.
    // Delete is 9 and falls between two blocks, so it reaches the switch.
    if ((ActionCode >= SQLiteCreateIndex && ActionCode <= SQLiteCreateView)
        || (ActionCode >= SQLiteDropIndex && ActionCode <= SQLiteDropView)
        || (ActionCode >= SQLiteAlterTable && ActionCode <= SQLiteDropVTable))
        return dkSchema;
    switch (ActionCode) {
    case SQLiteDelete:
    case SQLiteInsert:
    case SQLiteUpdate:
        return dkWrite;
    case SQLiteRead:
    // A select action carries no table name, so code that wants tables has to expect read entries
    // with an empty Name.
    case SQLiteSelect:
        return dkRead;
    case SQLiteFunction:
        return dkFunction;
    default:
        return dkOther;
    }
}

// Never denies: the scan must see the whole statement. A pragma is seen and then
// passed over (SQLITE_IGNORE): the ones the library's cipher and file layer answer,
// key and rekey among them, act while they are prepared, and a scan changes nothing.
int DependencyAuthorizerCallback(void *UserData, int ActionCode, const char *Arg1,
                                 const char *Arg2, const char *Arg3, const char *Arg4)
{
    if (!UserData)
        return SQLiteOk;
    // Scan registers its own this pointer as UserData, so the cast has to name exactly that class.
    auto *scanner = static_cast<TSQLiteDependencyScanner *>(UserData);
    TSQLiteDependency entry;
    entry.ActionCode = ActionCode;
    entry.Kind = DependencyKindOfAction(ActionCode);
    entry.Name = DependenciesFromUtf8(Arg1);
    entry.Detail = DependenciesFromUtf8(Arg2);
    entry.Schema = DependenciesFromUtf8(Arg3);
    entry.Context = DependenciesFromUtf8(Arg4);
    // The entry owns copies of the texts, so it stays valid after SQLite returns from the prepare.
    scanner->FEntries.append(entry);
    return ActionCode == SQLitePragma ? SQLiteIgnore : SQLiteOk;
}

// --- TSQLiteDependencyScanner ------------------------------------------------------

TSQLiteDependencyScanner::TSQLiteDependencyScanner(TDLSQLiteDatabase *ADatabase)
    : FDatabase(ADatabase)
{
}

TSQLiteDependencyScanner::~TSQLiteDependencyScanner() = default;

// Scan asks this before it uses the database or driver pointer. The authorizer entry is a function
// pointer that is null when the loaded library does not offer it.
bool TSQLiteDependencyScanner::Available() const
{
    if (!FDatabase)
        return false;
    const TSQLite3Driver *driver = FDatabase->SQLite3Driver();
    return driver && driver->DriverLoaded() && driver->sqlite3_set_authorizer;
}

// Only the first statement in SQL is compiled: prepare stops at its end, and Scan does not go on
// with the remaining text.
bool TSQLiteDependencyScanner::ScanStatement(const QString &SQL)
{
    return Scan(SQL, false);
}

// Selecting from the view forces SQLite to expand its definition. A view over a table that no
// longer exists fails to compile here, and Build then lists it as unresolved.
bool TSQLiteDependencyScanner::ScanView(const QString &DatabaseName, const QString &ViewName)
{
    return Scan(QStringLiteral("select * from ") + DependenciesQualifiedName(DatabaseName, ViewName),
                false);
}

bool TSQLiteDependencyScanner::ScanDrop(const QString &DatabaseName, const QString &ObjectName,
                                        const QString &ObjectType)
{
    // ObjectType goes in unquoted because it is a keyword, giving for instance: drop index
    // "main"."ix_a". The caller must pass nothing but such a word.
    return Scan(QStringLiteral("drop ") + ObjectType + u' '
                    + DependenciesQualifiedName(DatabaseName, ObjectName),
                false);
}

bool TSQLiteDependencyScanner::ScanTriggersOf(const QString &DatabaseName, const QString &TableName)
{
    // Cleared once here, since the scans below append to one shared list.
    FEntries.clear();
    FErrorMessage.clear();
    FSucceeded = false;
    const QString table = DependenciesQualifiedName(DatabaseName, TableName);
    // Default values spare the scan a column list. Constraints such as NOT NULL are tested when a
    // statement runs, so they do not stop this one from compiling.
    bool anySucceeded = Scan(QStringLiteral("insert into ") + table + QStringLiteral(" default values"),
                             true);
    // Setting every listed column makes the update match triggers declared for an UPDATE OF any
    // one of them.
    const QString assignments = BuildAssignmentList(DatabaseName, TableName);
    if (!assignments.isEmpty())
        anySucceeded |= Scan(QStringLiteral("update ") + table + QStringLiteral(" set ") + assignments,
                             true);
    // The |= operator evaluates its right side even after an earlier success; a short-circuiting
    // || would skip the remaining scans and lose their triggers.
    anySucceeded |= Scan(QStringLiteral("delete from ") + table, true);
    FSucceeded = anySucceeded;
    // One compiled statement is enough for success, so the message of another that failed is
    // dropped.
    if (anySucceeded)
        FErrorMessage.clear();
    return anySucceeded;
}

QString TSQLiteDependencyScanner::BuildAssignmentList(const QString &DatabaseName,
                                                      const QString &TableName) const
{
    const QString table = Data::QuoteIdentifierAlways(TableName);
    const QString pragma = DatabaseName.isEmpty()
                               ? QStringLiteral("pragma table_info(") + table + u')'
                               : QStringLiteral("pragma ") + Data::QuoteIdentifierAlways(DatabaseName)
                                     + QStringLiteral(".table_info(") + table + u')';
    std::shared_ptr<Data::IRecordSet> columns;
    try {
        columns = FDatabase->GetRecordSet(pragma);
    } catch (const ESQLiteException &) {
        // A virtual table whose module is not loaded has no columns to read; its
        // insert and delete scans tell the rest.
        return {};
    }
    QStringList assignments;
    for (int row = 0; row < columns->RecordCount(); ++row) {
        const QString column = Data::QuoteIdentifierAlways(columns->GetValueByName(row, QStringLiteral("name")));
        assignments.append(column + QStringLiteral(" = ") + column);
    }
    return assignments.join(QStringLiteral(", "));
}

// Runs one statement through prepare and collects what the callback reports. With Append the
// entries and message of earlier scans stay; without it the scan starts afresh. A failed statement
// leaves no entries of its own behind.
bool TSQLiteDependencyScanner::Scan(const QString &SQL, bool Append)
{
    if (!Append) {
        FEntries.clear();
        FErrorMessage.clear();
        FSucceeded = false;
    }
    if (!Available()) {
        FErrorMessage = QStringLiteral("This SQLite library was built without sqlite3_set_authorizer, "
                                       "so it cannot say what a statement depends on.");
        return false;
    }
    // The flag is set only around the prepare, so this catches a call that comes back into the
    // scanner while SQLite is compiling. A nested scan would remove the authorizer the outer one
    // still needs.
    if (FScanning) {
        FErrorMessage = QStringLiteral("A dependency scan is already running on this connection.");
        return false;
    }
    if (!FDatabase->GetConnected()) {
        FErrorMessage = QCoreApplication::translate("Stelvane", "The database is not connected.");
        return false;
    }

    const TSQLite3Driver &driver = *FDatabase->SQLite3Driver();
    const TSQLiteDB db = FDatabase->Handle();
    // Marks where this statement's entries begin. If an insert left 5 entries and the update adds
    // 3 before it fails, the list is cut back to 5.
    const qsizetype firstNew = FEntries.size();
    sqlite3_stmt *statement = nullptr;
    const void *tail = nullptr;
    FScanning = true;
    // A connection holds one authorizer at a time: this call replaces an earlier one, and after
    // the scan none is set.
    driver.sqlite3_set_authorizer(db, DependencyAuthorizerCallback, this);
    const int result = driver.sqlite3_prepare16_v2(db, SQL.utf16(), -1, &statement, &tail);
    // The message belongs to the prepare; removing the authorizer keeps it.
    const QString message = result == SQLiteOk ? QString() : driver.sqlite3drv_get_error_msg(db, result);
    driver.sqlite3_set_authorizer(db, nullptr, nullptr);
    // Blank or comment-only text prepares with SQLiteOk but yields no statement, so a scan can
    // succeed without any entries.
    if (statement)
        driver.sqlite3_finalize(statement);
    FScanning = false;

    if (result == SQLiteOk) {
        FSucceeded = true;
        return true;
    }
    FEntries.resize(firstNew);
    // Among appended scans the first failure keeps its message.
    if (FErrorMessage.isEmpty())
        FErrorMessage = message;
    return false;
}

bool TSQLiteDependencyScanner::IsInternal(const TSQLiteDependency &Entry)
{
    // The schema tables go by two names each, the older master and the newer schema form. A DROP
    // or CREATE touches them as part of its own bookkeeping.
    static const char *const internalTables[] = {"sqlite_master", "sqlite_temp_master", "sqlite_schema",
                                                 "sqlite_temp_schema", "sqlite_sequence"};
    for (const char *table : internalTables) {
        if (DependenciesSameText(Entry.Name, QLatin1StringView(table)))
            return true;
    }
    // SQLite calls these functions itself while it carries out ALTER TABLE, for example
    // sqlite_rename_column. Function entries have their name in Detail, so the loop over Name
    // cannot catch them.
    return Entry.Kind == dkFunction
           && (Entry.Detail.startsWith(QLatin1StringView("sqlite_rename"), Qt::CaseInsensitive)
               || Entry.Detail.startsWith(QLatin1StringView("sqlite_drop_column"), Qt::CaseInsensitive));
}

// The filter works on reading, not on collecting, so changing IncludeInternals changes Count and
// GetItem without a new scan.
bool TSQLiteDependencyScanner::IsVisible(const TSQLiteDependency &Entry) const
{
    return FIncludeInternals || !IsInternal(Entry);
}

int TSQLiteDependencyScanner::Count() const
{
    int count = 0;
    for (const TSQLiteDependency &entry : FEntries) {
        if (IsVisible(entry))
            ++count;
    }
    return count;
}

// Index counts visible entries only. With sqlite_master, users and orders collected and internals
// hidden, index 0 is users and index 2 throws.
TSQLiteDependency TSQLiteDependencyScanner::GetItem(int Index) const
{
    if (Index >= 0) {
        int visible = 0;
        for (const TSQLiteDependency &entry : FEntries) {
            if (!IsVisible(entry))
                continue;
            if (visible == Index)
                return entry;
            ++visible;
        }
    }
    throw System::EListError(QCoreApplication::translate("Stelvane", "Dependency index out of bounds (%1)").arg(Index));
}

void TSQLiteDependencyScanner::GetTableNames(QStringList &List) const
{
    for (const TSQLiteDependency &entry : FEntries) {
        if (IsVisible(entry) && (entry.Kind == dkRead || entry.Kind == dkWrite))
            DependenciesAddName(List, entry.Name);
    }
}

void TSQLiteDependencyScanner::GetFunctionNames(QStringList &List) const
{
    for (const TSQLiteDependency &entry : FEntries) {
        if (IsVisible(entry) && entry.Kind == dkFunction)
            DependenciesAddName(List, entry.Detail);
    }
}

// Only read actions count, so a column that is merely assigned by an update is not listed. A read
// that takes no column value, as in count(*), reports an empty column, which DependenciesAddName
// drops.
void TSQLiteDependencyScanner::GetColumnNames(const QString &TableName, QStringList &List) const
{
    for (const TSQLiteDependency &entry : FEntries) {
        if (IsVisible(entry) && entry.ActionCode == SQLiteRead && DependenciesSameText(entry.Name, TableName))
            DependenciesAddName(List, entry.Detail);
    }
}

void TSQLiteDependencyScanner::GetContextNames(QStringList &List) const
{
    for (const TSQLiteDependency &entry : FEntries) {
        if (IsVisible(entry))
            DependenciesAddName(List, entry.Context);
    }
}

// --- TSQLiteDependencyMap ----------------------------------------------------------

TSQLiteDependencyMap::TSQLiteDependencyMap(TDLSQLiteDatabase *ADatabase)
    : FDatabase(ADatabase)
    , FScanner(ADatabase)
{
}

TSQLiteDependencyMap::~TSQLiteDependencyMap() = default;

// Scans the views first and the tables after them, which is also the order of the usages. FBuilt
// turns true only at the end, so an exception while listing leaves it false.
bool TSQLiteDependencyMap::Build(const QString &DatabaseName)
{
    FUsages.clear();
    FUnresolved.clear();
    FBuilt = false;
    if (!Available())
        return false;

    QStringList views;
    ListSchemaObjects(DatabaseName, QStringLiteral("view"), views);
    for (const QString &view : views) {
        // The next scan clears the scanner's entries, so they have to be harvested before the loop
        // goes on.
        if (FScanner.ScanView(DatabaseName, view))
            HarvestUsages(ukView, view);
        else
            AddUnresolved(view);
    }
    QStringList tables;
    ListSchemaObjects(DatabaseName, QStringLiteral("table"), tables);
    for (const QString &table : tables) {
        // A table for which none of the statements compiles adds no usages, and it is not recorded
        // in FUnresolved, which holds views.
        if (FScanner.ScanTriggersOf(DatabaseName, table))
            HarvestUsages(ukTrigger, table);
    }
    FBuilt = true;
    return true;
}

void TSQLiteDependencyMap::ListSchemaObjects(const QString &DatabaseName, const QString &Kind,
                                             QStringList &List)
{
    QString schemaTable;
    // The temp schema keeps its objects in a schema table with a name of its own.
    if (DependenciesSameText(DatabaseName, QStringLiteral("temp")))
        schemaTable = QStringLiteral("sqlite_temp_master");
    else if (!DatabaseName.isEmpty())
        schemaTable = DependenciesQualifiedName(DatabaseName, QStringLiteral("sqlite_master"));
    else
        schemaTable = QStringLiteral("sqlite_master");

    const bool tables = Kind == QLatin1StringView("table");
    QStringList shadowNames;
    // One call fetches the shadow tables of the whole schema. If it fails, each table is asked
    // about separately below.
    const bool haveShadowNames = tables && FDatabase->GetShadowTableNames(DatabaseName, shadowNames);

    // The two-argument form of arg fills both places in one pass, so a %2 inside a schema name is
    // not replaced.
    const auto names = FDatabase->GetRecordSet(
        QStringLiteral("select name from %1 where type = %2 order by name")
            .arg(schemaTable, DependenciesStringLiteral(Kind)));
    for (int row = 0; row < names->RecordCount(); ++row) {
        const QString name = names->GetValue(row, 0);
        // SQLite reserves this prefix for its own objects, such as sqlite_sequence and
        // sqlite_stat1.
        if (name.startsWith(QLatin1StringView("sqlite_"), Qt::CaseInsensitive))
            continue;
        if (tables) {
            // Shadow tables hold the storage of a virtual table, so they are left out. The name
            // list holds plain names, while IsShadowTable is given names quoted where needed.
            const bool shadow =
                haveShadowNames
                    ? shadowNames.contains(name, Qt::CaseInsensitive)
                    : FDatabase->IsShadowTable(
                          DatabaseName.isEmpty()
                              ? Data::QuoteRawIdentifierIfNeeded(name)
                              : Data::QuoteRawIdentifierIfNeeded(DatabaseName) + u'.'
                                    + Data::QuoteRawIdentifierIfNeeded(name));
            if (shadow)
                continue;
        }
        List.append(name);
    }
}

void TSQLiteDependencyMap::HarvestUsages(TSQLiteUsageKind Kind, const QString &Source)
{
    for (int index = 0; index < FScanner.Count(); ++index) {
        const TSQLiteDependency entry = FScanner.GetItem(index);
        if ((entry.Kind != dkRead && entry.Kind != dkWrite) || entry.Name.isEmpty())
            continue;
        // Without a context the entry belongs to the insert, update or delete made up for the
        // scan, not to a trigger.
        if (Kind == ukTrigger && entry.Context.isEmpty())
            continue;
        TSQLiteUsage usage;
        usage.Kind = Kind;
        // The innermost context is the real user. If view v1 selects from v2 and v2 reads t, the
        // entry for t names v2, so v2 and not v1 is recorded for it.
        usage.Name = entry.Context.isEmpty() ? Source : entry.Context;
        usage.Table = entry.Name;
        usage.Column = entry.Detail;
        // The scan's own select can report a read of the view it selects from; that would make the
        // view its own user.
        if (!DependenciesSameText(usage.Name, usage.Table))
            FUsages.append(usage);
    }
}

void TSQLiteDependencyMap::AddUnresolved(const QString &ViewName)
{
    // The binary search needs the list sorted by this same comparison, and inserting at the found
    // position keeps it so. With Alpha and gamma present, Beta goes between them, and a later BETA
    // meets Beta and is dropped.
    auto position = std::lower_bound(FUnresolved.begin(), FUnresolved.end(), ViewName,
                                     [](const QString &A, const QString &B) {
                                         return A.compare(B, Qt::CaseInsensitive) < 0;
                                     });
    if (position != FUnresolved.end() && DependenciesSameText(*position, ViewName))
        return;
    FUnresolved.insert(position, ViewName);
}

TSQLiteUsageArray TSQLiteDependencyMap::UsersOfTable(const QString &TableName) const
{
    TSQLiteUsageArray users;
    QStringList seen;
    for (const TSQLiteUsage &usage : FUsages) {
        if (!DependenciesSameText(usage.Table, TableName) || seen.contains(usage.Name, Qt::CaseInsensitive))
            continue;
        seen.append(usage.Name);
        TSQLiteUsage user = usage;
        // The column is merely that of the first match and would mislead in an answer about the
        // whole table.
        user.Column.clear();
        users.append(user);
    }
    return users;
}

TSQLiteUsageArray TSQLiteDependencyMap::UsersOfColumn(const QString &TableName,
                                                      const QString &ColumnName) const
{
    TSQLiteUsageArray users;
    QStringList seen;
    for (const TSQLiteUsage &usage : FUsages) {
        // Inserts and deletes name no column, so a trigger that only inserts into the table is a
        // user of the table but not of its columns.
        if (usage.Column.isEmpty() || !DependenciesSameText(usage.Table, TableName)
            || !DependenciesSameText(usage.Column, ColumnName)
            || seen.contains(usage.Name, Qt::CaseInsensitive))
            continue;
        seen.append(usage.Name);
        users.append(usage);
    }
    return users;
}

} // namespace Jorv::SQLite3
