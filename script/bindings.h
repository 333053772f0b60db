// The Quillscript bindings: what each variable of the name table reads from
// and writes to the simulation, and the hooks that load a being's values into
// a run and write them back when the run finishes.
#pragma once

#include <cstdint>

#include "script/interpret.h"

struct being;

// Value of a token: a number token reads the number table, a name token the
// variable (outputs computed from the world, operator constants 0-16,
// brain_value a brain cell, the rest the run's slots). Keywords and other
// token types fail without a report; errors 8, 9 and 10 are reported.
[[nodiscard]] int32_t script_get_value(script_run_state *state, uint8_t type, uint8_t index, int32_t *value);

// Sets variable index (>= 42) with its immediate effect on the selected being;
// -1 after error 8, 9 or 10, or silently for an index below 42.
[[nodiscard]] int32_t script_set_variable(script_run_state *state, int32_t index, int32_t value);

// Slots from the running being (facing, speed, honor, ... select_being).
void script_before_run(script_run_state *state, being *local);
// Slots back to the running being: facing, speed 0-39, energy, height, goal,
// drives, family names, honor and parasites.
void script_after_run(script_run_state *state, being *local);

// Sets last_output 41, keyword_count 4 and the four operations above.
void script_bindings_attach(compiled_script *script);
