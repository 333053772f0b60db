#include "script/trace.h"

#include "script/interpret.h"
#include "toolkit/error.h"
#include "toolkit/file.h"

namespace {

script_trace *trace_of(const script_run_state *state)
{
    return state != nullptr && state->script != nullptr ? state->script->trace : nullptr;
}

// The trace is only a record of the run: a write that fails for want of
// memory leaves it short, and the run goes on regardless.
void trace_put(script_trace *trace, const char *text, bool line_end)
{
    (void)file_put_text(trace->buffer, text, line_end);
}

} // namespace

bool script_trace_active(const script_run_state *state)
{
    const script_trace *trace = trace_of(state);
    return trace != nullptr && trace->phase == SCRIPT_TRACE_ON && trace->buffer != nullptr && state->local != nullptr &&
           state->local == trace->target;
}

void script_trace_finish(const script_run_state *state)
{
    if (script_trace_active(state)) {
        trace_of(state)->phase = SCRIPT_TRACE_FINISHED;
    }
}

int32_t script_trace_start(script_trace *trace, error_log *log, const being *target)
{
    if (trace->phase == SCRIPT_TRACE_FINISHED) {
        return 0;
    }
    if (trace->buffer == nullptr) {
        trace->buffer = file_buffer_new();
        if (trace->buffer == nullptr) {
            return error_report(log, "Could not set up special use file", "script/interpret", __LINE__);
        }
    }
    trace->phase = SCRIPT_TRACE_ON;
    trace->target = target;
    trace->level = 0;
    return 0;
}

void script_trace_free(script_trace *trace)
{
    if (trace == nullptr || trace->phase == SCRIPT_TRACE_ARMED) {
        return;
    }
    file_buffer_free(trace->buffer);
    trace->buffer = nullptr;
    trace->target = nullptr;
    trace->phase = SCRIPT_TRACE_FINISHED;
}

int32_t script_trace_phase_now(const script_trace *trace)
{
    return trace->phase;
}

const file_buffer *script_trace_buffer(const script_trace *trace)
{
    return trace->phase == SCRIPT_TRACE_FINISHED ? trace->buffer : nullptr;
}

const being *script_trace_target(const script_trace *trace)
{
    return trace->phase == SCRIPT_TRACE_ON ? trace->target : nullptr;
}

void script_trace_reset(script_trace *trace)
{
    file_buffer_free(trace->buffer);
    *trace = script_trace{SCRIPT_TRACE_ARMED, nullptr, nullptr, 0};
}

void script_trace_text(const script_run_state *state, const char *text)
{
    if (script_trace_active(state)) {
        trace_put(trace_of(state), text, false);
    }
}

void script_trace_number(const script_run_state *state, int32_t value)
{
    if (script_trace_active(state)) {
        (void)file_put_number(trace_of(state)->buffer, value); // as trace_put: a short trace is no failure
    }
}

void script_trace_name(const script_run_state *state, const compiled_script *script, int32_t index)
{
    if (!script_trace_active(state) || script->names == nullptr || index < 0 || index >= SCRIPT_NAME_COUNT) {
        return;
    }
    // A name fills at most 30 of its 32 bytes, so it always ends in NUL.
    trace_put(trace_of(state), (*script->names)[static_cast<size_t>(index)].data(), false);
}

void script_trace_line(const script_run_state *state, int32_t change)
{
    if (!script_trace_active(state)) {
        return;
    }
    script_trace *trace = trace_of(state);
    trace->level += change;
    if (trace->level < 0) {
        trace->level = 0;
    }
    trace_put(trace, nullptr, true);
    for (int32_t i = 0; i < trace->level; i++) {
        trace_put(trace, "  ", false);
    }
}

void script_trace_error(const script_run_state *state, const char *message)
{
    if (!script_trace_active(state)) {
        return;
    }
    script_trace *trace = trace_of(state);
    trace_put(trace, " [ ERROR : ", false);
    trace_put(trace, message, false);
    trace_put(trace, " ]", false);
    script_trace_line(state, 0);
    trace->phase = SCRIPT_TRACE_FINISHED;
}
