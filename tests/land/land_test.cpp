#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/land.h"
#include "land/land.h"
#include "land/time.h"
#include "toolkit/math.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace land_test {

namespace {

// Stands in for a copy of the island when two islands are compared, so the first can be
// overwritten in the shared record before the second is made.
struct island_hashes {
    uint32_t heights;
    uint32_t fine;
    uint32_t shore;
};

island_hashes hash_island(land_record *land)
{
    return {hash_bytes(land->heights.data(), LAND_TILES),
            hash_bytes(land->fine_heights.data(), static_cast<uint32_t>(land->fine_heights.size())),
            hash_bytes(reinterpret_cast<const uint8_t *>(land->shore_bits.data()),
                       static_cast<uint32_t>(land->shore_bits.size() * 4))};
}

void make_island(land_record *land, random_seed genetics)
{
    land->genetics = genetics;
    land_clear(land, 1, 30);
    land_generate(land);
    land_refine(land);
}

// Straight from the rules: nine-cell sums, per-cell bilinear formula.
struct reference_land {
    // Has no starting value: a caller sets it before generate(). refine() does not read it.
    random_seed genetics;
    std::vector<uint8_t> heights = std::vector<uint8_t>(LAND_TILES, 128);
    std::vector<uint8_t> work = std::vector<uint8_t>(LAND_TILES, 0);
    std::vector<uint8_t> fine = std::vector<uint8_t>(static_cast<size_t>(LAND_FINE_CELLS) * 2, 0);
    std::vector<uint32_t> shore = std::vector<uint32_t>(LAND_SHORE_WORDS, 0);

    // The mask wraps in both directions: 512 & 511 is 0, and -1 & 511 is 511.
    uint8_t at(int32_t x, int32_t y) const { return heights[(y & 511) * 512 + (x & 511)]; }

    // Clamps at each single change, so the order of changes matters near the limits: 250 + 20
    // stops at 255, and a later -20 gives 235, not 250.
    void change(int32_t x, int32_t y, int32_t delta)
    {
        uint8_t &cell = heights[(y & 511) * 512 + (x & 511)];
        int32_t v = cell + delta;
        cell = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }

    // Each level adds blocks of +20 or -20 and then smooths the whole map. Level 0 has s = 7 and
    // count = 64 >> 7 = 0, so it only smooths and draws nothing; level 1 has one draw per 256-wide
    // quarter with blocks of 64, and level 6 has 32 * 32 draws per quarter with blocks of 2. The
    // loop order fixes which draw lands on which block, so it cannot be changed freely.
    void generate()
    {
        for (int32_t level = 0; level < 7; level++) {
            int32_t s = 7 - level, size = 1 << s, count = 64 >> s;
            bool rotated = level == 2 || level == 3 || level == 6;
            for (int32_t oy = 0; oy < 512; oy += 256)
                for (int32_t ox = 0; ox < 512; ox += 256)
                    for (int32_t j = 0; j < count; j++)
                        for (int32_t n = 0; n < count; n++) {
                            uint16_t r = random_next(genetics);
                            for (int32_t k = 0; k < 4; k++)
                                for (int32_t i = 0; i < 4; i++) {
                                    // One draw decides sixteen blocks, bit 4 * k + i for row k and
                                    // column i: a set bit raises the block, a clear one lowers it.
                                    int32_t delta = (r >> (4 * k + i)) & 1 ? 20 : -20;
                                    for (int32_t l = 0; l < size; l++)
                                        for (int32_t m = 0; m < size; m++) {
                                            // hi and lo run over 0..255 within the quarter, since
                                            // size * count is 64 on the levels that draw. The
                                            // rotated form maps them to (lo + hi, lo - hi), whose
                                            // sum is even, so it changes only cells with x + y
                                            // even and reaches into neighbouring quarters; the
                                            // smoothing spreads it to the cells between.
                                            int32_t hi = size * (4 * j + k) + l;
                                            int32_t lo = size * (4 * n + i) + m;
                                            if (rotated)
                                                change(ox + lo + hi, oy + lo - hi, delta);
                                            else
                                                change(ox + lo, oy + hi, delta);
                                        }
                                }
                        }
            // Passes alternate between the two buffers so that a pass never reads its own output.
            // The number of passes must stay even for the result to end in heights.
            for (int32_t pass = 0; pass < 6; pass++) {
                std::vector<uint8_t> &from = pass % 2 == 0 ? heights : work;
                std::vector<uint8_t> &to = pass % 2 == 0 ? work : heights;
                for (int32_t y = 0; y < 512; y++)
                    for (int32_t x = 0; x < 512; x++) {
                        int32_t sum = 0;
                        for (int32_t v = -1; v <= 1; v++)
                            for (int32_t u = -1; u <= 1; u++)
                                sum += from[((y + v) & 511) * 512 + ((x + u) & 511)];
                        to[y * 512 + x] = static_cast<uint8_t>(sum / 9);
                    }
            }
            work = heights;
        }
    }

