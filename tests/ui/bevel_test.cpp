// The bevel's geometry on a small raster: every DrawLine of a frame is painted the way the
// window system paints a one-pixel pen line (end point excluded, later lines over earlier ones),
// and the resulting rings are read back pixel by pixel.
#include "ui/bevel.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// kFace fills the raster before painting, so any pixel no line touched reads back as the face.
constexpr SkinColor kBlack = SkinRgb(0, 0, 0);
constexpr SkinColor kFace = SkinRgb(20, 20, 20);
constexpr BevelColors kBevel{SkinRgb(255, 187, 87), SkinRgb(250, 180, 80), SkinRgb(82, 49, 0), SkinRgb(184, 110, 0)};

class Raster {
public:
    // Every pixel starts as kFace; storage is row-major.
    Raster(int width, int height) : m_width(width), m_height(height), m_pixels(width * height, kFace) {}

    // Horizontal and vertical lines only, as the frame draws them.
    void Draw(const BevelLine& line) {
        // ASSERT_TRUE returns from Draw on failure, so a diagonal line fails the test and paints
        // nothing.
        ASSERT_TRUE(line.x1 == line.x2 || line.y1 == line.y2) << "diagonal line";
        const int dx = line.x2 > line.x1 ? 1 : (line.x2 < line.x1 ? -1 : 0);
        const int dy = line.y2 > line.y1 ? 1 : (line.y2 < line.y1 ? -1 : 0);
        // The end point is excluded: {10,20,50,20} sets x 10 to 49 at y 20. dx and dy are each -1,
        // 0 or 1, so lines drawn right to left or bottom to top work too.
        for (int x = line.x1, y = line.y1; x != line.x2 || y != line.y2; x += dx, y += dy) Set(x, y, line.color);
    }
    // No bounds check here, unlike Set; callers stay inside the item.
    SkinColor At(int x, int y) const { return m_pixels[y * m_width + x]; }

private:
    void Set(int x, int y, SkinColor color) {
        // An out-of-item pixel fails the test and is not written.
        ASSERT_TRUE(x >= 0 && y >= 0 && x < m_width && y < m_height) << "outside the item: " << x << "," << y;
        m_pixels[y * m_width + x] = color;
    }
    int m_width, m_height;
    std::vector<SkinColor> m_pixels;
};

struct Ring {
    SkinColor first;   // top and left edges
    // These two corners take `second` because the bottom and right lines come after the top and
    // left ones: the bottom line from (10,39) repaints (10,39), the left line's last pixel.
    SkinColor second;  // bottom and right edges, and the bottom-left and top-right corners
};

// Every pixel of the ring at `inset` inside a width × height item.
::testing::AssertionResult RingIs(const Raster& raster, int width, int height, int inset, Ring ring) {
    // r and b are inclusive: width 9 at inset 2 gives l=2, r=6.
    const int l = inset, t = inset, r = width - inset - 1, b = height - inset - 1;
    for (int x = l; x <= r; ++x) {
        // The top edge's last pixel is the top-right corner, which the right line repaints.
        const SkinColor top = x == r ? ring.second : ring.first;
        if (raster.At(x, t) != top) return ::testing::AssertionFailure() << "top edge at x=" << x << " inset " << inset;
        if (raster.At(x, b) != ring.second)
            return ::testing::AssertionFailure() << "bottom edge at x=" << x << " inset " << inset;
    }
    for (int y = t; y <= b; ++y) {
        // Likewise the left edge's last pixel is the bottom-left corner, which the bottom line
        // repaints.
        const SkinColor left = y == b ? ring.second : ring.first;
        if (raster.At(l, y) != left) return ::testing::AssertionFailure() << "left edge at y=" << y << " inset " << inset;
        if (raster.At(r, y) != ring.second)
            return ::testing::AssertionFailure() << "right edge at y=" << y << " inset " << inset;
    }
    return ::testing::AssertionSuccess();
}

// The item sits at the origin, so line coordinates index the raster directly.
Raster Paint(int width, int height, int flags) {
    Raster raster(width, height);
    for (const BevelLine& line : FrameLines({0, 0, width, height}, flags, kBevel)) raster.Draw(line);
    return raster;
}

}  // namespace

// The selected bit gives pressed whatever else is set; disabled alone leaves raised; focus or
// default adds the outline.
TEST(FrameFlags, PressedWinsThenFocusOrDefaultThenRaised) {
    struct Case {
        unsigned state;
        int flags;
    };
    const Case cases[] = {
        {0, kFrameRaised},
        {kSkinStateDisabled, kFrameRaised},
        {kSkinStateFocus, kFrameOutline | kFrameRaised},
        {kSkinStateDefault, kFrameOutline | kFrameRaised},
        {kSkinStateFocus | kSkinStateDefault, 6},
        {kSkinStateSelected, kFramePressed},
        {kSkinStateSelected | kSkinStateFocus, kFramePressed},
        {kSkinStateSelected | kSkinStateDisabled, kFramePressed},
        {0x0040 | 0x0100 | 0x0200 | 0x0400, kFrameRaised},  // hot, accelerator and other bits
    };
    // The state is printed on failure so the failing case can be told apart.
    for (const Case& c : cases) EXPECT_EQ(ChooseFrameFlags(c.state), c.flags) << "state " << c.state;
}

