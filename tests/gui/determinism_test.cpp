#include <gtest/gtest.h>

#include <ios>

#include "gui_world.h"
#include "land/time.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace determinism_test {

using namespace gui_world;

namespace {

// Input between paints, as a user might give it.
void input_before(gui_context *ui, int32_t paint_index)
{
    switch (paint_index) {
    case 3: shared_key_down(ui, KEY_RIGHT, WINDOW_MAP); break;
    case 6: shared_key_up(ui); break;
    case 8: shared_key_down(ui, KEY_UP, WINDOW_TERRAIN); break;
    case 11: shared_key_down(ui, KEY_CONTROL_FLAG + KEY_UP, WINDOW_MAP); break;
    case 12: shared_key_up(ui); break;
    case 15: // selects the being nearest tile (100, 400)
        shared_mouse_option(ui, 0);
        shared_mouse(ui, 100.25, 400.75, WINDOW_MAP);
        break;
    case 16: shared_mouse_up(ui); break;
    case 18:
        shared_mouse_option(ui, 0);
        shared_mouse(ui, 40, 300, WINDOW_TERRAIN);
        break;
    case 20: shared_mouse_up(ui); break;
    case 22:
        shared_mouse_option(ui, 1);
        shared_mouse(ui, 200, 60, WINDOW_TERRAIN);
        break;
    case 23:
        shared_mouse_up(ui);
        shared_mouse_option(ui, 0);
        shared_mouse(ui, 8 + 8 * 12, 8 + 14 * 6, WINDOW_CONTROL);
        break;
    case 24: shared_mouse_up(ui); break;
    case 26: shared_menu(ui, MENU_BRAINCODE); break;
    case 27: shared_menu(ui, MENU_TERRITORY); break;
    default: break;
    }
}

} // namespace

// The constants change only with a change of behaviour, in the same commit, with the reason.
TEST(Determinism, ViewsAfterFixedPaintsWithKeysAndClicks)
{
    gui_context *ui = start(42);
    Simulation *group = ui->world;
    shared_menu(ui, MENU_LISTS);
    constexpr int32_t PAINTS = 30;
    for (int32_t i = 0; i < PAINTS; i++) {
        input_before(ui, i);
        paint(ui, 1000 + static_cast<uint32_t>(i / 4));
    }
    const uint32_t map_hash = view_hash(ui, DRAW_KIND_MAP);
    const uint32_t terrain_hash = view_hash(ui, DRAW_KIND_TERRAIN);
    const uint32_t control_hash = view_hash(ui, DRAW_KIND_CONTROL);
    EXPECT_EQ(land_time(&group->land), 300 + 1 + PAINTS);
    EXPECT_EQ(group->selected, &group->beings[32]) << group->selected - group->beings.data();
    EXPECT_EQ(map_hash, 0xD05973A2u) << std::hex << map_hash;
    EXPECT_EQ(terrain_hash, 0xE5E5C00Eu) << std::hex << terrain_hash;
    EXPECT_EQ(control_hash, 0xECD53E24u) << std::hex << control_hash;
}

// Two shells in one process, each with its world, painted in turn (the other
// on its own thread count): each draws what it draws alone, so the first
// still gives the pinned hashes.
TEST(Determinism, TwoShellsPaintedInTurnDrawWhatEachDrawsAlone)
{
    gui_context *ui = start(42);
    gui_context *other = start(7);
    ASSERT_EQ(sim_threads_set(other->world, 3), 0);
    shared_menu(ui, MENU_LISTS);
    shared_menu(other, MENU_TERRITORY);
    constexpr int32_t PAINTS = 30;
    for (int32_t i = 0; i < PAINTS; i++) {
        input_before(ui, i);
        paint(ui, 1000 + static_cast<uint32_t>(i / 4));
        input_before(other, (i + 5) % PAINTS);
        paint(other, 2000 + static_cast<uint32_t>(i));
    }
    EXPECT_EQ(view_hash(ui, DRAW_KIND_MAP), 0xD05973A2u);
    EXPECT_EQ(view_hash(ui, DRAW_KIND_TERRAIN), 0xE5E5C00Eu);
    EXPECT_EQ(view_hash(ui, DRAW_KIND_CONTROL), 0xECD53E24u);
    const uint32_t other_hashes[3] = {view_hash(other, DRAW_KIND_MAP), view_hash(other, DRAW_KIND_TERRAIN),
                                      view_hash(other, DRAW_KIND_CONTROL)};
    finish(ui);
    finish(other);
    gui_context *alone = start(7);
    shared_menu(alone, MENU_TERRITORY);
    for (int32_t i = 0; i < PAINTS; i++) {
        input_before(alone, (i + 5) % PAINTS);
        paint(alone, 2000 + static_cast<uint32_t>(i));
    }
    EXPECT_EQ(view_hash(alone, DRAW_KIND_MAP), other_hashes[0]);
    EXPECT_EQ(view_hash(alone, DRAW_KIND_TERRAIN), other_hashes[1]);
    EXPECT_EQ(view_hash(alone, DRAW_KIND_CONTROL), other_hashes[2]);
}

} // namespace determinism_test
