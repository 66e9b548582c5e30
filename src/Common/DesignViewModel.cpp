#include "Common/DesignViewModel.h"

namespace Stelvane {

TStelvaneDesignViewModel::TStelvaneDesignViewModel()
{
}

TStelvaneDesignViewModel::~TStelvaneDesignViewModel() = default;

} // namespace Stelvane
