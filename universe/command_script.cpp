// Loading a Quillscript program through the command layer, and telling the
// user when the loaded script cannot act or has been dropped; kept apart so
// the file commands do not pull in the script machinery.
#include "entity/universal.h"
#include "toolkit/error.h"
#include "toolkit/file.h"
#include "universe/command_load.h"
#include "universe/sim.h"
#include "universe/sim_script.h"

namespace {

constexpr const char *DROPPED_NOTE = "The script was dropped; the apes' own behaviour resumes";
constexpr const char *NONE_NOTE = "No script is loaded; the apes keep their own behaviour";
constexpr const char *ASLEEP_NOTE = "Every ape is asleep; the script starts when they wake";

// What the last load did, for the note written after it.
enum load_outcome : int32_t { LOAD_NONE, LOAD_LOADED, LOAD_REFUSED };

int32_t command_load_script(Simulation *group, file_buffer *buffer, command_output output)
{
    (void)output;
    command_state &state = group->commands;
    state.script_replaced = group->interpreter != nullptr;
    if (sim_script_load_text(group, buffer) != 0) {
        state.script_outcome = LOAD_REFUSED;
        return error_report(&group->errors, "Failed to interpret file", "universe/command", __LINE__);
    }
    state.script_outcome = LOAD_LOADED;
    return 0;
}

bool every_ape_asleep(const Simulation *group)
{
    for (uint32_t i = 0; i < group->being_count; i++) {
        if (universal_awake_level(&group->land, &group->beings[i]) != AWAKE_ASLEEP)
            return false;
    }
    return group->being_count > 0;
}

} // namespace

int32_t command_script(Simulation *group, const char *argument, command_output output)
{
    command_state &state = group->commands;
    state.script_outcome = LOAD_NONE;
    const int32_t result = command_load(group, argument, output, command_load_script);
    if (state.script_outcome == LOAD_REFUSED)
        command_write(output, state.script_replaced ? DROPPED_NOTE : NONE_NOTE);
    else if (state.script_outcome == LOAD_LOADED && every_ape_asleep(group))
        command_write(output, ASLEEP_NOTE);
    state.script_outcome = LOAD_NONE;
    return result;
}

void command_cycle(Simulation *group, command_output output)
{
    const bool scripted = group->interpreter != nullptr;
    sim_cycle(group);
    if (scripted && group->interpreter == nullptr)
        command_write(output, DROPPED_NOTE);
}
