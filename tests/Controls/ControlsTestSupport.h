#pragma once

#include <QFont>
#include <QFontMetrics>

// The fixed font of the control tests: the sizes they check are those of a known face,
// not of whatever the machine's default font is.
inline QFont ControlsTestFont(int pixelSize = 13)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    return font;
}

// The test font whose text height is exactly Height pixels, as a font of that many
// pixels is on the platform the sizes come from.
inline QFont ControlsTestFontOfHeight(int height)
{
    for (int size = 1; size < 4 * height; ++size) {
        const QFont font = ControlsTestFont(size);
        if (QFontMetrics(font).height() == height)
            return font;
    }
    return {};
}
