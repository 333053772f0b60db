// The state of the shared layer, one instance for the process, split out so
// the menu commands (gui/shared_menu) and tests can reach it.
#pragma once

#include <cstdint>

struct shared_state {
    int32_t initialised; // until the first shared_init, shared_cycle does nothing
    int32_t key_held;
    uint8_t key_window;
    uint16_t key;
    int32_t mouse_held;
    uint8_t mouse_window; // kept after release
    int32_t mouse_x; // a map tile for the map window, else pixels
    int32_t mouse_y;
    uint8_t mouse_option;
    int32_t control_held_before; // mouse_held as seen at the previous control step
    int32_t paused;
    int32_t new_in_progress;
    int32_t trace_armed; // the one-shot report of a finished script trace is still due
};

// The state at program start.
constexpr shared_state SHARED_STATE_START = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

shared_state *shared_state_get();
// The key action of a held key in window kind (also the menu's previous and next).
void shared_key_action(uint8_t kind, uint16_t key);
