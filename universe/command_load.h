// Inside the command layer: the load shared by open and script.
#pragma once

#include <cstdint>

#include "universe/command.h"

struct file_buffer;

// Turns a file read whole into the simulation's state: 0, or -1 after its own
// reports. The buffer stays the caller's; output is the command's.
using command_loader = int32_t (*)(Simulation *group, file_buffer *buffer, command_output output);

// The checks, messages and reports shared by open and script around loader.
int32_t command_load(Simulation *group, const char *argument, command_output output, command_loader loader);
