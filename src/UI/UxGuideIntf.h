#pragma once

#include "System/Platform/Interface.h"

#include <QFont>

#include <memory>

class QWidget;

namespace Jorv::UI {

// The sizes and spacings of every form, dialog and view, in pixels, worked out from the
// dialog units of the main window's font, so that the whole user interface follows the
// font size the user chooses. The object that serves it also answers
// INotifyPropertyChanged and announces "BaseUnits" whenever the units change:
//   auto notifier = System::AsInterface<System::INotifyPropertyChanged>(UxGuide());
// Getters only read the stored units; measuring happens in CheckModified.
class IUxGuide : public virtual System::IInterface
{
public:
    JORV_INTERFACE_ID("{C066A258-30C6-4D25-93F7-FDF19DA35D73}")

    virtual int GetCommandButtonWidth() = 0;
    virtual int GetCommandButtonHeight() = 0;
    virtual int GetCheckBoxHeight() = 0;
    virtual int GetToggleSwitchHeight() = 0;
    virtual int GetToggleSwitchWidth() = 0;
    virtual int GetComboBoxHeight() = 0;
    virtual int GetOptionButtonHeight() = 0;
    virtual int GetTextBoxHeight() = 0;
    virtual int GetTextLabelHeight() = 0;
    virtual int GetScreenTextHeight() = 0;
    virtual int GetProgressBarHeight() = 0;
    virtual int GetRadioButtonHeight() = 0;
    virtual int GetSliderHeight() = 0;
    virtual int GetSpacingDialogBoxMarginVert() = 0;
    virtual int GetSpacingDialogBoxMarginHorz() = 0;
    virtual int GetSpacingTextParagraphVert() = 0;
    virtual int GetSpacingTextLabelVert() = 0;
    virtual int GetSpacingTextLabelHorz() = 0;
    virtual int GetSpacingRelatedControlsHorz() = 0;
    virtual int GetSpacingRelatedControlsVert() = 0;
    virtual int GetSpacingUnrelatedControlsHorz() = 0;
    virtual int GetSpacingUnrelatedControlsVert() = 0;
    virtual int GetSpacingFirstControlInGroupBoxVert() = 0;
    virtual int GetSpacingBetweenControlsInGroupBoxVert() = 0;
    virtual int GetSpacingLastControlInGroupBoxVert() = 0;
    virtual int GetSpacingBetweenButtonsVert() = 0;
    virtual int GetSpacingBetweenButtonsHorz() = 0;
    virtual int GetSpacingFromLeftEdgeOfGroupBoxHorz() = 0;
    virtual int GetSpacingSmallestSpaceBetweenControlsHorz() = 0;
    virtual int GetSpacingSmallestSpaceBetweenControlsVert() = 0;
    virtual int GetSpacingTextLabelBesideControlVert() = 0;
    virtual int GetSpacingCheckBoxBesideButtonVert() = 0;
    virtual int GetDefaultMemoHeight() = 0;
    virtual int GetDefaultGridHeight() = 0;
    virtual int GetDefaultSplitterWidth() = 0;
    virtual int GetDefaultSplitterHeight() = 0;
    // Pixels per dialog unit; 0 until a main form has been measured.
    virtual int GetHorzBaseUnits() = 0;
    virtual int GetVertBaseUnits() = 0;
    // The main form's font; the application's font while there is none.
    virtual QFont GetMainFont() = 0;
    // Null until the main window has set itself: callers that may run before it exists
    // test this first, as every metric is computed from 0 units until then.
    virtual QWidget *GetMainForm() = 0;
    // Does not measure: the main window calls CheckModified once it is built.
    virtual void SetMainForm(QWidget *form) = 0;
    // Measures the units again and announces "BaseUnits" when they changed.
    virtual void CheckModified() = 0;
};

// The process's layout metrics. Raises "Service factory not found for " and the
// identifier when no factory serves them.
std::shared_ptr<IUxGuide> UxGuide();

} // namespace Jorv::UI
