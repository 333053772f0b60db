#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <vector>

#include "gui/lanes.h"
#include "gui/map.h"
#include "gui/map_lanes.h"
#include "gui_world.h"
#include "land/weather.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace map_test {

using namespace gui_world;

namespace {

// A paused world on flat dry land with one being, the watched one, standing still.
gui_context *lone_world(int32_t x, int32_t y)
{
    gui_context *ui = start();
    Simulation *group = ui->world;
    shared_menu(ui, MENU_PAUSE);
    flat_land(ui, 200);
    group->being_count = 1;
    being *local = &group->beings[0];
    group->selected = local;
    being_set_state(local, BEING_STATE_AWAKE);
    place(local, x, y);
    group->land.weather.pressure.fill(0);
    return ui;
}

} // namespace

TEST(MapRamp, TideLevelShowsAsSand)
{
    struct row {
        int32_t tide;
        int32_t height;
        uint8_t shown;
    };
    // Heights 106 and 150 keep their colour and the tide's own height shows as 128, with straight
    // lines between, so tide 128 changes nothing. The last row is on the lower side: (128 + 3286)
    // / 32 is 106.69, cut to 106.
    const row cases[] = {
        {128, 106, 106},
        {128, 128, 128},
        {128, 150, 150},
        {128, 117, 117},
        {118, 106, 106},
        {118, 118, 128},
        {118, 150, 150},
        // (150 (33 - 12) + 128 (44 - 33)) / (44 - 12): the formula, not "about 139".
        {118, 139, 142},
        {138, 138, 128},
        {138, 107, (128 * 1 + 106 * 31) / 32},
    };
    for (const row &r : cases) {
        uint8_t ramp[MAP_RAMP_SIZE];
        draw_tide_ramp(r.tide, ramp);
        EXPECT_EQ(ramp[r.height - 106], r.shown) << r.tide << " " << r.height;
    }
}

TEST(MapView, HeightsWithTheShoreRampUnlessTheTidesToggleIsOn)
{
    gui_context *ui = lone_world(16000, 16000);
    land_record *land = (&ui->world->land);
    for (int32_t x = 0; x < SIDE; x++)
        land->heights[x] = static_cast<uint8_t>(x / 2); // row 0 holds heights 0 .. 255
    land->tide_level = 118;
    draw_views(ui, DRAW_MAP);
    EXPECT_EQ(map_at(ui, 2 * 105, 0), 105);
    EXPECT_EQ(map_at(ui, 2 * 118, 0), 128);
    EXPECT_EQ(map_at(ui, 2 * 139, 0), 142);
    EXPECT_EQ(map_at(ui, 2 * 151, 0), 151);
    EXPECT_EQ(map_at(ui, 5, 7), 200);
    EXPECT_EQ(shared_menu(ui, MENU_TIDES), 1);
    draw_views(ui, DRAW_MAP);
    EXPECT_EQ(map_at(ui, 2 * 118, 0), 118);
    EXPECT_EQ(map_at(ui, 2 * 139, 0), 139);
}

TEST(MapView, BeingAtTheCornerWrapsItsBlockAndOutline)
{
    gui_context *ui = lone_world(0, 0);
    draw_views(ui, DRAW_MAP);
    // The watched being sees itself: 255, a 3 x 3 block around (0, 0) and a square outline.
    for (int32_t y : {511, 0, 1})
        for (int32_t x : {511, 0, 1})
            EXPECT_EQ(map_at(ui, x, y), DRAW_RED) << x << "," << y;
    for (int32_t d : {511, 0, 1}) {
        EXPECT_EQ(map_at(ui, d, 510), DRAW_RED);
        EXPECT_EQ(map_at(ui, d, 2), DRAW_RED);
        EXPECT_EQ(map_at(ui, 510, d), DRAW_RED);
        EXPECT_EQ(map_at(ui, 2, d), DRAW_RED);
    }
    EXPECT_EQ(map_at(ui, 2, 2), 200);
    EXPECT_EQ(map_at(ui, 510, 510), 200);
    EXPECT_EQ(ui->view.centre_x, 0);
    EXPECT_EQ(ui->view.centre_y, 0);
}

