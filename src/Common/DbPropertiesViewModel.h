#pragma once

// The database page: the properties of the current database and of the SQLite
// library, its routines, and the maintenance commands. This form holds the datasets
// the page shows; the commands come with the page.

#include "Data/SQLite3/MetadataModel.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "UI/ViewModel.h"

#include <QPointer>

namespace Stelvane {

class TStelvaneDbPropertiesViewModel : public Jorv::UI::TViewModel
{
    Q_OBJECT
    Q_PROPERTY(Jorv::SQLite3::TDLSQLDataSet *DbDataSet READ DbDataSet)
    Q_PROPERTY(Jorv::SQLite3::TDLSQLDataSet *DbPropertiesDataSet READ DbPropertiesDataSet)
    Q_PROPERTY(Jorv::SQLite3::TDLSQLDataSet *LibPropertiesDataSet READ LibPropertiesDataSet)
    Q_PROPERTY(Jorv::SQLite3::TDLSQLDataSet *FunctionsDataSet READ FunctionsDataSet)
    Q_PROPERTY(Jorv::SQLite3::TDLSQLDataSet *CollationsDataSet READ CollationsDataSet)
    Q_PROPERTY(Jorv::SQLite3::TDLSQLDataSet *ModulesDataSet READ ModulesDataSet)
    Q_PROPERTY(Jorv::SQLite3::TDLSQLiteMetadata *Metadata READ Metadata WRITE SetMetadata)
    Q_PROPERTY(bool Modified READ Modified)
    Q_PROPERTY(bool CanIncrementalVacuum READ CanIncrementalVacuum)
    Q_PROPERTY(bool CanCheckpoint READ CanCheckpoint)

public:
    Q_INVOKABLE TStelvaneDbPropertiesViewModel();
    ~TStelvaneDbPropertiesViewModel() override;

    Jorv::SQLite3::TDLSQLDataSet *DbDataSet() const { return FDbDataSet; }
    Jorv::SQLite3::TDLSQLDataSet *DbPropertiesDataSet() const { return FDbPropertiesDataSet; }
    Jorv::SQLite3::TDLSQLDataSet *LibPropertiesDataSet() const { return FLibPropertiesDataSet; }
    Jorv::SQLite3::TDLSQLDataSet *FunctionsDataSet() const { return FFunctionsDataSet; }
    Jorv::SQLite3::TDLSQLDataSet *CollationsDataSet() const { return FCollationsDataSet; }
    Jorv::SQLite3::TDLSQLDataSet *ModulesDataSet() const { return FModulesDataSet; }
    Jorv::SQLite3::TDLSQLiteMetadata *Metadata() const { return FMetadata; }
    void SetMetadata(Jorv::SQLite3::TDLSQLiteMetadata *value)
    {
        if (FMetadata == value)
            return;
        FMetadata = value;
        NotifyPropertyChanged(QStringLiteral("Metadata"));
    }
    bool Modified() const { return false; }
    bool CanIncrementalVacuum() const { return false; }
    bool CanCheckpoint() const { return false; }

    Q_INVOKABLE void EditDbProperties(QObject *sender) { Q_UNUSED(sender); }
    Q_INVOKABLE void EditLibProperties(QObject *sender) { Q_UNUSED(sender); }
    Q_INVOKABLE void RefreshRoutines(QObject *sender) { Q_UNUSED(sender); }
    Q_INVOKABLE void MetadataChange(QObject *sender) { Q_UNUSED(sender); }
    Q_INVOKABLE void AfterExecuteSQL(QObject *sender, const QString &sql)
    {
        Q_UNUSED(sender);
        Q_UNUSED(sql);
    }
    Q_INVOKABLE void IntegrityCheck(QObject *sender) { Q_UNUSED(sender); }
    Q_INVOKABLE void Vacuum(QObject *sender) { Q_UNUSED(sender); }
    Q_INVOKABLE void VacuumInto(QObject *sender) { Q_UNUSED(sender); }
    Q_INVOKABLE void Reindex(QObject *sender) { Q_UNUSED(sender); }
    Q_INVOKABLE void Analyze(QObject *sender) { Q_UNUSED(sender); }
    Q_INVOKABLE void Optimize(QObject *sender) { Q_UNUSED(sender); }
    Q_INVOKABLE void IncrementalVacuum(QObject *sender) { Q_UNUSED(sender); }
    Q_INVOKABLE void CheckpointPassive(QObject *sender) { Q_UNUSED(sender); }
    Q_INVOKABLE void CheckpointFull(QObject *sender) { Q_UNUSED(sender); }
    Q_INVOKABLE void CheckpointRestart(QObject *sender) { Q_UNUSED(sender); }
    Q_INVOKABLE void CheckpointTruncate(QObject *sender) { Q_UNUSED(sender); }
    Q_INVOKABLE void Refresh(QObject *sender) { Q_UNUSED(sender); }
    Q_INVOKABLE void Apply(QObject *sender) { Q_UNUSED(sender); }
    Q_INVOKABLE void Cancel(QObject *sender) { Q_UNUSED(sender); }

private:
    Jorv::SQLite3::TDLSQLDataSet *FDbDataSet;           // Owned, as a child.
    Jorv::SQLite3::TDLSQLDataSet *FDbPropertiesDataSet;  // Owned, as a child.
    Jorv::SQLite3::TDLSQLDataSet *FLibPropertiesDataSet; // Owned, as a child.
    Jorv::SQLite3::TDLSQLDataSet *FFunctionsDataSet;     // Owned, as a child.
    Jorv::SQLite3::TDLSQLDataSet *FCollationsDataSet;    // Owned, as a child.
    Jorv::SQLite3::TDLSQLDataSet *FModulesDataSet;       // Owned, as a child.
    QPointer<Jorv::SQLite3::TDLSQLiteMetadata> FMetadata; // Not owned.
};

} // namespace Stelvane
