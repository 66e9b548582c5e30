/*
 * Binds the shared designer base to its core and gives its destructor a home.
 */
#include "Common/DesignerViewModel.h"

namespace Stelvane {

TStelvaneDesignerViewModel::TStelvaneDesignerViewModel(TDesignerCoreBase &Core)
    : FDesignerCore(Core)
{
}

TStelvaneDesignerViewModel::~TStelvaneDesignerViewModel() = default;

} // namespace Stelvane
