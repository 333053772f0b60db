// The profile command: nothing timed until it is asked for, then a table of
// the steps of the last cycles, and off again; a wrong argument is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/reports.h"
#include "support/world.h"
#include "universe/command_profile.h"
#include "universe/cycle.h"
#include "universe/sim.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace command_profile_test {

namespace {

std::vector<std::string> written;
void capture(const char *text)
{
    written.emplace_back(text);
}

} // namespace

TEST(CommandProfile, TimesOnlyWhenAskedAndShowsTheLastCycles)
{
    Simulation *group = support::new_world(42);
    ASSERT_EQ(sim_threads_set(group, 3), 0);
    written.clear();
    ASSERT_EQ(command_profile(group, nullptr, capture), 0);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].rfind("Profile off", 0), 0u);
    sim_cycle(group);
    EXPECT_EQ(cycle_profile_last(group).total, 0u) << "a cycle was timed before profile on";

    ASSERT_EQ(command_profile(group, "on", capture), 0);
    ASSERT_EQ(command_profile(group, "", capture), 0);
    EXPECT_NE(written.back().find("no cycle timed yet"), std::string::npos) << written.back();
    for (uint32_t cycle = 0; cycle < 70; cycle++)
        sim_cycle(group);
    EXPECT_EQ(cycle_profile_window(group).cycles, CYCLE_PROFILE_WINDOW) << "the window keeps the last 60";
    written.clear();
    ASSERT_EQ(command_profile(group, nullptr, capture), 0);
    ASSERT_EQ(written.size(), 1u);
    const std::string &table = written[0];
    EXPECT_EQ(table.rfind("Last 60 cycles on 3 threads (3 in use now): ", 0), 0u) << table;
    for (const char *step : {"brain", "universal", "braincode", "weather", "(parallel regions)", "side by side"})
        EXPECT_NE(table.find(step), std::string::npos) << step << " missing from\n" << table;

    ASSERT_EQ(command_profile(group, "off", capture), 0);
    sim_cycle(group);
    EXPECT_EQ(cycle_profile_last(group).total, 0u) << "a cycle was timed after profile off";
    written.clear();
    ASSERT_EQ(command_profile(group, nullptr, capture), 0);
    EXPECT_EQ(written[0].rfind("Profile off", 0), 0u);

    reports_clear(sim_errors(group));
    ASSERT_EQ(command_profile(group, "sometimes", capture), 0);
    EXPECT_EQ(last_report(sim_errors(group)), "Profile takes on, off or nothing");
}

} // namespace command_profile_test
