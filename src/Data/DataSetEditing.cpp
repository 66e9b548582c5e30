/*
 * Moves records between the active edit buffer and the record store, brings the cursor back after
 * a post or refresh, and copies rows in from other datasets. A post notes the key values, writes
 * the active record to the store and sets FCurRec; DoAfterPost then searches by those values. A
 * refresh reads the key values and record number before closing and passes them to RestoreCursor.
 * CopyRecs opens the target and has CopyRecord append and post one record per source row. Disabled
 * controls and bulk copy mode are paired calls that must be undone on exceptions too.
 */
#include "Data/DataSet.h"
#include "Data/DataSetUtils.h"

#include "Data/QuoteTools.h"
#include "System/AppException.h"
#include "System/Logging.h"
#include "System/Platform/Exception.h"

#include <exception>
#include <QCoreApplication>

namespace Jorv::Data {

using namespace Jorv::System;

namespace {

// Relocation after a post and a refresh looks at the row under the cursor and at most
// this many rows from the first, so that a post in a large result stays quick.
constexpr int dataSetEditingRelocateLimit = 5000;
// CopyRecs reports its progress every this many rows.
constexpr qint64 dataSetEditingProgressStep = 500;
// The cursor after an append into a store whose row count is not known yet.
constexpr int dataSetEditingAppendedAtEnd = 2147483646;

// Rethrowing gives the handlers a typed exception to take the text from. The pointer must not be
// null, since rethrowing a null one is undefined.
QString dataSetEditingMessageOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        return e.Message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Enables the dataset's controls again however the block is left.
class TDataSetEditingControlsGuard
{
public:
    explicit TDataSetEditingControlsGuard(TDataSet *DataSet) : FDataSet(DataSet)
    {
        FDataSet->DisableControls();
    }
    ~TDataSetEditingControlsGuard() { FDataSet->EnableControls(); }
    // A copy would enable the controls a second time for a single DisableControls.
    TDataSetEditingControlsGuard(const TDataSetEditingControlsGuard &) = delete;
    TDataSetEditingControlsGuard &operator=(const TDataSetEditingControlsGuard &) = delete;

private:
    TDataSet *FDataSet;
};

} // namespace

// ---- checks

void TDLDataSet::CheckEditing()
{
    switch (State()) {
    case dsEdit:
        if (!GetCanModify())
            throw Exception(QCoreApplication::translate("Stelvane", "Can not edit"));
        return;
    case dsInsert:
        if (!GetCanModify())
            throw Exception(QCoreApplication::translate("Stelvane", "Can not insert"));
        return;
    // These states pass without asking GetCanModify, so values can be set in them even where the
    // data itself cannot be edited.
    case dsSetKey:
    case dsCalcFields:
    case dsFilter:
    case dsNewValue:
    case dsInternalCalc:
        return;
    default:
        throw Exception(QCoreApplication::translate("Stelvane", "Not editing"));
    }
}

void TDLDataSet::RememberPostedKeyValues()
{
    if (GetActiveRecBuf() && !FKeyFieldNames.isEmpty())
        FPostedKeyValues = GetFieldValuesArray(*this, FKeyFieldNames);
}

// ---- editing into the store

void TDLDataSet::InternalEdit()
{
    if (TDLRecData *rec = RecOf(ActiveBuffer()))
        rec->ClearModifiedFlag();
}

void TDLDataSet::InternalAddRecord(TRecBuf Buffer, bool Append)
{
    // The record travels through the active buffer: Buffer is copied there, and InternalPost then
    // stores it like a record typed by the user.
    TDLRecData *active = GetActiveRecBuf();
    if (!active)
        throw EDatabaseError(QCoreApplication::translate("Stelvane", "Cannot add a record to dataset '%1': it has no "
                                            "active record; open it and append first")
                                 .arg(objectName()));
    active->Assign(*RecOf(Buffer));
    // InternalPost reads this flag to choose the place: bfEOF appends, anything else inserts at
    // the cursor.
    active->SetBookmarkFlag(Append ? bfEOF : bfInserted);
    InternalPost();
}

void TDLDataSet::InternalPost()
{
    CheckActive();
    TDLRecData *active = GetActiveRecBuf();
    if (!FRecs || !active)
        throw EDatabaseError(QCoreApplication::translate("Stelvane", "Cannot post in dataset '%1': it has no record "
                                            "store or no active record")
                                 .arg(objectName()));
    // Taken while the active record still holds the posted values; RelocateAfterPost needs them
    // once the post is done.
    RememberPostedKeyValues();
    if (State() == dsEdit) {
        // An edit overwrites the stored row in place, so the cursor index stays as it is.
        TDLRecData *item = FRecs->GetItems(FCurRec);
        if (!item)
            throw EDatabaseError(QCoreApplication::translate("Stelvane", "Cannot post in dataset '%1': the edited row "
                                                "is no longer in the store; refresh the data")
                                     .arg(objectName()));
        item->Assign(*active);
    } else {
        // The store gets a record of its own, because the active buffer goes on being used. Until
        // Append or Insert is called the copy belongs to this method, hence the delete when Assign
        // throws.
        TDLRecData *rec = NewRecData();
        try {
            rec->Assign(*active);
        } catch (...) {
            delete rec;
            throw;
        }
        if (active->BookmarkFlag() == bfEOF) {
            FRecs->Append(rec);
            // With a known count the cursor lands on the new last row: 10 rows after the append
            // give index 9.
            FCurRec = ValidRecordCount() ? GetUnfilteredCount() - 1 : dataSetEditingAppendedAtEnd;
        } else {
            // A cursor before the first row (-1) inserts at 0; otherwise the new row takes the
            // cursor's index.
            const int at = FCurRec > 0 ? FCurRec : 0;
            FRecs->Insert(at, rec);
            FCurRec = at;
        }
    }
    FRecs->RecordUpdated();
}

void TDLDataSet::AddRecordToStore(TDLRecData *RecData, bool Append)
{
    // Unlike InternalPost, this neither moves FCurRec nor calls RecordUpdated, and it needs an
    // existing FRecs.
    if (Append)
        FRecs->Append(RecData);
    else
        FRecs->Insert(FCurRec > 0 ? FCurRec : 0, RecData);
}

void TDLDataSet::InternalDelete()
{
    FRecs->Delete(FCurRec);
    FRecs->RecordUpdated();
    const int count = GetRecordCount();
    // After the last row is deleted the cursor steps back: with 5 rows and FCurRec 4, the count
    // becomes 4 and FCurRec 3. A negative count leaves the cursor alone.
    if (count >= 0 && FCurRec >= count)
        --FCurRec;
    // With no row left, the buffer is initialised again so that it does not go on holding the
    // deleted values.
    if (GetRecordCount() == 0)
        InternalInitRecord(ActiveBuffer());
}

void TDLDataSet::DoBeforeClose()
{
    TDataSet::DoBeforeClose();
    // Tested after the inherited call, whose handlers may already have posted or cancelled the
    // edit.
    if (State() != dsEdit && State() != dsInsert)
        return;
    try {
        Post();
    } catch (...) {
        // The dataset closes anyway, but the user's edit must not vanish without a word.
        const std::exception_ptr error = std::current_exception();
        TLogging::Log(this,
                      QStringLiteral("The pending edit of dataset '%1' could not be saved "
                                     "while closing and was discarded")
                          .arg(objectName()),
                      dataSetEditingMessageOf(error));
        HandleAppException();
        // A failing Cancel is reported here as well, so that it does not stop the close.
        try {
            Cancel();
        } catch (...) {
            HandleAppException();
        }
    }
}

void TDLDataSet::DoAfterPost()
{
    // Runs before the inherited call, so that an after-post handler finds the cursor on the posted
    // row. The values serve one post and are cleared afterwards.
    RelocateAfterPost();
    FPostedKeyValues.clear();
    TDataSet::DoAfterPost();
}

bool TDLDataSet::RelocateAfterPost()
{
    if (FKeyFieldNames.isEmpty() || FPostedKeyValues.isEmpty())
        return false;
    return LocateRecord(FKeyFieldNames, FPostedKeyValues, {}, dataSetEditingRelocateLimit);
}

// ---- refresh

void TDLDataSet::InternalRefresh()
{
    CheckActive();
    // Names, values, record number and the counted state are read before Close, which gives up the
    // rows they come from.
    const QString keyNames = FKeyFieldNames;
    QList<Variant> keyValues;
    if (GetActiveRecBuf() && !keyNames.isEmpty()) {
        try {
            keyValues = GetFieldValuesArray(*this, keyNames);
        } catch (const EDatabaseError &) {
            // A key name without a field must not prevent the refresh; RestoreCursor then works by
            // record number alone.
            keyValues.clear();
        }
    }
    const int recNo = RecNo();
    const bool counted = ValidRecordCount();
    // Lives until RestoreCursor has returned, and enables the controls again if Open throws.
    TDataSetEditingControlsGuard controls(this);
    Close();
    Open();
    RestoreCursor(keyNames, keyValues, recNo, counted);
}

void TDLDataSet::RestoreCursor(const QString &KeyFields, const QList<Variant> &KeyValues,
                               int ARecNo, bool ACounted)
{
    // The record number comes first as a fallback: if the key search below fails, the cursor stays
    // near its old place.
    if (ACounted && ARecNo > 1 && PrepareForRecNo(ARecNo)) {
        SetRecNo(ARecNo);
        UpdateCursorPos();
    }
    if (KeyFields.isEmpty() || KeyValues.isEmpty())
        return;
    // Keep only the names (with their values) that still name a field.
    QStringList names;
    QList<Variant> values;
    qsizetype position = 1; // 1-based, as the list reader counts
    for (const Variant &value : KeyValues) {
        if (position > KeyFields.size())
            break;
        // Moves position on to the next name, which keeps names and values in step. For "A;B" with
        // values 1 and 2, if A no longer exists, the search uses B with 2.
        const QString name = ExtractListItem(KeyFields, position, QLatin1Char(';'));
        if (FindField(name)) {
            names.append(name);
            values.append(value);
        }
    }
    if (names.isEmpty())
        return;
    try {
        LocateRecord(names.join(QLatin1Char(';')), values, {}, dataSetEditingRelocateLimit);
    } catch (const EDatabaseError &) {
        // The cursor stays on the row reached by record number.
    }
}

// ---- copying

void TDLDataSet::CopyRecord(TDataSet *Source)
{
    if (!Source || !Source->Active())
        throw Exception(QCoreApplication::translate("Stelvane", "Source dataset closed"));
    // The new record must exist before the loop, which writes into its fields.
    Append();
    auto *dlSource = qobject_cast<TDLDataSet *>(Source);
    bool namesakeFound = false;
    for (int i = 0; i < Source->FieldCount(); ++i) {
        TField *sourceField = Source->Fields()[i];
        TField *field = FindField(sourceField->FieldName());
        if (!field)
            continue;
        namesakeFound = true;
        if (dlSource) {
            // For a TDLDataSet source the loop just loads complete values; the copying follows
            // after it. A field that cannot be loaded stops the copy before Post.
            if (!dlSource->RequestFullData(sourceField))
                throw Exception(QCoreApplication::translate("Stelvane", "Could not load data for field [%1]")
                                    .arg(sourceField->FieldName()));
            continue;
        }
        const TFieldType type = field->DataType();
        const TFieldType sourceType = sourceField->DataType();
        // Wide text going into a ftString or ftMemo field is passed as text instead of through a
        // variant.
        if ((type == ftString || type == ftMemo)
            && (sourceType == ftWideString || sourceType == ftWideMemo))
            field->SetAsString(sourceField->AsWideString());
        else
            field->SetAsVariant(sourceField->AsVariant());
    }
    // The record copy takes every field by name at once, so it runs once, after every
    // source field has its full value.
    if (dlSource && namesakeFound) {
        TDLRecData *target = GetActiveRecBuf();
        TDLRecData *from = dlSource->GetActiveRecBuf();
        if (target && from)
            target->CopyFrom(from);
    }
    Post();
}

void TDLDataSet::CopyRecs(TDataSet *Source, const TDLCopyProgressEvent &OnProgress)
{
    if (!Source || !Source->Active())
        throw Exception(QCoreApplication::translate("Stelvane", "Source dataset closed"));
    // Bulk mode starts before Open and must be ended on each way out: after a failed Open, after a
    // failed copy and at the normal end.
    BeginBulkCopy();
    try {
        Open();
    } catch (...) {
        EndBulkCopy();
        throw;
    }
    Source->DisableControls();
    try {
        const TBookmark bookmark = Source->GetBookmark();
        Source->First();
        qint64 copied = 0;
        bool cancel = false;
        while (!Source->Eof()) {
            CopyRecord(Source);
            Source->Next();
            ++copied;
            // With 1200 rows the handler is called at 500 and 1000, not at the end. Cancelling
            // keeps the rows already posted.
            if (OnProgress.IsAssigned() && copied % dataSetEditingProgressStep == 0) {
                OnProgress(this, copied, cancel);
                if (cancel)
                    break;
            }
        }
        // Reached after a cancel too, so the source returns to the row it stood on.
        if (!bookmark.isEmpty() && Source->BookmarkValid(bookmark))
            Source->GotoBookmark(bookmark);
    } catch (...) {
        EndBulkCopy();
        Source->EnableControls();
        throw;
    }
    EndBulkCopy();
    Source->EnableControls();
    if (Active())
        First();
}

void TDLDataSet::AssignFields(const QList<TField *> &Fields)
{
    Close();
    this->Fields().Clear();
    FieldDefs().Clear();
    for (TField *field : Fields) {
        // Hidden fields get no definition and so are missing from the new structure.
        if (!field->Visible())
            continue;
        const TFieldType type = DataTypeToSupportedDataType(field->DataType());
        // Just these four types keep the field's size, tested after the conversion to a supported
        // type; the others are defined with size 0.
        const bool sized = type == ftString || type == ftWideString || type == ftGuid
                           || type == ftWideMemo;
        FieldDefs().Add(field->FieldName(), type, sized ? field->Size() : 0, false);
    }
}

} // namespace Jorv::Data
