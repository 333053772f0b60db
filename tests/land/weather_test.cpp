#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "support/land.h"
#include "land/land.h"
#include "land/time.h"
#include "land/weather.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace weather_test {

namespace {

// Lets the reference code ask for neighbours outside the map: -1 and 512 wrap to 511 and 0.
int32_t at(const std::vector<int32_t> &map, int32_t x, int32_t y)
{
    return map[(y & 511) * 512 + (x & 511)];
}

// One weather step straight from the rules, on copies of the state.
struct reference_weather {
    std::vector<int32_t> pressure;
    std::vector<uint16_t> source;
    weather_state s; // scalar fields only are used

    // Copies what a step reads, so that stepping the land's weather leaves the reference alone.
    // The lowest and highest pressures are not taken over, because cycle() finds them anew.
    explicit reference_weather(const weather_state &from)
        : pressure(from.pressure.begin(), from.pressure.end()),
          source(from.pressure_source.begin(), from.pressure_source.end())
    {
        s.source_highest = from.source_highest;
        s.pressure_average = from.pressure_average;
        s.seed = from.seed;
        s.wind_x = from.wind_x;
        s.wind_y = from.wind_y;
        s.wind_aim_x = from.wind_aim_x;
        s.wind_aim_y = from.wind_aim_y;
        s.wind_dissipation = from.wind_dissipation;
    }

    void cycle()
    {
        std::vector<int32_t> next(LAND_TILES);
        // Between 1020 and 1023 of 1024 parts of a cell survive the step, so pressure fades unless
        // the source feeds it. On a flat island with dissipation 1, a cell of 512 becomes (512 *
        // 1021 >> 10) + 512 = 510 + 512 = 1022.
        int32_t w = 1020 + s.wind_dissipation;
        int32_t low = 130047, high = -130048;
        int64_t sum = 0;
        for (int32_t y = 0; y < 512; y++)
            for (int32_t x = 0; x < 512; x++) {
                // Reads only the old map and writes to next, so no cell sees a neighbour that has
                // already been updated. The shift by 9 rounds down and covers the neighbours and
                // the average together; splitting it would change results.
                int32_t n = ((2 * (at(pressure, x - 1, y) - at(pressure, x + 1, y) - at(pressure, x, y + 1) +
                                   at(pressure, x, y - 1)) -
                              s.pressure_average) >>
                             9) +
                            ((at(pressure, x, y) * w) >> 10) + source[y * 512 + x];
                next[y * 512 + x] = n;
                sum += n;
                low = std::min(low, n);
                high = std::max(high, n);
            }
        // The sum covers 512 * 512 cells but is divided by 512 only, so this is 512 times the
        // mean. The shift by 9 in the next step takes off the rest: with all cells at 1022 the
        // value is 523264, and 1022 is then taken from each cell.
        s.pressure_average = static_cast<int32_t>(sum >> 9);
        pressure = next;

        // One draw is spent each step, and 1 in 32 of its values picks a new aim in -96..97 on
        // both axes. The number and order of draws must stay as they are, or the seed and all
        // later winds differ.
        if ((random_next(s.seed) & 31) == 0) {
            s.wind_aim_x = random_next(s.seed) % 194 - 96;
            random_next3(s.seed);
            s.wind_aim_y = random_next(s.seed) % 194 - 96;
            s.wind_dissipation = random_next(s.seed) & 3;
        }
        s.wind_x += s.wind_x < s.wind_aim_x ? 1 : s.wind_x > s.wind_aim_x ? -1 : 0;
        s.wind_y += s.wind_y < s.wind_aim_y ? 1 : s.wind_y > s.wind_aim_y ? -1 : 0;
        // A wind of zero takes the positive neighbour, which has no effect since its share is then
        // 0.
        int32_t dx = s.wind_x >= 0 ? 1 : -1, dy = s.wind_y >= 0 ? 1 : -1;
        for (int32_t y = 0; y < 512; y++)
            for (int32_t x = 0; x < 512; x++) {
                int32_t src = source[y * 512 + x];
                // The shares are in 256ths. A source is at most the highest one and the wind at
                // most 97, so ax + ay is at most 194 and the cell keeps at least 62 parts of
                // itself. The highest source must not be 0 here.
                int32_t ax = std::abs(s.wind_x) * src / s.source_highest;
                int32_t ay = std::abs(s.wind_y) * src / s.source_highest;
                int32_t v = ((256 - ax - ay) * at(pressure, x, y) + ax * at(pressure, x + dx, y) +
                             ay * at(pressure, x, y + dy)) >>
                            8;
                // The bounds are those of the diffused map, so one cell outside them damps the
                // whole map. The division truncates towards zero, unlike the shift above: -1000
                // becomes -988, where a shift would give -989.
                if (low < -130048 || high > 130047)
                    v = v * 253 / 256;
                next[y * 512 + x] = v;
            }
        pressure = next;
    }
};

void island(land_record *land, random_seed genetics)
{
    land->genetics = genetics;
    land_clear(land, 1, 30);
    land_generate(land);
    weather_init(land);
}

// A seed pair whose next draw does not pick a new wind aim.
random_seed steady_seed()
{
    // The draw returns the second word.
    for (uint16_t b = 1;; b++) {
        // The trial draw is made on a copy, so the returned seed still has that draw ahead of it.
        // It covers a single step only: a test that drifts twice has to set the seed again.
        random_seed seed = {0x1357, b};
        random_seed probe = seed;
        if ((random_next(probe) & 31) != 0)
            return seed;
    }
}

} // namespace

