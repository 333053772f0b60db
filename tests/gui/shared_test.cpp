#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "gui/name_grid.h"
#include "gui_world.h"
#include "land/time.h"
#include "universe/loop.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace shared_test {

using namespace gui_world;

TEST(SharedCycle, NothingHappensBeforeInitialisation)
{
    gui_context *ui = fresh();
    for (uint8_t kind = 0; kind < WINDOW_COUNT; kind++)
        EXPECT_EQ(shared_cycle(ui, 5, kind), 0);
    EXPECT_EQ(sim_pending_mode(ui->world), MODE_IDLE);
    EXPECT_EQ(ui->world->being_count, 0u);
    EXPECT_EQ(shared_draw(ui, WINDOW_MAP, 512, 512), nullptr);
}

TEST(SharedInit, GeometryAndTheControlWindowCreatesTheSimulation)
{
    shared_geometry geometry{};
    shared_init_geometry(&geometry);
    EXPECT_EQ(geometry.window_count, 3);
    EXPECT_EQ(geometry.width, 512);
    EXPECT_EQ(geometry.height, 512);
    EXPECT_EQ(geometry.menu, 1);

    gui_context *ui = fresh();
    EXPECT_EQ(shared_init(ui, WINDOW_MAP, 7), WINDOW_MAP);
    EXPECT_EQ(shared_init(ui, WINDOW_TERRAIN, 7), WINDOW_TERRAIN);
    EXPECT_EQ(shared_init(ui, WINDOW_CONTROL, 7), WINDOW_CONTROL);
    EXPECT_EQ(sim_pending_mode(ui->world), MODE_START);
    EXPECT_EQ(ui->world->watch_text_enabled, 1);
    shared_cycle(ui, 1, WINDOW_CONTROL);
    EXPECT_EQ(ui->world->being_count, 128u);
    EXPECT_EQ(land_time(&ui->world->land), 301);
    // The watch text of the selected being is written after the cycle.
    EXPECT_EQ(std::string(ui->world->watch_text).rfind(name_of(ui->world->selected), 0), 0u);
    // The views are the context's own drawing area.
    EXPECT_EQ(shared_draw(ui, WINDOW_MAP, 512, 512), ui->area.block + 0x1000000);
    EXPECT_EQ(shared_draw(ui, WINDOW_TERRAIN, 512, 512), ui->area.block);
    EXPECT_EQ(shared_draw(ui, WINDOW_CONTROL, 512, 512), ui->area.block + 0xC00000);
    EXPECT_EQ(shared_draw(ui, 3, 512, 512), nullptr);
}

TEST(SharedKeys, HeldArrowActsOncePerPaint)
{
    gui_context *ui = start();
    Simulation *group = ui->world;
    shared_menu(ui, MENU_PAUSE);
    being *local = group->selected;
    place(local, 32700, 500);
    local->delta.direction_facing = 250;
    shared_key_down(ui, KEY_RIGHT, WINDOW_MAP);
    for (int32_t i = 0; i < 3; i++)
        paint(ui);
    EXPECT_EQ(being_location_x(local), (32700 + 300) & 0x7FFF);
    EXPECT_EQ(being_location_y(local), 500);
    shared_key_down(ui, KEY_RIGHT, WINDOW_TERRAIN);
    for (int32_t i = 0; i < 3; i++)
        paint(ui);
    EXPECT_EQ(being_facing(local), (250 + 3) & 255);
    shared_key_up(ui);
    paint(ui);
    EXPECT_EQ(being_facing(local), (250 + 3) & 255);
}

