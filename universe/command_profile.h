// The console's profile: the time each step of the cycle takes, over the
// last cycles, measured only from `profile on` to `profile off`, so nothing
// else the program prints or saves ever depends on timing.
#pragma once

#include <cstdint>

#include "universe/command.h"

struct Simulation;

// profile on: time the cycles from now on; profile off: stop timing; profile:
// the table of the last cycles timed (at most 60), per step in microseconds
// a cycle and as a share of the cycle, then the ordered and parallel shares.
int32_t command_profile(Simulation *group, const char *argument, command_output output);
