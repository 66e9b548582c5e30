#pragma once

// The in-house dataset. Its operations are split by subject:
//   DataSet.cpp          opening and closing, fetching, navigation, record numbers,
//                        bookmarks, the active record, the field-data path, the free
//                        functions for exporters and the grid;
//   DataSetEditing.cpp   editing into the store, relocation after a post, refresh,
//                        copying rows in from another dataset;
//   DataSetFiltering.cpp the filter test, filtered counting and numbering, the key
//                        search and Locate, LocateWithin and Lookup.

#include "Data/BufferedData.h"
#include "Data/DataSetData.h"
#include "Data/Expr.h"
#include "System/Platform/DataSet.h"
#include "System/Platform/Fields.h"
#include "System/Platform/Method.h"
#include "System/Platform/Variant.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace Jorv::Data {

using System::TBookmark;
using System::TRecBuf;
using System::Variant;

class TDLDataSet;

// Sender (the copying dataset), ACopied (rows copied so far), ACancel (set to stop).
using TDLCopyProgressEvent = System::TMethod<TDLDataSet *, qint64, bool &>;

// A dataset whose rows live in a pluggable record store (TDLDataSetData): each buffer
// of the platform's window is a record object of that store, a fetch copies the
// store's row into it and a post writes it back. Descendants supply the store
// (CreateDataSetData) and adapt the virtual operations below.
class TDLDataSet : public System::TDataSet, public IBufferedDataOwner
{
    Q_OBJECT
    Q_PROPERTY(QString FilterDateFormat READ FilterDateFormat WRITE SetFilterDateFormat)
    Q_PROPERTY(int MaxBlobSize READ MaxBlobSize WRITE SetMaxBlobSize)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)

