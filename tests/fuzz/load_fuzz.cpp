// A packed simulation file through the staged load into the container, then
// a few cycles of the small world with whatever beings it brought: a value a
// file may hold must be safe for every pass of the cycle, not only the reader.
#include <cstddef>
#include <cstdint>

#include "fuzz_world.h"
#include "universe/transfer.h"

namespace {

// A full being section is a few kilobytes; a megabyte holds more than the
// 255 beings a file may bring.
constexpr size_t INPUT_LIMIT = 1 << 20;
// Cycling is the costly part: only for small loads, over an odd and an even minute.
constexpr uint32_t CYCLED_BEINGS = 16;
constexpr uint32_t CYCLES = 2;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > INPUT_LIMIT)
        return 0;
    Simulation *group = fuzz_world::restore();
    file_buffer *buffer = fuzz_world::buffer_of(data, size);
    if (buffer == nullptr)
        return 0;

    const uint32_t count_before = group->being_count;
    const being *selected_before = group->selected;
    const int32_t result = simulation_load(group, buffer);
    file_buffer_free(buffer);

    FUZZ_CHECK(result == 0 || result == -1);
    if (result != 0) {
        // A failed load leaves the running simulation as it was.
        FUZZ_CHECK(group->being_count == count_before);
        FUZZ_CHECK(group->selected == selected_before);
        return 0;
    }
    FUZZ_CHECK(group->being_count < BEING_MAX);
    FUZZ_CHECK(group->selected == (group->being_count > 0 ? &group->beings[0] : nullptr));
    for (uint32_t i = 0; i < group->being_count; i++) {
        FUZZ_CHECK(group->beings[i].delta.location[0] <= LOCATION_MASK);
        FUZZ_CHECK(group->beings[i].delta.location[1] <= LOCATION_MASK);
    }
    if (group->being_count > 0 && group->being_count <= CYCLED_BEINGS) {
        for (uint32_t cycle = 0; cycle < CYCLES; cycle++)
            sim_cycle(group);
        FUZZ_CHECK(group->being_count < BEING_MAX);
    }
    return 0;
}
