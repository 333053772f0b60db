// The command table and the help listing.
#include "sim/console.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "gui/plot.h"
#include "sim/animate.h"
#include "sim/snapshot.h"
#include "toolkit/error.h"
#include "toolkit/io.h"
#include "universe/command_info.h"
#include "universe/command_profile.h"
#include "universe/command_world.h"
#include "universe/sim.h"

namespace {

constexpr const char *CONSOLE_UNIT = "sim/console";
// Shared by command_help and console_execute. Both return 0 after reporting it, so a mistyped word
// is not taken for the result 1 that ends the console program.
constexpr const char *NOT_FOUND = "Command not found, type help for more information";

// What help COMMAND adds below the command's line; shared by the views of one being.
constexpr const char *VIEW_DETAILS = "   With no name, the watched being; with a name, or a part of one, the first\n"
                                     "   being whose name holds it, which becomes the watched one.\n"
                                     "   Examples: stats, graph ana";

// Aliases follow or precede the row they share an operation with; help lists
// only the rows with a help text. The last field is what help COMMAND explains:
// arguments, units and an example, a few lines each indented by three spaces.
constexpr auto commands = std::to_array<command_row>({
    {command_help, "help", "[(command)]", "Displays a list of all the commands",
     "   With a command's name, explains that command. Example: help run"},
    {command_reset, "reset", "", "Reset the simulation",
     "   A new island and population, from a seed made from this island's seed.\n"
     "   A loaded Quillscript program is dropped."},
    {command_reset, "clear", "", nullptr},
    {command_open, "open", "[file]", "Load a simulation file",
     "   Reads a world file written by checkpoint and goes on exactly where it was;\n"
     "   or a simulation file in the packed text format (see file), whose beings are\n"
     "   taken and whose island is made again from the file's seed. A file that does\n"
     "   not load leaves the simulation as it was. Example: open world.qmw"},
    {command_open, "load", "", ""},
    {command_script, "script", "[file]", "Load a Quillscript simulation file",
     "   Reads a Quillscript program; from the next cycle on it runs for every awake\n"
     "   being in place of the being's own behaviour (docs/quillscript.md explains\n"
     "   the language). Example: script examples/quillscript/rest_at_noon.qs"},
    {command_save, "save", "[file]", "Save a simulation file",
     "   Writes the simulation as one line of JSON, whole or not at all. A link is\n"
     "   followed; an existing file keeps its mode; a file you may not write is\n"
     "   refused. Example: save island.json"},
    {command_quit, "quit", "", "Quits the console", "   exit and close do the same."},
    {command_quit, "exit", "", ""},
    {command_quit, "close", "", ""},
    {command_stop, "stop", "", "Stop the simulation during step or run",
     "   On a terminal, type it while a run goes on (or press Ctrl-C)."},
    {command_speak, "speak", "[file]", "Create an AIFF file of Ape speech",
     "   The watched being's braincode spoken as syllables, in a mono 16-bit\n"
     "   44100 Hz AIFF sound file. Example: speak speech.aiff"},
    {command_alpha, "alpha", "[file]", "Create an AIFF file of Ape alphabet",
     "   Every sound of the speech alphabet in an AIFF sound file.\n"
     "   Example: alpha alphabet.aiff"},
    {command_file, "file", "[(component)]", "Information on the file format",
     "   Every token of the packed simulation file format, or with a five-letter\n"
     "   token only that token, or that section. Example: file landd"},
    {command_run, "run", "(time format)|forever", "Simulate for a given number of days or forever",
     "   One cycle is one minute. A whole number and a unit: m or mins, h or hours,\n"
     "   d or days (the unit when none is given), M or months (28 days), y or years\n"
     "   (13 months); at most 8194 years. forever runs until stop or Ctrl-C.\n"
     "   Examples: run 2 days, run 6 hours, run 90 m, run forever"},
    {command_step, "step", "", "Run for a single logging interval",
     "   As long as interval says (one hour at start), then the watch output."},
    {command_top, "top", "", "List the top apes",
     "   The ten most honored beings; fem, male or juv keeps to females, males or\n"
     "   beings under 30 days. Example: top fem"},
    {command_epic, "epic", "", "List the most talked about apes",
     "   The ten beings remembered most in their own memories; fem, male or juv\n"
     "   as for top."},
    {command_interval, "interval", "(days)", "Set the simulation logging interval in days",
     "   A time as for run: the minutes between watch outputs during a run, and the\n"
     "   length of a step. Without one, shows it. Example: interval 2 hours"},
    {command_event, "event", "on|social|off", "Episodic events (all) on, social on or all off",
     "   Prints each episodic memory as beings make it: all of them, only the social\n"
     "   ones, or none. Example: event social"},
    {command_logging, "logging", "on|off", "Turn logging of images and data on or off",
     "   off also stops the watch output. Example: logging off"},
    {command_logging, "log", "", ""},
    {command_sim, "simulation", "", ""},
    {command_sim, "sim", "", "Show simulation parameters",
     "   Map size, land seed, population by age and sex, tide level and the clock."},
    {command_watch, "watch", "(ape name)|all|off|*", "Watch (specific *) for the current ape",
     "   What a run shows at every logging interval: a being's name (its statistics),\n"
     "   a view marked * in help (braincode, probes, graph, episodic, pathogen,\n"
     "   speech, appearance) of the watched being, states (the share of each\n"
     "   activity), or off. Example: watch braincode"},
    {command_watch, "monitor", "", ""},
    {command_idea, "idea", "", "Track shared braincode between apes",
     "   How often pairs of beings share runs of 3 to 8 braincode instructions."},
    {command_ape, "ape", "", "Name of the currently watched ape", "   pwd does the same."},
    {command_ape, "pwd", "", ""},
    {command_pathogen, "pathogen", "(ape name)", "* Show pathogens for a named ape", VIEW_DETAILS},
    {command_graph, "friends", "", ""},
    {command_graph, "social", "", ""},
    {command_graph, "socialgraph", "", ""},
    {command_graph, "graph", "(ape name)", "* Show social graph for a named ape", VIEW_DETAILS},
    {command_braincode, "braincode", "(ape name)", "* Show braincode for a named ape", VIEW_DETAILS},
    {command_speech, "speech", "(ape name)", "* Show speech for a named ape", VIEW_DETAILS},
    {command_episodic, "episodic", "(ape name)", "* Show episodic memory for a named ape", VIEW_DETAILS},
    {command_probes, "probes", "(ape name)", "* Show brain probes for a named ape", VIEW_DETAILS},
    {command_stats, "stats", "(ape name)", "* Show parameters for a named ape", VIEW_DETAILS},
    {command_stats, "status", "", ""},
    {command_appearance, "appearance", "(ape name)", "* Show appearance values for a named ape", VIEW_DETAILS},
    {command_appearance, "physical", "", ""},
    {command_genome, "genome", "(ape name)", "Show genome for a named ape", VIEW_DETAILS},
    {command_genome, "genetics", "", ""},
    {command_list, "list", "", "List all ape names", "   Three to a line. ls and dir do the same."},
    {command_list, "ls", "", ""},
    {command_list, "dir", "", ""},
    {select_next, "next", "", "Next ape", "   Watches the next being, after the last the first."},
    {select_previous, "previous", "", "Previous ape", "   Watches the being before, before the first the last."},
    {select_previous, "prev", "", ""},
    {command_debug, "debug", "", "Run debug check", "   Prints the byte offset of every field of the being record."},
    {command_memory, "memory", "", "Memory information for the simulation",
     "   The memory the simulation may use, the memory it uses, and the most\n"
     "   beings it holds."},
    {command_snapshot, "snapshot", "(view) [file]", "Write a picture of the views as a PNG file",
     "   The view is map, terrain, control, or all for the three side by side.\n"
     "   Example: snapshot all island.png"},
    {command_animate, "animate", "(view) [file]|off", "Write a view as an animated GIF during runs",
     "   animate VIEW FILE.gif every TIME: the view, as for snapshot, drawn whenever\n"
     "   the clock reaches a whole multiple of TIME (units as for run); the frames\n"
     "   are written as one GIF when it ends: animate off, quit or the program's end.\n"
     "   Without an argument, shows it. Example: animate map island.gif every 1 hour"},
    {command_checkpoint, "checkpoint", "[file]", "Save the whole world, to resume it with open",
     "   Writes the whole world: every being, the land's seeds and clock, the weather,\n"
     "   the loaded Quillscript program and the history. open resumes it exactly where\n"
     "   it was, in this program or another. Example: checkpoint world.qmw"},
    {command_autosave, "autosave", "(time) [file]|off", "Save the world now and then during a run",
     "   Writes the world file each time the clock reaches a whole multiple of the\n"
     "   time (counted from day 0), replacing it atomically, so a run that is killed\n"
     "   loses at most that time. Units as for run; off stops it; without an\n"
     "   argument, shows it. Example: autosave 1 days world.qmw"},
    {command_record, "record", "[file]|off", "Record the population's history as CSV",
     "   Keeps the file up to date with the population's history as CSV: every row\n"
     "   so far, then one appended at each logging interval (see interval). A file\n"
     "   of the same world resumes; one program at a time records into a file.\n"
     "   off stops it; without an argument, shows it. Example: record history.csv"},
    {command_history, "history", "[file]", "Save the population's history so far as CSV",
     "   Writes the rows of the population's history so far as CSV, once.\n"
     "   Example: history history.csv"},
    {command_plot, "plot", "[file]", "Draw the population's history as a PNG, SVG or PDF picture",
     "   Draws the history so far by the name's extension: .png (1920 x 1200 pixels),\n"
     "   .svg or .pdf (960 x 600 points). Population, births and deaths, and mean\n"
     "   energy over the days, titled with the seed. Example: plot history.pdf"},
    {command_profile, "profile", "on|off", "Time each step of the cycle",
     "   on times every cycle from then on, off stops; alone, shows the time each\n"
     "   step took over the last 60 cycles timed, in microseconds a cycle and as a\n"
     "   share. Nothing else shows timing. Example: profile on, run 1 h, profile"},
    {nullptr, nullptr, nullptr, nullptr},
});

// The commands whose argument is a file name, so that Tab completes file names
// after them. A new command that reads or writes a file belongs here.
constexpr std::array<command_operation, 12> file_commands = {
    command_open,       command_script,   command_save,   command_speak,   command_alpha, command_snapshot,
    command_checkpoint, command_autosave, command_record, command_history, command_plot,  command_animate,
};

constexpr bool row_listed(const command_row &row)
{
    return row.help != nullptr && row.help[0] != 0;
}

constexpr uint32_t rows_listed()
{
    uint32_t listed = 0;
    for (const command_row &row : commands)
        listed += row_listed(row) ? 1 : 0;
    return listed;
}

// The line is built in a local buffer, so output must use or copy the text before it returns. With
// a null output nothing is shown.
void help_line(const command_row &row, command_output output)
{
    char line[TEXT_LINE_SIZE];
    text_column_line(line, row.name, row.arguments != nullptr ? row.arguments : "", row.help, CONSOLE_HELP_WIDTH);
    if (output != nullptr)
        output(line);
}

// A line break is not a separator and would count as part of a word, so callers strip it first, as
// run_line does in the console program.
bool is_separator(char c)
{
    return c == ' ' || c == '\t';
}

// Changes only A to Z, whatever the locale, and passes other bytes through. Only the typed side of
// a comparison is lowered, so names in a command table must be written in lower case or they
// cannot be matched.
char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// The array is static, so row pointers and names taken from it stay valid for the whole program.
// Its size is fixed by CONSOLE_COMMAND_ROWS plus the ending row; a new command needs that constant
// raised, or the initializer does not compile.
const command_row *console_commands()
{
    return commands.data();
}

uint32_t console_command_rows()
{
    return static_cast<uint32_t>(commands.size() - 1);
}

uint32_t console_help_rows()
{
    return rows_listed();
}

int32_t command_help(Simulation *group, const char *argument, command_output output)
{
    const int32_t argument_length = text_length(argument, 1024);
    const bool listing = argument_length <= 0;
    if (listing && output != nullptr)
        output("Commands:");
    // Names are matched without regard to case, as the console matches commands.
    char wanted[TEXT_LINE_SIZE] = {0};
    const int32_t wanted_length = listing ? 0 : text_length(argument, static_cast<int32_t>(sizeof(wanted) - 1));
    for (int32_t i = 0; i < wanted_length; i++)
        wanted[i] = lowered(argument[i]);
    bool found = false;
    for (const command_row *row = console_commands(); row->operation != nullptr; row++) {
        if (!row_listed(*row))
            continue;
        if (listing) {
            help_line(*row, output);
            continue;
        }
        // The argument begins with the name: "simulation" finds "sim".
        const int32_t name_length = text_length(row->name, TEXT_BOUND);
        if (text_find(wanted, 0, wanted_length, row->name, name_length) == name_length) {
            help_line(*row, output);
            if (row->details != nullptr && row->details[0] != 0 && output != nullptr)
                output(row->details);
            found = true;
        }
    }
    if (!listing && !found)
        error_report(group != nullptr ? &group->errors : nullptr, NOT_FOUND, CONSOLE_UNIT, __LINE__);
    return 0;
}

// Writes byte by byte so that a control byte can be replaced on the way: an escape byte, 27, comes
// out as the four characters \x1B and does not act on the terminal. Null prints as an empty line.
// The line break is added here, so callers pass text without a final one.
void console_print(const char *text)
{
    // Line breaks and tabs are the commands' own layout; any other control byte
    // can only have come from outside (a file name in a message) and is escaped.
    for (const char *p = text != nullptr ? text : ""; *p != 0; p++) {
        // Where char is signed, a byte such as 0xC3 would be negative and pass the test for less
        // than 32. The unsigned value lets UTF-8 text through unescaped.
        const auto byte = static_cast<uint8_t>(*p);
        // A carriage return counts as layout only directly before a line feed; alone it would send
        // the cursor back over text already printed. Reading p[1] is within the string because *p
        // is not its NUL.
        const bool layout = byte == '\n' || byte == '\t' || (byte == '\r' && p[1] == '\n');
        if ((byte < 32 || byte == 127) && !layout)
            std::fprintf(stdout, "\\x%02X", byte);
        else
            std::fputc(*p, stdout);
    }
    std::fputc('\n', stdout);
    // Flushing after each text lets a reader on a pipe see it at once, even in the middle of a
    // long run.
    std::fflush(stdout);
}

void console_mode_set(Simulation *group, bool on)
{
    error_console_set(&group->errors, on);
}

bool console_mode(const Simulation *group)
{
    return error_console(&group->errors);
}

// Measures the first word, then looks for a row whose name has the same length and the same
// letters. "Run 2 days" has a word of 3, finds run and sets *argument to "2 days". Abbreviations
// do not match: "sta" finds nothing here, although console_complete would offer stats. *argument
// points into line and is valid only as long as line is.
const command_row *console_find(const command_row *table, const char *line, const char **argument)
{
    // Cleared before the first return, so a caller never reads a stale argument after a failed
    // lookup.
    if (argument != nullptr)
        *argument = nullptr;
    if (table == nullptr || line == nullptr)
        return nullptr;
    int32_t word = 0;
    while (word < TEXT_BOUND && line[word] != 0 && !is_separator(line[word]))
        word++;
    // Leading separators are not skipped here: a line that starts with one has an empty first word
    // and finds nothing. Callers move past them first.
    if (word == 0)
        return nullptr;
    for (const command_row *row = table; row->operation != nullptr; row++) {
        // Equal lengths are needed before the letters are compared. This keeps "st" from matching
        // stats and keeps the loop below inside the name.
        if (text_length(row->name, TEXT_BOUND) != word)
            continue;
        bool same = true;
        for (int32_t i = 0; i < word && same; i++)
            same = row->name[i] == lowered(line[i]);
        if (!same)
            continue;
        // Exactly one separator is dropped. "run " leaves the argument null, while a second space
        // before "2 days" stays at the front of the argument for the command to deal with.
        if (argument != nullptr && is_separator(line[word]) && line[word + 1] != 0)
            *argument = line + word + 1;
        return row;
    }
    return nullptr;
}

int32_t console_execute(Simulation *group, const char *line, command_output output)
{
    return console_execute_in(console_commands(), group, line, output);
}

int32_t console_execute_in(const command_row *table, Simulation *group, const char *line, command_output output)
{
    if (line == nullptr)
        return 0;
    int32_t start = 0;
    while (start < TEXT_BOUND && is_separator(line[start]))
        start++;
    if (start == TEXT_BOUND || line[start] == 0)
        return 0;
    const char *argument = nullptr;
    const command_row *row = console_find(table, line + start, &argument);
    if (row == nullptr) {
        error_report(group != nullptr ? &group->errors : nullptr, NOT_FOUND, CONSOLE_UNIT, __LINE__);
        return 0;
    }
    return row->operation(group, argument, output);
}

int32_t console_execute_bytes(Simulation *group, const char *line, size_t length, command_output output)
{
    if (line != nullptr && std::memchr(line, 0, length) != nullptr) {
        error_report(&group->errors, "Line holds a NUL byte", CONSOLE_UNIT, __LINE__);
        return 0;
    }
    return console_execute(group, line, output);
}

const char *console_complete(const char *prefix, int32_t *state)
{
    if (prefix == nullptr || state == nullptr || *state < 0)
        return nullptr;
    const int32_t length = text_length(prefix, TEXT_BOUND);
    const command_row *table = console_commands();
    int32_t index = 0;
    for (const command_row *row = table; row->operation != nullptr; row++, index++) {
        if (index < *state)
            continue;
        const int32_t name_length = text_length(row->name, TEXT_BOUND);
        bool same = name_length >= length;
        for (int32_t i = 0; i < length && same; i++)
            same = row->name[i] == lowered(prefix[i]);
        if (same) {
            *state = index + 1;
            return row->name;
        }
    }
    *state = -1;
    return nullptr;
}

bool console_takes_file(const char *line)
{
    if (line == nullptr)
        return false;
    while (is_separator(*line))
        line++;
    const command_row *row = console_find(console_commands(), line, nullptr);
    if (row == nullptr)
        return false;
    for (command_operation operation : file_commands)
        if (row->operation == operation)
            return true;
    return false;
}
