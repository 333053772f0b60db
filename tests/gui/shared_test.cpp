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

// Must come first in its process: nothing may have been initialised yet (ctest runs each case alone).
TEST(SharedCycle, NothingHappensBeforeInitialisation)
{
    if (shared_state_get()->initialised != 0 || sim_pending_mode() != MODE_IDLE)
        GTEST_SKIP() << "needs a process in which nothing has started";
    for (uint8_t kind = 0; kind < WINDOW_COUNT; kind++)
        EXPECT_EQ(shared_cycle(5, kind), 0);
    EXPECT_EQ(sim_pending_mode(), MODE_IDLE);
    EXPECT_EQ(sim_group()->being_count, 0u);
    EXPECT_EQ(shared_draw(WINDOW_MAP, 512, 512), nullptr);
}

TEST(SharedInit, GeometryAndTheControlWindowCreatesTheSimulation)
{
    shared_geometry geometry{};
    shared_init_geometry(&geometry);
    EXPECT_EQ(geometry.window_count, 3);
    EXPECT_EQ(geometry.width, 512);
    EXPECT_EQ(geometry.height, 512);
    EXPECT_EQ(geometry.menu, 1);

    *shared_state_get() = SHARED_STATE_START;
    EXPECT_EQ(shared_init(WINDOW_MAP, 7), WINDOW_MAP);
    EXPECT_EQ(shared_init(WINDOW_TERRAIN, 7), WINDOW_TERRAIN);
    EXPECT_EQ(shared_init(WINDOW_CONTROL, 7), WINDOW_CONTROL);
    EXPECT_EQ(sim_pending_mode(), MODE_START);
    EXPECT_EQ(sim_group()->watch_text_enabled, 1);
    shared_cycle(1, WINDOW_CONTROL);
    EXPECT_EQ(sim_group()->being_count, 128u);
    EXPECT_EQ(land_time(), 301);
    // The watch text of the selected being is written after the cycle.
    EXPECT_EQ(std::string(sim_watch_text()).rfind(name_of(sim_group()->selected), 0), 0u);
    EXPECT_EQ(shared_draw(WINDOW_MAP, 512, 512), static_cast<uint8_t *>(sim_memory_block()) + 0x1000000);
    EXPECT_EQ(shared_draw(WINDOW_TERRAIN, 512, 512), static_cast<uint8_t *>(sim_memory_block()));
    EXPECT_EQ(shared_draw(WINDOW_CONTROL, 512, 512), static_cast<uint8_t *>(sim_memory_block()) + 0xC00000);
    EXPECT_EQ(shared_draw(3, 512, 512), nullptr);
}

TEST(SharedKeys, HeldArrowActsOncePerPaint)
{
    Simulation *group = start();
    shared_menu(MENU_PAUSE);
    being *local = group->selected;
    place(local, 32700, 500);
    local->delta.direction_facing = 250;
    shared_key_down(KEY_RIGHT, WINDOW_MAP);
    for (int32_t i = 0; i < 3; i++)
        paint();
    EXPECT_EQ(being_location_x(local), (32700 + 300) & 0x7FFF);
    EXPECT_EQ(being_location_y(local), 500);
    shared_key_down(KEY_RIGHT, WINDOW_TERRAIN);
    for (int32_t i = 0; i < 3; i++)
        paint();
    EXPECT_EQ(being_facing(local), (250 + 3) & 255);
    shared_key_up();
    paint();
    EXPECT_EQ(being_facing(local), (250 + 3) & 255);
}

TEST(SharedKeys, EveryKeyActionOnEitherWindow)
{
    Simulation *group = start();
    shared_menu(MENU_PAUSE);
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
        shared_key_down(r.key, r.window);
        paint();
        shared_key_up();
        EXPECT_EQ(being_location_x(local), r.x) << r.key << " in " << int(r.window);
        EXPECT_EQ(being_location_y(local), r.y) << r.key << " in " << int(r.window);
        EXPECT_EQ(being_facing(local), r.facing) << r.key << " in " << int(r.window);
        EXPECT_EQ(group->selected, local);
    }
}