TEST(SharedKeys, EveryKeyActionOnEitherWindow)
{
    gui_context *ui = start();
    Simulation *group = ui->world;
    shared_menu(ui, MENU_PAUSE);
    being *local = group->selected;
    struct row {
        uint8_t window;
        uint16_t key;
        int32_t x, y, facing; // after the key, from (50, 1000) facing 0
    };
    const row cases[] = {
        {WINDOW_MAP, KEY_LEFT, 32718, 1000, 0}, // the nudge wraps by the mask
        {WINDOW_MAP, KEY_RIGHT, 150, 1000, 0},
        {WINDOW_MAP, KEY_UP, 50, 900, 0},
        {WINDOW_MAP, KEY_DOWN, 50, 1100, 0},
        {WINDOW_TERRAIN, KEY_LEFT, 50, 1000, 255},
        {WINDOW_TERRAIN, KEY_RIGHT, 50, 1000, 1},
        // Facing 0: (26880 / 32) * 32 / 512 = 52 along x.
        {WINDOW_TERRAIN, KEY_UP, 102, 1000, 0},
        {WINDOW_TERRAIN, KEY_DOWN, 32766, 1000, 0},
        {WINDOW_MAP, KEY_CONTROL_FLAG + KEY_LEFT, 50, 1000, 255},
        {WINDOW_TERRAIN, KEY_CONTROL_FLAG + KEY_RIGHT, 50, 1000, 1},
        // Keys held over the control window are never acted on.
        {WINDOW_CONTROL, KEY_LEFT, 50, 1000, 0},
        {WINDOW_CONTROL, KEY_CONTROL_FLAG + KEY_LEFT, 50, 1000, 0},
    };
    for (const row &r : cases) {
        place(local, 50, 1000);
        local->delta.direction_facing = 0;
        shared_key_down(ui, r.key, r.window);
        paint(ui);
        shared_key_up(ui);
        EXPECT_EQ(being_location_x(local), r.x) << r.key << " in " << int(r.window);
        EXPECT_EQ(being_location_y(local), r.y) << r.key << " in " << int(r.window);
        EXPECT_EQ(being_facing(local), r.facing) << r.key << " in " << int(r.window);
        EXPECT_EQ(group->selected, local);
    }
}

TEST(SharedKeys, ControlUpAndDownWrapTheSelection)
{
    gui_context *ui = start();
    Simulation *group = ui->world;
    shared_menu(ui, MENU_PAUSE);
    group->selected = &group->beings[group->being_count - 1];
    shared_key_down(ui, KEY_CONTROL_FLAG + KEY_UP, WINDOW_MAP);
    paint(ui);
    EXPECT_EQ(group->selected, &group->beings[0]);
    shared_key_down(ui, KEY_CONTROL_FLAG + KEY_DOWN, WINDOW_TERRAIN);
    paint(ui);
    EXPECT_EQ(group->selected, &group->beings[group->being_count - 1]);
    shared_key_up(ui);
    EXPECT_EQ(shared_menu(ui, MENU_NEXT), 0);
    EXPECT_EQ(group->selected, &group->beings[0]);
    EXPECT_EQ(shared_menu(ui, MENU_PREVIOUS), 0);
    EXPECT_EQ(group->selected, &group->beings[group->being_count - 1]);
}

TEST(SharedKeys, NothingHappensWithoutASelectedBeing)
{
    gui_context *ui = start();
    Simulation *group = ui->world;
    shared_menu(ui, MENU_PAUSE);
    group->selected = nullptr;
    const std::vector<uint8_t> before(reinterpret_cast<uint8_t *>(group->beings.data()),
                                      reinterpret_cast<uint8_t *>(group->beings.data() + group->being_count));
    for (uint16_t key : {KEY_LEFT, KEY_UP, uint16_t(KEY_CONTROL_FLAG + KEY_UP)}) {
        for (uint8_t window : {WINDOW_MAP, WINDOW_TERRAIN}) {
            shared_key_down(ui, key, window);
            paint(ui);
            shared_key_up(ui);
        }
    }
    shared_mouse_option(ui, 0);
    shared_mouse(ui, 10, 10, WINDOW_TERRAIN);
    paint(ui);
    shared_mouse_option(ui, 1);
    shared_mouse(ui, 10, 10, WINDOW_MAP);
    paint(ui);
    shared_mouse_up(ui);
    EXPECT_EQ(group->selected, nullptr);
    const std::vector<uint8_t> after(reinterpret_cast<uint8_t *>(group->beings.data()),
                                     reinterpret_cast<uint8_t *>(group->beings.data() + group->being_count));
    EXPECT_TRUE(before == after);
}

