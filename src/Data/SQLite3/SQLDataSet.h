#pragma once

// The dataset over one SQL text run on an open connection. Its operations are split by
// subject:
//   SQLDataSet.cpp          the connection, opening and closing, fields, the store and
//                           the pager, window loads, random access, refresh, the order
//                           clause, the server filter, LIKE, the cursor holder;
//   SQLDataSetEditing.cpp   hidden key columns, the key analysis and the read-only
//                           reason, post, delete, relocation and re-reading of rows,
//                           stored-text values;
//   SQLDataSetCounting.cpp  counting the rows, at once or on a thread of its own;
//   SQLDataSetValues.cpp    cell values as SQLite stored them.

#include "Data/DataSet.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/InfoRecs.h"
#include "System/Platform/Event.h"
#include "System/Platform/Method.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Jorv::SQLite3 {

class TCursorPager;
class TKeysetCursorPager;
class TDLSQLDataSet;
class TRecordCountMailbox;

// Rows of one window: the store's limit, the pager's window and the distance beyond
// which a jump prepares random access are all this many rows.
constexpr int SQLDataSetWindowSize = 512;

enum TDLScrollStrategy { ssUnknown, ssSequential, ssKeyset };

// (Sender, RowsRead, Cancel): RowsRead is -1 while the statement has not yet produced
// a row of this window; a handler that sets Cancel stops the load.
using TDataSetLoadProgressEvent = System::TMethod<QObject *, qint64, bool &>;

// Milliseconds on a clock that never goes back; replaceable so that the guard after a
// stopped load can be tested without waiting.
using TLoadTickClock = std::function<quint64()>;

class TDLSQLDataSet : public Data::TDLDataSet, public IDLCursorHolder, public IDLSQLDataSet
{
    Q_OBJECT
    Q_PROPERTY(Jorv::SQLite3::TDLSQLiteDatabase *Database READ Database WRITE SetDatabase)
    Q_PROPERTY(QString OrderClause READ OrderClause WRITE SetOrderClause)
    Q_PROPERTY(bool SmartBuffering READ SmartBuffering WRITE SetSmartBuffering)
    Q_PROPERTY(bool RefreshAfterPost READ RefreshAfterPost WRITE SetRefreshAfterPost)
    Q_PROPERTY(bool CacheBlobs READ CacheBlobs WRITE SetCacheBlobs)
    Q_PROPERTY(bool AllowPreprocess READ AllowPreprocess WRITE SetAllowPreprocess)
    Q_PROPERTY(bool RecordCounting READ RecordCounting WRITE SetRecordCounting)
    Q_PROPERTY(bool BackgroundRecordCounting READ BackgroundRecordCounting
                   WRITE SetBackgroundRecordCounting)
    Q_PROPERTY(Jorv::System::TDataSetNotifyEvent OnRecordCountChanged READ OnRecordCountChanged
                   WRITE SetOnRecordCountChanged)
    Q_PROPERTY(bool InsertNulls READ InsertNulls WRITE SetInsertNulls)
    Q_PROPERTY(bool KeepOrderClause READ KeepOrderClause WRITE SetKeepOrderClause)
    Q_PROPERTY(bool KeysetPaging READ KeysetPaging WRITE SetKeysetPaging)
    Q_PROPERTY(Jorv::SQLite3::TDataSetLoadProgressEvent OnLoadProgress READ OnLoadProgress
                   WRITE SetOnLoadProgress)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnLoadBegin READ OnLoadBegin WRITE SetOnLoadBegin)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnLoadEnd READ OnLoadEnd WRITE SetOnLoadEnd)

