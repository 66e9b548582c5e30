#!/usr/bin/env python3
"""The WCAG contrast of text on its background in a part of a screenshot.

Usage: contrast.py SHOT X Y WIDTH HEIGHT

The part's most frequent colour is the background; the text is the colour, among those
of at least three pixels (the cores of the glyphs' strokes, not their anti-aliased
edges), that stands out from it most. Prints "ratio text background", the ratio of
relative luminances (lighter + 0.05) / (darker + 0.05) to two decimals.
"""
import re
import subprocess
import sys
from collections import Counter


def luminance(rgb):
    def channel(value):
        value /= 255.0
        return value / 12.92 if value <= 0.04045 else ((value + 0.055) / 1.055) ** 2.4
    r, g, b = rgb
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def main():
    shot, x, y, width, height = sys.argv[1], *map(int, sys.argv[2:6])
    pixels = subprocess.run(
        ["convert", shot, "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-alpha", "off", "txt:-"],
        check=True, capture_output=True, text=True).stdout
    counts = Counter()
    for line in pixels.splitlines()[1:]:
        match = re.search(r"#([0-9A-Fa-f]{6})", line)
        if match:
            value = match.group(1)
            counts[tuple(int(value[i:i + 2], 16) for i in (0, 2, 4))] += 1
    if not counts:
        sys.exit(f"no pixels in {width}x{height}+{x}+{y} of {shot}")
    background = counts.most_common(1)[0][0]
    strokes = [colour for colour, count in counts.items() if count >= 3 and colour != background]
    if not strokes:
        print(f"1.00 #{'%02x%02x%02x' % background} #{'%02x%02x%02x' % background}")
        return
    text = max(strokes, key=lambda colour: contrast(colour, background))
    print(f"{contrast(text, background):.2f} #{'%02x%02x%02x' % text} #{'%02x%02x%02x' % background}")


if __name__ == "__main__":
    main()
