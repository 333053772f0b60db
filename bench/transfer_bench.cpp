#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "entity/being.h"
#include "support.h"
#include "toolkit/file.h"
#include "universe/sim.h"
#include "universe/transfer.h"

// The benchmarks build in one unit with their neighbours: each file's names stay here.
namespace transfer_bench {

namespace {

// Count beings with names, places and genes in group, as a loaded file leaves them.
void bench_group(Simulation *group, uint32_t count)
{
    sim_init(group, MODE_START, 0x5EED);
    for (uint32_t i = 0; i < count; i++) {
        group->beings[i].constant.genetics = {SEX_FEMALE | (i << 8), i, 0x80000000u, 7};
        group->beings[i].constant.first_name = static_cast<uint16_t>(i);
        group->beings[i].delta.location = {static_cast<uint16_t>(i * 100), static_cast<uint16_t>(i * 50)};
    }
    group->being_count = count;
}

// A file of count beings that give every token, territory included.
std::string bench_file(uint32_t count)
{
    std::string territory;
    // Two 16-bit values for each of the 256 territory cells. The largest product is 511 * 97 =
    // 49567, so the values fit 16 bits.
    for (int i = 0; i < 512; i++)
        territory += std::to_string(i * 97 % 65536) + (i < 511 ? "," : ";");
    std::string text = "simul{signa=20813;verio=701;};landd{dated=35;timed=600;landg=12,34;};";
    for (uint32_t i = 0; i < count; i++) {
        text += "being{locat=" + std::to_string(i * 100) +
                ",2000;facin=64;speed=9;energ=3840;datob=4;rando=5,6;"
                "state=17;brast=86,501,73,171,0,146;heigt=30000;masss=77;honor=" +
                std::to_string(i % 256) + ";genet=3,2,1,2,3,4,5,6;drive=10,20,30,40;terit=" + territory + "};";
    }
    return text;
}

// Loading a file of 128 beings: compaction, reading and the commit.
void BM_simulation_load(benchmark::State &state)
{
    bench_support::world world;
    bench_group(world.group, 0);
    const std::string text = bench_file(static_cast<uint32_t>(state.range(0)));
    file_buffer *buffer = file_buffer_new();
    for (auto _ : state) {
        state.PauseTiming();
        buffer->location = 0;
        if (file_put_text(buffer, text.c_str(), false) != 0) {
            state.SkipWithError("no memory for the file");
            break;
        }
        std::memset(buffer->data + buffer->location, 0, buffer->size - buffer->location);
        state.ResumeTiming();
        benchmark::DoNotOptimize(simulation_load(world.group, buffer));
    }
    file_buffer_free(buffer);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_simulation_load)->Arg(128)->Unit(benchmark::kMillisecond);

// Building and writing the JSON text of the beings.
void BM_simulation_save_contents(benchmark::State &state)
{
    bench_support::world world;
    bench_group(world.group, static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) {
        file_buffer *buffer = simulation_save_contents(world.group);
        benchmark::DoNotOptimize(buffer);
        file_buffer_free(buffer);
    }
}
BENCHMARK(BM_simulation_save_contents)->Arg(128)->Arg(255)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace transfer_bench
