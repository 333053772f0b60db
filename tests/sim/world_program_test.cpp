// A world stopped and resumed in a new process goes on exactly as the one
// that never stopped: the same saved JSON, the same birth and death lines and
// the same watch output, with and without a script, from two seeds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include <csignal>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "land/time.h"
#include "support/files.h"
#include "support/world.h"
#include "toolkit/file.h"
#include "universe/sim.h"
#include "universe/world.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace world_program_test {

namespace {

namespace fs = std::filesystem;

const std::string program = std::string(QUILLMOOR_BINARY_DIR) + "/quillmoor-console";

// The two plain worlds run a day each half, as a user would; the scripted one
// and the sanitizer build show the same on an hour or a few.
#ifdef QUILLMOOR_SANITIZED
const std::string DAY = "1 hours";
const std::string INTERVAL = "30 mins";
const std::string HOURS = "1 hours";
#else
const std::string DAY = "1 day";
const std::string INTERVAL = "6 hours";
const std::string HOURS = "3 hours";
#endif

// Steers every awake being and now and then takes one's life, so the halves
// hold death lines too.
constexpr const char *SCRIPT = "function(being){ turn = random; if (turn < 16384) { facing = facing + 9; } "
                               "speed = 12; if (turn < 60) { energy_delta = 0 - 4000; } }\n";

using support::contents_of;
using support::occurrences;
using support::write_text;

// Runs the console in where with commands on its input, on threads threads; its output.
std::string console(const fs::path &where, uint32_t seed, const std::string &commands, uint32_t threads = 1)
{
    write_text(where / "commands.txt", commands);
    const std::string line = "cd '" + where.string() + "' && '" + program + "' --seed " + std::to_string(seed) +
                             " --threads " + std::to_string(threads) + " < commands.txt > out.txt 2> err.txt";
    const int status = std::system(line.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << contents_of(where / "err.txt");
    return contents_of(where / "out.txt");
}

// text from its run-th "Running for" (counting from 0) to the end; "" when it has fewer.
std::string from_run(const std::string &text, int run)
{
    size_t at = text.find("Running for");
    for (int i = 0; i < run && at != std::string::npos; i++)
        at = text.find("Running for", at + 1);
    return at == std::string::npos ? "" : text.substr(at);
}

struct scenario {
    const char *name;
    uint32_t seed;
    bool script; // loaded after three hours of the beings' own life, when some mothers are pregnant
};

class WorldProgram : public ::testing::TestWithParam<scenario> {};

} // namespace

TEST_P(WorldProgram, ResumedInANewProcessAsIfNeverStopped)
{
    const scenario &s = GetParam();
    support::scratch_folder whole("world_whole");
    support::scratch_folder resumed("world_resumed");
    const std::string watching = "interval " + (s.script ? std::string("20 mins") : INTERVAL) + "\nwatch graph\n";
    const std::string ending = "stats\nepisodic\nbraincode\nprobes\nsave end.json\n";
    std::string start;
    if (s.script) {
        write_text(whole.path / "s.qs", SCRIPT);
        start = "run " + HOURS + "\nscript s.qs\n";
    }
    const std::string span = s.script ? HOURS : DAY;
    // One process runs both halves, writing the world file between them.
    const std::string both = console(
        whole.path, s.seed, start + watching + "run " + span + "\ncheckpoint w.qmw\nrun " + span + "\n" + ending, 3);
    ASSERT_NE(both.find("World file w.qmw saved"), std::string::npos) << both.substr(0, 2000);
    fs::copy_file(whole.path / "w.qmw", resumed.path / "w.qmw");
    // A new process, with another seed and another thread count, opens it and runs the second half.
    const std::string second = console(resumed.path, 99, "open w.qmw\n" + watching + "run " + span + "\n" + ending);
    ASSERT_NE(second.find("Simulation file w.qmw open"), std::string::npos) << second.substr(0, 2000);

    const std::string expected = from_run(both, s.script ? 2 : 1);
    ASSERT_FALSE(expected.empty());
    // Birth and death lines, the watch output and the closing views, in order.
    EXPECT_EQ(from_run(second, 0), expected);
    EXPECT_EQ(contents_of(resumed.path / "end.json"), contents_of(whole.path / "end.json"));
    EXPECT_FALSE(contents_of(whole.path / "end.json").empty());
    // The watch output did show something worth comparing.
    EXPECT_GE(occurrences(expected, "Social graph"), 3u);
    EXPECT_NE(expected.find("Friends:"), std::string::npos);
    if (s.script) {
        EXPECT_NE(expected.find("*** Dead: "), std::string::npos);
    }

    // Some mother was pregnant when the world was written.
    Simulation *group = support::idle_world();
    file_buffer *buffer = file_buffer_new();
    ASSERT_EQ(file_read(sim_errors(group), buffer, (whole.path / "w.qmw").c_str()), 0);
    ASSERT_EQ(world_load(group, {buffer->data, buffer->location}), 0);
    file_buffer_free(buffer);
    uint32_t pregnant = 0;
    for (uint32_t i = 0; i < group->being_count; i++)
        pregnant += group->beings[i].changes.date_of_conception != 0;
    EXPECT_GT(pregnant, 0u);
    EXPECT_EQ(group->interpreter != nullptr, s.script);
}

INSTANTIATE_TEST_SUITE_P(Worlds, WorldProgram,
                         ::testing::Values(scenario{"seed42", 42, false}, scenario{"seed7", 7, false},
                                           scenario{"seed42_script", 42, true}),
                         [](const ::testing::TestParamInfo<scenario> &param) { return std::string(param.param.name); });

namespace {

// A world about to see births and deaths: mothers two days on, a few beings
// nearly spent, the clock on a whole hour so that the run ends on a row.
void world_of_events(const fs::path &path)
{
    Simulation *group = support::new_world(42);
    for (int i = 0; i < 59; i++)
        sim_cycle(group);
    ASSERT_EQ(land_time(&group->land) % 60, 0);
    uint32_t mothers = 0;
    for (uint32_t i = 0; i < group->being_count; i++) {
        being &b = group->beings[i];
        if (b.changes.date_of_conception != 0) {
            b.changes.date_of_conception = land_date(&group->land) - 2;
            mothers++;
        }
        if (i % 16 == 5)
            b.delta.stored_energy = 2;
    }
    ASSERT_GT(mothers, 0u);
    ASSERT_EQ(world_save_file(group, path.c_str()), 0);
}

} // namespace

TEST(RecordProgram, TheHistoryAddsUpAndRepeats)
{
    support::scratch_folder first("record_a");
    support::scratch_folder second("record_b");
    world_of_events(first.path / "w.qmw");
    fs::copy_file(first.path / "w.qmw", second.path / "w.qmw");
#ifdef QUILLMOOR_SANITIZED
    const uint32_t hours = 1;
#else
    const uint32_t hours = 6;
#endif
    const std::string commands = "open w.qmw\nrecord h.csv\nrun " + std::to_string(hours) + " hours\nsim\n";
    const std::string out = console(first.path, 1, commands);
    EXPECT_EQ(console(second.path, 1, commands), out);
    const std::string csv = contents_of(first.path / "h.csv");
    EXPECT_EQ(contents_of(second.path / "h.csv"), csv);

    // An independent reader: Python's csv module.
    write_text(first.path / "read.py",
               "import csv\n"
               "rows = list(csv.DictReader(open('h.csv', newline='')))\n"
               "print(len(rows), rows[-1]['population'], sum(int(r['births']) for r in rows),\n"
               "      sum(int(r['deaths']) for r in rows), rows[-1]['date'], rows[-1]['time'])\n");
    const std::string line = "cd '" + first.path.string() + "' && python3 read.py > read.txt";
    ASSERT_EQ(std::system(line.c_str()), 0);
    std::istringstream read(contents_of(first.path / "read.txt"));
    size_t rows = 0;
    uint32_t population = 0;
    size_t births = 0;
    size_t deaths = 0;
    std::string date;
    std::string time;
    read >> rows >> population >> births >> deaths >> date >> time;
    // The row of the hour it was written at, and one an hour after it.
    EXPECT_EQ(rows, 1u + hours);
    char last[8];
    std::snprintf(last, sizeof last, "%02u:00", 6 + hours);
    EXPECT_EQ(time, last);
    EXPECT_NE(out.find("Population: " + std::to_string(population) + "\r\n"), std::string::npos) << population;
    EXPECT_EQ(births, occurrences(out, "*** Born: "));
    EXPECT_EQ(deaths, occurrences(out, "*** Dead: "));
    EXPECT_GT(births, 0u);
    EXPECT_GT(deaths, 0u);
}

// A recorded run killed outright, then resumed from its autosave by a new
// process: the file keeps the rows both runs share and, once recording
// resumes, holds exactly what history writes; no temporary is left behind.
TEST(RecordProgram, AKilledRunResumesItsRecording)
{
    support::scratch_folder f("record_killed");
    const fs::path csv = f.path / "h.csv";
    const std::string start = "cd '" + f.path.string() + "' && exec '" + program +
                              "' --seed 42 --threads 2 -e 'interval 1 mins' -e 'autosave 1 hours w.qmw' "
                              "-e 'record h.csv' -e 'run 30 days' > first.txt 2>&1";
    const pid_t first = fork();
    if (first == 0) {
        execl("/bin/sh", "sh", "-c", start.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    // Well past the first autosave, at 06:00 (a row a minute from 05:00).
    const auto rows = [&] { return occurrences(contents_of(csv), "\n"); };
    for (int wait = 0; wait < 12000 && !(fs::exists(f.path / "w.qmw") && rows() > 150); wait++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(first, SIGKILL);
    int status = 0;
    waitpid(first, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << contents_of(f.path / "first.txt");
    const std::string killed = contents_of(csv);
    ASSERT_GT(occurrences(killed, "\n"), 150u);

    console(f.path, 1,
            "open w.qmw\ninterval 1 mins\nrecord h.csv\nhistory resumed.csv\nrun 2 hours\nhistory after.csv\n"
            "checkpoint w.qmw\n");
    const std::string resumed = contents_of(f.path / "resumed.csv");
    ASSERT_GT(occurrences(resumed, "\n"), 60u);
    // The world file's rows were all in the killed file already.
    EXPECT_EQ(killed.substr(0, resumed.size()), resumed);
    EXPECT_EQ(contents_of(csv), contents_of(f.path / "after.csv"));
    EXPECT_EQ(occurrences(contents_of(csv), "\n"), occurrences(resumed, "\n") + 120);
    for (const auto &entry : fs::directory_iterator(f.path))
        EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();
}

} // namespace world_program_test
