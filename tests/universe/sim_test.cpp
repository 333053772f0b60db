#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "support/world.h"
#include "entity/being.h"
#include "land/land.h"
#include "land/time.h"
#include "land/weather.h"
#include "toolkit/error.h"
#include "toolkit/math.h"
#include "universe/loop.h"
#include "universe/sim.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace sim_test {

namespace {

// Hashes the raw bytes of the live records in slot order, so a change of order alone gives another
// value, while leftovers in slots past the count have no effect.
uint32_t population_hash(const Simulation *group)
{
    return hash_bytes(reinterpret_cast<const uint8_t *>(group->beings.data()),
                      static_cast<uint32_t>(sizeof(being) * group->being_count));
}

Simulation *started(uint32_t seed)
{
    return support::new_world(seed);
}

std::string name_of(const being *local)
{
    char text[128];
    being_name_text(local, text, sizeof(text));
    return text;
}

} // namespace

TEST(SimCycle, DoesNothingBeforeStartUp)
{
    Simulation *group = support::idle_world();
    ASSERT_EQ(sim_pending_mode(group), MODE_IDLE);
    const uint32_t date = land_date(&group->land);
    const uint16_t time = land_time(&group->land);
    sim_cycle(group);
    EXPECT_EQ(group->being_count, 0u);
    EXPECT_EQ(land_date(&group->land), date);
    EXPECT_EQ(land_time(&group->land), time);
    EXPECT_EQ(sim_pending_mode(group), MODE_IDLE);
}

TEST(SimCycle, FirstCycleCreatesTheFirstPopulation)
{
    Simulation *group = started(0x12345678);
    ASSERT_EQ(group->being_count, 128u);
    EXPECT_EQ(land_date(&group->land), 30u);
    EXPECT_EQ(land_time(&group->land), 301);
    EXPECT_EQ(group->initialising, 0);
    EXPECT_EQ(group->selected, &group->beings[0]);
    std::set<std::string> names;
    std::set<std::array<uint32_t, 4>> genomes;
    for (uint32_t i = 0; i < group->being_count; i++) {
        names.insert(name_of(&group->beings[i]));
        genomes.insert(group->beings[i].constant.genetics);
    }
    EXPECT_EQ(names.size(), 128u);
    EXPECT_EQ(genomes.size(), 128u);

    const uint32_t first = population_hash(group);
    const uint32_t land = hash_bytes(group->land.heights.data(), LAND_TILES);
    group = started(0x12345678);
    EXPECT_EQ(population_hash(group), first);
    EXPECT_EQ(hash_bytes(group->land.heights.data(), LAND_TILES), land);
    group = started(0x12345679);
    EXPECT_NE(population_hash(group), first);
}

TEST(SimCycle, SameSeedSameWorldAfterAnHour)
{
    Simulation *group = started(77);
    for (int i = 0; i < 60; i++)
        sim_cycle(group);
    const uint32_t first = population_hash(group);
    const uint32_t count = group->being_count;
    group = started(77);
    for (int i = 0; i < 60; i++)
        sim_cycle(group);
    EXPECT_EQ(group->being_count, count);
    EXPECT_EQ(population_hash(group), first);
}

// The world keeps the seed it was made from; a population from a file brings none.
TEST(SimCycle, TheWorldKeepsItsStartSeed)
{
    struct seed_case {
        int32_t mode;
        uint32_t seed;
        bool known;
    };
    constexpr seed_case cases[] = {{MODE_START, 42, true}, {MODE_NEW, 4000000000u, true}, {MODE_FILE, 9, false}};
    for (const seed_case &c : cases) {
        Simulation *group = support::new_world(1);
        sim_init(group, c.mode, c.seed);
        EXPECT_EQ(group->seed_known, c.known) << c.mode;
        EXPECT_EQ(group->seed, c.known ? c.seed : 0u) << c.mode;
    }
}

TEST(SimCycle, FileModeSetsUpTheWeatherOfTheRegeneratedLand)
{
    Simulation *group = started(9);
    const uint32_t count = group->being_count;
    sim_init(group, MODE_FILE, 0);
    sim_cycle(group);
    EXPECT_EQ(group->being_count, count);
    EXPECT_EQ(land_date(&group->land), 0u);
    EXPECT_EQ(land_time(&group->land), 1);
    EXPECT_GT(group->land.weather.source_highest, 0);
    sim_cycle(group);
    EXPECT_EQ(land_time(&group->land), 2);
}

TEST(SimCycle, StatisticsWindowClosesAfterMoreThanSixtyTicks)
{
    Simulation *group = started(1000);
    sim_set_real_time(group, 1000 + 60);
    sim_cycle(group);
    EXPECT_EQ(group->window_cycles, 0u);
    EXPECT_EQ(group->cycles, 2u);
    const uint32_t being_cycles = group->being_cycles;
    sim_set_real_time(group, 1000 + 61);
    sim_cycle(group);
    EXPECT_EQ(group->window_cycles, 3u);
    EXPECT_EQ(group->window_being_cycles, being_cycles + group->being_count);
    EXPECT_EQ(group->cycles, 0u);
    EXPECT_EQ(group->last_time, 1061u);
}

