// Loading a packed simulation file. The file is read whole into a staging
// set of beings and committed to the container only when it has loaded, so a
// damaged or oversized file leaves the running simulation as it was.
#include <array>
#include <cstring>

#include "entity/being.h"
#include "toolkit/error.h"
#include "toolkit/file.h"
#include "universe/sim.h"
#include "universe/transfer.h"

namespace {

constexpr const char *TRANSFER_LOAD_UNIT = "universe/transfer";

// Static rather than per load: the set is as large as the container's beings.
std::array<being, BEING_MAX> staged_beings;
being staging_record;

struct load_version {
    uint16_t signature;
    uint16_t version;
};

// The signature section's two values stand at the front of the staging record.
load_version load_read_version()
{
    load_version found{};
    std::memcpy(&found, &staging_record, sizeof(found));
    return found;
}

uint32_t load_limit(const Simulation *group)
{
    if (group->being_max == 0 || group->being_max > BEING_MAX)
        return BEING_MAX;
    return group->being_max;
}

void load_commit(Simulation *group, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++)
        group->beings[i] = staged_beings[i];
    group->being_count = count;
    // The old selection named a being that is no longer there.
    group->selected = count > 0 ? &group->beings[0] : nullptr;
}

} // namespace

int32_t simulation_load_group(Simulation *group, file_buffer *buffer)
{
    if (group == nullptr || buffer == nullptr || buffer->data == nullptr)
        return error_report("Signature not first in file", TRANSFER_LOAD_UNIT, __LINE__);

    const packed_token_row *table = simulation_token_table();
    uint8_t *staging = reinterpret_cast<uint8_t *>(&staging_record);
    const uint32_t staging_size = simulation_staging_size();
    std::memset(staging, 0, staging_size);

    file_compact(buffer);
    buffer->location = 0;

    packed_reader reader = packed_reader_start();
    if (packed_read_section(&reader, buffer, staging, staging_size, table) != TRANSFER_SECTION_SIGNATURE)
        return error_report("Signature not first in file", TRANSFER_LOAD_UNIT, __LINE__);

    const load_version found = load_read_version();
    if (found.signature != TRANSFER_SIGNATURE)
        return error_report("Not a Quillmoor File", TRANSFER_LOAD_UNIT, __LINE__);
    if (found.version > TRANSFER_VERSION)
        return error_report("File newer than Simulation", TRANSFER_LOAD_UNIT, __LINE__);

    const uint32_t limit = load_limit(group);
    uint32_t count = 0;
    for (;;) {
        const int32_t section = packed_read_section(&reader, buffer, staging, staging_size, table);
        switch (section) {
        case -1:
            error_report("Failure in file load", TRANSFER_LOAD_UNIT, __LINE__);
            return error_report("Unknown file kind", TRANSFER_LOAD_UNIT, __LINE__);
        case PACKED_END: load_commit(group, count); return 0;
        case PACKED_NO_SECTION: return error_report("Process file failed", TRANSFER_LOAD_UNIT, __LINE__);
        case TRANSFER_SECTION_LAND:
            // Read for its checks only: a loaded simulation regenerates its land.
            break;
        case TRANSFER_SECTION_BEING:
            std::memcpy(&staged_beings[count], staging, staging_size);
            // A location is below 32768 everywhere else; the territory cell and
            // every distance rely on it, so a file cannot place a being outside.
            staged_beings[count].delta.location[0] &= LOCATION_MASK;
            staged_beings[count].delta.location[1] &= LOCATION_MASK;
            count++;
            if (count == limit)
                return error_report("Too many apes for memory", TRANSFER_LOAD_UNIT, __LINE__);
            break;
        default: return error_report("Unknown file kind", TRANSFER_LOAD_UNIT, __LINE__);
        }
    }
}

int32_t simulation_load(file_buffer *buffer)
{
    return simulation_load_group(sim_group(), buffer);
}
