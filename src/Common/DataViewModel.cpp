#include "Common/DataViewModel.h"

namespace Stelvane {

TStelvaneDataViewModel::TStelvaneDataViewModel()
    : FDataSet(new Jorv::SQLite3::TDLTable(this))
{
    SetTitle(tr("Data"));
}

TStelvaneDataViewModel::~TStelvaneDataViewModel() = default;

} // namespace Stelvane
