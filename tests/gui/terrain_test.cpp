#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/fine.h"
#include "gui/font.h"
#include "gui/icons.h"
#include "gui/lanes.h"
#include "gui/panel.h"
#include "gui/terrain.h"
#include "gui_world.h"
#include "land/time.h"
#include "land/weather.h"
#include "toolkit/file.h"
#include "universe/transfer.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace terrain_test {

using namespace gui_world;

namespace {

// A paused world on flat land at height 200 whose fine colours run along x
// (0-127, never the drawing's own 252), with no frame rate shown.
gui_context *flat_world()
{
    gui_context *ui = start();
    Simulation *group = ui->world;
    shared_menu(ui, MENU_PAUSE);
    land_record *land = &group->land;
    land->heights.fill(200);
    for (int32_t y = 0; y < LAND_FINE_MAP; y++)
        for (int32_t x = 0; x < LAND_FINE_MAP; x++) {
            land->fine_heights[(y * LAND_FINE_MAP + x) * 2] = 200;
            land->fine_heights[(y * LAND_FINE_MAP + x) * 2 + 1] = static_cast<uint8_t>(x & 127);
        }
    draw_fine_changed(&ui->marks);
    land->weather.pressure.fill(0);
    land_set_time(&ui->world->land, 600);
    group->window_cycles = 0;
    being *local = group->selected;
    place(local, 1000 * 8, 2000 * 8);
    local->delta.direction_facing = 0;
    return ui;
}

std::vector<uint8_t> terrain_copy(const gui_context *ui)
{
    return std::vector<uint8_t>(terrain(ui), terrain(ui) + ui->area.width * ui->area.height);
}

// The points a text would plot, as a mask over a view of width x height.
std::vector<uint8_t> text_mask(const char *text, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The mask starts at zero and the solid plotter writes 1, so every nonzero byte is a point of
    // the text. Coordinates are those of the view, and the two can be compared index by index.
    std::vector<uint8_t> mask(static_cast<size_t>(width * height), 0);
    draw_target target = {mask.data(), width, height, 1};
    const line_walker walker = {draw_plot_solid, &target};
    draw_text(text, x, y, &walker);
    return mask;
}

} // namespace

TEST(TerrainView, RaysMarchFromBehindTheViewerAndFillEachColumnUpwards)
{
    gui_context *ui = flat_world();
    draw_terrain(ui);
    // Facing east on flat land: row r shows the cell 514 - 2r fine cells ahead
    // (the eye stands A / 2 above the ground and the ray starts A - H behind).
    for (int32_t r : {511, 400, 256, 1, 0})
        EXPECT_EQ(terrain(ui)[r * SIDE + 256], static_cast<uint8_t>((1000 + 514 - 2 * r) & 127)) << r;
    // Columns look sideways: column c of the same row reads c fine cells to the side, same x.
    EXPECT_EQ(terrain(ui)[300 * SIDE + 0], terrain(ui)[300 * SIDE + 256]);
    EXPECT_EQ(terrain(ui)[300 * SIDE + 511], terrain(ui)[300 * SIDE + 256]);
}

TEST(TerrainView, NoWatchedBeingBlackLandscapeWithoutTheRightInstruments)
{
    gui_context *ui = flat_world();
    ui->world->selected = nullptr;
    draw_views(ui, DRAW_TERRAIN);
    const uint32_t *sun = icon_rows(WEATHER_CLEAR_DAY);
    int32_t lit = 0;
    for (int32_t y = 0; y < SIDE; y++) {
        for (int32_t x = 0; x < SIDE; x++) {
            const uint8_t pixel = terrain(ui)[y * SIDE + x];
            const bool clock = x <= 45 && y <= 45;
            const bool icon = x >= 60 && x < 92 && y >= 8 && y < 40;
            if (icon) {
                EXPECT_EQ(pixel, ((sun[y - 8] >> (31 - (x - 60))) & 1) != 0 ? DRAW_WHITE : DRAW_BLACK) << x << "," << y;
            } else if (!clock) {
                ASSERT_EQ(pixel, DRAW_BLACK) << x << "," << y;
            }
            lit += pixel != 0;
        }
    }
    // The dotted clock frame is there: (6, 5) has x + y odd.
    EXPECT_EQ(terrain(ui)[5 * SIDE + 6], DRAW_WHITE);
    EXPECT_EQ(terrain(ui)[5 * SIDE + 7], DRAW_BLACK);
    EXPECT_GT(lit, 100);
}

