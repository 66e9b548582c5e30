/*
 * Shows an open dataset through a window of record buffers over a cursor that a descendant drives
 * with GetRecord and its Internal operations. The links' needs set the window's size; navigation
 * reads a record into a spare buffer and moves that buffer into place. Edits run from a before
 * event through an Internal operation to a state change, and Resync then rebuilds the window round
 * the cursor's record. m_activeRecord is the row the user is on and m_currentRecord the row the
 * cursor is on; they may differ, so UpdateCursorPos precedes work on the active record. DataEvent
 * announces changes to the sources, or holds them back while controls are disabled.
 */
#include "System/Platform/DataSet.h"

#include "System/AppException.h"
#include "System/Platform/DataLink.h"
#include "System/Platform/DateTime.h"

#include <QMetaEnum>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <QCoreApplication>

namespace Jorv::System {

namespace {

// Runs Body, then Final also when Body raises (the error passes on).
template <typename Body, typename Final>
void dataSetTryFinally(Body body, Final final)
{
    try {
        body();
    } catch (...) {
        // If final raises here too, its error replaces the one from body.
        final();
        throw;
    }
    final();
}

QString dataSetTypeName(TFieldType type)
{
    const QMetaEnum names = QMetaEnum::fromType<TFieldType>();
    // Cuts the two-letter prefix, so ftInteger reads as Integer in messages; a value without a key
    // gives an empty name.
    return QString::fromLatin1(names.valueToKey(type)).mid(2);
}

// The listed pairs match in both directions: an ftInteger field may stand on an ftAutoInc column,
// while ftString on ftWideString is a mismatch.
bool dataSetTypesMatch(TFieldType fieldType, TFieldType defType)
{
    auto pair = [&](TFieldType a, TFieldType b) {
        return (fieldType == a && defType == b) || (fieldType == b && defType == a);
    };
    return fieldType == defType || pair(ftString, ftFixedChar)
           || pair(ftWideString, ftFixedWideChar) || pair(ftInteger, ftAutoInc);
}

// The native forms of date and time values: a date is the day number counted from
// 0001-01-01 as day 1 (32 bits), a time the milliseconds of the day (32 bits), a
// date-time the milliseconds since 0001-01-01 00:00 (a double).
constexpr int dataSetDateDelta = 693594; // the day number of 1899-12-30
constexpr double dataSetMSecsPerDay = 86400000.0;

struct TDataSetTimeStamp
{
    // The default of 0 is no valid day; dataSetDateTimeOf rejects it.
    qint32 Date = 0;
    qint32 Time = 0;
};

TDataSetTimeStamp dataSetTimeStampOf(TDateTime value)
{
    // 0001-01-01 is -693593; 10000-01-01 is 2958466.
    if (!std::isfinite(value) || value < -693593.0 || value >= 2958466.0)
        throw EConvertError(QCoreApplication::translate("Stelvane", "%1 is not a valid date and time").arg(value));
    const TDateTimeParts parts = DecodeDateTime(value);
    TDateTimeParts day;
    day.Year = parts.Year;
    day.Month = parts.Month;
    day.Day = parts.Day;
    TDataSetTimeStamp stamp;
    // The time parts of day are left at zero, so the encoded value is a whole day number. For 1.5,
    // which is 1899-12-31 12:00, Date is 1 + 693594 = 693595 and Time is 43200000.
    stamp.Date = qint32(std::lround(EncodeDateTime(day))) + dataSetDateDelta;
    stamp.Time = ((parts.Hour * 60 + parts.Minute) * 60 + parts.Second) * 1000 + parts.MilliSecond;
    return stamp;
}

TDateTime dataSetDateTimeOf(const TDataSetTimeStamp &stamp)
{
    if (stamp.Date <= 0 || stamp.Time < 0 || stamp.Time >= 86400000)
        throw EConvertError(QCoreApplication::translate("Stelvane", "The stored date and time is not valid"));
    const double day = double(stamp.Date - dataSetDateDelta);
    const double time = stamp.Time / dataSetMSecsPerDay;
    // Before 1899-12-30 the fraction still counts forward within its day, so it is subtracted: day
    // -1 at 06:00 is -1.25, not -0.75.
    return day >= 0 ? day + time : day - time;
}

template <typename T>
T dataSetRead(const TValueBuffer &buffer)
{
    T value{};
    // A buffer that is too short yields zero instead of a read past its end; for a stored date
    // that zero then raises in dataSetDateTimeOf.
    if (buffer.size() >= qsizetype(sizeof(T)))
        std::memcpy(&value, buffer.constData(), sizeof(T));
    return value;
}

template <typename T>
void dataSetWrite(TValueBuffer &buffer, T value)
{
    buffer.resize(qsizetype(sizeof(T)));
    std::memcpy(buffer.data(), &value, sizeof(T));
}

} // namespace

TDataSet::TDataSet(QObject *owner)
    : TDataSet(owner, std::make_unique<TFieldDefs>())
{}

// Takes ownership of the definitions, which lets a descendant supply its own kind. They must not
// be null, as CreateFields and BindFields use them unchecked.
TDataSet::TDataSet(QObject *owner, std::unique_ptr<TFieldDefs> fieldDefs)
    : QObject(owner)
    , m_fields(this)
    , m_fieldDefs(std::move(fieldDefs))
{}

TDataSet::~TDataSet()
{
    // The cursor is not closed here, because a descendant's overrides can no longer be reached; a
    // descendant closes itself in its own destructor. Each source's pointer is cleared directly,
    // so that nothing calls back into removeDataSource and changes the list during the loop.
    m_destroying = true;
    for (const QPointer<TDataSource> &source : std::as_const(m_dataSources))
        if (source) {
            source->m_dataSet = nullptr;
            source->updateState();
        }
    m_dataSources.clear();
    m_fields.Clear();
}

void TDataSet::fire(const TDataSetNotifyEvent &event)
{
    event(this);
}

// ---- opening and closing

void TDataSet::SetActive(bool value)
{
    if (value == Active())
        return;
    if (value) {
        DoBeforeOpen();
        try {
            openCursor();
        } catch (...) {
            SetState(dsInactive);
            closeCursor();
            throw;
        }
        // The window is already filled at this point, so links that turn active on this event find
        // their records.
        SetState(dsBrowse);
        DoAfterOpen();
        if (!IsEmpty())
            DoAfterScroll();
    } else {
        DoBeforeClose();
        // The links go inactive before the buffers are freed; in the other order they could still
        // read them.
        SetState(dsInactive);
        closeCursor();
        DoAfterClose();
    }
}

void TDataSet::openCursor()
{
    m_internalOpenComplete = false;
    // Must be noted before InternalOpen, which may itself create fields and so change the count.
    m_defaultFields = FieldCount() == 0;
    InternalOpen();
    m_internalOpenComplete = true;
    // m_bufferCount is 0 after a close, so this call allocates the window and fetches the first
    // records. Fetching clears m_bof, hence the line that sets it again.
    UpdateBufferCount();
    m_bof = true;
}

void TDataSet::closeCursor()
{
    m_internalOpenComplete = false;
    freeBuffers();
    // It may point at one of the buffers just freed.
    m_calcBuffer = nullptr;
    InternalClose();
    BindFields(false);
    m_defaultFields = false;
}

void TDataSet::SetState(TDataSetState value)
{
    if (value == m_state)
        return;
    m_state = value;
    // A new state starts unmodified, and the flag is cleared before listeners hear of the change.
    // Setting the same state again returns earlier and keeps the flag.
    m_modified = false;
    DataEvent(deUpdateState, 0);
}

// Switches the state without announcing it, and raises the disable count so that field work
// meanwhile stays silent. Each call needs its RestoreState with the returned value, also when an
// error passes through; otherwise the controls stay disabled.
TDataSetState TDataSet::SetTempState(TDataSetState value)
{
    const TDataSetState saved = m_state;
    m_state = value;
    ++m_disableCount;
    return saved;
}

void TDataSet::RestoreState(TDataSetState value)
{
    m_state = value;
    --m_disableCount;
}

void TDataSet::CheckActive() const
{
    if (m_state == dsInactive)
        throw EDatabaseError(QCoreApplication::translate("Stelvane", "Cannot perform this operation on a closed dataset"));
}

void TDataSet::CheckInactive() const
{
    if (m_state != dsInactive)
        throw EDatabaseError(QCoreApplication::translate("Stelvane", "Cannot perform this operation on an open dataset"));
}

void TDataSet::checkCanModify()
{
    if (!GetCanModify())
        throw EDatabaseError(QCoreApplication::translate("Stelvane", "Cannot modify a read-only dataset"));
}

bool TDataSet::IsEmpty() const
{
    // Both are 0 when there are no records, and also when the dataset is closed.
    return m_activeRecord >= m_recordCount;
}

// ---- the window of buffers

TRecBuf TDataSet::ActiveBuffer() const
{
    // Null when closed. In an open but empty dataset it is the unused first buffer, not a record.
    return size_t(m_activeRecord) < m_buffers.size() ? m_buffers[size_t(m_activeRecord)] : nullptr;
}

void TDataSet::UpdateBufferCount()
{
    if (!IsCursorOpen())
        return;
    // The largest window among the links decides, and one record is kept even with no link.
    int count = 1;
    for (const QPointer<TDataSource> &source : std::as_const(m_dataSources))
        if (source)
            for (TDataLink *link : std::as_const(source->m_links))
                count = std::max(count, link->BufferCount());
    SetBufferCount(count);
}

void TDataSet::SetBufferCount(int value)
{
    if (value == m_bufferCount)
        return;
    if (value > m_bufferCount) {
        // One buffer more than the window: the fetch methods read into m_buffers[m_recordCount],
        // which must exist when the window is full. A window of 3 has 4 buffers.
        const size_t wanted = size_t(value) + 1;
        while (m_buffers.size() < wanted)
            m_buffers.push_back(AllocRecBuf());
        m_bufferCount = value;
        getNextRecords();
        // The end was reached before the window was full, so the remaining rows are filled with
        // records from before it.
        if (m_recordCount > 0 && m_recordCount < m_bufferCount)
            getPriorRecords();
        return;
    }
    // The active record stays in the window: the buffers before it leave first.
    const int shift = m_activeRecord >= value ? m_activeRecord - value + 1 : 0;
    // Shrinking from 5 to 3 with row 4 active gives a shift of 2: the first two buffers go to the
    // back, where the loop below frees them, and the active record becomes row 2 of 3.
    std::rotate(m_buffers.begin(), m_buffers.begin() + shift, m_buffers.end());
    m_activeRecord -= shift;
    m_recordCount = std::min(std::max(m_recordCount - shift, 0), value);
    while (m_buffers.size() > size_t(value) + 1) {
        TRecBuf buffer = m_buffers.back();
        m_buffers.pop_back();
        FreeRecBuf(buffer);
    }
    m_bufferCount = value;
    CursorPosChanged();
}

void TDataSet::freeBuffers()
{
    for (TRecBuf &buffer : m_buffers)
        FreeRecBuf(buffer);
    m_buffers.clear();
    m_bufferCount = 0;
    ClearBuffers();
}

void TDataSet::ClearBuffers()
{
    m_recordCount = 0;
    m_activeRecord = 0;
    // -1 matches no row, so the next setCurrentRecord really moves the cursor. The buffers
    // themselves stay allocated, and both end flags set together mark an empty window.
    m_currentRecord = -1;
    m_bof = true;
    m_eof = true;
}

// Declares buffer 0 to be the only record, with the cursor on it; the caller must have put a
// fetched record there.
void TDataSet::activateBuffers()
{
    m_recordCount = 1;
    m_activeRecord = 0;
    m_currentRecord = 0;
    m_bof = false;
    m_eof = false;
}

void TDataSet::moveBuffer(int curIndex, int newIndex)
{
    if (curIndex == newIndex)
        return;
    // Only the pointers change place, never the record contents. In a full window of 3,
    // moveBuffer(0, 3) turns A B C D into B C D A: D joins the window and A becomes the spare.
    TRecBuf buffer = m_buffers[size_t(curIndex)];
    m_buffers.erase(m_buffers.begin() + curIndex);
    m_buffers.insert(m_buffers.begin() + newIndex, buffer);
}

void TDataSet::setCurrentRecord(int index)
{
    if (m_currentRecord == index)
        return;
    TRecBuf buffer = m_buffers[size_t(index)];
    // The flag tells where the cursor belongs for this buffer. A record being inserted has no
    // place of its own yet, so the cursor stays where it is.
    switch (GetBookmarkFlag(buffer)) {
    case bfCurrent: InternalSetToRecord(buffer); break;
    case bfBOF: InternalFirst(); break;
    case bfEOF: InternalLast(); break;
    case bfInserted: break;
    }
    m_currentRecord = index;
}

void TDataSet::setActiveRecord(int value)
{
    // Values out of range are ignored, and row 0 is allowed even when empty. The cursor does not
    // move, so a link can read other rows cheaply; UpdateCursorPos moves it when an operation
    // needs it.
    if (value >= 0 && value < std::max(m_recordCount, 1))
        m_activeRecord = value;
}

void TDataSet::UpdateCursorPos()
{
    if (m_recordCount > 0)
        setCurrentRecord(m_activeRecord);
}

bool TDataSet::getNextRecord()
{
    TGetMode mode = gmNext;
    if (m_recordCount > 0) {
        setCurrentRecord(m_recordCount - 1);
        // A record inserted at the end is not yet under the cursor: the cursor's own
        // record comes next.
        if (m_state == dsInsert && m_currentRecord == m_activeRecord
            && GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
            mode = gmCurrent;
    }
    // Reads into the spare buffer, so a failed fetch leaves the window as it was.
    const bool ok = GetRecord(m_buffers[size_t(m_recordCount)], mode, true) == grOK;
    if (ok) {
        if (m_recordCount == 0)
            activateBuffers();
        else if (m_recordCount < m_bufferCount)
            ++m_recordCount;
        else
            moveBuffer(0, m_recordCount);
        m_currentRecord = m_recordCount - 1;
    } else {
        CursorPosChanged();
    }
    return ok;
}

bool TDataSet::getPriorRecord()
{
    if (m_recordCount > 0)
        setCurrentRecord(0);
    const bool ok = GetRecord(m_buffers[size_t(m_recordCount)], gmPrior, true) == grOK;
    if (ok) {
        if (m_recordCount == 0) {
            activateBuffers();
        } else {
            // The spare buffer goes to the front. While the window grows, the active index rises
            // with it and still means the same record; in a full window the last buffer becomes
            // the spare and the index stays, so MoveBy sets it itself.
            moveBuffer(m_recordCount, 0);
            if (m_recordCount < m_bufferCount) {
                ++m_recordCount;
                ++m_activeRecord;
            }
        }
        m_currentRecord = 0;
    } else {
        CursorPosChanged();
    }
    return ok;
}

int TDataSet::getNextRecords()
{
    int count = 0;
    while (m_recordCount < m_bufferCount && getNextRecord())
        ++count;
    return count;
}

int TDataSet::getPriorRecords()
{
    int count = 0;
    while (m_recordCount < m_bufferCount && getPriorRecord())
        ++count;
    return count;
}

void TDataSet::Resync(TResyncMode mode)
{
    // Works on the spare buffer, so the old window survives until a record is found. The dataset
    // must be open and its cursor already on the wanted record. Without rmExact the next or the
    // prior record will do, which is how the window settles after the active record has gone.
    TRecBuf scratch = m_buffers[size_t(m_recordCount)];
    if (mode.testFlag(rmExact)) {
        CursorPosChanged();
        if (GetRecord(scratch, gmCurrent, true) != grOK)
            throw EDatabaseError(QCoreApplication::translate("Stelvane", "Record not found"));
    } else if (GetRecord(scratch, gmCurrent, false) != grOK
               && GetRecord(scratch, gmNext, false) != grOK
               && GetRecord(scratch, gmPrior, false) != grOK) {
        ClearBuffers();
        DataEvent(deDataSetChange, 0);
        return;
    }
    // The number of records wanted before the found one. With 10 buffers, centring asks for (10 -
    // 1) / 2 = 4; otherwise the record keeps its old row.
    int count = mode.testFlag(rmCenter) ? (m_bufferCount - 1) / 2 : m_activeRecord;
    moveBuffer(m_recordCount, 0);
    activateBuffers();
    dataSetTryFinally(
        [&] {
            while (count > 0 && getPriorRecord())
                --count;
            // Fills the rows after the record; if the end comes too soon, the next call fills up
            // from the front.
            getNextRecords();
            getPriorRecords();
        },
        [&] { DataEvent(deDataSetChange, 0); });
}

// ---- navigation

void TDataSet::First()
{
    CheckBrowseMode();
    DoBeforeScroll();
    // An empty window keeps getNextRecord from putting the cursor back on an old row after
    // InternalFirst.
    ClearBuffers();
    dataSetTryFinally(
        [&] {
            InternalFirst();
            getNextRecord();
            getNextRecords();
        },
        [&] {
            // The fetch cleared this flag. It is set in the final part, so that the flag and both
            // notifications also follow a failed fetch.
            m_bof = true;
            DataEvent(deDataSetChange, 0);
            DoAfterScroll();
        });
}

void TDataSet::Last()
{
    CheckBrowseMode();
    DoBeforeScroll();
    // Mirrors First: the last record is fetched backwards from the end, and the rows before it are
    // then filled.
    ClearBuffers();
    dataSetTryFinally(
        [&] {
            InternalLast();
            getPriorRecord();
            getPriorRecords();
        },
        [&] {
            m_eof = true;
            DataEvent(deDataSetChange, 0);
            DoAfterScroll();
        });
}

// Returns the signed number of records actually moved: MoveBy(5) with two records left returns 2
// and sets m_eof. Inside the window only the active index changes; at its edge a record is
// fetched.
int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    int result = 0;
    DoBeforeScroll();
    if ((distance > 0 && !m_eof) || (distance < 0 && !m_bof)) {
        m_bof = false;
        m_eof = false;
        const int oldRecordCount = m_recordCount;
        int scrollCount = 0;
        dataSetTryFinally(
            [&] {
                while (distance > 0) {
                    if (m_activeRecord < m_recordCount - 1) {
                        ++m_activeRecord;
                    } else {
                        const bool full = m_recordCount >= m_bufferCount;
                        if (!getNextRecord()) {
                            m_eof = true;
                            break;
                        }
                        // In a full window the fetch shifted the rows up by one, so the active
                        // index already names the new record and only the shift is counted. With 3
                        // full rows and the last one active, MoveBy(2) leaves the index at 2 and
                        // scrollCount at -2.
                        if (full)
                            --scrollCount;
                        else
                            m_activeRecord = m_recordCount - 1;
                    }
                    --distance;
                    ++result;
                }
                while (distance < 0) {
                    if (m_activeRecord > 0) {
                        --m_activeRecord;
                    } else {
                        const bool full = m_recordCount >= m_bufferCount;
                        if (!getPriorRecord()) {
                            m_bof = true;
                            break;
                        }
                        if (full)
                            ++scrollCount;
                        // A growing window has raised the index to keep the old record; going back
                        // means row 0 again.
                        m_activeRecord = 0;
                    }
                    ++distance;
                    --result;
                }
            },
            [&] {
                // A window that grew cannot be described as a scroll, so the links are told to
                // take everything anew.
                if (m_recordCount != oldRecordCount)
                    DataEvent(deDataSetChange, 0);
                else
                    DataEvent(deDataSetScroll, scrollCount);
                DoAfterScroll();
            });
    }
    return result;
}

// ---- editing

template <typename Operation>
void TDataSet::checkOperation(Operation operation, const TDataSetErrorEvent &errorEvent)
{
    // Runs the operation until it succeeds or the handler gives up. The handler may leave daFail,
    // which passes the error on, or choose daAbort, which raises EAbort; another answer tries
    // again, with the cursor put back on the active record first. Only EDatabaseError reaches the
    // handler.
    for (;;) {
        try {
            UpdateCursorPos();
            operation();
            return;
        } catch (EDatabaseError &error) {
            TDataAction action = daFail;
            errorEvent(this, error, action);
            if (action == daFail)
                throw;
            if (action == daAbort)
                throw EAbort();
        }
    }
}

void TDataSet::Edit()
{
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    if (m_recordCount == 0) {
        Insert();
        return;
    }
    CheckBrowseMode();
    checkCanModify();
    DoBeforeEdit();
    checkOperation([this] { InternalEdit(); }, m_OnEditError);
    GetCalcFields(ActiveBuffer());
    // Only after InternalEdit has succeeded, so a refused edit leaves the dataset browsing.
    SetState(dsEdit);
    DataEvent(deRecordChange, 0);
    DoAfterEdit();
}

void TDataSet::beginInsertAppend()
{
    CheckBrowseMode();
    checkCanModify();
    DoBeforeInsert();
}

void TDataSet::endInsertAppend()
{
    // The state comes before the new-record event, whose handler can then write default values
    // into fields.
    SetState(dsInsert);
    try {
        DoOnNewRecord();
    } catch (...) {
        // A failing handler takes the new record back: the dataset browses again and the window is
        // rebuilt from the cursor.
        UpdateCursorPos();
        SetState(dsBrowse);
        Resync({});
        throw;
    }
    // Defaults written by the handler do not count as changes, so CheckBrowseMode cancels a record
    // the user never touched instead of posting it.
    m_modified = false;
    DataEvent(deDataSetChange, 0);
    DoAfterInsert();
}

void TDataSet::InitRecord(TRecBuf buffer)
{
    InternalInitRecord(buffer);
    ClearCalcFields(buffer);
    SetBookmarkFlag(buffer, bfInserted);
}

void TDataSet::Insert()
{
    beginInsertAppend();
    // The new record goes before the active one, so the cursor must stand there and
    // not on whichever buffer was fetched last.
    UpdateCursorPos();
    // Taken before the buffers move, while ActiveBuffer is still the old record; it is empty when
    // there is none.
    const TBookmark oldCurrent = GetBookmark();
    // The spare buffer becomes the active row: with A B C, spare S and row 1 active, the result is
    // A S B C. In a full window C thereby becomes the new spare.
    moveBuffer(m_recordCount, m_activeRecord);
    TRecBuf buffer = ActiveBuffer();
    InitRecord(buffer);
    if (m_recordCount == 0)
        SetBookmarkFlag(buffer, bfBOF);
    else
        SetBookmarkData(buffer, oldCurrent);
    if (m_recordCount < m_bufferCount)
        ++m_recordCount;
    CursorPosChanged();
    InternalInsert();
    endInsertAppend();
}

void TDataSet::Append()
{
    beginInsertAppend();
    ClearBuffers();
    TRecBuf buffer = m_buffers[0];
    InitRecord(buffer);
    // For bfEOF, setCurrentRecord goes to the end through InternalLast, so getPriorRecords puts
    // the last existing records in front of the new one.
    SetBookmarkFlag(buffer, bfEOF);
    m_recordCount = 1;
    m_bof = false;
    getPriorRecords();
    InternalLast();
    CursorPosChanged();
    endInsertAppend();
}

void TDataSet::Post()
{
    // The links write their pending values first; in a state that takes no writing this raises.
    // Set-key and the temporary states get past it but post nothing below.
    UpdateRecord();
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    DataEvent(deCheckBrowseMode, 0);
    DoBeforePost();
    // If this raises, the dataset stays in its edit or insert state with the values kept.
    checkOperation([this] { InternalPost(); }, m_OnPostError);
    SetState(dsBrowse);
    Resync({});
    DoAfterPost();
}

void TDataSet::Cancel()
{
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    DataEvent(deCheckBrowseMode, 0);
    DoBeforeCancel();
    UpdateCursorPos();
    // An inserted record was never stored, so there is nothing to undo: the Resync below drops its
    // buffer.
    if (m_state == dsEdit)
        InternalCancel();
    SetState(dsBrowse);
    Resync({});
    DoAfterCancel();
}

void TDataSet::Delete()
{
    CheckActive();
    // A record still being inserted is not stored yet, so deleting it means cancelling it.
    if (m_state == dsInsert || m_state == dsSetKey) {
        Cancel();
        return;
    }
    if (m_recordCount == 0)
        throw EDatabaseError(QCoreApplication::translate("Stelvane", "Cannot perform this operation on an empty dataset"));
    checkCanModify();
    DataEvent(deCheckBrowseMode, 0);
    DoBeforeDelete();
    DoBeforeScroll();
    checkOperation([this] { InternalDelete(); }, m_OnDeleteError);
    SetState(dsBrowse);
    // Not exact, because the deleted record may no longer be found: the next one takes its row, or
    // else the prior one.
    Resync({});
    DoAfterDelete();
    DoAfterScroll();
}

void TDataSet::Refresh()
{
    CheckBrowseMode();
    DoBeforeRefresh();
    // Puts the cursor on the active record, so the window is rebuilt round it and not round the
    // row fetched last.
    UpdateCursorPos();
    InternalRefresh();
    Resync({});
    DoAfterRefresh();
}

void TDataSet::UpdateRecord()
{
    switch (m_state) {
    case dsEdit:
    case dsInsert:
    case dsSetKey:
    case dsCalcFields:
    case dsFilter:
    case dsNewValue:
    case dsInternalCalc:
        DataEvent(deUpdateRecord, 0);
        return;
    default:
        throw EDatabaseError(QCoreApplication::translate("Stelvane", "Dataset not in edit or insert mode"));
    }
}

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    DataEvent(deCheckBrowseMode, 0);
    if (m_state == dsEdit || m_state == dsInsert) {
        // Must come before the test of m_modified, since a value a link writes only now sets that
        // flag. An edit without changes is cancelled, not posted.
        UpdateRecord();
        if (m_modified)
            Post();
        else
            Cancel();
    } else if (m_state == dsSetKey) {
        Post();
    }
}

