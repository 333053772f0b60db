#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "entity/being.h"
#include "entity/brain.h"
#include "support/land.h"
#include "toolkit/math.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace brain_test {

namespace {

using brain_layers = std::array<uint8_t, BRAIN_SIZE>;

// The rule exactly as worded: a copy, then every cell in index order with
// every neighbour index taken modulo the layer.
void literal_update(uint8_t *brain, int32_t a, int32_t b, int32_t c)
{
    std::vector<uint8_t> w(brain, brain + BRAIN_LAYER);
    const uint8_t *p = brain + BRAIN_LAYER;
    const auto at = [&](int32_t i) { return int32_t{w[static_cast<uint32_t>(i) & (BRAIN_LAYER - 1)]}; };
    for (int32_t i = 0; i < static_cast<int32_t>(BRAIN_LAYER); i++) {
        const int32_t s = at(i - 1) + at(i + 1) + at(i - 32) + at(i + 32) + at(i - 1024) + at(i + 1024);
        w[static_cast<size_t>(i)] =
            static_cast<uint8_t>((a * s + (b + c) * w[static_cast<size_t>(i)] - c * p[i]) >> 10);
    }
    std::memcpy(brain + BRAIN_LAYER, brain, BRAIN_LAYER);
    std::memcpy(brain, w.data(), BRAIN_LAYER);
}

void random_layers(brain_layers &brain, uint16_t seed_word)
{
    random_seed seed = {seed_word, 0x1234};
    for (uint8_t &cell : brain)
        cell = static_cast<uint8_t>(random_next(seed));
}

std::unique_ptr<being> blank_being()
{
    auto local = std::make_unique<being>();
    std::memset(local.get(), 0, sizeof(being));
    return local;
}

} // namespace

TEST(BrainUpdate, ZeroBrainStaysZero)
{
    const int32_t weights[][3] = {{171, 0, 146}, {86, 501, 73}, {65535, 65535, 65535}, {1, 2, 3}};
    for (const auto &w : weights) {
        brain_layers brain{};
        brain_update(brain.data(), w[0], w[1], w[2]);
        EXPECT_TRUE(std::all_of(brain.begin(), brain.end(), [](uint8_t v) { return v == 0; }));
    }
}

TEST(BrainUpdate, DefaultAwakeWeightsOnTens)
{
    brain_layers brain;
    brain.fill(10);
    brain_update(brain.data(), 171, 0, 146);
    // (171 * 60 + 146 * 10 - 146 * 10) >> 10 = 10, and so for every later cell.
    EXPECT_EQ(brain[0], 10);
    EXPECT_TRUE(std::all_of(brain.begin(), brain.end(), [](uint8_t v) { return v == 10; }));
}

// A single lit cell shows the in-place order: cells after an updated
// neighbour see its new value, and the wrap follows the same rule.
TEST(BrainUpdate, InPlaceOrderAndWrap)
{
    {
        brain_layers brain{};
        brain[1] = 200;
        brain_update(brain.data(), 512, 0, 0);
        const std::pair<uint32_t, uint8_t> expected[] = {{0, 100}, {1, 50},    {2, 25},   {3, 12},  {4, 6},
                                                         {5, 3},   {6, 1},     {7, 0},    {32, 50}, {33, 50},
                                                         {34, 37}, {1024, 50}, {1025, 50}};
        for (auto [cell, value] : expected)
            EXPECT_EQ(brain[cell], value) << "cell " << cell;
        EXPECT_EQ(brain[BRAIN_LAYER + 1], 200);
    }
    {
        // Cell 0 is updated (to 0) before anything reads it, even through the wrap.
        brain_layers brain{};
        brain[0] = 200;
        brain_update(brain.data(), 512, 0, 0);
        EXPECT_TRUE(std::all_of(brain.begin(), brain.begin() + BRAIN_LAYER, [](uint8_t v) { return v == 0; }));
        EXPECT_EQ(brain[BRAIN_LAYER], 200);
    }
    {
        // The last cell is read by cell 0 (and by cell 31 through -32) before it changes.
        brain_layers brain{};
        brain[BRAIN_LAYER - 1] = 200;
        brain_update(brain.data(), 512, 0, 0);
        EXPECT_EQ(brain[0], 100);
        EXPECT_EQ(brain[1], 50);
        EXPECT_EQ(brain[31], 100);
    }
}

