#include "gui/map.h"

#include <array>
#include <cstdio>

#include "entity/being.h"
#include "entity/universal.h"
#include "gui/context.h"
#include "gui/lanes.h"
#include "gui/map_lanes.h"
#include "land/land.h"
#include "land/time.h"
#include "land/weather.h"
#include "toolkit/pool.h"
#include "universe/sim.h"

namespace {

constexpr int32_t MAP_MASK = DRAW_MAP_SIZE - 1;
// The shore band is 106 to 150 with both ends, 45 heights, and has to match MAP_RAMP_SIZE.
constexpr int32_t RAMP_LOW = 106;
constexpr int32_t RAMP_SAND = 128;
constexpr int32_t RAMP_HIGH = 150;
constexpr int32_t TERRITORY_SIDE = 16;
constexpr int32_t TERRITORY_PIXELS = 32;

// One point of a speech mark: along * L + fixed on each axis (L = its length).
struct speech_point {
    int32_t along_x; // multiplier of L
    int32_t fixed_x; // pixels
    int32_t along_y;
    int32_t fixed_y;
};

constexpr std::array<std::array<speech_point, 2>, 8> speech_marks = {{
    {{{1, 0, 0, -2}, {1, 0, 0, 2}}},
    {{{1, 0, 0, 2}, {0, 2, 1, 0}}},
    {{{0, 2, 1, 0}, {0, -2, 1, 0}}},
    {{{0, -2, 1, 0}, {-1, 0, 0, 2}}},
    {{{-1, 0, 0, 2}, {-1, 0, 0, -2}}},
    {{{-1, 0, 0, -2}, {0, -2, -1, 0}}},
    {{{0, -2, -1, 0}, {0, 2, -1, 0}}},
    {{{0, 2, -1, 0}, {1, 0, 0, -2}}},
}};

// Masking wraps marks round the map's edges, so x = -1 lands in the last column; this needs a side
// that is a power of two.
void map_point(int32_t x, int32_t y, uint8_t colour, void *context)
{
    uint8_t *pixels = static_cast<uint8_t *>(context);
    pixels[(y & MAP_MASK) * DRAW_MAP_SIZE + (x & MAP_MASK)] = colour;
}

void map_territory(const draw_area *area, const being *watched)
{
    draw_target dotted = draw_target_of(area, DRAW_KIND_MAP, DRAW_WHITE);
    line_walker walker = {draw_plot_dotted, &dotted};
    for (int32_t at = TERRITORY_PIXELS - 1; at < DRAW_MAP_SIZE; at += TERRITORY_PIXELS) {
        line_walk(at, 0, 0, DRAW_MAP_SIZE, &walker);
        line_walk(0, at, DRAW_MAP_SIZE, 0, &walker);
    }
    draw_target solid = draw_target_of(area, DRAW_KIND_MAP, DRAW_WHITE);
    line_walker text = {draw_plot_solid, &solid};
    for (int32_t row = 0; row < TERRITORY_SIDE; row++) {
        for (int32_t column = 0; column < TERRITORY_SIDE; column++) {
            const uint16_t familiarity = watched->events.territory[column + TERRITORY_SIDE * row].familiarity;
            if (familiarity == 0)
                continue;
            char number[8];
            std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(familiarity));
            draw_text_within(number, 2 + TERRITORY_PIXELS * column, 5 + TERRITORY_PIXELS * row, &text, DRAW_MAP_SIZE,
                             DRAW_MAP_SIZE);
        }
    }
}

void map_deaths(uint8_t *pixels, const Simulation *group)
{
    const sim_recent_deaths &deaths = group->recent_deaths;
    // The clamp keeps the loop inside the location array if the count goes beyond its size.
    const uint32_t count = deaths.count < SIM_RECENT_DEATHS ? deaths.count : SIM_RECENT_DEATHS;
    for (uint32_t i = 0; i < count; i++) {
        const int32_t x = deaths.location[i][0] >> 6;
        const int32_t y = deaths.location[i][1] >> 6;
        // Each death is a white plus sign, five pixels across and five down, centred on its tile.
        for (int32_t d = -2; d <= 2; d++) {
            map_point(x + d, y, DRAW_WHITE, pixels);
            map_point(x, y + d, DRAW_WHITE, pixels);
        }
    }
}

