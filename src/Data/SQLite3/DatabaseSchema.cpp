// The connection's answers about the objects in the schema tables: the schema list,
// the lists of tables, views, indexes and triggers, lookups by name, the stored SQL of
// an object (the one answer that is cached, because every kind test of a table reads
// it) and the drops.
//
// Names go into the lookups as string literals and schema tables as quoted
// identifiers, so a name never changes what a query does.

#include "Data/QuoteTools.h"
#include "Data/RecordSet.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/ParserTools.h"
#include "Data/SQLite3/SQLClassesSchemaObjects.h"
#include "System/Platform/TextRoutines.h"

#include <QCollator>
#include <QSet>

#include <algorithm>

namespace Jorv::SQLite3 {

namespace {

const QString SchemaMain = QStringLiteral("main");
const QString SchemaTemp = QStringLiteral("temp");
const QString TempSchemaTable = QStringLiteral("sqlite_temp_master");

// Leaves out every name that begins with sqlite_, in any case.
const QString WithoutSystemNamesClause
    = QStringLiteral(" and not (substr(lower(name),1,7) like 'sqlite|_%' escape '|')");

// Gives the text that goes behind "from" in the lookups. The temp schema's table is written by its
// own name, sqlite_temp_master; for another schema it is sqlite_master qualified by that schema.
// Callers pass a resolved schema, not an empty one.
QString SchemaTableOf(const QString &Schema)
{
    if (Data::SameIdentifier(Schema, SchemaTemp))
        return TempSchemaTable;
    return Data::QuoteRawQualifiedName(Schema, QStringLiteral("sqlite_master"));
}

// A qualified name taken apart: the schema part as given (empty when there is none),
// the schema it resolves to and the name part.
struct TSchemaObjectName
{
    QString GivenSchema;
    QString Schema;
    QString Name;

    explicit TSchemaObjectName(const QString &Text)
    {
        Data::SplitQualifiedName(Text, GivenSchema, Name);
        Schema = Data::SchemaOrMain(GivenSchema);
    }
    // Tells "t" from "main.t", which both resolve to main. Several lookups that find nothing in
    // main go on to temp only for the first form; a schema that was written out is the only place
    // searched.
    bool HasSchema() const { return !GivenSchema.isEmpty(); }
};

// Names of main stay bare even when Qualify is set, so a list over all schemas shows "t" for a
// table of main and the name with its schema for one of an attached file. An empty Schema counts
// as main here.
QString QualifiedListName(const QString &Schema, const QString &Name, bool Qualify)
{
    if (!Qualify || Data::SameIdentifier(Data::SchemaOrMain(Schema), SchemaMain))
        return Data::QuoteRawIdentifierIfNeeded(Name);
    return Data::QuoteRawQualifiedNameIfNeeded(Schema, Name);
}

// Unmarked names first, each group by the user's locale without regard to case.
void SortSpecialLast(TDLSQLiteDatabase::TMarkedNames &Names)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(Names.begin(), Names.end(),
                     [&](const TDLSQLiteDatabase::TMarkedName &A,
                         const TDLSQLiteDatabase::TMarkedName &B) {
                         // Reached when exactly one of the two is marked: A goes first precisely
                         // when B is the marked one. The collator thus only ever compares names
                         // within the same group.
                         if (A.Marked != B.Marked)
                             return B.Marked;
                         return collator.compare(A.Name, B.Name) < 0;
                     });
}

// Compares the names without their quotes, so that a name that needed quoting sorts by its letters
// and not by the quote character. Names that compare equal keep the order of the query, as the
// sort is stable.
void SortDequoted(QStringList &Names)
{
    std::stable_sort(Names.begin(), Names.end(), [](const QString &A, const QString &B) {
        return System::CompareText(Data::DequoteIdentifier(A), Data::DequoteIdentifier(B)) < 0;
    });
}

// Folds A to Z only, as SQLite compares names.
QString FoldedName(const QString &Name)
{
    QString folded = Name;
    // Only the 26 ASCII letters move, by the distance between the cases: "A" is 65 and becomes 97,
    // "a". A letter such as "Ä" stays as it is, where toLower() would change it and make two names
    // equal that SQLite keeps apart.
    for (QChar &c : folded) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return folded;
}

// The schema the owner or, without one, the object's name decides, and the object's
// name as given.
QString DDLCacheKey(const QString &OwnerName, const QString &ObjectName)
{
    // With an owner, the schema written on the owner counts: owner "aux.t" and object "i" give a
    // key in aux. Without one the object's own name decides, and a bare name falls under main,
    // even if GetObjectDDL then finds its SQL in temp.
    const TSchemaObjectName deciding(OwnerName.isEmpty() ? ObjectName : OwnerName);
    return Data::QuoteIdentifierAlways(deciding.Schema) + u'|' + Data::QuoteIdentifier(ObjectName);
}

} // namespace

