#pragma once

#include "UI/SkinFixerDX.h"

#include <QPainterPath>
#include <QRect>

#include <array>
#include <optional>

namespace Jorv::Common {

// The states a skin colour table is indexed by.
enum TSkinButtonState : int { cxbsDefault, cxbsNormal, cxbsHot, cxbsPressed, cxbsDisabled };

using TSkinStateColors = std::array<UI::TColor, 5>;

// The colours the program's skins paint their own parts with, per state.
struct TSkinColorTable
{
    TSkinStateColors ScrollBarThumb;
    TSkinStateColors ScrollBarArrowButton;
    TSkinStateColors ScrollBarArrow;
    TSkinStateColors ButtonFace;
    TSkinStateColors ButtonBorder;
};

const TSkinColorTable &DeepBlackColorTable();
const TSkinColorTable &DeepWhiteColorTable();
const UI::TSkinColorFix &DeepBlackColorFix();
const UI::TSkinColorFix &DeepWhiteColorFix();

// The data of a base skin ("Office2019Black" or "Office2019White"): every colour from
// Fusion's palette of that darkness.
UI::TSkinData BaseSkinData(bool dark);

// The painter of the program's own skins: a base skin's data with the program's
// colours over it, drawn by a Fusion style with rounded buttons, check boxes, group
// boxes, scroll bars, progress bars and menu highlights.
class TOurSkinPainter : public UI::TSkinPainter
{
public:
    explicit TOurSkinPainter(bool darkBase);

    virtual const TSkinColorTable &SkinColorTable() const = 0;
    virtual bool RoundCheckBoxes() const { return true; }
    // Column headers keep the base skin's square corners.
    int HeaderPushOut() const { return 15; }

    UI::TSkinData *Skin() override { return &FSkin; }
    QStyle *CreateStyle() const override;
    QPalette Palette() const override;
    std::optional<UI::TSkinPainterColors> Colors() const override;

private:
    bool FDarkBase;
    UI::TSkinData FSkin;
};

class TDeepBlackPainter : public TOurSkinPainter
{
public:
    TDeepBlackPainter() : TOurSkinPainter(true) {}
    QString LookAndFeelName() const override { return QStringLiteral("DeepBlack"); }
    const TSkinColorTable &SkinColorTable() const override { return DeepBlackColorTable(); }
};

class TDeepWhitePainter : public TOurSkinPainter
{
public:
    TDeepWhitePainter() : TOurSkinPainter(false) {}
    QString LookAndFeelName() const override { return QStringLiteral("DeepWhite"); }
    const TSkinColorTable &SkinColorTable() const override { return DeepWhiteColorTable(); }
    bool RoundCheckBoxes() const override { return false; }
};

// --- Shapes (pixels at 96 DPI, before scaling)

// Sides kept square: 1 left, 2 top, 4 right, 8 bottom.
enum TSquareSide : int { ssLeft = 1, ssTop = 2, ssRight = 4, ssBottom = 8, ssAll = 15 };

// The clip of a rectangle with round corners except on the square sides, which are
// pushed out by twice the radius; none when nothing is to be clipped (no radius, an
// empty rectangle, every side square).
std::optional<QPainterPath> RoundCornersPath(const QRect &rect, int radius, int squareSides);

struct TRoundedPart
{
    QRect Rect;
    int Radius = 0;
};

// A scroll bar's button or thumb as the skins draw it: 1 pixel in along the bar and 2
// across it, rounded by a third of the shorter side; none when nothing is left.
std::optional<TRoundedPart> ScrollBarPartShape(const QRect &part, Qt::Orientation orientation);
// A progress bar's groove or chunk: rounded by a third of its shorter side.
int ProgressBarPartRadius(const QRect &part);
// The corners of buttons, group boxes, tabs and menu highlights.
inline constexpr int OurSkinRadius = 4;
inline constexpr int OurSkinMinimalThumbSize = 28;

// Whether the root look and feel is one of the program's skins.
bool IsOurSkinActive();
// The rounded-corner radius the wrappers use: 4 while our skin is active, else 0.
int OurSkinCornerRadius();

// Start-up of the skins: registers "DeepBlack" and "DeepWhite", sets the wrappers'
// corner-radius and tab-painter hooks and the settings' skin hooks. Finish takes them
// away again.
void InitializeSkins();
void FinalizeSkins();

} // namespace Jorv::Common
