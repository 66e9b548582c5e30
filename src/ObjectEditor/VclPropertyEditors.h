#pragma once

#include <QMetaObject>

#include <functional>

namespace Jorv::ObjectEditor {

// Registers the windowed property editors with the object editor, once, in the order
// that decides between them (the last registered is tried first). Register is the
// registry's append unless given; the unit calls it when the program starts. The
// dialog services that the file and folder rows use are registered with them.
void RegisterVclPropertyEditors(
    const std::function<void(const QMetaObject *editorClass)> &registerEditor = {});

} // namespace Jorv::ObjectEditor
