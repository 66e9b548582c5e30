// What the connection tells of one table: its columns with their field types, its
// indexes with the primary key first, the select a table dataset opens, and the column
// names of a table or a statement. Everything is read from SQLite's pragmas; only the
// rowid names come from the stored SQL (DatabaseRowKeys.cpp).

#include "Data/DbCommon/TypeMapping.h"
#include "Data/QuoteTools.h"
#include "Data/RecordSet.h"
#include "Data/SQLite3/Database.h"
#include "System/Platform/NumberText.h"
#include "System/Platform/TextRoutines.h"

#include <QCollator>

#include <algorithm>
#include <map>

namespace Jorv::SQLite3 {

namespace {

// The quoted schema of a table name followed by "."; main is written out, so that a
// pragma never searches the other schemas.
struct TStructureTableName
{
    QString DbPrefix;
    QString Name; // raw

    explicit TStructureTableName(const QString &TableName)
    {
        QString schema;
        Data::SplitQualifiedName(TableName, schema, Name);
        DbPrefix = Data::QuoteIdentifierAlways(Data::SchemaOrMain(schema)) + u'.';
    }
};

// Name must come raw, since it is quoted here; a name already quoted would be quoted twice and
// match nothing. DbPrefix goes in as it stands, with its quotes and dot.
QString StructurePragma(const QString &DbPrefix, const QString &Pragma, const QString &Name)
{
    return QStringLiteral("pragma ") + DbPrefix + Pragma + u'(' + Data::QuoteIdentifierAlways(Name)
           + u')';
}

// SQLite reports 0 in "pk" for a column outside the key and otherwise its place in the key,
// counted from 1. Text that is no number also gives 0 and so leaves the column out of the key.
int StructurePKPosition(const Data::IRecordSet &TableInfo, int Row)
{
    qint64 value = 0;
    return System::TryStrToInt64(TableInfo.GetValueByName(Row, QStringLiteral("pk")), value)
               ? int(value)
               : 0;
}

// The primary-key columns in key order; empty for a table without a declared key.
QStringList ReadPrimaryKeyColumns(const Data::IRecordSet &TableInfo)
{
    // The highest position is the number of key columns. It is needed before filling, because key
    // order can differ from table order: for t(a, b, c, primary key (c, a)) the positions are 2, 0
    // and 1, so the count is 2, slot 1 takes a, slot 0 takes c, and the result is c, a.
    int count = 0;
    for (int row = 0; row < TableInfo.RecordCount(); ++row)
        count = std::max(count, StructurePKPosition(TableInfo, row));
    QStringList columns(count);
    for (int row = 0; row < TableInfo.RecordCount(); ++row) {
        const int position = StructurePKPosition(TableInfo, row);
        if (position > 0)
            columns[position - 1] = TableInfo.GetValueByName(row, QStringLiteral("name"));
    }
    return columns;
}

// Whether the single key column is declared exactly INTEGER, which makes it the rowid.
// Only A to Z are folded, as SQLite does: no other letter may turn into an I.
bool IsRowidKey(const Data::IRecordSet &TableInfo, const QStringList &PK)
{
    // A key over several columns never stands for the rowid, whatever the types of its columns.
    if (PK.size() != 1)
        return false;
    for (int row = 0; row < TableInfo.RecordCount(); ++row) {
        if (Data::SameIdentifier(TableInfo.GetValueByName(row, QStringLiteral("name")), PK.first()))
            return DbCommon::UpperDeclaredType(TableInfo.GetValueByName(row, QStringLiteral("type")))
                   == QLatin1StringView("INTEGER");
    }
    return false;
}

bool StructureHasColumn(const Data::IRecordSet &RecordSet, const QString &Name)
{
    return RecordSet.Names().contains(Name, Qt::CaseInsensitive);
}

void SortIndexRecords(TIndexRecordArray &IndexRecs)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The leading digit outranks the name: a primary key named "z" sorts as "0z", ahead of a plain
    // index "a", which sorts as "1a". Within each group the names follow the collator, without
    // regard to case.
    const auto key = [](const TIndexRecord &Record) {
        return (Record.Options.testFlag(System::ixPrimary) ? QStringLiteral("0")
                                                           : QStringLiteral("1"))
               + Record.IndexName;
    };
    std::sort(IndexRecs.begin(), IndexRecs.end(),
              [&](const TIndexRecord &A, const TIndexRecord &B) {
                  return collator.compare(key(A), key(B)) < 0;
              });
}

// Holds one prepared statement for the length of a scope, so that it is finalized on an early
// return and on an exception too. It cannot be copied, because two holders would finalize the same
// statement twice.
class TStructureStatement
{
public:
    explicit TStructureStatement(TSQLite3Driver &Driver)
        : FDriver(Driver)
    {}
    ~TStructureStatement()
    {
        if (Stmt)
            FDriver.sqlite3_finalize(Stmt);
    }
    TStructureStatement(const TStructureStatement &) = delete;
    TStructureStatement &operator=(const TStructureStatement &) = delete;

