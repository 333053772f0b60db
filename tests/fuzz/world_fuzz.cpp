// A world file through the whole load: header, sections, decompression,
// decoding, the script it carries, then a few cycles of what it brought. The
// harness writes the right checksums into the input first, as any program
// could, so the fuzzing reaches the decoders instead of stopping at a
// checksum (the refusal of damaged files has tests of its own).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_world.h"
#include "toolkit/checksum.h"
#include "universe/sim_validate.h"
#include "universe/world.h"

namespace {

// A small world's file is a few hundred kilobytes before compression.
constexpr size_t INPUT_LIMIT = 1 << 20;
constexpr uint32_t CYCLED_BEINGS = 16;
constexpr uint32_t CYCLES = 2;

uint32_t read_u32(const std::vector<uint8_t> &bytes, size_t at)
{
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

void write_u32(std::vector<uint8_t> &bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The header's checksum, then each section's, as far as the stored lengths reach.
void repair_checksums(std::vector<uint8_t> &bytes)
{
    if (bytes.size() < WORLD_HEADER_SIZE)
        return;
    write_u32(bytes, WORLD_HEADER_SIZE - 4, checksum_crc32(bytes.data(), WORLD_HEADER_SIZE - 4));
    size_t at = WORLD_HEADER_SIZE;
    for (uint32_t i = 0; i < WORLD_SECTIONS; i++) {
        if (bytes.size() - at < WORLD_SECTION_HEADER_SIZE)
            return;
        const uint32_t stored = read_u32(bytes, at + 8);
        const size_t body = at + WORLD_SECTION_HEADER_SIZE;
        if (stored > bytes.size() - body)
            return;
        write_u32(bytes, at + 16, checksum_crc32(bytes.data() + body, stored, checksum_crc32(bytes.data() + at, 16)));
        at = body + stored;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > INPUT_LIMIT)
        return 0;
    Simulation *group = fuzz_world::restore();
    std::vector<uint8_t> bytes(data, data + size);
    repair_checksums(bytes);

    const uint32_t count_before = group->being_count;
    const int32_t result = world_load(std::span<const uint8_t>(bytes.data(), bytes.size()));
    FUZZ_CHECK(result == 0 || result == -1);
    if (result != 0) {
        // A refused file leaves the world exactly as it was.
        FUZZ_CHECK(group->being_count == count_before);
        return 0;
    }
    fuzz_world::touch();
    FUZZ_CHECK(group->being_count <= BEING_MAX);
    // Open holds a file to the invariants the cycle keeps, so what opened holds them.
    FUZZ_CHECK(sim_validate(group) == 0);
    if (group->being_count <= CYCLED_BEINGS) {
        for (uint32_t cycle = 0; cycle < CYCLES; cycle++)
            sim_cycle();
    }
    // What loaded, and ran on, saves again: checkpoint never meets a world it may not write.
    file_buffer *saved = world_save_contents();
    FUZZ_CHECK(saved != nullptr);
    file_buffer_free(saved);
    return 0;
}
