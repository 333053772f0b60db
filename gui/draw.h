// The composition of the views: draw_views draws the views a paint asks for,
// each from its own unit, in the one order that gives their pixels; and the
// toggles and view settings the menu and the mouse change. The primitives
// below the views are gui/area (the drawing area and plotting) and gui/marks
// (the marks in the fine heights); the state is the context's (gui/context).
#pragma once

#include <cstdint>

#include "gui/area.h"

struct draw_profile;
struct gui_context;

// Draws the views named by flags (DRAW_MAP | DRAW_TERRAIN | DRAW_CONTROL) in
// their fixed order from the context's world; while the world is being made
// only the about text is drawn. Fills the context's profile.
void draw_views(gui_context *context, int32_t flags);
// Milliseconds of each stage of the context's last draw_views.
const draw_profile *draw_profile_get(const gui_context *context);

// Flip one toggle and return its new value.
int32_t draw_toggle_weather(gui_context *context);
int32_t draw_toggle_brain(gui_context *context);
int32_t draw_toggle_follow(gui_context *context);
int32_t draw_toggle_braincode(gui_context *context);
int32_t draw_toggle_lists(gui_context *context);
int32_t draw_toggle_territory(gui_context *context);
int32_t draw_toggle_tides(gui_context *context);

// The about text over the terrain view: set by the about command, cleared by a terrain click.
void draw_about_set(gui_context *context, int32_t on);
// Tilts the brain display by amount, modulo 256.
void draw_brain_tilt_add(gui_context *context, int32_t amount);
