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
#include "land/time.h"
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
uint16_t first_birth_time = 0;
void count_birth(being *, being *)
{
    if (births++ == 0)
        first_birth_time = land_time();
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
    // The newborn then comes in a minute its brain updates in.
    sim_cycle();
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
    EXPECT_EQ(first_birth_time & 1, 1) << "the first birth came in a minute without brain updates";
    EXPECT_GT(got.first_birth_and_death.beings, 0u);
}

INSTANTIATE_TEST_SUITE_P(SeedsAndThreads, Determinism,
                         ::testing::Combine(::testing::Values(42u, 7u), ::testing::Values(1u, 2u, 3u, 4u, 8u)),
                         [](const auto &test) {
                             return "seed" + std::to_string(std::get<0>(test.param)) + "_threads" +
                                    std::to_string(std::get<1>(test.param));
                         });

} // namespace determinism_test
