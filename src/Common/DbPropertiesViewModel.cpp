#include "Common/DbPropertiesViewModel.h"

namespace Stelvane {

using Jorv::SQLite3::TDLSQLDataSet;

TStelvaneDbPropertiesViewModel::TStelvaneDbPropertiesViewModel()
    : FDbDataSet(new TDLSQLDataSet(this))
    , FDbPropertiesDataSet(new TDLSQLDataSet(this))
    , FLibPropertiesDataSet(new TDLSQLDataSet(this))
    , FFunctionsDataSet(new TDLSQLDataSet(this))
    , FCollationsDataSet(new TDLSQLDataSet(this))
    , FModulesDataSet(new TDLSQLDataSet(this))
{
    SetTitle(tr("Database"));
}

TStelvaneDbPropertiesViewModel::~TStelvaneDbPropertiesViewModel() = default;

} // namespace Stelvane