TEST(WeatherInit, FlatIslandHasEvenSourcesAndFourTimesHeight)
{
    land_record *land = support::new_land();
    land_clear(land, 1, 30);
    weather_init(land);
    const weather_state &w = land->weather;
    for (int32_t i = 0; i < LAND_TILES; i++) {
        ASSERT_EQ(w.pressure_source[i], 512) << i;
        ASSERT_EQ(w.pressure[i], 4 * 128) << i;
    }
    EXPECT_EQ(w.source_highest, 512);
    EXPECT_EQ(w.source_lowest, 512);
    EXPECT_EQ(w.pressure_average, 0);
}

TEST(WeatherInit, ClearedLandStartsWithTheSameWind)
{
    land_record *land = support::new_land();
    land->genetics = {5, 6};
    land_clear(land, 1, 30);
    weather_init(land);
    const weather_state &w = land->weather;
    EXPECT_EQ(w.wind_x, -96);
    EXPECT_EQ(w.wind_y, 67);
    EXPECT_EQ(w.wind_aim_x, -64);
    EXPECT_EQ(w.wind_aim_y, -96);
    EXPECT_EQ(w.wind_dissipation, 1);
    random_seed genetics = {5, 6};
    random_next3(genetics);
    EXPECT_EQ(land->genetics, genetics);
}

TEST(WeatherInit, SourceWrapsNegativeSumsAndTracksBounds)
{
    land_record *land = support::new_land();
    land_clear(land, 1, 30);
    land->heights[10 * 512 + 11] = 0; // east of (10, 10): p(x+1) = 0
    land->heights[10 * 512 + 0] = 255; // east of (511, 10), across the edge
    weather_init(land);
    const weather_state &w = land->weather;
    // source = p(x+1) - p(x-1) - p(y-1) + p(y+1) + 512 with p = 4 * height.
    EXPECT_EQ(w.pressure_source[10 * 512 + 10], 0);
    EXPECT_EQ(w.pressure_source[10 * 512 + 12], 512 + 512);
    EXPECT_EQ(w.pressure_source[10 * 512 + 511], 512 + 4 * 255 - 512);
    land->heights.fill(0);
    land->heights[20 * 512 + 20] = 255; // west of (21, 20): 0 - 1020 + 512 < 0
    weather_init(land);
    EXPECT_EQ(w.pressure_source[20 * 512 + 21], static_cast<uint16_t>(512 - 1020));
    EXPECT_EQ(w.source_highest, static_cast<uint16_t>(512 - 1020));
    EXPECT_EQ(w.pressure_source[19 * 512 + 20], 1020 + 512);
    EXPECT_EQ(w.source_lowest, 512); // compared unsigned: the wrapped value is the highest
}

