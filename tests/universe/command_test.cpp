#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "land/land.h"
#include "toolkit/math.h"
#include "transfer_support.h"
#include "universe/command.h"
#include "universe/sim.h"
#include "universe/transfer.h"

using namespace transfer_support;

namespace {

std::string contents_of(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(CommandOpen, MissingFileThenAGoodOne)
{
    Simulation *group = group_with_beings(4);
    command_fresh();
    temporary_folder folder;
    const fingerprint before = container_fingerprint(group);
    EXPECT_EQ(command_open(group, folder.file("nothing.txt").c_str(), capture), 0);
    EXPECT_EQ(written, std::vector<std::string>{"Simulation stopped"});
    EXPECT_TRUE(report_messages().empty());
    EXPECT_EQ(command_state_get()->running, 0);
    EXPECT_EQ(command_state_get()->file_in_use, 0);
    EXPECT_EQ(container_fingerprint(group), before);

    const std::string path = folder.file("two.txt");
    write_file(path, signature_section() + being_section("honor=5;") + being_section("honor=6;"));
    written.clear();
    EXPECT_EQ(command_open(group, path.c_str(), capture), 0);
    EXPECT_EQ(written, (std::vector<std::string>{"Simulation stopped", "Simulation file " + path + " open\n"}));
    EXPECT_EQ(group->being_count, 2u);
    EXPECT_EQ(group->beings[1].delta.honor, 6);
    EXPECT_EQ(sim_pending_mode(), MODE_FILE);
    EXPECT_STREQ(command_state_get()->current_file_name, path.c_str());
    EXPECT_EQ(command_state_get()->file_in_use, 0);

    // No name: nothing at all.
    written.clear();
    EXPECT_EQ(command_open(group, nullptr, capture), 0);
    EXPECT_EQ(command_open(group, "", capture), 0);
    EXPECT_TRUE(written.empty());
}

TEST(CommandOpen, RefusedFilesLeaveTheSimulationAsItWas)
{
    Simulation *group = group_with_beings(6);
    temporary_folder folder;
    const std::vector<std::pair<std::string, std::string>> files = {
        {"empty.txt", ""},
        {"foreign.txt", signature_section(1) + being_section("honor=1;")},
        {"broken.txt", signature_section() + being_section("honor=1;") + being_section("honor=999;")},
    };
    for (const auto &[name, text] : files) {
        SCOPED_TRACE(name);
        command_fresh();
        const std::string path = folder.file(name);
        write_file(path, text);
        const fingerprint before = container_fingerprint(group);
        const int32_t mode = sim_pending_mode();
        EXPECT_EQ(command_open(group, path.c_str(), capture), -1);
        EXPECT_EQ(written, std::vector<std::string>{"Simulation stopped"});
        ASSERT_FALSE(report_messages().empty());
        EXPECT_EQ(report_messages().back(), name == "empty.txt" ? "Failed to open file" : "Failed to read in file");
        EXPECT_EQ(container_fingerprint(group), before);
        EXPECT_EQ(sim_pending_mode(), mode);
        EXPECT_EQ(command_state_get()->file_in_use, 0);
    }
}

TEST(CommandSave, WritesTheDocumentAndStaysStopped)
{
    Simulation *group = group_with_beings(0);
    group->beings[0].constant.genetics[0] = SEX_FEMALE;
    group->being_count = 1;
    command_fresh();
    temporary_folder folder;
    const std::string path = folder.file("saved.json");
    EXPECT_EQ(command_save(group, path.c_str(), capture), 0);
    EXPECT_EQ(written, (std::vector<std::string>{"Simulation stopped", "Simulation file " + path + " saved\n"}));
    EXPECT_EQ(command_state_get()->running, 0);
    EXPECT_EQ(command_state_get()->file_in_use, 0);
    EXPECT_STREQ(command_state_get()->current_file_name, path.c_str());
    file_buffer *expected = simulation_save_contents();
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(contents_of(path), std::string(reinterpret_cast<const char *>(expected->data), expected->location));
    file_buffer_free(expected);
}

TEST(CommandSave, FailedSaveKeepsTheExistingFile)
{
    Simulation *group = group_with_beings(0);
    temporary_folder folder;
    const std::string kept = folder.file("kept.json");
    write_file(kept, "previous save");
    const std::string directory = folder.file("folder.json");
    std::filesystem::create_directory(directory);
    write_file(directory + "/inside", "untouched");
    const std::vector<std::string> targets = {folder.file("missing/kept.json"), directory};
    for (const std::string &target : targets) {
        SCOPED_TRACE(target);
        command_fresh();
        EXPECT_EQ(command_save(group, target.c_str(), capture), 0);
        EXPECT_EQ(written, std::vector<std::string>{"Simulation stopped"});
        EXPECT_FALSE(report_messages().empty());
        EXPECT_EQ(command_state_get()->file_in_use, 0);
    }
    EXPECT_EQ(contents_of(kept), "previous save");
    EXPECT_EQ(contents_of(directory + "/inside"), "untouched");
    size_t entries = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(folder.path))
        entries++;
    EXPECT_EQ(entries, 2u);
}

TEST(CommandFiles, OneFileOperationAtATime)
{
    Simulation *group = group_with_beings(3);
    command_fresh();
    temporary_folder folder;
    const std::string path = folder.file("x.json");
    command_state_get()->file_in_use = 1;
    const fingerprint before = container_fingerprint(group);
    EXPECT_EQ(command_open(group, path.c_str(), capture), 0);
    EXPECT_EQ(command_save(group, path.c_str(), capture), 0);
    EXPECT_EQ(written, (std::vector<std::string>{"File interaction in use: open", "File interaction in use: save"}));
    EXPECT_EQ(command_state_get()->running, 1);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(container_fingerprint(group), before);
    command_state_get()->file_in_use = 0;
}

TEST(CommandRun, StopQuitAndQuietOutput)
{
    Simulation *group = started_group();
    command_fresh();
    EXPECT_EQ(command_stop(group, nullptr, capture), 0);
    EXPECT_EQ(command_state_get()->running, 0);
    command_state_get()->running = 1;
    command_state_get()->busy = 1;
    EXPECT_EQ(command_quit(group, nullptr, capture), 1);
    EXPECT_EQ(command_state_get()->running, 0);
    EXPECT_EQ(command_state_get()->busy, 0);
    EXPECT_EQ(written, (std::vector<std::string>{"Simulation stopped", "Simulation stopped"}));
    // Without an output nothing is written, and nothing breaks.
    EXPECT_EQ(command_stop(group, nullptr, nullptr), 0);
    EXPECT_EQ(command_quit(group, nullptr, nullptr), 1);
}

TEST(CommandRun, ResetSeedsFromTheLand)
{
    Simulation *group = started_group();
    command_fresh();
    land_get()->genetics = {0x1234, 0xABCD};
    random_seed next = {0x1234, 0xABCD};
    random_next3(next);
    const uint32_t seed = static_cast<uint32_t>(next[0]) * 65536u + next[1];
    EXPECT_EQ(command_reset(group, nullptr, capture), 0);
    EXPECT_EQ(written, std::vector<std::string>{"Simulation reset"});
    EXPECT_EQ(sim_pending_mode(), MODE_NEW);
    const random_seed after_reset = *land_genetics();
    EXPECT_EQ(group->real_time, seed);
    // The same start by hand seeds the same land.
    ASSERT_NE(sim_init(MODE_NEW, seed, COMMAND_DRAW_SIZE), nullptr);
    EXPECT_EQ(*land_genetics(), after_reset);
}

TEST(CommandSelect, NextAndPreviousWrapAround)
{
    Simulation *group = group_with_beings(3);
    command_fresh();
    group->selected = &group->beings[2];
    EXPECT_EQ(select_next(group, nullptr, capture), 0);
    EXPECT_EQ(group->selected, &group->beings[0]);
    EXPECT_EQ(select_previous(group, nullptr, capture), 0);
    EXPECT_EQ(group->selected, &group->beings[2]);
    EXPECT_EQ(select_previous(group, nullptr, capture), 0);
    EXPECT_EQ(group->selected, &group->beings[1]);
    EXPECT_TRUE(written.empty());

    group->selected = nullptr;
    EXPECT_EQ(select_next(group, nullptr, capture), 0);
    EXPECT_EQ(group->selected, nullptr);
    group->being_count = 0;
    EXPECT_EQ(select_previous(group, nullptr, capture), 0);
    EXPECT_EQ(written, (std::vector<std::string>{"No apes selected.",
                                                 "No apes selected. Trying (re)running the Simulation"}));
}
