// Small routines on NUL-terminated byte texts and decimal numbers. Every
// routine that writes into a caller's buffer takes the buffer's size in bytes
// (the NUL included) and never writes past it: a text that does not fit is cut.
// Comparisons are plain byte comparisons; nothing here depends on a locale.
#pragma once

#include <cstddef>
#include <cstdint>

struct error_log;

// The bound used wherever a text is measured without a given length, and the
// size callers use for every line they build.
constexpr int32_t TEXT_BOUND = 4096;
constexpr size_t TEXT_LINE_SIZE = 4096;

// Bytes before the NUL, at most limit; 0 for a null text; -1 for a limit below 1.
int32_t text_length(const char *text, int32_t limit);

// Index just after the first match of word[0..word_length) in data[start..end),
// or -1. A mismatch resets the match without comparing that byte again with the
// word's first byte, so "ab" is not found in "aab": callers rely on this.
int32_t text_find(const char *data, int32_t start, int32_t end, const char *word, int32_t word_length);

// Lower-cases A-Z among the first length bytes in place; returns length.
int32_t text_lower(char *buffer, int32_t length);

// Reads an optional leading '-', digits and at most one '.'; every digit goes
// into the value (12.5 gives 125 with 1 decimal). Returns the digit count, or
// -1 for a null or empty text (no report) or after reporting a second point or
// a non-digit. value and decimals are written only on success.
int32_t text_number(error_log *log, const char *text, int32_t *value, int32_t *decimals);

// Writes the decimal digits of value (no leading zeros, "0" for zero) and a NUL.
void text_from_unsigned(char *buffer, size_t size, uint32_t value);

// A new copy of at most TEXT_BOUND bytes of text plus a NUL ("" for a null
// text), or null when no memory is left. Release it with text_free.
char *text_copy(const char *text);
void text_free(char *text);

// Copies source to destination + *length, adds the bytes copied to *length and
// writes a NUL after them.
void text_append(char *destination, size_t size, const char *source, size_t *length);

// " first second", then width - len(second) - len(first) - 1 spaces (none when
// that is 0 or less), then third. The texts must not be null.
void text_column_line(char *destination, size_t size, const char *first, const char *second, const char *third,
                      int32_t width);

// first, second and third one after the other, then CR LF when line_end is set,
// then NUL. A null or empty text adds nothing; first may be destination itself,
// which then appends to what destination holds.
void text_join(char *destination, size_t size, const char *first, const char *second, const char *third, bool line_end);

// Copies text with every control byte (0-31 and 127) written as \xNN, so
// that text from outside (file names, file contents) cannot drive a terminal.
void text_escape_controls(char *destination, size_t size, const char *text);

// Array forms that take the size from the array itself.
template <size_t N> void text_from_unsigned(char (&buffer)[N], uint32_t value)
{
    text_from_unsigned(buffer, N, value);
}
template <size_t N> void text_append(char (&destination)[N], const char *source, size_t *length)
{
    text_append(destination, N, source, length);
}
template <size_t N>
void text_column_line(char (&destination)[N], const char *first, const char *second, const char *third, int32_t width)
{
    text_column_line(destination, N, first, second, third, width);
}
template <size_t N> void text_escape_controls(char (&destination)[N], const char *text)
{
    text_escape_controls(destination, N, text);
}
template <size_t N>
void text_join(char (&destination)[N], const char *first, const char *second, const char *third, bool line_end)
{
    text_join(destination, N, first, second, third, line_end);
}
