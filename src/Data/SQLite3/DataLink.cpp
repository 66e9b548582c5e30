#include "Data/SQLite3/DataLink.h"

namespace Jorv::SQLite3 {

using namespace System;

TDLDataLink::TDLDataLink(TDataSet *ADataSet)
    : FDataSet(ADataSet)
{}

TDLDataLink::~TDLDataLink()
{
    disconnect(FSourceDestroyed);
}

void TDLDataLink::SetMasterSource(TDataSource *Value)
{
    if (Value == DataSource())
        return;
    disconnect(FSourceDestroyed);
    FSourceDestroyed = {};
    SetDataSource(Value);
    // The source clears this link itself as it goes; the detail still has to hear of
    // it, for what it derived from the master (its filter shape, say) is stale then.
    if (Value)
        FSourceDestroyed = connect(Value, &QObject::destroyed, this, [this] {
            FSourceDestroyed = {};
            emit MasterSourceGone();
        });
}

void TDLDataLink::ActiveChanged()
{
    if (DetailActive())
        RefreshParams();
}

void TDLDataLink::RecordChanged(TField *Field)
{
    // A field edit of the master is not a move; only the whole record counts.
    if (!Field && DetailActive())
        RefreshParams();
}

void TDLDataLink::CheckBrowseMode()
{
    if (DetailActive())
        FDataSet->CheckBrowseMode();
}

void TDLDataLink::RefreshParams()
{
    if (!FDataSet)
        return;
    TDataSet *detail = FDataSet;
    detail->DisableControls();
    try {
        TDataSource *source = DataSource();
        TDataSet *master = source ? source->DataSet() : nullptr;
        if (master && master->Active() && master->State() != dsSetKey) {
            detail->Close();
            detail->Open();
        }
    } catch (...) {
        detail->EnableControls();
        throw;
    }
    detail->EnableControls();
}

} // namespace Jorv::SQLite3
