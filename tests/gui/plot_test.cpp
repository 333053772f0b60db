// The history picture: what each panel shows and where, the scale that
// follows the values, the PNG, SVG and PDF files independent readers open,
// and the desktop's two save items.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gui/plot.h"
#include "gui/shared_world.h"
#include "gui_world.h"
#include "support/files.h"
#include "support/reports.h"
#include "support/world.h"
#include "toolkit/error.h"
#include "toolkit/file.h"
#include "universe/command.h"
#include "universe/history.h"
#include "universe/sim.h"
#include "universe/world.h"

// fontconfig keeps the fonts it found for the whole process, in blocks
// LeakSanitizer cannot see it still holds; they are not the program's.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace plot_test {

namespace {

namespace fs = std::filesystem;

using support::contents_of;

// What a command prints on standard output, and its exit status.
struct tool_run {
    int status;
    std::string out;
};

tool_run run_tool(const std::string &command)
{
    tool_run run{-1, {}};
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return run;
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        run.out.append(chunk, got);
    run.status = pclose(pipe);
    return run;
}

void tools_needed()
{
    for (const char *tool : {"pngcheck", "xmllint", "pdfinfo", "pdftotext"})
        ASSERT_EQ(run_tool(std::string("command -v ") + tool).status, 0)
            << tool << " is missing: make test installs pngcheck, libxml2-utils and poppler-utils";
}

// Rows every six hours from day 30: population from first, one more a row,
// two births and one death a row, a mean energy of 2000 and drives of 40,
// 80, 120 and 160.
std::vector<history_row> rows_of(uint32_t count, uint32_t first = 100)
{
    std::vector<history_row> rows;
    for (uint32_t i = 0; i < count; i++) {
        history_row row{};
        row.date = 30 + i / 4;
        row.time = (i % 4) * 360;
        row.population = first + i;
        row.births = 2;
        row.deaths = 1;
        row.energy_mean = 200000;
        row.drive_mean = {4000, 8000, 12000, 16000};
        rows.push_back(row);
    }
    return rows;
}

plot_source source_of(const std::vector<history_row> &rows, uint32_t seed = 42)
{
    return {rows.data(), static_cast<uint32_t>(rows.size()), seed, true};
}

struct picture {
    std::vector<uint32_t> pixels;
    std::array<plot_box, PLOT_PANELS_MOST> boxes{};
    uint32_t panels = 0;

    uint32_t at(int32_t x, int32_t y) const
    {
        return pixels[static_cast<size_t>(y) * PLOT_WIDTH + static_cast<size_t>(x)] & 0xFFFFFF;
    }
    // Pixels of colour in the rectangle [x0, x1) x [y0, y1).
    uint32_t count(uint32_t colour, int32_t x0, int32_t y0, int32_t x1, int32_t y1) const
    {
        uint32_t n = 0;
        for (int32_t y = std::max(y0, 0); y < std::min(y1, PLOT_HEIGHT); y++)
            for (int32_t x = std::max(x0, 0); x < std::min(x1, PLOT_WIDTH); x++)
                n += at(x, y) == colour;
        return n;
    }
    uint32_t in_box(uint32_t colour, uint32_t panel) const
    {
        const plot_box &b = boxes[panel];
        return count(colour, static_cast<int32_t>(b.x), static_cast<int32_t>(b.y), static_cast<int32_t>(b.x + b.width),
                     static_cast<int32_t>(b.y + b.height));
    }
    // The highest and lowest rows of colour in a column of a panel, -1 for none.
    std::pair<int32_t, int32_t> rows_in(uint32_t colour, uint32_t panel, int32_t x) const
    {
        const plot_box &b = boxes[panel];
        int32_t top = -1;
        int32_t bottom = -1;
        for (int32_t y = static_cast<int32_t>(b.y); y < static_cast<int32_t>(b.y + b.height); y++)
            if (at(x, y) == colour) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        return {top, bottom};
    }
};

picture draw(const plot_source &source, int32_t page = PLOT_PAGE_POPULATION)
{
    picture p;
    EXPECT_EQ(plot_image(source, page, PLOT_WIDTH, PLOT_HEIGHT, &p.pixels), 0);
    p.panels = plot_panels(page, PLOT_WIDTH, PLOT_HEIGHT, &p.boxes);
    EXPECT_EQ(p.pixels.size(), static_cast<size_t>(PLOT_WIDTH) * PLOT_HEIGHT);
    return p;
}

bool dark(uint32_t rgb)
{
    return ((rgb >> 16) & 0xFF) < 0x80 && ((rgb >> 8) & 0xFF) < 0x80 && (rgb & 0xFF) < 0x80;
}

uint32_t dark_in(const picture &p, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    uint32_t n = 0;
    for (int32_t y = y0; y < y1; y++)
        for (int32_t x = x0; x < x1; x++)
            n += dark(p.at(x, y));
    return n;
}

std::vector<std::string> said;

void hear(const char *text)
{
    said.emplace_back(text);
}

} // namespace

