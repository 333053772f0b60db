#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "gui/name_grid.h"
#include "gui/shared_world.h"
#include "gui_world.h"
#include "land/time.h"
#include "script/interpret.h"
#include "support/files.h"
#include "toolkit/file.h"
#include "universe/command.h"
#include "universe/loop.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace shared_menu_test {

using namespace gui_world;
using support::write_text;

TEST(SharedMenu, CodesAndTheirResults)
{
    gui_context *ui = start();
    struct row {
        int32_t code;
        int32_t result;
    };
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
        EXPECT_EQ(shared_menu(ui, r.code), r.result) << r.code;
    const draw_switches *on = &ui->switches;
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
    gui_context *ui = start();
    Simulation *group = ui->world;
    group->being_count = 10;
    group->selected = &group->beings[0];
    EXPECT_EQ(shared_menu(ui, MENU_CULL), 0);
    for (uint32_t i = 0; i < 10; i++)
        EXPECT_EQ(being_energy(&group->beings[i]) == 0, i >= 2) << i;
    paint(ui);
    EXPECT_EQ(group->being_count, 2u);

    flat_land(ui, 150);
    ui->world->land.heights[(300 * 512) + 300] = 170;
    place(&group->beings[1], 300 * 64 + 5, 300 * 64 + 9);
    EXPECT_EQ(shared_menu(ui, MENU_DROWN), 0);
    EXPECT_EQ(being_energy(&group->beings[0]), 0);
    EXPECT_NE(being_energy(&group->beings[1]), 0);
}

TEST(SharedNew, NewWorldAtOnceGuardedAgainstReentry)
{
    gui_context *ui = start(42);
    Simulation *group = ui->world;
    const std::string first = name_of(&group->beings[0]);
    const uint32_t serial = ui->world->world_serial;
    ui->shared.new_in_progress = 1;
    shared_new(ui, 99);
    EXPECT_EQ(ui->world->world_serial, serial);
    EXPECT_EQ(name_of(&group->beings[0]), first);
    ui->shared.new_in_progress = 0;
    error_report(&ui->world->errors, "Something to clear", "tests/gui", __LINE__);
    shared_new(ui, 99);
    EXPECT_EQ(error_log_count(&ui->world->errors), 0);
    // Made before any cycle: nothing is left pending for the next one.
    EXPECT_EQ(sim_pending_mode(ui->world), MODE_RUNNING);
    EXPECT_EQ(group->being_count, 128u);
    EXPECT_NE(name_of(&group->beings[0]), first);
    EXPECT_EQ(land_time(&ui->world->land), 300);
    paint(ui);
    EXPECT_EQ(land_time(&ui->world->land), 301);
}

// New made at once leaves the world the next cycle would have made: the
// same island, beings and first minute as a New the cycle finished.
TEST(SharedNew, MadeAtOnceIsTheWorldTheCycleWouldMake)
{
    gui_context *at_once = start(42);
    shared_new(at_once, 7);
    paint(at_once);
    auto beings_hash = [](const Simulation *group) {
        return hash_bytes(reinterpret_cast<const uint8_t *>(group->beings.data()), sizeof(being) * group->being_count);
    };
    auto land_hash = [](const Simulation *group) {
        return hash_bytes(group->land.heights.data(), group->land.heights.size());
    };
    gui_context *by_cycle = start(42);
    sim_init(by_cycle->world, MODE_NEW, 7);
    paint(by_cycle);
    EXPECT_EQ(beings_hash(by_cycle->world), beings_hash(at_once->world));
    EXPECT_EQ(land_hash(by_cycle->world), land_hash(at_once->world));
    EXPECT_EQ(land_time(&by_cycle->world->land), land_time(&at_once->world->land));
}

