#pragma once

// Small routines the main window and the document views share: a file path shortened
// to a width, a dataset's state in a status label, the bar manager of a control's form,
// a control's margins, a grid's sorting handed to its dataset, and the popup services.

#include "Common/DataPopupIntf.h"
#include "Common/MainDataPopupIntf.h"
#include "Common/TextPopupIntf.h"
#include "UI/TextPopupIntf.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <memory>

class QWidget;

namespace Jorv::Controls {
class TJorvDBGridDX;
}
namespace Jorv::System {
class TDataSet;
}
namespace Jorv::UI {
class TJorvBarManager;
}

namespace Stelvane {

// The path with its middle folders replaced by an ellipsis ("..." and the separator) so
// that it fits MaxWidth in Metrics; the file name alone when even that does not fit.
QString ShortenPath(const QString &Path, QChar Separator, const QFontMetrics &Metrics, int MaxWidth);
// The same with "/", measured in Font on Window's screen.
QString ShortenPathToWidth(const QString &Path, int MaxWidth, const QWidget *Window, const QFont &Font);

// The control's text becomes a short description of the dataset ("editable · fast
// scrolling"), its hint the longer one; both are cleared for no dataset or a closed one.
void SetDataSetStatusHint(QWidget *Control, Jorv::System::TDataSet *DataSet);

// The "BarManager" of the control's form, else of the main form when the control is on
// none; null for a form without one (a dialog).
Jorv::UI::TJorvBarManager *FindBarManager(QWidget *Control);

// Switches the control's aligning with margins on; a negative margin is a range error.
void SetControlMargins(QWidget *Control, int Left, int Top, int Right, int Bottom);

// Hands the grid's sorting to its SQL dataset as an ORDER BY clause. A clause the
// statement does not take (it has an ORDER BY or LIMIT of its own, or SQLite refuses
// it) leaves grid and dataset unsorted; nothing is raised.
void ApplyGridSortOrder(Jorv::Controls::TJorvDBGridDX *Grid);

// The popup services the main window serves. The first two raise "Service factory not
// found for " and the interface's identifier when none is registered.
std::shared_ptr<IStelvaneTextPopup> StelvaneTextPopup();
std::shared_ptr<IStelvaneMainDataPopup> StelvaneMainDataPopup();
// Null when nothing serves it.
std::shared_ptr<Jorv::UI::IJorvTextPopup> JorvTextPopup();

} // namespace Stelvane
