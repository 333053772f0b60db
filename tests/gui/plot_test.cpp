// The history picture: what each panel shows and where, the PNG file an
// independent reader opens, and the desktop's two save items.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gui/palette.h"
#include "gui/plot.h"
#include "gui/shared_world.h"
#include "gui_world.h"
#include "land/time.h"
#include "support/reports.h"
#include "support/world.h"
#include "toolkit/error.h"
#include "toolkit/file.h"
#include "universe/history.h"
#include "universe/sim.h"
#include "universe/world.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace plot_test {

namespace {

namespace fs = std::filesystem;

struct scratch {
    fs::path path = fs::temp_directory_path() / ("quillmoor_plot_" + std::to_string(getpid()));
    scratch()
    {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~scratch() { fs::remove_all(path); }
    std::string file(const char *name) const { return (path / name).string(); }
};

std::string contents_of(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Two days of rows every six hours: a population of 100 that grows by one a
// row, two births and one death a row, and a mean energy of 2000.
std::vector<history_row> two_days()
{
    std::vector<history_row> rows;
    for (uint32_t i = 0; i < 9; i++) {
        history_row row{};
        row.date = 30 + i / 4;
        row.time = (i % 4) * 360;
        row.population = 100 + i;
        row.births = 2;
        row.deaths = 1;
        row.energy_mean = 200000;
        rows.push_back(row);
    }
    return rows;
}

// Pixels of colour in the rectangle [x0, x1) x [y0, y1).
uint32_t count_of(const std::vector<uint8_t> &pixels, uint8_t colour, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    uint32_t count = 0;
    for (int32_t y = y0; y < y1; y++)
        for (int32_t x = x0; x < x1; x++)
            count += pixels[static_cast<size_t>(y) * PLOT_WIDTH + static_cast<size_t>(x)] == colour;
    return count;
}

std::vector<std::string> said;

void hear(const char *text)
{
    said.emplace_back(text);
}

} // namespace

TEST(Plot, EachPanelShowsItsSeriesWhereItsScaleSaysSo)
{
    const std::vector<history_row> rows = two_days();
    std::vector<uint8_t> pixels;
    ASSERT_EQ(plot_draw(rows.data(), 1, &pixels), -1);
    ASSERT_EQ(plot_draw(rows.data(), static_cast<uint32_t>(rows.size()), &pixels), 0);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(PLOT_WIDTH) * PLOT_HEIGHT);
    EXPECT_EQ(pixels[0], DRAW_WHITE);

