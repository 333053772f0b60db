#include <benchmark/benchmark.h>

#include <memory>

#include "entity/being.h"
#include "entity/episodic.h"
#include "entity/population.h"
#include "entity/universal.h"
#include "land/land.h"
#include "land/time.h"
#include "support.h"

// The benchmarks build in one unit with their neighbours: each file's names stay here.
namespace episodic_bench {

namespace {

// A cleared island (clock at 5:00 of day 30) with an error log for the view.
struct island {
    std::unique_ptr<land_record> land = bench_support::new_land();
    error_log errors{};
    island() { land_clear(land.get(), 1, 30); }
    population view() { return bench_support::lone_view(land.get(), &errors); }
};

std::unique_ptr<being> full_memory(const population &pop)
{
    auto local = std::make_unique<being>();
    local->constant.genetics = {0x9A3C5F12u, 0x13579BDFu, 0x2468ACE0u, 0xF0E1D2C3u};
    local->constant.first_name = 3;
    local->delta.awake = AWAKE_FULLY;
    for (int32_t i = 0; i < static_cast<int32_t>(EPISODIC_SIZE); ++i) {
        episodic_self(pop, local.get(), static_cast<uint8_t>(EVENT_HIT + i), 300 + 97 * i, 0);
    }
    return local;
}

// Fading and intentions over a full table: run once per awake being per cycle.
void BM_EpisodicCycle(benchmark::State &state)
{
    island world;
    const population pop = world.view();
    auto local = full_memory(pop);
    for (auto _ : state) {
        episodic_cycle(pop, local.get(), nullptr);
        benchmark::DoNotOptimize(local->events.episodic[0].affect);
        // Keep the feelings away from neutral so every entry keeps fading.
        if (local->events.episodic[0].affect < AFFECT_NEUTRAL + 100) {
            for (episodic_entry &entry : local->events.episodic)
                entry.affect = AFFECT_NEUTRAL + 2000;
        }
    }
}
BENCHMARK(BM_EpisodicCycle);

// Remembering into a full table: the search for the weakest memory.
void BM_EpisodicRememberFull(benchmark::State &state)
{
    island world;
    const population pop = world.view();
    auto local = full_memory(pop);
    int32_t affect = 0;
    for (auto _ : state) {
        affect = (affect + 1) & 1023;
        benchmark::DoNotOptimize(episodic_self(pop, local.get(), EVENT_TICKLED, affect, 0));
    }
}
BENCHMARK(BM_EpisodicRememberFull);

void BM_EpisodicDescribe(benchmark::State &state)
{
    island world;
    auto local = full_memory(world.view());
    char text[EPISODIC_TEXT_SIZE];
    int32_t index = 0;
    for (auto _ : state) {
        index = (index + 1) % static_cast<int32_t>(EPISODIC_SIZE);
        benchmark::DoNotOptimize(
            episodic_describe(&world.errors, world.land.get(), local.get(), index, text, sizeof(text)));
    }
}
BENCHMARK(BM_EpisodicDescribe);

} // namespace

} // namespace episodic_bench
