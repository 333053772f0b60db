// One simulated day (1440 cycles) of the first population from a fixed seed.
// BM_Day runs the real cycle; BM_DayShares runs the same passes in the same
// order with a clock around each group, to show where the day's time goes;
// BM_DayEndlessScript runs the day with a script no being ever finishes.
#include <benchmark/benchmark.h>

#include <chrono>

#include "entity/brain.h"
#include "entity/braincode.h"
#include "entity/drives.h"
#include "entity/episodic.h"
#include "entity/immune.h"
#include "entity/social.h"
#include "entity/universal.h"
#include "land/land.h"
#include "land/time.h"
#include "land/weather.h"
#include "script/trace.h"
#include "toolkit/file.h"
#include "universe/loop.h"
#include "universe/sim.h"
#include "universe/sim_script.h"

namespace {

constexpr uint32_t SEED = 0x2A5F1C37;
constexpr int32_t DAY = 1440;

void quiet_birth(being *, being *) {}
void quiet_death(being *, Simulation *) {}

Simulation *fresh_population() {
    sim_init(MODE_START, SEED, SIM_DRAW_SIZE);
    sim_cycle();   // makes the island and the first 128 beings
    Simulation *group = sim_group();
    group->birth_report = quiet_birth;
    group->death_report = quiet_death;
    return group;
}

void BM_Day(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        fresh_population();
        state.ResumeTiming();
        for (int32_t minute = 0; minute < DAY; minute++) {
            sim_cycle();
        }
    }
    state.counters["beings"] = static_cast<double>(sim_group()->being_count);
}
BENCHMARK(BM_Day)->Unit(benchmark::kMillisecond)->Iterations(2);

// Every awake being's run stops at the 4096-statement limit, every cycle.
void BM_DayEndlessScript(benchmark::State &state) {
    const char *endless = "function(being){ while (1) { v = v + 1; } }";
    for (auto _ : state) {
        state.PauseTiming();
        Simulation *group = fresh_population();
        script_trace_reset();  // each day traces its watched being's first run
        file_buffer *text = file_buffer_new();
        const bool loaded = file_put_text(text, endless, false) == 0 && sim_script_load_text(group, text) == 0;
        file_buffer_free(text);
        if (!loaded) {
            state.SkipWithError("the script did not load");
            break;
        }
        state.ResumeTiming();
        for (int32_t minute = 0; minute < DAY; minute++) {
            sim_cycle();
        }
        state.PauseTiming();
        const file_buffer *trace = script_trace_buffer();
        state.counters["trace_bytes"] = trace != nullptr ? static_cast<double>(trace->size) : 0.0;
        state.counters["scripted"] = group->interpreter != nullptr ? 1.0 : 0.0;
        sim_script_free(group);
        state.ResumeTiming();
    }
    state.counters["beings"] = static_cast<double>(sim_group()->being_count);
}
BENCHMARK(BM_DayEndlessScript)->Unit(benchmark::kMillisecond)->Iterations(2);

using clock_type = std::chrono::steady_clock;

struct pass_clock {
    double seconds = 0;
    clock_type::time_point started;
    void start() { started = clock_type::now(); }
    void stop() { seconds += std::chrono::duration<double>(clock_type::now() - started).count(); }
};

// The cycle's passes in its order; the selection is not followed.
void BM_DayShares(benchmark::State &state) {
    pass_clock brain;
    pass_clock braincode;
    pass_clock universal;
    pass_clock weather;
    pass_clock rest;
    for (auto _ : state) {
        state.PauseTiming();
        Simulation *group = fresh_population();
        const population_ops ops = sim_population_ops(group);
        state.ResumeTiming();
        for (int32_t minute = 0; minute < DAY; minute++) {
            rest.start();
            land_cycle();
            rest.stop();
            weather.start();
            weather_cycle();
            weather.stop();
            rest.start();
            group_loop_population(group, &ops, universal_awake_pass, BEING_MAX, nullptr);
            group_loop_population(group, &ops, immune_pass, BEING_MAX, nullptr);
            group_loop_population(group, &ops, social_listen, 64, nullptr);
            group_loop_population(group, &ops, episodic_cycle, BEING_MAX, nullptr);
            rest.stop();
            universal.start();
            group_loop_population(group, &ops, universal_cycle_pass, 8, nullptr);
            universal.stop();
            rest.start();
            group_loop_population(group, &ops, drives_pass, 32, nullptr);
            rest.stop();
            if (land_time() & 1) {
                brain.start();
                brain_cycle_beings(group->beings.data(), group->being_count);
                brain.stop();
            } else {
                braincode.start();
                group_loop_population(group, &ops, braincode_pass, 8, nullptr);
                braincode.stop();
            }
            rest.start();
            int32_t honor_decay = 0;
            group_loop_population(group, &ops, universal_energy_pass, BEING_MAX, &honor_decay);
            group_loop_population(group, &ops, social_coordinates, 32, nullptr);
            if (honor_decay) {
                group_loop_population(group, &ops, social_honor_decay, BEING_MAX, nullptr);
            }
            group_loop_population(group, &ops, social_coordinates_copy, BEING_MAX, nullptr);
            sim_remove_dead(group);
            group_loop_population(group, &ops, universal_velocity_pass, BEING_MAX, nullptr);
            rest.stop();
        }
    }
    const double total = brain.seconds + braincode.seconds + universal.seconds + weather.seconds + rest.seconds;
    const auto share = [total](const pass_clock &c) { return total > 0 ? 100.0 * c.seconds / total : 0.0; };
    state.counters["brain%"] = share(brain);
    state.counters["braincode%"] = share(braincode);
    state.counters["universal%"] = share(universal);
    state.counters["weather%"] = share(weather);
    state.counters["rest%"] = share(rest);
}
BENCHMARK(BM_DayShares)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