    // Open to the caller, because the prepare call writes the handle straight into it. Null means
    // there is nothing to finalize.
    sqlite3_stmt *Stmt = nullptr;

private:
    TSQLite3Driver &FDriver;
};

} // namespace

// --- Columns ---------------------------------------------------------------------------

void TDLSQLiteDatabase::GetFields(const QString &TableName, TFieldRecordArray &FieldRecs)
{
    const TStructureTableName table(TableName);
    const std::shared_ptr<Data::IRecordSet> info
        = GetRecordSet(StructurePragma(table.DbPrefix, QStringLiteral("table_info"), table.Name));
    // Clearing before resizing gives fresh records, so no value of an earlier call survives in a
    // field that is not set below.
    FieldRecs.clear();
    FieldRecs.resize(info->RecordCount());
    for (int row = 0; row < info->RecordCount(); ++row) {
        TFieldRecord &record = FieldRecs[row];
        record.FieldName = info->GetValueByName(row, QStringLiteral("name"));
        record.FullSQLType = info->GetValueByName(row, QStringLiteral("type"));
        // The declared type is read twice. The connection's own mapping gives the data type, size
        // and scale that are kept; the general mapping below gives only SQLType, and its size and
        // scale go to locals that are dropped.
        FTypeMappings.SQLStrToDataType(record.FullSQLType, record.DataType, record.Size,
                                       record.Scale);
        QString size;
        QString scale;
        DbCommon::TDLTypeMappings::SQLStrToDataType(record.FullSQLType, record.SQLType, size,
                                                    scale);
        // This reflects the declared NOT NULL only. In an ordinary rowid table a key column
        // declared without it reads "0", so being part of the key does not make it required here.
        record.Required = info->GetValueByName(row, QStringLiteral("notnull")) != u"0";
        // SQLite gives the default as SQL text, not as a value: a column declared default 'x'
        // comes back with its quotes.
        record.DefaultValue = info->GetValueByName(row, QStringLiteral("dflt_value"));
    }
}

// --- Indexes ---------------------------------------------------------------------------

std::shared_ptr<Data::IRecordSet> TDLSQLiteDatabase::ReadIndexList(const QString &DbPrefix,
                                                                   const QString &Name)
{
    // The list also holds the indexes SQLite makes itself for UNIQUE and PRIMARY KEY constraints,
    // which the name-only GetIndexes leaves out.
    return GetRecordSet(StructurePragma(DbPrefix, QStringLiteral("index_list"), Name));
}

void TDLSQLiteDatabase::GetIndexes(const QString &TableName, QStringList &Indexes)
{
    QString schema;
    QString name;
    Data::SplitQualifiedName(TableName, schema, name);
    // The temp schema keeps its objects in a table with a name of its own, so it cannot be
    // addressed like the other schemas.
    const QString schemaTable = Data::SameIdentifier(schema, QStringLiteral("temp"))
                                    ? QStringLiteral("sqlite_temp_master")
                                    : Data::QuoteRawQualifiedName(schema, QStringLiteral("sqlite_master"));
    // Automatic indexes have no stored SQL, so "sql is not null" leaves just those made by CREATE
    // INDEX. The name stands here as a string value, hence the string quoting instead of
    // identifier quoting.
    const std::shared_ptr<Data::IRecordSet> indexes = GetRecordSet(
        QStringLiteral("select * from ") + schemaTable + QStringLiteral(" where tbl_name = ")
        + System::QuotedStr(name) + QStringLiteral(" and type = 'index' and sql is not null"));
    for (int row = 0; row < indexes->RecordCount(); ++row)
        Indexes.append(indexes->GetValueByName(row, QStringLiteral("name")));
}

