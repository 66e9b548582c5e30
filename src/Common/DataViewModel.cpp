#include "Common/DataViewModel.h"

#include "Common/BaseSettingsIntf.h"
#include "Common/ColumnsCache.h"
#include "Common/DbCacheSettingsIntf.h"
#include "Controls/DBGrid.h"
#include "Controls/MessageDlg.h"
#include "Data/DbCommon/BaseMetadata.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/DataTypesStorage.h"
#include "Data/SQLite3/KeysetPager.h"
#include "Data/SQLite3/MetadataModel.h"
#include "System/Logging.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"
#include "UI/FormPlacement.h"

#include <QApplication>
#include <QLocale>
#include <QWidget>

#include <exception>

namespace Stelvane {

// The page never edits through itself: the grid and the navigator post to the dataset,
// and the page only sees the connection's counters move. Every 100 ms (and whenever the
// open-database list reports a change) it compares them with what it saw last; when
// they moved it schedules one refresh pass, which either reopens the table (schema,
// type mappings, record numbers) or refreshes it in place, and then finds the row that
// was current again. Passes never overlap: one that finds another running, or the
// dataset still reading, tries again 50 ms later.

using Jorv::System::TField;
using Jorv::System::Variant;
using Jorv::SQLite3::TDLSQLiteDatabase;

namespace {

constexpr quint32 DataViewRetryDelayMs = 50;
// A reload looks for the row that was current among this many rows.
constexpr int DataViewLocateLimit = 5000;

TStelvaneDataViewModel::TMainWindowActiveTest &DataViewActiveTest()
{
    static TStelvaneDataViewModel::TMainWindowActiveTest test;
    return test;
}

bool DataViewAutoRefresh()
{
    try {
        return StelvaneBaseSettings()->AutoRefreshData();
    } catch (const std::exception &) {
        return false; // No settings served: nothing reloads by itself.
    }
}

TStelvaneDataViewModel::TErrorPresenter &DataViewErrorPresenter()
{
    static TStelvaneDataViewModel::TErrorPresenter presenter;
    return presenter;
}

TColumnsCache *DataViewColumnsCache()
{
    try {
        return &StelvaneDbCacheSettings()->ColumnsCache();
    } catch (const std::exception &) {
        return nullptr;
    }
}

bool DataViewReadsInt64(const QString &text, qint64 &value)
{
    bool ok = false;
    value = text.trimmed().toLongLong(&ok);
    return ok;
}

} // namespace

TStelvaneDataViewModel::TStelvaneDataViewModel()
    : FDataSet(new Jorv::SQLite3::TDLTable(this))
    , FNumTimeType(int(Jorv::SQLite3::ntJulianDay))
    , FAsync(Jorv::System::NewAsync())
{
    // Keyset paging lets the scrollbar reach any row of a big table; the refresh after
    // post keeps the keyset following a row inserted in the middle of the table.
    FDataSet->SetKeysetPaging(true);
    FDataSet->SetRefreshAfterPost(true);
    // Without the primary key's ORDER BY the table comes in its stored order, and the
    // grid's header sorting can hand the statement an order of its own.
    FDataSet->SetDefaultIndex(false);
    FDataSet->SetCacheBlobs(false);
    SetTitle(tr("Data"));
    // A change held back by an edit, a cell editor, another active window or the
    // setting is looked at again when one of those ends, so nothing polls while idle.
    FDataSet->SetAfterPost(Jorv::System::TDataSetNotifyEvent(this, &TStelvaneDataViewModel::EditEnded));
    FDataSet->SetAfterCancel(Jorv::System::TDataSetNotifyEvent(this, &TStelvaneDataViewModel::EditEnded));
    if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance()))
        connect(application, &QApplication::focusChanged, this, [this] { LookAgainIfHeldBack(); });
}

TStelvaneDataViewModel::~TStelvaneDataViewModel()
{
    // The scheduler must not call into a half-destroyed page.
    FAsync->StopAllTasks();
    FAsync.reset();
    delete FDataSet;
}

void TStelvaneDataViewModel::SetMainWindowActiveTest(TMainWindowActiveTest test)
{
    DataViewActiveTest() = std::move(test);
}

