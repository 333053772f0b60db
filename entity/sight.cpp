// Line of sight over the land: a sight line from 3 above the viewer's tile to
// 3 above the target's, blocked by higher ground, and a sight budget that the
// weather along the way uses up.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "entity/being.h"
#include "entity/pregnancy.h"
#include "entity/universal.h"
#include "land/land.h"
#include "land/time.h"
#include "land/weather.h"

namespace {

constexpr int64_t SIGHT_RANGE_SQUARED = 4000000; // 2000 location units
constexpr int32_t SIGHT_BUDGET_LIMIT = 2000;
constexpr int32_t WORLD = 32768;

struct sight_walk {
    const land_record *land;
    int32_t budget;
    int32_t step_gene;
    int32_t base;
    vector2 slope;
    int32_t water;
};

// Budget used by one step through weather of the given class; each term is
// shifted on its own so the sums round the same way everywhere.
int32_t step_cost(int32_t weather, bool diagonal, int32_t g)
{
    const auto term = [](int32_t value) { return value >> 11; };
    const int32_t rain_night = diagonal ? term(g * 17376 + 209960) : term(g * 12288 + 148480);
    const int32_t cloud_night = diagonal ? term(g * 11584 + 134664) : term(g * 8192 + 95232);
    const int32_t clear_night = diagonal ? term((g + 13) * 7240) : term((g + 13) * 5120);
    switch (weather) {
    case WEATHER_CLEAR_DAY:
    case WEATHER_CLOUDY_DAY: return diagonal ? term((g + 16) * 1448) : term((g + 16) * 1024);
    case WEATHER_RAINY_DAY:
    case WEATHER_DAWN_DUSK: return diagonal ? term(g * 2896 + 36200) : term(g * 2048 + 25600);
    case WEATHER_RAINY_NIGHT: return rain_night;
    case WEATHER_CLOUDY_NIGHT: return rain_night + cloud_night;
    case WEATHER_CLEAR_NIGHT: return rain_night + cloud_night + clear_night;
    default: return 0;
    }
}

uint8_t sight_step(int32_t x, int32_t y, int32_t step_x, int32_t step_y, void *context)
{
    auto *walk = static_cast<sight_walk *>(context);
    if (step_x == 0 && step_y == 0) {
        return 0; // the viewer's own tile
    }
    const int32_t weather = weather_class(walk->land, x * 64, y * 64);
    if (weather == WEATHER_UNREADABLE) {
        return 1;
    }
    // The walker reports the signs of the line, so any slanted line steps diagonally.
    const bool diagonal = (step_x != 0 ? 1 : 0) + (step_y != 0 ? 1 : 0) == 2;
    walk->budget += step_cost(weather, diagonal, walk->step_gene);
    if (walk->budget > SIGHT_BUDGET_LIMIT) {
        return 1;
    }
    const int32_t line = walk->base + ((walk->slope.x * x + walk->slope.y * y) >> 9);
    int32_t ground = land_height(walk->land, x, y);
    if (ground < walk->water) {
        ground = walk->water;
    }
    return line < ground ? 1 : 0;
}

// Which facing octants look toward each of the eight wrapped images.
struct wrapped_image {
    int32_t dx;
    int32_t dy;
};
constexpr wrapped_image IMAGES[8] = {
    {WORLD, 0},  {WORLD, WORLD},   {0, WORLD},  {-WORLD, WORLD},
    {-WORLD, 0}, {-WORLD, -WORLD}, {0, -WORLD}, {WORLD, -WORLD},
};

} // namespace

bool being_line_of_sight_direct(const land_record *land, const being *local, const vector2 *target)
{
    vector2 location;
    being_location(local, &location);
    vector2 delta{target->x - location.x, target->y - location.y};
    const int64_t distance = static_cast<int64_t>(delta.x) * delta.x + static_cast<int64_t>(delta.y) * delta.y;
    if (distance > SIGHT_RANGE_SQUARED) {
        return false;
    }
    if (delta.x == 0 && delta.y == 0) {
        return true;
    }
    vector2 facing;
    vector_direction(&facing, local->delta.direction_facing, 512);
    if (vector_dot(&facing, &delta, 1, 64) < 0) {
        return false; // behind the viewer
    }
    const vector2 start{location.x >> 6, location.y >> 6};
    const vector2 end{target->x >> 6, target->y >> 6};
    delta.x >>= 6;
    delta.y >>= 6;
    if (delta.x == 0 && delta.y == 0) {
        return true;
    }
    const int32_t water = land_tide_level(land);
    int32_t from = land_height(land, start.x, start.y);
    int32_t to = land_height(land, end.x, end.y);
    from = from > water ? from : water;
    to = to > water ? to : water;
    int32_t length = delta.x * delta.x + delta.y * delta.y;
    length = length > 1 ? length : 1;

    sight_walk walk{};
    walk.land = land;
    walk.budget = universal_sight_budget_gene(local) * 100;
    walk.step_gene = universal_sight_step_gene(local);
    walk.slope.x = delta.x * ((to - from) << 9) / length;
    walk.slope.y = delta.y * ((to - from) << 9) / length;
    walk.base = from + 3 - (start.x * walk.slope.x + start.y * walk.slope.y) / 512;
    walk.water = water;
    const line_walker walker{sight_step, &walk};
    return !line_walk(start.x, start.y, delta.x, delta.y, &walker);
}

