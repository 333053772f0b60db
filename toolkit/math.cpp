/*
 * Provides wrapping 32-bit arithmetic, seed-driven and FNV hashes, direction and vector
 * operations, a grid line walker and small heap wrappers. The vector sums, scalings and rotations
 * go through the wrapping helpers at the top, and the direction search is built from
 * vector_direction and vector_dot. Vector functions leave their output untouched when a needed
 * pointer is null or a divisor is zero. The output of an addition or subtraction may also be one
 * of its inputs, because each component depends on its own counterparts alone.
 */
#include "toolkit/math.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

// 32-bit product that wraps as the arithmetic of this system does, without undefined overflow.
int32_t math_multiply(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Sums and differences wrap in 32 bits like the products, instead of being undefined.
static int32_t math_add(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

static int32_t math_subtract(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Truncating division; the one quotient that does not fit (smallest / -1) wraps.
static int32_t math_divide(int32_t a, int32_t b)
{
    // For -2147483648 / -1 the true quotient is 2147483648, which int32_t cannot hold, so the
    // division is done as a wrapping 0 - a that gives -2147483648. A zero b must be turned away by
    // the caller, as vector_add_scaled and vector_dot do.
    if (b == -1)
        return math_subtract(0, a);
    return a / b;
}

uint16_t random_next3(random_seed &seed)
{
    // The first two draws are dropped but still advance the pair, so streams that must match have
    // to count three steps per call.
    random_next(seed);
    random_next(seed);
    return random_next(seed);
}

uint32_t hash_bytes(const uint8_t *bytes, uint32_t length)
{
    random_seed seed = {0xFA78, 0xFAD7};
    for (uint32_t i = 0; i < length; i++) {
        // The byte enters through the second word, and the three draws then mix it into both;
        // their return value is ignored because the hash is the seed state itself.
        seed[1] = static_cast<uint16_t>(seed[1] ^ bytes[i]);
        random_next3(seed);
    }
    return (static_cast<uint32_t>(seed[1]) << 16) | seed[0];
}

uint32_t hash_fnv1(const char *text)
{
    uint32_t hash = 0x811C9DC5u;
    if (text == nullptr)
        return hash;
    for (const char *p = text; *p; p++) {
        // Multiplying before the XOR is what makes this FNV-1; swapping the two steps gives FNV-1a
        // and different hashes. A byte such as 0xE9 is widened to 0xFFFFFFE9, so it flips the
        // upper 24 bits as well.
        hash *= 0x01000193u;
        hash ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    }
    return hash;
}

const std::array<int32_t, 256> sine_table = {
    0,      659,    1318,   1977,   2634,   3290,   3944,   4595,   5244,   5889,   6531,   7169,   7802,   8431,
    9055,   9673,   10286,  10892,  11492,  12085,  12671,  13249,  13819,  14380,  14933,  15477,  16012,  16537,
    17052,  17557,  18051,  18534,  19007,  19467,  19916,  20353,  20778,  21190,  21590,  21976,  22349,  22709,
    23055,  23387,  23706,  24009,  24299,  24573,  24833,  25078,  25308,  25523,  25722,  25906,  26074,  26226,
    26363,  26484,  26589,  26677,  26750,  26807,  26847,  26871,  26880,  26871,  26847,  26807,  26750,  26677,
    26589,  26484,  26363,  26226,  26074,  25906,  25722,  25523,  25308,  25078,  24833,  24573,  24299,  24009,
    23706,  23387,  23055,  22709,  22349,  21976,  21590,  21190,  20778,  20353,  19916,  19467,  19007,  18534,
    18051,  17557,  17052,  16537,  16012,  15477,  14933,  14380,  13819,  13249,  12671,  12085,  11492,  10892,
    10286,  9673,   9055,   8431,   7802,   7169,   6531,   5889,   5244,   4595,   3944,   3290,   2634,   1977,
    1318,   659,    0,      -659,   -1318,  -1977,  -2634,  -3290,  -3944,  -4595,  -5244,  -5889,  -6531,  -7169,
    -7802,  -8431,  -9055,  -9673,  -10286, -10892, -11492, -12085, -12671, -13249, -13819, -14380, -14933, -15477,
    -16012, -16537, -17052, -17557, -18051, -18534, -19007, -19467, -19916, -20353, -20778, -21190, -21590, -21976,
    -22349, -22709, -23055, -23387, -23706, -24009, -24299, -24573, -24833, -25078, -25308, -25523, -25722, -25906,
    -26074, -26226, -26363, -26484, -26589, -26677, -26750, -26807, -26847, -26871, -26880, -26871, -26847, -26807,
    -26750, -26677, -26589, -26484, -26363, -26226, -26074, -25906, -25722, -25523, -25308, -25078, -24833, -24573,
    -24299, -24009, -23706, -23387, -23055, -22709, -22349, -21976, -21590, -21190, -20778, -20353, -19916, -19467,
    -19007, -18534, -18051, -17557, -17052, -16537, -16012, -15477, -14933, -14380, -13819, -13249, -12671, -12085,
    -11492, -10892, -10286, -9673,  -9055,  -8431,  -7802,  -7169,  -6531,  -5889,  -5244,  -4595,  -3944,  -3290,
    -2634,  -1977,  -1318,  -659,
};

int32_t sine_lookup(int32_t direction, int32_t divisor)
{
    assert(divisor != 0);
    return sine_table[static_cast<uint32_t>(direction) & 255] / divisor;
}

void vector_direction(vector2 *out, int32_t direction, int32_t divisor)
{
    if (out == nullptr || divisor == 0)
        return;
    // Adding 64, a quarter turn, reads the cosine from the sine table. With divisor 8, direction 0
    // gives (3360, 0) and direction 64 gives (0, 3360). Directions outside 0-255, negative ones
    // included, wrap through the mask.
    out->x = sine_table[(static_cast<uint32_t>(direction) + 64) & 255] / divisor;
    out->y = sine_table[static_cast<uint32_t>(direction) & 255] / divisor;
}

static int32_t direction_dot(const vector2 *v, int32_t direction)
{
    vector2 unit;
    vector_direction(&unit, direction, 8);
    return vector_dot(&unit, v, 1, 1);
}

int32_t vector_to_direction(const vector2 *v)
{
    if (v == nullptr)
        return 0;
    int32_t result = 0;
    int32_t best = direction_dot(v, 0);
    // Halving search from direction 0: each round tries a step up, then a step down, and moves
    // only when the dot product strictly grows. For (0, 1), step 128 ties at 0 and is refused,
    // step 64 reaches 3360, and the smaller steps find nothing better, so the result is 64. A zero
    // vector never improves and gives 0.
    for (int32_t step = 128; step > 0; step >>= 1) {
        const int32_t up = direction_dot(v, result + step);
        if (up > best) {
            best = up;
            result += step;
            continue;
        }
        const int32_t down = direction_dot(v, result - step);
        if (down > best) {
            best = down;
            result -= step;
        }
    }
    // Downward steps can leave the result negative: (0, -1) ends at -64, which the mask turns into
    // 192.
    return result & 255;
}

void vector_add(vector2 *out, const vector2 *a, const vector2 *b)
{
    if (out == nullptr || a == nullptr || b == nullptr)
        return;
    out->x = math_add(a->x, b->x);
    out->y = math_add(a->y, b->y);
}

void vector_subtract(vector2 *out, const vector2 *a, const vector2 *b)
{
    if (out == nullptr || a == nullptr || b == nullptr)
        return;
    out->x = math_subtract(a->x, b->x);
    out->y = math_subtract(a->y, b->y);
}

void vector_copy(vector2 *out, const vector2 *a)
{
    if (out == nullptr || a == nullptr)
        return;
    *out = *a;
}

void vector_offset(vector2 *out, int32_t dx, int32_t dy)
{
    if (out == nullptr)
        return;
    out->x = math_add(out->x, dx);
    out->y = math_add(out->y, dy);
}

void vector_add_scaled(vector2 *out, const vector2 *a, int32_t multiplier, int32_t divisor)
{
    if (out == nullptr || a == nullptr || divisor == 0)
        return;
    // Multiplying first keeps the fraction: 3 * 5 / 2 adds 7, while 3 / 2 * 5 would add 5. The
    // product wraps at 32 bits before it is divided.
    out->x = math_add(out->x, math_divide(math_multiply(a->x, multiplier), divisor));
    out->y = math_add(out->y, math_divide(math_multiply(a->y, multiplier), divisor));
}

int32_t vector_dot(const vector2 *a, const vector2 *b, int32_t multiplier, int32_t divisor)
{
    if (a == nullptr || b == nullptr || divisor == 0)
        return 0;
    // 32-bit products by contract; computed unsigned so an overflow wraps instead of being undefined.
    const uint32_t sum = static_cast<uint32_t>(a->x) * static_cast<uint32_t>(b->x) +
                         static_cast<uint32_t>(a->y) * static_cast<uint32_t>(b->y);
    const uint32_t product = static_cast<uint32_t>(multiplier) * sum;
    return math_divide(static_cast<int32_t>(product), divisor);
}

void vector_rotate(vector2 *v)
{
    if (v == nullptr)
        return;
    // x is saved because the next line overwrites it. (3, 5) becomes (5, -3), and four calls
    // restore the start.
    const int32_t x = v->x;
    v->x = v->y;
    v->y = math_subtract(0, x);
}

void vector_from_pair(vector2 *out, const location_pair *pair)
{
    if (out == nullptr || pair == nullptr)
        return;
    out->x = (*pair)[0];
    out->y = (*pair)[1];
}

static int32_t clamp_word(int32_t value)
{
    return value < 0 ? 0 : (value > 65535 ? 65535 : value);
}

void vector_to_pair(vector2 *v, location_pair *pair)
{
    if (v == nullptr || pair == nullptr)
        return;
    // The clamped values stay in the vector so that it agrees with the pair: (-5, 70000) becomes
    // (0, 65535), where a bare cast would store 70000 as 4464.
    v->x = clamp_word(v->x);
    v->y = clamp_word(v->y);
    (*pair)[0] = static_cast<uint16_t>(v->x);
    (*pair)[1] = static_cast<uint16_t>(v->y);
}

int32_t byte_to_signed(uint8_t b)
{
    // The lowest bit is the sign and the rest the size: 4 gives 2, 5 gives -2, 255 gives -127, and
    // both 0 and 1 give 0.
    const int32_t half = b >> 1;
    return (b & 1) ? -half : half;
}

static int32_t sign_of(int32_t v)
{
    return (v > 0) - (v < 0);
}

bool line_walk(int32_t start_x, int32_t start_y, int32_t delta_x, int32_t delta_y, const line_walker *walker)
{
    if (walker == nullptr || walker->callback == nullptr)
        return true;
    int32_t x = start_x;
    int32_t y = start_y;
    // The start point is reported before any movement, with a step of (0, 0), so a zero delta
    // still makes one call.
    if (walker->callback(x, y, 0, 0, walker->context))
        return true;
    if (delta_x == 0 && delta_y == 0)
        return false;
    const int32_t sx = sign_of(delta_x);
    const int32_t sy = sign_of(delta_y);
    const int32_t ax = delta_x < 0 ? -delta_x : delta_x;
    const int32_t ay = delta_y < 0 ? -delta_y : delta_y;
    if (ax >= ay) {
        // Starting at half the longer side centres the sideways steps. A delta of (5, 2) from the
        // origin runs the error through 4, 6, 3, 5, 2 and visits (1,0), (2,1), (3,1), (4,2),
        // (5,2). As ay is at most ax, one subtraction brings the error back below ax.
        int32_t error = ax >> 1;
        for (int32_t i = 0; i < ax; i++) {
            error += ay;
            x += sx;
            if (error >= ax) {
                y += sy;
                error -= ax;
            }
            // The step arguments are the signs of the whole delta, not of this move, so sy can be
            // non-zero at a point where y did not change.
            if (walker->callback(x, y, sx, sy, walker->context))
                return true;
        }
    } else {
        int32_t error = ay >> 1;
        for (int32_t i = 0; i < ay; i++) {
            error += ax;
            y += sy;
            if (error >= ay) {
                x += sx;
                error -= ay;
            }
            if (walker->callback(x, y, sx, sy, walker->context))
                return true;
        }
    }
    return false;
}

bool line_walk_vector(int32_t start_x, int32_t start_y, const vector2 *delta, const line_walker *walker)
{
    if (delta == nullptr)
        return line_walk(start_x, start_y, 0, 0, walker);
    return line_walk(start_x, start_y, delta->x, delta->y, walker);
}

bool line_walk_between(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const line_walker *walker)
{
    return line_walk(x1, y1, math_subtract(x2, x1), math_subtract(y2, y1), walker);
}

void block_copy(const void *from, void *to, size_t count)
{
    if (from == nullptr || to == nullptr || count == 0)
        return;
    // memmove keeps the result right when the two ranges overlap.
    std::memmove(to, from, count);
}

void block_zero(void *block, size_t count)
{
    if (block == nullptr || count == 0)
        return;
    std::memset(block, 0, count);
}

void *block_new(size_t count)
{
    if (count == 0)
        return nullptr;
    return std::malloc(count);
}

void block_free(void **block)
{
    if (block == nullptr || *block == nullptr)
        return;
    std::free(*block);
    *block = nullptr;
}

void *block_new_shrinking(size_t minimum, size_t *size)
{
    if (size == nullptr)
        return nullptr;
    size_t want = *size;
    for (;;) {
        void *block = block_new(want);
        if (block != nullptr) {
            *size = want;
            return block;
        }
        // Asking for 1000 with a minimum of 500 tries 1000, 750 and 562, then gives up at 421. The
        // first size is tried even when it is not above the minimum, the minimum itself is not
        // tried as a reduced size, and *size is unchanged on failure.
        want = want * 3 / 4;
        if (want <= minimum)
            return nullptr;
    }
}