TEST(MapView, SpeechMarkOnTheFacedSidePulsesWithTheClock)
{
    gui_context *ui = lone_world(100 * 64, 100 * 64);
    being *local = ui->world->selected;
    being_set_state(local, BEING_STATE_AWAKE | BEING_STATE_SPEAKING);
    struct row {
        uint8_t facing;
        uint32_t clock;
        int32_t x1, y1, x2, y2;
    };
    const row cases[] = {
        {0, 0, 104, 98, 104, 102}, // east, L = 4 for the watched being
        {0, 16, 105, 98, 105, 102}, // the clock lengthens it
        {64, 48, 102, 107, 98, 107}, // south, L = 7
        {160, 0, 96, 98, 98, 96}, // direction 5
    };
    for (const row &r : cases) {
        local->delta.direction_facing = r.facing;
        ui->world->real_time = r.clock;
        draw_views(ui, DRAW_MAP);
        EXPECT_EQ(map_at(ui, r.x1, r.y1), DRAW_WHITE) << int(r.facing);
        EXPECT_EQ(map_at(ui, r.x2, r.y2), DRAW_WHITE) << int(r.facing);
    }
}

TEST(MapWeather, CloudAboveExactly2048AndRainAbove6144)
{
    gui_context *ui = lone_world(16000, 16000);
    int32_t *pressure = ui->world->land.weather.pressure.data();
    pressure[1 * 512 + 1] = 2048;
    pressure[3 * 512 + 3] = 2049;
    pressure[2 * 512 + 2] = 6144;
    pressure[4 * 512 + 4] = 6145;
    pressure[5 * 512 + 6] = 100000; // odd and even: never a dot
    draw_views(ui, DRAW_MAP);
    EXPECT_EQ(map_at(ui, 1, 1), 200);
    EXPECT_EQ(map_at(ui, 3, 3), DRAW_WHITE);
    EXPECT_EQ(map_at(ui, 2, 2), 200);
    EXPECT_EQ(map_at(ui, 4, 4), DRAW_WHITE);
    EXPECT_EQ(map_at(ui, 6, 5), 200);
    shared_menu(ui, MENU_WEATHER);
    draw_views(ui, DRAW_MAP);
    EXPECT_EQ(map_at(ui, 3, 3), 200);
}

TEST(MapView, TerritoryNumbersAtTheRightEdgeNeverWrapIntoTheNextRow)
{
    gui_context *ui = lone_world(16000, 16000);
    being *local = ui->world->selected;
    shared_menu(ui, MENU_TERRITORY);
    draw_views(ui, DRAW_MAP);
    const std::vector<uint8_t> before(map(ui), map(ui) + SIDE * SIDE);
    // Dotted grid lines at 31, 63, ... only where x + y is odd.
    EXPECT_EQ(before[0 * SIDE + 31], DRAW_WHITE);
    EXPECT_EQ(before[1 * SIDE + 31], 200);
    EXPECT_EQ(before[511 * SIDE + 0], DRAW_WHITE);
    // Cell 15 of row 3: 65535 needs 40 pixels from x = 482.
    local->events.territory[15 + 16 * 3].familiarity = 65535;
    draw_views(ui, DRAW_MAP);
    int32_t changed = 0;
    for (int32_t i = 0; i < SIDE * SIDE; i++) {
        if (map(ui)[i] == before[i])
            continue;
        changed++;
        EXPECT_GE(i % SIDE, 482) << i;
        EXPECT_GE(i / SIDE, 5 + 32 * 3);
        EXPECT_LE(i / SIDE, 5 + 32 * 3 + 8);
    }
    EXPECT_GT(changed, 20);
}

TEST(MapView, RecentDeathsAsPlusSignsWrapping)
{
    gui_context *ui = lone_world(16000, 16000);
    sim_recent_deaths &deaths = ui->world->recent_deaths;
    deaths.count = 1;
    deaths.location[0] = {static_cast<uint16_t>(511 * 64), static_cast<uint16_t>(1 * 64 + 63)};
    draw_views(ui, DRAW_MAP);
    for (int32_t d = -2; d <= 2; d++) {
        EXPECT_EQ(map_at(ui, (511 + d) & 511, 1), DRAW_WHITE) << d;
        EXPECT_EQ(map_at(ui, 511, (1 + d) & 511), DRAW_WHITE) << d;
    }
    EXPECT_EQ(map_at(ui, 510, 0), 200);
}

