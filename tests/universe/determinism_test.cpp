// The same seed must give the same world on every thread count, build and
// machine: the world is hashed at two moments and compared with constants
// written here. A change meant to alter behaviour updates the constants in
// the same commit, with the reason.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "entity/being.h"
#include "entity/episodic.h"
#include "land/land.h"
#include "universe/sim.h"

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

world_hashes hash_world(uint32_t cycle)
{
    const Simulation *group = sim_group();
    const land_record *land = land_get();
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

uint32_t births = 0;
uint32_t deaths = 0;
void count_birth(being *, being *)
{
    births++;
}
void count_death(being *, Simulation *)
{
    deaths++;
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
            land_get()->heights[(mother.delta.location[1] >> 6) * 512 + (mother.delta.location[0] >> 6)];
        if (!being_female(&mother) || height < 140 || i == group->being_count / 2)
            continue;
        const being &father = group->beings[i == 0 ? 1 : 0];
        mother.changes.date_of_conception = land_get()->date - 2;
        mother.changes.fetal_genetics = mother.constant.genetics;
        mother.changes.fetal_genetics[1] ^= 0x5A5A5A5Au;
        mother.changes.father_name = {being_first_name_code(&father), being_family_name_code(&father)};
        mother.delta.stored_energy = 1200;
        return;
    }
}

// The world after the first cycle that has seen a birth and a death, after
// half an hour and after two days.
struct run_result {
    world_hashes first_birth_and_death;
    world_hashes half_hour;
    world_hashes two_days;
};

run_result run_world(uint32_t seed, uint32_t threads)
{
    static bool started = false;
    EXPECT_NE(sim_init(started ? MODE_NEW : MODE_START, seed, SIM_DRAW_SIZE), nullptr);
    started = true;
    EXPECT_EQ(sim_threads_set(threads), 0);
    sim_cycle(); // the island and the first population
    Simulation *group = sim_group();
    births = 0;
    deaths = 0;
    group->birth_report = count_birth;
    group->death_report = count_death;
    arrange_birth_and_death(group);
    run_result result{};
    for (uint32_t cycle = 1; cycle <= LAST_CYCLE; cycle++) {
        sim_cycle();
        if (result.first_birth_and_death.cycle == 0 && births > 0 && deaths > 0)
            result.first_birth_and_death = hash_world(cycle);
        if (cycle == HALF_HOUR)
            result.half_hour = hash_world(cycle);
    }
    if (LAST_CYCLE == 2 * DAY)
        result.two_days = hash_world(LAST_CYCLE);
    sim_threads_set(1);
    return result;
}

struct expected_world {
    uint32_t seed;
    run_result world;
};

// Measured with one thread; every other count must give the same.
const expected_world expected[] = {
    {42,
     {{1, 128, 0x310675FD18610064ull, 0x5B23D00866789A47ull, 0x378344D98E0DFDD1ull},
      {30, 128, 0x50150F14F7E2437Eull, 0xE6E2CBDD86D13B0Bull, 0xBC1C3AA36BDE062Full},
      {2880, 127, 0x89352B7453F628BAull, 0x241356ED1862B773ull, 0xD1282D9AABD4D4C7ull}}},
    {7,
     {{1, 128, 0xA5EA600C89D3910Bull, 0xFE5C103666D110A3ull, 0x3D66378F514262C5ull},
      {30, 128, 0x3FB0CDAF1EBD1079ull, 0x5BEDB0DED3900427ull, 0x1EFF21F5995A8294ull},
      {2880, 127, 0x7398CDEBE74D0E9Aull, 0x14B4B54FD09D553Full, 0xA181FD827BD3B2ABull}}},
};

class Determinism : public ::testing::TestWithParam<std::tuple<uint32_t, uint32_t>> {};

} // namespace

TEST_P(Determinism, SameWorldOnEveryThreadCount)
{
    const auto [seed, threads] = GetParam();
    const run_result got = run_world(seed, threads);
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
    EXPECT_GT(got.first_birth_and_death.beings, 0u);
}

INSTANTIATE_TEST_SUITE_P(SeedsAndThreads, Determinism,
                         ::testing::Combine(::testing::Values(42u, 7u), ::testing::Values(1u, 2u, 3u, 4u, 8u)),
                         [](const auto &test) {
                             return "seed" + std::to_string(std::get<0>(test.param)) + "_threads" +
                                    std::to_string(std::get<1>(test.param));
                         });

} // namespace determinism_test
