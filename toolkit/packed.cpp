// The packed text reader of toolkit/file: tokens, sections and values.
#include <cstdio>
#include <cstring>

#include "toolkit/error.h"
#include "toolkit/file.h"
#include "toolkit/io.h"

namespace {

constexpr const char *PACKED_UNIT = "toolkit/file";

// The next byte, consumed; 0 once the buffer is exhausted (the position then
// stays at the end rather than running past it).
uint8_t packed_next(file_buffer *buffer)
{
    // A stored zero byte and the end of the data look the same to the caller. Zero is neither a
    // digit nor a valid ending, so a number cut short is reported as an error.
    if (buffer->data == nullptr || buffer->location >= buffer->size)
        return 0;
    return buffer->data[buffer->location++];
}

bool packed_row_is_end(const packed_token_row &row)
{
    for (int i = 0; i < 6; i++) {
        if (row.token[i] != 0)
            return false;
    }
    return true;
}

// Stricter than the all-zero end test: one zero among the six bytes is enough. The lookup by name
// in packed_describe stops on this test, while the token reader stops on the all-zero row.
bool packed_row_has_zero(const packed_token_row &row)
{
    for (int i = 0; i < 6; i++) {
        if (row.token[i] == 0)
            return true;
    }
    return false;
}

// Bytes one value of the kind fills in the staging record; 0 for kinds the reader does not know.
uint32_t packed_read_width(uint8_t kind)
{
    switch (kind) {
    case PACKED_BYTE:
    case PACKED_BYTE_ALT: return 1;
    case PACKED_TWO_BYTE: return 2;
    case PACKED_FOUR_BYTE: return 4;
    case PACKED_BLOCK: return PACKED_BLOCK_SIZE;
    default: return 0;
    }
}

int32_t packed_read_ending(error_log *log, file_buffer *buffer, bool more, const char *message)
{
    const uint8_t ending = packed_next(buffer);
    if (ending != (more ? ',' : ';'))
        return error_report(log, message, PACKED_UNIT, __LINE__);
    return 0;
}

void packed_print_row(const packed_token_row &row)
{
    const char *description = row.description ? row.description : "";
    // A sixth byte of { marks a section heading, printed with one space of indent; its fields get
    // two. That sixth byte itself is not printed.
    if (row.token[5] == '{')
        std::printf(" %c%c%c%c%c %s\n", row.token[0], row.token[1], row.token[2], row.token[3], row.token[4],
                    description);
    else
        std::printf("  %c%c%c%c%c %s\n", row.token[0], row.token[1], row.token[2], row.token[3], row.token[4],
                    description);
}

} // namespace

int32_t packed_read_token(error_log *log, file_buffer *buffer, const packed_token_row *table)
{
    if (buffer == nullptr || table == nullptr)
        return error_report(log, "Unknown command", PACKED_UNIT, __LINE__);
    if (buffer->data == nullptr || buffer->location >= buffer->size)
        return PACKED_END;
    if (buffer->data[buffer->location] == 0) {
        buffer->location++;
        return PACKED_END;
    }
    char token[7] = {0};
    token[0] = static_cast<char>(packed_next(buffer));
    token[1] = static_cast<char>(packed_next(buffer));
    if (token[0] == '}' && token[1] == ';')
        return PACKED_SECTION_END;
    for (int i = 2; i < 6; i++)
        token[i] = static_cast<char>(packed_next(buffer));
    for (int32_t row = 0; !packed_row_is_end(table[row]); row++) {
        if (std::memcmp(table[row].token, token, 6) == 0)
            return row;
    }
    // Measured within the buffer, which need not hold a NUL.
    long length = 0;
    while (length < 65535 && static_cast<uint32_t>(length) < buffer->size && buffer->data[length] != 0)
        length++;
    std::printf("String length : %ld\n", length);
    std::printf("Actual size : %lu\n", static_cast<unsigned long>(buffer->size));
    std::printf("String location : %lu\n", static_cast<unsigned long>(buffer->location));
    // The six bytes are the file's own: shown with their control bytes escaped.
    char shown[6 * 4 + 1];
    text_escape_controls(shown, token);
    std::printf("Failed text %s\n", shown);
    for (int i = 0; i < 6; i++)
        std::printf("Failed text %d\n", static_cast<uint8_t>(token[i]));
    return error_report(log, shown, PACKED_UNIT, __LINE__);
}

