// Console operations on whole worlds and on the population's history: the
// world file, writing one now and then during a run, and the history CSV.
#pragma once

#include <cstdint>

#include "universe/command.h"

// Writes the world file named by the argument: "World file NAME saved".
int32_t command_checkpoint(Simulation *group, const char *argument, command_output output);
// "N UNIT FILE": a world file to FILE whenever the clock reaches a multiple of
// N UNIT (counted from day 0), replaced atomically each time; "off" stops it;
// no argument shows the setting.
int32_t command_autosave(Simulation *group, const char *argument, command_output output);
// "FILE": keeps FILE up to date with the history as CSV, one row per logging
// interval; "off" stops; no argument shows the setting.
int32_t command_record(Simulation *group, const char *argument, command_output output);
// Writes the history so far as CSV to the argument's file, once.
int32_t command_history(Simulation *group, const char *argument, command_output output);
