// The instruments over the Terrain view (clock and calendar, weather
// picture, compass, speed and energy bars, genome strokes, sex symbol), and
// the texts drawn over it: the error log, the frame rate and the about text.
#pragma once

#include <cstdint>

struct gui_context;

// The instruments; the right-hand ones only with a watched being.
void draw_panel(gui_context *context);
// The world's error log's lines at (40, 62 + 14 i), and the overflow line once it is in use.
void draw_error_log(gui_context *context);
// "nnnnnnn F/S" at (W / 2 - 60, 8) when the world counted cycles in its last window.
void draw_frame_rate(gui_context *context);
// The about text: each line in black one pixel right and down, then in 252.
void draw_about_text(gui_context *context);

constexpr int32_t ABOUT_LINES = 8;
// Line i of the about text and its position.
const char *draw_about_line(int32_t line, int32_t *x, int32_t *y);
