#pragma once

#include <QFont>

namespace Jorv::UI {

// Makes the font the one every menu of the program shows. Nothing happens without a
// widget application.
void ApplyMenuFont(const QFont &font);

} // namespace Jorv::UI
