#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "land/land.h"
#include "land/time.h"
#include "support/files.h"
#include "support/world.h"
#include "toolkit/math.h"
#include "transfer_support.h"
#include "universe/command.h"
#include "universe/command_info.h"
#include "universe/sim.h"
#include "universe/transfer.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace command_test {

using namespace transfer_support;

using support::contents_of;
using support::write_text;

TEST(CommandOpen, MissingFileThenAGoodOne)
{
    Simulation *group = group_with_beings(started_group(), 4);
    command_fresh(group);
    support::scratch_folder folder("command_open");
    const fingerprint before = container_fingerprint(group);
    EXPECT_EQ(command_open(group, folder.file("nothing.txt").c_str(), capture), -1);
    EXPECT_EQ(written, std::vector<std::string>{"Simulation stopped"});
    EXPECT_EQ(report_messages(group), std::vector<std::string>{"File does not exist"});
    EXPECT_EQ(command_state_get(group)->running, 0);
    EXPECT_EQ(command_state_get(group)->file_in_use, 0);
    EXPECT_EQ(container_fingerprint(group), before);

    const std::string path = folder.file("two.txt");
    write_text(path, signature_section() + being_section("honor=5;") + being_section("honor=6;"));
    written.clear();
    EXPECT_EQ(command_open(group, path.c_str(), capture), 0);
    EXPECT_EQ(written, (std::vector<std::string>{"Simulation stopped", "Simulation file " + path + " open\n"}));
    EXPECT_EQ(group->being_count, 2u);
    EXPECT_EQ(group->beings[1].delta.honor, 6);
    EXPECT_EQ(sim_pending_mode(group), MODE_RUNNING);
    EXPECT_STREQ(command_state_get(group)->current_file_name, path.c_str());
    EXPECT_EQ(command_state_get(group)->file_in_use, 0);

    // No name: what is needed is said, and nothing else happens.
    for (const char *none : {static_cast<const char *>(nullptr), ""}) {
        written.clear();
        reports_clear(&group->errors);
        command_state_get(group)->running = 1;
        EXPECT_EQ(command_open(group, none, capture), 0);
        EXPECT_TRUE(written.empty());
        EXPECT_EQ(report_messages(group), std::vector<std::string>{"No file name given, example: open island.txt"});
        EXPECT_EQ(command_state_get(group)->running, 1);
    }
}

// A file name is the user's own text: a terminal gets none of its control bytes.
TEST(CommandSave, FileNameIsShownWithControlBytesEscaped)
{
    Simulation *group = started_group();
    group_with_beings(group, 0);
    command_fresh(group);
    support::scratch_folder folder("command_save");
    const std::string path = folder.file("odd\x1b[2J\rname.json");
    EXPECT_EQ(command_save(group, path.c_str(), capture), 0);
    EXPECT_EQ(written,
              (std::vector<std::string>{"Simulation stopped",
                                        "Simulation file " + folder.file("odd\\x1B[2J\\x0Dname.json") + " saved\n"}));
    EXPECT_FALSE(contents_of(path).empty());
    written.clear();
    reports_clear(&group->errors);
    EXPECT_EQ(command_save(group, nullptr, capture), 0);
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(report_messages(group), std::vector<std::string>{"No file name given, example: save island.json"});
}

TEST(CommandOpen, RefusedFilesLeaveTheSimulationAsItWas)
{
    Simulation *group = group_with_beings(started_group(), 6);
    support::scratch_folder folder("command_open");
    struct refused {
        std::string name;
        std::string text; // the file's contents; a directory when "/"
        std::string message;
    };
    const std::vector<refused> files = {
        {"empty.txt", "", "File is empty"},
        {"folder", "/", "File is a directory"},
        {"foreign.txt", signature_section(1) + being_section("honor=1;"), "Failed to read in file"},
        {"broken.txt", signature_section() + being_section("honor=1;") + being_section("honor=999;"),
         "Failed to read in file"},
    };
    for (const auto &[name, text, message] : files) {
        SCOPED_TRACE(name);
        command_fresh(group);
        const std::string path = folder.file(name);
        if (text == "/")
            std::filesystem::create_directory(path);
        else
            write_text(path, text);
        const fingerprint before = container_fingerprint(group);
        const int32_t mode = sim_pending_mode(group);
        EXPECT_EQ(command_open(group, path.c_str(), capture), -1);
        EXPECT_EQ(written, std::vector<std::string>{"Simulation stopped"});
        ASSERT_FALSE(report_messages(group).empty());
        EXPECT_EQ(report_messages(group).back(), message);
        EXPECT_EQ(container_fingerprint(group), before);
        EXPECT_EQ(sim_pending_mode(group), mode);
        EXPECT_EQ(command_state_get(group)->file_in_use, 0);
    }
}

