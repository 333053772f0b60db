// The console's world and history commands: checkpoint and open, autosave
// during a run, the history recorded as CSV.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "console_world.h"
#include "land/time.h"
#include "support/files.h"
#include "support/world.h"
#include "toolkit/error.h"
#include "toolkit/file.h"
#include "toolkit/write.h"
#include "universe/command.h"
#include "universe/command_info.h"
#include "universe/command_world.h"
#include "universe/history.h"
#include "universe/sim.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace command_world_test {

using namespace console_world;

namespace {

namespace fs = std::filesystem;

using support::contents_of;

ino_t inode_of(const std::string &path)
{
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_ino;
}

// A final newline adds no empty line at the end, so the size of the result is the number of CSV
// rows with the heading.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The history as CSV text, as history FILE writes it.
std::string history_now_text(const Simulation *group)
{
    file_buffer *buffer = history_csv(group);
    std::string text(reinterpret_cast<const char *>(buffer->data), buffer->location);
    file_buffer_free(buffer);
    return text;
}

class CommandWorld : public ::testing::Test {
  protected:
    void SetUp() override
    {
        group = world(42);
        fresh(group);
    }
    void TearDown() override { command_record(group, "off", nullptr); }
    Simulation *group = nullptr;
    support::scratch_folder folder{"command_world"};
};

} // namespace

TEST_F(CommandWorld, CheckpointThenOpenBringsTheWorldBack)
{
    const std::string path = folder.file("w.qmw");
    for (int i = 0; i < 30; i++)
        sim_cycle(group);
    const uint32_t time = land_time(&group->land);
    const std::string name = name_of(group->selected);
    ASSERT_EQ(command_checkpoint(group, path.c_str(), capture), 0);
    EXPECT_EQ(all_written(), "World file " + path + " saved");
    EXPECT_STREQ(command_state_get(group)->current_file_name, path.c_str());

    group = world(7);
    written().clear();
    ASSERT_EQ(command_open(group, path.c_str(), capture), 0);
    EXPECT_EQ(all_written(), "Simulation stopped"
                             "Simulation file " +
                                 path + " open\n");
    EXPECT_TRUE(report_messages(&group->errors).empty());
    EXPECT_EQ(land_time(&group->land), time);
    EXPECT_EQ(name_of(group->selected), name);
    // It runs on from there, with no initialisation step.
    EXPECT_EQ(sim_pending_mode(group), MODE_RUNNING);
}

TEST_F(CommandWorld, OpenGoesOnWithTheIntervalWatchAndEventsOfTheCheckpoint)
{
    const std::string path = folder.file("w.qmw");
    command_interval(group, "1 day", nullptr);
    command_watch(group, "graph", nullptr);
    command_event(group, "social", [](const char *) {});
    ASSERT_EQ(command_checkpoint(group, path.c_str(), nullptr), 0);
    command_interval(group, "1 hour", nullptr);
    command_watch(group, "off", nullptr);
    command_event(group, "off", nullptr);

    ASSERT_EQ(command_open(group, path.c_str(), capture), 0);
    written().clear();
    command_interval(group, nullptr, capture);
    EXPECT_EQ(all_written(), "Current time interval is 1 day(s)");
    EXPECT_EQ(history_interval(group), TIME_DAY_MINUTES);
    EXPECT_EQ(command_info_get(group)->watch_kind, WATCH_GRAPH);
    // The event lines go to the output of the open that brought them back.
    EXPECT_EQ(group->event_printer, &capture);
    EXPECT_NE(group->events.write, nullptr);
    EXPECT_TRUE(group->events.social_only);
}

TEST_F(CommandWorld, WhatCheckpointAndOpenRefuse)
{
    const std::string summary = folder.file("summary.json");
    ASSERT_EQ(command_save(group, summary.c_str(), nullptr), 0);
    const uint32_t count = group->being_count;
    const uint32_t date = land_date(&group->land);
    const uint16_t time = land_time(&group->land);
    const being *selected = group->selected;
    struct refusal {
        command_operation operation;
        std::string argument;
        std::string report;
    };
    const std::vector<refusal> refusals = {
        {command_checkpoint, "", "A world file needs a name: checkpoint FILE"},
        {command_checkpoint, folder.file("no/such/folder/w.qmw"),
         "Cannot write " + folder.file("no/such/folder/w.qmw") + ": no such folder"},
        {command_open, summary,
         "This is a JSON summary written by save, which cannot be read back: write a world file with checkpoint to "
         "resume a world"},
    };
    for (const refusal &r : refusals) {
        fresh(group);
        r.operation(group, r.argument.empty() ? nullptr : r.argument.c_str(), capture);
        ASSERT_FALSE(report_messages(&group->errors).empty()) << r.argument;
        EXPECT_EQ(report_messages(&group->errors).front(), r.report) << r.argument;
        EXPECT_EQ(group->being_count, count);
        EXPECT_EQ(land_date(&group->land), date);
        EXPECT_EQ(land_time(&group->land), time);
        EXPECT_EQ(group->selected, selected);
    }
    EXPECT_FALSE(fs::exists(folder.file("no")));
}