TEST(WeatherCycle, MatchesPlainReferenceOverManySteps)
{
    land_record *land = support::new_land();
    island(land, {0x4242, 0x1717});
    reference_weather reference(land->weather);
#ifdef QUILLMOOR_SANITIZED
    const int steps = 8;
#else
    const int steps = 40;
#endif
    for (int step = 0; step < steps; step++) {
        SCOPED_TRACE(step);
        // Exercise every sign combination of the wind.
        if (step % 10 == 0) {
            int32_t wx = (step / 10) % 2 ? 90 : -95;
            int32_t wy = (step / 20) % 2 ? 97 : -96;
            land->weather.wind_x = land->weather.wind_aim_x = reference.s.wind_x = reference.s.wind_aim_x = wx;
            land->weather.wind_y = land->weather.wind_aim_y = reference.s.wind_y = reference.s.wind_aim_y = wy;
        }
        weather_cycle(land);
        reference.cycle();
        ASSERT_EQ(land->weather.wind_x, reference.s.wind_x);
        ASSERT_EQ(land->weather.wind_y, reference.s.wind_y);
        ASSERT_EQ(land->weather.pressure_average, reference.s.pressure_average);
        ASSERT_TRUE(std::equal(reference.pressure.begin(), reference.pressure.end(), land->weather.pressure.begin()));
    }
}

// A step split into row groups, each half's groups done in reverse order as
// workers might, leaves the same weather as the step in one piece.
TEST(WeatherCycle, RowGroupsInAnyOrderGiveTheSameStep)
{
    land_record *land = support::new_land();
    island(land, {0x3131, 0x0707});
    // Whole weather records are megabytes: kept off the stack.
    const auto start = std::make_unique<weather_state>(land->weather);
    auto whole = std::make_unique<weather_state>();
    const uint32_t groupings[] = {1, 2, 3, 7, 15, 512};
    for (uint32_t step = 0; step < 3; step++) {
        weather_cycle(land);
        *whole = land->weather;
        for (uint32_t groups : groupings) {
            SCOPED_TRACE(testing::Message() << "step " << step << ", " << groups << " groups");
            land->weather = *start;
            for (uint32_t again = 0; again <= step; again++) {
                std::vector<weather_rows_sum> sums(groups);
                for (uint32_t g = groups; g-- > 0;)
                    weather_diffuse_rows(land, static_cast<int32_t>(512 * g / groups),
                                         static_cast<int32_t>(512 * (g + 1) / groups), &sums[g]);
                weather_diffuse_finish(land, sums.data(), groups);
                weather_wind(land);
                for (uint32_t g = groups; g-- > 0;)
                    weather_drift_rows(land, static_cast<int32_t>(512 * g / groups),
                                       static_cast<int32_t>(512 * (g + 1) / groups));
            }
            ASSERT_EQ(land->weather.pressure, whole->pressure);
            ASSERT_EQ(land->weather.pressure_average, whole->pressure_average);
            ASSERT_EQ(land->weather.pressure_lowest, whole->pressure_lowest);
            ASSERT_EQ(land->weather.pressure_highest, whole->pressure_highest);
            ASSERT_EQ(land->weather.wind_x, whole->wind_x);
            ASSERT_EQ(land->weather.wind_y, whole->wind_y);
        }
        land->weather = *whole;
    }
}

