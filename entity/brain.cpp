#include "entity/brain.h"

#include <array>
#include <cassert>
#include <cstring>

#include "entity/being.h"

namespace {

constexpr uint32_t BRAIN_ROW = 32;
constexpr uint32_t BRAIN_PLANE = 1024;
constexpr uint32_t BRAIN_MASK = BRAIN_LAYER - 1;
constexpr uint32_t BRAIN_PROBE_MINIMUM = 4;
// Brains updated together, one per vector lane.
constexpr uint32_t BRAIN_BATCH = 8;

// On x86 the single-brain update is built twice, plain and with AVX2, and the
// loader picks the one the machine runs. Eight brains at a time take AVX2 and
// are chosen only where the machine has it; elsewhere they go one by one. The
// integer results are the same every way.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define BRAIN_CLONES __attribute__((target_clones("avx2", "default")))
#define BRAIN_EIGHT_LANES 1
#endif
#endif
#ifndef BRAIN_CLONES
#define BRAIN_CLONES
#endif

// The new cell is bits 10..17 of y = a s + (b + c) w - c p. With the weights
// scaled by 2^14 and the sum taken modulo 2^32, exactly those bits land in
// the top byte: one unsigned shift gives the stored value, already masked,
// and no signed product can overflow.
struct brain_lane {
    uint8_t *current;   // updated in place: the rule's own order makes that exact
    uint8_t *previous;  // takes the old current layer row by row
    uint32_t a;
    uint32_t bc;
    uint32_t c;
};

brain_lane brain_lane_make(uint8_t *brain, int32_t a, int32_t b, int32_t c)
{
    brain_lane lane;
    lane.current = brain;
    lane.previous = brain + BRAIN_LAYER;
    lane.a = static_cast<uint32_t>(a) << 14;
    lane.bc = (static_cast<uint32_t>(b) + static_cast<uint32_t>(c)) << 14;
    lane.c = static_cast<uint32_t>(c) << 14;
    return lane;
}

// Everything of a row's update but the two terms from cells updated just
// before it (the cell before, and the cell below in the row before): the row
// above, the planes behind and in front, the next cell, the cell itself and
// the previous layer. None of these changes while the row before runs its
// chain, so this is worked out ahead. Read straight from the layer being
// updated, each neighbour shows the state the in-place order gives it, the
// wrapped ones included. Then the row's old values move to the previous
// layer, which no later row reads.
[[gnu::always_inline]] inline void brain_row_partial(const brain_lane &lane, uint32_t start, uint32_t *partial)
{
    const uint8_t *w = lane.current;
    const uint8_t *up = w + ((start + BRAIN_ROW) & BRAIN_MASK);
    const uint8_t *back = w + ((start - BRAIN_PLANE) & BRAIN_MASK);
    const uint8_t *front = w + ((start + BRAIN_PLANE) & BRAIN_MASK);
    const uint8_t *row = w + start;
    uint8_t *p = lane.previous + start;
    // A row's last cell is followed by the row above; the last row's by cell 0.
    const uint8_t *next = row + 1;
    uint8_t wrapped[BRAIN_ROW];
    if (start == BRAIN_LAYER - BRAIN_ROW) {
        std::memcpy(wrapped, next, BRAIN_ROW - 1);
        wrapped[BRAIN_ROW - 1] = w[0];
        next = wrapped;
    }
    const uint32_t a = lane.a;
    const uint32_t bc = lane.bc;
    const uint32_t c = lane.c;
    for (uint32_t x = 0; x < BRAIN_ROW; x++) {
        const uint32_t s = uint32_t{up[x]} + back[x] + front[x] + next[x];
        partial[x] = a * s + bc * row[x] - c * p[x];
    }
    std::memcpy(p, row, BRAIN_ROW);
}

// One brain through one update.
BRAIN_CLONES void brain_update_one(const brain_lane &lane)
{
    alignas(64) uint32_t ahead[BRAIN_ROW];
    alignas(64) uint32_t partial[BRAIN_ROW];
    const uint32_t a = lane.a;
    // Row 0 sees the last row, and cell 0 the last cell, before they are updated.
    brain_row_partial(lane, 0, partial);
    for (uint32_t x = 0; x < BRAIN_ROW; x++)
        ahead[x] = partial[x] + a * lane.current[BRAIN_LAYER - BRAIN_ROW + x];
    uint32_t before = a * lane.current[BRAIN_LAYER - 1];
    for (uint32_t start = 0; start < BRAIN_LAYER; start += BRAIN_ROW) {
        const uint32_t next = start + BRAIN_ROW;
        if (next < BRAIN_LAYER)
            brain_row_partial(lane, next, partial);
        // The serial chain: each cell needs the one just before it. Its
        // product with a is also the next row's term from below.
        uint8_t *row = lane.current + start;
        for (uint32_t x = 0; x < BRAIN_ROW; x++) {
            const uint32_t value = (ahead[x] + before) >> 24;
            row[x] = static_cast<uint8_t>(value);
            before = a * value;
            ahead[x] = partial[x] + before;
        }
    }
}

#ifdef BRAIN_EIGHT_LANES
// Vector returns below change the calling convention without AVX; they are
// all inlined into the one AVX2 function. (The compiler reports this at the
// end of the file, so the warning stays off from here on.)
#pragma GCC diagnostic ignored "-Wpsabi"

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

[[gnu::always_inline]] inline void brain_update_vector(const brain_lane *lanes, uint32_t count)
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

__attribute__((target("avx2"))) void brain_update_eight(const brain_lane *lanes, uint32_t count)
{
    brain_update_vector(lanes, count);
}

#endif

// Up to BRAIN_BATCH brains.
void brain_update_batch(const brain_lane *lanes, uint32_t count)
{
    assert(count <= BRAIN_BATCH);
#ifdef BRAIN_EIGHT_LANES
    if (count > 1 && __builtin_cpu_supports("avx2")) {
        brain_update_eight(lanes, count);
        return;
    }
#endif
    for (uint32_t k = 0; k < count; k++)
        brain_update_one(lanes[k]);
}

} // namespace

