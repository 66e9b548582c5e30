/*
 * Runs the platform's window of record buffers over a pluggable row store. Opening makes the
 * fields, then the store, then a spare buffer for old values; closing undoes these in reverse.
 * GetRecord has FetchRecord move FCurRec, a 0-based store index that is -1 before the first row,
 * and share the stored row's values into a buffer until a row passes the filter. Field reads and
 * writes ask GetActiveRecBuf which record object the current state means, then convert between the
 * record's format and the field's. Bookmarks lead back to a store index through FindBookmark.
 */
#include "Data/DataSet.h"

#include "Data/Blobs.h"
#include "Data/Like.h"
#include "Data/QuoteTools.h"
#include "System/AppException.h"
#include "System/DataConversion.h"
#include "System/Platform/Currency.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Guid.h"

#include <QScopedValueRollback>
#include <QUuid>

#include <cmath>
#include <cstring>
#include <limits>
#include <QCoreApplication>

namespace Jorv::Data {

using namespace Jorv::System;

namespace {

// Cursor position for "past the end" when the number of rows is not known. FetchRecord clamps it
// to the real count on the way back and never increments it, so it cannot overflow.
constexpr int dataSetCursorAtEnd = std::numeric_limits<qint32>::max();

// Copies with memcpy because the byte array need not be aligned for T. A buffer shorter than T
// gives a zero value instead of a read past its end.
template <typename T>
T dataSetEngineRead(const QByteArray &Bytes)
{
    T value{};
    if (Bytes.size() >= qsizetype(sizeof(T)))
        std::memcpy(&value, Bytes.constData(), sizeof(T));
    return value;
}

// The bytes are in the host's order, which is what dataSetEngineRead expects back.
template <typename T>
QByteArray dataSetEngineBytes(T Value)
{
    return QByteArray(reinterpret_cast<const char *>(&Value), sizeof(T));
}

bool dataSetEngineIsDateTime(TFieldType Type)
{
    return Type == ftDate || Type == ftTime || Type == ftDateTime;
}

// Doubles inner quotes before adding the outer ones, so O'Neil becomes 'O''Neil'.
QString dataSetEngineQuoted(const QString &Text)
{
    QString result = Text;
    result.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + result + QLatin1Char('\'');
}

} // namespace

// ---- construction

TDLDataSet::TDLDataSet(QObject *AOwner)
    : TDLDataSet(AOwner, std::make_unique<System::TFieldDefs>())
{
}

TDLDataSet::TDLDataSet(QObject *AOwner, std::unique_ptr<System::TFieldDefs> AFieldDefs)
    : TDataSet(AOwner, std::move(AFieldDefs))
    , FExpr(std::make_unique<TDLExpr>())
{
    // Both callbacks point back at this object. That holds because the dataset owns the evaluator
    // through FExpr.
    FExpr->SetOnGetIdentifier(TGetIdentifierEvent(this, &TDLDataSet::GetIdentifierValue));
    FExpr->SetOnCustomLike(TCustomLikeEvent(this, &TDLDataSet::DoCustomLike));
    FExpr->SetCaseInsensitive(false);
    // The evaluator starts with fixed formats and a point as decimal separator; FilterDateFormat
    // can change the date format later.
    FExpr->SetDateFormat(QStringLiteral("yyyy-mm-dd"));
    FExpr->SetTimeFormat(QStringLiteral("hh:mm:ss.zzz"));
    FExpr->SetDecimalSeparator(QLatin1Char('.'));
}

TDLDataSet::~TDLDataSet()
{
    try {
        // An exception that left a destructor would end the program, so a failing close is handled
        // here. Virtual calls made from here reach this class's versions, since the descendant
        // part is already gone.
        Close();
    } catch (...) {
        HandleAppException();
    }
    // Still set only if Close did not get as far as InternalClose releasing it.
    if (FOldBuffer) {
        TRecBuf buffer = FOldBuffer;
        FreeRecBuf(buffer);
        FOldBuffer = nullptr;
    }
}

// The flag is set by Initialize, not here: an override that neither calls the base nor sets
// FInitialized would run again at each call.
void TDLDataSet::EnsureInitialized()
{
    if (!FInitialized)
        Initialize();
}

// ---- the new virtual operations

void TDLDataSet::DoCustomLike(const Variant &Source, const Variant &Pattern, bool &Result)
{
    // A dataset that does not bring its own LIKE answers with the filter language's
    // matcher, so that a filter means the same in every dataset class.
    if (Source.IsNull() || Pattern.IsNull()) {
        // A null on either side counts as no match; there is no third, unknown result.
        Result = false;
        return;
    }
    // Case follows the evaluator's setting, which the constructor makes case-sensitive: 'A%' then
    // matches "Anna" and 'a%' does not.
    Result = LikeMatch(Source.AsString(), Pattern.AsString(), QLatin1Char('%'), QLatin1Char('_'),
                       FExpr->CaseInsensitive() ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

void TDLDataSet::Initialize()
{
    FInitialized = true;
    FKeyFieldNames.clear();
}

void TDLDataSet::ResetInitialized()
{
    FInitialized = false;
}

// With this null store InternalOpen raises when it allocates the spare buffer, so a descendant has
// to override this to be opened.
std::unique_ptr<TDLDataSetData> TDLDataSet::CreateDataSetData()
{
    return nullptr;
}

int TDLDataSet::GetUnfilteredCount()
{
    return FRecs ? FRecs->GetCount() : 0;
}

int TDLDataSet::GetUnfilteredRecNo()
{
    if (State() == dsEdit || State() == dsInsert)
        return 0;
    // Covers a negative count too, which stands for a count not yet known.
    if (GetRecordCount() <= 0)
        return 0;
    // Calculated fields are computed in the middle of a fetch, when FCurRec already stands on the
    // fetched row; positioning the cursor then would disturb that fetch.
    if (State() != dsCalcFields) {
        try {
            UpdateCursorPos();
        } catch (...) {
            // A cursor that cannot be placed is reported as the first row instead of failing the
            // caller.
            return 1;
        }
    }
    // Store index 4 is record 5; a cursor before the first row also reads as 1.
    return FCurRec == -1 ? 1 : FCurRec + 1;
}

bool TDLDataSet::PrepareForRecNo(int ARecNo)
{
    return ARecNo >= 1 && ARecNo <= GetRecordCount();
}

bool TDLDataSet::GetServerFilter()
{
    return false;
}

// Hands the store a factory function. A descendant with its own record class returns the factory
// for that class, and NewRecData then makes its buffers with it.
TDLRecDataClass TDLDataSet::GetRecDataClass()
{
    return Data::NewRecData<TDLRecData>;
}

void TDLDataSet::AfterCreateFields() {}

void TDLDataSet::BeginBulkCopy() {}

void TDLDataSet::EndBulkCopy() {}

TFieldType TDLDataSet::DataTypeToSupportedDataType(TFieldType DataType)
{
    return TDLDataSetData::DataTypeToSupportedDataType(DataType);
}

bool TDLDataSet::Sortable()
{
    return false;
}

bool TDLDataSet::ValidRecordCount()
{
    return true;
}

// The base has nothing to load from, so it only reports what the record already holds.
bool TDLDataSet::RequestFullData(TField *Field)
{
    return HasFullData(Field);
}

bool TDLDataSet::HasFullData(TField *Field)
{
    TDLRecData *rec = GetActiveRecBuf();
    return rec && rec->GetFullData(Field);
}

void TDLDataSet::DiscardData(TField *Field)
{
    if (TDLRecData *rec = GetActiveRecBuf())
        rec->DiscardData(Field);
}

// Goes through the single-field overload for each match, so a descendant that overrides that one
// is honoured here too.
void TDLDataSet::DiscardData(TFieldTypes FieldTypes)
{
    for (int i = 0; i < FieldCount(); ++i) {
        TField *field = Fields()[i];
        if (FieldTypes.Contains(field->DataType()))
            DiscardData(field);
    }
}

QString TDLDataSet::GetGUIDFieldAsString(TField *Field, bool Quote)
{
    const QString text = Field->AsString();
    return Quote ? dataSetEngineQuoted(text) : text;
}

// This and the three methods after it empty the output and answer false, which tells the caller to
// use the field's ordinary value.
bool TDLDataSet::SuspiciousValueAsText(TField *, QString &Text)
{
    Text.clear();
    return false;
}

bool TDLDataSet::SuspiciousValueAsSQL(TField *, QString &Literal)
{
    Literal.clear();
    return false;
}

bool TDLDataSet::SuspiciousValueAsVariant(TField *, Variant &Value)
{
    Value = Variant::Null();
    return false;
}

bool TDLDataSet::SuspiciousValueAsBytes(TField *, QByteArray &Bytes)
{
    Bytes.clear();
    return false;
}

void TDLDataSet::CalcRecordCount() {}

// ---- opening and closing

void TDLDataSet::InternalInitFieldDefs()
{
    // Without fields the definitions are the dataset's structure (AssignFields, or a
    // descendant's columns): clearing them would leave nothing to make fields from.
    if (FieldCount() == 0)
        return;
    // The definitions are rebuilt from the existing fields, so that fields and definitions agree
    // before InternalOpen binds them.
    FieldDefs().Clear();
    for (int i = 0; i < FieldCount(); ++i) {
        TField *field = Fields()[i];
        FieldDefs().Add(field->FieldName(), field->DataType(), field->Size(), field->Required());
    }
}

// The order matters: definitions come first because default fields are made from them, binding
// needs the fields, and the spare buffer comes last because only an existing store can create a
// record object.
void TDLDataSet::InternalOpen()
{
    InternalInitFieldDefs();
    if (DefaultFields())
        CreateFields();
    AfterCreateFields();
    if (FieldDefs().Count() > 0)
        BindFields(true);
    FRecs = CreateDataSetData();
    SetBookmarkSize(FRecs ? FRecs->GetBookmarkSize() : 0);
    FCurRec = -1;
    FOldBuffer = RecOf(AllocRecBuf());
}

void TDLDataSet::InternalClose()
{
    // The spare buffer is a record of the store, so it goes before the store does.
    if (FOldBuffer) {
        TRecBuf buffer = FOldBuffer;
        FreeRecBuf(buffer);
        FOldBuffer = nullptr;
    }
    // IsCursorOpen looks at this pointer, so from here on the dataset counts as closed.
    FRecs.reset();
    if (DefaultFields())
        DestroyFields();
    FCurRec = -1;
}

bool TDLDataSet::IsCursorOpen() const
{
    return FRecs != nullptr;
}

void TDLDataSet::InternalHandleException()
{
    HandleAppException();
}

TRecBuf TDLDataSet::AllocRecBuf()
{
    return NewRecData();
}

// Clears only the pointer passed in. Callers that free FOldBuffer pass a local copy and must
// therefore null the member themselves.
void TDLDataSet::FreeRecBuf(TRecBuf &Buffer)
{
    delete RecOf(Buffer);
    Buffer = nullptr;
}

void TDLDataSet::InternalInitRecord(TRecBuf Buffer)
{
    if (TDLRecData *rec = RecOf(Buffer))
        rec->Init();
}

TDLRecData *TDLDataSet::NewRecData()
{
    // Buffers are made by the store, so none can be allocated before CreateDataSetData has
    // delivered one.
    if (!FRecs)
        throw EDatabaseError(QCoreApplication::translate("Stelvane", "Cannot make a record of dataset '%1' while it has "
                                            "no record store; open it first")
                                 .arg(objectName()));
    return FRecs->CreateRecData(GetRecDataClass());
}

// ---- fetching and navigation

TGetResult TDLDataSet::GetRecord(TRecBuf Buffer, TGetMode GetMode, bool DoCheck)
{
    // Repeats the fetch until a row passes the filter or the store has no more. The filter test is
    // ended on the exception path as well, because tests nest and an unmatched begin would leave
    // field reads pointing at the row under test.
    TDLRecData *buffer = RecOf(Buffer);
    TGetResult result = grOK;
    BeginFilterTest();
    try {
        for (;;) {
            result = FetchRecord(buffer, GetMode);
            if (result != grOK)
                break;
            if (RecordMatchesFilter(buffer))
                break;
            // Asking for the current row again would return the same rejected row forever, so the
            // search goes backwards. If rows 3 and 2 are rejected, row 1 is returned.
            if (GetMode == gmCurrent)
                GetMode = gmPrior;
        }
    } catch (...) {
        EndFilterTest();
        throw;
    }
    EndFilterTest();
    // Only grError can raise; running off either end is an ordinary result.
    if (result == grError && DoCheck)
        throw EDatabaseError(QCoreApplication::translate("Stelvane", "%1: Record not found").arg(objectName()));
    return result;
}

TGetResult TDLDataSet::FetchRecord(TDLRecData *Buffer, TGetMode GetMode)
{
    if (!FRecs)
        return grError;
    FRecs->UpdateBufferCount();
    // The bounds come from the store's count, since FCurRec is a store index and the filtered
    // count may be smaller. A negative value means the count is unknown.
    const int count = GetUnfilteredCount();
    if (count == 0)
        return grEOF;
    switch (GetMode) {
    case gmNext:
        // Without a known count the cursor simply advances, and the null item below reveals the
        // end.
        if (GetRecordCount() < 0) {
            if (FCurRec < dataSetCursorAtEnd)
                ++FCurRec;
        } else if (FCurRec >= count - 1) {
            // With 3 rows the cursor goes from -1 to 0, 1 and 2; the next call returns here and
            // leaves it on 2.
            return grEOF;
        } else {
            ++FCurRec;
        }
        break;
    case gmPrior:
        if (FCurRec > 0) {
            // The cursor may stand past the end (after Last without a valid count).
            if (count >= 0 && FCurRec > count)
                FCurRec = count;
            // After InternalLast on 3 rows the cursor is 3, so the first step back lands on index
            // 2, the last row. A cursor at the past-the-end marker is first brought down to 3.
            --FCurRec;
        } else {
            return grBOF;
        }
        break;
    case gmCurrent:
        // The upper bound is checked only when the count is known.
        if (FCurRec < 0 || (count >= 0 && FCurRec >= count))
            return grError;
        break;
    }
    TDLRecData *item = FRecs->GetItems(FCurRec);
    if (!item) {
        // A missing row ends the fetch as end of data, with the cursor set to the store's count.
        FCurRec = count;
        return grEOF;
    }
    Buffer->ShareValues(*item);
    Buffer->SetBookmarkFlag(bfCurrent);
    // The bookmark has to be current before the calculated fields run, because their handlers may
    // ask for the record's position.
    Buffer->UpdateBookmark(FCurRec);
    GetCalcFields(Buffer);
    return grOK;
}

void TDLDataSet::InternalFirst()
{
    FCurRec = -1;
}

void TDLDataSet::InternalLast()
{
    // A store index: under a filter the record count is smaller than the store.
    FCurRec = ValidRecordCount() ? GetUnfilteredCount() : dataSetCursorAtEnd;
}

// ---- record numbers

int TDLDataSet::GetRecordCount()
{
    return FilteredCount();
}

int TDLDataSet::GetRecNo()
{
    return FilteredRecNo();
}

int TDLDataSet::ActiveRecNo()
{
    // The cursor still goes onto the record, as RecNo leaves it, for whatever relies on
    // that; the rows around it are read when a fetch needs them.
    const QScopedValueRollback<bool> positioning(FPositionOnly, true);
    return RecNo();
}

// Numbers below 1 or beyond a known count are ignored without an error, and the current number
// causes no scroll event. With 10 rows, 11 does nothing and 4 puts the cursor on index 3, after
// which Resync refills the window. A negative count sets no upper limit.
void TDLDataSet::SetRecNo(int Value)
{
    if (Value <= 0)
        return;
    const int count = GetRecordCount();
    if (count >= 0 && count < Value)
        return;
    if (Value == RecNo())
        return;
    FCurRec = Value - 1;
    Resync({});
    DoAfterScroll();
}

// ---- bookmarks

TBookmark TDLDataSet::GetBookmark()
{
    if (!BookmarkAvailable())
        return TBookmark();
    TDLRecData *rec = RecOf(ActiveBuffer());
    if (!rec || !rec->BookmarkData())
        return TBookmark();
    return rec->BookmarkData()->GetBookmark();
}

QString TDLDataSet::GetBookmarkStr()
{
    return BytesToAnsiString(GetBookmark());
}

// Data keeps its previous content when the buffer has no record or no bookmark.
void TDLDataSet::GetBookmarkData(TRecBuf Buffer, TBookmark &Data)
{
    if (TDLRecData *rec = RecOf(Buffer); rec && rec->BookmarkData())
        rec->BookmarkData()->GetBookmarkData(Data);
}

void TDLDataSet::SetBookmarkData(TRecBuf Buffer, const TBookmark &Data)
{
    if (TDLRecData *rec = RecOf(Buffer); rec && rec->BookmarkData())
        rec->BookmarkData()->SetBookmark(Data);
}

TBookmarkFlag TDLDataSet::GetBookmarkFlag(TRecBuf Buffer)
{
    TDLRecData *rec = RecOf(Buffer);
    return rec ? rec->BookmarkFlag() : bfCurrent;
}

void TDLDataSet::SetBookmarkFlag(TRecBuf Buffer, TBookmarkFlag Value)
{
    if (TDLRecData *rec = RecOf(Buffer))
        rec->SetBookmarkFlag(Value);
}

bool TDLDataSet::FindBookmark(const TBookmark &Bookmark)
{
    if (!FRecs)
        return false;
    const int index = FRecs->GetBookmarkIndex(Bookmark);
    if (index < 0)
        return false;
    // For a bare position the index is enough, so the row is not read. With an active filter it
    // must be read, because only its values tell whether it passes.
    if (FPositionOnly && !FilterActive()) {
        FCurRec = index;
        return true;
    }
    TDLRecData *item = FRecs->GetItems(index);
    if (!item || !RecordMatchesFilter(item))
        return false;
    // The cursor moves only after every check has passed; a failed search leaves it where it was.
    FCurRec = index;
    return true;
}

void TDLDataSet::InternalGotoBookmark(const TBookmark &Bookmark)
{
    if (!FindBookmark(Bookmark))
        throw EBookmarkError(QCoreApplication::translate("Stelvane", "Bookmark not found"));
}

void TDLDataSet::InternalSetToRecord(TRecBuf Buffer)
{
    TDLRecData *rec = RecOf(Buffer);
    if (!rec || !rec->BookmarkData())
        return;
    InternalGotoBookmark(rec->BookmarkData()->GetBookmark());
}

// Makes the same checks as FindBookmark without assigning FCurRec. A bookmark of a row that the
// filter rejects is not valid.
bool TDLDataSet::BookmarkValid(const TBookmark &Bookmark)
{
    if (!FRecs || Bookmark.isEmpty() || !FRecs->BookmarkValid(Bookmark))
        return false;
    const int index = FRecs->GetBookmarkIndex(Bookmark);
    if (index < 0)
        return false;
    TDLRecData *item = FRecs->GetItems(index);
    return item && RecordMatchesFilter(item);
}

int TDLDataSet::CompareBookmarks(const TBookmark &Bookmark1, const TBookmark &Bookmark2)
{
    return FRecs ? FRecs->CompareBookmarks(Bookmark1, Bookmark2) : 0;
}

// RecNo counts rows of the store, not filtered ones: 1 is index 0.
TBookmark TDLDataSet::GetBookmarkForRecNo(int RecNo)
{
    if (!FRecs)
        return TBookmark();
    TDLRecData *item = FRecs->GetItems(RecNo - 1);
    if (!item || !item->BookmarkData())
        return TBookmark();
    // FetchRecord stamps positions on window buffers, not on the store's own rows, so this row
    // needs its bookmark updated before it is read.
    item->UpdateBookmark(RecNo - 1);
    return item->BookmarkData()->GetBookmark();
}

void TDLDataSet::TryGotoBookmark(const TBookmark &Bookmark)
{
    if (Bookmark.isEmpty())
        return;
    CheckBrowseMode();
    DoBeforeScroll();
    // The result is ignored on purpose: after a miss FCurRec is unchanged, and the resync and
    // scroll event still follow.
    FindBookmark(Bookmark);
    Resync(rmCenter);
    DoAfterScroll();
}

// ---- the active record

TDLRecData *TDLDataSet::GetActiveRecBuf()
{
    // Between the rows it tests, a fetch computes the calculated fields of the row it
    // fetched: with no row under test the state decides.
    if (FFiltering && FFilterBuffer)
        return FFilterBuffer;
    // The same field read means a different record object in each state: the window's active
    // buffer, the calculation buffer, the row under a filter test, or the stored row for old
    // values.
    switch (State()) {
    case dsBrowse:
        if (IsEmpty())
            return nullptr;
        // The window may have fewer filled buffers than the active index expects. The count is
        // refreshed once, and if it still falls short there is no active record.
        if (ActiveRecord() >= BufferRecordCount()) {
            UpdateBufferCount();
            if (ActiveRecord() >= BufferRecordCount())
                return nullptr;
        }
        return RecOf(ActiveBuffer());
    case dsEdit:
    case dsInsert:
    case dsNewValue:
    case dsCurValue:
        return RecOf(ActiveBuffer());
    case dsCalcFields:
        return RecOf(CalcBuffer());
    case dsFilter:
        return FFilterBuffer;
    case dsOldValue:
        if (!FOldBuffer)
            return nullptr;
        // The store keeps the row unchanged until a post, so refetching it under the cursor gives
        // the values from before the edit. Callers must not hold on to this buffer, as each read
        // of an old value fills it again.
        if (GetRecord(FOldBuffer, gmCurrent, false) != grOK)
            return nullptr;
        return FOldBuffer;
    default:
        return nullptr;
    }
}

TDLRecData *GetActiveRecData(TDataSet *DataSet)
{
    auto *dataSet = qobject_cast<TDLDataSet *>(DataSet);
    return dataSet ? dataSet->GetActiveRecBuf() : nullptr;
}

// ---- field lists and field data

void TDLDataSet::GetFieldList(QList<TField *> &List, const QString &FieldNames) const
{
    // Positions are 1-based: the last name begins at most at the text's length.
    qsizetype position = 1;
    // ExtractListItem has to move position past each name, which is what ends the loop. Empty
    // entries are skipped, so "ID;;Name" gives two fields.
    while (position <= FieldNames.size()) {
        const QString name = ExtractListItem(FieldNames, position, QLatin1Char(';'));
        if (name.isEmpty())
            continue;
        List.append(FieldByName(name));
    }
}

// The return value tells whether the field has a value; Data is filled either way and may hold
// bytes of a null field.
bool TDLDataSet::GetRawFieldData(TField *Field, QByteArray &Data)
{
    TDLRecData *rec = GetActiveRecBuf();
    if (!rec) {
        Data.clear();
        return false;
    }
    Data = rec->GetRawData(Field);
    return rec->GetHasData(Field);
}

void TDLDataSet::SetRawFieldData(TField *Field, const QByteArray &Data, bool NotNull)
{
    if (TDLRecData *rec = GetActiveRecBuf()) {
        rec->SetRawData(Field, Data);
        // Set after the data, so that NotNull decides whether the field is null, whatever bytes
        // were stored.
        rec->SetHasData(Field, NotNull);
    }
    DataEvent(deFieldChange, qintptr(Field));
}

bool TDLDataSet::GetNativeFieldData(TField *Field, QByteArray &Data)
{
    TDLRecData *rec = GetActiveRecBuf();
    if (!rec) {
        Data.clear();
        return false;
    }
    Data = rec->GetNativeData(Field);
    return rec->GetHasData(Field);
}

void TDLDataSet::SetNativeFieldData(TField *Field, const QByteArray &Data, bool NotNull)
{
    if (TDLRecData *rec = GetActiveRecBuf()) {
        rec->SetNativeData(Field, Data);
        rec->SetHasData(Field, NotNull);
    }
    DataEvent(deFieldChange, qintptr(Field));
}

bool TDLDataSet::FieldIsNull(TField *Field)
{
    TDLRecData *rec = GetActiveRecBuf();
    // Having no active record reads as null.
    return !rec || !rec->GetHasData(Field);
}

bool TDLDataSet::GetFieldData(TField *Field, TValueBuffer &Buffer)
{
    TDLRecData *rec = GetActiveRecBuf();
    if (!rec)
        return false;
    // An empty buffer asks only whether the field has a value; nothing is copied out. Callers that
    // want the value must pass a buffer that is not empty.
    if (Buffer.isEmpty())
        return rec->GetField(Field, nullptr);
    const TFieldType type = Field->DataType();
    if (type == ftBoolean) {
        // The record holds one byte; the field reads a 16-bit value.
        quint8 value = 0;
        const bool hasData = rec->GetField(Field, &value);
        if (hasData) {
            Buffer = dataSetEngineBytes(qint16(value != 0 ? 1 : 0));
        }
        return hasData;
    }
    if (type == ftCurrency) {
        // The record holds ten-thousandths; the field reads a double.
        qint64 scaled = 0;
        const bool hasData = rec->GetField(Field, &scaled);
        // A stored 123400 is handed over as 12.34.
        if (hasData)
            Buffer = dataSetEngineBytes(TCurrency::FromScaled(scaled).ToDouble());
        return hasData;
    }
    if (dataSetEngineIsDateTime(type)) {
        double moment = 0;
        const bool hasData = rec->GetField(Field, &moment);
        if (hasData) {
            TValueBuffer native;
            try {
                // The record keeps date and time types as a double, which DataConvert turns into
                // the field's own form. If a stored value cannot be converted, zero is converted
                // instead, so that one bad row does not stop the reading.
                DataConvert(Field, dataSetEngineBytes(moment), native, true);
            } catch (const Exception &) {
                DataConvert(Field, dataSetEngineBytes(0.0), native, true);
            }
            Buffer = native;
        }
        return hasData;
    }
    if (type == ftGuid) {
        QByteArray bytes(16, '\0');
        const bool hasData = rec->GetField(Field, bytes.data());
        if (hasData) {
            // The 16 stored bytes become the braced upper-case text of 38 characters, closed by a
            // zero byte.
            Buffer = RecordBytesToGuid(bytes).toString(QUuid::WithBraces).toUpper().toLatin1();
            Buffer.append('\0');
        }
        return hasData;
    }
    // The record writes up to the field's data size; never past the buffer.
    const qsizetype needed = std::max<qsizetype>(Field->DataSize(), 16);
    // A 4-byte integer still gets 16 bytes, while a field of 42 bytes gets 42. A larger buffer is
    // kept as it is.
    if (Buffer.size() < needed)
        Buffer.resize(needed, '\0');
    return rec->GetField(Field, Buffer.data());
}

qsizetype TDLDataSet::GetFixedFieldData(TField *Field, void *Buffer, qsizetype Room)
{
    // The types GetFieldData hands over as the record writes them, into a buffer of at
    // least the field's data size and 16 bytes; the others take the buffer path.
    const TFieldType type = Field->DataType();
    // A direct write is allowed only with the same minimum room that GetFieldData ensures, and
    // only for types that need no conversion.
    if (Room <= 0 || Room < std::max<qsizetype>(Field->DataSize(), 16) || type == ftBoolean
        || type == ftCurrency || type == ftGuid || dataSetEngineIsDateTime(type))
        return TDataSet::GetFixedFieldData(Field, Buffer, Room);
    TDLRecData *rec = GetActiveRecBuf();
    if (!rec)
        return -1;
    // Success returns the room offered, not the number of bytes written; -1 stands for null.
    return rec->GetField(Field, Buffer) ? Room : -1;
}

bool TDLDataSet::GetFieldData(TField *Field, TValueBuffer &Buffer, bool NativeFormat)
{
    const TFieldType type = Field->DataType();
    // Wide text is the same in both formats here, so it skips the base's native conversion. The
    // matching setter does likewise.
    if (type == ftWideString || type == ftWideMemo)
        return GetFieldData(Field, Buffer);
    return TDataSet::GetFieldData(Field, Buffer, NativeFormat);
}

void TDLDataSet::SetFieldData(TField *Field, const TValueBuffer &Buffer)
{
    if (TDLRecData *rec = GetActiveRecBuf()) {
        const TFieldType type = Field->DataType();
        // An empty buffer stores null, the counterpart of the null test in GetFieldData.
        if (Buffer.isEmpty()) {
            rec->SetField(Field, nullptr);
        } else if (type == ftBoolean) {
            // Any non-zero value is stored as 1, so the record holds just 0 or 1.
            const quint8 value = dataSetEngineRead<qint16>(Buffer) != 0 ? 1 : 0;
            rec->SetField(Field, &value);
        } else if (type == ftCurrency) {
            const double amount = dataSetEngineRead<double>(Buffer);
            // 12.34 becomes 123400. Rounding rather than truncating matters because the product
            // may fall just below the whole number.
            const double scaled = std::nearbyint(amount * double(TCurrency::Scale));
            // The bounds are -2^63, which fits, and 2^63, which does not. The test is written as a
            // negation so that NaN, for which both comparisons are false, is refused too;
            // converting such values to qint64 would be undefined.
            if (!(scaled >= -9.2233720368547758e18 && scaled < 9.2233720368547758e18))
                throw EConvertError(QCoreApplication::translate("Stelvane", "%1 is not a valid currency amount for field "
                                                   "'%2'")
                                        .arg(amount)
                                        .arg(Field->DisplayName()));
            const qint64 value = qint64(scaled);
            rec->SetField(Field, &value);
        } else if (dataSetEngineIsDateTime(type)) {
            TValueBuffer moment;
            // The last argument is false for the way into the record and true for the way out.
            DataConvert(Field, Buffer, moment, false);
            const double value = dataSetEngineRead<double>(moment);
            rec->SetField(Field, &value);
        } else if (type == ftGuid) {
            // The text ends at the first zero byte or at the buffer's end, so a missing terminator
            // does no harm.
            const QString text = QString::fromLatin1(Buffer.constData(),
                                                     qstrnlen(Buffer.constData(), Buffer.size()));
            QUuid guid;
            if (!TryStringToGuid(text, guid))
                throw EConvertError(QCoreApplication::translate("Stelvane", "'%1' is not a valid GUID value").arg(text));
            // The temporary byte array lives until the end of this statement, long enough for
            // SetField to read it.
            rec->SetField(Field, GuidToRecordBytes(guid).constData());
        } else {
            // Fixed-size values are read from the buffer by their size; pad so that a
            // short buffer cannot be read past its end.
            TValueBuffer padded = Buffer;
            if (type == ftWideString || type == ftWideMemo) {
                // SetField gets a pointer without a length, so text must carry its own end: two
                // zero bytes for 16-bit characters, one for single-byte text.
                padded.append(2, '\0');
            } else if (type == ftString || type == ftMemo) {
                padded.append('\0');
            } else if (padded.size() < 16) {
                padded.resize(16, '\0');
            }
            rec->SetField(Field, padded.constData());
        }
    }
    // Sent even when there was no record to write to, but not when a conversion above raised.
    DataEvent(deFieldChange, qintptr(Field));
}

void TDLDataSet::SetFieldData(TField *Field, const TValueBuffer &Buffer, bool NativeFormat)
{
    const TFieldType type = Field->DataType();
    if (type == ftWideString || type == ftWideMemo) {
        SetFieldData(Field, Buffer);
        return;
    }
    TDataSet::SetFieldData(Field, Buffer, NativeFormat);
}

std::unique_ptr<TStream> TDLDataSet::CreateBlobStream(TField *Field, TBlobStreamMode Mode)
{
    auto *blobField = qobject_cast<System::TBlobField *>(Field);
    if (!blobField)
        throw EDatabaseError(QCoreApplication::translate("Stelvane", "Not a blob field"));
    return std::make_unique<TDLBlobStream>(blobField, Mode);
}

// A null class marks a type that the store cannot hold.
TFieldClass TDLDataSet::GetFieldClass(TFieldType FieldType)
{
    const TFieldTypes supported = TDLDataSetData::SupportedTypes();
    if (!supported.Contains(FieldType))
        return nullptr;
    return DefaultFieldClass(FieldType);
}

bool TDLDataSet::GetCanModify()
{
    // Two independent switches: a descendant clears FCanModify for results that cannot be edited,
    // and FReadOnly is the user's property.
    return FCanModify && !FReadOnly;
}

// ---- free functions

QString GetFieldGuidText(TField *Field, bool Quote)
{
    // Without a field the result is empty even when Quote is set, not a pair of quotes.
    if (!Field)
        return QString();
    if (auto *dataSet = qobject_cast<TDLDataSet *>(Field->DataSet()))
        return dataSet->GetGUIDFieldAsString(Field, Quote);
    const QString text = Field->AsString();
    return Quote ? dataSetEngineQuoted(text) : text;
}

namespace {

// A null field and a field of another kind of dataset both give null, so the functions below need
// only one test.
TDLDataSet *dataSetEngineOwner(TField *Field)
{
    return Field ? qobject_cast<TDLDataSet *>(Field->DataSet()) : nullptr;
}

} // namespace

// The output is cleared before the dataset is looked up, so it holds no stale text when the field
// belongs to another kind of dataset. The three functions after this one work the same way.
bool TrySuspiciousValueAsText(TField *Field, QString &Text)
{
    Text.clear();
    TDLDataSet *dataSet = dataSetEngineOwner(Field);
    return dataSet && dataSet->SuspiciousValueAsText(Field, Text);
}

bool TrySuspiciousValueAsSQL(TField *Field, QString &Literal)
{
    Literal.clear();
    TDLDataSet *dataSet = dataSetEngineOwner(Field);
    return dataSet && dataSet->SuspiciousValueAsSQL(Field, Literal);
}

bool TrySuspiciousValueAsVariant(TField *Field, Variant &Value)
{
    Value = Variant::Null();
    TDLDataSet *dataSet = dataSetEngineOwner(Field);
    return dataSet && dataSet->SuspiciousValueAsVariant(Field, Value);
}

bool TrySuspiciousValueAsBytes(TField *Field, QByteArray &Bytes)
{
    Bytes.clear();
    TDLDataSet *dataSet = dataSetEngineOwner(Field);
    return dataSet && dataSet->SuspiciousValueAsBytes(Field, Bytes);
}

} // namespace Jorv::Data
