#pragma once

class QWidget;

namespace Jorv::UI {

// Who gets input while work on the main thread processes events: the one control (the
// Stop button) or a window with its children.
enum class TPumpInputTarget {
    Control,
    WindowAndChildren,
};

// Processes the events waiting for the main thread now, under the pump guard, and
// drops keyboard input, mouse input not addressed to Allowed, close requests and
// context menus meanwhile. Answers whether Escape was pressed while the program was
// the active one.
bool PumpEventsFor(QWidget *allowed, TPumpInputTarget target);

} // namespace Jorv::UI
