/*
 * Serves the rows of an SQLite query to a dataset one window at a time. Opening walks the
 * statements in the SQL text, analyses and describes those that return rows, and loads a first
 * window; after that the store asks for others through its load event, which ends in LoadRecords.
 * LoadRecords picks or reuses a pager, empties the store and lets the pager hand its rows back
 * through PagerRow. FLoadDepth and FInLoad together say that a read is under way; while they do,
 * FreePager sets a pager aside in FDoomedPagers and does not destroy it. FEofReached tells whether
 * LastRecNo is the true row count or just the highest row known so far.
 */
#include "Data/SQLite3/SQLDataSet.h"

#include "Data/BufferedData.h"
#include "Data/DataSetData.h"
#include "Data/ExprSQL.h"
#include "Data/FloatField.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/CursorPager.h"
#include "Data/SQLite3/DriverCodes.h"
#include "Data/SQLite3/KeysetPager.h"
#include "System/AppException.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"
#include "System/Platform/TickCount.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <typeinfo>

// The dataset keeps one window of rows. Every window is read through a pager, which
// owns its own statement; the statement the open prepares is only there to describe
// the columns. A stop by the user holds off further window loads for a moment, so that
// the grid's next request does not start the same slow statement again at once.

namespace Jorv::SQLite3 {

using namespace Jorv::System;

namespace {

// Milliseconds on FTickClock, compared in LoadRecords. After a stop at tick 10000 a load at 10499
// is refused and one at 10500 runs. SetOrderClause and SetFiltered lift the wait early by setting
// FCancelledTick to 0.
constexpr quint64 SQLDataSetStopGuardMs = 500;
// A jump further than this from where the last window ended counts the keyset first.
constexpr qint64 SQLDataSetStepLimit = 4 * qint64(SQLDataSetWindowSize);
// Translated when shown, not when the program starts: the translator is not installed yet.
QString SQLDataSetNoDatabase()
{
    return QCoreApplication::translate("Stelvane", "Database not assigned.");
}

} // namespace

// InternalOpen deletes the fields this accepts, so all three marks must be there: invisible, the
// prefix, and the rowid part. A visible column that happens to carry such a name is kept.
bool SQLDataSetIsHiddenKeyField(const TField *Field)
{
    const QString &name = Field->FieldName();
    return !Field->Visible() && name.startsWith(QLatin1String("stelvane."))
           && name.contains(QLatin1String("_rowid_"));
}

namespace {

// Runs a clean-up when the scope ends, also by an exception.
template <typename F>
class TSQLDataSetFinally
{
public:
    explicit TSQLDataSetFinally(F Action) : FAction(std::move(Action)) {}
    // The action must not let an exception out: a destructor is noexcept by default, so one would
    // end the program.
    ~TSQLDataSetFinally() { FAction(); }
    // A copy would run the action a second time when it goes out of scope.
    TSQLDataSetFinally(const TSQLDataSetFinally &) = delete;
    TSQLDataSetFinally &operator=(const TSQLDataSetFinally &) = delete;

private:
    F FAction;
};

// Finalizes the statement a value is read again with, also when reading it raises.
class TSQLDataSetReadAgainStatement
{
public:
    explicit TSQLDataSetReadAgainStatement(const TSQLite3Driver &Driver) : FDriver(Driver) {}
    ~TSQLDataSetReadAgainStatement()
    {
        if (Stmt)
            FDriver.sqlite3_finalize(Stmt);
    }
    // Two holders of one handle would finalize the same statement twice.
    TSQLDataSetReadAgainStatement(const TSQLDataSetReadAgainStatement &) = delete;
    TSQLDataSetReadAgainStatement &operator=(const TSQLDataSetReadAgainStatement &) = delete;

