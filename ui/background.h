// Dialog backgrounds painted from a bitmap resource.
#pragma once

#include <windows.h>

// Stretches the bitmap resource (sourceWidth × sourceHeight pixels) over the dialog's whole
// client area with a plain copy, averaging pixels (HALFTONE); the DC's stretch mode is put back.
// Loads the bitmap afresh on every call. Returns true; when the bitmap cannot be loaded the
// client area is filled with the dark face colour instead.
bool PaintStretchedBitmap(HWND dialog, HDC dc, int bitmapId, int sourceWidth, int sourceHeight);