void TDataSet::InternalPost()
{
    // Stops at the first required data field that is null. Read-only fields are exempt, because
    // the user could not fill them in.
    for (int i = 0; i < m_fields.Count(); ++i) {
        TField *field = m_fields[i];
        if (field->Required() && !field->ReadOnly() && field->FieldKind() == fkData
            && field->IsNull())
            throw EDatabaseError(
                QCoreApplication::translate("Stelvane", "Field '%1' must have a value").arg(field->DisplayName()));
    }
}

// This and the next two operations have no base behaviour: without an override they raise an error
// that carries the operation's name.
void TDataSet::InternalDelete()
{
    throw EAbstractError(QStringLiteral("InternalDelete"));
}

void TDataSet::InternalAddRecord(TRecBuf, bool)
{
    throw EAbstractError(QStringLiteral("InternalAddRecord"));
}

void TDataSet::InternalGotoBookmark(const TBookmark &)
{
    throw EAbstractError(QStringLiteral("InternalGotoBookmark"));
}

void TDataSet::InternalHandleException()
{
    HandleAppException();
}

void TDataSet::InternalInitRecord(TRecBuf) {}

// ---- notification

void TDataSet::DisableControls()
{
    if (m_disableCount == 0) {
        // Told while the links still hear everything.
        DataEvent(deDisabledStateChange, 1);
        // Only the outermost call takes the snapshot, against which EnableControls decides what
        // the links have missed.
        m_disableState = m_state;
        m_enableEvent = deDataSetChange;
    }
    ++m_disableCount;
}

