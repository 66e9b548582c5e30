#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

#include <functional>

namespace Jorv::UI {

// The program's glyphs are icons of the desktop's icon theme: each image name the
// program uses ("pngFileOpen") stands for a freedesktop icon name ("document-open"),
// drawn through QIcon::fromTheme, so that the glyphs follow the desktop. The SVGs of
// KDE's Breeze theme that those names need are bundled under ":/rcdata/icons" as the
// fallback theme, so every glyph exists on any desktop.

// The freedesktop icon name of an image name (compared without case); empty for one
// that is not a glyph of the program.
QString GlyphIconName(const QString &imageName);

// A glyph resource is the image name, "_" and the size in pixels ("pngFileOpen_16").
// True, with the glyph drawn in ARGB32 at that size, for such a name of a known image.
bool RenderProgramGlyph(const QString &resourceName, QImage &glyph);
bool IsProgramGlyph(const QString &resourceName);

// Adds the bundled theme to Qt's icon search and makes it the fallback theme, and the
// theme itself where the platform names none. Done on the first glyph; later calls do
// nothing.
void InstallProgramIconTheme();

// The glyphs are drawn for a light window. On a dark one their dark strokes (the icon
// theme's text colour and the shades the image tools derive from it) turn light, as
// the theme's dark variant draws them; coloured parts and light greys stay as they are.
QImage GlyphForDarkBackground(const QImage &glyph);
// Whether the application's window colour is dark, so that glyphs are drawn light.
bool GlyphsDrawnForDarkBackground();
// The icon drawn for the skin in use: each of its pixmaps, at every paint, as it is on
// a light window and through GlyphForDarkBackground on a dark one. A change of skin
// needs no new icons; the widgets repaint with the new palette.
QIcon SkinAwareIcon(const QIcon &icon);
// An icon made by Make when it is first drawn or measured: a window's bars name many
// glyphs that only an opened menu shows. It counts as not null before it is made.
QIcon DeferredIcon(std::function<QIcon()> make);

} // namespace Jorv::UI
