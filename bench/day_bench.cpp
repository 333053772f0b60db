// One simulated day (1440 cycles) of the first population from seed 42 on
// 1, 2, 4 and 8 threads and on every core of the machine, and of a world of
// 255 beings made by the same creation on one thread and on every core. The cycle times its
// own steps into its profile (the clock hook is set only here), so the
// shares below come from the real cycle and its real order of steps.
// BM_DayEndlessScript runs the day with a script no being ever finishes.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>

#include "entity/create.h"
#include "land/time.h"
#include "script/trace.h"
#include "support.h"
#include "toolkit/file.h"
#include "universe/cycle.h"
#include "universe/sim.h"
#include "universe/sim_script.h"

// The benchmarks build in one unit with their neighbours: each file's names stay here.
namespace day_bench {

namespace {

constexpr uint32_t SEED = 42;
constexpr int32_t DAY = 1440;

void quiet_birth(being *, being *) {}
void quiet_death(being *, Simulation *) {}

uint64_t steady_nanoseconds()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// The island and the first 128 beings of the seed, the same for every
// iteration; for another count, that many made in their place by the
// population's own creation.
void fresh_population(Simulation *group, uint32_t beings = 128)
{
    sim_init(group, MODE_START, SEED);
    sim_cycle(group);
    group->birth_report = quiet_birth;
    group->death_report = quiet_death;
    if (beings != group->being_count) {
        random_seed pair = group->land.genetics;
        group->being_count = population_create(
            &group->errors, &group->land, std::span<being>(group->beings.data(), BEING_MAX), pair, beings, BEING_MAX);
        group->selected = group->being_count > 0 ? &group->beings[0] : nullptr;
    }
}

double one_thread_seconds = 0; // a day on one thread, for the speed-up of the rows after it

uint32_t step_index(const char *name)
{
    const auto &table = cycle_table();
    for (uint32_t i = 0; i < CYCLE_STEPS; i++) {
        if (std::string(table[i].name) == name)
            return i;
    }
    return 0;
}

void BM_Day(benchmark::State &state)
{
    const auto threads = static_cast<uint32_t>(state.range(0));
    const auto beings = static_cast<uint32_t>(state.range(1));
    bench_support::world world;
    Simulation *group = world.group;
    if (group == nullptr || sim_threads_set(group, threads) != 0) {
        state.SkipWithError("threads could not be started");
        return;
    }
    cycle_clock_set(group, steady_nanoseconds);
    std::array<uint64_t, CYCLE_STEPS> steps{};
    uint64_t ordered = 0;
    double regions = 0;
    uint64_t total = 0;
    std::array<uint64_t, 2> universal_by_minute{}; // even minutes, odd ones (those have the brains beside)
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fresh_population(group, beings);
        state.ResumeTiming();
        const uint64_t started = steady_nanoseconds();
        for (int32_t minute = 0; minute < DAY; minute++) {
            sim_cycle(group);
            const cycle_profile &profile = cycle_profile_last(group);
            for (uint32_t i = 0; i < CYCLE_STEPS; i++)
                steps[i] += profile.step[i];
            universal_by_minute[land_time(&group->land) & 1] += profile.step[step_index("universal")];
            ordered += profile.ordered;
            regions += profile.regions;
            total += profile.total;
        }
        seconds += 1e-9 * static_cast<double>(steady_nanoseconds() - started);
    }
    seconds /= static_cast<double>(state.iterations());
    if (threads == 1 && beings == 128)
        one_thread_seconds = seconds;
    const auto share = [total](uint64_t part) { return total > 0 ? 100.0 * static_cast<double>(part) / total : 0.0; };
    state.counters["threads"] = threads;
    state.counters["beings"] = static_cast<double>(group->being_count);
    if (one_thread_seconds > 0 && beings == 128)
        state.counters["speedup"] = one_thread_seconds / seconds;
    state.counters["serial%"] = share(ordered);
    state.counters["universal%"] = share(steps[step_index("universal")]);
    const double minutes = static_cast<double>(state.iterations()) * DAY / 2;
    state.counters["universal_even_us"] = 1e-3 * static_cast<double>(universal_by_minute[0]) / minutes;
    state.counters["universal_odd_us"] = 1e-3 * static_cast<double>(universal_by_minute[1]) / minutes;
    state.counters["brain%"] = share(steps[step_index("brain")] + steps[step_index("brain late")]);
    state.counters["braincode%"] = share(steps[step_index("braincode")]);
    state.counters["regions"] = regions / static_cast<double>(state.iterations()); // parallel regions a day
    state.counters["weather%"] =
        share(steps[step_index("weather")] + steps[step_index("weather finish")] + steps[step_index("weather settle")]);
}

void day_threads(benchmark::internal::Benchmark *bench)
{
    bench->ArgNames({"threads", "beings"});
    for (int64_t threads : {1, 2, 4, 8})
        bench->Args({threads, 128});
    const int64_t cores = std::thread::hardware_concurrency();
    const int64_t all = cores < static_cast<int64_t>(SIM_THREADS_MAX) ? cores : static_cast<int64_t>(SIM_THREADS_MAX);
    if (cores > 8)
        bench->Args({all, 128});
    bench->Args({1, 255});
    bench->Args({all, 255});
}

// Every awake being's run stops at the 4096-statement limit, every cycle.
void BM_DayEndlessScript(benchmark::State &state)
{
    const char *endless = "function(being){ while (1) { v = v + 1; } }";
    bench_support::world world;
    Simulation *group = world.group;
    if (group == nullptr) {
        state.SkipWithError("no memory for a world");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        fresh_population(group);
        script_trace_reset(&group->script.trace); // each day traces its watched being's first run
        file_buffer *text = file_buffer_new();
        const bool loaded = file_put_text(text, endless, false) == 0 && sim_script_load_text(group, text) == 0;
        file_buffer_free(text);
        if (!loaded) {
            state.SkipWithError("the script did not load");
            break;
        }
        state.ResumeTiming();
        for (int32_t minute = 0; minute < DAY; minute++)
            sim_cycle(group);
        state.PauseTiming();
        const file_buffer *trace = script_trace_buffer(&group->script.trace);
        state.counters["trace_bytes"] = trace != nullptr ? static_cast<double>(trace->size) : 0.0;
        state.counters["scripted"] = group->interpreter != nullptr ? 1.0 : 0.0;
        sim_script_free(group);
        state.ResumeTiming();
    }
    state.counters["beings"] = static_cast<double>(group->being_count);
}

} // namespace

BENCHMARK(BM_Day)->Apply(day_threads)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_DayEndlessScript)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace day_bench
