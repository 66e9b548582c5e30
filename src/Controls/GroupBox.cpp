/*
 * Keeps a framed group at its layout's size while AutoSize is on, and turns Qt's resize and mouse
 * events into OnResize and OnClick.
 */
#include "Controls/GroupBox.h"

#include "Controls/DockLayout.h"

#include <QLayout>
#include <QMouseEvent>

namespace Jorv::Controls {

TJorvGroupBox::TJorvGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
    // FAutoSize already starts true; the call is needed for the size policy that goes with it.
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

// A press and a release of the left button, both on the group itself, are a click.
void TJorvGroupBox::mousePressEvent(QMouseEvent *event)
{
    QGroupBox::mousePressEvent(event);
    FPressed = event->button() == Qt::LeftButton;
}

void TJorvGroupBox::mouseReleaseEvent(QMouseEvent *event)
{
    QGroupBox::mouseReleaseEvent(event);
    // The pressed widget also gets a release outside its bounds, so the rect test lets the user
    // cancel a click by dragging off.
    const bool clicked = FPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    FPressed = false;
    if (clicked)
        FOnClick(this);
}

} // namespace Jorv::Controls
