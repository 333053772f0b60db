// The cycle's choice of thread count: it tries fewer and more threads now
// and then (less often after each try that lost), keeps a count that ran
// clearly faster, and goes back when the machine frees up. Fed window times
// made up for each count.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "entity/being.h"
#include "support/world.h"
#include "universe/cycle.h"
#include "universe/cycle_adapt.h"
#include "universe/sim.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace cycle_adapt_test {

namespace {

// Runs windows windows, each taking time(count) for the count chosen; returns the counts.
std::vector<uint32_t> run_windows(cycle_adapt &adapt, uint32_t windows, const std::function<uint64_t(uint32_t)> &time)
{
    std::vector<uint32_t> counts;
    for (uint32_t w = 0; w < windows; w++) {
        const uint32_t count = adapt.trying;
        counts.push_back(count);
        cycle_adapt_window(adapt, time(count));
    }
    return counts;
}

uint32_t share_on(const std::vector<uint32_t> &counts, uint32_t from, uint32_t count)
{
    uint32_t on = 0;
    for (uint32_t i = from; i < counts.size(); i++)
        on += counts[i] == count;
    return on;
}

} // namespace

TEST(CycleAdapt, KeepsTheFastestCountAndFollowsTheMachine)
{
    // Quiet: the more threads the faster; it stays on all 15, trying fewer now and then.
    cycle_adapt adapt = cycle_adapt_start(15);
    std::vector<uint32_t> counts = run_windows(adapt, 40, [](uint32_t n) { return 1000000 / n + 20000; });
    EXPECT_EQ(adapt.count, 15u);
    EXPECT_GE(share_on(counts, 0, 15), 36u) << "tries that lost were not spaced out";
    EXPECT_GT(share_on(counts, 0, 8), 0u) << "fewer threads were never tried";
    EXPECT_EQ(share_on(counts, 20, 8), 1u) << "after two lost tries, one in the next twenty windows";

    // Busy: 15 threads take twice as long as 8, and 4 longer again; it settles on 8.
    counts = run_windows(adapt, 80, [](uint32_t n) { return n == 15 ? 400000u : n == 8 ? 200000u : 260000u; });
    EXPECT_EQ(adapt.count, 8u);
    EXPECT_GE(share_on(counts, 40, 8), 34u);

    // Quiet again: it climbs back to all the threads within a long wait.
    counts = run_windows(adapt, 2 * ADAPT_WAIT_MOST + 8, [](uint32_t n) { return 1000000 / n + 20000; });
    EXPECT_EQ(adapt.count, 15u);

    // A difference within the noise moves nothing.
    counts = run_windows(adapt, 40, [](uint32_t n) { return n == 15 ? 100000u : 98000u; });
    EXPECT_EQ(adapt.count, 15u);
}

TEST(CycleAdapt, TheDriftOfADayDoesNotPassForAFasterCount)
{
    // Every window a fifth shorter than the one before (a day growing
    // quieter), fewer threads a tenth slower in the same window: a try
    // judged against the window before it alone would win.
    cycle_adapt adapt = cycle_adapt_start(15);
    uint64_t base = 1000000000000;
    const std::vector<uint32_t> counts = run_windows(adapt, 40, [&base](uint32_t n) {
        base = base * 4 / 5;
        return n == 15 ? base : base + base / 10;
    });
    EXPECT_GT(share_on(counts, 0, 8), 0u) << "fewer threads were never tried";
    EXPECT_EQ(adapt.count, 15u);
    EXPECT_LE(share_on(counts, 0, 8), 4u);

    // Growing busier the same way, with fewer threads truly faster: it moves.
    cycle_adapt busy = cycle_adapt_start(15);
    uint64_t rising = 1000000;
    run_windows(busy, 40, [&rising](uint32_t n) {
        rising = rising * 5 / 4;
        return n == 15 ? rising : rising - rising / 5;
    });
    EXPECT_LT(busy.count, 15u);
}

TEST(CycleAdapt, OneThreadHasNothingToChoose)
{
    cycle_adapt adapt = cycle_adapt_start(1);
    const std::vector<uint32_t> counts = run_windows(adapt, 12, [](uint32_t) { return 5000u; });
    for (uint32_t count : counts)
        EXPECT_EQ(count, 1u);
    cycle_adapt zero = cycle_adapt_start(0);
    EXPECT_EQ(cycle_adapt_window(zero, 10), 1u);
}

// A world that chooses its count ends as the same world on every fixed count.
TEST(CycleAdapt, AWorldThatChoosesEndsAsOnAFixedCount)
{
    Simulation *fixed = support::new_world(42);
    Simulation *choosing = support::new_world(42);
    ASSERT_EQ(sim_threads_set(fixed, 1), 0);
    ASSERT_EQ(sim_threads_set(choosing, 6), 0);
    cycle_threads_adapt(choosing, true);
    std::vector<uint32_t> used;
    for (uint32_t cycle = 0; cycle < 8 * ADAPT_WINDOW; cycle++) {
        sim_cycle(fixed);
        sim_cycle(choosing);
        used.push_back(cycle_threads_used(choosing));
    }
    ASSERT_EQ(fixed->being_count, choosing->being_count);
    EXPECT_EQ(std::memcmp(fixed->beings.data(), choosing->beings.data(), sizeof(being) * fixed->being_count), 0);
    bool tried_fewer = false;
    for (uint32_t count : used)
        tried_fewer |= count < 6;
    EXPECT_TRUE(tried_fewer) << "the world never tried fewer threads";
    cycle_threads_adapt(choosing, false);
    sim_cycle(choosing);
    EXPECT_EQ(cycle_threads_used(choosing), 6u);
}

} // namespace cycle_adapt_test