void TStelvaneDataViewModel::SetErrorPresenter(TErrorPresenter presenter)
{
    DataViewErrorPresenter() = std::move(presenter);
}

// Said once for each object and error: the page tries again at every change of the
// database, and would otherwise say the same each time.
void TStelvaneDataViewModel::ReportOpenFailure(const QString &message)
{
    const QString table = FDataSet->TableName();
    const QString said = table + u'\n' + message;
    if (said == FReportedFailure)
        return;
    FReportedFailure = said;
    const qsizetype blank = message.indexOf(QStringLiteral("\r\n\r\n"));
    Jorv::System::TLogging::Log(QStringLiteral("The data page could not open %1: %2")
                                    .arg(table, blank < 0 ? message : message.left(blank)));
    // After the refresh pass, which has the grid's controls disabled until it ends.
    QMetaObject::invokeMethod(
        this,
        [message] {
            if (const TErrorPresenter &presenter = DataViewErrorPresenter())
                presenter(message);
            else
                Jorv::Controls::JorvMessageDlg(message, Jorv::Controls::mtError, {Jorv::Controls::mbOK}, 0);
        },
        Qt::QueuedConnection);
}

bool TStelvaneDataViewModel::MainWindowActive()
{
    if (const TMainWindowActiveTest &test = DataViewActiveTest())
        return test();
    const QWidget *main = Jorv::UI::ApplicationMainForm();
    return main && main->isActiveWindow();
}

bool TStelvaneDataViewModel::PassMayRun()
{
    if (const TMainWindowActiveTest &test = DataViewActiveTest())
        return test();
    return MainWindowActive() || (!QApplication::activeWindow() && !QApplication::activeModalWidget());
}

bool TStelvaneDataViewModel::DataSetBrowsing() const
{
    return FDataSet->Active() && FDataSet->State() == Jorv::System::dsBrowse;
}

// ---- properties

void TStelvaneDataViewModel::SetCurrentObject(QObject *value)
{
    if (FCurrentObject == value)
        return;
    FCurrentObject = value;
    OpenCurrentObject();
    if (FDataSet->Database())
        TakeSnapshots();
    NotifyPropertyChanged(QStringLiteral("CurrentObject"));
}

void TStelvaneDataViewModel::TakeSnapshots()
{
    TDLSQLiteDatabase *db = FDataSet->Database();
    FollowConnection(db);
    FLastSchemaVersion = db->SchemaVersion();
    FLastDataVersion = db->DataVersion();
    FLastChanges = db->TotalChanges();
}

void TStelvaneDataViewModel::DisplayOptionChanged(const QString &name)
{
    if (DataSetBrowsing())
        ScheduleRefresh();
    NotifyPropertyChanged(name);
}

void TStelvaneDataViewModel::SetShowImages(bool value)
{
    if (FShowImages == value)
        return;
    FShowImages = value;
    FDataSet->SetCacheBlobs(value);
    DisplayOptionChanged(QStringLiteral("ShowImages"));
}

void TStelvaneDataViewModel::SetNumTimeType(int value)
{
    if (FNumTimeType == value)
        return;
    FNumTimeType = value;
    DisplayOptionChanged(QStringLiteral("NumTimeType"));
}

void TStelvaneDataViewModel::SetBooleanValues(const QString &value)
{
    if (FBooleanValues == value)
        return;
    FBooleanValues = value;
    DisplayOptionChanged(QStringLiteral("BooleanValues"));
}

void TStelvaneDataViewModel::SetMaxBlobSize(int value)
{
    if (FMaxBlobSize == value)
        return;
    FMaxBlobSize = value;
    DisplayOptionChanged(QStringLiteral("MaxBlobSize"));
}

void TStelvaneDataViewModel::SetShowRecordNumbers(bool value)
{
    if (FShowRecordNumbers == value)
        return;
    FShowRecordNumbers = value;
    FShowRecordNumbersChanged = true;
    DisplayOptionChanged(QStringLiteral("ShowRecordNumbers"));
}

// ---- bound methods

void TStelvaneDataViewModel::MetadataChange(QObject *sender)
{
    if (!DataViewAutoRefresh() || FRefreshPending || !FDataSet->Active())
        return;
    auto *metadata = qobject_cast<Jorv::SQLite3::TDLSQLiteMetadata *>(sender);
    if (!metadata || metadata->Database() != FDataSet->Database())
        return;
    if (FDataSet->State() != Jorv::System::dsBrowse)
        return;
    CheckForChanges();
}