TEST(SharedMouse, MapClicksSelectNearestOrPlaceWithOption)
{
    gui_context *ui = start();
    Simulation *group = ui->world;
    shared_menu(ui, MENU_PAUSE);
    being *watched = &group->beings[0];
    being *other = &group->beings[1];
    group->selected = watched;
    draw_toggle_follow(ui); // the view centre stays at (256, 256)
    place(watched, 100 * 64, 100 * 64);
    for (uint32_t i = 1; i < group->being_count; i++)
        place(&group->beings[i], 300 * 64, 300 * 64);
    place(other, 200 * 64, 200 * 64);
    // Squared distance 36: too far; 26: near enough.
    shared_mouse_option(ui, 0);
    shared_mouse(ui, 206, 200, WINDOW_MAP);
    paint(ui);
    shared_mouse_up(ui);
    EXPECT_EQ(group->selected, watched);
    shared_mouse(ui, 205, 201, WINDOW_MAP);
    paint(ui);
    shared_mouse_up(ui);
    EXPECT_EQ(group->selected, other);
    // With option the selected being goes to the tile: (511, 0) is location (32704, 0).
    shared_mouse_option(ui, 1);
    shared_mouse(ui, 511.7, 0.2, WINDOW_MAP);
    paint(ui);
    shared_mouse_up(ui);
    EXPECT_EQ(being_location_x(other), 32704);
    EXPECT_EQ(being_location_y(other), 0);
    // The map is never scrolled: wherever the view centre is, a click acts on the tile under the pointer.
    draw_toggle_follow(ui);
    paint(ui);
    ASSERT_EQ(ui->view.centre_x, 511);
    shared_mouse(ui, 10.9, 20, WINDOW_MAP);
    paint(ui);
    shared_mouse_up(ui);
    EXPECT_EQ(being_location_x(other), 10 * 64);
    EXPECT_EQ(being_location_y(other), 20 * 64);
    shared_mouse_option(ui, 0);
    shared_mouse(ui, 102, 99, WINDOW_MAP);
    paint(ui);
    shared_mouse_up(ui);
    EXPECT_EQ(group->selected, watched);
}

TEST(SharedMouse, TerrainClicksTurnTiltAndHideTheAbout)
{
    gui_context *ui = start();
    Simulation *group = ui->world;
    shared_menu(ui, MENU_PAUSE);
    being *local = group->selected;
    local->delta.direction_facing = 10;
    shared_about(ui, "test");
    EXPECT_EQ(ui->view.about, 1);
    shared_mouse_option(ui, 0);
    shared_mouse(ui, 256, 100, WINDOW_TERRAIN);
    paint(ui);
    paint(ui); // held: acts on every paint
    shared_mouse_up(ui);
    paint(ui);
    EXPECT_EQ(being_facing(local), 8);
    EXPECT_EQ(ui->view.about, 0);
    shared_mouse(ui, 257, 100, WINDOW_TERRAIN);
    paint(ui);
    shared_mouse_up(ui);
    EXPECT_EQ(being_facing(local), 9);
    struct row {
        double x, y;
        int32_t tilt_change;
    };
    const row cases[] = {{200, 100, 1}, {200, 300, -1}, {200, 450, 0}, {128, 100, 0}, {384, 100, 0}, {129, 127, 1}};
    shared_mouse_option(ui, 1);
    for (const row &r : cases) {
        const uint8_t tilt = ui->view.tilt;
        shared_mouse(ui, r.x, r.y, WINDOW_TERRAIN);
        paint(ui);
        shared_mouse_up(ui);
        EXPECT_EQ(ui->view.tilt, static_cast<uint8_t>(tilt + r.tilt_change)) << r.x << "," << r.y;
    }
    EXPECT_EQ(being_facing(local), 9);
}