void TDLSQLiteDatabase::GetIndexes(const QString &TableName, TIndexRecordArray &IndexRecs)
{
    const TStructureTableName table(TableName);
    const std::shared_ptr<Data::IRecordSet> info
        = GetRecordSet(StructurePragma(table.DbPrefix, QStringLiteral("table_info"), table.Name));
    const QStringList pk = ReadPrimaryKeyColumns(*info);
    const bool hasKey = !pk.isEmpty();
    const std::shared_ptr<Data::IRecordSet> indexList = ReadIndexList(table.DbPrefix, table.Name);
    // The declared type alone does not settle this. A WITHOUT ROWID table or a key declared
    // "integer primary key desc" also has a single INTEGER key column, but SQLite lists an index
    // for it, and then the key has a real index name.
    const bool implicitKey = IsRowidKey(*info, pk)
                             && !HasPrimaryKeyIndex(table.DbPrefix, *indexList, pk);

    IndexRecs.clear();
    // A record without a name holds the place of the key. The loop names it when it meets the
    // key's index; for a rowid key no index exists and the name stays empty, which GetIndexFields
    // reads as "the primary key".
    if (hasKey)
        IndexRecs.append({QString(), System::ixPrimary | System::ixUnique});
    for (int row = 0; row < indexList->RecordCount(); ++row) {
        const QString name = indexList->GetValueByName(row, QStringLiteral("name"));
        // For t(a text primary key, b unique) the index on a gives its name to the first record
        // and is not added again, while the index on b becomes a record of its own. Once the first
        // record has a name, later indexes are no longer tried as the key.
        if (hasKey && !implicitKey && IndexRecs.first().IndexName.isEmpty()
            && IsPrimaryKeyIndex(table.DbPrefix, *indexList, row, pk)) {
            IndexRecs.first().IndexName = name;
            continue;
        }
        const bool unique = indexList->GetValueByName(row, QStringLiteral("unique")) == u"1";
        IndexRecs.append({name, unique ? System::TIndexOptions(System::ixUnique)
                                       : System::TIndexOptions()});
    }
    // Sorting has to wait until the loop is done, since the loop finds the key's record by its
    // place at the front.
    if (IndexRecs.size() > 1)
        SortIndexRecords(IndexRecs);
}

void TDLSQLiteDatabase::UpdateIndexDefs(const QString &TableName, System::TIndexDefs &IndexDefs)
{
    IndexDefs.Clear();
    const TStructureTableName table(TableName);
    const std::shared_ptr<Data::IRecordSet> info
        = GetRecordSet(StructurePragma(table.DbPrefix, QStringLiteral("table_info"), table.Name));
    const QStringList pk = ReadPrimaryKeyColumns(*info);
    const std::shared_ptr<Data::IRecordSet> indexList = ReadIndexList(table.DbPrefix, table.Name);

    bool keyPlaced = false;
    // A rowid key appears in no index list, so its definition is made by hand, without a name. A
    // key that has an index is left to the loop, which would otherwise give it a second
    // definition.
    if (pk.size() == 1 && !HasPrimaryKeyIndex(table.DbPrefix, *indexList, pk)
        && IsRowidKey(*info, pk)) {
        IndexDefs.Add(QString(), pk.first(), System::ixPrimary | System::ixUnique);
        keyPlaced = true;
    }
    for (int row = 0; row < indexList->RecordCount(); ++row) {
        System::TIndexOptions options;
        if (indexList->GetValueByName(row, QStringLiteral("unique")) == u"1")
            options |= System::ixUnique;
        // Unlike GetIndexes, which adds a record for the key up front, this marks the listed index
        // itself as primary, and the definitions keep the order of SQLite's list.
        if (!pk.isEmpty() && !keyPlaced && IsPrimaryKeyIndex(table.DbPrefix, *indexList, row, pk))
            options |= System::ixPrimary;
        const QString name = indexList->GetValueByName(row, QStringLiteral("name"));
        const std::shared_ptr<Data::IRecordSet> columns
            = GetRecordSet(StructurePragma(table.DbPrefix, QStringLiteral("index_info"), name));
        QStringList fields;
        for (int column = 0; column < columns->RecordCount(); ++column)
            fields.append(columns->GetValueByName(column, QStringLiteral("name")));
        IndexDefs.Add(name, fields.join(u';'), options);
    }
}