namespace {

// Ends every line with a line break, the last one included, so outputs that split the same text
// differently do not compare equal.
std::string joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

// Runs one command and returns its whole output as a single text. It empties the shared list first
// and leaves the command's lines in it, so a later check of written needs its own clearing.
std::string output_of(command_operation operation, Simulation *group, const char *argument = nullptr)
{
    written.clear();
    operation(group, argument, capture);
    return joined(written);
}

// The being names of a saved document, in order.
std::vector<std::string> saved_names(const std::string &json)
{
    // Finds each key, steps past it and copies up to the next quote, so a name "Ann" yields those
    // three letters. Moving beyond the key before searching again is what makes the loop advance.
    std::vector<std::string> names;
    const std::string key = "\"name\":\"";
    for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at)) {
        at += key.size();
        names.push_back(json.substr(at, json.find('"', at) - at));
    }
    return names;
}

// Lists the names in slot order, which is also the order of the saved document, so the two lists
// can be compared directly.
std::vector<std::string> container_names(const Simulation *group)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < group->being_count; i++) {
        char name[64];
        being_name_text(&group->beings[i], name, sizeof name);
        names.push_back(name);
    }
    return names;
}

} // namespace

// A reset or a load rebuilds the world at once: the very next command, and a
// paused window that runs no cycle, see the world the next cycle runs on, not
// the one before it.
TEST(CommandReinitialise, TheNextCommandSeesTheNewWorld)
{
    struct reinit_case {
        const char *name;
        bool open;
        bool with_output; // the console; without, as the desktop's menu calls it
        uint32_t population;
        uint16_t time;
        uint32_t date;
    };
    const std::vector<reinit_case> cases = {
        {"reset", false, true, 128, 300, 30},
        {"reset from the menu", false, false, 128, 300, 30},
        {"open", true, true, 2, 0, 0},
        {"open from the menu", true, false, 2, 0, 0},
    };
    support::scratch_folder folder("command_reinitialise");
    const std::string packed = folder.file("two.txt");
    write_text(packed,
               signature_section() + being_section("honor=5;energ=3000;") + being_section("honor=6;energ=3000;"));
    for (const reinit_case &c : cases) {
        SCOPED_TRACE(c.name);
        // The old world: a population one minute old.
        Simulation *group = started_group();
        ASSERT_EQ(sim_init(group, MODE_NEW, 0x0BADCAFE), 0);
        sim_cycle(group);
        const std::string old_list = output_of(command_list, group);
        command_fresh(group);
        if (c.open)
            EXPECT_EQ(command_open(group, packed.c_str(), c.with_output ? capture : nullptr), 0);
        else
            EXPECT_EQ(command_reset(group, nullptr, c.with_output ? capture : nullptr), 0);
        EXPECT_EQ(sim_pending_mode(group), MODE_RUNNING);
        EXPECT_EQ(group->initialising, 0);
        EXPECT_EQ(land_time(&group->land), c.time);
        EXPECT_EQ(land_date(&group->land), c.date);
        ASSERT_EQ(group->being_count, c.population);

        const std::string list = output_of(command_list, group);
        EXPECT_NE(list, old_list);
        char stamp[TIME_STAMP_SIZE];
        time_stamp_text(&group->land, stamp, sizeof stamp);
        const std::string sim = output_of(command_sim, group);
        EXPECT_NE(sim.find("Population: " + std::to_string(c.population) + "\r\n"), std::string::npos) << sim;
        EXPECT_NE(sim.find(std::string(stamp) + " Simulation not running"), std::string::npos) << sim;
        const std::string path = folder.file(std::string(c.name) + ".json");
        command_fresh(group);
        ASSERT_EQ(command_save(group, path.c_str(), capture), 0);
        const std::string json = contents_of(path);
        const std::string land = "\"land\":{\"date\":" + std::to_string(c.date);
        EXPECT_NE(json.find(land), std::string::npos);
        EXPECT_NE(json.find(",\"time\":" + std::to_string(c.time) + "}"), std::string::npos);

        // What was shown and saved is the world the next cycle goes on with.
        sim_cycle(group);
        ASSERT_EQ(group->being_count, c.population);
        EXPECT_EQ(output_of(command_list, group), list);
        EXPECT_EQ(saved_names(json), container_names(group));
    }
}