TEST(BrainUpdate, NegativeResultsWrapAndMatchTheLiteralRule)
{
    const int32_t weights[][3] = {{171, 0, 146},         {86, 501, 73},     {0, 0, 65535},
                                  {65535, 65535, 0},     {3, 1021, 999},    {0, 1024, 0},
                                  {65535, 65535, 65535}, {65535, 0, 65535}, {1023, 1, 1}};
    for (uint16_t seed = 1; seed <= 3; seed++) {
        for (const auto &w : weights) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " weights " << w[0] << "," << w[1] << "," << w[2]);
            brain_layers fast;
            random_layers(fast, seed);
            brain_layers slow = fast;
            for (int round = 0; round < 2; round++) {
                brain_update(fast.data(), w[0], w[1], w[2]);
                literal_update(slow.data(), w[0], w[1], w[2]);
            }
            ASSERT_TRUE(fast == slow);
        }
    }
    // Previous layer above current: the signed result wraps into 128-255.
    brain_layers brain{};
    std::fill(brain.begin() + BRAIN_LAYER, brain.end(), uint8_t{100});
    brain_update(brain.data(), 0, 0, 1024);
    EXPECT_EQ(brain[0], static_cast<uint8_t>(-100));
}

TEST(BrainCycle, WeightsFollowTheAwakeStateAndTheSkipTripleTouchesNothing)
{
    auto local = blank_being();
    local->braindata.brain_state = {0, 1024, 0, 171, 0, 146};
    uint8_t *brain = being_brain(local.get());
    random_layers(*reinterpret_cast<brain_layers *>(brain), 7);
    brain_layers before;
    std::memcpy(before.data(), brain, BRAIN_SIZE);

    local->delta.awake = 0; // asleep: the skip triple, not even the layer copy
    brain_cycle(local.get());
    EXPECT_EQ(std::memcmp(brain, before.data(), BRAIN_SIZE), 0);

    for (uint8_t awake : {uint8_t{1}, uint8_t{2}}) {
        local->delta.awake = awake;
        std::memcpy(brain, before.data(), BRAIN_SIZE);
        brain_cycle(local.get());
        brain_layers expected = before;
        brain_update(expected.data(), 171, 0, 146);
        EXPECT_EQ(std::memcmp(brain, expected.data(), BRAIN_SIZE), 0);
        EXPECT_EQ(std::memcmp(brain + BRAIN_LAYER, before.data(), BRAIN_LAYER), 0);
    }

    // The asleep triple drives a sleeping being.
    local->braindata.brain_state = {86, 501, 73, 0, 1024, 0};
    local->delta.awake = 0;
    std::memcpy(brain, before.data(), BRAIN_SIZE);
    brain_cycle(local.get());
    brain_layers expected = before;
    brain_update(expected.data(), 86, 501, 73);
    EXPECT_EQ(std::memcmp(brain, expected.data(), BRAIN_SIZE), 0);
}

