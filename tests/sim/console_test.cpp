#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/console.h"
#include "toolkit/report_capture.h"
#include "universe/command.h"
#include "universe/command_info.h"

namespace {

std::vector<std::string> written;

void capture(const char *text)
{
    written.push_back(text);
}

void fresh()
{
    written.clear();
    reports_clear();
    console_table_set(nullptr);
}

int32_t quit_like(Simulation *, const char *, command_output)
{
    return 1;
}

const char *seen_argument = "unset";
int32_t keep_argument(Simulation *, const char *argument, command_output)
{
    seen_argument = argument;
    return 0;
}

} // namespace

TEST(ConsoleTable, RowsInOrderWithAliases)
{
    const std::vector<std::string> names = {
        "help",      "reset",     "clear",     "open",        "load",     "script",    "save",   "quit",
        "exit",      "close",     "stop",      "speak",       "alpha",    "file",      "run",    "step",
        "top",       "epic",      "interval",  "event",       "logging",  "log",       "simulation", "sim",
        "watch",     "monitor",   "idea",      "ape",         "pwd",      "pathogen",  "friends", "social",
        "socialgraph", "graph",   "braincode", "speech",      "episodic", "probes",    "stats",  "status",
        "appearance", "physical", "genome",    "genetics",    "list",     "ls",        "dir",    "next",
        "previous",  "prev",      "debug",     "memory",      "snapshot",  "checkpoint", "autosave", "record",
        "history",   "plot"};
    const command_row *table = console_commands();
    std::vector<std::string> found;
    uint32_t listed = 0;
    for (const command_row *row = table; row->operation != nullptr; row++) {
        found.push_back(row->name);
        listed += row->help != nullptr && row->help[0] != 0;
    }
    EXPECT_EQ(found, names);
    EXPECT_EQ(found.size(), CONSOLE_COMMAND_ROWS);
    EXPECT_EQ(listed, CONSOLE_HELP_ROWS);

    // Each alias runs the operation of its command.
    auto operation_of = [&](const char *name) {
        return console_find(table, name, nullptr)->operation;
    };
    const std::vector<std::pair<const char *, const char *>> aliases = {
        {"clear", "reset"},  {"load", "open"},       {"exit", "quit"},    {"close", "quit"},
        {"log", "logging"},  {"simulation", "sim"},  {"monitor", "watch"}, {"pwd", "ape"},
        {"friends", "graph"}, {"social", "graph"},   {"socialgraph", "graph"}, {"status", "stats"},
        {"physical", "appearance"}, {"genetics", "genome"}, {"ls", "list"}, {"dir", "list"},
        {"prev", "previous"}};
    for (const auto &[alias, command] : aliases)
        EXPECT_EQ(operation_of(alias), operation_of(command)) << alias;
    EXPECT_EQ(operation_of("run"), command_run);
    EXPECT_EQ(operation_of("next"), select_next);
}

TEST(ConsoleHelp, ListingLeavesOutAliases)
{
    fresh();
    ASSERT_EQ(command_help(nullptr, nullptr, capture), 0);
    ASSERT_EQ(written.size(), 1u + CONSOLE_HELP_ROWS);
    EXPECT_EQ(written[0], "Commands:");
    EXPECT_EQ(written[1], " help [(command)]            Displays a list of all the commands");
    EXPECT_EQ(written[35], " memory                      Memory information for the simulation");
    EXPECT_EQ(written[36], " snapshot (view) [file]      Write a picture of the views as a PNG file");
    for (const std::string &line : written)
        for (const char *alias : {" clear ", " load ", " exit ", " simulation ", " ls ", " prev "})
            EXPECT_NE(line.rfind(alias, 0), 0u) << line;
    // An empty argument lists too.
    written.clear();
    ASSERT_EQ(command_help(nullptr, "", capture), 0);
    EXPECT_EQ(written.size(), 1u + CONSOLE_HELP_ROWS);
}

