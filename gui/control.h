// The Control view: the watch text of the watched being in white on black,
// long lines wrapped onto a right-aligned second line, names between two "*"
// drawn in blue and recorded in the name grid so a click can select them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui/area.h"
#include "toolkit/math.h"

struct gui_context;
struct name_grid;

constexpr int32_t CONTROL_LINE_HEIGHT = 14;
constexpr size_t CONTROL_LINE_SIZE = 4096;

// The markup of one drawing, kept across its lines, and where its letters go.
struct control_state {
    int32_t bold;
    int32_t name_mode;
    uint8_t name_number;
    draw_target view; // the control view's pixels, plotted by control_walker
    name_grid *names; // where named letters are recorded
};

// Draws the world's watch text into the control view of width x height; while
// the text is busy the view and the name grid keep what they hold.
void draw_control(gui_context *context, int32_t width, int32_t height);
// One line with the markup: "<" bold on (a blank cell), ">" bold off, "*" name
// mode on or off (neither takes a cell); stops at a byte below 32 or above 127.
// walker is normally control_walker(state).
void draw_control_text(control_state *state, const char *text, int32_t x, int32_t y, const line_walker *walker);
// The plotting walker of the view: 253 in name mode, else 252, and (x + 1, y + 1) too while bold.
line_walker control_walker(control_state *state);

// Splits line (a NUL-terminated text of n > columns characters in a buffer of
// CONTROL_LINE_SIZE + 1 bytes) into its head, left in line, and a tail in
// tail (as large) that ends at index columns and is padded with spaces on the left.
void control_wrap(char *line, int32_t n, int32_t columns, char *tail);
// Starts the markup state of a drawing: not bold, not in a name, name number 1.
void control_markup_reset(control_state *state);
