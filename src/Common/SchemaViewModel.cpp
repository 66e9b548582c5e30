#include "Common/SchemaViewModel.h"

#include "Common/SchemaText.h"

namespace Stelvane {

// A burst of selection changes yields one report: the rebuild is queued once through
// the view model's own handle, which drops it when the view model goes first.

TStelvaneSchemaViewModel::TStelvaneSchemaViewModel() : FAsync(Jorv::System::NewAsync())
{
    SetTitle(tr("Schema"));
}

TStelvaneSchemaViewModel::~TStelvaneSchemaViewModel()
{
    FAsync->StopAllTasks();
}

void TStelvaneSchemaViewModel::SetCurrentMetadata(Jorv::SQLite3::TDLSQLiteMetadata *value)
{
    if (FCurrentMetadata == value)
        return;
    FCurrentMetadata = value;
    NotifyPropertyChanged(QStringLiteral("CurrentMetadata"));
    FAsync->DoLater(Jorv::System::TThreadMethod(this, &TStelvaneSchemaViewModel::Rebuild), Jorv::System::toIfNotQueued,
                    nullptr);
}

void TStelvaneSchemaViewModel::SetSchema(const QString &value)
{
    if (FSchema == value)
        return;
    FSchema = value;
    NotifyPropertyChanged(QStringLiteral("Schema"));
}

void TStelvaneSchemaViewModel::MetadataAfterRefresh(QObject *)
{
    Rebuild();
}

void TStelvaneSchemaViewModel::Rebuild()
{
    SetSchema(GetSchemaText(FCurrentMetadata));
}

} // namespace Stelvane
