#pragma once

#include "System/Platform/Interface.h"
#include "UI/Graphics.h"

#include <memory>

namespace Jorv::UI {

// The colours of the program's text editors (the SQL editor and the memos built on it).
class IEditorTheme : public virtual System::IInterface
{
public:
    JORV_INTERFACE_ID("{9FC1A6E4-FBC4-4E89-809E-24E85BFFC3C9}")

    virtual TColor GetColor() = 0;
    virtual TColor GetFontColor() = 0;
    virtual TColor GetGutterColor() = 0;
    virtual TColor GetGutterFontColor() = 0;
    virtual TColor GetGutterBorderColor() = 0;
    virtual TColor GetRightEdgeColor() = 0;
    virtual bool GetGutterGradient() = 0;
    virtual TColor GetGutterGradientEndColor() = 0;
    virtual TColor GetGutterGradientStartColor() = 0;
};

// The theme without a skin: the system's window and button colours, so that the editors
// follow the desktop's palette.
class TEditorTheme : public IEditorTheme
{
public:
    TColor GetColor() override { return clWindow; }
    TColor GetFontColor() override { return clWindowText; }
    TColor GetGutterColor() override { return clBtnFace; }
    TColor GetGutterFontColor() override { return clWindowText; }
    TColor GetGutterBorderColor() override { return clSilver; }
    TColor GetRightEdgeColor() override { return clSilver; }
    bool GetGutterGradient() override { return true; }
    TColor GetGutterGradientEndColor() override { return clBtnFace; }
    TColor GetGutterGradientStartColor() override { return clWindow; }
};

// The process's editor theme; the plain one until another is set.
std::shared_ptr<IEditorTheme> EditorTheme();
// Null puts the plain theme back.
void SetEditorTheme(std::shared_ptr<IEditorTheme> theme);

// Whether text on the colour should be light: its weighted brightness
// (30 red + 59 green + 11 blue) is below 16500. System colours are resolved first.
bool IsDarkColor(TColor color);

} // namespace Jorv::UI
