/*
 * Drives the calls that the windows make (menu, new, open, save, draw, cycle, close) and checks
 * both the number each returns and the state it leaves in the simulation, the land and the drawing
 * switches. A case begins with start(), makes a request and then calls paint(), because work such
 * as building a new world is only queued by the call and carried out at the next cycle. Opening
 * and saving leave the world paused, so a case that needs time to pass toggles the pause first.
 * Files go to a scratch folder that disappears with the case.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include <unistd.h>

#include "gui_world.h"
#include "land/time.h"
#include "script/interpret.h"
#include "toolkit/file.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace shared_menu_test {

using namespace gui_world;

TEST(SharedMenu, CodesAndTheirResults)
{
    start();
    struct row {
        int32_t code;
        int32_t result;
    };
    // The order of the rows matters: all of them act on one world, so a toggle answers with its
    // new state. Pause gives 1 and then 0, which leaves the world running, and weather goes off
    // and on again. The last three codes belong to no menu item and give -1.
    const row cases[] = {
        {MENU_PAUSE, 1},
        {MENU_PAUSE, 0},
        {MENU_WEATHER, 0},
        {MENU_WEATHER, 1},
        {MENU_BRAIN, 0},
        {MENU_BRAINCODE, 1},
        {MENU_TIDES, 1},
        {MENU_TERRITORY, 1},
        {MENU_FOLLOW, 0},
        {MENU_LISTS, 1},
        {MENU_CLEAR_ERRORS, 0},
        {99, -1},
        {-1, -1},
        {13, -1},
    };
    for (const row &r : cases)
        EXPECT_EQ(shared_menu(r.code), r.result) << r.code;
    // The switches must agree with the last answer each toggle gave, so weather, flipped twice, is
    // back at 1 while brain, flipped once, is 0.
    const draw_switches *on = draw_switches_get();
    EXPECT_EQ(on->weather, 1);
    EXPECT_EQ(on->brain, 0);
    EXPECT_EQ(on->braincode, 1);
    EXPECT_EQ(on->tides, 1);
    EXPECT_EQ(on->territory, 1);
    EXPECT_EQ(on->follow, 0);
    EXPECT_EQ(on->lists, 1);
}

TEST(SharedMenu, CullAndDrownTakeEffectAtTheNextCycle)
{
    Simulation *group = start();
    group->being_count = 10;
    // Lowering the count by hand could leave the selection on a being that no longer counts, so it
    // is moved to the first one.
    group->selected = &group->beings[0];
    EXPECT_EQ(shared_menu(MENU_CULL), 0);
    // Of ten beings, 0 and 1 keep their energy and 2 to 9 drop to zero at once.
    for (uint32_t i = 0; i < 10; i++)
        EXPECT_EQ(being_energy(&group->beings[i]) == 0, i >= 2) << i;
    // The cull only takes the energy away; the count falls from 10 to 2 when the cycle removes the
    // dead.
    paint();
    EXPECT_EQ(group->being_count, 2u);

    flat_land(150);
    // One tile, row 300 and column 300, rises to 170 above ground at 150. A tile is 64 location
    // units wide, so 300 * 64 + 5 still lies on it: being 1 stands high and survives, being 0
    // stands low and drowns.
    land_get()->heights[(300 * 512) + 300] = 170;
    place(&group->beings[1], 300 * 64 + 5, 300 * 64 + 9);
    EXPECT_EQ(shared_menu(MENU_DROWN), 0);
    EXPECT_EQ(being_energy(&group->beings[0]), 0);
    EXPECT_NE(being_energy(&group->beings[1]), 0);
}

TEST(SharedNew, NewWorldAtTheNextCycleGuardedAgainstReentry)
{
    Simulation *group = start(42);
    const std::string first = name_of(&group->beings[0]);
    // Setting the flag by hand imitates a request that is still being worked on; the call made
    // meanwhile must leave the pending mode alone.
    shared_state_get()->new_in_progress = 1;
    shared_new(99);
    EXPECT_EQ(sim_pending_mode(), MODE_RUNNING);
    shared_state_get()->new_in_progress = 0;
    // With an error in the log beforehand, the count of 0 below shows that shared_new clears the
    // log at the call, while the world itself waits for the paint.
    error_report("Something to clear", "tests/gui", __LINE__);
    shared_new(99);
    EXPECT_EQ(error_log_count(), 0);
    EXPECT_EQ(sim_pending_mode(), MODE_NEW);
    paint();
    EXPECT_EQ(group->being_count, 128u);
    EXPECT_NE(name_of(&group->beings[0]), first);
    EXPECT_EQ(land_time(), 301);
}

namespace {

// Owns one folder for the length of a case and deletes it even when an ASSERT leaves the case
// early. The process id keeps test processes running side by side apart, but two of these alive in
// one process would share the folder, and the first to go would delete the files of the other.
struct scratch_folder {
    std::filesystem::path path;
    scratch_folder() : path(std::filesystem::temp_directory_path() / ("quillmoor_gui_" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(path);
    }
    ~scratch_folder() { std::filesystem::remove_all(path); }
    std::string file(const char *name, const std::string &text) const
    {
        // The stream is a temporary that closes at the end of its statement, so the text is
        // written out before the path is handed back. Binary mode keeps the bytes as given.
        const std::string name_path = (path / name).string();
        std::ofstream(name_path, std::ios::binary) << text;
        return name_path;
    }
};

} // namespace

TEST(SharedFiles, OpenPausesAndTheLoadedWorldRunsOnlyWhenPauseIsToggled)
{
    start();
    scratch_folder folder;
    const std::string world =
        folder.file("two.txt", "simul{signa=20813;verio=701;};being{honor=5;energ=3000;};being{honor=6;energ=3000;};");
    // The second argument is 0 for a world and 1 for a script.
    EXPECT_EQ(shared_open(world.c_str(), 0), 1);
    EXPECT_EQ(shared_paused(), 1);
    for (int32_t i = 0; i < 3; i++)
        paint();
    // The load rebuilt the world, which stays at minute 0 of day 0 while paused.
    EXPECT_EQ(sim_group()->being_count, 2u);
    EXPECT_EQ(land_date(), 0u);
    EXPECT_EQ(land_time(), 0);
    EXPECT_EQ(shared_menu(MENU_PAUSE), 0);
    paint();
    EXPECT_EQ(land_time(), 1);
    EXPECT_EQ(sim_group()->being_count, 2u);
    // Nothing loaded is 0, never a success: a broken file, a missing one, a script that does not parse.
    const std::string broken = folder.file("bad.txt", "simul{signa=20813;verio=701;};being{honor=999;};");
    const std::string missing = (folder.path / "none.txt").string();
    // 2147483648 is one more than a signed 32-bit number can hold.
    const std::string wrong = folder.file("wrong.qs", "function(being){ speed = 2147483648; }");
    for (const auto &[path, script] : {std::pair{broken, 0}, std::pair{missing, 0}, std::pair{wrong, 1}}) {
        // From the second round on the world is paused on entry, so this toggle sets it running
        // and the pause seen below is the work of the failed open itself.
        shared_menu(MENU_PAUSE);
        EXPECT_EQ(shared_open(path.c_str(), script), 0) << path;
        EXPECT_EQ(shared_paused(), 1);
        // A failed open must leave the world loaded earlier as it was, and no script attached.
        EXPECT_EQ(sim_group()->being_count, 2u);
        EXPECT_EQ(sim_group()->interpreter, nullptr);
    }
    // Saving pauses too: 0 when saved, -1 when the file could not be written.
    shared_menu(MENU_PAUSE);
    EXPECT_EQ(shared_save((folder.path / "saved.json").c_str()), 0);
    EXPECT_EQ(shared_paused(), 1);
    EXPECT_TRUE(std::filesystem::exists(folder.path / "saved.json"));
    // The folder "none" does not exist, so the file cannot be created in it.
    EXPECT_EQ(shared_save((folder.path / "none" / "saved.json").c_str()), -1);
}

TEST(SharedFiles, FinishedScriptTraceIsAnnouncedOnce)
{
    start();
    land_set_time(720); // by day the watched being is awake and runs the script
    scratch_folder folder;
    EXPECT_EQ(shared_open(folder.file("speed.qs", "function(being){ speed = 10; }").c_str(), 1), 1);
    // Opening the script paused the world, and without cycles no being would run it.
    EXPECT_EQ(shared_menu(MENU_PAUSE), 0);
    int32_t announced = 0;
    for (int32_t i = 0; i < 5; i++) {
        // Every window kind asks in each of the five rounds, and only one of all these calls may
        // answer that the trace is ready.
        for (uint8_t kind = 0; kind < WINDOW_COUNT; kind++)
            announced += shared_cycle(1000, kind) == SHARED_TRACE_READY;
    }
    EXPECT_EQ(announced, 1);
    ASSERT_NE(script_trace_buffer(), nullptr);
    // The text is taken by its length, held in location, so no closing zero is relied on.
    EXPECT_NE(std::string(reinterpret_cast<const char *>(script_trace_buffer()->data), script_trace_buffer()->location)
                  .find("speed = 10"),
              std::string::npos);
}

TEST(SharedClose, NothingIsDrawnAfterwards)
{
    start();
    paint();
    // An image before closing shows that the null pointers below come from shared_close.
    EXPECT_NE(shared_draw(WINDOW_MAP, 512, 512), nullptr);
    shared_close();
    EXPECT_EQ(sim_memory_block(), nullptr);
    EXPECT_EQ(shared_draw(WINDOW_MAP, 512, 512), nullptr);
    EXPECT_EQ(shared_draw(WINDOW_CONTROL, 512, 512), nullptr);
    EXPECT_EQ(shared_cycle(1, WINDOW_CONTROL), 0);
}

// Opening a file pauses the windows, and the paused windows show the loaded
// world at once: the load rebuilt it, so no cycle has to run first.
TEST(SharedOpen, PausedWindowsShowTheLoadedWorld)
{
    start(42);
    paint();
    // A copy is needed because map() gives the pixels that the next paint draws over.
    const std::vector<uint8_t> before(map(), map() + SIDE * SIDE);
    scratch_folder folder;
    const std::string path = folder.file(
        "two.txt",
        "simul{signa=20813;verio=701;};being{locat=1000,2000;energ=3000;};being{locat=9000,9000;energ=3000;};");
    EXPECT_EQ(shared_open(path.c_str(), 0), 1);
    EXPECT_EQ(shared_paused(), 1);
    EXPECT_EQ(sim_initialising(), 0);
    paint();
    EXPECT_EQ(sim_group()->being_count, 2u);
    EXPECT_EQ(land_time(), 0); // no cycle ran
    EXPECT_NE(std::vector<uint8_t>(map(), map() + SIDE * SIDE), before);
}

} // namespace shared_menu_test
