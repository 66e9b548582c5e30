/*
 * Hands the property editor classes over one by one, either to the caller's function or to the
 * object editor's registry. The registry path runs once per process and also registers the dialog
 * services; later calls on it return at once. A call with a function always passes on the full
 * list and leaves the registry alone.
 */
#include "ObjectEditor/VclPropertyEditors.h"

#include "Controls/UI/DialogsVcl.h"
#include "Controls/UI/OpenDialogVcl.h"
#include "ObjectEditor/Base.h"
#include "ObjectEditor/VclBoolProp.h"
#include "ObjectEditor/VclCheckListProp.h"
#include "ObjectEditor/VclColorProp.h"
#include "ObjectEditor/VclComboProp.h"
#include "ObjectEditor/VclCommandProp.h"
#include "ObjectEditor/VclDirectoryNameProp.h"
#include "ObjectEditor/VclFieldListProp.h"
#include "ObjectEditor/VclFileNameProp.h"
#include "ObjectEditor/VclFontProp.h"
#include "ObjectEditor/VclHighlighterList.h"
#include "ObjectEditor/VclIntegerProp.h"
#include "ObjectEditor/VclMemoProp.h"
#include "ObjectEditor/VclObjectListProp.h"
#include "ObjectEditor/VclRadioProp.h"
#include "ObjectEditor/VclStringProp.h"

namespace Jorv::ObjectEditor {

void RegisterVclPropertyEditors(const std::function<void(const QMetaObject *)> &registerEditor)
{
    const auto add = [&registerEditor](const QMetaObject &editorClass) {
        if (registerEditor)
            registerEditor(&editorClass);
        else
            TObjectEditor::RegisterPropertyEditor(&editorClass);
    };
    if (!registerEditor) {
        static bool registered = false;
        if (registered)
            return;
        // The flag is set before any registering starts, so a nested call made meanwhile returns
        // instead of adding the editors twice.
        registered = true;
        UI::RegisterOpenDialogVcl();
        UI::RegisterDialogsVcl();
    }
    // The order of these calls decides which editor wins when several accept the same property,
    // because later ones are tried first: one that both 3 and 4 accept goes to 4. Moving a line
    // can therefore change the editor a property gets, and a new editor that is to override
    // another must come after it.
    add(TVclBooleanPropertyEditor::staticMetaObject);        // 1
    add(TVclCheckListPropertyEditor::staticMetaObject);      // 2
    add(TVclIntegerPropertyEditor::staticMetaObject);        // 3
    add(TVclColorPropertyEditor::staticMetaObject);          // 4
    add(TVclStringPropertyEditor::staticMetaObject);         // 5
    add(TVclComboPropertyEditor::staticMetaObject);          // 6
    add(TVclDirectoryNamePropertyEditor::staticMetaObject);  // 7
    add(TVclMemoPropertyEditor::staticMetaObject);           // 8
    add(TVclFieldListPropertyEditor::staticMetaObject);      // 9
    add(TVclFileNamePropertyEditor::staticMetaObject);       // 10
    add(TVclObjectListPropertyEditor::staticMetaObject);     // 11
    add(TVclRadioPropertyEditor::staticMetaObject);          // 12
    add(TVclCommandPropertyEditor::staticMetaObject);        // 13
    // 14: the settings dialog's theme editor registers here.
    add(TVclFontPropertyEditor::staticMetaObject);           // 15
    // Being last, this editor is asked before the others in the list.
    add(TVclHighlighterListPropertyEditor::staticMetaObject); // 16
}

} // namespace Jorv::ObjectEditor
