// The trace: a readable record of one being's first run after a script is
// loaded, written into a text buffer the interface may take once it is done.
// Each world keeps its own trace record; a script's runs write the trace the
// script points at.
#pragma once

#include <cstdint>

struct being;
struct compiled_script;
struct error_log;
struct file_buffer;
struct script_run_state;

enum script_trace_phase : int32_t {
    SCRIPT_TRACE_ARMED = 0,
    SCRIPT_TRACE_ON,
    SCRIPT_TRACE_FINISHED,
};

struct script_trace {
    int32_t phase; // SCRIPT_TRACE_ARMED at start (a zeroed record)
    file_buffer *buffer; // owned
    const being *target;
    int32_t level;
};

// Loading a script starts the trace for target when it is armed or on: 0, or
// -1 after "Could not set up special use file" (reported to log).
int32_t script_trace_start(script_trace *trace, error_log *log, const being *target);
// Freeing a script frees the buffer; the trace stays finished (armed stays
// armed). Null is ignored.
void script_trace_free(script_trace *trace);
int32_t script_trace_phase_now(const script_trace *trace);
// The trace text once finished (null before, and after the script was freed).
const file_buffer *script_trace_buffer(const script_trace *trace);
// The traced being while the trace is on, else null.
const being *script_trace_target(const script_trace *trace);
// Back to armed with no buffer, as at start-up.
void script_trace_reset(script_trace *trace);

// Whether the run of state writes the trace: its script has one, it is on
// and the run's being is the target.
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