public:
    Q_INVOKABLE explicit TDLSQLDataSet(QObject *AOwner = nullptr);
    // Stops a running count, closes, frees the pager and lets go of the connection.
    ~TDLSQLDataSet() override;

    // ---- properties
    TDLSQLiteDatabase *Database() const { return FDatabase; }
    // Cancels pending edits and closes before the connection changes.
    void SetDatabase(TDLSQLiteDatabase *Value);
    const QString &SQLStr() const { return FSQLStr; }
    const QString &OrderClause() const { return FOrderClause; }
    // Reorders an open result at once when the clause prepares after the statement.
    void SetOrderClause(const QString &Value);
    bool SmartBuffering() const { return FSmartBuffering; }
    void SetSmartBuffering(bool Value);
    bool RefreshAfterPost() const { return FRefreshAfterPost; }
    void SetRefreshAfterPost(bool Value) { FRefreshAfterPost = Value; }
    bool AllowPreprocess() const { return FAllowPreprocess; }
    void SetAllowPreprocess(bool Value) { FAllowPreprocess = Value; }
    bool RecordCounting() const { return FRecordCounting; }
    void SetRecordCounting(bool Value) { FRecordCounting = Value; }
    bool BackgroundRecordCounting() const { return FBackgroundRecordCounting; }
    void SetBackgroundRecordCounting(bool Value) { FBackgroundRecordCounting = Value; }
    System::TDataSetNotifyEvent OnRecordCountChanged() const { return FOnRecordCountChanged; }
    void SetOnRecordCountChanged(const System::TDataSetNotifyEvent &Value)
    {
        FOnRecordCountChanged = Value;
    }
    bool InsertNulls() const { return FInsertNulls; }
    void SetInsertNulls(bool Value) { FInsertNulls = Value; }
    bool KeepOrderClause() const { return FKeepOrderClause; }
    void SetKeepOrderClause(bool Value) { FKeepOrderClause = Value; }
    bool KeysetPaging() const { return FKeysetPaging; }
    // A change frees the pager; the next load makes the other kind.
    void SetKeysetPaging(bool Value);
    TDataSetLoadProgressEvent OnLoadProgress() const { return FOnLoadProgress; }
    void SetOnLoadProgress(const TDataSetLoadProgressEvent &Value) { FOnLoadProgress = Value; }
    System::TNotifyEvent OnLoadBegin() const { return FOnLoadBegin; }
    void SetOnLoadBegin(const System::TNotifyEvent &Value) { FOnLoadBegin = Value; }
    System::TNotifyEvent OnLoadEnd() const { return FOnLoadEnd; }
    void SetOnLoadEnd(const System::TNotifyEvent &Value) { FOnLoadEnd = Value; }

    // The windowed store's count of rows known to exist; 0 without a store.
    int LastRecNo() const;
    void SetLastRecNo(int Value);
    bool Aborted() const { return FAborted; }
    void SetAborted(bool Value) { FAborted = Value; }
    TCursorPager *Pager() const { return FPager.get(); }
    const QString &CannotModifyReason() const { return FCannotModifyReason; }
    bool LoadCancelled() const { return FLoadCancelled; }
    bool Reading() const { return FInLoad; }
    // The statement actually opened, after any rewriting.
    const QString &CurrentSQL() const { return FCurrentSQL; }
    // The table or view the rows come from, quoted where needed; empty for several.
    const QString &InternalTableName() const { return FInternalTableName; }
    const TFieldInfoRecs &FieldInfoRecs() const { return FFieldInfoRecs; }
    const TTableInfoRecs &TableInfoRecs() const { return FTableInfoRecs; }
    // Replaces the tick clock (GetTickCount64 by default).
    void SetTickClock(TLoadTickClock Clock);

    // ---- new virtual operations, in the order descendants rely on
    // 1. Binds the descendant's parameters to a statement about to be opened.
    virtual void BindStatementParams(TSQLHandle &SQLHandle);
    // 2. The parameters the pager and the counts bind; null for none.
    virtual System::TParams *GetPagerParams();
    // 3.
    virtual void SetSQLStr(const QString &Value);
    // 4. The SQL text without order and limit that a filter applies to; empty here.
    virtual QString GetBaseSQL();

    // ---- window loads and random access
    // Loads the rows Offset to Offset + Limit - 1 into the store.
    void LoadRecords(int Offset, int Limit);
    void SetRecNo(int Value) override;
    // A keyset pager with random access prepared.
    bool CanSeekToRow();
    bool PrepareForRecNo(int RecNo) override;
    // Makes any row reachable without stepping to it; true when the count is exact.
    bool EnsureRandomAccess();
    TDLScrollStrategy ScrollStrategy() const;
    QString ScrollStrategyDescription() const;
    // Rows may have changed position since they were read.
    void RowsMayHaveMoved() { FRowsMayHaveMoved = true; }
    // Marks the last load as stopped; the connection's own row loader calls it.
    void MarkAborted() { FAborted = true; }
    // The statement reached its end; the connection's own row loader calls it.
    void MarkEofReached() { FEofReached = true; }

    // ---- overrides of the in-house dataset
    int GetUnfilteredCount() override;
    // With a keyset pager keyed on the dataset's one key field, by a seek on the key.
    bool FindRowOfIntegerKey(qint64 Key, qint64 &Row) override;
    bool Sortable() override;
    bool ValidRecordCount() override { return FEofReached; }
    System::TFieldType DataTypeToSupportedDataType(System::TFieldType DataType) override;
    bool RequestFullData(System::TField *Field) override;
    // Memo and BLOB values as the row under the test stored them.
    System::Variant GetFilterFieldValue(System::TField *Field) override;
    // Forgets a recorded stop, so that the filtered rows load at once.
    void SetFiltered(bool Value) override;

    // ---- IDLCursorHolder
    void ReleaseCursor() override;
    bool IsReading() const override;
    sqlite3_stmt *CursorStatement() const override;

    // ---- editing (SQLDataSetEditing.cpp)
    // Re-reads the current row from its table; false when it is gone.
    bool RefreshCurrentRow();
    // The field's value as the store holds it, before the current edit.
    System::Variant GetActualOldValue(System::TField *Field);
    // IDLSQLDataSet: the row statements bind values as SQLite stored them, so a text
    // in an INTEGER column is written back as that text.
    System::Variant GetActualValue(const System::TField *Field) const override;
    System::Variant GetActualOldValue(const System::TField *Field) const override;
    bool TryGetFieldAsStoredText(System::TField *Field, QString &Text);
    void SetFieldAsStoredText(System::TField *Field, const QString &Value);
    // The reference lasts while the field definitions stay as they are.
    const QString &GetDeclaredType(System::TField *Field);

    // ---- counting (SQLDataSetCounting.cpp)
    // Counts on a thread of its own unless a count of this SQL runs or ran already; the
    // thread starts from the event loop, after the window that asked is shown.
    void StartRecordCount(const QString &SQL);
    // Counts on the dataset's own connection.
    void CountRecordsNow(const QString &SQL);
    // On the main thread: a count arrived for SQL; -1 when the thread could not count.
    void DeliverRecordCount(const QString &SQL, int Count);
    void StopRecordCount();

    // ---- cell values (SQLDataSetValues.cpp)
    // The active record's value as stored, by its storage class; without a record the
    // field's own value.
    System::Variant GetActualValue(System::TField *Field);
    // The stored value's text: a number in a date or time column as the moment it
    // stands for, a GUID BLOB in its registry form.
    QString GetActualDisplayValue(System::TField *Field);
    // The column has a declared type that the stored value's storage class does not fit.
    bool IsSuspiciousValue(System::TField *Field);
    // The value is in memory whole, or could be loaded whole by the row's key.
    bool HasWholeValue(System::TField *Field);
    // The cell is shown as stored rather than through its field.
    bool RenderFromStorageClass(System::TField *Field);
    QString GetGUIDFieldAsString(System::TField *Field, bool Quote) override;
    bool SuspiciousValueAsText(System::TField *Field, QString &Text) override;
    bool SuspiciousValueAsSQL(System::TField *Field, QString &Literal) override;
    bool SuspiciousValueAsVariant(System::TField *Field, System::Variant &Value) override;
    bool SuspiciousValueAsBytes(System::TField *Field, QByteArray &Bytes) override;

