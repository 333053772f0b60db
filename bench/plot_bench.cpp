// The history plot: one picture of the History window's size (the cost of
// a redraw, of which the window makes at most four a second) and one PNG file,
// for a month and for a year of hourly rows.
#include <benchmark/benchmark.h>

#include <vector>

#include "gui/plot.h"
#include "toolkit/error.h"
#include "universe/history.h"
#include "universe/sim.h"

// The benchmarks build in one unit with their neighbours: each file's names stay here.
namespace plot_bench {

namespace {

// Hourly rows from day 30 with values that move every row.
std::vector<history_row> hourly(uint32_t count)
{
    std::vector<history_row> rows(count);
    for (uint32_t i = 0; i < count; i++) {
        rows[i].date = 30 + i / 24;
        rows[i].time = (i % 24) * 60;
        rows[i].population = 120 + (i * 7) % 9;
        rows[i].births = i % 5 == 0;
        rows[i].deaths = i % 7 == 0;
        rows[i].energy_mean = 250000 + (i * 3137) % 90000;
        rows[i].drive_mean = {(i * 11) % 20000, (i * 13) % 20000, (i * 17) % 20000, (i * 19) % 20000};
    }
    return rows;
}

// The argument is the count of rows.
void BM_PlotWindowPicture(benchmark::State &state)
{
    const std::vector<history_row> rows = hourly(static_cast<uint32_t>(state.range(0)));
    const plot_source source{rows.data(), static_cast<uint32_t>(rows.size()), 42, true};
    std::vector<uint32_t> pixels;
    for (auto _ : state) {
        plot_image(source, PLOT_PAGE_POPULATION, 776, 532, &pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_PlotWindowPicture)->Arg(721)->Arg(8736)->Unit(benchmark::kMillisecond);

void BM_PlotPngFile(benchmark::State &state)
{
    const std::vector<history_row> rows = hourly(static_cast<uint32_t>(state.range(0)));
    const plot_source source{rows.data(), static_cast<uint32_t>(rows.size()), 42, true};
    error_log log{};
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        plot_encode(&log, source, PLOT_PNG, &bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_PlotPngFile)->Arg(721)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace plot_bench
