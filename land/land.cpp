#include "land/land.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr int32_t LAND_LEVELS = 7;
constexpr int32_t LAND_SMOOTHING_PASSES = 6;
constexpr int32_t LAND_BLOCK_DELTA = 20;

constexpr bool land_level_rotated(int32_t level)
{
    return level == 2 || level == 3 || level == 6;
}

// On x86 the lane loops are built twice, plain and with AVX2, and the loader
// picks the one the machine runs; the integers are the same either way.
#if defined(__x86_64__) && defined(__ELF__) && defined(__has_attribute)
// ThreadSanitizer cannot run the loader's chooser, which runs before it starts.
#if __has_attribute(target_clones) && !defined(QUILLMOOR_THREAD_SANITIZED)
#define LAND_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef LAND_CLONES
#define LAND_CLONES
#endif

// Small lane helpers go inside their callers, the AVX2 ones too: under the
// sanitizers GCC would otherwise call each of them.
#define LAND_LANE [[gnu::always_inline]] inline

// Lanes in one register: GCC and Clang lower these to whatever vector unit the
// machine has, and under the sanitizers (which stop loops from being
// vectorised) each load or store is checked once for all its lanes.
// Lane 0 is the lowest-addressed and the lowest bits.
static_assert(std::endian::native == std::endian::little);
using land_u8x8 = uint8_t __attribute__((vector_size(8)));
using land_u8x16 = uint8_t __attribute__((vector_size(16)));
using land_u16x8 = uint16_t __attribute__((vector_size(16)));
using land_u64x2 = uint64_t __attribute__((vector_size(16)));

// Loads and stores of lanes anywhere in a byte array. The lanes sit in a
// packed record, which every compiler takes as aligned to one byte and may
// alias anything, as intrinsics' unaligned forms do; an alignment attribute on
// the vector type itself is dropped by clang, which then emits aligned moves.
// A memcpy to a local would leave the local in memory under the sanitizers.
template <typename Lanes> struct [[gnu::packed, gnu::may_alias]] land_lanes_at
{
    Lanes lanes;
};
static_assert(alignof(land_lanes_at<land_u8x16>) == 1 && alignof(land_lanes_at<land_u16x8>) == 1);

LAND_LANE land_u8x16 land_load_bytes(const uint8_t *from)
{
    return reinterpret_cast<const land_lanes_at<land_u8x16> *>(from)->lanes;
}

LAND_LANE void land_store_bytes(uint8_t *to, land_u8x16 lanes)
{
    reinterpret_cast<land_lanes_at<land_u8x16> *>(to)->lanes = lanes;
}

LAND_LANE void land_store_words(void *to, land_u16x8 lanes)
{
    reinterpret_cast<land_lanes_at<land_u16x8> *>(to)->lanes = lanes;
}

// A quadrant's grid of blocks, 4 count on a side (at most 128), each raised
// or lowered by its bit of the draws.
struct land_quadrant {
    std::array<int8_t, 128 * 128> delta; // block (row b, column c) at b * 128 + c
};

// Within one quadrant no cell lies in two blocks, so its blocks may be laid
// in any order; only the quadrants' order matters where the clamp bites.
void land_quadrant_draw(random_seed &genetics, land_quadrant &quadrant, int32_t count)
{
    for (int32_t j = 0; j < count; j++) {
        for (int32_t n = 0; n < count; n++) {
            uint16_t r = random_next(genetics);
            for (int32_t k = 0; k < 4; k++) {
                for (int32_t i = 0; i < 4; i++) {
                    bool rise = ((r >> (4 * k + i)) & 1) != 0;
                    quadrant.delta[(4 * j + k) * 128 + 4 * n + i] = rise ? LAND_BLOCK_DELTA : -LAND_BLOCK_DELTA;
                }
            }
        }
    }
}

// Raising by 20 with a clamp at 255 is min(v, 235) + 20; lowering, max(v, 20) - 20.
LAND_LANE land_u8x16 land_clamp_step(land_u8x16 value, land_u8x16 rise)
{
    constexpr uint8_t top = 255 - LAND_BLOCK_DELTA;
    constexpr uint8_t delta = LAND_BLOCK_DELTA;
    land_u8x16 raised = (value < top ? value : top) + delta;
    land_u8x16 lowered = (value > delta ? value : delta) - delta;
    return rise != 0 ? raised : lowered;
}

