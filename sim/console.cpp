// The command table and the help listing.
#include "sim/console.h"

#include <array>
#include <cstdio>

#include "toolkit/error.h"
#include "gui/plot.h"
#include "sim/snapshot.h"
#include "toolkit/io.h"
#include "universe/command_info.h"
#include "universe/command_world.h"

namespace {

constexpr const char *UNIT = "sim/console";
constexpr const char *NOT_FOUND = "Command not found, type help for more information";

// Aliases follow or precede the row they share an operation with; help lists
// only the rows with a help text.
constexpr std::array<command_row, CONSOLE_COMMAND_ROWS + 1> commands = {{
    {command_help, "help", "[(command)]", "Displays a list of all the commands"},
    {command_reset, "reset", "", "Reset the simulation"},
    {command_reset, "clear", "", nullptr},
    {command_open, "open", "[file]", "Load a simulation file"},
    {command_open, "load", "", ""},
    {command_script, "script", "[file]", "Load an Quillscript simulation file"},
    {command_save, "save", "[file]", "Save a simulation file"},
    {command_quit, "quit", "", "Quits the console"},
    {command_quit, "exit", "", ""},
    {command_quit, "close", "", ""},
    {command_stop, "stop", "", "Stop the simulation during step or run"},
    {command_speak, "speak", "[file]", "Create an AIFF file of Ape speech"},
    {command_alpha, "alpha", "[file]", "Create an AIFF file of Ape alphabet"},
    {command_file, "file", "[(component)]", "Information on the file format"},
    {command_run, "run", "(time format)|forever", "Simulate for a given number of days or forever"},
    {command_step, "step", "", "Run for a single logging interval"},
    {command_top, "top", "", "List the top apes"},
    {command_epic, "epic", "", "List the most talked about apes"},
    {command_interval, "interval", "(days)", "Set the simulation logging interval in days"},
    {command_event, "event", "on|social|off", "Episodic events (all) on, social on or all off"},
    {command_logging, "logging", "on|off", "Turn logging of images and data on or off"},
    {command_logging, "log", "", ""},
    {command_sim, "simulation", "", ""},
    {command_sim, "sim", "", "Show simulation parameters"},
    {command_watch, "watch", "(ape name)|all|off|*", "Watch (specific *) for the current ape"},
    {command_watch, "monitor", "", ""},
    {command_idea, "idea", "", "Track shared braincode between apes"},
    {command_ape, "ape", "", "Name of the currently watched ape"},
    {command_ape, "pwd", "", ""},
    {command_pathogen, "pathogen", "(ape name)", "* Show pathogens for a named ape"},
    {command_graph, "friends", "", ""},
    {command_graph, "social", "", ""},
    {command_graph, "socialgraph", "", ""},
    {command_graph, "graph", "(ape name)", "* Show social graph for a named ape"},
    {command_braincode, "braincode", "(ape name)", "* Show braincode for a named ape"},
    {command_speech, "speech", "(ape name)", "* Show speech for a named ape"},
    {command_episodic, "episodic", "(ape name)", "* Show episodic memory for a named ape"},
    {command_probes, "probes", "(ape name)", "* Show brain probes for a named ape"},
    {command_stats, "stats", "(ape name)", "* Show parameters for a named ape"},
    {command_stats, "status", "", ""},
    {command_appearance, "appearance", "(ape name)", "* Show appearance values for a named ape"},
    {command_appearance, "physical", "", ""},
    {command_genome, "genome", "(ape name)", "Show genome for a named ape"},
    {command_genome, "genetics", "", ""},
    {command_list, "list", "", "List all ape names"},
    {command_list, "ls", "", ""},
    {command_list, "dir", "", ""},
    {select_next, "next", "", "Next ape"},
    {select_previous, "previous", "", "Previous ape"},
    {select_previous, "prev", "", ""},
    {command_debug, "debug", "", "Run debug check"},
    {command_memory, "memory", "", "Memory information for the simulation"},
    {command_snapshot, "snapshot", "(view) [file]", "Write a picture of the views as a PNG file"},
    {command_checkpoint, "checkpoint", "[file]", "Save the whole world, to resume it with open"},
    {command_autosave, "autosave", "(time) [file]|off", "Save the world now and then during a run"},
    {command_record, "record", "[file]|off", "Record the population's history as CSV"},
    {command_history, "history", "[file]", "Save the population's history so far as CSV"},
    {command_plot, "plot", "[file]", "Draw the population's history as a PNG picture"},
    {nullptr, nullptr, nullptr, nullptr},
}};

const command_row *installed_table = nullptr;

bool row_listed(const command_row &row)
{
    return row.help != nullptr && row.help[0] != 0;
}

void help_line(const command_row &row, command_output output)
{
    char line[TEXT_LINE_SIZE];
    text_column_line(line, row.name, row.arguments != nullptr ? row.arguments : "", row.help, CONSOLE_HELP_WIDTH);
    if (output != nullptr)
        output(line);
}

} // namespace

const command_row *console_commands()
{
    return commands.data();
}

int32_t command_help(Simulation *group, const char *argument, command_output output)
{
    (void)group;
    const int32_t argument_length = text_length(argument, 1024);
    const bool listing = argument_length <= 0;
    if (listing && output != nullptr)
        output("Commands:");
    bool found = false;
    for (const command_row *row = console_table(); row->operation != nullptr; row++) {
        if (!row_listed(*row))
            continue;
        if (listing) {
            help_line(*row, output);
            continue;
        }
        // The argument begins with the name: "simulation" finds "sim".
        const int32_t name_length = text_length(row->name, TEXT_BOUND);
        if (text_find(argument, 0, text_length(argument, TEXT_BOUND), row->name, name_length) == name_length) {
            help_line(*row, output);
            found = true;
        }
    }
    if (!listing && !found)
        error_report(NOT_FOUND, UNIT, __LINE__);
    return 0;
}

void console_print(const char *text)
{
    std::fputs(text != nullptr ? text : "", stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void console_mode_set(bool on)
{
    error_console_set(on);
}

bool console_mode()
{
    return error_console();
}

void console_table_set(const command_row *table)
{
    installed_table = table;
}

const command_row *console_table()
{
    return installed_table != nullptr ? installed_table : console_commands();
}

const command_row *console_find(const command_row *table, const char *line, const char **argument)
{
    if (argument != nullptr)
        *argument = nullptr;
    if (table == nullptr || line == nullptr)
        return nullptr;
    int32_t word = 0;
    while (word < TEXT_BOUND && line[word] != 0 && line[word] != ' ')
        word++;
    if (word == 0)
        return nullptr;
    for (const command_row *row = table; row->operation != nullptr; row++) {
        if (text_length(row->name, TEXT_BOUND) != word)
            continue;
        bool same = true;
        for (int32_t i = 0; i < word && same; i++)
            same = row->name[i] == line[i];
        if (!same)
            continue;
        if (argument != nullptr && line[word] == ' ' && line[word + 1] != 0)
            *argument = line + word + 1;
        return row;
    }
    return nullptr;
}

int32_t console_execute(Simulation *group, const char *line, command_output output)
{
    if (line == nullptr)
        return 0;
    int32_t start = 0;
    while (start < TEXT_BOUND && line[start] == ' ')
        start++;
    if (start == TEXT_BOUND || line[start] == 0)
        return 0;
    const char *argument = nullptr;
    const command_row *row = console_find(console_table(), line + start, &argument);
    if (row == nullptr) {
        error_report(NOT_FOUND, UNIT, __LINE__);
        return 0;
    }
    return row->operation(group, argument, output);
}
