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
    ::StretchBlt(dc, 0, 0, client.right - client.left, client.bottom - client.top, memory.get(), 0, 0, sourceWidth,
                 sourceHeight, SRCCOPY);
    return true;
}