TEST(Plot, EachPanelShowsItsSeriesWhereItsScaleSaysSo)
{
    const std::vector<history_row> rows = rows_of(9);
    const picture p = draw(source_of(rows));
    ASSERT_EQ(p.panels, 3u);
    EXPECT_EQ(p.at(0, 0), 0xFFFFFFu);
    struct expectation {
        const char *what;
        uint32_t colour;
        uint32_t panel;
    };
    const std::vector<expectation> table = {
        {"population", PLOT_POPULATION_COLOUR, 0},
        {"births", PLOT_BIRTHS_COLOUR, 1},
        {"deaths", PLOT_DEATHS_COLOUR, 1},
        {"energy", PLOT_ENERGY_COLOUR, 2},
    };
    for (const expectation &e : table)
        for (uint32_t panel = 0; panel < p.panels; panel++)
            EXPECT_EQ(p.in_box(e.colour, panel) > 0, panel == e.panel) << e.what << " in panel " << panel;
    // The population climbs from left to right.
    const int32_t left = static_cast<int32_t>(p.boxes[0].x + p.boxes[0].width * 0.05);
    const int32_t right = static_cast<int32_t>(p.boxes[0].x + p.boxes[0].width * 0.95);
    const auto at_left = p.rows_in(PLOT_POPULATION_COLOUR, 0, left);
    const auto at_right = p.rows_in(PLOT_POPULATION_COLOUR, 0, right);
    ASSERT_GE(at_left.first, 0);
    ASSERT_GE(at_right.first, 0);
    EXPECT_LT(at_right.first, at_left.first);
    // Text: the title above the panels, the tick labels and axis names left of them.
    EXPECT_GT(dark_in(p, 0, 0, PLOT_WIDTH, 40), 200u);
    EXPECT_GT(dark_in(p, 0, static_cast<int32_t>(p.boxes[0].y), static_cast<int32_t>(p.boxes[0].x), PLOT_HEIGHT), 200u);
    // The drives have a page of their own, one line each.
    const picture drives = draw(source_of(rows), PLOT_PAGE_DRIVES);
    ASSERT_EQ(drives.panels, 1u);
    for (uint32_t colour : {PLOT_HUNGER_COLOUR, PLOT_SOCIAL_COLOUR, PLOT_FATIGUE_COLOUR, PLOT_SEX_COLOUR})
        EXPECT_GT(drives.in_box(colour, 0), 0u) << std::hex << colour;
    EXPECT_NE(drives.pixels, p.pixels);
}

