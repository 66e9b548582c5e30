#include "Data/QuoteTools.h"
#include "Data/RecordSet.h"
#include "Data/SQLite3/Database.h"
#include "System/Platform/TextRoutines.h"

namespace Jorv::SQLite3 {

// The catalogue is what the database properties page lists and the tools read by name;
// the connection reads its own change state through it too. Entries are built once per
// connection and do not depend on the library loaded: a pragma the library lacks just
// answers nothing.

// --- One pragma ------------------------------------------------------------------------

TSQLitePragmaOption::TSQLitePragmaOption(TSQLitePragmaOptions *Owner, const QString &Name,
                                         TPragmaFlags Flags, TPragmaType PragmaType,
                                         TPragmaCategory PragmaCategory, const QStringList &Values)
    : FOwner(Owner)
    , FName(Name)
    , FPragmaType(PragmaType)
    , FValues(Values)
    , FFlags(Flags)
    , FPragmaCategory(PragmaCategory)
{
    // The order matters: ValueName uses the answer as an index, so 0 must be "off" and 1 "on".
    if (FValues.isEmpty() && FPragmaType == ptBoolean)
        FValues = {QStringLiteral("off"), QStringLiteral("on")};
}

// Schema names arrive as SQLite stores them (from the database list, or split from a
// qualified name), so they are always quoted: an attached schema may really be called
// "[x]", and quoting that as SQL would ask the schema x.
QString TSQLitePragmaOption::QualifiedName(const QString &Database) const
{
    if (Database.isEmpty())
        return FName;
    return Data::QuoteIdentifierAlways(Database) + u'.' + FName;
}

// A code becomes its name; an answer that already is a name (journal modes, "4096"
// among the page sizes) or a code without one stays as SQLite gave it.
QString TSQLitePragmaOption::ValueName(const QString &Answer) const
{
    if (FValues.isEmpty())
        return Answer;
    // Names are tried before codes, so a page size answered as "4096" is recognised as it stands
    // and not used as an index.
    for (const QString &name : FValues) {
        if (System::CompareText(name, Answer) == 0)
            return Answer;
    }
    bool ok = false;
    const int code = Answer.toInt(&ok);
    // With auto_vacuum's three names, "2" becomes "incremental"; a "3" from synchronous lies past
    // its list and stays "3". An empty answer fails toInt and is returned as it is.
    if (ok && code >= 0 && code < FValues.size())
        return FValues.at(code);
    return Answer;
}

QString TSQLitePragmaOption::GetValue(const QString &Database) const
{
    TDLSQLiteDatabase &db = *FOwner->Database();
    // Lists skip ValueName: each row becomes one quoted item, so a comma inside a name cannot be
    // taken for the separator.
    if (FPragmaType == ptList) {
        QStringList items;
        if (System::CompareText(FName, QStringLiteral("collation_list")) == 0)
            db.GetCollationNames(Database, items);
        else
            db.ReadColumnValues(QStringLiteral("pragma ") + QualifiedName(Database), items, 0);
        for (QString &item : items)
            item = Data::QuoteIdentifierAlways(item);
        return items.join(QStringLiteral(", "));
    }
    // SQLite cannot read case_sensitive_like back; how LIKE compares tells it.
    const QString sql = System::CompareText(FName, QStringLiteral("case_sensitive_like")) == 0
                            ? QStringLiteral("select 'a' not like 'A';")
                            : QStringLiteral("pragma ") + QualifiedName(Database);
    // For case_sensitive_like the query gives 1 when 'a' and 'A' are told apart, which ValueName
    // turns into "on", and 0 otherwise, which becomes "off".
    return ValueName(db.GetStringValue(sql));
}

// Names pass as they are (SQLite takes "wal" or "full" itself); the double quotes make
// any value one token.
void TSQLitePragmaOption::SetValue(const QString &Database, const QString &Value) const
{
    // Both texts go into one arg call, so a "%2" inside a schema name is not replaced by the
    // value. Quotes in the value are doubled to keep it a single token.
    FOwner->Database()->Execute(QStringLiteral("pragma %1 = \"%2\"")
                                    .arg(QualifiedName(Database),
                                         QString(Value).replace(u'"', QStringLiteral("\"\""))));
}

// --- The catalogue ---------------------------------------------------------------------

TSQLitePragmaOptions::TSQLitePragmaOptions(TDLSQLiteDatabase *Database)
    : FDatabase(Database)
{
    const TPragmaFlags rw = pfRead | pfWrite;
    const TPragmaFlags r = pfRead;
    AddPragma(QStringLiteral("analysis_limit"), rw, ptInteger, pcLibrary);
    AddPragma(QStringLiteral("application_id"), rw, ptInteger, pcDatabase);
    AddPragma(QStringLiteral("auto_vacuum"), rw, ptEnum, pcDatabase,
              {QStringLiteral("none"), QStringLiteral("full"), QStringLiteral("incremental")});
    AddPragma(QStringLiteral("automatic_index"), rw, ptBoolean, pcLibrary);
    AddPragma(QStringLiteral("busy_timeout"), rw, ptInteger, pcLibrary);
    AddPragma(QStringLiteral("cache_size"), rw, ptInteger, pcDatabase);
    AddPragma(QStringLiteral("cache_spill"), rw, ptInteger, pcLibrary);
    AddPragma(QStringLiteral("case_sensitive_like"), rw, ptBoolean, pcLibrary);
    AddPragma(QStringLiteral("cell_size_check"), rw, ptBoolean, pcLibrary);
    AddPragma(QStringLiteral("checkpoint_fullfsync"), rw, ptBoolean, pcLibrary);
    AddPragma(QStringLiteral("collation_list"), r, ptList, pcDatabase);
    AddPragma(QStringLiteral("compile_options"), r, ptList, pcLibrary);
    AddPragma(QStringLiteral("data_version"), r, ptInteger, pcLibrary);
    AddPragma(QStringLiteral("defer_foreign_keys"), rw, ptBoolean, pcLibrary);
    AddPragma(QStringLiteral("encoding"), rw, ptEnum, pcDatabase,
              {QStringLiteral("UTF-8"), QStringLiteral("UTF-16"), QStringLiteral("UTF-16le"),
               QStringLiteral("UTF-16be")});
    AddPragma(QStringLiteral("foreign_keys"), rw, ptBoolean, pcLibrary);
    AddPragma(QStringLiteral("freelist_count"), r, ptInteger, pcDatabase);
    AddPragma(QStringLiteral("fullfsync"), rw, ptBoolean, pcLibrary);
    AddPragma(QStringLiteral("hard_heap_limit"), rw, ptInteger, pcLibrary);
    AddPragma(QStringLiteral("ignore_check_constraints"), rw, ptBoolean, pcLibrary);
    // SQLite answers this one by name, so here the order only affects how the choices are listed.
    AddPragma(QStringLiteral("journal_mode"), rw, ptEnum, pcDatabase,
              {QStringLiteral("delete"), QStringLiteral("truncate"), QStringLiteral("persist"),
               QStringLiteral("memory"), QStringLiteral("wal"), QStringLiteral("off")});
    AddPragma(QStringLiteral("journal_size_limit"), rw, ptInteger, pcDatabase);
    AddPragma(QStringLiteral("legacy_alter_table"), rw, ptBoolean, pcLibrary);
    AddPragma(QStringLiteral("locking_mode"), rw, ptEnum, pcLibrary,
              {QStringLiteral("normal"), QStringLiteral("exclusive")});
    AddPragma(QStringLiteral("max_page_count"), rw, ptInteger, pcDatabase);
    AddPragma(QStringLiteral("mmap_size"), rw, ptInteger, pcDatabase);
    AddPragma(QStringLiteral("page_count"), r, ptInteger, pcDatabase);
    // The sizes offered for choice, not codes: SQLite answers the size itself.
    AddPragma(QStringLiteral("page_size"), rw, ptInteger, pcDatabase,
              {QStringLiteral("512"), QStringLiteral("1024"), QStringLiteral("2048"),
               QStringLiteral("4096"), QStringLiteral("8192"), QStringLiteral("16384"),
               QStringLiteral("32768"), QStringLiteral("65536")});
    AddPragma(QStringLiteral("query_only"), rw, ptBoolean, pcLibrary);
    AddPragma(QStringLiteral("read_uncommitted"), rw, ptBoolean, pcLibrary);
    AddPragma(QStringLiteral("recursive_triggers"), rw, ptBoolean, pcLibrary);
    AddPragma(QStringLiteral("reverse_unordered_selects"), rw, ptBoolean, pcLibrary);
    AddPragma(QStringLiteral("schema_version"), rw, ptInteger, pcDatabase);
    AddPragma(QStringLiteral("secure_delete"), rw, ptEnum, pcLibrary,
              {QStringLiteral("off"), QStringLiteral("on"), QStringLiteral("fast")});
    AddPragma(QStringLiteral("soft_heap_limit"), rw, ptInteger, pcLibrary);
    // The codes 0, 1 and 2 in order; a higher level has no name here and is shown as its number.
    AddPragma(QStringLiteral("synchronous"), rw, ptEnum, pcLibrary,
              {QStringLiteral("off"), QStringLiteral("normal"), QStringLiteral("full")});
    AddPragma(QStringLiteral("temp_store"), rw, ptEnum, pcLibrary,
              {QStringLiteral("default"), QStringLiteral("file"), QStringLiteral("memory")});
    AddPragma(QStringLiteral("threads"), rw, ptInteger, pcLibrary);
    AddPragma(QStringLiteral("trusted_schema"), rw, ptBoolean, pcLibrary);
    AddPragma(QStringLiteral("user_version"), rw, ptInteger, pcDatabase);
    AddPragma(QStringLiteral("wal_autocheckpoint"), rw, ptInteger, pcLibrary);
    AddPragma(QStringLiteral("writable_schema"), rw, ptBoolean, pcDatabase);
}

// The catalogue owns the option, and the option keeps a plain pointer back to the catalogue, so it
// must not outlive it.
void TSQLitePragmaOptions::AddPragma(const QString &Name, TPragmaFlags Flags,
                                     TPragmaType PragmaType, TPragmaCategory PragmaCategory,
                                     const QStringList &Values)
{
    FItems.push_back(
        std::make_unique<TSQLitePragmaOption>(this, Name, Flags, PragmaType, PragmaCategory, Values));
}

void TSQLitePragmaOptions::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw System::EListError::IndexOutOfBounds(Index);
}