TEST(MapView, LanePassesDrawThePlainPixels)
{
    gui_context *ui = lone_world(16000, 16000);
    land_record *land = (&ui->world->land);
    // Every height in every place of a 32-pixel run, and pressures either side of both limits.
    for (int32_t i = 0; i < LAND_TILES; i++) {
        land->heights[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + i / SIDE);
        land->weather.pressure[static_cast<size_t>(i)] = WEATHER_CLOUD - 3 + (i * 13) % 7 + ((i / 3) & 1) * 4096;
    }
    struct row {
        uint8_t tide;
        bool tides_off;
    };
    const row cases[] = {{118, false}, {127, false}, {128, false}, {138, false}, {128, true}};
    for (const row &r : cases) {
        land->tide_level = r.tide;
        if (((&ui->switches)->tides != 0) != r.tides_off)
            shared_menu(ui, MENU_TIDES);
        draw_lanes_use(ui, false);
        draw_views(ui, DRAW_MAP);
        const std::vector<uint8_t> plain(map(ui), map(ui) + SIDE * SIDE);
        draw_lanes_use(ui, true);
        block_zero(map(ui), plain.size());
        draw_views(ui, DRAW_MAP);
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), map(ui)))
            << int(r.tide) << (r.tides_off ? " tides off" : "");
        // Both are drawn in bands of rows on the pool: every pixel away from
        // the being is its height through the ramp, white where weather shows.
        uint8_t ramp[MAP_RAMP_SIZE];
        draw_tide_ramp(r.tide, ramp);
        for (const uint32_t threads : {1u, 3u}) {
            ASSERT_EQ(sim_threads_set(ui->world, threads), 0);
            for (bool lanes : {false, true}) {
                draw_lanes_use(ui, lanes);
                block_zero(map(ui), plain.size());
                draw_views(ui, DRAW_MAP);
                int32_t wrong = 0;
                for (int32_t y = 0; y < SIDE; y++) {
                    for (int32_t x = 0; x < SIDE; x++) {
                        if (std::abs(x - (16000 >> 6)) < 16 && std::abs(y - (16000 >> 6)) < 16)
                            continue;
                        const int32_t i = y * SIDE + x;
                        const uint8_t h = land->heights[static_cast<size_t>(i)];
                        uint8_t want = !r.tides_off && h >= 106 && h < 106 + MAP_RAMP_SIZE ? ramp[h - 106] : h;
                        const int32_t p = land->weather.pressure[static_cast<size_t>(i)];
                        if ((x & 1) == (y & 1) && p > ((y & 1) != 0 ? WEATHER_CLOUD : WEATHER_RAIN))
                            want = DRAW_WHITE;
                        wrong += map_at(ui, x, y) != want;
                    }
                }
                EXPECT_EQ(wrong, 0) << int(r.tide) << " on " << threads << " threads" << (lanes ? " in lanes" : "");
            }
        }
        ASSERT_EQ(sim_threads_set(ui->world, 1), 0);
    }
}

TEST(MapView, LaneShadeTakesAnyCount)
{
    gui_context *ui = fresh();
    if (!draw_lanes_use(ui, true))
        GTEST_SKIP() << "no lane passes on this machine";
    uint8_t ramp[MAP_LANES_RAMP];
    for (int32_t i = 0; i < MAP_LANES_RAMP; i++)
        ramp[i] = static_cast<uint8_t>(200 + i);
    std::vector<uint8_t> heights(256 * 3 + 5);
    for (size_t i = 0; i < heights.size(); i++)
        heights[i] = static_cast<uint8_t>(i * 5);
    for (size_t count : {size_t{0}, size_t{31}, size_t{32}, heights.size()}) {
        std::vector<uint8_t> shown(heights.size(), 0);
        map_shade_lanes(heights.data(), shown.data(), count, 106, ramp);
        for (size_t i = 0; i < heights.size(); i++) {
            const int32_t h = heights[i];
            const uint8_t expected = i >= count ? 0 : h >= 106 && h < 106 + MAP_LANES_RAMP ? ramp[h - 106] : h;
            ASSERT_EQ(shown[i], expected) << count << " at " << i;
        }
    }
}

} // namespace map_test
