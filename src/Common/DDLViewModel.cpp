#include "Common/DDLViewModel.h"

namespace Stelvane {

TStelvaneDDLViewModel::TStelvaneDDLViewModel()
{
}

TStelvaneDDLViewModel::~TStelvaneDDLViewModel() = default;

} // namespace Stelvane
