/*
 * Sets an application font for QMenu and its subclasses, leaving other widgets alone.
 */
#include "UI/MenuFont.h"

#include <QApplication>

namespace Jorv::UI {

void ApplyMenuFont(const QFont &font)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::setFont(font, "QMenu");
}

} // namespace Jorv::UI