// A small change fills the panel: a fall from 128 to 120 runs from near its
// top to near its bottom, and a flat line sits in the middle; the margin
// keeps the highest value off the frame.
TEST(Plot, TheValueAxisFollowsTheValuesWithAMargin)
{
    struct scale_case {
        const char *what;
        uint32_t from;
        uint32_t to;
        // Where each end of the line sits, as shares of the panel's height from its top.
        double from_least, from_most, to_least, to_most;
    };
    const std::vector<scale_case> cases = {
        {"a fall of eight", 128, 120, 0.0, 0.15, 0.85, 1.0},
        {"a rise of a million", 1, 1000001, 0.85, 1.0, 0.0, 0.15},
        {"flat", 50, 50, 0.4, 0.6, 0.4, 0.6},
    };
    for (const scale_case &c : cases) {
        std::vector<history_row> rows = rows_of(2);
        rows[0].population = c.from;
        rows[1].population = c.to;
        const picture p = draw(source_of(rows));
        const plot_box &b = p.boxes[0];
        const auto from = p.rows_in(PLOT_POPULATION_COLOUR, 0, static_cast<int32_t>(b.x + b.width * 0.03));
        const auto to = p.rows_in(PLOT_POPULATION_COLOUR, 0, static_cast<int32_t>(b.x + b.width * 0.97));
        ASSERT_GE(from.first, 0) << c.what;
        ASSERT_GE(to.first, 0) << c.what;
        const double from_share = (from.first - b.y) / b.height;
        const double to_share = (to.first - b.y) / b.height;
        EXPECT_GE(from_share, c.from_least) << c.what;
        EXPECT_LE(from_share, c.from_most) << c.what;
        EXPECT_GE(to_share, c.to_least) << c.what;
        EXPECT_LE(to_share, c.to_most) << c.what;
        EXPECT_GT(std::min(from.first, to.first), b.y + 4) << c.what;
    }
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
        {"all at one minute", {{30, 0}, {30, 0}, {30, 0}}},
    };
    const std::array<uint32_t, 4> colours = {PLOT_POPULATION_COLOUR, PLOT_BIRTHS_COLOUR, PLOT_DEATHS_COLOUR,
                                             PLOT_ENERGY_COLOUR};
    for (const rows_case &c : cases) {
        std::vector<history_row> rows;
        for (const auto &[date, time] : c.at) {
            history_row row{};
            row.date = date;
            row.time = time;
            row.population = 100 + static_cast<uint32_t>(rows.size()) * 50;
            row.births = UINT32_MAX;
            row.energy_mean = 150000;
            rows.push_back(row);
        }
        const picture p = draw(source_of(rows));
        // Beside the panels lie only labels; the legends sit above each panel.
        const int32_t left = static_cast<int32_t>(p.boxes[0].x);
        const int32_t right = static_cast<int32_t>(p.boxes[0].x + p.boxes[0].width) + 1;
        uint32_t inside = 0;
        for (const uint32_t colour : colours) {
            EXPECT_EQ(p.count(colour, 0, 0, left, PLOT_HEIGHT), 0u) << c.what << " " << std::hex << colour;
            EXPECT_EQ(p.count(colour, right, 0, PLOT_WIDTH, PLOT_HEIGHT), 0u) << c.what << " " << std::hex << colour;
            for (uint32_t panel = 0; panel < p.panels; panel++)
                inside += p.in_box(colour, panel);
        }
        EXPECT_GT(inside, 0u) << c.what;
    }
}

// A year of rows a minute apart is drawn a column at a time: one row far
// above the rest still reaches the top of its panel.
TEST(Plot, ALongHistoryKeepsEveryPeak)
{
    std::vector<history_row> rows(200000);
    for (uint32_t i = 0; i < rows.size(); i++) {
        rows[i].date = i / 1440;
        rows[i].time = i % 1440;
        rows[i].population = i == 123457 ? 500 : 100;
    }
    const picture p = draw(source_of(rows));
    const plot_box &b = p.boxes[0];
    int32_t highest = PLOT_HEIGHT;
    for (int32_t x = static_cast<int32_t>(b.x); x < static_cast<int32_t>(b.x + b.width); x++) {
        const auto rows_at = p.rows_in(PLOT_POPULATION_COLOUR, 0, x);
        if (rows_at.first >= 0)
            highest = std::min(highest, rows_at.first);
    }
    EXPECT_LT(highest, b.y + b.height * 0.15);
}

TEST(Plot, PicturesBeforeTheSecondRowAndOutsideTheSizes)
{
    const std::vector<history_row> rows = rows_of(1);
    // The window shows that the history has begun; no line is drawn yet.
    for (uint32_t count : {0u, 1u}) {
        const picture p = draw({rows.data(), count, 7, true});
        for (uint32_t colour : {PLOT_POPULATION_COLOUR, PLOT_BIRTHS_COLOUR, PLOT_DEATHS_COLOUR, PLOT_ENERGY_COLOUR})
            EXPECT_EQ(p.count(colour, 0, 0, PLOT_WIDTH, PLOT_HEIGHT), 0u) << count;
        EXPECT_GT(dark_in(p, PLOT_WIDTH / 4, PLOT_HEIGHT / 2 - 20, 3 * PLOT_WIDTH / 4, PLOT_HEIGHT / 2 + 10), 50u);
    }
    std::vector<uint32_t> pixels;
    struct size_case {
        int32_t page;
        int32_t width;
        int32_t height;
        int32_t result;
    };
    constexpr size_case sizes[] = {
        {PLOT_PAGE_POPULATION, PLOT_SIDE_LEAST, PLOT_SIDE_LEAST, 0},
        {PLOT_PAGE_DRIVES, 1200, 800, 0},
        {PLOT_PAGE_POPULATION, PLOT_SIDE_LEAST - 1, 600, -1},
        {PLOT_PAGE_POPULATION, 960, PLOT_SIDE_MOST + 1, -1},
        {PLOT_PAGES, 960, 600, -1},
        {-1, 960, 600, -1},
    };
    for (const size_case &s : sizes) {
        EXPECT_EQ(plot_image(source_of(rows_of(3)), s.page, s.width, s.height, &pixels), s.result)
            << s.page << " " << s.width << "x" << s.height;
        if (s.result == 0) {
            EXPECT_EQ(pixels.size(), static_cast<size_t>(s.width) * static_cast<size_t>(s.height));
        }
    }
    EXPECT_EQ(plot_image(source_of(rows), PLOT_PAGE_POPULATION, 960, 600, nullptr), -1);
}