TEST(SharedMouse, ControlClickSelectsOnReleaseOnlyOnce)
{
    gui_context *ui = start();
    Simulation *group = ui->world;
    shared_menu(ui, MENU_PAUSE);
    // Paused, the watch text stays as written here: a friend line naming being 5.
    const std::string wanted = name_of(&group->beings[5]);
    const std::string text = "Friend\n    00001  *" + wanted + "* 0\n";
    std::strcpy(ui->world->watch_text, text.c_str());
    paint(ui);
    int32_t hit_x = -1;
    int32_t hit_y = -1;
    for (int32_t y = 8; y < 500 && hit_x < 0; y += 14)
        for (int32_t x = 8; x < 500 && hit_x < 0; x += 8)
            if (name_grid_number(&ui->names, x, y) != 0) {
                hit_x = x;
                hit_y = y;
            }
    ASSERT_EQ(hit_x, 8 + 8 * 11);
    ASSERT_EQ(hit_y, 8 + 14);
    EXPECT_EQ(name_grid_name(&ui->names, name_grid_number(&ui->names, hit_x, hit_y)), wanted);
    being *watched = group->selected;
    ASSERT_NE(name_of(watched), wanted);
    // Down on an empty place, dragged onto the name: nothing while held.
    shared_mouse(ui, 500, 500, WINDOW_CONTROL);
    paint(ui);
    shared_mouse(ui, hit_x + 3, hit_y + 5, WINDOW_CONTROL);
    paint(ui);
    paint(ui);
    EXPECT_EQ(group->selected, watched);
    shared_mouse_up(ui);
    paint(ui);
    ASSERT_NE(group->selected, nullptr);
    EXPECT_EQ(name_of(group->selected), wanted);
    // Exactly once: moving the selection away, later paints do not click again.
    group->selected = watched;
    paint(ui);
    paint(ui);
    EXPECT_EQ(group->selected, watched);
}

TEST(SharedPause, KeepsSimulationAndWatchTextWhileKeysAndClicksAct)
{
    gui_context *ui = start();
    Simulation *group = ui->world;
    paint(ui);
    EXPECT_EQ(shared_menu(ui, MENU_PAUSE), 1);
    EXPECT_EQ(shared_paused(ui), 1);
    const uint16_t time = land_time(&ui->world->land);
    const std::string text = ui->world->watch_text;
    being *local = group->selected;
    const int32_t x = being_location_x(local);
    shared_key_down(ui, KEY_RIGHT, WINDOW_MAP);
    paint(ui);
    paint(ui);
    shared_key_up(ui);
    EXPECT_EQ(land_time(&ui->world->land), time);
    EXPECT_EQ(ui->world->watch_text, text);
    EXPECT_EQ(being_location_x(local), (x + 200) & 0x7FFF);
    EXPECT_EQ(shared_menu(ui, MENU_PAUSE), 0);
    paint(ui);
    EXPECT_EQ(land_time(&ui->world->land), time + 1);
}

namespace {

// A paused world whose control view offers one name, that of being 5, at
// (NAME_X, NAME_Y); the watched being is being 0, facing 10, with the about
// text shown.
constexpr int32_t NAME_X = 8 + 8 * 11 + 3;
constexpr int32_t NAME_Y = 8 + 14 + 5;

gui_context *clickable_world()
{
    gui_context *ui = start();
    Simulation *group = ui->world;
    shared_menu(ui, MENU_PAUSE);
    group->selected = &group->beings[0];
    shared_watch_refresh(ui);
    const std::string text = "Friend\n    00001  *" + name_of(&group->beings[5]) + "* 0\n";
    std::strcpy(ui->world->watch_text, text.c_str());
    place(&group->beings[0], 1000, 2000);
    group->beings[0].delta.direction_facing = 10;
    shared_about(ui, "test");
    paint(ui);
    return ui;
}

} // namespace

