// The Quillscript interpreter: runs a compiled script for one being at a time
// straight off the token code, validating each statement as it executes, and
// the trace that records one being's first run as readable text.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "script/parse.h"
#include "script/trace.h"

struct being;
struct land_record;

constexpr int32_t SCRIPT_BLOCK_DEPTH = 16;
constexpr int32_t SCRIPT_STEP_LIMIT = 4096;
constexpr int32_t SCRIPT_SLOT_FIRST = 43; // slot k holds the variable of name index 43 + k
constexpr int32_t SCRIPT_SLOTS = 256;

// Kind bytes of a block entry; any other kind is a while loop, whose kind and
// bytes are the first nine bytes of its condition.
constexpr uint8_t SCRIPT_BLOCK_PLAIN = 0; // an if block or the main function
constexpr uint8_t SCRIPT_BLOCK_CALL = 'f'; // a call not yet entered
constexpr uint8_t SCRIPT_BLOCK_RUNNING = 'r'; // a function being run

struct script_block {
    uint8_t kind;
    std::array<uint8_t, 8> bytes; // call: body then return position, little-endian
    int32_t position; // while: the first statement of the body
};

// Made fresh for every being on every cycle.
struct script_run_state {
    int32_t resume; // 0 from the start, else where an unfinished run stopped
    being *local; // the running being (also the trace filter)
    const compiled_script *script; // the program being run (its number table)
    std::span<being> beings; // the live beings in slot order, as the bindings see them
    const land_record *land; // the island and its clock, read by the bindings
    std::array<int32_t, SCRIPT_SLOTS> variables;
    int32_t depth; // 0-16
    std::array<script_block, SCRIPT_BLOCK_DEPTH> blocks;
    bool main_started;
    bool traced; // this run writes the trace (taken when the run starts)
};

// Runs the whole script for local: resets the state (numbers, blocks, slots),
// the before-run hook, the run, and the after-run hook when the run finished.
// state->beings and state->land must be set by the caller. 0, or -1 after a report.
[[nodiscard]] int32_t script_run_being(compiled_script *script, script_run_state *state, being *local);

// The run loop on a prepared state, from resume (or the code start), for at
// most 4096 statements; an unfinished run leaves resume at its position and
// returns 0. -1 after a report. The traced being's run ends the trace either way.
[[nodiscard]] int32_t script_run(compiled_script *script, script_run_state *state);

// Executes the statement at code position: bytes used (> 0), 0 when the run
// loop must handle the top of the block stack, or -1 after a report.
[[nodiscard]] int32_t script_statement(compiled_script *script, script_run_state *state, int32_t position);

// Evaluates the expression in bytes (available of them) that ends in end (')'
// or ';'): its length (3 or 7) with the value in *value, or -1 after a report.
// Numbers and slot variables are read here; get_value is asked for the rest.
[[nodiscard]] int32_t script_evaluate(compiled_script *script, script_run_state *state, const uint8_t *bytes,
                                      int32_t available, uint8_t end, int32_t *value);

// Operator index 0-17 applied to a and b in wrapping 32-bit arithmetic: 0 and
// the result, or -1 (no report) for 18 and above.
int32_t script_apply_operator(int32_t op, int32_t a, int32_t b, int32_t *result);
