#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "support/land.h"
#include "entity/being.h"
#include "entity/universal.h"
#include "land/land.h"
#include "land/time.h"
#include "land/weather.h"
#include "toolkit/math.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace sight_test {

namespace {

constexpr int32_t WORLD = 32768;

// The sight test as first written: the target's own place, then each wrapped
// place the facing allows, every one through the full direct test.
bool every_image(land_record *land, const being *local, const vector2 *target)
{
    if (being_line_of_sight_direct(land, local, target))
        return true;
    constexpr int32_t offsets[8][2] = {{WORLD, 0},  {WORLD, WORLD},   {0, WORLD},  {-WORLD, WORLD},
                                       {-WORLD, 0}, {-WORLD, -WORLD}, {0, -WORLD}, {WORLD, -WORLD}};
    const int32_t octant = local->delta.direction_facing >> 5;
    for (int32_t image = 0; image < 8; image++) {
        const int32_t apart = (octant - image) & 7;
        if (apart > 2 && apart < 6)
            continue;
        const vector2 shifted{target->x + offsets[image][0], target->y + offsets[image][1]};
        if (being_line_of_sight_direct(land, local, &shifted))
            return true;
    }
    return false;
}

} // namespace

// The quick answer for a target out of range of all its places must be the
// answer of the full test, on a real island by day and night, for viewers
// near the edges (where the wrapped places matter) and in the middle, with
// targets near, at the edge of sight and far.
TEST(SightRange, QuickAnswerMatchesTheFullTest)
{
    land_record *land = support::new_land();
    land->genetics = {0x2468, 0x1357};
    land_clear(land, 1, 30);
    land_generate(land);
    land_tide(land);
    weather_init(land);
    auto viewer = std::make_unique<being>();
    std::memset(static_cast<void *>(viewer.get()), 0, sizeof(being));
    random_seed draw = {0x0F0F, 0x7531};
    const auto next = [&draw](uint32_t below) { return static_cast<uint32_t>(random_next(draw)) % below; };
    uint32_t seen = 0;
    uint32_t unseen = 0;
    for (uint16_t time : {uint16_t{720}, uint16_t{60}}) {
        land_set_time(land, time);
        for (uint32_t round = 0; round < 4000; round++) {
            viewer->constant.genetics = {next(65536) << 16 | next(65536), next(65536) << 16 | next(65536),
                                         next(65536) << 16 | next(65536), next(65536) << 16 | next(65536)};
            const bool edge = round % 2 == 0;
            const uint32_t x = edge ? (next(2) ? next(1500) : 32767 - next(1500)) : next(32768);
            const uint32_t y = edge ? (next(2) ? next(1500) : 32767 - next(1500)) : next(32768);
            viewer->delta.location = {static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
            viewer->delta.direction_facing = static_cast<uint8_t>(next(256));
            const int32_t reach = round % 3 == 0 ? 2100 : (round % 3 == 1 ? 600 : 20000);
            vector2 target{static_cast<int32_t>((x + next(2 * reach) - reach) & 32767),
                           static_cast<int32_t>((y + next(2 * reach) - reach) & 32767)};
            const bool expected = every_image(land, viewer.get(), &target);
            ASSERT_EQ(being_line_of_sight(land, viewer.get(), &target), expected)
                << "viewer " << x << "," << y << " facing " << int(viewer->delta.direction_facing) << " target "
                << target.x << "," << target.y << " at " << time;
            (expected ? seen : unseen)++;
        }
    }
    // Both answers must have come up often enough to mean something.
    EXPECT_GT(seen, 200u);
    EXPECT_GT(unseen, 200u);
}

} // namespace sight_test
