/*
 * Wraps a floating-point spin box in properties with whole-number limits, a frame switch, a colour
 * and a change event. Most accessors forward to the Qt base class; the colour and the event are
 * stored here.
 */
#pragma once

#include "Controls/ControlTypes.h"
#include "System/Platform/Method.h"
#include "UI/Graphics.h"

#include <QDoubleSpinBox>

namespace Jorv::Controls {

// A number box whose limits are whole numbers.
class TJorvSpinEdit : public QDoubleSpinBox
{
    Q_OBJECT
    Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(Jorv::Controls::TBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(Jorv::UI::TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(int Min READ Min WRITE SetMin)
    Q_PROPERTY(int Max READ Max WRITE SetMax)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnChange READ OnChange WRITE SetOnChange)

public:
    Q_INVOKABLE explicit TJorvSpinEdit(QWidget *parent = nullptr);

    TBorderStyle BorderStyle() const { return hasFrame() ? bsSingle : bsNone; }
    // Any style other than bsNone turns the frame on, and the getter then reports it as bsSingle.
    void SetBorderStyle(TBorderStyle style) { setFrame(style != bsNone); }
    UI::TColor Color() const { return FColor; }
    void SetColor(UI::TColor color);
    int Min() const;
    // Qt raises the maximum too if it would fall below the new minimum.
    void SetMin(int value) { setMinimum(value); }
    int Max() const;
    void SetMax(int value) { setMaximum(value); }
    System::TNotifyEvent OnChange() const { return FOnChange; }
    void SetOnChange(const System::TNotifyEvent &event) { FOnChange = event; }

private:
    System::TNotifyEvent FOnChange;
    // Holds the value last given to SetColor; it is not read back from the palette.
    UI::TColor FColor = UI::clWindow;
};

} // namespace Jorv::Controls
