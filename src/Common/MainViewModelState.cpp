// What a change of the main view model's state does beyond announcing it: the
// process-wide flags of SQL generation, data types and the table editor, the queued
// action update, the status texts, the SQLite library switch and the type mappings.

#include "Common/MainViewModel.h"

#include "Common/ConnectionCloseQuery.h"
#include "Common/DatabaseCommands.h"
#include "Common/DesignViewModel.h"
#include "Common/Settings.h"
#include "Common/SQLViewModel.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/DataTypesStorage.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/EditorTable.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "Data/SQLite3/MetadataTables.h"
#include "Data/SQLite3/SQLClasses.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/DataLink.h"
#include "System/Rtti.h"
#include "System/ValidObject.h"
#include "UI/Actions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace Stelvane {

namespace {

// Looks the text up in the context "Stelvane". Where no translation is installed, Qt hands back
// the source text, so callers can pass the result on without a test.
QString StateText(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

// Follows the current dataset without taking any of its own events: the pages keep
// theirs.
class TMainDataSetWatch : public Jorv::System::TDataLink
{
public:
    // The link listens through a data source of its own. Only that source is pointed at a dataset,
    // so the sources of the pages are not touched.
    explicit TMainDataSetWatch(std::function<void()> changed)
        : FChanged(std::move(changed))
        , FSource(new Jorv::System::TDataSource(this))
    {
        // Attached once for the life of the link; later changes of dataset go through Watch and
        // leave this connection alone.
        SetDataSource(FSource);
    }
    // Exchanges the dataset behind the private source, so one dataset at a time is followed.
    void Watch(Jorv::System::TDataSet *dataSet) { FSource->SetDataSet(dataSet); }

protected:
    // All four events end in the same callback, which is not told what happened or how far a
    // scroll went. The receiver has to read the present state itself.
    void ActiveChanged() override { FChanged(); }
    void EditingChanged() override { FChanged(); }
    void DataSetChanged() override { FChanged(); }
    void DataSetScrolled(int) override { FChanged(); }

private:
    std::function<void()> FChanged;
    Jorv::System::TDataSource *FSource; // Owned, as a child.
};

// The properties whose change only needs the action states brought up to date.
const QSet<QString> &ActionStateProperties()
{
    // Built on the first call and shared from then on. The names are compared exactly, case
    // included, with those that StateChanged receives.
    static const QSet<QString> names{
        QStringLiteral("CurrentGrid"),     QStringLiteral("CurrentField"),  QStringLiteral("IsGridEditing"),
        QStringLiteral("CurrentExtension"), QStringLiteral("SQL"),          QStringLiteral("SelectedSQL"),
        QStringLiteral("CurrentSQLLine"),  QStringLiteral("ActiveControl"), QStringLiteral("Selection")};
    return names;
}

} // namespace

// The process-wide flags come first, then at most one branch of the chain runs. "SQL", for
// instance, matches no flag and ends in the set lookup, which queues an action update;
// "MaxBlobSize" sets its flag and matches no branch.
void TStelvaneMainViewModel::StateChanged(const QString &propertyName)
{
    ApplyProcessWideState(propertyName);
    if (propertyName == QLatin1String("DesignModified")) {
        SetQueryStatus(DesignModified() ? StateText("Modified - click apply to save changes.") : StateText("Ready"));
        ScheduleActionUpdate();
    } else if (propertyName == QLatin1String("CellSelect")) {
        // The caption names the mode a click leads to, not the one in force: with CellSelect on it
        // offers the row mode.
        SetActionCaption("acToggleCellSelect", CellSelect() ? StateText("Switch to Row Select Mode")
                                                            : StateText("Switch to Cell Select Mode"));
    } else if (propertyName == QLatin1String("SortDatabases")) {
        // Sorting happens only when the option is switched on. Switching it off leaves the list in
        // the order it has.
        if (SortDatabases() && FMetadataList)
            FMetadataList->AlphaSort();
    } else if (propertyName == QLatin1String("CurrentDataSet")) {
        // The watch has to move to the new dataset, or later scrolling and editing there would go
        // unnoticed. The status is queued as well, since the exchange itself already makes the old
        // record number stale.
        WatchCurrentDataSet();
        ScheduleActionUpdate();
        QueueRecordNumberStatus();
    } else if (propertyName == QLatin1String("LastPopupTab")) {
        // Runs at once, unlike the other branches, so the action states are up to date when this
        // call returns.
        UpdateActions();
    } else if (ActionStateProperties().contains(propertyName)) {
        ScheduleActionUpdate();
    }
}

// An empty name applies every setting, a property name just its own. "TimeType" writes one storage
// field and leaves designScript false; "QuoteChars" sets the quoting and also asks for a new
// design script.
void TStelvaneMainViewModel::ApplyProcessWideState(const QString &name)
{
    bool designScript = false;
    if (name.isEmpty() || name == QLatin1String("QuoteChars")) {
        // The view model and the data layer each have their own enumeration with equal names,
        // hence the explicit mapping. Any value other than brackets becomes double quotes.
        Jorv::Data::SetIdentifierQuoteChars(QuoteChars() == qcBrackets ? Jorv::Data::qcBrackets
                                                                       : Jorv::Data::qcDoubleQuotes);
        designScript = true;
    }
    if (name.isEmpty() || name == QLatin1String("Capitalization")) {
        // 1 stands for lower case, 0 for every other capitalization. Keywords and function names
        // get the same value.
        const quint8 lower = Capitalization() == cpLowerCase ? 1 : 0;
        Jorv::SQLite3::KeywordCase = lower;
        Jorv::SQLite3::FunctionNameCase = lower;
        designScript = true;
    }
    if (name.isEmpty() || name == QLatin1String("RestoreQuotingStyle")) {
        Jorv::Data::SetRestoreQuotingStyle(RestoreQuotingStyle());
        designScript = true;
    }
    if (name.isEmpty() || name == QLatin1String("TableRestructureMode")) {
        // A yes or no flag for the data layer: trmRebuild gives true, any other mode false.
        Jorv::SQLite3::SetAlwaysRebuildTables(TableRestructureMode() == trmRebuild);
        designScript = true;
    }
    // A reference to the shared record, so each assignment below takes effect for the whole
    // process without a step that writes it back.
    Jorv::SQLite3::TSQLiteStorageSettings &storage = Jorv::SQLite3::SQLiteStorageSettings();
    if (name.isEmpty() || name == QLatin1String("TimeType"))
        storage.TimeType = TimeType();
    if (name.isEmpty() || name == QLatin1String("NumTimeType"))
        storage.NumTimeType = NumTimeType();
    if (name.isEmpty() || name == QLatin1String("GuidType"))
        storage.GuidType = GuidType();
    if (name.isEmpty() || name == QLatin1String("BooleanTrueValues"))
        storage.BooleanTrueValues = BooleanTrueValues();
    if (name.isEmpty() || name == QLatin1String("BooleanFalseValues"))
        storage.BooleanFalseValues = BooleanFalseValues();
    if (name.isEmpty() || name == QLatin1String("MaxBlobSize"))
        Jorv::SQLite3::SetMaxBlobSize(MaxBlobSize());
    if (name.isEmpty() || name == QLatin1String("TabWidth"))
        Jorv::SQLite3::SQLTabWidth = TabWidth();
    // Refreshed once, after the flags are set, so the script is generated with the new values. The
    // apply-everything call leaves it out; RefreshDesignScript could otherwise add a design page
    // merely because the settings were loaded.
    if (designScript && !name.isEmpty())
        RefreshDesignScript();
}

// --- The selected page --------------------------------------------------------------------

void TStelvaneMainViewModel::SetSelectedViewModel(Jorv::UI::TViewModel *value)
{
    // The page list holds the selection; this is its echo, announced for the bindings.
    auto *sql = qobject_cast<TStelvaneSQLViewModel *>(value);
    // For a page of another kind, or none, the cast gives null and the three texts are emptied.
    // Otherwise the SQL of the page left behind would still count as current.
    SetSQL(sql ? sql->SQL() : QString());
    SetSelectedSQL(sql ? sql->SelectedSQL() : QString());
    SetCurrentSQLLine(sql ? sql->CurrentSQLLine() : QString());
    FSaveSQLShortcut = sql != nullptr;
    // Announced after the texts and the shortcut flag are set, so a listener that reads them finds
    // those of the new page.
    NotifyPropertyChanged(QStringLiteral("SelectedViewModel"));
    ScheduleActionUpdate();
}

// --- Action update and status texts ---------------------------------------------------------

void TStelvaneMainViewModel::ScheduleActionUpdate()
{
    // While a request is pending, further ones are dropped: ten property changes in a row lead to
    // one UpdateActions. Without the queue object nothing is scheduled and the flag stays clear.
    if (FAsyncEnableActionsPending || !FAsync)
        return;
    FAsyncEnableActionsPending = true;
    FAsync->DoLater(Jorv::System::TThreadMethod(this, &TStelvaneMainViewModel::UpdateActions),
                    Jorv::System::toIfNotQueued, nullptr);
}

// Drops the current metadata when its connection is missing or no longer a live object. The
// metadata is itself asked for the connection, so it must still exist when this is called.
void TStelvaneMainViewModel::EnsureValidMetadata()
{
    Jorv::SQLite3::TDLSQLiteMetadata *metadata = CurrentMetadata();
    if (!metadata)
        return;
    Jorv::SQLite3::TDLSQLiteDatabase *connection = metadata->Database();
    if (!connection || !Jorv::System::IsValidObject(connection, QStringLiteral("TStelvaneMainViewModel"),
                                                    QStringLiteral("EnsureValidMetadata")))
        SetCurrentMetadata(nullptr);
}

void TStelvaneMainViewModel::TreePopupMenuPopup(QObject *)
{
    // The flag is set before UpdateActions so that the update already counts the menu as open.
    // Opening updates within this call; closing only queues the update.
    FTreePopupMenuVisible = true;
    UpdateActions();
}

void TStelvaneMainViewModel::TreePopupMenuCloseUp(QObject *)
{
    FTreePopupMenuVisible = false;
    ScheduleActionUpdate();
}

// The item text is queued for the next turn, the database texts follow after a delay of 100.
// toIfNotQueued is passed so that repeated calls do not pile up.
void TStelvaneMainViewModel::QueueStatusTexts()
{
    if (!FAsync)
        return;
    // The delayed procedure can run after the view model is gone. The guarded pointer is null by
    // then and the procedure does nothing.
    QPointer<TStelvaneMainViewModel> self(this);
    FAsync->DoLater(Jorv::System::TThreadMethod(this, &TStelvaneMainViewModel::UpdateItemStatusText),
                    Jorv::System::toIfNotQueued, nullptr);
    FAsync->DoAfter(Jorv::System::TThreadProcedure([self] {
                        if (self)
                            self->UpdateDatabaseStatusTexts();
                    }),
                    100, Jorv::System::toIfNotQueued, nullptr);
}

// A table named orders gives "Table: orders". An object that is neither table, view nor virtual
// table leaves the kind empty, and the description is cleared instead of keeping the last item's
// text.
void TStelvaneMainViewModel::UpdateItemStatusText()
{
    QObject *object = CurrentObject();
    QString kind;
    if (qobject_cast<Jorv::SQLite3::TSQLiteTableInfo *>(object))
        kind = StateText("Table");
    else if (qobject_cast<Jorv::SQLite3::TSQLiteViewInfo *>(object))
        kind = StateText("View");
    else if (qobject_cast<Jorv::SQLite3::TSQLiteVirtualTableInfo *>(object))
        kind = StateText("Virtual Table");
    auto *item = qobject_cast<Jorv::DbCommon::TMetadataBaseItem *>(object);
    SetItemDescription(kind.isEmpty() || !item ? QString() : kind + QStringLiteral(": ") + item->Name());
}

void TStelvaneMainViewModel::WatchCurrentDataSet()
{
    // Created on first use and then kept; later calls only point it at another dataset. The
    // callback holds a guarded pointer, so an event that arrives after the view model is destroyed
    // has no effect.
    if (!FDataSetWatch) {
        QPointer<TStelvaneMainViewModel> self(this);
        FDataSetWatch = new TMainDataSetWatch([self] {
            if (self) {
                self->ScheduleActionUpdate();
                self->QueueRecordNumberStatus();
            }
        });
    }
    // The watch class is local to this file, so the member has a more general type. The cast holds
    // because the object stored above is a TMainDataSetWatch.
    static_cast<TMainDataSetWatch *>(FDataSetWatch)->Watch(CurrentDataSet());
}

void TStelvaneMainViewModel::QueueRecordNumberStatus()
{
    // The record number is read when the queue runs, not at the event, so after a run of scroll
    // events the text shows the final position.
    if (FAsync)
        FAsync->DoLater(Jorv::System::TThreadMethod(this, &TStelvaneMainViewModel::UpdateRecordNumberStatus),
                        Jorv::System::toIfNotQueued, nullptr);
}

void TStelvaneMainViewModel::UpdateRecordNumberStatus()
{
    // The text needs an open SQL dataset and results shown as a grid. In every other case it is
    // emptied, so no number from an earlier dataset remains.
    auto *dataSet = qobject_cast<Jorv::SQLite3::TDLSQLDataSet *>(CurrentDataSet());
    if (!dataSet || !dataSet->Active() || StelvaneSettings().ShowResults() != Jorv::UI::srGrid) {
        SetRecordNumberStatus(QString());
        return;
    }
    // The first arg fills %1 and the second %2: record 3 of 10 gives "Record 3 of 10". Numbered
    // markers let a translation change their order.
    SetRecordNumberStatus(StateText("Record %1 of %2").arg(dataSet->RecNo()).arg(dataSet->RecordCount()));
}

// --- The SQLite library ------------------------------------------------------------------

QString TStelvaneMainViewModel::LibraryDescription() const
{
    Jorv::SQLite3::TSQLite3Driver &driver = Jorv::SQLite3::SQLite3Driver();
    return driver.sqlite3drv_driver_present() ? driver.GetDescription() : QStringLiteral("<none>");
}

// Goes from the cheap refusals over the questions to the switch itself. Nothing is closed before
// both questions are answered, and FSwitchingLibrary turns away a second call until the first has
// ended.
void TStelvaneMainViewModel::SetSQLiteLibrary(const QString &value)
{
    if (value == FSQLiteLibrary || FSwitchingLibrary || !FMetadataList)
        return;
    // A bare file name lies in the program's folder.
    const QString path = QFileInfo(value).fileName() == value
                             ? QDir(QCoreApplication::applicationDirPath()).filePath(value)
                             : value;
    // An empty value or a path without a file is ignored without a message, and the present
    // library stays. A bare name has been looked up beside the program by now, a name with a
    // folder is taken as given.
    if (value.isEmpty() || !QFileInfo(path).isFile())
        return;
    // Another name of the library in use (a bare name, a link) changes nothing that
    // would call for closing the databases.
    Jorv::SQLite3::TSQLite3Driver &driver = Jorv::SQLite3::SQLite3Driver();
    // Canonical paths resolve links and ".." parts, so two spellings of one file compare equal.
    // Only a loaded driver has a file to compare with.
    if (driver.DriverLoaded()
        && QFileInfo(path).canonicalFilePath() == QFileInfo(driver.DLLFileName()).canonicalFilePath()) {
        FSQLiteLibrary = value;
        NotifyPropertyChanged(QStringLiteral("SQLiteLibrary"));
        return;
    }
    const QString previous = FSQLiteLibrary;
    // Set before the questions: a call that comes in while one is on screen, or while keepLibrary
    // writes the setting, returns at the top.
    FSwitchingLibrary = true;
    // The way out when the user declines: the setting gets the former name again, while
    // FSQLiteLibrary has not been changed yet.
    const auto keepLibrary = [this, &previous] {
        StelvaneBaseSettings()->SetSQLiteLibrary(previous);
        FSwitchingLibrary = false;
    };
    // The switch closes every database and opens it again (asking again for the key of
    // an encrypted file): the user says so first.
    if (FMetadataList->Count() > 0
        && FDatabaseCommands->Prompts().AskOption(
               StateText("SQLite library"),
               StateText("Switching the SQLite library closes every open database and opens it again. "
                         "Switch now?"),
               {StateText("Switch"), StateText("Keep")}, 0, 1)
               != 0) {
        keepLibrary();
        return;
    }
    // Closing every connection rolls back open transactions and drops pending edits:
    // the same questions as closing the program come first.
    TConnectionCloseQuery::TConnections connections;
    for (qsizetype i = 0; i < FMetadataList->Count(); ++i) {
        // Entries without a connection have nothing to lose and are left out of the question.
        if (Jorv::SQLite3::TDLSQLiteDatabase *database = FMetadataList->Items(i)->Database())
            connections.append(database);
    }
    if (!FDatabaseCommands->CloseQuery().CanClose(connections)) {
        keepLibrary();
        return;
    }
    FSQLiteLibrary = value;
    NotifyPropertyChanged(QStringLiteral("SQLiteLibrary"));
    QString aliasName;
    QString itemName;
    // The selection is remembered by names, since the items themselves do not outlast closing and
    // reopening.
    FMetadataList->GetCurrentItemName(aliasName, itemName);
    try {
        // The order matters. Extensions and open databases are saved while the list is still
        // filled, and the library is exchanged while no database of the list is open. Automatic
        // extensions act on connections opened after their registration, so they are registered
        // before the databases come back.
        SaveAutoExtensions();
        SaveOpenDatabases();
        FMetadataList->CloseAllDatabases();
        Jorv::SQLite3::SQLite3Driver().sqlite3drv_load_library(path);
        RegisterAutoExtensions();
        RestoreOpenDatabases();
        UpdateDriverDescription();
        ScheduleActionUpdate();
    } catch (...) {
        // A failure takes the same closing steps as success before it goes on to the caller. With
        // the flag left set, every later switch would be turned away at the top.
        FMetadataList->SelectItem(aliasName, itemName);
        FSwitchingLibrary = false;
        throw;
    }
    FMetadataList->SelectItem(aliasName, itemName);
    FSwitchingLibrary = false;
}

// --- Type mappings ---------------------------------------------------------------------------

void TStelvaneMainViewModel::SetTypeMappings(Jorv::DbCommon::TDLTypeMappingsExt *value)
{
    // The object passed in stays the caller's: its contents are copied into FTypeMappings. The
    // same object or equal contents end here, without a notification or a costly refresh.
    if (!value || value == FTypeMappings || !FTypeMappings)
        return;
    if (Jorv::System::SameObjectProperties(value, FTypeMappings))
        return;
    FTypeMappings->CopyFrom(*value);
    // Announced before the loop below, so the connections can have the new mappings when Refresh
    // reads the column types.
    NotifyPropertyChanged(QStringLiteral("TypeMappings"));
    QString aliasName;
    QString itemName;
    FMetadataList->GetCurrentItemName(aliasName, itemName);
    // The open-database list copies the mappings into every connection itself; the
    // schema models read the columns' types again.
    try {
        for (qsizetype i = 0; i < FMetadataList->Count(); ++i)
            FMetadataList->Items(i)->Refresh();
    } catch (...) {
        // The loop stops at the first database that fails, and those after it are not refreshed.
        // The selection is put back in either case.
        FMetadataList->SelectItem(aliasName, itemName);
        throw;
    }
    FMetadataList->SelectItem(aliasName, itemName);
    // The handler comes last, with the models refreshed and the selection restored. It is not
    // reached when a refresh fails.
    if (OnTypeMappingsChanged().IsAssigned())
        OnTypeMappingsChanged()(this);
}

// --- The designer ------------------------------------------------------------------------------

TStelvaneDesignViewModel *TStelvaneMainViewModel::DesignPage()
{
    // Null is returned only when there is no page list. Otherwise the first design page is
    // returned, or a new one is made, so even a caller that only wants to look can add a page.
    if (!FViewModels)
        return nullptr;
    for (qsizetype i = 0; i < FViewModels->Count(); ++i) {
        if (auto *page = qobject_cast<TStelvaneDesignViewModel *>(FViewModels->Items(i)))
            return page;
    }
    auto *page = new TStelvaneDesignViewModel;
    // Once in the list, the page is found by the loop above, so later calls do not make a second
    // one.
    FViewModels->Add(page);
    return page;
}

void TStelvaneMainViewModel::RefreshDesignScript()
{
    if (TStelvaneDesignViewModel *page = FViewModels ? DesignPage() : nullptr)
        page->RefreshChangeScript();
}

void TStelvaneMainViewModel::ReloadDesigner()
{
    TStelvaneDesignViewModel *page = DesignPage();
    // A design with unsaved changes is left alone, since loading the source again would discard
    // them.
    if (!page || page->Modified())
        return;
    QObject *object = page->SourceObject();
    // The way through null makes the second call a real change of source although the object is
    // the same one.
    page->SetSourceObject(nullptr);
    page->SetSourceObject(object);
}

} // namespace Stelvane
