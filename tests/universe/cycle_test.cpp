#include "support/world.h"
#include "universe/cycle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "entity/being.h"
#include "entity/episodic.h"
#include "land/land.h"
#include "universe/sim.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace cycle_test {

namespace {

Simulation *started(uint32_t seed)
{
    Simulation *group = support::new_world(seed);
    group->birth_report = nullptr;
    group->death_report = nullptr;
    return group;
}

struct event_log {
    std::vector<std::string> lines;
    std::thread::id caller;
    uint32_t from_other_threads = 0;
};

event_log *events = nullptr;

void keep_event(const char *line)
{
    events->lines.emplace_back(line);
    if (std::this_thread::get_id() != events->caller)
        events->from_other_threads++;
}

event_log events_of_run(uint32_t threads, uint32_t cycles)
{
    event_log log;
    log.caller = std::this_thread::get_id();
    events = &log;
    Simulation *group = started(42);
    EXPECT_EQ(sim_threads_set(group, threads), 0);
    sim_event_output_set(group, keep_event, false);
    for (uint32_t cycle = 0; cycle < cycles; cycle++)
        sim_cycle(group);
    events = nullptr;
    return log;
}

#ifdef QUILLMOOR_SANITIZED
constexpr uint32_t EVENT_CYCLES = 60; // a sanitized cycle is slow; these still make dozens of lines
#else
constexpr uint32_t EVENT_CYCLES = 240;
#endif

// The beings' records and the weather's pressures after cycles cycles on threads threads.
std::vector<uint8_t> world_after(uint32_t threads, uint32_t cycles)
{
    Simulation *group = started(7);
    EXPECT_EQ(sim_threads_set(group, threads), 0);
    for (uint32_t cycle = 0; cycle < cycles; cycle++)
        sim_cycle(group);
    const auto *records = reinterpret_cast<const uint8_t *>(group->beings.data());
    std::vector<uint8_t> bytes(records, records + sizeof(being) * group->being_count);
    const auto &pressure = group->land.weather.pressure;
    const auto *map = reinterpret_cast<const uint8_t *>(pressure.data());
    bytes.insert(bytes.end(), map, map + sizeof(pressure));
    return bytes;
}

std::atomic<uint64_t> ticks{0};
uint64_t tick_clock()
{
    return ++ticks;
}

} // namespace

// Lines of events made in a parallel region reach the receiver on the
// calling thread, in the order a single thread makes them.
TEST(Cycle, EventLinesComeInTheOrderOfOneThread)
{
    const event_log alone = events_of_run(1, EVENT_CYCLES);
    const event_log shared = events_of_run(4, EVENT_CYCLES);
    ASSERT_GT(alone.lines.size(), 20u);
    EXPECT_EQ(shared.from_other_threads, 0u);
    EXPECT_EQ(shared.lines, alone.lines);
}

// Thread counts whose parts hold uneven numbers of beings and of weather
// rows, past the ones the determinism test pins: each gives the world of one.
TEST(Cycle, UnevenPartsGiveTheWorldOfOneThread)
{
    const uint32_t cycles = 6; // three minutes with brains, three with braincode
    const std::vector<uint8_t> alone = world_after(1, cycles);
    for (uint32_t threads : {5u, 7u, 13u, 15u, 16u}) {
        SCOPED_TRACE(threads);
        EXPECT_TRUE(world_after(threads, cycles) == alone);
    }
}

// The profile stays empty without a clock, so nothing printed can depend on
// timing; with one, every step that ran and the three totals are filled.
TEST(Cycle, ProfileIsFilledOnlyThroughTheClockHook)
{
    Simulation *group = started(7);
    ASSERT_EQ(sim_threads_set(group, 2), 0);
    cycle_clock_set(group, nullptr);
    sim_cycle(group);
    const cycle_profile &empty = cycle_profile_last(group);
    EXPECT_EQ(empty.total, 0u);
    EXPECT_EQ(empty.ordered + empty.parallel, 0u);
    EXPECT_GT(empty.regions, 0u);
    for (uint64_t spent : empty.step)
        EXPECT_EQ(spent, 0u);

    cycle_clock_set(group, tick_clock);
    sim_cycle(group);
    cycle_clock_set(group, nullptr);
    const cycle_profile &timed = cycle_profile_last(group);
    EXPECT_GT(timed.ordered, 0u);
    EXPECT_GT(timed.parallel, 0u);
    EXPECT_GE(timed.total, timed.ordered + timed.parallel);
    const auto &table = cycle_table();
    for (uint32_t i = 0; i < CYCLE_STEPS; i++) {
        const std::string name = table[i].name;
        // Every cycle without a script runs these; the rest depend on the minute and the world.
        if (name == "land" || name == "weather" || name == "universal" || name == "removal") {
            EXPECT_GT(timed.step[i], 0u) << name;
        }
    }
}

} // namespace cycle_test
