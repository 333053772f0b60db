// The state of the shared layer: the keys, the mouse, the presses let go
// between paints and the pause of one shell, held in its gui_context, split
// out so the menu commands (gui/shared_menu) and tests can reach it.
#pragma once

#include <array>
#include <cstdint>

#include "universe/command.h"

struct being;
struct gui_context;

// A key or button let go before any paint of its window acted on it (or, for
// the control view, any release): kept until that window's next paint, so a
// click or a tap shorter than one paint still counts once.
struct shared_press {
    uint8_t window;
    uint8_t option; // control was held (the mouse)
    uint16_t key; // 0: the mouse button
    int32_t x; // the last position recorded before the release (the mouse)
    int32_t y;
    int32_t acted; // a paint of the window acted on the press while it was down
};

// The speed of the world against the shell's clock, and the rates it saw.
struct shared_pace {
    uint32_t speed; // simulated minutes a real second; SHARED_SPEED_FASTEST: a cycle at every paint
    bool clock_given; // the shell hands the layer its clock
    uint64_t now; // the shell's clock, milliseconds, as last given
    uint64_t anchor; // when the count of cycles owed began
    uint64_t done; // cycles run since the anchor
    uint64_t second_start; // the rates' second began
    uint32_t second_paints;
    uint32_t second_cycles;
    double paints_per_second; // of the last whole second
    double cycles_per_second;
    uint64_t cycles_run; // by the control window's steps since the context was made
};

// More presses than this between two paints are dropped.
constexpr int32_t SHARED_PRESSES = 32;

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
    int32_t key_acted; // a paint acted on the held key
    int32_t mouse_acted; // a paint of the mouse window acted on the held button
    int32_t paused;
    int32_t new_in_progress;
    int32_t trace_armed; // the one-shot report of a finished script trace is still due
    const being *described; // the being the watch text was last written for
    std::array<shared_press, SHARED_PRESSES> presses; // in the order they were let go
    int32_t press_count;
    shared_pace pace;
};

// The state of a new context.
constexpr shared_state SHARED_STATE_START = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, nullptr, {}, 0, {}};

// The cycles this paint of the control window runs (none while paused), as
// the speed and the shell's clock say; counts the paint and them for the rates.
uint32_t shared_pace_cycles(gui_context *context);

// The key action of a held key in window kind (also the menu's previous and next).
void shared_key_action(gui_context *context, uint8_t kind, uint16_t key);
// Runs a file command of the command layer (open, script, save, checkpoint,
// history) on the context's world with the file name. The commands report
// every failure to the world's log, and some return 0 all the same: true when
// a name was given, no other file operation was under way, the result was 0
// and no report was made, which is when the command did what it was asked.
bool shared_file_command(gui_context *context, command_operation operation, const char *name);