// The step in chunks, diffused and drifted chunk by chunk and done in
// reverse order as workers might, leaves the same weather as the plain step,
// also when a pressure out of bounds damps the drift.
TEST(WeatherCycle, ChunksInAnyOrderGiveTheSameStep)
{
    land_record *land = support::new_land();
    struct start {
        const char *name;
        int32_t hot; // pressure of one cell, 0 to leave the island's
        int32_t wind_y; // wind and its aim, 0 to leave the island's
    };
    const start starts[] = {{"island", 0, 0},
                            {"north wind", 0, -40},
                            {"south wind", 0, 40},
                            {"out of bounds", 400000, -30},
                            {"below bounds", -400000, 30}};
    const uint32_t chunkings[] = {1, 2, 3, 15, 16, 64};
    for (const start &from : starts) {
        island(land, {0x2929, 0x0505});
        if (from.hot != 0)
            land->weather.pressure[200 * 512 + 300] = from.hot;
        if (from.wind_y != 0)
            land->weather.wind_y = land->weather.wind_aim_y = from.wind_y;
        const auto begin = std::make_unique<weather_state>(land->weather);
        auto before = std::make_unique<weather_state>();
        auto whole = std::make_unique<weather_state>();
        for (uint32_t chunks : chunkings) {
            SCOPED_TRACE(testing::Message() << from.name << ", " << chunks << " chunks");
            land->weather = *begin;
            for (uint32_t step = 0; step < 3; step++) {
                *before = land->weather;
                weather_cycle(land);
                *whole = land->weather;
                land->weather = *before;
                // The bounds cases must really take the damped drift.
                if (from.hot != 0 && step == 0) {
                    ASSERT_TRUE(whole->pressure_highest > 130047 || whole->pressure_lowest < -130048);
                }
                std::vector<weather_rows_sum> sums(chunks);
                weather_step_begin(land);
                for (uint32_t c = chunks; c-- > 0;)
                    weather_step_chunk(land, c, chunks, &sums[c]);
                weather_step_finish(land, sums.data(), chunks);
                for (uint32_t c = chunks; c-- > 0;)
                    weather_step_settle(land, c, chunks);
                ASSERT_EQ(land->weather.pressure, whole->pressure) << "step " << step;
                ASSERT_EQ(land->weather.pressure_work, whole->pressure_work) << "step " << step;
                ASSERT_EQ(land->weather.pressure_average, whole->pressure_average);
                ASSERT_EQ(land->weather.pressure_lowest, whole->pressure_lowest);
                ASSERT_EQ(land->weather.pressure_highest, whole->pressure_highest);
                ASSERT_EQ(land->weather.wind_x, whole->wind_x);
                ASSERT_EQ(land->weather.wind_y, whole->wind_y);
                ASSERT_EQ(land->weather.wind_dissipation, whole->wind_dissipation);
                ASSERT_EQ(0, std::memcmp(&land->weather.seed, &whole->seed, sizeof(whole->seed)));
            }
        }
    }
}

// High pressures and a very low last average diffuse to rows whose sums do
// not fit 32 bits: the average is still the wide sum of the diffused map.
TEST(WeatherCycle, AverageOfRowsBeyond32BitsIsExact)
{
    land_record *land = support::new_land();
    island(land, {0x5151, 0x0909});
    weather_state &w = land->weather;
    random_seed fill = {0x0badu, 0xcafeu};
    for (int32_t &p : w.pressure)
        p = (1 << 21) - 1 - (random_next(fill) & 4095);
    w.pressure_average = -INT32_MAX;
    weather_cycle(land);
    int64_t sum = 0;
    int64_t widest_row = 0;
    int32_t lowest = 130047, highest = -130048;
    for (int32_t y = 0; y < 512; y++) {
        int64_t row = 0;
        for (int32_t x = 0; x < 512; x++) {
            const int32_t n = w.pressure_work[y * 512 + x];
            row += n;
            lowest = std::min(lowest, n);
            highest = std::max(highest, n);
        }
        sum += row;
        widest_row = std::max(widest_row, std::abs(row));
    }
    ASSERT_GT(widest_row, int64_t{INT32_MAX});
    EXPECT_EQ(w.pressure_average, static_cast<int32_t>(sum >> 9));
    EXPECT_EQ(w.pressure_lowest, lowest);
    EXPECT_EQ(w.pressure_highest, highest);
}

TEST(WeatherDrift, StillWindLeavesPressureAlone)
{
    land_record *land = support::new_land();
    island(land, {3, 4});
    weather_state &w = land->weather;
    for (int32_t i = 0; i < LAND_TILES; i++)
        w.pressure[i] = (i * 37) % 5000 - 1000;
    w.wind_x = w.wind_y = w.wind_aim_x = w.wind_aim_y = 0;
    w.seed = steady_seed();
    w.pressure_lowest = -1000;
    w.pressure_highest = 4000;
    auto before = w.pressure;
    weather_drift(land);
    EXPECT_EQ(w.wind_x, 0);
    EXPECT_EQ(w.wind_y, 0);
    EXPECT_TRUE(w.pressure == before);
}

