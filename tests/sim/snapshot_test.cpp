// The snapshot command: pictures of the views, read back by an independent PNG reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "gui/context.h"
#include "gui/palette.h"
#include "sim/console.h"
#include "sim/snapshot.h"
#include "support/files.h"
#include "support/world.h"
#include "toolkit/error.h"
#include "universe/command_info.h"
#include "universe/sim.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace snapshot_test {

namespace {

const std::string program = std::string(QUILLMOOR_BINARY_DIR) + "/quillmoor-console";
const std::string reader = std::string(QUILLMOOR_SOURCE_DIR) + "/tests/sim/png_read.py";

// A day in the normal build, as a user would; an hour where the sanitizers make a day slow.
#ifdef QUILLMOOR_SANITIZED
constexpr const char *RUN = "1 hour";
#else
constexpr const char *RUN = "1 day";
#endif

using support::contents_of;

// std::system returns a wait status, not the exit code. A command ended by a signal gives -1,
// which cannot be mistaken for an exit code, as those run from 0 to 255.
int run(const std::string &command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Shared by the tests here, so it is cleared before a command whose lines are counted.
std::vector<std::string> lines;

void capture(const char *text)
{
    lines.push_back(text);
}

// The views of group as a drawing context of the test's own draws them,
// side by side as the picture of "all" holds them.
std::vector<uint8_t> views_side_by_side(Simulation *group)
{
    gui_context *ui = gui_context_create(group);
    EXPECT_NE(ui, nullptr);
    if (ui == nullptr)
        return {};
    gui_context_draw(ui, DRAW_ALL);
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < 512; y++)
        for (const int32_t kind : {DRAW_KIND_MAP, DRAW_KIND_TERRAIN, DRAW_KIND_CONTROL}) {
            int32_t width = 0;
            int32_t height = 0;
            const uint8_t *row = gui_context_pixels(ui, kind, &width, &height) + y * width;
            out.insert(out.end(), row, row + width);
        }
    gui_context_destroy(ui);
    return out;
}

} // namespace

