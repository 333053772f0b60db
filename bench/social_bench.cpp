#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "entity/being.h"
#include "entity/population.h"
#include "entity/social.h"
#include "entity/speech.h"
#include "support.h"
#include "toolkit/math.h"

// The benchmarks build in one unit with their neighbours: each file's names stay here.
namespace social_bench {

namespace {

// Beings on a cleared island (social_meet stamps the clock into a meeting).
struct bench_beings {
    std::array<being, BEING_MAX> beings;
    uint32_t being_count;
    std::unique_ptr<land_record> land = bench_support::new_land();
};

// A full container: every being awake, every fourth shouting, each knowing five others.
std::unique_ptr<bench_beings> bench_group(uint32_t count)
{
    auto group = std::make_unique<bench_beings>();
    land_clear(group->land.get(), 1, 30);
    group->being_count = count;
    random_seed seed = {0x2468, 0x1357};
    for (uint32_t i = 0; i < count; i++) {
        being &b = group->beings[i];
        b.constant.first_name = static_cast<uint16_t>(i);
        b.constant.family_name = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)};
        b.constant.genetics = {0x7, 0, 0, 0};
        b.delta.location = {static_cast<uint16_t>(random_next(seed) & 0x7FFF),
                            static_cast<uint16_t>(random_next(seed) & 0x7FFF)};
        b.delta.social_coord_x = static_cast<uint16_t>((random_next(seed) & 0x7FFF) + 16384);
        b.delta.social_coord_y = static_cast<uint16_t>((random_next(seed) & 0x7FFF) + 16384);
        b.delta.awake = 2;
        if (i % 4 == 0) {
            b.delta.macro_state = BEING_STATE_AWAKE | BEING_STATE_SHOUTING;
            b.changes.shout[SHOUT_VOLUME] = static_cast<uint8_t>(128 + (random_next(seed) & 127));
        }
        for (auto &entry : b.events.social)
            entry.friend_foe = FRIEND_FOE_NEUTRAL;
        b.events.social[0].relationship = RELATIONSHIP_SELF;
    }
    for (uint32_t i = 0; i < count; i++) {
        for (int32_t k = SOCIAL_MET_FIRST; k <= SOCIAL_MET_LAST; k++) {
            const being &known = group->beings[random_next(seed) % count];
            social_entry &entry = group->beings[i].events.social[k];
            entry.first_name[1] = being_first_name_code(&known);
            entry.family_name[1] = being_family_name_code(&known);
            entry.friend_foe = static_cast<uint8_t>(random_next(seed));
        }
    }
    return group;
}

void BM_SocialListenAll(benchmark::State &state)
{
    auto group = bench_group(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) {
        const population pop{std::span<being>(group->beings.data(), group->being_count), nullptr, group->land.get()};
        for (uint32_t i = 0; i < group->being_count; i++)
            social_listen(pop, &group->beings[i], nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SocialListenAll)->Arg(128)->Arg(256);

void BM_SocialCoordinatesAll(benchmark::State &state)
{
    auto group = bench_group(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) {
        const population pop{std::span<being>(group->beings.data(), group->being_count), nullptr, group->land.get()};
        for (uint32_t i = 0; i < group->being_count; i++)
            social_coordinates(pop, &group->beings[i], nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SocialCoordinatesAll)->Arg(128)->Arg(256);

void BM_SocialMeet(benchmark::State &state)
{
    auto group = bench_group(8);
    being *owner = &group->beings[0];
    uint32_t next = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(social_meet(group->land.get(), owner, &group->beings[next], 0));
        next = next == 7 ? 1 : next + 1;
    }
}
BENCHMARK(BM_SocialMeet);

void BM_SpeechText(benchmark::State &state)
{
    auto group = bench_group(1);
    random_seed seed = {0x1111, 0x2222};
    // bench_group leaves the braincode zeroed; random bytes give the speech varied input.
    for (auto &byte : group->beings[0].events.social[0].braincode)
        byte = static_cast<uint8_t>(random_next(seed));
    char text[SPEECH_TEXT_SIZE];
    for (auto _ : state) {
        benchmark::DoNotOptimize(speech_text(&group->beings[0], text, sizeof text));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SpeechText);

} // namespace

} // namespace social_bench