TEST(SharedKeys, ControlUpAndDownWrapTheSelection)
{
    Simulation *group = start();
    shared_menu(MENU_PAUSE);
    group->selected = &group->beings[group->being_count - 1];
    shared_key_down(KEY_CONTROL_FLAG + KEY_UP, WINDOW_MAP);
    paint();
    EXPECT_EQ(group->selected, &group->beings[0]);
    shared_key_down(KEY_CONTROL_FLAG + KEY_DOWN, WINDOW_TERRAIN);
    paint();
    EXPECT_EQ(group->selected, &group->beings[group->being_count - 1]);
    shared_key_up();
    EXPECT_EQ(shared_menu(MENU_NEXT), 0);
    EXPECT_EQ(group->selected, &group->beings[0]);
    EXPECT_EQ(shared_menu(MENU_PREVIOUS), 0);
    EXPECT_EQ(group->selected, &group->beings[group->being_count - 1]);
}

TEST(SharedKeys, NothingHappensWithoutASelectedBeing)
{
    Simulation *group = start();
    shared_menu(MENU_PAUSE);
    group->selected = nullptr;
    const std::vector<uint8_t> before(reinterpret_cast<uint8_t *>(group->beings.data()),
                                      reinterpret_cast<uint8_t *>(group->beings.data() + group->being_count));
    for (uint16_t key : {KEY_LEFT, KEY_UP, uint16_t(KEY_CONTROL_FLAG + KEY_UP)}) {
        for (uint8_t window : {WINDOW_MAP, WINDOW_TERRAIN}) {
            shared_key_down(key, window);
            paint();
            shared_key_up();
        }
    }
    shared_mouse_option(0);
    shared_mouse(10, 10, WINDOW_TERRAIN);
    paint();
    shared_mouse_option(1);
    shared_mouse(10, 10, WINDOW_MAP);
    paint();
    shared_mouse_up();
    EXPECT_EQ(group->selected, nullptr);
    const std::vector<uint8_t> after(reinterpret_cast<uint8_t *>(group->beings.data()),
                                     reinterpret_cast<uint8_t *>(group->beings.data() + group->being_count));
    EXPECT_TRUE(before == after);
}

TEST(SharedMouse, MapClicksSelectNearestOrPlaceWithOption)
{
    Simulation *group = start();
    shared_menu(MENU_PAUSE);
    being *watched = &group->beings[0];
    being *other = &group->beings[1];
    group->selected = watched;
    draw_toggle_follow(); // the view centre stays at (256, 256)
    place(watched, 100 * 64, 100 * 64);
    for (uint32_t i = 1; i < group->being_count; i++)
        place(&group->beings[i], 300 * 64, 300 * 64);
    place(other, 200 * 64, 200 * 64);
    // Squared distance 36: too far; 26: near enough.
    shared_mouse_option(0);
    shared_mouse(206, 200, WINDOW_MAP);
    paint();
    shared_mouse_up();
    EXPECT_EQ(group->selected, watched);
    shared_mouse(205, 201, WINDOW_MAP);
    paint();
    shared_mouse_up();
    EXPECT_EQ(group->selected, other);
    // With option the selected being goes to the tile: (511, 0) is location (32704, 0).
    shared_mouse_option(1);
    shared_mouse(511.7, 0.2, WINDOW_MAP);
    paint();
    shared_mouse_up();
    EXPECT_EQ(being_location_x(other), 32704);
    EXPECT_EQ(being_location_y(other), 0);
    // The map is never scrolled: wherever the view centre is, a click acts on the tile under the pointer.
    draw_toggle_follow();
    paint();
    ASSERT_EQ(draw_view_centre_x(), 511);
    shared_mouse(10.9, 20, WINDOW_MAP);
    paint();
    shared_mouse_up();
    EXPECT_EQ(being_location_x(other), 10 * 64);
    EXPECT_EQ(being_location_y(other), 20 * 64);
    shared_mouse_option(0);
    shared_mouse(102, 99, WINDOW_MAP);
    paint();
    shared_mouse_up();
    EXPECT_EQ(group->selected, watched);
}

