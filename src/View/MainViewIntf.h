#pragma once

// The popup menus of the main window that views show on their own controls: the data
// page's grid menu, the text menu of editors and the menu of other grids. The main
// window serves them while it exists.

#include "Common/DataPopupIntf.h"
#include "Common/MainDataPopupIntf.h"
#include "Common/TextPopupIntf.h"