// count heights through the table, the plain way.
void map_shade(const uint8_t *heights, uint8_t *pixels, int32_t count, const uint8_t *shown)
{
    // Eight pixels a turn, so the loop's own count is paid once for eight lookups.
    for (int32_t i = 0; i < count; i += 8) {
        const uint8_t *in = heights + i;
        uint8_t *out = pixels + i;
        out[0] = shown[in[0]];
        out[1] = shown[in[1]];
        out[2] = shown[in[2]];
        out[3] = shown[in[3]];
        out[4] = shown[in[4]];
        out[5] = shown[in[5]];
        out[6] = shown[in[6]];
        out[7] = shown[in[7]];
    }
}

// The map is shaded and its weather drawn in bands of rows on the pool.
constexpr uint32_t MAP_BANDS = 16;
static_assert(LAND_TILES == DRAW_MAP_SIZE * DRAW_MAP_SIZE);
// Rows left over by an uneven split would never be shaded, and map_shade, which writes eight
// pixels a turn, would run past a band whose size is not a multiple of eight.
static_assert(DRAW_MAP_SIZE % MAP_BANDS == 0 && (DRAW_MAP_SIZE / MAP_BANDS) * DRAW_MAP_SIZE % 8 == 0);

// Shared by all bands and only read by them. It lives on the caller's stack, so it has to outlast
// every part.
struct map_shade_job {
    const uint8_t *heights;
    uint8_t *pixels;
    const uint8_t *shown;
    bool lanes;
};

void map_shade_part(void *context, uint32_t part, uint32_t parts)
{
    const auto *job = static_cast<const map_shade_job *>(context);
    const int32_t rows = DRAW_MAP_SIZE / static_cast<int32_t>(parts);
    const int32_t at = static_cast<int32_t>(part) * rows * DRAW_MAP_SIZE;
    const int32_t count = rows * DRAW_MAP_SIZE;
    // The lane pass takes the table from height 106 on and leaves heights outside its 48 entries
    // alone. The plain loop looks up every height, and gets the same result because the table maps
    // those to themselves.
    if (job->lanes)
        map_shade_lanes(job->heights + at, job->pixels + at, static_cast<size_t>(count), RAMP_LOW,
                        job->shown + RAMP_LOW);
    else
        map_shade(job->heights + at, job->pixels + at, count, job->shown);
}

struct map_weather_job {
    const int32_t *pressure;
    uint8_t *pixels;
    bool lanes;
};

// Cloud on the odd-odd tiles, rain on the even-even ones; the rest never change.
void map_weather_part(void *context, uint32_t part, uint32_t parts)
{
    const auto *job = static_cast<const map_weather_job *>(context);
    const int32_t rows = DRAW_MAP_SIZE / static_cast<int32_t>(parts);
    for (int32_t y = static_cast<int32_t>(part) * rows; y < static_cast<int32_t>(part + 1) * rows; y++) {
        // The row's parity picks both the first column and the limit: (3, 5) is tested for cloud,
        // (2, 4) for rain, and (3, 4) not at all. A pressure equal to the limit draws nothing.
        const int32_t first = y & 1;
        const int32_t limit = first != 0 ? WEATHER_CLOUD : WEATHER_RAIN;
        const int32_t *row = job->pressure + y * DRAW_MAP_SIZE;
        uint8_t *out = job->pixels + y * DRAW_MAP_SIZE;
        if (job->lanes) {
            map_weather_lanes(row, out, DRAW_MAP_SIZE, first != 0, limit, DRAW_WHITE);
            continue;
        }
        for (int32_t x = first; x < DRAW_MAP_SIZE; x += 2) {
            if (row[x] > limit)
                out[x] = DRAW_WHITE;
        }
    }
}

} // namespace

// Two straight slopes meet at the tide level: 106 up to 128 below it, 128 up to 150 above it. At
// tide 118, e is 12, so height 112 (i = 6) gives (128 * 6 + 106 * 6) / 12 = 117, and height 134 (i
// = 28) gives (150 * 16 + 128 * 16) / 32 = 139.
void draw_tide_ramp(int32_t tide, uint8_t ramp[MAP_RAMP_SIZE])
{
    const int32_t e = tide - RAMP_LOW;
    const int32_t top = MAP_RAMP_SIZE - 1;
    for (int32_t i = 0; i < MAP_RAMP_SIZE; i++) {
        int32_t value;
        // Neither division can be by zero: e is tested here, and the other branch has i > e with i
        // at most top, so top - e is at least 1.
        if (i <= e)
            value = e > 0 ? (RAMP_SAND * i + RAMP_LOW * (e - i)) / e : RAMP_SAND;
        else
            value = (RAMP_HIGH * (i - e) + RAMP_SAND * (top - i)) / (top - e);
        ramp[i] = static_cast<uint8_t>(value);
    }
}

