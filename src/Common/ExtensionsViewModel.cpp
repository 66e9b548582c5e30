#include "Common/ExtensionsViewModel.h"

#include "Common/SQLite3/ExtensionViewModels.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/SQLDataSet.h"
#include "System/Platform/Fields.h"

namespace Stelvane {

namespace {

Jorv::ObjectEditor::TDLObjectListDataSet *openOver(QObject *owner, Jorv::System::TJorvObjectListBase &items)
{
    auto *dataSet = new Jorv::ObjectEditor::TDLObjectListDataSet(owner);
    // Names and paths as strings, which the grids show as text.
    dataSet->SetMaxStringSize(1024);
    dataSet->SetItems(&items);
    dataSet->Open();
    Jorv::ObjectEditor::TBaseObjectDataSet::ApplyColumnAttributes(dataSet, nullptr);
    return dataSet;
}

} // namespace

TStelvaneExtensionsViewModel::TStelvaneExtensionsViewModel()
{
    RegisterExtensionViewModels();
    SetTitle(tr("Extensions"));
    FExtensionsDataSet = openOver(this, FExtensions);
    FFunctionsDataSet = openOver(this, FFunctions);
    FCollationsDataSet = openOver(this, FCollations);
}

TStelvaneExtensionsViewModel::~TStelvaneExtensionsViewModel()
{
    FExtensionsDataSet->Close();
    FFunctionsDataSet->Close();
    FCollationsDataSet->Close();
}

QObject *TStelvaneExtensionsViewModel::CurrentExtension() const
{
    return FExtensionsDataSet->Active() && !FExtensions.IsEmpty() ? FExtensionsDataSet->GetCurrent() : nullptr;
}

void TStelvaneExtensionsViewModel::SetMetadata(Jorv::SQLite3::TDLSQLiteMetadata *value)
{
    if (FMetadata == value)
        return;
    FMetadata = value;
    NotifyPropertyChanged(QStringLiteral("Metadata"));
    ReadLists();
}

void TStelvaneExtensionsViewModel::RefreshProfiles(QObject *)
{
    ReadLists();
}

// The connection says which functions and collations it has; the built-in ones have
// no installer function.
void TStelvaneExtensionsViewModel::ReadLists()
{
    FFunctions.Clear();
    FCollations.Clear();
    Jorv::SQLite3::TDLSQLiteDatabase *connection = FMetadata ? FMetadata->Database() : nullptr;
    if (!connection || !connection->GetConnected())
        return;
    Jorv::SQLite3::TDLSQLDataSet rows;
    rows.SetDatabase(connection);
    rows.SetSQLStr(QStringLiteral("select name, enc, narg from pragma_function_list order by name, narg"));
    rows.Open();
    FFunctions.BeginUpdate();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        auto *function = new TSQLiteFunction;
        function->SetName(rows.GetActualDisplayValue(rows.Fields()[0]));
        function->SetEncoding(rows.GetActualDisplayValue(rows.Fields()[1]));
        function->SetArgs(rows.GetActualDisplayValue(rows.Fields()[2]).toInt());
        FFunctions.Add(function);
    }
    FFunctions.EndUpdate();
    rows.Close();
    rows.SetSQLStr(QStringLiteral("select name from pragma_collation_list order by name"));
    rows.Open();
    FCollations.BeginUpdate();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        auto *collation = new TSQLiteCollation;
        collation->SetName(rows.GetActualDisplayValue(rows.Fields()[0]));
        FCollations.Add(collation);
    }
    FCollations.EndUpdate();
}

} // namespace Stelvane