TEST(TerrainPanel, EnergyTickFrom128)
{
    gui_context *ui = flat_world();
    being *local = ui->world->selected;
    struct row {
        uint16_t energy;
        int32_t tick_row; // -1 for none
    };
    const row cases[] = {{127, -1}, {128, 44}, {1283, 35}, {5000, 45 - 39}};
    for (const row &r : cases) {
        local->delta.stored_energy = r.energy;
        draw_views(ui, DRAW_TERRAIN);
        for (int32_t y = 6; y <= 44; y++)
            for (int32_t x = SIDE - 63; x <= SIDE - 57; x++)
                ASSERT_EQ(terrain(ui)[y * SIDE + x], y == r.tick_row ? DRAW_WHITE : DRAW_BLACK)
                    << r.energy << " at " << x << "," << y;
    }
}

TEST(TerrainPanel, ClockAndCompassTicksAtEvenParts)
{
    gui_context *ui = flat_world();
    draw_views(ui, DRAW_TERRAIN);
    // Tick i of n points along direction i * 256 / n: twelve do not divide the turn evenly.
    struct dial {
        int32_t count, cx, cy;
    };
    for (const dial &d : {dial{12, 25, 25}, dial{8, SIDE - 26, 25}}) {
        for (int32_t i = 0; i < d.count; i++) {
            std::vector<uint8_t> mask(SIDE * SIDE, 0);
            draw_target target = {mask.data(), SIDE, SIDE, 1};
            const line_walker walker = {draw_plot_solid, &target};
            vector2 v;
            vector_direction(&v, i * 256 / d.count, 320);
            line_walk(v.x / 5 + d.cx, v.y / 5 + d.cy, v.x / 17, v.y / 17, &walker);
            for (int32_t p = 0; p < SIDE * SIDE; p++) {
                if (mask[static_cast<size_t>(p)] != 0) {
                    ASSERT_EQ(terrain(ui)[p], DRAW_WHITE)
                        << d.count << " ticks, tick " << i << " at " << p % SIDE << "," << p / SIDE;
                }
            }
        }
    }
}

TEST(TerrainPanel, SpeedTickGenomeStrokesAndSexSymbol)
{
    gui_context *ui = flat_world();
    being *local = ui->world->selected;
    local->delta.velocity[0] = 10;
    genome &g = being_genetics(local);
    g = {0x00000003u | (2u << 2) | (1u << 4), 0, 0, 0};
    draw_views(ui, DRAW_TERRAIN);
    for (int32_t x = SIDE - 81; x <= SIDE - 75; x++)
        EXPECT_EQ(terrain(ui)[35 * SIDE + x], DRAW_WHITE) << x;
    // Base 0 is G (two strokes), bases 1 and 2 one stroke each, base 3 (A) none.
    const int32_t left = SIDE - 178;
    for (int32_t y = 8; y <= 15; y++) {
        EXPECT_EQ(terrain(ui)[y * SIDE + left], DRAW_WHITE);
        EXPECT_EQ(terrain(ui)[y * SIDE + left + 1], DRAW_WHITE);
        EXPECT_EQ(terrain(ui)[y * SIDE + left + 4], DRAW_WHITE);
        EXPECT_NE(terrain(ui)[y * SIDE + left + 5], DRAW_WHITE);
        EXPECT_EQ(terrain(ui)[y * SIDE + left + 8], DRAW_WHITE);
        EXPECT_NE(terrain(ui)[y * SIDE + left + 12], DRAW_WHITE);
    }
    // Sex bits 3: female, the cross below the triangle.
    EXPECT_EQ(terrain(ui)[36 * SIDE + SIDE - 100], DRAW_WHITE);
    EXPECT_NE(terrain(ui)[16 * SIDE + SIDE - 91], DRAW_WHITE);
    g[0] = (g[0] & ~3u) | 2u;
    draw_views(ui, DRAW_TERRAIN);
    EXPECT_NE(terrain(ui)[36 * SIDE + SIDE - 100], DRAW_WHITE);
    EXPECT_EQ(terrain(ui)[16 * SIDE + SIDE - 91], DRAW_WHITE);
}

