#pragma once

#include "System/Platform/Interface.h"
#include "UI/Graphics.h"

#include <QMap>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QStyle;

namespace Jorv::UI {

// --- Painter colours of the active skin ----------------------------------------------

// The default colours a skin's painter gives the windows that paint themselves (status
// bar, font preview, editor theme, the settings' font colours). Plain RGB values.
struct TSkinPainterColors
{
    TColor ContentColor = clWhite;
    TColor ContentTextColor = clBlack;
    TColor ContentOddColor = clWhite;
    TColor ContentEvenColor = clWhite;
    TColor HeaderColor = clSilver;
    TColor HeaderTextColor = clBlack;
    TColor GridLineColor = clSilver;
    TColor ControlColor = clSilver;
    TColor SelectionColor = clGray;
    TColor SelectionTextColor = clWhite;
    TColor InactiveColor = clSilver;
    TColor InactiveTextColor = clGray;

    bool operator==(const TSkinPainterColors &) const = default;
};

// What the active skin's painter answers. Without a skin (a plain style is in use, or
// the skins are not set up) both answers are "none".
class ISkinPainterColors : public virtual System::IInterface
{
public:
    JORV_INTERFACE_ID("{3C7E5B1A-2D64-4F0B-9B8E-6A41C2F7D953}")

    // The active skin's name; empty without a skin.
    virtual QString GetSkinName() = 0;
    virtual std::optional<TSkinPainterColors> GetColors() = 0;
};

// The process's painter colours: never null; answers "no skin" until one is set.
std::shared_ptr<ISkinPainterColors> SkinPainterColors();
// Null puts "no skin" back. Announces SkinChanged.
void SetSkinPainterColors(std::shared_ptr<ISkinPainterColors> colors);

// Announces every change of the active skin or of its colours, so that windows that
// copied a colour can take it again.
class TSkinChangeNotifier : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    void Announce() { emit SkinChanged(); }

signals:
    void SkinChanged();
};

TSkinChangeNotifier &SkinChangeNotifier();

// --- Skin data and painters -----------------------------------------------------------

// One element of a skin (a part it draws from an image or a colour).
struct TSkinElement
{
    bool HasImage = false;
    TColor Color = clDefault;
    TColor TextColor = clDefault;
    QMap<QString, TColor> Properties;
};

// A skin's colour definitions: named skin colours, colour properties of groups and the
// elements of groups. Names compare exactly, as the skin data spells them.
struct TSkinData
{
    QMap<QString, TColor> Colors;
    QMap<QString, QMap<QString, TColor>> GroupProperties;
    QMap<QString, QMap<QString, TSkinElement>> Elements;
};

// A look-and-feel painter. A painter with skin data is a skin; one without is a plain
// style ("Native" and the standard style) and answers no painter colours.
class TSkinPainter
{
public:
    virtual ~TSkinPainter() = default;

    virtual QString LookAndFeelName() const = 0;
    // Null for a plain style.
    virtual TSkinData *Skin() { return nullptr; }
    // Internal painters are used by the program but not offered to the user.
    virtual bool IsInternal() const { return false; }
    // A new style for the application; the caller owns it.
    virtual QStyle *CreateStyle() const = 0;
    // The palette the style runs with.
    virtual QPalette Palette() const = 0;
    // The painter's default colours; none for a plain style.
    virtual std::optional<TSkinPainterColors> Colors() const { return std::nullopt; }
};

using TSkinPainterRef = std::shared_ptr<TSkinPainter>;

// The registry of skin painters, by name (compared without regard to case). Registering
// a name again replaces its painter.
void RegisterSkinPainter(TSkinPainterRef painter);
void UnregisterSkinPainter(const QString &name);
TSkinPainterRef FindSkinPainter(const QString &name);
// Registered names, in registration order.
QStringList RegisteredSkinPainterNames(bool includeInternal = false);

// The plain styles: the standard one (Fusion, light) and the platform's own.
TSkinPainterRef StandardPainter();
TSkinPainterRef NativePainter();

// The root look and feel: the painter whose style and palette the application shows.
// Setting it installs them, points SkinPainterColors at it (or "no skin") and announces
// the change. Null means the standard painter.
void SetRootSkinPainter(TSkinPainterRef painter);
TSkinPainterRef RootSkinPainter();

// --- Colour fixes ---------------------------------------------------------------------

enum TSkinColorFixFlag : unsigned {
    scfContent = 1,
    scfContentRows = 2,
    scfScrollContent = 4,
    scfFormContent = 8,
    scfText = 16,
};

// The colours a program skin puts over its base skin's data.
struct TSkinColorFix
{
    unsigned Flags = 0;
    TColor ContentColor = clNone;
    TColor EvenRowColor = clNone;
    TColor ScrollContentColor = clNone;
    TColor FormContentColor = clNone;
    TColor TextColor = clNone;
};

// Applies the fix to the painter's skin data once per skin name and process. False when
// the painter is missing, has no skin or was fixed before.
bool FixSkinColors(TSkinPainter *painter, const TSkinColorFix &fix);
// Forgets which skins were fixed (the process's start state).
void ResetFixedSkins();

// Whether a skin painter is registered under the name and its default content colour
// is dark (weighted brightness below 128).
bool IsDarkSkin(const QString &name);

} // namespace Jorv::UI
