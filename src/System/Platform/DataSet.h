#pragma once

#include "System/Platform/Exception.h"
#include "System/Platform/FieldDefs.h"
#include "System/Platform/Fields.h"
#include "System/Platform/Method.h"

#include <QFlags>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

namespace Jorv::System {

class TDataSet;
class TDataSource;

namespace DataSetStates {
Q_NAMESPACE
enum TDataSetState : quint8 {
    dsInactive,
    dsBrowse,
    dsEdit,
    dsInsert,
    dsSetKey,
    dsCalcFields,
    dsFilter,
    dsNewValue,
    dsOldValue,
    dsCurValue,
    dsBlockRead,
    dsInternalCalc,
    dsOpening,
};
Q_ENUM_NS(TDataSetState)
} // namespace DataSetStates
using DataSetStates::TDataSetState;
using enum DataSetStates::TDataSetState;

// What a dataset tells its data sources and their links.
enum TDataEvent : quint8 {
    deFieldChange,      // Info: the field
    deRecordChange,     // Info: the field, or null for the whole record
    deDataSetChange,
    deDataSetScroll,    // Info: by how many buffers the window moved
    deLayoutChange,
    deUpdateRecord,
    deUpdateState,
    deCheckBrowseMode,
    dePropertyChange,
    deFieldListChange,
    deFocusControl,
    deParentScroll,
    deConnectChange,
    deReconcileError,
    deDisabledStateChange,
};

enum TGetMode : quint8 { gmCurrent, gmNext, gmPrior };
enum TGetResult : quint8 { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag : quint8 { bfCurrent, bfBOF, bfEOF, bfInserted };
enum TResyncModeFlag : quint8 { rmExact = 0x1, rmCenter = 0x2 };
Q_DECLARE_FLAGS(TResyncMode, TResyncModeFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TResyncMode)
enum TLocateOption : quint8 { loCaseInsensitive = 0x1, loPartialKey = 0x2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)
enum TFilterOption : quint8 { foCaseInsensitive = 0x1, foNoPartialCompare = 0x2 };
Q_DECLARE_FLAGS(TFilterOptions, TFilterOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFilterOptions)
// What an error handler decides: raise the error, drop it silently, or try again.
enum TDataAction : quint8 { daFail, daAbort, daRetry };

// A record buffer: whatever a dataset allocates for one record (AllocRecBuf).
using TRecBuf = void *;
// A bookmark: the bytes by which a dataset finds a record again; empty for none.
using TBookmark = QByteArray;

using TDataSetNotifyEvent = TMethod<TDataSet *>;
using TDataSetErrorEvent = TMethod<TDataSet *, EDatabaseError &, TDataAction &>;
using TFilterRecordEvent = TMethod<TDataSet *, bool &>;

// The base of every dataset: the records under a cursor, seen through a window of
// record buffers that its data links share. A descendant supplies the cursor (the
// Internal… operations, GetRecord, the buffers, bookmarks and field data); the base
// keeps the window, the states, editing, the events and the notification of links.
//
// The window holds BufferCount buffers, of which RecordCount() are filled; one spare
// buffer behind them receives each fetch. ActiveRecord is the buffer of the current
// record; CurrentRecord is the buffer the cursor stands on, -1 when unknown.
class TDataSet : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(bool AutoCalcFields READ AutoCalcFields WRITE SetAutoCalcFields)
    Q_PROPERTY(QString Filter READ Filter WRITE SetFilterText)
    Q_PROPERTY(bool Filtered READ Filtered WRITE SetFiltered)
    Q_PROPERTY(Jorv::System::TDataSetNotifyEvent BeforeOpen READ BeforeOpen WRITE SetBeforeOpen)
    Q_PROPERTY(Jorv::System::TDataSetNotifyEvent AfterOpen READ AfterOpen WRITE SetAfterOpen)
    Q_PROPERTY(Jorv::System::TDataSetNotifyEvent BeforeClose READ BeforeClose WRITE SetBeforeClose)
    Q_PROPERTY(Jorv::System::TDataSetNotifyEvent AfterClose READ AfterClose WRITE SetAfterClose)
    Q_PROPERTY(Jorv::System::TDataSetNotifyEvent BeforeInsert READ BeforeInsert WRITE SetBeforeInsert)
    Q_PROPERTY(Jorv::System::TDataSetNotifyEvent AfterInsert READ AfterInsert WRITE SetAfterInsert)
    Q_PROPERTY(Jorv::System::TDataSetNotifyEvent BeforeEdit READ BeforeEdit WRITE SetBeforeEdit)
    Q_PROPERTY(Jorv::System::TDataSetNotifyEvent AfterEdit READ AfterEdit WRITE SetAfterEdit)
    Q_PROPERTY(Jorv::System::TDataSetNotifyEvent BeforePost READ BeforePost WRITE SetBeforePost)
    Q_PROPERTY(Jorv::System::TDataSetNotifyEvent AfterPost READ AfterPost WRITE SetAfterPost)
    Q_PROPERTY(Jorv::System::TDataSetNotifyEvent BeforeCancel READ BeforeCancel WRITE SetBeforeCancel)
    Q_PROPERTY(Jorv::System::TDataSetNotifyEvent AfterCancel READ AfterCancel WRITE SetAfterCancel)
    Q_PROPERTY(Jorv::System::TDataSetNotifyEvent BeforeDelete READ BeforeDelete WRITE SetBeforeDelete)
    Q_PROPERTY(Jorv::System::TDataSetNotifyEvent AfterDelete READ AfterDelete WRITE SetAfterDelete)
    Q_PROPERTY(Jorv::System::TDataSetNotifyEvent BeforeScroll READ BeforeScroll WRITE SetBeforeScroll)
    Q_PROPERTY(Jorv::System::TDataSetNotifyEvent AfterScroll READ AfterScroll WRITE SetAfterScroll)
    Q_PROPERTY(Jorv::System::TDataSetNotifyEvent BeforeRefresh READ BeforeRefresh WRITE SetBeforeRefresh)
    Q_PROPERTY(Jorv::System::TDataSetNotifyEvent AfterRefresh READ AfterRefresh WRITE SetAfterRefresh)
    Q_PROPERTY(Jorv::System::TDataSetNotifyEvent OnCalcFields READ OnCalcFields WRITE SetOnCalcFields)
    Q_PROPERTY(Jorv::System::TDataSetNotifyEvent OnNewRecord READ OnNewRecord WRITE SetOnNewRecord)
    Q_PROPERTY(Jorv::System::TDataSetErrorEvent OnPostError READ OnPostError WRITE SetOnPostError)
    Q_PROPERTY(Jorv::System::TDataSetErrorEvent OnEditError READ OnEditError WRITE SetOnEditError)
    Q_PROPERTY(Jorv::System::TDataSetErrorEvent OnDeleteError READ OnDeleteError WRITE SetOnDeleteError)
    Q_PROPERTY(Jorv::System::TFilterRecordEvent OnFilterRecord READ OnFilterRecord WRITE SetOnFilterRecord)

public:
    // A descendant closes itself in its destructor: the base cannot reach the cursor then.
    explicit TDataSet(QObject *owner = nullptr);
    ~TDataSet() override;