// --- The schema list -------------------------------------------------------------------

// The names are kept apart from the lines: a schema's name, like its file's, may hold
// "=", so a line cannot be split back into the two.
void TDLSQLiteDatabase::ReadDatabaseList(QStringList &List, QStringList &Names)
{
    // Both lists are emptied before the connection is tested, so a closed connection leaves them
    // empty and not with the schemas of the last one.
    List.clear();
    Names.clear();
    if (!GetConnected())
        return;
    const std::shared_ptr<Data::IRecordSet> schemas
        = GetRecordSet(QStringLiteral("pragma database_list"));
    for (int row = 0; row < schemas->RecordCount(); ++row) {
        const QString name = schemas->GetValueByName(row, QStringLiteral("name"));
        // A line reads "main=/data/a.db"; a schema without a file, such as an in-memory one, gives
        // just "name=". Both lists grow in the same pass, so an index means the same schema in
        // each, which GetSchemaFiles relies on.
        List.append(name + u'=' + schemas->GetValueByName(row, QStringLiteral("file")));
        Names.append(name);
    }
}

// SchemaExists and the lists over all schemas answer from these two members and do not ask SQLite,
// so they are only as current as the last fill. After an attach or detach the members have to be
// read again before those answers fit.
void TDLSQLiteDatabase::RefreshDatabaseList()
{
    ReadDatabaseList(FDatabases, FDatabaseNames);
}

bool TDLSQLiteDatabase::SchemaExists(const QString &Name) const
{
    // An empty name stands for the default schema and so counts as existing.
    if (Name.isEmpty())
        return true;
    return std::any_of(FDatabaseNames.cbegin(), FDatabaseNames.cend(), [&](const QString &Schema) {
        return Data::SameIdentifier(Schema, Name);
    });
}

// Hands out the name=file lines as last read, without a look at the connection. GetDatabaseNames
// gives the bare names and comes back empty when there is no connection.
void TDLSQLiteDatabase::GetDatabases(QStringList &List) const
{
    List = FDatabases;
}

TDLSQLiteDatabase::TSchemaFiles TDLSQLiteDatabase::GetSchemaFiles() const
{
    TSchemaFiles files;
    if (!GetConnected())
        return files;
    for (qsizetype i = 0; i < FDatabaseNames.size() && i < FDatabases.size(); ++i) {
        const QString &name = FDatabaseNames.at(i);
        // Cuts the file off by the length of the known name, not by searching for "=". For
        // "main=/data/a.db" it skips 4 + 1 characters; for a schema named "a=b" the line
        // "a=b=/x.db" loses 4 and still yields "/x.db".
        files.append({name, FDatabases.at(i).mid(name.size() + 1)});
    }
    return files;
}

void TDLSQLiteDatabase::GetDatabaseNames(QStringList &List) const
{
    List.clear();
    if (!GetConnected())
        return;
    List = FDatabaseNames;
}

bool TDLSQLiteDatabase::GetDatabaseReadOnly(const QString &Database)
{
    // False does not prove that the schema can be written: it is also the answer without an open
    // handle and for a schema that is not attached.
    TSQLiteDB db = FDB.load();
    if (!db)
        return false;
    // -1 for a schema that is not attached.
    return FSQLite3Driver->sqlite3_db_readonly(db, Database.toUtf8().constData()) == 1;
}

// --- Lists of one schema and of all ----------------------------------------------------

