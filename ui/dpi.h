// Pixel sizes given at 96 dots per inch, scaled to a screen's density. Plain arithmetic.
#pragma once

// The density the program's pixel sizes are given at (100 %).
inline constexpr int kBaseDpi = 96;

// pixelsAt96 scaled to dpi, rounded to the nearest pixel (half away from zero). A dpi of 0 or
// less (not known) leaves the size as it is.
int ScaleToDpi(int pixelsAt96, int dpi);
