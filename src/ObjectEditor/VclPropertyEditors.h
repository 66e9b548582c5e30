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

// The Options form's theme editor belongs to a later library; that library hands its
// class over here before RegisterVclPropertyEditors runs, which then registers it in its
// place among the others. Null (the start) leaves the place empty.
void SetVclThemePropertyEditorClass(const QMetaObject *editorClass);
const QMetaObject *VclThemePropertyEditorClass();

} // namespace Jorv::ObjectEditor
