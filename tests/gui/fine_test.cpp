#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/fine.h"
#include "gui/map.h"
#include "gui/shared_world.h"
#include "gui_world.h"
#include "land/time.h"
#include "support/files.h"
#include "universe/watch.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace fine_test {

using namespace gui_world;

namespace {

std::vector<uint8_t> colours(const gui_context *ui)
{
    const uint8_t *fine = ui->world->land.fine_heights.data();
    std::vector<uint8_t> out(LAND_FINE_CELLS);
    for (int32_t i = 0; i < LAND_FINE_CELLS; i++)
        out[static_cast<size_t>(i)] = fine[i * 2 + 1];
    return out;
}

uint8_t colour_at(const gui_context *ui, int32_t x, int32_t y)
{
    return ui->world->land.fine_heights.data()[(y * LAND_FINE_MAP + x) * 2 + 1];
}

// Every fine cell shows its height, the shore through the ramp of the tide.
void expect_plain(const gui_context *ui, int32_t tide)
{
    uint8_t ramp[MAP_RAMP_SIZE];
    draw_tide_ramp(tide, ramp);
    const uint8_t *fine = ui->world->land.fine_heights.data();
    int32_t wrong = 0;
    for (int32_t i = 0; i < LAND_FINE_CELLS; i++) {
        const uint8_t h = fine[i * 2];
        const uint8_t shown = land_shore(&ui->world->land, i % LAND_FINE_MAP, i / LAND_FINE_MAP) ? ramp[h - 106] : h;
        wrong += fine[i * 2 + 1] != shown;
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace

TEST(FineMarks, BeingsAreUndoneBeforeTheNextFrame)
{
    gui_context *ui = start();
    Simulation *group = ui->world;
    shared_menu(ui, MENU_PAUSE);
    const uint32_t count = group->being_count;
    group->being_count = 0;
    draw_views(ui, DRAW_TERRAIN);
    EXPECT_EQ(draw_erase_count(&ui->marks), 0u);
    expect_plain(ui, land_tide_level(&ui->world->land));
    const std::vector<uint8_t> plain = colours(ui);
    group->being_count = count;
    draw_views(ui, DRAW_TERRAIN);
    // 3 x 3 for each being, 12 more for the watched one's outline, speech marks aside.
    EXPECT_GE(draw_erase_count(&ui->marks), count * 9 + 12);
    const being *watched = group->selected;
    const int32_t x = (being_location_x(watched) >> 3) & 4095;
    const int32_t y = (being_location_y(watched) >> 3) & 4095;
    EXPECT_EQ(colour_at(ui, x, y), DRAW_RED);
    EXPECT_EQ(colour_at(ui, (x + 2) & 4095, y), DRAW_RED);
    group->being_count = 0;
    draw_views(ui, DRAW_TERRAIN);
    EXPECT_EQ(draw_erase_count(&ui->marks), 0u);
    EXPECT_TRUE(colours(ui) == plain);
}

TEST(FineMarks, ShoreRecolouredOnlyWhenTheTideChanges)
{
    gui_context *ui = start();
    Simulation *group = ui->world;
    shared_menu(ui, MENU_PAUSE);
    group->being_count = 0;
    draw_views(ui, DRAW_TERRAIN);
    // A shore cell and its height.
    int32_t cell = 0;
    while (!land_shore(&ui->world->land, cell % LAND_FINE_MAP, cell / LAND_FINE_MAP))
        cell++;
    uint8_t *fine = ui->world->land.fine_heights.data();
    fine[cell * 2 + 1] = 7;
    draw_views(ui, DRAW_TERRAIN);
    EXPECT_EQ(fine[cell * 2 + 1], 7);
    const int32_t tide = land_tide_level(&ui->world->land) == 130 ? 131 : 130;
    ui->world->land.tide_level = static_cast<uint8_t>(tide);
    draw_views(ui, DRAW_TERRAIN);
    EXPECT_EQ(draw_last_tide(ui), tide);
    expect_plain(ui, tide);
    // With the daylight-tides toggle the shore keeps what it shows.
    shared_menu(ui, MENU_TIDES);
    fine[cell * 2 + 1] = 7;
    ui->world->land.tide_level = static_cast<uint8_t>(tide + 1);
    draw_views(ui, DRAW_TERRAIN);
    EXPECT_EQ(fine[cell * 2 + 1], 7);
    EXPECT_EQ(draw_last_tide(ui), tide + 1);
}

// The new tide's colours are worked out in parts on the pool: any thread count
// gives every cell its plain colour.
TEST(FineMarks, ShoreRecolouredAlikeOnEveryThreadCount)
{
    gui_context *ui = start();
    Simulation *group = ui->world;
    shared_menu(ui, MENU_PAUSE);
    group->being_count = 0;
    for (const uint32_t threads : {1u, 3u, 8u}) {
        ASSERT_EQ(sim_threads_set(ui->world, threads), 0);
        const int32_t tide = 120 + static_cast<int32_t>(threads);
        ui->world->land.tide_level = static_cast<uint8_t>(tide);
        draw_views(ui, DRAW_TERRAIN);
        EXPECT_EQ(draw_last_tide(ui), tide);
        expect_plain(ui, tide);
    }
    ASSERT_EQ(sim_threads_set(ui->world, 1), 0);
}

TEST(FineMarks, EraseListLimitRefusesAndReports)
{
    gui_context *ui = start();
    shared_menu(ui, MENU_PAUSE);
    draw_views(ui, DRAW_TERRAIN);
    draw_erase_marks(&ui->marks);
    error_report(&ui->world->errors, nullptr, "tests/gui", __LINE__);
    const std::vector<uint8_t> before = colours(ui);
    for (uint32_t i = 0; i < DRAW_ERASE_LIMIT; i++)
        draw_fine_mark(&ui->marks, static_cast<int32_t>(i % 4096), static_cast<int32_t>(i / 4096), 99);
    EXPECT_EQ(draw_erase_count(&ui->marks), DRAW_ERASE_LIMIT);
    EXPECT_EQ(error_log_count(&ui->world->errors), 0);
    const uint8_t untouched = colour_at(ui, 0, 4000);
    draw_fine_mark(&ui->marks, 0, 4000, static_cast<uint8_t>(untouched + 1));
    EXPECT_EQ(colour_at(ui, 0, 4000), untouched);
    EXPECT_EQ(draw_erase_count(&ui->marks), DRAW_ERASE_LIMIT);
    ASSERT_EQ(error_log_count(&ui->world->errors), 1);
    EXPECT_NE(std::string(error_log_line(&ui->world->errors, 0)).find("Erase count outside limit"), std::string::npos);
    draw_erase_marks(&ui->marks);
    EXPECT_TRUE(colours(ui) == before);
}

TEST(FineMarks, AMadeAnewLandNeverGetsTheOldMarksBack)
{
    gui_context *ui = start();
    Simulation *group = ui->world;
    paint(ui);
    paint(ui);
    ASSERT_GT(draw_erase_count(&ui->marks), 0u);
    // "New" regenerates the land at the next cycle; a file load or a console reset likewise.
    sim_init(ui->world, MODE_NEW, 1234);
    paint(ui);
    group->being_count = 0;
    draw_views(ui, DRAW_TERRAIN);
    expect_plain(ui, land_tide_level(&ui->world->land));
}

TEST(FineMarks, AWorldOfTheSameLandOpenedAgainGetsItsShoreColours)
{
    gui_context *ui = start();
    // Away from tide 128, where the plain heights would pass for the ramp.
    for (int32_t i = 0; i < 200 && land_tide_level(&ui->world->land) == 128; i++)
        paint(ui);
    ASSERT_NE(land_tide_level(&ui->world->land), 128);
    paint(ui);
    const support::scratch_folder folder("fine");
    const std::string file = folder.file("w.world");
    ASSERT_EQ(shared_save_world(ui, file.c_str()), 1);
    // Same seed, same minute, same tide: only the new world tells the drawing its land was made again.
    ASSERT_EQ(shared_open(ui, file.c_str(), 0), 1);
    ui->world->being_count = 0;
    draw_views(ui, DRAW_TERRAIN);
    expect_plain(ui, land_tide_level(&ui->world->land));
}

TEST(FineMarks, AFrameWithTheLastFramesMarksLeavesTheFineHeightsAsARedoWould)
{
    gui_context *ui = start();
    Simulation *group = ui->world;
    shared_menu(ui, MENU_PAUSE);
    being *other = &group->beings[3];
    struct row {
        const char *change;
        bool changes;
    };
    const row cases[] = {{"first", true}, {"nothing", false}, {"move", true},      {"nothing", false},
                         {"tide", true},  {"nothing", false}, {"territory", true}, {"nothing", false}};
    for (const row &r : cases) {
        const std::string change = r.change;
        if (change == "move")
            place(other, being_location_x(other) + 64, being_location_y(other));
        else if (change == "tide")
            ui->world->land.tide_level = static_cast<uint8_t>(land_tide_level(&ui->world->land) == 130 ? 131 : 130);
        else if (change == "territory")
            shared_menu(ui, MENU_TERRITORY);
        const uint32_t version = draw_fine_version(&ui->marks);
        EXPECT_EQ(draw_fine_frame(ui, false), r.changes) << change;
        EXPECT_EQ(draw_fine_version(&ui->marks) != version, r.changes) << change;
        const std::vector<uint8_t> kept = colours(ui);
        const uint32_t count = draw_erase_count(&ui->marks);
        // Undone and made again from nothing, the marks come out the same.
        draw_erase_marks(&ui->marks);
        EXPECT_TRUE(draw_fine_frame(ui, false)) << change;
        EXPECT_EQ(draw_erase_count(&ui->marks), count) << change;
        EXPECT_TRUE(colours(ui) == kept) << change;
    }
}

TEST(FineMarks, TerritoryLinesEvery32Tiles)
{
    gui_context *ui = start();
    Simulation *group = ui->world;
    shared_menu(ui, MENU_PAUSE);
    group->being_count = 0;
    shared_menu(ui, MENU_TERRITORY);
    draw_views(ui, DRAW_TERRAIN);
    for (int32_t at : {255, 511, 4095}) {
        EXPECT_EQ(colour_at(ui, at, 1000), DRAW_WHITE);
        EXPECT_EQ(colour_at(ui, 1000, at), DRAW_WHITE);
    }
    EXPECT_EQ(draw_erase_count(&ui->marks), 2u * 16u * 4097u);
}

TEST(FineLists, FriendsInWhiteAndEnemiesInBlack)
{
    gui_context *ui = start();
    Simulation *group = ui->world;
    shared_menu(ui, MENU_PAUSE);
    being *watched = &group->beings[0];
    group->selected = watched;
    being *friend_being = &group->beings[5];
    being *enemy = &group->beings[6];
    place(friend_being, 100 * 64, 100 * 64);
    place(enemy, 200 * 64, 200 * 64);
    social_entry *social = being_social(watched);
    for (int32_t i = 1; i <= 2; i++) {
        being *other = i == 1 ? friend_being : enemy;
        social[i] = social[0];
        social[i].first_name[1] = being_first_name_code(other);
        social[i].family_name[1] = being_family_name_code(other);
        social[i].entity_type = 0;
        social[i].friend_foe = i == 1 ? 255 : 0;
        social[i].familiarity = 1;
    }
    shared_watch_refresh(ui);
    ASSERT_EQ(watch_list_count(ui->world, WATCH_LIST_FRIENDS), 1u);
    ASSERT_EQ(watch_list_count(ui->world, WATCH_LIST_ENEMIES), 1u);
    EXPECT_EQ(shared_menu(ui, MENU_LISTS), 1);
    draw_views(ui, DRAW_MAP | DRAW_TERRAIN);
    EXPECT_EQ(map_at(ui, 100, 100), DRAW_WHITE);
    EXPECT_EQ(map_at(ui, 201, 199), DRAW_BLACK);
    EXPECT_EQ(colour_at(ui, 800, 800), DRAW_WHITE);
    EXPECT_EQ(colour_at(ui, 1600, 1601), DRAW_BLACK);
}

} // namespace fine_test
