#include "Data/SQLite3/DDLCache.h"

#include "Binding/UI/Progress.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/DriverCodes.h"
#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/ParserTools.h"
#include "Data/SQLite3/SQLClassesSchemaObjects.h"
#include "System/Logging.h"
#include "System/Platform/Exception.h"
#include "System/Platform/TextRoutines.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <QCoreApplication>

// The cache reads the schema tables itself, on the connection's handle, rather than
// through the connection's statements: the schema model refreshes from inside the
// connection's change event, and a statement of the connection would run the change
// check again and reset the statements of open datasets.
//
// Names are kept in the form SQL needs (bare where SQLite reads them bare) and made
// from the raw names SQLite stores with QuoteRawIdentifierIfNeeded, never with a
// routine that dequotes first: a table really called [t] must stay apart from t, or
// the two would share one key.
//
// Everything of one snapshot is kept in the schema table's row order, so that lists,
// and the order of a table's indexes and triggers, follow the order SQLite created
// them in, and a comparison of two snapshots of an unchanged schema finds them equal.

namespace Jorv::SQLite3 {

namespace {

const QString DDLTable = QStringLiteral("table");
const QString DDLView = QStringLiteral("view");
const QString DDLIndex = QStringLiteral("index");
const QString DDLTrigger = QStringLiteral("trigger");
const QString DDLMain = QStringLiteral("main");
const QString DDLTemp = QStringLiteral("temp");
const QString DDLMaster = QStringLiteral("sqlite_master");
const QString DDLTempMaster = QStringLiteral("sqlite_temp_master");
// Translated when shown, not when the program starts: the translator is not installed yet.
QString DDLReading()
{
    return QCoreApplication::translate("Stelvane", "Reading metadata objects");
}

void ReportDDLProgress(const QString &Message, int Position, int Total)
{
    UI::GetProgressService()->DoProgress(Message, Position, Total);
}

QString DDLKey(const QString &ItemType, const QString &ItemName)
{
    return System::LowerCase(ItemType + u'|' + ItemName);
}

QString DDLSchemaKey(const QString &DatabaseName)
{
    return System::LowerCase(Data::SchemaOrMain(Data::DequoteIdentifier(DatabaseName)));
}

// Valid until the statement steps again.
QStringView DDLColumnView(const TSQLite3Driver &Driver, sqlite3_stmt *Statement, int Column)
{
    // The length is asked after the text: asking for the text may convert it.
    const void *text = Driver.sqlite3_column_text16(Statement, Column);
    if (!text)
        return {};
    return QStringView(static_cast<const char16_t *>(text),
                       Driver.sqlite3_column_bytes16(Statement, Column) / 2);
}

QString DDLColumnString(QStringView Column)
{
    return Column.isNull() ? QString() : Column.toString();
}

// One row of a schema table as SQLite stores it.
struct TDDLRow
{
    QStringView Name;
    QStringView ItemType;
    QStringView TableName;
    QStringView SQL;
};

bool IsDDLRowOf(const TDDLRow &Row, QStringView RawName, QStringView ItemType,
                QStringView RawTableName, QStringView SQL)
{
    return Row.SQL == SQL && Row.Name == RawName && Row.ItemType == ItemType
           && Row.TableName == RawTableName;
}

struct TDDLStatement
{
    const TSQLite3Driver &Driver;
    sqlite3_stmt *Handle = nullptr;
    ~TDDLStatement()
    {
        if (Handle)
            Driver.sqlite3_finalize(Handle);
    }
};

// The stored text SQLite would give its own schema table, which has no row.
QString DDLSchemaTableSQL(const QString &SchemaTable)
{
    return QStringLiteral("CREATE TABLE ") + SchemaTable
           + QStringLiteral("(\r\n    type TEXT,\r\n    name TEXT,\r\n    tbl_name TEXT,\r\n"
                            "    rootpage INTEGER,\r\n    sql TEXT)");
}

struct TDDLShadowSuffix
{
    const char16_t *Suffix;
    std::array<const char16_t *, 3> Modules; // unused slots null
};

const std::array<TDDLShadowSuffix, 8> DDLFtsShadowSuffixes{{
    {u"_content", {u"fts3", u"fts4", u"fts5"}},
    {u"_segdir", {u"fts3", u"fts4", nullptr}},
    {u"_segments", {u"fts3", u"fts4", nullptr}},
    {u"_stat", {u"fts4", nullptr, nullptr}},
    {u"_docsize", {u"fts4", u"fts5", nullptr}},
    {u"_config", {u"fts5", nullptr, nullptr}},
    {u"_data", {u"fts5", nullptr, nullptr}},
    {u"_idx", {u"fts5", nullptr, nullptr}},
}};

const TDDLShadowSuffix DDLRtreeShadowSuffixes[] = {
    {u"_node", {u"rtree", u"rtree_i32", nullptr}},
    {u"_rowid", {u"rtree", u"rtree_i32", nullptr}},
    {u"_parent", {u"rtree", u"rtree_i32", nullptr}},
};

bool IsDDLModuleOf(const QString &Module, const TDDLShadowSuffix &Suffix)
{
    for (const char16_t *candidate : Suffix.Modules) {
        if (candidate && Data::SameIdentifier(Module, QString::fromUtf16(candidate)))
            return true;
    }
    return false;
}

} // namespace

// --- TDDLItem ----------------------------------------------------------------------------

TDDLItem::TDDLItem(TDatabaseDDL *Schema, const QString &Name, const QString &ItemType,
                   const QString &TableName, const QString &SQL)
    : FSchema(Schema),
      FDatabaseName(Schema ? Schema->DatabaseName() : QString()),
      FName(Name),
      FItemType(ItemType),
      FTableName(TableName),
      FSQL(SQL),
      FRawName(Name),
      FRawTableName(TableName)
{
}

bool TDDLItem::IsTable() const
{
    return FItemType == DDLTable;
}

bool TDDLItem::IsView() const
{
    return FItemType == DDLView;
}

bool TDDLItem::IsIndex() const
{
    return FItemType == DDLIndex;
}

bool TDDLItem::IsTrigger() const
{
    return FItemType == DDLTrigger;
}

bool TDDLItem::Equals(const TDDLItem &Source) const
{
    if (this == &Source)
        return true;
    // A row carried over shares its text with the item it came from.
    const bool sameText = FSQL.constData() == Source.FSQL.constData() && FSQL.size() == Source.FSQL.size();
    if ((!sameText && FSQL != Source.FSQL) || FDatabaseName != Source.FDatabaseName
        || FIndexes.size() != Source.FIndexes.size() || FTriggers.size() != Source.FTriggers.size()
        || FIsShadow != Source.FIsShadow)
        return false;
    for (qsizetype i = 0; i < FIndexes.size(); ++i) {
        if (!FIndexes[i]->Equals(*Source.FIndexes[i]))
            return false;
    }
    for (qsizetype i = 0; i < FTriggers.size(); ++i) {
        if (!FTriggers[i]->Equals(*Source.FTriggers[i]))
            return false;
    }
    return true;
}

// --- TDatabaseDDL ------------------------------------------------------------------------

TDatabaseDDL::TDatabaseDDL(TDDLInternalCache *Cache, const QString &DatabaseName)
    : FCache(Cache), FDatabaseName(DatabaseName)
{
}

void TDatabaseDDL::Add(const QString &ItemName, std::unique_ptr<TDDLItem> Item)
{
    Item->FKey = DDLKey(Item->ItemType(), ItemName);
    AddKeyed(std::move(Item));
}

void TDatabaseDDL::AddKeyed(std::unique_ptr<TDDLItem> Item)
{
    TDDLItem *&slot = FByKey[Item->FKey];
    if (slot)
        throw System::Exception(
            QCoreApplication::translate("Stelvane", "The schema %1 lists the %2 %3 twice; run an integrity check on the "
                           "database and repair its schema.")
                .arg(FDatabaseName, Item->ItemType(), Item->Name()));
    slot = Item.get();
    Item->FPosition = qsizetype(FItems.size());
    FItems.push_back(std::move(Item));
}

bool TDatabaseDDL::TryGetValue(const QString &ItemType, const QString &ItemName,
                               TDDLItem *&Item) const
{
    Item = FByKey.value(DDLKey(ItemType, ItemName));
    return Item != nullptr;
}

TDDLItem *TDatabaseDDL::GetItem(const QString &ItemType, const QString &ItemName) const
{
    return FByKey.value(DDLKey(ItemType, ItemName));
}

void TDatabaseDDL::SetItem(const QString &ItemType, const QString &ItemName,
                           std::unique_ptr<TDDLItem> Item)
{
    const QString key = DDLKey(ItemType, ItemName);
    TDDLItem *stored = Item.get();
    stored->FKey = key;
    if (TDDLItem *old = FByKey.value(key)) {
        stored->FPosition = old->FPosition;
        FItems[std::size_t(old->FPosition)] = std::move(Item);
    } else {
        stored->FPosition = qsizetype(FItems.size());
        FItems.push_back(std::move(Item));
    }
    FByKey.insert(key, stored);
}

// --- TDDLInternalCache: reading ----------------------------------------------------------

void TDDLInternalCache::Clear()
{
    FByName.clear();
    FSchemas.clear();
    FTotalObjectCount = 0;
    FQuoteChars = -1;
}

void TDDLInternalCache::TakeSchemasFrom(TDDLInternalCache &Source)
{
    Clear();
    FSchemas = std::move(Source.FSchemas);
    FByName = std::move(Source.FByName);
    FTotalObjectCount = Source.FTotalObjectCount;
    FQuoteChars = Source.FQuoteChars;
    for (const auto &schema : FSchemas)
        schema->FCache = this;
    Source.Clear();
}

void TDDLInternalCache::Refresh(TDLSQLiteDatabase *Database, const TDDLInternalCache *Previous)
{
    Clear();
    if (!Database || !Database->GetConnected())
        return;
    FQuoteChars = int(Data::GetIdentifierQuoteChars());
    // Names made with other quote characters are other names.
    if (Previous && Previous->FQuoteChars != FQuoteChars)
        Previous = nullptr;
    QStringList names;
    Database->GetDatabaseNames(names);
    for (const QString &name : std::as_const(names)) {
        auto schema = std::make_unique<TDatabaseDDL>(this, name);
        const TDatabaseDDL *previous = Previous ? Previous->FByName.value(System::LowerCase(name)) : nullptr;
        if (previous && previous->DatabaseName() != name)
            previous = nullptr;
        ReadSchemaTable(*Database, name, *schema, previous);
        FByName.insert(System::LowerCase(name), schema.get());
        FSchemas.push_back(std::move(schema));
    }
    // Only now: a temporary trigger may belong to a table of a schema read later.
    for (const auto &schema : FSchemas) {
        for (const auto &item : schema->FItems)
            Classify(*item);
    }
    for (const auto &schema : FSchemas)
        MarkShadowTables(*Database, *schema);
}

void TDDLInternalCache::AddSchemaTableItem(TDatabaseDDL &Schema, const QString &SchemaTable)
{
    ++FTotalObjectCount;
    Schema.Add(SchemaTable, std::make_unique<TDDLItem>(&Schema, SchemaTable, DDLTable, SchemaTable,
                                                       DDLSchemaTableSQL(SchemaTable)));
}

void TDDLInternalCache::ReadSchemaTable(TDLSQLiteDatabase &Database, const QString &SchemaName,
                                        TDatabaseDDL &Schema, const TDatabaseDDL *Previous)
{
    const bool temp = Data::SameIdentifier(SchemaName, DDLTemp);
    const QString schemaTable = temp ? DDLTempMaster : DDLMaster;
    AddSchemaTableItem(Schema, schemaTable);

    const QString sql
        = QStringLiteral("select name, type, tbl_name, sql from ")
          + (temp ? DDLTempMaster
                  : Data::QuoteQualifiedName(Data::QuoteRawIdentifierIfNeeded(SchemaName), DDLMaster));
    const TSQLite3Driver &driver = *Database.SQLite3Driver();
    // The synthetic item stands first in both.
    qsizetype nextPrevious = 1;
    TDDLStatement statement{driver};
    const int prepared = driver.sqlite3_prepare16_v2(Database.Handle(), sql.utf16(), -1,
                                                     &statement.Handle, nullptr);
    if (prepared != SQLiteOk || !statement.Handle) {
        // An attached file whose schema cannot be read: the schema is shown empty.
        System::TLogging::Log(QStringLiteral("schema table of %1 not read: %2")
                                  .arg(SchemaName,
                                       driver.sqlite3drv_get_error_msg(Database.Handle(), prepared)));
        return;
    }
    for (;;) {
        const int code = driver.sqlite3_step(statement.Handle);
        if (code != SQLiteRow) {
            // Half a schema would read as objects dropped; the refresh fails instead and
            // the objects already loaded stay.
            if (code != SQLiteDone)
                Database.CheckResult(code, sql);
            return;
        }
        ++FTotalObjectCount;
        ReportDDLProgress(DDLReading(), FTotalObjectCount, 0);
        const TDDLRow row{DDLColumnView(driver, statement.Handle, 0),
                          DDLColumnView(driver, statement.Handle, 1),
                          DDLColumnView(driver, statement.Handle, 2),
                          DDLColumnView(driver, statement.Handle, 3)};
        // Rows keep their order, so the row before's successor is looked at first.
        const TDDLItem *before = nullptr;
        if (Previous && nextPrevious < qsizetype(Previous->FItems.size())) {
            const TDDLItem &candidate = *Previous->FItems[std::size_t(nextPrevious)];
            if (IsDDLRowOf(row, candidate.FRawName, candidate.FItemType, candidate.FRawTableName,
                           candidate.FSQL))
                before = &candidate;
        }
        if (before) {
            Schema.AddKeyed(CarriedOver(Schema, *before));
            nextPrevious = before->FPosition + 1;
            continue;
        }
        auto item = std::make_unique<TDDLItem>(&Schema, DDLColumnString(row.Name),
                                               DDLColumnString(row.ItemType),
                                               DDLColumnString(row.TableName),
                                               DDLColumnString(row.SQL));
        item->FName = Data::QuoteRawIdentifierIfNeeded(item->FRawName);
        item->FTableName = Data::QuoteRawIdentifierIfNeeded(item->FRawTableName);
        item->FKey = DDLKey(item->FItemType, item->FName);
        if (Previous) {
            const TDDLItem *same = Previous->FByKey.value(item->FKey);
            if (same && IsDDLRowOf(row, same->FRawName, same->FItemType, same->FRawTableName, same->FSQL)) {
                Schema.AddKeyed(CarriedOver(Schema, *same));
                nextPrevious = same->FPosition + 1;
                continue;
            }
        }
        Schema.AddKeyed(std::move(item));
    }
}

std::unique_ptr<TDDLItem> TDDLInternalCache::CarriedOver(TDatabaseDDL &Schema, const TDDLItem &Source)
{
    auto item = std::make_unique<TDDLItem>(Source);
    item->FSchema = &Schema;
    item->FIndexes.clear();
    item->FTriggers.clear();
    item->FIsFtsShadow = false;
    item->FIsRtreeShadow = false;
    item->FIsShadow = false;
    return item;
}

// --- TDDLInternalCache: classification ---------------------------------------------------

void TDDLInternalCache::Classify(TDDLItem &Item)
{
    if (Item.FClassified) {
        if (Item.IsIndex())
            AttachIndex(Item);
        else if (Item.IsTrigger())
            AttachTrigger(Item);
        return;
    }
    Item.FClassified = true;
    Item.FIsVirtual = false;
    Item.FIsFtsShadow = false;
    Item.FIsRtreeShadow = false;
    Item.FIsShadow = false;
    Item.FIsSystem = false;
    Item.FModuleName.clear();
    Item.FModuleArguments.clear();
    if (Item.IsTable() || Item.IsView()) {
        Item.FFullName = Data::QuoteRawIdentifierIfNeeded(Item.FDatabaseName) + u'.' + Item.FName;
        Item.FShortName = Data::SameIdentifier(Item.FDatabaseName, DDLMain) ? Item.FName
                                                                             : Item.FFullName;
    } else {
        Item.FFullName = Item.FName;
        Item.FShortName = Item.FName;
    }
    if (Item.IsTable())
        ClassifyTable(Item);
    else if (Item.IsIndex())
        AttachIndex(Item);
    else if (Item.IsTrigger())
        AttachTrigger(Item);
}

void TDDLInternalCache::ClassifyTable(TDDLItem &Item)
{
    Item.FIsSystem = Item.FTableName.startsWith(QLatin1StringView("sqlite_"), Qt::CaseInsensitive);
    // Most tables are plain; the words are looked for before anything is parsed, and the
    // parsed command decides, since the words can stand in a name or a CHECK text.
    if (!Item.FSQL.contains(QLatin1StringView("USING"), Qt::CaseInsensitive)
        || !Item.FSQL.contains(QLatin1StringView("VIRTUAL"), Qt::CaseInsensitive))
        return;
    Item.FIsVirtual = TSQLiteParser::GetParser(Item.FSQL)->GetSQLCommand() == scCreateVirtualTable;
    if (!Item.FIsVirtual)
        return;
    // A text SQLite keeps but the parser cannot read still names a virtual table: it
    // stays one, without its module, rather than keeping the whole schema from loading.
    std::unique_ptr<TSQLStmt> statement;
    try {
        statement = ParseStatementOrRaise(Item.FSQL);
    } catch (const System::Exception &E) {
        System::TLogging::Log(QStringLiteral("module of virtual table %1 of %2 not read: %3")
                                  .arg(Item.FName, Item.FDatabaseName, E.Message()));
        return;
    }
    if (const auto *create = dynamic_cast<const TCreateVirtualTableStmt *>(statement.get())) {
        Item.FModuleName = Data::DequoteIdentifier(create->ModuleName());
        Item.FModuleArguments = System::Trim(create->Arguments().join(QStringLiteral("\r\n")));
    }
}

void TDDLInternalCache::AttachIndex(TDDLItem &Item)
{
    if (Item.FOwnerTableKey.isEmpty())
        Item.FOwnerTableKey = DDLKey(DDLTable, Item.FTableName);
    // An index of a table the schema does not hold (a damaged schema) stays unattached.
    if (TDDLItem *table = Item.FSchema->FByKey.value(Item.FOwnerTableKey))
        table->FIndexes.append(&Item);
}

void TDDLInternalCache::AttachTrigger(TDDLItem &Item)
{
    if (Item.FOwnerTableKey.isEmpty()) {
        Item.FOwnerTableKey = DDLKey(DDLTable, Item.FTableName);
        Item.FOwnerViewKey = DDLKey(DDLView, Item.FTableName);
    }
    const auto ownerIn = [&Item](const TDatabaseDDL &Schema) {
        TDDLItem *owner = Schema.FByKey.value(Item.FOwnerTableKey);
        return owner ? owner : Schema.FByKey.value(Item.FOwnerViewKey);
    };
    TDDLItem *owner = ownerIn(*Item.FSchema);
    // A temporary trigger may be on a table or view of any schema.
    if (!owner && Data::SameIdentifier(Item.FDatabaseName, DDLTemp)) {
        for (const auto &schema : FSchemas) {
            owner = ownerIn(*schema);
            if (owner)
                break;
        }
    }
    if (!owner) {
        // A temporary trigger stays behind when the database of its table is detached.
        System::TLogging::Log(QStringLiteral("trigger %1 of %2 left without its table %3")
                                  .arg(Item.FName, Item.FDatabaseName, Item.FTableName));
        return;
    }
    owner->FTriggers.append(&Item);
}

void TDDLInternalCache::MarkShadowTables(TDLSQLiteDatabase &Database, TDatabaseDDL &Schema)
{
    // SQLite counts a table as a shadow table only beside a virtual table of the same
    // schema whose module keeps it, so a schema without virtual tables has none, and
    // its table list, as long as the schema table itself, need not be read.
    if (std::none_of(Schema.FItems.cbegin(), Schema.FItems.cend(),
                     [](const std::unique_ptr<TDDLItem> &Item) { return Item->IsVirtual(); }))
        return;
    QStringList names;
    bool listed = false;
    try {
        listed = Database.GetShadowTableNames(Schema.DatabaseName(), names);
    } catch (const System::Exception &E) {
        // A schema whose tables SQLite cannot list still has names to go by.
        System::TLogging::Log(QStringLiteral("table list of %1 not read: %2")
                                  .arg(Schema.DatabaseName(), E.Message()));
        listed = false;
        names.clear();
    }
    if (!listed) {
        for (const auto &item : Schema.FItems)
            DetectShadowByName(*item);
        return;
    }
    QSet<QString> shadows;
    for (const QString &name : std::as_const(names))
        shadows.insert(System::LowerCase(name));
    for (const auto &item : Schema.FItems) {
        item->FIsShadow = item->IsTable()
                          && shadows.contains(System::LowerCase(Data::DequoteIdentifier(item->FName)));
    }
}

void TDDLInternalCache::DetectShadowByName(TDDLItem &Item)
{
    if (!Item.IsTable())
        return;
    const QString plain = Data::DequoteIdentifier(Item.FName);
    // Whether plain is a base table's name followed by one of the suffixes, the base
    // being a virtual table of the same schema made by a module that keeps that suffix.
    const auto isShadowOf = [&](const TDDLShadowSuffix &Suffix) {
        const QString suffix = QString::fromUtf16(Suffix.Suffix);
        if (plain.size() <= suffix.size()
            || !plain.endsWith(suffix, Qt::CaseInsensitive))
            return false;
        const QString base = Data::QuoteRawIdentifierIfNeeded(plain.chopped(suffix.size()));
        const TDDLItem *table = Item.FSchema->GetItem(DDLTable, base);
        return table && table->FIsVirtual && IsDDLModuleOf(table->FModuleName, Suffix);
    };
    Item.FIsFtsShadow = std::any_of(DDLFtsShadowSuffixes.begin(), DDLFtsShadowSuffixes.end(), isShadowOf);
    Item.FIsRtreeShadow = std::any_of(std::begin(DDLRtreeShadowSuffixes),
                                      std::end(DDLRtreeShadowSuffixes), isShadowOf);
    Item.FIsShadow = Item.FIsFtsShadow || Item.FIsRtreeShadow;
}

// --- TDDLInternalCache: lookups and lists ------------------------------------------------

TDatabaseDDL *TDDLInternalCache::Schema(const QString &DatabaseName) const
{
    return FByName.value(DDLSchemaKey(DatabaseName));
}

TDDLItem *TDDLInternalCache::FindItem(const QString &ItemType, const QString &DatabaseName,
                                      const QString &Name) const
{
    const TDatabaseDDL *schema = Schema(DatabaseName);
    return schema ? schema->GetItem(ItemType, Name) : nullptr;
}

TDDLItem *TDDLInternalCache::FindItem(const QString &ItemType, const QString &FullName) const
{
    QString schema;
    QString name;
    Data::SplitQualifiedName(FullName, schema, name);
    const TDatabaseDDL *found = FByName.value(System::LowerCase(Data::SchemaOrMain(schema)));
    return found ? found->GetItem(ItemType, Data::QuoteRawIdentifierIfNeeded(name)) : nullptr;
}

// The schema name as the connection gave it, which a schema really called [x] needs.
TDDLItem *TDDLInternalCache::FindItemLike(const TDDLItem &Item) const
{
    const TDatabaseDDL *schema = FByName.value(System::LowerCase(Item.DatabaseName()));
    return schema ? schema->GetItem(Item.ItemType(), Item.Name()) : nullptr;
}

TDDLItem *TDDLInternalCache::GetTableDDL(const QString &FullName) const
{
    return FindItem(DDLTable, FullName);
}

TDDLItem *TDDLInternalCache::GetTableDDL(const QString &DatabaseName, const QString &TableName) const
{
    return FindItem(DDLTable, DatabaseName, TableName);
}

TDDLItem *TDDLInternalCache::GetViewDDL(const QString &FullName) const
{
    return FindItem(DDLView, FullName);
}

TDDLItem *TDDLInternalCache::GetViewDDL(const QString &DatabaseName, const QString &ViewName) const
{
    return FindItem(DDLView, DatabaseName, ViewName);
}

void TDDLInternalCache::GetTableNames(const QString &DatabaseName, TDDLNameList &List,
                                      bool IncludeSystemTables, bool IncludeShadowTables) const
{
    const TDatabaseDDL *schema = Schema(DatabaseName);
    if (!schema)
        return;
    for (const auto &item : schema->Items()) {
        if (item->IsTable() && !item->IsVirtual() && (IncludeSystemTables || !item->IsSystem())
            && (IncludeShadowTables || !item->IsShadow()))
            List.append({item->Name(), item.get()});
    }
}

void TDDLInternalCache::GetViewNames(const QString &DatabaseName, TDDLNameList &List) const
{
    if (const TDatabaseDDL *schema = Schema(DatabaseName)) {
        for (const auto &item : schema->Items()) {
            if (item->IsView())
                List.append({item->Name(), item.get()});
        }
    }
}

void TDDLInternalCache::GetVirtualTableNames(const QString &DatabaseName, TDDLNameList &List) const
{
    if (const TDatabaseDDL *schema = Schema(DatabaseName)) {
        for (const auto &item : schema->Items()) {
            if (item->IsVirtual())
                List.append({item->Name(), item.get()});
        }
    }
}

// Virtual tables and the shadow tables of FTS tables belong to this list; the R*Tree
// shadow tables told by their names do not.
void TDDLInternalCache::GetTableNames(TDDLNameList &List, bool IncludeSystemTables) const
{
    for (const auto &schema : FSchemas) {
        for (const auto &item : schema->Items()) {
            if (item->IsTable() && (IncludeSystemTables || !item->IsSystem())
                && !item->IsRtreeShadow())
                List.append({item->ShortName(), item.get()});
        }
    }
}

void TDDLInternalCache::GetViewNames(TDDLNameList &List) const
{
    for (const auto &schema : FSchemas) {
        for (const auto &item : schema->Items()) {
            if (item->IsView())
                List.append({item->ShortName(), item.get()});
        }
    }
}

void TDDLInternalCache::GetVirtualTableNames(TDDLNameList &List) const
{
    for (const auto &schema : FSchemas) {
        for (const auto &item : schema->Items()) {
            if (item->IsVirtual())
                List.append({item->ShortName(), item.get()});
        }
    }
}

// --- TDDLItemMap -------------------------------------------------------------------------

void TDDLItemMap::Clear()
{
    FItems.clear();
    FIndexByKey.clear();
}

void TDDLItemMap::Set(const QString &ShortName, TDDLItem *Item)
{
    const QString key = System::LowerCase(ShortName);
    const auto found = FIndexByKey.constFind(key);
    if (found != FIndexByKey.constEnd()) {
        FItems[*found] = Item;
        return;
    }
    FIndexByKey.insert(key, FItems.size());
    FItems.append(Item);
}

TDDLItem *TDDLItemMap::Value(const QString &ShortName) const
{
    const auto found = FIndexByKey.constFind(System::LowerCase(ShortName));
    return found == FIndexByKey.constEnd() ? nullptr : FItems[*found];
}

bool TDDLItemMap::Contains(const QString &ShortName) const
{
    return FIndexByKey.contains(System::LowerCase(ShortName));
}

// --- TDDLCache ---------------------------------------------------------------------------

void TDDLCache::Clear()
{
    FAdded.Clear();
    FModified.Clear();
    FDeleted.Clear();
    FPrevious.Clear();
    FCurrent.Clear();
}

// When the read fails, the snapshot before goes back in place: it describes the objects
// the schema model still holds, so that the next comparison reports the change against
// them and nothing still loaded is reported as added.
void TDDLCache::Refresh(TDLSQLiteDatabase *Database)
{
    ReportDDLProgress(DDLReading(), 0, 0);
    FAdded.Clear();
    FModified.Clear();
    FDeleted.Clear();
    FPrevious.TakeSchemasFrom(FCurrent);
    try {
        FCurrent.Refresh(Database, &FPrevious);
        Compare();
    } catch (...) {
        FAdded.Clear();
        FModified.Clear();
        FDeleted.Clear();
        FCurrent.TakeSchemasFrom(FPrevious);
        throw;
    }
    ReportDDLProgress(QStringLiteral("Ready!"), 0, 0);
}

// Items are matched by their schema's name as the connection gave it and their own key.
void TDDLCache::Compare()
{
    for (const auto &schema : FCurrent.Schemas()) {
        const TDatabaseDDL *before = FPrevious.FByName.value(System::LowerCase(schema->DatabaseName()));
        for (const auto &item : schema->Items()) {
            if (!item->IsTable() && !item->IsView())
                continue;
            TDDLItem *old = before ? before->FByKey.value(item->FKey) : nullptr;
            if (!old) {
                FAdded.Set(item->ShortName(), item.get());
            } else if (!item->Equals(*old)) {
                // A virtual table that became a plain one, or the reverse, is another
                // object under the same name.
                if (item->IsVirtual() != old->IsVirtual()) {
                    FDeleted.Set(old->ShortName(), old);
                    FAdded.Set(item->ShortName(), item.get());
                } else {
                    FModified.Set(item->ShortName(), item.get());
                }
            }
        }
    }
    for (const auto &schema : FPrevious.Schemas()) {
        const TDatabaseDDL *now = FCurrent.FByName.value(System::LowerCase(schema->DatabaseName()));
        for (const auto &item : schema->Items()) {
            if ((item->IsTable() || item->IsView()) && !(now && now->FByKey.contains(item->FKey)))
                FDeleted.Set(item->ShortName(), item.get());
        }
    }
}

} // namespace Jorv::SQLite3