TEST(TerrainBrain, HiddenWhileAnErrorIsLogged)
{
    gui_context *ui = flat_world();
    being *local = ui->world->selected;
    uint8_t *brain = being_brain(local);
    for (uint32_t i = 0; i < BRAIN_LAYER; i++) {
        brain[i] = 255;
        brain[i + BRAIN_LAYER] = 0;
    }
    const uint8_t spin = ui->view.spin;
    shared_menu(ui, MENU_BRAIN);
    draw_views(ui, DRAW_TERRAIN);
    const std::vector<uint8_t> without = terrain_copy(ui);
    shared_menu(ui, MENU_BRAIN);
    draw_views(ui, DRAW_TERRAIN);
    EXPECT_NE(terrain_copy(ui), without);
    EXPECT_EQ(ui->view.spin, static_cast<uint8_t>(spin + 2));
    error_report(&ui->world->errors, "Something went wrong", "tests/gui", __LINE__);
    draw_views(ui, DRAW_TERRAIN);
    const std::vector<uint8_t> logged = terrain_copy(ui);
    shared_menu(ui, MENU_BRAIN);
    draw_views(ui, DRAW_TERRAIN);
    EXPECT_EQ(terrain_copy(ui), logged);
    EXPECT_EQ(ui->view.spin, static_cast<uint8_t>(spin + 2));
}

TEST(TerrainAbout, DrawnLastOverEverythingElse)
{
    gui_context *ui = flat_world();
    shared_menu(ui, MENU_BRAINCODE);
    for (int32_t i = 0; i < 20; i++)
        error_report(&ui->world->errors,
                     "An error line under the about text, long enough to run past the right edge of the view",
                     "tests/gui", __LINE__);
    shared_about(ui, "test");
    draw_views(ui, DRAW_TERRAIN);
    int32_t checked = 0;
    for (int32_t line = 0; line < ABOUT_LINES; line++) {
        int32_t x = 0;
        int32_t y = 0;
        const char *text = draw_about_line(line, &x, &y);
        const std::vector<uint8_t> white = text_mask(text, x, y, SIDE, SIDE);
        const std::vector<uint8_t> black = text_mask(text, x + 1, y + 1, SIDE, SIDE);
        for (int32_t i = 0; i < SIDE * SIDE; i++) {
            if (white[i] != 0) {
                ASSERT_EQ(terrain(ui)[i], DRAW_WHITE) << line;
            } else if (black[i] != 0) {
                ASSERT_EQ(terrain(ui)[i], DRAW_BLACK) << line;
            }
            checked += white[i] != 0;
        }
    }
    EXPECT_GT(checked, 1000);
    // It names the project's version, and the day of the build as saved simulations carry it.
    EXPECT_EQ(std::string(draw_about_line(0, nullptr, nullptr)), std::string("Quillmoor ") + QUILLMOOR_VERSION_TEXT);
    file_buffer *saved = simulation_save_contents(ui->world);
    ASSERT_NE(saved, nullptr);
    const std::string json(reinterpret_cast<const char *>(saved->data), saved->location);
    file_buffer_free(saved);
    const size_t date = json.find("\"date\":\"");
    ASSERT_NE(date, std::string::npos) << json.substr(0, 200);
    const size_t start = date + 8;
    EXPECT_EQ(std::string(draw_about_line(1, nullptr, nullptr)), json.substr(start, json.find('"', start) - start));
    // A click in the terrain view hides it again.
    shared_mouse(ui, 10, 10, WINDOW_TERRAIN);
    paint(ui);
    EXPECT_EQ(ui->view.about, 0);
}