TEST_F(CommandWorld, AutosaveWritesOnTheIntervalOfTheClock)
{
    const std::string path = folder.file("auto.qmw");
    struct setting {
        const char *argument;
        const char *said;
    };
    // What it accepts, what it refuses, and what it shows.
    const std::vector<setting> settings = {
        {nullptr, "Autosave is off"},   {"2 hours", ""}, {"days auto.qmw", ""}, {"0 days auto.qmw", ""},
        {"off", "Autosave turned off"},
    };
    for (const setting &s : settings) {
        fresh(group);
        command_autosave(group, s.argument, capture);
        EXPECT_EQ(all_written(), s.said) << (s.argument ? s.argument : "none");
        if (s.said[0] == 0) {
            ASSERT_EQ(report_messages(&group->errors).size(), 1u) << s.argument;
            EXPECT_EQ(report_messages(&group->errors)[0],
                      "Autosave needs a time and a file: autosave 2 days world.qmw, or autosave off");
        }
    }
    fresh(group);
    const std::string argument = "10 mins " + path;
    command_autosave(group, argument.c_str(), capture);
    EXPECT_EQ(all_written(), "Autosaving to " + path + " every 10 mins");
    written().clear();
    command_autosave(group, nullptr, capture);
    EXPECT_EQ(all_written(), "Autosaving to " + path + " every 10 mins");

    // Nothing until the clock reaches a whole ten minutes; then the world as it is then.
    while (land_time(&group->land) % 10 != 9)
        sim_cycle(group);
    EXPECT_FALSE(fs::exists(path));
    sim_cycle(group);
    ASSERT_TRUE(fs::exists(path));
    const uint16_t saved_at = land_time(&group->land);
    sim_cycle(group);
    written().clear();
    ASSERT_EQ(command_open(group, path.c_str(), capture), 0);
    EXPECT_EQ(land_time(&group->land), saved_at);

    // Off: no more files.
    command_autosave(group, "off", nullptr);
    fs::remove(path);
    for (int i = 0; i < 11; i++)
        sim_cycle(group);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(CommandWorld, RecordKeepsTheFileUpToDate)
{
    const std::string path = folder.file("h.csv");
    command_record(group, nullptr, capture);
    EXPECT_EQ(all_written(), "Not recording");
    written().clear();
    ASSERT_EQ(command_record(group, path.c_str(), capture), 0);
    EXPECT_EQ(all_written(), "Recording the history to " + path);
    // A world's rows fall on the interval's grid: none yet at 05:01, only the header.
    std::vector<std::string> lines = lines_of(contents_of(path));
    ASSERT_EQ(lines.size(), 1u);
    // Rows are appended to this file from now on, never written as a new one.
    const ino_t inode = inode_of(path);
    EXPECT_EQ(lines[0], "seed,version,date,time,population,adults,juveniles,females,males,births,deaths,pregnancies,"
                        "energy_mean,energy_min,hunger_mean,social_mean,fatigue_mean,sex_mean,awake_percent,"
                        "generation_max");

    // A row at every whole interval of the clock: the hour at start, then as the console's follows.
    for (int i = 0; i < 59; i++)
        sim_cycle(group);
    lines = lines_of(contents_of(path));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].rfind(std::string("42,") + QUILLMOOR_VERSION_TEXT + ",30,06:00,128,128,0,", 0), 0u)
        << lines[1];
    command_interval(group, "10 mins", nullptr);
    EXPECT_EQ(history_interval(group), 10u);
    for (int i = 0; i < 20; i++)
        sim_cycle(group);
    lines = lines_of(contents_of(path));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[2].find(",30,06:10,"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find(",30,06:20,"), std::string::npos) << lines[3];
    EXPECT_EQ(history_count(group), 3u);
    EXPECT_EQ(inode_of(path), inode);

    written().clear();
    command_record(group, "off", capture);
    EXPECT_EQ(all_written(), "Recording stopped");
    const std::string stopped = contents_of(path);
    for (int i = 0; i < 11; i++)
        sim_cycle(group);
    EXPECT_EQ(contents_of(path), stopped);
    EXPECT_EQ(history_count(group), 4u);
    command_interval(group, "1 hours", nullptr);

    // The history command writes the rows so far once.
    const std::string once = folder.file("once.csv");
    written().clear();
    command_history(group, once.c_str(), capture);
    EXPECT_EQ(lines_of(contents_of(once)).size(), 1u + history_count(group));
}

