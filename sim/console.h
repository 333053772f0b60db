// The console's vocabulary: one row per command name (aliases are rows
// without a help text), the help listing, and the console state that a text
// front end installs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "universe/command.h"

struct Simulation;

struct command_row {
    command_operation operation; // null ends a table
    const char *name; // the word the user types
    const char *arguments; // syntax shown by help, may be ""
    const char *help; // null or "" for an alias, which help leaves out
    // What help COMMAND prints below the help line: arguments, units and an
    // example, a few lines indented by three spaces. Null or "" for none.
    const char *details;
};

// Width of the name and arguments column of the help listing.
constexpr int32_t CONSOLE_HELP_WIDTH = 28;

// The command table in its fixed order, ended by a row whose operation is null.
const command_row *console_commands();
// Rows of the table before its ending row, and those help lists.
uint32_t console_command_rows();
uint32_t console_help_rows();

// "Commands:" and one line per listed row with no argument; with an argument,
// the line and the details of every listed row whose name the argument begins
// with (in any case), or the report "Command not found, type help for more
// information". Returns 0.
int32_t command_help(Simulation *group, const char *argument, command_output output);

// Prints text and a line break on standard output and flushes it; control
// bytes other than line breaks and tabs are shown escaped (\xNN).
void console_print(const char *text);

// Console mode: every error report of group is printed as a line instead of being kept.
void console_mode_set(Simulation *group, bool on);
bool console_mode(const Simulation *group);

// The row of table whose name is the first word of line (up to a space, a
// tab or the end), in any case, or null. *argument becomes the rest after the
// separating space or tab, or null when nothing follows.
const command_row *console_find(const command_row *table, const char *line, const char **argument);

// Runs one line against the command table: the operation's result, 0 for a
// line of nothing but spaces, or 0 after reporting a line that names no
// command ("Command not found, type help for more information").
int32_t console_execute(Simulation *group, const char *line, command_output output);
// The same against another table (a front end's own, a test's).
int32_t console_execute_in(const command_row *table, Simulation *group, const char *line, command_output output);
// The same for a line of length bytes as it was read, which may hold NUL
// bytes: such a line is refused whole ("Line holds a NUL byte"), since every
// command would see it cut short and a file name would name another file.
int32_t console_execute_bytes(Simulation *group, const char *line, size_t length, command_output output);

// Tab completion of the first word: the next command name (aliases included)
// that begins with prefix in any case, in table order, or null after the last.
// *state starts at 0 and is advanced by each call.
const char *console_complete(const char *prefix, int32_t *state);
// Whether the command that line begins with takes a file name (open, load,
// script, save, speak, alpha, snapshot, checkpoint, autosave, record, history,
// plot, animate), so that Tab completes file names after it.
bool console_takes_file(const char *line);
