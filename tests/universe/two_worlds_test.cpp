// Two worlds in one program: one is written by the checkpoint command and
// opened by the other, and from then on the two are the same world, cycle
// for cycle, though they run side by side on thread counts of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entity/being.h"
#include "land/time.h"
#include "support/files.h"
#include "support/reports.h"
#include "support/world.h"
#include "toolkit/file.h"
#include "universe/command.h"
#include "universe/command_world.h"
#include "universe/sim.h"
#include "universe/sim_script.h"
#include "universe/transfer.h"
#include "universe/world.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace two_worlds_test {

namespace {

// A script runs in place of a being's own life, so only the second world has one: the file drops it.
constexpr const char *OTHER = "function(being){ speed = 3; }";

void quiet(const char *) {}

void load_script(Simulation *group, const char *text)
{
    file_buffer *buffer = file_buffer_new();
    ASSERT_EQ(file_put_text(buffer, text, false), 0);
    ASSERT_EQ(sim_script_load_text(group, buffer), 0);
    file_buffer_free(buffer);
}

} // namespace

TEST(TwoWorlds, OneCheckpointedAndOpenedInTheOtherRunOnAsOne)
{
    support::scratch_folder scratch("two_worlds");
    const std::string file = scratch.file("first.qmw");

    Simulation *first = support::new_world(42);
    Simulation *second = support::new_world(7);
    ASSERT_EQ(sim_threads_set(first, 2), 0);
    ASSERT_EQ(sim_threads_set(second, 3), 0);
    // Both live on apart for a while: to 6:00, with the first mothers.
    for (int minute = 0; minute < 59; minute++) {
        sim_cycle(first);
        sim_cycle(second);
    }
    // Three mothers due and a few beings nearly spent, so the half day after
    // the file holds births and deaths.
    uint32_t mothers = 0;
    for (uint32_t i = 0; i < first->being_count; i++) {
        being &b = first->beings[i];
        if (i % 16 == 5) {
            b.delta.stored_energy = 2;
            continue;
        }
        const uint8_t height = first->land.heights[(b.delta.location[1] >> 6) * 512 + (b.delta.location[0] >> 6)];
        if (mothers == 3 || !being_female(&b) || height < 140)
            continue;
        const being &father = first->beings[i == 0 ? 1 : 0];
        b.changes.date_of_conception = land_date(&first->land) - 2;
        b.changes.fetal_genetics = b.constant.genetics;
        b.changes.fetal_genetics[1] ^= 0x5A5A5A5Au;
        b.changes.father_name = {being_first_name_code(&father), being_family_name_code(&father)};
        b.delta.stored_energy = 1200;
        mothers++;
    }
    ASSERT_EQ(mothers, 3u);
    load_script(second, OTHER);
    sim_cycle(first);
    sim_cycle(second);
    reports_clear(sim_errors(first));
    reports_clear(sim_errors(second));
    ASSERT_EQ(command_checkpoint(first, file.c_str(), quiet), 0) << last_report(sim_errors(first));
    ASSERT_EQ(command_open(second, file.c_str(), quiet), 0) << last_report(sim_errors(second));
    EXPECT_EQ(error_log_count(sim_errors(second)), 0) << last_report(sim_errors(second));
    EXPECT_EQ(second->interpreter, nullptr);

    // Half a day on, a minute of one then a minute of the other: births, deaths,
    // the weather and the history all go the same way in both.
    for (int minute = 0; minute < 720; minute++) {
        sim_cycle(first);
        sim_cycle(second);
    }
    const std::vector<uint8_t> first_file = support::taken_bytes(world_save_contents(first));
    const std::vector<uint8_t> second_file = support::taken_bytes(world_save_contents(second));
    ASSERT_FALSE(first_file.empty());
    EXPECT_TRUE(first_file == second_file) << "the two world files differ";
    EXPECT_TRUE(support::taken_bytes(simulation_save_contents(first)) ==
                support::taken_bytes(simulation_save_contents(second)))
        << "the two JSON saves differ";
    EXPECT_GT(first->tally.births, 0u);
    EXPECT_GT(first->tally.deaths, 0u);
    // Each world kept its own error log and threads.
    EXPECT_EQ(sim_threads(first), 2u);
    EXPECT_EQ(sim_threads(second), 3u);
}

} // namespace two_worlds_test
