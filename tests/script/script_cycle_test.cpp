// A script loaded into a running simulation takes over every awake being from
// the next cycle on; a failing script is freed and the built-in passes return.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "land/time.h"
#include "script/interpret.h"
#include "script_fixture.h"
#include "universe/sim.h"
#include "universe/sim_script.h"

namespace {

constexpr uint8_t MARK_ONE = 250;
constexpr uint8_t MARK_TWO = 251;

int32_t load(const std::string &text)
{
    file_buffer *buffer = text_buffer(text);
    const int32_t result = sim_script_load_text(sim_group(), buffer);
    file_buffer_free(buffer);
    return result;
}

bool marked(const being &b)
{
    return b.constant.family_name[0] == MARK_ONE && b.constant.family_name[1] == MARK_TWO;
}

class ScriptCycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        reports_reset();
        script_trace_reset();
        ASSERT_NE(sim_init(MODE_START, 0x5EED1234u, SIM_DRAW_SIZE), nullptr);
        sim_cycle();
        ASSERT_GT(sim_group()->being_count, 16u);
    }

    void TearDown() override
    {
        sim_script_free(sim_group());
        script_trace_reset();
    }
};

TEST_F(ScriptCycle, TakesOverEveryAwakeBeingFromTheNextCycle)
{
    Simulation *group = sim_group();
    // At night a being is awake while it moves: make every other one move.
    ASSERT_LT(land_time(), TIME_DAWN_START);
    for (uint32_t i = 0; i < group->being_count; i++) {
        ASSERT_FALSE(marked(group->beings[i]));
        group->beings[i].delta.velocity[0] = (i % 2 == 0) ? 5 : 0;
    }
    ASSERT_EQ(load("function(being){ family_name_one = 250; family_name_two = 251; }"), 0);
    ASSERT_NE(group->interpreter, nullptr);
    for (uint32_t i = 0; i < group->being_count; i++) {
        EXPECT_FALSE(marked(group->beings[i]));
    }

    sim_cycle();
    int awake = 0;
    int asleep = 0;
    for (uint32_t i = 0; i < group->being_count; i++) {
        const being &b = group->beings[i];
        EXPECT_EQ(marked(b), b.delta.awake != 0) << i;
        (b.delta.awake != 0 ? awake : asleep)++;
    }
    EXPECT_GT(awake, 0);
    EXPECT_GT(asleep, 0);
    EXPECT_NE(group->interpreter, nullptr);
    EXPECT_TRUE(reports().empty()) << first_report();
}

TEST_F(ScriptCycle, FailingScriptIsFreedAndTheRestSkipIt)
{
    Simulation *group = sim_group();
    land_set_time(719);  // the next minute is noon: every being is awake
    ASSERT_EQ(load("function(being){ family_name_one = 250; family_name_two = 251;"
                   " if (current_being > 4) { speed = while; } }"),
              0);
    sim_cycle();
    EXPECT_EQ(group->interpreter, nullptr);
    EXPECT_EQ(reports(), std::vector<std::string>{"First value failed"});
    for (uint32_t i = 0; i < group->being_count; i++) {
        ASSERT_NE(group->beings[i].delta.awake, 0) << i;
        EXPECT_EQ(marked(group->beings[i]), i <= 4) << i;
    }
    // Only the first script loaded is ever traced.
    EXPECT_EQ(script_trace_phase_now(), SCRIPT_TRACE_FINISHED);

    // The built-in passes are back: the universal cycle rebuilds every awake
    // being's activity bits, which the script pass never does.
    for (uint32_t i = 0; i < group->being_count; i++) {
        group->beings[i].delta.macro_state = 0;
    }
    sim_cycle();
    EXPECT_EQ(group->interpreter, nullptr);
    for (uint32_t i = 0; i < group->being_count; i++) {
        EXPECT_NE(group->beings[i].delta.macro_state & BEING_STATE_AWAKE, 0) << i;
    }
}

TEST_F(ScriptCycle, ScriptedRunsRepeatExactly)
{
    const std::string text =
        "function(being){ r = random % 9; facing = facing + r; s = random % 20; speed = 10 + s;"
        " if (current_being == 3) { select_being = 4; honor = 200; } }";
    auto play = [&](std::vector<uint8_t> &out) {
        ASSERT_NE(sim_init(MODE_NEW, 0xABCD0042u, SIM_DRAW_SIZE), nullptr);
        sim_cycle();
        land_set_time(719);
        ASSERT_EQ(load(text), 0);
        for (int i = 0; i < 3; i++) {
            sim_cycle();
        }
        ASSERT_NE(sim_group()->interpreter, nullptr);
        const Simulation *group = sim_group();
        const auto *bytes = reinterpret_cast<const uint8_t *>(group->beings.data());
        out.assign(bytes, bytes + sizeof(being) * group->being_count);
    };
    std::vector<uint8_t> first;
    std::vector<uint8_t> second;
    play(first);
    play(second);
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == second);
    EXPECT_EQ(sim_group()->beings[4].delta.honor, 200);
}

} // namespace
