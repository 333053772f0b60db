// Integer math shared by every layer: the seed-pair generator, text hashes,
// the 256-step sine table, vectors, the line walker and thin block helpers.
// Nothing here keeps state; every operation works on what the caller passes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Two 16-bit words; [0] is the first word, [1] the second.
using random_seed = std::array<uint16_t, 2>;

struct vector2 {
    int32_t x;
    int32_t y;
};

// A stored position: x then y in location units (1/64 tile).
using location_pair = std::array<uint16_t, 2>;

// a * b in 32 bits, wrapping on overflow.
int32_t math_multiply(int32_t a, int32_t b);

// Advances the pair once and returns its second word from before the draw.
// Inline: it runs for every being on every cycle and tens of thousands of
// times in land generation.
inline uint16_t random_next(random_seed &seed)
{
    const uint32_t a = seed[0];
    const uint32_t b = seed[1];
    const uint32_t low = a & 7;
    // Written as selects rather than a switch: the low bits are random, so a
    // branch on them would mispredict about every other draw.
    const uint32_t shifted = (b >> 1) ^ a ^ (low == 3 ? 0xD029u : 0u);
    const uint32_t second = low == 5 ? ((a >> 2) ^ b ^ 0xAE06u) : shifted;
    seed[0] = static_cast<uint16_t>(low == 0 ? ((a >> 3) ^ b ^ 0x5A65u) : b);
    seed[1] = static_cast<uint16_t>(low == 0 ? b : second);
    return static_cast<uint16_t>(b);
}

// Three draws on the same pair; returns the third.
uint16_t random_next3(random_seed &seed);

// Hash of names and object keys; 0xFAD7FA78 for no bytes.
uint32_t hash_bytes(const uint8_t *bytes, uint32_t length);
// 32-bit FNV-1 of a NUL-terminated text, bytes widened as signed chars.
uint32_t hash_fnv1(const char *text);

// 26880 * sin(2 pi i / 256), truncated toward zero.
extern const std::array<int32_t, 256> sine_table;

// Entry (direction & 255) divided (toward zero) by divisor; divisor must not be 0.
int32_t sine_lookup(int32_t direction, int32_t divisor);
// out = (sine[(d + 64) & 255] / divisor, sine[d & 255] / divisor).
void vector_direction(vector2 *out, int32_t direction, int32_t divisor);
// The direction 0-255 whose unit vector has the largest dot product with v.
int32_t vector_to_direction(const vector2 *v);

void vector_add(vector2 *out, const vector2 *a, const vector2 *b);
void vector_subtract(vector2 *out, const vector2 *a, const vector2 *b);
void vector_copy(vector2 *out, const vector2 *a);
void vector_offset(vector2 *out, int32_t dx, int32_t dy);
// out += a * multiplier / divisor per component; nothing for a divisor of 0.
void vector_add_scaled(vector2 *out, const vector2 *a, int32_t multiplier, int32_t divisor);
// multiplier * (a . b) / divisor; 0 when either vector is missing or the divisor is 0.
int32_t vector_dot(const vector2 *a, const vector2 *b, int32_t multiplier, int32_t divisor);
// (x, y) becomes (y, -x).
void vector_rotate(vector2 *v);
void vector_from_pair(vector2 *out, const location_pair *pair);
// Clamps the vector itself into 0..65535, then stores it as the pair.
void vector_to_pair(vector2 *v, location_pair *pair);

// b / 2 for even b, -(b / 2) for odd b.
int32_t byte_to_signed(uint8_t b);

// Called at every point of a walk; a non-zero result stops the walk there.
using line_walk_callback = uint8_t (*)(int32_t x, int32_t y, int32_t step_x, int32_t step_y, void *context);

struct line_walker {
    line_walk_callback callback;
    void *context;
};

// True when the callback stopped the walk (or there was no callback), false at its end.
bool line_walk(int32_t start_x, int32_t start_y, int32_t delta_x, int32_t delta_y, const line_walker *walker);
bool line_walk_vector(int32_t start_x, int32_t start_y, const vector2 *delta, const line_walker *walker);
bool line_walk_between(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const line_walker *walker);

// Copies count bytes; the source comes first.
void block_copy(const void *from, void *to, size_t count);
void block_zero(void *block, size_t count);
// A new block, or null for a count of 0 or when none is available. Free with block_free.
void *block_new(size_t count);
// Frees *block when it is not null and sets it to null.
void block_free(void **block);
// Asks for *size bytes, then for three quarters of that while above minimum;
// on success *size holds what was obtained.
void *block_new_shrinking(size_t minimum, size_t *size);
