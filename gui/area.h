// The drawing area: one block holding the pixels of the three views (8-bit
// palette indices, rows top first), the size of the terrain and control
// views, and the plotting callbacks every view draws through, each clipped
// to its view. A context of gui/context owns one area; nothing here knows a world.
#pragma once

#include <cstdint>

#include "gui/font.h"
#include "gui/palette.h"
#include "toolkit/math.h"

// Byte offsets of the views in the drawing area; the map is always 512 x 512.
constexpr uint32_t DRAW_TERRAIN_OFFSET = 0;
constexpr uint32_t DRAW_CONTROL_OFFSET = 0xC00000;
constexpr uint32_t DRAW_MAP_OFFSET = 0x1000000;
constexpr uint32_t DRAW_AREA_SIZE = 0x1040000;
constexpr int32_t DRAW_MAP_SIZE = 512;
// The terrain and control views share one size, which must fit the smaller (control) region.
constexpr uint32_t DRAW_VIEW_BYTES = DRAW_MAP_OFFSET - DRAW_CONTROL_OFFSET;
constexpr int32_t DRAW_START_SIZE = 512;
constexpr int32_t DRAW_SIDE_LIMIT = 8192;
static_assert(DRAW_MAP_OFFSET + DRAW_MAP_SIZE * DRAW_MAP_SIZE == DRAW_AREA_SIZE);
static_assert(DRAW_CONTROL_OFFSET - DRAW_TERRAIN_OFFSET >= DRAW_VIEW_BYTES);

// Flags of draw_views, and the window kinds of draw_view_pixels.
constexpr int32_t DRAW_MAP = 1;
constexpr int32_t DRAW_TERRAIN = 2;
constexpr int32_t DRAW_CONTROL = 4;
constexpr int32_t DRAW_ALL = DRAW_MAP | DRAW_TERRAIN | DRAW_CONTROL;
constexpr int32_t DRAW_KIND_MAP = 0;
constexpr int32_t DRAW_KIND_TERRAIN = 1;
constexpr int32_t DRAW_KIND_CONTROL = 2;

struct draw_area {
    uint8_t *block; // DRAW_AREA_SIZE bytes from draw_area_make, or null
    int32_t width; // of the terrain and control views
    int32_t height;
};

// A zeroed block and the start size; -1 (block null) when no memory could be had.
int32_t draw_area_make(draw_area *area);
// Frees the block; the area may be made again.
void draw_area_free(draw_area *area);
// Size of the terrain and control views; 0, or -1 keeping the old size when
// a side is outside 1 .. DRAW_SIDE_LIMIT or width x height exceeds DRAW_VIEW_BYTES.
int32_t draw_set_size(draw_area *area, int32_t width, int32_t height);
// Start of a view's pixels (DRAW_KIND_*), or null without a block or for another kind.
uint8_t *draw_view_pixels(const draw_area *area, int32_t kind);
// Width and height of a view's pixels (DRAW_KIND_*); 0 x 0 for another kind.
void draw_view_size(const draw_area *area, int32_t kind, int32_t *width, int32_t *height);

// ---- plotting (line walker callbacks; each never stops a walk) ----

// A view's pixels (rows top first) and the colour a callback plots.
struct draw_target {
    uint8_t *pixels;
    int32_t width;
    int32_t height;
    uint8_t colour;
};

// A target for a view (DRAW_KIND_*) of the area's size; pixels null without a block.
draw_target draw_target_of(const draw_area *area, int32_t kind, uint8_t colour);
// Pixel (x, y) = colour; points outside width x height are dropped.
uint8_t draw_plot_solid(int32_t x, int32_t y, int32_t step_x, int32_t step_y, void *target);
// The same only where x + y is odd.
uint8_t draw_plot_dotted(int32_t x, int32_t y, int32_t step_x, int32_t step_y, void *target);