void brain_update(uint8_t *brain, int32_t a, int32_t b, int32_t c)
{
    brain_update_one(brain_lane_make(brain, a, b, c));
}

void brain_cycle(being *local)
{
    uint16_t weights[3];
    if (being_brain_state(local, local->delta.awake == 0, weights) == 0)
        return;
    brain_update(being_brain(local), weights[0], weights[1], weights[2]);
}

void brain_cycle_beings(being *first, uint32_t count)
{
    std::array<brain_lane, BRAIN_BATCH> lanes;
    uint32_t filled = 0;
    for (uint32_t i = 0; i < count; i++) {
        being *local = first + i;
        uint16_t weights[3];
        if (being_brain_state(local, local->delta.awake == 0, weights) == 0)
            continue;
        lanes[filled++] = brain_lane_make(being_brain(local), weights[0], weights[1], weights[2]);
        if (filled == BRAIN_BATCH) {
            brain_update_batch(lanes.data(), filled);
            filled = 0;
        }
    }
    brain_update_batch(lanes.data(), filled);
}

void brain_probe_cycle(being *local)
{
    auto &probes = local->braindata.brainprobe;
    uint32_t inputs = 0;
    for (const brain_probe &probe : probes)
        inputs += probe.type == BRAIN_PROBE_INPUT;
    const uint32_t outputs = BRAINCODE_PROBES - inputs;
    if (inputs < BRAIN_PROBE_MINIMUM)
        probes[0].type = BRAIN_PROBE_INPUT;
    else if (outputs < BRAIN_PROBE_MINIMUM)
        probes[0].type = BRAIN_PROBE_OUTPUT;

    uint8_t *code = being_attended_braincode(local);
    uint8_t *cells = being_brain(local);
    for (brain_probe &probe : probes) {
        probe.state++;
        if (probe.state < probe.frequency)
            continue;
        probe.state = 0;
        uint8_t &cell = cells[static_cast<uint32_t>(probe.position) * 128];
        uint8_t &byte = code[probe.address & 127];
        if (probe.type == BRAIN_PROBE_INPUT)
            byte = static_cast<uint8_t>(cell + probe.offset);
        else
            cell = static_cast<uint8_t>(byte + probe.offset);
    }
}

int32_t brain_pass(Simulation *group, being *local, void *data)
{
    (void)group;
    (void)data;
    brain_cycle(local);
    return 0;
}
