// Marks in the fine heights that the Terrain view shows: the shore coloured
// by the tide, the territory lines and the beings, each undone through the
// erase list (gui/marks) before the next frame; and the friend and enemy marks.
#pragma once

#include <cstdint>

#include "toolkit/math.h"

struct gui_context;

// What the shore colours and the marks in place were made for.
struct fine_shore {
    int32_t last_tide; // the tide level the shore colours were last made for; -1 before any
    // The land the marks were made on: a regenerated land (new or loaded world)
    // already holds plain colours, so old marks must not be written back over it.
    // A land made again from the same seed (a saved world opened again) has the
    // same genetics, so the count of fine heights made tells it apart.
    bool marked_known;
    random_seed marked_genetics;
    uint32_t marked_refine;
};

// Before any shore colours or marks.
constexpr fine_shore FINE_SHORE_START = {-1, false, {0, 0}, 0};

// Undoes last frame's marks, recolours the shore when the tide changed (or the
// land was made anew), then draws the territory lines and the beings as marks.
void draw_fine_marks(gui_context *context);
// The same with the friend and enemy marks after the beings (lists set), as
// draw_views makes them: when they equal the marks already in place and the
// shore keeps its colours, the fine heights are left alone and false is returned.
bool draw_fine_frame(gui_context *context, bool lists);
// The beings of the watch text's friend list in 252, then its enemy list in 0:
// on the map pixels for DRAW_MAP, as fine marks for DRAW_TERRAIN.
void draw_lists(gui_context *context, int32_t target);
// The tide level the shore colours were last made for; -1 before any.
int32_t draw_last_tide(const gui_context *context);
// Undoes the marks (unless the land was made anew) and forgets the shore colours.
void draw_fine_reset(gui_context *context);
