/*
 * Turns a skin rectangle and a button's item state into frame line segments: ChooseFrameFlags
 * picks the frame kind from the state, and FrameLines lays the chosen rings from the outside in,
 * each inside the last.
 */
#include "ui/bevel.h"

namespace {

constexpr SkinColor kBlack = SkinRgb(0, 0, 0);

// Top and left edges take the first colour; bottom and right sit one pixel inside the exclusive
// edge, so for {0,0,10,10} they fall on y=9 and x=9.
void AddRing(std::vector<BevelLine>& lines, const SkinRect& r, SkinColor first, SkinColor second) {
    lines.push_back({r.left, r.top, r.right, r.top, first});
    lines.push_back({r.left, r.top, r.left, r.bottom, first});
    lines.push_back({r.left, r.bottom - 1, r.right, r.bottom - 1, second});
    lines.push_back({r.right - 1, r.top, r.right - 1, r.bottom, second});
}

void Shrink(SkinRect& r) {
    ++r.left;
    ++r.top;
    --r.right;
    --r.bottom;
}

}  // namespace

// Selected wins over focus and default: a selected, focused button gets only the pressed frame.
int ChooseFrameFlags(unsigned itemState) {
    if (itemState & kSkinStateSelected) return kFramePressed;
    if (itemState & (kSkinStateFocus | kSkinStateDefault)) return kFrameOutline | kFrameRaised;
    return kFrameRaised;
}

std::vector<BevelLine> FrameLines(SkinRect r, int flags, const BevelColors& c) {
    std::vector<BevelLine> lines;
    // Each flag shrinks the rectangle once, after its first ring: a two-ring flag leaves its
    // second ring where the next flag starts.
    if (flags & kFrameOutline) {
        AddRing(lines, r, kBlack, kBlack);
        Shrink(r);
    }
    if (flags & kFrameRaised) {
        AddRing(lines, r, c.outerHighlight, c.outerShadow);
        Shrink(r);
        AddRing(lines, r, c.innerHighlight, c.innerShadow);
    }
    if (flags & kFramePressed) {
        AddRing(lines, r, c.outerShadow, c.outerShadow);
        Shrink(r);
        AddRing(lines, r, c.innerShadow, c.innerShadow);
    }
    return lines;
}

// A 6-pixel-wide item gives left 4, right 2, which IsDrawableRect rejects.
SkinRect FocusRectOf(SkinRect item) { return {item.left + 4, item.top + 4, item.right - 4, item.bottom - 4}; }

bool IsDrawableRect(SkinRect rect) { return rect.right > rect.left && rect.bottom > rect.top; }
