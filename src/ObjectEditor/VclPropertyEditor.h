#pragma once

#include "ObjectEditor/Base.h"
#include "UI/UxGuideNotifyIntf.h"

class QObject;

namespace Jorv::ObjectEditor {

// The base of every windowed property editor. An editor fills one row whose height is
// a whole number of text-box heights; its controls take their sizes from layout
// procedures registered with the helper's LayoutNotifier(), so they follow the main
// font.
class TVclPropertyEditor : public TPropertyEditor
{
    Q_OBJECT

public:
    Q_INVOKABLE TVclPropertyEditor();

    // Class function: the text-box heights the property's row needs; 1 in the base.
    virtual int GetHeightUnits(TProperty *property) const;
};

// The windowed editor behind an editor class reference; null when it is not one.
const TVclPropertyEditor *VclPropertyEditorClass(TPropertyEditorClass editorClass);

// Layout procedures (UI::TControlAlignProc) for the editors' controls.
// One text box high, centred in the control's row, full width.
void CenterAtTextBoxHeight(QObject *control);
// CenterAtTextBoxHeight, then as wide as high.
void SquareTextBoxButton(QObject *control);

} // namespace Jorv::ObjectEditor