void TDLSQLiteDatabase::AppendSchemaNames(const QString &DatabaseName, const QString &Type,
                                          bool WithoutSystemNames, bool Qualify,
                                          QStringList &Names)
{
    // Both values go in with one arg call, which replaces the markers in a single pass; chained
    // calls would take a "%2" inside a schema's name for a marker. Without wildcards, "like" is
    // here an equality test that ignores case.
    QString sql = QStringLiteral("select name from %1 where [type] like '%2' ")
                      .arg(SchemaTableOf(Data::SchemaOrMain(DatabaseName)), Type);
    if (WithoutSystemNames)
        sql += WithoutSystemNamesClause;
    QStringList raw;
    ReadColumnValues(sql, raw, 0);
    for (const QString &name : std::as_const(raw))
        Names.append(QualifiedListName(DatabaseName, name, Qualify));
}

// Appends the tables of one schema to the list without clearing it. The kind of each table comes
// from one list of shadow tables when that list is authoritative, else from tests of the single
// table. Virtual and shadow tables are marked, which moves them behind the ordinary ones.
void TDLSQLiteDatabase::GetTableNames(const QString &DatabaseName, TMarkedNames &TableNames,
                                      bool SystemTables, bool ShadowTables,
                                      bool QualifyTableNames)
{
    CheckConnected();
    const QString schema = Data::SchemaOrMain(DatabaseName);
    const QString schemaTable = SchemaTableOf(schema);

    QStringList shadowList;
    const bool authoritative = GetShadowTableNames(DatabaseName, shadowList);
    QSet<QString> shadowNames;
    // A QSet compares with case, so names are folded both when they go in and when they are looked
    // up.
    for (const QString &name : std::as_const(shadowList))
        shadowNames.insert(FoldedName(name));

    // The stored SQL comes along: every name is tested for its kind, which reads it.
    QString sql = QStringLiteral("select name, sql from %1 where [type] like 'table' ").arg(schemaTable);
    if (SystemTables) {
        if (!Data::SameIdentifier(schema, SchemaTemp)) {
            // The schema tables have no row in themselves, so the query cannot return them. They
            // go straight into the result and therefore stand ahead of the sorted names.
            TableNames.append({QStringLiteral("sqlite_master"), false});
            TableNames.append({QStringLiteral("sqlite_temp_master"), false});
        }
    } else {
        sql += WithoutSystemNamesClause;
    }
    const std::shared_ptr<Data::IRecordSet> tables = GetRecordSet(sql);

    // Collected apart from the result, so that the sort touches this schema's tables only and
    // whatever the caller's list already holds keeps its place.
    TMarkedNames names;
    names.reserve(tables->RecordCount());
    for (const QStringList &row : tables->Recs()) {
        const QString &name = row.at(0);
        // The kind tests always get the name with its schema: an unqualified name of
        // another schema than main would be looked up in main.
        const QString tested = Data::QuoteRawQualifiedNameIfNeeded(DatabaseName, name);
        // The key has no owner and the same spelling that the kind tests receive, so GetObjectDDL
        // finds the SQL here and runs no query per table. Another spelling of the name would miss
        // this entry. An older entry under the key is replaced by what was just read.
        FDDLCache.insert(DDLCacheKey(QString(), tested), row.at(1));
        const bool shadow = authoritative
                                ? shadowNames.contains(FoldedName(name))
                                : IsFtsShadowTable(tested) || IsRtreeShadowTable(tested);
        // Unwanted shadow tables leave before the virtual table test, which they do not need.
        if (shadow && !ShadowTables)
            continue;
        names.append({QualifiedListName(DatabaseName, name, QualifyTableNames),
                      shadow || IsVirtualTable(tested)});
    }
    SortSpecialLast(names);
    TableNames.append(names);
}

void TDLSQLiteDatabase::GetTableNames(TMarkedNames &List, bool SystemTables)
{
    // The loop runs over a copy, so it stays valid even if the member is refilled while the
    // queries run. Schemas follow in the order of the list, each sorted by itself; shadow tables
    // are left out.
    const QStringList schemas = FDatabaseNames;
    for (const QString &schema : schemas)
        GetTableNames(schema, List, SystemTables, false, true);
}

void TDLSQLiteDatabase::GetViewNames(const QString &DatabaseName, QStringList &ViewNames,
                                     bool QualifyViewNames)
{
    // Sorted in a list of its own and then appended, so that entries the caller already had are
    // not mixed in. No filter for system names applies to views.
    QStringList names;
    AppendSchemaNames(DatabaseName, QStringLiteral("view"), false, QualifyViewNames, names);
    SortDequoted(names);
    ViewNames.append(names);
}

