/*
 * Builds the row for a highlighter list: a panel filling the row, with a strip along its top that
 * carries a button at the right. The strip's height and the button's width are left to functions
 * registered with the layout notifier.
 */
#include "ObjectEditor/VclHighlighterList.h"

#include "Controls/Button.h"
#include "Controls/Panel.h"
#include "ObjectEditor/VclPropertyEditorTools.h"
#include "UI/ToolsVcl.h"
#include "UI/UxGuideIntf.h"

#include <QCoreApplication>

namespace Jorv::ObjectEditor {

TVclHighlighterListPropertyEditor::TVclHighlighterListPropertyEditor() = default;

bool TVclHighlighterListPropertyEditor::HandlesProperty(const QMetaProperty &propInfo, TProperty *) const
{
    // The match goes by class name, so this code needs no declaration of the list class. Renaming
    // that class means changing this text too.
    return PropEditIsObjectOfClassNamed(propInfo, "TJorvSyntaxHighlighterList");
}

// "Modify" has no handler yet: what it opens comes with the highlighter settings.
void TVclHighlighterListPropertyEditor::AddPropertyEditor(const QMetaObject *, const QString &propertyName,
                                                          TProperty *property, QWidget *container,
                                                          TObjectEditorHelper *helper) const
{
    QWidget *const row = PropEditRow(container);
    auto *const panel = PropEditAdd<Controls::TJorvPanel>(row, Controls::alClient);
    PropEditDock(panel);
    auto *const strip = PropEditAdd<Controls::TJorvPanel>(panel, Controls::alTop);
    PropEditDock(strip);
    // The strip is docked at the top, so its height is what has to be set; its width follows the
    // panel.
    helper->LayoutNotifier().Add(strip, &PropEditCommandStripHeight);
    auto *const modify = PropEditAdd<Controls::TJorvButton>(strip, Controls::alRight);
    modify->setObjectName(QStringLiteral("btn") + propertyName);
    modify->SetCaption(QCoreApplication::translate("Stelvane", "Modify"));
    modify->setProperty("AlignWithMargins", true);
    UI::SetAlignedMargins(modify, 0, 0, 0, 0);
    // A read-only description leaves the strip in place and hides just the button.
    modify->setVisible(!PropEditReadOnly(property));
    helper->LayoutNotifier().Add(modify, &PropEditCommandButtonWidth);
}

} // namespace Jorv::ObjectEditor
