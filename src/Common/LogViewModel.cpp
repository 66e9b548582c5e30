#include "Common/LogViewModel.h"

namespace Stelvane {

TStelvaneLogViewModel::TStelvaneLogViewModel() : FDataSet(new Jorv::ObjectEditor::TDLObjectListDataSet(this))
{
    SetTitle(tr("Log"));
    // Statements as strings, which the grid shows as text.
    FDataSet->SetMaxStringSize(65536);
    FDataSet->SetItems(&FEntries);
    FDataSet->Open();
}

TStelvaneLogViewModel::~TStelvaneLogViewModel()
{
    FDataSet->Close();
}

void TStelvaneLogViewModel::Add(const QString &database, const QString &sql)
{
    auto *entry = new TStelvaneLogEntry;
    entry->SetTime(QDateTime::currentDateTime());
    entry->SetDatabase(database);
    entry->SetSQL(sql);
    FEntries.Add(entry);
}

void TStelvaneLogViewModel::Clear(QObject *)
{
    FEntries.Clear();
}

} // namespace Stelvane
