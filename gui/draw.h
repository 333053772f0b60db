// The drawing of the three views into the drawing area at the front of the
// simulation's memory block: the area and its views, the toggles, the erase
// list for marks made in the fine heights, the plotting callbacks (every one
// clipped to its view) and the order in which draw_views draws.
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

// Flags of draw_views, and the window kinds of draw_view_pixels.
constexpr int32_t DRAW_MAP = 1;
constexpr int32_t DRAW_TERRAIN = 2;
constexpr int32_t DRAW_CONTROL = 4;
constexpr int32_t DRAW_ALL = DRAW_MAP | DRAW_TERRAIN | DRAW_CONTROL;
constexpr int32_t DRAW_KIND_MAP = 0;
constexpr int32_t DRAW_KIND_TERRAIN = 1;
constexpr int32_t DRAW_KIND_CONTROL = 2;

constexpr uint32_t DRAW_ERASE_LIMIT = 1148576;

// The menu toggles, each 0 or 1, with their start values.
struct draw_switches {
    int32_t weather; // 1: cloud and rain dots on the map
    int32_t brain; // 1: the brain overlay
    int32_t follow; // 1: the view centre follows the watched being
    int32_t braincode; // 0: the braincode listing
    int32_t lists; // 0: the friends and enemies marked
    int32_t territory; // 0: the territory grid
    int32_t tides; // 0: with 1 the shore keeps its plain heights
};

// Draws the views named by flags (DRAW_MAP | DRAW_TERRAIN | DRAW_CONTROL) in their fixed order.
void draw_views(int32_t flags);

// Milliseconds of each stage of the last draw_views, filled by it (0 for a stage not drawn).
struct draw_profile {
    double control; // the watch text
    double map; // heights, ramp, grid, deaths, beings (and friends on the map)
    double fine; // fine marks (and friends in the fine heights)
    double terrain; // the landscape
    double overlays; // brain, braincode, instruments, error log, frame rate, about
    double weather; // the dots on the map
};
const draw_profile *draw_profile_get();

// The drawing area (DRAW_AREA_SIZE bytes, owned by the simulation); null detaches it.
void draw_set_area(void *block);
// Size of the terrain and control views; 0, or -1 keeping the old size when
// a side is outside 1 .. DRAW_SIDE_LIMIT or width x height exceeds DRAW_VIEW_BYTES.
int32_t draw_set_size(int32_t width, int32_t height);
int32_t draw_width();
int32_t draw_height();
// Start of a view's pixels (DRAW_KIND_*), or null before the area exists or for another kind.
uint8_t *draw_view_pixels(int32_t kind);

// Every drawing state back to its start value (toggles, view centre, about,
// brain spin and tilt; marks undone, shore colours made again), for a driver that starts over.
void draw_state_reset();

// Empties the erase list without restoring anything (a new simulation's land replaces the marks).
void draw_clear_erase_list();
// Entries on the erase list, 0 .. DRAW_ERASE_LIMIT.
uint32_t draw_erase_count();

// Flip one toggle and return its new value.
int32_t draw_toggle_weather();
int32_t draw_toggle_brain();
int32_t draw_toggle_follow();
int32_t draw_toggle_braincode();
int32_t draw_toggle_lists();
int32_t draw_toggle_territory();
int32_t draw_toggle_tides();
const draw_switches *draw_switches_get();

// The map tile the view is centred on: the watched being's while following; starts at (256, 256).
int32_t draw_view_centre_x();
int32_t draw_view_centre_y();
// Set by the map drawing while it follows the watched being.
void draw_view_centre_set(int32_t x, int32_t y);
// The about text over the terrain view: set by the about command, cleared by a terrain click.
void draw_about_set(int32_t on);
int32_t draw_about();
// Rotation of the brain display: spin turns by 2 per brain drawing (starts 0),
// tilt is the user's (starts 118); both modulo 256.
uint8_t draw_brain_spin();
uint8_t draw_brain_tilt();
void draw_brain_tilt_add(int32_t amount);
void draw_brain_spin_advance();

// ---- plotting (line walker callbacks; each never stops a walk) ----

// A view's pixels (rows top first) and the colour a callback plots.
struct draw_target {
    uint8_t *pixels;
    int32_t width;
    int32_t height;
    uint8_t colour;
};

// Pixel (x, y) = colour; points outside width x height are dropped.
uint8_t draw_plot_solid(int32_t x, int32_t y, int32_t step_x, int32_t step_y, void *target);
// The same only where x + y is odd.
uint8_t draw_plot_dotted(int32_t x, int32_t y, int32_t step_x, int32_t step_y, void *target);
// The colour byte of fine cell (x & 4095, y & 4095) = *(uint8_t *)colour, its
// old value kept on the erase list; when the list is full, "Erase count outside
// limit" is reported and nothing is marked.
uint8_t draw_plot_fine(int32_t x, int32_t y, int32_t step_x, int32_t step_y, void *colour);
// Marks one fine cell as draw_plot_fine does.
void draw_fine_mark(int32_t x, int32_t y, uint8_t colour);
// Restores every marked byte, the last mark first, and empties the list.
void draw_erase_marks();

// A frame's fine marks are gathered first and made in one go, so a frame whose
// marks equal the last one's leaves the fine heights untouched.
// Adds a mark of fine cell (x & 4095, y & 4095) to the frame; past DRAW_ERASE_LIMIT
// marks "Erase count outside limit" is reported and the mark dropped.
void draw_fine_pending_add(int32_t x, int32_t y, uint8_t colour);
// Replaces the marks in the fine heights by the gathered ones, running shade
// between the undo and the new marks when reshade is set. False when nothing
// had to change: no reshade and the very marks already in place.
bool draw_fine_pending_commit(bool reshade, void (*shade)());
// Grows whenever the drawing changes a fine colour byte (or learns of a new
// land): equal values mean byte-identical fine heights, as long as nothing
// but the land's generation and this drawing writes them.
uint32_t draw_fine_version();
// For the land's other writers (tests that shape an island): the fine heights changed.
void draw_fine_changed();
// Notices given through draw_fine_changed so far (heights may have changed with them).
uint32_t draw_fine_outside_changes();

// A target for a view (DRAW_KIND_*) of the current size; pixels null before the area exists.
draw_target draw_target_of(int32_t kind, uint8_t colour);