protected:
    // ---- overrides of the in-house dataset
    void DoCustomLike(const System::Variant &Source, const System::Variant &Pattern,
                      bool &Result) override;
    std::unique_ptr<Data::TDLDataSetData> CreateDataSetData() override;
    Data::TDLRecDataClass GetRecDataClass() override;
    void AfterCreateFields() override;
    bool RelocateAfterPost() override;
    void BeginBulkCopy() override;
    void EndBulkCopy() override;
    void CalcRecordCount() override;

    // ---- overrides of the platform's dataset
    void CreateFields() override;
    void InternalRefresh() override;
    void InternalDelete() override;
    void InternalPost() override;
    void InternalLast() override;
    void InternalClose() override;
    void InternalInitFieldDefs() override;
    void InternalOpen() override;

    // ---- the filter turned into SQL, cached per filter text; empty when unfiltered
    QString GetServerFilterExpression();

    // ---- editing (SQLDataSetEditing.cpp)
    // The field and table records, the key lists, the internal table name and the
    // read-only reason of Statement, which becomes the text to open: from the analysis
    // the connection kept of the same text when the schema is as it was then.
    void AnalyseStatement(QString &Statement);
    // Adds a hidden rowid column per table of a simple select that shows none; SQL
    // becomes the rewritten text when the connection accepts it. False when the
    // rewritten text was refused.
    bool AddHiddenKeyColumns(QString &SQL);
    // Sets the key lists, the internal table name and the read-only reason; false when
    // the analysis failed and left the result read-only.
    bool AnalyseKeys();
    // Whether the select with hidden key columns may replace the one as written; the
    // connection's IsValidSQL. Tests refuse it to see the fallback.
    virtual bool AcceptsRewrittenSelect(const QString &SQL);
    // The internal table name and the key lists of AnalyseKeys; may raise.
    void FindRowKeys();
    void NoteWrittenRow(int Delta);
    void MarkPostedRowLost();
    // The active record's key for the keyset pager; false when it has none.
    bool KeyOfActiveRecord(qint64 &Key);
    bool FilterTextActive() const;
    // Row statements need the connection; raises without one.
    void CheckEditingDatabase() const;
    void ForgetWrittenRow();

    // ---- state shared with the parts of this class and with descendants
    QPointer<TDLSQLiteDatabase> FDatabase; // Not owned.
    std::unique_ptr<TSQLHandle> FSQLHandle; // Lives only during an open.
    QString FSQLStr;
    bool FAborted = false;
    QString FOrderClause;
    bool FSmartBuffering = true;
    bool FRefreshAfterPost = true;
    bool FAllowPreprocess = true;
    bool FRecordCounting = false;
    bool FBackgroundRecordCounting = true;
    std::shared_ptr<TRecordCountMailbox> FCountMailbox;
    QString FCountingSQL;
    TDLSQLiteDatabase::TSchemaFiles FCountDatabases;
    System::TDataSetNotifyEvent FOnRecordCountChanged;
    bool FInsertNulls = false;
    bool FKeepOrderClause = false;
    sqlite3_stmt *FLikeStmt = nullptr; // Owned: "select ?1 like ?2".
    TSQLiteDB FLikeStmtDB = nullptr;   // The handle FLikeStmt belongs to.
    bool FKeysetPaging = false;
    QString FCannotModifyReason;
    bool FInRandomAccess = false;
    bool FKeysetPagingBeforeBulk = false;
    bool FRefreshAfterPostBeforeBulk = false;
    bool FInBulkCopy = false;
    std::unique_ptr<TCursorPager> FPager;
    TDataSetLoadProgressEvent FOnLoadProgress;
    System::TNotifyEvent FOnLoadBegin;
    System::TNotifyEvent FOnLoadEnd;
    bool FLoadCancelled = false;
    quint64 FCancelledTick = 0; // 0 = no stop recorded
    TProgressEvent FCountProgressSaved;
    TProgressEvent FWindowProgressSaved;
    bool FInLoad = false;
    bool FPagerDoomed = false;
    bool FRefreshingInPlace = false;
    // The open took a kept analysis whose schemas are read once its statement reads.
    bool FVerifyKeptAnalysis = false;
    bool FRefreshEof = false;
    qint64 FRefreshLastRecNo = 0;
    bool FRowsMayHaveMoved = false;
    bool FServerFilterKnown = false;
    QString FServerFilterFor;
    QString FServerFilterExpr;
    qint64 FWrittenRowKey = 0;
    bool FWrittenRowKeyKnown = false;
    bool FPostedRowLost = false;
    int FLostRowRecNo = 0;
    qint64 FChangesSeen = 0;
    qint64 FRowsThisWindow = 0;
    int FLoadDepth = 0;
    QString FInternalTableName;
    QString FCurrentSQL;
    bool FEofReached = false;
    TTableInfoRecs FTableInfoRecs;
    TFieldInfoRecs FFieldInfoRecs;
    qint64 FLastRecordLoaded = -1;
    TLoadTickClock FTickClock;