void TStelvaneDataViewModel::TypeMappingsChanged(QObject *)
{
    if (!DataSetBrowsing())
        return;
    FTypeMappingsChanged = true;
    ScheduleRefresh();
}

void TStelvaneDataViewModel::Refresh(QObject *)
{
    DoRefresh();
}

void TStelvaneDataViewModel::LocateAfterLoad(const QStringList &keyFields, const QStringList &keyValues)
{
    FPendingKeyFields = keyFields;
    FPendingKeyValues = keyValues;
    if (!FRefreshPending && !FRefreshing && FDataSet->Active())
        ApplyPendingLocate();
}

// ---- opening

void TStelvaneDataViewModel::OpenCurrentObject()
{
    if (!FCurrentObject) {
        FShownItemGone = false;
        FDataSet->Close();
        return;
    }
    auto *item = qobject_cast<Jorv::DbCommon::TMetadataBaseItem *>(FCurrentObject.data());
    if (!item)
        return; // A schema model (a folder of the tree): the page keeps what it shows.
    auto *metadata = qobject_cast<Jorv::SQLite3::TDLSQLiteMetadata *>(item->Owner());
    disconnect(FShownItemGoneConnection);
    FShownItemGone = false;
    FShownItemGoneConnection = connect(item, &QObject::destroyed, this, &TStelvaneDataViewModel::ShownItemGone);
    FDataSet->Close();
    FDataSet->SetDatabase(metadata ? metadata->Database() : nullptr);
    QString schema;
    QString name;
    Jorv::Data::SplitQualifiedName(item->Name(), schema, name);
    // The split gives raw names, which may look quoted themselves.
    FDataSet->SetTableName(Jorv::Data::QuoteRawQualifiedName(schema, name));
    FDataSet->SetFilterText(QString());
    FDataSet->SetFiltered(false);
    ScheduleRefresh();
}

void TStelvaneDataViewModel::ShownItemGone()
{
    FShownItemGone = true;
    if (FAsync)
        FAsync->DoLater(Jorv::System::TThreadMethod(this, &TStelvaneDataViewModel::CloseIfShownItemGone),
                        Jorv::System::toIfNotQueued, nullptr);
}

void TStelvaneDataViewModel::CloseIfShownItemGone()
{
    if (!FShownItemGone)
        return;
    FShownItemGone = false;
    FDataSet->Close();
}

void TStelvaneDataViewModel::OpenWithColumns()
{
    TDLSQLiteDatabase *db = FDataSet->Database();
    if (!db)
        return;
    TColumnsCache *cache = DataViewColumnsCache();
    const QString alias = db->AliasName();
    const QString table = FDataSet->TableName();
    QStringList columns;
    bool remembered = false;
    if (cache) {
        if (const TColumnsCacheItem *item = cache->Find(alias, table)) {
            columns = item->Columns();
            remembered = !columns.isEmpty();
        }
    }
    const QString keyNames = db->GetKeyFieldNames(table);
    try {
        Jorv::Controls::CreateDataSetFields(FDataSet, remembered ? &columns : nullptr, keyNames,
                                            FShowRecordNumbers);
        // The field builder quietly drops an order that names a column the table no
        // longer has; such a list is as unusable as one that fails to open.
        if (remembered)
            for (const QString &column : std::as_const(columns))
                if (!FDataSet->FindField(column))
                    throw Jorv::System::Exception(QStringLiteral("The remembered columns no longer fit the table."));
    } catch (const std::exception &) {
        if (!remembered)
            throw;
        if (cache)
            cache->SetColumns(alias, table, nullptr);
        Jorv::Controls::CreateDataSetFields(FDataSet, nullptr, QString(), FShowRecordNumbers);
    }
}

// ---- scheduling and change detection