void TDLSQLiteDatabase::GetViewNames(QStringList &List)
{
    const QStringList schemas = FDatabaseNames;
    for (const QString &schema : schemas)
        GetViewNames(schema, List, true);
}

void TDLSQLiteDatabase::GetIndexNames(const QString &DatabaseName, QStringList &IndexNames,
                                      bool SystemIndexes, bool QualifyIndexNames)
{
    QStringList raw;
    AppendSchemaNames(DatabaseName, QStringLiteral("index"), !SystemIndexes, QualifyIndexNames,
                      raw);
    TMarkedNames names;
    // No index is marked, so the shared sort comes down to the plain order by locale.
    for (const QString &name : std::as_const(raw))
        names.append({name, false});
    SortSpecialLast(names);
    for (const TMarkedName &name : std::as_const(names))
        IndexNames.append(name.Name);
}

void TDLSQLiteDatabase::GetIndexNames(QStringList &List, bool SystemIndexes)
{
    const QStringList schemas = FDatabaseNames;
    for (const QString &schema : schemas)
        GetIndexNames(schema, List, SystemIndexes, true);
}

void TDLSQLiteDatabase::GetTriggerNames(const QString &DatabaseName, QStringList &TriggerNames,
                                        bool QualifyTriggerNames)
{
    QStringList names;
    AppendSchemaNames(DatabaseName, QStringLiteral("trigger"), false, QualifyTriggerNames, names);
    SortDequoted(names);
    TriggerNames.append(names);
}

void TDLSQLiteDatabase::GetTriggerNames(QStringList &List)
{
    const QStringList schemas = FDatabaseNames;
    for (const QString &schema : schemas)
        GetTriggerNames(schema, List, true);
}

// --- Lists of one table ----------------------------------------------------------------

void TDLSQLiteDatabase::GetIndexNames(const QString &TableName, QStringList &IndexNames)
{
    CheckConnected();
    const TSchemaObjectName table(TableName);
    // For a schema that is not attached the query would fail on its unknown schema table; the list
    // is left as it was instead.
    if (!SchemaExists(table.Schema))
        return;
    const QString lookup
        = QStringLiteral("select name from %1 where tbl_name = %2 collate nocase and [type] like 'index'");
    const QString literal = System::QuotedStr(table.Name);
    QStringList names = SchemaAnswer(lookup.arg(SchemaTableOf(table.Schema), literal));
    // An index is stored in the schema of its table. A bare name was resolved to main, so when
    // nothing is found there the table may be a temporary one, whose indexes are listed in temp.
    if (names.isEmpty() && !table.HasSchema())
        names = SchemaAnswer(lookup.arg(TempSchemaTable, literal));
    IndexNames.append(names);
}

void TDLSQLiteDatabase::GetTriggerNames(const QString &TableName, QStringList &TriggerNames)
{
    CheckConnected();
    const TSchemaObjectName table(TableName);
    // Temporary triggers have a list of their own.
    if (Data::SameIdentifier(table.Schema, SchemaTemp) || !SchemaExists(table.Schema))
        return;
    // A bare table name is searched in main alone, with no second look in temp: temporary triggers
    // come from GetTemporaryTriggerNames.
    TriggerNames.append(SchemaAnswer(
        QStringLiteral("select name from %1 where tbl_name = %2 collate nocase and [type] like 'trigger'")
            .arg(SchemaTableOf(table.Schema), System::QuotedStr(table.Name))));
}

