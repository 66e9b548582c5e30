// Where the columns of a query come from and how its rows are found again: the table
// and column of every result column, each table's rowid column, and the key columns of
// a single-table select. A dataset uses the answer to decide whether, and how, it may
// write a row back.

#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Parser.h"
#include "System/Platform/DataSet.h"

#include <QCollator>

#include <algorithm>
#include <array>
#include <map>

namespace Jorv::SQLite3 {

namespace {

// The names SQLite reads a table's rowid by, unless a column takes one of them.
const std::array<QLatin1StringView, 3> RowIDAliases{
    QLatin1StringView("rowid"), QLatin1StringView("_rowid_"), QLatin1StringView("oid")};

// SQLite matches column names without regard to case, so a list that holds "ID" also contains
// "id".
bool RowKeysContainsText(const QStringList &List, const QString &Name)
{
    return List.contains(Name, Qt::CaseInsensitive);
}

QCollator RowKeysCollator()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// The collator is built at the first call in each thread and then kept, so the many comparisons of
// an analysis do not each set one up. Equality follows the locale's rules without case, unlike the
// plain comparison in RowKeysContainsText.
bool RowKeysSameByLocale(const QString &A, const QString &B)
{
    thread_local const QCollator collator = RowKeysCollator();
    return collator.compare(A, B) == 0;
}

// Joins database and table into the single quoted name that the methods taking a table as one
// string expect.
QString TableObjectName(const TTableInfoRec &Table)
{
    return Data::QuoteObjectName(Table.DatabaseName, Table.TableName);
}

// Owns one prepared statement and finalizes it when the scope ends, also when an exception leaves
// it. Stmt is public so that PrepareChecked can fill it in. The driver is held by reference and
// must outlive the object.
class TRowKeysStatement
{
public:
    explicit TRowKeysStatement(TSQLite3Driver &Driver)
        : FDriver(Driver)
    {}
    ~TRowKeysStatement()
    {
        if (Stmt)
            FDriver.sqlite3_finalize(Stmt);
    }
    // Two copies would finalize the same statement twice, so copying is ruled out.
    TRowKeysStatement(const TRowKeysStatement &) = delete;
    TRowKeysStatement &operator=(const TRowKeysStatement &) = delete;

