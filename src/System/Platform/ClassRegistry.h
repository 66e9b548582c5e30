#pragma once

#include <QMetaObject>
#include <QString>

namespace Jorv::System {

// The program's name of a class: the C++ class name without its namespaces, as in
// "TNotifyPropertyChanged". These names are written into stored files.
QString ClassName(const QMetaObject *cls);
QString ClassName(const QObject *object);

// The registry of classes that stored files name and that are created by name. A
// class is registered under its program name; lookups ignore the case of A to Z.
void RegisterClass(const QMetaObject *cls);
const QMetaObject *FindClass(const QString &name);

} // namespace Jorv::System
