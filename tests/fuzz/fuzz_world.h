// What the harnesses share: a check that stops the process (it must fail in
// Release builds too), an input copied into a file buffer as file_read leaves
// it, and one small generated world that every input starts from afresh.
#pragma once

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
#include "sim/console.h"
#include "toolkit/error.h"
#include "toolkit/file.h"
#include "universe/command.h"
#include "universe/command_info.h"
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

// An empty error log, kept rather than printed.
inline void restore_reports()
{
    error_console_set(false);
    error_report(nullptr, "tests/fuzz", __LINE__);
}

constexpr uint32_t SEED = 0x51C0FFEE;
// Few beings keep a cycle cheap.
constexpr uint32_t BEINGS = 6;
// Midday, so most beings are awake and run the script.
constexpr uint16_t START_TIME = 720;

struct world_snapshot {
    Simulation group; // only the first BEINGS slots are meant
    weather_state weather;
    random_seed land_seed;
    uint32_t date;
    uint16_t time;
    command_state command;
    command_info_state info;
};

inline world_snapshot &saved()
{
    static world_snapshot snapshot;
    return snapshot;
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

// The container apart from its beings: every field after the records.
inline void copy_container_fields(Simulation *to, const Simulation *from)
{
    constexpr size_t start = offsetof(Simulation, recent_deaths);
    std::memcpy(reinterpret_cast<char *>(to) + start, reinterpret_cast<const char *>(from) + start,
                sizeof(Simulation) - start);
}

// A new island from the fixed seed with its first population cut to BEINGS,
// the slots above them zeroed, run on to midday, then remembered for restore().
inline void build()
{
    Simulation *group = sim_group();
    sim_init(MODE_NEW, SEED, SIM_DRAW_SIZE);
    sim_cycle();
    group->being_count = BEINGS;
    std::memset(static_cast<void *>(&group->beings[BEINGS]), 0, sizeof(being) * (BEING_MAX - BEINGS));
    // Births and deaths are printed on standard output, which fuzzing has no use for.
    group->birth_report = nullptr;
    group->death_report = nullptr;
    // One cycle at midday decides who is awake there.
    land_set_time(START_TIME);
    land_tide();
    sim_cycle();

    world_snapshot &snapshot = saved();
    std::memcpy(static_cast<void *>(snapshot.group.beings.data()), group->beings.data(), sizeof(being) * BEINGS);
    copy_container_fields(&snapshot.group, group);
    snapshot.weather = land_get()->weather;
    snapshot.land_seed = *land_genetics();
    snapshot.date = land_date();
    snapshot.time = land_time();
    snapshot.command = *command_state_get();
    snapshot.info = *command_info_get();
}

// Puts the world back as build() left it, so every input meets the same
// world whatever the inputs before it did. A new island (reset, open, a
// world file) is rebuilt whole; otherwise the beings, the clock, the weather and the
// command state are copied back.
inline Simulation *restore()
{
    static bool started = false;
    Simulation *group = sim_group();
    if (!started) {
        FUZZ_CHECK(sim_init(MODE_START, SEED, SIM_DRAW_SIZE) != nullptr);
        build();
        started = true;
    }
    sim_script_free(group);
    world_snapshot &snapshot = saved();
    const random_seed *seed = land_genetics();
    if (replaced() || sim_pending_mode() != MODE_RUNNING || (*seed)[0] != snapshot.land_seed[0] ||
        (*seed)[1] != snapshot.land_seed[1]) {
        replaced() = false;
        build();
    }
    std::memcpy(static_cast<void *>(group->beings.data()), snapshot.group.beings.data(), sizeof(being) * BEINGS);
    copy_container_fields(group, &snapshot.group);
    // Only a cycle moves the weather, and every cycle moves the clock.
    if (land_date() != snapshot.date || land_time() != snapshot.time) {
        land_get()->weather = snapshot.weather;
        land_set_date(snapshot.date);
        land_set_time(snapshot.time);
        land_tide();
    }
    *command_state_get() = snapshot.command;
    *command_info_get() = snapshot.info;
    command_progress_set(nullptr);
    episodic_output_set(nullptr, false);
    console_table_set(nullptr);
    script_trace_reset();
    restore_reports();
    return group;
}

} // namespace fuzz_world
