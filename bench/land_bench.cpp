#include <benchmark/benchmark.h>

#include <array>

#include "land/land.h"
#include "land/operator.h"
#include "land/time.h"
#include "land/weather.h"

// The benchmarks build in one unit with their neighbours: each file's names stay here.
namespace land_bench {

namespace {

void new_island(random_seed genetics)
{
    *land_genetics() = genetics;
    land_clear(1, 30);
    land_generate();
    land_refine();
    land_tide();
}

void BM_LandNewIsland(benchmark::State &state)
{
    for (auto _ : state) {
        new_island({0x1234, 0x5678});
        benchmark::DoNotOptimize(land_heights()[1000]);
    }
}
BENCHMARK(BM_LandNewIsland)->Unit(benchmark::kMillisecond);

void BM_LandGenerate(benchmark::State &state)
{
    for (auto _ : state) {
        *land_genetics() = {0x1234, 0x5678};
        land_clear(1, 30);
        land_generate();
        benchmark::DoNotOptimize(land_heights()[1000]);
    }
}
BENCHMARK(BM_LandGenerate)->Unit(benchmark::kMillisecond);

// The blocks and the smoothing alone: the clear above spends most of its time
// zeroing the fine heights.
void BM_LandGenerateHeights(benchmark::State &state)
{
    for (auto _ : state) {
        *land_genetics() = {0x1234, 0x5678};
        land_get()->heights.fill(128);
        land_generate();
        benchmark::DoNotOptimize(land_heights()[1000]);
    }
}
BENCHMARK(BM_LandGenerateHeights)->Unit(benchmark::kMillisecond);

void BM_LandRefine(benchmark::State &state)
{
    new_island({0x1234, 0x5678});
    for (auto _ : state) {
        land_refine();
        benchmark::DoNotOptimize(land_fine_heights()[1000]);
    }
}
BENCHMARK(BM_LandRefine)->Unit(benchmark::kMillisecond);

void BM_WeatherCycle(benchmark::State &state)
{
    new_island({0x1234, 0x5678});
    weather_init();
    for (auto _ : state) {
        weather_cycle();
        benchmark::DoNotOptimize(weather_pressure(7, 7));
    }
}
BENCHMARK(BM_WeatherCycle)->Unit(benchmark::kMillisecond);

// The step as the cycle runs it on one thread: its chunks one after another.
void BM_WeatherStepChunks(benchmark::State &state)
{
    new_island({0x1234, 0x5678});
    weather_init();
    const uint32_t chunks = weather_chunks(1);
    std::array<weather_rows_sum, WEATHER_CHUNKS_MAX> sums{};
    for (auto _ : state) {
        weather_step_begin();
        for (uint32_t c = 0; c < chunks; c++)
            weather_step_chunk(c, chunks, &sums[c]);
        weather_step_finish(sums.data(), chunks);
        for (uint32_t c = 0; c < chunks; c++)
            weather_step_settle(c, chunks);
        benchmark::DoNotOptimize(weather_pressure(7, 7));
    }
}
BENCHMARK(BM_WeatherStepChunks)->Unit(benchmark::kMillisecond);

void BM_LandOperatorAt(benchmark::State &state)
{
    new_island({0x1234, 0x5678});
    weather_init();
    land_set_time(720); // by day, so the sun measure is worked out too
    int32_t x = 0;
    for (auto _ : state) {
        x = (x + 977) & 32767;
        benchmark::DoNotOptimize(land_operator_at(x, 32767 - x, land_operators[BIOLOGY_BEACH].recipe));
    }
}
BENCHMARK(BM_LandOperatorAt);

} // namespace

} // namespace land_bench