TEST(SharedMouse, TerrainClicksTurnTiltAndHideTheAbout)
{
    Simulation *group = start();
    shared_menu(MENU_PAUSE);
    being *local = group->selected;
    local->delta.direction_facing = 10;
    shared_about("test");
    EXPECT_EQ(draw_about(), 1);
    shared_mouse_option(0);
    shared_mouse(256, 100, WINDOW_TERRAIN);
    paint();
    paint(); // held: acts on every paint
    shared_mouse_up();
    paint();
    EXPECT_EQ(being_facing(local), 8);
    EXPECT_EQ(draw_about(), 0);
    shared_mouse(257, 100, WINDOW_TERRAIN);
    paint();
    shared_mouse_up();
    EXPECT_EQ(being_facing(local), 9);
    struct row {
        double x, y;
        int32_t tilt_change;
    };
    const row cases[] = {{200, 100, 1}, {200, 300, -1}, {200, 450, 0}, {128, 100, 0}, {384, 100, 0}, {129, 127, 1}};
    shared_mouse_option(1);
    for (const row &r : cases) {
        const uint8_t tilt = draw_brain_tilt();
        shared_mouse(r.x, r.y, WINDOW_TERRAIN);
        paint();
        shared_mouse_up();
        EXPECT_EQ(draw_brain_tilt(), static_cast<uint8_t>(tilt + r.tilt_change)) << r.x << "," << r.y;
    }
    EXPECT_EQ(being_facing(local), 9);
}

TEST(SharedMouse, ControlClickSelectsOnReleaseOnlyOnce)
{
    Simulation *group = start();
    shared_menu(MENU_PAUSE);
    // Paused, the watch text stays as written here: a friend line naming being 5.
    const std::string wanted = name_of(&group->beings[5]);
    const std::string text = "Friend\n    00001  *" + wanted + "* 0\n";
    std::strcpy(sim_watch_text(), text.c_str());
    paint();
    int32_t hit_x = -1;
    int32_t hit_y = -1;
    for (int32_t y = 8; y < 500 && hit_x < 0; y += 14)
        for (int32_t x = 8; x < 500 && hit_x < 0; x += 8)
            if (name_grid_number(x, y) != 0) {
                hit_x = x;
                hit_y = y;
            }
    ASSERT_EQ(hit_x, 8 + 8 * 11);
    ASSERT_EQ(hit_y, 8 + 14);
    EXPECT_EQ(name_grid_name(name_grid_number(hit_x, hit_y)), wanted);
    being *watched = group->selected;
    ASSERT_NE(name_of(watched), wanted);
    // Down on an empty place, dragged onto the name: nothing while held.
    shared_mouse(500, 500, WINDOW_CONTROL);
    paint();
    shared_mouse(hit_x + 3, hit_y + 5, WINDOW_CONTROL);
    paint();
    paint();
    EXPECT_EQ(group->selected, watched);
    shared_mouse_up();
    paint();
    ASSERT_NE(group->selected, nullptr);
    EXPECT_EQ(name_of(group->selected), wanted);
    // Exactly once: moving the selection away, later paints do not click again.
    group->selected = watched;
    paint();
    paint();
    EXPECT_EQ(group->selected, watched);
}

