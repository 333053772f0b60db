#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "support/land.h"
#include "land/land.h"
#include "land/operator.h"
#include "land/time.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace operator_test {

namespace {

void flat_land(land_record *land, uint8_t height, uint16_t time)
{
    land_clear(land, 1, 30);
    land->heights.fill(height);
    land_set_time(land, time);
}

} // namespace

// An entry's index must equal its position, since the BIOLOGY_ constants are used directly as
// subscripts of the table. The lookup function checks its argument: -1 and BIOLOGY_COUNT give a
// null pointer instead of a read outside the table.
TEST(LandOperatorTable, NamesIndicesAndRecipes)
{
    for (int32_t i = 0; i < BIOLOGY_COUNT; i++) {
        const land_operator_entry &entry = land_operators[i];
        EXPECT_EQ(entry.index, i);
        EXPECT_EQ(std::strlen(entry.recipe), 6u) << entry.name;
        EXPECT_EQ(std::strncmp(entry.constant, "biology_", 8), 0);
        EXPECT_STREQ(land_operator_recipe(i), entry.recipe);
    }
    EXPECT_STREQ(land_operators[BIOLOGY_MOVING_SUN].constant, "biology_moving_sun");
    EXPECT_STREQ(land_operators[BIOLOGY_BEACH].recipe, "+-+-++");
    EXPECT_EQ(land_operator_recipe(-1), nullptr);
    EXPECT_EQ(land_operator_recipe(BIOLOGY_COUNT), nullptr);
}

TEST(LandOperator, FlatLandValues)
{
    land_record *land = support::new_land();
    struct flat_case {
        const char *label;
        uint8_t height;
        uint16_t time;
        std::vector<std::pair<int32_t, int32_t>> values; // operator, value
    };
    const flat_case cases[] = {
        {"128 at night",
         128,
         0,
         {{BIOLOGY_AREA, 0},
          {BIOLOGY_HEIGHT, 64},
          {BIOLOGY_WATER, 64},
          {BIOLOGY_MOVING_SUN, 0},
          {BIOLOGY_TOTAL_SUN, 128},
          {BIOLOGY_SALT, 6},
          {BIOLOGY_BUSH, 96},
          {BIOLOGY_GRASS, 64},
          {BIOLOGY_TREE, 102},
          {BIOLOGY_SEAWEED, 103},
          {BIOLOGY_ROCKPOOL, 81},
          {BIOLOGY_BEACH, 78},
          {BIOLOGY_INSECT, 32},
          {BIOLOGY_MOUSE, 96},
          {BIOLOGY_PARROT, 64},
          {BIOLOGY_LIZARD, 106},
          {BIOLOGY_EAGLE, 64}}},
        {"128 at noon",
         128,
         720,
         {{BIOLOGY_AREA, 0},
          {BIOLOGY_HEIGHT, 64},
          {BIOLOGY_WATER, 64},
          {BIOLOGY_MOVING_SUN, 128},
          {BIOLOGY_TOTAL_SUN, 128},
          {BIOLOGY_SALT, 6},
          {BIOLOGY_BUSH, 96},
          {BIOLOGY_GRASS, 64},
          {BIOLOGY_TREE, 102},
          {BIOLOGY_SEAWEED, 103},
          {BIOLOGY_ROCKPOOL, 81},
          {BIOLOGY_BEACH, 86},
          {BIOLOGY_INSECT, 64},
          {BIOLOGY_MOUSE, 106},
          {BIOLOGY_PARROT, 80},
          {BIOLOGY_LIZARD, 112},
          {BIOLOGY_EAGLE, 80}}},
        {"150 at night",
         150,
         0,
         {{BIOLOGY_SEAWEED, 0},
          {BIOLOGY_ROCKPOOL, 0},
          {BIOLOGY_BEACH, 0},
          {BIOLOGY_SALT, 0},
          {BIOLOGY_HEIGHT, 87},
          {BIOLOGY_WATER, 43},
          {BIOLOGY_BUSH, 118},
          {BIOLOGY_GRASS, 93},
          {BIOLOGY_TREE, 132}}},
        {"100 at night",
         100,
         0,
         {{BIOLOGY_SEAWEED, 0},
          {BIOLOGY_ROCKPOOL, 0},
          {BIOLOGY_BEACH, 0},
          {BIOLOGY_SALT, 0},
          {BIOLOGY_BUSH, 140},
          {BIOLOGY_GRASS, 101},
          {BIOLOGY_TREE, 124}}},
    };
    for (const flat_case &c : cases) {
        flat_land(land, c.height, c.time);
        for (const auto &[index, value] : c.values) {
            SCOPED_TRACE(testing::Message() << c.label << ": " << land_operators[index].name);
            EXPECT_EQ(land_operator(land, 37, 411, land_operators[index].recipe), value);
            // Flat land blends four equal neighbours back to the same value,
            // give or take the truncation of the halves.
            int32_t blended = land_operator_at(land, 37 * 64 + 21, 411 * 64 + 50, land_operators[index].recipe);
            EXPECT_LE(std::abs(blended - value), 1);
        }
    }
}

