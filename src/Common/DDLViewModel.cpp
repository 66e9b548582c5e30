#include "Common/DDLViewModel.h"

namespace Stelvane {

TStelvaneDDLViewModel::TStelvaneDDLViewModel()
{
    SetTitle(tr("DDL"));
}

TStelvaneDDLViewModel::~TStelvaneDDLViewModel() = default;

} // namespace Stelvane