TEST(SharedPause, KeepsSimulationAndWatchTextWhileKeysAndClicksAct)
{
    Simulation *group = start();
    paint();
    EXPECT_EQ(shared_menu(MENU_PAUSE), 1);
    EXPECT_EQ(shared_paused(), 1);
    const uint16_t time = land_time();
    const std::string text = sim_watch_text();
    being *local = group->selected;
    const int32_t x = being_location_x(local);
    shared_key_down(KEY_RIGHT, WINDOW_MAP);
    paint();
    paint();
    shared_key_up();
    EXPECT_EQ(land_time(), time);
    EXPECT_EQ(sim_watch_text(), text);
    EXPECT_EQ(being_location_x(local), (x + 200) & 0x7FFF);
    EXPECT_EQ(shared_menu(MENU_PAUSE), 0);
    paint();
    EXPECT_EQ(land_time(), time + 1);
}

namespace {

// A paused world whose control view offers one name, that of being 5, at
// (NAME_X, NAME_Y); the watched being is being 0, facing 10, with the about
// text shown.
constexpr int32_t NAME_X = 8 + 8 * 11 + 3;
constexpr int32_t NAME_Y = 8 + 14 + 5;

Simulation *clickable_world()
{
    Simulation *group = start();
    shared_menu(MENU_PAUSE);
    group->selected = &group->beings[0];
    shared_watch_refresh();
    const std::string text = "Friend\n    00001  *" + name_of(&group->beings[5]) + "* 0\n";
    std::strcpy(sim_watch_text(), text.c_str());
    place(&group->beings[0], 1000, 2000);
    group->beings[0].delta.direction_facing = 10;
    shared_about("test");
    paint();
    return group;
}

} // namespace

// A press and its release between two paints count once at the next paint,
// as a press held over it would: nothing is lost for being quicker than a paint.
TEST(SharedInput, PressAndReleaseWithinOnePaintCountOnce)
{
    struct row {
        const char *name;
        void (*input)();
        int32_t facing_change; // of the watched being
        int32_t x_change;
        int32_t about; // after
        int32_t selected; // the slot watched after
    };
    const row cases[] = {
        {"terrain click left of the middle", [] { shared_mouse(100, 100, WINDOW_TERRAIN), shared_mouse_up(); }, -1, 0,
         0, 0},
        {"terrain click right of the middle", [] { shared_mouse(400, 100, WINDOW_TERRAIN), shared_mouse_up(); }, 1, 0,
         0, 0},
        {"click on a name", [] { shared_mouse(NAME_X, NAME_Y, WINDOW_CONTROL), shared_mouse_up(); }, 0, 0, 1, 5},
        {"click beside the names", [] { shared_mouse(500, 500, WINDOW_CONTROL), shared_mouse_up(); }, 0, 0, 1, 0},
        {"pressed beside, let go on the name",
         [] {
             shared_mouse(500, 500, WINDOW_CONTROL), shared_mouse(NAME_X, NAME_Y, WINDOW_CONTROL), shared_mouse_up();
         },
         0, 0, 1, 5},
        {"tap of Right on the map", [] { shared_key_down(KEY_RIGHT, WINDOW_MAP), shared_key_up(); }, 0, 100, 1, 0},
        {"tap of Right on the control view", [] { shared_key_down(KEY_RIGHT, WINDOW_CONTROL), shared_key_up(); }, 0, 0,
         1, 0},
        {"two taps",
         [] {
             shared_key_down(KEY_RIGHT, WINDOW_MAP), shared_key_up();
             shared_key_down(KEY_RIGHT, WINDOW_MAP), shared_key_up();
         },
         0, 200, 1, 0},
        {"Right taken over by Left before a paint",
         [] { shared_key_down(KEY_RIGHT, WINDOW_MAP), shared_key_down(KEY_LEFT, WINDOW_MAP), shared_key_up(); }, 0,
         100 - 100, 1, 0},
        {"a held key's repeated presses",
         [] {
             shared_key_down(KEY_RIGHT, WINDOW_TERRAIN), shared_key_down(KEY_RIGHT, WINDOW_TERRAIN);
             shared_key_down(KEY_RIGHT, WINDOW_TERRAIN), shared_key_up();
         },
         1, 0, 1, 0},
        {"a terrain click and a name click",
         [] {
             shared_mouse(100, 100, WINDOW_TERRAIN), shared_mouse_up();
             shared_mouse(NAME_X, NAME_Y, WINDOW_CONTROL), shared_mouse_up();
         },
         -1, 0, 0, 5},
    };
    for (const row &r : cases) {
        SCOPED_TRACE(r.name);
        Simulation *group = clickable_world();
        being *watched = &group->beings[0];
        r.input();
        // Counted once: a second paint adds nothing.
        for (int32_t i = 0; i < 2; i++) {
            paint();
            EXPECT_EQ(being_facing(watched), (10 + r.facing_change) & 255);
            EXPECT_EQ(being_location_x(watched), 1000 + r.x_change);
            EXPECT_EQ(draw_about(), r.about);
            EXPECT_EQ(group->selected, &group->beings[static_cast<size_t>(r.selected)]);
        }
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
        Simulation *group = clickable_world();
        const uint8_t tilt = draw_brain_tilt();
        shared_mouse_option(r.option);
        shared_mouse(r.x, r.y, r.window);
        paint();
        shared_mouse_up();
        paint();
        shared_mouse_option(0);
        EXPECT_EQ(being_facing(&group->beings[0]), (10 + r.facing_change) & 255);
        EXPECT_EQ(draw_brain_tilt(), static_cast<uint8_t>(tilt + r.tilt_change));
        EXPECT_EQ(group->selected, &group->beings[0]);
    }
    // The name grid takes any position itself.
    for (const int32_t x : {INT32_MIN, -8, INT32_MAX})
        for (const int32_t y : {INT32_MIN, INT32_MAX}) {
            EXPECT_EQ(name_grid_number(x, y), 0) << x << ", " << y;
            name_grid_hit(x, y);
        }
    EXPECT_EQ(name_grid_number(INT32_MIN, NAME_Y), 0);
    EXPECT_NE(name_grid_number(NAME_X, NAME_Y), 0);
}

