// The packed reader on a token table of its own, with every element kind,
// a block row, a row of a kind the reader does not know and a row placed
// past the staging record: compaction first, then sections to the end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_world.h"
#include "toolkit/file.h"

namespace {

constexpr size_t INPUT_LIMIT = 1 << 20;
constexpr uint32_t STAGING_SIZE = 64 + PACKED_BLOCK_SIZE;

constexpr packed_token_row table[] = {
    {"alpha{", 0x10 | PACKED_SECTION, 0, 0, "First section"},
    {"bytes=", 0x10 | PACKED_BYTE, 3, 0, "Three bytes"},
    {"words=", 0x10 | PACKED_TWO_BYTE, 2, 4, "Two words"},
    {"longs=", 0x10 | PACKED_FOUR_BYTE, 2, 8, "Two long words"},
    {"other=", 0x10 | PACKED_BYTE_ALT, 1, 16, "A byte read the other way"},
    {"empty=", 0x10 | PACKED_BYTE, 0, 17, "No values"},
    {"betas{", 0x20 | PACKED_SECTION, 0, 0, "Second section"},
    {"block=", 0x20 | PACKED_BLOCK, 1, 64, "One block"},
    {"kinds=", 0x20 | 4, 1, 20, "A kind nobody reads"},
    {"outer=", 0x20 | PACKED_FOUR_BYTE, 2, STAGING_SIZE - 6, "Runs past the staging record"},
    {"gamma{", 0x30 | PACKED_SECTION, 0, 0, "Third section"},
    {"bytes=", 0x30 | PACKED_BYTE, 1, 40, "Shadowed by the first bytes row"},
    {"", 0, 0, 0, nullptr},
};

bool is_space(uint8_t byte)
{
    return byte == ' ' || (byte >= 9 && byte <= 13);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > INPUT_LIMIT)
        return 0;
    error_log *log = fuzz_world::reports();
    file_buffer *buffer = fuzz_world::buffer_of(data, size);
    if (buffer == nullptr)
        return 0;

    const uint32_t size_before = buffer->size;
    file_compact(buffer);
    FUZZ_CHECK(buffer->size <= size_before);
    for (uint32_t i = 0; i < buffer->size; i++)
        FUZZ_CHECK(!is_space(buffer->data[i]));
    for (uint32_t i = buffer->size; i < size_before; i++)
        FUZZ_CHECK(buffer->data[i] == 0);

    // Exactly the staging size on the heap, so a value stored past it is caught.
    std::vector<uint8_t> staging(STAGING_SIZE);
    packed_reader reader = packed_reader_start(log);
    buffer->location = 0;
    for (;;) {
        const uint32_t before = buffer->location;
        const int32_t result = packed_read_section(&reader, buffer, staging.data(), STAGING_SIZE, table);
        FUZZ_CHECK(buffer->location <= buffer->size);
        FUZZ_CHECK(result == -1 || result == PACKED_END || result == PACKED_NO_SECTION || result == 0x10 ||
                   result == 0x20 || result == 0x30);
        if (result == -1 || result == PACKED_END)
            break;
        // Every section read moves on, so the loop ends with the data.
        FUZZ_CHECK(buffer->location > before);
    }
    FUZZ_CHECK(reader.section == PACKED_NO_SECTION);

    char name[6] = {0};
    std::memcpy(name, data, size < 5 ? size : 5);
    const int32_t described = packed_describe(log, table, name);
    FUZZ_CHECK(described == 0 || described == -1);
    file_buffer_free(buffer);
    return 0;
}
