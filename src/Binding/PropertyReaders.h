#pragma once

#include <QMetaObject>
#include <QMetaProperty>
#include <QObject>
#include <QVariant>

namespace Jorv::Binding {

// How the bindings read a property whose own getter answers another question than a
// binding asks. A widget's "visible" says whether it is on screen now, which is false
// for every control of a form not shown yet; a binding wants the control's own flag.
using TPropertyReader = QVariant (*)(const QObject *object);

// Reads the property that the class itself declares under that name (not its
// descendants' properties of the same name) through the reader; for the start-up of
// the libraries that know the class.
void RegisterPropertyReader(const QMetaObject &cls, const char *propertyName, TPropertyReader reader);

// The property's value as the bindings see it: through its registered reader, else
// through its getter.
QVariant ReadPropertyValue(const QObject *object, const QMetaProperty &property);

} // namespace Jorv::Binding
