/*
 * Edits a single-line string property in a text box. AddPropertyEditor creates the box and a
 * helper that holds it with the property name; once a source is attached, the helper binds the
 * property and the box's Text in both directions, and it drops the bindings when the source is
 * detached. Two free functions let other code find a row's edit box and put a picker button beside
 * it.
 */
#include "ObjectEditor/VclStringProp.h"

#include "Binding/Properties.h"
#include "Controls/Button.h"
#include "Data/Identifier.h"
#include "ObjectEditor/VclPropertyEditorTools.h"
#include "UI/ToolsVcl.h"

namespace Jorv::ObjectEditor {

void TStringPropertyHelper::SourceAttached()
{
    // Both ends are needed: the edit box is held apart from the source and may be missing.
    if (!Source() || !Edit)
        return;
    Binding::PropertyBinding().Add(Source(), PropertyName(), Edit, QStringLiteral("Text"));
    Binding::PropertyBinding().Add(Edit, QStringLiteral("Text"), Source(), PropertyName(),
                                   QStringLiteral("OnChange"));
}

void TStringPropertyHelper::SourceDetaching(QObject *)
{
    // The bindings were made on the edit box, not on this helper, so they are removed by it.
    if (Edit)
        Binding::PropertyBinding().RemoveBindingsForObject(Edit);
}

TVclStringPropertyEditor::TVclStringPropertyEditor() = default;

// By the type itself: TFileName and TDirectoryName are strings underneath but types of
// their own, so they never come here.
bool TVclStringPropertyEditor::HandlesProperty(const QMetaProperty &propInfo, TProperty *property) const
{
    const QMetaType type = propInfo.metaType();
    if (type != QMetaType::fromType<QString>() && type != QMetaType::fromType<Data::TIdentString>())
        return false;
    const auto *const text = qobject_cast<TStringProperty *>(property);
    // A property described by something other than TStringProperty counts as single-line.
    return !(text && text->MultiLine());
}

void TVclStringPropertyEditor::AddPropertyEditor(const QMetaObject *, const QString &propertyName,
                                                 TProperty *property, QWidget *container,
                                                 TObjectEditorHelper *helper) const
{
    QWidget *const row = PropEditRow(container);
    auto *const propertyHelper = new TStringPropertyHelper(helper);
    auto *const edit = PropEditAdd<Controls::TJorvEdit>(row, Controls::alClient);
    edit->setObjectName(QStringLiteral("ed") + propertyName);
    helper->LayoutNotifier().Add(edit, &CenterAtTextBoxHeight);
    edit->setReadOnly(PropEditReadOnly(property));
    propertyHelper->SetPropertyName(propertyName);
    // Must be set before a source is attached, or SourceAttached binds nothing.
    propertyHelper->Edit = edit;
}

Controls::TJorvEdit *PropEditFirstEdit(QWidget *row)
{
    // findChild also searches nested widgets, and gives null when the row has no edit box.
    return row ? row->findChild<Controls::TJorvEdit *>() : nullptr;
}

QWidget *PropEditAddPickerButton(QWidget *row, Controls::TJorvEdit *edit, TObjectEditorHelper *helper)
{
    auto *const button = PropEditAdd<Controls::TJorvButton>(row, Controls::alRight);
    button->setObjectName(QStringLiteral("btnPick"));
    button->SetCaption(QStringLiteral("..."));
    helper->LayoutNotifier().Add(button, &SquareTextBoxButton);
    if (edit) {
        const QMargins margins = UI::AlignedMargins(edit);
        // Only the right margin goes to 0, so no gap is left on the button's side; the other three
        // are kept.
        UI::SetAlignedMargins(edit, margins.left(), margins.top(), 0, margins.bottom());
    }
    return button;
}

} // namespace Jorv::ObjectEditor
