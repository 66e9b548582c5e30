#pragma once

// The extensions page: the extensions loaded for the current database, with the
// functions and collations it knows. A thin form of the extensions work's view model:
// its lists are read from the connection.

#include "Common/Extensions.h"
#include "Common/SQLite3/ExtensionItems.h"
#include "Data/SQLite3/MetadataModel.h"
#include "ObjectEditor/ObjectDataSetGeneric.h"
#include "UI/ViewModel.h"

#include <QPointer>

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
    // The extension of the extensions grid's current row; null without one.
    QObject *CurrentExtension() const;
    Jorv::SQLite3::TDLSQLiteMetadata *Metadata() const { return FMetadata; }
    // Reads the lists of the new database.
    void SetMetadata(Jorv::SQLite3::TDLSQLiteMetadata *value);

    TSQLiteExtensionInfoList &Extensions() { return FExtensions; }
    TSQLiteFunctionList &Functions() { return FFunctions; }
    TSQLiteCollationList &Collations() { return FCollations; }

    Q_INVOKABLE void RefreshProfiles(QObject *sender);

private:
    void ReadLists();

    TSQLiteExtensionInfoList FExtensions;
    TSQLiteFunctionList FFunctions;
    TSQLiteCollationList FCollations;
    Jorv::ObjectEditor::TDLObjectListDataSet *FExtensionsDataSet; // Owned, as a child.
    Jorv::ObjectEditor::TDLObjectListDataSet *FFunctionsDataSet;  // Owned, as a child.
    Jorv::ObjectEditor::TDLObjectListDataSet *FCollationsDataSet; // Owned, as a child.
    QPointer<Jorv::SQLite3::TDLSQLiteMetadata> FMetadata;         // Not owned.
};

} // namespace Stelvane