TEST(ConsoleHelp, OneCommand)
{
    struct row {
        const char *argument;
        std::string line;
    };
    const std::vector<row> rows = {
        {"stop", " stop                        Stop the simulation during step or run"},
        {"simulation", " sim                         Show simulation parameters"},
        {"watch", " watch (ape name)|all|off|*  Watch (specific *) for the current ape"},
        {"run", " run (time format)|forever   Simulate for a given number of days or forever"},
    };
    for (const row &r : rows) {
        fresh();
        ASSERT_EQ(command_help(nullptr, r.argument, capture), 0);
        EXPECT_EQ(written, std::vector<std::string>{r.line}) << r.argument;
        EXPECT_EQ(error_log_count(), 0);
    }
    EXPECT_EQ(rows[0].line.find("Stop"), 29u);

    fresh();
    ASSERT_EQ(command_help(nullptr, "clear", capture), 0);
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(last_report(), "Command not found, type help for more information");
}

TEST(ConsoleLine, FindsTheRowAndTheArgument)
{
    struct row {
        const char *line;
        const char *name;     // null: no row
        const char *argument; // null: none
    };
    const std::vector<row> rows = {
        {"run 2 days", "run", "2 days"}, {"run", "run", nullptr},       {"run ", "run", nullptr},
        {"runner", nullptr, nullptr},    {"sim", "sim", nullptr},       {"simulation x", "simulation", "x"},
        {"", nullptr, nullptr},          {"watch  all", "watch", " all"},
    };
    for (const row &r : rows) {
        const char *argument = "unset";
        const command_row *found = console_find(console_commands(), r.line, &argument);
        if (r.name == nullptr) {
            EXPECT_EQ(found, nullptr) << r.line;
            continue;
        }
        ASSERT_NE(found, nullptr) << r.line;
        EXPECT_STREQ(found->name, r.name);
        if (r.argument == nullptr)
            EXPECT_EQ(argument, nullptr) << r.line;
        else
            EXPECT_STREQ(argument, r.argument) << r.line;
    }
}

TEST(ConsoleLine, ExecuteRunsTheInstalledTable)
{
    const command_row table[] = {
        {quit_like, "bye", "", "Leave"},
        {keep_argument, "echo", "", "Keep"},
        {nullptr, nullptr, nullptr, nullptr},
    };
    fresh();
    console_table_set(table);
    EXPECT_EQ(console_execute(nullptr, "bye", capture), 1);
    EXPECT_EQ(console_execute(nullptr, "  echo hello there", capture), 0);
    EXPECT_STREQ(seen_argument, "hello there");
    EXPECT_EQ(console_execute(nullptr, "echo", capture), 0);
    EXPECT_EQ(seen_argument, nullptr);
    EXPECT_EQ(error_log_count(), 0);
    EXPECT_EQ(console_execute(nullptr, "   ", capture), 0);
    EXPECT_EQ(error_log_count(), 0);
    EXPECT_EQ(console_execute(nullptr, "quit", capture), 0);
    EXPECT_EQ(last_report(), "Command not found, type help for more information");
    // Help lists the installed table.
    written.clear();
    EXPECT_EQ(command_help(nullptr, nullptr, capture), 0);
    EXPECT_EQ(written, (std::vector<std::string>{"Commands:", " bye                         Leave",
                                                 " echo                        Keep"}));
    console_table_set(nullptr);
    EXPECT_EQ(console_table(), console_commands());
}

TEST(ConsoleMode, ErrorsArePrintedNotKept)
{
    reports_clear();
    console_mode_set(true);
    EXPECT_TRUE(console_mode());
    testing::internal::CaptureStdout();
    error_report("Something", "tests/sim", __LINE__);
    console_print("plain text");
    const std::string out = testing::internal::GetCapturedStdout();
    console_mode_set(false);
    EXPECT_FALSE(console_mode());
    EXPECT_EQ(error_log_count(), 0);
    EXPECT_NE(out.find(" Something\n"), std::string::npos);
    EXPECT_NE(out.find("plain text\n"), std::string::npos);
}