// The pointer stays owned by the catalogue and is valid until SetItems replaces that entry or the
// catalogue is destroyed.
TSQLitePragmaOption *TSQLitePragmaOptions::Items(int Index) const
{
    CheckIndex(Index);
    return FItems[size_t(Index)].get();
}

// Destroys the previous entry, leaving pointers obtained from Items or ByName dangling. Value must
// not be null, because ByName dereferences the entries it walks through.
void TSQLitePragmaOptions::SetItems(int Index, std::unique_ptr<TSQLitePragmaOption> Value)
{
    CheckIndex(Index);
    FItems[size_t(Index)] = std::move(Value);
}

// A linear search that returns the first match, or null for a name not in the catalogue; callers
// that take arbitrary names have to check.
TSQLitePragmaOption *TSQLitePragmaOptions::ByName(const QString &Name) const
{
    for (const auto &item : FItems) {
        if (System::CompareText(item->Name(), Name) == 0)
            return item.get();
    }
    return nullptr;
}

// --- What the connection reads through it ----------------------------------------------

namespace {

// A page pragma of main; 0 whenever it cannot be read.
int PragmasMainPageNumber(TDLSQLiteDatabase &Database, const QString &SQL)
{
    if (!Database.GetConnected())
        return 0;
    try {
        const std::shared_ptr<Data::IRecordSet> answer = Database.GetRecordSet(SQL);
        // GetValue(0, 0) needs at least one row and one column, so an empty answer leaves here.
        if (answer->RecordCount() == 0 || answer->Names().isEmpty())
            return 0;
        bool ok = false;
        // A number too large for int fails the conversion and gives 0, the same as an unreadable
        // one.
        const int value = answer->GetValue(0, 0).toInt(&ok);
        return ok ? value : 0;
    } catch (const std::exception &) {
        return 0;
    }
}

} // namespace

