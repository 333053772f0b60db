// The same seed must give the same world on every thread count, build and
// machine: the world is hashed at two moments and compared with constants
// written here. A change meant to alter behaviour updates the constants in
// the same commit, with the reason.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "entity/being.h"
#include "entity/episodic.h"
#include "land/land.h"
#include "land/time.h"
#include "support/world.h"
#include "toolkit/file.h"
#include "universe/command_info.h"
#include "universe/sim.h"
#include "universe/sim_script.h"
#include "universe/transfer.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace determinism_test {

namespace {

constexpr uint32_t DAY = 1440;
constexpr uint32_t HALF_HOUR = 30;
// Under the sanitizers a simulated day takes minutes: there the world is
// compared after the birth and death and after half an hour only.
#ifdef QUILLMOOR_SANITIZED
constexpr uint32_t LAST_CYCLE = HALF_HOUR;
#else
constexpr uint32_t LAST_CYCLE = 2 * DAY;
#endif

uint64_t fnv(const void *data, size_t size, uint64_t hash = 0xCBF29CE484222325ull)
{
    const auto *bytes = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < size; i++) {
        hash ^= bytes[i];
        hash *= 0x100000001B3ull;
    }
    return hash;
}

struct world_hashes {
    uint32_t cycle; // cycles run since the first population was made
    uint32_t beings; // live beings
    uint64_t records; // every live being record, in slot order
    uint64_t land; // the land seed, clock, tide and heights
    uint64_t weather; // pressure, wind and the weather's own draws

    bool operator==(const world_hashes &) const = default;
};

std::string text_of(const world_hashes &h)
{
    char text[160];
    std::snprintf(text, sizeof text, "{%u, %u, 0x%016" PRIX64 "ull, 0x%016" PRIX64 "ull, 0x%016" PRIX64 "ull}", h.cycle,
                  h.beings, h.records, h.land, h.weather);
    return text;
}

world_hashes hash_world(const Simulation *group, uint32_t cycle)
{
    const land_record *land = &group->land;
    const weather_state &w = land->weather;
    world_hashes h{};
    h.cycle = cycle;
    h.beings = group->being_count;
    h.records = fnv(group->beings.data(), sizeof(being) * group->being_count);
    uint64_t l = fnv(&land->genetics, sizeof(land->genetics));
    l = fnv(&land->date, sizeof(land->date), l);
    l = fnv(&land->time, sizeof(land->time), l);
    l = fnv(&land->tide_level, sizeof(land->tide_level), l);
    h.land = fnv(land->heights.data(), land->heights.size(), l);
    uint64_t p = fnv(w.pressure.data(), sizeof(w.pressure));
    const int32_t wind[] = {w.wind_x,           w.wind_y,           w.wind_aim_x,      w.wind_aim_y,
                            w.wind_dissipation, w.pressure_average, w.pressure_lowest, w.pressure_highest};
    p = fnv(wind, sizeof(wind), p);
    h.weather = fnv(&w.seed, sizeof(w.seed), p);
    return h;
}

// A death and a birth due in the first cycle: the being in the middle slot
// has no energy left, and the first female on dry land conceived two days
// ago and is hungry enough to be awake by night.
void arrange_birth_and_death(Simulation *group)
{
    group->beings[group->being_count / 2].delta.stored_energy = 0;
    for (uint32_t i = 0; i < group->being_count; i++) {
        being &mother = group->beings[i];
        const uint8_t height =
            group->land.heights[(mother.delta.location[1] >> 6) * 512 + (mother.delta.location[0] >> 6)];
        if (!being_female(&mother) || height < 140 || i == group->being_count / 2)
            continue;
        const being &father = group->beings[i == 0 ? 1 : 0];
        mother.changes.date_of_conception = group->land.date - 2;
        mother.changes.fetal_genetics = mother.constant.genetics;
        mother.changes.fetal_genetics[1] ^= 0x5A5A5A5Au;
        mother.changes.father_name = {being_first_name_code(&father), being_family_name_code(&father)};
        mother.delta.stored_energy = 1200;
        return;
    }
}

