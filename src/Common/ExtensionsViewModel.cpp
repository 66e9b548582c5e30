/*
 * Rebuilds the list of extensions in use and keeps two detail grids on the functions and
 * collations of the selected one. Connection and driver events go through RefreshLater to
 * RefreshExtensions, while a change of metadata or profiles refreshes at once. A refresh first
 * detaches the grids and the current entry, then refills the list, reopens the grid and selects
 * the entry of its current row. That selection drives the detail grids, which fall back to the
 * empty lists of a dummy entry when nothing is selected. The refresh ends by updating the
 * highlighter's names.
 */
#include "Common/ExtensionsViewModel.h"

#include "Binding/Action.h"
#include "Common/SQLite3/ExtensionViewModels.h"
#include "Common/Settings.h"
#include "Controls/SynHighlighterSQLite.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "Data/SQLite3/DriverHack.h"

#include <algorithm>

namespace Stelvane {

using Jorv::ObjectEditor::TDLObjectListDataSet;

namespace {

// The names the highlighter knows without a connection: SQLite's built-in functions,
// then its three collations.
const char *const builtInNames =
    "abs,acos,acosh,asin,asinh,atan,atan2,atanh,avg,ceil,ceiling,changes,char,coalesce,cos,cosh,count,"
    "cume_dist,date,datetime,degrees,dense_rank,exp,first_value,floor,format,group_concat,hex,ifnull,iif,"
    "instr,json,json_array,json_array_length,json_each,json_error_position,json_extract,json_group_array,"
    "json_group_object,json_insert,json_object,json_patch,json_quote,json_remove,json_replace,json_set,"
    "json_tree,json_type,json_valid,julianday,lag,last_insert_rowid,last_value,lead,length,likelihood,likely,"
    "ln,load_extension,log,log10,log2,lower,ltrim,max,min,mod,nth_value,ntile,nullif,octet_length,"
    "percent_rank,pi,pow,power,printf,quote,radians,random,randomblob,rank,round,row_number,rtrim,sign,sin,"
    "sinh,soundex,sqlite_compileoption_get,sqlite_compileoption_used,sqlite_offset,sqlite_source_id,"
    "sqlite_version,sqrt,strftime,substr,substring,sum,tan,tanh,time,timediff,total,total_changes,trim,"
    "trunc,typeof,unhex,unicode,unixepoch,unlikely,upper,zeroblob";

// Paired by index with connectionHandlers: event i is bound to handler i, so both lists need the
// same length and order.
const QStringList connectionEvents = {QStringLiteral("AfterConnect"), QStringLiteral("AfterDisconnect"),
                                      QStringLiteral("OnLoadExtension")};
// Handlers are bound by name, so these strings must change together with the invokable methods
// they name.
const QStringList connectionHandlers = {QStringLiteral("DatabaseAfterConnect"),
                                        QStringLiteral("DatabaseAfterDisconnect"),
                                        QStringLiteral("AutoExtensionsChanged")};

TDLObjectListDataSet *newReadOnlyDataSet(QObject *owner)
{
    auto *dataSet = new TDLObjectListDataSet(owner);
    // Names and paths as strings, which the grids show as text.
    dataSet->SetMaxStringSize(1024);
    dataSet->SetReadOnly(true);
    return dataSet;
}

void showList(TDLObjectListDataSet &dataSet, Jorv::System::TJorvObjectListBase &items)
{
    // The dataset is closed while its list is exchanged, and the column attributes are applied
    // once it is open on the new one.
    dataSet.Close();
    dataSet.SetItems(&items);
    dataSet.Open();
    Jorv::ObjectEditor::TBaseObjectDataSet::ApplyColumnAttributes(&dataSet, nullptr);
}

// Orders an owned list in place, without freeing or announcing anything.
template <typename TList, typename TItem>
void sortList(TList &list, int (*compare)(const TItem *, const TItem *))
{
    QList<TItem *> items;
    for (qsizetype i = 0; i < list.Count(); ++i)
        items.append(list.Items(i));
    // The sort works on a separate array of pointers. Being stable, it keeps items that compare
    // equal in their earlier order.
    std::stable_sort(items.begin(), items.end(),
                     [compare](const TItem *a, const TItem *b) { return compare(a, b) < 0; });
    // Ownership is off while the slots are overwritten. For a list [b, a], writing a into slot 0
    // replaces b, which an owning list could free although it is still to be written into slot 1.
    // The former setting is put back afterwards.
    const bool owns = list.OwnsObjects();
    list.SetOwnsObjects(false);
    for (qsizetype i = 0; i < items.size(); ++i)
        list.SetItem(i, items[i]);
    list.SetOwnsObjects(owns);
}

} // namespace

TStelvaneExtensionsViewModel::TStelvaneExtensionsViewModel()
    : FExtensions(std::make_unique<TExtensionList>())
    , FExtensionsDataSet(newReadOnlyDataSet(this))
    , FFunctionsDataSet(newReadOnlyDataSet(this))
    , FCollationsDataSet(newReadOnlyDataSet(this))
    , FDummyExtension(std::make_unique<TSQLiteExtensionInfo>(QString(), QString(), false, false))
    , FAsync(Jorv::System::NewAsync())
{
    RegisterExtensionViewModels();
    SetTitle(tr("Extensions"));
    showList(*FExtensionsDataSet, *FExtensions);
    // The driver has one handler for this event, not a bindable property.
    Jorv::SQLite3::SQLite3Driver().SetOnAutoExtensionsChanged(
        Jorv::SQLite3::TDriverNotifyEvent(this, &TStelvaneExtensionsViewModel::DriverAutoExtensionsChanged));
    // No extension is current yet, so these two calls open the detail grids on the dummy entry's
    // lists.
    ShowFunctions();
    ShowCollations();
    // The automatic extensions are listed before any database is current.
    RefreshLater();
}

TStelvaneExtensionsViewModel::~TStelvaneExtensionsViewModel()
{
    // Set first, so that an event arriving during the teardown neither queues nor runs a refresh.
    // The connection is then unbound directly, because SetMetadata would also refresh and notify.
    FDestroying = true;
    FAsync.reset();
    BindConnection(false);
    if (Jorv::SQLite3::SQLite3DriverList().HasDriver()) {
        // The driver holds a single handler, and another object may have put its own there since.
        // It is cleared only if it is still this object's.
        Jorv::SQLite3::TSQLite3Driver &driver = Jorv::SQLite3::SQLite3Driver();
        if (driver.OnAutoExtensionsChanged()
            == Jorv::SQLite3::TDriverNotifyEvent(this, &TStelvaneExtensionsViewModel::DriverAutoExtensionsChanged))
            driver.SetOnAutoExtensionsChanged({});
    }
    // No dataset outlives the list it shows.
    FExtensionsDataSet->SetAfterScroll({});
    // Deleted by hand, since an owner frees what it owns only after this class's members, and so
    // the lists, are gone.
    delete FExtensionsDataSet;
    delete FFunctionsDataSet;
    delete FCollationsDataSet;
    FCurrentExtension = nullptr;
    FExtensions.reset();
    FDummyExtension.reset();
}

// Null when there is no metadata, when the metadata object has been destroyed, or when its
// database is of another class.
Jorv::SQLite3::TDLSQLiteDatabaseExt *TStelvaneExtensionsViewModel::Connection() const
{
    return FMetadata ? qobject_cast<Jorv::SQLite3::TDLSQLiteDatabaseExt *>(FMetadata->Database()) : nullptr;
}

// Unbinding goes by FBoundConnection, not by Connection(), so it reaches the connection that was
// really bound even if the metadata now leads to another. If that connection has been destroyed,
// the pointer is already null and there is nothing to remove.
void TStelvaneExtensionsViewModel::BindConnection(bool bind)
{
    Jorv::Binding::TActionBinding &bindings = Jorv::Binding::ActionBinding();
    if (!bind) {
        if (FBoundConnection) {
            for (qsizetype i = 0; i < connectionEvents.size(); ++i)
                bindings.Remove(FBoundConnection, connectionEvents[i], this, connectionHandlers[i]);
        }
        FBoundConnection = nullptr;
        return;
    }
    FBoundConnection = Connection();
    if (FBoundConnection) {
        for (qsizetype i = 0; i < connectionEvents.size(); ++i)
            bindings.Add(FBoundConnection, connectionEvents[i], this, connectionHandlers[i]);
    }
}

void TStelvaneExtensionsViewModel::SetMetadata(Jorv::SQLite3::TDLSQLiteMetadata *value)
{
    if (FMetadata == value)
        return;
    // The old connection must be unbound first: binding overwrites FBoundConnection, and the old
    // handlers could then no longer be found. The notification comes last, when the list already
    // fits the new metadata.
    BindConnection(false);
    FMetadata = value;
    BindConnection(true);
    RefreshExtensions();
    NotifyPropertyChanged(QStringLiteral("Metadata"));
}

void TStelvaneExtensionsViewModel::DatabaseAfterConnect(QObject *)
{
    RefreshLater();
}

// When the bound connection closes, the metadata is dropped, which refreshes at once. Any other
// sender, or none, leads to a deferred refresh.
void TStelvaneExtensionsViewModel::DatabaseAfterDisconnect(QObject *sender)
{
    if (sender && sender == FBoundConnection)
        SetMetadata(nullptr);
    else
        RefreshLater();
}

void TStelvaneExtensionsViewModel::AutoExtensionsChanged(QObject *)
{
    RefreshLater();
}

void TStelvaneExtensionsViewModel::DriverAutoExtensionsChanged(Jorv::SQLite3::TSQLite3Driver *)
{
    RefreshLater();
}

void TStelvaneExtensionsViewModel::RefreshProfiles(QObject *)
{
    RefreshExtensions();
}

void TStelvaneExtensionsViewModel::RefreshLater()
{
    // A refresh that is already queued is not queued again. Once destruction has begun, nothing is
    // queued.
    if (FAsync && !FDestroying)
        FAsync->DoLater(Jorv::System::TThreadMethod(this, &TStelvaneExtensionsViewModel::RefreshExtensions),
                        Jorv::System::toIfNotQueued, nullptr);
}

void TStelvaneExtensionsViewModel::RefreshExtensions()
{
    if (FDestroying)
        return;
    // Neither the detail grids nor the shell may point at the entries about to go.
    FExtensionsDataSet->SetAfterScroll({});
    FExtensionsDataSet->Close();
    // Moves the detail grids to the dummy's lists before Clear frees the entries whose lists they
    // show.
    SetCurrentExtension(nullptr);
    FExtensions->Clear();
    Jorv::SQLite3::TDLSQLiteDatabaseExt *connection = Connection();
    // A connection that exists but is not open is treated like none, both for the listing and for
    // the profile flags.
    Jorv::SQLite3::TDLSQLiteDatabaseExt *connected = connection && connection->GetConnected() ? connection : nullptr;
    FExtensions->Update(connected);
    // Sets the flags before the dataset opens, so the grid's rows start out with them.
    UpdateLoadWithDatabase(connected);
    FExtensionsDataSet->SetItems(FExtensions.get());
    FExtensionsDataSet->Open();
    Jorv::ObjectEditor::TBaseObjectDataSet::ApplyColumnAttributes(FExtensionsDataSet, nullptr);
    // Attached again only now, so that opening the dataset does not select entries along the way.
    // The call below makes the selection once instead.
    FExtensionsDataSet->SetAfterScroll(
        Jorv::System::TDataSetNotifyEvent(this, &TStelvaneExtensionsViewModel::ExtensionsAfterScroll));
    UpdateCurrentExtension();
    UpdateHighlighterNames();
}

// The flag is derived afresh from the stored profiles. It is false for every entry without a
// connected database file, and false for an automatic extension even if a profile contains it.
void TStelvaneExtensionsViewModel::UpdateLoadWithDatabase(Jorv::SQLite3::TDLSQLiteDatabaseExt *connection)
{
    const QString databaseFile = connection ? connection->FileName() : QString();
    const TExtensionProfileList &profiles = StelvaneSettings().ExtensionProfiles();
    for (qsizetype i = 0; i < FExtensions->Count(); ++i) {
        TSQLiteExtensionInfo *info = FExtensions->Items(i);
        info->SetLoadWithDatabase(!databaseFile.isEmpty() && !info->Auto()
                                  && profiles.Contains(databaseFile, info->FileName(), info->EntryPoint()));
    }
}

void TStelvaneExtensionsViewModel::ExtensionsAfterScroll(Jorv::System::TDataSet *)
{
    UpdateCurrentExtension();
}

void TStelvaneExtensionsViewModel::UpdateCurrentExtension()
{
    if (!FExtensionsDataSet->Active() || FExtensionsDataSet->IsEmpty()) {
        SetCurrentExtension(nullptr);
        return;
    }
    // RecNo counts from 1 and the list from 0, so row 3 is entry 2. A RecNo of 0 gives -1, which
    // the range check turns into no selection.
    const int index = FExtensionsDataSet->RecNo() - 1;
    SetCurrentExtension(index >= 0 && index < FExtensions->Count() ? FExtensions->Items(index) : nullptr);
}

// Compares addresses only. RefreshExtensions therefore passes null before it frees the entries;
// otherwise a new entry at a freed one's address would pass as unchanged and the detail grids
// would not be updated.
void TStelvaneExtensionsViewModel::SetCurrentExtension(TSQLiteExtensionInfo *info)
{
    if (info == FCurrentExtension)
        return;
    FCurrentExtension = info;
    ShowFunctions();
    ShowCollations();
    NotifyPropertyChanged(QStringLiteral("CurrentExtension"));
}

void TStelvaneExtensionsViewModel::ShowFunctions()
{
    TSQLiteFunctionList &functions = (FCurrentExtension ? FCurrentExtension : FDummyExtension.get())->Functions();
    // With the same list already open there is nothing to do, which spares a new sort and keeps
    // the grid's position.
    if (FFunctionsDataSet->GetItems() == &functions && FFunctionsDataSet->Active())
        return;
    // Sorted before it is shown, because sortList announces nothing and an open dataset would not
    // learn of the new order.
    sortList(functions, &CompareFunctionNames);
    showList(*FFunctionsDataSet, functions);
}

void TStelvaneExtensionsViewModel::ShowCollations()
{
    TSQLiteCollationList &collations =
        (FCurrentExtension ? FCurrentExtension : FDummyExtension.get())->Collations();
    if (FCollationsDataSet->GetItems() == &collations && FCollationsDataSet->Active())
        return;
    // Collations have their own comparison; otherwise this follows ShowFunctions, including the
    // dummy's empty list when nothing is selected.
    sortList(collations, &CompareCollationNames);
    showList(*FCollationsDataSet, collations);
}

// Replaces the highlighter's whole list. An open connection supplies its own function and
// collation names; without one, the built-in names serve.
void TStelvaneExtensionsViewModel::UpdateHighlighterNames()
{
    QStringList names;
    Jorv::SQLite3::TDLSQLiteDatabaseExt *connection = Connection();
    if (connection && connection->GetConnected()) {
        QStringList functions;
        QStringList collations;
        connection->GetFunctionNames(functions);
        connection->GetCollationNames(collations);
        names = functions + collations;
    } else {
        // The added text starts with a comma so that "zeroblob" and "binary" are split into two
        // names. "rtrim" comes out twice, once as a function and once as a collation.
        names = (QString::fromLatin1(builtInNames) + QStringLiteral(",binary,nocase,rtrim")).split(u',');
    }
    Jorv::Controls::FunctionList().Assign(names);
}

} // namespace Stelvane
