// The script command, beside the other script tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "land/land.h"
#include "land/time.h"
#include "support/files.h"
#include "support/world.h"
#include "universe/command.h"
#include "universe/command_info.h"
#include "universe/sim.h"
#include "universe/sim_script.h"
#include "universe/transfer_support.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace command_script_test {

using namespace transfer_support;

namespace {

const std::string DROPPED = "The script was dropped; the apes' own behaviour resumes";
const std::string NONE = "No script is loaded; the apes keep their own behaviour";
const std::string ASLEEP = "Every ape is asleep; the script starts when they wake";

// The first population on its island, at the given minute: started afresh
// each time, whatever ran before it in the process.
Simulation *world_at(uint16_t minute)
{
    Simulation *group = support::idle_world();
    sim_init(group, MODE_START, 0x12345678);
    sim_initialise_pending(group);
    EXPECT_GT(group->being_count, 3u);
    land_set_time(&group->land, minute);
    return group;
}

// Every being stands still on one dry tile with energy to spare: at night
// that is asleep. awake_one gets one of them walking, which keeps it awake.
void put_to_sleep(Simulation *group, bool awake_one)
{
    // Above the highest tide.
    int32_t tile = 0;
    while (tile < 512 * 512 && land_height(&group->land, tile % 512, tile / 512) <= 140)
        tile++;
    ASSERT_LT(tile, 512 * 512);
    const uint16_t x = static_cast<uint16_t>((tile % 512) << 6);
    const uint16_t y = static_cast<uint16_t>((tile / 512) << 6);
    for (uint32_t i = 0; i < group->being_count; i++) {
        being &b = group->beings[i];
        b.delta.location = {x, y};
        b.delta.stored_energy = 3000;
        b.delta.velocity[0] = (awake_one && i == 2) ? 5 : 0;
    }
}

int32_t load_text(Simulation *group, const std::string &text)
{
    file_buffer *buffer = buffer_of(text);
    const int32_t result = sim_script_load_text(group, buffer);
    file_buffer_free(buffer);
    return result;
}

} // namespace

TEST(CommandScript, LoadsAProgramOrSaysWhatIsLeft)
{
    enum class after { none, kept, replaced };
    struct load_case {
        const char *name;
        bool loaded_before;
        const char *file_text; // null: no such file
        uint16_t minute;
        int sleepers; // 0 as they are, 1 all asleep, 2 all but one
        std::vector<std::string> notes; // after "Simulation stopped" and any open line
        bool opened;
        after script;
    };
    const char *good = "function(being){ speed = 10; }";
    const char *bad = "function(being){ speed = 10; . }";
    const std::vector<load_case> cases = {
        {"good, at noon", false, good, 720, 0, {}, true, after::replaced},
        {"good over a loaded one", true, good, 720, 0, {}, true, after::replaced},
        {"bad over a loaded one", true, bad, 720, 0, {DROPPED}, false, after::none},
        {"bad with none loaded", false, bad, 720, 0, {NONE}, false, after::none},
        {"missing file", true, nullptr, 720, 0, {}, false, after::kept},
        {"good, everyone asleep", false, good, 100, 1, {ASLEEP}, true, after::replaced},
        {"good, one awake at night", false, good, 100, 2, {}, true, after::replaced},
    };
    Simulation *group = world_at(720);
    support::scratch_folder folder("command_script");
    for (const load_case &c : cases) {
        SCOPED_TRACE(c.name);
        sim_script_free(group);
        land_set_time(&group->land, c.minute);
        if (c.sleepers != 0)
            put_to_sleep(group, c.sleepers == 2);
        if (c.loaded_before) {
            ASSERT_EQ(load_text(group, "function(being){ counter = counter + 1; }"), 0);
        }
        const compiled_script *before = group->interpreter;
        const std::string path = folder.file(std::string(c.name) + ".qs");
        if (c.file_text != nullptr)
            support::write_text(path, c.file_text);
        command_fresh(group);
        const bool refused = c.file_text == bad;
        const bool missing = c.file_text == nullptr;
        EXPECT_EQ(command_script(group, path.c_str(), capture), refused || missing ? -1 : 0);
        std::vector<std::string> expected = {"Simulation stopped"};
        if (c.opened)
            expected.push_back("Quillscript file " + path + " open\n");
        expected.insert(expected.end(), c.notes.begin(), c.notes.end());
        EXPECT_EQ(written, expected);
        EXPECT_EQ(!report_messages(group).empty() && report_messages(group).back() == "Failed to interpret file",
                  refused);
        EXPECT_EQ(!report_messages(group).empty() && report_messages(group).back() == "File does not exist", missing);
        switch (c.script) {
        case after::none: EXPECT_EQ(group->interpreter, nullptr); break;
        case after::kept: EXPECT_EQ(group->interpreter, before); break;
        case after::replaced:
            EXPECT_NE(group->interpreter, nullptr);
            EXPECT_NE(group->interpreter, before);
            break;
        }
        EXPECT_EQ(command_state_get(group)->file_in_use, 0);
    }
    sim_script_free(group);
}

// Only a script that fails while it runs is dropped, and the run says so once.
TEST(CommandScript, RunTellsWhenAFailingScriptIsDropped)
{
    struct run_case {
        const char *text;
        bool dropped;
    };
    const std::vector<run_case> cases = {
        {"function(being){ if (current_being > 2) { speed = while; } }", true},
        {"function(being){ speed = 10; }", false},
        {"function(being){ while (1) { v = v + 1; } }", false},
    };
    Simulation *group = world_at(719);
    for (const run_case &c : cases) {
        SCOPED_TRACE(c.text);
        sim_script_free(group);
        ASSERT_EQ(load_text(group, c.text), 0);
        command_fresh(group);
        command_info_get(group)->watch_kind = WATCH_NONE;
        EXPECT_EQ(command_run(group, "3 minutes", capture), 0);
        EXPECT_EQ(std::count(written.begin(), written.end(), DROPPED), c.dropped ? 1 : 0);
        EXPECT_EQ(group->interpreter == nullptr, c.dropped);
    }
    sim_script_free(group);
}

} // namespace command_script_test
