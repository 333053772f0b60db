#include "universe/command_world.h"

#include <cstdio>
#include <cstring>

#include "land/time.h"
#include "toolkit/error.h"
#include "toolkit/io.h"
#include "universe/command_info.h"
#include "universe/history.h"
#include "universe/sim.h"
#include "universe/world.h"

namespace {

constexpr const char *COMMAND_WORLD_UNIT = "universe/command";

bool has_text(const char *argument)
{
    return argument != nullptr && text_length(argument, TEXT_BOUND) > 0;
}

bool is_off(const char *argument)
{
    return std::strcmp(argument, "off") == 0;
}

// Between the cycles of a run (or of the desktop's paints): the world file is
// written when the clock lands on the interval.
void autosave_cycle(Simulation *group)
{
    sim_autosave &autosave = group->autosave;
    if (autosave.interval == 0)
        return;
    const uint64_t minutes = uint64_t{land_date(&group->land)} * TIME_DAY_MINUTES + land_time(&group->land);
    if (minutes % autosave.interval != 0)
        return;
    command_state *state = command_state_get(group);
    if (state->file_in_use)
        return;
    state->file_in_use = 1;
    if (world_save_file(group, autosave.path) != 0)
        error_report(&group->errors, "Autosave failed; it is tried again at the next interval", COMMAND_WORLD_UNIT,
                     __LINE__);
    state->file_in_use = 0;
}

} // namespace

int32_t command_checkpoint(Simulation *group, const char *argument, command_output output)
{
    if (!has_text(argument)) {
        error_report(&group->errors, "A world file needs a name: checkpoint FILE", COMMAND_WORLD_UNIT, __LINE__);
        return 0;
    }
    command_state *state = command_state_get(group);
    if (state->file_in_use) {
        command_write(output, "File interaction in use: checkpoint");
        return 0;
    }
    state->file_in_use = 1;
    const int32_t written = world_save_file(group, argument);
    state->file_in_use = 0;
    if (written == 0) {
        std::snprintf(state->current_file_name, sizeof state->current_file_name, "%s", argument);
        command_write_format(output, "World file %s saved", argument);
    }
    return 0;
}

int32_t command_autosave(Simulation *group, const char *argument, command_output output)
{
    sim_autosave &autosave = group->autosave;
    if (!has_text(argument)) {
        if (autosave.interval == 0)
            command_write(output, "Autosave is off");
        else
            command_write_format(output, "Autosaving to %s every %u%s", autosave.path, autosave.count,
                                 time_unit_text(autosave.unit));
        return 0;
    }
    if (is_off(argument)) {
        autosave.interval = 0;
        sim_cycle_hook_set(group, nullptr);
        command_write(output, "Autosave turned off");
        return 0;
    }
    // The count and the unit are the first two words, the file name the rest.
    const char *usage = "Autosave needs a time and a file: autosave 2 days world.qmw, or autosave off";
    const char *at = argument;
    char time_text[TEXT_LINE_SIZE];
    size_t used = 0;
    for (int32_t word = 0; word < 2; word++) {
        while (*at == ' ')
            at++;
        while (*at != 0 && *at != ' ' && used + 1 < sizeof time_text)
            time_text[used++] = *at++;
        if (word == 0 && used + 1 < sizeof time_text)
            time_text[used++] = ' ';
    }
    time_text[used] = 0;
    while (*at == ' ')
        at++;
    uint32_t count = 0;
    int32_t unit = TIME_UNIT_DAY;
    if (*at == 0 || time_parse(&group->errors, time_text, &count, &unit) != 0 || count == 0) {
        error_report(&group->errors, usage, COMMAND_WORLD_UNIT, __LINE__);
        return 0;
    }
    if (std::strlen(at) >= sizeof autosave.path) {
        error_report(&group->errors, "Autosave file name is too long", COMMAND_WORLD_UNIT, __LINE__);
        return 0;
    }
    autosave.interval = uint64_t(count) * time_unit_minutes(unit);
    autosave.count = count;
    autosave.unit = unit;
    std::snprintf(autosave.path, sizeof autosave.path, "%s", at);
    sim_cycle_hook_set(group, autosave_cycle);
    command_write_format(output, "Autosaving to %s every %u%s", autosave.path, count, time_unit_text(unit));
    return 0;
}

int32_t command_record(Simulation *group, const char *argument, command_output output)
{
    if (!has_text(argument)) {
        const char *path = history_record_path(group);
        if (path == nullptr)
            command_write(output, "Not recording");
        else
            command_write_format(output, "Recording the history to %s", path);
        return 0;
    }
    if (is_off(argument)) {
        history_record_stop(group);
        command_write(output, "Recording stopped");
        return 0;
    }
    if (history_record_start(group, argument) == 0)
        command_write_format(output, "Recording the history to %s", argument);
    return 0;
}

int32_t command_history(Simulation *group, const char *argument, command_output output)
{
    if (!has_text(argument)) {
        error_report(&group->errors, "The history needs a file name: history FILE.csv", COMMAND_WORLD_UNIT, __LINE__);
        return 0;
    }
    if (history_write_csv(group, argument) == 0)
        command_write_format(output, "History of %u rows saved to %s", history_count(group), argument);
    return 0;
}