TEST(Plot, TheFormatFollowsTheExtension)
{
    struct name_case {
        const char *name;
        int32_t format;
    };
    constexpr name_case cases[] = {
        {"history.png", PLOT_PNG},
        {"out/HISTORY.PNG", PLOT_PNG},
        {"h.Svg", PLOT_SVG},
        {"h.pdf", PLOT_PDF},
        {"h.png.txt", -1},
        {"hpng", -1},
        {".pdf", -1},
        {"h.", -1},
        {"", -1},
        {nullptr, -1},
    };
    for (const name_case &c : cases)
        EXPECT_EQ(plot_format_of(c.name), c.format) << (c.name != nullptr ? c.name : "null");
}

// The same rows give the same bytes, drawn again in the same process.
TEST(Plot, EachFormatRepeatsItsBytes)
{
    const std::vector<history_row> rows = rows_of(40);
    error_log *log = &support::idle_world()->errors;
    for (int32_t format : {PLOT_PNG, PLOT_SVG, PLOT_PDF}) {
        std::vector<uint8_t> first;
        std::vector<uint8_t> second;
        ASSERT_EQ(plot_encode(log, source_of(rows), format, &first), 0) << format;
        ASSERT_EQ(plot_encode(log, source_of(rows), format, &second), 0) << format;
        EXPECT_GT(first.size(), 1000u) << format;
        EXPECT_EQ(first, second) << format;
        // Another seed is another title.
        ASSERT_EQ(plot_encode(log, source_of(rows, 43), format, &second), 0) << format;
        EXPECT_NE(first, second) << format;
    }
    std::vector<uint8_t> bytes;
    EXPECT_EQ(plot_encode(log, source_of(rows_of(1)), PLOT_PDF, &bytes), -1);
    EXPECT_EQ(plot_encode(log, source_of(rows), 3, &bytes), -1);
    EXPECT_TRUE(bytes.empty());
}

TEST(Plot, CommandWritesEachFormatThatItsReaderOpens)
{
    tools_needed();
    support::scratch_folder folder("plot");
    Simulation *group = support::new_world(42);
    reports_clear(&group->errors);
    // A new world has no row until the clock reaches the hour.
    ASSERT_EQ(history_count(group), 0u);
    const std::string nothing = folder.file("nothing.png");
    said.clear();
    command_plot(group, nothing.c_str(), hear);
    EXPECT_TRUE(said.empty());
    EXPECT_FALSE(fs::exists(nothing));
    EXPECT_NE(last_report(&group->errors).find("Nothing to plot yet"), std::string::npos);

    for (int i = 0; i < 120; i++)
        sim_cycle(group);
    const std::string png = folder.file("history.png");
    const std::string svg = folder.file("history.svg");
    const std::string pdf = folder.file("history.PDF");
    said.clear();
    for (const std::string &name : {png, svg, pdf})
        command_plot(group, name.c_str(), hear);
    ASSERT_EQ(said, (std::vector<std::string>{"Plot of 2 rows written to " + png, "Plot of 2 rows written to " + svg,
                                              "Plot of 2 rows written to " + pdf}));

    const tool_run png_check = run_tool("pngcheck '" + png + "'");
    EXPECT_EQ(png_check.status, 0) << png_check.out;
    EXPECT_NE(png_check.out.find("(1920x1200, 24-bit RGB"), std::string::npos) << png_check.out;
    const tool_run svg_check = run_tool("xmllint --noout '" + svg + "'");
    EXPECT_EQ(svg_check.status, 0) << svg_check.out;
    EXPECT_NE(contents_of(svg).find("<svg"), std::string::npos);
    // Each line of the panels is there in its own colour.
    EXPECT_NE(contents_of(svg).find("stroke:rgb(0%,61.960784%,45.098039%)"), std::string::npos);
    const tool_run info = run_tool("pdfinfo '" + pdf + "'");
    EXPECT_EQ(info.status, 0) << info.out;
    for (const char *line : {"Pages:           1", "Page size:       960 x 600 pts", "Creator:         Quillmoor"})
        EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;
    EXPECT_EQ(info.out.find("CreationDate"), std::string::npos) << "a date of the real clock";
    // The words, as a reader of the PDF finds them: title, run, panels, axes with their units.
    const tool_run text = run_tool("pdftotext '" + pdf + "' -");
    for (const char *words :
         {"Population history, seed 42", "Quillmoor " QUILLMOOR_VERSION_TEXT, "Day 30 to day 30", "2 rows",
          "population (beings)", "Births so far", "Deaths so far", "energy (units)", "time (day and hour)"})
        EXPECT_NE(text.out.find(words), std::string::npos) << words << "\n" << text.out;
    const tool_run fonts = run_tool("pdffonts '" + pdf + "'");
    EXPECT_NE(fonts.out.find("yes yes"), std::string::npos) << "a real font, embedded:\n" << fonts.out;
}