// Square blocks: each row of the quadrant is 256 cells in a run.
void land_quadrant_square(uint8_t *map, int32_t ox, int32_t oy, int32_t shift, const land_quadrant &quadrant)
{
    const int32_t size = 1 << shift;
    std::array<uint8_t, 256> rise;
    for (int32_t b = 0; b < 256 / size; b++) {
        for (int32_t lo = 0; lo < 256; lo++)
            rise[lo] = quadrant.delta[b * 128 + (lo >> shift)] > 0;
        for (int32_t hi = b * size; hi < (b + 1) * size; hi++) {
            uint8_t *row = map + (oy + hi) * LAND_MAP + ox;
            for (int32_t lo = 0; lo < 256; lo += 16)
                land_store_bytes(row + lo,
                                 land_clamp_step(land_load_bytes(row + lo), land_load_bytes(rise.data() + lo)));
        }
    }
}

// Rotated blocks put (lo, hi) at (ox + lo + hi, oy + lo - hi): walked a row
// at a time (lo - hi fixed), each row's cells lie two bytes apart.
void land_quadrant_diagonal(uint8_t *map, int32_t ox, int32_t oy, int32_t shift, const land_quadrant &quadrant)
{
    const int32_t size = 1 << shift;
    for (int32_t e = -255; e <= 255; e++) {
        uint8_t *row = map + ((oy + e) & LAND_MAP_MASK) * LAND_MAP;
        const int32_t last = std::min(255, 255 - e);
        // Runs of hi inside one block: both block indices stay put.
        for (int32_t hi = std::max(0, -e); hi <= last;) {
            const int32_t b = hi >> shift;
            const int32_t c = (hi + e) >> shift;
            const int32_t end = std::min({last, (b + 1) * size - 1, (c + 1) * size - 1 - e});
            const int32_t delta = quadrant.delta[b * 128 + c];
            for (; hi <= end; hi++) {
                uint8_t &cell = row[(ox + 2 * hi + e) & LAND_MAP_MASK];
                cell = static_cast<uint8_t>(std::clamp(cell + delta, 0, 255));
            }
        }
    }
}

void land_blocks(land_record *land, int32_t level)
{
    int32_t shift = 7 - level;
    int32_t count = 64 >> shift;
    if (count == 0)
        return;
    uint8_t *map = land->heights.data();
    land_quadrant quadrant;
    for (int32_t oy = 0; oy < LAND_MAP; oy += 256) {
        for (int32_t ox = 0; ox < LAND_MAP; ox += 256) {
            land_quadrant_draw(land->genetics, quadrant, count);
            if (land_level_rotated(level))
                land_quadrant_diagonal(map, ox, oy, shift, quadrant);
            else
                land_quadrant_square(map, ox, oy, shift, quadrant);
        }
    }
}

// Sixteen column sums of three rows, from x on, in two halves.
struct land_columns {
    land_u16x8 low;
    land_u16x8 high;
};