    // Each tile becomes 8 * 8 fine cells: X >> 3 is the tile and X & 7 the eighths towards the
    // next one. With 0 on this row, 200 on the next and fy = 7, the sum is 200 * 8 * 7 = 11200,
    // and >> 6 gives 175. Negative sums round down, so a fall of 1 already shows at fy = 1. Shore
    // bits are only ever set here, so a second call needs a fresh object.
    void refine()
    {
        for (int32_t Y = 0; Y < 4096; Y++)
            for (int32_t X = 0; X < 4096; X++) {
                int32_t x0 = X >> 3, y0 = Y >> 3, x1 = (x0 + 1) & 511, y1 = (y0 + 1) & 511;
                int32_t fx = X & 7, fy = Y & 7;
                int32_t h00 = at(x0, y0), h10 = at(x1, y0), h01 = at(x0, y1), h11 = at(x1, y1);
                int32_t v = h00 + ((((h11 - h01 + h00 - h10) * fx + (h01 - h00) * 8) * fy + (h10 - h00) * fx * 8) >> 6);
                size_t i = static_cast<size_t>(Y) * 4096 + X;
                fine[i * 2] = fine[i * 2 + 1] = static_cast<uint8_t>(v);
                if (v >= 106 && v <= 150)
                    shore[i / 32] |= 1u << (i % 32);
            }
    }
};

} // namespace

TEST(LandSeed, TakesFourDrawsAsLowThenHighBytes)
{
    land_record *land = support::new_land();
    random_seed seed = {0, 0};
    land_seed(land, seed);
    // Draws 0, 0, 47263 (0xB89F), 47263 from the zero pair.
    EXPECT_EQ((land->genetics)[0], 0x0000);
    EXPECT_EQ((land->genetics)[1], 0x9F9F);
    random_seed after = {0, 0};
    for (int i = 0; i < 4; i++)
        random_next(after);
    EXPECT_EQ(seed, after);
}

TEST(LandClear, KindDecidesClockAndGeneticsSurvive)
{
    land_record *land = support::new_land();
    struct clear_case {
        int32_t kind;
        uint32_t start;
        uint16_t time;
        uint32_t date;
    };
    const clear_case cases[] = {{0, 30, 0, 0}, {1, 30, 300, 30}, {-7, 12, 300, 12}};
    for (const clear_case &c : cases) {
        SCOPED_TRACE(c.kind);
        land->genetics = {1234, 5678};
        land->heights.fill(7);
        land->fine_heights[99] = 3;
        land->shore_bits[5] = 1;
        land->weather.seed = {9, 9};
        land->weather.pressure[17] = 44;
        land->time = 999;
        land->date = 999;
        land->tide_level = 130;
        land_clear(land, c.kind, c.start);
        EXPECT_EQ(land->genetics, (random_seed{1234, 5678}));
        EXPECT_EQ(land_time(land), c.time);
        EXPECT_EQ(land_date(land), c.date);
        EXPECT_EQ(land->tide_level, 0);
        EXPECT_EQ(land->fine_heights[99], 0);
        EXPECT_EQ(land->shore_bits[5], 0u);
        EXPECT_EQ(land->weather.seed, (random_seed{0, 0}));
        EXPECT_EQ(land->weather.pressure[17], 0);
        for (int32_t i = 0; i < LAND_TILES; i++)
            ASSERT_EQ(land->heights[i], 128) << i;
    }
}

