// Writing the world file: each section's body is encoded value by value,
// the large ones compressed, and the whole file assembled in one buffer so
// that the safe writer puts it down complete or not at all.
#include <cassert>
#include <cstdio>
#include <cstring>

#include "entity/episodic.h"
#include "land/land.h"
#include "land/time.h"
#include "toolkit/checksum.h"
#include "toolkit/compress.h"
#include "toolkit/error.h"
#include "toolkit/file.h"
#include "toolkit/math.h"
#include "toolkit/write.h"
#include "universe/command_info.h"
#include "universe/history.h"
#include "universe/loop.h"
#include "universe/sim.h"
#include "universe/sim_script.h"
#include "universe/sim_validate.h"
#include "universe/world.h"
#include "universe/world_sections.h"

#ifndef QUILLMOOR_VERSION_TEXT
#define QUILLMOOR_VERSION_TEXT "0"
#endif

namespace {

constexpr const char *WORLD_SAVE_UNIT = "universe/world";
// Includes the closing zero, so a version text longer than 15 characters is cut to 15.
constexpr size_t VERSION_TEXT_SIZE = 16;

// One section's decoded body, in a block of its own.
struct section_body {
    uint8_t *data;
    size_t size;
};

// Resets the body to null and zero, so it no longer points at the freed block. After an early
// failure, world_save_contents also passes entries that were never made, whose data is null.
void body_free(section_body &body)
{
    void *block = body.data;
    block_free(&block);
    body = {nullptr, 0};
}

bool body_make(section_body &body, size_t size)
{
    // One spare byte: a block of no bytes is no block.
    body.data = static_cast<uint8_t *>(block_new(size + 1));
    // The recorded size leaves out the spare byte, so the writer's limit is the encoded length and
    // not the block's length.
    body.size = size;
    return body.data != nullptr;
}

world_writer body_writer(section_body &body)
{
    return world_writer{body.data, body.size, 0, false};
}

void put_land(world_writer &w, const land_record *land)
{
    const random_seed &generation = land_generation_seed(land);
    const random_seed &seed = land->genetics;
    world_put_u16(w, generation[0]);
    world_put_u16(w, generation[1]);
    world_put_u16(w, seed[0]);
    world_put_u16(w, seed[1]);
    world_put_u32(w, land_date(land));
    world_put_u16(w, land_time(land));
}

void put_weather(world_writer &w, const land_record *land)
{
    const weather_state &weather = land->weather;
    world_put_u32(w, static_cast<uint32_t>(weather.pressure_highest));
    world_put_u32(w, static_cast<uint32_t>(weather.pressure_lowest));
    world_put_u32(w, static_cast<uint32_t>(weather.pressure_average));
    world_put_u16(w, weather.seed[0]);
    world_put_u16(w, weather.seed[1]);
    world_put_u32(w, static_cast<uint32_t>(weather.wind_x));
    world_put_u32(w, static_cast<uint32_t>(weather.wind_y));
    world_put_u32(w, static_cast<uint32_t>(weather.wind_aim_x));
    world_put_u32(w, static_cast<uint32_t>(weather.wind_aim_y));
    world_put_u32(w, static_cast<uint32_t>(weather.wind_dissipation));
    for (const int32_t pressure : weather.pressure)
        world_put_u32(w, static_cast<uint32_t>(pressure));
}

void put_beings(world_writer &w, const Simulation *group)
{
    world_put_u32(w, group->being_count);
    for (uint32_t i = 0; i < group->being_count; i++)
        world_being_put(w, group->beings[i]);
}

void put_sim(world_writer &w, const Simulation *group)
{
    world_put_u32(w, static_cast<uint32_t>(being_index(group, group->selected)));
    const sim_recent_deaths &deaths = group->recent_deaths;
    for (const location_pair &place : deaths.location) {
        world_put_u16(w, place[0]);
        world_put_u16(w, place[1]);
    }
    world_put_u16(w, deaths.count);
    world_put_u16(w, deaths.next);
    world_put_u32(w, group->real_time);
    world_put_u32(w, group->last_time);
    world_put_u32(w, group->window_being_cycles);
    world_put_u32(w, group->being_cycles);
    world_put_u32(w, group->window_cycles);
    world_put_u32(w, group->cycles);
    world_put_u32(w, static_cast<uint32_t>(group->population_end_reported));
    const sim_tally *tally = &group->tally;
    world_put_u64(w, tally->births);
    world_put_u64(w, tally->deaths);
}

void put_script(world_writer &w, const Simulation *group)
{
    const std::span<const uint8_t> text = sim_script_source(group);
    const bool loaded = group->interpreter != nullptr;
    world_put_u32(w, loaded ? 1u : 0u);
    if (loaded)
        world_put_bytes(w, text.data(), text.size());
}

// The interval as the history keeps it: a run sets the command's own to 1
// while it lasts, and an autosave writes in the middle of a run.
void put_settings(world_writer &w, const Simulation *group)
{
    world_put_u32(w, history_interval(group));
    world_put_u32(w, static_cast<uint32_t>(group->info.watch_kind));
    const bool events = group->events.write != nullptr;
    const bool social_only = group->events.social_only;
    world_put_u32(w, !events ? WORLD_EVENTS_OFF : (social_only ? WORLD_EVENTS_SOCIAL : WORLD_EVENTS_ALL));
    world_put_u32(w, group->seed);
    world_put_u32(w, group->seed_known ? 1u : 0u);
}

size_t body_size(uint32_t index, const Simulation *group)
{
    switch (index) {
    case WORLD_LAND: return WORLD_LAND_BYTES;
    case WORLD_WEATHER: return WORLD_WEATHER_BYTES;
    case WORLD_BEINGS: return 4 + size_t{group->being_count} * WORLD_BEING_BYTES;
    case WORLD_SIM: return WORLD_SIM_BYTES;
    case WORLD_SCRIPT: return 4 + (group->interpreter != nullptr ? sim_script_source(group).size() : 0);
    case WORLD_HISTORY: return history_encoded_size(group);
    default: return WORLD_SETTINGS_BYTES;
    }
}

void body_fill(uint32_t index, world_writer &w, const Simulation *group)
{
    switch (index) {
    case WORLD_LAND: put_land(w, &group->land); break;
    case WORLD_WEATHER: put_weather(w, &group->land); break;
    case WORLD_BEINGS: put_beings(w, group); break;
    case WORLD_SIM: put_sim(w, group); break;
    case WORLD_SCRIPT: put_script(w, group); break;
    case WORLD_HISTORY: history_put(group, w); break;
    default: put_settings(w, group); break;
    }
}

// Appends the section header and its stored body (compressed when the kind says so).
int32_t section_append(error_log *log, world_writer &out, uint32_t index, const section_body &body)
{
    const world_section_kind &kind = WORLD_SECTION_KINDS[index];
    if (!world_room(out, WORLD_SECTION_HEADER_SIZE))
        return error_report(log, "World file buffer too small", WORLD_SAVE_UNIT, __LINE__);
    uint8_t *header = out.data + out.used;
    out.used += WORLD_SECTION_HEADER_SIZE;
    uint8_t *stored = out.data + out.used;
    size_t stored_size = body.size;
    if ((kind.flags & WORLD_FLAG_COMPRESSED) != 0) {
        stored_size = compress_block(log, {body.data, body.size}, {stored, out.size - out.used});
        if (stored_size == 0)
            return -1;
        out.used += stored_size;
    } else {
        world_put_bytes(out, body.data, body.size);
    }
    if (out.failed)
        return error_report(log, "World file buffer too small", WORLD_SAVE_UNIT, __LINE__);
    world_writer head{header, WORLD_SECTION_HEADER_SIZE, 0, false};
    world_put_bytes(head, kind.tag.data(), kind.tag.size());
    world_put_u32(head, kind.flags);
    world_put_u32(head, static_cast<uint32_t>(stored_size));
    world_put_u32(head, static_cast<uint32_t>(body.size));
    world_put_u32(head, checksum_crc32(stored, stored_size, checksum_crc32(header, 16)));
    return 0;
}

// Has to be the first thing written to out, because the checksum starts from out.data.
void header_put(world_writer &out)
{
    world_put_bytes(out, WORLD_MAGIC.data(), WORLD_MAGIC.size());
    world_put_u32(out, WORLD_FORMAT_VERSION);
    char version[VERSION_TEXT_SIZE] = {0};
    // Copying at most 15 characters into a zeroed array keeps the closing zero and pads a short
    // text with zeros, so the field has a fixed width.
    std::strncpy(version, QUILLMOOR_VERSION_TEXT, VERSION_TEXT_SIZE - 1);
    world_put_bytes(out, version, VERSION_TEXT_SIZE);
    world_put_u32(out, WORLD_SECTIONS);
    // Covers everything before the checksum's own 4 bytes at the end of the header.
    world_put_u32(out, checksum_crc32(out.data, WORLD_HEADER_SIZE - 4));
}

} // namespace