TEST(CommandSave, WritesTheDocumentAndStaysStopped)
{
    Simulation *group = group_with_beings(started_group(), 0);
    group->beings[0].constant.genetics[0] = SEX_FEMALE;
    group->being_count = 1;
    command_fresh(group);
    support::scratch_folder folder("command_save");
    const std::string path = folder.file("saved.json");
    EXPECT_EQ(command_save(group, path.c_str(), capture), 0);
    EXPECT_EQ(written, (std::vector<std::string>{"Simulation stopped", "Simulation file " + path + " saved\n"}));
    EXPECT_EQ(command_state_get(group)->running, 0);
    EXPECT_EQ(command_state_get(group)->file_in_use, 0);
    EXPECT_STREQ(command_state_get(group)->current_file_name, path.c_str());
    file_buffer *expected = simulation_save_contents(group);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(contents_of(path), std::string(reinterpret_cast<const char *>(expected->data), expected->location));
    file_buffer_free(expected);
}

TEST(CommandSave, FailedSaveKeepsTheExistingFile)
{
    Simulation *group = group_with_beings(started_group(), 0);
    support::scratch_folder folder("command_save");
    const std::string kept = folder.file("kept.json");
    write_text(kept, "previous save");
    const std::string directory = folder.file("folder.json");
    std::filesystem::create_directory(directory);
    write_text(directory + "/inside", "untouched");
    const std::vector<std::string> targets = {folder.file("missing/kept.json"), directory};
    for (const std::string &target : targets) {
        SCOPED_TRACE(target);
        command_fresh(group);
        EXPECT_EQ(command_save(group, target.c_str(), capture), 0);
        EXPECT_EQ(written, std::vector<std::string>{"Simulation stopped"});
        EXPECT_FALSE(report_messages(group).empty());
        EXPECT_EQ(command_state_get(group)->file_in_use, 0);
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
    Simulation *group = group_with_beings(started_group(), 3);
    command_fresh(group);
    support::scratch_folder folder("command_files");
    const std::string path = folder.file("x.json");
    command_state_get(group)->file_in_use = 1;
    const fingerprint before = container_fingerprint(group);
    EXPECT_EQ(command_open(group, path.c_str(), capture), 0);
    EXPECT_EQ(command_save(group, path.c_str(), capture), 0);
    EXPECT_EQ(written, (std::vector<std::string>{"File interaction in use: open", "File interaction in use: save"}));
    EXPECT_EQ(command_state_get(group)->running, 1);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(container_fingerprint(group), before);
    command_state_get(group)->file_in_use = 0;
}

TEST(CommandRun, StopQuitAndQuietOutput)
{
    Simulation *group = started_group();
    command_fresh(group);
    EXPECT_EQ(command_stop(group, nullptr, capture), 0);
    EXPECT_EQ(command_state_get(group)->running, 0);
    command_state_get(group)->running = 1;
    command_state_get(group)->busy = 1;
    EXPECT_EQ(command_quit(group, nullptr, capture), 1);
    EXPECT_EQ(command_state_get(group)->running, 0);
    EXPECT_EQ(command_state_get(group)->busy, 0);
    EXPECT_EQ(written, (std::vector<std::string>{"Simulation stopped", "Simulation stopped"}));
    // Without an output nothing is written, and nothing breaks.
    EXPECT_EQ(command_stop(group, nullptr, nullptr), 0);
    EXPECT_EQ(command_quit(group, nullptr, nullptr), 1);
}

TEST(CommandRun, ResetSeedsFromTheLand)
{
    Simulation *group = started_group();
    command_fresh(group);
    group->land.genetics = {0x1234, 0xABCD};
    random_seed next = {0x1234, 0xABCD};
    random_next3(next);
    const uint32_t seed = static_cast<uint32_t>(next[0]) * 65536u + next[1];
    EXPECT_EQ(command_reset(group, nullptr, capture), 0);
    EXPECT_EQ(written, std::vector<std::string>{"Simulation reset"});
    EXPECT_EQ(sim_pending_mode(group), MODE_RUNNING);
    const random_seed after_reset = group->land.genetics;
    EXPECT_EQ(group->real_time, seed);
    // The same start by hand, with its initialisation, seeds the same land.
    ASSERT_EQ(sim_init(group, MODE_NEW, seed), 0);
    sim_initialise_pending(group);
    EXPECT_EQ(group->land.genetics, after_reset);
}

TEST(CommandSelect, NextAndPreviousWrapAround)
{
    Simulation *group = group_with_beings(started_group(), 3);
    command_fresh(group);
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
    EXPECT_EQ(written,
              (std::vector<std::string>{"No apes selected.", "No apes selected. Trying (re)running the Simulation"}));
}

} // namespace command_test
