/*
 * Edits enumerations and pick lists with a combo box. An enumeration is bound by item index, other
 * values by text, and the helper's Enumeration flag selects between the two when a source is
 * attached. Incoming text goes through the helper's SetText, which can refresh a fixed list before
 * searching it; outgoing text is taken straight from the box. OnGetItems may change the entries at
 * each drop-down, and comboSetItems then refills the box while keeping what it showed.
 */
#include "ObjectEditor/VclComboProp.h"

#include "Binding/Properties.h"
#include "ObjectEditor/VclPropertyEditorTools.h"

namespace Jorv::ObjectEditor {

namespace {

TListItems comboItemsOf(const QComboBox &box)
{
    TListItems items;
    for (int i = 0; i < box.count(); ++i)
        items.Add(box.itemText(i), box.itemData(i));
    return items;
}

void comboSetItems(QComboBox &box, const TListItems &items)
{
    // Read before clear(), which would empty it. The blocker keeps the box's Qt signals from
    // reporting the refill as a change made by the user.
    const QString text = box.currentText();
    const QSignalBlocker blocker(box);
    box.clear();
    for (qsizetype i = 0; i < items.Count(); ++i)
        box.addItem(items.Strings(i), items.Objects(i));
    // A fixed list selects its first entry by itself when it is filled: it would show an
    // entry the value does not hold, and choosing that entry would then change nothing.
    // The list keeps showing the value it showed (none when that is not listed).
    if (box.isEditable())
        box.setEditText(text);
    else
        box.setCurrentIndex(box.findText(text, Qt::MatchFixedString));
}

// Flags need their own test because isEnumType is true for them as well.
bool comboIsEnumeration(const QMetaProperty &propInfo)
{
    return propInfo.isEnumType() && !propInfo.isFlagType()
           && propInfo.metaType() != QMetaType::fromType<bool>();
}

} // namespace

QString TComboPropertyHelper::Text() const
{
    return ComboBox ? ComboBox->currentText() : QString();
}

void TComboPropertyHelper::SetText(const QString &value)
{
    if (!ComboBox)
        return;
    switch (ComboBox->Style()) {
    case Controls::csDropDown:
        ComboBox->setEditText(value);
        break;
    case Controls::csDropDownList:
        // The value may be listed only after a refresh, so the items are fetched before the
        // search. MatchFixedString ignores case: "red" selects "Red". No match gives -1, which
        // clears the selection.
        ComboGetItems();
        ComboBox->setCurrentIndex(ComboBox->findText(value, Qt::MatchFixedString));
        break;
    default:
        break;
    }
}

void TComboPropertyHelper::ComboGetItems(QObject *)
{
    if (!ComboBox || !OnGetItems.IsAssigned())
        return;
    // The handler starts from the entries now in the box. Refilling only on a difference leaves
    // the box untouched when nothing changed.
    TListItems items = comboItemsOf(*ComboBox);
    OnGetItems(this, Source(), items);
    if (!(items == comboItemsOf(*ComboBox)))
        comboSetItems(*ComboBox, items);
}

void TComboPropertyHelper::SourceAttached()
{
    if (!Source() || !ComboBox)
        return;
    if (Enumeration) {
        // The ordinal is used directly as the index, so ordinal 2 shows the third entry; items
        // must stand in ordinal order, starting at 0.
        Binding::PropertyBinding().Add(Source(), PropertyName(), ComboBox, QStringLiteral("ItemIndex"));
        Binding::PropertyBinding().Add(ComboBox, QStringLiteral("ItemIndex"), Source(), PropertyName(),
                                       QStringLiteral("OnChange"));
    } else {
        Binding::PropertyBinding().Add(Source(), PropertyName(), this, QStringLiteral("Text"));
        Binding::PropertyBinding().Add(ComboBox, QStringLiteral("Text"), Source(), PropertyName(),
                                       QStringLiteral("OnChange"));
    }
}

void TComboPropertyHelper::SourceDetaching(QObject *)
{
    // Text bindings are split between the box and the helper, so both objects have to be released.
    if (ComboBox)
        Binding::PropertyBinding().RemoveBindingsForObject(ComboBox);
    Binding::PropertyBinding().RemoveBindingsForObject(this);
}

TVclComboPropertyEditor::TVclComboPropertyEditor() = default;

bool TVclComboPropertyEditor::HandlesProperty(const QMetaProperty &propInfo, TProperty *property) const
{
    // An enumeration is accepted whatever its description; any other type needs a pick list of one
    // of the two drop-down kinds.
    if (comboIsEnumeration(propInfo))
        return true;
    const auto *const pickList = qobject_cast<TPickListProperty *>(property);
    return pickList && (pickList->EditorType == plDropDown || pickList->EditorType == plDropDownList);
}

void TVclComboPropertyEditor::AddPropertyEditor(const QMetaObject *sourceClass, const QString &propertyName,
                                                TProperty *property, QWidget *container,
                                                TObjectEditorHelper *helper) const
{
    QWidget *const row = PropEditRow(container);
    const QMetaProperty propInfo = PropEditProperty(sourceClass, propertyName);
    const bool enumeration = comboIsEnumeration(propInfo);
    if (enumeration)
        PropEditCheckEnumeration(propInfo, property);
    auto *const propertyHelper = new TComboPropertyHelper(helper);
    auto *const combo = PropEditAdd<Controls::TJorvComboBox>(row, Controls::alClient);
    combo->setObjectName(QStringLiteral("cmb") + propertyName);
    combo->SetOnDropDown(System::TNotifyEvent(propertyHelper, &TComboPropertyHelper::ComboGetItems));
    combo->setMaxVisibleItems(20);
    helper->LayoutNotifier().Add(combo, &CenterAtTextBoxHeight);
    const auto *const pickList = qobject_cast<TPickListProperty *>(property);
    // Only a pick list of kind plDropDown on a property that is not an enumeration accepts free
    // text. An enumeration stays a fixed list, since typed text need not have an index. The style
    // is set before the items, because comboSetItems treats an editable box differently.
    combo->SetStyle(!enumeration && pickList && pickList->EditorType == plDropDown ? Controls::csDropDown
                                                                                   : Controls::csDropDownList);
    // The raw items, not their display values: the text is the value.
    if (const auto *const list = qobject_cast<TBaseListProperty *>(property)) {
        comboSetItems(*combo, list->Items());
        propertyHelper->OnGetItems = list->OnGetItems;
    }
    combo->SetAutoComplete(true);
    combo->setEnabled(!PropEditReadOnly(property));
    propertyHelper->Enumeration = enumeration;
    propertyHelper->SetPropertyName(propertyName);
    // Without the box SourceAttached does nothing, so this must be set before a source is
    // attached.
    propertyHelper->ComboBox = combo;
}

} // namespace Jorv::ObjectEditor