namespace {

// Squared distance to the nearest of the target's nine wrapped places.
int64_t nearest_image_distance(const vector2 &location, const vector2 &target)
{
    const auto nearest = [](int64_t d) {
        const int64_t a = d < 0 ? -d : d;
        const int64_t b = a > WORLD ? a - WORLD : WORLD - a;
        return a < b ? a : b;
    };
    const int64_t dx = nearest(static_cast<int64_t>(target.x) - location.x);
    const int64_t dy = nearest(static_cast<int64_t>(target.y) - location.y);
    return dx * dx + dy * dy;
}

} // namespace

uint32_t being_sight_reach_list(std::span<const being> living, uint32_t index, uint32_t today, uint16_t *out)
{
    // The carrying of a newborn (the pregnancy pass) is the one move the cycle makes.
    const auto may_move = [today](const being &b) { return today - b.constant.date_of_birth < NEWBORN_DAYS; };
    if (may_move(living[index])) {
        return SIGHT_REACH_EVERY;
    }
    vector2 location;
    being_location(&living[index], &location);
    uint32_t found = 0;
    for (uint32_t i = 0; i < living.size(); i++) {
        vector2 target;
        being_location(&living[i], &target);
        if (i != index && (may_move(living[i]) || nearest_image_distance(location, target) <= SIGHT_RANGE_SQUARED)) {
            out[found++] = static_cast<uint16_t>(i);
        }
    }
    return found;
}

void being_sight_reach_lists(std::span<const being> living, uint32_t first, uint32_t end, uint32_t today,
                             uint16_t *slots, size_t stride, uint16_t *sizes)
{
    // The places gathered once, side by side: every list read them all from
    // the far-apart records.
    std::array<int32_t, BEING_MAX> xs;
    std::array<int32_t, BEING_MAX> ys;
    std::array<uint8_t, BEING_MAX> moving;
    const auto count = static_cast<uint32_t>(living.size());
    bool inside = count <= BEING_MAX;
    for (uint32_t j = 0; inside && j < count; j++) {
        xs[j] = being_location_x(&living[j]);
        ys[j] = being_location_y(&living[j]);
        moving[j] = today - living[j].constant.date_of_birth < NEWBORN_DAYS ? 1 : 0;
        inside = xs[j] < WORLD && ys[j] < WORLD;
    }
    if (!inside) {
        for (uint32_t i = first; i < end; i++)
            sizes[i] = static_cast<uint16_t>(being_sight_reach_list(living, i, today, slots + i * stride));
        return;
    }
    std::array<uint8_t, BEING_MAX> listed;
    for (uint32_t i = first; i < end; i++) {
        if (moving[i] != 0) {
            sizes[i] = SIGHT_REACH_EVERY;
            continue;
        }
        // Within the world a nearest distance along an axis is at most half
        // of it, so the sum of squares fits 32 bits and the tests run side by side.
        const int32_t x = xs[i];
        const int32_t y = ys[i];
        for (uint32_t j = 0; j < count; j++) {
            const int32_t ax = std::abs(xs[j] - x);
            const int32_t ay = std::abs(ys[j] - y);
            const int32_t nx = std::min(ax, WORLD - ax);
            const int32_t ny = std::min(ay, WORLD - ay);
            listed[j] = static_cast<uint8_t>(moving[j] | (nx * nx + ny * ny <= SIGHT_RANGE_SQUARED ? 1 : 0));
        }
        listed[i] = 0;
        // Every slot is written and only the listed ones kept: the test is
        // too random to branch on. The list has room, as found <= j.
        uint16_t *out = slots + i * stride;
        uint32_t found = 0;
        for (uint32_t j = 0; j < count; j++) {
            out[found] = static_cast<uint16_t>(j);
            found += listed[j];
        }
        sizes[i] = static_cast<uint16_t>(found);
    }
}

bool being_line_of_sight(const land_record *land, const being *local, const vector2 *target)
{
    // Nearly every target is out of range of even its nearest place; then
    // every place tried below would fail its range test too.
    vector2 location;
    being_location(local, &location);
    if (nearest_image_distance(location, *target) > SIGHT_RANGE_SQUARED) {
        return false;
    }
    if (being_line_of_sight_direct(land, local, target)) {
        return true;
    }
    const int32_t octant = local->delta.direction_facing >> 5;
    for (int32_t image = 0; image < 8; image++) {
        // Image k faces octant k; it is tried within two octants either side.
        const int32_t apart = (octant - image) & 7;
        if (apart > 2 && apart < 6) {
            continue;
        }
        const vector2 shifted{target->x + IMAGES[image].dx, target->y + IMAGES[image].dy};
        if (being_line_of_sight_direct(land, local, &shifted)) {
            return true;
        }
    }
    return false;
}