void TStelvaneDataViewModel::ScheduleRefresh()
{
    FRefreshPending = true;
    // Queued on this thread itself rather than through the scheduler's thread: the pass
    // then runs before the repaint that the click on a table asked for, and the rows
    // come in the click's first frame, not in a second one after an empty grid.
    if (FPassQueued)
        return;
    FPassQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FPassQueued = false;
            try {
                DoRefresh();
            } catch (...) {
                // As a scheduled task's: the pass reports what it can itself.
            }
        },
        Qt::QueuedConnection);
}

void TStelvaneDataViewModel::ScheduleRefreshRetry()
{
    FRefreshPending = true;
    if (FAsync)
        FAsync->DoAfter(Jorv::System::TThreadMethod(this, &TStelvaneDataViewModel::DoRefresh),
                        DataViewRetryDelayMs, Jorv::System::toIfNotQueued, nullptr);
}

void TStelvaneDataViewModel::CheckForChanges()
{
    // A pending pass takes its snapshots when it runs; a closed page reads afresh when
    // it opens.
    if (FRefreshPending || !FDataSet->Active())
        return;
    TDLSQLiteDatabase *db = FDataSet->Database();
    if (!db)
        return;
    const bool moved = db->SchemaVersion() != FLastSchemaVersion || db->DataVersion() != FLastDataVersion
                       || db->TotalChanges() != FLastChanges;
    FChangeHeldBack = moved
                      && (!MainWindowActive() || !DataViewAutoRefresh() || !DataSetBrowsing()
                          || Jorv::Controls::IsGridCellEditorActive());
    if (moved && !FChangeHeldBack)
        ScheduleRefresh();
}

void TStelvaneDataViewModel::FollowConnection(TDLSQLiteDatabase *db)
{
    if (db == FFollowedConnection)
        return;
    disconnect(FChangesNotedConnection);
    FFollowedConnection = db;
    // Queued: the change is noted inside the statement that made it, which must end
    // before the page reads again.
    if (db)
        FChangesNotedConnection = connect(db, &TDLSQLiteDatabase::ChangesNoted, this,
                                          &TStelvaneDataViewModel::CheckForChanges, Qt::QueuedConnection);
}

void TStelvaneDataViewModel::EditEnded(Jorv::System::TDataSet *)
{
    LookAgainIfHeldBack();
}

void TStelvaneDataViewModel::LookAgainIfHeldBack()
{
    if (!FChangeHeldBack)
        return;
    FChangeHeldBack = false;
    QMetaObject::invokeMethod(this, &TStelvaneDataViewModel::CheckForChanges, Qt::QueuedConnection);
}

// ---- the refresh pass

