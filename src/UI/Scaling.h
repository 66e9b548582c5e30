#pragma once

namespace Jorv::UI {

// One scale for the whole program: the primary screen's logical pixels per inch, read
// once on first use. Qt already maps logical pixels to the device, so these scale only
// sizes that are given for 96 pixels per inch and are not otherwise font-based; a size
// taken from the layout metrics must not be scaled again.

// 100 up to 96 pixels per inch, then 25 more for every further 24 (or part of it), at
// most 300.
int ScalePercentForDpi(int dpi);
// 16, 24 or 32 (up to 96, up to 120, above).
int SmallIconSizeForDpi(int dpi);
// 24, 32 or 48 (up to 96, up to 120, above).
int LargeIconSizeForDpi(int dpi);
// Value × percent / 100, halves away from zero.
int ScaleByPercent(int value, int percent);
// The width of the band along a sizeable form's left, right and bottom edges that
// resizes it even where a child control covers the edge: 4 at 96 pixels per inch and
// below, in proportion above.
int ResizeBandWidthForDpi(int dpi);

// a × b / c rounded to the nearest integer, halves away from zero; -1 when c is 0.
int MulDiv(int a, int b, int c);

// The same for the screen.
int ScreenDpi();
int ScreenScalePercent();
int ScaleByDpi(int value);
int SmallIconSize();
int LargeIconSize();

} // namespace Jorv::UI
