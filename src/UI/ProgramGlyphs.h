#pragma once

#include <QImage>
#include <QString>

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

} // namespace Jorv::UI
