// The drawing of the three views and one whole paint through the shared layer.
#include <benchmark/benchmark.h>

#include <chrono>

#include "gui/context.h"
#include "gui/draw.h"
#include "gui/fine.h"
#include "gui/lanes.h"
#include "gui/shared.h"
#include "gui/terrain.h"
#include "universe/sim.h"

// The benchmarks build in one unit with their neighbours: each file's names stay here.
namespace views_bench {

namespace {

// The first population from a fixed seed, as the desktop starts it, in a
// context (and world) of the benchmark's own; destroyed when it goes.
struct desktop {
    gui_context *ui;

    desktop() : ui(gui_context_create(nullptr))
    {
        if (ui == nullptr)
            return;
        for (uint8_t kind = 0; kind < WINDOW_COUNT; kind++)
            shared_init(ui, kind, 42);
        shared_cycle(ui, 1000, WINDOW_CONTROL);
    }
    ~desktop() { gui_context_destroy(ui); }
    desktop(const desktop &) = delete;
    desktop &operator=(const desktop &) = delete;
};

void paint(gui_context *ui, uint32_t seconds)
{
    for (uint8_t kind = 0; kind < WINDOW_COUNT; kind++)
        shared_cycle(ui, seconds, kind);
    for (uint8_t index = 0; index < WINDOW_COUNT; index++)
        benchmark::DoNotOptimize(shared_draw(ui, index, 512, 512));
}

void profile_add(const gui_context *ui, draw_profile *sum)
{
    const draw_profile *p = draw_profile_get(ui);
    sum->control += p->control;
    sum->map += p->map;
    sum->fine += p->fine;
    sum->terrain += p->terrain;
    sum->overlays += p->overlays;
    sum->weather += p->weather;
}

void profile_report(benchmark::State &state, const gui_context *ui, const draw_profile &sum)
{
    const double total = sum.control + sum.map + sum.fine + sum.terrain + sum.overlays + sum.weather;
    if (total > 0) {
        state.counters["map%"] = 100.0 * (sum.map + sum.weather) / total;
        state.counters["terrain%"] = 100.0 * (sum.fine + sum.terrain + sum.overlays) / total;
        state.counters["control%"] = 100.0 * sum.control / total;
        state.counters["landscape%"] = 100.0 * sum.terrain / total;
    }
    state.counters["beings"] = gui_context_world(ui)->being_count;
}

// One draw_views (7) with everything drawn: the marks undone and made again
// and the landscape marched, as in the first draw of a paint after a cycle.
void BM_DrawViews(benchmark::State &state)
{
    desktop made;
    if (made.ui == nullptr) {
        state.SkipWithError("no memory for a context");
        return;
    }
    gui_context *ui = made.ui;
    draw_views(ui, DRAW_ALL); // the shore colours are made once, at the first drawing
    draw_profile sum{};
    for (auto _ : state) {
        draw_erase_marks(&ui->marks);
        draw_landscape_forget(ui);
        draw_views(ui, DRAW_ALL);
        profile_add(ui, &sum);
    }
    profile_report(state, ui, sum);
}
BENCHMARK(BM_DrawViews)->Unit(benchmark::kMillisecond);

// The second and third draws of a paint: the same world, so the marks stay and the landscape is kept.
void BM_DrawViewsAgain(benchmark::State &state)
{
    desktop made;
    if (made.ui == nullptr) {
        state.SkipWithError("no memory for a context");
        return;
    }
    gui_context *ui = made.ui;
    draw_views(ui, DRAW_ALL);
    draw_profile sum{};
    for (auto _ : state) {
        draw_views(ui, DRAW_ALL);
        profile_add(ui, &sum);
    }
    profile_report(state, ui, sum);
}
BENCHMARK(BM_DrawViewsAgain)->Unit(benchmark::kMillisecond);

// One paint as a shell makes it: three shared_cycle calls (one simulation cycle) and three shared_draw calls.
void BM_Paint(benchmark::State &state)
{
    desktop made;
    if (made.ui == nullptr) {
        state.SkipWithError("no memory for a context");
        return;
    }
    gui_context *ui = made.ui;
    paint(ui, 1000);
    uint32_t seconds = 1000;
    double cycles = 0;
    double draws = 0;
    for (auto _ : state) {
        const uint32_t now = seconds++ / 100 + 1000;
        const auto start = std::chrono::steady_clock::now();
        for (uint8_t kind = 0; kind < WINDOW_COUNT; kind++)
            shared_cycle(ui, now, kind);
        const auto drawn = std::chrono::steady_clock::now();
        for (uint8_t index = 0; index < WINDOW_COUNT; index++)
            benchmark::DoNotOptimize(shared_draw(ui, index, 512, 512));
        const auto end = std::chrono::steady_clock::now();
        cycles += std::chrono::duration<double>(drawn - start).count();
        draws += std::chrono::duration<double>(end - drawn).count();
    }
    if (cycles + draws > 0) {
        state.counters["cycle%"] = 100.0 * cycles / (cycles + draws);
        state.counters["draws%"] = 100.0 * draws / (cycles + draws);
    }
    state.counters["beings"] = gui_context_world(ui)->being_count;
}
BENCHMARK(BM_Paint)->Unit(benchmark::kMillisecond);

// The landscape alone, banded (as drawn, eight columns at once where the
// machine can, and one at a time) and ray by ray (as written); the tests
// check all give the same pixels.
void BM_Terrain(benchmark::State &state)
{
    desktop made;
    if (made.ui == nullptr) {
        state.SkipWithError("no memory for a context");
        return;
    }
    for (auto _ : state)
        draw_terrain(made.ui);
}
BENCHMARK(BM_Terrain)->Unit(benchmark::kMillisecond);

// The banded march one column at a time, where the default marches eight at once.
void BM_TerrainBanded(benchmark::State &state)
{
    desktop made;
    if (made.ui == nullptr) {
        state.SkipWithError("no memory for a context");
        return;
    }
    draw_lanes_use(made.ui, false);
    for (auto _ : state)
        draw_terrain(made.ui);
}
BENCHMARK(BM_TerrainBanded)->Unit(benchmark::kMillisecond);

void BM_TerrainPlain(benchmark::State &state)
{
    desktop made;
    if (made.ui == nullptr) {
        state.SkipWithError("no memory for a context");
        return;
    }
    for (auto _ : state)
        draw_terrain_plain(made.ui);
}
BENCHMARK(BM_TerrainPlain)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace views_bench
