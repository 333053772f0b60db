// Writing and reading a world file of the first population after six hours
// of life (brains and memories filled), in memory and through the disk.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support.h"
#include "toolkit/file.h"
#include "universe/sim.h"
#include "universe/world.h"

// The benchmarks build in one unit with their neighbours: each file's names stay here.
namespace world_bench {

namespace {

// The world the rows work on, kept to the end of the program.
Simulation *world()
{
    static bench_support::world kept;
    return kept.group;
}

// The file every row uses, made once: 128 beings, six hours on; each row
// starts from it opened afresh.
const std::vector<uint8_t> &bench_world()
{
    static std::vector<uint8_t> bytes;
    Simulation *group = world();
    if (bytes.empty()) {
        sim_init(group, MODE_START, 42);
        for (int i = 0; i < 361; i++)
            sim_cycle(group);
        file_buffer *buffer = world_save_contents(group);
        bytes.assign(buffer->data, buffer->data + buffer->location);
        file_buffer_free(buffer);
    }
    (void)world_load(group, bytes);
    return bytes;
}

std::string bench_path()
{
    return (std::filesystem::temp_directory_path() / ("quillmoor_bench_" + std::to_string(getpid()) + ".qmw")).string();
}

void counters(benchmark::State &state, const std::vector<uint8_t> &bytes)
{
    state.counters["beings"] = static_cast<double>(world()->being_count);
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

// Encoding and compressing the whole world into one buffer.
void BM_WorldCheckpointInMemory(benchmark::State &state)
{
    const std::vector<uint8_t> &bytes = bench_world();
    for (auto _ : state) {
        file_buffer *buffer = world_save_contents(world());
        benchmark::DoNotOptimize(buffer->location);
        file_buffer_free(buffer);
    }
    counters(state, bytes);
}
BENCHMARK(BM_WorldCheckpointInMemory)->Unit(benchmark::kMillisecond);

// The checkpoint command's work: the buffer, then the safe writer (synced to disk).
void BM_WorldCheckpoint(benchmark::State &state)
{
    const std::vector<uint8_t> &bytes = bench_world();
    const std::string path = bench_path();
    for (auto _ : state)
        benchmark::DoNotOptimize(world_save_file(world(), path.c_str()));
    std::remove(path.c_str());
    counters(state, bytes);
}
BENCHMARK(BM_WorldCheckpoint)->Unit(benchmark::kMillisecond);

// Checking, decoding and committing a world held in memory, the island regrown.
void BM_WorldOpenFromMemory(benchmark::State &state)
{
    const std::vector<uint8_t> &bytes = bench_world();
    for (auto _ : state)
        benchmark::DoNotOptimize(world_load(world(), bytes));
    counters(state, bytes);
}
BENCHMARK(BM_WorldOpenFromMemory)->Unit(benchmark::kMillisecond);

// The open command's work: reading the file, then the load.
void BM_WorldOpen(benchmark::State &state)
{
    const std::vector<uint8_t> &bytes = bench_world();
    const std::string path = bench_path();
    world_save_file(world(), path.c_str());
    for (auto _ : state) {
        file_buffer *buffer = file_buffer_new();
        if (file_read(sim_errors(world()), buffer, path.c_str()) != 0) {
            file_buffer_free(buffer);
            state.SkipWithError("the world file could not be read");
            break;
        }
        benchmark::DoNotOptimize(world_load(world(), {buffer->data, buffer->location}));
        file_buffer_free(buffer);
    }
    std::remove(path.c_str());
    counters(state, bytes);
}
BENCHMARK(BM_WorldOpen)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace world_bench