    // Panel bands: population, births and deaths, energy, top to bottom.
    const int32_t band = PLOT_HEIGHT / 3;
    struct expectation {
        const char *what;
        uint8_t colour;
        int32_t band;
        bool shown;
    };
    const std::vector<expectation> table = {
        {"population", 165, 0, true},   {"population elsewhere", 165, 1, false},
        {"births", DRAW_BLUE, 1, true}, {"deaths", DRAW_RED, 1, true},
        {"energy", 120, 2, true},       {"energy elsewhere", 120, 0, false},
    };
    for (const expectation &e : table) {
        const uint32_t n = count_of(pixels, e.colour, 100, e.band * band, PLOT_WIDTH - 40, (e.band + 1) * band);
        EXPECT_EQ(n > 0, e.shown) << e.what << " " << n;
    }
    // The population's line climbs from left to right (below its legend's stroke).
    int32_t left_y = -1;
    int32_t right_y = -1;
    for (int32_t y = 60; y < band; y++) {
        if (left_y < 0 && pixels[static_cast<size_t>(y) * PLOT_WIDTH + 100] == 165)
            left_y = y;
        if (right_y < 0 && pixels[static_cast<size_t>(y) * PLOT_WIDTH + (PLOT_WIDTH - 40)] == 165)
            right_y = y;
    }
    ASSERT_GE(left_y, 0);
    ASSERT_GE(right_y, 0);
    EXPECT_LT(right_y, left_y);
    // Text: the title, tick labels and legends are black on white.
    EXPECT_GT(count_of(pixels, DRAW_BLACK, 80, 0, 400, 50), 100u);
    EXPECT_GT(count_of(pixels, DRAW_BLACK, 0, 0, 80, PLOT_HEIGHT), 100u);
}

TEST(Plot, RowsNoRunWritesStayInsideThePanels)
{
    // Rows by day and minute of the day: out of order, far apart, past midnight.
    struct rows_case {
        const char *what;
        std::vector<std::pair<uint32_t, uint32_t>> at;
    };
    const std::vector<rows_case> cases = {
        {"in order", {{30, 0}, {31, 0}, {32, 0}}},
        {"backwards", {{32, 0}, {31, 0}, {30, 0}}},
        {"the first row the latest", {{40, 0}, {30, 0}, {35, 600}}},
        {"the last day there is in the middle", {{0, 0}, {UINT32_MAX, 1439}, {1, 0}}},
        {"from the last day there is to the first", {{UINT32_MAX, 1439}, {0, 0}}},
        {"a minute far past midnight", {{30, 0}, {30, UINT32_MAX}, {31, 0}}},
    };
    const std::array<uint8_t, 4> series_colours = {165, DRAW_BLUE, DRAW_RED, 120};
    for (const rows_case &c : cases) {
        std::vector<history_row> rows;
        for (const auto &[date, time] : c.at) {
            history_row row{};
            row.date = date;
            row.time = time;
            row.population = 100 + static_cast<uint32_t>(rows.size()) * 50;
            row.births = 3;
            row.energy_mean = 150000;
            rows.push_back(row);
        }
        std::vector<uint8_t> pixels;
        ASSERT_EQ(plot_draw(rows.data(), static_cast<uint32_t>(rows.size()), &pixels), 0) << c.what;
        // The panels span x 88 to 928 (a line two pixels wide); the margins hold only labels.
        uint32_t inside = 0;
        for (const uint8_t colour : series_colours) {
            EXPECT_EQ(count_of(pixels, colour, 0, 0, 88, PLOT_HEIGHT), 0u) << c.what << " " << int{colour};
            EXPECT_EQ(count_of(pixels, colour, 930, 0, PLOT_WIDTH, PLOT_HEIGHT), 0u) << c.what << " " << int{colour};
            inside += count_of(pixels, colour, 88, 0, 930, PLOT_HEIGHT);
        }
        EXPECT_GT(inside, 0u) << c.what;
    }
}

TEST(Plot, CommandWritesAPictureOrSaysThereIsNothing)
{
    scratch folder;
    Simulation *group = support::new_world(42);
    reports_clear(&group->errors);
    // A new world has no row until the clock reaches the hour.
    ASSERT_EQ(history_count(group), 0u);
    const std::string nothing = folder.file("nothing.png");
    said.clear();
    command_plot(group, nothing.c_str(), hear);
    EXPECT_TRUE(said.empty());
    EXPECT_FALSE(fs::exists(nothing));
    ASSERT_EQ(error_log_count(&group->errors), 1);
    EXPECT_NE(std::string(error_log_line(&group->errors, 0)).find("Nothing to plot yet"), std::string::npos);

    for (int i = 0; i < 120; i++)
        sim_cycle(group);
    const std::string picture = folder.file("history.png");
    command_plot(group, picture.c_str(), hear);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "Plot of 2 rows written to " + picture);
    // An independent reader: pngcheck, and the size from the header as Python reads it.
    ASSERT_EQ(std::system(("pngcheck -q '" + picture + "' > /dev/null").c_str()), 0);
    const std::string bytes = contents_of(picture);
    ASSERT_GT(bytes.size(), 24u);
    auto be32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
    };
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    EXPECT_EQ(be32(16), static_cast<uint32_t>(PLOT_WIDTH));
    EXPECT_EQ(be32(20), static_cast<uint32_t>(PLOT_HEIGHT));
}

TEST(SharedWorld, SaveWorldAndSaveHistory)
{
    scratch folder;
    gui_context *ui = gui_world::start(42);
    Simulation *group = ui->world;
    for (int i = 0; i < 60; i++)
        sim_cycle(group);
    const std::string world_path = folder.file("w.qmw");
    const std::string history_path = folder.file("h.csv");
    EXPECT_EQ(shared_save_world(ui, world_path.c_str()), 1);
    EXPECT_EQ(shared_save_history(ui, history_path.c_str()), 1);
    EXPECT_EQ(shared_save_world(ui, folder.file("none/w.qmw").c_str()), 0);
    EXPECT_EQ(shared_save_history(ui, folder.file("none/h.csv").c_str()), 0);
    // With no name the command reports what it needs, and nothing is written.
    EXPECT_EQ(shared_save_world(ui, ""), 0);
    EXPECT_EQ(shared_save_history(ui, nullptr), 0);

    const std::string csv = contents_of(history_path);
    EXPECT_EQ(csv.rfind("seed,version,date,time,population,", 0), 0u);
    EXPECT_EQ(static_cast<uint32_t>(std::count(csv.begin(), csv.end(), '\n')), 1u + history_count(group));
    // The file opens in another world, which then holds the saved one.
    Simulation *other = support::idle_world();
    file_buffer *buffer = file_buffer_new();
    ASSERT_EQ(file_read(&other->errors, buffer, world_path.c_str()), 0);
    EXPECT_TRUE(world_recognised({buffer->data, buffer->location}));
    EXPECT_EQ(world_load(other, {buffer->data, buffer->location}), 0);
    file_buffer_free(buffer);
    EXPECT_EQ(other->being_count, group->being_count);
    EXPECT_EQ(land_time(&other->land), land_time(&group->land));
}

} // namespace plot_test
