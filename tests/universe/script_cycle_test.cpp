// A script loaded into a running simulation takes over every awake being from
// the next cycle on; a failing script is freed and the built-in passes return.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/world.h"
#include "land/time.h"
#include "script/interpret.h"
#include "script/script_fixture.h"
#include "universe/sim.h"
#include "universe/sim_script.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace script_cycle_test {

namespace {

constexpr uint8_t MARK_ONE = 250;
constexpr uint8_t MARK_TWO = 251;

int32_t load(Simulation *group, const std::string &text)
{
    file_buffer *buffer = text_buffer(text);
    const int32_t result = sim_script_load_text(group, buffer);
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
        group = support::new_world(0x5EED1234u);
        ASSERT_GT(group->being_count, 16u);
    }
    Simulation *group = nullptr;
};

TEST_F(ScriptCycle, TakesOverEveryAwakeBeingFromTheNextCycle)
{
    // At night a being is awake while it moves: make every other one move.
    ASSERT_LT(land_time(&group->land), TIME_DAWN_START);
    for (uint32_t i = 0; i < group->being_count; i++) {
        ASSERT_FALSE(marked(group->beings[i]));
        group->beings[i].delta.velocity[0] = (i % 2 == 0) ? 5 : 0;
    }
    ASSERT_EQ(load(group, "function(being){ family_name_one = 250; family_name_two = 251; }"), 0);
    ASSERT_NE(group->interpreter, nullptr);
    for (uint32_t i = 0; i < group->being_count; i++) {
        EXPECT_FALSE(marked(group->beings[i]));
    }

    sim_cycle(group);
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
    EXPECT_TRUE(report_messages(&group->errors).empty()) << last_report(&group->errors);
}

TEST_F(ScriptCycle, FailingScriptIsFreedAndTheRestSkipIt)
{
    land_set_time(&group->land, 719); // the next minute is noon: every being is awake
    ASSERT_EQ(load(group, "function(being){ family_name_one = 250; family_name_two = 251;"
                   " if (current_being > 4) { speed = while; } }"),
              0);
    sim_cycle(group);
    EXPECT_EQ(group->interpreter, nullptr);
    EXPECT_EQ(report_messages(&group->errors), std::vector<std::string>{"First value failed"});
    for (uint32_t i = 0; i < group->being_count; i++) {
        ASSERT_NE(group->beings[i].delta.awake, 0) << i;
        EXPECT_EQ(marked(group->beings[i]), i <= 4) << i;
    }
    // Only the first script loaded is ever traced.
    EXPECT_EQ(script_trace_phase_now(&group->script.trace), SCRIPT_TRACE_FINISHED);

    // The built-in passes are back: the universal cycle rebuilds every awake
    // being's activity bits, which the script pass never does.
    for (uint32_t i = 0; i < group->being_count; i++) {
        group->beings[i].delta.macro_state = 0;
    }
    sim_cycle(group);
    EXPECT_EQ(group->interpreter, nullptr);
    for (uint32_t i = 0; i < group->being_count; i++) {
        EXPECT_NE(group->beings[i].delta.macro_state & BEING_STATE_AWAKE, 0) << i;
    }
}

// A script that never finishes a run keeps the cycle's memory fixed: the
// trace closes with the watched being's first run, and every later cycle
// leaves it, and the buffer holding it, as they were.
TEST_F(ScriptCycle, RunsStoppedByTheStepLimitKeepTheTraceBounded)
{
    for (const char *text :
         {"function(being){ while (1) { v = v + 1; } }", "function(being){ i = 0; while (i < 5000) { i = i + 1; } }"}) {
        script_trace_reset(&group->script.trace);
        land_set_time(&group->land, 719); // noon next: every being runs
        ASSERT_EQ(load(group, text), 0) << text;
        sim_cycle(group);
        ASSERT_NE(group->interpreter, nullptr) << text;
        ASSERT_EQ(script_trace_phase_now(&group->script.trace), SCRIPT_TRACE_FINISHED) << text;
        const file_buffer *trace = script_trace_buffer(&group->script.trace);
        ASSERT_NE(trace, nullptr) << text;
        const uint32_t length = trace->location;
        const uint32_t held = trace->size;
        // 4096 statements of a few bytes each, whatever the script.
        EXPECT_LT(held, 1u << 20) << text;
        for (int i = 0; i < 3; i++) {
            sim_cycle(group);
        }
        EXPECT_EQ(script_trace_buffer(&group->script.trace)->location, length) << text;
        EXPECT_EQ(script_trace_buffer(&group->script.trace)->size, held) << text;
        EXPECT_TRUE(report_messages(&group->errors).empty()) << last_report(&group->errors);
        sim_script_free(group);
    }
}

// A program that does not parse leaves no script loaded: its parse has
// rewritten the shared name table, which the script before could no longer use.
TEST_F(ScriptCycle, FailedParseLeavesNoScript)
{
    struct load_case {
        const char *text;
        bool loaded_before;
        bool loaded_after;
    };
    const std::vector<load_case> cases = {
        {"function(being){ other = 1; . }", true, false},
        {"function(being){ other = 1; . }", false, false},
        {"function(being){ counter = 2; }", true, true},
        {"function(being){ counter = 2; }", false, true},
    };
    for (const load_case &c : cases) {
        sim_script_free(group);
        if (c.loaded_before) {
            ASSERT_EQ(load(group, "function(being){ counter = counter + 1; }"), 0);
        }
        const compiled_script *before = group->interpreter;
        reports_clear(&group->errors);
        EXPECT_EQ(load(group, c.text), c.loaded_after ? 0 : -1) << c.text;
        EXPECT_EQ(group->interpreter != nullptr, c.loaded_after) << c.text;
        if (c.loaded_after) {
            EXPECT_NE(group->interpreter, before) << c.text;
        } else {
            EXPECT_EQ(report_messages(&group->errors), std::vector<std::string>{"Unknown syntax (parser convert)"}) << c.text;
        }
    }
}

TEST_F(ScriptCycle, ScriptedRunsRepeatExactly)
{
    const std::string text = "function(being){ r = random % 9; facing = facing + r; s = random % 20; speed = 10 + s;"
                             " if (current_being == 3) { select_being = 4; honor = 200; } }";
    auto play = [&](std::vector<uint8_t> &out) {
        ASSERT_EQ(sim_init(group, MODE_NEW, 0xABCD0042u), 0);
        sim_cycle(group);
        land_set_time(&group->land, 719);
        ASSERT_EQ(load(group, text), 0);
        for (int i = 0; i < 3; i++) {
            sim_cycle(group);
        }
        ASSERT_NE(group->interpreter, nullptr);
        const auto *bytes = reinterpret_cast<const uint8_t *>(group->beings.data());
        out.assign(bytes, bytes + sizeof(being) * group->being_count);
    };
    std::vector<uint8_t> first;
    std::vector<uint8_t> second;
    play(first);
    play(second);
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == second);
    EXPECT_EQ(group->beings[4].delta.honor, 200);
}

} // namespace

} // namespace script_cycle_test
