#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "gui/font.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace font_test {

namespace {

using points = std::set<std::pair<int32_t, int32_t>>;

uint8_t collect(int32_t x, int32_t y, int32_t, int32_t, void *context)
{
    static_cast<points *>(context)->insert({x, y});
    return 0;
}

points drawn(const char *text, int32_t x = 0, int32_t y = 0)
{
    points p;
    const line_walker walker = {collect, &p};
    draw_text(text, x, y, &walker);
    return p;
}

} // namespace

TEST(Font, GlyphMasks)
{
    const std::pair<char, uint16_t> cases[] = {
        {'!', 0x8001}, {'"', 0x0101}, {'0', 0x3F00}, {'8', 0x3FC0}, {'A', 0x3BC0}, {'a', 0x3BC0},
        {'K', 0x0354}, {'k', 0x0354}, {'Z', 0x240C}, {'z', 0x240C}, {'}', 0x2494}, {'\\', 0x0012},
        {'#', 0},      {'$', 0},      {'%', 0},      {'&', 0},      {'<', 0},      {'>', 0},
        {'@', 0},      {'^', 0},      {'~', 0},      {' ', 0},      {'\n', 0},     {static_cast<char>(200), 0},
    };
    for (const auto &[character, mask] : cases)
        EXPECT_EQ(draw_glyph_mask(character), mask) << character;
}

TEST(Font, SegmentsOfACharacterInItsCell)
{
    // "1" is the two right-hand strokes: (6, 0) down 4, then (6, 4) down 3.
    points one;
    for (int32_t y = 0; y <= 7; y++)
        one.insert({6 + 16, y + 10});
    EXPECT_EQ(drawn("1", 16, 10), one);
    // "." is the single bottom dot; character k starts 8k further right.
    EXPECT_EQ(drawn(" .", 0, 0), (points{{8 + 3, 8}}));
    EXPECT_EQ(drawn("-"), (points{{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}}));
}

TEST(Font, TextEndsAtTheFirstByteBelow32)
{
    EXPECT_TRUE(drawn("\x1f"
                      "ABC")
                    .empty());
    EXPECT_EQ(drawn("1\n1"), drawn("1"));
    EXPECT_EQ(drawn("1\t1"), drawn("1"));
}

} // namespace font_test
