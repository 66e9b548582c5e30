/*
 * Adds a folder picker to the row of the string editor for properties of type TDirectoryName. The
 * base class builds the row and its edit; this code finds that edit, puts a button beside it and
 * connects the button to a helper that asks for a folder.
 */
#include "ObjectEditor/VclDirectoryNameProp.h"

#include "Controls/Button.h"
#include "Controls/UI/DialogsVcl.h"
#include "ObjectEditor/VclPropertyEditorTools.h"

namespace Jorv::ObjectEditor {

TDirectoryNameHelper::TDirectoryNameHelper(QObject *owner, Controls::TJorvEdit *edit, const QString &title)
    : QObject(owner)
    , FEdit(edit)
    , FTitle(title)
{}

void TDirectoryNameHelper::ButtonClick()
{
    // The helper belongs to the row and may outlive the edit.
    if (!FEdit)
        return;
    // The dialog call receives the current text and puts the choice in the same variable; the edit
    // changes only if it returns true.
    QString directory = FEdit->text();
    if (UI::SelectFolder(FTitle, directory))
        FEdit->setText(directory);
}

TVclDirectoryNamePropertyEditor::TVclDirectoryNamePropertyEditor() = default;

bool TVclDirectoryNamePropertyEditor::HandlesProperty(const QMetaProperty &propInfo, TProperty *) const
{
    // The type must match exactly, so a plain QString property is not taken.
    return propInfo.metaType() == QMetaType::fromType<TDirectoryName>();
}

// The button stays usable in a read-only row: the edit is read-only and the folder is
// chosen through the button.
void TVclDirectoryNamePropertyEditor::AddPropertyEditor(const QMetaObject *sourceClass,
                                                        const QString &propertyName, TProperty *property,
                                                        QWidget *container,
                                                        TObjectEditorHelper *helper) const
{
    // Must run first: it creates the edit that is looked up next.
    TVclStringPropertyEditor::AddPropertyEditor(sourceClass, propertyName, property, container, helper);
    QWidget *const row = container;
    Controls::TJorvEdit *const edit = PropEditFirstEdit(row);
    auto *const button = static_cast<Controls::TJorvButton *>(PropEditAddPickerButton(row, edit, helper));
    if (!edit)
        return;
    const auto *const folder = qobject_cast<TDirectoryNameProperty *>(property);
    // With any other kind of description the title is empty.
    auto *const picker = new TDirectoryNameHelper(row, edit, folder ? folder->Title : QString());
    QObject::connect(button, &QAbstractButton::clicked, picker, &TDirectoryNameHelper::ButtonClick);
}

} // namespace Jorv::ObjectEditor