private:
    // ---- counting (SQLDataSetCounting.cpp)
    // The connection's progress handler while the dataset counts on it.
    void CountProgress(QObject *Sender, bool &Continue);
    // Queued by StartRecordCount: starts the thread of the count Mailbox stands for,
    // unless the count was stopped meanwhile.
    void StartCountThread(const std::shared_ptr<TRecordCountMailbox> &Mailbox, const QString &SQL,
                          const TDLSQLiteDatabase::TBoundParamValues &Params);
    bool FCountStopped = false; // the count now running on the connection was stopped

    // The connection is going: let go of it while it is still whole.
    void DatabaseDestroying();
    QMetaObject::Connection FDatabaseDestroying;

    // The windowed store, or null while closed.
    Data::TDLBufferedData *Store() const;
    // The pager when it is a keyset pager that found its keyset; null otherwise.
    TKeysetCursorPager *KeysetPager() const;
    void CheckDatabaseAssigned() const;
    void EnsurePager();
    std::unique_ptr<TCursorPager> NewPager(const QString &SQL);
    // Frees the pager, or, while rows are being read from it, stops it and frees it
    // once the reading is over.
    void FreePager();
    void FreeDoomedPagers();
    void BeginLoad();
    void EndLoad();
    void CheckOutsideChanges();
    void FinalizeLikeStatement();
    quint64 Now() const;
    void StoreLoadRecords(Data::TDLBufferedData *Sender, qint64 Offset, qint64 Limit);
    void PagerRow(TCursorPager *Sender, sqlite3_stmt *Stmt);
    void PagerProgress(TCursorPager *Sender, qint64 RowsRead, bool &Cancel);
    void WindowEngineProgress(QObject *Sender, bool &Continue);

    // Pagers stopped while their rows were being read; freed when the reading ends.
    std::vector<std::unique_ptr<TCursorPager>> FDoomedPagers;
};

