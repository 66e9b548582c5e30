/*
 * Gives a windowed row its default height and sizes the controls in it by the UX guide's text box
 * height. Both layout procedures accept a plain QObject and do nothing to one that is not a
 * widget. SquareTextBoxButton builds on CenterAtTextBoxHeight and then sets the width. The guide
 * is asked at each call, so running a procedure again picks up a changed text box height.
 */
#include "ObjectEditor/VclPropertyEditor.h"

#include "Controls/DockLayout.h"
#include "UI/ToolsVcl.h"
#include "UI/UxGuideIntf.h"

#include <QWidget>

namespace Jorv::ObjectEditor {

TVclPropertyEditor::TVclPropertyEditor() = default;

int TVclPropertyEditor::GetHeightUnits(TProperty *) const
{
    return 1;
}

const TVclPropertyEditor *VclPropertyEditorClass(TPropertyEditorClass editorClass)
{
    return qobject_cast<const TVclPropertyEditor *>(editorClass);
}

void CenterAtTextBoxHeight(QObject *control)
{
    auto *const widget = qobject_cast<QWidget *>(control);
    if (!widget || !widget->parentWidget())
        return;
    const int parentHeight = widget->parentWidget()->contentsRect().height();
    const int boxHeight = UI::UxGuide()->GetTextBoxHeight();
    // A row is never lower than one text box, so neither margin is negative.
    const int top = qMax(0, (parentHeight - boxHeight) / 2);
    // The bottom takes what is left, so an odd pixel goes there: a 30 pixel row with a 23 pixel
    // box gets 3 above and 4 below.
    const int bottom = qMax(0, parentHeight - top - boxHeight);
    widget->setProperty("AlignWithMargins", true);
    UI::SetAlignedMargins(widget, 0, top, 0, bottom);
    if (Controls::TDockLayout::ControlAlign(widget) == Controls::alNone)
        widget->resize(widget->width(), boxHeight);
    if (auto *layout = qobject_cast<Controls::TDockLayout *>(widget->parentWidget()->layout()))
        layout->Relayout();
}

void SquareTextBoxButton(QObject *control)
{
    CenterAtTextBoxHeight(control);
    if (auto *const widget = qobject_cast<QWidget *>(control)) {
        const int height = UI::UxGuide()->GetTextBoxHeight();
        widget->resize(height, widget->height());
        widget->setFixedWidth(height);
    }
}

} // namespace Jorv::ObjectEditor
