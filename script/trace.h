// The trace: a readable record of one being's first run after a script is
// loaded, written into a text buffer the interface may take once it is done.
#pragma once

#include <cstdint>

struct being;
struct compiled_script;
struct file_buffer;
struct script_run_state;

enum script_trace_phase : int32_t {
    SCRIPT_TRACE_ARMED = 0,
    SCRIPT_TRACE_ON,
    SCRIPT_TRACE_FINISHED,
};

// Loading a script starts the trace for target when it is armed or on: 0, or
// -1 after "Could not set up special use file".
int32_t script_trace_start(const being *target);
// Freeing a script frees the buffer; the trace stays finished (armed stays armed).
void script_trace_free();
int32_t script_trace_phase_now();
// The trace text once finished (null before, and after the script was freed).
const file_buffer *script_trace_buffer();
// The traced being while the trace is on, else null.
const being *script_trace_target();
// Back to armed with no buffer, as at start-up.
void script_trace_reset();

// Whether the run of state writes the trace: it is on and the run's being is the target.
bool script_trace_active(const script_run_state *state);
// Ends the trace when the run of state is the traced one (its run is over).
void script_trace_finish(const script_run_state *state);

// Trace output of a run; each writes only while the trace is on and the run's
// being is the target.
void script_trace_text(const script_run_state *state, const char *text);
void script_trace_number(const script_run_state *state, int32_t value);
void script_trace_name(const script_run_state *state, const compiled_script *script, int32_t index);
// CR LF, then two spaces per level after the level has changed by change.
void script_trace_line(const script_run_state *state, int32_t change);
// The run's error: " [ ERROR : ", message, " ]", a new line; then finished.
void script_trace_error(const script_run_state *state, const char *message);
