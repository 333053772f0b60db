// The growable file buffer (reading and writing whole files, byte, text and
// number output) and the reader of the packed text format: sections of
// five-letter tokens and decimal values, driven by a caller's token table.
// Failures report through error_report as "toolkit/file" and return -1.
#pragma once

#include <cstddef>
#include <cstdint>

struct error_log;

// An owned, growable byte block. While writing, location < size, so one spare
// byte always follows the written data. When reading, size is the number of
// bytes that may be examined and location the next byte to read.
struct file_buffer {
    uint32_t size;
    uint32_t location;
    uint8_t *data;
};

constexpr uint32_t FILE_BUFFER_START_SIZE = 4096;

// A new zero-filled buffer of size 4096 at location 0, or null; reports nothing.
file_buffer *file_buffer_new();
// Frees the data and the record; null is ignored.
void file_buffer_free(file_buffer *buffer);

// 1 when path opens for reading (without waiting on a FIFO) and closes
// again, else 0; reports nothing.
int32_t file_exists(const char *path);
// Replaces the contents with the whole file: size = 2 * file length, location =
// file length, the back half zero so a NUL follows the text. Each refusal
// names its cause: "File does not exist", "File may not be read", "File is a
// directory", "File name is a loop of symbolic links", "File is not a regular
// file" (a FIFO, a device or a socket, refused without waiting on it), "File
// is empty", "File too large to be read" (the doubled length does not fit 32
// bits), "File could not be read"; the buffer keeps what it held.
[[nodiscard]] int32_t file_read(error_log *log, file_buffer *buffer, const char *path);
// Writes the first location bytes as the whole of path, through write_file.
[[nodiscard]] int32_t file_write(error_log *log, const file_buffer *buffer, const char *path);

// Appends one byte, growing the block first when it would fill up (x4 up to
// 262144 bytes, x2 up to 536870912, then x3/2); -1 without a report when the
// block cannot grow (the caller tells what it was writing).
[[nodiscard]] int32_t file_put_byte(file_buffer *buffer, uint8_t byte);
// Appends the text's bytes (not its NUL), then CR LF when line_end is set;
// stops at the first failure. A null text appends nothing but the line end.
[[nodiscard]] int32_t file_put_text(file_buffer *buffer, const char *text, bool line_end);
// Appends value in decimal, '-' first when negative.
[[nodiscard]] int32_t file_put_number(file_buffer *buffer, int32_t value);

// Strips white space (bytes 9-13 and space) and /* */ comments from the first
// size bytes in place; size becomes the kept count and the freed tail is
// zeroed. Comments are recognised before white space is dropped, so "/ *"
// becomes "/*" without opening one; an unclosed comment drops the rest.
// location is left alone: readers set it to 0 before the first token.
void file_compact(file_buffer *buffer);

// --- packed text reader ---

// Element kinds (low nibble of a row's kind byte); the high nibble is the section 1-15.
constexpr uint8_t PACKED_SECTION = 0; // section start, no values
constexpr uint8_t PACKED_BYTE = 1; // 0-255, 1 byte
constexpr uint8_t PACKED_TWO_BYTE = 2; // 0-65535, 2 bytes
constexpr uint8_t PACKED_BYTE_ALT = 3; // read like PACKED_BYTE
constexpr uint8_t PACKED_BLOCK = 5; // 65536 bytes as 32768 letter triplets
constexpr uint8_t PACKED_FOUR_BYTE = 6; // 0-4294967295, 4 bytes

constexpr uint32_t PACKED_BLOCK_SIZE = 65536;

// Results of the readers beside row indices and section codes.
constexpr int32_t PACKED_END = 256; // end of data
constexpr int32_t PACKED_SECTION_END = 257; // "};" (packed_read_token only)
constexpr int32_t PACKED_NO_SECTION = 65535; // "};" with no section open

// One row of a token table; a table ends with a row whose six token bytes are zero.
struct packed_token_row {
    char token[7]; // five letters, then '{' (section start) or '=' (field), NUL
    uint8_t kind; // section << 4 | element kind
    uint32_t count; // values after the token (0 for a section start)
    uint32_t offset; // staging byte offset of the first value
    const char *description;
};

// The caller's reading state: the section currently open (PACKED_NO_SECTION
// when none). One per file being read, so two reads never disturb each other.
struct packed_reader {
    int32_t section;
    error_log *log; // where the reader's failures are reported
};

constexpr packed_reader packed_reader_start(error_log *log)
{
    return packed_reader{PACKED_NO_SECTION, log};
}

// Reads one token at location: the index of its row, PACKED_END at a NUL or
// the end of the buffer, PACKED_SECTION_END at "};", or -1 after printing
// diagnostics and reporting the unmatched token.
[[nodiscard]] int32_t packed_read_token(error_log *log, file_buffer *buffer, const packed_token_row *table);

// Reads one whole section into staging (staging_size bytes; every value is
// checked to fit). Returns the section code (kind byte with the low nibble
// cleared: 16, 32, ...), PACKED_END, PACKED_NO_SECTION, or -1 after a report.
// Values stored before a failure stay in staging; after PACKED_END the values
// of an unfinished section stay too.
[[nodiscard]] int32_t packed_read_section(packed_reader *reader, file_buffer *buffer, uint8_t *staging,
                                          uint32_t staging_size, const packed_token_row *table);

// Reads one value of the element kind into destination (room bytes there),
// then its ending byte: ',' when more values follow, ';' after the last.
[[nodiscard]] int32_t packed_read_value(error_log *log, file_buffer *buffer, uint8_t kind, bool more,
                                        uint8_t *destination, uint32_t room);

// The largest offset + width * count over the table's rows, counting kinds 0,
// 1, 3 and 5 as width 1 (so a table with a block row must add its blocks itself).
uint32_t packed_staging_size(const packed_token_row *table);

// Prints the whole table (null name), or the row of the five-letter name and,
// for a section start, its field rows, on standard output. 0, or -1 after
// reporting "String not found".
int32_t packed_describe(error_log *log, const packed_token_row *table, const char *name);
