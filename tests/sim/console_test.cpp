#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/console.h"
#include "support/reports.h"
#include "support/world.h"
#include "universe/command.h"
#include "universe/command_info.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace console_test {

namespace {

// Holds one element per callback call, not per line of text: a block with line breaks inside
// counts once.
std::vector<std::string> written;

// The text is copied into a string, so the caller's buffer may change or go away after the call.
void capture(const char *text)
{
    written.push_back(text);
}

// A new idle world with an empty log, and nothing written yet.
Simulation *fresh()
{
    written.clear();
    Simulation *group = support::idle_world();
    reports_clear(sim_errors(group));
    return group;
}

// Returns 1 where the other operation here returns 0, so the test can see that console_execute
// hands back the operation's own result.
int32_t quit_like(Simulation *, const char *, command_output)
{
    return 1;
}

// Only the pointer is kept, so it has to be read while the executed line is still alive. The tests
// pass string literals, which last.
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
        "help",       "reset",    "clear",    "open",     "load",       "script",      "save",   "quit",      "exit",
        "close",      "stop",     "speak",    "alpha",    "file",       "run",         "step",   "top",       "epic",
        "interval",   "event",    "logging",  "log",      "simulation", "sim",         "watch",  "monitor",   "idea",
        "ape",        "pwd",      "pathogen", "friends",  "social",     "socialgraph", "graph",  "braincode", "speech",
        "episodic",   "probes",   "stats",    "status",   "appearance", "physical",    "genome", "genetics",  "list",
        "ls",         "dir",      "next",     "previous", "prev",       "debug",       "memory", "snapshot",  "animate",
        "checkpoint", "autosave", "record",   "history",  "plot",       "profile"};
    const command_row *table = console_commands();
    std::vector<std::string> found;
    uint32_t listed = 0;
    for (const command_row *row = table; row->operation != nullptr; row++) {
        found.push_back(row->name);
        listed += row->help != nullptr && row->help[0] != 0;
    }
    EXPECT_EQ(found, names);
    EXPECT_EQ(found.size(), console_command_rows());
    EXPECT_EQ(listed, console_help_rows());

    // Each alias runs the operation of its command.
    auto operation_of = [&](const char *name) { return console_find(table, name, nullptr)->operation; };
    const std::vector<std::pair<const char *, const char *>> aliases = {
        {"clear", "reset"},         {"load", "open"},       {"exit", "quit"},         {"close", "quit"},
        {"log", "logging"},         {"simulation", "sim"},  {"monitor", "watch"},     {"pwd", "ape"},
        {"friends", "graph"},       {"social", "graph"},    {"socialgraph", "graph"}, {"status", "stats"},
        {"physical", "appearance"}, {"genetics", "genome"}, {"ls", "list"},           {"dir", "list"},
        {"prev", "previous"}};
    for (const auto &[alias, command] : aliases)
        EXPECT_EQ(operation_of(alias), operation_of(command)) << alias;
    EXPECT_EQ(operation_of("run"), command_run);
    EXPECT_EQ(operation_of("next"), select_next);
}

TEST(ConsoleHelp, ListingLeavesOutAliases)
{
    Simulation *group = fresh();
    ASSERT_EQ(command_help(group, nullptr, capture), 0);
    ASSERT_EQ(written.size(), 1u + console_help_rows());
    EXPECT_EQ(written[0], "Commands:");
    EXPECT_EQ(written[1], " help [(command)]            Displays a list of all the commands");
    EXPECT_EQ(written[35], " memory                      Memory information for the simulation");
    EXPECT_EQ(written[36], " snapshot (view) [file]      Write a picture of the views as a PNG file");
    for (const std::string &line : written)
        for (const char *alias : {" clear ", " load ", " exit ", " simulation ", " ls ", " prev "})
            EXPECT_NE(line.rfind(alias, 0), 0u) << line;
    // An empty argument lists too.
    written.clear();
    ASSERT_EQ(command_help(group, "", capture), 0);
    EXPECT_EQ(written.size(), 1u + console_help_rows());
}

