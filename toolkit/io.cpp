#include "toolkit/io.h"

#include <cstdlib>

#include "toolkit/error.h"

int32_t text_length(const char *text, int32_t limit)
{
    if (text == nullptr)
        return 0;
    if (limit < 1)
        return -1;
    int32_t length = 0;
    // The limit is tested before the byte is read, so a block of limit bytes without a NUL is not
    // read past its end.
    while (length < limit && text[length] != 0)
        length++;
    return length;
}

int32_t text_find(const char *data, int32_t start, int32_t end, const char *word, int32_t word_length)
{
    if (data == nullptr || word == nullptr || word_length < 1)
        return -1;
    int32_t matched = 0;
    // A NUL does not stop the search, so end must lie within the data. Finding "ab" in "xab"
    // matches its last byte at 2 and returns 3.
    for (int32_t p = start < 0 ? 0 : start; p < end; p++) {
        if (data[p] == word[matched]) {
            matched++;
            if (matched == word_length)
                return p + 1;
        } else {
            matched = 0;
        }
    }
    return -1;
}

int32_t text_lower(char *buffer, int32_t length)
{
    if (buffer == nullptr)
        return length;
    for (int32_t i = 0; i < length; i++) {
        if (buffer[i] >= 'A' && buffer[i] <= 'Z')
            buffer[i] = static_cast<char>(buffer[i] + ('a' - 'A'));
    }
    return length;
}

int32_t text_number(error_log *log, const char *text, int32_t *value, int32_t *decimals)
{
    if (text == nullptr || text[0] == 0)
        return -1;
    const bool negative = text[0] == '-';
    // Every digit goes into the value in wrapping 32-bit arithmetic, as the
    // callers expect; unsigned keeps an overlong number defined.
    uint32_t number = 0;
    int32_t digits = 0;
    int32_t after_point = 0;
    bool point = false;
    for (const char *p = text + (negative ? 1 : 0); *p != 0; p++) {
        if (*p == '.') {
            if (point)
                return error_report(log, "double decimal point in number", "toolkit/io", __LINE__);
            point = true;
        } else if (*p >= '0' && *p <= '9') {
            number = number * 10u + static_cast<uint32_t>(*p - '0');
            digits++;
            if (point)
                after_point++;
        } else {
            return error_report(log, "number contains non-numeric value", "toolkit/io", __LINE__);
        }
    }
    if (value != nullptr)
        *value = static_cast<int32_t>(negative ? 0u - number : number);
    if (decimals != nullptr)
        *decimals = after_point;
    return digits;
}

void text_from_unsigned(char *buffer, size_t size, uint32_t value)
{
    if (buffer == nullptr || size == 0)
        return;
    uint32_t power = 1;
    // Finds the highest power of ten not above value: 100 for 305, which then gives 3, 0 and 5.
    // Dividing value, instead of comparing it with power * 10, avoids overflow for ten-digit
    // numbers.
    while (value / power >= 10)
        power *= 10;
    size_t used = 0;
    // When space runs out the leading digits remain: 305 in a 3-byte buffer becomes "30".
    for (; power > 0 && used + 1 < size; power /= 10)
        buffer[used++] = static_cast<char>('0' + (value / power) % 10);
    buffer[used] = 0;
}

char *text_copy(const char *text)
{
    const int32_t length = text == nullptr ? 0 : text_length(text, TEXT_BOUND);
    char *copy = static_cast<char *>(std::malloc(static_cast<size_t>(length) + 1));
    if (copy == nullptr)
        return nullptr;
    for (int32_t i = 0; i < length; i++)
        copy[i] = text[i];
    copy[length] = 0;
    return copy;
}

void text_free(char *text)
{
    std::free(text);
}

// Copies at most TEXT_BOUND bytes of text to destination + at, stopping one
// byte short of size; returns the new end.
static size_t text_put(char *destination, size_t size, size_t at, const char *text)
{
    if (text == nullptr)
        return at;
    for (int32_t i = 0; i < TEXT_BOUND && at + 1 < size && text[i] != 0; i++)
        destination[at++] = text[i];
    return at;
}

void text_append(char *destination, size_t size, const char *source, size_t *length)
{
    if (destination == nullptr || length == nullptr || size == 0)
        return;
    // A length at or past the end leaves no room to append; the buffer is only closed with a NUL
    // and the length stays as given.
    if (*length >= size) {
        destination[size - 1] = 0;
        return;
    }
    *length = text_put(destination, size, *length, source);
    destination[*length] = 0;
}

void text_column_line(char *destination, size_t size, const char *first, const char *second, const char *third,
                      int32_t width)
{
    if (destination == nullptr || size == 0)
        return;
    size_t at = text_put(destination, size, 0, " ");
    at = text_put(destination, size, at, first);
    at = text_put(destination, size, at, " ");
    at = text_put(destination, size, at, second);
    // Puts third at index width + 1 while the first two texts are short enough. With "ab", "cde"
    // and width 10 there are 4 spaces after the 7 characters written, so third starts at 11.
    const int32_t spaces = width - text_length(second, TEXT_BOUND) - text_length(first, TEXT_BOUND) - 1;
    for (int32_t i = 0; i < spaces && at + 1 < size; i++)
        destination[at++] = ' ';
    at = text_put(destination, size, at, third);
    destination[at] = 0;
}

void text_join(char *destination, size_t size, const char *first, const char *second, const char *third, bool line_end)
{
    if (destination == nullptr || size == 0)
        return;
    size_t at = 0;
    if (first == destination) {
        // Joining onto itself: what the buffer holds stays and counts.
        const int32_t held = text_length(first, TEXT_BOUND);
        // If the held text already fills the buffer, the position becomes the last byte: nothing
        // more is added and the NUL lands inside.
        at = static_cast<size_t>(held) < size ? static_cast<size_t>(held) : size - 1;
    } else {
        at = text_put(destination, size, 0, first);
    }
    // Unlike first, second and third must not lie in destination, because text_put would read back
    // bytes it had just written.
    at = text_put(destination, size, at, second);
    at = text_put(destination, size, at, third);
    if (line_end) {
        at = text_put(destination, size, at, "\r\n");
    }
    destination[at] = 0;
}

void text_escape_controls(char *destination, size_t size, const char *text)
{
    if (destination == nullptr || size == 0)
        return;
    constexpr char hex[] = "0123456789ABCDEF";
    size_t used = 0;
    for (const char *p = text != nullptr ? text : ""; *p != 0; p++) {
        // Where char is signed, bytes 128-255 would be negative and pass for control bytes; the
        // unsigned value prevents that and keeps the table index in range.
        const auto byte = static_cast<uint8_t>(*p);
        const bool control = byte < 32 || byte == 127;
        // An escape is cut whole rather than half written.
        if (used + (control ? 4 : 1) >= size)
            break;
        if (control) {
            destination[used++] = '\\';
            destination[used++] = 'x';
            // The high four bits give the first digit and the low four the second, so byte 27 is
            // written as \x1B.
            destination[used++] = hex[byte >> 4];
            destination[used++] = hex[byte & 15];
        } else {
            destination[used++] = *p;
        }
    }
    destination[used] = 0;
}
