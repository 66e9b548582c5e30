// Editable results: which table a result's rows come from and by which columns each row
// is found again, the hidden rowid columns that make a plain select of one table
// editable, and the way posts, deletes and re-reads go through the connection while the
// cursor stays on the written row.

#include "Data/QuoteTools.h"
#include "Data/SQLite3/DataSetData.h"
#include "Data/SQLite3/KeysetPager.h"
#include "Data/SQLite3/Parser.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/DataConversion.h"
#include "System/Platform/Exception.h"

#include <QCoreApplication>
#include <QStringList>

#include <typeinfo>

namespace Jorv::SQLite3 {

namespace {

// Reasons shown to the user, translated when shown: the translator is not installed yet
// when the program's constants are made.
QString EditingNoSingleTable()
{
    return QCoreApplication::translate(
        "Stelvane", "The result draws on more than one table, so there is no single row to update.");
}

QString EditingNoKey()
{
    return QCoreApplication::translate(
        "Stelvane", "The rows cannot be told apart, so there is no way to say which one to update.");
}

QString EditingSystemTable()
{
    return QCoreApplication::translate("Stelvane", "This is a table SQLite maintains itself.");
}

QString EditingHiddenKeyColumnName(const TTableInfoRec &Table, int Counter)
{
    return QStringLiteral("stelvane.%1_%2_rowid_%3")
        .arg(KeepIdentifierChars(Table.DatabaseName), KeepIdentifierChars(Table.TableName))
        .arg(Counter);
}

// The column reference a rewritten select names a result column by: through the
// table's alias when it has one, else through the table and its schema.
// A raw name as an item of a key list, whose reader trims and dequotes each item and
// takes quotes and brackets for nesting: as it stands where that reads it back alike.
QString EditingKeyListItem(const QString &Name)
{
    const bool plain = Data::DequoteIdentifier(Name) == Name && Name.trimmed() == Name
                       && !Name.contains(u';') && !Name.contains(u'"') && !Name.contains(u'[')
                       && !Name.contains(u']');
    return plain && !Name.isEmpty() ? Name : Data::QuoteIdentifierAlways(Name);
}

// The table and its alias are SQL text, quoted where needed; the column a raw name.
QString EditingColumnReference(const TFieldInfoRec &Field, const TTableInfoRecs &Tables)
{
    const QString column = Data::QuoteIdentifierAlways(Field.FieldName);
    if (Field.TableIndex < 0 || Field.TableIndex >= Tables.size())
        return column;
    const TTableInfoRec &table = Tables[Field.TableIndex];
    if (!table.TableAlias.isEmpty())
        return Data::QuoteIdentifier(table.TableAlias) + u'.' + column;
    return Data::QuoteQualifiedName(table.DatabaseName, table.TableName) + u'.' + column;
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

void TDLSQLDataSet::AnalyseStatement(QString &Statement)
{
    // Fields made before opening narrow the analysis to themselves and get hidden key
    // fields added: that analysis is this dataset's alone.
    bool keepable = FieldCount() == 0;
    const QString key = (FAllowPreprocess ? QStringLiteral("+") : QStringLiteral("-")) + Statement;
    if (keepable) {
        bool mustVerify = false;
        const std::shared_ptr<const TDLSQLiteDatabase::TSelectAnalysis> kept
            = FDatabase->FindSelectAnalysisToVerify(key, mustVerify);
        if (kept && (!kept->Rewritten || AcceptsRewrittenSelect(kept->Statement))) {
            FVerifyKeptAnalysis = mustVerify;
            Statement = kept->Statement;
            FFieldInfoRecs = kept->FieldInfoRecs;
            FTableInfoRecs = kept->TableInfoRecs;
            // The type mapping may have changed since; the declared types have not.
            if (!FTableInfoRecs.isEmpty()) {
                for (TFieldInfoRec &record : FFieldInfoRecs) {
                    if (record.Hidden)
                        continue;
                    int size = 0;
                    int scale = 0;
                    FDatabase->SQLStrToDataType(record.DeclaredType, record.DataType, size, scale);
                }
            }
            FKeyFieldNames = kept->KeyFieldNames;
            FOriginKeyFieldNames = kept->OriginKeyFieldNames;
            FInternalTableName = kept->InternalTableName;
            FCannotModifyReason = kept->CannotModifyReason;
            FCanModify = FCannotModifyReason.isEmpty();
            return;
        }
        keepable = !kept;
    }

    FFieldInfoRecs.clear();
    FTableInfoRecs.clear();
    const QString original = Statement;
    if (FDatabase->IsSimpleSelect(Statement)) {
        try {
            if (FAllowPreprocess)
                keepable = AddHiddenKeyColumns(Statement) && keepable;
            else
                FDatabase->GetFieldInfoFromSQL(Statement.trimmed(), FFieldInfoRecs,
                                               FTableInfoRecs, this);
        } catch (...) {
            // Without the analysis the result is only read-only.
            FFieldInfoRecs.clear();
            FTableInfoRecs.clear();
            keepable = false;
        }
    }
    keepable = AnalyseKeys() && keepable;
    if (!keepable)
        return;
    auto analysis = std::make_shared<TDLSQLiteDatabase::TSelectAnalysis>();
    analysis->Statement = Statement;
    analysis->Rewritten = Statement != original.trimmed();
    analysis->FieldInfoRecs = FFieldInfoRecs;
    analysis->TableInfoRecs = FTableInfoRecs;
    analysis->KeyFieldNames = FKeyFieldNames;
    analysis->OriginKeyFieldNames = FOriginKeyFieldNames;
    analysis->InternalTableName = FInternalTableName;
    analysis->CannotModifyReason = FCannotModifyReason;
    FDatabase->KeepSelectAnalysis(key, std::move(analysis));
}

bool TDLSQLDataSet::AcceptsRewrittenSelect(const QString &SQL)
{
    return FDatabase->IsValidSQL(SQL);
}

bool TDLSQLDataSet::AddHiddenKeyColumns(QString &SQL)
{
    SQL = SQL.trimmed();
    FDatabase->GetFieldInfoFromSQL(SQL, FFieldInfoRecs, FTableInfoRecs, this);
    if (FTableInfoRecs.size() != 1)
        return true;
    {
        const TTableInfoRec &table = FTableInfoRecs.first();
        if (FDatabase->ViewExists(Data::QuoteQualifiedName(table.DatabaseName, table.TableName)))
            return true;
    }
    QString selectClause;
    QString tail;
    TSQLiteParser::GetParser(SQL)->SplitSelectStatement(selectClause, tail);
    if (tail.trimmed().isEmpty())
        return true;

    TFieldInfoRecs fields = FFieldInfoRecs;
    TTableInfoRecs tables = FTableInfoRecs;
    QList<qsizetype> added;
    int counter = 0;
    for (qsizetype t = 0; t < tables.size(); ++t) {
        TTableInfoRec &table = tables[t];
        if (table.RowIDIndex >= 0 || table.RowIDField.isEmpty())
            continue;
        const QString name = EditingHiddenKeyColumnName(table, counter++);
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
        return true;

    QStringList columns;
    for (const TFieldInfoRec &field : std::as_const(fields))
        columns.append(EditingColumnReference(field, tables) + u' '
                       + Data::QuoteIdentifierAlways(field.FinalName));
    const QString rewritten = QStringLiteral("select ") + columns.join(QStringLiteral(", "))
                              + u' ' + tail.trimmed();
    if (!AcceptsRewrittenSelect(rewritten)) {
        // The analysis must describe the statement that is opened, so that no key can
        // name a column the result does not have.
        FDatabase->GetFieldInfoFromSQL(SQL, FFieldInfoRecs, FTableInfoRecs, this);
        return false;
    }

    FFieldInfoRecs = fields;
    FTableInfoRecs = tables;
    SQL = rewritten;
    // Fields made before opening would leave the hidden column without a field.
    if (FieldCount() == 0)
        return true;
    for (const qsizetype index : std::as_const(added)) {
        const TFieldInfoRec &hidden = FFieldInfoRecs[index];
        if (FindField(hidden.FinalName))
            continue;
        auto *field = new System::TLargeintField(this);
        field->SetFieldName(hidden.FinalName);
        field->SetVisible(false);
        field->SetReadOnly(true);
        // The rowid's own name, as every other field's origin is its column's.
        field->SetOrigin(hidden.FieldName);
        field->SetDataSet(this);
    }
    return true;
}

bool TDLSQLDataSet::AnalyseKeys()
{
    FKeyFieldNames.clear();
    FOriginKeyFieldNames.clear();
    FInternalTableName.clear();
    bool analysed = true;
    try {
        FindRowKeys();
        if (FInternalTableName.isEmpty())
            FCannotModifyReason = EditingNoSingleTable();
        else if (FKeyFieldNames.isEmpty())
            FCannotModifyReason = EditingNoKey();
        else if (!FDatabase->CanModifyTable(FInternalTableName))
            FCannotModifyReason = EditingSystemTable();
        else
            FCannotModifyReason.clear();
    } catch (const System::Exception &) {
        // The analysis never fails an open: what it could not settle is read-only.
        FKeyFieldNames.clear();
        FOriginKeyFieldNames.clear();
        FInternalTableName.clear();
        FCannotModifyReason = EditingNoSingleTable();
        analysed = false;
    }
    FCanModify = FCannotModifyReason.isEmpty();
    return analysed;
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
            FKeyFieldNames = EditingKeyListItem(rowid.FinalName);
            FOriginKeyFieldNames = EditingKeyListItem(rowid.FieldName);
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
        names.append(Data::QuoteIdentifierAlways(field.FinalName));
        // The view's column, not the result's name for it: a renamed or repeated
        // column would otherwise compare a value with another column, or none.
        origins.append(Data::QuoteIdentifierAlways(field.FieldName));
    }
    FKeyFieldNames = names.join(u';');
    FOriginKeyFieldNames = origins.join(u';');
}

// --- Posting, deleting and finding the row again ----------------------------------------

namespace {

TKeysetCursorPager *EditingKeysetPager(TCursorPager *Pager)
{
    return dynamic_cast<TKeysetCursorPager *>(Pager);
}

// A keyset pager that seeks by its key; the bookkeeping of written rows is its alone.
TKeysetCursorPager *EditingSeekingPager(TCursorPager *Pager)
{
    TKeysetCursorPager *keyset = EditingKeysetPager(Pager);
    return keyset && keyset->KeysetAvailable() ? keyset : nullptr;
}

bool EditingIsIntegerField(const System::TField *Field)
{
    switch (Field->DataType()) {
    case System::ftSmallint:
    case System::ftInteger:
    case System::ftWord:
    case System::ftAutoInc:
    case System::ftLargeint:
        return true;
    default:
        return false;
    }
}

} // namespace

bool TDLSQLDataSet::FilterTextActive() const
{
    return Filtered() && !Filter().trimmed().isEmpty();
}

void TDLSQLDataSet::CheckEditingDatabase() const
{
    if (!FDatabase)
        throw System::Exception(QCoreApplication::translate("Stelvane", "The dataset has no database: assign Database before writing rows"));
}

void TDLSQLDataSet::ForgetWrittenRow()
{
    FWrittenRowKey = 0;
    FWrittenRowKeyKnown = false;
}

void TDLSQLDataSet::InternalPost()
{
    ForgetWrittenRow();
    CheckEditing();
    CheckEditingDatabase();
    RememberPostedKeyValues();
    TKeysetCursorPager *keyset = EditingKeysetPager(FPager.get());
    if (State() == System::dsEdit) {
        bool keyChanged = false;
        if (TKeysetCursorPager *seeking = EditingSeekingPager(FPager.get())) {
            System::TField *keyField = FindField(seeking->KeyColumn());
            const TDLRecData *active = GetActiveRecBuf();
            keyChanged = !keyField || (active && active->GetModified(keyField));
        }
        FDatabase->PerformUpdate(this, FInternalTableName);
        if (FRefreshAfterPost)
            FDatabase->RefreshCurrentRecord(this, FInternalTableName);
        TDLDataSet::InternalPost();
        if (FilterTextActive() || (keyset && keyset->SelectsRows())) {
            RowsMayHaveMoved();
            if (keyset && !IsReading())
                keyset->NoteRowWritten(0, false, 0);
        } else if (keyChanged) {
            NoteWrittenRow(0);
        }
        FChangesSeen = FDatabase->GetTotalChanges();
    } else if (State() == System::dsInsert) {
        FDatabase->PerformInsert(this, FInternalTableName);
        bool found = true;
        if (FRefreshAfterPost)
            found = FDatabase->RefreshCurrentRecord(this, FInternalTableName);
        SetLastRecNo(LastRecNo() + 1);
        if (found)
            NoteWrittenRow(+1);
        else
            MarkPostedRowLost();
        FChangesSeen = FDatabase->GetTotalChanges();
    }
    if (FRecs)
        FRecs->RecordUpdated();
}

void TDLSQLDataSet::InternalDelete()
{
    CheckBrowseMode();
    CheckEditingDatabase();
    FDatabase->PerformDelete(this, FInternalTableName);
    // The active record still holds the deleted row, so its key is known here.
    NoteWrittenRow(-1);
    FChangesSeen = FDatabase->GetTotalChanges();
    TDLDataSet::InternalDelete();
    SetLastRecNo(LastRecNo() - 1);
}

void TDLSQLDataSet::NoteWrittenRow(int Delta)
{
    ForgetWrittenRow();
    TKeysetCursorPager *keyset = EditingSeekingPager(FPager.get());
    if (!keyset)
        return;
    if (IsReading()) {
        RowsMayHaveMoved();
        return;
    }
    qint64 key = 0;
    bool known = KeyOfActiveRecord(key);
    if (Delta > 0 && !known && !FilterTextActive() && !keyset->SelectsRows()
        && !FInternalTableName.isEmpty() && FDatabase
        && !FDatabase->GetRowIDFieldName(FInternalTableName).isEmpty()) {
        key = FDatabase->GetLastInsertRowID();
        known = true;
    }
    // A trigger may have written rows of its own, and the last inserted rowid may be
    // one of them: only a single change vouches for the key.
    if (Delta > 0 && known && !FRefreshAfterPost && FDatabase
        && FDatabase->GetTotalChanges() - FChangesSeen != 1) {
        known = false;
        RowsMayHaveMoved();
    }
    if (Delta > 0) {
        FWrittenRowKey = key;
        FWrittenRowKeyKnown = known;
    }
    keyset->NoteRowWritten(key, known, Delta);
}

void TDLSQLDataSet::MarkPostedRowLost()
{
    ForgetWrittenRow();
    FPostedRowLost = true;
    const TDLRecData *active = GetActiveRecBuf();
    FLostRowRecNo = active && active->BookmarkFlag() == System::bfEOF ? 0 : FCurRec + 1;
    RowsMayHaveMoved();
    if (TKeysetCursorPager *keyset = EditingKeysetPager(FPager.get()); keyset && !IsReading())
        keyset->NoteRowWritten(0, false, 0);
}

bool TDLSQLDataSet::KeyOfActiveRecord(qint64 &Key)
{
    Key = 0;
    TKeysetCursorPager *keyset = EditingKeysetPager(FPager.get());
    if (!keyset || keyset->KeyColumn().isEmpty() || FilterTextActive() || keyset->SelectsRows())
        return false;
    System::TField *field = FindField(keyset->KeyColumn());
    if (!field)
        field = FindField(Data::DequoteIdentifier(keyset->KeyColumn()));
    if (!field || field->IsNull() || !EditingIsIntegerField(field))
        return false;
    Key = field->AsLargeInt();
    return true;
}

bool TDLSQLDataSet::FindRowOfIntegerKey(qint64 Key, qint64 &Row)
{
    Row = -1;
    TKeysetCursorPager *keyset = EditingSeekingPager(FPager.get());
    // A filter applied in memory numbers the rows otherwise than the statement does.
    if (!keyset || IsReading() || FilterTextActive() || FKeyFieldNames.contains(u';'))
        return false;
    System::TField *keyField = FindField(Data::DequoteIdentifier(FKeyFieldNames));
    System::TField *pagerKey = FindField(keyset->KeyColumn());
    if (!pagerKey)
        pagerKey = FindField(Data::DequoteIdentifier(keyset->KeyColumn()));
    if (!keyField || keyField != pagerKey)
        return false;
    qint64 total = 0;
    if (!keyset->PrepareRandomAccess(total))
        return false;
    return keyset->RowOfKey(Key, Row);
}

bool TDLSQLDataSet::RelocateAfterPost()
{
    if (FPostedRowLost) {
        FPostedRowLost = false;
        Refresh();
        if (FLostRowRecNo > 0)
            SetRecNo(FLostRowRecNo);
        return true;
    }
    if (!FInBulkCopy && FWrittenRowKeyKnown) {
        qint64 row = -1;
        if (TKeysetCursorPager *keyset = EditingKeysetPager(FPager.get());
            keyset && keyset->RowOfKey(FWrittenRowKey, row) && row >= 0) {
            SetRecNo(int(row + 1));
            qint64 key = 0;
            return KeyOfActiveRecord(key) && key == FWrittenRowKey;
        }
    }
    return TDLDataSet::RelocateAfterPost();
}

bool TDLSQLDataSet::RefreshCurrentRow()
{
    if (!Active() || State() != System::dsBrowse || IsEmpty() || FCurRec < 0
        || FInternalTableName.isEmpty() || !FDatabase || !GetActiveRecBuf())
        return false;
    const bool found = FDatabase->RefreshCurrentRecord(this, FInternalTableName);
    if (found && FRecs) {
        if (TDLRecData *item = FRecs->GetItems(FCurRec))
            item->Assign(*GetActiveRecBuf());
        FRecs->RecordUpdated();
        Resync({});
    }
    return found;
}

// --- Values as stored -------------------------------------------------------------------

System::Variant TDLSQLDataSet::GetActualOldValue(System::TField *Field)
{
    std::unique_ptr<TDLRecData> buffer(NewRecData());
    GetRecord(buffer.get(), System::gmCurrent, false);
    const auto *record = dynamic_cast<const TDLSQLiteRecData *>(buffer.get());
    return record ? record->GetActualValue(Field) : System::Variant::Null();
}

System::Variant TDLSQLDataSet::GetActualOldValue(const System::TField *Field) const
{
    // Reading the stored row goes through the store's fetch, which moves no state that
    // the caller could see.
    return const_cast<TDLSQLDataSet *>(this)->GetActualOldValue(
        const_cast<System::TField *>(Field));
}

System::Variant TDLSQLDataSet::GetActualValue(const System::TField *Field) const
{
    const auto *record
        = dynamic_cast<const TDLSQLiteRecData *>(const_cast<TDLSQLDataSet *>(this)->GetActiveRecBuf());
    if (!record || !Field)
        return System::Variant::Null();
    return record->GetActualValue(const_cast<System::TField *>(Field));
}

bool TDLSQLDataSet::TryGetFieldAsStoredText(System::TField *Field, QString &Text)
{
    Text.clear();
    if (!Field)
        return false;
    const auto *record = dynamic_cast<const TDLSQLiteRecData *>(GetActiveRecBuf());
    if (!record || record->GetStorageClass(Field) == SQLiteBlob)
        return false;
    const System::Variant value = record->GetActualValue(Field);
    if (!value.IsNull() && !value.IsEmpty())
        Text = value.AsString();
    return true;
}

void TDLSQLDataSet::SetFieldAsStoredText(System::TField *Field, const QString &Value)
{
    if (!Field)
        return;
    auto *record = dynamic_cast<TDLSQLiteRecData *>(GetActiveRecBuf());
    if (!record) {
        Field->SetAsString(Value);
        return;
    }
    record->SetStorageClass(Field, SQLiteText);
    record->SetRawData(Field, System::UTF16StringToBytes(Value));
    record->SetHasData(Field, true);
    record->SetModified(Field, true);
    DataEvent(System::deFieldChange, qintptr(Field));
}

namespace {

// Asked per cell: the exact class, the common case, is told apart without a dynamic_cast.
const TSQLiteFieldDef *AsSQLiteFieldDef(const System::TFieldDef *Def)
{
    if (Def && typeid(*Def) == typeid(TSQLiteFieldDef))
        return static_cast<const TSQLiteFieldDef *>(Def);
    return dynamic_cast<const TSQLiteFieldDef *>(Def);
}

} // namespace

const QString &TDLSQLDataSet::GetDeclaredType(System::TField *Field)
{
    static const QString none;
    if (!Field)
        return none;
    // A data field is bound to its own definition by number: asked per cell, the name
    // lookup would cost more than the cell's text.
    const int own = Field->FieldNo() - 1;
    if (own >= 0 && own < FieldDefs().Count()) {
        const TSQLiteFieldDef *def = AsSQLiteFieldDef(FieldDefs().Items(own));
        if (def && def->Name() == Field->FieldName())
            return def->FullSQLType();
    }
    const int index = FieldDefs().IndexOf(Field->FieldName());
    if (index < 0)
        return none;
    const TSQLiteFieldDef *def = AsSQLiteFieldDef(FieldDefs().Items(index));
    return def ? def->FullSQLType() : none;
}

} // namespace Jorv::SQLite3
