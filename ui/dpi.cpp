/*
 * Scales a pixel size given at 96 dpi to a screen's density.
 */
#include "ui/dpi.h"

int ScaleToDpi(int pixelsAt96, int dpi) {
    if (dpi <= 0) return pixelsAt96;
    const long long scaled = static_cast<long long>(pixelsAt96) * dpi;
    const long long half = kBaseDpi / 2;
    // 5 pixels at 144 dpi: (720 + 48) / 96 = 8; -5 gives -8.
    return static_cast<int>(scaled >= 0 ? (scaled + half) / kBaseDpi : -((-scaled + half) / kBaseDpi));
}
