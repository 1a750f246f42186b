#include "app/progress_view.h"

#include <gtest/gtest.h>

TEST(ProgressTitle, StatusAndProgressFormats) {
    EXPECT_EQ(FormatStatusTitle("pl", "otwieranie x"), "Instalator Tarmelo Zabaweko [otwieranie x]");
    EXPECT_EQ(FormatStatusTitle("en", "x"), "Tarmelo Zabaweko Install [x]");

    struct Case {
        uint32_t done;
        const char* title;
    };
    const Case cases[] = {
        {2048, "Instalator Tarmelo Zabaweko [a.dat          2 KB]"},
        {1023, "Instalator Tarmelo Zabaweko [a.dat          0 KB]"},
        {0, "Instalator Tarmelo Zabaweko [a.dat          0 KB]"},
        {4294967295u, "Instalator Tarmelo Zabaweko [a.dat    4194303 KB]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatProgressTitle("pl", "a.dat", c.done), c.title) << c.done;
    }
    EXPECT_EQ(FormatProgressTitle("en", "b", 10240), "Tarmelo Zabaweko Install [b         10 KB]");
}

TEST(ProgressTitle, LongStatusTextIsKeptWhole) {
    const std::string text(2000, 'x');
    EXPECT_EQ(FormatStatusTitle("pl", text), "Instalator Tarmelo Zabaweko [" + text + "]");
}

TEST(ProgressBar, InnerRectangleInsets) {
    struct Case {
        BarRect control, inner;
    };
    const Case cases[] = {
        {{21, 99, 380, 112}, {23, 104, 378, 107}},  // 13 high: 5 each side
        {{0, 0, 20, 12}, {2, 4, 18, 8}},            // 20 wide: 2; 12 high: (12-3)/2 = 4
        {{0, 0, 19, 3}, {0, 0, 19, 3}},             // narrow, 3 high: no inset
        {{0, 0, 10, 2}, {0, 0, 10, 2}},             // (2-3)/2 truncates toward zero
    };
    for (const Case& c : cases) {
        const BarRect inner = BarInnerRect(c.control);
        EXPECT_EQ(inner.left, c.inner.left);
        EXPECT_EQ(inner.top, c.inner.top);
        EXPECT_EQ(inner.right, c.inner.right);
        EXPECT_EQ(inner.bottom, c.inner.bottom);
    }
}

TEST(ProgressBar, SplitFollowsPositionOverRange) {
    const BarRect inner{10, 0, 110, 5};
    EXPECT_EQ(BarSplit(inner, 0, 4096, 2048), 60);
    EXPECT_EQ(BarSplit(inner, 0, 4096, 4096), 110);
    EXPECT_EQ(BarSplit(inner, 0, 4096, 0), 10);
    EXPECT_EQ(BarSplit(inner, 0, 3, 1), 43);  // 100 / 3 truncated
    // An empty range (a file of 0 bytes) paints no done part and does not divide by zero.
    EXPECT_EQ(BarSplit(inner, 0, 0, 0), 10);
    // Large files: width × position must not overflow.
    EXPECT_EQ(BarSplit(inner, 0, 2000000000, 1000000000), 60);
}

// Items over 2 GiB: the control's range is signed, so total and done are scaled into it and the
// split stays the fraction done ÷ total.
TEST(ProgressBar, ItemsOver2GiBAreScaledIntoTheBarsRange) {
    const BarRect inner{10, 0, 310, 5};
    struct Case {
        uint32_t total, done;
        int split;
    };
    const Case cases[] = {
        {3221225472u, 1073741824u, 110},  // 3 GiB, a third done
        {3221225472u, 3221225472u, 310},
        {3221225472u, 0, 10},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 310},
        {0xFFFFFFFFu, 0x80000000u, 160},
        {0x80000000u, 0x40000000u, 160},  // the first total past INT_MAX
        {0x7FFFFFFFu, 0x7FFFFFFFu, 310},  // the last one kept as it is
        {4096, 2048, 160},
        {4096, 5000, 310},                // done past the total: a full bar, as the control shows it
    };
    for (const Case& c : cases) {
        const BarValues values = ScaleToBar(c.total, c.done);
        EXPECT_GT(values.upper, 0) << c.total;
        EXPECT_EQ(BarSplit(inner, 0, values.upper, values.position), c.split) << c.total << " " << c.done;
    }
    EXPECT_EQ(ScaleToBar(0x7FFFFFFFu, 5).upper, 0x7FFFFFFF);
    EXPECT_EQ(ScaleToBar(4096, 2048).position, 2048);
}

// The insets are pixels at 96 DPI: at 150 % (144 DPI) the dialog's bar control is half as tall
// again, and so are the insets and their thresholds.
TEST(ProgressBar, InsetsGrowWithTheDensity) {
    struct Case {
        int dpi;
        BarRect control, inner;
    };
    const Case cases[] = {
        {96, {21, 99, 380, 112}, {23, 104, 378, 107}},
        {144, {32, 149, 570, 169}, {35, 157, 567, 161}},  // 20 high: 8 (5 × 1.5) each side
        {144, {0, 0, 30, 19}, {3, 7, 27, 12}},            // 19 < 20 (13 × 1.5, rounded): (19 - 5) / 2
        {192, {0, 0, 40, 26}, {4, 10, 36, 16}},           // 200 %: 4 and 10
        {120, {0, 0, 25, 16}, {3, 6, 22, 10}},            // 125 %: 2.5 and 6.25 round to 3 and 6
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        const BarRect inner = BarInnerRect(c.control, c.dpi);
        EXPECT_EQ(inner.left, c.inner.left);
        EXPECT_EQ(inner.top, c.inner.top);
        EXPECT_EQ(inner.right, c.inner.right);
        EXPECT_EQ(inner.bottom, c.inner.bottom);
    }
}

TEST(ProgressWindow, OffScreenLiesLeftOfEveryMonitor) {
    struct Case {
        int virtualLeft, width, left;
    };
    const Case cases[] = {
        {0, 406, -506},           // one monitor
        {-1920, 406, -2426},      // a second monitor left of the main one
        {-3840, 609, -4549},      // two of them, and a window made larger at 150 %
    };
    for (const Case& c : cases) {
        const int left = OffScreenLeft(c.virtualLeft, c.width);
        EXPECT_EQ(left, c.left);
        EXPECT_LE(left + c.width, c.virtualLeft);
    }
}
