// The database file and extension commands of the main view model and the remembered
// databases: each action hands over to the commands over the open-database list
// (DatabaseCommands.h), which the view model makes right after the list and frees
// right before it.

#include "Common/MainViewModel.h"

#include "Common/DataViewModel.h"
#include "Common/DatabaseCommands.h"
#include "Common/ExtensionsViewModel.h"
#include "Common/SQLViewModel.h"
#include "Common/SettingsFile.h"
#include "Common/DataWindows.h"
#include "Common/UpdateCheck.h"
#include "Common/WebWindows.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "Data/SQLite3/Table.h"
#include "System/Platform/Exception.h"

#include <QCoreApplication>
#include <QWidget>

namespace Stelvane {

namespace {

// The pages' datasets on one of the connections that hold an edit not yet posted.
QList<Jorv::Data::TDLDataSet *> fileCommandPendingEdits(const Jorv::UI::TViewModelList &pages,
                                                        const TConnectionCloseQuery::TConnections &connections)
{
    // The result holds the pages' own dataset pointers in page order. It is built anew on each
    // call, so it reflects the state of the pages at that moment and should not be kept across a
    // close.
    QList<Jorv::Data::TDLDataSet *> pending;
    for (qsizetype i = 0; i < pages.Count(); ++i) {
        Jorv::SQLite3::TDLSQLDataSet *dataSet = nullptr;
        // Only SQL pages and data pages are asked for a dataset. With another kind of page both
        // casts give null, dataSet stays null and the page is skipped below.
        if (auto *sql = qobject_cast<TStelvaneSQLViewModel *>(pages[i]))
            dataSet = sql->DataSet();
        else if (auto *data = qobject_cast<TStelvaneDataViewModel *>(pages[i]))
            dataSet = data->DataSet();
        if (!dataSet || !connections.contains(dataSet->Database()))
            continue;
        // Only the edit and insert states count as pending; a dataset in another state, such as
        // plain browsing, is left out and so never posted by the close query.
        if (dataSet->State() == Jorv::System::dsEdit || dataSet->State() == Jorv::System::dsInsert)
            pending.append(dataSet);
    }
    return pending;
}

} // namespace

// Needs FMetadataList to exist, since the commands take it by reference. The callbacks set here
// capture this view model, so the commands must not outlive it. Until this has run
// FDatabaseCommands is null, and the methods below that use it without a test must not be called.
void TStelvaneMainViewModel::CreateDatabaseCommands()
{
    FDatabaseCommands = std::make_unique<TDatabaseCommands>(*FMetadataList);
    TDatabaseFileCommands &files = FDatabaseCommands->Files();
    files.OpenSQLScriptFile = [this](const QString &fileName) { OpenSQLScriptFile(fileName); };
    files.StatusTextsChanged = [this] { UpdateDatabaseStatusTexts(); };
    // The status texts are refreshed by two routes: the file commands ask for it through
    // StatusTextsChanged, and the list reports a change of its current entry through this
    // observer.
    FMetadataList->AddObserver(
        Jorv::System::TPropertyChangedEvent(this, &TStelvaneMainViewModel::DatabaseSelectionChanged));
    TConnectionCloseQuery &closeQuery = FDatabaseCommands->CloseQuery();
    // Without pages there is nothing to ask about, so a null FViewModels answers false.
    closeQuery.HasPendingEdits = [this](const TConnectionCloseQuery::TConnections &connections) {
        return FViewModels && !fileCommandPendingEdits(*FViewModels, connections).isEmpty();
    };
    // The pending datasets are collected again rather than remembered from HasPendingEdits, so an
    // edit posted or cancelled in between is not posted twice. If Post throws, the exception
    // leaves the loop and the datasets after it stay unposted.
    closeQuery.ApplyPendingEdits = [this](const TConnectionCloseQuery::TConnections &connections) {
        if (FViewModels) {
            for (Jorv::Data::TDLDataSet *dataSet : fileCommandPendingEdits(*FViewModels, connections))
                dataSet->Post();
        }
    };
}

// The observer is called with the name of the changed property; only a change of the current
// metadata touches the status texts, the rest is ignored.
void TStelvaneMainViewModel::DatabaseSelectionChanged(QObject *, const QString &propertyName)
{
    if (propertyName == QLatin1String("CurrentMetadata"))
        UpdateDatabaseStatusTexts();
}

void TStelvaneMainViewModel::UpdateDatabaseStatusTexts()
{
    // A missing list and a list without a current entry both end as a null metadata, which leads
    // to the "No database" text.
    Jorv::SQLite3::TDLSQLiteMetadata *metadata = FMetadataList ? FMetadataList->CurrentMetadata() : nullptr;
    Jorv::SQLite3::TDLSQLiteDatabaseExt *connection = TMetadataList::ConnectionOf(metadata);
    if (!connection) {
        SetDatabaseDescription(QCoreApplication::translate("Stelvane", "No database"));
        SetFileDescription(QString());
        return;
    }
    QString database = QCoreApplication::translate("Stelvane", "Database") + QStringLiteral(": ")
                       + connection->AliasName();
    // The connected test comes first, so the read-only state of the main schema is asked only of
    // an open connection. A closed one shows its alias without the suffix.
    if (connection->GetConnected() && connection->GetDatabaseReadOnly(QStringLiteral("main")))
        database += QCoreApplication::translate("Stelvane", " (read-only)");
    SetDatabaseDescription(database);
    SetFileDescription(QCoreApplication::translate("Stelvane", "File") + QStringLiteral(": ")
                       + (IsMemoryDatabaseName(connection->FileName())
                              ? QCoreApplication::translate("Stelvane", "<none>")
                              : connection->FileName()));
}

// --- The operations others call ---------------------------------------------------------

void TStelvaneMainViewModel::OpenDatabaseCore(const QString &fileName, const QString &alias, bool readOnly,
                                              const QByteArray &key)
{
    FDatabaseCommands->Files().OpenDatabaseCore(fileName, alias, readOnly, key);
}

// Takes no key, unlike OpenDatabaseCore; a caller that already holds one uses that method instead.
void TStelvaneMainViewModel::OpenDatabase(const QString &fileName, const QString &alias, bool readOnly)
{
    FDatabaseCommands->Files().OpenDatabase(fileName, alias, readOnly);
}

void TStelvaneMainViewModel::AttachDatabase(const QString &fileName)
{
    FDatabaseCommands->Files().AttachDatabase(fileName);
}

void TStelvaneMainViewModel::OpenRecentDatabase(QObject *, const QString &fileName)
{
    FDatabaseCommands->Files().OpenRecentDatabase(fileName);
}

void TStelvaneMainViewModel::DropFile(QObject *, const QString &fileName)
{
    FDatabaseCommands->Files().DropFile(fileName);
}

void TStelvaneMainViewModel::LoadExtensionWithOptions(const QString &fileName, const QString &entryPoint)
{
    FDatabaseCommands->Extensions().LoadExtensionWithOptions(fileName, entryPoint);
}

// Both lists are handed on by reference, so whatever the extension commands put into them reaches
// the caller directly.
void TStelvaneMainViewModel::OpenWithAutoExtensionRetry(const QString &fileName, const QString &alias,
                                                        bool readOnly, const QByteArray &key,
                                                        QStringList &failures, QStringList &warnings)
{
    FDatabaseCommands->Extensions().OpenWithAutoExtensionRetry(fileName, alias, readOnly, key, failures, warnings);
}

// --- Start, second start and end ------------------------------------------------------

void TStelvaneMainViewModel::OpenFromCommandLine()
{
    // The first argument is the program itself and is cut off: a start with "a.db b.sql" passes on
    // those two names, and a start without arguments passes an empty list.
    OpenFromParameters(this, QCoreApplication::arguments().mid(1));
}

void TStelvaneMainViewModel::InstanceHandedOver(QObject *)
{
    SkipSavingSettings();
}

// Serves this program's own command line as well as the parameters of a second start. The list
// must come without the program name, as OpenFromCommandLine passes it.
void TStelvaneMainViewModel::OpenFromParameters(QObject *, const QStringList &parameters)
{
    // A second start may speak before the list exists.
    if (FDatabaseCommands)
        FDatabaseCommands->Files().OpenFromParameters(parameters);
}

// Unlike SaveOpenDatabases this does not test for the commands, so it belongs after
// CreateDatabaseCommands.
void TStelvaneMainViewModel::RestoreOpenDatabases()
{
    FDatabaseCommands->Remembered().RestoreOpenDatabases();
}

// May be called while no commands exist, for example when the start ended early; then nothing is
// written and the remembered databases stay as they were.
void TStelvaneMainViewModel::SaveOpenDatabases()
{
    if (FDatabaseCommands)
        FDatabaseCommands->Remembered().SaveOpenDatabases();
}

void TStelvaneMainViewModel::SaveAutoExtensions()
{
    if (FDatabaseCommands)
        FDatabaseCommands->Extensions().SaveAutoExtensions();
}

// --- Actions ------------------------------------------------------------------------------

void TStelvaneMainViewModel::FileNewExecute(QObject *)
{
    FDatabaseCommands->Files().NewDatabase();
}

void TStelvaneMainViewModel::FileNewMemoryExecute(QObject *)
{
    FDatabaseCommands->Files().NewMemoryDatabase();
}

void TStelvaneMainViewModel::FileOpenExecute(QObject *)
{
    FDatabaseCommands->Files().OpenDatabaseCommand();
}

void TStelvaneMainViewModel::FileOpenDemoExecute(QObject *)
{
    FDatabaseCommands->Files().OpenDemoDatabase();
}

void TStelvaneMainViewModel::FileCloseExecute(QObject *)
{
    FDatabaseCommands->Files().CloseDatabase();
}

void TStelvaneMainViewModel::FileCloseAllExecute(QObject *)
{
    FDatabaseCommands->Files().CloseAllDatabases();
}

void TStelvaneMainViewModel::FileRenameAliasExecute(QObject *)
{
    FDatabaseCommands->Files().RenameAlias();
}

void TStelvaneMainViewModel::FileAttachExecute(QObject *)
{
    FDatabaseCommands->Files().AttachDatabaseCommand();
}

void TStelvaneMainViewModel::FileDetachExecute(QObject *)
{
    FDatabaseCommands->Files().DetachDatabaseCommand();
}

// Closes the window rather than ending the process, so the window gets its close event and can
// still refuse. If the view container is not a widget, nothing happens.
void TStelvaneMainViewModel::FileExitExecute(QObject *)
{
    if (auto *form = qobject_cast<QWidget *>(ViewContainer()))
        form->close();
}

// Passes neither a file nor an entry point, whereas BrowseExtensionsExecute hands the same method
// the file that was located.
void TStelvaneMainViewModel::LoadExtensionExecute(QObject *)
{
    LoadExtensionWithOptions(QString(), QString());
}

// The extensions page's current entry; a refresh frees it, so it is read anew each time.
void TStelvaneMainViewModel::UnloadExtensionExecute(QObject *)
{
    const auto *current = qobject_cast<const TSQLiteExtensionInfo *>(CurrentExtensionObject());
    if (!current)
        return;
    // The strings are copied out first, because unloading may refresh the page and free the entry.
    // Auto() is evaluated as an argument before the call begins, so the entry is not read
    // afterwards.
    const QString file = current->FileName();
    const QString entryPoint = current->EntryPoint();
    FDatabaseCommands->Extensions().UnloadExtension(file, entryPoint, current->Auto());
}

void TStelvaneMainViewModel::ExtensionForDatabaseExecute(QObject *)
{
    const auto *current = qobject_cast<const TSQLiteExtensionInfo *>(CurrentExtensionObject());
    if (!current)
        return;
    // Copied for the same reason as in UnloadExtensionExecute; current must not be used once the
    // toggle below has run.
    const QString file = current->FileName();
    const QString entryPoint = current->EntryPoint();
    FDatabaseCommands->Extensions().ToggleExtensionForDatabase(file, entryPoint);
    // The toggle changes what belongs to the database, so each open extensions page rereads its
    // profiles. Pages of other classes fail the cast and are passed over.
    for (qsizetype i = 0; i < FViewModels->Count(); ++i) {
        if (auto *page = qobject_cast<TStelvaneExtensionsViewModel *>(FViewModels->Items(i)))
            page->RefreshProfiles(this);
    }
}

// The catalogue names the file the user located and its entry point; the options form
// then loads it as Load Extension does.
void TStelvaneMainViewModel::BrowseExtensionsExecute(QObject *)
{
    // The window is reached through a hook that may be unset. The code below calls it without
    // another test, so it counts on DataWindowMissing not returning.
    const auto &browse = WebWindows().BrowseExtensions;
    if (!browse)
        DataWindowMissing("extension catalogue");
    QString fileName;
    QString entryPoint;
    // The two strings are filled by the browse window and used only when it returns true; after a
    // false result nothing is loaded.
    if (browse(StelvaneDownloadSite() + QStringLiteral("/v6/extensions.json"), fileName, entryPoint))
        LoadExtensionWithOptions(fileName, entryPoint);
}

} // namespace Stelvane
