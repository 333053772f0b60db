// What the harnesses share: a check that stops the process (it must fail in
// Release builds too), an input copied into a file buffer as file_read leaves
// it, and one small generated world that every input starts from afresh.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "entity/being.h"
#include "entity/episodic.h"
#include "land/land.h"
#include "land/time.h"
#include "script/interpret.h"
#include "toolkit/error.h"
#include "toolkit/file.h"
#include "universe/command.h"
#include "universe/command_info.h"
#include "universe/history.h"
#include "universe/sim.h"
#include "universe/sim_script.h"

#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                         \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

namespace fuzz_world {

// The input as file_read would hold it: the bytes, then as many zeros, so a
// NUL follows the text. Null when the input is empty or too large to hold.
inline file_buffer *buffer_of(const uint8_t *data, size_t size)
{
    if (size == 0 || size > UINT32_MAX / 2)
        return nullptr;
    file_buffer *buffer = file_buffer_new();
    if (buffer == nullptr)
        return nullptr;
    std::free(buffer->data);
    buffer->size = static_cast<uint32_t>(size * 2);
    buffer->data = static_cast<uint8_t *>(std::calloc(size * 2, 1));
    if (buffer->data == nullptr) {
        buffer->size = 0;
        file_buffer_free(buffer);
        return nullptr;
    }
    std::memcpy(buffer->data, data, size);
    buffer->location = static_cast<uint32_t>(size);
    return buffer;
}

// A log of the harness's own for what it runs outside the world, kept rather
// than printed and emptied for each input.
inline error_log *reports()
{
    static error_log *log = new error_log();
    error_console_set(log, false);
    error_report(log, nullptr, "tests/fuzz", __LINE__);
    return log;
}

constexpr uint32_t SEED = 0x51C0FFEE;
// Few beings keep a cycle cheap.
constexpr uint32_t BEINGS = 6;
// Midday, so most beings are awake and run the script.
constexpr uint16_t START_TIME = 720;

// The one world of the process, made at the first input and kept to the end.
inline Simulation *&world()
{
    static Simulation *group = nullptr;
    return group;
}

// What restore() puts back: the small world as build() left it, apart from
// the island (which no input but a new one changes) and the pointers the
// world owns.
struct world_snapshot {
    std::array<being, BEINGS> beings;
    sim_recent_deaths recent_deaths;
    int32_t selected; // slot, or -1 for none
    uint32_t being_count;
    uint32_t being_max;
    uint32_t real_time;
    uint32_t last_time;
    uint32_t window_being_cycles;
    uint32_t being_cycles;
    uint32_t window_cycles;
    uint32_t cycles;
    int32_t initialising;
    int32_t pending_mode;
    int32_t population_end_reported;
    int32_t watch_text_enabled;
    sim_tally tally;
    uint32_t world_serial;
    sim_autosave autosave;
    std::array<watch_list, 2> watch_lists;
    weather_state weather;
    random_seed land_seed;
    uint32_t date;
    uint16_t time;
    command_state command;
    command_info_state info;
};

inline world_snapshot &saved()
{
    static world_snapshot *snapshot = new world_snapshot(); // a weather record is megabytes
    return *snapshot;
}

// Set when an input replaced the world wholesale (a world file, whose island
// may have grown from another seed), so the next restore rebuilds it.
inline bool &replaced()
{
    static bool flag = false;
    return flag;
}

inline void touch()
{
    replaced() = true;
}

// A new island from the fixed seed with its first population cut to BEINGS,
// the slots above them zeroed, run on to midday, then remembered for restore().
inline void build(Simulation *group)
{
    sim_init(group, MODE_NEW, SEED);
    sim_cycle(group);
    group->being_count = BEINGS;
    std::memset(static_cast<void *>(&group->beings[BEINGS]), 0, sizeof(being) * (BEING_MAX - BEINGS));
    // Births and deaths are printed on standard output, which fuzzing has no use for.
    group->birth_report = nullptr;
    group->death_report = nullptr;
    // One cycle at midday decides who is awake there.
    land_set_time(&group->land, START_TIME);
    land_tide(&group->land);
    sim_cycle(group);

    world_snapshot &snapshot = saved();
    std::memcpy(static_cast<void *>(snapshot.beings.data()), group->beings.data(), sizeof(being) * BEINGS);
    snapshot.recent_deaths = group->recent_deaths;
    snapshot.selected = group->selected == nullptr ? -1 : static_cast<int32_t>(group->selected - group->beings.data());
    snapshot.being_count = group->being_count;
    snapshot.being_max = group->being_max;
    snapshot.real_time = group->real_time;
    snapshot.last_time = group->last_time;
    snapshot.window_being_cycles = group->window_being_cycles;
    snapshot.being_cycles = group->being_cycles;
    snapshot.window_cycles = group->window_cycles;
    snapshot.cycles = group->cycles;
    snapshot.initialising = group->initialising;
    snapshot.pending_mode = group->pending_mode;
    snapshot.population_end_reported = group->population_end_reported;
    snapshot.watch_text_enabled = group->watch_text_enabled;
    snapshot.tally = group->tally;
    snapshot.world_serial = group->world_serial;
    snapshot.autosave = group->autosave;
    snapshot.watch_lists = group->watch_lists;
    snapshot.weather = group->land.weather;
    snapshot.land_seed = group->land.genetics;
    snapshot.date = group->land.date;
    snapshot.time = group->land.time;
    snapshot.command = *command_state_get(group);
    snapshot.info = *command_info_get(group);
}

// Puts the world back as build() left it, so every input meets the same
// world whatever the inputs before it did. A new island (reset, open, a
// world file) is rebuilt whole; otherwise the beings, the clock, the weather,
// the settings and the command state are copied back, and what an input may
// have attached (a script, its trace, an animation, event output, progress,
// history rows, reports) is let go.
inline Simulation *restore()
{
    if (world() == nullptr) {
        world() = sim_create();
        FUZZ_CHECK(world() != nullptr);
        build(world());
    }
    Simulation *group = world();
    sim_script_free(group);
    // An animation an input started ends with it (its file, if any, stays in the folder).
    const sim_attachment attached = group->attachment;
    sim_attach(group, sim_attachment{});
    if (attached.finish != nullptr)
        attached.finish(group, attached.data);
    world_snapshot &snapshot = saved();
    if (replaced() || sim_pending_mode(group) != MODE_RUNNING || group->land.genetics[0] != snapshot.land_seed[0] ||
        group->land.genetics[1] != snapshot.land_seed[1]) {
        replaced() = false;
        build(group);
    }
    std::memcpy(static_cast<void *>(group->beings.data()), snapshot.beings.data(), sizeof(being) * BEINGS);
    group->recent_deaths = snapshot.recent_deaths;
    group->selected = snapshot.selected < 0 ? nullptr : &group->beings[snapshot.selected];
    group->birth_report = nullptr;
    group->death_report = nullptr;
    group->being_count = snapshot.being_count;
    group->being_max = snapshot.being_max;
    group->real_time = snapshot.real_time;
    group->last_time = snapshot.last_time;
    group->window_being_cycles = snapshot.window_being_cycles;
    group->being_cycles = snapshot.being_cycles;
    group->window_cycles = snapshot.window_cycles;
    group->cycles = snapshot.cycles;
    group->initialising = snapshot.initialising;
    group->pending_mode = snapshot.pending_mode;
    group->population_end_reported = snapshot.population_end_reported;
    group->watch_text_enabled = snapshot.watch_text_enabled;
    group->watch_text_busy = 0;
    group->watch_text[0] = 0;
    group->removal_busy = false;
    group->watch_output_busy = false;
    group->tally = snapshot.tally;
    group->world_serial = snapshot.world_serial;
    group->cycle_hook = nullptr;
    group->autosave = snapshot.autosave;
    group->watch_lists = snapshot.watch_lists;
    // Only a cycle moves the weather, and every cycle moves the clock.
    if (group->land.date != snapshot.date || group->land.time != snapshot.time) {
        group->land.weather = snapshot.weather;
        land_set_date(&group->land, snapshot.date);
        land_set_time(&group->land, snapshot.time);
        land_tide(&group->land);
    }
    *command_state_get(group) = snapshot.command;
    *command_info_get(group) = snapshot.info;
    command_progress_set(group, nullptr);
    sim_event_output_set(group, nullptr, false);
    script_trace_reset(&group->script.trace);
    history_release(&group->history);
    history_reset(&group->history);
    // A kept log, not printed, emptied for each input.
    error_console_set(sim_errors(group), false);
    error_report(sim_errors(group), nullptr, "tests/fuzz", __LINE__);
    return group;
}

} // namespace fuzz_world
