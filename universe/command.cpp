// The command operations of the menus and the console: files, stop, quit,
// reset and the selection.
#include "universe/command.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "land/land.h"
#include "toolkit/error.h"
#include "toolkit/file.h"
#include "toolkit/io.h"
#include "toolkit/math.h"
#include "universe/command_load.h"
#include "universe/loop.h"
#include "universe/sim.h"
#include "universe/transfer.h"
#include "universe/world.h"

namespace {

constexpr const char *COMMAND_UNIT = "universe/command";

void command_remember_name(Simulation *group, const char *name)
{
    std::snprintf(group->commands.current_file_name, sizeof(group->commands.current_file_name), "%s", name);
}

// "Simulation file NAME open\n" and the like; the name is the user's text, shown with its control bytes escaped.
void command_file_message(command_output output, const char *kind, const char *name, const char *ending)
{
    char shown[COMMAND_FILE_NAME_SIZE];
    text_escape_controls(shown, name);
    // The 64 bytes beyond the name are for the fixed words: "Quillscript file " and " open\n" take
    // 17 + 6 = 23, and the ending zero one more.
    char message[COMMAND_FILE_NAME_SIZE + 64];
    std::snprintf(message, sizeof(message), "%s file %s%s", kind, shown, ending);
    output(message);
}

// The JSON that save writes opens with a brace; a packed file never does.
bool command_is_summary(const file_buffer *buffer)
{
    for (uint32_t i = 0; i < buffer->location; i++) {
        const uint8_t c = buffer->data[i];
        // Besides the space, 9 to 13 are tab, line feed, vertical tab, form feed and carriage
        // return, so the first byte that is not blank decides.
        if (c == ' ' || (c >= 9 && c <= 13))
            continue;
        return c == '{';
    }
    // An empty or wholly blank buffer is no summary, so the caller goes on to simulation_load with
    // it.
    return false;
}

// Fewer bytes than the magic, all of them the magic's own: the start of a
// world file, which the packed reader would only list as failed text.
bool command_is_world_start(const file_buffer *buffer)
{
    const size_t length = buffer->location;
    return length > 0 && length < WORLD_MAGIC.size() && std::memcmp(buffer->data, WORLD_MAGIC.data(), length) == 0;
}

// A world file is restored whole, its event output (when on) going to this
// command's output; a packed file replaces the beings, then re-initialises
// for a loaded simulation.
int32_t command_load_simulation(Simulation *group, file_buffer *buffer, command_output output)
{
    error_log *log = &group->errors;
    if (world_recognised({buffer->data, buffer->location})) {
        if (world_load(group, {buffer->data, buffer->location}, output) != 0)
            return error_report(log, "Failed to read in file", COMMAND_UNIT, __LINE__);
        return 0;
    }
    if (command_is_world_start(buffer))
        return error_report(log, "World file cut short", COMMAND_UNIT, __LINE__);
    if (command_is_summary(buffer))
        return error_report(log,
                            "This is a JSON summary written by save, which cannot be read back: "
                            "write a world file with checkpoint to resume a world",
                            COMMAND_UNIT, __LINE__);
    if (simulation_load(group, buffer) != 0)
        return error_report(log, "Failed to read in file", COMMAND_UNIT, __LINE__);
    sim_init(group, MODE_FILE, 0);
    // At once: a paused window or the next console command shows the loaded world.
    sim_initialise_pending(group);
    return 0;
}

int32_t command_no_selection(const Simulation *group, command_output output)
{
    // The longer text is for a group without beings, where no selection could be made at all.
    command_write(output,
                  group->being_count > 0 ? "No apes selected." : "No apes selected. Trying (re)running the Simulation");
    return 0;
}

} // namespace

command_state *command_state_get(Simulation *group)
{
    return &group->commands;
}

void command_settings_reset(Simulation *group)
{
    group->commands = command_state{1, 0, 0, {0}, 0, 0, false};
    group->info = command_info_state{COMMAND_LOG_INTERVAL, WATCH_NONE, 0};
    group->progress = nullptr;
    group->autosave = sim_autosave{};
    sim_event_output_set(group, nullptr, false);
}

void command_write(command_output output, const char *text)
{
    // A null output makes a command silent. command_file_message has no such test, so its callers
    // check output first.
    if (output != nullptr)
        output(text);
}

