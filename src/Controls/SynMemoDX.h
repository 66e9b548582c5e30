#pragma once

#include "UI/Graphics.h"

#include <Qsci/qsciscintilla.h>

namespace Jorv::Controls {

// The gutter's colours as the editor theme gives them; QScintilla paints the gutter
// in Color, the rest is kept for the painters that draw borders and gradients.
struct TSynGutterColors
{
    UI::TColor Color = UI::clBtnFace;
    UI::TColor FontColor = UI::clWindowText;
    UI::TColor BorderColor = UI::clSilver;
    bool Gradient = false;
    UI::TColor GradientStartColor = UI::clWindow;
    UI::TColor GradientEndColor = UI::clBtnFace;
};

// The code editor base: its colours are the current editor theme's, taken again
// whenever the look of the application changes.
class TSynMemoDX : public QsciScintilla
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TSynMemoDX(QWidget *parent = nullptr);

    void ApplyEditorTheme();

    UI::TColor Color() const { return FColor; }
    UI::TColor FontColor() const { return FFontColor; }
    UI::TColor RightEdgeColor() const { return FRightEdgeColor; }
    const TSynGutterColors &Gutter() const { return FGutter; }

protected:
    void changeEvent(QEvent *event) override;
    // After the editor took the theme's colours.
    virtual void EditorThemeApplied() {}

private:
    bool FApplying = false;
    UI::TColor FColor = UI::clWindow;
    UI::TColor FFontColor = UI::clWindowText;
    UI::TColor FRightEdgeColor = UI::clSilver;
    TSynGutterColors FGutter;
};

} // namespace Jorv::Controls
