#include "Common/DbPropertiesViewModel.h"

#include "Binding/Action.h"
#include "Binding/UI/Progress.h"
#include "Data/QuoteTools.h"
#include "Data/SQLite3/Database.h"
#include "System/FileTools.h"
#include "System/Platform/Exception.h"
#include "System/Platform/Fields.h"

#include <QCoreApplication>

#include <limits>

namespace Stelvane {

using Jorv::ObjectEditor::TBaseObjectDataSet;
using Jorv::ObjectEditor::TDLObjectDataSet;
using Jorv::SQLite3::TDLSQLiteDatabase;
using Jorv::SQLite3::TSQLitePragmaOption;

namespace {

// Keeps a dataset's controls quiet for the scope, also when the scope is left by an
// error.
class TDbPropertiesControlsDisabled
{
public:
    explicit TDbPropertiesControlsDisabled(Jorv::System::TDataSet &dataSet) : FDataSet(dataSet)
    {
        FDataSet.DisableControls();
    }
    ~TDbPropertiesControlsDisabled() { FDataSet.EnableControls(); }
    TDbPropertiesControlsDisabled(const TDbPropertiesControlsDisabled &) = delete;
    TDbPropertiesControlsDisabled &operator=(const TDbPropertiesControlsDisabled &) = delete;

private:
    Jorv::System::TDataSet &FDataSet;
};

// The dataset is given the address of the list, not a copy, so the list has to outlive it.
template <class T>
std::unique_ptr<TDLObjectDataSet<T>> dbPropertiesDataSetOver(Jorv::System::TJorvObjectList<T> &items,
                                                            bool readOnly)
{
    auto dataSet = std::make_unique<TDLObjectDataSet<T>>();
    // Text properties as strings, which the grids show as text; list pragmas (the
    // compile options) run long.
    dataSet->SetMaxStringSize(8192);
    dataSet->SetItems(&items);
    dataSet->SetReadOnly(readOnly);
    return dataSet;
}

void dbPropertiesProgress(const QString &message)
{
    Jorv::UI::GetProgressService()->DoProgress(message, 0, 0);
}

// The state is the connection's, but the access mode is asked for each schema, so two rows of one
// connection can differ: "Connected (read-write)" and "Connected (read-only)". A status outside
// the four cases gives an empty text.
QString dbItemStatusText(TDLSQLiteDatabase &connection, const QString &schema)
{
    switch (connection.GetStatus()) {
    case Jorv::SQLite3::dsConnected:
        return QCoreApplication::translate("Stelvane", "Connected") + QStringLiteral(" (")
               + (connection.GetDatabaseReadOnly(schema) ? QStringLiteral("read-only")
                                                         : QStringLiteral("read-write"))
               + u')';
    case Jorv::SQLite3::dsDisconnected:
        return QCoreApplication::translate("Stelvane", "Disconnected");
    case Jorv::SQLite3::dsUnavailable:
        return QCoreApplication::translate("Stelvane", "Unavailable");
    case Jorv::SQLite3::dsAccessError:
        return QCoreApplication::translate("Stelvane", "Access Error");
    }
    return {};
}

// A list pragma's items, one a line, so that each can be read.
QString formatPragmaValue(const TSQLitePragmaOption *entry, const QString &value)
{
    // A list value "A, B" becomes two lines. The entry is null for a name the connection does not
    // know, and the value then stays as it is.
    if (entry && entry->PragmaType() == Jorv::SQLite3::ptList)
        return QString(value).replace(QStringLiteral(", "), QStringLiteral("\n"));
    return value;
}

} // namespace

TStelvaneDbPropertiesViewModel::TStelvaneDbPropertiesViewModel()
    : FAsync(Jorv::System::NewAsync())
    , FExtensions(std::make_unique<DbPropertiesPage::TConnectionExtensionList>())
    , FPrompts(std::make_unique<DbPropertiesPage::TDbPropertiesPrompts>())
    , FMaintenanceDialogs(std::make_unique<DbPropertiesPage::TDbMaintenanceDialogs>())
{
    DbPropertiesPage::RegisterColumnViewModels();
    SetTitle(tr("Database"));
    FDbDataSet = dbPropertiesDataSetOver(FDbItems, false);
    FDbDataSet->SetAfterScroll(
        Jorv::System::TDataSetNotifyEvent(this, &TStelvaneDbPropertiesViewModel::DbDataSetAfterScroll));
    FFunctionsDataSet = dbPropertiesDataSetOver(FFunctionItems, true);
    FCollationsDataSet = dbPropertiesDataSetOver(FCollationItems, true);
    FModulesDataSet = dbPropertiesDataSetOver(FModuleItems, true);
    FDbPropertiesDataSet = dbPropertiesDataSetOver(FDbProperties, false);
    FLibPropertiesDataSet = dbPropertiesDataSetOver(FLibProperties, false);
    FBeforeRepair = Jorv::System::TNotifyEvent(this, &TStelvaneDbPropertiesViewModel::CloseBeforeSwap);
    FAfterRepair = Jorv::System::TNotifyEvent(this, &TStelvaneDbPropertiesViewModel::ReopenAfterSwap);
}

TStelvaneDbPropertiesViewModel::~TStelvaneDbPropertiesViewModel()
{
    // Callbacks not yet run go with the handle, before anything they would touch.
    FAsync.reset();
    // Unbinds the connection remembered at binding time, so that its events no longer reach this
    // object once it is gone.
    BindConnection(FBoundConnection, false);
    // Every dataset before the list it shows.
    FDbDataSet.reset();
    FFunctionsDataSet.reset();
    FCollationsDataSet.reset();
    FModulesDataSet.reset();
    FDbPropertiesDataSet.reset();
    FLibPropertiesDataSet.reset();
}

// Null is ignored and the prompts in place stay, so FPrompts is never null and its callers need no
// check.
void TStelvaneDbPropertiesViewModel::SetPrompts(std::unique_ptr<DbPropertiesPage::IDbPropertiesPrompts> prompts)
{
    if (prompts)
        FPrompts = std::move(prompts);
}

void TStelvaneDbPropertiesViewModel::SetExtensionList(std::unique_ptr<DbPropertiesPage::IExtensionRoutineList> extensions)
{
    if (extensions)
        FExtensions = std::move(extensions);
}

TDLSQLiteDatabase *TStelvaneDbPropertiesViewModel::Connection() const
{
    return FMetadata ? FMetadata->Database() : nullptr;
}

// Stricter than Connection(): a closed database also gives null, which makes RefreshProperties
// show empty lists and ApplyPragmas do nothing.
TDLSQLiteDatabase *TStelvaneDbPropertiesViewModel::ConnectedConnection() const
{
    TDLSQLiteDatabase *connection = Connection();
    return connection && connection->GetConnected() ? connection : nullptr;
}

// One open routine list is enough. Callers ask this before a refresh, so lists that have not been
// opened are not filled.
bool TStelvaneDbPropertiesViewModel::RoutinesShown() const
{
    return FFunctionsDataSet->Active() || FCollationsDataSet->Active() || FModulesDataSet->Active();
}

// --- Properties ------------------------------------------------------------------------

void TStelvaneDbPropertiesViewModel::SetModified(bool value)
{
    if (FModified == value)
        return;
    FModified = value;
    NotifyPropertyChanged(QStringLiteral("Modified"));
}

void TStelvaneDbPropertiesViewModel::SetCanIncrementalVacuum(bool value)
{
    if (FCanIncrementalVacuum == value)
        return;
    FCanIncrementalVacuum = value;
    NotifyPropertyChanged(QStringLiteral("CanIncrementalVacuum"));
}

void TStelvaneDbPropertiesViewModel::SetCanCheckpoint(bool value)
{
    if (FCanCheckpoint == value)
        return;
    FCanCheckpoint = value;
    NotifyPropertyChanged(QStringLiteral("CanCheckpoint"));
}

// Both events lead to the slot RoutinesChanged, and Remove has to name the same four parts as Add.
// A null connection returns before FBoundConnection is touched; in SetMetadata the field is
// already null by then, from the unbind just before.
void TStelvaneDbPropertiesViewModel::BindConnection(TDLSQLiteDatabase *connection, bool bind)
{
    if (!connection)
        return;
    Jorv::Binding::TActionBinding &bindings = Jorv::Binding::ActionBinding();
    for (const QString &event : {QStringLiteral("OnLoadExtension"), QStringLiteral("OnRoutinesChanged")}) {
        if (bind)
            bindings.Add(connection, event, this, QStringLiteral("RoutinesChanged"));
        else
            bindings.Remove(connection, event, this, QStringLiteral("RoutinesChanged"));
    }
    FBoundConnection = bind ? connection : nullptr;
}

void TStelvaneDbPropertiesViewModel::SetMetadata(Jorv::SQLite3::TDLSQLiteMetadata *value)
{
    if (FMetadata == value)
        return;
    // The old connection is let go before the new one is bound, or its events would go on
    // refreshing this page.
    BindConnection(FBoundConnection, false);
    FMetadata = value;
    BindConnection(Connection(), true);
    NotifyPropertyChanged(QStringLiteral("Metadata"));
    RefreshDatabasesLater();
    if (RoutinesShown())
        RefreshRoutinesLater();
}

// --- Scheduling ------------------------------------------------------------------------

void TStelvaneDbPropertiesViewModel::RefreshDatabasesLater()
{
    // Asks to be queued only when not queued already, so a burst of changes leads to one refresh.
    FAsync->DoLater(Jorv::System::TThreadMethod(this, &TStelvaneDbPropertiesViewModel::RefreshDatabases),
                    Jorv::System::toIfNotQueued, nullptr);
}

void TStelvaneDbPropertiesViewModel::RefreshPropertiesLater()
{
    FAsync->DoLater(Jorv::System::TThreadMethod(this, &TStelvaneDbPropertiesViewModel::RefreshProperties),
                    Jorv::System::toIfNotQueued, nullptr);
}

void TStelvaneDbPropertiesViewModel::RefreshRoutinesLater()
{
    FAsync->DoLater(Jorv::System::TThreadMethod(this, &TStelvaneDbPropertiesViewModel::QueuedRefreshRoutines),
                    Jorv::System::toIfNotQueued, nullptr);
}

void TStelvaneDbPropertiesViewModel::QueuedRefreshRoutines()
{
    RefreshRoutines(nullptr);
}

void TStelvaneDbPropertiesViewModel::DbDataSetAfterScroll(Jorv::System::TDataSet *)
{
    // Queued, because the scroll may come from the Open inside RefreshDatabases, which has not
    // finished with the list by then.
    RefreshPropertiesLater();
}

// --- The schema list -------------------------------------------------------------------

void TStelvaneDbPropertiesViewModel::RefreshDatabases()
{
    dbPropertiesProgress(tr("Refresh database properties"));
    {
        TDbPropertiesControlsDisabled quiet(*FDbDataSet);
        // Closed before the list is cleared, so the dataset never shows rows whose objects are
        // gone.
        FDbDataSet->Close();
        FDbItems.Clear();
        if (TDLSQLiteDatabase *connection = Connection()) {
            FSchemaVersion = connection->SchemaVersion();
            QStringList names;
            QStringList lines;
            connection->GetDatabaseNames(names);
            connection->GetDatabases(lines);
            FDbItems.BeginUpdate();
            for (qsizetype i = 0; i < names.size(); ++i) {
                const QString &name = names.at(i);
                // The line is the name, "=" and the file; a name may hold "=" itself.
                const QString line = i < lines.size() ? lines.at(i) : QString();
                // For the name "a=b" and the line "a=b=/x.db" the text from index 4 on is the
                // file, "/x.db". A missing line or one for another name gives no file, and its
                // size is then 0.
                const QString file = line.startsWith(name + u'=') ? line.mid(name.size() + 1) : QString();
                auto *item = new TDbItem;
                item->SetDatabase(name);
                item->SetStatus(dbItemStatusText(*connection, name));
                item->SetFileName(file);
                item->SetFileSize(file.isEmpty() ? 0 : Jorv::System::GetFileSizeByName(file));
                item->SetTables(CountObjects(name, QStringLiteral("table")));
                item->SetViews(CountObjects(name, QStringLiteral("view")));
                item->SetIndexes(CountObjects(name, QStringLiteral("index")));
                item->SetTriggers(CountObjects(name, QStringLiteral("trigger")));
                FDbItems.Add(item);
            }
            FDbItems.EndUpdate();
        }
        TBaseObjectDataSet::ApplyColumnAttributes(FDbDataSet.get(), nullptr);
        FDbDataSet->Open();
    }
    // Opening scrolls, but an empty list does not: its pragma lists must empty too.
    RefreshPropertiesLater();
    dbPropertiesProgress(tr("Finished refreshing database properties"));
}

// The schema is always quoted: a raw name such as [x] is a schema of that very name,
// not the quoted x.
int TStelvaneDbPropertiesViewModel::CountObjects(const QString &schema, const QString &type)
{
    // The temp schema keeps its catalog in sqlite_temp_master; the others are read through their
    // own sqlite_master.
    const QString source = schema.compare(QStringLiteral("temp"), Qt::CaseInsensitive) == 0
                               ? QStringLiteral("sqlite_temp_master")
                               : Jorv::Data::QuoteIdentifierAlways(schema) + QStringLiteral(".sqlite_master");
    // The caller has checked that there is a connection. An error is shown and counts as 0, so the
    // remaining schemas are still listed.
    try {
        bool ok = false;
        const int count =
            Connection()
                ->GetStringValue(QStringLiteral("select count(*) from %1 where [type] = '%2'").arg(source, type))
                .toInt(&ok);
        return ok ? count : 0;
    } catch (...) {
        FPrompts->ShowError(Jorv::System::ExceptionMessage(std::current_exception()));
        return 0;
    }
}

QString TStelvaneDbPropertiesViewModel::CurrentSchema()
{
    if (!FDbDataSet->Active() || FDbDataSet->IsEmpty())
        return {};
    return FDbDataSet->FieldByName(QStringLiteral("Database"))->AsString();
}

// --- The pragma lists ------------------------------------------------------------------

void TStelvaneDbPropertiesViewModel::RefreshProperties()
{
    TDLObjectDataSet<TPragmaProperty> *dataSets[] = {FDbPropertiesDataSet.get(), FLibPropertiesDataSet.get()};
    int recNos[2];
    for (int i = 0; i < 2; ++i) {
        // Remembers where each list stood, as the rebuild closes both; -1 marks a list that was
        // not open.
        recNos[i] = dataSets[i]->Active() ? dataSets[i]->RecNo() : -1;
        if (dataSets[i]->Active())
            dataSets[i]->First();
    }
    TDbPropertiesControlsDisabled quietDb(*dataSets[0]);
    TDbPropertiesControlsDisabled quietLib(*dataSets[1]);
    for (auto *dataSet : dataSets)
        dataSet->Close();
    FDbProperties.Clear();
    FLibProperties.Clear();
    // Both stay empty without an open connection, which turns the two capabilities off below.
    QString autoVacuum;
    QString journalMode;
    if (TDLSQLiteDatabase *connection = ConnectedConnection()) {
        const QString schema = CurrentSchema();
        FDbProperties.BeginUpdate();
        FLibProperties.BeginUpdate();
        try {
            for (int i = 0; i < connection->PragmaCount(); ++i) {
                const TSQLitePragmaOption *entry = connection->Pragma(i);
                // Held by a unique_ptr until the row is complete, so an error from GetValue does
                // not leak it.
                auto row = std::make_unique<TPragmaProperty>();
                row->SetName(entry->Name());
                row->SetValue(entry->GetValue(schema));
                if (entry->Name().compare(QStringLiteral("auto_vacuum"), Qt::CaseInsensitive) == 0)
                    autoVacuum = row->Value();
                if (entry->Name().compare(QStringLiteral("journal_mode"), Qt::CaseInsensitive) == 0)
                    journalMode = row->Value();
                (entry->PragmaCategory() == Jorv::SQLite3::pcDatabase ? FDbProperties : FLibProperties)
                    .Add(row.release());
            }
        } catch (...) {
            // Balances both BeginUpdate calls before the error goes on; the datasets then stay
            // closed.
            FDbProperties.EndUpdate();
            FLibProperties.EndUpdate();
            throw;
        }
        FDbProperties.EndUpdate();
        FLibProperties.EndUpdate();
    }
    SetCanIncrementalVacuum(autoVacuum.compare(QStringLiteral("incremental"), Qt::CaseInsensitive) == 0);
    SetCanCheckpoint(journalMode.compare(QStringLiteral("wal"), Qt::CaseInsensitive) == 0);
    for (int i = 0; i < 2; ++i) {
        TBaseObjectDataSet::ApplyColumnAttributes(dataSets[i], nullptr);
        dataSets[i]->Open();
        // Only a position that still exists is restored: row 5 is chosen again in a list of 8, but
        // not in one that has shrunk to 3.
        if (recNos[i] > 0 && recNos[i] <= dataSets[i]->RecordCount())
            dataSets[i]->SetRecNoValue(recNos[i]);
    }
}

void TStelvaneDbPropertiesViewModel::EditDbProperties(QObject *)
{
    EditPragma(FDbPropertiesDataSet.get());
}

void TStelvaneDbPropertiesViewModel::EditLibProperties(QObject *)
{
    EditPragma(FLibPropertiesDataSet.get());
}

void TStelvaneDbPropertiesViewModel::EditPragma(TDLObjectDataSet<TPragmaProperty> *dataSet)
{
    TDLSQLiteDatabase *connection = Connection();
    if (!connection || connection->GetStatus() != Jorv::SQLite3::dsConnected)
        return;
    if (!dataSet->Active() || dataSet->IsEmpty())
        return;
    // The row's object holds the whole value; the field may be cut at its size.
    const TPragmaProperty *row = dataSet->CurrentItem();
    if (!row)
        return;
    const QString name = row->Name();
    const QString shown = row->Value();
    const TSQLitePragmaOption *entry = connection->PragmaByName(name);
    if (entry && entry->Flags().testFlag(Jorv::SQLite3::pfWrite)) {
        QString value = shown;
        FPrompts->AskText(tr("Modify ") + entry->Name(), entry->Name() + u':', entry->Values(), value);
        // An unchanged text ends here, before it is checked, so no warning appears for a value
        // that was there already.
        if (value == shown)
            return;
        // Compared again because the check may rewrite the text: " 5 " typed over "5" becomes "5",
        // and the row is not marked.
        if (!AcceptTypedValue(*entry, value) || value == shown)
            return;
        // Only the row changes here. Its Modified mark is what ApplyPragmas looks for, and
        // SetModified tells the page that there is something to apply.
        dataSet->Edit();
        dataSet->FieldByName(QStringLiteral("Value"))->SetAsString(value);
        dataSet->FieldByName(QStringLiteral("Modified"))->SetAsBoolean(true);
        dataSet->Post();
        SetModified(true);
        return;
    }
    FPrompts->ViewText(name, formatPragmaValue(entry, shown));
}

// SQLite reads an integer pragma's text loosely and says nothing ("abc" stores 0, "12x"
// stores 12), so the page takes only what reads as a whole number.
bool TStelvaneDbPropertiesViewModel::AcceptTypedValue(const TSQLitePragmaOption &entry, QString &value)
{
    if (entry.PragmaType() != Jorv::SQLite3::ptInteger || !entry.Values().isEmpty())
        return true;
    const QString trimmed = value.trimmed();
    bool ok = false;
    const qint64 number = trimmed.toLongLong(&ok, 10);
    // The number is written back in plain form: " 012 " becomes "12". "12x" and
    // 9223372036854775808, one past the largest qint64, both fail and lead to the warning.
    if (ok) {
        value = QString::number(number);
        return true;
    }
    // All four texts go into one arg call, so a "%2" typed by the user is not taken for a
    // placeholder.
    FPrompts->ShowWarning(tr("\"%1\" is not a whole number. %2 takes an integer from %3 to %4; the value was not "
                             "changed.")
                              .arg(value, entry.Name(), QString::number(std::numeric_limits<qint64>::min()),
                                   QString::number(std::numeric_limits<qint64>::max())));
    return false;
}

// The lists are read again after writing, so the page shows the values the connection now reports.
// If a write raises, the refresh is skipped and Modified stays set.
void TStelvaneDbPropertiesViewModel::Apply(QObject *)
{
    ApplyPragmas(FDbProperties);
    ApplyPragmas(FLibProperties);
    RefreshProperties();
    SetModified(false);
}

void TStelvaneDbPropertiesViewModel::ApplyPragmas(const Jorv::System::TJorvObjectList<TPragmaProperty> &list)
{
    TDLSQLiteDatabase *connection = ConnectedConnection();
    if (!connection)
        return;
    for (qsizetype i = 0; i < list.Count(); ++i) {
        const TPragmaProperty *row = list.Items(i);
        if (!row->Modified())
            continue;
        // Written to the schema selected at this moment; a name the connection does not know is
        // passed over.
        if (const TSQLitePragmaOption *entry = connection->PragmaByName(row->Name()))
            entry->SetValue(CurrentSchema(), row->Value());
    }
}

void TStelvaneDbPropertiesViewModel::Cancel(QObject *)
{
    // Reading the values again replaces the rows, and with them the edits and their marks.
    RefreshProperties();
    SetModified(false);
}

// --- Change tracking -------------------------------------------------------------------

void TStelvaneDbPropertiesViewModel::Refresh(QObject *sender)
{
    if (FMetadata && Connection())
        FMetadata->Refresh();
    RefreshDatabases();
    if (RoutinesShown())
        RefreshRoutines(sender);
}

void TStelvaneDbPropertiesViewModel::MetadataChange(QObject *sender)
{
    // Ignores notices from a metadata object other than the current one, such as one replaced
    // since.
    if (FMetadata && sender == FMetadata.data())
        CheckSchemaVersion();
}

void TStelvaneDbPropertiesViewModel::AfterExecuteSQL(QObject *, const QString &sql)
{
    // A loose text search: "attach" in a comment or a name matches too, at the cost of one version
    // check. "detach" needs its own test, as it does not contain "attach".
    const QString lower = sql.toLower();
    if (lower.contains(QStringLiteral("icu_load_collation")) || lower.contains(QStringLiteral("attach"))
        || lower.contains(QStringLiteral("detach")))
        CheckSchemaVersion();
}

void TStelvaneDbPropertiesViewModel::CheckSchemaVersion()
{
    if (!FMetadata)
        return;
    TDLSQLiteDatabase *connection = Connection();
    // Queues only when the version differs from that of the last RefreshDatabases; the refresh
    // itself stores the new one, which ends the difference.
    if (connection && FSchemaVersion != connection->SchemaVersion())
        RefreshDatabasesLater();
}

// Bound by its name as text in BindConnection, so renaming it means changing the strings there
// too.
void TStelvaneDbPropertiesViewModel::RoutinesChanged(QObject *)
{
    if (RoutinesShown())
        RefreshRoutinesLater();
}

} // namespace Stelvane
