#include "land/land.h"

#include <bit>
#include <cstring>
#include <utility>

namespace {

// Zero at program start (static storage); rebuilt by land_clear, never freed.
land_record land_data;
// Fine heights made so far, so a reader can tell a land made again from the same seed.
uint32_t refine_count = 0;
// The seed the heights now in the record grew from: generation advances
// genetics, so the island can only be grown again from this copy.
random_seed generated_from{};

constexpr int32_t LAND_LEVELS = 7;
constexpr int32_t LAND_SMOOTHING_PASSES = 6;
constexpr int32_t LAND_BLOCK_DELTA = 20;

constexpr bool land_level_rotated(int32_t level)
{
    return level == 2 || level == 3 || level == 6;
}

inline uint8_t land_clamp_add(uint8_t value, int32_t delta)
{
    int32_t sum = value + delta;
    if (sum < 0)
        return 0;
    if (sum > 255)
        return 255;
    return static_cast<uint8_t>(sum);
}

// One raised-or-lowered block; Rotated maps (lo, hi) onto the diagonal lattice.
template <bool Rotated>
void land_block(uint8_t *map, int32_t ox, int32_t oy, int32_t hi0, int32_t lo0, int32_t size, int32_t delta)
{
    for (int32_t l = 0; l < size; l++) {
        int32_t hi = hi0 + l;
        if constexpr (!Rotated) {
            uint8_t *row = map + ((oy + hi) & LAND_MAP_MASK) * LAND_MAP;
            for (int32_t m = 0; m < size; m++) {
                uint8_t &cell = row[(ox + lo0 + m) & LAND_MAP_MASK];
                cell = land_clamp_add(cell, delta);
            }
        } else {
            for (int32_t m = 0; m < size; m++) {
                int32_t lo = lo0 + m;
                uint8_t &cell = map[((oy + lo - hi) & LAND_MAP_MASK) * LAND_MAP + ((ox + lo + hi) & LAND_MAP_MASK)];
                cell = land_clamp_add(cell, delta);
            }
        }
    }
}

void land_blocks(int32_t level)
{
    int32_t shift = 7 - level;
    int32_t size = 1 << shift;
    int32_t count = 64 >> shift;
    bool rotated = land_level_rotated(level);
    uint8_t *map = land_data.heights.data();
    for (int32_t oy = 0; oy < LAND_MAP; oy += 256) {
        for (int32_t ox = 0; ox < LAND_MAP; ox += 256) {
            for (int32_t j = 0; j < count; j++) {
                for (int32_t n = 0; n < count; n++) {
                    uint16_t r = random_next(land_data.genetics);
                    for (int32_t k = 0; k < 4; k++) {
                        for (int32_t i = 0; i < 4; i++) {
                            int32_t delta = ((r >> (4 * k + i)) & 1) ? LAND_BLOCK_DELTA : -LAND_BLOCK_DELTA;
                            int32_t hi0 = size * (4 * j + k);
                            int32_t lo0 = size * (4 * n + i);
                            if (rotated)
                                land_block<true>(map, ox, oy, hi0, lo0, size, delta);
                            else
                                land_block<false>(map, ox, oy, hi0, lo0, size, delta);
                        }
                    }
                }
            }
        }
    }
}

// Eight lanes in one register: GCC and Clang lower these to whatever vector
// unit the machine has, and under the sanitizers (which stop loops from being
// vectorised) each load or store is still checked once per eight cells.
using land_u8x8 = uint8_t __attribute__((vector_size(8)));
using land_u16x8 = uint16_t __attribute__((vector_size(16)));

template <typename Lanes> Lanes land_load(const void *from)
{
    Lanes lanes;
    std::memcpy(&lanes, from, sizeof lanes);
    return lanes;
}

template <typename Lanes> void land_store(void *to, Lanes lanes)
{
    std::memcpy(to, &lanes, sizeof lanes);
}

land_u16x8 land_widen(const uint8_t *from)
{
    return __builtin_convertvector(land_load<land_u8x8>(from), land_u16x8);
}

// 3x3 wrapping box mean, done as column sums of three rows then three
// neighbouring column sums: the same integers as the nine-cell sum. Sums stay
// below 2296, so sixteen-bit lanes hold them.
void land_smooth(const uint8_t *from, uint8_t *to)
{
    static_assert(LAND_MAP % 8 == 0);
    uint16_t column[LAND_MAP + 2];
    for (int32_t y = 0; y < LAND_MAP; y++) {
        const uint8_t *up = from + ((y - 1) & LAND_MAP_MASK) * LAND_MAP;
        const uint8_t *mid = from + y * LAND_MAP;
        const uint8_t *down = from + ((y + 1) & LAND_MAP_MASK) * LAND_MAP;
        for (int32_t x = 0; x < LAND_MAP; x += 8)
            land_store(column + 1 + x, land_widen(up + x) + land_widen(mid + x) + land_widen(down + x));
        column[0] = column[LAND_MAP];
        column[LAND_MAP + 1] = column[1];
        uint8_t *out = to + y * LAND_MAP;
        for (int32_t x = 0; x < LAND_MAP; x += 8) {
            land_u16x8 sum = land_load<land_u16x8>(column + x) + land_load<land_u16x8>(column + x + 1) +
                             land_load<land_u16x8>(column + x + 2);
            land_store(out + x, __builtin_convertvector(sum / 9, land_u8x8));
        }
    }
}

// One tile row interpolated along x at every fine column X = x0 * 8 + fx, in
// eighths: (8 - fx) h(x0) + fx h(x0 + 1), at most 2040.
void land_refine_across(const uint8_t *row, uint16_t *across)
{
    const land_u16x8 fx = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int32_t x0 = 0; x0 < LAND_MAP; x0++) {
        land_u16x8 left = land_u16x8{} + uint16_t{row[x0]};
        land_u16x8 right = land_u16x8{} + uint16_t{row[(x0 + 1) & LAND_MAP_MASK]};
        // Wrapping lane arithmetic: the true value fits, so it comes out exact.
        land_store(across + x0 * 8, left * 8 + fx * (right - left));
    }
}