// The world after the first cycle that has seen a birth and a death, after
// half an hour and after two days, and the minute of the first birth.
struct run_result {
    world_hashes first_birth_and_death;
    world_hashes half_hour;
    world_hashes two_days;
    uint16_t first_birth_time;
};

// Makes the world of seed on threads threads in group and runs it with its
// arranged birth and death; between the cycles, between() (if given) may act
// on the world as a front end would. Births and deaths are counted from the
// world's own tally, so the world reports nothing on standard output.
run_result run_world(Simulation *group, uint32_t seed, uint32_t threads, void (*prepare)(Simulation *) = nullptr)
{
    sim_init(group, MODE_START, seed);
    EXPECT_EQ(sim_threads_set(group, threads), 0);
    sim_cycle(group); // the island and the first population
    // The newborn then comes in a minute its brain updates in.
    sim_cycle(group);
    group->birth_report = nullptr;
    group->death_report = nullptr;
    if (prepare != nullptr)
        prepare(group);
    arrange_birth_and_death(group);
    const sim_tally start = group->tally;
    run_result result{};
    for (uint32_t cycle = 1; cycle <= LAST_CYCLE; cycle++) {
        const uint64_t births_before = group->tally.births - start.births;
        sim_cycle(group);
        const uint64_t births = group->tally.births - start.births;
        const uint64_t deaths = group->tally.deaths - start.deaths;
        if (births_before == 0 && births > 0)
            result.first_birth_time = land_time(&group->land);
        if (result.first_birth_and_death.cycle == 0 && births > 0 && deaths > 0)
            result.first_birth_and_death = hash_world(group, cycle);
        if (cycle == HALF_HOUR)
            result.half_hour = hash_world(group, cycle);
    }
    if (LAST_CYCLE == 2 * DAY)
        result.two_days = hash_world(group, LAST_CYCLE);
    return result;
}

struct expected_world {
    uint32_t seed;
    run_result world;
};

// Measured with one thread; every other count must give the same.
const expected_world expected[] = {
    {42,
     {{1, 128, 0x3814AED282120F15ull, 0x219581FD3FCB9405ull, 0x66C09417648727D2ull},
      {30, 128, 0x0965ECA29A117404ull, 0xB6EF6177FA5B7CA2ull, 0x6E11A5812DC5B135ull},
      {2880, 128, 0xC3E9E384B4099880ull, 0x1A40EBFEFD86311Eull, 0xD575A1FEA4C904B5ull}}},
    {7,
     {{1, 128, 0x9CF4F16BEC46FE7Cull, 0x8E012DBAE993DBD1ull, 0x9819BACE1EF516B5ull},
      {30, 128, 0x98AD7A53D8065356ull, 0x36A64480B804EE6Eull, 0x68B345B589A85899ull},
      {2880, 127, 0xC0CCFCF62876F32Eull, 0x551DF3DBCE9EAA9Aull, 0x86170217747C718Full}}},
};

class Determinism : public ::testing::TestWithParam<std::tuple<uint32_t, uint32_t>> {};

} // namespace

TEST_P(Determinism, SameWorldOnEveryThreadCount)
{
    const auto [seed, threads] = GetParam();
    const run_result got = run_world(support::idle_world(), seed, threads);
    for (const expected_world &e : expected) {
        if (e.seed != seed)
            continue;
        EXPECT_EQ(got.first_birth_and_death, e.world.first_birth_and_death)
            << "after the first birth and death: " << text_of(got.first_birth_and_death);
        EXPECT_EQ(got.half_hour, e.world.half_hour) << "after half an hour: " << text_of(got.half_hour);
        if (LAST_CYCLE == 2 * DAY) {
            EXPECT_EQ(got.two_days, e.world.two_days) << "after two days: " << text_of(got.two_days);
        }
    }
    EXPECT_GT(got.first_birth_and_death.cycle, 0u) << "no birth and death";
    EXPECT_EQ(got.first_birth_time & 1, 1) << "the first birth came in a minute without brain updates";
    EXPECT_GT(got.first_birth_and_death.beings, 0u);
}