// Widening and narrowing as byte interleaves with zero, which SSE2 does in one
// instruction each; a converted half takes several.
LAND_LANE land_u16x8 land_low_half(land_u8x16 bytes)
{
    return std::bit_cast<land_u16x8>(
        __builtin_shufflevector(bytes, land_u8x16{}, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
}

LAND_LANE land_u16x8 land_high_half(land_u8x16 bytes)
{
    return std::bit_cast<land_u16x8>(
        __builtin_shufflevector(bytes, land_u8x16{}, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31));
}

// The low bytes of sixteen lanes below 256.
LAND_LANE land_u8x16 land_narrow(land_u16x8 low, land_u16x8 high)
{
    return __builtin_shufflevector(std::bit_cast<land_u8x16>(low), std::bit_cast<land_u8x16>(high), 0, 2, 4, 6, 8, 10,
                                   12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
}

LAND_LANE land_columns land_column_sums(const uint8_t *up, const uint8_t *mid, const uint8_t *down, int32_t x)
{
    land_u8x16 a = land_load_bytes(up + x);
    land_u8x16 b = land_load_bytes(mid + x);
    land_u8x16 c = land_load_bytes(down + x);
    return {land_low_half(a) + land_low_half(b) + land_low_half(c),
            land_high_half(a) + land_high_half(b) + land_high_half(c)};
}

// The lanes one step along a pair of vectors, made of 64-bit shifts: SSE2,
// the baseline, has no two-vector lane shuffle but these.
LAND_LANE land_u16x8 land_lanes_before(land_u16x8 before, land_u16x8 here) // before[7], here[0..6]
{
    land_u64x2 h = std::bit_cast<land_u64x2>(here);
    land_u64x2 carry = __builtin_shufflevector(std::bit_cast<land_u64x2>(before), h, 1, 2);
    return std::bit_cast<land_u16x8>((h << 16) | (carry >> 48));
}

LAND_LANE land_u16x8 land_lanes_after(land_u16x8 here, land_u16x8 after) // here[1..7], after[0]
{
    land_u64x2 h = std::bit_cast<land_u64x2>(here);
    land_u64x2 carry = __builtin_shufflevector(h, std::bit_cast<land_u64x2>(after), 1, 2);
    return std::bit_cast<land_u16x8>((h >> 16) | (carry << 48));
}

// Eight means from the column sums of cells i - 1, i and i + 1.
LAND_LANE land_u16x8 land_means(land_u16x8 before, land_u16x8 here, land_u16x8 after)
{
    return (land_lanes_before(before, here) + here + land_lanes_after(here, after)) / 9;
}

// 3x3 wrapping box mean, done as column sums of three rows then three
// neighbouring column sums: the same integers as the nine-cell sum. Sums stay
// below 2296, so sixteen-bit lanes hold them. The neighbours come from the
// lanes next door, so each row is read once and written once.
LAND_CLONES void land_smooth(const uint8_t *from, uint8_t *to)
{
    static_assert(LAND_MAP % 16 == 0);
    for (int32_t y = 0; y < LAND_MAP; y++) {
        const uint8_t *up = from + ((y - 1) & LAND_MAP_MASK) * LAND_MAP;
        const uint8_t *mid = from + y * LAND_MAP;
        const uint8_t *down = from + ((y + 1) & LAND_MAP_MASK) * LAND_MAP;
        uint8_t *out = to + y * LAND_MAP;
        const land_columns first = land_column_sums(up, mid, down, 0);
        land_u16x8 before = land_column_sums(up, mid, down, LAND_MAP - 16).high;
        land_columns here = first;
        for (int32_t x = 0; x < LAND_MAP; x += 16) {
            land_columns next = x + 16 < LAND_MAP ? land_column_sums(up, mid, down, x + 16) : first;
            land_store_bytes(out + x, land_narrow(land_means(before, here.low, here.high),
                                                  land_means(here.low, here.high, next.low)));
            before = here.high;
            here = next;
        }
    }
}

// A tile's eight fine columns fx interpolated along x, in eighths:
// (8 - fx) left + fx right, at most 2040.
LAND_LANE land_u16x8 land_across(uint8_t left, uint8_t right)
{
    const land_u16x8 fx = {0, 1, 2, 3, 4, 5, 6, 7};
    land_u16x8 l = land_u16x8{} + uint16_t{left};
    land_u16x8 r = land_u16x8{} + uint16_t{right};
    // Wrapping lane arithmetic: the true value fits, so it comes out exact.
    return l * 8 + fx * (r - l);
}

// Eight 0/1 bytes (the first lowest) gathered into eight bits: each byte's
// bit lands in the top byte at its own place and no two products meet.
LAND_LANE uint32_t land_gather_bits(land_u8x8 flags)
{
    return static_cast<uint32_t>((std::bit_cast<uint64_t>(flags) * 0x0102040810204080ull) >> 56);
}

// The bilinear value (8 - fy) across(y0) + fy across(y0 + 1), over 64, is the
// per-cell formula regrouped; every term is at least zero, so the shift floors
// the same way. A tile's 64 cells are made at once, from two heights read per
// tile, and four tiles fill one shore word in each of their eight fine rows.
LAND_CLONES void land_fine_rows(const uint8_t *heights, uint8_t *fine, uint32_t *shore)
{
    static_assert(LAND_FINE_MAP == LAND_MAP * 8 && LAND_MAP % 4 == 0);
    constexpr size_t fine_row = LAND_FINE_MAP * 2;
    constexpr size_t shore_row = LAND_FINE_MAP / 32;
    for (int32_t y0 = 0; y0 < LAND_MAP; y0++) {
        const uint8_t *row0 = heights + y0 * LAND_MAP;
        const uint8_t *row1 = heights + ((y0 + 1) & LAND_MAP_MASK) * LAND_MAP;
        uint8_t *out = fine + static_cast<size_t>(y0) * 8 * fine_row;
        uint32_t *shore_out = shore + static_cast<size_t>(y0) * 8 * shore_row;
        uint8_t top = row0[0];
        uint8_t bottom = row1[0];
        for (int32_t x0 = 0; x0 < LAND_MAP; x0 += 4) {
            uint32_t bits[8] = {};
            for (int32_t tile = 0; tile < 4; tile++) {
                const int32_t next = (x0 + tile + 1) & LAND_MAP_MASK;
                const land_u16x8 upper = land_across(top, row0[next]);
                const land_u16x8 step = land_across(bottom, row1[next]) - upper;
                top = row0[next];
                bottom = row1[next];
                land_u16x8 sum = upper * 8;
                uint8_t *cells = out + (x0 + tile) * 16;
#pragma GCC unroll 8
                for (int32_t fy = 0; fy < 8; fy++) {
                    const land_u16x8 value = sum >> 6;
                    sum += step;
                    // Both bytes of a cell hold its height.
                    land_store_words(cells + fy * fine_row, value | (value << 8));
                    // Below the shore the difference wraps past the band.
                    const land_u16x8 on_shore = (value - LAND_SHORE_LOW) <= (LAND_SHORE_HIGH - LAND_SHORE_LOW);
                    bits[fy] |= land_gather_bits(__builtin_convertvector(on_shore & 1, land_u8x8)) << (tile * 8);
                }
            }
#pragma GCC unroll 8
            for (int32_t fy = 0; fy < 8; fy++)
                shore_out[fy * shore_row + x0 / 4] = bits[fy];
        }
    }
}

} // namespace

const random_seed &land_generation_seed(const land_record *land)
{
    return land->generated_from;
}

void land_seed(land_record *land, random_seed &seed)
{
    for (int32_t word = 0; word < 2; word++) {
        uint16_t low = random_next(seed) & 255;
        uint16_t high = random_next(seed) & 255;
        land->genetics[word] = static_cast<uint16_t>(low | (high << 8));
    }
}

void land_clear(land_record *land, int32_t kind, uint32_t start_date)
{
    const random_seed genetics = land->genetics;
    const uint32_t refined = land->refine_count;
    std::memset(land, 0, sizeof *land);
    land->genetics = genetics;
    land->refine_count = refined;
    land->heights.fill(128);
    if (kind != 0) {
        land->time = 300;
        land->date = start_date;
    }
}

void land_generate(land_record *land)
{
    land->generated_from = land->genetics;
    uint8_t *heights = land->heights.data();
    uint8_t *work = land->heights_work.data();
    for (int32_t level = 0; level < LAND_LEVELS; level++) {
        land_blocks(land, level);
        // Even passes write the work buffer, odd ones write back, so six
        // passes end in heights.
        for (int32_t pass = 0; pass < LAND_SMOOTHING_PASSES; pass++) {
            if ((pass & 1) == 0)
                land_smooth(heights, work);
            else
                land_smooth(work, heights);
        }
        land->heights_work = land->heights;
    }
}

void land_refine(land_record *land)
{
    land->refine_count++;
    land_fine_rows(land->heights.data(), land->fine_heights.data(), land->shore_bits.data());
}

uint32_t land_refine_count(const land_record *land)
{
    return land->refine_count;
}

uint8_t land_height_vector(const land_record *land, const vector2 *tile)
{
    if (tile == nullptr)
        return 0;
    return land_height(land, tile->x, tile->y);
}

void land_gradient(const land_record *land, vector2 *out, int32_t *height, const vector2 *location)
{
    if (out == nullptr || location == nullptr)
        return;
    int32_t tx = location->x >> 6;
    int32_t ty = location->y >> 6;
    int32_t h = land_height(land, tx, ty);
    if (height != nullptr)
        *height = h;
    out->x = h - land_height(land, tx + 1, ty);
    out->y = h - land_height(land, tx, ty + 1);
}

int32_t land_map_size()
{
    return LAND_MAP;
}

bool land_shore(const land_record *land, int32_t fine_x, int32_t fine_y)
{
    uint32_t i = static_cast<uint32_t>(fine_y & (LAND_FINE_MAP - 1)) * LAND_FINE_MAP +
                 static_cast<uint32_t>(fine_x & (LAND_FINE_MAP - 1));
    return (land->shore_bits[i >> 5] >> (i & 31)) & 1;
}