    // Filled by the caller's prepare; null means there is nothing to finalize.
    sqlite3_stmt *Stmt = nullptr;

private:
    // Held by reference, so the driver must outlive this object.
    const TSQLite3Driver &FDriver;
};

// Whether the result finds a row again by a key of which Field is no part: a result
// without a key of its own (a view's) is keyed by all its columns, and a value left out
// of the window cannot find its own row.
bool SQLDataSetKeyFindsValue(const TDLSQLDataSet &DataSet, const TField *Field)
{
    // With the keys "id;body" the field Body gives false, because case is ignored, and Title gives
    // true. No keys at all gives false as well.
    const QString keys = DataSet.OriginKeyFieldNames();
    if (keys.isEmpty())
        return false;
    const QStringList names = keys.split(u';');
    return std::none_of(names.cbegin(), names.cend(), [Field](const QString &Name) {
        return Data::DequoteIdentifier(Name).compare(Field->FieldName(), Qt::CaseInsensitive) == 0;
    });
}

// A result without row keys left a large value of the current row out of its window:
// its statement runs again to that row, which reads the value whole. The connection's
// progress handler runs meanwhile, so a stop ends it. True when the value was read.
bool ReadValueAgainByPosition(TDLSQLDataSet &DataSet, TDLSQLiteDatabase &Database, TField *Field)
{
    TCursorPager *pager = DataSet.Pager();
    Data::TDLRecData *active = Data::GetActiveRecData(&DataSet);
    // Record numbers start at 1 and count rows before the dataset's own filter, as the statement
    // returns them; row starts at 0.
    const int row = DataSet.UnfilteredRecNo() - 1;
    const int column = DataSet.FieldDefs().IndexOf(Field->FieldName());
    if (!pager || !active || row < 0 || column < 0 || pager->Statement().isEmpty())
        return false;
    const QString &sql = pager->Statement();
    const TSQLite3Driver &driver = *Database.SQLite3Driver();
    TSQLDataSetReadAgainStatement statement(driver);
    Database.PrepareChecked(sql, statement.Stmt);
    // The position in the field definitions is used as the column number of the statement, so it
    // is checked against what the fresh statement really returns.
    if (!statement.Stmt || column >= driver.sqlite3_column_count(statement.Stmt))
        return false;
    // A newly prepared statement has no values bound. It gets the parameters the pager was given,
    // so that the same rows come back in the same places.
    Database.BindParamsToStatement(statement.Stmt, DataSet.GetPagerParams(), sql);
    // Steps row + 1 times: for record 3, row is 2 and the third step stands on the wanted row. The
    // cost grows with the row's position, which is why RequestFullData tries this last.
    for (int stepped = 0; stepped <= row; ++stepped) {
        const int code = driver.sqlite3_step(statement.Stmt);
        if (code != SQLiteRow) {
            driver.sqlite3drv_check_error_msg(Database.Handle(), code, nullptr);
            return false; // the row is gone
        }
    }
    Database.LoadColumn(statement.Stmt, column, Field, active, true);
    // The value changed without an edit, so listeners have to be told before they show it.
    DataSet.DataEvent(System::deFieldChange, qintptr(Field));
    return active->GetFullData(Field);
}

} // namespace

// ---- construction

TDLSQLDataSet::TDLSQLDataSet(QObject *AOwner)
    : TDLDataSet(AOwner, std::make_unique<TSQLiteFieldDefs>())
    , FTickClock(System::GetTickCount64)
{
    // Read-only is the starting point; CreateDataSetData asks GetCanModify when it chooses between
    // the editable and the read-only store.
    FCanModify = false;
    FCacheBlobs = true;
}

// The order matters. Counting stops and the result closes first, then the pagers go while the
// connection is still assigned, since each owns a statement on it, and the database is let go
// last. Exceptions are handled on the spot, because one that leaves a destructor ends the program.
TDLSQLDataSet::~TDLSQLDataSet()
{
    try {
        StopRecordCount();
        Close();
    } catch (...) {
        HandleAppException();
    }
    FPager.reset();
    FDoomedPagers.clear();
    try {
        SetDatabase(nullptr);
    } catch (...) {
        HandleAppException();
    }
}

// ---- properties

void TDLSQLDataSet::SetDatabase(TDLSQLiteDatabase *Value)
{
    if (Value == FDatabase.data())
        return;
    if (FDatabase) {
        FDatabase->UnregisterCursorHolder(this);
        QObject::disconnect(FDatabaseDestroying);
    }
    // An unfinished edit is dropped, not posted, before the result it belongs to closes.
    if (State() == dsEdit || State() == dsInsert)
        Cancel();
    Close();
    // The pager and the LIKE statement belong to the old connection.
    FPager.reset();
    // Must come before FDatabase changes, because the statement is finalized through the driver of
    // the connection that FDatabase names.
    FinalizeLikeStatement();
    FDatabase = Value;
    if (Value) {
        // A direct connection runs the handler inside the signal, while the database object can
        // still be used to finalize statements. A queued one would run after it is gone.
        FDatabaseDestroying = QObject::connect(
            Value, &TDLSQLiteDatabase::Destroying, this, [this] { DatabaseDestroying(); },
            Qt::DirectConnection);
        Value->RegisterCursorHolder(this);
    }
}

// Whatever fails while letting go, the pointer ends up null, so that later calls see a dataset
// without a database. Nothing is raised into the database's own destruction.
void TDLSQLDataSet::DatabaseDestroying()
{
    try {
        SetDatabase(nullptr);
    } catch (...) {
        HandleAppException();
        FDatabase = nullptr;
    }
}

void TDLSQLDataSet::SetSQLStr(const QString &Value)
{
    if (Value == FSQLStr)
        return;
    // Closes while FSQLStr and FCurrentSQL still describe the open result. Everything derived from
    // the old text is cleared afterwards, and the next open initializes again.
    Close();
    FSQLStr = Value;
    FCurrentSQL.clear();
    FInternalTableName.clear();
    ResetInitialized();
}

// Kept in the field as well, because CreateDataSetData passes it on to each store it makes.
void TDLSQLDataSet::SetSmartBuffering(bool Value)
{
    FSmartBuffering = Value;
    if (Data::TDLBufferedData *store = Store())
        store->SetSmartBuffering(Value);
}

// The kind of pager is fixed when NewPager makes it, so the present one is dropped and the next
// load makes the other kind. The rows already in the window stay.
void TDLSQLDataSet::SetKeysetPaging(bool Value)
{
    if (Value == FKeysetPaging)
        return;
    FKeysetPaging = Value;
    FreePager();
}

// 0 without a buffered store. The number is the exact row count once FEofReached is set, and until
// then the highest row known.
int TDLSQLDataSet::LastRecNo() const
{
    const Data::TDLBufferedData *store = Store();
    return store ? int(store->LastRecNo()) : 0;
}

void TDLSQLDataSet::SetLastRecNo(int Value)
{
    if (Data::TDLBufferedData *store = Store())
        store->SetLastRecNo(Value);
}

// An empty clock brings back the system's tick count, so Now() has a function to call.
// FCancelledTick is not converted, so both clocks are compared as they are.
void TDLSQLDataSet::SetTickClock(TLoadTickClock Clock)
{
    FTickClock = Clock ? std::move(Clock) : TLoadTickClock(System::GetTickCount64);
}

quint64 TDLSQLDataSet::Now() const
{
    return FTickClock();
}

void TDLSQLDataSet::SetOrderClause(const QString &Value)
{
    // Stored even when the checks below return early. EnsurePager tests the clause again and falls
    // back to the unsorted statement when the two together do not prepare.
    FOrderClause = Value;
    if (!FDatabase || !FDatabase->GetConnected() || !Active() || !Store())
        return;
    if (!FDatabase->IsPreparableSQL(StripTrailingSemicolons(FCurrentSQL) + u' ' + Value))
        return;
    // The old pager reads in the old order. FEofReached stays as it is, because another order does
    // not change how many rows there are.
    FreePager();
    StopRecordCount();
    FLastRecordLoaded = -1;
    // A stop shortly before must not make LoadRecords refuse the newly ordered window.
    FCancelledTick = 0;
    LoadRecords(0, Store()->Limit());
    First();
}

// ---- the new virtual operations

void TDLSQLDataSet::BindStatementParams(TSQLHandle &) {}

// Null stands for no parameters. NewPager and ReadValueAgainByPosition both ask here, so a
// descendant's values reach both runs of the statement.
System::TParams *TDLSQLDataSet::GetPagerParams()
{
    return nullptr;
}

QString TDLSQLDataSet::GetBaseSQL()
{
    return QString();
}

// ---- helpers

Data::TDLBufferedData *TDLSQLDataSet::Store() const
{
    Data::TDLDataSetData *recs = FRecs.get();
    if (!recs)
        return nullptr;
    // Every move asks for the row count through the store: the two classes this
    // dataset makes are told by their type, without the cast's walk of the hierarchy.
    const std::type_info &type = typeid(*recs);
    // The type comparison is exact, so a class derived from these two does not match and takes the
    // dynamic_cast below. Null comes back when the store is not a buffered one, and callers test
    // for it.
    if (type == typeid(Data::TDLBufferedEditableData) || type == typeid(Data::TDLBufferedReadOnlyData))
        return static_cast<Data::TDLBufferedData *>(recs);
    return dynamic_cast<Data::TDLBufferedData *>(recs);
}

// A keyset pager that found no usable key counts as none here, so callers treat its result like a
// stepping one. Code that needs the object itself casts FPager directly.
TKeysetCursorPager *TDLSQLDataSet::KeysetPager() const
{
    auto *pager = dynamic_cast<TKeysetCursorPager *>(FPager.get());
    return pager && pager->KeysetAvailable() ? pager : nullptr;
}

void TDLSQLDataSet::CheckDatabaseAssigned() const
{
    if (!FDatabase)
        throw Exception(SQLDataSetNoDatabase());
}

// Both pointers are cleared even when no driver is left to finalize with, so DoCustomLike prepares
// anew.
void TDLSQLDataSet::FinalizeLikeStatement()
{
    if (FLikeStmt && FDatabase && FDatabase->SQLite3Driver())
        FDatabase->SQLite3Driver()->sqlite3_finalize(FLikeStmt);
    FLikeStmt = nullptr;
    FLikeStmtDB = nullptr;
}

// ---- opening and closing

void TDLSQLDataSet::InternalOpen()
{
    // Walks from the end, because a deleted field leaves the list and moves those behind it. These
    // fields belong to the last open; the analysis below decides afresh whether hidden keys are
    // needed.
    for (int i = FieldCount() - 1; i >= 0; --i) {
        TField *field = Fields()[i];
        if (SQLDataSetIsHiddenKeyField(field))
            delete field;
    }
    EnsureInitialized();
    // A clause lives through one open when FKeepOrderClause is set. The flag is cleared at the end
    // of this method, so the next plain open starts unsorted.
    if (!FKeepOrderClause)
        FOrderClause.clear();
    CheckDatabaseAssigned();
    FDatabase->SetConnected(true);

    // FSQLStr may hold several statements. They are prepared one after another until the handle is
    // complete, and one that is left unprepared opens nothing.
    std::unique_ptr<TSQLHandle> statements = FDatabase->CreateSQLHandle(FSQLStr);
    bool opened = false;
    while (!statements->Complete()) {
        FDatabase->Prepare(*statements);
        if (!statements->Prepared())
            continue;
        const QString current = statements->CurrentStatement();
        for (;;) {
            // Each statement that returns rows replaces the one opened before it.
            if (opened) {
                FPager.reset();
                TDLDataSet::InternalClose();
            }
            // A fresh copy for each pass: AnalyseStatement may rewrite its argument, and a second
            // pass has to start from the text as written.
            QString statement = current;
            FVerifyKeptAnalysis = false;
            AnalyseStatement(statement);
            FCurrentSQL = statement;
            FSQLHandle = FDatabase->CreateSQLHandle(statement);
            // FSQLHandle is set just for this pass. While it is, InternalInitFieldDefs describes
            // this handle and does not prepare FSQLStr again.
            TSQLDataSetFinally dropHandle([this] { FSQLHandle.reset(); });
            FEofReached = false;
            FLastRecordLoaded = -1;
            FDatabase->Prepare(*FSQLHandle);
            BindStatementParams(*FSQLHandle);
            TDLDataSet::InternalOpen();
            opened = true;
            // The lines above have just forgotten the end of the result. A refresh puts back what
            // InternalRefresh saved, so a result known to have 5000 rows does not shrink to its
            // first window.
            if (FRefreshingInPlace) {
                SetLastRecNo(int(FRefreshLastRecNo));
                FEofReached = FRefreshEof;
            }
            // Noted before the first load; otherwise CheckOutsideChanges in LoadRecords would take
            // earlier writes on this connection for changes made since the open.
            if (FDatabase->GetConnected())
                FChangesSeen = FDatabase->GetTotalChanges();
            LoadRecords(0, Store() ? Store()->Limit() : SQLDataSetWindowSize);
            // A kept analysis is checked while the first window's statement still reads,
            // inside its read transaction; one of a schema changed since is dropped and
            // the statement opened again on an analysis of its own.
            const bool verify = FVerifyKeptAnalysis;
            FVerifyKeptAnalysis = false;
            if (!verify || FDatabase->SelectAnalysesStillHold())
                break;
        }
        // A stopped or aborted load is not reported, since its statement did not run to the end of
        // the window.
        if (!FLoadCancelled && !FAborted)
            FDatabase->DataSetStatementRan(FCurrentSQL);
    }
    InternalFirst();
    FKeepOrderClause = false;
}

// Works in two situations. During an open FSQLHandle holds the analysed statement, which is
// described as it is. Outside an open the method connects, prepares FSQLStr itself and describes
// the statements that have a cursor.
void TDLSQLDataSet::InternalInitFieldDefs()
{
    if (FSQLHandle) {
        FDatabase->InitializeFieldDefs(*FSQLHandle, *this);
        return;
    }
    CheckDatabaseAssigned();
    Initialize();
    FDatabase->SetConnected(true);
    std::unique_ptr<TSQLHandle> handle = FDatabase->CreateSQLHandle(FSQLStr);
    while (!handle->Complete()) {
        FDatabase->Prepare(*handle);
        if (handle->Prepared() && FDatabase->HasSQLCursor(handle->CurrentStatement()))
            FDatabase->InitializeFieldDefs(*handle, *this);
    }
}

void TDLSQLDataSet::CreateFields()
{
    TDLDataSet::CreateFields();
    for (int i = 0; i < FieldCount(); ++i) {
        TField *field = Fields()[i];
        // The platform's fields know no scale: a declared CURRENCY(p, s) keeps its s.
        if (auto *money = qobject_cast<Data::TDLCurrencyField *>(field))
            if (const auto *def = dynamic_cast<const TSQLiteFieldDef *>(FieldDefs().Find(field->FieldName()));
                def && def->Scale() >= 0)
                money->SetScale(def->Scale());
        // FinalName is matched against the field's name without regard to case, and the first
        // match supplies the origin.
        for (const TFieldInfoRec &rec : std::as_const(FFieldInfoRecs)) {
            if (rec.FinalName.compare(field->FieldName(), Qt::CaseInsensitive) == 0) {
                field->SetOrigin(rec.FieldName);
                break;
            }
        }
    }
}

// Completes what the base made, in an order that matters: a missing field is created first, a
// missing definition is then filled from that field, and the hidden and required marks are set
// last on both. A field that exists already keeps its type and size.
void TDLSQLDataSet::AfterCreateFields()
{
    TDLDataSet::AfterCreateFields();
    for (int i = 0; i < FFieldInfoRecs.size(); ++i) {
        const TFieldInfoRec &rec = FFieldInfoRecs.at(i);
        // A column whose type could not be told is handled as a wide memo.
        TFieldType type = rec.DataType == ftUnknown ? ftWideMemo : rec.DataType;
        TFieldType mappedType = ftUnknown;
        int size = 0;
        int scale = -1;
        if (FDatabase)
            FDatabase->SQLStrToDataType(rec.DeclaredType, mappedType, size, scale);

        TField *field = FindField(rec.FinalName);
        if (!field) {
            const TFieldClass fieldClass = DefaultFieldClass(type);
            if (!fieldClass)
                continue;
            field = CreateFieldOfClass(fieldClass, this);
            // The half-built field is deleted when a setter raises, before the exception goes on.
            try {
                field->SetFieldType(type);
                field->SetReadOnly(rec.Generated);
                field->SetFieldName(rec.FinalName);
                if (size > 0)
                    field->SetSize(size);
                if (auto *floatField = qobject_cast<TFloatField *>(field); floatField && size > 0)
                    floatField->SetPrecision(size);
                if (auto *scaled = qobject_cast<Data::TDLFloatField *>(field); scaled && scale >= 0)
                    scaled->SetScale(scale);
                if (auto *money = qobject_cast<Data::TDLCurrencyField *>(field); money && scale >= 0)
                    money->SetScale(scale);
                field->SetDataSet(this);
                // Columns without a field class are skipped, so i can run ahead of the fields
                // there are: with i at 5 and 4 fields the index becomes 3.
                field->SetIndex(std::min(i, FieldCount() - 1));
            } catch (...) {
                delete field;
                throw;
            }
        }

        auto *def = dynamic_cast<TSQLiteFieldDef *>(FieldDefs().Find(field->FieldName()));
        // Asks again without the cast: def is also null when a definition of another class exists,
        // and that one must not get a double.
        if (!FieldDefs().Find(field->FieldName())) {
            def = dynamic_cast<TSQLiteFieldDef *>(FieldDefs().AddFieldDef());
            if (def) {
                def->SetName(field->FieldName());
                def->SetDataType(field->DataType());
                def->SetSize(field->Size());
                auto *floatField = qobject_cast<TFloatField *>(field);
                def->SetPrecision(floatField ? floatField->Precision() : 0);
                if (auto *scaled = qobject_cast<Data::TDLFloatField *>(field))
                    def->SetScale(scaled->Scale());
                else if (auto *money = qobject_cast<Data::TDLCurrencyField *>(field))
                    def->SetScale(money->Scale());
                def->SetFullSQLType(rec.DeclaredType);
                if (FDatabase) {
                    QString typeName;
                    QString sizeText;
                    QString scaleText;
                    FDatabase->SQLStrToDataType(rec.DeclaredType, typeName, sizeText, scaleText);
                    def->SetSQLType(typeName);
                }
            }
        }
        if (rec.Hidden) {
            field->SetVisible(false);
            if (def)
                def->SetAttributes(def->Attributes() | faHiddenCol | faRequired);
        }
        // Must stay behind the hidden marks, which add faRequired to the definition. A field
        // without a definition of this class ends up not required.
        field->SetRequired(def && def->Required());
    }
}

std::unique_ptr<Data::TDLDataSetData> TDLSQLDataSet::CreateDataSetData()
{
    std::unique_ptr<Data::TDLBufferedData> store;
    if (GetCanModify())
        store = std::make_unique<Data::TDLBufferedEditableData>(this);
    else
        store = std::make_unique<Data::TDLBufferedReadOnlyData>(this);
    // The same size NewPager gives its pagers; the store's limit and the pager's window have to
    // agree.
    store->SetLimit(SQLDataSetWindowSize);
    store->SetSmartBuffering(FSmartBuffering);
    store->SetOnLoadRecords(Data::TLoadRecordsEvent(this, &TDLSQLDataSet::StoreLoadRecords));
    return store;
}

Data::TDLRecDataClass TDLSQLDataSet::GetRecDataClass()
{
    CheckDatabaseAssigned();
    return FDatabase->RecDataClass();
}

// The pager meets one of three fates: set aside if a read is still inside it, kept but invalidated
// during a refresh in place, and destroyed otherwise. The invalidation is told whether the rows
// may have moved. The server filter is forgotten too, as it was written for this open result.
void TDLSQLDataSet::InternalClose()
{
    StopRecordCount();
    FServerFilterKnown = false;
    FServerFilterFor.clear();
    FServerFilterExpr.clear();
    TDLDataSet::InternalClose();
    if (FPager) {
        if (IsReading())
            FreePager();
        else if (FRefreshingInPlace)
            FPager->Invalidate(!FRowsMayHaveMoved);
        else
            FPager.reset();
    }
    FEofReached = false;
    FLastRecordLoaded = -1;
    if (!FKeepOrderClause)
        FOrderClause.clear();
    FinalizeLikeStatement();
}

void TDLSQLDataSet::InternalRefresh()
{
    // Comes first, because it may find that rows have moved, and FRefreshEof depends on that: a
    // known end is carried over only when they have not.
    CheckOutsideChanges();
    FRefreshLastRecNo = LastRecNo();
    FRefreshEof = FEofReached && !FRowsMayHaveMoved;
    FRefreshingInPlace = true;
    // Both flags are cleared also when the refresh raises; a later plain close would otherwise
    // keep its pager.
    TSQLDataSetFinally done([this] {
        FRefreshingInPlace = false;
        FRowsMayHaveMoved = false;
    });
    TDLDataSet::InternalRefresh();
}

// ---- the pager

std::unique_ptr<TCursorPager> TDLSQLDataSet::NewPager(const QString &SQL)
{
    std::unique_ptr<TCursorPager> pager;
    if (FKeysetPaging)
        pager = std::make_unique<TKeysetCursorPager>(FDatabase, SQL, SQLDataSetWindowSize);
    else
        pager = std::make_unique<TSteppingCursorPager>(FDatabase, SQL, SQLDataSetWindowSize);
    // These two callbacks are the pager's way back: rows go to PagerRow, and the chance to stop
    // goes to PagerProgress.
    pager->SetOnRow(TCursorRowSink(this, &TDLSQLDataSet::PagerRow));
    pager->SetOnProgress(TCursorProgressEvent(this, &TDLSQLDataSet::PagerProgress));
    pager->SetParams(GetPagerParams());
    return pager;
}

// Chooses the text the pager reads. Without an order clause that is FCurrentSQL. With "order by id
// desc" and the single key id under keyset paging it is still FCurrentSQL, and the pager is told
// the column and the direction. With another order the clause is appended to the statement, unless
// the result does not prepare.
void TDLSQLDataSet::EnsurePager()
{
    QString baseSQL = FCurrentSQL;
    if (!FOrderClause.isEmpty()) {
        const QString ordered = StripTrailingSemicolons(FCurrentSQL) + u' ' + FOrderClause;
        if (FDatabase->IsPreparableSQL(ordered))
            baseSQL = ordered;
    }
    const QString key = Data::DequoteIdentifier(FKeyFieldNames);
    bool descending = false;
    const bool orderedByKey = FKeysetPaging && !FOrderClause.isEmpty() && !key.isEmpty()
                              && !FKeyFieldNames.contains(u';')
                              && IsOrderByKeyColumn(FOrderClause, key, descending);
    const QString pagerSQL = orderedByKey ? FCurrentSQL : baseSQL;

    if (FPager && FPager->Statement() != pagerSQL) {
        // LoadRecords sets FInLoad before it comes here, so IsReading alone would be true with no
        // pager at work. A load depth above 0 means an outer operation may still be inside the old
        // pager, which is then set aside.
        if (FLoadDepth > 0 && IsReading())
            FreePager();
        else
            FPager.reset();
    }
    if (FPager)
        return;
    FPager = NewPager(pagerSQL);
    auto *keyset = dynamic_cast<TKeysetCursorPager *>(FPager.get());
    if (orderedByKey && keyset) {
        // The key is set before Open, since opening settles whether the keyset can be used.
        keyset->SetKeyColumn(key, descending);
        keyset->Open();
        // FCurrentSQL lacks the order clause, so without the keyset the rows would come unsorted.
        // The replacement pager reads the text that carries the clause.
        if (!keyset->KeysetAvailable()) {
            FPager = NewPager(baseSQL);
            FPager->Open();
        }
    } else {
        FPager->Open();
    }
}

// A pager in the middle of a read has frames on the call stack, and destroying it would pull the
// object from under them. It is cancelled and moved aside, which leaves FPager null and lets
// EnsurePager make a new one.
void TDLSQLDataSet::FreePager()
{
    if (!FPager)
        return;
    if (IsReading()) {
        FPager->Cancel();
        FDoomedPagers.push_back(std::move(FPager));
        FPagerDoomed = true;
    } else {
        FPager.reset();
    }
}

void TDLSQLDataSet::FreeDoomedPagers()
{
    // Called whenever a read may have ended; does nothing until both signs of a read are gone.
    if (IsReading())
        return;
    FDoomedPagers.clear();
    FPagerDoomed = false;
}

void TDLSQLDataSet::PagerRow(TCursorPager *Sender, sqlite3_stmt *Stmt)
{
    // Rows of a pager that was stopped and replaced belong to no window of this result.
    if (Sender != FPager.get())
        return;
    // The count also tells WindowEngineProgress that rows are coming, after which PagerProgress
    // takes over asking the user.
    ++FRowsThisWindow;
    FDatabase->LoadRecord(this, Stmt, false);
}

void TDLSQLDataSet::PagerProgress(TCursorPager *, qint64 RowsRead, bool &Cancel)
{
    Cancel = false;
    if (FOnLoadProgress.IsAssigned())
        FOnLoadProgress(this, RowsRead, Cancel);
    if (Cancel) {
        FLoadCancelled = true;
        // 0 means that there was no stop, so a clock reading of 0 is stored as 1.
        FCancelledTick = std::max<quint64>(1, Now());
    }
}

// Stands in for the connection's own progress handler during a window. The saved handler is asked
// first, and when it stops the statement the user is not asked as well. No tick is set here:
// LoadRecords does that when it sees FLoadCancelled.
void TDLSQLDataSet::WindowEngineProgress(QObject *Sender, bool &Continue)
{
    Continue = true;
    if (FWindowProgressSaved.IsAssigned()) {
        FWindowProgressSaved(Sender, Continue);
        if (!Continue) {
            FLoadCancelled = true;
            return;
        }
    }
    // Until the statement produces its first row only SQLite's own progress calls can
    // offer the user a way out.
    if (FRowsThisWindow == 0 && FOnLoadProgress.IsAssigned()) {
        bool cancel = false;
        // A row count of -1 tells the handler that no row has arrived yet.
        FOnLoadProgress(this, -1, cancel);
        if (cancel) {
            FLoadCancelled = true;
            Continue = false;
        }
    }
}

// ---- window loads

void TDLSQLDataSet::StoreLoadRecords(Data::TDLBufferedData *, qint64 Offset, qint64 Limit)
{
    LoadRecords(int(Offset), int(Limit));
}

// Loads nest: InternalLast may call EnsureRandomAccess, which begins a load of its own. The depth
// goes 1, 2, 1, 0, and listeners get one begin and one end. An inner load does not clear a stop
// noted by the outer one.
void TDLSQLDataSet::BeginLoad()
{
    if (FLoadDepth++ == 0) {
        FLoadCancelled = false;
        if (FOnLoadBegin.IsAssigned())
            FOnLoadBegin(this);
    }
}

void TDLSQLDataSet::EndLoad()
{
    if (FLoadDepth == 0)
        return;
    // The depth drops first, because FreeDoomedPagers does nothing while IsReading is true. The
    // end event comes last, when the set-aside pagers have been dealt with.
    --FLoadDepth;
    FreeDoomedPagers();
    if (FLoadDepth == 0 && FOnLoadEnd.IsAssigned())
        FOnLoadEnd(this);
}

// Compares the connection's change count with the one last seen. A difference means that row
// positions may no longer hold, so the dataset and a keyset pager are both told. During a read
// nothing is checked, and the difference is found the next time.
void TDLSQLDataSet::CheckOutsideChanges()
{
    if (!FDatabase || !FDatabase->GetConnected() || IsReading())
        return;
    const qint64 changes = FDatabase->GetTotalChanges();
    if (changes == FChangesSeen)
        return;
    FChangesSeen = changes;
    RowsMayHaveMoved();
    if (auto *keyset = dynamic_cast<TKeysetCursorPager *>(FPager.get()))
        keyset->NoteRowWritten(0, false, 0);
}

void TDLSQLDataSet::LoadRecords(int Offset, int Limit)
{
    CheckDatabaseAssigned();
    if (FCancelledTick != 0 && Now() - FCancelledTick < SQLDataSetStopGuardMs) {
        // The refused load leaves the store as it stands and reports itself as cancelled, so
        // InternalLast settles for a known row.
        FLoadCancelled = true;
        return;
    }
    // An event handler called during a load can ask for rows again. The inner request is dropped,
    // because the outer one is still filling the same store.
    if (FInLoad)
        return;
    FAborted = false;
    // Has to run before FInLoad is set, since it returns at once during a read.
    CheckOutsideChanges();
    FInLoad = true;
    FDatabase->BeginHold();
    bool loadBegun = false;
    // Undoes just what was begun, however the method is left. FDatabase is tested again because a
    // handler may have taken the database away during the load.
    TSQLDataSetFinally finish([this, &loadBegun] {
        if (loadBegun)
            EndLoad();
        if (FDatabase)
            FDatabase->EndHold();
        // EndLoad ran its own clean-up while this flag was still set, which freed nothing; the
        // call after this line is the one that can.
        FInLoad = false;
        FreeDoomedPagers();
    });
    EnsurePager();
    BeginLoad();
    loadBegun = true;

    // A jump counts in both directions: after a window that ended at 1000, offset 200 is 800 rows
    // away. Before the first window FLastRecordLoaded is -1 and the distance is taken from row 0.
    // When random access cannot be had, the window is read all the same.
    if (KeysetPager() && !CanSeekToRow()) {
        const qint64 distance = std::abs(qint64(Offset) - std::max<qint64>(FLastRecordLoaded, 0));
        if (distance > SQLDataSetStepLimit)
            EnsureRandomAccess();
    }

    try {
        Data::TDLBufferedData *store = Store();
        if (store) {
            // The window may be asked for at another offset than the store stands on
            // (a new order starts again at row 0).
            store->SetOffset(Offset);
            store->Clear();
        }
        FRowsThisWindow = 0;
        // The connection's handler is saved and put back right after the window, also when reading
        // raises, so the dataset does not stay hooked into statements of others.
        FWindowProgressSaved = FDatabase->OnProgress();
        FDatabase->SetOnProgress(TProgressEvent(this, &TDLSQLDataSet::WindowEngineProgress));
        {
            TSQLDataSetFinally restore([this] {
                if (FDatabase)
                    FDatabase->SetOnProgress(FWindowProgressSaved);
                FWindowProgressSaved = TProgressEvent();
            });
            FPager->LoadWindow(Offset);
        }
        // The end of the window as asked for, even when fewer rows came.
        FLastRecordLoaded = qint64(Offset) + Limit;
        FDatabase->NoteRead();
        // A negative EofRow means that the end was not seen. Then the known count can only grow:
        // offset 500 with 200 rows read makes it 700, unless more was known already. Otherwise
        // EofRow is the row count itself and replaces the number, also with a smaller one. A bulk
        // copy leaves the count alone.
        if (FPager->EofRow() < 0) {
            const qint64 known = qint64(Offset) + FPager->Rows().Count();
            if (!FInBulkCopy && known > LastRecNo())
                SetLastRecNo(int(known));
        } else {
            FEofReached = true;
            if (!FInBulkCopy)
                SetLastRecNo(int(FPager->EofRow()));
        }
        FAborted = FPager->Cancelled();
        FLoadCancelled = FLoadCancelled || FPager->Cancelled();
        // A stop through WindowEngineProgress has set no tick yet, so the waiting time starts
        // here.
        if (FLoadCancelled)
            FCancelledTick = std::max<quint64>(1, Now());
    } catch (const std::bad_alloc &) {
        // Said in words the user can act on, with what was being loaded; the window's
        // rows go with the close, which gives back what they held.
        const QString what = QCoreApplication::translate("Stelvane", "rows %1 to %2 of %3")
                                 .arg(qint64(Offset) + 1)
                                 .arg(qint64(Offset) + Limit)
                                 .arg(AbbreviateSQL(FCurrentSQL));
        // The message is composed above, before the close. Row numbers in it start at 1: offset 0
        // with limit 200 reads "rows 1 to 200".
        ResetInitialized();
        FPager.reset();
        Close();
        throw System::Exception(
            QCoreApplication::translate("Stelvane", "Not enough memory to load this result (%1)").arg(what));
    } catch (...) {
        ResetInitialized();
        // LoadWindow has already been left by the exception, so the pager can be destroyed
        // directly, although the flags still say that a read is under way.
        FPager.reset();
        Close();
        throw;
    }

    // Once the end has been seen the number of rows is known and no counting statement is needed.
    if (!FEofReached) {
        if (FRecordCounting)
            CountRecordsNow(FCurrentSQL);
        else
            StartRecordCount(FCurrentSQL);
    }
}

// ---- random access

bool TDLSQLDataSet::CanSeekToRow()
{
    auto *keyset = dynamic_cast<TKeysetCursorPager *>(FPager.get());
    return keyset && keyset->RandomAccessReady();
}

// Makes jumps to distant rows possible, and the row count exact on the way. Returns false when the
// count was stopped or failed to give a total; the caller then carries on with the count it has.
bool TDLSQLDataSet::EnsureRandomAccess()
{
    // A call from inside the preparation gets the present state and does not start a second one.
    if (FInRandomAccess)
        return CanSeekToRow();
    FInRandomAccess = true;
    BeginLoad();
    TSQLDataSetFinally done([this] {
        EndLoad();
        FInRandomAccess = false;
    });
    TKeysetCursorPager *keyset = KeysetPager();
    // Without a usable keyset there is no seeking, but a plain count still gives the exact number
    // of rows.
    if (!keyset) {
        CalcRecordCount();
        return ValidRecordCount();
    }
    // A total the dataset already knows is passed on, as long as the pager has none, which it
    // shows by a negative number.
    if (!FInBulkCopy && FEofReached && LastRecNo() >= 0 && keyset->TotalRows() < 0)
        keyset->NoteTotalRows(LastRecNo());
    bool result = false;
    qint64 total = -1;
    if (keyset->PrepareRandomAccess(total) && total >= 0) {
        // A total from the pager is exact, so GetUnfilteredCount stops doubling the number.
        FEofReached = true;
        if (!FInBulkCopy)
            SetLastRecNo(int(total));
        result = true;
    }
    FLoadCancelled = FLoadCancelled || keyset->Cancelled();
    return result;
}

bool TDLSQLDataSet::PrepareForRecNo(int RecNo)
{
    // The order of the tests matters: random access may first make the count exact, and the last
    // test compares against that count. Record numbers below 1 give false.
    return RecNo > 0 && (CanSeekToRow() || EnsureRandomAccess()) && GetRecordCount() >= RecNo;
}

void TDLSQLDataSet::SetRecNo(int Value)
{
    // A jump past the rows known so far needs the true count first, or the base would judge the
    // number by a guess.
    if (Value > 0 && Active() && Value > LastRecNo() && !FEofReached && !FInLoad && !FInBulkCopy
        && KeysetPager()) {
        // Holds off window loads during the preparation. It is cleared at the end of this block,
        // before the base moves, because that move may have to load the window.
        FInLoad = true;
        TSQLDataSetFinally done([this] { FInLoad = false; });
        EnsureRandomAccess();
    }
    TDLDataSet::SetRecNo(Value);
}

void TDLSQLDataSet::InternalLast()
{
    BeginLoad();
    TSQLDataSetFinally done([this] { EndLoad(); });
    // Without an exact count the last row is only a guess at twice the rows read: a
    // stepping result is counted first, so that Last lands on the row that is last.
    if (!CanSeekToRow() && !FInBulkCopy && (KeysetPager() || !FEofReached))
        EnsureRandomAccess();
    // After a stop the cursor goes to the last row known to exist: with 300 rows read that is row
    // 300, not the guess of 600.
    if (FLoadCancelled && LastRecNo() > 0)
        FCurRec = LastRecNo();
    else
        TDLDataSet::InternalLast();
}

// Unknown until the first load has made a pager, since that is when the way of reading is chosen.
TDLScrollStrategy TDLSQLDataSet::ScrollStrategy() const
{
    if (!FPager)
        return ssUnknown;
    return KeysetPager() ? ssKeyset : ssSequential;
}

QString TDLSQLDataSet::ScrollStrategyDescription() const
{
    return FPager ? FPager->StrategyDescription() : QString();
}

// ---- overrides of the in-house dataset

int TDLSQLDataSet::GetUnfilteredCount()
{
    // Until the end is seen the count is a guess that keeps the grid's scroll bar
    // ahead of the rows read.
    return FEofReached ? LastRecNo() : 2 * LastRecNo();
}

bool TDLSQLDataSet::Sortable()
{
    if (FRecs && FRecs->Sortable())
        return true;
    // A statement with an order of its own cannot take a second clause, so it is not sortable
    // here. The final test prepares the statement with the present clause appended.
    if (!Active() || !FDatabase || !FDatabase->GetConnected() || FieldCount() == 0
        || FDatabase->HasOrderBy(FCurrentSQL))
        return false;
    return FDatabase->IsPreparableSQL(StripTrailingSemicolons(FCurrentSQL) + u' ' + FOrderClause);
}

void TDLSQLDataSet::SetFiltered(bool Value)
{
    // A new filter is a new request by the user, so an earlier stop must not hold back its rows.
    FCancelledTick = 0;
    TDLDataSet::SetFiltered(Value);
}

void TDLSQLDataSet::BeginBulkCopy()
{
    // A second call must not save the bulk settings over the user's own. Calls do not nest: the
    // first EndBulkCopy ends the copy.
    if (FInBulkCopy)
        return;
    FKeysetPagingBeforeBulk = FKeysetPaging;
    FRefreshAfterPostBeforeBulk = FRefreshAfterPost;
    SetKeysetPaging(true);
    FRefreshAfterPost = false;
    FInBulkCopy = true;
}

void TDLSQLDataSet::EndBulkCopy()
{
    if (!FInBulkCopy)
        return;
    FInBulkCopy = false;
    // Frees the pager when the setting really changes, so the next load reads in the old way
    // again.
    SetKeysetPaging(FKeysetPagingBeforeBulk);
    FRefreshAfterPost = FRefreshAfterPostBeforeBulk;
}

QString TDLSQLDataSet::GetServerFilterExpression()
{
    if (!Filtered() || Filter().isEmpty())
        return QString();
    // The case option changes what the filter means, so it is part of what the SQL
    // text was written for.
    const QString writtenFor = FilterOptions().testFlag(System::foCaseInsensitive)
                                   ? QStringLiteral("I:") + Filter()
                                   : QStringLiteral("S:") + Filter();
    // The translation is kept together with the text it was made for. The filter name like 'a%' is
    // stored as "S:name like 'a%'" or "I:name like 'a%'", so a change of the case option alone
    // makes it anew.
    if ((!FServerFilterKnown || FServerFilterFor != writtenFor) && FDatabase
        && FDatabase->GetConnected()) {
        FServerFilterExpr = FDatabase->FixFilterExpression(Filter(), this, GetBaseSQL());
        FServerFilterFor = writtenFor;
        FServerFilterKnown = true;
    }
    // A translation that belongs to an earlier filter is not returned when there was no connection
    // to write the new one; the caller gets an empty text.
    return FServerFilterKnown && FServerFilterFor == writtenFor ? FServerFilterExpr : QString();
}

void TDLSQLDataSet::DoCustomLike(const Variant &Source, const Variant &Pattern, bool &Result)
{
    // Stands for each early return below: without a connection or a prepared statement nothing
    // matches.
    Result = false;
    if (!FDatabase || !FDatabase->SQLite3Driver() || !FDatabase->Handle())
        return;
    TSQLite3Driver &driver = *FDatabase->SQLite3Driver();
    const TSQLiteDB db = FDatabase->Handle();
    // A statement belongs to the connection handle it was prepared on, so a reopened connection
    // needs a new one. Otherwise one statement serves row after row.
    if (FLikeStmt && FLikeStmtDB != db)
        FinalizeLikeStatement();
    if (!FLikeStmt) {
        // LIKE ignores the case of letters, GLOB keeps it; the filter's case option
        // picks one, with the pattern written for it.
        static const QString sql =
            QStringLiteral("select case ?3 when 1 then ?1 like ?2 else ?1 glob ?2 end");
        sqlite3_stmt *stmt = nullptr;
        // The length is in bytes, and a UTF-16 unit takes two.
        const int code = driver.sqlite3_prepare16_v2(db, sql.utf16(), int(sql.size() * 2), &stmt,
                                                     nullptr);
        if (code != SQLiteOk || !stmt) {
            if (stmt)
                driver.sqlite3_finalize(stmt);
            return;
        }
        FLikeStmt = stmt;
        FLikeStmtDB = db;
    }
    // SQLite copies the texts; NULL stays NULL, so NULL LIKE x is not a match, as in SQL.
    const auto bind = [&](int Index, const Variant &Value) {
        if (Value.IsNull() || Value.IsEmpty()) {
            driver.sqlite3_bind_null(FLikeStmt, Index);
            return;
        }
        const QString text = Value.AsString();
        // The transient mark is needed because text ends with this call, before the statement is
        // stepped.
        driver.sqlite3_bind_text16(FLikeStmt, Index, text.utf16(), int(text.size() * 2),
                                   SQLiteTransient);
    };
    const bool ignoreCase = FilterOptions().testFlag(System::foCaseInsensitive);
    bind(1, Source);
    // A pattern for GLOB has other wildcards, so it is translated first; a null one is bound as it
    // is, since there is nothing to translate.
    if (ignoreCase || Pattern.IsNull() || Pattern.IsEmpty())
        bind(2, Pattern);
    else
        bind(2, Variant(Data::LikePatternToGlob(Pattern.AsString())));
    driver.sqlite3_bind_int(FLikeStmt, 3, ignoreCase ? 1 : 0);
    // A comparison with NULL yields NULL, whose column type is not integer, so it counts as no
    // match.
    if (driver.sqlite3_step(FLikeStmt) == SQLiteRow)
        Result = driver.sqlite3_column_type(FLikeStmt, 0) == SQLiteInteger
                 && driver.sqlite3_column_int(FLikeStmt, 0) == 1;
    // SQLite refuses to bind to a statement that is still stepped, so the reset makes it ready for
    // the next row.
    driver.sqlite3_reset(FLikeStmt);
}

System::TFieldType TDLSQLDataSet::DataTypeToSupportedDataType(System::TFieldType DataType)
{
    if (!FDatabase || FDatabase->SupportsDataType(DataType))
        return TDLDataSet::DataTypeToSupportedDataType(DataType);
    // A type the connection cannot store is held as text.
    return DataType == ftWideMemo ? ftWideMemo : ftWideString;
}

// Tries three ways in turn: what the base can supply, a read of the single field through the
// database, and last a rerun of the statement up to the row. The last is taken only when the keys
// cannot find the value. With usable keys a missing value stays missing. Outside browse state the
// base alone decides.
bool TDLSQLDataSet::RequestFullData(System::TField *Field)
{
    bool result = TDLDataSet::RequestFullData(Field);
    if (!result && State() == dsBrowse && FDatabase) {
        try {
            FDatabase->LoadField(this, Field);
            result = TDLDataSet::RequestFullData(Field);
            if (!result && !SQLDataSetKeyFindsValue(*this, Field))
                result = ReadValueAgainByPosition(*this, *FDatabase, Field);
        } catch (const std::bad_alloc &) {
            throw System::Exception(
                QCoreApplication::translate("Stelvane", "Not enough memory to load this result (%1)")
                    .arg(QCoreApplication::translate("Stelvane", "the value of %1 in row %2")
                             .arg(Field->FieldName())
                             .arg(UnfilteredRecNo())));
        }
    }
    return result;
}

// ---- IDLCursorHolder

void TDLSQLDataSet::ReleaseCursor()
{
    // The pager itself is kept, so a later window can still be read through it. During a read the
    // cursor is in use and is not given up.
    if (FPager && !IsReading())
        FPager->Invalidate(true);
}

// Two signs are needed. FInLoad covers LoadRecords before its BeginLoad, and also SetRecNo; the
// depth covers Last and the preparation of random access, which can run without FInLoad.
bool TDLSQLDataSet::IsReading() const
{
    return FLoadDepth > 0 || FInLoad;
}

sqlite3_stmt *TDLSQLDataSet::CursorStatement() const
{
    return FPager ? FPager->StatementHandle() : nullptr;
}

// ---- free functions

bool FieldHasRowKey(const System::TField *Field)
{
    // False also for a field of another kind of dataset, which has no row keys this code knows of.
    if (!Field)
        return false;
    const auto *dataSet = qobject_cast<const TDLSQLDataSet *>(Field->DataSet());
    return dataSet && !dataSet->OriginKeyFieldNames().isEmpty();
}

// Lets a clause be appended to a statement: " select 1;; " becomes "select 1".
QString StripTrailingSemicolons(const QString &SQL)
{
    QString result = SQL.trimmed();
    while (result.endsWith(u';'))
        result.chop(1);
    return result;
}

// Decides whether an order clause is nothing but the key column, so that the keyset can supply the
// order. With the key id, the clause order by "ID" desc is cut to the quoted name, loses its
// quotes and matches, giving true and Descending set. An expression such as lower(id) does not
// match and stays part of the SQL.
bool IsOrderByKeyColumn(const QString &Clause, const QString &Key, bool &Descending)
{
    Descending = false;
    const QString clause = Clause.trimmed();
    // The text compared is 9 characters long, including the one space behind "by"; other spacing
    // is refused, and the clause is then sorted by SQL.
    if (clause.left(9).compare(QLatin1String("order by "), Qt::CaseInsensitive) != 0)
        return false;
    QString rest = clause.mid(9).trimmed();
    // A comma is taken as a second column. A name that contains one is refused too, which costs
    // the keyset order but not the sorting.
    if (rest.contains(u','))
        return false;
    bool descending = false;
    if (rest.endsWith(QLatin1String(" desc"), Qt::CaseInsensitive)) {
        rest.chop(5);
        descending = true;
    } else if (rest.endsWith(QLatin1String(" asc"), Qt::CaseInsensitive)) {
        rest.chop(4);
    }
    rest = Data::DequoteIdentifier(rest.trimmed());
    if (rest.isEmpty() || rest.compare(Key, Qt::CaseInsensitive) != 0)
        return false;
    // Set only on a match; a refused clause leaves false behind, even when it ended in desc.
    Descending = descending;
    return true;
}

} // namespace Jorv::SQLite3
