/*
 * Shows a pick-list property as a panel of radio buttons and ties the checked button to the edited
 * property. AddPropertyEditor builds the host panel, an optional refresh strip and a helper
 * object, then has the helper create one button per item. The helper exposes the choice as an
 * index or as a text, and SourceAttached binds one of the two in both directions, as the
 * Enumeration flag says, so the flag must be set before a source is attached. A click goes through
 * ButtonChange to FOnChange.
 */
#include "ObjectEditor/VclRadioProp.h"

#include "Binding/Properties.h"
#include "Controls/Button.h"
#include "Controls/DockLayout.h"
#include "Controls/Panel.h"
#include "ObjectEditor/VclPropertyEditorTools.h"
#include "UI/UxGuideIntf.h"
#include "UI/UxGuideNotifyIntf.h"

#include <QCoreApplication>
#include <QFontMetrics>

namespace Jorv::ObjectEditor {

namespace {

// Handed by address to the layout notifier for each button; ClearButtons needs the same function
// to take the entry out again.
void radioButtonHeight(QObject *control)
{
    if (auto *const button = qobject_cast<QWidget *>(control))
        button->setFixedHeight(UI::UxGuide()->GetTextBoxHeight());
}

void radioRefreshPanelHeight(QObject *control)
{
    if (auto *const panel = qobject_cast<QWidget *>(control))
        panel->setFixedHeight(UI::UxGuide()->GetCommandButtonHeight()
                              + UI::UxGuide()->GetSpacingSmallestSpaceBetweenControlsVert());
}

void radioRefreshButtonSize(QObject *control)
{
    if (auto *const button = qobject_cast<QWidget *>(control))
        button->setFixedSize(UI::UxGuide()->GetCommandButtonWidth(), UI::UxGuide()->GetCommandButtonHeight());
}

// Qt reports flag types as enumerations too. A combination of flags has no single index, so flags
// are left to the text value.
bool radioIsEnumeration(const QMetaProperty &propInfo)
{
    return propInfo.isEnumType() && !propInfo.isFlagType();
}

} // namespace

TRadioGroupHelper::TRadioGroupHelper(QObject *owner, TPickListProperty *prop,
                                     TObjectEditorHelper *editorHelper, bool readOnly)
    : TPropertyEditorHelper(owner)
    , FProp(prop)
    , FEditorHelper(editorHelper)
    , FReadOnly(readOnly)
{
    // Without a description the items stay empty and BuildButtons creates no buttons.
    if (prop)
        FItems = prop->Items().Texts();
}

TRadioGroupHelper::~TRadioGroupHelper() = default;

int TRadioGroupHelper::Index() const
{
    int index = -1;
    // A destroyed button reads as null but keeps its place in the list, so the other positions
    // still match FItems.
    for (qsizetype i = 0; i < FButtons.size(); ++i)
        if (FButtons.at(i) && FButtons.at(i)->isChecked())
            index = int(i);
    return index;
}

void TRadioGroupHelper::SetIndex(int value)
{
    // With no buttons the upper bound below would be -1, less than the lower bound, and there
    // would be nothing to check.
    if (FButtons.isEmpty())
        return;
    // With three buttons, 7 becomes 2 and -1 becomes 0.
    const int index = qBound(0, value, int(FButtons.size()) - 1);
    // setChecked does not emit clicked, so an index set by code does not reach ButtonChange.
    if (FButtons.at(index))
        FButtons.at(index)->setChecked(true);
}

QString TRadioGroupHelper::Value() const
{
    if (FHoldsUnlistedValue)
        return FUnlistedValue;
    const int index = Index();
    // Checked against FItems as well, because SetItems can shorten the items without rebuilding
    // the buttons.
    return index >= 0 && index < FItems.size() ? FItems.at(index) : QString();
}

void TRadioGroupHelper::SetValue(const QString &value)
{
    // With items A and B, writing C finds -1, which checks A while C is held; Value then returns
    // C, not A.
    const int index = int(FItems.indexOf(value));
    SetIndex(index);
    FHoldsUnlistedValue = index < 0;
    FUnlistedValue = FHoldsUnlistedValue ? value : QString();
}

void TRadioGroupHelper::ButtonChange()
{
    // Dropped before the event is raised, so that a listener reading Value gets the item just
    // clicked.
    FHoldsUnlistedValue = false;
    FUnlistedValue.clear();
    if (!FUpdating)
        FOnChange(this);
}

void TRadioGroupHelper::ClearButtons()
{
    for (qsizetype i = FButtons.size() - 1; i >= 0; --i) {
        if (!FButtons.at(i))
            continue;
        // Taken out of the notifier while the button still exists; the delete below is immediate.
        if (FEditorHelper)
            FEditorHelper->LayoutNotifier().Remove(FButtons.at(i), &radioButtonHeight);
        delete FButtons.at(i).data();
    }
    FButtons.clear();
}

void TRadioGroupHelper::BuildButtons()
{
    if (!FHost)
        return;
    FHost->setUpdatesEnabled(false);
    // Makes the method repeatable: a second call replaces the buttons instead of adding to them.
    ClearButtons();
    for (qsizetype i = 0; i < FItems.size(); ++i) {
        auto *const button = PropEditAdd<Controls::TJorvRadioButton>(FHost, Controls::alTop);
        button->setObjectName(QStringLiteral("rb") + PropertyName() + QString::number(i));
        // The caption may differ from the item's text, while Value returns the text from FItems.
        button->setText(FProp ? FProp->GetDisplayValue(i) : FItems.at(i));
        button->setEnabled(!FReadOnly);
        // Clicked, not toggled: the button that loses its mark announces nothing.
        connect(button, &QAbstractButton::clicked, this, &TRadioGroupHelper::ButtonChange);
        if (FEditorHelper)
            FEditorHelper->LayoutNotifier().Add(button, &radioButtonHeight);
        FButtons.append(button);
    }
    FHost->setUpdatesEnabled(true);
    // Comes last, since the width is measured from the captions of the buttons just made.
    FHost->setMinimumWidth(GetWidestCaption());
}

int TRadioGroupHelper::GetWidestCaption() const
{
    if (!qobject_cast<Controls::TJorvPanel *>(FHost.data()))
        return 0;
    const QFontMetrics metrics(FHost->font());
    int widest = 0;
    for (const auto &button : FButtons)
        if (button)
            widest = qMax(widest, metrics.horizontalAdvance(button->text()));
    // The text box height serves as room for the mark: a caption 80 wide and a height of 22 give
    // 102.
    const int boxHeight = UI::UxGuide()->GetTextBoxHeight();
    return widest + qMax(0, boxHeight);
}

void TRadioGroupHelper::RefreshItems()
{
    if (!FProp || !FProp->OnRefreshItems.IsAssigned())
        return;
    // Read first, because Value looks the checked position up in the old items.
    const QString value = Value();
    FProp->OnRefreshItems(FProp);
    FItems = FProp->Items().Texts();
    FUpdating = true;
    BuildButtons();
    ResizeRow();
    // Must follow BuildButtons, as SetIndex does nothing without buttons. A value missing from the
    // new items is held as unlisted, with the first button checked.
    SetValue(value);
    FUpdating = false;
}

void TRadioGroupHelper::ResizeRow()
{
    QWidget *const row = FHost ? FHost->parentWidget() : nullptr;
    if (!row || !FProp)
        return;
    // The same count as GetHeightUnits: four items with a Refresh button make 6 units. It needs
    // the new FItems, so RefreshItems calls this after reading them.
    const int units = int(FItems.size()) + (FProp->OnRefreshItems.IsAssigned() ? 2 : 0);
    row->setProperty("Tag", qMax(1, units));
    const Controls::TAlign align = Controls::TDockLayout::ControlAlign(row);
    // Rows with these alignments keep the height they have; only the others get a fixed one.
    if (align == Controls::alLeft || align == Controls::alRight || align == Controls::alClient)
        return;
    row->setFixedHeight(UI::UxGuide()->GetTextBoxHeight() * qMax(1, units)
                        + UI::UxGuide()->GetSpacingRelatedControlsVert());
    if (auto *const layout = qobject_cast<Controls::TDockLayout *>(row->parentWidget() ? row->parentWidget()->layout() : nullptr))
        layout->Relayout();
}

void TRadioGroupHelper::SourceAttached()
{
    if (!Source())
        return;
    // An enumeration travels as the button's position, other types as the item's text.
    const QString property = Enumeration ? QStringLiteral("Index") : QStringLiteral("Value");
    Binding::PropertyBinding().Add(Source(), PropertyName(), this, property);
    // The way back names OnChange, the event ButtonChange raises on a click.
    Binding::PropertyBinding().Add(this, property, Source(), PropertyName(), QStringLiteral("OnChange"));
}

void TRadioGroupHelper::SourceDetaching(QObject *)
{
    // The helper is one end of both bindings made in SourceAttached.
    Binding::PropertyBinding().RemoveBindingsForObject(this);
}

TVclRadioPropertyEditor::TVclRadioPropertyEditor() = default;

bool TVclRadioPropertyEditor::HandlesProperty(const QMetaProperty &, TProperty *property) const
{
    // The cast gives null for a null property or another kind of description, and the answer is
    // then false.
    const auto *const pickList = qobject_cast<TPickListProperty *>(property);
    return pickList && pickList->EditorType == plRadioGroup;
}

int TVclRadioPropertyEditor::GetHeightUnits(TProperty *property) const
{
    const auto *const pickList = qobject_cast<TPickListProperty *>(property);
    if (!pickList)
        return 1;
    return qMax(1, int(pickList->Items().Count()) + (pickList->OnRefreshItems.IsAssigned() ? 2 : 0));
}

void TVclRadioPropertyEditor::AddPropertyEditor(const QMetaObject *sourceClass, const QString &propertyName,
                                                TProperty *property, QWidget *container,
                                                TObjectEditorHelper *helper) const
{
    QWidget *const row = PropEditRow(container);
    const QMetaProperty propInfo = PropEditProperty(sourceClass, propertyName);
    const bool enumeration = radioIsEnumeration(propInfo);
    if (enumeration)
        PropEditCheckEnumeration(propInfo, property);
    auto *const pickList = qobject_cast<TPickListProperty *>(property);
    const bool readOnly = PropEditReadOnly(property);
    auto *const radio = new TRadioGroupHelper(helper, pickList, helper, readOnly);
    radio->SetPropertyName(propertyName);
    radio->Enumeration = enumeration;
    auto *const host = PropEditAdd<Controls::TJorvPanel>(row, Controls::alClient);
    host->setObjectName(QStringLiteral("pnlRadio") + propertyName);
    PropEditDock(host);
    radio->SetHost(host);
    if (pickList && pickList->OnRefreshItems.IsAssigned()) {
        auto *const strip = PropEditAdd<Controls::TJorvPanel>(host, Controls::alBottom);
        PropEditDock(strip);
        helper->LayoutNotifier().Add(strip, &radioRefreshPanelHeight);
        auto *const refresh = PropEditAdd<Controls::TJorvButton>(strip, Controls::alLeft);
        refresh->setObjectName(QStringLiteral("btnRefresh"));
        const QString caption = property->GetValue(QStringLiteral("RefreshCaption"));
        refresh->SetCaption(caption.isEmpty() ? QCoreApplication::translate("Stelvane", "Refresh") : caption);
        refresh->setEnabled(!readOnly);
        QObject::connect(refresh, &QAbstractButton::clicked, radio, &TRadioGroupHelper::RefreshItems);
        helper->LayoutNotifier().Add(refresh, &radioRefreshButtonSize);
    }
    // Needs the host set above; without one it returns at once.
    radio->BuildButtons();
}

} // namespace Jorv::ObjectEditor