TEST(LandGenerate, SameGeneticsGivesByteIdenticalIsland)
{
    land_record *land = support::new_land();
    const random_seed start = {0x1F2E, 0x3D4C};
    make_island(land, start);
    island_hashes first = hash_island(land);
    random_seed after_first = land->genetics;
    make_island(land, start);
    island_hashes second = hash_island(land);
    EXPECT_EQ(first.heights, second.heights);
    EXPECT_EQ(first.fine, second.fine);
    EXPECT_EQ(first.shore, second.shore);
    EXPECT_EQ(after_first, land->genetics);

    make_island(land, {0x1F2E, 0x3D4D});
    EXPECT_NE(hash_island(land).heights, first.heights);
}

TEST(LandGenerate, AdvancesGeneticsBy5460DrawsSoRegeneratingDiffers)
{
    land_record *land = support::new_land();
    // Levels 1..6 draw 4 * (1 + 4 + 16 + 64 + 256 + 1024) values; level 0
    // draws none, so any draw there would break the count.
    const random_seed start = {321, 654};
    make_island(land, start);
    uint32_t first = hash_island(land).heights;
    random_seed expected = start;
    for (int i = 0; i < 5460; i++)
        random_next(expected);
    EXPECT_EQ(land->genetics, expected);

    land_clear(land, 1, 30);
    land_generate(land);
    EXPECT_NE(hash_island(land).heights, first);
    for (int i = 0; i < 5460; i++)
        random_next(expected);
    EXPECT_EQ(land->genetics, expected);
}

TEST(LandGenerate, WorkBufferEqualsHeightsAndIslandIsNotFlat)
{
    land_record *land = support::new_land();
    make_island(land, {77, 88});
    EXPECT_EQ(std::memcmp(land->heights.data(), land->heights_work.data(), LAND_TILES), 0);
    uint8_t low = 255, high = 0;
    for (uint8_t h : land->heights) {
        low = std::min(low, h);
        high = std::max(high, h);
    }
    EXPECT_LT(low, 118); // some sea
    EXPECT_GE(high, 138); // some dry land
}

TEST(LandGenerate, MatchesPlainReference)
{
    land_record *land = support::new_land();
    const random_seed seeds[] = {{0, 0}, {0xBEEF, 0x1234}};
    for (const random_seed &seed : seeds) {
        SCOPED_TRACE(seed[0]);
        make_island(land, seed);
        reference_land reference;
        reference.genetics = seed;
        reference.generate();
        reference.refine();
        EXPECT_EQ(reference.genetics, land->genetics);
        EXPECT_EQ(std::memcmp(reference.heights.data(), land->heights.data(), LAND_TILES), 0);
        EXPECT_EQ(std::memcmp(reference.fine.data(), land->fine_heights.data(), reference.fine.size()), 0);
        EXPECT_EQ(std::memcmp(reference.shore.data(), land->shore_bits.data(), reference.shore.size() * 4), 0);
    }
}

TEST(LandGenerate, MatchesPlainReferenceFromAnyHeights)
{
    land_record *land = support::new_land();
    // Seeded islands stay clear of 0 and 255 and of steep steps; these starts
    // make the blocks clamp at both ends and the refinement span whole bytes.
    random_seed noise = {0x5EED, 0x0F0F};
    std::vector<uint8_t> random_bytes(LAND_TILES);
    for (uint8_t &h : random_bytes)
        h = static_cast<uint8_t>(random_next(noise));
    std::vector<uint8_t> stripes(LAND_TILES);
    for (int32_t i = 0; i < LAND_TILES; i++)
        stripes[i] = ((i ^ (i >> 9)) & 4) != 0 ? 255 : 0; // four-wide, crossing
    for (const std::vector<uint8_t> *start : {&random_bytes, &stripes}) {
        SCOPED_TRACE(start == &stripes ? "stripes" : "random");
        reference_land reference;
        reference.heights = *start;
        std::memcpy(land->heights.data(), start->data(), LAND_TILES);
        land_refine(land);
        reference.refine();
        EXPECT_EQ(std::memcmp(reference.fine.data(), land->fine_heights.data(), reference.fine.size()), 0);
        EXPECT_EQ(std::memcmp(reference.shore.data(), land->shore_bits.data(), reference.shore.size() * 4), 0);

        reference.genetics = {0x1357, 0x2468};
        land->genetics = reference.genetics;
        land_generate(land);
        reference.generate();
        EXPECT_EQ(std::memcmp(reference.heights.data(), land->heights.data(), LAND_TILES), 0);
    }
}

