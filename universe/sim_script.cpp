#include "universe/sim_script.h"

#include <cstring>

#include "entity/being.h"
#include "script/bindings.h"
#include "script/interpret.h"
#include "script/parse.h"
#include "toolkit/error.h"
#include "toolkit/file.h"
#include "toolkit/math.h"
#include "universe/loop.h"
#include "universe/sim.h"

namespace {

constexpr uint32_t SCRIPT_CHUNK = 16;

// The text the loaded script was parsed from, as read: a world file carries
// it so that a resumed world goes on under the same program.
void source_forget(Simulation *group)
{
    void *block = group->script.source;
    block_free(&block);
    group->script.source = nullptr;
    group->script.source_length = 0;
}

int32_t script_pass(Simulation *group, being *local, void *data)
{
    (void)data;
    // An earlier being of this cycle may have failed and freed the script.
    if (group->interpreter == nullptr || local->delta.awake == 0) {
        return 0;
    }
    script_run_state state{};
    state.beings = std::span<being>(group->beings.data(), group->being_count);
    state.land = &group->land;
    if (script_run_being(group->interpreter, &state, local) != 0) {
        sim_script_free(group);
    }
    return 0;
}

} // namespace

void sim_script_cycle(Simulation *group)
{
    if (group == nullptr || group->interpreter == nullptr) {
        return;
    }
    group_loop(group, script_pass, SCRIPT_CHUNK);
}

void sim_script_free(Simulation *group)
{
    if (group == nullptr) {
        return;
    }
    script_free(group->interpreter);
    group->interpreter = nullptr;
    source_forget(group);
}

void sim_script_install(Simulation *group, compiled_script *script)
{
    script_bindings_attach(script);
    // Freeing the old script finishes any trace, so only the first script
    // loaded after start-up is traced.
    sim_script_free(group);
    script->trace = &group->script.trace;
    script_trace_start(&group->script.trace, &group->errors, group->selected);
    group->interpreter = script;
}

int32_t sim_script_load_text(Simulation *group, file_buffer *text)
{
    error_log *log = &group->errors;
    if (text == nullptr || text->data == nullptr) {
        return error_report(log, "File data could not be allocated", "universe/sim_script", __LINE__);
    }
    // Kept before parsing, which compacts the text in place.
    const uint32_t length = text->location < text->size ? text->location : text->size;
    uint8_t *copy = static_cast<uint8_t *>(block_new(length + 1u));
    if (copy == nullptr) {
        return error_report(log, "File data could not be allocated", "universe/sim_script", __LINE__);
    }
    std::memcpy(copy, text->data, length);
    compiled_script *script = script_parse(log, text, SCRIPT_MAIN_NAME, &group->script.names);
    if (script == nullptr) {
        void *block = copy;
        block_free(&block);
        // The failed parse has rewritten the shared name table under any
        // script loaded before, which could no longer name its own variables.
        sim_script_free(group);
        return -1;
    }
    sim_script_install(group, script);
    group->script.source = copy;
    group->script.source_length = length;
    return 0;
}

void sim_script_adopt(Simulation *group, compiled_script *script, uint8_t *text, uint32_t length)
{
    sim_script_install(group, script);
    group->script.source = text;
    group->script.source_length = length;
}

std::span<const uint8_t> sim_script_source(const Simulation *group)
{
    const uint8_t *text = group->script.source;
    return {text, text != nullptr ? group->script.source_length : 0u};
}

int32_t sim_script_load(Simulation *group, const char *path)
{
    file_buffer *text = file_buffer_new();
    if (text == nullptr) {
        return error_report(&group->errors, "File data could not be allocated", "universe/sim_script", __LINE__);
    }
    const int32_t result = file_read(&group->errors, text, path) == 0 ? sim_script_load_text(group, text) : -1;
    file_buffer_free(text);
    return result;
}
