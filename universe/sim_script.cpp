#include "universe/sim_script.h"

#include "entity/being.h"
#include "script/bindings.h"
#include "script/interpret.h"
#include "script/parse.h"
#include "toolkit/error.h"
#include "toolkit/file.h"
#include "universe/loop.h"
#include "universe/sim.h"

namespace {

constexpr uint32_t SCRIPT_CHUNK = 16;

int32_t script_pass(Simulation *group, being *local, void *data)
{
    (void)data;
    // An earlier being of this cycle may have failed and freed the script.
    if (group->interpreter == nullptr || local->delta.awake == 0) {
        return 0;
    }
    script_run_state state{};
    state.beings = std::span<being>(group->beings.data(), group->being_count);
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
}

void sim_script_install(Simulation *group, compiled_script *script)
{
    script_bindings_attach(script);
    // Freeing the old script finishes any trace, so only the first script
    // loaded after start-up is traced.
    sim_script_free(group);
    script_trace_start(group->selected);
    group->interpreter = script;
}

int32_t sim_script_load_text(Simulation *group, file_buffer *text)
{
    compiled_script *script = script_parse(text, SCRIPT_MAIN_NAME, script_names());
    if (script == nullptr) {
        // The failed parse has rewritten the shared name table under any
        // script loaded before, which could no longer name its own variables.
        sim_script_free(group);
        return -1;
    }
    sim_script_install(group, script);
    return 0;
}

int32_t sim_script_load(Simulation *group, const char *path)
{
    file_buffer *text = file_buffer_new();
    if (text == nullptr) {
        return error_report("File data could not be allocated", "universe/sim_script", __LINE__);
    }
    const int32_t result = file_read(text, path) == 0 ? sim_script_load_text(group, text) : -1;
    file_buffer_free(text);
    return result;
}
