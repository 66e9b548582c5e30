/*
 * Adds a file dialog to the row that the string editor builds. The base class makes the edit, this
 * code finds it and puts a picker button beside it, and a small helper connects the two. On a
 * click the path goes from the edit to the dialog and, if accepted, back into the edit.
 */
#include "ObjectEditor/VclFileNameProp.h"

#include "Controls/Button.h"
#include "ObjectEditor/VclPropertyEditorTools.h"
#include "System/Services.h"

namespace Jorv::ObjectEditor {

TFileNameHelper::TFileNameHelper(QObject *owner, Controls::TJorvEdit *edit,
                                 std::shared_ptr<UI::IOpenDialog> dialog)
    : QObject(owner)
    , FEdit(edit)
    , FOpenDialog(std::move(dialog))
{}

void TFileNameHelper::ButtonClick()
{
    // The edit is held weakly and may be gone; without it or a dialog a click does nothing.
    if (!FEdit || !FOpenDialog)
        return;
    // The dialog is kept between clicks, so it is given the edit's current text each time.
    // Cancelling leaves that text untouched.
    FOpenDialog->SetFileName(FEdit->text());
    if (FOpenDialog->Execute())
        FEdit->setText(FOpenDialog->GetFileName());
}

TVclFileNamePropertyEditor::TVclFileNamePropertyEditor() = default;

bool TVclFileNamePropertyEditor::HandlesProperty(const QMetaProperty &propInfo, TProperty *) const
{
    // The type has to match exactly: a plain QString property is not taken here.
    return propInfo.metaType() == QMetaType::fromType<TFileName>();
}

// The button stays usable in a read-only row: the edit is read-only and the file is
// chosen through the button.
void TVclFileNamePropertyEditor::AddPropertyEditor(const QMetaObject *sourceClass,
                                                   const QString &propertyName, TProperty *property,
                                                   QWidget *container, TObjectEditorHelper *helper) const
{
    // The base call has to come first, since the edit looked up below is made by it.
    TVclStringPropertyEditor::AddPropertyEditor(sourceClass, propertyName, property, container, helper);
    QWidget *const row = container;
    Controls::TJorvEdit *const edit = PropEditFirstEdit(row);
    auto *const button = static_cast<Controls::TJorvButton *>(PropEditAddPickerButton(row, edit, helper));
    if (!edit)
        return;
    auto dialog = System::GetService<UI::IOpenDialog>();
    // The kind first: it is fixed once any other property has been set.
    if (const auto *const file = qobject_cast<TFileNameProperty *>(property)) {
        // A description of another class skips this block and leaves the dialog with its own
        // settings.
        dialog->SetIsSaveDialog(file->IsSaveDialog);
        dialog->SetDefaultExt(file->DefaultExt);
        dialog->SetFilter(file->Filter);
        dialog->SetInitialDir(file->InitialDir);
        dialog->SetOptions(file->Options);
        dialog->SetOptionsEx(file->OptionsEx);
        dialog->SetTitle(file->Title);
    }
    auto *const picker = new TFileNameHelper(row, edit, std::move(dialog));
    QObject::connect(button, &QAbstractButton::clicked, picker, &TFileNameHelper::ButtonClick);
}

} // namespace Jorv::ObjectEditor
