// A front end's context: everything the interface layer keeps for one shell
// or one picture-taker, and the world it shows. It holds the drawing area of
// the three views, the menu toggles, the view state, the marks it made in the
// world's fine heights, the caches of the views, the Control view's name grid
// and the shared layer's key, mouse and pause state. Every gui operation takes
// a context first and reaches the world through it; two contexts never share
// a byte, so several front ends (or several worlds, each with its context)
// live side by side in one process.
//
// A context shows one world for its whole life. It either owns it (made by
// gui_context_create with no world, as a shell's; New and Open reuse it) or
// shows a world it was given (the console's snapshot, a scripting module),
// which must outlive the context. One context at a time draws a world: the
// marks it makes in the world's fine heights are its own, undone when it goes.
#pragma once

#include <cstdint>

#include "gui/area.h"
#include "gui/control.h"
#include "gui/fine.h"
#include "gui/marks.h"
#include "gui/name_grid.h"
#include "gui/shared_state.h"
#include "gui/terrain.h"

struct Simulation;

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

// What the user turned and set, and what the drawing advances.
struct draw_view_state {
    int32_t centre_x; // the map tile the view is centred on (256, 256 at start)
    int32_t centre_y;
    int32_t about; // 1 while the about text is over the terrain view
    uint8_t spin; // of the brain display: turns by 2 per brain drawing (starts 0)
    uint8_t tilt; // of the brain display: the user's (starts 118)
};

// Milliseconds of each stage of the last draw_views, filled by it (0 for a stage not drawn).
struct draw_profile {
    double control; // the watch text
    double map; // heights, ramp, grid, deaths, beings (and friends on the map)
    double fine; // fine marks (and friends in the fine heights)
    double terrain; // the landscape
    double overlays; // brain, braincode, instruments, error log, frame rate, about
    double weather; // the dots on the map
};

constexpr draw_switches DRAW_SWITCHES_START = {1, 1, 1, 0, 0, 0, 0};
constexpr draw_view_state DRAW_VIEW_START = {DRAW_MAP_SIZE / 2, DRAW_MAP_SIZE / 2, 0, 0, 118};

struct gui_context {
    Simulation *world; // the world shown; never null
    bool owns_world; // made with the context, destroyed with it
    draw_area area;
    draw_switches switches;
    draw_view_state view;
    draw_profile profile;
    bool lanes_wanted; // the drawing's lane passes run where the machine has them (gui/lanes)
    fine_marks marks; // in the world's fine heights
    fine_shore shore;
    terrain_cache terrain;
    control_state control;
    name_grid names;
    shared_state shared;
};

// A context with every state at its start value showing world, which it does
// not own; with a null world, a world of its own made by sim_create (idle
// until shared_init or sim_init). Null when no memory could be had (reported
// to the world's log, or on standard error without one).
gui_context *gui_context_create(Simulation *world);
// Undoes the context's marks in the world's fine heights, frees the context
// and a world of its own; null is ignored.
void gui_context_destroy(gui_context *context);
// The world the context shows.
Simulation *gui_context_world(const gui_context *context);

// ---- pictures of a world, for a front end without windows ----

// Draws the views named by views (DRAW_MAP | DRAW_TERRAIN | DRAW_CONTROL) as
// a window's paint would, after writing the watched being's description
// into the world's watch text as the control window does (watch text switched on).
void gui_context_draw(gui_context *context, int32_t views);
// The pixels of a view (DRAW_KIND_*) as last drawn: *width x *height palette
// indices (gui/palette.h), rows top first and width bytes apart; null for another kind.
const uint8_t *gui_context_pixels(const gui_context *context, int32_t kind, int32_t *width, int32_t *height);
