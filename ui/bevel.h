// Geometry of the skinned button's look: which frame a button state gets and the one-pixel lines
// that draw it. Plain values only, so the rules can be checked without a window system.
#pragma once

#include <cstdint>
#include <vector>

// Colours as the window system's COLORREF holds them: 0x00BBGGRR.
using SkinColor = std::uint32_t;

constexpr SkinColor SkinRgb(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }

// Item-state bits of an owner-draw request (the window system's ODS_ values).
inline constexpr unsigned kSkinStateSelected = 0x0001;
inline constexpr unsigned kSkinStateDisabled = 0x0004;
inline constexpr unsigned kSkinStateFocus = 0x0010;
inline constexpr unsigned kSkinStateDefault = 0x0020;

// Frame flags: which rings DrawFrame draws, outermost first in the order 4, 2, 1.
inline constexpr int kFramePressed = 1;  // outer and inner shadow rings, flat
inline constexpr int kFrameRaised = 2;   // highlight/shadow bevel, outer then inner
inline constexpr int kFrameOutline = 4;  // one black ring

struct SkinRect {
    int left, top, right, bottom;
    bool operator==(const SkinRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// The bevel's four colours; fixed when a button is built.
struct BevelColors {
    SkinColor outerHighlight;
    SkinColor innerHighlight;
    SkinColor outerShadow;
    SkinColor innerShadow;
};

// One DrawLine call: from (x1, y1) to (x2, y2), the end point not drawn.
struct BevelLine {
    int x1, y1, x2, y2;
    SkinColor color;
    bool operator==(const BevelLine& o) const {
        return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2 && color == o.color;
    }
};

// 1 when pressed; else 6 when focused or default; else 2. Other state bits play no part.
int ChooseFrameFlags(unsigned itemState);

// The lines DrawFrame draws for `flags` inside `rect`, in drawing order. Each ring is four lines:
// top and left in its first colour, then bottom and right in its second, so the bottom-left and
// top-right corner pixels end in the second colour.
std::vector<BevelLine> FrameLines(SkinRect rect, int flags, const BevelColors& colors);

// The focus rectangle: the item rectangle shrunk by 4 pixels on every side. Empty or inverted
// for items smaller than 9 × 9 pixels; the caller then draws no focus outline.
SkinRect FocusRectOf(SkinRect item);
bool IsDrawableRect(SkinRect rect);