int TDLSQLiteDatabase::PageCount()
{
    return PragmasMainPageNumber(*this, QStringLiteral("pragma [main].page_count"));
}

// Multiply by PageCount() in 64 bits to get a size in bytes: 4096 times 1000000 is 4096000000,
// which overflows int.
int TDLSQLiteDatabase::PageSize()
{
    return PragmasMainPageNumber(*this, QStringLiteral("pragma [main].page_size"));
}

// Joins one version per schema in the order of FDatabaseNames, for example "5,12". Comparing two
// results shows a schema change in any listed database, and also a database added to or removed
// from the list. The entry is used without a null check, so "schema_version" must stay in the
// catalogue.
QString TDLSQLiteDatabase::ReadSchemaVersions()
{
    const TSQLitePragmaOption *entry = PragmaByName(QStringLiteral("schema_version"));
    QStringList versions;
    for (const QString &schema : std::as_const(FDatabaseNames))
        versions.append(entry->GetValue(schema));
    return versions.join(u',');
}

// Built like ReadSchemaVersions, but from data_version, which SQLite changes when another
// connection commits and not for this connection's own commits. Compare only results taken on the
// same connection, as the numbers mean nothing across connections.
QString TDLSQLiteDatabase::GetDataVersion()
{
    const TSQLitePragmaOption *entry = PragmaByName(QStringLiteral("data_version"));
    QStringList versions;
    for (const QString &schema : std::as_const(FDatabaseNames))
        versions.append(entry->GetValue(schema));
    return versions.join(u',');
}

} // namespace Jorv::SQLite3