TEST(SharedFiles, OpenPausesAndTheLoadedWorldRunsOnlyWhenPauseIsToggled)
{
    gui_context *ui = start();
    support::scratch_folder folder("shared_files");
    const std::string world = folder.file("two.txt");
    write_text(world, "simul{signa=20813;verio=701;};being{honor=5;energ=3000;};being{honor=6;energ=3000;};");
    EXPECT_EQ(shared_open(ui, world.c_str(), 0), 1);
    EXPECT_EQ(shared_paused(ui), 1);
    for (int32_t i = 0; i < 3; i++)
        paint(ui);
    // The load rebuilt the world, which stays at minute 0 of day 0 while paused.
    EXPECT_EQ(ui->world->being_count, 2u);
    EXPECT_EQ(land_date(&ui->world->land), 0u);
    EXPECT_EQ(land_time(&ui->world->land), 0);
    EXPECT_EQ(shared_menu(ui, MENU_PAUSE), 0);
    paint(ui);
    EXPECT_EQ(land_time(&ui->world->land), 1);
    EXPECT_EQ(ui->world->being_count, 2u);
    // Nothing loaded is 0, never a success: a broken file, a missing one, a script that does not parse.
    const std::string broken = folder.file("bad.txt");
    write_text(broken, "simul{signa=20813;verio=701;};being{honor=999;};");
    const std::string missing = (folder.path / "none.txt").string();
    const std::string wrong = folder.file("wrong.qs");
    write_text(wrong, "function(being){ speed = 2147483648; }");
    for (const auto &[path, script] : {std::pair{broken, 0}, std::pair{missing, 0}, std::pair{wrong, 1}}) {
        shared_menu(ui, MENU_PAUSE);
        EXPECT_EQ(shared_open(ui, path.c_str(), script), 0) << path;
        EXPECT_EQ(shared_paused(ui), 1);
        EXPECT_EQ(ui->world->being_count, 2u);
        EXPECT_EQ(ui->world->interpreter, nullptr);
    }
    // Saving pauses too: 0 when saved, -1 when the file could not be written.
    shared_menu(ui, MENU_PAUSE);
    EXPECT_EQ(shared_save(ui, (folder.path / "saved.json").c_str()), 0);
    EXPECT_EQ(shared_paused(ui), 1);
    EXPECT_TRUE(std::filesystem::exists(folder.path / "saved.json"));
    EXPECT_EQ(shared_save(ui, (folder.path / "none" / "saved.json").c_str()), -1);
    // No name, or another file operation under way: nothing is done, and nothing is claimed.
    EXPECT_EQ(shared_save(ui, ""), -1);
    EXPECT_EQ(shared_open(ui, nullptr, 0), 0);
    command_state_get(ui->world)->file_in_use = 1;
    EXPECT_EQ(shared_save(ui, (folder.path / "busy.json").c_str()), -1);
    EXPECT_FALSE(std::filesystem::exists(folder.path / "busy.json"));
    EXPECT_EQ(shared_open(ui, world.c_str(), 0), 0);
    EXPECT_EQ(ui->world->being_count, 2u);
    command_state_get(ui->world)->file_in_use = 0;
}

TEST(SharedFiles, FinishedScriptTraceIsAnnouncedOnce)
{
    gui_context *ui = start();
    land_set_time(&ui->world->land, 720); // by day the watched being is awake and runs the script
    support::scratch_folder folder("shared_files");
    const std::string speed = folder.file("speed.qs");
    write_text(speed, "function(being){ speed = 10; }");
    EXPECT_EQ(shared_open(ui, speed.c_str(), 1), 1);
    EXPECT_EQ(shared_menu(ui, MENU_PAUSE), 0);
    int32_t announced = 0;
    for (int32_t i = 0; i < 5; i++) {
        for (uint8_t kind = 0; kind < WINDOW_COUNT; kind++)
            announced += shared_cycle(ui, 1000, kind) == SHARED_TRACE_READY;
    }
    EXPECT_EQ(announced, 1);
    ASSERT_NE(script_trace_buffer(&ui->world->script.trace), nullptr);
    EXPECT_NE(std::string(reinterpret_cast<const char *>(script_trace_buffer(&ui->world->script.trace)->data),
                          script_trace_buffer(&ui->world->script.trace)->location)
                  .find("speed = 10"),
              std::string::npos);
}

TEST(SharedClose, NothingIsDrawnAfterwards)
{
    gui_context *ui = start();
    paint(ui);
    EXPECT_NE(shared_draw(ui, WINDOW_MAP, 512, 512), nullptr);
    shared_close(ui);
    EXPECT_EQ(shared_draw(ui, WINDOW_MAP, 512, 512), nullptr);
    EXPECT_EQ(shared_draw(ui, WINDOW_CONTROL, 512, 512), nullptr);
    EXPECT_EQ(shared_cycle(ui, 1, WINDOW_CONTROL), 0);
}

// Opening a file pauses the windows, and the paused windows show the loaded
// world at once: the load rebuilt it, so no cycle has to run first.
TEST(SharedOpen, PausedWindowsShowTheLoadedWorld)
{
    gui_context *ui = start(42);
    paint(ui);
    const std::vector<uint8_t> before(map(ui), map(ui) + SIDE * SIDE);
    support::scratch_folder folder("shared_open");
    const std::string path = folder.file("two.txt");
    write_text(path,
               "simul{signa=20813;verio=701;};being{locat=1000,2000;energ=3000;};being{locat=9000,9000;energ=3000;};");
    EXPECT_EQ(shared_open(ui, path.c_str(), 0), 1);
    EXPECT_EQ(shared_paused(ui), 1);
    EXPECT_EQ(ui->world->initialising, 0);
    paint(ui);
    EXPECT_EQ(ui->world->being_count, 2u);
    EXPECT_EQ(land_time(&ui->world->land), 0); // no cycle ran
    EXPECT_NE(std::vector<uint8_t>(map(ui), map(ui) + SIDE * SIDE), before);
}

