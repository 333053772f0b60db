#include <benchmark/benchmark.h>

#include <memory>

#include "entity/being.h"
#include "entity/food.h"
#include "land/land.h"
#include "land/time.h"
#include "support.h"
#include "toolkit/math.h"

// The benchmarks build in one unit with their neighbours: each file's names stay here.
namespace food_bench {

namespace {

// Food at a location reads six land operators (four tiles each) and the genes:
// what a hungry, still being pays every cycle.
void BM_FoodAtLocation(benchmark::State &state)
{
    const auto land = bench_support::new_land();
    random_seed seed = {0x1F2E, 0x3D4C};
    land_seed(land.get(), seed);
    land_clear(land.get(), 1, 30);
    land_generate(land.get());
    land_tide(land.get());
    auto local = std::make_unique<being>();
    local->constant.genetics = {0x9A3C5F12u, 0x13579BDFu, 0x2468ACE0u, 0xF0E1D2C3u};
    int32_t x = 0;
    for (auto _ : state) {
        x = (x + 577) & 0x7FFF;
        const int32_t y = (x * 3) & 0x7FFF;
        uint8_t kind = 0;
        benchmark::DoNotOptimize(
            food_at_location(land.get(), x, y, land_height(land.get(), x >> 6, y >> 6), local.get(), &kind));
    }
}
BENCHMARK(BM_FoodAtLocation);

} // namespace

} // namespace food_bench