    // Opening and closing.
    bool Active() const { return m_state != dsInactive; }
    virtual void SetActive(bool value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState State() const { return m_state; }
    // Whether the last edit changed a data field.
    bool Modified() const { return m_modified; }
    bool IsEmpty() const;

    // Navigation.
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    // The number of records moved, negative backwards.
    int MoveBy(int distance);
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    int RecNo() { return GetRecNo(); }
    void SetRecNoValue(int value) { SetRecNo(value); }
    int RecordCount() { return GetRecordCount(); }
    // Fetches the current record again and rebuilds the window around it.
    void Resync(TResyncMode mode);
    // Moves the cursor to the active record when it stands elsewhere.
    void UpdateCursorPos();
    // The cursor may stand anywhere now.
    void CursorPosChanged() { m_currentRecord = -1; }

    // Editing.
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    void Refresh();
    // Lets the links write pending values into the fields.
    void UpdateRecord();
    void CheckBrowseMode();
    // EDatabaseError "Cannot perform this operation on a closed dataset".
    void CheckActive() const;
    // EDatabaseError "Cannot perform this operation on an open dataset".
    void CheckInactive() const;
    bool CanModify() { return GetCanModify(); }

    // Notification of links: while disabled, the links hear nothing but a close, and
    // the last enable tells them once that everything changed.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount != 0; }
    virtual void DataEvent(TDataEvent event, qintptr info);
    // Whether the data source, through its dataset's master links, leads back here.
    bool IsLinkedTo(TDataSource *dataSource) const;
    // The master data source; none in the base.
    virtual TDataSource *GetDataSource() const { return nullptr; }

    // Bookmarks.
    virtual TBookmark GetBookmark();
    void GotoBookmark(const TBookmark &bookmark);
    TBookmark Bookmark() { return GetBookmark(); }
    void SetBookmark(const TBookmark &bookmark) { GotoBookmark(bookmark); }
    virtual bool BookmarkValid(const TBookmark &bookmark);
    virtual int CompareBookmarks(const TBookmark &bookmark1, const TBookmark &bookmark2);
    bool BookmarkAvailable() const;
    // The record being inserted was put after the last one (Append), not before the
    // current one (Insert).
    bool InsertingAtEnd() const;

    // Searching; the base finds nothing.
    virtual bool Locate(const QString &keyFields, const Variant &keyValues, TLocateOptions options);
    virtual Variant Lookup(const QString &keyFields, const Variant &keyValues,
                           const QString &resultFields);

    // Fields.
    TFields &Fields() { return m_fields; }
    const TFields &Fields() const { return m_fields; }
    int FieldCount() const { return m_fields.Count(); }
    TFieldDefs &FieldDefs() { return *m_fieldDefs; }
    // Without regard to case.
    TField *FindField(const QString &name) const { return m_fields.FindField(name); }
    TField *FieldByName(const QString &name) const { return m_fields.FieldByName(name); }
    // The fields named in a text of names separated by ";" (blanks around a name do not
    // count); EDatabaseError for a name no field has.
    virtual void GetFieldList(QList<TField *> &list, const QString &fieldNames) const;
    // The value of one field, or an array of the values of several separated by ";".
    Variant FieldValues(const QString &fieldNames) const;
    // The fields were made from the definitions when the dataset opened.
    bool DefaultFields() const { return m_defaultFields; }
    // The class the dataset makes for a field of the type; null refuses the field.
    virtual TFieldClass GetFieldClass(TFieldType fieldType);

    // Field data; a descendant reads and writes its record buffers. An empty buffer asks
    // only whether the field has data, or makes it null. Native buffers are the
    // dataset's forms; the others carry TDateTime for date and time fields.
    virtual bool GetFieldData(TField *field, TValueBuffer &buffer);
    virtual bool GetFieldData(TField *field, TValueBuffer &buffer, bool nativeFormat);
    // What the native GetFieldData reads into a zeroed buffer of room bytes, written to
    // buffer instead: the size that buffer would then have, or -1 when the field has no
    // value. Numbers are read so on every access; a dataset that writes them straight
    // from its record spares the buffer object of each read.
    virtual qsizetype GetFixedFieldData(TField *field, void *buffer, qsizetype room);
    virtual void SetFieldData(TField *field, const TValueBuffer &buffer);
    virtual void SetFieldData(TField *field, const TValueBuffer &buffer, bool nativeFormat);
    // Between native and TDateTime forms of date, time and date-time fields (EConvertError
    // for a moment outside the years 1 to 9999); other types are copied.
    virtual void DataConvert(TField *field, const TValueBuffer &source, TValueBuffer &dest,
                             bool toNative);
    // Null in the base.
    virtual std::unique_ptr<TStream> CreateBlobStream(TField *field, TBlobStreamMode mode);
    // A field's value as the record holds it in the given state (old values, for one).
    Variant GetStateFieldValue(TDataSetState state, TField *field);

    // Filter properties; the descendant evaluates them.
    const QString &Filter() const { return m_filterText; }
    virtual void SetFilterText(const QString &value);
    bool Filtered() const { return m_filtered; }
    virtual void SetFiltered(bool value);
    TFilterOptions FilterOptions() const { return m_filterOptions; }
    virtual void SetFilterOptions(TFilterOptions value);
    bool AutoCalcFields() const { return m_autoCalcFields; }
    void SetAutoCalcFields(bool value) { m_autoCalcFields = value; }

    // The number of buffers of the window, and how many of them hold records.
    int BufferCount() const { return m_bufferCount; }
    int ActiveRecord() const { return m_activeRecord; }

#define JORV_DATASET_EVENT(Type, Name)                                                          \
    Type Name() const { return m_##Name; }                                                      \
    void Set##Name(const Type &event) { m_##Name = event; }
    JORV_DATASET_EVENT(TDataSetNotifyEvent, BeforeOpen)
    JORV_DATASET_EVENT(TDataSetNotifyEvent, AfterOpen)
    JORV_DATASET_EVENT(TDataSetNotifyEvent, BeforeClose)
    JORV_DATASET_EVENT(TDataSetNotifyEvent, AfterClose)
    JORV_DATASET_EVENT(TDataSetNotifyEvent, BeforeInsert)
    JORV_DATASET_EVENT(TDataSetNotifyEvent, AfterInsert)
    JORV_DATASET_EVENT(TDataSetNotifyEvent, BeforeEdit)
    JORV_DATASET_EVENT(TDataSetNotifyEvent, AfterEdit)
    JORV_DATASET_EVENT(TDataSetNotifyEvent, BeforePost)
    JORV_DATASET_EVENT(TDataSetNotifyEvent, AfterPost)
    JORV_DATASET_EVENT(TDataSetNotifyEvent, BeforeCancel)
    JORV_DATASET_EVENT(TDataSetNotifyEvent, AfterCancel)
    JORV_DATASET_EVENT(TDataSetNotifyEvent, BeforeDelete)
    JORV_DATASET_EVENT(TDataSetNotifyEvent, AfterDelete)
    JORV_DATASET_EVENT(TDataSetNotifyEvent, BeforeScroll)
    JORV_DATASET_EVENT(TDataSetNotifyEvent, AfterScroll)
    JORV_DATASET_EVENT(TDataSetNotifyEvent, BeforeRefresh)
    JORV_DATASET_EVENT(TDataSetNotifyEvent, AfterRefresh)
    JORV_DATASET_EVENT(TDataSetNotifyEvent, OnCalcFields)
    JORV_DATASET_EVENT(TDataSetNotifyEvent, OnNewRecord)
    JORV_DATASET_EVENT(TDataSetErrorEvent, OnPostError)
    JORV_DATASET_EVENT(TDataSetErrorEvent, OnEditError)
    JORV_DATASET_EVENT(TDataSetErrorEvent, OnDeleteError)
    JORV_DATASET_EVENT(TFilterRecordEvent, OnFilterRecord)
#undef JORV_DATASET_EVENT

protected:
    // For a descendant whose field definitions are items of a class of its own.
    TDataSet(QObject *owner, std::unique_ptr<TFieldDefs> fieldDefs);

    // The cursor, supplied by a descendant.
    virtual TRecBuf AllocRecBuf() = 0;
    virtual void FreeRecBuf(TRecBuf &buffer) = 0;
    virtual TGetResult GetRecord(TRecBuf buffer, TGetMode getMode, bool doCheck) = 0;
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual bool IsCursorOpen() const = 0;
    virtual void InternalFirst() = 0;
    virtual void InternalLast() = 0;
    virtual void InternalInitFieldDefs() = 0;
    virtual void InternalHandleException();
    virtual void InternalInitRecord(TRecBuf buffer);
    virtual void InternalEdit() {}
    virtual void InternalInsert() {}
    virtual void InternalPost();
    virtual void InternalCancel() {}
    virtual void InternalDelete();
    virtual void InternalRefresh() {}
    virtual void InternalAddRecord(TRecBuf buffer, bool append);
    virtual void InternalGotoBookmark(const TBookmark &bookmark);
    virtual void InternalSetToRecord(TRecBuf) {}
    virtual void GetBookmarkData(TRecBuf buffer, TBookmark &data);
    virtual void SetBookmarkData(TRecBuf buffer, const TBookmark &data);
    virtual TBookmarkFlag GetBookmarkFlag(TRecBuf buffer);
    virtual void SetBookmarkFlag(TRecBuf buffer, TBookmarkFlag value);
    virtual bool GetCanModify() { return true; }
    // -1: not known.
    virtual int GetRecordCount() { return -1; }
    virtual int GetRecNo() { return -1; }
    virtual void SetRecNo(int) {}
    virtual void ClearCalcFields(TRecBuf) {}

    // Events; descendants add their steps around them.
    virtual void DoBeforeOpen() { fire(m_BeforeOpen); }
    virtual void DoAfterOpen() { fire(m_AfterOpen); }
    virtual void DoBeforeClose() { fire(m_BeforeClose); }
    virtual void DoAfterClose() { fire(m_AfterClose); }
    virtual void DoBeforeInsert() { fire(m_BeforeInsert); }
    virtual void DoAfterInsert() { fire(m_AfterInsert); }
    virtual void DoBeforeEdit() { fire(m_BeforeEdit); }
    virtual void DoAfterEdit() { fire(m_AfterEdit); }
    virtual void DoBeforePost() { fire(m_BeforePost); }
    virtual void DoAfterPost() { fire(m_AfterPost); }
    virtual void DoBeforeCancel() { fire(m_BeforeCancel); }
    virtual void DoAfterCancel() { fire(m_AfterCancel); }
    virtual void DoBeforeDelete() { fire(m_BeforeDelete); }
    virtual void DoAfterDelete() { fire(m_AfterDelete); }
    virtual void DoBeforeScroll() { fire(m_BeforeScroll); }
    virtual void DoAfterScroll() { fire(m_AfterScroll); }
    virtual void DoBeforeRefresh() { fire(m_BeforeRefresh); }
    virtual void DoAfterRefresh() { fire(m_AfterRefresh); }
    virtual void DoOnCalcFields() { fire(m_OnCalcFields); }
    // The new-record hook: a descendant fills a new record here, then calls the base,
    // which raises OnNewRecord.
    virtual void DoOnNewRecord() { fire(m_OnNewRecord); }

    // Fields.
    virtual void CreateFields();
    virtual void DestroyFields();
    // Binding: data fields take their definitions' numbers (EDatabaseError when a
    // definition is missing or of another type); unbinding clears them.
    virtual void BindFields(bool binding);
    void InitFieldDefs();
    // OnCalcFields on Buffer in the calculation state, when calculated fields exist.
    void GetCalcFields(TRecBuf buffer);
    virtual void CalculateFields(TRecBuf buffer);
    bool HasCalcFields() const { return m_calcFieldCount > 0; }
    TRecBuf CalcBuffer() const { return m_calcBuffer; }

    // The window of buffers.
    TRecBuf ActiveBuffer() const;
    TRecBuf Buffers(int index) const { return m_buffers[size_t(index)]; }
    // How many buffers hold records (not the dataset's record count).
    int BufferRecordCount() const { return m_recordCount; }
    int CurrentRecord() const { return m_currentRecord; }
    void SetBufferCount(int value);
    // Sizes the window to the largest need of the links, at least one buffer.
    void UpdateBufferCount();
    void ClearBuffers();
    int BookmarkSize() const { return m_bookmarkSize; }
    void SetBookmarkSize(int size) { m_bookmarkSize = size; }

    // A state set without telling anyone, for reading a record of another kind.
    TDataSetState SetTempState(TDataSetState value);
    void RestoreState(TDataSetState value);
    void SetState(TDataSetState value);
    void SetModified(bool value) { m_modified = value; }
    void InitRecord(TRecBuf buffer);

private:
    friend class TDataSource;
    friend class TDataLink;
    friend class TFields;

    void fire(const TDataSetNotifyEvent &event);
    void openCursor();
    void closeCursor();
    void freeBuffers();
    void activateBuffers();
    void moveBuffer(int curIndex, int newIndex);
    void setCurrentRecord(int index);
    bool getNextRecord();
    bool getPriorRecord();
    int getNextRecords();
    int getPriorRecords();
    void beginInsertAppend();
    void endInsertAppend();
    void checkCanModify();
    // Runs the operation with the cursor on the active record; a database error goes to
    // the handler, which may fail it (raise), abort it (silently) or retry it.
    template <typename Operation>
    void checkOperation(Operation operation, const TDataSetErrorEvent &errorEvent);
    void updateCalcFields();
    void addDataSource(TDataSource *source);
    void removeDataSource(TDataSource *source);
    // A link points the active record at another buffer of the window, to read it.
    void setActiveRecord(int value);
    bool m_destroying = false;

    TDataSetState m_state = dsInactive;
    bool m_modified = false;
    bool m_bof = true;
    bool m_eof = true;
    bool m_defaultFields = false;
    bool m_internalOpenComplete = false;
    bool m_autoCalcFields = true;
    bool m_filtered = false;
    TFilterOptions m_filterOptions;
    QString m_filterText;
    int m_disableCount = 0;
    TDataSetState m_disableState = dsInactive;
    TDataEvent m_enableEvent = deDataSetChange;
    int m_calcFieldCount = 0;
    TRecBuf m_calcBuffer = nullptr; // Not owned: one of the window's buffers.
    std::vector<TRecBuf> m_buffers; // Owned through FreeRecBuf; one spare at the end.
    int m_bufferCount = 0;
    int m_recordCount = 0;
    int m_activeRecord = 0;
    int m_currentRecord = -1;
    int m_bookmarkSize = 0;
    QList<QPointer<TDataSource>> m_dataSources; // Not owned.
    TFields m_fields;
    std::unique_ptr<TFieldDefs> m_fieldDefs;

    TDataSetNotifyEvent m_BeforeOpen, m_AfterOpen, m_BeforeClose, m_AfterClose;
    TDataSetNotifyEvent m_BeforeInsert, m_AfterInsert, m_BeforeEdit, m_AfterEdit;
    TDataSetNotifyEvent m_BeforePost, m_AfterPost, m_BeforeCancel, m_AfterCancel;
    TDataSetNotifyEvent m_BeforeDelete, m_AfterDelete, m_BeforeScroll, m_AfterScroll;
    TDataSetNotifyEvent m_BeforeRefresh, m_AfterRefresh, m_OnCalcFields, m_OnNewRecord;
    TDataSetErrorEvent m_OnPostError, m_OnEditError, m_OnDeleteError;
    TFilterRecordEvent m_OnFilterRecord;
};

// The dataset of a field, or EDatabaseError "Field 'x' has no dataset".
TDataSet &FieldDataSet(const TField &field);

} // namespace Jorv::System
