// The script command, beside the other script tests.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "universe/command.h"
#include "universe/sim.h"
#include "universe/sim_script.h"
#include "universe/transfer_support.h"

using namespace transfer_support;

TEST(CommandScript, LoadsAProgramOrReportsItsFailure)
{
    Simulation *group = started_group();
    sim_script_free(group);
    temporary_folder folder;
    const std::string good = folder.file("good.qs");
    write_file(good, "function(being){ speed = 10; }");
    command_fresh();
    EXPECT_EQ(command_script(group, good.c_str(), capture), 0);
    EXPECT_EQ(written, (std::vector<std::string>{"Simulation stopped", "Simulation file " + good + " open\n"}));
    EXPECT_NE(group->interpreter, nullptr);
    EXPECT_EQ(command_state_get()->file_in_use, 0);

    // A program that does not parse leaves the one loaded before.
    const compiled_script *loaded = group->interpreter;
    const std::string bad = folder.file("bad.qs");
    write_file(bad, "function(being){ speed = 2147483648; }");
    command_fresh();
    EXPECT_EQ(command_script(group, bad.c_str(), capture), -1);
    EXPECT_EQ(written, std::vector<std::string>{"Simulation stopped"});
    ASSERT_FALSE(report_messages().empty());
    EXPECT_EQ(report_messages().back(), "Failed to interpret file");
    EXPECT_EQ(group->interpreter, loaded);
    EXPECT_EQ(command_state_get()->file_in_use, 0);
    sim_script_free(group);
}