// ---- counting (SQLDataSetCounting.cpp)

// What a background count and the dataset that asked for it share. The dataset, the
// count thread and the queued delivery each hold it; it goes with the last of them.
class TRecordCountMailbox
{
public:
    // How long Detach waits for the thread: 5000 ms unless a test shortens it to leave
    // a count running past its dataset.
    static quint32 DetachWaitMs();
    static void SetDetachWaitMs(quint32 Value);

    explicit TRecordCountMailbox(TDLSQLDataSet *DataSet);
    TRecordCountMailbox(const TRecordCountMailbox &) = delete;
    TRecordCountMailbox &operator=(const TRecordCountMailbox &) = delete;

    // The thread's connection while it counts; null and null once it closes.
    void SetConnection(TSQLite3Driver *Driver, TSQLiteDB DB);
    // By the dataset, before it starts the thread: from now on Detach waits for it.
    void ThreadStarting();
    // By the dataset: nothing is delivered to it any more, the count is interrupted
    // and the thread, once started, waited for, at most DetachWaitMs.
    void Detach();
    bool Abandoned() const;
    // On the main thread: hands the count to the dataset, unless it has detached.
    void Deliver(const QString &SQL, int Count);
    // By the thread, when it is done with the library and the connection.
    void Finished();

private:
    // Re-entrant: a delivery may make its dataset detach.
    mutable std::recursive_mutex FLock;
    TDLSQLDataSet *FDataSet; // Not owned; null once detached.
    bool FAbandoned = false;
    bool FThreadStarting = false;
    // Made when the thread is about to start: most counts of a result closed at once
    // never start one, and making the event is a system call.
    std::unique_ptr<System::TEvent> FFinished;
    TSQLite3Driver *FDriver = nullptr; // Not owned.
    TSQLiteDB FDB = nullptr;           // Not owned: the thread's.
};

