// A whole population left to live from a fixed seed: the invariants of the
// container hold after every cycle, the population turns over, and a second
// run from the same seed is byte for byte the same.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/world.h"
#include "entity/being.h"
#include "land/land.h"
#include "land/time.h"
#include "toolkit/error.h"
#include "universe/sim.h"
#include "universe/sim_validate.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace population_test {

namespace {

constexpr uint32_t SEED = 0x2A5F1C37;
// Under the sanitizers a simulated day takes over a minute, too long to see
// the population turn over; the invariants and the replay still run.
#ifdef QUILLMOOR_SANITIZED
constexpr uint32_t RUN_MINUTES = 360;
constexpr uint32_t REPLAY_MINUTES = 60;
constexpr bool TURNOVER_EXPECTED = false;
#else
constexpr uint32_t RUN_MINUTES = 12 * 1440;
constexpr uint32_t REPLAY_MINUTES = 1440;
constexpr bool TURNOVER_EXPECTED = true;
#endif

struct run_summary {
    uint32_t births = 0;
    uint32_t deaths = 0;
    uint16_t highest_generation = 0;
};

run_summary counted;
void count_birth(being *, being *)
{
    counted.births++;
}
void count_death(being *, Simulation *)
{
    counted.deaths++;
}

// Runs the given minutes from a fresh start; reports births and deaths quietly.
// Validating builds check the invariants inside every cycle already; the
// others check them here, so the long run is checked in every build.
run_summary live(Simulation *group, uint32_t minutes, bool validate)
{
    counted = {};
    sim_init(group, MODE_START, SEED);
    sim_cycle(group); // the initialisation step and the first minute
    group->birth_report = count_birth;
    group->death_report = count_death;
    for (uint32_t minute = 1; minute < minutes; minute++) {
        sim_cycle(group);
        if (validate && sim_validate(&group->errors, group) != 0) {
            ADD_FAILURE() << "minute " << minute << ": " << error_log_line(&group->errors, error_log_count(&group->errors) - 1);
            return counted;
        }
        for (uint32_t i = 0; i < group->being_count; i++) {
            const uint16_t generation = group->beings[i].constant.generation_max;
            if (generation > counted.highest_generation) {
                counted.highest_generation = generation;
            }
        }
    }
    return counted;
}

TEST(Population, LivesAndTurnsOverWithinTheInvariants)
{
    Simulation *group = support::idle_world();
    const run_summary summary = live(group, RUN_MINUTES, true);
    ASSERT_FALSE(::testing::Test::HasFailure());
    EXPECT_GT(group->being_count, 0u);
    if (TURNOVER_EXPECTED) {
        EXPECT_GT(summary.births, 0u);
        EXPECT_GT(summary.deaths, 0u);
        EXPECT_GE(summary.highest_generation, 1u);
    }
}

TEST(Population, SameSeedGivesTheSameRecords)
{
    const uint32_t minutes = REPLAY_MINUTES;
    Simulation *group = support::idle_world();
    live(group, minutes, false);
    const uint32_t count = group->being_count;
    std::vector<being> first(group->beings.begin(), group->beings.begin() + count);
    const uint32_t date = land_date(&group->land);
    const uint16_t time = land_time(&group->land);

    group = support::idle_world();
    live(group, minutes, false);
    ASSERT_EQ(group->being_count, count);
    EXPECT_EQ(land_date(&group->land), date);
    EXPECT_EQ(land_time(&group->land), time);
    EXPECT_EQ(std::memcmp(first.data(), group->beings.data(), sizeof(being) * count), 0);
}

} // namespace

} // namespace population_test
