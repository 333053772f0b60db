#include <benchmark/benchmark.h>

#include <array>

#include "land/land.h"
#include "land/operator.h"
#include "land/time.h"
#include "land/weather.h"
#include "support.h"

// The benchmarks build in one unit with their neighbours: each file's names stay here.
namespace land_bench {

namespace {

// The island every row works on, kept to the end of the program.
land_record *bench_land()
{
    static const auto land = bench_support::new_land();
    return land.get();
}

void new_island(random_seed genetics)
{
    bench_land()->genetics = genetics;
    land_clear(bench_land(), 1, 30);
    land_generate(bench_land());
    land_refine(bench_land());
    land_tide(bench_land());
}

void BM_LandNewIsland(benchmark::State &state)
{
    for (auto _ : state) {
        new_island({0x1234, 0x5678});
        benchmark::DoNotOptimize(bench_land()->heights.data()[1000]);
    }
}
BENCHMARK(BM_LandNewIsland)->Unit(benchmark::kMillisecond);

void BM_LandGenerate(benchmark::State &state)
{
    for (auto _ : state) {
        bench_land()->genetics = {0x1234, 0x5678};
        land_clear(bench_land(), 1, 30);
        land_generate(bench_land());
        benchmark::DoNotOptimize(bench_land()->heights.data()[1000]);
    }
}
BENCHMARK(BM_LandGenerate)->Unit(benchmark::kMillisecond);

// The blocks and the smoothing alone: the clear above spends most of its time
// zeroing the fine heights.
void BM_LandGenerateHeights(benchmark::State &state)
{
    for (auto _ : state) {
        bench_land()->genetics = {0x1234, 0x5678};
        bench_land()->heights.fill(128);
        land_generate(bench_land());
        benchmark::DoNotOptimize(bench_land()->heights.data()[1000]);
    }
}
BENCHMARK(BM_LandGenerateHeights)->Unit(benchmark::kMillisecond);

void BM_LandRefine(benchmark::State &state)
{
    new_island({0x1234, 0x5678});
    for (auto _ : state) {
        land_refine(bench_land());
        benchmark::DoNotOptimize(bench_land()->fine_heights.data()[1000]);
    }
}
BENCHMARK(BM_LandRefine)->Unit(benchmark::kMillisecond);

void BM_WeatherCycle(benchmark::State &state)
{
    new_island({0x1234, 0x5678});
    weather_init(bench_land());
    for (auto _ : state) {
        weather_cycle(bench_land());
        benchmark::DoNotOptimize(weather_pressure(bench_land(), 7, 7));
    }
}
BENCHMARK(BM_WeatherCycle)->Unit(benchmark::kMillisecond);

// The step as the cycle runs it on one thread: its chunks one after another.
void BM_WeatherStepChunks(benchmark::State &state)
{
    new_island({0x1234, 0x5678});
    weather_init(bench_land());
    const uint32_t chunks = weather_chunks(1);
    std::array<weather_rows_sum, WEATHER_CHUNKS_MAX> sums{};
    for (auto _ : state) {
        weather_step_begin(bench_land());
        for (uint32_t c = 0; c < chunks; c++)
            weather_step_chunk(bench_land(), c, chunks, &sums[c]);
        weather_step_finish(bench_land(), sums.data(), chunks);
        for (uint32_t c = 0; c < chunks; c++)
            weather_step_settle(bench_land(), c, chunks);
        benchmark::DoNotOptimize(weather_pressure(bench_land(), 7, 7));
    }
}
BENCHMARK(BM_WeatherStepChunks)->Unit(benchmark::kMillisecond);

void BM_LandOperatorAt(benchmark::State &state)
{
    new_island({0x1234, 0x5678});
    weather_init(bench_land());
    land_set_time(bench_land(), 720); // by day, so the sun measure is worked out too
    int32_t x = 0;
    for (auto _ : state) {
        x = (x + 977) & 32767;
        benchmark::DoNotOptimize(land_operator_at(bench_land(), x, 32767 - x, land_operators[BIOLOGY_BEACH].recipe));
    }
}
BENCHMARK(BM_LandOperatorAt);

} // namespace

} // namespace land_bench