// Eight 0/1 bytes (the first lowest) gathered into eight bits: each byte's
// bit lands in the top byte at its own place and no two products meet.
uint32_t land_gather_bits(land_u8x8 flags)
{
    static_assert(std::endian::native == std::endian::little);
    return static_cast<uint32_t>((std::bit_cast<uint64_t>(flags) * 0x0102040810204080ull) >> 56);
}

} // namespace

land_record *land_get()
{
    return &land_data;
}

const random_seed &land_generation_seed()
{
    return generated_from;
}

void land_seed(random_seed &seed)
{
    for (int32_t word = 0; word < 2; word++) {
        uint16_t low = random_next(seed) & 255;
        uint16_t high = random_next(seed) & 255;
        land_data.genetics[word] = static_cast<uint16_t>(low | (high << 8));
    }
}

void land_clear(int32_t kind, uint32_t start_date)
{
    random_seed genetics = land_data.genetics;
    std::memset(&land_data, 0, sizeof land_data);
    land_data.genetics = genetics;
    land_data.heights.fill(128);
    if (kind != 0) {
        land_data.time = 300;
        land_data.date = start_date;
    }
}

void land_generate()
{
    generated_from = land_data.genetics;
    uint8_t *heights = land_data.heights.data();
    uint8_t *work = land_data.heights_work.data();
    for (int32_t level = 0; level < LAND_LEVELS; level++) {
        land_blocks(level);
        // Even passes write the work buffer, odd ones write back, so six
        // passes end in heights.
        for (int32_t pass = 0; pass < LAND_SMOOTHING_PASSES; pass++) {
            if ((pass & 1) == 0)
                land_smooth(heights, work);
            else
                land_smooth(work, heights);
        }
        land_data.heights_work = land_data.heights;
    }
}