// Looks at the magic alone, not the version or checksums. The length is tested first so that short
// or empty input is never read past its end.
bool world_recognised(std::span<const uint8_t> bytes)
{
    return bytes.size() >= WORLD_MAGIC.size() && std::memcmp(bytes.data(), WORLD_MAGIC.data(), WORLD_MAGIC.size()) == 0;
}

file_buffer *world_save_contents(Simulation *group)
{
    error_log *log = &group->errors;
    if (group->pending_mode != MODE_RUNNING) {
        error_report(log, "The world has not started: run it before writing a world file", WORLD_SAVE_UNIT, __LINE__);
        return nullptr;
    }
    // The checks open makes of the beings: a file that could not be opened
    // again is worse than none.
    char broken[160];
    if (sim_validate_broken(group, broken, sizeof broken)) {
        char message[sizeof broken + 128];
        std::snprintf(message, sizeof message,
                      "World file not written, it could not be opened again: %s "
                      "(a world just opened from a packed file needs a minute's run first)",
                      broken);
        error_report(log, message, WORLD_SAVE_UNIT, __LINE__);
        return nullptr;
    }
    std::array<section_body, WORLD_SECTIONS> bodies{};
    size_t total = WORLD_HEADER_SIZE;
    int32_t result = 0;
    for (uint32_t i = 0; i < WORLD_SECTIONS && result == 0; i++) {
        const size_t size = body_size(i, group);
        if (!body_make(bodies[i], size)) {
            result = error_report(log, "No memory for the world file", WORLD_SAVE_UNIT, __LINE__);
            break;
        }
        world_writer w = body_writer(bodies[i]);
        body_fill(i, w, group);
        // Sized by body_size, so every body fills its block exactly.
        assert(!w.failed && w.used == size);
        total += WORLD_SECTION_HEADER_SIZE + compress_bound(size);
    }
    section_body file{};
    if (result == 0 && (total >= UINT32_MAX || !body_make(file, total)))
        result = error_report(log, "No memory for the world file", WORLD_SAVE_UNIT, __LINE__);
    if (result == 0) {
        world_writer out{file.data, file.size, 0, false};
        header_put(out);
        for (uint32_t i = 0; i < WORLD_SECTIONS && result == 0; i++)
            result = section_append(log, out, i, bodies[i]);
        file.size = out.used;
    }
    for (section_body &body : bodies)
        body_free(body);
    file_buffer *buffer = result == 0 ? static_cast<file_buffer *>(block_new(sizeof(file_buffer))) : nullptr;
    if (buffer == nullptr) {
        body_free(file);
        if (result == 0)
            error_report(log, "No memory for the world file", WORLD_SAVE_UNIT, __LINE__);
        return nullptr;
    }
    *buffer = file_buffer{static_cast<uint32_t>(total + 1), static_cast<uint32_t>(file.size), file.data};
    return buffer;
}

int32_t world_save_file(Simulation *group, const char *path)
{
    file_buffer *buffer = world_save_contents(group);
    if (buffer == nullptr)
        return -1;
    const int32_t result = write_file(&group->errors, path, {buffer->data, buffer->location});
    file_buffer_free(buffer);
    return result;
}
