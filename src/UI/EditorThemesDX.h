#pragma once

#include "UI/EditorThemes.h"

namespace Jorv::UI {

// The mix of two colours: Alpha 255 is all of First, 0 all of Second. System colours
// are resolved first; each channel is rounded to the nearest integer, halves to even.
TColor BlendColors(TColor first, TColor second, quint8 alpha);

// The editor colours of the active skin: the editor half a step from the skin's content
// colour, away from the middle (lighter in light skins, darker in dark ones), and its
// gutter the same from the header colour. Without a skin it answers as the plain theme,
// except that the gutter is never a gradient.
class TEditorThemeDX : public TEditorTheme
{
public:
    TColor GetColor() override;
    TColor GetFontColor() override;
    TColor GetGutterColor() override;
    TColor GetGutterFontColor() override;
    TColor GetGutterBorderColor() override;
    TColor GetRightEdgeColor() override;
    bool GetGutterGradient() override;
};

// Makes the skinned theme the process's editor theme.
void InstallEditorThemeDX();

} // namespace Jorv::UI
