#include "entity/brain.h"

#include <array>
#include <cstring>

#include "entity/being.h"

namespace {

constexpr uint32_t BRAIN_ROW = 32;
constexpr uint32_t BRAIN_PLANE = 1024;
constexpr uint32_t BRAIN_MASK = BRAIN_LAYER - 1;
constexpr uint32_t BRAIN_PROBE_MINIMUM = 4;

// One row of 32 cells. Every neighbour but the cell just before lies in
// another row (the rows at -32, +32, -1024 and +1024 start on row boundaries
// too, wrapping whole) or later in this row, so all of them are read before
// the row changes; only the chain through the cell before stays serial.
inline void brain_row(uint8_t *w, const uint8_t *p, uint32_t start, int32_t a, int32_t bc, int32_t c)
{
    const uint8_t *down = w + ((start - BRAIN_ROW) & BRAIN_MASK);
    const uint8_t *up = w + ((start + BRAIN_ROW) & BRAIN_MASK);
    const uint8_t *back = w + ((start - BRAIN_PLANE) & BRAIN_MASK);
    const uint8_t *front = w + ((start + BRAIN_PLANE) & BRAIN_MASK);
    uint8_t *row = w + start;
    const uint8_t *previous = p + start;

    std::array<int32_t, BRAIN_ROW> ahead;
    for (uint32_t x = 0; x < BRAIN_ROW - 1; x++) {
        const int32_t s = down[x] + up[x] + back[x] + front[x] + row[x + 1];
        ahead[x] = a * s + bc * row[x] - c * previous[x];
    }
    {
        const uint32_t x = BRAIN_ROW - 1;
        const int32_t s = down[x] + up[x] + back[x] + front[x] + w[(start + BRAIN_ROW) & BRAIN_MASK];
        ahead[x] = a * s + bc * row[x] - c * previous[x];
    }

    uint32_t before = w[(start - 1) & BRAIN_MASK];
    for (uint32_t x = 0; x < BRAIN_ROW; x++) {
        before = static_cast<uint8_t>((ahead[x] + a * static_cast<int32_t>(before)) >> 10);
        row[x] = static_cast<uint8_t>(before);
    }
}

} // namespace

void brain_update(uint8_t *brain, int32_t a, int32_t b, int32_t c)
{
    uint8_t *current = brain;
    uint8_t *previous = brain + BRAIN_LAYER;
    std::array<uint8_t, BRAIN_LAYER> w;
    std::memcpy(w.data(), current, BRAIN_LAYER);
    const int32_t bc = b + c;
    for (uint32_t start = 0; start < BRAIN_LAYER; start += BRAIN_ROW)
        brain_row(w.data(), previous, start, a, bc, c);
    std::memcpy(previous, current, BRAIN_LAYER);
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
