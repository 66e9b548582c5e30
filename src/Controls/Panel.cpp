#include "Controls/Panel.h"

#include "Controls/DockLayout.h"

namespace Jorv::Controls {

// Qt paints a child that fills no background of its own over its parent's: that is
// the transparent look, and there is no separate erase.
TJorvPanel::TJorvPanel(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(false);
}

void TJorvPanel::SetHeight(int value)
{
    TDockLayout::SetControlHeight(this, value);
}

void TJorvPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FOnResize(this);
}

} // namespace Jorv::Controls
