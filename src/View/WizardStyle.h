#pragma once

// The look the program's wizards share: the data transfer wizard and the STRICT
// conversion wizard set up their QWizard through SetUpWizardLook and so look alike.

#include <QFont>

class QWizard;

namespace Stelvane {

// The wizard's title is its window caption; there is no separate title area to move
// the caption or the icon into, so the caption and the icon stay where they are.
void ApplyWizardTitle(QWizard &wizard);

// Each page's header title in a copy of the font, its size 4/3 of the font's (rounded),
// in the default text colour. The header's labels exist only once a page is shown, so
// the font is also applied at every page change.
void ApplyWizardTitleFont(QWizard &wizard, const QFont &font);

// The common set-up, in order: no Help button, no watermark, the modern header style,
// the title and its font from the wizard's own font, and one width for the Back, Next,
// Finish, Cancel and Help buttons: the widest caption (hot-key marks stripped) plus three
// times the width of "R", at least 75 pixels at 96 pixels per inch.
void SetUpWizardLook(QWizard &wizard);

} // namespace Stelvane
