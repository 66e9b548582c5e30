#pragma once

// The windows that the database page's maintenance commands open: the check window,
// the long task window, and the backup, repair and recover windows. The page's factory
// hands them to the page's view model.

#include "Common/DbPropertiesViewModel.h"

namespace Stelvane {

class TDbMaintenanceWindows : public DbPropertiesPage::TDbMaintenanceDialogs
{
public:
    TDbMaintenanceWindows();
};

} // namespace Stelvane
