#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <span>

#include "entity/being.h"
#include "land/land.h"
#include "land/time.h"
#include "script/bindings.h"
#include "script/interpret.h"
#include "script/parse.h"
#include "script/trace.h"
#include "support.h"
#include "toolkit/error.h"
#include "toolkit/file.h"

// The benchmarks build in one unit with their neighbours: each file's names stay here.
namespace script_bench {

namespace {

// A walker of the kind a user writes: a helper, a loop, a few reads of the world.
constexpr const char *walker = "function(turn){ r = random % 16; facing = facing + r; facing = facing - 8; }"
                               "function(being){ i = 0; while (i < 4) { run(turn); i = i + 1; }"
                               " if (energy < hungry) { speed = 5; } if (energy > hungry) { speed = 20; }"
                               " test_x = location_x; test_y = location_y; v = test_z; }";

// What a script needs around it: a log, its names, a trace (never started
// here), one being on a cleared island at noon.
struct script_bench_world {
    error_log log{};
    script_name_table names{};
    script_trace trace{};
    std::unique_ptr<land_record> land = bench_support::new_land();
    std::array<being, 1> beings{};

    script_bench_world()
    {
        script_names_reset(&names);
        land_clear(land.get(), 1, 30);
        land_set_time(land.get(), 720);
        land_tide(land.get());
        being &b = beings[0];
        b.delta.location = {10000, 10000};
        b.delta.stored_energy = BEING_START_ENERGY;
        b.delta.awake = 2;
        b.delta.random_seed = {0x1234, 0x5678};
    }
    ~script_bench_world() { script_trace_reset(&trace); }

    compiled_script *compile(const char *text)
    {
        file_buffer *buffer = file_buffer_new();
        if (file_put_text(buffer, text, false) != 0) {
            file_buffer_free(buffer);
            return nullptr;
        }
        compiled_script *script = script_parse(&log, buffer, SCRIPT_MAIN_NAME, &names);
        file_buffer_free(buffer);
        if (script != nullptr)
            script->trace = &trace;
        return script;
    }

    script_run_state run_state()
    {
        script_run_state run{};
        run.beings = std::span<being>(beings.data(), beings.size());
        run.land = land.get();
        return run;
    }
};

void BM_script_parse(benchmark::State &state)
{
    auto world = std::make_unique<script_bench_world>();
    for (auto _ : state) {
        compiled_script *script = world->compile(walker);
        benchmark::DoNotOptimize(script);
        script_free(script);
    }
}
BENCHMARK(BM_script_parse);

// One being's run of the script, hooks included.
void run_being(benchmark::State &state, const char *text)
{
    auto world = std::make_unique<script_bench_world>();
    compiled_script *script = world->compile(text);
    if (script == nullptr) {
        state.SkipWithError("the script did not compile");
        return;
    }
    script_bindings_attach(script);
    for (auto _ : state) {
        script_run_state run = world->run_state();
        benchmark::DoNotOptimize(script_run_being(script, &run, &world->beings[0]));
    }
    script_free(script);
}

void BM_script_run_being(benchmark::State &state)
{
    run_being(state, walker);
}
BENCHMARK(BM_script_run_being);

// The worst a script can cost a being: 4096 statements of a loop that never ends.
void BM_script_run_step_bound(benchmark::State &state)
{
    run_being(state, "function(being){ i = 0; while (1) { i = i + 1; } }");
}
BENCHMARK(BM_script_run_step_bound);

} // namespace

} // namespace script_bench