bool TDLSQLiteDatabase::IsPrimaryKeyIndex(const QString &DbPrefix, const Data::IRecordSet &IndexList,
                                          int Row, const QStringList &PKColumns)
{
    if (PKColumns.isEmpty())
        return false;
    // With "origin" the answer is exact: "pk" marks the index of the key, while "u" and "c" stand
    // for a UNIQUE constraint and a CREATE INDEX.
    if (StructureHasColumn(IndexList, QStringLiteral("origin")))
        return Data::SameIdentifier(IndexList.GetValueByName(Row, QStringLiteral("origin")),
                                    QStringLiteral("pk"));
    // Libraries before "origin" only let the key be recognised by its columns, so an
    // explicit index on exactly the key columns passes as well.
    const std::shared_ptr<Data::IRecordSet> columns = GetRecordSet(
        StructurePragma(DbPrefix, QStringLiteral("index_info"),
                        IndexList.GetValueByName(Row, QStringLiteral("name"))));
    if (columns->RecordCount() != PKColumns.size())
        return false;
    // Order counts as well as membership: for the key (a, b) an index on (b, a) fails at the first
    // column, and one on (a) has already failed by its count.
    for (int k = 0; k < columns->RecordCount(); ++k) {
        if (!Data::SameIdentifier(columns->GetValueByName(k, QStringLiteral("name")), PKColumns[k]))
            return false;
    }
    return true;
}

bool TDLSQLiteDatabase::HasPrimaryKeyIndex(const QString &DbPrefix, const Data::IRecordSet &IndexList,
                                           const QStringList &PKColumns)
{
    for (int row = 0; row < IndexList.RecordCount(); ++row) {
        if (IsPrimaryKeyIndex(DbPrefix, IndexList, row, PKColumns))
            return true;
    }
    return false;
}

QString TDLSQLiteDatabase::GetRowIDAliasColumn(const QString &TableName)
{
    if (!IsCreateTable(TableName) || IsWithoutRowID(TableName))
        return {};
    const TStructureTableName table(TableName);
    const std::shared_ptr<Data::IRecordSet> info
        = GetRecordSet(StructurePragma(table.DbPrefix, QStringLiteral("table_info"), table.Name));
    const QStringList pk = ReadPrimaryKeyColumns(*info);
    if (!IsRowidKey(*info, pk))
        return {};
    // A key SQLite keeps an index for is a unique constraint beside the rowid, not the
    // rowid itself; the declared type alone cannot tell a descending key apart.
    if (HasPrimaryKeyIndex(table.DbPrefix, *ReadIndexList(table.DbPrefix, table.Name), pk))
        return {};
    // So "id integer primary key" gives id, while "id int primary key" gives nothing, because only
    // the exact type INTEGER makes a column the rowid.
    return pk.first();
}

void TDLSQLiteDatabase::GetIndexFields(const QString &TableName, const QString &IndexName,
                                       QStringList &Fields)
{
    const TStructureTableName table(TableName);
    // An empty name asks for the primary key, matching the nameless record that GetIndexes gives a
    // rowid key. In every case the columns are added to Fields, which is not cleared first.
    if (IndexName.isEmpty()) {
        const std::shared_ptr<Data::IRecordSet> info = GetRecordSet(
            StructurePragma(table.DbPrefix, QStringLiteral("table_info"), table.Name));
        // The map puts the columns in key order whatever their order in the table; the loop below
        // then reads positions 1, 2 and so on until one is absent.
        std::map<qint64, QString> key;
        for (int row = 0; row < info->RecordCount(); ++row) {
            const qint64 position = System::StrToInt64(info->GetValueByName(row, QStringLiteral("pk")));
            if (position != 0)
                key[position] = info->GetValueByName(row, QStringLiteral("name"));
        }
        for (qint64 position = 1; key.contains(position); ++position)
            Fields.append(key[position]);
        // Rows mean that the table exists, so the answer is final even when it has no key and
        // nothing was added.
        if (info->RecordCount() > 0)
            return;
    }
    const std::shared_ptr<Data::IRecordSet> columns
        = GetRecordSet(StructurePragma(table.DbPrefix, QStringLiteral("index_info"), IndexName));
    for (int row = 0; row < columns->RecordCount(); ++row)
        Fields.append(columns->GetValueByName(row, QStringLiteral("name")));
}

// --- The select of a table dataset -----------------------------------------------------