// The file holds what history FILE writes, however the history changes: new
// rows, a resumed file with rows past its world and a partial last row, a
// world opened while recording, a new world.
TEST_F(CommandWorld, RecordResumesAndAlwaysHoldsTheHistory)
{
    const std::string path = folder.file("h.csv");
    const std::string world_file = folder.file("w.qmw");
    const std::string once = folder.file("once.csv");
    const auto history_now = [&] {
        EXPECT_EQ(history_write_csv(group, once.c_str()), 0);
        return contents_of(once);
    };
    command_interval(group, "10 mins", nullptr);
    ASSERT_EQ(command_record(group, path.c_str(), capture), 0);
    const ino_t inode = inode_of(path);
    for (int i = 0; i < 30; i++)
        sim_cycle(group);
    ASSERT_EQ(command_checkpoint(group, world_file.c_str(), nullptr), 0);
    const std::string at_checkpoint = contents_of(path);
    EXPECT_EQ(at_checkpoint, history_now());
    for (int i = 0; i < 60; i++)
        sim_cycle(group);
    EXPECT_EQ(contents_of(path), history_now());
    ASSERT_GT(lines_of(contents_of(path)).size(), lines_of(at_checkpoint).size() + 3);

    // Killed in the middle of a row, long after the world file was written.
    command_record(group, "off", nullptr);
    std::ofstream(path, std::ios::binary | std::ios::app) << "42," QUILLMOOR_VERSION_TEXT ",30,07:1";
    ASSERT_EQ(command_open(group, world_file.c_str(), nullptr), 0);
    command_interval(group, "10 mins", nullptr);
    ASSERT_EQ(command_record(group, path.c_str(), capture), 0);
    EXPECT_EQ(contents_of(path), at_checkpoint);
    EXPECT_EQ(inode_of(path), inode);
    for (int i = 0; i < 30; i++)
        sim_cycle(group);
    EXPECT_EQ(contents_of(path), history_now());
    EXPECT_GT(contents_of(path).size(), at_checkpoint.size());

    // A world opened, then a new one, while it records.
    ASSERT_EQ(command_open(group, world_file.c_str(), nullptr), 0);
    EXPECT_EQ(contents_of(path), at_checkpoint);
    sim_init(group, MODE_NEW, 7);
    sim_cycle(group);
    // Its first row is an hour away: the file holds the header alone.
    EXPECT_EQ(contents_of(path), history_now());
    EXPECT_EQ(lines_of(contents_of(path)).size(), 1u);
    EXPECT_EQ(inode_of(path), inode);
    EXPECT_TRUE(report_messages(&group->errors).empty());
}

// One recording of a file at a time, across programs; nothing renames the
// file from under it; a recording that can no longer write stops and says so.
TEST_F(CommandWorld, RecordHoldsItsFileAndStopsWhenItCannotWrite)
{
    const std::string path = folder.file("h.csv");
    write_record other{};
    ASSERT_EQ(write_record_open(&other, &group->errors, path.c_str(), {}), 0);
    command_record(group, path.c_str(), capture);
    EXPECT_EQ(report_messages(&group->errors),
              std::vector<std::string>{"Cannot record " + path + ": another program is recording into it"});
    EXPECT_EQ(history_record_path(group), nullptr);
    EXPECT_EQ(write_record_close(&other), 0);

    fresh(group);
    ASSERT_EQ(command_record(group, path.c_str(), capture), 0);
    EXPECT_EQ(all_written(), "Recording the history to " + path);
    // A second program that records into it is refused while this one goes on.
    int said[2];
    ASSERT_EQ(pipe(said), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(said[0]);
        fresh(group);
        command_record(group, path.c_str(), capture);
        const std::string report =
            report_messages(&group->errors).empty() ? "" : report_messages(&group->errors).front();
        const ssize_t sent = write(said[1], report.data(), report.size());
        _exit(sent < 0 ? 2 : 0);
    }
    close(said[1]);
    std::string report(512, '\0');
    const ssize_t got = read(said[0], report.data(), report.size());
    close(said[0]);
    waitpid(child, nullptr, 0);
    report.resize(got > 0 ? static_cast<size_t>(got) : 0);
    EXPECT_EQ(report, "Cannot record " + path + ": another program is recording into it");
    fresh(group);
    command_history(group, path.c_str(), capture);
    EXPECT_EQ(report_messages(&group->errors),
              std::vector<std::string>{"Cannot write " + path + ": a recording is being kept in it"});
    for (int i = 0; i < 60; i++)
        sim_cycle(group);
    EXPECT_EQ(lines_of(contents_of(path)).size(), 1u + history_count(group));
    EXPECT_EQ(history_record_path(group), path);

    // Into a FIFO whose reader goes away: the next row fails and the recording stops.
    const std::string fifo = folder.file("rows");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fresh(group);
    ASSERT_EQ(command_record(group, fifo.c_str(), capture), 0);
    std::string streamed(1 << 16, '\0');
    const ssize_t first = read(reader, streamed.data(), streamed.size());
    ASSERT_GT(first, 0);
    streamed.resize(static_cast<size_t>(first));
    EXPECT_EQ(streamed, history_now_text(group));
    close(reader);
    for (int i = 0; i < 60; i++)
        sim_cycle(group);
    EXPECT_EQ(report_messages(&group->errors),
              (std::vector<std::string>{"Cannot write " + fifo + ": the reader went away",
                                        "Recording stopped: the history file could not be written"}));
    EXPECT_EQ(history_record_path(group), nullptr);
}