void TDataSet::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount != 0)
        return;
    DataEvent(deDisabledStateChange, 0);
    // A changed state is told before the data. One event then stands for all the missed ones,
    // unless the dataset was inactive at either end: links that have just turned active have
    // loaded already.
    if (m_disableState != m_state)
        DataEvent(deUpdateState, 0);
    if (m_disableState != dsInactive && m_state != dsInactive)
        DataEvent(m_enableEvent, 0);
}

void TDataSet::updateCalcFields()
{
    // The state test also stops recursion: a field written by the calculation raises another field
    // change, but by then the state is dsCalcFields.
    if ((m_state == dsBrowse || m_state == dsEdit || m_state == dsInsert) && m_autoCalcFields
        && HasCalcFields() && m_recordCount > 0)
        GetCalcFields(ActiveBuffer());
}

void TDataSet::DataEvent(TDataEvent event, qintptr info)
{
    if (event == deFieldChange) {
        const auto *field = reinterpret_cast<const TField *>(info);
        // Only fields kept in the record count as a modification; writing a calculated or lookup
        // field leaves nothing to post.
        if (field && (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc)
            && (m_state == dsEdit || m_state == dsInsert))
            m_modified = true;
        updateCalcFields();
    }
    // A copy, because a handler may attach or detach sources while the event goes round.
    const QList<QPointer<TDataSource>> sources = m_dataSources;
    if (m_disableCount == 0) {
        for (const QPointer<TDataSource> &source : sources)
            if (source)
                source->DataEvent(event, info);
    } else if (event == deUpdateState && m_state == dsInactive && m_disableState != dsInactive) {
        // A close reaches the links at once, so that none reads a closed dataset.
        for (const QPointer<TDataSource> &source : sources)
            if (source)
                source->DataEvent(deUpdateState, 0);
        // Keeps EnableControls from announcing the same close a second time.
        m_disableState = dsInactive;
    } else if (event == deLayoutChange) {
        m_enableEvent = deLayoutChange;
    }
}