TEST(WeatherDrift, WindSignChoosesTheNeighbour)
{
    land_record *land = support::new_land();
    struct drift_case {
        int32_t wind_x, wind_y;
        int32_t from_x, from_y; // the neighbour each cell draws from
    };
    const drift_case cases[] = {{-3, 0, -1, 0}, {3, 0, 1, 0}, {0, -3, 0, -1}, {0, 3, 0, 1}};
    for (const drift_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.wind_x << "," << c.wind_y);
        land_clear(land, 1, 30);
        weather_init(land); // flat: every source equals the highest, so the share is |wind|
        weather_state &w = land->weather;
        w.pressure.fill(0);
        w.pressure[100 * 512 + 0] = 25600; // a spike at (0, 100), next to the wrap
        w.wind_x = w.wind_aim_x = c.wind_x;
        w.wind_y = w.wind_aim_y = c.wind_y;
        w.seed = steady_seed();
        weather_drift(land);
        // The cell whose chosen neighbour is the spike takes 3/256 of it.
        EXPECT_EQ(weather_pressure(land, 0 - c.from_x, 100 - c.from_y), 300);
        EXPECT_EQ(weather_pressure(land, 0 + c.from_x, 100 + c.from_y), 0);
        EXPECT_EQ(weather_pressure(land, 0, 100), (256 - 3) * 25600 >> 8);
    }
}

// The wind's share of each cell is an exact integer division by the highest
// source, whatever that is; every wind sign, full strength, edges included.
TEST(WeatherDrift, SharesDivideExactlyForAnyHighestSource)
{
    land_record *land = support::new_land();
    const uint16_t highest_cases[] = {1, 2, 3, 255, 256, 257, 4099, 32768, 65521, 65535};
    const int32_t winds[][2] = {{97, 97}, {-96, 97}, {97, -96}, {-96, -96}};
    for (uint16_t highest : highest_cases) {
        for (const auto &wind : winds) {
            SCOPED_TRACE(testing::Message() << "highest " << highest << " wind " << wind[0] << "," << wind[1]);
            land_clear(land, 1, 30);
            weather_state &w = land->weather;
            random_seed fill = {highest, 0x77};
            for (int32_t i = 0; i < LAND_TILES; i++) {
                w.pressure_source[i] = static_cast<uint16_t>(random_next(fill) % (uint32_t{highest} + 1));
                w.pressure[i] = static_cast<int32_t>(random_next(fill) % 200001) - 100000;
            }
            w.source_highest = highest;
            w.wind_x = w.wind_aim_x = wind[0];
            w.wind_y = w.wind_aim_y = wind[1];
            w.seed = steady_seed();
            w.pressure_lowest = -100000;
            w.pressure_highest = 100000;
            const std::vector<int32_t> before(w.pressure.begin(), w.pressure.end());
            weather_drift(land);
            const int32_t dx = wind[0] >= 0 ? 1 : -1, dy = wind[1] >= 0 ? 1 : -1;
            for (int32_t y = 0; y < 512; y++)
                for (int32_t x = 0; x < 512; x++) {
                    const int32_t src = w.pressure_source[y * 512 + x];
                    const int32_t ax = std::abs(wind[0]) * src / highest;
                    const int32_t ay = std::abs(wind[1]) * src / highest;
                    const int32_t v = ((256 - ax - ay) * at(before, x, y) + ax * at(before, x + dx, y) +
                                       ay * at(before, x, y + dy)) >>
                                      8;
                    ASSERT_EQ(weather_pressure(land, x, y), v) << x << "," << y;
                }
            ASSERT_EQ(w.pressure_work, w.pressure);
        }
    }
}

TEST(WeatherDrift, DampsByTruncatingTowardZero)
{
    land_record *land = support::new_land();
    land_clear(land, 1, 30);
    weather_init(land);
    weather_state &w = land->weather;
    w.wind_x = w.wind_y = w.wind_aim_x = w.wind_aim_y = 0;
    w.seed = steady_seed();
    w.pressure.fill(-1000);
    w.pressure[5] = 1000;
    w.pressure[6] = 200000;
    w.pressure_lowest = -1000;
    w.pressure_highest = 200000;
    weather_drift(land);
    EXPECT_EQ(weather_pressure(land, 0, 0), -988); // -988.28
    EXPECT_EQ(weather_pressure(land, 5, 0), 988);
    EXPECT_EQ(weather_pressure(land, 6, 0), 197656); // 197656.25
    // Within bounds nothing is damped.
    w.pressure_lowest = -130048;
    w.pressure_highest = 130047;
    w.seed = steady_seed();
    weather_drift(land);
    EXPECT_EQ(weather_pressure(land, 0, 0), -988);
}

