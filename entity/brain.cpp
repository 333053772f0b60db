#include "entity/brain.h"

#include <array>
#include <cassert>
#include <cstring>

#include "entity/being.h"
#include "entity/brain_lane.h"

namespace {

constexpr uint32_t BRAIN_ROW = 32;
constexpr uint32_t BRAIN_PLANE = 1024;
constexpr uint32_t BRAIN_MASK = BRAIN_LAYER - 1;
constexpr uint32_t BRAIN_PROBE_MINIMUM = 4;
static_assert(BRAIN_LANE_LAYER == BRAIN_LAYER);

// On x86 the single-brain update is built twice, plain and with AVX2, and the
// loader picks the one the machine runs. No vector value crosses its
// boundary, so the two builds may call each other freely.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && defined(__has_attribute)
// ThreadSanitizer cannot run the loader's chooser, which runs before it starts.
#if __has_attribute(target_clones) && !defined(QUILLMOOR_THREAD_SANITIZED)
#define BRAIN_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef BRAIN_CLONES
#define BRAIN_CLONES
#endif

// Many brains at a time live in units of their own, one built for AVX2 and
// one for AVX-512BW, so every function that passes a vector is built for
// the same target. Each is chosen at run time, only where the machine has it.
bool brain_runs_avx2()
{
#ifdef QUILLMOOR_BRAIN_AVX2
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
#else
    return false;
#endif
}

bool brain_runs_avx512()
{
#ifdef QUILLMOOR_BRAIN_AVX512
    static const bool available = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512f");
    return available;
#else
    return false;
#endif
}

// The form a request stands for here: a width the machine lacks is the plain form.
brain_form brain_form_resolved(brain_form form)
{
    switch (form) {
    case BRAIN_FORM_FASTEST:
        return brain_runs_avx512() ? BRAIN_FORM_AVX512 : brain_runs_avx2() ? BRAIN_FORM_AVX2 : BRAIN_FORM_PLAIN;
    case BRAIN_FORM_AVX2: return brain_runs_avx2() ? form : BRAIN_FORM_PLAIN;
    case BRAIN_FORM_AVX512: return brain_runs_avx512() ? form : BRAIN_FORM_PLAIN;
    case BRAIN_FORM_PLAIN: break;
    }
    return BRAIN_FORM_PLAIN;
}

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

// One batch of count brains (at most the form's lanes) in a resolved form;
// the vector kernels take a batch that fits a narrower vector in that one.
void brain_update_batch(const brain_lane *lanes, uint32_t count, brain_form form)
{
#ifdef QUILLMOOR_BRAIN_AVX512
    if (form == BRAIN_FORM_AVX512) {
        brain_update_avx512(lanes, count);
        return;
    }
#endif
#ifdef QUILLMOOR_BRAIN_AVX2
    if (form == BRAIN_FORM_AVX2) {
        brain_update_avx2(lanes, count);
        return;
    }
#endif
    (void)form;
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

bool brain_form_runs(brain_form form)
{
    return form == BRAIN_FORM_FASTEST || form == BRAIN_FORM_PLAIN || brain_form_resolved(form) == form;
}

uint32_t brain_form_lanes(brain_form form)
{
    switch (brain_form_resolved(form)) {
    case BRAIN_FORM_AVX512: return 32;
    case BRAIN_FORM_AVX2: return 16;
    default: return 1;
    }
}

namespace {

// The filled lanes in whole batches of the widest vector, then the rest in
// the narrowest vector that holds it (the kernels pick it): a narrower
// vector runs its batch in less time. A single brain left over is quickest
// on the plain path.
void brain_update_lanes(const brain_lane *lanes, uint32_t filled, brain_form used)
{
    const uint32_t width = brain_form_lanes(used);
    uint32_t from = 0;
    if (width > 1) {
        for (; filled - from >= width; from += width)
            brain_update_batch(lanes + from, width, used);
        if (filled - from > 1) {
            brain_update_batch(lanes + from, filled - from, used);
            return;
        }
    }
    brain_update_batch(lanes + from, filled - from, BRAIN_FORM_PLAIN);
}

} // namespace

void brain_cycle_beings(being *first, uint32_t count, brain_form form)
{
    const brain_form used = brain_form_resolved(form);
    std::array<brain_lane, BEING_MAX> lanes;
    uint32_t filled = 0;
    for (uint32_t i = 0; i < count; i++) {
        being *local = first + i;
        uint16_t weights[3];
        if (being_brain_state(local, local->delta.awake == 0, weights) == 0)
            continue;
        lanes[filled++] = brain_lane_make(being_brain(local), weights[0], weights[1], weights[2]);
        if (filled == lanes.size()) {
            brain_update_lanes(lanes.data(), filled, used);
            filled = 0;
        }
    }
    brain_update_lanes(lanes.data(), filled, used);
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

void brain_pass(const population &, being *local, void *)
{
    brain_cycle(local);
}