TEST(ConsoleHelp, OneCommandWithItsDetails)
{
    struct row {
        const char *argument;
        std::string line;
        std::string detail; // a part of the lines below it
    };
    const std::vector<row> rows = {
        {"stop", " stop                        Stop the simulation during step or run", "Ctrl-C"},
        {"simulation", " sim                         Show simulation parameters", "tide level"},
        {"watch", " watch (ape name)|all|off|*  Watch (specific *) for the current ape", "Example: watch braincode"},
        {"run", " run (time format)|forever   Simulate for a given number of days or forever",
         "Examples: run 2 days, run 6 hours, run 90 m, run forever"},
        {"run", " run (time format)|forever   Simulate for a given number of days or forever",
         "M or months (28 days), y or years"},
        {"STOP", " stop                        Stop the simulation during step or run", "Ctrl-C"},
        {"Save", " save [file]                 Save a simulation file", "Example: save island.json"},
        {"script", " script [file]               Load a Quillscript simulation file",
         "Example: script examples/quillscript/rest_at_noon.qs"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.argument);
        Simulation *group = fresh();
        ASSERT_EQ(command_help(group, r.argument, capture), 0);
        ASSERT_EQ(written.size(), 2u);
        EXPECT_EQ(written[0], r.line);
        EXPECT_NE(written[1].find(r.detail), std::string::npos) << written[1];
        EXPECT_EQ(error_log_count(sim_errors(group)), 0);
    }
    EXPECT_EQ(rows[0].line.find("Stop"), 29u);

    Simulation *group = fresh();
    ASSERT_EQ(command_help(group, "clear", capture), 0);
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(last_report(sim_errors(group)), "Command not found, type help for more information");
}

// Every listed command explains itself in a few lines that fit a terminal.
TEST(ConsoleHelp, EveryListedCommandHasDetails)
{
    for (const command_row *row = console_commands(); row->operation != nullptr; row++) {
        if (row->help == nullptr || row->help[0] == 0)
            continue;
        SCOPED_TRACE(row->name);
        // This must stop the test on failure, since building a std::string from null is undefined.
        ASSERT_NE(row->details, nullptr);
        const std::string details = row->details;
        size_t lines = 0;
        // Splits at line breaks. The text "   a\n   b" has size 9: the pieces end at 4 and 9,
        // start becomes 10 and the loop ends with two lines. Because of <=, a trailing line break
        // yields an empty last piece, which fails the indent check, so details must not end with
        // one.
        for (size_t start = 0; start <= details.size(); lines++) {
            size_t end = details.find('\n', start);
            if (end == std::string::npos)
                end = details.size();
            const std::string line = details.substr(start, end - start);
            EXPECT_EQ(line.rfind("   ", 0), 0u) << line;
            EXPECT_LE(line.size(), 80u) << line;
            start = end + 1;
        }
        EXPECT_LE(lines, 4u);
    }
}

