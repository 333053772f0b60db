#include "script/trace.h"

#include "script/interpret.h"
#include "toolkit/error.h"
#include "toolkit/file.h"

namespace {

struct trace_record {
    int32_t phase;
    file_buffer *buffer;
    const being *target;
    int32_t level;
};

trace_record trace{SCRIPT_TRACE_ARMED, nullptr, nullptr, 0};

} // namespace

bool script_trace_active(const script_run_state *state)
{
    return trace.phase == SCRIPT_TRACE_ON && trace.buffer != nullptr && state != nullptr &&
           state->local != nullptr && state->local == trace.target;
}

void script_trace_finish(const script_run_state *state)
{
    if (script_trace_active(state)) {
        trace.phase = SCRIPT_TRACE_FINISHED;
    }
}

int32_t script_trace_start(const being *target)
{
    if (trace.phase == SCRIPT_TRACE_FINISHED) {
        return 0;
    }
    if (trace.buffer == nullptr) {
        trace.buffer = file_buffer_new();
        if (trace.buffer == nullptr) {
            return error_report("Could not set up special use file", "script/interpret", __LINE__);
        }
    }
    trace.phase = SCRIPT_TRACE_ON;
    trace.target = target;
    trace.level = 0;
    return 0;
}

void script_trace_free()
{
    if (trace.phase == SCRIPT_TRACE_ARMED) {
        return;
    }
    file_buffer_free(trace.buffer);
    trace.buffer = nullptr;
    trace.target = nullptr;
    trace.phase = SCRIPT_TRACE_FINISHED;
}

int32_t script_trace_phase_now()
{
    return trace.phase;
}

const file_buffer *script_trace_buffer()
{
    return trace.phase == SCRIPT_TRACE_FINISHED ? trace.buffer : nullptr;
}

const being *script_trace_target()
{
    return trace.phase == SCRIPT_TRACE_ON ? trace.target : nullptr;
}

void script_trace_reset()
{
    file_buffer_free(trace.buffer);
    trace = trace_record{SCRIPT_TRACE_ARMED, nullptr, nullptr, 0};
}

void script_trace_text(const script_run_state *state, const char *text)
{
    if (script_trace_active(state)) {
        file_put_text(trace.buffer, text, false);
    }
}

void script_trace_number(const script_run_state *state, int32_t value)
{
    if (script_trace_active(state)) {
        file_put_number(trace.buffer, value);
    }
}

void script_trace_name(const script_run_state *state, const compiled_script *script, int32_t index)
{
    if (!script_trace_active(state) || script->names == nullptr || index < 0 || index >= SCRIPT_NAME_COUNT) {
        return;
    }
    // A name fills at most 30 of its 32 bytes, so it always ends in NUL.
    file_put_text(trace.buffer, (*script->names)[static_cast<size_t>(index)].data(), false);
}

void script_trace_line(const script_run_state *state, int32_t change)
{
    if (!script_trace_active(state)) {
        return;
    }
    trace.level += change;
    if (trace.level < 0) {
        trace.level = 0;
    }
    file_put_text(trace.buffer, nullptr, true);
    for (int32_t i = 0; i < trace.level; i++) {
        file_put_text(trace.buffer, "  ", false);
    }
}

void script_trace_error(const script_run_state *state, const char *message)
{
    if (!script_trace_active(state)) {
        return;
    }
    file_put_text(trace.buffer, " [ ERROR : ", false);
    file_put_text(trace.buffer, message, false);
    file_put_text(trace.buffer, " ]", false);
    script_trace_line(state, 0);
    trace.phase = SCRIPT_TRACE_FINISHED;
}