// A temporary trigger may watch a table of any schema; only its statement tells which.
void TDLSQLiteDatabase::GetTemporaryTriggerNames(const QString &TableName,
                                                 QStringList &TriggerNames)
{
    CheckConnected();
    const TSchemaObjectName table(TableName);
    const QString literal = System::QuotedStr(table.Name);
    const QString list
        = QStringLiteral("select name from sqlite_temp_master where tbl_name = %1 collate nocase "
                         "and [type] like 'trigger'")
              .arg(literal);
    if (Data::SameIdentifier(table.Schema, SchemaTemp)) {
        ReadColumnValues(list, TriggerNames, 0);
        return;
    }
    // These match by table name only, so a trigger on "t" of main and one on "t" of an attached
    // schema are both candidates. One created "on aux.t" passes the test below when the caller
    // asks for "aux.t" and is dropped when it asks for "t", which resolves to main.
    QStringList candidates;
    ReadColumnValues(list, candidates, 0);
    for (const QString &trigger : std::as_const(candidates)) {
        const QString sql = GetStringValue(
            QStringLiteral("select sql from sqlite_temp_master where name = %1 collate nocase "
                           "and [type] like 'trigger'")
                .arg(System::QuotedStr(trigger)));
        const std::unique_ptr<TSQLStmt> statement = ParseStatementOrRaise(sql);
        const auto *create = dynamic_cast<const TCreateTriggerStmt *>(statement.get());
        if (!create)
            continue;
        // The schema written on the table, else the one written on the trigger.
        const QString tableSchema = create->TableDatabaseName().isEmpty()
                                        ? create->DatabaseName()
                                        : create->TableDatabaseName();
        if (Data::SameIdentifier(tableSchema, table.Schema))
            TriggerNames.append(trigger);
    }
}

// --- Stored SQL ------------------------------------------------------------------------

QString TDLSQLiteDatabase::GetTriggerDDL(const QString &OwnerName, const QString &ObjectName,
                                         bool IsTemporary)
{
    CheckConnected();
    const TSchemaObjectName deciding(OwnerName.isEmpty() ? ObjectName : OwnerName);
    const TSchemaObjectName object(ObjectName);
    const QString lookup
        = QStringLiteral("select SQL from %1 where name = %2 collate nocase and [type] like 'trigger'");
    const QString literal = System::QuotedStr(object.Name);
    const bool inTemp = IsTemporary || Data::SameIdentifier(deciding.Schema, SchemaTemp);
    const QString sql = GetStringValue(
        lookup.arg(inTemp ? TempSchemaTable : SchemaTableOf(deciding.Schema), literal));
    // The second lookup, in temp, is left to a bare name that main did not know. It is pointless
    // once temp has been asked, and wrong when the caller named the schema.
    if (!sql.isEmpty() || deciding.HasSchema() || inTemp)
        return sql;
    return GetStringValue(lookup.arg(TempSchemaTable, literal));
}

QString TDLSQLiteDatabase::GetObjectDDL(const QString &OwnerName, const QString &ObjectName)
{
    CheckConnected();
    const TSchemaObjectName deciding(OwnerName.isEmpty() ? ObjectName : OwnerName);
    const QString key = DDLCacheKey(OwnerName, ObjectName);
    const auto cached = FDDLCache.constFind(key);
    // Tests for the entry, not for its text: an empty string is a kept answer too, for an object
    // without stored SQL or one that was not found. Such an answer stays until the entry is
    // replaced or the cache is cleared, even if the object is created meanwhile.
    if (cached != FDDLCache.cend())
        return *cached;

    const QString lookup = QStringLiteral("select SQL from %1 where name = %2 collate nocase");
    // Only the name part is searched for. A schema written on the object has no say when an owner
    // is given, as the owner has already decided the schema.
    const QString literal = System::QuotedStr(TSchemaObjectName(ObjectName).Name);
    QString sql = GetStringValue(lookup.arg(SchemaTableOf(deciding.Schema), literal));
    if (sql.isEmpty() && !deciding.HasSchema())
        sql = GetStringValue(lookup.arg(TempSchemaTable, literal));
    FDDLCache.insert(key, sql);
    return sql;
}

// --- Lookups by name -------------------------------------------------------------------

bool TDLSQLiteDatabase::TableExists(const QString &TableName)
{
    // Without a connection the answer is a plain false, while ObjectExists insists on a connection
    // through CheckConnected.
    if (!GetConnected())
        return false;
    const TSchemaObjectName table(TableName);
    // The schema tables are not listed in themselves.
    if (Data::SameIdentifier(table.Schema, SchemaMain)
        && (Data::SameIdentifier(TableName, QStringLiteral("sqlite_master"))
            || Data::SameIdentifier(TableName, TempSchemaTable)))
        return true;
    if (TableName.isEmpty() || !SchemaExists(table.Schema))
        return false;
    const QString lookup = QStringLiteral(
        "select name from %1 where [type] like 'table' and name = %2 collate nocase ");
    const QString literal = System::QuotedStr(table.Name);
    if (!SchemaAnswer(lookup.arg(SchemaTableOf(table.Schema), literal)).isEmpty())
        return true;
    // A bare name may also mean a temporary table, which is listed in temp and not in main.
    return !table.HasSchema()
           && !SchemaAnswer(QStringLiteral("select name from sqlite_temp_master where [type] like "
                                           "'table' and name = %1 collate nocase")
                                .arg(literal))
                   .isEmpty();
}