// The bilinear value (8 - fy) across(y0) + fy across(y0 + 1), over 64, is the
// per-cell formula regrouped; every term is at least zero, so the shift floors
// the same way.
void land_refine()
{
    refine_count++;
    static_assert(LAND_FINE_MAP % 32 == 0 && LAND_FINE_MAP == LAND_MAP * 8);
    const uint8_t *heights = land_data.heights.data();
    uint8_t *fine = land_data.fine_heights.data();
    uint32_t *shore = land_data.shore_bits.data();
    uint16_t across[2][LAND_FINE_MAP];
    uint16_t *top = across[0];
    uint16_t *bottom = across[1];
    land_refine_across(heights, top);
    for (int32_t y0 = 0; y0 < LAND_MAP; y0++) {
        land_refine_across(heights + ((y0 + 1) & LAND_MAP_MASK) * LAND_MAP, bottom);
        for (int32_t fy = 0; fy < 8; fy++) {
            const land_u16x8 weight = land_u16x8{} + static_cast<uint16_t>(fy);
            int32_t fine_y = y0 * 8 + fy;
            uint8_t *out = fine + static_cast<size_t>(fine_y) * LAND_FINE_MAP * 2;
            uint32_t *shore_row = shore + static_cast<size_t>(fine_y) * (LAND_FINE_MAP / 32);
            for (int32_t word = 0; word < LAND_FINE_MAP / 32; word++) {
                uint32_t bits = 0;
                for (int32_t part = 0; part < 4; part++) {
                    int32_t x = word * 32 + part * 8;
                    land_u16x8 upper = land_load<land_u16x8>(top + x);
                    land_u16x8 lower = land_load<land_u16x8>(bottom + x);
                    land_u16x8 value = (upper * 8 + weight * (lower - upper)) >> 6;
                    // Both bytes of a cell hold its height.
                    land_store(out + x * 2, value | (value << 8));
                    // Below the shore the difference wraps past the band.
                    land_u16x8 on_shore = (value - LAND_SHORE_LOW) <= (LAND_SHORE_HIGH - LAND_SHORE_LOW);
                    bits |= land_gather_bits(__builtin_convertvector(on_shore & 1, land_u8x8)) << (part * 8);
                }
                shore_row[word] = bits;
            }
        }
        std::swap(top, bottom);
    }
}

uint32_t land_refine_count()
{
    return refine_count;
}

uint8_t land_height(int32_t x, int32_t y)
{
    return land_data.heights[(y & LAND_MAP_MASK) * LAND_MAP + (x & LAND_MAP_MASK)];
}

uint8_t land_height_vector(const vector2 *tile)
{
    if (tile == nullptr)
        return 0;
    return land_height(tile->x, tile->y);
}

void land_gradient(vector2 *out, int32_t *height, const vector2 *location)
{
    if (out == nullptr || location == nullptr)
        return;
    int32_t tx = location->x >> 6;
    int32_t ty = location->y >> 6;
    int32_t h = land_height(tx, ty);
    if (height != nullptr)
        *height = h;
    out->x = h - land_height(tx + 1, ty);
    out->y = h - land_height(tx, ty + 1);
}

int32_t land_map_size()
{
    return LAND_MAP;
}

random_seed *land_genetics()
{
    return &land_data.genetics;
}

const uint8_t *land_heights()
{
    return land_data.heights.data();
}

uint8_t *land_fine_heights()
{
    return land_data.fine_heights.data();
}

const uint32_t *land_shore_bits()
{
    return land_data.shore_bits.data();
}

bool land_shore(int32_t fine_x, int32_t fine_y)
{
    uint32_t i = static_cast<uint32_t>(fine_y & (LAND_FINE_MAP - 1)) * LAND_FINE_MAP +
                 static_cast<uint32_t>(fine_x & (LAND_FINE_MAP - 1));
    return (land_data.shore_bits[i >> 5] >> (i & 31)) & 1;
}
