#include "entity/brain.h"

#include <array>
#include <cstring>

#include "entity/being.h"

namespace {

constexpr uint32_t BRAIN_ROW = 32;
constexpr uint32_t BRAIN_PLANE = 1024;
constexpr uint32_t BRAIN_MASK = BRAIN_LAYER - 1;
constexpr uint32_t BRAIN_PROBE_MINIMUM = 4;

// Everything of a row's update but the two terms that come from cells being
// updated just before it (the cell before, and the cell below in the row
// before): up, back and front rows, the next cell, the cell itself and the
// previous layer. None of these changes while the row before is worked out,
// so this runs ahead of the serial chain.
inline void brain_partial(const uint8_t *w, const uint8_t *p, uint32_t start, int32_t a, int32_t bc, int32_t c,
                          int32_t *partial)
{
    const uint8_t *up = w + ((start + BRAIN_ROW) & BRAIN_MASK);
    const uint8_t *back = w + ((start - BRAIN_PLANE) & BRAIN_MASK);
    const uint8_t *front = w + ((start + BRAIN_PLANE) & BRAIN_MASK);
    const uint8_t *row = w + start;
    const uint8_t *previous = p + start;
    for (uint32_t x = 0; x < BRAIN_ROW; x++) {
        const int32_t s = up[x] + back[x] + front[x] + row[x + 1];
        partial[x] = a * s + bc * row[x] - c * previous[x];
    }
}

} // namespace

void brain_update(uint8_t *brain, int32_t a, int32_t b, int32_t c)
{
    uint8_t *current = brain;
    const uint8_t *previous = brain + BRAIN_LAYER;
    // One row of room past the end: before the last row is prepared, cell 0
    // (already updated) is mirrored there as that row's final next cell.
    alignas(64) std::array<uint8_t, BRAIN_LAYER + BRAIN_ROW> w;
    std::memcpy(w.data(), current, BRAIN_LAYER);
    w[BRAIN_LAYER] = w[0];
    const int32_t bc = b + c;

    alignas(64) std::array<int32_t, BRAIN_ROW> ahead;
    alignas(64) std::array<int32_t, BRAIN_ROW> partial;
    // Row 0 sees the last row (and the last cell) before they are updated.
    brain_partial(w.data(), previous, 0, a, bc, c, partial.data());
    for (uint32_t x = 0; x < BRAIN_ROW; x++)
        ahead[x] = partial[x] + a * w[BRAIN_LAYER - BRAIN_ROW + x];
    int32_t before = a * w[BRAIN_LAYER - 1];

    for (uint32_t start = 0; start < BRAIN_LAYER; start += BRAIN_ROW) {
        const uint32_t next = start + BRAIN_ROW;
        if (next < BRAIN_LAYER) {
            if (next == BRAIN_LAYER - BRAIN_ROW)
                w[BRAIN_LAYER] = w[0];
            brain_partial(w.data(), previous, next, a, bc, c, partial.data());
        }
        // The serial chain: each cell needs the one just before it. Its
        // product with a is also the next row's term from below.
        uint8_t *row = w.data() + start;
        for (uint32_t x = 0; x < BRAIN_ROW; x++) {
            const auto value = static_cast<uint8_t>((ahead[x] + before) >> 10);
            row[x] = value;
            before = a * value;
            ahead[x] = partial[x] + before;
        }
    }
    std::memcpy(brain + BRAIN_LAYER, current, BRAIN_LAYER);
    std::memcpy(current, w.data(), BRAIN_LAYER);
}

void brain_cycle(being *local)
{
    uint16_t weights[3];
    if (being_brain_state(local, local->delta.awake == 0, weights) == 0)
        return;
    brain_update(being_brain(local), weights[0], weights[1], weights[2]);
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
