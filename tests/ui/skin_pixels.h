// Reading the skinned controls' look back from pictures of real windows.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/driver/driver.h"

namespace skin {

// The skin's fixed colours, spelled out here rather than taken from the code under test.
inline constexpr COLORREF kHighlight = RGB(255, 187, 87);
inline constexpr COLORREF kInnerShadow = RGB(184, 110, 0);
inline constexpr COLORREF kOuterShadow = RGB(82, 49, 0);
inline constexpr COLORREF kBlack = RGB(0, 0, 0);
inline constexpr COLORREF kFace = RGB(20, 20, 20);
inline constexpr COLORREF kYellow = RGB(255, 255, 0);

// One one-pixel ring: `first` on the top and left edges, `second` on the bottom and right edges
// and on the bottom-left and top-right corners (drawn last).
struct Ring {
    COLORREF first;
    COLORREF second;
};

inline constexpr Ring kOuterBevel{kHighlight, kOuterShadow};
inline constexpr Ring kInnerBevel{kHighlight, kInnerShadow};
inline constexpr Ring kOutline{kBlack, kBlack};
inline constexpr Ring kOuterFlat{kOuterShadow, kOuterShadow};
inline constexpr Ring kInnerFlat{kInnerShadow, kInnerShadow};

// Every pixel of the ring `inset` pixels inside `item` (client coordinates of the picture).
::testing::AssertionResult RingAt(const driver::Image& image, const RECT& item, int inset, Ring ring);

// The rectangle of dialog item `id` in the dialog's client coordinates.
RECT ItemRect(HWND dialog, int id);

// How many pixels of `area` have exactly `color`.
int CountColor(const driver::Image& image, const RECT& area, COLORREF color);

// The smallest rectangle holding every pixel of `color` inside `area`; empty when there is none.
RECT ColorBounds(const driver::Image& image, const RECT& area, COLORREF color);

// True when the focus outline (a dotted ring 4 pixels inside the item) shows on the item's face:
// its top row has pixels that are not the face colour.
bool HasFocusOutline(const driver::Image& image, const RECT& item, COLORREF face);

// The client area as it is shown now, without asking the window to paint first.
driver::Image GrabAsShown(HWND window);

// A rectangle of the screen as shown now (a whole window with its frame and caption, say).
driver::Image GrabScreen(const RECT& area);

std::string Hex(COLORREF color);

}  // namespace skin