bool TDLSQLiteDatabase::ViewExists(const QString &ViewName)
{
    if (!GetConnected())
        return false;
    const TSchemaObjectName view(ViewName);
    if (!SchemaExists(view.Schema))
        return false;
    const QString lookup = QStringLiteral(
        "select name from %1 where [type] like 'view' and name = %2 collate nocase ");
    const QString literal = System::QuotedStr(view.Name);
    if (!SchemaAnswer(lookup.arg(SchemaTableOf(view.Schema), literal)).isEmpty())
        return true;
    return !view.HasSchema() && !SchemaAnswer(lookup.arg(TempSchemaTable, literal)).isEmpty();
}

bool TDLSQLiteDatabase::ObjectExists(const QString &ObjectName)
{
    CheckConnected();
    const TSchemaObjectName object(ObjectName);
    const QString lookup = QStringLiteral("select count(*) from %1 where name = %2 collate nocase");
    const QString literal = System::QuotedStr(object.Name);
    // count(*) yields a row even when nothing matches, so the number decides and not whether there
    // is an answer; an absent value converts to 0. The type is not tested: an index or trigger of
    // the name counts as well.
    if (SchemaAnswer(lookup.arg(SchemaTableOf(object.Schema), literal)).value(0).toLongLong() > 0)
        return true;
    return !object.HasSchema() && SchemaAnswer(lookup.arg(TempSchemaTable, literal)).value(0).toLongLong() > 0;
}

bool TDLSQLiteDatabase::IsTemporaryTable(const QString &TableName)
{
    // Goes by the written schema alone and asks nothing: "temp.t" is temporary, a bare "t" is not,
    // even when temp holds a table of that name.
    return Data::SameIdentifier(TSchemaObjectName(TableName).GivenSchema, SchemaTemp);
}

bool TDLSQLiteDatabase::IsTemporaryView(const QString &ViewName)
{
    return IsTemporaryTable(ViewName);
}

// The name is compared as SQLite compares text by default, with case.
bool TDLSQLiteDatabase::IsTempTrigger(const QString &TriggerName)
{
    return CountSQLRows(QStringLiteral("select name from sqlite_temp_master where [type] like "
                                       "'trigger' and name = %1")
                            .arg(System::QuotedStr(TriggerName)))
           > 0;
}

bool TDLSQLiteDatabase::IsSystemTable(const QString &TableName)
{
    // Tests the first seven characters, the length of "sqlite_", so "SQLITE_stat1" passes in any
    // case. The name has to come without its schema: "main.sqlite_stat1" begins with "main.sq" and
    // fails.
    return TableName.left(7).toLower() == QLatin1StringView("sqlite_");
}

// Only tables are tested, not views or indexes of the name.
QString TDLSQLiteDatabase::GetUniqueTableName(const QString &DatabaseName, const QString &Prefix)
{
    // Counts up from 1 to the first free number: with "Copy1" and "Copy2" taken, the prefix "Copy"
    // gives "Copy3". The result carries neither schema nor quotes, and nothing reserves it, so it
    // is free only until someone creates a table of that name.
    for (int n = 1;; ++n) {
        const QString name = Prefix + QString::number(n);
        if (!TableExists(Data::QuoteRawQualifiedName(DatabaseName, name)))
            return name;
    }
}

// --- Drops -----------------------------------------------------------------------------

void TDLSQLiteDatabase::DropTable(const QString &TableName)
{
    Execute(QStringLiteral("drop table ") + Data::RequoteQualifiedName(TableName));
}

void TDLSQLiteDatabase::DropView(const QString &ViewName)
{
    Execute(QStringLiteral("drop view ") + Data::RequoteQualifiedName(ViewName));
}

} // namespace Jorv::SQLite3
