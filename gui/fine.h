// Marks in the fine heights that the Terrain view shows: the shore coloured
// by the tide, the territory lines and the beings, each undone through the
// erase list before the next frame; and the friend and enemy marks.
#pragma once

#include <cstdint>

// Undoes last frame's marks, recolours the shore when the tide changed (or the
// land was made anew), then draws the territory lines and the beings as marks.
void draw_fine_marks();
// The same with the friend and enemy marks after the beings (lists set), as
// draw_views makes them: when they equal the marks already in place and the
// shore keeps its colours, the fine heights are left alone and false is returned.
bool draw_fine_frame(bool lists);
// The beings of the watch text's friend list in 252, then its enemy list in 0:
// on the map pixels for DRAW_MAP, as fine marks for DRAW_TERRAIN.
void draw_lists(int32_t target);
// The tide level the shore colours were last made for; -1 before any.
int32_t draw_last_tide();
// Undoes the marks (unless the land was made anew) and forgets the shore colours.
void draw_fine_reset();
