// What a being's life needs of the container it lives in, without knowing
// the container: the live beings in slot order and a small table of the
// container operations a birth needs, filled by the container's owner.
#pragma once

#include <cstdint>
#include <span>

struct being;

struct population_ops {
    void *owner; // the container, handed back to every operation
    // The record after the live ones, for a child; null when no more beings fit.
    being *(*birth_slot)(void *owner);
    // Counts the child made in the birth slot among the live ones and reports the birth.
    void (*birth_add)(void *owner, being *child, being *mother);
    // The first live being with both name codes, or null.
    being *(*find_by_codes)(void *owner, uint16_t first_code, uint16_t family_code);
};

// A pass's view of the population: the live beings as they are when the pass
// reaches this being (a birth earlier in the same pass is among them), and
// the container's operations (null where a pass makes no births).
struct population {
    std::span<being> living;
    const population_ops *ops;
};

// A per-being step of the cycle: the view, the being, the step's own data.
using population_pass = void (*)(const population &pop, being *local, void *data);