// A press and its release between two paints count once at the next paint,
// as a press held over it would: nothing is lost for being quicker than a paint.
TEST(SharedInput, PressAndReleaseWithinOnePaintCountOnce)
{
    struct row {
        const char *name;
        void (*input)(gui_context *ui);
        int32_t facing_change; // of the watched being
        int32_t x_change;
        int32_t about; // after
        int32_t selected; // the slot watched after
    };
    const row cases[] = {
        {"terrain click left of the middle",
         [](gui_context *ui) { shared_mouse(ui, 100, 100, WINDOW_TERRAIN), shared_mouse_up(ui); }, -1, 0, 0, 0},
        {"terrain click right of the middle",
         [](gui_context *ui) { shared_mouse(ui, 400, 100, WINDOW_TERRAIN), shared_mouse_up(ui); }, 1, 0, 0, 0},
        {"click on a name",
         [](gui_context *ui) { shared_mouse(ui, NAME_X, NAME_Y, WINDOW_CONTROL), shared_mouse_up(ui); }, 0, 0, 1, 5},
        {"click beside the names",
         [](gui_context *ui) { shared_mouse(ui, 500, 500, WINDOW_CONTROL), shared_mouse_up(ui); }, 0, 0, 1, 0},
        {"pressed beside, let go on the name",
         [](gui_context *ui) {
             shared_mouse(ui, 500, 500, WINDOW_CONTROL), shared_mouse(ui, NAME_X, NAME_Y, WINDOW_CONTROL),
                 shared_mouse_up(ui);
         },
         0, 0, 1, 5},
        {"tap of Right on the map",
         [](gui_context *ui) { shared_key_down(ui, KEY_RIGHT, WINDOW_MAP), shared_key_up(ui); }, 0, 100, 1, 0},
        {"tap of Right on the control view",
         [](gui_context *ui) { shared_key_down(ui, KEY_RIGHT, WINDOW_CONTROL), shared_key_up(ui); }, 0, 0, 1, 0},
        {"two taps",
         [](gui_context *ui) {
             shared_key_down(ui, KEY_RIGHT, WINDOW_MAP), shared_key_up(ui);
             shared_key_down(ui, KEY_RIGHT, WINDOW_MAP), shared_key_up(ui);
         },
         0, 200, 1, 0},
        {"Right taken over by Left before a paint",
         [](gui_context *ui) {
             shared_key_down(ui, KEY_RIGHT, WINDOW_MAP), shared_key_down(ui, KEY_LEFT, WINDOW_MAP), shared_key_up(ui);
         },
         0, 100 - 100, 1, 0},
        {"a held key's repeated presses",
         [](gui_context *ui) {
             shared_key_down(ui, KEY_RIGHT, WINDOW_TERRAIN), shared_key_down(ui, KEY_RIGHT, WINDOW_TERRAIN);
             shared_key_down(ui, KEY_RIGHT, WINDOW_TERRAIN), shared_key_up(ui);
         },
         1, 0, 1, 0},
        {"a terrain click and a name click",
         [](gui_context *ui) {
             shared_mouse(ui, 100, 100, WINDOW_TERRAIN), shared_mouse_up(ui);
             shared_mouse(ui, NAME_X, NAME_Y, WINDOW_CONTROL), shared_mouse_up(ui);
         },
         -1, 0, 0, 5},
    };
    for (const row &r : cases) {
        SCOPED_TRACE(r.name);
        gui_context *ui = clickable_world();
        Simulation *group = ui->world;
        being *watched = &group->beings[0];
        r.input(ui);
        // Counted once: a second paint adds nothing.
        for (int32_t i = 0; i < 2; i++) {
            paint(ui);
            EXPECT_EQ(being_facing(watched), (10 + r.facing_change) & 255);
            EXPECT_EQ(being_location_x(watched), 1000 + r.x_change);
            EXPECT_EQ(ui->view.about, r.about);
            EXPECT_EQ(group->selected, &group->beings[static_cast<size_t>(r.selected)]);
        }
        finish(ui);
    }
}