TEST(LandHeight, ReadsWrapBothWays)
{
    land_record *land = support::new_land();
    land_clear(land, 0, 0);
    land->heights[0 * 512 + 511] = 11; // (511, 0)
    land->heights[3 * 512 + 0] = 22; // (0, 3)
    land->heights[511 * 512 + 5] = 33; // (5, 511)
    EXPECT_EQ(land_height(land, -1, 0), 11);
    EXPECT_EQ(land_height(land, 512, 3), 22);
    EXPECT_EQ(land_height(land, 5, -1), 33);
    EXPECT_EQ(land_height(land, 5 + 512 * 3, 511 - 512 * 2), 33);
    vector2 tile = {-1, 512};
    EXPECT_EQ(land_height_vector(land, &tile), 11);
    EXPECT_EQ(land_height_vector(land, nullptr), 0);
    EXPECT_EQ(land_map_size(), 512);
}

TEST(LandRefine, LastRowAndColumnInterpolateTowardZero)
{
    land_record *land = support::new_land();
    land_clear(land, 0, 0);
    land->heights.fill(0);
    for (int32_t x = 0; x < 512; x++)
        land->heights[x] = 200; // row 0
    for (int32_t y = 0; y < 512; y++)
        land->heights[y * 512] = 200; // column 0
    land_refine(land);
    const uint8_t *fine = land->fine_heights.data();
    auto fine_at = [&](int32_t X, int32_t Y) { return fine[(static_cast<size_t>(Y) * 4096 + X) * 2]; };
    // Row 4095 lies 7/8 of the way from row 511 (height 0) to row 0 (200).
    EXPECT_EQ(fine_at(100, 4095), 175);
    EXPECT_EQ(fine_at(100, 4088), 0);
    EXPECT_EQ(fine_at(4095, 100), 175);
    EXPECT_EQ(fine[(static_cast<size_t>(4095) * 4096 + 100) * 2 + 1], 175);
    // Shore band 106..150: 175 is above it, 150 (row 4094: 6/8) is on its edge.
    EXPECT_EQ(fine_at(100, 4094), 150);
    EXPECT_TRUE(land_shore(land, 100, 4094));
    EXPECT_FALSE(land_shore(land, 100, 4095));
    EXPECT_FALSE(land_shore(land, 100, 4088));
    EXPECT_EQ(land_shore(land, 100 + 4096, -2), land_shore(land, 100, 4094));
}

TEST(LandGradient, FlatSlopedAndNull)
{
    land_record *land = support::new_land();
    land_clear(land, 0, 0);
    vector2 out = {5, 5};
    int32_t height = -1;
    vector2 location = {64 * 10 + 63, 64 * 20};
    land_gradient(land, &out, &height, &location);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 0);
    EXPECT_EQ(height, 128);
    land->heights[20 * 512 + 11] = 100; // east neighbour of tile (10, 20)
    land->heights[21 * 512 + 10] = 140; // south neighbour
    land_gradient(land, &out, nullptr, &location);
    EXPECT_EQ(out.x, 28);
    EXPECT_EQ(out.y, -12);

    // Tile 511 reads its east neighbour at tile 0.
    vector2 corner = {511 * 64 + 5, 511 * 64 + 60};
    land->heights[511 * 512 + 511] = 100;
    land->heights[511 * 512 + 0] = 90; // east of the corner tile
    land->heights[0 * 512 + 511] = 135; // south of it
    land_gradient(land, &out, &height, &corner);
    EXPECT_EQ(height, 100);
    EXPECT_EQ(out.x, 10);
    EXPECT_EQ(out.y, -35);

    out = {7, 7};
    land_gradient(land, &out, &height, nullptr);
    land_gradient(land, nullptr, &height, &location);
    EXPECT_EQ(out.x, 7);
    EXPECT_EQ(out.y, 7);
}

} // namespace land_test
