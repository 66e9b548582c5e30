#pragma once

// The extensions page: the extensions in use (the driver's automatic extensions and
// those recorded in the current connection) and, for the selected one, the functions
// and collations it registers. It also keeps the SQL highlighters' function names in
// step with the current connection. A burst of connection and driver events gives one
// deferred refresh, since each refresh runs every listed extension once more.

#include "Common/SQLite3/Extensions.h"
#include "Data/SQLite3/MetadataModel.h"
#include "ObjectEditor/ObjectDataSetGeneric.h"
#include "System/Async.h"
#include "UI/ViewModel.h"

#include <QPointer>

#include <memory>

namespace Jorv::SQLite3 {
class TSQLite3Driver;
class TDLSQLiteDatabaseExt;
} // namespace Jorv::SQLite3

namespace Stelvane {

class TStelvaneExtensionsViewModel : public Jorv::UI::TViewModel
{
    Q_OBJECT
    Q_PROPERTY(Jorv::ObjectEditor::TDLObjectListDataSet *ExtensionsDataSet READ ExtensionsDataSet)
    Q_PROPERTY(Jorv::ObjectEditor::TDLObjectListDataSet *FunctionsDataSet READ FunctionsDataSet)
    Q_PROPERTY(Jorv::ObjectEditor::TDLObjectListDataSet *CollationsDataSet READ CollationsDataSet)
    Q_PROPERTY(QObject *CurrentExtension READ CurrentExtension)
    Q_PROPERTY(Jorv::SQLite3::TDLSQLiteMetadata *Metadata READ Metadata WRITE SetMetadata)

public:
    Q_INVOKABLE TStelvaneExtensionsViewModel();
    ~TStelvaneExtensionsViewModel() override;

    Jorv::ObjectEditor::TDLObjectListDataSet *ExtensionsDataSet() const { return FExtensionsDataSet; }
    Jorv::ObjectEditor::TDLObjectListDataSet *FunctionsDataSet() const { return FFunctionsDataSet; }
    Jorv::ObjectEditor::TDLObjectListDataSet *CollationsDataSet() const { return FCollationsDataSet; }
    // The entry of the extensions grid's current row; null without one. Read it again
    // after "CurrentExtension" is announced: a refresh frees the entries.
    QObject *CurrentExtension() const { return FCurrentExtension; }
    TSQLiteExtensionInfo *CurrentExtensionInfo() const { return FCurrentExtension; }
    Jorv::SQLite3::TDLSQLiteMetadata *Metadata() const { return FMetadata; }
    // Rebinds the connection's events and refreshes at once.
    void SetMetadata(Jorv::SQLite3::TDLSQLiteMetadata *value);

    TExtensionList &Extensions() { return *FExtensions; }

    Q_INVOKABLE void DatabaseAfterConnect(QObject *sender);
    Q_INVOKABLE void DatabaseAfterDisconnect(QObject *sender);
    Q_INVOKABLE void AutoExtensionsChanged(QObject *sender);
    // At once: the shell has changed the current database's profile.
    Q_INVOKABLE void RefreshProfiles(QObject *sender);

private:
    Jorv::SQLite3::TDLSQLiteDatabaseExt *Connection() const;
    void BindConnection(bool bind);
    void DriverAutoExtensionsChanged(Jorv::SQLite3::TSQLite3Driver *sender);
    void RefreshLater();
    void RefreshExtensions();
    void UpdateLoadWithDatabase(Jorv::SQLite3::TDLSQLiteDatabaseExt *connection);
    void ExtensionsAfterScroll(Jorv::System::TDataSet *dataSet);
    void UpdateCurrentExtension();
    void SetCurrentExtension(TSQLiteExtensionInfo *info);
    void ShowFunctions();
    void ShowCollations();
    void UpdateHighlighterNames();

    QPointer<Jorv::SQLite3::TDLSQLiteMetadata> FMetadata; // Not owned.
    std::unique_ptr<TExtensionList> FExtensions;
    Jorv::ObjectEditor::TDLObjectListDataSet *FExtensionsDataSet; // Owned.
    Jorv::ObjectEditor::TDLObjectListDataSet *FFunctionsDataSet;  // Owned.
    Jorv::ObjectEditor::TDLObjectListDataSet *FCollationsDataSet; // Owned.
    std::unique_ptr<TSQLiteExtensionInfo> FDummyExtension;
    TSQLiteExtensionInfo *FCurrentExtension = nullptr; // Not owned: an entry of FExtensions.
    std::shared_ptr<Jorv::System::IAsync> FAsync;
    bool FDestroying = false;
    QPointer<Jorv::SQLite3::TDLSQLiteDatabaseExt> FBoundConnection; // Not owned.
};

} // namespace Stelvane
