// The landscape of the Terrain view: the fine heights seen at ground level
// from the watched being, looking the way it faces, one ray per column.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gui/area.h"
#include "gui/terrain_lanes.h"

struct gui_context;

constexpr int32_t TERRAIN_BANDS_MAX = (DRAW_SIDE_LIMIT + TERRAIN_BAND - 1) / TERRAIN_BAND;

// What the last landscape was drawn from; the same inputs give the same pixels.
struct landscape_key {
    bool valid;
    bool watched;
    int32_t cx;
    int32_t cy;
    int32_t facing;
    int32_t width;
    int32_t height;
    uint32_t fine_version;

    bool operator==(const landscape_key &) const = default;
};

// The landscape's working memory and what it keeps between frames.
struct terrain_cache {
    // The highest fine height of the island, found again only when the heights
    // may have changed: a land made anew, or a notice from another writer.
    bool top_known;
    uint32_t top_refine;
    uint32_t top_outside;
    int32_t top_height;
    landscape_key kept_key; // invalid: the next draw_landscape marches
    std::vector<uint8_t> kept_pixels; // the last landscape, width x height
    // A band's columns, each a run of bytes from row 0 down; the bands of a
    // view run at once on the pool, each with columns of its own.
    std::array<std::vector<uint8_t>, TERRAIN_BANDS_MAX> band_columns;
};

// Fills the terrain view (black without a watched being), eight columns at
// a time while draw_lanes_on, in bands on the world's pool.
void draw_terrain(gui_context *context);
// The same pixels ray by ray, as the march is written; kept to check draw_terrain against.
void draw_terrain_plain(gui_context *context);
// draw_terrain as draw_views makes it: when the viewer's cell, facing, the
// view's size and the fine heights (draw_fine_version) are those of the last
// landscape, its pixels are copied back instead of marched again. True when it marched.
bool draw_landscape(gui_context *context);
// Forgets the last landscape, so the next draw_landscape marches.
void draw_landscape_forget(gui_context *context);