// The picture from the console program is an 8-bit palette PNG of the three views side by side.
TEST(Snapshot, ConsoleProgramWritesAPalettePng)
{
    if (run("python3 -c 'import zlib, struct' > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not available";
    support::scratch_folder scratch("snapshot_program");
    const std::string picture = (scratch.path / "world.png").string();
    ASSERT_EQ(run("cd '" + scratch.path.string() + "' && " + program + " --seed 42 -e 'run " + RUN +
                  "' -e 'snapshot all world.png' > out.txt 2> err.txt"),
              0);
    EXPECT_NE(contents_of(scratch.path / "out.txt").find("Snapshot of all written to world.png"), std::string::npos);
    ASSERT_EQ(run("python3 " + reader + " " + picture + " " + (scratch.path / "pixels.raw").string() + " > " +
                  (scratch.path / "shape.txt").string()),
              0);
    EXPECT_EQ(contents_of(scratch.path / "shape.txt"), "1536 512 8 3 256\n");
    EXPECT_EQ(std::filesystem::file_size(scratch.path / "pixels.raw"), 1536u * 512u);
    if (run("command -v pngcheck > /dev/null 2>&1") == 0) {
        EXPECT_EQ(run("pngcheck -q " + picture + " > /dev/null"), 0);
    }
}

// Read back by the same reader, the picture holds exactly the pixels a
// drawing of the world gives, and the palette.
TEST(Snapshot, PicturePixelsAreTheDrawingsBuffers)
{
    if (run("python3 -c 'import zlib, struct' > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not available";
    support::scratch_folder scratch("snapshot_pixels");
    Simulation *group = support::new_world(42);
    console_mode_set(group, true);
    command_run(group, "1 hour", capture);
    const std::string picture = (scratch.path / "here.png").string();
    command_snapshot(group, ("all " + picture).c_str(), capture);
    const std::string decoded = (scratch.path / "pixels.raw").string();
    ASSERT_EQ(run("python3 " + reader + " " + picture + " " + decoded + " > /dev/null"), 0);
    const std::string pixels = contents_of(decoded);
    const std::vector<uint8_t> drawn = views_side_by_side(group);
    ASSERT_EQ(pixels.size(), drawn.size());
    EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), reinterpret_cast<const uint8_t *>(pixels.data())));
    const std::string png = contents_of(picture);
    uint8_t palette[DRAW_PALETTE_VALUES];
    draw_palette_bytes(palette);
    const size_t plte = png.find("PLTE");
    ASSERT_NE(plte, std::string::npos);
    EXPECT_EQ(png.compare(plte + 4, DRAW_PALETTE_VALUES,
                          std::string(reinterpret_cast<const char *>(palette), DRAW_PALETTE_VALUES)),
              0);
}

TEST(Snapshot, EachViewAloneAndItsMistakes)
{
    Simulation *group = support::new_world(7);
    error_log *log = &group->errors;
    console_mode_set(group, false);
    error_report(log, nullptr, "tests/sim", __LINE__);
    struct row {
        const char *views;
        int32_t flags;
        int32_t width;
    };
    const row cases[] = {{"map", SNAPSHOT_MAP, 512},
                         {"terrain", SNAPSHOT_TERRAIN, 512},
                         {"control", SNAPSHOT_CONTROL, 512},
                         {"all", SNAPSHOT_ALL, 1536}};
    for (const row &r : cases) {
        std::vector<uint8_t> pixels;
        int32_t width = 0;
        int32_t height = 0;
        ASSERT_EQ(snapshot_pixels(group, r.flags, &pixels, &width, &height), 0) << r.views;
        EXPECT_EQ(width, r.width) << r.views;
        EXPECT_EQ(height, 512) << r.views;
        EXPECT_EQ(pixels.size(), static_cast<size_t>(width * height)) << r.views;
    }
    // The control picture shows the watched being's description, its name first.
    EXPECT_NE(group->watch_text[0], 0);
    EXPECT_EQ(group->watch_text_busy, 0);
    std::vector<uint8_t> none;
    int32_t width = 0;
    int32_t height = 0;
    EXPECT_EQ(snapshot_pixels(group, 0, &none, &width, &height), -1);

    support::scratch_folder scratch("snapshot_wrong");
    const std::string file = (scratch.path / "x.png").string();
    for (const std::string &argument :
         {std::string(""), std::string("map"), std::string("maps ") + file, std::string("side ") + file}) {
        lines.clear();
        error_report(log, nullptr, "tests/sim", __LINE__);
        command_snapshot(group, argument.empty() ? nullptr : argument.c_str(), capture);
        EXPECT_TRUE(lines.empty()) << argument;
        EXPECT_EQ(error_log_count(log), 1) << argument;
        EXPECT_FALSE(std::filesystem::exists(file)) << argument;
    }
    lines.clear();
    command_snapshot(group, ("Terrain " + file).c_str(), capture);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(file));
    // A folder that does not exist is refused by the writer, and nothing is claimed.
    lines.clear();
    error_report(log, nullptr, "tests/sim", __LINE__);
    command_snapshot(group, ("map " + (scratch.path / "none" / "x.png").string()).c_str(), capture);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(error_log_count(log), 1);
}

// A snapshot follows from the world alone: each command draws through a
// context of its own and takes its marks out of the fine heights again, so
// the same world gives the same picture however many were taken before, and
// the next drawing starts from the fine heights the last one found.
TEST(Snapshot, TheSameWorldGivesTheSamePictureEveryTime)
{
    support::scratch_folder scratch("snapshot_again");
    Simulation *group = support::new_world(42);
    console_mode_set(group, true);
    command_run(group, "2 hours", capture);
    const land_record &land = group->land;
    std::vector<std::string> pictures;
    std::vector<uint8_t> fine_after_first;
    for (int32_t i = 0; i < 3; i++) {
        const std::string file = (scratch.path / ("again" + std::to_string(i) + ".png")).string();
        command_snapshot(group, ("all " + file).c_str(), capture);
        pictures.push_back(contents_of(file));
        ASSERT_FALSE(pictures.back().empty());
        if (i == 0)
            fine_after_first.assign(land.fine_heights.begin(), land.fine_heights.end());
        else
            EXPECT_TRUE(std::equal(fine_after_first.begin(), fine_after_first.end(), land.fine_heights.begin())) << i;
    }
    EXPECT_EQ(pictures[1], pictures[0]);
    EXPECT_EQ(pictures[2], pictures[0]);
    // Only the shore colours of the tide are left behind: every fine cell
    // shows its height but on the shore.
    int32_t marked = 0;
    for (int32_t i = 0; i < LAND_FINE_CELLS; i++)
        marked += !land_shore(&land, i % LAND_FINE_MAP, i / LAND_FINE_MAP) &&
                  land.fine_heights[static_cast<size_t>(i) * 2 + 1] != land.fine_heights[static_cast<size_t>(i) * 2];
    EXPECT_EQ(marked, 0);
}

} // namespace snapshot_test