TEST(Removal, ElevenDeathsKeepTenRecentAndSqueezeInOrder)
{
    Simulation *group = started(31);
    const uint32_t count = group->being_count;
    std::vector<std::string> survivors;
    for (uint32_t i = 0; i < count; i++) {
        // Picks slots 1, 6, 11 and so on up to 51, which makes eleven deaths, one more than the
        // record of recent deaths holds.
        if (i % 5 == 1 && i < 56)
            group->beings[i].delta.stored_energy = 0;
        else
            survivors.push_back(name_of(&group->beings[i]));
    }
    // Copied before the removal, because squeezing moves another being into slot 51.
    const location_pair last_dead = group->beings[51].delta.location;
    group->death_report = nullptr;
    sim_remove_dead(group);
    ASSERT_EQ(group->being_count, count - 11);
    for (uint32_t i = 0; i < group->being_count; i++)
        EXPECT_EQ(name_of(&group->beings[i]), survivors[i]);
    EXPECT_EQ(group->recent_deaths.count, 10);
    // The ring has ten places: the eleventh death wraps round and overwrites place 0, leaving
    // place 1 as the next to be written.
    EXPECT_EQ(group->recent_deaths.next, 1);
    EXPECT_EQ(group->recent_deaths.location[0], last_dead);
}

TEST(Removal, SelectionFollowsByNameOrFallsToSlotZero)
{
    Simulation *group = started(32);
    group->death_report = nullptr;
    group->selected = &group->beings[5];
    // The name has to be taken before the removal. The selection is a pointer to a slot, and
    // afterwards that slot holds a different being.
    const std::string watched = name_of(group->selected);
    group->beings[2].delta.stored_energy = 0;
    EXPECT_FALSE(sim_remove_dead(group));
    sim_follow_selection(group, watched.c_str());
    // With slot 2 gone, everyone behind it moves down by one, so the watched being goes from slot
    // 5 to slot 4.
    EXPECT_EQ(group->selected, &group->beings[4]);
    EXPECT_EQ(name_of(group->selected), watched);

    group->beings[4].delta.stored_energy = 0;
    // This time the selected being is itself the dead one, so the result is true and there is no
    // name left to follow.
    EXPECT_TRUE(sim_remove_dead(group));
    EXPECT_EQ(group->selected, &group->beings[0]);
}

TEST(Removal, EmptyPopulationIsReportedOncePerWorld)
{
    // Twice empty in one world, once more in the next: two reports.
    for (int round = 0; round < 2; round++) {
        Simulation *group = started(33 + round);
        group->death_report = nullptr;
        error_report(&group->errors, nullptr, "tests", 0);
        for (int pass = 0; pass < 2; pass++) {
            for (uint32_t i = 0; i < group->being_count; i++)
                group->beings[i].delta.stored_energy = 0;
            EXPECT_EQ(sim_remove_dead(group), pass == 0);
            EXPECT_EQ(group->being_count, 0u);
            EXPECT_EQ(group->selected, nullptr);
        }
        ASSERT_EQ(error_log_count(&group->errors), 1) << "world " << round;
        EXPECT_NE(std::strstr(error_log_line(&group->errors, 0), "No Apes remain start new run"), nullptr);
    }
}

namespace {

// The birth hook is a plain function without a context argument, so it leaves the child here for
// the test to read.
being *reported_child = nullptr;
void note_birth(being *child, being *)
{
    reported_child = child;
}

} // namespace

// A being's life reaches its own container through these operations, not the
// process's one: a container of the test's making answers for itself.
TEST(SimPopulation, OperationsWorkOnTheContainerTheyWereMadeFor)
{
    auto owned = std::make_unique<Simulation>();
    Simulation *group = owned.get();
    // Zeroing clears the count, the selection and the hooks, so it must come before the fields set
    // below.
    std::memset(static_cast<void *>(group), 0, sizeof(Simulation));
    group->being_max = BEING_MAX;
    group->birth_report = note_birth;
    for (uint32_t i = 0; i < 3; i++) {
        group->beings[i].constant.first_name = static_cast<uint16_t>(40 + i);
        group->beings[i].constant.family_name = {static_cast<uint8_t>(i), 9};
        // The beings stand in a row at 100, 110 and 120 in the coordinates the nearest search
        // takes.
        group->beings[i].delta.location = {static_cast<uint16_t>(64 * (100 + 10 * i)), 64 * 100};
    }
    group->being_count = 3;
    // The operations carry their container as owner, and each call hands it back as the first
    // argument.
    const population_ops ops = sim_population_ops(group);
    const being *target = &group->beings[2];
    EXPECT_EQ(ops.find_by_codes(ops.owner, being_first_name_code(target), being_family_name_code(target)), target);

    // At most 255 live at once: room for a child while 254 or fewer live.
    struct room_case {
        uint32_t alive;
        bool room;
    };
    for (const room_case &c : {room_case{3, true}, room_case{254, true}, room_case{255, false}}) {
        // Only the count is raised; the slots between are still zeroed records. With 254 alive the
        // child gets slot 254 and the count becomes 255, after which no slot is given.
        group->being_count = c.alive;
        being *slot = ops.birth_slot(ops.owner);
        EXPECT_EQ(slot, c.room ? &group->beings[c.alive] : nullptr) << c.alive << " alive";
        if (slot == nullptr)
            continue;
        // Cleared for each case, so that a child reported in the case before cannot pass for this
        // one.
        reported_child = nullptr;
        ops.birth_add(ops.owner, slot, &group->beings[0]);
        EXPECT_EQ(group->being_count, c.alive + 1);
        EXPECT_EQ(reported_child, slot);
    }

    // The lookups the selection uses search the container they are given.
    group->being_count = 3;
    group->selected = &group->beings[0];
    const std::string third = name_of(&group->beings[2]);
    EXPECT_EQ(being_find_exact_name(group, third.c_str()), &group->beings[2]);
    sim_follow_selection(group, third.c_str());
    EXPECT_EQ(group->selected, &group->beings[2]);
    // The point lies exactly on the being in slot 1, so the selection moves there from slot 2.
    EXPECT_EQ(being_select_nearest(group, 110, 100), 0);
    EXPECT_EQ(group->selected, &group->beings[1]);
}

} // namespace sim_test