TEST(Plot, CommandRefusesWhatItCannotWrite)
{
    support::scratch_folder folder("plot");
    Simulation *group = support::new_world(42);
    for (int i = 0; i < 120; i++)
        sim_cycle(group);
    struct refusal_case {
        std::string name;
        const char *message;
    };
    const std::vector<refusal_case> cases = {
        {"", "A plot needs a file name"},
        {folder.file("history.gif"), "the name must end in .png, .svg or .pdf"},
        {folder.file("history"), "the name must end in .png, .svg or .pdf"},
        {folder.file("none/history.png"), "Cannot write"},
    };
    for (const refusal_case &c : cases) {
        said.clear();
        reports_clear(&group->errors);
        command_plot(group, c.name.c_str(), hear);
        EXPECT_TRUE(said.empty()) << c.name;
        EXPECT_NE(last_report(&group->errors).find(c.message), std::string::npos)
            << c.name << ": " << last_report(&group->errors);
    }
    EXPECT_TRUE(fs::is_empty(folder.path));
}

// A world file carries the seed its world grew from, so the title still
// names it; a population loaded from a packed file has none to name.
TEST(Plot, TheTitleNamesTheSeedAWorldCarries)
{
    tools_needed();
    support::scratch_folder folder("plot");
    Simulation *group = support::new_world(42);
    EXPECT_TRUE(plot_source_of(group).seed_known);
    EXPECT_EQ(plot_source_of(group).seed, 42u);
    for (int i = 0; i < 120; i++)
        sim_cycle(group);
    const std::string world_path = folder.file("w.qmw");
    ASSERT_EQ(world_save_file(group, world_path.c_str()), 0);
    Simulation *opened = support::new_world(7);
    EXPECT_EQ(plot_source_of(opened).seed, 7u);
    file_buffer *buffer = file_buffer_new();
    ASSERT_EQ(file_read(&opened->errors, buffer, world_path.c_str()), 0);
    ASSERT_EQ(world_load(opened, {buffer->data, buffer->location}), 0);
    file_buffer_free(buffer);
    EXPECT_TRUE(plot_source_of(opened).seed_known);
    EXPECT_EQ(plot_source_of(opened).seed, 42u);
    const std::string opened_pdf = folder.file("opened.pdf");
    command_plot(opened, opened_pdf.c_str(), hear);
    EXPECT_NE(run_tool("pdftotext '" + opened_pdf + "' -").out.find("seed 42"), std::string::npos);

    const std::string packed = folder.file("two.txt");
    support::write_text(packed, "simul{signa=20813;verio=701;};landd{dated=12;timed=300;landg=4660,22136;};"
                                "being{locat=1000,2000;energ=2000;datob=3;rando=17,29;genet=1,2,3,4,5,6,7,8;};");
    Simulation *loaded = support::new_world(7);
    ASSERT_EQ(command_open(loaded, packed.c_str(), hear), 0) << last_report(&loaded->errors);
    for (int i = 0; i < 120; i++)
        sim_cycle(loaded);
    EXPECT_FALSE(plot_source_of(loaded).seed_known);
    const std::string loaded_pdf = folder.file("loaded.pdf");
    command_plot(loaded, loaded_pdf.c_str(), hear);
    EXPECT_NE(run_tool("pdftotext '" + loaded_pdf + "' -").out.find("seed not known"), std::string::npos);
}

TEST(SharedWorld, SaveWorldAndSaveHistory)
{
    support::scratch_folder folder("plot");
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