INSTANTIATE_TEST_SUITE_P(SeedsAndThreads, Determinism,
                         ::testing::Combine(::testing::Values(42u, 7u),
                                            ::testing::Values(1u, 2u, 3u, 4u, 5u, 8u, 13u, 15u, 16u)),
                         [](const auto &test) {
                             return "seed" + std::to_string(std::get<0>(test.param)) + "_threads" +
                                    std::to_string(std::get<1>(test.param));
                         });

namespace {

// What a world of the four below leaves: its hashes, its JSON summary and
// the event lines it sent.
struct world_outcome {
    run_result result;
    std::string summary;
    std::vector<std::string> events;
};

struct world_case {
    uint32_t seed;
    uint32_t threads;
    void (*prepare)(Simulation *group);
};

void load_script(Simulation *group)
{
    file_buffer *text = file_buffer_new();
    ASSERT_EQ(file_put_text(text,
                            "function(being){ turn = random; if (turn < 16384) { facing = facing + 9; } speed = 12; }",
                            false),
              0);
    EXPECT_EQ(sim_script_load_text(group, text), 0);
    file_buffer_free(text);
    ASSERT_NE(group->interpreter, nullptr);
}

// Event lines go to the outcome of the world that sent them, whatever thread
// it runs on: each thread keeps its own list.
thread_local std::vector<std::string> *event_lines = nullptr;
void keep_event(const char *line)
{
    event_lines->emplace_back(line);
}

void events_on(Simulation *group)
{
    sim_event_output_set(group, keep_event, false);
}

world_outcome outcome_of(Simulation *group, const world_case &c)
{
    world_outcome outcome;
    event_lines = &outcome.events;
    outcome.result = run_world(group, c.seed, c.threads, c.prepare);
    file_buffer *summary = simulation_save_contents(group);
    if (summary != nullptr)
        outcome.summary.assign(reinterpret_cast<const char *>(summary->data), summary->location);
    file_buffer_free(summary);
    event_lines = nullptr;
    return outcome;
}

} // namespace

// Four worlds of their own run at once, each on a thread of the test and on
// threads of its own pool: one with a script, one with its events on. Each
// ends as the same world does run alone, and the two the pinned hashes
// speak for end with those.
TEST(ManyWorlds, FourAtOnceEndAsEachAlone)
{
    const world_case cases[] = {
        {42, 1, nullptr},
        {7, 3, events_on},
        {11, 2, load_script},
        {3, 4, nullptr},
    };
    constexpr size_t COUNT = sizeof cases / sizeof cases[0];
    Simulation *worlds[COUNT];
    for (Simulation *&group : worlds)
        group = support::idle_world();
    world_outcome together[COUNT];
    std::vector<std::thread> runners;
    for (size_t i = 0; i < COUNT; i++)
        runners.emplace_back([&, i] { together[i] = outcome_of(worlds[i], cases[i]); });
    for (std::thread &runner : runners)
        runner.join();

    for (const expected_world &e : expected) {
        for (size_t i = 0; i < COUNT; i++) {
            if (cases[i].seed != e.seed)
                continue;
            SCOPED_TRACE(testing::Message() << "seed " << e.seed);
            EXPECT_EQ(together[i].result.first_birth_and_death, e.world.first_birth_and_death);
            EXPECT_EQ(together[i].result.half_hour, e.world.half_hour);
            if (LAST_CYCLE == 2 * DAY) {
                EXPECT_EQ(together[i].result.two_days, e.world.two_days);
            }
        }
    }
    for (size_t i = 0; i < COUNT; i++) {
        SCOPED_TRACE(testing::Message() << "seed " << cases[i].seed);
        const world_outcome alone = outcome_of(support::idle_world(), cases[i]);
        EXPECT_EQ(together[i].result.half_hour, alone.result.half_hour);
        EXPECT_EQ(together[i].result.two_days, alone.result.two_days);
        EXPECT_FALSE(together[i].summary.empty());
        EXPECT_TRUE(together[i].summary == alone.summary) << "the JSON summaries differ";
        EXPECT_EQ(together[i].events, alone.events);
    }
    EXPECT_FALSE(together[1].events.empty()) << "the world with events on sent none";
    EXPECT_TRUE(together[0].events.empty());
    EXPECT_NE(worlds[2]->interpreter, nullptr) << "the script was dropped";
}

} // namespace determinism_test
