#pragma once

#include "System/Platform/Method.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QtGlobal>

namespace Jorv::UI {

// A colour value: red in the lowest byte, then green, then blue. Values from
// 0xFF000000 on name a system colour (0xFF000000 + its index), resolved through the
// application palette; clDefault and clNone are the two marks that are no colour.
using TColor = quint32;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

inline constexpr TColor clSystemColor = 0xFF000000;
inline constexpr TColor clScrollBar = clSystemColor + 0;
inline constexpr TColor clBackground = clSystemColor + 1;
inline constexpr TColor clActiveCaption = clSystemColor + 2;
inline constexpr TColor clInactiveCaption = clSystemColor + 3;
inline constexpr TColor clMenu = clSystemColor + 4;
inline constexpr TColor clWindow = clSystemColor + 5;
inline constexpr TColor clWindowFrame = clSystemColor + 6;
inline constexpr TColor clMenuText = clSystemColor + 7;
inline constexpr TColor clWindowText = clSystemColor + 8;
inline constexpr TColor clCaptionText = clSystemColor + 9;
inline constexpr TColor clActiveBorder = clSystemColor + 10;
inline constexpr TColor clInactiveBorder = clSystemColor + 11;
inline constexpr TColor clAppWorkSpace = clSystemColor + 12;
inline constexpr TColor clHighlight = clSystemColor + 13;
inline constexpr TColor clHighlightText = clSystemColor + 14;
inline constexpr TColor clBtnFace = clSystemColor + 15;
inline constexpr TColor clBtnShadow = clSystemColor + 16;
inline constexpr TColor clGrayText = clSystemColor + 17;
inline constexpr TColor clBtnText = clSystemColor + 18;
inline constexpr TColor clInactiveCaptionText = clSystemColor + 19;
inline constexpr TColor clBtnHighlight = clSystemColor + 20;
inline constexpr TColor cl3DDkShadow = clSystemColor + 21;
inline constexpr TColor cl3DLight = clSystemColor + 22;
inline constexpr TColor clInfoText = clSystemColor + 23;
inline constexpr TColor clInfoBk = clSystemColor + 24;
inline constexpr TColor clHotLight = clSystemColor + 26;
inline constexpr TColor clGradientActiveCaption = clSystemColor + 27;
inline constexpr TColor clGradientInactiveCaption = clSystemColor + 28;
inline constexpr TColor clMenuHighlight = clSystemColor + 29;
inline constexpr TColor clMenuBar = clSystemColor + 30;

constexpr bool IsSystemColor(TColor color) { return (color & 0xFF000000) == clSystemColor; }
constexpr TColor RGBColor(int red, int green, int blue)
{
    return TColor(red & 0xFF) | TColor(green & 0xFF) << 8 | TColor(blue & 0xFF) << 16;
}
constexpr int RedOf(TColor color) { return int(color & 0xFF); }
constexpr int GreenOf(TColor color) { return int(color >> 8 & 0xFF); }
constexpr int BlueOf(TColor color) { return int(color >> 16 & 0xFF); }

// A system colour as the application palette gives it now; any other value with its
// top byte cleared. Colour arithmetic works on the result only.
TColor ColorToRGB(TColor color);
// clNone and clDefault give an invalid QColor: the widget keeps its own.
QColor ToQColor(TColor color);
TColor FromQColor(const QColor &color);

// A font as the settings keep it and the settings file stores it: the nine members of
// the platform's font object. Height and Size are two views of one value (Height is in
// pixels at 96 dots per inch, negative for the character height without leading).
// Every change raises OnChange once.
class TFont : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Charset READ Charset WRITE SetCharset)
    Q_PROPERTY(Jorv::UI::TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Orientation READ Orientation WRITE SetOrientation)
    Q_PROPERTY(TFontPitch Pitch READ Pitch WRITE SetPitch)
    Q_PROPERTY(int Size READ Size WRITE SetSize)
    Q_PROPERTY(TFontStyles Style READ Style WRITE SetStyle)
    Q_PROPERTY(TFontQuality Quality READ Quality WRITE SetQuality)

public:
    enum TFontPitch { fpDefault, fpVariable, fpFixed };
    Q_ENUM(TFontPitch)
    enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
    Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
    Q_FLAG(TFontStyles)
    enum TFontQuality {
        fqDefault,
        fqDraft,
        fqProof,
        fqNonAntialiased,
        fqAntialiased,
        fqClearType,
        fqClearTypeNatural,
    };
    Q_ENUM(TFontQuality)

    static constexpr int PixelsPerInch = 96;
    static constexpr int DefaultCharset = 1;

    Q_INVOKABLE explicit TFont(QObject *owner = nullptr);

    int Charset() const { return m_charset; }
    void SetCharset(int value);
    TColor Color() const { return m_color; }
    void SetColor(TColor value);
    int Height() const { return m_height; }
    void SetHeight(int value);
    const QString &Name() const { return m_name; }
    void SetName(const QString &value);
    // Tenths of a degree, counter-clockwise.
    int Orientation() const { return m_orientation; }
    void SetOrientation(int value);
    TFontPitch Pitch() const { return m_pitch; }
    void SetPitch(TFontPitch value);
    // Points.
    int Size() const;
    void SetSize(int value);
    TFontStyles Style() const { return m_style; }
    void SetStyle(TFontStyles value);
    TFontQuality Quality() const { return m_quality; }
    void SetQuality(TFontQuality value);

    // All nine members of Source, announced as one change.
    void Assign(const TFont &source);
    bool SameAs(const TFont &other) const;

    // QFont carries no colour, character set or orientation: those stay as they are.
    void Assign(const QFont &font);
    QFont ToQFont() const;

    System::TNotifyEvent OnChange;

private:
    void changed();

    int m_charset = DefaultCharset;
    TColor m_color = clWindowText;
    int m_height = -11; // 8 points
    QString m_name;
    int m_orientation = 0;
    TFontPitch m_pitch = fpDefault;
    TFontStyles m_style;
    TFontQuality m_quality = fqDefault;
};

} // namespace Jorv::UI

Q_DECLARE_OPERATORS_FOR_FLAGS(Jorv::UI::TFont::TFontStyles)
