#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>

#include "entity/being.h"
#include "entity/braincode.h"
#include "entity/population.h"
#include "land/land.h"
#include "land/time.h"
#include "land/weather.h"
#include "support.h"
#include "toolkit/math.h"

// The benchmarks build in one unit with their neighbours: each file's names stay here.
namespace braincode_bench {

namespace {

// Rotating through several sets keeps the figure from resting on the path of a single program.
constexpr int32_t PROGRAM_SETS = 16;

// What one pass starts from: own goes into social entry 0, attended into entry 1, the one the
// being's attention points at, and registers into the being itself.
struct program_set {
    std::array<uint8_t, BRAINCODE_SIZE> own;
    std::array<uint8_t, BRAINCODE_SIZE> attended;
    std::array<uint8_t, BRAINCODE_REGISTERS> registers;
};

// A generated island with its weather started.
std::unique_ptr<land_record> bench_land()
{
    auto land = bench_support::new_land();
    random_seed seed = {0x3A7C, 0x51E9};
    land_seed(land.get(), seed);
    land_clear(land.get(), 1, 30);
    land_generate(land.get());
    weather_init(land.get());
    return land;
}

// An awake being on the island that knows one other being and has a few
// memories, so the sensors and actors have something to work on.
std::unique_ptr<being> bench_being()
{
    auto local = std::make_unique<being>();
    std::memset(local.get(), 0, sizeof(being));
    local->delta.awake = 2;
    local->delta.macro_state = BEING_STATE_AWAKE;
    local->delta.stored_energy = BEING_START_ENERGY;
    local->delta.location = {9000, 11000};
    local->delta.random_seed = {0x1D3F, 0x7A21};
    local->constant.genetics = {0x5A3Bu, 0x9C4E21F7u, 0x3D8E0A6Bu, 0xE1C2B3A4u};
    local->changes.learned_preference.fill(PREFERENCE_NEUTRAL);
    for (social_entry &entry : local->events.social) {
        // Replaces the zero left by the memset, so that the entries start out neutral.
        entry.friend_foe = FRIEND_FOE_NEUTRAL;
    }
    local->events.social[0].relationship = 1;
    // Index 1 of the name pairs holds the known being's name. Entry 1 is the one that attention
    // selects below.
    local->events.social[1].first_name[1] = 0x0305;
    local->events.social[1].family_name[1] = 0x0A0B;
    local->braindata.attention[ATTENTION_ACTOR] = 1;
    random_seed seed = {0x4F11, 0x2C93};
    for (int32_t i = 0; i < 12; i++) {
        episodic_entry &entry = local->events.episodic[static_cast<size_t>(i)];
        entry.affect = AFFECT_NEUTRAL;
        // The first eight entries get an event, a feeling and a place; the last four stay empty
        // but for a neutral affect.
        if (i < 8) {
            // Gives 1 to 42, never 0: a draw of 46 leaves 4 and becomes event 5.
            entry.event = static_cast<uint8_t>(1 + random_next(seed) % 42);
            // Gives 16000 to 16799.
            entry.affect = static_cast<uint16_t>(16000 + random_next(seed) % 800);
            entry.space_time.location = {static_cast<uint16_t>(random_next(seed) & 0x7FFF),
                                         static_cast<uint16_t>(random_next(seed) & 0x7FFF)};
        }
    }
    for (territory_entry &cell : local->events.territory) {
        cell.familiarity = static_cast<uint16_t>(random_next(seed));
    }
    return local;
}

std::array<program_set, PROGRAM_SETS> bench_programs()
{
    std::array<program_set, PROGRAM_SETS> sets{};
    random_seed seed = {0x6B2D, 0x0E57};
    for (program_set &set : sets) {
        for (uint8_t &byte : set.own) {
            byte = static_cast<uint8_t>(random_next(seed));
        }
        for (uint8_t &byte : set.attended) {
            byte = static_cast<uint8_t>(random_next(seed));
        }
        for (uint8_t &reg : set.registers) {
            reg = static_cast<uint8_t>(random_next(seed));
        }
    }
    return sets;
}

// One even-minute pass (two runs of 85 instructions) of one being; the
// programs are put back before each pass so every pass runs fresh random code.
void BM_braincode_pass(benchmark::State &state)
{
    const auto land = bench_land();
    error_log errors{};
    const population pop = bench_support::lone_view(land.get(), &errors);
    auto local = bench_being();
    const auto sets = bench_programs();
    int32_t next = 0;
    for (auto _ : state) {
        const program_set &set = sets[static_cast<size_t>(next)];
        next = (next + 1) % PROGRAM_SETS;
        std::memcpy(local->events.social[0].braincode.data(), set.own.data(), BRAINCODE_SIZE);
        std::memcpy(local->events.social[1].braincode.data(), set.attended.data(), BRAINCODE_SIZE);
        local->braindata.braincode_register = set.registers;
        local->braindata.attention[ATTENTION_ACTOR] = 1;
        braincode_pass(pop, local.get(), nullptr);
        benchmark::DoNotOptimize(local->events.social[0].braincode.data());
    }
}
BENCHMARK(BM_braincode_pass);

} // namespace

} // namespace braincode_bench