// The first row of a world sits on the interval's grid like the rest, and
// counts every death since the world began.
TEST_F(CommandWorld, EveryRowFallsOnTheIntervalsGridTheFirstToo)
{
    for (uint32_t interval : {7u, 45u, 100u}) {
        history_interval_set(group, interval);
        const uint64_t deaths_before = group->tally.deaths;
        sim_init(group, MODE_NEW, 42);
        sim_cycle(group);
        // One dies at 05:02, before any row.
        group->beings[3].delta.stored_energy = 0;
        // On until a row has just been taken, past two of them.
        const auto now = [&] { return uint64_t{land_date(&group->land)} * TIME_DAY_MINUTES + land_time(&group->land); };
        for (uint32_t i = 0; i < 2 * interval || now() % interval != 0; i++)
            sim_cycle(group);
        ASSERT_GE(history_count(group), 2u) << interval;
        uint64_t deaths = 0;
        for (uint32_t r = 0; r < history_count(group); r++) {
            const history_row &row = history_rows(group)[r];
            EXPECT_EQ((uint64_t{row.date} * TIME_DAY_MINUTES + row.time) % interval, 0u) << interval << " row " << r;
            deaths += row.deaths;
        }
        EXPECT_GE(history_rows(group)[0].deaths, 1u) << interval;
        EXPECT_EQ(deaths, group->tally.deaths - deaths_before) << interval;
    }
}

TEST_F(CommandWorld, HistoryRowsCountAndAverage)
{
    group->being_count = 3;
    for (uint32_t i = 0; i < 3; i++) {
        plain_being(group, i);
        group->beings[i].delta.stored_energy = static_cast<uint16_t>(1000 + i);
        group->beings[i].changes.drives = {static_cast<uint8_t>(i), 10, 20, 255};
        group->beings[i].delta.awake = i == 0 ? 0 : 2;
    }
    group->beings[1].constant.genetics[0] = 0x0000FFFE; // male
    group->beings[2].constant.date_of_birth = land_date(&group->land) - 30; // adult from 30 days
    group->beings[2].changes.date_of_conception = land_date(&group->land);
    group->beings[2].constant.generation_max = 7;
    const history_row row = history_measure(group);
    char line[HISTORY_LINE_SIZE];
    history_csv_line(group, row, line, sizeof line);
    // Each row says what made it: the world's start seed and the program's version, then when it was taken.
    const std::string made = std::string("42,") + QUILLMOOR_VERSION_TEXT + ",30,05:01,";
    // 1000, 1001 and 1002 average to 1001.00; hunger 0, 1, 2 to 1.00; two of three awake is 66.6 %.
    EXPECT_EQ(std::string(line), made + "3,1,2,2,1,0,0,1,1001.00,1000,1.00,10.00,20.00,255.00,66.6,7");
    // A world without a start seed leaves the field empty.
    group->being_count = 0;
    group->seed_known = false;
    group->seed = 0;
    history_csv_line(group, history_measure(group), line, sizeof line);
    EXPECT_EQ(std::string(line), made.substr(2) + "0,0,0,0,0,0,0,0,0.00,0,0.00,0.00,0.00,0.00,0.0,0");
}

} // namespace command_world_test