    sqlite3_stmt *Stmt = nullptr;

private:
    TSQLite3Driver &FDriver;
};

// SQLite returns a null pointer where it has no text, for example as the declared type of an
// expression; that becomes an empty string. The text is copied, so it stays valid after the
// statement is finalized.
QString RowKeysColumnText(const void *Text)
{
    return Text ? QString::fromUtf16(static_cast<const char16_t *>(Text)) : QString();
}

} // namespace

// --- Rowid names -----------------------------------------------------------------------

void TDLSQLiteDatabase::GetRowIDFields(const QString &TableName, QStringList &List)
{
    // Adds to List without clearing it. Nothing is added for a table made WITHOUT ROWID, which has
    // no such column under any name.
    if (!IsCreateTable(TableName) || IsWithoutRowID(TableName))
        return;
    QStringList columns;
    GetFieldNamesFromTable(TableName, columns);
    // A real column called rowid hides the rowid behind that name, so such a table is left with
    // _rowid_ and oid.
    for (const QLatin1StringView alias : RowIDAliases) {
        if (!RowKeysContainsText(columns, alias))
            List.append(alias);
    }
}

// The first free name in the order of RowIDAliases. It is empty when there is no rowid, and also
// when real columns have taken all three names.
QString TDLSQLiteDatabase::GetRowIDFieldName(const QString &TableName)
{
    QStringList names;
    GetRowIDFields(TableName, names);
    return names.isEmpty() ? QString() : names.first();
}

bool TDLSQLiteDatabase::IsRowIDField(const QString &TableName, const QString &FieldName)
{
    if (IsWithoutRowID(TableName))
        return false;
    // Knows only the implicit names. The INTEGER PRIMARY KEY column is not recognised here, so
    // code that wants it too must ask GetRowIDAliasColumn as well.
    QStringList names;
    GetRowIDFields(TableName, names);
    return std::any_of(names.cbegin(), names.cend(),
                       [&](const QString &Name) { return RowKeysSameByLocale(Name, FieldName); });
}

QString TDLSQLiteDatabase::GetKeyFieldNames(const QString &TableName)
{
    // The rowid comes before a declared primary key: a table with key column code and a rowid
    // still answers rowid. The DDL is parsed only if no rowid name is free, as with a WITHOUT
    // ROWID table.
    const QString rowid = GetRowIDFieldName(TableName);
    if (!rowid.isEmpty())
        return rowid;
    const std::shared_ptr<const ISQLiteParser> parser
        = TSQLiteParser::GetParser(GetObjectDDL(QString(), TableName));
    // Anything but a create table statement, such as that of a view, has no primary key to offer
    // and gives an empty answer.
    if (parser->GetSQLCommand() != scCreateTable)
        return {};
    return parser->GetPrimaryKeyColumns();
}

// --- The origin of a query's columns ---------------------------------------------------

void TDLSQLiteDatabase::GetFieldInfoFromSQL(const QString &SQL, TFieldInfoRecs &FieldInfoRecs,
                                            TTableInfoRecs &TableInfoRecs, System::TDataSet *DataSet)
{
    // Works in passes that build on each other: the parser names tables and columns, stars are
    // expanded, the prepared query fixes the number and titles of the columns, a probe adds their
    // types, and the rowid and key columns are looked up last. Parser and SQLite are matched by
    // position, so the records must stay in the order of the result columns until the names are
    // given.
    const std::shared_ptr<const ISQLiteParser> parser = TSQLiteParser::GetParser(SQL);
    // Each question about a table's rowid names prepares a statement over all its
    // columns: asked per column, a wide table's analysis would grow with the square of
    // its width, so each table is asked once.
    std::map<QString, QStringList> rowIDNamesOf;
    // The answers are stored under the table name exactly as it is written, so callers should
    // quote it the same way; both uses below do.
    const auto isRowIDField = [&](const QString &TableName, const QString &FieldName) {
        auto names = rowIDNamesOf.find(TableName);
        if (names == rowIDNamesOf.end()) {
            QStringList found;
            GetRowIDFields(TableName, found);
            names = rowIDNamesOf.emplace(TableName, found).first;
        }
        return std::any_of(names->second.cbegin(), names->second.cend(),
                           [&](const QString &Name) { return RowKeysSameByLocale(Name, FieldName); });
    };
    TFieldInfoRecs parsed;
    parser->GetFieldInfo(parsed, TableInfoRecs);

    QList<QStringList> tableColumns;
    // One list of columns per table, in the same order as TableInfoRecs, so a TableIndex serves
    // for both.
    for (const TTableInfoRec &table : std::as_const(TableInfoRecs)) {
        QStringList columns;
        GetFieldNamesFromTable(TableObjectName(table), columns);
        tableColumns.append(columns);
    }
    // A column written without its table goes to the first table that has one of that name. With
    // "from a, b" and a column found only in b, the index becomes 1. What matches no table, such
    // as a bare star, keeps its negative index.
    for (TFieldInfoRec &record : parsed) {
        if (record.TableIndex >= 0)
            continue;
        for (qsizetype i = 0; i < tableColumns.size(); ++i) {
            if (RowKeysContainsText(tableColumns[i], record.FieldName)) {
                record.TableIndex = int(i);
                break;
            }
        }
    }

    // A star stands for the columns of its table, or of every table.
    FieldInfoRecs.clear();
    // The record is reached through its index after it was added, since adding may move the list's
    // elements.
    const auto addColumnsOf = [&](int Table) {
        for (const QString &column : std::as_const(tableColumns[Table])) {
            TFieldInfoRec &record = FieldInfoRecs[AddFieldInfoRec(FieldInfoRecs)];
            record.TableIndex = Table;
            record.FieldName = column;
        }
    };
    // With t(a, b), "select t.*, u.x" gives the records a, b and x. A bare star over tables of 2
    // and 3 columns gives 5, table by table.
    for (const TFieldInfoRec &record : std::as_const(parsed)) {
        if (record.FieldName != u"*") {
            TFieldInfoRec &copy = FieldInfoRecs[AddFieldInfoRec(FieldInfoRecs)];
            copy.TableIndex = record.TableIndex;
            copy.FieldName = record.FieldName;
            copy.FieldAlias = record.FieldAlias;
        } else if (record.TableIndex >= 0) {
            addColumnsOf(record.TableIndex);
        } else {
            for (int table = 0; table < tableColumns.size(); ++table)
                addColumnsOf(table);
        }
    }

    {
        // SQLite has the last word on the columns: the list is cut or filled up to its count, and
        // record i takes the title of result column i. The inner block ends the statement before
        // the probe is prepared.
        TRowKeysStatement statement(*FSQLite3Driver);
        PrepareChecked(SQL, statement.Stmt);
        if (statement.Stmt) {
            const int count = FSQLite3Driver->sqlite3_column_count(statement.Stmt);
            FieldInfoRecs.resize(count);
            for (int i = 0; i < count; ++i)
                FieldInfoRecs[i].OriginalFieldName
                    = RowKeysColumnText(FSQLite3Driver->sqlite3_column_name16(statement.Stmt, i));
        }
    }

    // Gives each column a name of its own, compared without case to the ones before it. Three
    // columns titled id become id, id_1 and id_2; with id, id_1, id the third one finds id_1 taken
    // as well and becomes id_2.
    for (qsizetype i = 0; i < FieldInfoRecs.size(); ++i) {
        TFieldInfoRec &record = FieldInfoRecs[i];
        const auto taken = [&](const QString &Candidate) {
            return std::any_of(FieldInfoRecs.cbegin(), FieldInfoRecs.cbegin() + i,
                               [&](const TFieldInfoRec &Earlier) {
                                   return Earlier.FinalName.compare(Candidate, Qt::CaseInsensitive) == 0;
                               });
        };
        QString candidate = record.OriginalFieldName;
        for (int k = 1; taken(candidate); ++k)
            candidate = QStringLiteral("%1_%2").arg(record.OriginalFieldName).arg(k);
        record.FinalName = candidate;
    }

    const bool datasetHasFields = DataSet && DataSet->FieldCount() > 0;
    if (datasetHasFields) {
        // Drops the columns for which the dataset has no field. This must follow the naming, since
        // a suffix depends on all columns before it. Going backwards keeps a removal from shifting
        // records still to be checked. From here on an index counts the remaining records, not the
        // result columns.
        for (qsizetype i = FieldInfoRecs.size() - 1; i >= 0; --i) {
            if (!DataSet->FindField(FieldInfoRecs[i].FinalName))
                FieldInfoRecs.removeAt(i);
        }
    }

    if (!TableInfoRecs.isEmpty()) {
        // A probe of the plain columns tells each one's declared type.
        QStringList columns;
        for (const TFieldInfoRec &record : std::as_const(FieldInfoRecs)) {
            if (record.TableIndex < 0)
                continue;
            // Once a table has an alias, SQLite no longer accepts its own name as a prefix, so the
            // alias must be used where there is one.
            const TTableInfoRec &table = TableInfoRecs[record.TableIndex];
            // The table and its alias are SQL text, the column and its alias raw names.
            QString column = (table.TableAlias.isEmpty()
                                  ? Data::QuoteQualifiedName(table.DatabaseName, table.TableName)
                                  : Data::QuoteIdentifier(table.TableAlias))
                             + u'.' + Data::QuoteIdentifierAlways(record.FieldName);
            if (!record.FieldAlias.isEmpty())
                column += u' ' + Data::QuoteIdentifierAlways(record.FieldAlias);
            columns.append(column);
        }
        QStringList tables;
        // The tables are listed without joins or conditions. That costs nothing, as the probe is
        // only prepared and never stepped: its column descriptions are all that is wanted.
        for (const TTableInfoRec &table : std::as_const(TableInfoRecs)) {
            QString item = Data::QuoteQualifiedName(table.DatabaseName, table.TableName);
            if (!table.TableAlias.isEmpty())
                item += u' ' + Data::QuoteIdentifier(table.TableAlias);
            tables.append(item);
        }
        const QString probe = QStringLiteral("select ") + columns.join(QStringLiteral(", "))
                              + QStringLiteral(" from ") + tables.join(QStringLiteral(", "));
        TRowKeysStatement statement(*FSQLite3Driver);
        PrepareChecked(probe, statement.Stmt);
        const int count = statement.Stmt ? FSQLite3Driver->sqlite3_column_count(statement.Stmt) : 0;
        // Types are handed out by position below, so a differing count would give columns the
        // types of their neighbours. The analysis stops here instead.
        if (count != FieldInfoRecs.size())
            throw System::EAssertionFailed(
                QStringLiteral("The column probe of the query has %1 columns for %2 records")
                    .arg(count)
                    .arg(FieldInfoRecs.size()));
        // Remembers the stored columns of each table, so a table with many columns in the query is
        // asked for them once.
        std::map<int, QStringList> storedColumns;
        for (int i = 0; i < count; ++i) {
            TFieldInfoRec &record = FieldInfoRecs[i];
            record.DeclaredType
                = RowKeysColumnText(FSQLite3Driver->sqlite3_column_decltype16(statement.Stmt, i));
            // Size and scale are asked for only because the conversion returns them; the record
            // keeps just the data type.
            int size = 0;
            int scale = 0;
            SQLStrToDataType(record.DeclaredType, record.DataType, size, scale);
            if (record.TableIndex < 0)
                continue;
            const TTableInfoRec &table = TableInfoRecs[record.TableIndex];
            auto stored = storedColumns.find(record.TableIndex);
            if (stored == storedColumns.end()) {
                QStringList names;
                GetDataFieldNamesFromTable(table.DatabaseName, table.TableName, names);
                stored = storedColumns.emplace(record.TableIndex, names).first;
            }
            const QString tableName
                = Data::QuoteQualifiedNameIfNeeded(table.DatabaseName, table.TableName);
            // A rowid name is missing from the table's data columns too, so it is ruled out first;
            // otherwise a selected rowid would be marked as generated.
            record.Generated = !isRowIDField(tableName, record.FieldName)
                               && !RowKeysContainsText(stored->second, record.FieldName.toLower());
        }
    }

    for (qsizetype i = 0; i < TableInfoRecs.size(); ++i) {
        TTableInfoRec &table = TableInfoRecs[i];
        const QString name = Data::QuoteQualifiedName(table.DatabaseName, table.TableName);
        // A view keeps what the parser gave it.
        if (ViewExists(name))
            continue;
        // The parser's answer is replaced by what the table itself says. An index of -1 means that
        // the query shows no rowid column; RowIDField may still name one that could be added to
        // it.
        table.RowIDIndex = -1;
        table.RowIDField.clear();
        QStringList aliases;
        GetRowIDFields(name, aliases);
        if (aliases.isEmpty())
            continue;
        table.RowIDField = aliases.first();
        // The table's INTEGER PRIMARY KEY is its rowid too: shown, it finds the rows
        // without a hidden rowid column beside it.
        const QString keyColumn = GetRowIDAliasColumn(name);
        if (!keyColumn.isEmpty())
            aliases.append(keyColumn);
        // The first matching column wins. For t(id integer primary key, n), "select n, id" gives
        // index 1 and field id, while "select n" leaves -1 and rowid.
        for (qsizetype j = 0; j < FieldInfoRecs.size(); ++j) {
            if (FieldInfoRecs[j].TableIndex == i
                && RowKeysContainsText(aliases, FieldInfoRecs[j].FieldName)) {
                table.RowIDIndex = int(j);
                table.RowIDField = FieldInfoRecs[j].FieldName;
                break;
            }
        }
    }

    // Key columns are worked out for a single table only. With several tables or none, the records
    // stay as the steps above left them.
    if (TableInfoRecs.size() != 1)
        return;
    // Cleared before the checks, so each return below leaves the table without origin key columns,
    // and GetKeyWhereClause then builds no clause for it.
    for (TTableInfoRec &table : TableInfoRecs)
        table.OriginKeyFieldNames.clear();
    if (!parser->IsSimpleSelect())
        return;
    // A renamed column or one shown twice could not be told apart when a row is written.
    for (const TFieldInfoRec &record : std::as_const(FieldInfoRecs)) {
        // An alias that differs only in case does no harm: "id as ID" passes, while "id as code"
        // ends the search for a key.
        if (!record.FieldAlias.isEmpty()
            && record.FieldAlias.compare(record.FieldName, Qt::CaseInsensitive) != 0)
            return;
    }
    TTableInfoRec &table = TableInfoRecs.first();
    const QString tableName = Data::QuoteQualifiedNameIfNeeded(table.DatabaseName, table.TableName);
    // Compares each title with those before it. A rowid name may appear twice, since both columns
    // would show the same value.
    for (qsizetype i = 0; i < FieldInfoRecs.size(); ++i) {
        for (qsizetype j = 0; j < i; ++j) {
            const QString &name = FieldInfoRecs[i].OriginalFieldName;
            if (RowKeysSameByLocale(FieldInfoRecs[j].OriginalFieldName, name)
                && !isRowIDField(tableName, name))
                return;
        }
    }
    // Here the records are emptied rather than removed, because RowIDIndex already points into the
    // list. A column without a name can no longer count as shown in the key search below.
    if (datasetHasFields) {
        for (qsizetype i = FieldInfoRecs.size() - 1; i >= 0; --i) {
            if (!DataSet->FindField(FieldInfoRecs[i].FieldName))
                FieldInfoRecs[i].FieldName.clear();
        }
    }

    TIndexRecordArray indexes;
    GetIndexes(tableName, indexes);
    // Takes the first primary index whose columns are all in the result. Other unique indexes are
    // not considered.
    for (const TIndexRecord &index : std::as_const(indexes)) {
        if (!index.Options.testFlag(System::ixPrimary))
            continue;
        QStringList keyColumns;
        GetIndexFields(tableName, index.IndexName, keyColumns);
        const auto shown = [&](const QString &Column) {
            return std::any_of(FieldInfoRecs.cbegin(), FieldInfoRecs.cend(),
                               [&](const TFieldInfoRec &Record) {
                                   return Record.FieldName.compare(Column, Qt::CaseInsensitive) == 0;
                               });
        };
        // Part of a key is not enough: with a primary key (a, b) and only a shown, several rows
        // could share the same a.
        if (!std::all_of(keyColumns.cbegin(), keyColumns.cend(), shown))
            continue;
        QStringList origin;
        QStringList keys;
        // Both lists are filled in the same pass, so entry k of one belongs to entry k of the
        // other. GetKeyWhereClause relies on this when it pairs the columns of the table with the
        // values of the fields.
        for (const QString &column : std::as_const(keyColumns)) {
            origin.append(Data::QuoteIdentifierAlways(column));
            const auto record = std::find_if(FieldInfoRecs.cbegin(), FieldInfoRecs.cend(),
                                             [&](const TFieldInfoRec &Record) {
                                                 return Record.OriginalFieldName.compare(
                                                            column, Qt::CaseInsensitive)
                                                        == 0;
                                             });
            keys.append(Data::QuoteIdentifierAlways(record != FieldInfoRecs.cend() ? record->FieldName
                                                                             : QString()));
        }
        table.OriginKeyFieldNames = origin.join(u';');
        table.KeyFieldNames = keys.join(u';');
        return;
    }
}

} // namespace Jorv::SQLite3
