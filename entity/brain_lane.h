// What the brain's update kernels share: one brain's view for an update, its
// weights scaled so the stored byte is the top byte of a 32-bit sum.
#pragma once

#include <cstdint>

constexpr uint32_t BRAIN_LANES_MAX = 32; // brains the widest kernel updates together, one per lane
constexpr uint32_t BRAIN_LANE_LAYER = 32768; // cells of one layer (BRAIN_LAYER of the record)

// The new cell is bits 10..17 of y = a s + (b + c) w - c p. With the weights
// scaled by 2^14 and the sum taken modulo 2^32, exactly those bits land in
// the top byte: one unsigned shift gives the stored value, already masked,
// and no signed product can overflow.
struct brain_lane {
    uint8_t *current; // updated in place: the rule's own order makes that exact
    uint8_t *previous; // takes the old current layer
    uint32_t a;
    uint32_t bc;
    uint32_t c;
};

// Updates count (1..16) brains side by side in AVX2 lanes. Defined only
// where the build has the AVX2 unit; call it only when the machine runs AVX2.
void brain_update_avx2(const brain_lane *lanes, uint32_t count);
// Updates count (1..32) brains side by side in AVX-512BW lanes. Defined only
// where the build has that unit; call it only when the machine runs AVX-512BW.
void brain_update_avx512(const brain_lane *lanes, uint32_t count);
