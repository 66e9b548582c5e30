// What kind of table a name denotes: virtual, a shadow table kept behind a virtual
// table by the FTS and R*Tree modules, WITHOUT ROWID or STRICT. The answers come from
// the stored SQL (cached by GetObjectDDL) and, for shadow tables, from SQLite's
// table_list pragma where the library has it. Older libraries only leave the names
// the modules give their tables; those rules take the name as written, so a quoted
// name is not recognised by them.

#include "Data/QuoteTools.h"
#include "Data/RecordSet.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/ParserTools.h"
#include "Data/SQLite3/SQLClassesSchemaObjects.h"

#include <array>
#include <optional>

namespace Jorv::SQLite3 {

namespace {

struct TShadowSuffix
{
    const char16_t *Suffix;
    // The modules that keep a table of this suffix; none named: every FTS module.
    std::array<const char16_t *, 2> Modules;
};

// In the order they are tried.
const std::array<TShadowSuffix, 8> FtsShadowSuffixes{{
    {u"_content", {nullptr, nullptr}},
    {u"_segdir", {u"fts3", u"fts4"}},
    {u"_segments", {u"fts3", u"fts4"}},
    {u"_stat", {u"fts4", nullptr}},
    {u"_docsize", {u"fts4", u"fts5"}},
    {u"_config", {u"fts5", nullptr}},
    {u"_data", {u"fts5", nullptr}},
    {u"_idx", {u"fts5", nullptr}},
}};

const std::array<const char16_t *, 3> FtsModules{u"fts3", u"fts4", u"fts5"};
const std::array<const char16_t *, 3> RtreeShadowSuffixes{u"_node", u"_rowid", u"_parent"};
const std::array<const char16_t *, 2> RtreeModules{u"rtree", u"rtree_i32"};

template <typename TNames>
bool IsOneOfNames(const QString &Name, const TNames &Names)
{
    for (const char16_t *candidate : Names) {
        if (candidate && Data::SameIdentifier(Name, QString::fromUtf16(candidate)))
            return true;
    }
    return false;
}

// The base name when Name ends with Suffix (A to Z folded), else nothing.
std::optional<QString> ShadowBaseName(const QString &Name, const char16_t *Suffix)
{
    const QString suffix = QString::fromUtf16(Suffix);
    if (Name.size() <= suffix.size() || !Data::SameIdentifier(Name.right(suffix.size()), suffix))
        return std::nullopt;
    return Name.chopped(suffix.size());
}

bool IsShadowType(const QString &Type)
{
    return Data::SameIdentifier(Type, QStringLiteral("shadow"));
}

} // namespace

// --- The table_list pragma -------------------------------------------------------------

bool TDLSQLiteDatabase::GetSupportsTableList()
{
    if (FSupportsTableList < 0)
        FSupportsTableList = FSQLite3Driver && FSQLite3Driver->sqlite3drv_supports_table_list() ? 1 : 0;
    return FSupportsTableList > 0;
}

void TDLSQLiteDatabase::SetSupportsTableList(bool Value)
{
    FSupportsTableList = Value ? 1 : 0;
}

bool TDLSQLiteDatabase::GetShadowTableNames(const QString &DatabaseName, QStringList &List)
{
    if (!GetSupportsTableList())
        return false;
    const std::shared_ptr<Data::IRecordSet> tables = GetRecordSet(
        QStringLiteral("pragma ") + Data::QuoteIdentifierAlways(Data::SchemaOrMain(DatabaseName))
        + QStringLiteral(".table_list"));
    for (int row = 0; row < tables->RecordCount(); ++row) {
        if (IsShadowType(tables->GetValueByName(row, QStringLiteral("type"))))
            List.append(tables->GetValueByName(row, QStringLiteral("name")));
    }
    return true;
}

// --- Kinds read from the stored SQL ----------------------------------------------------

bool TDLSQLiteDatabase::IsVirtualTable(const QString &TableName)
{
    const QString sql = GetObjectDDL(QString(), TableName);
    // Most tables are plain; the words are looked for before anything is parsed, and
    // the parsed command decides, since the words can stand in a name or a CHECK text.
    const QString upper = sql.toUpper();
    if (!upper.contains(QLatin1StringView("USING")) || !upper.contains(QLatin1StringView("VIRTUAL")))
        return false;
    return TSQLiteParser::GetParser(sql)->GetSQLCommand() == scCreateVirtualTable;
}

bool TDLSQLiteDatabase::IsVirtualTable(const QString &TableName, QString &ModuleName)
{
    ModuleName.clear();
    if (!IsVirtualTable(TableName))
        return false;
    const std::unique_ptr<TSQLStmt> statement
        = ParseStatementOrRaise(GetObjectDDL(QString(), TableName));
    if (const auto *create = dynamic_cast<const TCreateVirtualTableStmt *>(statement.get()))
        ModuleName = create->ModuleName();
    return true;
}

bool TDLSQLiteDatabase::IsCreateTable(const QString &ObjectName)
{
    return TSQLiteParser::GetParser(GetObjectDDL(QString(), ObjectName))->GetSQLCommand()
           == scCreateTable;
}

bool TDLSQLiteDatabase::IsWithoutRowID(const QString &TableName)
{
    const QString sql = GetObjectDDL(QString(), TableName);
    return !sql.isEmpty() && TSQLiteParser::GetParser(sql)->IsWithoutRowID();
}

bool TDLSQLiteDatabase::IsStrict(const QString &TableName)
{
    const QString sql = GetObjectDDL(QString(), TableName);
    return !sql.isEmpty() && TSQLiteParser::GetParser(sql)->IsStrict();
}

bool TDLSQLiteDatabase::IsFtsVirtualTable(const QString &TableName)
{
    QString module;
    return IsVirtualTable(TableName, module) && IsOneOfNames(module, FtsModules);
}

// --- Shadow tables ---------------------------------------------------------------------

bool TDLSQLiteDatabase::IsShadowTable(const QString &TableName)
{
    if (!GetSupportsTableList())
        return IsFtsShadowTable(TableName) || IsRtreeShadowTable(TableName);
    QString schema;
    QString name;
    Data::SplitQualifiedName(TableName, schema, name);
    // SQLite takes a table for a shadow table only by what its name has before the last
    // "_"; without one the answer needs no statement, which in a big schema is slow to
    // prepare.
    if (!name.contains(u'_'))
        return false;
    // The parts are raw names: quoted whatever they look like.
    const std::shared_ptr<Data::IRecordSet> table = GetRecordSet(
        QStringLiteral("pragma ") + Data::QuoteIdentifierAlways(Data::SchemaOrMain(schema))
        + QStringLiteral(".table_list(") + Data::QuoteIdentifierAlways(name) + u')');
    return table->RecordCount() > 0 && IsShadowType(table->GetValueByName(0, QStringLiteral("type")));
}

bool TDLSQLiteDatabase::IsFtsShadowTable(const QString &TableName)
{
    for (const TShadowSuffix &rule : FtsShadowSuffixes) {
        const std::optional<QString> base = ShadowBaseName(TableName, rule.Suffix);
        QString module;
        if (!base || !IsVirtualTable(*base, module) || !IsOneOfNames(module, FtsModules))
            continue;
        if ((!rule.Modules[0] && !rule.Modules[1]) || IsOneOfNames(module, rule.Modules))
            return true;
    }
    return false;
}

bool TDLSQLiteDatabase::IsRtreeShadowTable(const QString &TableName)
{
    for (const char16_t *suffix : RtreeShadowSuffixes) {
        const std::optional<QString> base = ShadowBaseName(TableName, suffix);
        QString module;
        if (base && IsVirtualTable(*base, module) && IsOneOfNames(module, RtreeModules))
            return true;
    }
    return false;
}

bool TDLSQLiteDatabase::CanModifyTable(const QString &TableName)
{
    return !IsSystemTable(TableName) && !IsShadowTable(TableName);
}

} // namespace Jorv::SQLite3