uint8_t draw_being_colour(const land_record *land, const being *watched, const being *local)
{
    if (watched == nullptr)
        return DRAW_DARK_RED;
    const vector2 target = {being_location_x(local), being_location_y(local)};
    return being_line_of_sight(land, watched, &target) ? DRAW_RED : DRAW_DARK_RED;
}

void draw_being_marks(const being *local, int32_t x, int32_t y, uint8_t colour, bool outline, int32_t base,
                      uint32_t clock, draw_point point, void *context)
{
    // Coordinates are passed on unwrapped, even beyond the edges, so point must wrap them.
    for (int32_t dy = -1; dy <= 1; dy++)
        for (int32_t dx = -1; dx <= 1; dx++)
            point(x + dx, y + dy, colour, context);
    // Twelve points two steps out, with the corners left open.
    if (outline) {
        for (int32_t d = -1; d <= 1; d++) {
            point(x + d, y - 2, colour, context);
            point(x + d, y + 2, colour, context);
            point(x - 2, y + d, colour, context);
            point(x + 2, y + d, colour, context);
        }
    }
    if (being_speaking(local) == 0)
        return;
    const int32_t facing = being_facing(local);
    // Rounds the facing to the nearest of eight directions, each 32 units wide: 15 gives 0, 16
    // gives 1, and 240 gives 8, which the mask turns back to 0.
    const int32_t c = (((facing >> 2) + 4) >> 3) & 7;
    // The mark moves outwards one pixel every 16 clock steps and starts over after four. With
    // direction 0, base 3 and clock 40 the length is 5, so the points are (x + 5, y - 2) and (x +
    // 5, y + 2).
    const int32_t length = base + static_cast<int32_t>((clock >> 4) & 3);
    for (const speech_point &p : speech_marks[static_cast<size_t>(c)])
        point(x + p.along_x * length + p.fixed_x, y + p.along_y * length + p.fixed_y, DRAW_WHITE, context);
}

void draw_map(gui_context *context)
{
    uint8_t *pixels = draw_view_pixels(&context->area, DRAW_KIND_MAP);
    if (pixels == nullptr)
        return;
    Simulation *group = context->world;
    // One pass through a table: every height shows as itself but for the shore band.
    uint8_t shown[256];
    for (int32_t h = 0; h < 256; h++)
        shown[h] = static_cast<uint8_t>(h);
    if (context->switches.tides == 0)
        draw_tide_ramp(land_tide_level(&group->land), shown + RAMP_LOW);
    static_assert(RAMP_LOW + MAP_LANES_RAMP <= 256);
    map_shade_job shade{group->land.heights.data(), pixels, shown, draw_lanes_on(context)};
    pool_run(group->workers, map_shade_part, &shade, MAP_BANDS);
    const being *watched = group->selected;
    if (context->switches.territory != 0 && watched != nullptr)
        map_territory(&context->area, watched);
    map_deaths(pixels, group);
    for (uint32_t i = 0; i < group->being_count; i++) {
        const being *local = &group->beings[i];
        const int32_t x = being_location_x(local) >> 6;
        const int32_t y = being_location_y(local) >> 6;
        const bool is_watched = local == watched;
        draw_being_marks(local, x, y, draw_being_colour(&group->land, watched, local), is_watched, is_watched ? 4 : 3,
                         group->real_time, map_point, pixels);
        if (is_watched && context->switches.follow != 0) {
            context->view.centre_x = x;
            context->view.centre_y = y;
        }
    }
}

void draw_map_weather(gui_context *context)
{
    uint8_t *pixels = draw_view_pixels(&context->area, DRAW_KIND_MAP);
    if (pixels == nullptr)
        return;
    Simulation *group = context->world;
    map_weather_job weather{group->land.weather.pressure.data(), pixels, draw_lanes_on(context)};
    pool_run(group->workers, map_weather_part, &weather, MAP_BANDS);
}
