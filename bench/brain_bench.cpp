#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "entity/being.h"
#include "entity/brain.h"
#include "toolkit/math.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

// The benchmarks build in one unit with their neighbours: each file's names stay here.
namespace brain_bench {

namespace {

uint64_t time_stamp()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    // A constant makes the tick difference zero, and the cycles/cell counter is then left out.
    return 0;
#endif
}

// The update as a plain loop: every cell in order, every neighbour masked.
void plain_brain_update(uint8_t *brain, int32_t a, int32_t b, int32_t c)
{
    // Static, so all calls share this one buffer and must not overlap.
    static std::array<uint8_t, BRAIN_LAYER> w;
    // Wraps neighbour indexes, which needs BRAIN_LAYER to be a power of two: at i = 0, i - 1
    // becomes the largest uint32_t and masks to the last cell.
    constexpr uint32_t mask = BRAIN_LAYER - 1;
    std::memcpy(w.data(), brain, BRAIN_LAYER);
    const uint8_t *p = brain + BRAIN_LAYER;
    for (uint32_t i = 0; i < BRAIN_LAYER; i++) {
        // Cells change in place: neighbours before i are already new and those after it still old,
        // except where the index wraps. Another visiting order gives other bytes.
        const int32_t s = w[(i - 1) & mask] + w[(i + 1) & mask] + w[(i - 32) & mask] + w[(i + 32) & mask] +
                          w[(i - 1024) & mask] + w[(i + 1024) & mask];
        // With weights 171, 0, 146 and 100 in every cell of both layers: 171 * 600 + 14600 - 14600
        // = 102600, and >> 10 gives 100. The cast keeps the low eight bits.
        w[i] = static_cast<uint8_t>((a * s + (b + c) * w[i] - c * p[i]) >> 10);
    }
    // The old layer must move to the second half before the new one overwrites it; the next update
    // reads it there as p.
    std::memcpy(brain + BRAIN_LAYER, brain, BRAIN_LAYER);
    std::memcpy(brain, w.data(), BRAIN_LAYER);
}

std::unique_ptr<being> bench_being()
{
    auto local = std::make_unique<being>();
    std::memset(local.get(), 0, sizeof(being));
    local->braindata.brain_state = {86, 501, 73, 171, 0, 146};
    local->delta.awake = 2;
    // The fixed seed gives every call the same cells, so two beings made here can be compared.
    random_seed seed = {0x2B1D, 0x9C47};
    for (uint8_t &cell : local->braindata.brain)
        cell = static_cast<uint8_t>(random_next(seed));
    return local;
}

// Both forms must agree byte for byte before either is timed.
bool forms_agree()
{
    auto fast = bench_being();
    auto plain = bench_being();
    // Later rounds also read the history layer that earlier rounds wrote.
    for (int round = 0; round < 4; round++) {
        brain_cycle(fast.get());
        plain_brain_update(being_brain(plain.get()), 171, 0, 146);
    }
    return std::memcmp(being_brain(fast.get()), being_brain(plain.get()), BRAIN_SIZE) == 0;
}

void BM_BrainCycle(benchmark::State &state)
{
    if (!forms_agree()) {
        state.SkipWithError("brain_cycle differs from the plain loop");
        return;
    }
    auto local = bench_being();
    for (auto _ : state) {
        brain_cycle(local.get());
        benchmark::DoNotOptimize(local->braindata.brain[0]);
        benchmark::ClobberMemory();
    }
}

void BM_BrainPlainLoop(benchmark::State &state)
{
    if (!forms_agree()) {
        state.SkipWithError("brain_cycle differs from the plain loop");
        return;
    }
    auto local = bench_being();
    for (auto _ : state) {
        plain_brain_update(being_brain(local.get()), 171, 0, 146);
        benchmark::DoNotOptimize(local->braindata.brain[0]);
        benchmark::ClobberMemory();
    }
}

// A group of beings through the batched form (range 1: the brain_form,
// skipped where the machine lacks it); items are brains.
void BM_BrainCycleBeings(benchmark::State &state)
{
    const auto count = static_cast<uint32_t>(state.range(0));
    const auto form = static_cast<brain_form>(state.range(1));
    if (!brain_form_runs(form)) {
        state.SkipWithError("this machine does not run the form");
        return;
    }
    state.counters["lanes"] = brain_form_lanes(form);
    std::vector<being> group(count);
    for (uint32_t i = 0; i < count; i++) {
        auto one = bench_being();
        std::memcpy(&group[i], one.get(), sizeof(being));
        group[i].delta.awake = static_cast<uint8_t>(i % 3 != 0); // asleep and awake weights mixed
    }
    // The batched form must agree with the plain loop on every being first.
    std::vector<being> check = group;
    brain_cycle_beings(check.data(), count, form);
    for (uint32_t i = 0; i < count; i++) {
        being plain = group[i];
        const uint16_t *w = plain.braindata.brain_state.data() + (plain.delta.awake ? 3 : 0);
        plain_brain_update(being_brain(&plain), w[0], w[1], w[2]);
        if (std::memcmp(being_brain(&plain), being_brain(&check[i]), BRAIN_SIZE) != 0) {
            state.SkipWithError("brain_cycle_beings differs from the plain loop");
            return;
        }
    }
    const uint64_t ticks_before = time_stamp();
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        brain_cycle_beings(group.data(), count, form);
        benchmark::DoNotOptimize(group[0].braindata.brain[0]);
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double ticks = static_cast<double>(time_stamp() - ticks_before);
    const double brains = static_cast<double>(state.iterations()) * count;
    state.SetItemsProcessed(static_cast<int64_t>(brains));
    state.counters["us/brain"] = 1e6 * seconds / brains;
    // Time-stamp ticks run at the processor's base clock.
    if (ticks > 0)
        state.counters["cycles/cell"] = ticks / (brains * BRAIN_LAYER);
}

} // namespace

BENCHMARK(BM_BrainCycle);
BENCHMARK(BM_BrainCycleBeings)
    ->ArgNames({"beings", "form"})
    ->ArgsProduct({{8, 16, 32, 128}, {BRAIN_FORM_FASTEST, BRAIN_FORM_AVX2, BRAIN_FORM_AVX512}});
BENCHMARK(BM_BrainPlainLoop);

} // namespace brain_bench
