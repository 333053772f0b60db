// The landscape of the Terrain view: the fine heights seen at ground level
// from the watched being, looking the way it faces, one ray per column.
#pragma once

// Fills the terrain view (black without a watched being), eight columns at
// a time while draw_lanes_on.
void draw_terrain();
// The same pixels ray by ray, as the march is written; kept to check draw_terrain against.
void draw_terrain_plain();
// draw_terrain as draw_views makes it: when the viewer's cell, facing, the
// view's size and the fine heights (draw_fine_version) are those of the last
// landscape, its pixels are copied back instead of marched again. True when it marched.
bool draw_landscape();
// Forgets the last landscape, so the next draw_landscape marches.
void draw_landscape_forget();
