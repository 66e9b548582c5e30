#include "Controls/Panel.h"

namespace Jorv::Controls {

// Qt paints a child that fills no background of its own over its parent's: that is
// the transparent look, and there is no separate erase.
TJorvPanel::TJorvPanel(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(false);
}

} // namespace Jorv::Controls
