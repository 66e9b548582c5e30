/*
 * Presents one SQLite table as a dataset that writes its own select and can create, empty and drop
 * the table. Initialize reads the index definitions, pairs master with detail fields and has
 * BuildTableSelect join the column list, master condition, filter, order and window into one text.
 * While that text is built, MasterWhereClause collects the master's values as parameters, which
 * BindStatementParams later hands to the statement. Setters that alter the order or window call
 * ResetInitialized, so that the select is written again, and then refresh an open table; a change
 * in the master closes and reopens it instead.
 */
#include "Data/SQLite3/Table.h"

#include "Data/QuoteTools.h"
#include "Data/SQLite3/DataSetData.h"
#include "Data/SQLite3/DataTypesStorage.h"
#include "Data/SQLite3/SQLClassesSchemaObjects.h"
#include "Data/SQLite3/SQLClassesTable.h"
#include "Data/SQLite3/StrictConversion.h"
#include "System/Platform/Exception.h"
#include <QCoreApplication>

namespace Jorv::SQLite3 {

using System::TField;
using System::TFieldDef;
using System::TFieldType;
using System::TIndexDef;
using System::TParam;
using System::Variant;
using namespace System::FieldTypes;

// The table dataset writes its select itself, so the select always matches the order,
// the master's record and the window the caller asked for. Master values are bound as
// parameters rather than written into the text: a key compares as the master stores
// it (an integer as an integer, a real whatever the locale's decimal separator, a GUID
// or a date in its stored form), whatever the affinity of the detail column.

namespace {

// The items of a ";"-separated list, trimmed and unquoted.
QStringList TableListItems(const QString &Text)
{
    // Positions count from 1, so the last character is at Text.size() and ExtractListItem has to
    // move position past it for the loop to end. Empty items are dropped: "A;;B" gives A and B,
    // with B in second place, which matters where two lists are paired by position.
    QStringList items;
    qsizetype position = 1;
    while (position <= Text.size()) {
        const QString item = Data::ExtractListItem(Text, position, u';');
        if (!item.isEmpty())
            items.append(item);
    }
    return items;
}

// Expects names as TableListItems leaves them; one still in quotes would not match.
bool TableListHas(const QStringList &List, const QString &Name)
{
    for (const QString &item : List) {
        if (item.compare(Name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Names are quoted whatever they look like, so a column called order or one with a space still
// reads as a name. An empty list gives an empty string, which callers take as no order.
QString TableQuotedJoin(const QStringList &Names)
{
    QStringList quoted;
    for (const QString &name : Names)
        quoted.append(Data::QuoteIdentifierAlways(name));
    return quoted.join(QStringLiteral(", "));
}

// These are the three names SQLite accepts for the implicit row number. CreateTable uses the test
// to keep that number from becoming a declared column.
bool TableIsRowIDName(const QString &Name)
{
    return Name.compare(u"rowid", Qt::CaseInsensitive) == 0
           || Name.compare(u"_rowid_", Qt::CaseInsensitive) == 0
           || Name.compare(u"oid", Qt::CaseInsensitive) == 0;
}

// The stored value's own kind, so that it binds as the storage class it came in.
void TableSetParamByStoredValue(TParam &Param, const Variant &Value)
{
    // The default binds whatever the other cases leave as a 64-bit integer, so a further kind of
    // value that is not an integer needs a case of its own here.
    switch (Value.Type()) {
    case System::varString: Param.SetDataType(ftWideString); break;
    case System::varDouble:
    case System::varSingle: Param.SetDataType(ftFloat); break;
    case System::varArray: Param.SetDataType(ftBlob); break;
    default: Param.SetDataType(ftLargeint); break;
    }
    Param.SetValue(Value);
}

// A master field's value in the form SQLite holds it: as the master's row stores it
// when that row came from SQLite, else as this program would store a value of the
// field's type.
void TableSetMasterParam(TParam &Param, TField *Field)
{
    // The cast gives null when the master is not a SQLite dataset of this library. Calculated and
    // lookup fields are not part of the stored row, so they too take the conversion by field type
    // below.
    if (auto *record = dynamic_cast<TDLSQLiteRecData *>(Data::GetActiveRecData(Field->DataSet()));
        record && Field->FieldKind() == System::fkData) {
        int storageClass = SQLiteNull;
        try {
            storageClass = record->GetStorageClass(Field);
        } catch (const System::Exception &) {
            storageClass = SQLiteNull; // a field the record has no place for
        }
        // SQLiteNull lies outside this range, so a row without a storage class for the field, or
        // one whose lookup threw, falls through to the switch.
        if (storageClass >= SQLiteInteger && storageClass <= SQLiteBlob) {
            TableSetParamByStoredValue(Param, record->GetActualValue(Field));
            return;
        }
    }
    switch (Field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftLongWord:
    case ftShortint:
    case ftByte:
        Param.SetDataType(ftLargeint);
        Param.SetValue(Variant(Field->AsLargeInt()));
        break;
    case ftBoolean:
        Param.SetDataType(ftBoolean);
        Param.SetValue(Variant(Field->AsBoolean()));
        break;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
    case ftExtended:
    case ftSingle:
        Param.SetDataType(ftFloat);
        Param.SetValue(Variant(Field->AsFloat()));
        break;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        // SQLite has no storage class for dates or GUIDs. The storage settings decide the form,
        // and the parameter must take the same form as the stored detail values or the comparison
        // finds no rows.
        TableSetParamByStoredValue(Param, DateTimeToStoredValue(Field->AsDateTime(), Field->DataType(),
                                                                SQLiteStorageSettings()));
        break;
    case ftGuid:
        TableSetParamByStoredValue(Param,
                                   GuidToStoredValue(Field->AsGuid(), SQLiteStorageSettings().GuidType));
        break;
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftTypedBinary:
    case ftOraBlob:
        Param.SetDataType(ftBlob);
        Param.SetValue(Variant::ByteArray(Field->AsBytes()));
        break;
    default:
        Param.SetDataType(ftWideString);
        Param.SetValue(Variant(Field->AsString()));
        break;
    }
}

// One column per field of the definition, with its collation and direction.
void TableAddIndexColumns(const TIndexDef &Def, TOwnedList<TIndexColumn> &Columns)
{
    // Both lists are matched by name, so their order does not matter: Fields "A;B" with DescFields
    // "B" gives A no direction and B DESC.
    const QStringList caseIns = TableListItems(Def.CaseInsFields());
    const QStringList desc = TableListItems(Def.DescFields());
    QStringList fields;
    Data::SplitIdentifierList(Def.Fields(), fields, u';');
    for (const QString &field : std::as_const(fields)) {
        Columns.Add(std::make_unique<TIndexColumn>(
            nullptr, field, TableListHas(caseIns, field) ? QStringLiteral("NOCASE") : QString(),
            TableListHas(desc, field) ? QStringLiteral("DESC") : QString()));
    }
}

} // namespace

// The result for dates and GUIDs depends on the current storage settings, so the same field type
// can give another column type once those settings change.
TSQLiteStrictType FieldTypeToStrictType(TFieldType DataType)
{
    switch (DataType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftBoolean:
    case ftAutoInc:
    case ftLargeint:
    case ftShortint:
    case ftByte: return stInt;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
    case ftExtended:
    case ftSingle: return stReal;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp: {
        // Dates kept as text need TEXT. Among the numeric forms a Julian day carries the time of
        // day as a fraction, which a STRICT INTEGER column would refuse, hence REAL for it.
        const TSQLiteStorageSettings &settings = SQLiteStorageSettings();
        if (settings.TimeType != ttNumeric)
            return stText;
        return settings.NumTimeType == ntJulianDay || settings.NumTimeType == ntBorland ? stReal
                                                                                        : stInt;
    }
    case ftString:
    case ftMemo:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftWideMemo: return stText;
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftTypedBinary:
    case ftOraBlob: return stBlob;
    case ftGuid: return SQLiteStorageSettings().GuidType == gtBlob ? stBlob : stText;
    // ColumnType turns stAny into no type at all or into ANY, depending on the column type style.
    default: return stAny;
    }
}

// ---- construction and properties

TDLTable::TDLTable(QObject *AOwner)
    : TDLSQLDataSet(AOwner)
    , FMasterLink(std::make_unique<System::TMasterDataLink>(this))
{
    // Through these two callbacks a move in the master, or the loss of it, reaches this table and
    // leads to ReopenForMaster.
    FMasterLink->SetOnMasterChange(System::TNotifyEvent(this, &TDLTable::MasterChanged));
    FMasterLink->SetOnMasterDisable(System::TNotifyEvent(this, &TDLTable::MasterDisabled));
}

TDLTable::~TDLTable()
{
    // The link must not call back into a table that is half gone.
    FMasterLink->SetDataSource(nullptr);
    // Closing has to happen here: once this destructor has finished, virtual calls no longer reach
    // the overrides of this class, such as InternalClose.
    Close();
}

// Drops what was derived from the former table and also the chosen order, so index name, index
// fields and descending fields have to be set after the table name. The index definitions stay in
// place but count as outdated. Limit, offset and master settings are kept.
void TDLTable::SetTableName(const QString &Value)
{
    CheckInactive();
    FTableName = Value;
    FIsStrict = false;
    FIsWithoutRowID = false;
    FIndexDefsUpdated = false;
    ResetInitialized();
    SetSQLStr(QString());
    FIndexName.clear();
    FFieldsIndex = false;
    FDescFields.clear();
}

void TDLTable::SetMasterFields(const QString &Value)
{
    if (Value == FMasterLink->FieldNames())
        return;
    DataEvent(System::dePropertyChange, 0);
    FMasterLink->SetFieldNames(Value);
}

void TDLTable::SetMasterSource(System::TDataSource *Value)
{
    // A source that already depends on this table is refused, because each move would otherwise
    // make the linked tables reopen one another in a ring.
    if (Value && IsLinkedTo(Value))
        throw System::EDatabaseError(QCoreApplication::translate("Stelvane", "Circular reference"));
    if (Value == FMasterLink->DataSource())
        return;
    DataEvent(System::dePropertyChange, 0);
    FMasterLink->SetDataSource(Value);
}

// An open table answers without asking the database; with no database assigned the answer is
// false.
bool TDLTable::Exists()
{
    if (Active())
        return true;
    return FDatabase && FDatabase->TableExists(FTableName);
}

// FIndexName holds either an index name or, with FieldsMode, a ";"-separated field list, and
// FFieldsIndex tells which. Setting one therefore replaces the other, and the same text in the
// other mode counts as a change.
void TDLTable::SetIndex(const QString &Name, bool FieldsMode)
{
    // A pending edit is settled before the order changes, since the refresh below reads the rows
    // again.
    if (Active())
        CheckBrowseMode();
    if (Name == FIndexName && FieldsMode == FFieldsIndex)
        return;
    FIndexName = Name;
    FFieldsIndex = FieldsMode;
    // Must come before the refresh, which would otherwise run the select with the old order.
    ResetInitialized();
    if (Active()) {
        InternalRefresh();
        First();
    }
}

// These names take effect only together with IndexFieldNames; OrderList does not look at them for
// a named index or for the primary key.
void TDLTable::SetDescFields(const QString &Value)
{
    if (Active())
        CheckBrowseMode();
    if (Value == FDescFields)
        return;
    FDescFields = Value;
    ResetInitialized();
    if (Active()) {
        InternalRefresh();
        First();
    }
}

void TDLTable::SetIndexDefs(const System::TIndexDefs &Value)
{
    // Clearing first would empty the source as well if it were this table's own list.
    if (&Value == &FIndexDefs)
        return;
    FIndexDefs.Clear();
    for (int i = 0; i < Value.Count(); ++i) {
        const TIndexDef *source = Value.Items(i);
        TIndexDef *def = FIndexDefs.Add(source->Name(), source->Fields(), source->Options());
        def->SetCaseInsFields(source->CaseInsFields());
        def->SetDescFields(source->DescFields());
    }
    // FIndexDefsUpdated is left as it is. While it is false and the table exists, the next
    // Initialize replaces these definitions with those of the database; for a table still to be
    // created they remain and CreateTable uses them.
    NoteIndexDefs();
}

// A negative limit stands for none, while 0 is a real limit that gives no rows.
void TDLTable::SetLimit(int Value)
{
    if (Value == FLimit)
        return;
    FLimit = Value;
    ResetInitialized();
    if (Active())
        InternalRefresh();
}

void TDLTable::SetOffset(int Value)
{
    if (Value == FOffset)
        return;
    FOffset = Value;
    ResetInitialized();
    if (Active())
        InternalRefresh();
}

void TDLTable::SetShowRowID(bool Value)
{
    if (Value == FShowRowID)
        return;
    FShowRowID = Value;
    if (Active()) {
        // Whether the rowid shows is settled when the field definitions and fields are made, so a
        // refresh would not be enough.
        Close();
        Open();
    }
}

// ---- index definitions and order fields

void TDLTable::UpdateIndexDefs()
{
    if (!FDatabase)
        throw System::Exception(QCoreApplication::translate("Stelvane", "Database not assigned."));
    // This asks the database on each call; callers that can do with the known definitions test
    // FIndexDefsUpdated first.
    FDatabase->UpdateIndexDefs(FTableName, FIndexDefs);
    FIndexDefsUpdated = true;
    NoteIndexDefs();
}

void TDLTable::NoteIndexDefs()
{
    // Stays empty when no definition is marked primary. The table then has no default order, and
    // master links need IndexFieldNames to find their detail fields.
    FPrimaryIndexFields.clear();
    for (int i = 0; i < FIndexDefs.Count(); ++i) {
        if (FIndexDefs.Items(i)->Options().testFlag(System::ixPrimary))
            FPrimaryIndexFields = FIndexDefs.Items(i)->Fields();
    }
}

void TDLTable::GetIndexNames(QStringList &List)
{
    if (!FIndexDefsUpdated)
        UpdateIndexDefs();
    List.clear();
    for (int i = 0; i < FIndexDefs.Count(); ++i)
        List.append(FIndexDefs.Items(i)->Name());
}

// Answers only an order that was asked for. With neither index nor fields set the list is empty,
// and IndexFieldCount is 0, even where OrderList goes on to sort by the primary key.
QStringList TDLTable::OrderFieldNames()
{
    if (FFieldsIndex)
        return TableListItems(FIndexName);
    if (FIndexName.isEmpty())
        return {};
    if (!FIndexDefsUpdated && FDatabase)
        UpdateIndexDefs();
    return TableListItems(FIndexDefs.Find(FIndexName)->Fields());
}

int TDLTable::IndexFieldCount()
{
    return int(OrderFieldNames().size());
}

TField *TDLTable::GetIndexField(int Index)
{
    const QStringList names = OrderFieldNames();
    if (Index < 0 || Index >= names.size())
        throw System::EDatabaseError(QCoreApplication::translate("Stelvane", "Index field missing"));
    return FieldByName(names.at(Index));
}

void TDLTable::SetIndexField(int Index, TField *Value)
{
    // Copies the value into the order field; the field object itself stays in place.
    GetIndexField(Index)->Assign(Value);
}

// The detail fields come from the named index, else from an index that fits IndexFieldNames, else
// from the primary key. Without a master or master fields both lists come back empty; without a
// suitable index only DetailFields does.
void TDLTable::GetDetailLinkFields(QList<TField *> &MasterFields, QList<TField *> &DetailFields)
{
    MasterFields.clear();
    DetailFields.clear();
    System::TDataSet *master = MasterSource() ? MasterSource()->DataSet() : nullptr;
    if (!master || this->MasterFields().isEmpty())
        return;
    master->GetFieldList(MasterFields, this->MasterFields());
    UpdateIndexDefs();
    TIndexDef *def = nullptr;
    if (!IndexName().isEmpty())
        def = FIndexDefs.Find(IndexName());
    else if (!IndexFieldNames().isEmpty())
        def = FIndexDefs.GetIndexForFields(IndexFieldNames(), false);
    if (!def) {
        for (int i = 0; i < FIndexDefs.Count() && !def; ++i) {
            if (FIndexDefs.Items(i)->Options().testFlag(System::ixPrimary))
                def = FIndexDefs.Items(i);
        }
    }
    if (def)
        GetFieldList(DetailFields, def->Fields());
}

// ---- the select

void TDLTable::SplitLinkFields()
{
    // The two lists pair by position. With MasterFields "ID" and a primary key of "OrderID;Line",
    // ID is matched with OrderID and Line stays free. A named index has no part in this: unless
    // IndexFieldNames is set, the primary key supplies the detail fields.
    FMasterFieldsList = TableListItems(MasterFields());
    FDetailFieldsList
        = TableListItems(IndexFieldNames().isEmpty() ? FPrimaryIndexFields : IndexFieldNames());
}

void TDLTable::Initialize()
{
    if (!FDatabase)
        throw System::Exception(QCoreApplication::translate("Stelvane", "Database not assigned."));
    // The existence test and the reading of indexes below query the database, so the connection
    // comes first.
    FDatabase->SetConnected(true);
    // The primary key orders by default and links to a master, so it must be known
    // before the select is written.
    if (!FIndexDefsUpdated && !FTableName.isEmpty() && FDatabase->TableExists(FTableName))
        UpdateIndexDefs();
    else
        NoteIndexDefs();
    // The order of these steps is fixed: the split needs the primary key fields just noted, the
    // select needs the split lists, and the inherited step expects the finished text.
    SplitLinkFields();
    BuildTableSQL();
    TDLSQLDataSet::Initialize();
}

QStringList TDLTable::SelectedFieldNames()
{
    // The rowid columns are left out of the names passed to GetSelectSQL, and so are fields that
    // are not data fields, since the table has no column for them. Before fields exist the list is
    // empty.
    QStringList rowIDs;
    FDatabase->GetRowIDFields(FTableName, rowIDs);
    QStringList names;
    for (int i = 0; i < FieldCount(); ++i) {
        const TField *field = Fields()[i];
        if (field->FieldKind() == System::fkData && !TableListHas(rowIDs, field->FieldName()))
            names.append(field->FieldName());
    }
    return names;
}

QString TDLTable::MasterWhereClause(System::TParams &Params)
{
    // Cleared before the early return, so that values of a former master are not bound to a select
    // that has no master condition.
    Params.Clear();
    System::TDataSet *master = MasterSource() ? MasterSource()->DataSet() : nullptr;
    // With no active master there is no condition, and the table shows its rows unrestricted.
    if (!master || !master->Active() || FMasterFieldsList.isEmpty())
        return QString();
    QString clause;
    for (int i = 0; i < FMasterFieldsList.size(); ++i) {
        clause += i == 0 ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
        // Fewer detail fields than master fields fail here, before anything opens.
        if (i >= FDetailFieldsList.size())
            throw System::EListError(
                QCoreApplication::translate("Stelvane", "List index out of bounds (%1): the table has fewer order or "
                               "primary-key fields than MasterFields names; set "
                               "IndexFieldNames to the detail fields")
                    .arg(i));
        const QString detail = Data::QuoteIdentifierAlways(FDetailFieldsList.at(i));
        TField *field = master->FieldByName(FMasterFieldsList.at(i));
        // In SQL a comparison with null is never true, so a null master value has to be written as
        // IS NULL to find the detail rows that hold null.
        if (field->IsNull()) {
            clause += QStringLiteral("(") + detail + QStringLiteral(" IS NULL ") + QStringLiteral(")");
            continue;
        }
        TParam *param = Params.AddParam();
        // The number is the position of the pair, not a running count. With two pairs and a null
        // in the first, the clause tests the first detail for IS NULL and the second against
        // :stelvane_master_2, the only parameter.
        param->SetName(QStringLiteral(":stelvane_master_%1").arg(i + 1));
        TableSetMasterParam(*param, field);
        clause += QStringLiteral("(") + detail + QStringLiteral(" = ") + param->Name()
                  + QStringLiteral(")");
    }
    return clause;
}

QString TDLTable::OrderList()
{
    // The first setting present wins: explicit fields, then a named index, then the primary key if
    // FDefaultIndex allows it. An empty result leaves out ORDER BY, and SQLite then promises no
    // particular order.
    if (!IndexFieldNames().isEmpty()) {
        const QStringList desc = TableListItems(FDescFields);
        QStringList items;
        for (const QString &name : TableListItems(IndexFieldNames())) {
            QString item = Data::QuoteIdentifierAlways(name);
            if (TableListHas(desc, name))
                item += QStringLiteral(" DESC");
            items.append(item);
        }
        return items.join(QStringLiteral(", "));
    }
    if (!IndexName().isEmpty())
        return TableQuotedJoin(OrderFieldNames());
    if (FDefaultIndex && !FPrimaryIndexFields.isEmpty())
        return TableQuotedJoin(TableListItems(FPrimaryIndexFields));
    return QString();
}

// Params is cleared and filled with the master values even when order and filter are left out,
// because the master condition is part of the text in either case.
QString TDLTable::BuildTableSelect(bool WithOrder, bool WithFilter, System::TParams &Params)
{
    if (!FDatabase)
        throw System::Exception(QCoreApplication::translate("Stelvane", "Database not assigned."));
    const QStringList fields = SelectedFieldNames();
    const QString select = FDatabase->GetSelectSQL(FTableName, &fields);
    QString condition = MasterWhereClause(Params);
    if (WithFilter) {
        const QString filter = GetServerFilterExpression();
        if (!filter.isEmpty()) {
            // The parentheses keep an OR inside the filter from escaping the master condition:
            // without them, M AND A = 1 OR B = 2 would also return rows of other masters where B =
            // 2. A filter that stands alone needs none.
            if (!condition.isEmpty())
                condition += QStringLiteral("\r\n") + QStringLiteral(" AND (") + filter
                             + QStringLiteral(")");
            else
                condition = QStringLiteral("\r\n WHERE ") + filter;
        }
    }
    QString order;
    if (WithOrder) {
        const QString list = OrderList();
        if (!list.isEmpty())
            order = QStringLiteral("\r\n ORDER BY ") + list;
    }
    QString limit;
    // In this form SQLite takes the offset first and the count second, and a negative count means
    // no upper bound. Offset 10 with limit -1 writes LIMIT 10, -1, which skips ten rows and
    // returns the rest. The clause is also needed for an offset alone, since SQLite has no OFFSET
    // without LIMIT.
    if (FLimit >= 0 || FOffset > 0)
        limit = QStringLiteral("\r\n") + QStringLiteral(" LIMIT %1, %2 ").arg(FOffset).arg(FLimit);
    return select + condition + order + limit;
}

void TDLTable::BuildTableSQL()
{
    // Text and parameters are produced together and must stay a pair; FMasterParams is what
    // GetPagerParams and BindStatementParams use afterwards.
    FSQLStr = BuildTableSelect(true, true, FMasterParams);
    FCurrentSQL = FSQLStr;
}

QString TDLTable::GetBaseSQL()
{
    // A separate list keeps the parameters of the current select untouched. The text returned can
    // still hold master placeholders.
    System::TParams unused;
    return BuildTableSelect(false, false, unused);
}

bool TDLTable::GetServerFilter()
{
    // False only when a filter is switched on and GetServerFilterExpression gives nothing for it;
    // with no active filter the answer is true.
    if (Filtered() && !Filter().isEmpty())
        return !GetServerFilterExpression().isEmpty();
    return true;
}

System::TParams *TDLTable::GetPagerParams()
{
    return FMasterParams.Count() > 0 ? &FMasterParams : nullptr;
}

void TDLTable::BindStatementParams(TSQLHandle &SQLHandle)
{
    if (FMasterParams.Count() > 0 && FDatabase)
        FDatabase->BindParams(&SQLHandle, FMasterParams);
}

// ---- master and detail

void TDLTable::MasterChanged(QObject *)
{
    // Settles a pending edit before the reopening below discards the current rows.
    CheckBrowseMode();
    ResetInitialized();
    ReopenForMaster();
}

void TDLTable::MasterDisabled(QObject *)
{
    DataEvent(System::dePropertyChange, 0);
    ResetInitialized();
    ReopenForMaster();
}

void TDLTable::ReopenForMaster()
{
    // A closed table needs nothing more: it has been marked for a new select, which the next
    // opening writes with the master's values of that time.
    if (!Active())
        return;
    // The select's text is the same for every master record, only its bound values
    // differ: a refresh in place would carry the last master's row count and end of
    // result over to this one. A fresh open counts the new rows.
    DisableControls();
    // Controls are enabled again on failure too, as DisableControls has to be balanced or attached
    // controls would stop updating.
    try {
        Close();
        Open();
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
}

void TDLTable::DoOnNewRecord()
{
    if (FMasterLink->Active() && !FMasterLink->Fields().isEmpty()) {
        const QList<TField *> &masterFields = FMasterLink->Fields();
        // Pairs run as far as the shorter list, so surplus fields on either side are ignored here,
        // whereas MasterWhereClause throws when detail fields are too few.
        const qsizetype count = std::min(masterFields.size(), FDetailFieldsList.size());
        for (qsizetype i = 0; i < count; ++i)
            FieldByName(FDetailFieldsList.at(i))->Assign(masterFields.at(i));
    }
    // Comes last, so that the inherited step finds the new row already linked to its master.
    TDLSQLDataSet::DoOnNewRecord();
}

// ---- opening, closing and the rowid column

void TDLTable::InternalOpen()
{
    TDLSQLDataSet::InternalOpen();
    // CreateTable reads both flags, so a table that was open, then closed and dropped, is created
    // again with the same options unless the table name is set in between.
    FIsWithoutRowID = FDatabase->IsWithoutRowID(FTableName);
    FIsStrict = FDatabase->IsStrict(FTableName);
}

void TDLTable::InternalClose()
{
    TDLSQLDataSet::InternalClose();
    // The next opening thus writes the select anew, with the master values and fields of that
    // moment.
    ResetInitialized();
}

void TDLTable::InternalInitFieldDefs()
{
    TDLSQLDataSet::InternalInitFieldDefs();
    if (FieldDefs().Count() == 0 || !FDatabase)
        return;
    // Only the first definition is examined, and AfterCreateFields looks at the same place, so the
    // rowid has to stay the first column of the result.
    TFieldDef *first = FieldDefs().Items(0);
    if (!FDatabase->IsRowIDField(FTableName, first->Name()))
        return;
    first->SetRequired(true);
    if (!FShowRowID)
        first->SetAttributes(first->Attributes() | System::faHiddenCol);
}

void TDLTable::AfterCreateFields()
{
    TDLSQLDataSet::AfterCreateFields();
    if (FieldCount() == 0 || FieldDefs().Count() == 0 || !FDatabase)
        return;
    const QString name = FieldDefs().Items(0)->Name();
    if (!FDatabase->IsRowIDField(FTableName, name))
        return;
    TField *field = FindField(name);
    // A field that already exists is kept and only adjusted below. Otherwise one is made as a
    // 64-bit integer, the range of a SQLite rowid, and put first to match its definition.
    if (!field) {
        field = System::CreateFieldOfClass(GetFieldClass(ftLargeint), this);
        field->SetFieldName(name);
        field->SetOrigin(Data::RequoteObjectName(FTableName) + QStringLiteral(".")
                         + Data::QuoteIdentifierAlways(name));
        field->SetDataSet(this);
        field->SetIndex(0);
    }
    field->SetReadOnly(true);
    field->SetVisible(FShowRowID);
}

// ---- creating, emptying and dropping the table

void TDLTable::MakeFieldDefsFromFields()
{
    for (int i = 0; i < FieldCount(); ++i) {
        const TField *field = Fields()[i];
        // Calculated and lookup fields have no column in the table, so they get no definition.
        if (field->FieldKind() != System::fkData)
            continue;
        TFieldDef *def = FieldDefs().AddFieldDef();
        def->SetName(field->FieldName());
        def->SetDataType(field->DataType());
        def->SetSize(field->Size());
        def->SetRequired(field->Required());
    }
}

QString TDLTable::ColumnType(const TFieldDef &Def, QString &Size, QString &Precision,
                             QString &Scale) const
{
    // Cleared up front because only ctsDescriptiveSized fills them; the other styles return early
    // and leave them empty.
    Size.clear();
    Precision.clear();
    Scale.clear();
    switch (FColumnTypeStyle) {
    case ctsStrictTypes:
    case ctsStrictTable: {
        const TSQLiteStrictType strict = FieldTypeToStrictType(Def.DataType());
        // In an ordinary table a column without a type keeps values as they come, whereas the word
        // ANY would give it numeric affinity and turn the text "12" into a number. A STRICT table
        // demands a type for each column and there ANY does keep values unchanged, so
        // ctsStrictTable writes it.
        if (strict == stAny && FColumnTypeStyle == ctsStrictTypes)
            return QString();
        return StrictTypeToSQL(strict);
    }
    case ctsDescriptive: return FDatabase->DataTypeToSQLStr(Def.DataType(), false);
    case ctsDescriptiveSized: break;
    }
    if (Def.Size() != 0)
        Size = QString::number(Def.Size());
    if (Def.Precision() != 0)
        Precision = QString::number(Def.Precision());
    // A scale of -1 says the declared type had none.
    if (const auto *sqliteDef = dynamic_cast<const TSQLiteFieldDef *>(&Def);
        sqliteDef && sqliteDef->Scale() > 0)
        Scale = QString::number(sqliteDef->Scale());
    return FDatabase->DataTypeToSQLStr(Def.DataType(), true);
}

void TDLTable::CreateTable()
{
    CheckInactive();
    if (!FDatabase)
        throw System::Exception(QCoreApplication::translate("Stelvane", "Database not assigned."));
    // Definitions already present win; the fields serve only when there are none.
    if (FieldDefs().Count() == 0)
        MakeFieldDefsFromFields();
    QString schema;
    QString name;
    Data::SplitQualifiedName(FTableName, schema, name);
    schema = Data::SchemaOrMain(schema);

    TCreateTableStmt table;
    table.SetDatabaseName(schema);
    table.SetTableName(name);
    for (int i = 0; i < FieldDefs().Count(); ++i) {
        const TFieldDef &def = *FieldDefs().Items(i);
        // The definitions may include the implicit row number from an earlier opening, and
        // declaring it would make it an ordinary column that hides the real one. A field of that
        // name marks it as a column that is wanted.
        if (TableIsRowIDName(def.Name()) && !FindField(def.Name()))
            continue;
        auto column = std::make_unique<TColumnDef>();
        column->SetColumnName(def.Name());
        QString size;
        QString precision;
        QString scale;
        const QString type = ColumnType(def, size, precision, scale);
        if (!type.isEmpty()) {
            // A type of several words is stored word by word, so DOUBLE PRECISION becomes two
            // names.
            column->TypeName().Names() = type.split(u' ', Qt::SkipEmptyParts);
            column->TypeName().SetSize(size);
            column->TypeName().SetPrecision(precision);
            column->TypeName().SetScale(scale);
        }
        column->SetNotNull(def.Required());
        table.ColumnDefs().Add(std::move(column));
    }
    for (int i = 0; i < FIndexDefs.Count(); ++i) {
        const TIndexDef &def = *FIndexDefs.Items(i);
        // The primary key belongs inside CREATE TABLE. The first definition marked primary is
        // used, and the index loop further down passes over those so marked.
        if (def.Options().testFlag(System::ixPrimary)) {
            table.SetPrimaryKeyConstraintName(def.Name());
            TableAddIndexColumns(def, table.PrimaryKeyColumns());
            break;
        }
    }
    table.SetWithoutRowid(FIsWithoutRowID);
    table.SetStrict(FIsStrict || FColumnTypeStyle == ctsStrictTable);
    QString script = table.GetText() + QStringLiteral(";");

    for (int i = 0; i < FIndexDefs.Count(); ++i) {
        const TIndexDef &def = *FIndexDefs.Items(i);
        if (def.Options().testFlag(System::ixPrimary))
            continue;
        TCreateIndexStmt index;
        index.SetDatabaseName(schema);
        index.SetTableName(name);
        index.SetIndexName(def.Name());
        index.SetUnique(def.Options().testFlag(System::ixUnique));
        TableAddIndexColumns(def, index.Columns());
        script += index.GetText() + QStringLiteral(";");
    }

    FDatabase->Execute(script);
    // Marks the definitions as outdated before Initialize, which then reads them from the table
    // just created instead of keeping the caller's.
    FIndexDefsUpdated = false;
    Initialize();
    InitFieldDefs();
    // Read again when next needed: the connection names the indexes as SQLite made them.
    FIndexDefsUpdated = false;
}

void TDLTable::DeleteTable()
{
    CheckInactive();
    if (!FDatabase)
        throw System::Exception(QCoreApplication::translate("Stelvane", "Database not assigned."));
    FDatabase->Execute(QStringLiteral("DROP TABLE ") + Data::RequoteObjectName(FTableName));
    // The definitions are marked as outdated but not cleared, so a CreateTable that follows can
    // still build its key and indexes from them.
    FIndexDefsUpdated = false;
    ResetInitialized();
}

void TDLTable::EmptyTable()
{
    if (!FDatabase)
        throw System::Exception(QCoreApplication::translate("Stelvane", "Database not assigned."));
    // An open table is closed before the delete and opened again afterwards, so that it does not
    // go on showing removed rows; a closed one stays closed. The table itself and its indexes
    // remain.
    const bool wasActive = Active();
    if (wasActive) {
        CheckBrowseMode();
        Close();
    }
    FDatabase->Execute(QStringLiteral("DELETE FROM ") + Data::RequoteObjectName(FTableName));
    if (wasActive) {
        Open();
        DataEvent(System::deDataSetChange, 0);
    }
}

} // namespace Jorv::SQLite3
