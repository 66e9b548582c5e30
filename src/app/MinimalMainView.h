#pragma once

// The program's first main window and splash card: a window with the main menu bar
// and nothing else yet, and a card with the program's name. The main window's own
// view factory and the about card take their places.

class QWidget;

namespace Stelvane {

// Registers the view factory of the main view model.
void RegisterMainViewFactory();
// A new, hidden splash card; the caller owns it.
QWidget *MakeSplashCard();

} // namespace Stelvane
