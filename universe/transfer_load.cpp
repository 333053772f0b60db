// Loading a packed simulation file. The file is read whole into a staging
// set of beings and committed to the container only when it has loaded, so a
// damaged or oversized file leaves the running simulation as it was.
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

#include "entity/being.h"
#include "toolkit/error.h"
#include "toolkit/file.h"
#include "universe/sim.h"
#include "universe/transfer.h"

namespace {

constexpr const char *TRANSFER_LOAD_UNIT = "universe/transfer";

// The beings read so far, on the heap and grown as the file brings more
// (a file of two beings need not take the room of a full container), and
// the record each section is read into.
struct load_staging {
    being *beings; // room for `room` records, from std::malloc
    uint32_t room;
    being record;
};

constexpr uint32_t LOAD_FIRST_ROOM = 8;

// Room for one more being: 0, or -1 when no memory could be had.
int32_t load_make_room(load_staging &s, uint32_t count)
{
    if (count < s.room)
        return 0;
    const uint32_t room = s.room == 0 ? LOAD_FIRST_ROOM : (s.room * 2 < BEING_MAX ? s.room * 2 : BEING_MAX);
    // A record is trivially copyable, so moving the block moves the beings.
    void *grown = std::realloc(static_cast<void *>(s.beings), sizeof(being) * room);
    if (grown == nullptr)
        return -1;
    s.beings = static_cast<being *>(grown);
    s.room = room;
    return 0;
}

struct load_version {
    uint16_t signature;
    uint16_t version;
};

// The signature section's two values stand at the front of the staging record.
load_version load_read_version(const load_staging &s)
{
    load_version found{};
    std::memcpy(&found, &s.record, sizeof(found));
    return found;
}

uint32_t load_limit(const Simulation *group)
{
    if (group->being_max == 0 || group->being_max > BEING_MAX)
        return BEING_MAX;
    return group->being_max;
}

void load_commit(Simulation *group, const load_staging &s, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++)
        group->beings[i] = s.beings[i];
    group->being_count = count;
    // The old selection named a being that is no longer there.
    group->selected = count > 0 ? &group->beings[0] : nullptr;
}

int32_t load_into(Simulation *group, load_staging &s, file_buffer *buffer)
{
    error_log *log = &group->errors;
    const packed_token_row *table = simulation_token_table();
    uint8_t *staging = reinterpret_cast<uint8_t *>(&s.record);
    const uint32_t staging_size = simulation_staging_size();
    std::memset(staging, 0, staging_size);

    file_compact(buffer);
    buffer->location = 0;

    packed_reader reader = packed_reader_start(log);
    if (packed_read_section(&reader, buffer, staging, staging_size, table) != TRANSFER_SECTION_SIGNATURE)
        return error_report(log, "Signature not first in file", TRANSFER_LOAD_UNIT, __LINE__);

    const load_version found = load_read_version(s);
    if (found.signature != TRANSFER_SIGNATURE)
        return error_report(log, "Not a Quillmoor File", TRANSFER_LOAD_UNIT, __LINE__);
    if (found.version > TRANSFER_VERSION)
        return error_report(log, "File newer than Simulation", TRANSFER_LOAD_UNIT, __LINE__);

    const uint32_t limit = load_limit(group);
    uint32_t count = 0;
    for (;;) {
        const int32_t section = packed_read_section(&reader, buffer, staging, staging_size, table);
        switch (section) {
        case -1:
            error_report(log, "Failure in file load", TRANSFER_LOAD_UNIT, __LINE__);
            return error_report(log, "Unknown file kind", TRANSFER_LOAD_UNIT, __LINE__);
        case PACKED_END: load_commit(group, s, count); return 0;
        case PACKED_NO_SECTION: return error_report(log, "Process file failed", TRANSFER_LOAD_UNIT, __LINE__);
        case TRANSFER_SECTION_LAND:
            // Read for its checks only: a loaded simulation regenerates its land.
            break;
        case TRANSFER_SECTION_BEING:
            if (load_make_room(s, count) != 0)
                return error_report(log, "No temporary storage memory available", TRANSFER_LOAD_UNIT, __LINE__);
            std::memcpy(&s.beings[count], staging, staging_size);
            // A location is below 32768 everywhere else; the territory cell and
            // every distance rely on it, so a file cannot place a being outside.
            s.beings[count].delta.location[0] &= LOCATION_MASK;
            s.beings[count].delta.location[1] &= LOCATION_MASK;
            count++;
            if (count == limit)
                return error_report(log, "Too many apes for memory", TRANSFER_LOAD_UNIT, __LINE__);
            break;
        default: return error_report(log, "Unknown file kind", TRANSFER_LOAD_UNIT, __LINE__);
        }
    }
}

} // namespace

int32_t simulation_load(Simulation *group, file_buffer *buffer)
{
    if (buffer == nullptr || buffer->data == nullptr)
        return error_report(&group->errors, "Signature not first in file", TRANSFER_LOAD_UNIT, __LINE__);
    load_staging *staging = new (std::nothrow) load_staging{};
    if (staging == nullptr)
        return error_report(&group->errors, "No temporary storage memory available", TRANSFER_LOAD_UNIT, __LINE__);
    const int32_t result = load_into(group, *staging, buffer);
    std::free(static_cast<void *>(staging->beings));
    delete staging;
    return result;
}