// Positions far outside a window act as the nearest position a view could
// have: no arithmetic on them overflows (the sanitizer build checks that).
TEST(SharedInput, FarPositionsActAsTheNearestEnd)
{
    constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
    struct row {
        double x;
        double y;
        int32_t window;
        uint8_t option;
        int32_t facing_change;
        int32_t tilt_change;
    };
    const row cases[] = {
        {-1e12, 100, WINDOW_TERRAIN, 0, -1, 0},
        {-2147483648.0, 100, WINDOW_TERRAIN, 0, -1, 0},
        {-3e9, 100, WINDOW_TERRAIN, 0, -1, 0},
        {1e12, 100, WINDOW_TERRAIN, 0, 1, 0},
        {2147483647.0, 100, WINDOW_TERRAIN, 0, 1, 0},
        {NOT_A_NUMBER, 100, WINDOW_TERRAIN, 0, -1, 0}, // taken as 0
        {256, -1e12, WINDOW_TERRAIN, 1, 0, 1},
        {256, 1e12, WINDOW_TERRAIN, 1, 0, 0},
        {-1e12, 100, WINDOW_TERRAIN, 1, 0, 0},
        {-1e12, -1e12, WINDOW_CONTROL, 0, 0, 0},
        {-2147483648.0, NAME_Y, WINDOW_CONTROL, 0, 0, 0},
        {1e12, 1e12, WINDOW_CONTROL, 0, 0, 0},
        {NAME_X, 2147483647.0, WINDOW_CONTROL, 0, 0, 0},
    };
    for (const row &r : cases) {
        SCOPED_TRACE(std::to_string(r.x) + ", " + std::to_string(r.y) + " in " + std::to_string(r.window));
        gui_context *ui = clickable_world();
        Simulation *group = ui->world;
        const uint8_t tilt = ui->view.tilt;
        shared_mouse_option(ui, r.option);
        shared_mouse(ui, r.x, r.y, r.window);
        paint(ui);
        shared_mouse_up(ui);
        paint(ui);
        shared_mouse_option(ui, 0);
        EXPECT_EQ(being_facing(&group->beings[0]), (10 + r.facing_change) & 255);
        EXPECT_EQ(ui->view.tilt, static_cast<uint8_t>(tilt + r.tilt_change));
        EXPECT_EQ(group->selected, &group->beings[0]);
        finish(ui);
    }
    // The name grid takes any position itself.
    gui_context *ui = clickable_world();
    for (const int32_t x : {INT32_MIN, -8, INT32_MAX})
        for (const int32_t y : {INT32_MIN, INT32_MAX}) {
            EXPECT_EQ(name_grid_number(&ui->names, x, y), 0) << x << ", " << y;
            name_grid_hit(&ui->names, ui->world, x, y);
        }
    EXPECT_EQ(name_grid_number(&ui->names, INT32_MIN, NAME_Y), 0);
    EXPECT_NE(name_grid_number(&ui->names, NAME_X, NAME_Y), 0);
}

// Paused, the watched being's text stays as it was written, but choosing
// another being (a name, Ctrl+Up) describes that one at once.
TEST(SharedPause, AnotherWatchedBeingIsDescribedAtOnce)
{
    gui_context *ui = clickable_world();
    Simulation *group = ui->world;
    const uint16_t time = land_time(&ui->world->land);
    shared_mouse(ui, NAME_X, NAME_Y, WINDOW_CONTROL);
    shared_mouse_up(ui);
    paint(ui);
    ASSERT_EQ(group->selected, &group->beings[5]);
    EXPECT_EQ(std::string(ui->world->watch_text).rfind(name_of(&group->beings[5]), 0), 0u) << ui->world->watch_text;
    shared_key_down(ui, KEY_CONTROL_FLAG + KEY_UP, WINDOW_MAP);
    paint(ui);
    shared_key_up(ui);
    ASSERT_EQ(group->selected, &group->beings[6]);
    const std::string text = ui->world->watch_text;
    EXPECT_EQ(text.rfind(name_of(&group->beings[6]), 0), 0u) << text;
    // The same being moved: its text stays.
    shared_key_down(ui, KEY_RIGHT, WINDOW_MAP);
    paint(ui);
    shared_key_up(ui);
    paint(ui);
    EXPECT_EQ(std::string(ui->world->watch_text), text);
    EXPECT_EQ(land_time(&ui->world->land), time);
}

// With no being watched the control view offers nothing: no text of a being
// that is gone, and no names to click.
TEST(SharedWatch, NoWatchedBeingLeavesTheTextEmpty)
{
    gui_context *ui = start();
    Simulation *group = ui->world;
    paint(ui);
    ASSERT_NE(ui->world->watch_text[0], 0);
    group->selected = nullptr;
    shared_watch_refresh(ui);
    EXPECT_EQ(ui->world->watch_text[0], 0);
    EXPECT_EQ(ui->world->watch_text_busy, 0);
    paint(ui);
    for (int32_t i = 0; i < SIDE * SIDE; i++)
        ASSERT_EQ(control(ui)[i], 0) << i;
}

} // namespace shared_test
