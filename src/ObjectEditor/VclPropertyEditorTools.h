#pragma once

#include "Controls/ControlTypes.h"
#include "ObjectEditor/ViewModel.h"

#include <QByteArray>
#include <QMetaProperty>
#include <QString>
#include <QWidget>

namespace Jorv::Controls {
class TDockLayout;
}

// What the windowed property editors share: the checks of their preconditions, the
// docking of their controls into the row, and type tests.
namespace Jorv::ObjectEditor {

// Raises EAssertionFailed naming the editors' unit: a programming error of an editor or
// a description, never of user input.
void PropEditAssert(bool condition, const QString &failure);
// The row as a windowed control; an assertion failure when it is none.
QWidget *PropEditRow(QWidget *container);
Controls::TDockLayout *PropEditDock(QWidget *container);

void PropEditDockControl(QWidget *parent, QWidget *control, Controls::TAlign align);
// Layout procedures of rows with a command button: the strip that holds the button is
// one command button high, the button one command button wide.
void PropEditCommandStripHeight(QObject *control);
void PropEditCommandButtonWidth(QObject *control);
// A new control in Parent, docked after those docked before.
template <class T>
T *PropEditAdd(QWidget *parent, Controls::TAlign align)
{
    auto *const control = new T(parent);
    PropEditDockControl(parent, control, align);
    return control;
}

// The "ReadOnly" attribute.
bool PropEditReadOnly(const TProperty *property);

// Whether the property's type is the colour type.
bool PropEditIsColor(const QMetaProperty &propInfo);
bool PropEditIsInteger(const QMetaProperty &propInfo);
// Whether the property holds an object of the class or of one derived from it.
bool PropEditIsObjectOf(const QMetaProperty &propInfo, const QMetaObject &cls);
bool PropEditIsObjectOfClassNamed(const QMetaProperty &propInfo, const char *className);

// The values of an enumeration (or the elements of a set) must run from 0 to below 32,
// and the description's Items must name each: assertion failures otherwise.
void PropEditCheckEnumeration(const QMetaProperty &propInfo, const TProperty *property);

// The published property of the class; invalid when it has none of that name.
QMetaProperty PropEditProperty(const QMetaObject *cls, const QString &name);

} // namespace Jorv::ObjectEditor
