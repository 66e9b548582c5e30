/*
 * Fills a model of tables, columns and indexes from the ODBC catalogue functions. A refresh lists
 * the source's tables, removes those no longer listed, creates the new ones and then has each
 * listed table reread its columns and indexes. The catalogue calls go through one helper that
 * allocates the statement, runs the call and wraps the rows, whose cells are then read by fixed
 * positions. The database must be set and open, and the type mappings set, before a refresh that
 * finds tables.
 */
#include "Data/ADO/Metadata.h"

#include "Data/ADO/Database.h"
#include "Data/DataSetData.h"
#include "Data/DbCommon/TypeMapping.h"
#include "Data/QuoteTools.h"
#include "System/Platform/Exception.h"

#include <QCoreApplication>

#include <algorithm>

#include <sql.h>
#include <sqlext.h>

namespace Jorv::ADO {

namespace {

QString MetadataText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

// A null pointer puts no restriction on the catalogue search, while an empty string would ask for
// objects that have no schema. The pointer leads into Text, so the string must outlive the call.
const SQLWCHAR *WideOrNull(const QString &Text)
{
    return Text.isEmpty() ? nullptr : reinterpret_cast<const SQLWCHAR *>(Text.utf16());
}

// Counted in UTF-16 units, not bytes, as the wide catalogue functions expect.
SQLSMALLINT WideLength(const QString &Text)
{
    return Text.isEmpty() ? 0 : SQLSMALLINT(Text.size());
}

// A catalogue result; Call runs the catalogue function on the fresh statement.
template <class TCall>
TODBCRecordSet OpenCatalog(TADOConnection &Connection, const QString &What, const TCall &Call)
{
    if (!Connection.Connected())
        throw EODBCError(MetadataText("The ODBC connection is closed: connect before reading the schema"));
    const TODBCConnectionRef &handle = Connection.ConnectionObject();
    // Until the record set below takes the statement, it belongs to this function, which is why
    // the failure path frees it by hand.
    void *statement = TODBCRecordSet::AllocateStatement(*handle);
    const SQLRETURN code = Call(SQLHSTMT(statement));
    if (!SQL_SUCCEEDED(code)) {
        // The diagnostics hang on the statement handle, so they are read before it is freed. What
        // serves as the message only when the driver gives none.
        const QString diagnostics = ODBCDiagnostics(SQL_HANDLE_STMT, statement);
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        throw EODBCError(diagnostics.isEmpty() ? What : diagnostics);
    }
    return TODBCRecordSet(handle, statement);
}

// A Null cell reads as an empty text or 0.
QString CellText(const TODBCRecordSet &Rows, int Index)
{
    // A column the driver did not return reads like a Null cell instead of failing.
    if (Index >= Rows.FieldCount())
        return {};
    const System::Variant &value = Rows.Value(Index);
    return value.IsNull() || value.IsEmpty() ? QString() : value.ToQVariant().toString();
}

// IsNull lets a caller tell a Null cell from a real 0, which matters for the column ordinal and
// the index's uniqueness flag.
qint64 CellNumber(const TODBCRecordSet &Rows, int Index, bool *IsNull = nullptr)
{
    const bool null = Index >= Rows.FieldCount() || Rows.Value(Index).IsNull() || Rows.Value(Index).IsEmpty();
    if (IsNull)
        *IsNull = null;
    return null ? 0 : Rows.Value(Index).ToQVariant().toLongLong();
}

bool SameText(const QString &A, const QString &B)
{
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

// Binary types count too: for them, as for text, the reported size is a length to declare.
bool IsCharacterType(int SQLType)
{
    switch (SQLType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return true;
    default: return false;
    }
}

// Types left out, such as dates and SQL_BIT, get no precision or scale even when the driver
// reports a size.
bool IsNumericType(int SQLType)
{
    switch (SQLType) {
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: return true;
    default: return false;
    }
}

// Catalogue result columns, by their ODBC positions less one.
namespace TablesColumn {
constexpr int Schema = 1, Name = 2, Type = 3;
}
namespace ColumnsColumn {
// ORDINAL_POSITION, for example, is column 17 of SQLColumns and so 16 here.
constexpr int Schema = 1, Table = 2, Name = 3, DataType = 4, Size = 6, DecimalDigits = 8, Nullable = 10,
              Ordinal = 16;
}
namespace StatisticsColumn {
constexpr int NonUnique = 3, IndexName = 5, Type = 6, ColumnName = 8, AscOrDesc = 9;
}
namespace PrimaryKeysColumn {
constexpr int ColumnName = 3, KeySeq = 4, KeyName = 5;
}

} // namespace

// --- TADOList ---------------------------------------------------------------------------

const TADOItem *TADOList::FindItem(const QString &Schema, const QString &Name) const
{
    // The result points into the vector, so it holds only until the next AddItem or Clear.
    for (const TADOItem &item : FItems)
        if (SameText(item.Schema, Schema) && SameText(item.Name, Name))
            return &item;
    return nullptr;
}

void GetTableNames(TADOConnection &Connection, TADOList &List, bool IncludeSystemTables)
{
    // With no restriction passed, the source lists objects of other types as well; the loop below
    // picks by type.
    TODBCRecordSet rows = OpenCatalog(Connection, MetadataText("Reading the table list"), [](SQLHSTMT statement) {
        return SQLTablesW(statement, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
    });
    // Cleared only once the catalogue call has succeeded, so an error there leaves the caller's
    // list as it was.
    List.Clear();
    for (; !rows.Eof(); rows.MoveNext()) {
        const QString type = CellText(rows, TablesColumn::Type);
        if (type == QStringLiteral("TABLE") || (IncludeSystemTables && type == QStringLiteral("SYSTEM TABLE")))
            List.AddItem(CellText(rows, TablesColumn::Schema), CellText(rows, TablesColumn::Name));
    }
}

// --- TADOTableInfo ----------------------------------------------------------------------

QString TADOTableInfo::ObjectName() const
{
    // With schema dbo, dbo.Orders gives Orders: the schema's three characters and the dot are cut.
    // A name without that exact prefix, letter case included, comes back whole.
    const QString name = TableName();
    if (FTableSchema.isEmpty() || !name.startsWith(FTableSchema + u'.'))
        return name;
    return name.mid(FTableSchema.size() + 1);
}

QString TADOTableInfo::SourceTableName() const
{
    return Data::QuoteRawQualifiedName(FTableSchema, ObjectName());
}

void TADOTableInfo::RefreshSchema()
{
    // Columns go first: their check of FMetadata also covers RefreshIndexes, which uses the
    // pointer without testing it.
    RefreshColumns();
    RefreshIndexes();
}

void TADOTableInfo::RefreshColumns()
{
    // Tested before Fields is cleared, so a table without metadata or mappings keeps the columns
    // it had.
    if (!FMetadata || !FMetadata->TypeMappings())
        throw System::EAssertionFailed(QStringLiteral("TADOTableInfo: the model's type mappings are not set"));
    const DbCommon::TDLTypeMappings &mappings = *FMetadata->TypeMappings();
    Fields()->Clear();
    const QString schema = FTableSchema;
    // These local copies keep the text alive that the catalogue call receives as pointers.
    const QString name = ObjectName();
    TODBCRecordSet rows = OpenCatalog(*FMetadata->Database()->Connection(), MetadataText("Reading the columns"),
                                      [&](SQLHSTMT statement) {
                                          return SQLColumnsW(statement, nullptr, 0,
                                                             const_cast<SQLWCHAR *>(WideOrNull(schema)),
                                                             WideLength(schema),
                                                             const_cast<SQLWCHAR *>(WideOrNull(name)),
                                                             WideLength(name), nullptr, 0);
                                      });
    // Pairs of sort key and field. The fields belong to this vector until they are added to
    // Fields, which happens only after the last row: an error midway leaves Fields empty, not half
    // filled.
    std::vector<std::pair<qint64, DbCommon::TBaseFieldInfo *>> read;
    qint64 row = 0;
    try {
        for (; !rows.Eof(); rows.MoveNext()) {
            // The table name is a search pattern: "_" and "%" match more than the name.
            if (CellText(rows, ColumnsColumn::Table) != name
                || (!schema.isEmpty() && CellText(rows, ColumnsColumn::Schema) != schema))
                continue;
            auto *field = CreateFieldInfo();
            // Stored at once with a provisional key, so the catch below frees the field if a later
            // step throws.
            read.emplace_back(0, field);
            field->SetFieldName(CellText(rows, ColumnsColumn::Name));
            const int sqlType = int(CellNumber(rows, ColumnsColumn::DataType));
            const qint64 size = CellNumber(rows, ColumnsColumn::Size);
            const qint64 digits = CellNumber(rows, ColumnsColumn::DecimalDigits);
            const bool numeric = IsNumericType(sqlType);
            // The ODBC type becomes a field type, then one the data layer supports, and the
            // mappings turn that into the declared type. Size and digits take part only for
            // numeric types.
            const System::TFieldType dataType = Data::TDLDataSetData::DataTypeToSupportedDataType(
                AdoTypeToFieldType(sqlType, numeric ? int(size) : 0, numeric ? int(digits) : 0));
            field->SetSQLType(mappings.DataTypeToSQLStr(dataType, false));
            const qint64 length = IsCharacterType(sqlType) ? size : 0;
            // A length of 50 is kept as the size; 0 or anything above 8000, as long text types may
            // report, leaves the size unset.
            if (length > 0 && length <= 8000)
                field->SetSize(QString::number(length));
            // A DECIMAL(10,2) column gets precision 10 and scale 2, while DECIMAL(10,0) gets
            // precision 10 and no scale.
            if (numeric && size != 0)
                field->SetPrecision(QString::number(size));
            if (numeric && digits != 0)
                field->SetScale(QString::number(digits));
            // A column reported as SQL_NULLABLE_UNKNOWN counts as nullable.
            field->SetNotNull(CellNumber(rows, ColumnsColumn::Nullable) == SQL_NO_NULLS);
            bool ordinalNull = false;
            const qint64 ordinal = CellNumber(rows, ColumnsColumn::Ordinal, &ordinalNull);
            // Ordinals start at 1 and are lowered to match the row counter: 3 becomes 2, and 0
            // stays 0. Without an ordinal, the position among the accepted rows is the key.
            read.back().first = ordinalNull ? row : std::max<qint64>(ordinal - 1, 0);
            ++row;
        }
    } catch (...) {
        for (auto &entry : read)
            delete entry.second;
        throw;
    }
    // Stable, so columns with equal keys keep the driver's order.
    std::stable_sort(read.begin(), read.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    Fields()->BeginUpdate();
    for (auto &entry : read)
        Fields()->Add(entry.second);
    Fields()->EndUpdate();
}

void TADOTableInfo::RefreshIndexes()
{
    Indexes()->Clear();
    TADOConnection &connection = *FMetadata->Database()->Connection();
    const QString schema = FTableSchema;
    const QString name = ObjectName();
    // SQLStatistics takes the table name literally, not as a pattern, so the rows need no filter
    // by table as the columns do. SQL_INDEX_ALL asks for non-unique indexes too, and SQL_QUICK
    // spares the source from computing exact statistics.
    TODBCRecordSet rows = OpenCatalog(connection, MetadataText("Reading the indexes"), [&](SQLHSTMT statement) {
        return SQLStatisticsW(statement, nullptr, 0, const_cast<SQLWCHAR *>(WideOrNull(schema)), WideLength(schema),
                              const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(name.utf16())),
                              SQLSMALLINT(name.size()), SQL_INDEX_ALL, SQL_QUICK);
    });
    for (; !rows.Eof(); rows.MoveNext()) {
        // The table's own statistics row names no index.
        if (CellNumber(rows, StatisticsColumn::Type) == SQL_TABLE_STAT)
            continue;
        const QString indexName = CellText(rows, StatisticsColumn::IndexName);
        if (indexName.trimmed().isEmpty())
            continue;
        // There is one row per index column. The first row of a name creates the index and later
        // ones only add to it: two rows for IX_A, with columns X and Y, give one index of two
        // fields.
        DbCommon::TBaseIndexInfo *index = nullptr;
        for (qsizetype i = 0; i < Indexes()->Count() && !index; ++i)
            if (Data::SameObjectName((*Indexes())[i]->IndexName(), indexName))
                index = (*Indexes())[i];
        if (!index) {
            index = CreateIndexInfo();
            index->SetIndexName(indexName);
            bool nonUniqueNull = false;
            const qint64 nonUnique = CellNumber(rows, StatisticsColumn::NonUnique, &nonUniqueNull);
            // The source's flag says non-unique, so false means unique. A Null flag leaves the
            // index non-unique.
            if (!nonUniqueNull && nonUnique == SQL_FALSE)
                index->SetOptions(index->Options() | System::ixUnique);
            Indexes()->Add(index);
        }
        DbCommon::TBaseIndexFieldInfo *field = index->CreateIndexFieldInfo();
        // Fields are added in row order; SQLStatistics returns an index's rows by their position
        // in the key.
        field->SetFieldName(CellText(rows, StatisticsColumn::ColumnName));
        // Only D means descending; A, or a Null from a source that reports no order, gives ASC.
        field->SetSortOrder(CellText(rows, StatisticsColumn::AscOrDesc) == QStringLiteral("D") ? QStringLiteral("DESC")
                                                                                            : QStringLiteral("ASC"));
        index->IndexFields()->Add(field);
    }

    // The primary key: the index that carries its name, else the unique index over
    // exactly its columns in key order.
    TODBCRecordSet keys = OpenCatalog(connection, MetadataText("Reading the primary key"), [&](SQLHSTMT statement) {
        return SQLPrimaryKeysW(statement, nullptr, 0, const_cast<SQLWCHAR *>(WideOrNull(schema)), WideLength(schema),
                               const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(name.utf16())),
                               SQLSMALLINT(name.size()));
    });
    std::vector<std::pair<qint64, QString>> keyColumns;
    QString keyName;
    for (; !keys.Eof(); keys.MoveNext()) {
        keyColumns.emplace_back(CellNumber(keys, PrimaryKeysColumn::KeySeq), CellText(keys, PrimaryKeysColumn::ColumnName));
        // Each row repeats the key's name, so the last one read stands for all; it stays empty
        // when the driver reports no name.
        keyName = CellText(keys, PrimaryKeysColumn::KeyName);
    }
    if (keyColumns.empty())
        return;
    // Sorted by key sequence so that position k can be compared with the index's field k below.
    std::stable_sort(keyColumns.begin(), keyColumns.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    DbCommon::TBaseIndexInfo *primary = nullptr;
    // A match by name wins whatever the index's columns are; the search by columns runs only when
    // this one finds nothing.
    for (qsizetype i = 0; i < Indexes()->Count() && !primary; ++i)
        if (!keyName.isEmpty() && Data::SameObjectName((*Indexes())[i]->IndexName(), keyName))
            primary = (*Indexes())[i];
    for (qsizetype i = 0; i < Indexes()->Count() && !primary; ++i) {
        DbCommon::TBaseIndexInfo *index = (*Indexes())[i];
        const DbCommon::TBaseIndexFieldInfoList &fields = *index->IndexFields();
        // For a key on A, B, a unique index on A, B fits, but one on B, A or on A, B, C does not.
        // The first that fits is taken.
        if (!index->Options().testFlag(System::ixUnique) || fields.Count() != qsizetype(keyColumns.size()))
            continue;
        bool same = true;
        for (qsizetype k = 0; k < fields.Count() && same; ++k)
            same = SameText(fields[k]->FieldName(), keyColumns[size_t(k)].second);
        if (same)
            primary = index;
    }
    // When no index fits, none is created and the key is not recorded.
    if (primary)
        primary->SetOptions(primary->Options() | System::ixPrimary);
}

// --- TADOMetadata -----------------------------------------------------------------------

TADOMetadata::TADOMetadata(QObject *Owner)
    : DbCommon::TBaseMetadata(Owner)
{}

TADOMetadata::~TADOMetadata() = default;

void TADOMetadata::SetDatabase(TADODatabase *Value)
{
    if (Value == FDatabase)
        return;
    // Done while FDatabase still points to the old database, so that one is closed and the new one
    // is left as it is.
    Disconnect();
    FDatabase = Value;
}

void TADOMetadata::Disconnect()
{
    Tables()->Clear();
    Views()->Clear();
    UpdateTableLists();
    // The lists are emptied even when no database is set.
    if (FDatabase)
        FDatabase->SetConnected(false);
}

DbCommon::TBaseTableInfo *TADOMetadata::CreateTableInfo()
{
    return new TADOTableInfo;
}

void TADOMetadata::RefreshTables(QStringList &)
{
    if (!FDatabase)
        throw System::EAssertionFailed(QStringLiteral("TADOMetadata: no database is set"));
    TADOList names;
    GetTableNames(*FDatabase->Connection(), names, IncludeSystemTables());
    DbCommon::TBaseTableInfoList &tables = *Tables();
    // Runs from the end so that a removal does not shift the entries still to be visited.
    for (qsizetype i = tables.Count() - 1; i >= 0; --i) {
        // The cast relies on CreateTableInfo, which makes each table of this model a
        // TADOTableInfo.
        auto *table = static_cast<TADOTableInfo *>(tables[i]);
        if (!names.FindItem(table->TableSchema(), table->ObjectName()))
            RemoveTable(table);
    }
    for (int i = 0; i < names.Count(); ++i) {
        const TADOItem &item = names.GetItem(i);
        TADOTableInfo *found = nullptr;
        for (qsizetype t = 0; t < tables.Count() && !found; ++t) {
            auto *table = static_cast<TADOTableInfo *>(tables[t]);
            // Compares as FindItem does, so a table kept by the first loop is found again here and
            // not added twice.
            if (SameText(table->TableSchema(), item.Schema) && SameText(table->ObjectName(), item.Name))
                found = table;
        }
        if (!found) {
            found = static_cast<TADOTableInfo *>(CreateTableInfo());
            found->SetTableSchema(item.Schema);
            // Schema dbo and name Orders give dbo.Orders, the form ObjectName takes apart again
            // with the schema set just above.
            found->SetTableName(item.Schema.isEmpty() ? item.Name : item.Schema + u'.' + item.Name);
            // Must precede RefreshSchema, which throws without metadata.
            found->SetMetadata(this);
            tables.Add(found);
        }
        // Known tables are reread too, which picks up changed columns. An error goes to the caller
        // and ends the run, leaving the tables after this one unread.
        found->RefreshSchema();
    }
}

} // namespace Jorv::ADO
