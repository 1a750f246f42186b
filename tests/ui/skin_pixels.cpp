/*
 * Reads the skin back from real pixels. Copy blits a rectangle of a device context into a top-down
 * 24-bit DIB section and hands its rows to driver::Image; GrabAsShown feeds it a window's client
 * DC and GrabScreen the screen DC. RingAt, CountColor, ColorBounds and HasFocusOutline then
 * inspect such an image in its own pixel coordinates. ItemRect gives a dialog item's rectangle in
 * the dialog's client coordinates, the ones a GrabAsShown picture of that dialog uses, and Hex
 * spells colours in failure messages.
 */
#include "skin_pixels.h"

#include <cstdio>

namespace skin {

std::string Hex(COLORREF color) {
    char text[16];
    // Example: RGB(255,187,87) gives "#FFBB57"; seven characters and a terminator fit the buffer.
    std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
    return text;
}

::testing::AssertionResult RingAt(const driver::Image& image, const RECT& item, int inset, Ring ring) {
    // item.right and item.bottom are exclusive, hence the -1: a 10-wide item at inset 1 checks x
    // from left+1 to left+8.
    const int l = item.left + inset, t = item.top + inset, r = item.right - 1 - inset, b = item.bottom - 1 - inset;
    auto check = [&](int x, int y, COLORREF want, const char* edge) -> ::testing::AssertionResult {
        const COLORREF got = image.Pixel(x, y);
        if (got == want) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << edge << " of ring " << inset << " at (" << x << "," << y << "): "
                                             << Hex(got) << ", want " << Hex(want);
    };
    for (int x = l; x <= r; ++x) {
        // The top edge's last pixel, the top-right corner, expects `second`, as does the
        // bottom-left corner below.
        if (auto result = check(x, t, x == r ? ring.second : ring.first, "top"); !result) return result;
        if (auto result = check(x, b, ring.second, "bottom"); !result) return result;
    }
    for (int y = t; y <= b; ++y) {
        if (auto result = check(l, y, y == b ? ring.second : ring.first, "left"); !result) return result;
        if (auto result = check(r, y, ring.second, "right"); !result) return result;
    }
    return ::testing::AssertionSuccess();
}

RECT ItemRect(HWND dialog, int id) {
    RECT rect{};
    HWND item = ::GetDlgItem(dialog, id);
    ::GetWindowRect(item, &rect);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

int CountColor(const driver::Image& image, const RECT& area, COLORREF color) {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) count += image.Pixel(x, y) == color;
    return count;
}

RECT ColorBounds(const driver::Image& image, const RECT& area, COLORREF color) {
    // Starts inverted (left at area.right, right at area.left), so any matching pixel narrows it
    // to that pixel.
    RECT bounds{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            if (image.Pixel(x, y) != color) continue;
            bounds.left = std::min<LONG>(bounds.left, x);
            bounds.top = std::min<LONG>(bounds.top, y);
            bounds.right = std::max<LONG>(bounds.right, x + 1);
            bounds.bottom = std::max<LONG>(bounds.bottom, y + 1);
        }
    }
    // Nothing matched, or the area was empty: the bounds are still inverted, so an empty RECT is
    // returned.
    if (bounds.left >= bounds.right) return RECT{};
    return bounds;
}

bool HasFocusOutline(const driver::Image& image, const RECT& item, COLORREF face) {
    // Samples the single row 4 pixels inside the item, from x = left+4 up to right-5.
    const int y = item.top + 4;
    int marked = 0;
    // A third of the sampled width is the threshold: an 84-wide item samples 76 pixels and needs
    // 25 of them off the face colour.
    for (int x = item.left + 4; x < item.right - 4; ++x) marked += image.Pixel(x, y) != face;
    // A dotted line marks about every other pixel.
    return marked >= (item.right - item.left - 8) / 3;
}

namespace {

// Copies width × height pixels from (x, y) of the source DC into a picture.
driver::Image Copy(HDC source, int x, int y, int width, int height) {
    // A null DC or an empty size gives an empty picture without creating any GDI objects.
    if (!source || width <= 0 || height <= 0) return {};
    HDC target = ::CreateCompatibleDC(source);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so the first row is the top row of the area.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = ::CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = ::SelectObject(target, section);
    ::BitBlt(target, 0, 0, width, height, source, x, y, SRCCOPY);
    ::GdiFlush();
    // 24-bit DIB rows are padded to a multiple of 4 bytes: width 9 uses 27 bytes and a stride of
    // 28.
    const int stride = (width * 3 + 3) & ~3;
    // The bits are copied out before the section is deleted, which frees them.
    std::vector<BYTE> rows(static_cast<const BYTE*>(bits), static_cast<const BYTE*>(bits) + stride * height);
    ::SelectObject(target, previous);
    ::DeleteObject(section);
    ::DeleteDC(target);
    return driver::Image(width, height, std::move(rows));
}

}  // namespace

driver::Image GrabAsShown(HWND window) {
    RECT client{};
    if (!::GetClientRect(window, &client)) return {};
    HDC source = ::GetDC(window);
    // A client rect starts at 0,0, so its right and bottom are the width and height.
    driver::Image image = Copy(source, 0, 0, client.right, client.bottom);
    ::ReleaseDC(window, source);
    return image;
}

driver::Image GrabScreen(const RECT& area) {
    HDC screen = ::GetDC(nullptr);
    // The area is in screen coordinates; its right and bottom are exclusive.
    driver::Image image = Copy(screen, area.left, area.top, area.right - area.left, area.bottom - area.top);
    ::ReleaseDC(nullptr, screen);
    return image;
}

}  // namespace skin
