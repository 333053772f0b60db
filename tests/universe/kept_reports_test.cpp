// Reports made by parts of a cycle on other threads reach their world's log
// in the order of the parts, whatever order the threads made them in.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/reports.h"
#include "support/world.h"
#include "toolkit/error.h"
#include "universe/kept_reports.h"
#include "universe/sim.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace kept_reports_test {

TEST(KeptReports, PartsOnThreadsReachTheWorldsLogInTheirOrder)
{
    constexpr uint32_t PARTS = 4;
    Simulation *group = support::new_world(42);
    Simulation *other = support::new_world(7);
    reports_clear(sim_errors(group));
    reports_clear(sim_errors(other));
    error_log *logs = kept_logs_create(PARTS);
    ASSERT_NE(logs, nullptr);
    std::vector<kept_reports> kept(PARTS);
    std::vector<std::thread> parts;
    // The last part first, so the threads' order is not the parts'.
    for (uint32_t p = PARTS; p-- > 0;) {
        kept_logs_aim(&logs[p], &kept[p]);
        parts.emplace_back([&logs, p] {
            for (int i = 0; i < 3; i++)
                EXPECT_EQ(error_report(&logs[p], ("part " + std::to_string(p) + " report " + std::to_string(i)).c_str(),
                                       "tests/universe", __LINE__),
                          -1);
            // Clearing a keeping log keeps nothing.
            EXPECT_EQ(error_report(&logs[p], nullptr, "tests/universe", __LINE__), 0);
        });
    }
    for (std::thread &part : parts)
        part.join();
    for (uint32_t p = 0; p < PARTS; p++) {
        EXPECT_EQ(error_log_count(&logs[p]), 0) << "a keeping log stores nothing";
        EXPECT_EQ(kept[p].size(), 3u);
    }
    EXPECT_EQ(error_log_count(sim_errors(group)), 0) << "nothing is passed on before the parts are done";

    for (kept_reports &part : kept)
        kept_reports_pass_on(part, sim_errors(group));
    std::vector<std::string> expected;
    for (uint32_t p = 0; p < PARTS; p++)
        for (int i = 0; i < 3; i++)
            expected.push_back("part " + std::to_string(p) + " report " + std::to_string(i));
    EXPECT_EQ(report_messages(sim_errors(group)), expected);
    // Stamped with the world's own clock, as its other reports are.
    const std::string first = error_log_line(sim_errors(group), 0);
    EXPECT_EQ(first.rfind("05:01 ", 0), 0u) << first;
    EXPECT_TRUE(kept[0].empty());
    EXPECT_EQ(error_log_count(sim_errors(other)), 0);
    kept_logs_destroy(logs);
}

} // namespace kept_reports_test