QString TDLSQLiteDatabase::GetSelectSQL(const QString &TableName, const QStringList *Fields)
{
    // Both a null pointer and an empty list ask for all columns.
    QString columns = QStringLiteral("*");
    if (Fields && !Fields->isEmpty()) {
        QStringList quoted;
        for (const QString &field : *Fields)
            quoted.append(Data::QuoteIdentifierAlways(field));
        columns = quoted.join(QStringLiteral(", "));
    }
    if (TableExists(TableName)) {
        // The rowid comes first under its own name, so that rows can be found again.
        const QString rowid = GetRowIDFieldName(TableName);
        // With the rowid name rowid and the fields a and b, the select begins with rowid as rowid,
        // followed by the two quoted fields. The columns are joined on after arg has run, so a
        // "%1" inside a column name is left alone.
        if (!rowid.isEmpty())
            columns = QStringLiteral("%1 as %1, ").arg(rowid) + columns;
    }
    const QString table = Data::RequoteQualifiedName(TableName);
    const QString sql = QStringLiteral("select ") + columns + QStringLiteral(" from ") + table;
    // The statement is tried before it is handed out, which is how a table that refuses a plain
    // select is noticed.
    if (IsValidSQL(sql))
        return sql;
    // A full-text table whose plain select fails is scanned by a match on its own name.
    QString schema;
    QString name;
    Data::SplitQualifiedName(TableName, schema, name);
    const QString fullText = QStringLiteral("select docid from ") + table + QStringLiteral(" where ")
                             + Data::QuoteIdentifierAlways(name) + QStringLiteral(" match '%'");
    // The full-text form returns docid alone, whatever fields were asked for. If it fails too, the
    // plain select comes back, so a returned text is no proof that it can be prepared.
    return IsValidSQL(fullText) ? fullText : sql;
}

// --- Column names ----------------------------------------------------------------------

void TDLSQLiteDatabase::GetFieldNamesFromSQL(const QString &SQL, QStringList &List)
{
    // The list is emptied before anything can fail, so after an error it holds no names of an
    // earlier statement.
    List.clear();
    CheckConnected();
    // The holder must exist before the prepare call, so that the statement is finalized on each
    // way out.
    TStructureStatement statement(*FSQLite3Driver);
    PrepareChecked(SQL, statement.Stmt);
    // SQLite prepares nothing from empty text or a mere comment and leaves the handle null without
    // an error.
    if (!statement.Stmt)
        return;
    // The statement is prepared but never stepped, so asking for the names of a writing statement
    // changes no rows. One that returns no columns gives 0 and an empty list.
    const int count = FSQLite3Driver->sqlite3_column_count(statement.Stmt);
    for (int i = 0; i < count; ++i) {
        // The text belongs to SQLite and lasts no longer than the statement, so it is copied at
        // once. SQLite returns null when memory runs out; the empty entry then keeps list
        // positions equal to column numbers.
        const auto *name
            = static_cast<const char16_t *>(FSQLite3Driver->sqlite3_column_name16(statement.Stmt, i));
        List.append(name ? QString::fromUtf16(name) : QString());
    }
}

void TDLSQLiteDatabase::GetFieldNamesFromTable(const QString &TableName, QStringList &List)
{
    GetFieldNamesFromSQL(QStringLiteral("select * from ") + Data::RequoteQualifiedName(TableName),
                         List);
}

void TDLSQLiteDatabase::GetDataFieldNamesFromTable(const QString &DatabaseName,
                                                   const QString &TableName, QStringList &List)
{
    // Unlike select *, table_info leaves out generated columns. Without a database name SQLite
    // searches its schemas for the table. Both names go into a single arg call, so a "%2" inside
    // the schema name is not taken for a placeholder.
    const QString sql
        = DatabaseName.isEmpty()
              ? QStringLiteral("pragma table_info(%1)").arg(Data::QuoteIdentifier(TableName))
              : QStringLiteral("pragma %1.table_info(%2)")
                    .arg(Data::QuoteIdentifier(DatabaseName), Data::QuoteIdentifier(TableName));
    const std::shared_ptr<Data::IRecordSet> info = GetRecordSet(sql);
    for (int row = 0; row < info->RecordCount(); ++row)
        List.append(info->GetValueByName(row, QStringLiteral("name")));
}

void TDLSQLiteDatabase::GetDataFieldNamesFromTable(const QString &TableName, QStringList &List)
{
    // The split gives raw parts, which the form with two names (taking names as SQL)
    // would read dequoted once more.
    QString schema;
    QString name;
    Data::SplitQualifiedName(TableName, schema, name);
    // An empty schema must stay empty, because the other form tests for that; once quoted it would
    // count as a schema name.
    GetDataFieldNamesFromTable(schema.isEmpty() ? QString() : Data::QuoteIdentifierAlways(schema),
                               Data::QuoteIdentifierAlways(name), List);
}

} // namespace Jorv::SQLite3
