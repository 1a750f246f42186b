#include "ui/background.h"

#include "platform/handles.h"

bool PaintStretchedBitmap(HWND dialog, HDC dc, int bitmapId, int sourceWidth, int sourceHeight) {
    RECT client{};
    ::GetClientRect(dialog, &client);
    UniqueGdiObject<HBITMAP> bitmap(::LoadBitmapA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(bitmapId)));
    if (!bitmap) {
        // Without the picture the dialog still gets a surface in the skin's face colour.
        UniqueGdiObject<HBRUSH> brush(::CreateSolidBrush(RGB(20, 20, 20)));
        ::FillRect(dc, &client, brush.get());
        return true;
    }
    UniqueDC memory(::CreateCompatibleDC(dc));
    ScopedSelectObject select(memory.get(), bitmap.get());
    // Above 96 DPI the picture is enlarged: averaged, it stays smooth, where the default mode
    // repeats pixels into blocks (and, shrinking, lets dark pixels swallow light ones).
    const int previousMode = ::SetStretchBltMode(dc, HALFTONE);
    POINT previousOrigin{};
    ::SetBrushOrgEx(dc, 0, 0, &previousOrigin);
    ::StretchBlt(dc, 0, 0, client.right - client.left, client.bottom - client.top, memory.get(), 0, 0, sourceWidth,
                 sourceHeight, SRCCOPY);
    ::SetBrushOrgEx(dc, previousOrigin.x, previousOrigin.y, nullptr);
    if (previousMode) ::SetStretchBltMode(dc, previousMode);
    return true;
}
