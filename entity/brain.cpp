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
// Brains whose serial chains run side by side: one chain alone waits on its
// own multiply most of the time.
constexpr uint32_t BRAIN_BATCH = 8;

// On x86 the update is built twice, plain and with AVX2, and the loader picks
// the one the machine runs; the integer results are the same either way.
#if defined(__x86_64__) && defined(__ELF__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define BRAIN_CLONES __attribute__((target_clones("avx2", "default")))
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

// LANES brains through one update, their chains interleaved cell by cell.
template <uint32_t LANES>
[[gnu::always_inline]] inline void brain_update_lanes(const brain_lane *lanes)
{
    alignas(64) uint32_t ahead[LANES][BRAIN_ROW];
    alignas(64) uint32_t partial[LANES][BRAIN_ROW];
    uint32_t a[LANES];
    uint32_t before[LANES];
    for (uint32_t k = 0; k < LANES; k++) {
        const brain_lane &lane = lanes[k];
        a[k] = lane.a;
        // Row 0 sees the last row, and cell 0 the last cell, before they are updated.
        brain_row_partial(lane, 0, partial[k]);
        for (uint32_t x = 0; x < BRAIN_ROW; x++)
            ahead[k][x] = partial[k][x] + a[k] * lane.current[BRAIN_LAYER - BRAIN_ROW + x];
        before[k] = a[k] * lane.current[BRAIN_LAYER - 1];
    }
    for (uint32_t start = 0; start < BRAIN_LAYER; start += BRAIN_ROW) {
        const uint32_t next = start + BRAIN_ROW;
        uint8_t *row[LANES];
        for (uint32_t k = 0; k < LANES; k++) {
            if (next < BRAIN_LAYER)
                brain_row_partial(lanes[k], next, partial[k]);
            row[k] = lanes[k].current + start;
        }
        // The serial chains: each cell needs the one just before it. Its
        // product with a is also the next row's term from below.
        for (uint32_t x = 0; x < BRAIN_ROW; x++) {
            for (uint32_t k = 0; k < LANES; k++) {
                const uint32_t value = (ahead[k][x] + before[k]) >> 24;
                row[k][x] = static_cast<uint8_t>(value);
                before[k] = a[k] * value;
                ahead[k][x] = partial[k][x] + before[k];
            }
        }
    }
}

BRAIN_CLONES void brain_update_one(const brain_lane *lanes)
{
    brain_update_lanes<1>(lanes);
}

// Eight brains with their chains in the lanes of one vector: the chain step
// is then three vector operations for all of them. Lanes past count run on
// zeros and are never stored.
using brain_vector = uint32_t __attribute__((vector_size(32)));

[[gnu::always_inline]] inline void brain_update_vector(const brain_lane *lanes, uint32_t count)
{
    alignas(64) uint32_t partial[BRAIN_BATCH][BRAIN_ROW] = {};
    alignas(64) brain_vector ahead[BRAIN_ROW];
    alignas(64) brain_vector values[BRAIN_ROW];
    brain_vector a = {};
    brain_vector before = {};
    for (uint32_t k = 0; k < count; k++) {
        const brain_lane &lane = lanes[k];
        a[k] = lane.a;
        // Row 0 sees the last row, and cell 0 the last cell, before they are updated.
        brain_row_partial(lane, 0, partial[k]);
        before[k] = lane.a * lane.current[BRAIN_LAYER - 1];
    }
    for (uint32_t x = 0; x < BRAIN_ROW; x++) {
        brain_vector below = {};
        for (uint32_t k = 0; k < count; k++)
            below[k] = partial[k][x] + lanes[k].a * lanes[k].current[BRAIN_LAYER - BRAIN_ROW + x];
        ahead[x] = below;
    }
    for (uint32_t start = 0; start < BRAIN_LAYER; start += BRAIN_ROW) {
        const uint32_t next = start + BRAIN_ROW;
        if (next < BRAIN_LAYER)
            for (uint32_t k = 0; k < count; k++)
                brain_row_partial(lanes[k], next, partial[k]);
        alignas(64) brain_vector turned[BRAIN_ROW];
        for (uint32_t x = 0; x < BRAIN_ROW; x++)
            for (uint32_t k = 0; k < BRAIN_BATCH; k++)
                turned[x][k] = partial[k][x];
        for (uint32_t x = 0; x < BRAIN_ROW; x++) {
            const brain_vector value = (ahead[x] + before) >> 24;
            values[x] = value;
            before = a * value;
            ahead[x] = turned[x] + before;
        }
        alignas(64) uint32_t rows[BRAIN_BATCH][BRAIN_ROW];
        for (uint32_t x = 0; x < BRAIN_ROW; x++)
            for (uint32_t k = 0; k < BRAIN_BATCH; k++)
                rows[k][x] = values[x][k];
        for (uint32_t k = 0; k < count; k++) {
            uint8_t *row = lanes[k].current + start;
            for (uint32_t x = 0; x < BRAIN_ROW; x++)
                row[x] = static_cast<uint8_t>(rows[k][x]);
        }
    }
}

BRAIN_CLONES void brain_update_many(const brain_lane *lanes, uint32_t count)
{
    brain_update_vector(lanes, count);
}

// Up to BRAIN_BATCH brains.
void brain_update_batch(const brain_lane *lanes, uint32_t count)
{
    assert(count <= BRAIN_BATCH);
    if (count == 1)
        brain_update_one(lanes);
    else if (count > 1)
        brain_update_many(lanes, count);
}

} // namespace

void brain_update(uint8_t *brain, int32_t a, int32_t b, int32_t c)
{
    const brain_lane lane = brain_lane_make(brain, a, b, c);
    brain_update_one(&lane);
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