void TStelvaneDataViewModel::DoRefresh()
{
    if (!PassMayRun()) {
        // Asked for while another window or a dialog is active (a key prompt at
        // start-up, the Options form): the pass waits for it rather than being lost,
        // which would leave the page without rows until the next change of the
        // database. A main window that is merely not active (no window manager gave it
        // the focus after the dialog closed) does not hold it back.
        ScheduleRefreshRetry();
        return;
    }
    TDLSQLiteDatabase *db = FDataSet->Database();
    if (!db)
        return;
    FollowConnection(db);
    if (FDataSet->Reading() || FRefreshing) {
        ScheduleRefreshRetry();
        return;
    }
    FRefreshPending = false;

    QString keyNames;
    QList<Variant> keyValues;
    try {
        keyNames = db->GetKeyFieldNames(FDataSet->TableName());
        if (!keyNames.isEmpty() && FDataSet->Active() && !FDataSet->IsEmpty()) {
            QList<TField *> keyFields;
            FDataSet->GetFieldList(keyFields, keyNames);
            for (TField *field : std::as_const(keyFields))
                keyValues.append(field->Value());
        }
    } catch (const std::exception &) {
        // The row is then not looked for again.
        keyValues.clear();
    }
    const int recNo = FDataSet->Active() ? FDataSet->RecNo() : -1;
    const bool allRead = FDataSet->Active() && FDataSet->ValidRecordCount();
    const QString schemaVersion = db->SchemaVersion();
    const QString dataVersion = db->DataVersion();
    const qint64 changes = db->TotalChanges();

    FRefreshing = true;
    if (FOnBeforeRefresh.IsAssigned())
        FOnBeforeRefresh(this);
    FDataSet->DisableControls();
    try {
        if (FDataSet->Active()) {
            // The grid's sort order lasts one open; it is kept for this one.
            FDataSet->SetKeepOrderClause(true);
            if (schemaVersion != FLastSchemaVersion || FTypeMappingsChanged || FShowRecordNumbersChanged) {
                // The field builder opens and closes more than once, and each close
                // past the first open drops the order; it is given back once the
                // fields stand.
                const QString order = FDataSet->OrderClause();
                FDataSet->Close();
                // The connection may still hold what it learned of the old schema's
                // selects; another process's change is not seen there until asked.
                db->SelectAnalysesStillHold();
                OpenWithColumns();
                if (!order.isEmpty() && FDataSet->Active())
                    FDataSet->SetOrderClause(order);
                FDataSet->RestoreCursor(keyNames, keyValues, recNo, allRead);
            } else {
                if (!FLastDataVersion.isEmpty() && dataVersion != FLastDataVersion)
                    FDataSet->RowsMayHaveMoved();
                FDataSet->Refresh();
                if (!keyNames.isEmpty() && !keyValues.isEmpty())
                    FDataSet->LocateWithin(keyNames, Variant::ArrayOf(keyValues), {}, DataViewLocateLimit);
            }
        } else {
            OpenWithColumns();
        }
        ApplyPendingLocate();
        FReportedFailure.clear();
    } catch (...) {
        // A table that can no longer be read shows no rows, and says why once rather
        // than at every change of the database.
        ReportOpenFailure(Jorv::System::ExceptionMessage(std::current_exception()));
        try {
            FDataSet->Close();
        } catch (...) {
        }
    }
    FRefreshing = false;
    if (FOnAfterRefresh.IsAssigned())
        FOnAfterRefresh(this);
    FLastSchemaVersion = schemaVersion;
    FLastDataVersion = dataVersion;
    FLastChanges = changes;
    FTypeMappingsChanged = false;
    FShowRecordNumbersChanged = false;
    FDataSet->EnableControls();
}

// ---- locating a row after load

void TStelvaneDataViewModel::ApplyPendingLocate()
{
    if (FPendingKeyFields.isEmpty())
        return;
    const QStringList fields = FPendingKeyFields;
    const QStringList values = FPendingKeyValues;
    FPendingKeyFields.clear();
    FPendingKeyValues.clear();
    if (!FDataSet->Active() || fields.size() != values.size())
        return;
    QList<TField *> keyFields;
    for (const QString &name : fields) {
        TField *field = FDataSet->FindField(name);
        if (!field)
            return;
        keyFields.append(field);
    }
    const QString joined = fields.join(u';');

    qint64 key = 0;
    if (fields.size() == 1 && DataViewReadsInt64(values.first(), key) && FDataSet->EnsureRandomAccess()) {
        if (auto *pager = dynamic_cast<Jorv::SQLite3::TKeysetCursorPager *>(FDataSet->Pager())) {
            qint64 row = -1;
            if (pager->RowOfKey(key, row) && row >= 0) {
                FDataSet->SetRecNo(int(row + 1));
                TField *field = keyFields.first();
                if (!field->IsNull() && field->AsLargeInt() == key)
                    return;
            }
        }
    }

    if (keyFields.size() == 1) {
        FDataSet->Locate(joined, KeyTextToVariant(keyFields.first(), values.first()), {});
        return;
    }
    QList<Variant> keys;
    for (qsizetype i = 0; i < keyFields.size(); ++i)
        keys.append(KeyTextToVariant(keyFields[i], values[i]));
    FDataSet->Locate(joined, Variant::ArrayOf(keys), {});
}

Variant TStelvaneDataViewModel::KeyTextToVariant(const TField *field, const QString &text)
{
    using namespace Jorv::System;
    switch (field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
    case ftLongWord:
    case ftShortint:
    case ftByte:
    case ftWord:
    case ftAutoInc: {
        qint64 value = 0;
        if (DataViewReadsInt64(text, value))
            return Variant(value);
        break;
    }
    case ftFloat:
    case ftSingle:
    case ftExtended:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: {
        bool ok = false;
        const double value = QLocale::c().toDouble(text.trimmed(), &ok);
        if (ok)
            return Variant(value);
        break;
    }
    default:
        break;
    }
    return Variant(text);
}

} // namespace Stelvane
