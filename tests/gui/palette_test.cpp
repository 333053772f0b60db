#include <gtest/gtest.h>

#include "gui/palette.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace palette_test {

namespace {

struct entry {
    int32_t index;
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};

} // namespace

TEST(Palette, ControlPointsInterpolationAndOwnEntries)
{
    uint16_t palette[DRAW_PALETTE_VALUES];
    draw_palette(palette);
    const entry cases[] = {
        {0, 0, 0, 0},
        {106, 43 * 257, 70 * 257, 120 * 257},
        {125, 107 * 257, 201 * 257, 202 * 257},
        {128, 255 * 257, 255 * 257, 239 * 257},
        {150, 88 * 257, 169 * 257, 79 * 257},
        {190, 8 * 257, 15 * 257, 7 * 257},
        {208, 208 * 257, 216 * 257, 206 * 257},
        // Between points: (c0 (i1 - j) + c1 (j - i0)) / (i1 - i0) on the widened values.
        {53, (43 * 257 * 53) / 106, (70 * 257 * 53) / 106, (120 * 257 * 53) / 106},
        {127, (107 * 257 * 1 + 255 * 257 * 2) / 3, (201 * 257 * 1 + 255 * 257 * 2) / 3,
         (202 * 257 * 1 + 239 * 257 * 2) / 3},
        {251, (208 * 257 * 4 + 255 * 257 * 43) / 47, (216 * 257 * 4 + 255 * 257 * 43) / 47,
         (206 * 257 * 4 + 255 * 257 * 43) / 47},
        {252, 65535, 65535, 65535},
        {253, 0x5500, 0x5500, 0xEEFF},
        {254, 0x777F, 0, 0},
        {255, 0xEEFF, 0, 0},
    };
    for (const entry &e : cases) {
        EXPECT_EQ(palette[e.index * 3 + 0], e.red) << e.index;
        EXPECT_EQ(palette[e.index * 3 + 1], e.green) << e.index;
        EXPECT_EQ(palette[e.index * 3 + 2], e.blue) << e.index;
    }
    uint8_t bytes[DRAW_PALETTE_VALUES];
    draw_palette_bytes(bytes);
    for (int32_t i = 0; i < DRAW_PALETTE_VALUES; i++)
        ASSERT_EQ(bytes[i], palette[i] >> 8) << i;
}

} // namespace palette_test
