// What a being's life needs of the world it lives in, without knowing the
// container: the live beings in slot order, a small table of the container
// operations a birth needs (filled by the container's owner), the island
// with its clock, and where the world's event lines go.
#pragma once

#include <cstdint>
#include <span>

struct being;
struct error_log;
struct land_record;

// Receiver of one line of event output; the line is valid only during the call.
using population_line = void (*)(void *context, const char *line);

// Where the event lines of memories go (the console's `event` output): off
// while write is null; with social_only, only events that name another being.
struct population_events {
    population_line write;
    void *context;
    bool social_only;
};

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
// reaches this being (a birth earlier in the same pass is among them), the
// container's operations (null where a pass makes no births), the island
// (read only: heights, clock, tide and weather) and the event receiver.
struct population {
    std::span<being> living;
    const population_ops *ops;
    const land_record *land;
    const population_events *events; // null: no event lines
    error_log *errors; // where a being's failures are reported
};

// A per-being step of the cycle: the view, the being, the step's own data.
using population_pass = void (*)(const population &pop, being *local, void *data);
