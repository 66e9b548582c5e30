// Editable results: which table a result's rows come from and by which columns each row
// is found again, the hidden rowid columns that make a plain select of one table
// editable, and the way posts, deletes and re-reads go through the connection while the
// cursor stays on the written row.

#include "Data/QuoteTools.h"
#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/SQLDataSet.h"

#include <QStringList>

namespace Jorv::SQLite3 {

namespace {

const QString EditingNoSingleTable = QStringLiteral(
    "The result draws on more than one table, so there is no single row to update.");
const QString EditingNoKey = QStringLiteral(
    "The rows cannot be told apart, so there is no way to say which one to update.");
const QString EditingSystemTable = QStringLiteral("This is a table SQLite maintains itself.");

QString HiddenKeyColumnName(const TTableInfoRec &Table, int Counter)
{
    return QStringLiteral("stelvane.%1_%2_rowid_%3")
        .arg(KeepIdentifierChars(Table.DatabaseName), KeepIdentifierChars(Table.TableName))
        .arg(Counter);
}

// The column reference a rewritten select names a result column by: through the
// table's alias when it has one, else through the table and its schema.
QString EditingColumnReference(const TFieldInfoRec &Field, const TTableInfoRecs &Tables)
{
    if (Field.TableIndex < 0 || Field.TableIndex >= Tables.size())
        return Data::QuoteThreePartName(QString(), QString(), Field.FieldName);
    const TTableInfoRec &table = Tables[Field.TableIndex];
    if (!table.TableAlias.isEmpty())
        return Data::QuoteThreePartName(QString(), table.TableAlias, Field.FieldName);
    return Data::QuoteThreePartName(table.DatabaseName, table.TableName, Field.FieldName);
}

} // namespace

QString KeepIdentifierChars(const QString &Name)
{
    QString kept;
    kept.reserve(Name.size());
    for (const QChar ch : Name) {
        const char16_t code = ch.unicode();
        if (code > 127 || (code >= u'a' && code <= u'z') || (code >= u'A' && code <= u'Z')
            || (code >= u'0' && code <= u'9') || code == u'_')
            kept.append(ch);
    }
    return kept;
}

// --- Hidden key columns and the key analysis -------------------------------------------

bool TDLSQLDataSet::AcceptsRewrittenSelect(const QString &SQL)
{
    return FDatabase->IsValidSQL(SQL);
}

void TDLSQLDataSet::AddHiddenKeyColumns(QString &SQL)
{
    SQL = SQL.trimmed();
    FDatabase->GetFieldInfoFromSQL(SQL, FFieldInfoRecs, FTableInfoRecs, this);
    if (FTableInfoRecs.size() != 1)
        return;
    {
        const TTableInfoRec &table = FTableInfoRecs.first();
        if (FDatabase->ViewExists(Data::QuoteQualifiedName(table.DatabaseName, table.TableName)))
            return;
    }
    QString selectClause;
    QString tail;
    TSQLiteParser::GetParser(SQL)->SplitSelectStatement(selectClause, tail);
    if (tail.trimmed().isEmpty())
        return;

    TFieldInfoRecs fields = FFieldInfoRecs;
    TTableInfoRecs tables = FTableInfoRecs;
    QList<qsizetype> added;
    int counter = 0;
    for (qsizetype t = 0; t < tables.size(); ++t) {
        TTableInfoRec &table = tables[t];
        if (table.RowIDIndex >= 0 || table.RowIDField.isEmpty())
            continue;
        const QString name = HiddenKeyColumnName(table, counter++);
        const qsizetype index = AddFieldInfoRec(fields);
        TFieldInfoRec &hidden = fields[index];
        hidden.TableIndex = int(t);
        hidden.FieldName = table.RowIDField;
        hidden.OriginalFieldName = name;
        hidden.FieldAlias = name;
        hidden.FinalName = name;
        hidden.DeclaredType = QStringLiteral("INTEGER");
        hidden.DataType = System::ftLargeint;
        hidden.Hidden = true;
        hidden.Generated = false;
        table.RowIDIndex = int(index);
        added.append(index);
    }
    // Every rowid is shown already, or there is none to show: the text stays as the
    // user wrote it.
    if (added.isEmpty())
        return;

    QStringList columns;
    for (const TFieldInfoRec &field : std::as_const(fields))
        columns.append(EditingColumnReference(field, tables) + u' '
                       + Data::QuoteIdentifier(field.FinalName));
    const QString rewritten = QStringLiteral("select ") + columns.join(QStringLiteral(", "))
                              + u' ' + tail.trimmed();
    if (!AcceptsRewrittenSelect(rewritten)) {
        // The analysis must describe the statement that is opened, so that no key can
        // name a column the result does not have.
        FDatabase->GetFieldInfoFromSQL(SQL, FFieldInfoRecs, FTableInfoRecs, this);
        return;
    }

    FFieldInfoRecs = fields;
    FTableInfoRecs = tables;
    SQL = rewritten;
    // Fields made before opening would leave the hidden column without a field.
    if (FieldCount() == 0)
        return;
    for (const qsizetype index : std::as_const(added)) {
        const TFieldInfoRec &hidden = FFieldInfoRecs[index];
        if (FindField(hidden.FinalName))
            continue;
        const TTableInfoRec &table = FTableInfoRecs[hidden.TableIndex];
        auto *field = new System::TLargeintField(this);
        field->SetFieldName(hidden.FinalName);
        field->SetVisible(false);
        field->SetReadOnly(true);
        field->SetOrigin(Data::RequoteObjectName(
                             Data::QuoteQualifiedName(table.DatabaseName, table.TableName))
                         + u'.' + Data::QuoteIdentifier(hidden.FieldName));
        field->SetDataSet(this);
    }
}

void TDLSQLDataSet::AnalyseKeys()
{
    FKeyFieldNames.clear();
    FOriginKeyFieldNames.clear();
    FInternalTableName.clear();
    try {
        FindRowKeys();
        if (FInternalTableName.isEmpty())
            FCannotModifyReason = EditingNoSingleTable;
        else if (FKeyFieldNames.isEmpty())
            FCannotModifyReason = EditingNoKey;
        else if (!FDatabase->CanModifyTable(FInternalTableName))
            FCannotModifyReason = EditingSystemTable;
        else
            FCannotModifyReason.clear();
    } catch (const System::Exception &) {
        // The analysis never fails an open: what it could not settle is read-only.
        FKeyFieldNames.clear();
        FOriginKeyFieldNames.clear();
        FInternalTableName.clear();
        FCannotModifyReason = EditingNoSingleTable;
    }
    FCanModify = FCannotModifyReason.isEmpty();
}

void TDLSQLDataSet::FindRowKeys()
{
    if (FTableInfoRecs.size() != 1 || FFieldInfoRecs.isEmpty() || !FDatabase)
        return;
    const TTableInfoRec &table = FTableInfoRecs.first();
    FInternalTableName = Data::QuoteQualifiedNameIfNeeded(table.DatabaseName, table.TableName);
    if (FDatabase->TableExists(FInternalTableName)) {
        if (table.RowIDIndex < 0 || table.RowIDIndex >= FFieldInfoRecs.size()) {
            FKeyFieldNames = table.KeyFieldNames;
            FOriginKeyFieldNames = table.OriginKeyFieldNames;
        } else {
            const TFieldInfoRec &rowid = FFieldInfoRecs[table.RowIDIndex];
            FKeyFieldNames = rowid.FinalName;
            FOriginKeyFieldNames = rowid.FieldName;
        }
        return;
    }
    if (!FDatabase->ViewExists(FInternalTableName))
        return;
    // A view has no rowid: its rows are found by all their values, which only works
    // when every column is one of the view's own, shown as it is.
    QStringList names;
    QStringList origins;
    for (const TFieldInfoRec &field : std::as_const(FFieldInfoRecs)) {
        if (field.FieldAlias.isEmpty()
            && (field.FieldName != field.OriginalFieldName
                || Data::HasTableQualifier(field.FieldName)))
            return;
        names.append(Data::QuoteIdentifier(field.FinalName));
        // The view's column, not the result's name for it: a renamed or repeated
        // column would otherwise compare a value with another column, or none.
        origins.append(Data::QuoteIdentifier(field.FieldName));
    }
    FKeyFieldNames = names.join(u';');
    FOriginKeyFieldNames = origins.join(u';');
}

// --- Posting, deleting and finding the row again ----------------------------------------

// Editing arrives with the row statements; until then every write goes to the base.

bool TDLSQLDataSet::RefreshCurrentRow() { return false; }
System::Variant TDLSQLDataSet::GetActualOldValue(System::TField *) { return System::Variant(); }
bool TDLSQLDataSet::TryGetFieldAsStoredText(System::TField *, QString &Text)
{
    Text.clear();
    return false;
}
void TDLSQLDataSet::SetFieldAsStoredText(System::TField *, const QString &) {}
QString TDLSQLDataSet::GetDeclaredType(System::TField *) { return QString(); }
bool TDLSQLDataSet::RelocateAfterPost() { return TDLDataSet::RelocateAfterPost(); }
void TDLSQLDataSet::InternalDelete() { TDLDataSet::InternalDelete(); }
void TDLSQLDataSet::InternalPost() { TDLDataSet::InternalPost(); }
void TDLSQLDataSet::NoteWrittenRow(int) {}
void TDLSQLDataSet::MarkPostedRowLost() {}
bool TDLSQLDataSet::KeyOfActiveRecord(qint64 &Key)
{
    Key = 0;
    return false;
}

} // namespace Jorv::SQLite3