TEST(TerrainText, ErrorLinesStayInsideTheView)
{
    gui_context *ui = flat_world();
    const int32_t width = 300;
    const int32_t height = 200;
    ASSERT_EQ(draw_set_size(&ui->area, width, height), 0);
    // Everything past the view's pixels in its region must stay untouched.
    uint8_t *pixels = terrain(ui);
    std::fill(pixels + width * height, pixels + width * height + 4 * SIDE * SIDE, 0x5A);
    draw_views(ui, DRAW_TERRAIN);
    const std::vector<uint8_t> plain(pixels, pixels + width * height);
    std::string long_line(3000, 'W');
    for (int32_t i = 0; i < 40; i++)
        error_report(&ui->world->errors, long_line.c_str(), "tests/gui", __LINE__);
    ASSERT_EQ(error_log_count(&ui->world->errors), 35);
    draw_views(ui, DRAW_TERRAIN);
    for (int32_t i = width * height; i < width * height + 4 * SIDE * SIDE; i++)
        ASSERT_EQ(pixels[i], 0x5A) << i;
    // Text starts at x = 40: a point past the right edge would land at the start of the next row.
    int32_t changed = 0;
    for (int32_t y = 0; y < height; y++)
        for (int32_t x = 0; x < width; x++) {
            if (x < 40) {
                ASSERT_EQ(pixels[y * width + x], plain[static_cast<size_t>(y * width + x)]) << x << "," << y;
            }
            changed += pixels[y * width + x] != plain[static_cast<size_t>(y * width + x)];
        }
    EXPECT_GT(changed, 1000);
    EXPECT_EQ(draw_set_size(&ui->area, 0, 10), -1);
    EXPECT_EQ(draw_set_size(&ui->area, 4097, 1025), -1);
    EXPECT_EQ(draw_set_size(&ui->area, DRAW_SIDE_LIMIT + 1, 1), -1);
    EXPECT_EQ(ui->area.width, width);
}

TEST(TerrainText, FrameRateRightAligned)
{
    gui_context *ui = flat_world();
    ui->world->window_cycles = 0;
    draw_views(ui, DRAW_TERRAIN);
    const std::vector<uint8_t> none = terrain_copy(ui);
    ui->world->window_cycles = 42;
    draw_views(ui, DRAW_TERRAIN);
    const std::vector<uint8_t> mask = text_mask("     42 F/S", SIDE / 2 - 60, 8, SIDE, SIDE);
    for (int32_t i = 0; i < SIDE * SIDE; i++) {
        if (mask[i] != 0) {
            ASSERT_EQ(terrain(ui)[i], DRAW_WHITE) << i;
        } else {
            ASSERT_EQ(terrain(ui)[i], none[static_cast<size_t>(i)]) << i;
        }
    }
}