namespace {

// Every name the Control view offers for a click, as drawn.
std::vector<std::string> offered_names(const gui_context *ui)
{
    std::vector<std::string> names;
    std::vector<bool> seen(256, false);
    for (int32_t y = 8; y < SIDE; y += 14)
        for (int32_t x = 8; x < SIDE; x += 8) {
            const uint8_t n = name_grid_number(&ui->names, x, y);
            if (n != 0 && !seen[n]) {
                seen[n] = true;
                names.push_back(name_grid_name(&ui->names, n));
            }
        }
    return names;
}

} // namespace

// After New or Open, paused or not, the next paint shows the new world in all
// three views: the Control view describes its watched being and offers only
// names of its beings, and the keys move that being.
TEST(SharedWorldChange, EveryViewShowsTheNewWorldAtTheNextPaint)
{
    enum change { CHANGE_NEW, CHANGE_OPEN_PACKED, CHANGE_OPEN_WORLD };
    struct row {
        const char *name;
        change how;
        bool paused;
    };
    const row cases[] = {
        {"New, paused", CHANGE_NEW, true},
        {"New, running", CHANGE_NEW, false},
        {"Open a packed file, paused", CHANGE_OPEN_PACKED, true},
        {"Open a packed file, running", CHANGE_OPEN_PACKED, false},
        {"Open a world file, paused", CHANGE_OPEN_WORLD, true},
        {"Open a world file, running", CHANGE_OPEN_WORLD, false},
    };
    support::scratch_folder folder("shared_world_change");
    const std::string packed = folder.file("two.txt");
    write_text(packed,
               "simul{signa=20813;verio=701;};being{locat=1000,2000;energ=3000;};being{locat=9000,9000;energ=3000;};");
    // A world of another seed, a few hours on, so that its beings know others by name.
    gui_context *five = start(5);
    for (int32_t i = 0; i < 240; i++)
        paint(five);
    const std::string world = (folder.path / "five.qmw").string();
    ASSERT_EQ(shared_save_world(five, world.c_str()), 1);
    const std::string world_watched = name_of(five->world->selected);
    finish(five);

    for (const row &r : cases) {
        SCOPED_TRACE(r.name);
        gui_context *ui = start(42);
        Simulation *group = ui->world;
        for (int32_t i = 0; i < 240; i++)
            paint(ui);
        if (r.paused)
            shared_menu(ui, MENU_PAUSE);
        paint(ui);
        const std::vector<uint8_t> control_before(control(ui), control(ui) + SIDE * SIDE);
        const std::vector<uint8_t> map_before(map(ui), map(ui) + SIDE * SIDE);
        const std::vector<uint8_t> terrain_before(terrain(ui), terrain(ui) + SIDE * SIDE);
        const std::vector<std::string> names_before = offered_names(ui);
        ASSERT_FALSE(names_before.empty()) << "the old world offers names to click";

        if (r.how == CHANGE_NEW) {
            shared_new(ui, 7);
        } else {
            ASSERT_EQ(shared_open(ui, (r.how == CHANGE_OPEN_PACKED ? packed : world).c_str(), 0), 1);
        }
        paint(ui);

        EXPECT_EQ(sim_pending_mode(ui->world), MODE_RUNNING);
        ASSERT_NE(group->selected, nullptr);
        ASSERT_LT(group->selected, group->beings.data() + group->being_count);
        if (r.how == CHANGE_OPEN_WORLD) {
            EXPECT_EQ(name_of(group->selected), world_watched);
        }
        // The text is the watched being's, as a refresh now writes it.
        const std::string text = ui->world->watch_text;
        EXPECT_EQ(text.rfind(name_of(group->selected), 0), 0u) << text;
        shared_watch_refresh(ui);
        EXPECT_EQ(std::string(ui->world->watch_text), text);
        for (const std::string &name : offered_names(ui))
            EXPECT_NE(being_find_exact_name(group, name.c_str()), nullptr) << name;
        EXPECT_FALSE(std::equal(control_before.begin(), control_before.end(), control(ui)));
        EXPECT_FALSE(std::equal(map_before.begin(), map_before.end(), map(ui)));
        EXPECT_FALSE(std::equal(terrain_before.begin(), terrain_before.end(), terrain(ui)));

        // Right on the map moves the new world's watched being, and nothing undoes it.
        if (shared_paused(ui) == 0)
            shared_menu(ui, MENU_PAUSE);
        being *watched = group->selected;
        const int32_t x = being_location_x(watched);
        shared_key_down(ui, KEY_RIGHT, WINDOW_MAP);
        paint(ui);
        shared_key_up(ui);
        paint(ui);
        EXPECT_EQ(group->selected, watched);
        EXPECT_EQ(being_location_x(watched), (x + 100) & 0x7FFF);
        finish(ui);
    }
}

} // namespace shared_menu_test
