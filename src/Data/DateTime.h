#pragma once

#include "System/Platform/DateTime.h"

#include <QString>

namespace Jorv::Data {

// Fixed texts of a date-time, whatever the user's regional settings.
QString DateTimeToSQLText(System::TDateTime Value); // yyyy-mm-dd hh:nn:ss.zzz
QString DateToSQLText(System::TDateTime Value);     // yyyy-mm-dd
QString TimeToSQLText(System::TDateTime Value);     // hh:nn:ss.zzz

} // namespace Jorv::Data
