// The animate command: a view drawn whenever the clock reaches a whole
// multiple of a time, gathered into an animated GIF that standard tools read,
// written whole when the animation ends, and never a change to the world.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "sim/animate.h"
#include "sim/console.h"
#include "support/files.h"
#include "support/reports.h"
#include "support/world.h"
#include "toolkit/error.h"
#include "toolkit/file.h"
#include "universe/command_info.h"
#include "universe/history.h"
#include "universe/sim.h"
#include "universe/world.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace animate_test {

namespace {

namespace fs = std::filesystem;

const std::string program = std::string(QUILLMOOR_BINARY_DIR) + "/quillmoor-console";

std::string contents_of(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct folder {
    fs::path path;
    explicit folder(const std::string &name) : path(fs::temp_directory_path() / (name + "_" + std::to_string(getpid())))
    {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~folder() { fs::remove_all(path); }
    std::string file(const std::string &name) const { return (path / name).string(); }
};

// Runs a shell line in where; its exit status, standard output in *out.
int run_in(const fs::path &where, const std::string &command, std::string *out = nullptr)
{
    const std::string line = "cd '" + where.string() + "' && " + command + " > out.txt 2> err.txt";
    const int status = std::system(line.c_str());
    if (out != nullptr)
        *out = contents_of(where / "out.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ImageMagick's identify, one line a frame.
std::vector<std::string> identify(const fs::path &where, const std::string &file)
{
    std::string out;
    EXPECT_EQ(run_in(where, "identify '" + file + "'", &out), 0) << contents_of(where / "err.txt");
    std::vector<std::string> frames;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        frames.push_back(line);
    return frames;
}

std::vector<std::string> said;

void hear(const char *text)
{
    said.emplace_back(text);
}

std::vector<uint8_t> world_file(Simulation *group)
{
    return support::taken_bytes(world_save_contents(group));
}

std::set<std::string> entries(const fs::path &where)
{
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(where))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace

// The issue's own example: an hourly map for a day is 24 frames of 512 x 512,
// written when the batch ends.
TEST(AnimateProgram, AnHourlyMapOfADayIsTwentyFourFrames)
{
    folder scratch("animate_day");
#ifdef QUILLMOOR_SANITIZED
    const std::string span = "3 hours";
    const size_t frames = 3;
#else
    const std::string span = "1 day";
    const size_t frames = 24;
#endif
    std::string out;
    ASSERT_EQ(
        run_in(scratch.path, program + " --seed 42 -e 'animate map a.gif every 1 hour' -e 'run " + span + "'", &out), 0)
        << out;
    EXPECT_NE(out.find("Animating map into a.gif every 1 hours\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Animation of " + std::to_string(frames) + " frames written to a.gif\n"), std::string::npos)
        << out;
    const std::vector<std::string> lines = identify(scratch.path, "a.gif");
    ASSERT_EQ(lines.size(), frames);
    for (size_t i = 0; i < lines.size(); i++)
        EXPECT_EQ(lines[i].rfind("a.gif[" + std::to_string(i) + "] GIF 512x512 512x512+0+0 8-bit", 0), 0u) << lines[i];
    // Nothing but the picture and the shell's own files: no temporary left.
    EXPECT_EQ(entries(scratch.path), (std::set<std::string>{"a.gif", "out.txt", "err.txt"}));
}

// A batch job ended by Ctrl-C or by a job runner's SIGTERM stops its run,
// writes its animation whole and runs nothing after; its status names the signal.
TEST(AnimateProgram, ASignalEndsABatchWithItsAnimationWritten)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        folder scratch("animate_signal");
        const pid_t child = fork();
        if (child == 0) {
            if (chdir(scratch.path.c_str()) != 0 || freopen("out.txt", "w", stdout) == nullptr)
                _exit(125);
            execl(program.c_str(), program.c_str(), "--seed", "42", "-e", "animate map c.gif every 1 min", "-e",
                  "run forever", "-e", "sim", static_cast<char *>(nullptr));
            _exit(126);
        }
        // Frames come every minute once the run has begun.
        for (int i = 0; i < 600 && contents_of(scratch.path / "out.txt").find("Running forever") == std::string::npos;
             i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(kill(child, signal), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        const std::string out = contents_of(scratch.path / "out.txt");
        EXPECT_EQ(out.find("Map dimension"), std::string::npos) << "the command after the run ran";
        const size_t at = out.find("Animation of ");
        ASSERT_NE(at, std::string::npos) << out;
        const unsigned frames = static_cast<unsigned>(std::stoul(out.substr(at + 13)));
        EXPECT_GT(frames, 0u);
        EXPECT_EQ(identify(scratch.path, "c.gif").size(), frames);
    }
}

// A file that cannot be written at the end (here a limit on file sizes) is
// reported with its cause, the frames are said to be lost, the old file stays
// as it was, and nothing new is left beside it.
TEST(AnimateProgram, AFailedWriteLeavesNoHalfFile)
{
    folder scratch("animate_failed");
    std::ofstream(scratch.path / "a.gif") << "the old picture";
    std::string out;
    const int status = run_in(scratch.path,
                              "sh -c \"trap '' XFSZ; ulimit -f 16; exec " + program +
                                  " --seed 42 -e 'animate all a.gif every 1 hour' -e 'run 2 hours'\"",
                              &out);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("Cannot write a.gif: file too large\n"), std::string::npos) << out;
    EXPECT_NE(out.find("The animation's frames are lost: a.gif was not written\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Animation of"), std::string::npos) << out;
    EXPECT_EQ(contents_of(scratch.path / "a.gif"), "the old picture");
    EXPECT_EQ(entries(scratch.path), (std::set<std::string>{"a.gif", "out.txt", "err.txt"}));
}

// What the command says, what it refuses at once (before a run gathers
// frames for nothing), and one animation at a time.
TEST(Animate, SaysWhatItDoesAndRefusesWhatCouldNeverBeWritten)
{
    folder scratch("animate_words");
    Simulation *group = support::new_world(42);
    fs::create_directory(scratch.path / "folder.gif");
    struct refusal {
        std::string argument;
        std::string report;
    };
    const std::string usage = "Animate needs a view, a GIF file and a time: animate map|terrain|control|all FILE.gif "
                              "every TIME, or animate off";
    const std::vector<refusal> refusals = {
        {"sky a.gif every 1 hour", usage},
        {"map", usage},
        {"map a.gif", usage},
        {"map a.gif every", usage},
        {"map every 1 hour", usage},
        {"map a.gif every 0 hours", "An animation needs a time above 0 between its frames"},
        {"map a.gif every 1.5 hours", "Time must be a whole number, examples: run 90 mins, run 36 hours"},
        {"map a.png every 1 hour", "An animation is a GIF file: its name ends in .gif"},
        {"map " + scratch.file("none/a.gif") + " every 1 hour",
         "Cannot animate into " + scratch.file("none/a.gif") + ": its folder does not exist"},
        {"map " + scratch.file("folder.gif") + " every 1 hour",
         "Cannot animate into " + scratch.file("folder.gif") + ": it is a folder"},
    };
    for (const refusal &r : refusals) {
        reports_clear(&group->errors);
        said.clear();
        EXPECT_EQ(console_execute(group, ("animate " + r.argument).c_str(), hear), 0);
        EXPECT_EQ(report_messages(&group->errors), std::vector<std::string>{r.report}) << r.argument;
        EXPECT_TRUE(said.empty()) << r.argument;
        EXPECT_EQ(group->attachment.cycle, nullptr) << r.argument;
    }

    const std::string first = scratch.file("first.gif");
    const std::string second = scratch.file("frames every day.gif");
    reports_clear(&group->errors);
    said.clear();
    for (const std::string &line : {std::string("animate"), "animate map " + first + " every 1 hour",
                                    std::string("animate"), "animate TERRAIN " + second + " every 30 m"})
        console_execute(group, line.c_str(), hear);
    command_run(group, "1 hour", nullptr);
    for (const char *line : {"animate", "animate off", "animate off"})
        console_execute(group, line, hear);
    EXPECT_TRUE(report_messages(&group->errors).empty());
    EXPECT_EQ(said, (std::vector<std::string>{
                        "Not animating",
                        "Animating map into " + first + " every 1 hours",
                        "Animating into " + first + " every 1 hours: 0 frames so far",
                        // A new animation ends the one before; a file name may hold the word every.
                        "Animation into " + first + " ended with no frames: nothing written",
                        "Animating TERRAIN into " + second + " every 30 mins",
                        "Animating into " + second + " every 30 mins: 2 frames so far",
                        "Animation of 2 frames written to " + second,
                        "Not animating",
                    }));
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(identify(scratch.path, second).size(), 2u);
}

// Drawing frames leaves the world's future exactly as it was: the same world
// file and history as a world that was never drawn; the same commands give
// the same GIF byte for byte, on one thread or four; and the last frame, as a
// viewer shows it, is the snapshot of that moment.
TEST(Animate, FramesLeaveTheWorldAsItWasAndRepeat)
{
    folder scratch("animate_same");
#ifdef QUILLMOOR_SANITIZED
    const char *span = "59 mins"; // to 06:00, a frame at 05:20, 05:40 and 06:00
#else
    const char *span = "179 mins"; // to 08:00, nine frames
#endif
    std::vector<std::vector<uint8_t>> worlds;
    std::vector<std::string> histories;
    std::vector<std::string> pictures;
    for (int i = 0; i < 3; i++) {
        Simulation *group = support::new_world(42);
        // The third on four threads: the same world and the same picture on any count.
        if (i == 2) {
            ASSERT_EQ(sim_threads_set(group, 4), 0);
        }
        console_mode_set(group, true);
        const std::string gif = scratch.file("run" + std::to_string(i) + ".gif");
        if (i > 0)
            console_execute(group, ("animate all " + gif + " every 20 mins").c_str(), nullptr);
        command_run(group, span, nullptr);
        if (i == 1)
            console_execute(group, ("snapshot all " + scratch.file("now.png")).c_str(), nullptr);
        ASSERT_EQ(animate_finish(group, nullptr), 0);
        worlds.push_back(world_file(group));
        file_buffer *csv = history_csv(group);
        ASSERT_NE(csv, nullptr);
        histories.emplace_back(reinterpret_cast<const char *>(csv->data), csv->location);
        file_buffer_free(csv);
        if (i > 0)
            pictures.push_back(contents_of(gif));
        EXPECT_EQ(error_report_total(&group->errors), 0u);
    }
    EXPECT_TRUE(worlds[1] == worlds[0]) << "drawing changed the world";
    EXPECT_TRUE(worlds[2] == worlds[0]);
    EXPECT_EQ(histories[1], histories[0]);
    ASSERT_FALSE(pictures[0].empty());
    EXPECT_TRUE(pictures[1] == pictures[0]) << "the same commands gave another GIF";

    ASSERT_EQ(run_in(scratch.path, "convert run1.gif -coalesce +adjoin frame%02d.ppm && convert now.png now.ppm"), 0)
        << contents_of(scratch.path / "err.txt");
    std::string last;
    for (int i = 0; fs::exists(scratch.path / ("frame" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".ppm"));
         i++)
        last = "frame" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".ppm";
    ASSERT_FALSE(last.empty());
    EXPECT_TRUE(contents_of(scratch.path / last) == contents_of(scratch.path / "now.ppm"))
        << last << " is not the snapshot of its moment";
}

// A world that goes while it is animated writes its animation first.
TEST(Animate, AWorldThatGoesWritesItsAnimation)
{
    folder scratch("animate_end");
    Simulation *group = sim_create();
    ASSERT_NE(group, nullptr);
    sim_init(group, MODE_START, 7);
    sim_cycle(group);
    const std::string gif = scratch.file("w.gif");
    console_execute(group, ("animate control " + gif + " every 10 mins").c_str(), nullptr);
    for (int i = 0; i < 30; i++)
        sim_cycle(group);
    sim_destroy(group);
    const std::vector<std::string> frames = identify(scratch.path, gif);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_NE(frames[0].find(" GIF 512x512 "), std::string::npos) << frames[0];
}

} // namespace animate_test