void TDataSet::addDataSource(TDataSource *source)
{
    if (!m_dataSources.contains(source))
        m_dataSources.append(source);
    UpdateBufferCount();
}

void TDataSet::removeDataSource(TDataSource *source)
{
    m_dataSources.removeAll(source);
    m_dataSources.removeAll(nullptr);
    UpdateBufferCount();
}

bool TDataSet::IsLinkedTo(TDataSource *dataSource) const
{
    // A chain of masters is short; the bound keeps a cycle elsewhere from hanging.
    for (int depth = 0; dataSource && depth < 1000; ++depth) {
        // Climbs from the source to its dataset, then to the source that dataset follows, until
        // this dataset turns up or the chain ends.
        TDataSet *dataSet = dataSource->DataSet();
        if (!dataSet)
            break;
        if (dataSet == this)
            return true;
        dataSource = dataSet->GetDataSource();
    }
    return false;
}

// ---- bookmarks

bool TDataSet::BookmarkAvailable() const
{
    auto *self = const_cast<TDataSet *>(this);
    // A record being inserted does not carry bfCurrent, so it has no bookmark yet.
    return (m_state == dsBrowse || m_state == dsEdit || m_state == dsInsert) && !IsEmpty()
           && self->GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

bool TDataSet::InsertingAtEnd() const
{
    auto *self = const_cast<TDataSet *>(this);
    return m_state == dsInsert && !IsEmpty() && self->GetBookmarkFlag(ActiveBuffer()) == bfEOF;
}

TBookmark TDataSet::GetBookmark()
{
    if (!BookmarkAvailable())
        return TBookmark();
    // Sized beforehand, so GetBookmarkData receives a buffer of m_bookmarkSize bytes to fill.
    TBookmark bookmark(m_bookmarkSize, '\0');
    GetBookmarkData(ActiveBuffer(), bookmark);
    return bookmark;
}

void TDataSet::GotoBookmark(const TBookmark &bookmark)
{
    if (bookmark.isEmpty())
        return;
    CheckBrowseMode();
    DoBeforeScroll();
    InternalGotoBookmark(bookmark);
    // Exact, so a bookmark whose record is gone raises an error instead of landing on a neighbour.
    Resync(rmExact | rmCenter);
    DoAfterScroll();
}

bool TDataSet::BookmarkValid(const TBookmark &) { return false; }
int TDataSet::CompareBookmarks(const TBookmark &, const TBookmark &) { return 0; }
void TDataSet::GetBookmarkData(TRecBuf, TBookmark &) {}
void TDataSet::SetBookmarkData(TRecBuf, const TBookmark &) {}
// The base takes every buffer for an existing record, so setCurrentRecord always goes through
// InternalSetToRecord unless a descendant keeps real flags.
TBookmarkFlag TDataSet::GetBookmarkFlag(TRecBuf) { return bfCurrent; }
void TDataSet::SetBookmarkFlag(TRecBuf, TBookmarkFlag) {}

bool TDataSet::Locate(const QString &, const Variant &, TLocateOptions)
{
    return false;
}

Variant TDataSet::Lookup(const QString &, const Variant &, const QString &)
{
    return Variant::Null();
}

// ---- fields

TFieldClass TDataSet::GetFieldClass(TFieldType fieldType)
{
    return DefaultFieldClass(fieldType);
}

void TDataSet::GetFieldList(QList<TField *> &list, const QString &fieldNames) const
{
    // Appends to the list without clearing it. Empty parts are skipped, so "A; ;B" asks for two
    // fields.
    for (const QString &item : fieldNames.split(u';')) {
        const QString name = item.trimmed();
        if (!name.isEmpty())
            list.append(FieldByName(name));
    }
}

Variant TDataSet::FieldValues(const QString &fieldNames) const
{
    // One name gives the plain value. A semicolon gives an array, even for "A;", where it has a
    // single element.
    if (!fieldNames.contains(u';'))
        return FieldByName(fieldNames.trimmed())->AsVariant();
    QList<TField *> fields;
    GetFieldList(fields, fieldNames);
    QList<Variant> values;
    for (TField *field : std::as_const(fields))
        values.append(field->AsVariant());
    return Variant::ArrayOf(values);
}

void TDataSet::InitFieldDefs()
{
    InternalInitFieldDefs();
}

void TDataSet::CreateFields()
{
    for (int i = 0; i < m_fieldDefs->Count(); ++i) {
        const TFieldDef *def = m_fieldDefs->Items(i);
        if (def->DataType() == ftUnknown || def->Attributes().testFlag(faHiddenCol))
            continue;
        const TFieldClass fieldClass = GetFieldClass(def->DataType());
        if (!fieldClass)
            continue;
        TField *field = CreateFieldOfClass(fieldClass, this);
        try {
            field->SetFieldType(def->DataType());
            field->SetFieldName(def->Name());
            // A size of 0 in the definition leaves the field's own default alone.
            if (def->Size() > 0)
                field->SetSize(def->Size());
            field->SetRequired(def->Required());
            field->SetReadOnly(def->Attributes().testFlag(faReadonly));
            if (auto *floatField = qobject_cast<TFloatField *>(field); floatField && def->Precision() > 0)
                floatField->SetPrecision(def->Precision());
            // Joins the dataset last, when the field is fully set up; if a step fails, only this
            // field is deleted and those created earlier stay.
            field->SetDataSet(this);
        } catch (...) {
            delete field;
            throw;
        }
    }
}

void TDataSet::DestroyFields()
{
    m_fields.Clear();
}

void TDataSet::BindFields(bool binding)
{
    m_calcFieldCount = 0;
    for (int i = 0; i < m_fields.Count(); ++i) {
        TField *field = m_fields[i];
        if (!binding) {
            // 0 unbinds a field. Calculated and lookup fields get -1 below, as they have no
            // column, and the others take the FieldNo of the definition with their name.
            field->Bind(0);
            continue;
        }
        if (field->FieldKind() == fkCalculated || field->FieldKind() == fkLookup) {
            field->Bind(-1);
            ++m_calcFieldCount;
            continue;
        }
        const int index = m_fieldDefs->IndexOf(field->FieldName());
        if (index < 0)
            throw EDatabaseError(QCoreApplication::translate("Stelvane", "Field '%1' not found").arg(field->DisplayName()));
        const TFieldDef *def = m_fieldDefs->Items(index);
        if (!dataSetTypesMatch(field->DataType(), def->DataType()))
            throw EDatabaseError(QCoreApplication::translate("Stelvane", "Type mismatch for field '%1', expecting: %2 actual: %3")
                                     .arg(field->DisplayName(), dataSetTypeName(field->DataType()),
                                          dataSetTypeName(def->DataType())));
        field->Bind(def->FieldNo());
        // An internally calculated field is bound to a column and still counts as calculated.
        if (field->FieldKind() == fkInternalCalc)
            ++m_calcFieldCount;
    }
}

void TDataSet::GetCalcFields(TRecBuf buffer)
{
    if (!HasCalcFields() || !buffer)
        return;
    const TDataSetState saved = SetTempState(dsCalcFields);
    dataSetTryFinally([&] { CalculateFields(buffer); }, [&] { RestoreState(saved); });
}

void TDataSet::CalculateFields(TRecBuf buffer)
{
    m_calcBuffer = buffer;
    // Cleared first, so that a field the handler leaves alone does not keep the value of an
    // earlier calculation.
    ClearCalcFields(buffer);
    DoOnCalcFields();
}

Variant TDataSet::GetStateFieldValue(TDataSetState state, TField *field)
{
    // Reads the field as it appears in another state, such as dsNewValue, without the links
    // noticing the switch.
    const TDataSetState saved = SetTempState(state);
    Variant value;
    dataSetTryFinally([&] { value = field->AsVariant(); }, [&] { RestoreState(saved); });
    return value;
}

// ---- field data

bool TDataSet::GetFieldData(TField *, TValueBuffer &)
{
    return false;
}

bool TDataSet::GetFieldData(TField *field, TValueBuffer &buffer, bool nativeFormat)
{
    if (nativeFormat || buffer.isEmpty())
        return GetFieldData(field, buffer);
    TValueBuffer native(field->DataSize(), '\0');
    const bool hasData = GetFieldData(field, native);
    if (hasData)
        DataConvert(field, native, buffer, false);
    return hasData;
}

qsizetype TDataSet::GetFixedFieldData(TField *field, void *buffer, qsizetype room)
{
    TValueBuffer value(room, '\0');
    if (!GetFieldData(field, value, true))
        return -1;
    // Copies no more than room bytes but returns the full size, so a result above room means the
    // value was cut; -1 means there is no value.
    std::memcpy(buffer, value.constData(), size_t(std::min(value.size(), room)));
    return value.size();
}

void TDataSet::SetFieldData(TField *, const TValueBuffer &) {}

void TDataSet::SetFieldData(TField *field, const TValueBuffer &buffer, bool nativeFormat)
{
    if (nativeFormat || buffer.isEmpty()) {
        SetFieldData(field, buffer);
        return;
    }
    TValueBuffer native;
    DataConvert(field, buffer, native, true);
    SetFieldData(field, native);
}

void TDataSet::DataConvert(TField *field, const TValueBuffer &source, TValueBuffer &dest,
                           bool toNative)
{
    // A date drops the time of day and a time drops the date: 06:00 is stored as 21600000 and read
    // back as 0.25. Other types have the same form on both sides.
    switch (field->DataType()) {
    case ftDate:
        if (toNative)
            dataSetWrite(dest, dataSetTimeStampOf(dataSetRead<double>(source)).Date);
        else
            dataSetWrite(dest, dataSetDateTimeOf({dataSetRead<qint32>(source), 0}));
        return;
    case ftTime:
        if (toNative)
            dataSetWrite(dest, dataSetTimeStampOf(dataSetRead<double>(source)).Time);
        else
            dataSetWrite(dest, dataSetRead<qint32>(source) / dataSetMSecsPerDay);
        return;
    case ftDateTime:
        if (toNative) {
            const TDataSetTimeStamp stamp = dataSetTimeStampOf(dataSetRead<double>(source));
            // The day number is multiplied as it stands, so midnight of 1899-12-30 becomes 693594
            // * 86400000 = 59926521600000.
            dataSetWrite(dest, double(stamp.Date) * dataSetMSecsPerDay + stamp.Time);
        } else {
            const double msecs = dataSetRead<double>(source);
            // Day 1 is the first valid day, hence the lower bound of one full day. The upper bound
            // keeps the day number, below 46.3 million, well inside qint32.
            if (!std::isfinite(msecs) || msecs < dataSetMSecsPerDay || msecs >= 4e15)
                throw EConvertError(QCoreApplication::translate("Stelvane", "The stored date and time is not valid"));
            const double days = std::floor(msecs / dataSetMSecsPerDay);
            dataSetWrite(dest, dataSetDateTimeOf({qint32(days),
                                                  qint32(msecs - days * dataSetMSecsPerDay)}));
        }
        return;
    default:
        dest = source;
        return;
    }
}

std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField *, TBlobStreamMode)
{
    // The base has no blob storage, so a caller must be ready for null.
    return nullptr;
}

// The three filter setters only store their value; the base neither filters nor refetches records,
// which is left to a descendant.
void TDataSet::SetFilterText(const QString &value)
{
    m_filterText = value;
}

void TDataSet::SetFiltered(bool value)
{
    m_filtered = value;
}

void TDataSet::SetFilterOptions(TFilterOptions value)
{
    m_filterOptions = value;
}

} // namespace Jorv::System
