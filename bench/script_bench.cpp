#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "entity/being.h"
#include "land/land.h"
#include "land/time.h"
#include "script/bindings.h"
#include "script/interpret.h"
#include "script/parse.h"
#include "toolkit/file.h"
#include "universe/sim.h"

// The benchmarks build in one unit with their neighbours: each file's names stay here.
namespace script_bench {

namespace {

// A walker of the kind a user writes: a helper, a loop, a few reads of the world.
constexpr const char *walker = "function(turn){ r = random % 16; facing = facing + r; facing = facing - 8; }"
                               "function(being){ i = 0; while (i < 4) { run(turn); i = i + 1; }"
                               " if (energy < hungry) { speed = 5; } if (energy > hungry) { speed = 20; }"
                               " test_x = location_x; test_y = location_y; v = test_z; }";

compiled_script *bench_compile(const char *text)
{
    file_buffer *buffer = file_buffer_new();
    if (file_put_text(buffer, text, false) != 0) {
        file_buffer_free(buffer);
        return nullptr;
    }
    compiled_script *script = script_parse(buffer, SCRIPT_MAIN_NAME, script_names());
    file_buffer_free(buffer);
    return script;
}

Simulation &bench_world()
{
    static Simulation world;
    std::memset(static_cast<void *>(&world), 0, sizeof(world));
    world.being_count = 1;
    being &b = world.beings[0];
    b.delta.location = {10000, 10000};
    b.delta.stored_energy = BEING_START_ENERGY;
    b.delta.awake = 2;
    b.delta.random_seed = {0x1234, 0x5678};
    return world;
}

void BM_script_parse(benchmark::State &state)
{
    for (auto _ : state) {
        compiled_script *script = bench_compile(walker);
        benchmark::DoNotOptimize(script);
        script_free(script);
    }
}
BENCHMARK(BM_script_parse);

// One being's run of the walker, hooks included.
void BM_script_run_being(benchmark::State &state)
{
    land_clear(1, 30);
    land_set_time(720);
    land_tide();
    Simulation &world = bench_world();
    compiled_script *script = bench_compile(walker);
    script_bindings_attach(script);
    for (auto _ : state) {
        script_run_state run{};
        run.beings = std::span<being>(world.beings.data(), world.being_count);
        benchmark::DoNotOptimize(script_run_being(script, &run, &world.beings[0]));
    }
    script_free(script);
}
BENCHMARK(BM_script_run_being);

// The worst a script can cost a being: 4096 statements of a loop that never ends.
void BM_script_run_step_bound(benchmark::State &state)
{
    Simulation &world = bench_world();
    compiled_script *script = bench_compile("function(being){ i = 0; while (1) { i = i + 1; } }");
    script_bindings_attach(script);
    for (auto _ : state) {
        script_run_state run{};
        run.beings = std::span<being>(world.beings.data(), world.being_count);
        benchmark::DoNotOptimize(script_run_being(script, &run, &world.beings[0]));
    }
    script_free(script);
}
BENCHMARK(BM_script_run_step_bound);

} // namespace

} // namespace script_bench
