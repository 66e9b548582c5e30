/*
 * Builds the editor row for a theme name, a drop-down list above a preview, and keeps both in step
 * with the edited property. Registration hands over the editor class; AddPropertyEditor then
 * creates the controls and gives them to a TThemePropertyHelper. Once a source is attached, its
 * value reaches the helper's Text, and SetText passes it on to the list and the preview. A choice
 * in the list goes to the source through a second binding.
 */
#include "View/SettingsThemeProp.h"

#include "Binding/Properties.h"
#include "Controls/ComboBox.h"
#include "Controls/DockLayout.h"
#include "ObjectEditor/VclPropertyEditorTools.h"
#include "ObjectEditor/VclPropertyEditors.h"
#include "UI/UxGuideIntf.h"
#include "View/ThemePreview.h"

namespace Stelvane {

using namespace Jorv::ObjectEditor;

namespace {

// The combo box sits at the top of its panel, one text box high.
void themeComboAtTextBoxHeight(QObject *control)
{
    // Registered for the combo box with the layout notifier. After the resize the parent's dock
    // layout has to run again, or the preview below would keep the place that matched the old
    // height.
    auto *const widget = qobject_cast<QWidget *>(control);
    if (!widget || !widget->parentWidget())
        return;
    widget->resize(widget->width(), Jorv::UI::UxGuide()->GetTextBoxHeight());
    if (auto *layout = qobject_cast<Jorv::Controls::TDockLayout *>(widget->parentWidget()->layout()))
        layout->Relayout();
}

} // namespace

void TThemePropertyHelper::SetText(const QString &value)
{
    FText = value;
    if (ComboBox) {
        // Filling and selecting here follow the source's value, so the combo box must not report
        // them as a user's choice and write them back.
        const QSignalBlocker blocker(ComboBox.data());
        // MatchFixedString ignores case: with "Dark" in the list, the value "dark" selects that
        // entry and adds nothing.
        if (!value.isEmpty() && ComboBox->findText(value, Qt::MatchFixedString) < 0)
            ComboBox->addItem(value);
        ComboBox->setCurrentIndex(value.isEmpty() ? -1 : ComboBox->findText(value, Qt::MatchFixedString));
    }
    if (Preview)
        Preview->SetThemeName(value);
}

void TThemePropertyHelper::SourceAttached()
{
    if (!Source() || !ComboBox)
        return;
    // Two one-way bindings form the loop: source to Text, and combo box to source when its
    // OnChange fires.
    Jorv::Binding::PropertyBinding().Add(Source(), PropertyName(), this, QStringLiteral("Text"));
    Jorv::Binding::PropertyBinding().Add(ComboBox, QStringLiteral("Text"), Source(), PropertyName(),
                                         QStringLiteral("OnChange"));
}

void TThemePropertyHelper::SourceDetaching(QObject *)
{
    // Each binding is removed through the end that is not the source: the combo box for the one
    // that writes, the helper for the one that reads. The combo box may already be gone.
    if (ComboBox)
        Jorv::Binding::PropertyBinding().RemoveBindingsForObject(ComboBox);
    Jorv::Binding::PropertyBinding().RemoveBindingsForObject(this);
}

TVclThemePropertyEditor::TVclThemePropertyEditor() = default;

bool TVclThemePropertyEditor::HandlesProperty(const QMetaProperty &, TProperty *) const
{
    return false;
}

int TVclThemePropertyEditor::GetHeightUnits(TProperty *) const
{
    return 7;
}

void TVclThemePropertyEditor::AddPropertyEditor(const QMetaObject *, const QString &propertyName,
                                                TProperty *property, QWidget *container,
                                                TObjectEditorHelper *helper) const
{
    QWidget *const row = PropEditRow(container);
    auto *const propertyHelper = new TThemePropertyHelper(helper);
    auto *const panel = PropEditAdd<QWidget>(row, Jorv::Controls::alClient);
    auto *const combo = PropEditAdd<Jorv::Controls::TJorvComboBox>(panel, Jorv::Controls::alTop);
    combo->setObjectName(QStringLiteral("cmb") + propertyName);
    combo->SetStyle(Jorv::Controls::csDropDownList);
    combo->setMaxVisibleItems(20);
    combo->SetAutoComplete(true);
    // A property that is no list property leaves the combo box empty; SetText then adds the
    // current name as its first entry.
    if (const auto *const list = qobject_cast<TBaseListProperty *>(property)) {
        for (qsizetype i = 0; i < list->Items().Count(); ++i)
            combo->addItem(list->Items().Strings(i));
    }
    combo->setEnabled(property->GetValue(QStringLiteral("ReadOnly")).compare(u"True", Qt::CaseInsensitive) != 0);
    helper->LayoutNotifier().Add(combo, &themeComboAtTextBoxHeight);
    auto *const preview = PropEditAdd<TThemePreview>(panel, Jorv::Controls::alClient);
    preview->setObjectName(QStringLiteral("preview") + propertyName);
    preview->setContentsMargins(0, 3, 0, 0);
    // SourceAttached reads the property name and needs the combo box, so these must be set before
    // a source is attached.
    propertyHelper->SetPropertyName(propertyName);
    propertyHelper->ComboBox = combo;
    propertyHelper->Preview = preview;
}

void RegisterThemePropertyEditor()
{
    SetVclThemePropertyEditorClass(&TVclThemePropertyEditor::staticMetaObject);
}

} // namespace Stelvane