// Paused, the watched being's text stays as it was written, but choosing
// another being (a name, Ctrl+Up) describes that one at once.
TEST(SharedPause, AnotherWatchedBeingIsDescribedAtOnce)
{
    Simulation *group = clickable_world();
    const uint16_t time = land_time();
    shared_mouse(NAME_X, NAME_Y, WINDOW_CONTROL);
    shared_mouse_up();
    paint();
    ASSERT_EQ(group->selected, &group->beings[5]);
    EXPECT_EQ(std::string(sim_watch_text()).rfind(name_of(&group->beings[5]), 0), 0u) << sim_watch_text();
    shared_key_down(KEY_CONTROL_FLAG + KEY_UP, WINDOW_MAP);
    paint();
    shared_key_up();
    ASSERT_EQ(group->selected, &group->beings[6]);
    const std::string text = sim_watch_text();
    EXPECT_EQ(text.rfind(name_of(&group->beings[6]), 0), 0u) << text;
    // The same being moved: its text stays.
    shared_key_down(KEY_RIGHT, WINDOW_MAP);
    paint();
    shared_key_up();
    paint();
    EXPECT_EQ(std::string(sim_watch_text()), text);
    EXPECT_EQ(land_time(), time);
}

// With no being watched the control view offers nothing: no text of a being
// that is gone, and no names to click.
TEST(SharedWatch, NoWatchedBeingLeavesTheTextEmpty)
{
    Simulation *group = start();
    paint();
    ASSERT_NE(sim_watch_text()[0], 0);
    group->selected = nullptr;
    shared_watch_refresh();
    EXPECT_EQ(sim_watch_text()[0], 0);
    EXPECT_EQ(sim_watch_text_busy(), 0);
    paint();
    for (int32_t i = 0; i < SIDE * SIDE; i++)
        ASSERT_EQ(control()[i], 0) << i;
}

} // namespace shared_test