// Several brains at a time must give each being what brain_cycle gives it:
// batches that are full, part filled, split in two, a lone brain, skipped
// beings in between, and every being with its own weights and state; in
// every form this machine runs (the sixteen- and thirty-two-lane ones where
// it has them) and in the plain form.
TEST(BrainCycle, BeingsTogetherMatchTheLiteralRuleOneByOne)
{
    for (brain_form form : {BRAIN_FORM_FASTEST, BRAIN_FORM_PLAIN, BRAIN_FORM_AVX2, BRAIN_FORM_AVX512}) {
        if (!brain_form_runs(form))
            continue;
        SCOPED_TRACE(testing::Message() << "form " << int(form) << ", lanes " << brain_form_lanes(form));
        const int32_t any_weights[][3] = {{171, 0, 146}, {86, 501, 73}, {65535, 65535, 65535},
                                          {0, 0, 65535}, {65535, 0, 0}, {3, 1021, 999},
                                          {1, 2, 3},     {512, 0, 0}};
        const int32_t small_weights[][3] = {{171, 0, 146}, {86, 501, 73},     {65535, 16383, 16384},
                                            {0, 0, 32767}, {65535, 32767, 0}, {3, 1021, 999},
                                            {1, 2, 3},     {512, 0, 0}};
        struct group_case {
            uint32_t count;
            uint32_t skipped; // this being has the skip triple for its state; count when none
            bool small; // every weight fits the 15-bit form
        };
        const group_case cases[] = {{11, 11, false}, {10, 4, false}, {1, 1, false},  {2, 2, false},  {11, 11, true},
                                    {9, 3, true},    {2, 2, true},   {17, 5, false}, {34, 34, false}};
        for (const group_case &c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.count << " beings, skipped " << c.skipped << (c.small ? ", small" : ""));
            const auto &weights = c.small ? small_weights : any_weights;
            std::vector<being> group(c.count);
            std::vector<brain_layers> expected(c.count);
            for (uint32_t i = 0; i < c.count; i++) {
                being &local = group[i];
                std::memset(&local, 0, sizeof(being));
                const auto &w = weights[i % 8];
                const auto &v = weights[(i + 3) % 8];
                local.braindata.brain_state = {uint16_t(v[0]), uint16_t(v[1]), uint16_t(v[2]),
                                               uint16_t(w[0]), uint16_t(w[1]), uint16_t(w[2])};
                local.delta.awake = static_cast<uint8_t>(i % 3 != 1);
                if (i == c.skipped) {
                    local.braindata.brain_state = {0, 1024, 0, 0, 1024, 0};
                }
                random_layers(*reinterpret_cast<brain_layers *>(being_brain(&local)), static_cast<uint16_t>(40 + i));
                std::memcpy(expected[i].data(), being_brain(&local), BRAIN_SIZE);
                const auto &used = local.delta.awake ? w : v;
                if (i != c.skipped) {
                    literal_update(expected[i].data(), used[0], used[1], used[2]);
                }
            }
            brain_cycle_beings(group.data(), c.count, form);
            for (uint32_t i = 0; i < c.count; i++) {
                EXPECT_EQ(std::memcmp(being_brain(&group[i]), expected[i].data(), BRAIN_SIZE), 0) << "being " << i;
            }
        }
    }
}

// A width runs only where the machine has it, and the fastest form is the
// widest the machine has; a width it lacks falls back to the plain form.
TEST(BrainCycle, FormsFollowWhatTheMachineRuns)
{
#if defined(__x86_64__) && defined(__GNUC__)
    const bool avx2 = __builtin_cpu_supports("avx2");
    const bool avx512 = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512f");
    if (brain_form_runs(BRAIN_FORM_AVX512)) {
        EXPECT_TRUE(avx512);
        EXPECT_EQ(brain_form_lanes(BRAIN_FORM_FASTEST), 32u);
    }
    if (brain_form_runs(BRAIN_FORM_AVX2)) {
        EXPECT_TRUE(avx2);
    }
    if (!avx512) {
        EXPECT_FALSE(brain_form_runs(BRAIN_FORM_AVX512));
    }
    EXPECT_EQ(brain_form_lanes(BRAIN_FORM_AVX512), brain_form_runs(BRAIN_FORM_AVX512) ? 32u : 1u);
    EXPECT_EQ(brain_form_lanes(BRAIN_FORM_AVX2), brain_form_runs(BRAIN_FORM_AVX2) ? 16u : 1u);
#endif
    EXPECT_TRUE(brain_form_runs(BRAIN_FORM_PLAIN));
    EXPECT_EQ(brain_form_lanes(BRAIN_FORM_PLAIN), 1u);
    EXPECT_GE(brain_form_lanes(BRAIN_FORM_FASTEST), brain_form_lanes(BRAIN_FORM_AVX2));
}