int32_t packed_read_value(error_log *log, file_buffer *buffer, uint8_t kind, bool more, uint8_t *destination,
                          uint32_t room)
{
    if (buffer == nullptr)
        return error_report(log, "Expected number not found", PACKED_UNIT, __LINE__);
    const uint32_t width = packed_read_width(kind);
    if (width == 0)
        return error_report(log, "Type not found", PACKED_UNIT, __LINE__);
    if (destination == nullptr || room < width)
        return error_report(log, "Value outside staging record", PACKED_UNIT, __LINE__);

    if (kind == PACKED_BLOCK) {
        for (uint32_t i = 0; i < PACKED_BLOCK_SIZE / 2; i++) {
            const int32_t c0 = packed_next(buffer);
            const int32_t c1 = packed_next(buffer);
            const int32_t c2 = packed_next(buffer);
            // Base-41 digits from 'A', least significant first; other letters simply wrap.
            const auto value = static_cast<uint16_t>((c0 - 65) + 41 * (c1 - 65) + 1681 * (c2 - 65));
            destination[2 * i] = static_cast<uint8_t>(value & 255);
            destination[2 * i + 1] = static_cast<uint8_t>(value >> 8);
        }
        return packed_read_ending(log, buffer, more, "Packed ends incorrectly");
    }

    uint32_t value = 0;
    uint32_t digits = 0;
    uint8_t ending = 0;
    for (;;) {
        ending = packed_next(buffer);
        if (ending < '0' || ending > '9')
            break;
        const uint32_t digit = ending - '0';
        if (value > 429496729u || (value == 429496729u && digit > 5))
            return error_report(log, "Expected number too big", PACKED_UNIT, __LINE__);
        value = value * 10 + digit;
        digits++;
    }
    if (digits == 0)
        return error_report(log, "Expected number not found", PACKED_UNIT, __LINE__);
    if ((kind == PACKED_BYTE || kind == PACKED_BYTE_ALT) && value > 255)
        return error_report(log, "Expected byte too big", PACKED_UNIT, __LINE__);
    if (kind == PACKED_TWO_BYTE && value > 65535)
        return error_report(log, "Expected two byte too big", PACKED_UNIT, __LINE__);
    if (ending != (more ? ',' : ';'))
        return error_report(log, "Number ends incorrectly", PACKED_UNIT, __LINE__);
    if (width == 1) {
        destination[0] = static_cast<uint8_t>(value);
    } else if (width == 2) {
        const auto word = static_cast<uint16_t>(value);
        std::memcpy(destination, &word, sizeof(word));
    } else {
        std::memcpy(destination, &value, sizeof(value));
    }
    return 0;
}

int32_t packed_read_section(packed_reader *reader, file_buffer *buffer, uint8_t *staging, uint32_t staging_size,
                            const packed_token_row *table)
{
    if (reader == nullptr)
        return error_report(nullptr, "Unknown command", PACKED_UNIT, __LINE__);
    error_log *log = reader->log;
    for (;;) {
        const int32_t token = packed_read_token(log, buffer, table);
        if (token == -1) {
            reader->section = PACKED_NO_SECTION;
            return error_report(log, "Unknown command", PACKED_UNIT, __LINE__);
        }
        if (token == PACKED_END) {
            reader->section = PACKED_NO_SECTION;
            return PACKED_END;
        }
        if (token == PACKED_SECTION_END) {
            const int32_t code = reader->section;
            reader->section = PACKED_NO_SECTION;
            return code;
        }
        const packed_token_row &row = table[token];
        const int32_t code = row.kind & 0xF0;
        if (reader->section == PACKED_NO_SECTION) {
            if (row.token[5] != '{')
                return error_report(log, "{ expected in the file", PACKED_UNIT, __LINE__);
            reader->section = code;
        } else if (code != reader->section) {
            reader->section = PACKED_NO_SECTION;
            return error_report(log, "Wrong start in file", PACKED_UNIT, __LINE__);
        }
        const uint8_t kind = row.kind & 0x0F;
        const uint64_t width = packed_read_width(kind);
        for (uint32_t k = 0; k < row.count; k++) {
            // The table is the caller's, so its offsets are checked, never trusted.
            const uint64_t at = static_cast<uint64_t>(row.offset) + width * k;
            if (staging == nullptr || at + width > staging_size) {
                reader->section = PACKED_NO_SECTION;
                return error_report(log, "Value outside staging record", PACKED_UNIT, __LINE__);
            }
            if (packed_read_value(log, buffer, kind, k + 1 < row.count, staging + at,
                                  static_cast<uint32_t>(staging_size - at)) != 0) {
                reader->section = PACKED_NO_SECTION;
                return -1;
            }
        }
    }
}

uint32_t packed_staging_size(const packed_token_row *table)
{
    if (table == nullptr)
        return 0;
    uint64_t largest = 0;
    for (int32_t row = 0; !packed_row_is_end(table[row]); row++) {
        const uint8_t kind = table[row].kind & 0x0F;
        // Block rows count one byte per value here, as the format always has.
        const uint64_t width = kind == PACKED_TWO_BYTE ? 2 : (kind == PACKED_FOUR_BYTE ? 4 : 1);
        // A two-byte row at offset 8 with count 3 ends at 14. The largest end is kept because
        // nothing here requires the rows to be sorted by offset.
        const uint64_t end = table[row].offset + width * table[row].count;
        if (end > largest)
            largest = end;
    }
    // An end beyond 32 bits is capped at UINT32_MAX instead of wrapping to a small size.
    return largest > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(largest);
}

int32_t packed_describe(error_log *log, const packed_token_row *table, const char *name)
{
    if (table == nullptr)
        return error_report(log, "String not found", PACKED_UNIT, __LINE__);
    if (name == nullptr) {
        for (int32_t row = 0; !packed_row_is_end(table[row]); row++)
            packed_print_row(table[row]);
        return 0;
    }
    const bool five = text_length(name, 6) == 5;
    for (int32_t row = 0; !packed_row_has_zero(table[row]); row++) {
        if (!five || std::memcmp(table[row].token, name, 5) != 0)
            continue;
        packed_print_row(table[row]);
        if (table[row].token[5] == '{') {
            for (int32_t field = row + 1; !packed_row_has_zero(table[field]) && table[field].token[5] != '{'; field++)
                packed_print_row(table[field]);
        }
        return 0;
    }
    return error_report(log, "String not found", PACKED_UNIT, __LINE__);
}