void command_write_format(command_output output, const char *format, ...)
{
    // Text beyond TEXT_LINE_SIZE - 1 characters is cut off, never written past the array.
    char text[TEXT_LINE_SIZE];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    command_write(output, text);
}

int32_t command_load(Simulation *group, const char *argument, command_output output, command_loader loader)
{
    const bool script = loader != command_load_simulation;
    error_log *log = &group->errors;
    command_state &state = group->commands;
    if (argument == nullptr || argument[0] == 0)
        return error_report(log,
                            script ? "No file name given, example: script program.qs"
                                   : "No file name given, example: open island.txt",
                            COMMAND_UNIT, __LINE__) +
               1;
    if (state.file_in_use) {
        command_write(output, "File interaction in use: open");
        return 0;
    }
    state.running = 0;
    command_write(output, "Simulation stopped");
    state.file_in_use = 1;
    // file_read names the cause of a failed read: a missing file, a directory, an empty file.
    file_buffer *buffer = file_buffer_new();
    if (buffer == nullptr || file_read(log, buffer, argument) != 0) {
        if (buffer == nullptr)
            error_report(log, "Failed to open file", COMMAND_UNIT, __LINE__);
        file_buffer_free(buffer);
        state.file_in_use = 0;
        return -1;
    }
    const int32_t loaded = loader(group, buffer, output);
    file_buffer_free(buffer);
    state.file_in_use = 0;
    // A refused file says so in the result as well, so the desktop can show it.
    if (loaded != 0)
        return -1;
    if (output != nullptr) {
        command_remember_name(group, argument);
        command_file_message(output, script ? "Quillscript" : "Simulation", argument, " open\n");
    }
    return 0;
}

int32_t command_open(Simulation *group, const char *argument, command_output output)
{
    return command_load(group, argument, output, command_load_simulation);
}

int32_t command_save(Simulation *group, const char *argument, command_output output)
{
    error_log *log = &group->errors;
    command_state &state = group->commands;
    if (argument == nullptr || argument[0] == 0)
        return error_report(log, "No file name given, example: save island.json", COMMAND_UNIT, __LINE__) + 1;
    if (state.file_in_use) {
        command_write(output, "File interaction in use: save");
        return 0;
    }
    state.running = 0;
    command_write(output, "Simulation stopped");
    file_buffer *buffer = simulation_save_contents(group);
    if (buffer == nullptr) {
        error_report(log, "Failed to generate output contents", COMMAND_UNIT, __LINE__);
        return 0;
    }
    state.file_in_use = 1;
    const int32_t written = file_write(log, buffer, argument);
    file_buffer_free(buffer);
    if (written == 0 && output != nullptr) {
        command_remember_name(group, argument);
        command_file_message(output, "Simulation", argument, " saved\n");
    }
    state.file_in_use = 0;
    return 0;
}

int32_t command_stop(Simulation *group, const char *argument, command_output output)
{
    (void)argument;
    group->commands.running = 0;
    command_write(output, "Simulation stopped");
    return 0;
}

int32_t command_quit(Simulation *group, const char *argument, command_output output)
{
    (void)argument;
    group->commands.busy = 0;
    group->commands.running = 0;
    command_write(output, "Simulation stopped");
    return 1;
}

int32_t command_reset(Simulation *group, const char *argument, command_output output)
{
    (void)argument;
    random_seed seed = group->land.genetics;
    random_next3(seed);
    const uint32_t start = static_cast<uint32_t>(seed[0]) * 65536u + seed[1];
    sim_init(group, MODE_NEW, start);
    sim_initialise_pending(group);
    command_write(output, "Simulation reset");
    return 0;
}

int32_t select_next(Simulation *group, const char *argument, command_output output)
{
    (void)argument;
    // Tested first because both the selection test and command_no_selection read through group.
    if (group == nullptr)
        return 0;
    if (group->selected == nullptr)
        return command_no_selection(group, output);
    selection_next(group);
    return 0;
}

int32_t select_previous(Simulation *group, const char *argument, command_output output)
{
    (void)argument;
    if (group == nullptr)
        return 0;
    if (group->selected == nullptr)
        return command_no_selection(group, output);
    selection_previous(group);
    return 0;
}