TEST(BrainProbes, TypeRulesKeepFourOfEach)
{
    struct type_case {
        uint32_t inputs; // probes 1..inputs are inputs (probe 0 too when probe0_input)
        bool probe0_input;
        uint8_t probe0_after;
    };
    const type_case cases[] = {
        {3, false, BRAIN_PROBE_INPUT}, // 3 inputs, 13 outputs
        {15, true, BRAIN_PROBE_OUTPUT}, // 16 inputs
        {4, false, BRAIN_PROBE_OUTPUT}, // 4 and 12: unchanged
        {12, true, BRAIN_PROBE_OUTPUT}, // 13 inputs, 3 outputs
        {11, true, BRAIN_PROBE_INPUT}, // 12 and 4: unchanged
        {0, false, BRAIN_PROBE_INPUT}, // 16 outputs
    };
    for (const type_case &c : cases) {
        auto local = blank_being();
        auto &probes = local->braindata.brainprobe;
        for (uint32_t i = 0; i < BRAINCODE_PROBES; i++)
            probes[i].type = (i >= 1 && i <= c.inputs) ? BRAIN_PROBE_INPUT : BRAIN_PROBE_OUTPUT;
        probes[0].type = c.probe0_input ? BRAIN_PROBE_INPUT : BRAIN_PROBE_OUTPUT;
        brain_probe_cycle(local.get());
        EXPECT_EQ(probes[0].type, c.probe0_after) << c.inputs << " " << c.probe0_input;
        for (uint32_t i = 1; i < BRAINCODE_PROBES; i++)
            EXPECT_EQ(probes[i].type, (i <= c.inputs) ? BRAIN_PROBE_INPUT : BRAIN_PROBE_OUTPUT);
    }
}

TEST(BrainProbes, FrequencyDecidesHowOftenAProbeFires)
{
    const std::pair<uint8_t, int> cases[] = {{0, 48}, {1, 48}, {2, 24}, {5, 9}, {16, 3}, {255, 0}};
    for (auto [frequency, fires_expected] : cases) {
        auto local = blank_being();
        auto &probes = local->braindata.brainprobe;
        // Four inputs and twelve outputs keep the types as they are; only probe 1 is watched.
        for (uint32_t i = 0; i < BRAINCODE_PROBES; i++) {
            probes[i].type = i < 4 ? BRAIN_PROBE_INPUT : BRAIN_PROBE_OUTPUT;
            probes[i].frequency = 255;
            probes[i].address = static_cast<uint8_t>(100 + i);
        }
        probes[1].frequency = frequency;
        probes[1].position = 3;
        probes[1].offset = 1;
        uint8_t *code = being_braincode(local.get());
        int fires = 0;
        for (int cycle = 0; cycle < 48; cycle++) {
            code[101] = 0;
            brain_probe_cycle(local.get());
            fires += code[101] == 1;
        }
        EXPECT_EQ(fires, fires_expected) << int(frequency);
    }
}

TEST(BrainProbes, InputAndOutputCopyWithOffsetToTheAttendedBraincode)
{
    auto local = blank_being();
    auto &probes = local->braindata.brainprobe;
    for (uint32_t i = 0; i < BRAINCODE_PROBES; i++) {
        probes[i].type = i < 8 ? BRAIN_PROBE_INPUT : BRAIN_PROBE_OUTPUT;
        probes[i].frequency = 200;
        probes[i].state = 0;
    }
    uint8_t *brain = being_brain(local.get());
    // Input: cell 5 * 128 plus 100 (wrapping) into byte 200 & 127 = 72 of entry 2's braincode.
    probes[0] = {BRAIN_PROBE_INPUT, 5, 200, 1, 100, 0};
    brain[5 * 128] = 200;
    // Output: byte 7 of entry 2's braincode plus 3 into the last probed cell.
    probes[15] = {BRAIN_PROBE_OUTPUT, 255, 7, 1, 3, 0};
    local->braindata.attention[ATTENTION_ACTOR] = 2;
    uint8_t *attended = local->events.social[2].braincode.data();
    attended[7] = 254;

    brain_probe_cycle(local.get());
    EXPECT_EQ(attended[72], static_cast<uint8_t>(200 + 100));
    EXPECT_EQ(brain[255 * 128], 1);
    EXPECT_EQ(being_braincode(local.get())[72], 0); // the own braincode is not the one attended
    EXPECT_EQ(brain[BRAIN_LAYER + 255 * 128], 0); // only the current layer
    EXPECT_EQ(probes[0].state, 0);
    EXPECT_EQ(probes[1].state, 1);
}

} // namespace brain_test
