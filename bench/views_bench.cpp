// The drawing of the three views and one whole paint through the shared layer.
#include <benchmark/benchmark.h>

#include "gui/draw.h"
#include "gui/shared.h"
#include "gui/terrain.h"
#include "universe/sim.h"

namespace {

// The first population from a fixed seed, as the desktop starts it.
void first_population()
{
    static bool started = false;
    if (!started) {
        for (uint8_t kind = 0; kind < WINDOW_COUNT; kind++)
            shared_init(kind, 42);
        started = true;
    } else {
        shared_new(42);
    }
    shared_cycle(1000, WINDOW_CONTROL);
}

void paint(uint32_t seconds)
{
    for (uint8_t kind = 0; kind < WINDOW_COUNT; kind++)
        shared_cycle(seconds, kind);
    for (uint8_t index = 0; index < WINDOW_COUNT; index++)
        benchmark::DoNotOptimize(shared_draw(index, 512, 512));
}

void BM_DrawViews(benchmark::State &state)
{
    first_population();
    draw_views(DRAW_ALL); // the shore colours are made once, at the first drawing
    draw_profile sum{};
    for (auto _ : state) {
        draw_views(DRAW_ALL);
        const draw_profile *p = draw_profile_get();
        sum.control += p->control;
        sum.map += p->map;
        sum.fine += p->fine;
        sum.terrain += p->terrain;
        sum.overlays += p->overlays;
        sum.weather += p->weather;
    }
    const double total = sum.control + sum.map + sum.fine + sum.terrain + sum.overlays + sum.weather;
    if (total > 0) {
        state.counters["map%"] = 100.0 * (sum.map + sum.weather) / total;
        state.counters["terrain%"] = 100.0 * (sum.fine + sum.terrain + sum.overlays) / total;
        state.counters["control%"] = 100.0 * sum.control / total;
        state.counters["landscape%"] = 100.0 * sum.terrain / total;
    }
    state.counters["beings"] = sim_group()->being_count;
}
BENCHMARK(BM_DrawViews)->Unit(benchmark::kMillisecond);

// One paint as a shell makes it: three shared_cycle calls (one simulation cycle) and three shared_draw calls.
void BM_Paint(benchmark::State &state)
{
    first_population();
    paint(1000);
    uint32_t seconds = 1000;
    for (auto _ : state)
        paint(seconds++ / 100 + 1000);
    state.counters["beings"] = sim_group()->being_count;
}
BENCHMARK(BM_Paint)->Unit(benchmark::kMillisecond);

// The landscape alone, banded (as drawn) and ray by ray (as written); the
// tests check both give the same pixels.
void BM_Terrain(benchmark::State &state)
{
    first_population();
    for (auto _ : state)
        draw_terrain();
}
BENCHMARK(BM_Terrain)->Unit(benchmark::kMillisecond);

void BM_TerrainPlain(benchmark::State &state)
{
    first_population();
    for (auto _ : state)
        draw_terrain_plain();
}
BENCHMARK(BM_TerrainPlain)->Unit(benchmark::kMillisecond);

} // namespace