TEST(FrameRings, EachStateGivesItsRingsAndLeavesTheFace) {
    const Ring outerBevel{kBevel.outerHighlight, kBevel.outerShadow};
    const Ring innerBevel{kBevel.innerHighlight, kBevel.innerShadow};
    const Ring outline{kBlack, kBlack};
    const Ring outerFlat{kBevel.outerShadow, kBevel.outerShadow};
    const Ring innerFlat{kBevel.innerShadow, kBevel.innerShadow};
    struct Case {
        const char* name;
        int flags;
        // The expected ring at inset k sits k pixels inside the item on every side.
        std::vector<Ring> rings;  // from inset 0 inwards; the face shows inside them
    };
    const Case cases[] = {
        {"normal", kFrameRaised, {outerBevel, innerBevel}},
        {"focused", kFrameOutline | kFrameRaised, {outline, outerBevel, innerBevel}},
        {"pressed", kFramePressed, {outerFlat, innerFlat}},
        {"outline only", kFrameOutline, {outline}},
        // A two-ring flag shrinks once, so the next flag starts on its second ring.
        {"raised and pressed", kFrameRaised | kFramePressed, {outerBevel, outerFlat, innerFlat}},
    };
    // 9x9 is the tightest size here: with three rings at insets 0 to 2, the face ring checked at
    // inset 3 is only 3x3 pixels (l=3, r=5).
    for (const auto& size : {std::pair<int, int>{84, 27}, {9, 9}, {12, 30}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(size.first) + "x" + std::to_string(size.second));
            const Raster raster = Paint(size.first, size.second, c.flags);
            int inset = 0;
            // Only the one ring just inside the last expected ring is checked as face, not the
            // whole interior.
            for (const Ring& ring : c.rings) EXPECT_TRUE(RingIs(raster, size.first, size.second, inset++, ring));
            EXPECT_TRUE(RingIs(raster, size.first, size.second, inset, {kFace, kFace}));
        }
    }
}

TEST(FrameRings, LinesComeInTopLeftBottomRightOrderPerRing) {
    // The rect {10,20,50,40} is left, top, right, bottom, so the last column and row are 49 and
    // 39. Each ring steps one pixel in on every side, and within a ring the lines come top, left,
    // bottom, right, which puts the shadow colour on the two corners.
    const std::vector<BevelLine> lines = FrameLines({10, 20, 50, 40}, kFrameOutline | kFrameRaised, kBevel);
    const std::vector<BevelLine> expected = {
        {10, 20, 50, 20, kBlack},
        {10, 20, 10, 40, kBlack},
        {10, 39, 50, 39, kBlack},
        {49, 20, 49, 40, kBlack},
        {11, 21, 49, 21, kBevel.outerHighlight},
        {11, 21, 11, 39, kBevel.outerHighlight},
        {11, 38, 49, 38, kBevel.outerShadow},
        {48, 21, 48, 39, kBevel.outerShadow},
        {12, 22, 48, 22, kBevel.innerHighlight},
        {12, 22, 12, 38, kBevel.innerHighlight},
        {12, 37, 48, 37, kBevel.innerShadow},
        {47, 22, 47, 38, kBevel.innerShadow},
    };
    EXPECT_EQ(lines, expected);
    // No flags, no lines.
    EXPECT_TRUE(FrameLines({0, 0, 10, 10}, 0, kBevel).empty());
    // All three flags: the most lines one paint ever draws.
    EXPECT_EQ(FrameLines({0, 0, 30, 30}, 7, kBevel).size(), 20u);
}

TEST(FocusRect, FourPixelsInsideAndDrawableOnlyFromNineByNine) {
    // Four pixels in on each side: {0,0,84,27} becomes {4,4,80,23}, and {3,5,12,14} becomes
    // {7,9,8,10}.
    EXPECT_EQ(FocusRectOf({0, 0, 84, 27}), (SkinRect{4, 4, 80, 23}));
    EXPECT_EQ(FocusRectOf({3, 5, 12, 14}), (SkinRect{7, 9, 8, 10}));
    struct Case {
        int width, height;
        bool drawable;
    };
    // 9x9 gives {4,4,5,5}, one pixel, so it is drawable; 8 wide gives {4,4,4,5}, zero width, so it
    // is not.
    for (const Case& c : {Case{9, 9, true}, Case{8, 9, false}, Case{9, 8, false}, Case{5, 5, false}, Case{1, 40, false}}) {
        EXPECT_EQ(IsDrawableRect(FocusRectOf({0, 0, c.width, c.height})), c.drawable) << c.width << "x" << c.height;
    }
}