public:
    Q_INVOKABLE explicit TDLDataSet(QObject *AOwner = nullptr);
    // Closes the dataset: the base cannot reach the store any more when it runs.
    ~TDLDataSet() override;

    // ---- properties
    QString FilterDateFormat() const { return FExpr->DateFormat(); }
    void SetFilterDateFormat(const QString &Value) { FExpr->SetDateFormat(Value); }
    int MaxBlobSize() const { return FMaxBlobSize; }
    void SetMaxBlobSize(int Value) { FMaxBlobSize = Value; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    QString KeyFieldNames() const override { return FKeyFieldNames; }
    void SetKeyFieldNames(const QString &Value) { FKeyFieldNames = Value; }
    const QString &OriginKeyFieldNames() const { return FOriginKeyFieldNames; }
    void SetOriginKeyFieldNames(const QString &Value) { FOriginKeyFieldNames = Value; }
    bool CacheBlobs() const { return FCacheBlobs; }
    void SetCacheBlobs(bool Value) { FCacheBlobs = Value; }
    // The rows that pass the filter; without an active filter, the unfiltered count.
    int FilteredCount();
    // The current row's position among the rows that pass the filter.
    int FilteredRecNo();
    // RecNo, without reading the window of rows that holds the active record: without a
    // filter its bookmark names its position (a row a page back may lie in the window
    // before the one read last, and a view asks for it at every move).
    int ActiveRecNo();
    int UnfilteredCount() { return GetUnfilteredCount(); }
    int UnfilteredRecNo() { return GetUnfilteredRecNo(); }
    bool ServerFilter() { return GetServerFilter(); }
    // The store; null while closed.
    TDLDataSetData *Recs() const { return FRecs.get(); }
    bool Initialized() const { return FInitialized; }
    // Calls Initialize unless that happened since the last ResetInitialized.
    void EnsureInitialized();

    // ---- the new virtual operations, in the order descendants rely on
protected:
    // For descendants whose field definitions are of a class of their own.
    TDLDataSet(QObject *AOwner, std::unique_ptr<System::TFieldDefs> AFieldDefs);

    // 1. The filter's LIKE; the base leaves Result as it is.
    virtual void DoCustomLike(const Variant &Source, const Variant &Pattern, bool &Result);
    // 2. Marks the key information computed and clears KeyFieldNames.
    virtual void Initialize();
    // 3. The filter or the source changed.
    virtual void ResetInitialized();
    // 4. The store of an opening dataset; the base has none.
    virtual std::unique_ptr<TDLDataSetData> CreateDataSetData();

public:
    // 5. The store's row count, 0 without a store.
    int GetUnfilteredCount() override;
    // 6. The 1-based position of the cursor in the store; 0 while editing or empty.
    virtual int GetUnfilteredRecNo();

protected:
    // 7. Whether record number ARecNo exists; descendants load rows up to it first.
    virtual bool PrepareForRecNo(int ARecNo);
    // 8. True in a descendant that applies the filter text itself.
    virtual bool GetServerFilter();
    // 9. The class of the record objects the store makes for this dataset.
    virtual TDLRecDataClass GetRecDataClass();
    // 10. Runs in InternalOpen once the default fields exist.
    virtual void AfterCreateFields();
    // 11. Finds the posted row again by its key values; true when found.
    virtual bool RelocateAfterPost();
    // 12, 13. Around a bulk copy into the dataset.
    virtual void BeginBulkCopy();
    virtual void EndBulkCopy();

public:
    // 14. The type the store holds a field of DataType as.
    virtual System::TFieldType DataTypeToSupportedDataType(System::TFieldType DataType);
    // 15.
    virtual bool Sortable();
    // 16. False when the record count is only known once every row was read.
    virtual bool ValidRecordCount();
    // 17. Loads the field's whole value when only part of it is held; false when it
    // still is not whole.
    virtual bool RequestFullData(System::TField *Field);
    // 18. The active record object holds the field's whole value.
    virtual bool HasFullData(System::TField *Field);
    // 19, 20. The active record object drops the loaded value of the field, or of every
    // field of one of the types.
    virtual void DiscardData(System::TField *Field);
    virtual void DiscardData(System::TFieldTypes FieldTypes);
    // 21. The field's text, in single quotes with inner quotes doubled when Quote.
    virtual QString GetGUIDFieldAsString(System::TField *Field, bool Quote);
    // 22 to 25. A stored value whose storage class does not match the declared type;
    // only the SQL dataset finds them.
    virtual bool SuspiciousValueAsText(System::TField *Field, QString &Text);
    virtual bool SuspiciousValueAsSQL(System::TField *Field, QString &Literal);
    virtual bool SuspiciousValueAsVariant(System::TField *Field, Variant &Value);
    virtual bool SuspiciousValueAsBytes(System::TField *Field, QByteArray &Bytes);

protected:
    // 26. Before the filtered rows are counted; descendants load every row here.
    virtual void CalcRecordCount();
    // The field's value of the row under a filter test; a descendant whose memo and
    // BLOB values are not in the record buffer reads them from where it keeps them.
    virtual Variant GetFilterFieldValue(System::TField *Field);

public:
    // ---- field lists and field data
    // Splits at ";"; blanks, square brackets and double quotes around a name go.
    void GetFieldList(QList<System::TField *> &List, const QString &FieldNames) const override;
    bool GetRawFieldData(System::TField *Field, QByteArray &Data);
    // Signals the field change also without an active record object.
    void SetRawFieldData(System::TField *Field, const QByteArray &Data, bool NotNull);
    bool GetNativeFieldData(System::TField *Field, QByteArray &Data);
    void SetNativeFieldData(System::TField *Field, const QByteArray &Data, bool NotNull);
    bool FieldIsNull(System::TField *Field);
    // The record object the fields read now (by state); null when there is none.
    TDLRecData *GetActiveRecBuf();
    // A new record object of the store, of class GetRecDataClass.
    TDLRecData *NewRecData();

    bool GetFieldData(System::TField *Field, System::TValueBuffer &Buffer) override;
    bool GetFieldData(System::TField *Field, System::TValueBuffer &Buffer,
                      bool NativeFormat) override;
    qsizetype GetFixedFieldData(System::TField *Field, void *Buffer, qsizetype Room) override;
    void SetFieldData(System::TField *Field, const System::TValueBuffer &Buffer) override;
    void SetFieldData(System::TField *Field, const System::TValueBuffer &Buffer,
                      bool NativeFormat) override;
    // A TDLBlobStream for a BLOB field; "Not a blob field" for any other.
    std::unique_ptr<System::TStream> CreateBlobStream(System::TField *Field,
                                                      System::TBlobStreamMode Mode) override;
    System::TFieldClass GetFieldClass(System::TFieldType FieldType) override;

    // ---- bookmarks
    TBookmark GetBookmark() override;
    // The bookmark bytes as a single-byte string of the same length.
    QString GetBookmarkStr();
    bool BookmarkValid(const TBookmark &Bookmark) override;
    int CompareBookmarks(const TBookmark &Bookmark1, const TBookmark &Bookmark2) override;
    TBookmark GetBookmarkForRecNo(int RecNo);
    // Like GotoBookmark, but a bookmark of no row leaves the cursor where it is.
    void TryGotoBookmark(const TBookmark &Bookmark);

    // ---- editing, refresh and copying
    // Raises unless field values may change in the current state.
    void CheckEditing();
    void RememberPostedKeyValues();
    // Hands a finished record object (owned from now on) to the store.
    void AddRecordToStore(TDLRecData *RecData, bool Append);
    // Puts the cursor back on a row after the dataset was reopened: by record number
    // when counted, then by the key values within the first 5000 rows.
    void RestoreCursor(const QString &KeyFields, const QList<Variant> &KeyValues, int ARecNo,
                       bool ACounted);
    // Appends the source's current row, or all its rows.
    void CopyRecord(System::TDataSet *Source);
    void CopyRecs(System::TDataSet *Source,
                  const TDLCopyProgressEvent &OnProgress = TDLCopyProgressEvent());
    // Closes the dataset and gives it field definitions like the visible fields given.
    void AssignFields(const QList<System::TField *> &Fields);

    // ---- filtering and locating
    void SetFilterText(const QString &Value) override;
    void SetFiltered(bool Value) override;
    void SetFilterOptions(System::TFilterOptions Value) override;
    // Filtered, and an OnFilterRecord handler or a filter text.
    bool FilterSet();
    // Set, and either the handler or a text that this dataset evaluates itself.
    bool FilterActive();
    // Whether the row passes the filter; errors of the filter text reject it.
    bool RecordMatchesFilter(TDLRecData *RecData);
    bool Locate(const QString &KeyFields, const Variant &KeyValues,
                System::TLocateOptions Options) override;
    // Locate that compares the current row and at most MaxRows rows from the first.
    bool LocateWithin(const QString &KeyFields, const Variant &KeyValues,
                      System::TLocateOptions Options, int MaxRows);
    Variant Lookup(const QString &KeyFields, const Variant &KeyValues,
                   const QString &ResultFields) override;

protected:
    // The key search of Locate and of the relocation after post and refresh; a
    // non-positive MaxRows searches every row. Stays on the found row; otherwise goes
    // back where it was.
    bool LocateRecord(const QString &KeyFields, const QList<Variant> &KeyValues,
                      System::TLocateOptions Options, int MaxRows);
    // The current row against prepared key values, field by field.
    bool LocateRowMatches(const QList<System::TField *> &Fields, const QList<Variant> &Values,
                          System::TLocateOptions Options);
    // Numbers the rows that pass the filter and counts them.
    void RecountFiltered();
    // A filter test nests; while one runs every field read addresses FFilterBuffer.
    void BeginFilterTest();
    void EndFilterTest();
    // The evaluator's identifier: the value of the field of that name in the row
    // under test.
    void GetIdentifierValue(const QString &Ident, Variant &Value);

    // ---- the platform's operations
    void DoAfterOpen() override;
    void DoAfterPost() override;
    void DoBeforeClose() override;
    bool GetCanModify() override;
    int GetRecordCount() override;
    int GetRecNo() override;
    void SetRecNo(int Value) override;
    void InternalEdit() override;
    void InternalRefresh() override;
    TRecBuf AllocRecBuf() override;
    void FreeRecBuf(TRecBuf &Buffer) override;
    void GetBookmarkData(TRecBuf Buffer, TBookmark &Data) override;
    void SetBookmarkData(TRecBuf Buffer, const TBookmark &Data) override;
    System::TBookmarkFlag GetBookmarkFlag(TRecBuf Buffer) override;
    void SetBookmarkFlag(TRecBuf Buffer, System::TBookmarkFlag Value) override;
    void InternalAddRecord(TRecBuf Buffer, bool Append) override;
    void InternalDelete() override;
    void InternalFirst() override;
    void InternalLast() override;
    void InternalGotoBookmark(const TBookmark &Bookmark) override;
    void InternalInitRecord(TRecBuf Buffer) override;
    void InternalPost() override;
    void InternalSetToRecord(TRecBuf Buffer) override;
    System::TGetResult GetRecord(TRecBuf Buffer, System::TGetMode GetMode,
                                 bool DoCheck) override;
    void InternalOpen() override;
    void InternalClose() override;
    void InternalHandleException() override;
    void InternalInitFieldDefs() override;
    bool IsCursorOpen() const override;

    // Descendants whose result cannot be edited clear it.
    void SetCanModifyFlag(bool Value) { FCanModify = Value; }

    // ---- state shared with descendants
    int FCurRec = -1;
    std::unique_ptr<TDLDataSetData> FRecs;
    bool FInitialized = false;
    bool FReadOnly = false;
    QString FKeyFieldNames;
    TDLRecData *FOldBuffer = nullptr;    // Owned through FreeRecBuf.
    TDLRecData *FFilterBuffer = nullptr; // Not owned: the row under filter test.
    bool FFiltering = false;
    std::unique_ptr<TDLExpr> FExpr;
    int FFilteringCount = 0;
    int FMaxBlobSize = 0;
    QString FOriginKeyFieldNames;
    QList<Variant> FPostedKeyValues;
    bool FCacheBlobs = false;
    // ActiveRecNo is asking: finding a bookmark only places the cursor.
    bool FPositionOnly = false;
    int FFilteredCount = 0;
    bool FCanModify = true;

private:
    System::TGetResult FetchRecord(TDLRecData *Buffer, System::TGetMode GetMode);
    // The row with the bookmark passes the filter: the cursor goes there.
    bool FindBookmark(const TBookmark &Bookmark);
    static TDLRecData *RecOf(TRecBuf Buffer) { return static_cast<TDLRecData *>(Buffer); }
};

// The active record object of a TDLDataSet; null for any other dataset, or none.
TDLRecData *GetActiveRecData(System::TDataSet *DataSet);

// For exporters and the grid: the dataset's answers when the field's dataset is a
// TDLDataSet, the plain ones otherwise.
QString GetFieldGuidText(System::TField *Field, bool Quote);
bool TrySuspiciousValueAsText(System::TField *Field, QString &Text);
bool TrySuspiciousValueAsSQL(System::TField *Field, QString &Literal);
bool TrySuspiciousValueAsVariant(System::TField *Field, Variant &Value);
bool TrySuspiciousValueAsBytes(System::TField *Field, QByteArray &Bytes);

} // namespace Jorv::Data
