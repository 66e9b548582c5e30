#include "Controls/GroupBox.h"

#include "Controls/DockLayout.h"

#include <QLayout>

namespace Jorv::Controls {

TJorvGroupBox::TJorvGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
    SetAutoSize(true);
}

void TJorvGroupBox::SetAutoSize(bool value)
{
    FAutoSize = value;
    setSizePolicy(value ? QSizePolicy::Fixed : QSizePolicy::Preferred,
                  value ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    if (value && layout())
        adjustSize();
}

void TJorvGroupBox::SetHeight(int value)
{
    TDockLayout::SetControlHeight(this, value);
}

void TJorvGroupBox::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    FOnResize(this);
}

} // namespace Jorv::Controls
