#pragma once

#include "System/Platform/Method.h"
#include "Controls/ControlTypes.h"
#include "UI/Graphics.h"

#include <QLineEdit>

namespace Jorv::Controls {

// A one-line text box. OnChange follows every change of the text, typed or set.
class TJorvEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QString Text READ text WRITE setText)
    Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(Jorv::Controls::TBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(Jorv::UI::TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnChange READ OnChange WRITE SetOnChange)

public:
    Q_INVOKABLE explicit TJorvEdit(QWidget *parent = nullptr);

    TBorderStyle BorderStyle() const { return hasFrame() ? bsSingle : bsNone; }
    void SetBorderStyle(TBorderStyle style) { setFrame(style != bsNone); }
    UI::TColor Color() const { return FColor; }
    void SetColor(UI::TColor color);
    System::TNotifyEvent OnChange() const { return FOnChange; }
    void SetOnChange(const System::TNotifyEvent &event) { FOnChange = event; }

private:
    System::TNotifyEvent FOnChange;
    UI::TColor FColor = UI::clWindow;
};

// Gives a widget's base (the background of its text) the colour; clDefault and clNone
// give it back the palette's.
void ApplyBaseColor(QWidget *widget, UI::TColor color);

} // namespace Jorv::Controls