// Counts the rows of one select on a read-only connection of its own, on a thread of
// its own, which frees it when the count ends. It never touches the dataset or the
// dataset's connection: the mailbox is all it knows of them.
class TRecordCountThread
{
public:
    // Starts the count. Databases are the connection's schemas with their files, Params
    // the values of the statement's parameters. The thread is a live user of Driver, and
    // keeps its library loaded, from now until it ends; when Driver takes no users the
    // count fails at once. Raises when no thread can be started.
    static void Start(std::shared_ptr<TRecordCountMailbox> Mailbox, TSQLite3Driver *Driver,
                      const QString &FileName, const QString &SQL,
                      const TDLSQLiteDatabase::TSchemaFiles &Databases,
                      const TDLSQLiteDatabase::TBoundParamValues &Params);
    ~TRecordCountThread();
    TRecordCountThread(const TRecordCountThread &) = delete;
    TRecordCountThread &operator=(const TRecordCountThread &) = delete;

private:
    TRecordCountThread(std::shared_ptr<TRecordCountMailbox> Mailbox, TSQLite3Driver *Driver,
                       const QString &FileName, const QString &SQL,
                       const TDLSQLiteDatabase::TSchemaFiles &Databases,
                       const TDLSQLiteDatabase::TBoundParamValues &Params);
    void Execute();
    // The count, or -1.
    int CountRows();
    bool OpenCountConnection();
    bool RunAttach(const QString &FileName, const QString &SchemaName);
    int StepCount();
    // Lets go of the library, the last thing the thread does with it.
    void ReleaseLibrary();
    static int ProgressHandler(void *Context);

    std::shared_ptr<TRecordCountMailbox> FMailbox;
    TSQLite3Driver *FDriver; // Not owned.
    std::unique_ptr<TSQLite3DriverLiveUser> FLiveUser;
    QString FFileName;
    QString FSQL;
    int FCount = -1;
    TDLSQLiteDatabase::TSchemaFiles FDatabases;
    TDLSQLiteDatabase::TBoundParamValues FParams;
    TSQLiteDB FDB = nullptr;
    void *FModule = nullptr; // Owned: a dlopen reference to the driver's library.
};

// The field's dataset is an SQL dataset whose rows can be read again by their key.
bool FieldHasRowKey(const System::TField *Field);

// Trimmed, then ";" removed from the end one at a time.
QString StripTrailingSemicolons(const QString &SQL);

// A key column the dataset added to its query to find its rows again: no column of
// the result.
bool SQLDataSetIsHiddenKeyField(const System::TField *Field);

// Whether Clause is "order by" the single column Key, and in which direction.
bool IsOrderByKeyColumn(const QString &Clause, const QString &Key, bool &Descending);

// Name with only what an unquoted identifier may hold: ASCII letters, digits, "_" and
// every character above 127; quotes, dots and blanks go. Hidden key columns are named
// with it.
QString KeepIdentifierChars(const QString &Name);

} // namespace Jorv::SQLite3
