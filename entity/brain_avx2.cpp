// The eight-lane brain update. This whole unit is built for AVX2 and is
// entered only through brain_update_eight, whose arguments are plain, so no
// vector is ever passed to or from code built for another target.
//
// It uses no inline function or template from another header: a copy of one
// built here for AVX2 could be the copy the linker keeps for every caller.
#include <cstdint>
#include <cstring>

#include "entity/brain_lane.h"

#if !defined(__AVX2__)
#error "this unit is built with AVX2 enabled"
#endif

namespace {

constexpr uint32_t BRAIN_LAYER = BRAIN_LANE_LAYER;
constexpr uint32_t BRAIN_ROW = 32;
constexpr uint32_t BRAIN_PLANE = 1024;
constexpr uint32_t BRAIN_MASK = BRAIN_LAYER - 1;

// Eight brains side by side, one byte of each per cell: the rule then runs in
// its own in-place order over vectors of eight lanes, and the chain step is
// three vector operations for all of them. Lanes past count hold zeros and
// are never copied out.
using brain_vector = uint32_t __attribute__((vector_size(32)));
using brain_block = uint8_t __attribute__((vector_size(16)));
constexpr uint32_t BRAIN_BLOCK = 16;  // cells per transposed block
static_assert(BRAIN_BATCH == 8 && BRAIN_BLOCK == 16, "the transposition network is built for 8 x 16 bytes");

#if defined(__clang__)
#define BRAIN_SHUFFLE(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
#define BRAIN_SHUFFLE(a, b, ...) __builtin_shuffle(a, b, brain_block{__VA_ARGS__})
#endif

// One step of the byte transposition network: three steps take eight rows of
// sixteen cells to sixteen cells of eight lanes, four steps take them back.
inline void brain_shuffle_step(brain_block *v)
{
    brain_block w[BRAIN_BATCH];
    for (uint32_t m = 0; m < BRAIN_BATCH / 2; m++) {
        const brain_block a = v[m];
        const brain_block b = v[m + BRAIN_BATCH / 2];
        w[2 * m] = BRAIN_SHUFFLE(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
        w[2 * m + 1] = BRAIN_SHUFFLE(a, b, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    }
    std::memcpy(v, w, sizeof(w));
}

// Sixteen cells from index start of the given layer of each lane, interleaved.
inline void brain_gather(const brain_lane *lanes, uint32_t count, bool previous, uint32_t start, void *out)
{
    brain_block v[BRAIN_BATCH];
    for (uint32_t k = 0; k < BRAIN_BATCH; k++) {
        if (k < count)
            std::memcpy(&v[k], (previous ? lanes[k].previous : lanes[k].current) + start, BRAIN_BLOCK);
        else
            v[k] = brain_block{};
    }
    for (uint32_t step = 0; step < 3; step++)
        brain_shuffle_step(v);
    std::memcpy(out, v, sizeof(v));
}

// The eight lanes of a cell, widened; written element by element, which
// compilers turn into one zero-extending load.
inline brain_vector brain_widen(const uint8_t *cell)
{
    using brain_cell = uint8_t __attribute__((vector_size(BRAIN_BATCH)));
    brain_cell b;
    std::memcpy(&b, cell, sizeof(b));
    return brain_vector{b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]};
}

// The low byte of each lane, back to the eight bytes of a cell.
inline void brain_narrow(brain_vector value, uint8_t *cell)
{
    using brain_wide_bytes = uint8_t __attribute__((vector_size(32)));
    brain_wide_bytes bytes;
    std::memcpy(&bytes, &value, sizeof(bytes));
#if defined(__clang__)
    bytes = __builtin_shufflevector(bytes, bytes, 0, 4, 8, 12, 16, 20, 24, 28, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
#else
    bytes = __builtin_shuffle(bytes, brain_wide_bytes{0, 4, 8, 12, 16, 20, 24, 28, 0, 0, 0, 0, 0, 0, 0, 0,
                                                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
#endif
    std::memcpy(cell, &bytes, BRAIN_BATCH);
}

// Cells from..to of all lanes; WRAP for the first and last plane, whose
// neighbours wrap around the layer.
template <bool WRAP>
[[gnu::always_inline]] inline brain_vector brain_cells(const brain_lane *lanes, uint32_t count, uint8_t *w,
                                                       uint32_t from, uint32_t to, brain_vector before,
                                                       brain_vector a, brain_vector bc, brain_vector c)
{
    for (uint32_t block = from; block < to; block += BRAIN_BLOCK) {
        alignas(16) uint8_t p[BRAIN_BLOCK * BRAIN_BATCH];
        brain_gather(lanes, count, true, block, p);
        for (uint32_t j = 0; j < BRAIN_BLOCK; j++) {
            const uint32_t i = block + j;
            // Offsets wrap as unsigned: 0 - d is the cell d before.
            const auto at = [w, i](uint32_t offset) {
                const uint32_t n = i + offset;
                return brain_widen(w + (WRAP ? n & BRAIN_MASK : n) * BRAIN_BATCH);
            };
            const brain_vector others =
                at(1) + at(0 - BRAIN_ROW) + at(BRAIN_ROW) + at(0 - BRAIN_PLANE) + at(BRAIN_PLANE);
            const brain_vector y =
                before + a * others + bc * brain_widen(w + i * BRAIN_BATCH) - c * brain_widen(p + j * BRAIN_BATCH);
            const brain_vector value = y >> 24;
            brain_narrow(value, w + i * BRAIN_BATCH);
            before = a * value;
        }
    }
    return before;
}

} // namespace

void brain_update_eight(const brain_lane *lanes, uint32_t count)
{
    // The current layers, interleaved and updated in place.
    alignas(64) uint8_t w[BRAIN_LAYER * BRAIN_BATCH];
    for (uint32_t start = 0; start < BRAIN_LAYER; start += BRAIN_BLOCK)
        brain_gather(lanes, count, false, start, w + start * BRAIN_BATCH);
    brain_vector a = {};
    brain_vector bc = {};
    brain_vector c = {};
    for (uint32_t k = 0; k < count; k++) {
        a[k] = lanes[k].a;
        bc[k] = lanes[k].bc;
        c[k] = lanes[k].c;
    }
    // Cell 0 sees the last cell before it is updated.
    brain_vector before = a * brain_widen(w + (BRAIN_LAYER - 1) * BRAIN_BATCH);
    before = brain_cells<true>(lanes, count, w, 0, BRAIN_PLANE, before, a, bc, c);
    before = brain_cells<false>(lanes, count, w, BRAIN_PLANE, BRAIN_LAYER - BRAIN_PLANE, before, a, bc, c);
    (void)brain_cells<true>(lanes, count, w, BRAIN_LAYER - BRAIN_PLANE, BRAIN_LAYER, before, a, bc, c);
    for (uint32_t k = 0; k < count; k++)
        std::memcpy(lanes[k].previous, lanes[k].current, BRAIN_LAYER);
    for (uint32_t start = 0; start < BRAIN_LAYER; start += BRAIN_BLOCK) {
        brain_block v[BRAIN_BATCH];
        std::memcpy(v, w + start * BRAIN_BATCH, sizeof(v));
        for (uint32_t step = 0; step < 4; step++)
            brain_shuffle_step(v);
        for (uint32_t k = 0; k < count && k < BRAIN_BATCH; k++)
            std::memcpy(lanes[k].current + start, &v[k], BRAIN_BLOCK);
    }
}