TEST(ConsoleLine, FindsTheRowAndTheArgument)
{
    struct row {
        const char *line;
        const char *name; // null: no row
        const char *argument; // null: none
    };
    // A name must end at a separator or at the end of the line, so runner does not find run.
    // Exactly one separator is dropped before the argument: "watch  all" keeps its second blank,
    // and "run " has nothing left, which gives null and not an empty string.
    const std::vector<row> rows = {
        {"run 2 days", "run", "2 days"},
        {"run", "run", nullptr},
        {"run ", "run", nullptr},
        {"runner", nullptr, nullptr},
        {"sim", "sim", nullptr},
        {"simulation x", "simulation", "x"},
        {"", nullptr, nullptr},
        {"watch  all", "watch", " all"},
        // Any case, and a tab separates like a space.
        {"RUN 2 days", "run", "2 days"},
        {"Run\t2\tdays", "run", "2\tdays"},
        {"sAvE\tx.json", "save", "x.json"},
        {"runner\tx", nullptr, nullptr},
        {"HeLp", "help", nullptr},
    };
    for (const row &r : rows) {
        // Starts as a non-null text, so a null afterwards proves that console_find wrote it. Rows
        // that find nothing make no claim about it.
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

TEST(ConsoleLine, ExecuteInRunsTheGivenTable)
{
    const command_row table[] = {
        {quit_like, "bye", "", "Leave", nullptr},
        {keep_argument, "echo", "", "Keep", nullptr},
        {nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    Simulation *group = fresh();
    const error_log *log = sim_errors(group);
    EXPECT_EQ(console_execute_in(table, group, "bye", capture), 1);
    EXPECT_EQ(console_execute_in(table, group, "  echo hello there", capture), 0);
    EXPECT_STREQ(seen_argument, "hello there");
    EXPECT_EQ(console_execute_in(table, group, "\t ECHO\tloud", capture), 0);
    EXPECT_STREQ(seen_argument, "loud");
    EXPECT_EQ(console_execute_in(table, group, "echo", capture), 0);
    EXPECT_EQ(seen_argument, nullptr);
    EXPECT_EQ(error_log_count(log), 0);
    EXPECT_EQ(console_execute_in(table, group, "   ", capture), 0);
    EXPECT_EQ(error_log_count(log), 0);
    // The fixed table is not looked at: its quit is not this table's.
    EXPECT_EQ(console_execute_in(table, group, "quit", capture), 0);
    EXPECT_EQ(last_report(log), "Command not found, type help for more information");
    // And the console's own line runs the fixed table.
    EXPECT_EQ(console_execute(group, "bye", capture), 0);
    EXPECT_EQ(console_execute(group, "quit", capture), 1);
}

TEST(ConsoleMode, ErrorsArePrintedNotKept)
{
    Simulation *group = fresh();
    Simulation *other = fresh();
    console_mode_set(group, true);
    EXPECT_TRUE(console_mode(group));
    EXPECT_FALSE(console_mode(other));
    testing::internal::CaptureStdout();
    error_report(sim_errors(group), "Something", "tests/sim", __LINE__);
    error_report(sim_errors(other), "Kept", "tests/sim", __LINE__);
    console_print("plain text");
    const std::string out = testing::internal::GetCapturedStdout();
    console_mode_set(group, false);
    EXPECT_FALSE(console_mode(group));
    EXPECT_EQ(error_log_count(sim_errors(group)), 0);
    // Another world's log keeps its reports.
    EXPECT_EQ(last_report(sim_errors(other)), "Kept");
    EXPECT_EQ(out.find("Kept"), std::string::npos);
    EXPECT_NE(out.find(" Something\n"), std::string::npos);
    EXPECT_NE(out.find("plain text\n"), std::string::npos);
}

// A report can carry a file's own bytes: the terminal gets them escaped.
TEST(ConsoleMode, ControlBytesInReportsAreEscaped)
{
    Simulation *group = fresh();
    console_mode_set(group, true);
    testing::internal::CaptureStdout();
    error_report(sim_errors(group), "bad\x1b[2J\r\x7f\tend", "tests/sim", __LINE__);
    const std::string out = testing::internal::GetCapturedStdout();
    console_mode_set(group, false);
    EXPECT_NE(out.find(" bad\\x1B[2J\\x0D\\x7F\\x09end\n"), std::string::npos) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos);

    // A command's own text keeps its line breaks (CR LF too) and tabs; nothing else passes.
    testing::internal::CaptureStdout();
    console_print("World file a\x1b[31mb\r\nc\td\re\x07 saved");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "World file a\\x1B[31mb\r\nc\td\\x0De\\x07 saved\n");
}

TEST(ConsoleComplete, CommandNamesThenFileNames)
{
    struct row {
        const char *prefix;
        std::vector<std::string> names;
    };
    const std::vector<row> rows = {
        {"he", {"help"}},
        {"HE", {"help"}},
        {"s",
         {"script", "save", "stop", "speak", "step", "simulation", "sim", "social", "socialgraph", "speech", "stats",
          "status", "snapshot"}},
        {"sim", {"simulation", "sim"}},
        {"zz", {}},
        {"", {}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.prefix);
        std::vector<std::string> found;
        int32_t state = 0;
        for (const char *name = console_complete(r.prefix, &state); name != nullptr;
             name = console_complete(r.prefix, &state))
            found.push_back(name);
        if (r.prefix[0] == 0)
            EXPECT_EQ(found.size(), console_command_rows());
        else
            EXPECT_EQ(found, r.names);
        EXPECT_EQ(console_complete(r.prefix, &state), nullptr);
    }

    struct file_row {
        const char *line;
        bool file;
    };
    const std::vector<file_row> lines = {
        {"open wor", true},  {"load ", true},  {"SCRIPT p", true},       {"save\tx", true},
        {"  speak a", true}, {"alpha ", true}, {"snapshot map p", true}, {"checkpoint w", true},
        {"plot p", true},    {"run 2", false}, {"watch a", false},       {"opener x", false},
        {"", false},
    };
    for (const file_row &l : lines)
        EXPECT_EQ(console_takes_file(l.line), l.file) << l.line;
}

} // namespace console_test