TEST(TerrainView, BandedMarchDrawsThePlainMarchsPixels)
{
    gui_context *ui = start();
    Simulation *group = ui->world;
    shared_menu(ui, MENU_PAUSE);
    being *local = group->selected;
    struct row {
        int32_t width, height;
        uint8_t facing;
        int32_t x, y;
    };
    const row cases[] = {
        {512, 512, 0, 16000, 16000}, {512, 512, 37, 100, 32700},   {512, 512, 64, 32767, 0},
        {512, 512, 161, 5000, 9000}, {640, 400, 200, 20000, 3000}, {333, 517, 90, 12345, 23456},
        {1, 700, 128, 7000, 7000},   {700, 1, 250, 7000, 7000},    {2048, 2048, 45, 30000, 100},
    };
    for (const row &r : cases) {
        ASSERT_EQ(draw_set_size(&ui->area, r.width, r.height), 0);
        local->delta.direction_facing = r.facing;
        place(local, r.x, r.y);
        draw_terrain_plain(ui);
        const std::vector<uint8_t> plain = terrain_copy(ui);
        // The bands run on the pool: any thread count draws the same.
        for (const uint32_t threads : {1u, 3u}) {
            ASSERT_EQ(sim_threads_set(ui->world, threads), 0);
            for (bool lanes : {false, true}) {
                draw_lanes_use(ui, lanes);
                block_zero(terrain(ui), plain.size());
                draw_terrain(ui);
                EXPECT_TRUE(terrain_copy(ui) == plain) << r.width << "x" << r.height << " facing " << int(r.facing)
                                                       << (lanes ? " in lanes" : "") << " on " << threads << " threads";
            }
        }
        ASSERT_EQ(sim_threads_set(ui->world, 1), 0);
    }
    // A ridge higher than anything the island had, raised after the island's top
    // was found, where the rays start: 660 to 760 fine cells behind the viewer.
    ASSERT_EQ(draw_set_size(&ui->area, 512, 512), 0);
    local->delta.direction_facing = 0;
    place(local, 16000, 16000);
    uint8_t *fine = ui->world->land.fine_heights.data();
    for (int32_t y = 1900; y < 2100; y++)
        for (int32_t x = 2000 - 760; x < 2000 - 660; x++)
            fine[(y * LAND_FINE_MAP + x) * 2] = 255;
    draw_fine_changed(&ui->marks);
    draw_terrain_plain(ui);
    const std::vector<uint8_t> plain = terrain_copy(ui);
    for (bool lanes : {false, true}) {
        draw_lanes_use(ui, lanes);
        block_zero(terrain(ui), plain.size());
        draw_terrain(ui);
        EXPECT_TRUE(terrain_copy(ui) == plain) << (lanes ? "in lanes" : "");
    }
}

TEST(TerrainView, AKeptLandscapeIsReusedOnlyWhileEverythingItShowsStaysTheSame)
{
    gui_context *ui = start();
    Simulation *group = ui->world;
    shared_menu(ui, MENU_PAUSE);
    being *local = group->selected;
    being *other = &group->beings[1];
    place(local, 16000, 16000);
    local->delta.direction_facing = 0;
    place(other, 16000 + 8 * 40, 16000); // forty fine cells ahead: its marks are in view
    // Each change of what the landscape shows, then a repeat that must reuse it.
    struct row {
        const char *change;
        bool marches;
    };
    const row cases[] = {
        {"first", true},      {"nothing", false},    {"facing", true},   {"nothing", false},  {"step", true},
        {"same cell", false}, {"other moves", true}, {"tide", true},     {"territory", true}, {"size", true},
        {"nothing", false},   {"unwatched", true},   {"nothing", false}, {"watched", true},
    };
    for (const row &r : cases) {
        const std::string change = r.change;
        if (change == "facing")
            local->delta.direction_facing = 40;
        else if (change == "step")
            place(local, 16000 + 8, 16000);
        else if (change == "same cell")
            place(local, 16000 + 8 + 7, 16000 + 7); // location >> 3 is still the same fine cell
        else if (change == "other moves")
            place(other, 16000 + 8 * 30, 16000 + 8 * 60);
        else if (change == "tide")
            ui->world->land.tide_level = static_cast<uint8_t>(land_tide_level(&ui->world->land) == 130 ? 131 : 130);
        else if (change == "territory")
            shared_menu(ui, MENU_TERRITORY);
        else if (change == "size")
            ASSERT_EQ(draw_set_size(&ui->area, 400, 300), 0);
        else if (change == "unwatched")
            group->selected = nullptr;
        else if (change == "watched")
            group->selected = local;
        draw_fine_frame(ui, false);
        EXPECT_EQ(draw_landscape(ui), r.marches) << change;
        const std::vector<uint8_t> kept = terrain_copy(ui);
        block_zero(terrain(ui), kept.size());
        draw_terrain_plain(ui);
        EXPECT_TRUE(terrain_copy(ui) == kept) << change;
    }
}

} // namespace terrain_test