TEST(WeatherDrift, ClearedLandWithoutSetUpDoesNotDivideByZero)
{
    land_record *land = support::new_land();
    // The highest source is 0 here: the drift has nothing to move and must
    // neither fault nor change the (zero) pressure.
    land_clear(land, 1, 30);
    weather_state &w = land->weather;
    ASSERT_EQ(w.source_highest, 0);
    w.wind_x = 50;
    w.wind_y = -50;
    w.wind_aim_x = 60;
    w.wind_aim_y = -60;
    for (int i = 0; i < 3; i++) {
        int32_t wind_x = w.wind_x, wind_y = w.wind_y;
        weather_cycle(land);
        // The wind still turns, one step at a time.
        EXPECT_EQ(std::abs(w.wind_x - wind_x), 1);
        EXPECT_EQ(std::abs(w.wind_y - wind_y), 1);
    }
    for (int32_t value : w.pressure)
        ASSERT_EQ(value, 0);
}

TEST(WeatherClass, ThresholdsByDayNightDawnAndDusk)
{
    land_record *land = support::new_land();
    struct class_case {
        int32_t pressure;
        uint16_t time;
        int32_t kind;
    };
    const class_case cases[] = {
        {2048, 720, WEATHER_CLEAR_DAY},    {2049, 720, WEATHER_CLOUDY_DAY},   {6144, 720, WEATHER_CLOUDY_DAY},
        {6145, 720, WEATHER_RAINY_DAY},    {-5000, 720, WEATHER_CLEAR_DAY},   {2048, 100, WEATHER_CLEAR_NIGHT},
        {2049, 100, WEATHER_CLOUDY_NIGHT}, {6145, 1184, WEATHER_RAINY_NIGHT}, {6145, 351, WEATHER_RAINY_NIGHT},
        {6145, 352, WEATHER_DAWN_DUSK},    {-1, 383, WEATHER_DAWN_DUSK},      {0, 384, WEATHER_CLEAR_DAY},
        {6145, 1151, WEATHER_RAINY_DAY},   {6145, 1152, WEATHER_DAWN_DUSK},   {0, 1183, WEATHER_DAWN_DUSK},
        {-1, 720, WEATHER_UNREADABLE},     {-1, 0, WEATHER_UNREADABLE},
    };
    land_clear(land, 1, 30);
    for (const class_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "pressure " << c.pressure << " minute " << c.time);
        EXPECT_EQ(weather_class_of(c.pressure, c.time), c.kind);
        land->weather.pressure[7 * 512 + 9] = c.pressure;
        land_set_time(land, c.time);
        // Any location within tile (9, 7), and the same tile one wrap away.
        EXPECT_EQ(weather_class(land, 9 * 64 + 63, 7 * 64), c.kind);
        EXPECT_EQ(weather_class(land, 9 * 64 + 512 * 64, 7 * 64 + 1), c.kind);
    }
}

TEST(WeatherClass, ClearedLandIsClearUntilSetUp)
{
    land_record *land = support::new_land();
    land_clear(land, 1, 30);
    for (uint16_t time : {uint16_t{0}, uint16_t{500}, uint16_t{1300}}) {
        land_set_time(land, time);
        int32_t expected = time_is_day(time) ? WEATHER_CLEAR_DAY : WEATHER_CLEAR_NIGHT;
        EXPECT_EQ(weather_class(land, 1000, 2000), expected);
        EXPECT_EQ(weather_class(land, 32767, 0), expected);
    }
}

TEST(WeatherGradient, BackwardDifferencesThatWrap)
{
    land_record *land = support::new_land();
    land_clear(land, 1, 30);
    weather_state &w = land->weather;
    w.pressure[0] = 100; // (0, 0)
    w.pressure[511] = 30; // (511, 0)
    w.pressure[511 * 512] = -20; // (0, 511)
    vector2 tile = {512, -512};
    vector2 out = {1, 1};
    weather_gradient(land, &tile, &out);
    EXPECT_EQ(out.x, 70);
    EXPECT_EQ(out.y, 120);
    out = {1, 1};
    weather_gradient(land, nullptr, &out);
    weather_gradient(land, &tile, nullptr);
    EXPECT_EQ(out.x, 1);
    EXPECT_EQ(out.y, 1);
}

} // namespace weather_test
