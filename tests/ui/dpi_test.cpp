#include "ui/dpi.h"

#include <gtest/gtest.h>

TEST(ScaleToDpi, ScalesFrom96AndRoundsToTheNearestPixel) {
    struct Case {
        int pixels, dpi, scaled;
    };
    const Case cases[] = {
        {145, 96, 145}, {20, 96, 20},                    // 100 %: unchanged
        {145, 144, 218}, {20, 144, 30}, {5, 144, 8},     // 150 %: 217.5 and 7.5 round up
        {95, 120, 119}, {5, 120, 6},                     // 125 %: 118.75, 6.25
        {145, 192, 290},                                 // 200 %
        {-5, 144, -8},                                   // rounding is symmetric
        {0, 144, 0},
        {145, 0, 145}, {145, -1, 145},                   // density unknown: as given
        {1 << 24, 480, 5 << 24},                         // no overflow in the product
    };
    for (const Case& c : cases) EXPECT_EQ(ScaleToDpi(c.pixels, c.dpi), c.scaled) << c.pixels << " at " << c.dpi;
}
