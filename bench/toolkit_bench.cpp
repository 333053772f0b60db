#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "toolkit/file.h"
#include "toolkit/math.h"

// The benchmarks build in one unit with their neighbours: each file's names stay here.
namespace toolkit_bench {

static void BM_random_next(benchmark::State &state)
{
    // Carried from call to call, so each draw waits for the one before it.
    random_seed seed = {0x1234, 0x5678};
    for (auto _ : state)
        benchmark::DoNotOptimize(random_next(seed));
}
BENCHMARK(BM_random_next);

static void BM_sine_lookup(benchmark::State &state)
{
    int32_t direction = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sine_lookup(direction, 3360));
        direction += 7;
    }
}
BENCHMARK(BM_sine_lookup);

namespace {

// The fourth column is the offset of a token's values in the staging bytes. The terit row starts
// at 12 and holds 64 two-byte values, so staging needs 12 + 128 = 140 bytes; change them together.
const packed_token_row bench_table[] = {
    {"being{", 0x30, 0, 0, ""}, {"locat=", 0x32, 2, 0, ""},   {"facin=", 0x31, 1, 4, ""}, {"energ=", 0x32, 1, 6, ""},
    {"datob=", 0x36, 1, 8, ""}, {"terit=", 0x32, 64, 12, ""}, {"", 0, 0, 0, nullptr},
};

// About 40 KB of packed text spread over lines with comments, as a saved file would be.
std::string bench_text()
{
    std::string text;
    for (int being = 0; being < 64; being++) {
        text += "being{ /* one being */\n  locat=1234,5678;\n  facin=200;\n  energ=4000;\n  datob=123456;\n  terit=";
        // Values run from 0 to 6111 in steps of 97; the last one ends the list with a semicolon
        // instead of a comma.
        for (int i = 0; i < 64; i++)
            text += std::to_string(i * 97 % 65536) + (i < 63 ? "," : ";\n");
        text += "};\n";
    }
    return text;
}

// The caller owns the buffer and must free it.
file_buffer *bench_buffer(const std::string &text)
{
    file_buffer *buffer = file_buffer_new();
    if (file_put_text(buffer, text.c_str(), false) != 0)
        std::abort(); // no memory for the input: no figure is worth reporting
    // After writing, location stands at the end of the text. It must be saved as the size before
    // the rewind, or the size would be 0.
    buffer->size = buffer->location;
    buffer->location = 0;
    return buffer;
}

} // namespace

static void BM_compact_and_read_packed(benchmark::State &state)
{
    const std::string text = bench_text();
    uint8_t staging[12 + 128] = {0};
    for (auto _ : state) {
        state.PauseTiming();
        file_buffer *buffer = bench_buffer(text);
        state.ResumeTiming();
        file_compact(buffer);
        packed_reader reader = packed_reader_start(nullptr);
        int32_t sections = 0;
        while (packed_read_section(&reader, buffer, staging, sizeof(staging), bench_table) == 48)
            sections++;
        benchmark::DoNotOptimize(sections);
        state.PauseTiming();
        file_buffer_free(buffer);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_compact_and_read_packed);

} // namespace toolkit_bench