TEST(LandOperator, RightNeighbourWrapsAtTheEdge)
{
    land_record *land = support::new_land();
    flat_land(land, 128, 0);
    land->heights[9 * 512 + 511] = 120; // (511, 9)
    land->heights[9 * 512 + 0] = 130; // (0, 9): its right neighbour
    land->heights[10 * 512 + 511] = 126; // (511, 10): below it
    // area = dx^2 + dy^2 = 10^2 + 6^2.
    EXPECT_EQ(land_operator(land, 511, 9, land_operators[BIOLOGY_AREA].recipe), 136);
    EXPECT_EQ(land_operator(land, -1, 9 + 512, land_operators[BIOLOGY_AREA].recipe), 136);
    // total sun = ((8 * 10 + (120 - 128)) * 11 >> 4) + 128.
    EXPECT_EQ(land_operator(land, 511, 9, land_operators[BIOLOGY_TOTAL_SUN].recipe), ((80 - 8) * 11 >> 4) + 128);
}

TEST(LandOperator, SunAndSaltOnASlope)
{
    land_record *land = support::new_land();
    flat_land(land, 128, 720);
    land->heights[50 * 512 + 50] = 125;
    land->heights[50 * 512 + 51] = 129; // dx = 4
    land->heights[51 * 512 + 50] = 122; // dy = -3
    // Noon, clear: sun direction 32, u = 105, v = (5 + 8, 5 + 8); hm = -3.
    EXPECT_EQ(land_operator(land, 50, 50, "...+.."), ((13 * 8 * 4 + 13 * -3) >> 4) + 128);
    // Salt: t = 138 - 125 = 13; (8dy * 8dx + t^2) >> 4, negative shifts round down.
    EXPECT_EQ(land_operator(land, 50, 50, ".....+"), (8 * -3 * 8 * 4 + 169) >> 4);
    EXPECT_EQ(land_operator(land, 50, 50, ".....-"), 0);
    // Rain makes u 165: v = (19007 / 5280 + 840 / 165, ...) = (8, 8).
    land->weather.pressure[50 * 512 + 50] = 7000;
    EXPECT_EQ(land_operator(land, 50, 50, "...+.."), ((8 * 8 * 4 + 8 * -3) >> 4) + 128);
    // An unreadable place: u = 75, v = (19007 / 2400 + 840 / 75, ...) = (18, 18).
    land->weather.pressure[50 * 512 + 50] = -1;
    EXPECT_EQ(land_operator(land, 50, 50, "...+.."), ((18 * 8 * 4 + 18 * -3) >> 4) + 128);
    // At night the sun is left out whatever the weather.
    land_set_time(land, 100);
    EXPECT_EQ(land_operator(land, 50, 50, "...+.."), 0);
}

TEST(LandOperator, ShortOrMissingRecipesLeaveMeasuresOut)
{
    land_record *land = support::new_land();
    flat_land(land, 128, 0);
    EXPECT_EQ(land_operator(land, 1, 1, nullptr), 0);
    EXPECT_EQ(land_operator(land, 1, 1, ""), 0);
    EXPECT_EQ(land_operator(land, 1, 1, ".+"), 64);
    EXPECT_EQ(land_operator(land, 1, 1, "?+x-"), 64);
}

TEST(LandOperatorAt, BlendsTheFourSideNeighbours)
{
    land_record *land = support::new_land();
    flat_land(land, 128, 0);
    // Distinct heights around tile (0, 0) so E, W, S and N differ; W and N
    // lie across the wrap.
    land->heights[0 * 512 + 1] = 140; // E (1, 0)
    land->heights[0 * 512 + 511] = 110; // W (511, 0)
    land->heights[1 * 512 + 0] = 90; // S (0, 1)
    land->heights[511 * 512 + 0] = 200; // N (0, 511)
    land->heights[0] = 10; // read by the neighbours' slopes only
    const char *recipe = land_operators[BIOLOGY_TREE].recipe;
    int32_t east = land_operator(land, 1, 0, recipe);
    int32_t west = land_operator(land, 511, 0, recipe);
    int32_t south = land_operator(land, 0, 1, recipe);
    int32_t north = land_operator(land, 0, 511, recipe);
    ASSERT_NE(east, west);
    ASSERT_NE(south, north);
    // On the tile corner nothing comes from E and S.
    EXPECT_EQ(land_operator_at(land, 0, 0, recipe), (west + north) >> 1);
    struct at_case {
        int32_t fx, fy;
    };
    for (at_case c : {at_case{10, 0}, at_case{63, 63}, at_case{32, 5}}) {
        SCOPED_TRACE(testing::Message() << c.fx << "," << c.fy);
        int32_t expected = (((north * (64 - c.fy)) >> 6) + ((east * c.fx) >> 6) + ((west * (64 - c.fx)) >> 6) +
                            ((south * c.fy) >> 6)) >>
                           1;
        EXPECT_EQ(land_operator_at(land, c.fx, c.fy, recipe), expected);
        EXPECT_EQ(land_operator_at(land, c.fx + 512 * 64, c.fy, recipe), expected);
    }
}

} // namespace operator_test
