#pragma once

// The windows that the database page's maintenance commands open: the check window,
// the long task window, and the backup, repair and recover windows. The page's factory
// hands them to the page's view model in place of its stand-ins.

#include "Common/DbPropertiesViewModel.h"

#include <memory>

namespace Stelvane {

class TDbMaintenanceWindows : public DbPropertiesPage::TDbMaintenanceDialogs
{
public:
    TDbMaintenanceWindows();
    ~TDbMaintenanceWindows() override;
    IDatabaseTaskWindow &TaskWindow() override;
    IDatabaseCheckWindow &CheckWindow() override;
    IDatabaseRepairWindows &RepairWindows() override;

private:
    std::unique_ptr<IDatabaseTaskWindow> FTaskWindow;
    std::unique_ptr<IDatabaseCheckWindow> FCheckWindow;
    std::unique_ptr<IDatabaseRepairWindows> FRepairWindows;
};

} // namespace Stelvane
