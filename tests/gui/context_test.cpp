// A context for a world it does not own: the pictures a front end without
// windows takes (the console's snapshot, a scripting module).
#include <gtest/gtest.h>

#include <vector>

#include "gui_world.h"
#include "support/world.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace context_test {

using namespace gui_world;

namespace {

// The three views of a context made for group, drawn once and hashed in window order.
std::vector<uint32_t> hashes_of_a_new_context(Simulation *group)
{
    gui_context *ui = gui_context_create(group);
    EXPECT_NE(ui, nullptr);
    if (ui == nullptr)
        return {};
    EXPECT_EQ(gui_context_world(ui), group);
    gui_context_draw(ui, DRAW_ALL);
    std::vector<uint32_t> hashes;
    for (const int32_t kind : {DRAW_KIND_MAP, DRAW_KIND_TERRAIN, DRAW_KIND_CONTROL})
        hashes.push_back(view_hash(ui, kind));
    gui_context_destroy(ui);
    return hashes;
}

} // namespace

TEST(GuiContext, ViewsOfAWorldItDoesNotOwn)
{
    Simulation *group = support::new_world(42);
    for (int32_t i = 0; i < 90; i++)
        sim_cycle(group);
    const std::vector<uint8_t> fine_before(group->land.fine_heights.begin(), group->land.fine_heights.end());
    gui_context *ui = gui_context_create(group);
    ASSERT_NE(ui, nullptr);
    gui_context_draw(ui, DRAW_ALL);
    struct row {
        int32_t kind;
        int32_t width;
        int32_t height;
    };
    for (const row &r : {row{DRAW_KIND_MAP, 512, 512}, row{DRAW_KIND_TERRAIN, 512, 512},
                         row{DRAW_KIND_CONTROL, 512, 512}, row{3, 0, 0}, row{-1, 0, 0}}) {
        int32_t width = -1;
        int32_t height = -1;
        const uint8_t *pixels = gui_context_pixels(ui, r.kind, &width, &height);
        EXPECT_EQ(pixels != nullptr, r.width != 0) << r.kind;
        EXPECT_EQ(width, r.width) << r.kind;
        EXPECT_EQ(height, r.height) << r.kind;
    }
    // The control view describes the watched being, whose name is drawn first.
    EXPECT_EQ(std::string(group->watch_text).rfind(name_of(group->selected), 0), 0u);
    ASSERT_GT(draw_erase_count(&ui->marks), group->being_count * 9);
    gui_context_destroy(ui);
    // The world keeps no mark of the context: every fine cell off the shore
    // is as it was (the shore shows the tide's colours now).
    int32_t changed = 0;
    for (int32_t i = 0; i < LAND_FINE_CELLS; i++)
        changed +=
            !land_shore(&group->land, i % LAND_FINE_MAP, i / LAND_FINE_MAP) &&
            group->land.fine_heights[static_cast<size_t>(i) * 2 + 1] != fine_before[static_cast<size_t>(i) * 2 + 1];
    EXPECT_EQ(changed, 0);
    // So a new context, or the same world's pictures taken again, draw the same pixels.
    const std::vector<uint32_t> first = hashes_of_a_new_context(group);
    EXPECT_EQ(hashes_of_a_new_context(group), first);
}

// The pictures of two worlds drawn in turn are those of each world alone.
TEST(GuiContext, TwoWorldsDrawnInTurnAsEachAlone)
{
    Simulation *one = support::new_world(42);
    Simulation *other = support::new_world(7);
    ASSERT_EQ(sim_threads_set(other, 3), 0);
    std::vector<std::vector<uint32_t>> one_in_turn;
    std::vector<std::vector<uint32_t>> other_in_turn;
    for (int32_t i = 0; i < 4; i++) {
        one_in_turn.push_back(hashes_of_a_new_context(one));
        other_in_turn.push_back(hashes_of_a_new_context(other));
        for (int32_t k = 0; k < 30; k++) {
            sim_cycle(one);
            sim_cycle(other);
        }
    }
    Simulation *one_alone = support::new_world(42);
    for (int32_t i = 0; i < 4; i++) {
        EXPECT_EQ(hashes_of_a_new_context(one_alone), one_in_turn[static_cast<size_t>(i)]) << i;
        for (int32_t k = 0; k < 30; k++)
            sim_cycle(one_alone);
    }
    Simulation *other_alone = support::new_world(7);
    for (int32_t i = 0; i < 4; i++) {
        EXPECT_EQ(hashes_of_a_new_context(other_alone), other_in_turn[static_cast<size_t>(i)]) << i;
        for (int32_t k = 0; k < 30; k++)
            sim_cycle(other_alone);
    }
    EXPECT_NE(one_in_turn[0], other_in_turn[0]);
}

} // namespace context_test
