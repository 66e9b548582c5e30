/*
 * Edits a list of field names in one row: a read-only text box shows the names joined as text, and
 * a picker button changes them. The helper holds the list and gives it two faces, List for the
 * source property and Value for the text box, with bindings in both directions for each. A change
 * from either side or from the button ends in SetList, which announces it so that the bindings can
 * carry it on. The helper's name and edit have to be in place before a source is attached.
 */
#include "ObjectEditor/VclFieldListProp.h"

#include "Binding/Properties.h"
#include "Controls/Button.h"
#include "Data/QuoteTools.h"
#include "ObjectEditor/DialogsGenericTextInput.h"
#include "ObjectEditor/VclPropertyEditorTools.h"
#include "ObjectEditor/VclSelectFields.h"
#include "ObjectEditor/VclStringProp.h"

#include <QCoreApplication>

namespace Jorv::ObjectEditor {

void TFieldListPropertyHelper::SetList(const QStringList &list)
{
    // With bindings running both ways, an unchanged list has to end here, or a change could echo
    // between source and helper. The comparison heeds order, so A,B against B,A is a change.
    if (list == FList)
        return;
    FList = list;
    FOnChange(this);
}

QString TFieldListPropertyHelper::Value() const
{
    return Data::JoinIdentifierList(FList, true, QLatin1Char(','));
}

void TFieldListPropertyHelper::SetValue(const QString &value)
{
    // The text that the edit hands back after showing Value ends here without being parsed again.
    if (value == Value())
        return;
    QStringList list;
    Data::SplitIdentifierList(value, list, QLatin1Char(','));
    // Trimming comes before dequoting: the second part of a list joined by ", " starts with a
    // blank that would hide its opening quote. Blanks inside the quotes survive.
    for (QString &name : list)
        name = Data::DequoteIdentifier(name.trimmed());
    // Empty names are dropped, so A,,B gives A and B, and an empty text gives an empty list.
    list.removeAll(QString());
    SetList(list);
}

void TFieldListPropertyHelper::ButtonClick()
{
    if (OnGetItems.IsAssigned()) {
        TListItems items;
        OnGetItems(this, Source(), items);
        // No items to offer ends the click; the text prompt below is for rows without a handler,
        // not for an empty choice.
        if (items.IsEmpty())
            return;
        // A copy goes to the dialog, so FList stays as it is unless the choice is accepted.
        QStringList chosen = FList;
        if (SelectFields(items.Texts(), items.Texts(), chosen,
                         QCoreApplication::translate("Stelvane", "Select ") + FPropertyDisplayName))
            SetList(chosen);
        return;
    }
    QString value = Value();
    if (Dialogs::GenericTextInput(Caption, Prompt, {}, value))
        SetValue(value);
}

void TFieldListPropertyHelper::SourceAttached()
{
    if (!Source())
        return;
    Binding::PropertyBinding().Add(Source(), PropertyName(), this, QStringLiteral("List"));
    Binding::PropertyBinding().Add(this, QStringLiteral("List"), Source(), PropertyName(),
                                   QStringLiteral("OnChange"));
    if (Edit) {
        Binding::PropertyBinding().Add(this, QStringLiteral("Value"), Edit, QStringLiteral("Text"),
                                       QStringLiteral("OnChange"));
        Binding::PropertyBinding().Add(Edit, QStringLiteral("Text"), this, QStringLiteral("Value"),
                                       QStringLiteral("OnChange"));
    }
}

void TFieldListPropertyHelper::SourceDetaching(QObject *)
{
    // Each binding made in SourceAttached has this helper at one end, those with the edit
    // included.
    Binding::PropertyBinding().RemoveBindingsForObject(this);
}

TVclFieldListPropertyEditor::TVclFieldListPropertyEditor() = default;

bool TVclFieldListPropertyEditor::HandlesProperty(const QMetaProperty &, TProperty *property) const
{
    return qobject_cast<TFieldListProperty *>(property) != nullptr;
}

void TVclFieldListPropertyEditor::AddPropertyEditor(const QMetaObject *, const QString &propertyName,
                                                    TProperty *property, QWidget *container,
                                                    TObjectEditorHelper *helper) const
{
    QWidget *const row = PropEditRow(container);
    auto *const propertyHelper = new TFieldListPropertyHelper(helper);
    auto *const edit = PropEditAdd<Controls::TJorvEdit>(row, Controls::alClient);
    edit->setObjectName(QStringLiteral("ed") + propertyName);
    edit->setReadOnly(true);
    helper->LayoutNotifier().Add(edit, &CenterAtTextBoxHeight);
    QWidget *const button = PropEditAddPickerButton(row, edit, helper);
    // The edit takes no typing in any row, so hiding the button is what makes the row read-only.
    button->setVisible(!PropEditReadOnly(property));
    QObject::connect(static_cast<Controls::TJorvButton *>(button), &QAbstractButton::clicked, propertyHelper,
                     &TFieldListPropertyHelper::ButtonClick);
    const QString label = property->GetValue(QStringLiteral("Label"));
    propertyHelper->OnGetItems = property->OnGetItems;
    propertyHelper->FPropertyDisplayName = label;
    propertyHelper->Caption = label;
    propertyHelper->Prompt = label;
    propertyHelper->Edit = edit;
    propertyHelper->SetPropertyName(propertyName);
}

} // namespace Jorv::ObjectEditor
