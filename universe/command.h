// The command layer: operations a user starts by name (open, script, save,
// stop, quit, reset, next, previous) with one common shape, so the menus and
// the console command table can call any of them alike.
#pragma once

#include <cstddef>
#include <cstdint>

struct Simulation;

// Receives one text for the user (a line, possibly holding line breaks); valid only during the call.
using command_output = void (*)(const char *text);
// (container, argument text or null, output or null) -> 0, or 1 to end a console
// (quit) or after a failed reset. With a null output nothing is written.
using command_operation = int32_t (*)(Simulation *group, const char *argument, command_output output);

constexpr size_t COMMAND_FILE_NAME_SIZE = 4096;
// Name the script compiler gives the program's main function.
constexpr int32_t COMMAND_SCRIPT_MAIN_NAME = 112;

struct command_state {
    int32_t running; // cleared by every stopping operation; run and step go on while set
    int32_t busy; // a run or step loop is in progress
    int32_t file_in_use; // a file is being read or written
    char current_file_name[COMMAND_FILE_NAME_SIZE]; // the last file opened or saved
    uint32_t watch_length; // running length of the text a watch or view is building
    int32_t script_outcome; // what the last script load did (universe/command_script)
    bool script_replaced; // it replaced a script loaded before
};

// The command state of group (running starts set).
command_state *command_state_get(Simulation *group);
// Every setting the commands change back to its start (nothing watched,
// interval 60, no event output, no autosave, no progress): for a new world.
void command_settings_reset(Simulation *group);
// Hands text to output; nothing without an output.
void command_write(command_output output, const char *text);
// printf-style command_write of one line of at most 4095 bytes.
void command_write_format(command_output output, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Stops the simulation and loads a packed simulation file (argument: its name).
// A file that cannot be read is reported with its cause ("File does not
// exist", "File is a directory", ...); on success the container is
// re-initialised for a loaded simulation, its island rebuilt at once so the
// next command sees the loaded world, and "Simulation file NAME open\n"
// written ("Quillscript file NAME open\n" for a script). No name reports what
// is needed. -1 when the file could not be read or was refused (after the
// report), else 0.
int32_t command_open(Simulation *group, const char *argument, command_output output);
// Stops the simulation and loads a Quillscript program that from the next cycle
// on runs for every awake being (with a note when every ape is asleep); -1 as
// for command_open. A program that does not parse leaves no script loaded, and
// the note says so.
int32_t command_script(Simulation *group, const char *argument, command_output output);
// One cycle of the run and step loops: a script that fails in it is dropped by
// the cycle, and output is told the apes' own behaviour resumes.
void command_cycle(Simulation *group, command_output output);
// Stops the simulation and saves it as JSON under the argument's name; a
// failed save leaves any existing file of that name as it was.
int32_t command_save(Simulation *group, const char *argument, command_output output);
// Clears running; writes "Simulation stopped".
int32_t command_stop(Simulation *group, const char *argument, command_output output);
// Clears busy and running; writes "Simulation stopped"; returns 1.
int32_t command_quit(Simulation *group, const char *argument, command_output output);
// A new simulation from a seed derived from the land's, made at once so the
// next command sees it. 0.
int32_t command_reset(Simulation *group, const char *argument, command_output output);
// Selection to the next / previous being, wrapping around; with nothing
// selected, a note that no ape is selected.
int32_t select_next(Simulation *group, const char *argument, command_output output);
int32_t select_previous(Simulation *group, const char *argument, command_output output);
